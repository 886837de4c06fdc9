// Whole pictures compared with checked-in PNG images, where the picture is
// the point: the five line styles, variable-width roads and filled shapes.
// TQ_UPDATE_GOLDEN=1 rewrites the images instead of comparing (look at them
// before committing).

#include <cmath>

#include "common/ui/draw/surface.h"
#include "tests/common/ui/golden.h"
#include "tests/common/ui/surface_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr Rgb565 kBackground = 0x2104;

void expectGolden(const std::string& name, const TestView& view, int margin = 3) {
    expectGoldenPixels(name, view.buffer().data() + margin * view.bufferWidth() + margin,
                       view.bufferWidth() - 2 * margin, view.bufferHeight() - 2 * margin, view.bufferWidth());
}

// A road that widens toward the bottom, as in the bird's-eye map.
int32_t perspectiveWidth(int32_t, int32_t y, int32_t baseWidth, void*) { return baseWidth * (40 + y) / 60; }

TEST(SurfaceGolden, LineStyles) {
    TestView view(120, 160);
    CSurface& s = view.surface();
    s.Clear(kBackground, 0, -1, -1);
    const Rgb565 colours[] = {0xFD20, 0x07FF, 0xFFE0, 0xF81F, 0x87F0};
    const int widths[] = {9, 4, 3, 6, 3};
    for (uint32_t style = UI_LINE_SOLID; style <= UI_LINE_TICKED; ++style) {
        const int top = 8 + static_cast<int>(style) * 22;
        const UiPoint zigzag[] = {{-6, top + 14}, {22, top}, {46, top + 16}, {78, top + 2}, {112, top + 12},
                                  {130, top + 4}};
        s.DrawPolyline(6, zigzag, colours[style], widths[style], style);
    }
    const UiPoint road[] = {{20, 118}, {56, 124}, {70, 140}, {66, 170}};
    s.DrawVariableWidthPolyline(4, road, 0xFFFF, 6 * 256, perspectiveWidth, nullptr);
    s.FillCircle(100, 135, 12, 0x001F);
    s.BlendRectRaw(84, 118, 30, 20, 0xFFFF, 50, 100);
    s.DrawRect(0, 0, 120, 160, 0x8410);
    expectGolden("surface_lines.png", view);
}

TEST(SurfaceGolden, FilledShapes) {
    TestView view(120, 120);
    CSurface& s = view.surface();
    s.Clear(kBackground, 0, -1, -1);

    // A five-pointed star as one self-crossing ring: even-odd leaves the
    // centre open.
    UiPoint star[5];
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = {static_cast<int32_t>(std::lround(32 + 28 * std::cos(angle))),
                   static_cast<int32_t>(std::lround(32 + 28 * std::sin(angle)))};
    }
    const uint16_t starCount[] = {5};
    s.FillPolyPolygon(1, starCount, star, 0xFFE0);

    // A lake with an island that has a pond.
    const UiPoint rings[] = {{66, 6},  {114, 10}, {110, 56}, {70, 50},  {76, 16},  {102, 18},
                             {100, 44}, {80, 40},  {84, 24},  {94, 26},  {92, 36},  {88, 34}};
    const uint16_t ringCounts[] = {4, 4, 4};
    s.FillPolyPolygon(3, ringCounts, rings, 0x04DF);

    // A concave outline filled with its border, and a sliver.
    const UiPoint hook[] = {{8, 70}, {54, 66}, {56, 112}, {10, 114}, {12, 100}, {40, 98}, {38, 80}, {10, 84}};
    s.FillPolygon(8, hook, 0x07E0);
    const UiPoint sliver[] = {{64, 70}, {116, 76}, {66, 74}};
    s.FillPolygon(3, sliver, 0xF800);
    // A shape reaching far outside, cut at the view.
    const UiPoint wedge[] = {{80, 84}, {2000000, 1000040}, {1000040, 2000000}};
    s.FillPolygon(3, wedge, 0xFD20);
    expectGolden("surface_shapes.png", view);
}

// A screen laid out upright and drawn on a rotated view: the buffer holds
// it turned.
TEST(SurfaceGolden, RotatedScreen) {
    TestView view(96, 64, true);
    CSurface& s = view.surface();
    s.Clear(kBackground, 0, -1, -1);
    s.FillRect(4, 4, 40, 12, 0xF800);
    s.DrawRect(2, 2, 44, 16, 0xFFFF);
    const UiPoint arrow[] = {{60, 10}, {88, 32}, {60, 54}, {66, 32}};
    s.FillPolygon(4, arrow, 0x07E0);
    const UiPoint line[] = {{6, 56}, {30, 30}, {50, 56}};
    s.DrawPolyline(3, line, 0xFFE0, 5, UI_LINE_SOLID);
    std::vector<Rgb565> block(16 * 8);
    for (int i = 0; i < 16 * 8; ++i) block[i] = static_cast<Rgb565>((i % 16) * 0x0842 + (i / 16) * 0x0001);
    s.Blit(8, 24, 0, 0, 16, 8, block.data(), 32);
    expectGolden("surface_rotated.png", view);
}

}  // namespace
