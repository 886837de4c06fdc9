#pragma once
// A view with a device context over its buffer and a font manager as
// theFontManager, for the text operations; and ink measured apart from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "common/ui/draw/device_context.h"
#include "common/ui/draw/font_manager.h"
#include "tests/common/ui/surface_fixture.h"

// A view of width x height with a margin of 40 pixels round it, all of
// which the device context covers: text that strays out of the view lands
// in the margin, where the guard check sees it.
class TextView : public TestView {
public:
    static constexpr int kMargin = 40;
    TextView(int width, int height, bool rotated = false) : TestView(width, height, rotated, kMargin) {
        context.pixels = surface().Pixels();
        context.width = bufferWidth();
        context.height = bufferHeight();
        context.strideBytes = bufferWidth() * 2;
        surface().Set(&context, surface().Pixels(), width, height, bufferWidth() * 2, kMargin, kMargin);
    }
    UiDeviceContext context;
};

// The smallest logical rectangle holding every pixel that is not 0; empty
// (right < left) when there is none.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
};
inline Ink inkOf(TestView& view) {
    Ink ink;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (view.at(x, y) != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { theFontManager = &fonts; }
    void TearDown() override { theFontManager = nullptr; }
    static int len(const char16_t* text) { return static_cast<int>(std::char_traits<char16_t>::length(text)); }
    CFontManager fonts;
};
