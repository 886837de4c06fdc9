// The hole image as the round screen uses it: the demo hole drawn into a
// 240 x 368 RGB565 buffer in the fitted and the aimed view (the screen
// redraws every 100 ms), and the parse of its command stream.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "golf/app/holes/hole_image.h"
#include "tools/hole_image_writer.h"

namespace {

constexpr int kWidth = 240, kHeight = 368;

void renderView(benchmark::State& state, bool aimed) {
    const std::vector<uint8_t> demo = holeImageDemo();
    auto image = std::make_unique<CHoleImage>();
    if (image->Load(demo.data(), static_cast<uint32_t>(demo.size())) != 1) state.SkipWithError("no drawing");
    image->SetCanvasSize(kWidth, kHeight);
    if (aimed)
        image->AimView(330, 160, 300, 1130);
    else
        image->FitToCanvas();
    HoleScreenPoint p0, p1, p2;
    image->ViewCorners(&p0, &p1, &p2);
    std::vector<uint16_t> pixels(kWidth * kHeight);
    for (auto _ : state) {
        image->Render(pixels.data(), kWidth, kHeight, kWidth * 2, p0, p1, p2);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_RenderFit(benchmark::State& state) { renderView(state, false); }
BENCHMARK(BM_RenderFit)->Unit(benchmark::kMicrosecond);

void BM_RenderAimed(benchmark::State& state) { renderView(state, true); }
BENCHMARK(BM_RenderAimed)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
    const std::vector<uint8_t> demo = holeImageDemo();
    auto image = std::make_unique<CHoleImage>();
    for (auto _ : state) {
        image->Clear();
        benchmark::DoNotOptimize(image->Load(demo.data(), static_cast<uint32_t>(demo.size())));
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace
