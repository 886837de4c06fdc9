// The hole views' shared geometry: which screen points lie on the drawing
// under several views, and screen points turned into pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "golf/app/views/hole_view_core.h"
#include "tools/hole_image_writer.h"

namespace {

// 120 x 114 units on a 240 x 288 canvas: the fit scale is 2 and the box
// fills the view area above the 60-pixel band exactly, x 0..240, y 0..228.
struct Drawing {
    CHoleImage image;
    Drawing() {
        HoleImageWriter w(120, 114, 0, 128, 0);
        const std::vector<uint8_t> bytes = w.Finish();
        EXPECT_EQ(image.Load(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
        image.SetCanvasSize(240, 288);
        image.FitToCanvas();
    }
};

TEST(HoleViewCore, PointsOnTheDrawingUnderSeveralViews) {
    enum View { kFit, kZoom2Middle, kZoom4Corner };
    struct Case {
        View view;
        int32_t x, y;
        bool on;
    } const cases[] = {
        {kFit, 120, 114, true},   {kFit, 0, 0, true},       {kFit, 240, 228, true},  // inside, both corners
        {kFit, 0, 100, true},     {kFit, 240, 100, true},   {kFit, 120, 228, true},  // on the edges
        {kFit, -1, 100, false},   {kFit, 241, 100, false},  {kFit, 120, -1, false},
        {kFit, 120, 229, false},  {kFit, 120, 287, false},  // in the bottom band, below the drawing
        // Zoom 2 about the middle (60, 57): x -120..360, y -114..342.
        {kZoom2Middle, 120, 114, true}, {kZoom2Middle, -120, -114, true}, {kZoom2Middle, 360, 342, true},
        {kZoom2Middle, -121, 0, false}, {kZoom2Middle, 361, 0, false},    {kZoom2Middle, 0, 343, false},
        // Zoom 4 about the corner (0, 0), which lands on the view centre: x 120..1080, y 114..1026.
        {kZoom4Corner, 120, 114, true}, {kZoom4Corner, 119, 114, false},  {kZoom4Corner, 120, 113, false},
        {kZoom4Corner, 239, 287, true}, {kZoom4Corner, 0, 0, false},
    };
    for (const Case& c : cases) {
        Drawing d;
        if (c.view == kZoom2Middle) d.image.Zoom(2, 60, 57);
        if (c.view == kZoom4Corner) d.image.Zoom(4, 0, 0);
        EXPECT_EQ(golfIsOnHoleImage(d.image, c.x, c.y), c.on) << "view " << c.view << " at " << c.x << ", " << c.y;
    }
}

TEST(HoleViewCore, NothingIsOnADrawingWithoutABox) {
    CHoleImage empty;
    empty.SetCanvasSize(240, 288);
    empty.FitToCanvas();
    for (int32_t x : {0, 1, 120})
        for (int32_t y : {0, 1, 114}) EXPECT_FALSE(golfIsOnHoleImage(empty, x, y)) << x << ", " << y;
    // A stream that fails before any vertex leaves no box either.
    const uint8_t broken[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x90};
    EXPECT_EQ(empty.Load(broken, sizeof broken), 0);
    EXPECT_FALSE(golfIsOnHoleImage(empty, 0, 0));
}

TEST(HoleViewCore, ScreenPointsBecomePixelsInsideTheIntRange) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const int32_t limit = static_cast<int32_t>(GOLF_VIEW_PIXEL_LIMIT);
    struct Case {
        double sx, sy;
        bool ok;
        int32_t x, y;
    } const cases[] = {
        {12.9, -3.7, true, 12, -3},           // truncated towards zero
        {1e300, -1e300, true, limit, -limit},  // held at the limit
        {3e9, 5.0, true, limit, 5},
        {inf, 0, false, 0, 0},
        {0, -inf, false, 0, 0},
        {nan, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(golfScreenPointToPixel(c.sx, c.sy, &x, &y), c.ok) << c.sx << ", " << c.sy;
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

}  // namespace
