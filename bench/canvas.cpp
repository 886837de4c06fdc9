// Pictures and text drawn on the display's back buffer (240 x 400), each
// beside a plain block copy of the same area timed in the same run: the
// counter "x_blit" is the drawing's time over the copy's (1.0 = as fast as
// copying that rectangle).

#include "common/ui/draw/canvas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "host/host_settings.h"
#include "tools/bitmap_arc_writer.h"

namespace {

// Times picture and text drawing on one canvas, which fixture() sets up on first use together with
// a temporary bitmap archive and a pixel buffer to copy from. A benchmark hands its drawing to
// runAgainstBlit, which averages the time of the loop and divides it by what blitNanoseconds
// measures for the same width and height. BM_MeasureText_Line draws nothing and so reports no
// ratio. The canvas, the image set and the table of measured copies are shared without a lock, so
// the benchmarks have to run on one thread.
constexpr int kSide = 64;

// A round picture with soft edges, of each type, in a temporary device root.
struct Fixture {
    CCanvas canvas;
    ImageSetHandle set = -1;
    std::string root;
    std::vector<Rgb565> source = std::vector<Rgb565>(240 * 400);

    Fixture() {
        root = (std::filesystem::temp_directory_path() /
                ("tq_bench_canvas_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                   .string();
        std::filesystem::create_directories(root);
        hostSetDeviceRoot(root);
        std::vector<uint8_t> rgba;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5);
                // Opaque within 26 pixels of the centre, then falling in a straight line to 0 at
                // 32: a distance of 29 gives 255 * 3 / 6 = 127. The corners, over 44 away, are
                // fully clear, so the picture has opaque, partly clear and clear pixels.
                const int alpha = d < 26 ? 255 : d < 32 ? static_cast<int>(255 * (32 - d) / 6) : 0;
                rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 200,
                                         static_cast<uint8_t>(alpha)});
            }
        BitmapArcSet pictures{"BENCH", {}};
        // BM_DrawImage passes a type's value as the picture's number in the set, so this order has
        // to follow the values of the constants: plain 0, the two with alpha 1 and 2, masked 3.
        for (int32_t type : {UI_IMAGE_RGB565, UI_IMAGE_ARGB4444, UI_IMAGE_BGRA32, UI_IMAGE_RGB565_MASKED})
            pictures.images.push_back(toolMakeImage(type, kSide, kSide, rgba));
        toolWriteBitmapArchive(root + "/bitmap.arc", {pictures});
        canvas.Init("\\bitmap.arc", nullptr, nullptr);
        set = canvas.OpenImageSet("BENCH");
        // Takes bits 16 to 31 of the product as the pixel, which scatters the colours: pixel 0 is
        // 0 and pixel 1 is 0x9E37.
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<Rgb565>(i * 2654435761u >> 16);
    }
    // The set is closed while the canvas member still exists, since members go after this body.
    // The error code keeps a failed removal from throwing out of a destructor.
    ~Fixture() {
        canvas.CloseImageSet(set);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Nanoseconds for one block copy of w x h onto the canvas, measured once per size.
double blitNanoseconds(int w, int h) {
    // The library may call a benchmark function several times to settle its iteration count, and
    // each report asks twice; the table keeps that from costing 200 ms per call.
    static std::map<std::pair<int, int>, double> measured;
    auto found = measured.find({w, h});
    if (found != measured.end()) return found->second;
    Fixture& f = fixture();
    using Clock = std::chrono::steady_clock;
    int64_t copies = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        // The clock is read once per 64 copies, so that reading it hardly counts. The target x
        // runs from 0 to 6, which averages over different alignments of the destination.
        for (int i = 0; i < 64; ++i, ++copies) {
            f.canvas.Blit(static_cast<int32_t>(copies % 7), 40, 0, 0, w, h, f.source.data(), 240 * 2);
            benchmark::ClobberMemory();
        }
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(200));
    const double ns = std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(copies);
    measured[{w, h}] = ns;
    return ns;
}

template <class Draw>
void runAgainstBlit(benchmark::State& state, int w, int h, Draw draw) {
    using Clock = std::chrono::steady_clock;
    // The function keeps its own clock because it needs the average itself for the ratio. The copy
    // is measured only after the loop, outside the time the library reports. A drawing of 3000 ns
    // beside a copy of 1500 ns gives x_blit 2.0.
    const auto start = Clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
    state.counters["area"] = w * h;
    state.counters["blit_ns"] = blitNanoseconds(w, h);
    state.counters["x_blit"] = ns / blitNanoseconds(w, h);
}

// The same copy as the yardstick, but at a fixed place, so its x_blit shows how far the ratio
// strays from 1.0 through the measuring alone.
void BM_Blit_Picture(benchmark::State& state) {
    Fixture& f = fixture();
    runAgainstBlit(state, kSide, kSide, [&] { f.canvas.Blit(10, 10, 0, 0, kSide, kSide, f.source.data(), 240 * 2); });
}
BENCHMARK(BM_Blit_Picture);

// type 0 plain, 3 masked, 1 and 2 blended by their alpha.
void BM_DrawImage(benchmark::State& state) {
    Fixture& f = fixture();
    const int32_t type = static_cast<int32_t>(state.range(0));
    const bool blended = type == UI_IMAGE_ARGB4444 || type == UI_IMAGE_BGRA32;
    runAgainstBlit(state, kSide, kSide, [&] {
        if (blended)
            f.canvas.DrawImageBlended(10, 10, f.set, type);
        else
            f.canvas.DrawImage(10, 10, f.set, type);
    });
}
BENCHMARK(BM_DrawImage)
    ->Arg(UI_IMAGE_RGB565)
    ->Arg(UI_IMAGE_RGB565_MASKED)
    ->Arg(UI_IMAGE_ARGB4444)
    ->Arg(UI_IMAGE_BGRA32)
    ->ArgName("type");

void BM_DrawMaskedImage_Argb4444(benchmark::State& state) {
    Fixture& f = fixture();
    // The entry is looked up once before the timing, and the set stays locked until the loop is
    // over because the drawing uses the pointer on every pass.
    ImageSet* set = theImageArchive->Lock(f.set);
    const ImageEntry* image = theImageArchive->Picture(set, UI_IMAGE_ARGB4444);
    runAgainstBlit(state, kSide, kSide, [&] { f.canvas.DrawMaskedImage(10, 10, image); });
    theImageArchive->Unlock(f.set);
}
BENCHMARK(BM_DrawMaskedImage_Argb4444);

// One line of a list row: Latin and kana, 14 and 20 pixels.
void BM_DrawText_Line(benchmark::State& state) {
    Fixture& f = fixture();
    const char16_t* text = u"Main Street 12 東京駅前";
    const int length = 18;
    const FontHandle font = f.canvas.OpenFont(state.range(1) ? "VL_GOTHIC_B" : "VL_GOTHIC_N");
    f.canvas.SetFontSize(font, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)));
    int32_t w = 0, h = 0;
    // Measured after the size is set, as w and h give the area of the copy to compare with. That
    // area is the text's own box, not the 232 x 40 clip box.
    f.canvas.MeasureText(text, length, font, &w, &h);
    f.canvas.DrawTextClipped(4, 100, 232, 40, text, length, font, 0xFFFF);  // glyphs cached, as in steady drawing
    runAgainstBlit(state, w, h, [&] { f.canvas.DrawTextClipped(4, 100, 232, 40, text, length, font, 0xFFFF); });
    f.canvas.CloseFont(font);
}
BENCHMARK(BM_DrawText_Line)->Args({14, 0})->Args({20, 1})->ArgNames({"size", "bold"});

void BM_MeasureText_Line(benchmark::State& state) {
    Fixture& f = fixture();
    const FontHandle font = f.canvas.OpenFont("VL_GOTHIC_N");
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        f.canvas.MeasureText(u"Main Street 12 東京駅前", 18, font, &w, &h);
        benchmark::DoNotOptimize(w);
    }
    f.canvas.CloseFont(font);
}
BENCHMARK(BM_MeasureText_Line);

// A map label: turned font, its quad, outlined drawing.
void BM_DrawText_TurnedLabel(benchmark::State& state) {
    Fixture& f = fixture();
    const FontHandle font = f.canvas.OpenFont("VL_GOTHIC_N");
    UiPoint start{}, corners[4];
    f.canvas.SetFontAngle(font, 30);
    f.canvas.GetTextQuad(120, 200, u"Route 66", 8, font, &start, corners);
    // Back to 0 before measuring, so the label is compared with a copy of its unturned box.
    f.canvas.SetFontAngle(font, 0);
    int32_t w = 0, h = 0;
    f.canvas.MeasureText(u"Route 66", 8, font, &w, &h);
    runAgainstBlit(state, w, h, [&] {
        // The angle belongs to the font and is set before the quad is asked for, since the quad
        // yields the start point the drawing needs. Turning and resetting the font are part of the
        // timed work, as for one label among others.
        f.canvas.SetFontAngle(font, 30);
        f.canvas.GetTextQuad(120, 200, u"Route 66", 8, font, &start, corners);
        f.canvas.DrawTextOutlined(start.x, start.y, u"Route 66", 8, font, 0xFFFF, 0x0000);
        f.canvas.SetFontAngle(font, 0);
    });
    f.canvas.CloseFont(font);
}
BENCHMARK(BM_DrawText_TurnedLabel);

}  // namespace
