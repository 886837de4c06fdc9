// Hole pictures: the first byte picks the canvas (bit 0 bottom-up rows,
// bit 1 a zoomed and turned view, bit 2 corners from the input); the rest
// is the command stream. Whatever parses is drawn into a buffer with a
// guard band on both sides, which must stay as it was.

#include <algorithm>
#include <cmath>
#include <vector>

#include "golf/app/holes/hole_image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int32_t kWidth = 40, kHeight = 30;
constexpr size_t kGuard = 256;  // pixels before and after the canvas
constexpr uint16_t kMark = 0xA5C3;

double coordinate(FuzzInput& in) { return static_cast<int16_t>(in.U16()) / 4.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    HoleScreenPoint corners[3];
    if (choice & 4)
        for (HoleScreenPoint& p : corners) {
            p.x = coordinate(in);
            p.y = coordinate(in);
        }
    CHoleImage image;
    const int loaded = image.Load(in.data, static_cast<uint32_t>(std::min<size_t>(in.size, UINT32_MAX)));
    FUZZ_CHECK(loaded == 0 || loaded == 1);
    FUZZ_CHECK((loaded == 1) == (image.LastError()[0] == 0));
    image.SetCanvasSize(kWidth, kHeight);
    image.FitToCanvas();
    if (choice & 2) {
        image.AimView(image.MinX(), image.MinY(), image.MaxX(), image.MaxY());
        image.Zoom(3, kWidth / 2.0, kHeight / 2.0);
    }
    FUZZ_CHECK(std::isfinite(image.Scale()) && image.Scale() > 0);
    if (!(choice & 4)) image.ViewCorners(&corners[0], &corners[1], &corners[2]);

    std::vector<uint16_t> pixels(kGuard * 2 + size_t{kWidth} * kHeight, kMark);
    uint16_t* canvas = pixels.data() + kGuard;
    const bool bottomUp = choice & 1;
    image.Render(canvas, kWidth, kHeight, bottomUp ? -kWidth * 2 : kWidth * 2, corners[0], corners[1], corners[2]);
    for (size_t i = 0; i < kGuard; ++i) FUZZ_CHECK(pixels[i] == kMark && pixels[pixels.size() - 1 - i] == kMark);
    return 0;
}
