// Raster primitives at the device's screen size (240 x 400), each beside a
// plain memory copy of the bytes it writes, timed in the same run: the
// counter "x_memcpy" is the primitive's time over the copy's, the figure to
// watch (1.0 = as fast as copying those bytes).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "bench/bench_memcpy.h"
#include "common/ui/draw/surface.h"

namespace {

// The benchmarks draw one primitive over and over on a 240 x 400 buffer and hand the drawing, with
// the number of bytes it writes, to runAgainstMemcpy for comparison with a copy of that size. For
// full-screen primitives the number is fixed at 240 * 400 * 2 = 192000. For polygons and lines it
// is measured: the shape is first drawn once in white on a blank screen, the pixels that changed
// are counted, and only then is the same shape timed in another colour.
constexpr int kWidth = 240;
constexpr int kHeight = 400;

// The surface holds a raw pointer into pixels, so the vector must not be resized while the surface
// is in use. The pixels start as 0, which inkBytes relies on.
struct Screen {
    std::vector<Rgb565> pixels = std::vector<Rgb565>(kWidth * kHeight);
    CSurface surface;
    explicit Screen(bool rotated = false) {
        // Rotation swaps the logical size to 400 x 240, but the pitch stays 480 bytes because a
        // row in memory still has 240 pixels.
        surface.SetRotated(rotated ? 1 : 0);
        // A rotated screen is the same buffer seen turned.
        if (rotated)
            surface.Set(nullptr, pixels.data(), kHeight, kWidth, kWidth * 2, 0, 0);
        else
            surface.Set(nullptr, pixels.data(), kWidth, kHeight, kWidth * 2, 0, 0);
    }
    // Bytes of the pixels that are not 0.
    size_t inkBytes() const {
        // Counts a pixel once however often it was painted, so overlaps don't inflate the figure.
        // It holds only for a shape drawn in a colour other than 0 on a fresh screen.
        size_t n = 0;
        for (Rgb565 p : pixels) n += p != 0;
        return n * sizeof(Rgb565);
    }
};

void BM_Memcpy_FullScreen(benchmark::State& state) {
    std::vector<Rgb565> from(kWidth * kHeight, 0x1234), to(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(Rgb565));
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so that it can't drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_Memcpy_FullScreen);

void BM_FillRect_FullScreen(benchmark::State& state) {
    Screen screen(state.range(0) != 0);
    // Raised before each fill, so successive fills write different values; it wraps to 0 after
    // 65535.
    Rgb565 colour = 0;
    runAgainstMemcpy(state, kWidth * kHeight * 2, [&] {
        screen.surface.FillRect(0, 0, screen.surface.LogicalWidth(), screen.surface.LogicalHeight(), ++colour);
    });
}
BENCHMARK(BM_FillRect_FullScreen)->Arg(0)->Arg(1)->ArgName("rotated");

void BM_Blit_FullScreen(benchmark::State& state) {
    Screen screen(state.range(0) != 0);
    // The source takes the logical size, so its pitch is 480 bytes upright and 800 bytes rotated.
    const int w = screen.surface.LogicalWidth(), h = screen.surface.LogicalHeight();
    std::vector<Rgb565> source(static_cast<size_t>(w) * h);
    // The product is taken first and its bits 16 to 31 are kept: 1 gives 0x9E37 and 2 gives
    // 0x3C6E. Neighbouring pixels therefore differ and the source isn't a flat colour.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<Rgb565>(i * 2654435761u >> 16);
    runAgainstMemcpy(state, kWidth * kHeight * 2,
                     [&] { screen.surface.Blit(0, 0, 0, 0, w, h, source.data(), w * 2); });
}
BENCHMARK(BM_Blit_FullScreen)->Arg(0)->Arg(1)->ArgName("rotated");

void BM_BlendRect_FullScreen(benchmark::State& state) {
    Screen screen;
    runAgainstMemcpy(state, kWidth * kHeight * 2,
                     [&] { screen.surface.BlendRectRaw(0, 0, kWidth, kHeight, 0xFFFF, 50, 100); });
}
BENCHMARK(BM_BlendRect_FullScreen);

// A wobbly blob of 64 points over most of the screen.
std::vector<UiPoint> blob(int cx, int cy, int radius, int count) {
    std::vector<UiPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        // The radius swings by 8 percent in seven waves. For radius 110 it reaches at most 118.8,
        // and 1.6 times that is 190 vertically, so the blob around (120, 200) stays on the screen.
        const double r = radius * (1.0 + 0.08 * std::sin(7 * a));
        points.push_back({static_cast<int32_t>(cx + r * std::cos(a)), static_cast<int32_t>(cy + 1.6 * r * std::sin(a))});
    }
    return points;
}

void BM_FillPolygon_Blob(benchmark::State& state) {
    const std::vector<UiPoint> points = blob(120, 200, 110, 64);
    Screen screen;
    // Untimed drawing for the byte count. It has to come before inkBytes is evaluated as an
    // argument below.
    screen.surface.FillPolygon(static_cast<int32_t>(points.size()), points.data(), 0xFFFF);
    runAgainstMemcpy(state, screen.inkBytes(),
                     [&] { screen.surface.FillPolygon(static_cast<int32_t>(points.size()), points.data(), 0x07E0); });
}
BENCHMARK(BM_FillPolygon_Blob);

// A lake with five islands, as the map draws areas with holes.
void BM_FillPolyPolygon_LakeWithIslands(benchmark::State& state) {
    std::vector<UiPoint> points = blob(120, 200, 110, 64);
    std::vector<uint16_t> counts = {64};
    for (int i = 0; i < 5; ++i) {
        // Centres run from (70, 120) to (170, 280), inside the lake and far enough apart that the
        // islands don't touch. Their points follow the outline's in the same order as their
        // counts, 64 and then five times 16.
        std::vector<UiPoint> island = blob(70 + 25 * i, 120 + 40 * i, 14, 16);
        points.insert(points.end(), island.begin(), island.end());
        counts.push_back(16);
    }
    Screen screen;
    screen.surface.FillPolyPolygon(static_cast<int32_t>(counts.size()), counts.data(), points.data(), 0xFFFF);
    runAgainstMemcpy(state, screen.inkBytes(), [&] {
        screen.surface.FillPolyPolygon(static_cast<int32_t>(counts.size()), counts.data(), points.data(), 0x001F);
    });
}
BENCHMARK(BM_FillPolyPolygon_LakeWithIslands);

// A road zigzagging down the screen, 24 points.
std::vector<UiPoint> road() {
    std::vector<UiPoint> points;
    // Odd points lie at the right and even ones at the left, from (30, 10) down to (210, 378), so
    // the line has 23 long segments with a sharp turn between them.
    for (int i = 0; i < 24; ++i) points.push_back({i % 2 ? 210 : 30, 10 + i * 16});
    return points;
}

void BM_WideLine(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const uint32_t style = static_cast<uint32_t>(state.range(1));
    const std::vector<UiPoint> points = road();
    Screen screen;
    // The area depends on both width and style, so it is measured anew for each pair of arguments.
    screen.surface.DrawPolyline(static_cast<int32_t>(points.size()), points.data(), 0xFFFF, width, style);
    runAgainstMemcpy(state, screen.inkBytes(), [&] {
        screen.surface.DrawPolyline(static_cast<int32_t>(points.size()), points.data(), 0xF800, width, style);
    });
}
BENCHMARK(BM_WideLine)
    ->Args({9, UI_LINE_SOLID})
    ->Args({24, UI_LINE_SOLID})
    ->Args({5, UI_LINE_DASHED})
    ->Args({5, UI_LINE_DOUBLE})
    ->Args({5, UI_LINE_TICKED})
    ->ArgNames({"width", "style"});

// Returns the width it is given, so the variable-width path draws an even line that can be set
// beside BM_WideLine at 9 and 24.
int32_t constantWidth(int32_t, int32_t, int32_t width, void*) { return width; }

void BM_VariableWidthLine(benchmark::State& state) {
    // The width is handed over multiplied by 256, so 9 becomes 2304.
    const int32_t width = static_cast<int32_t>(state.range(0)) * 256;
    const std::vector<UiPoint> points = road();
    Screen screen;
    screen.surface.DrawVariableWidthPolyline(static_cast<int32_t>(points.size()), points.data(), 0xFFFF, width,
                                             constantWidth, nullptr);
    runAgainstMemcpy(state, screen.inkBytes(), [&] {
        screen.surface.DrawVariableWidthPolyline(static_cast<int32_t>(points.size()), points.data(), 0xF800, width,
                                                 constantWidth, nullptr);
    });
}
BENCHMARK(BM_VariableWidthLine)->Arg(9)->Arg(24)->ArgName("width");

}  // namespace
