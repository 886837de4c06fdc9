// The map painter's heavy slots on a 240 x 400 map image, each beside a
// memory copy of the whole image timed in the same run: "x_memcpy" is one
// drawing's time over that copy's (1.0 = as fast as copying the frame once).

#include "cycling/map/render/map_painter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_memcpy.h"
#include "common/ui/draw/canvas.h"
#include "common/ui/draw/image_archive.h"
#include "host/host_settings.h"
#include "tools/bitmap_arc_writer.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 400;
constexpr size_t kFrameBytes = kWidth * kHeight * 2;

// A canvas of the display's size with fonts and a masked 16 x 16 icon.
struct Fixture {
    CCanvas canvas;
    CMapPainter painter;
    ImageSetHandle icons = -1;
    FontHandle font = -1;
    std::string root;

    Fixture() {
        root = (std::filesystem::temp_directory_path() /
                ("tq_bench_painter_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                   .string();
        std::filesystem::create_directories(root);
        hostSetDeviceRoot(root);
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = std::hypot(x - 7.5, y - 7.5) < 7.5;
                const uint8_t alpha = inside ? 255 : 0;
                rgba.insert(rgba.end(), {200, static_cast<uint8_t>(x * 16), 40, alpha});
            }
        BitmapArcSet set{"MAPICON", {toolMakeImage(UI_IMAGE_RGB565_MASKED, 16, 16, rgba),
                                     toolMakeImage(UI_IMAGE_BGRA32, 16, 16, rgba)}};
        toolWriteBitmapArchive(root + "/bitmap.arc", {set});
        canvas.Init("\\bitmap.arc", nullptr, nullptr);
        icons = canvas.OpenImageSet("MAPICON");
        font = canvas.OpenFont("VL_GOTHIC_B");
        painter.Attach(&canvas, 1800.0, 1800.0);
        painter.Resize(kWidth, kHeight);
    }
    ~Fixture() {
        canvas.CloseFont(font);
        canvas.CloseImageSet(icons);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A road zigzagging down the image, 24 points.
std::vector<UiPoint> road() {
    std::vector<UiPoint> points;
    for (int i = 0; i < 24; ++i) points.push_back({i % 2 ? 210 : 30, 10 + i * 16});
    return points;
}

// A wobbly ring of count points.
void ring(std::vector<UiPoint>* points, int cx, int cy, int radius, int count) {
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        const double r = radius * (1.0 + 0.08 * std::sin(7 * a));
        points->push_back(
            {static_cast<int32_t>(cx + r * std::cos(a)), static_cast<int32_t>(cy + 1.6 * r * std::sin(a))});
    }
}

// A road in its casing, as the road pass draws it: the casing two pixels
// wider, then the road over it.
void BM_Painter_RoadWithCasing(benchmark::State& state) {
    Fixture& f = fixture();
    const int32_t width = static_cast<int32_t>(state.range(0));
    const std::vector<UiPoint> points = road();
    const MapLineStyle outer{0x0399, width + 2, UI_LINE_SOLID}, inner{0x359F, width, UI_LINE_SOLID};
    runAgainstMemcpy(state, kFrameBytes, [&] {
        f.painter.SetLineStyle(&outer);
        f.painter.DrawPolyline(static_cast<int32_t>(points.size()), points.data());
        f.painter.SetLineStyle(&inner);
        f.painter.DrawPolyline(static_cast<int32_t>(points.size()), points.data());
    });
}
BENCHMARK(BM_Painter_RoadWithCasing)->Arg(1)->Arg(3)->Arg(9)->ArgName("width");

// A lake with five islands over most of the image.
void BM_Painter_AreaWithHoles(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<UiPoint> points;
    std::vector<uint16_t> counts = {64};
    ring(&points, 120, 200, 110, 64);
    for (int i = 0; i < 5; ++i) {
        ring(&points, 70 + 25 * i, 120 + 40 * i, 14, 16);
        counts.push_back(16);
    }
    const MapFillStyle water{0, 0xCF9F, -1, -1};
    f.painter.SetPolygonStyle(&water);
    runAgainstMemcpy(state, kFrameBytes, [&] {
        f.painter.FillPolyPolygon(static_cast<int32_t>(counts.size()), counts.data(), points.data());
    });
}
BENCHMARK(BM_Painter_AreaWithHoles);

// Twenty place names with their halo, upright or turned as along a road.
void BM_Painter_LabelsWithHalo(benchmark::State& state) {
    Fixture& f = fixture();
    const int32_t angle = static_cast<int32_t>(state.range(0));
    const MapTextStyle text{0x0000, f.font, 1, 0xFFFF};
    f.painter.SetTextStyle(&text);
    const char16_t name[] = u"Kitamachi 3";
    const int32_t length = 11;
    runAgainstMemcpy(state, kFrameBytes, [&] {
        for (int i = 0; i < 20; ++i) {
            UiPoint start{}, corners[4];
            f.painter.MeasureText(UiPoint{60 + i % 2 * 120, 20 + i * 19}, name, length, angle, &start, corners);
            f.painter.DrawText(start, name, length, angle);
        }
    });
}
BENCHMARK(BM_Painter_LabelsWithHalo)->Arg(0)->Arg(30)->ArgName("angle");

// Twenty labels in a bordered box.
void BM_Painter_FramedLabels(benchmark::State& state) {
    Fixture& f = fixture();
    const MapTextStyle text{0x0000, f.font, 0, 0xFFFF};
    const MapLabelBoxStyle frame{MAP_FRAME_RECT, 0xFFFF, 0x0000, 2, -1, -1};
    f.painter.SetTextStyle(&text);
    f.painter.SetLabelBoxStyle(&frame);
    runAgainstMemcpy(state, kFrameBytes, [&] {
        for (int i = 0; i < 20; ++i) f.painter.DrawLabel(UiPoint{60 + i % 2 * 120, 20 + i * 19}, u"Station", 7);
    });
}
BENCHMARK(BM_Painter_FramedLabels);

// Fifty 16 x 16 icons, masked or blended.
void BM_Painter_Icons(benchmark::State& state) {
    Fixture& f = fixture();
    const bool blended = state.range(0) != 0;
    const MapIconStyle icon{8, 8, 16, 16, f.icons, blended ? 1 : 0};
    f.painter.SetIconStyle(&icon);
    runAgainstMemcpy(state, kFrameBytes, [&] {
        for (int i = 0; i < 50; ++i) {
            const UiPoint at{(i * 37) % 224, (i * 53) % 384};
            if (blended)
                f.painter.DrawIconBlended(at);
            else
                f.painter.DrawIcon(at, 0, 0);
        }
    });
}
BENCHMARK(BM_Painter_Icons)->Arg(0)->Arg(1)->ArgName("blended");

}  // namespace
