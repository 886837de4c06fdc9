// The cross-hair measure view under scripted pen input.

#include <gtest/gtest.h>

#include "golf/app/views/crosshair_measure_screen.h"
#include "tests/golf/app/views/hole_view_fixture.h"

namespace {

class CrosshairTest : public HoleViewTest {
protected:
    void SetUp() override {
        HoleViewTest::SetUp();
        loadClub();
    }
    CCrosshairMeasureScreen* open(int course, int hole) {
        auto* screen = new CCrosshairMeasureScreen(nullptr, course, hole);
        screen->Show();
        pump();
        return screen;
    }
};

TEST_F(CrosshairTest, EveryTapOnTheDrawingIsAMeasurePoint) {
    CCrosshairMeasureScreen* s = open(0, 1);
    tapView(120, 200);
    EXPECT_EQ(s->Measure().count, 1);
    EXPECT_EQ(s->Measure().distance, 0);
    tapView(120, 20);
    ASSERT_EQ(s->Measure().count, 2);
    const double first = s->Measure().distance;
    const ViewFrame f(1);
    EXPECT_NEAR(first, golfDistanceBetween(f.at(120, 200), f.at(120, 20)), 1e-6);
    // A third tap starts again and keeps showing the last distance.
    tapView(60, 60);
    EXPECT_EQ(s->Measure().count, 1);
    EXPECT_EQ(s->Measure().distance, first);
    tapView(60, 61);
    EXPECT_LT(s->Measure().distance, 3);
    s->Destroy();
    pump();
}

TEST_F(CrosshairTest, ZoomLimitsAndTheBottomBar) {
    CCrosshairMeasureScreen* s = open(0, 1);
    CHoleViewCore& v = s->View();
    // Zoom out at 1: the left button has no picture; the tap lands on the
    // drawing's lower edge inside the bottom bar: a click, no point.
    keyClicks = 0;
    tapView(kLeftX, 228);
    EXPECT_EQ(v.zoom, 1);
    EXPECT_EQ(keyClicks, 1);
    EXPECT_EQ(s->Measure().count, 0);
    EXPECT_FALSE(v.arrows[GOLF_ARROW_LEFT]->visible);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(v.zoom, 2);
    EXPECT_TRUE(v.arrows[GOLF_ARROW_LEFT]->visible);
    EXPECT_EQ(s->titleButtons[GOLF_TITLE_LEFT]->normalImage, GOLF_PIC_ZOOM_OUT);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(v.zoom, 4);
    EXPECT_EQ(s->titleButtons[GOLF_TITLE_MIDDLE]->normalImage, -1);
    const double cx = v.centreX, scale = v.Image().Scale();
    tapView(kMiddleX, kTitleY);  // zoom in at 4
    EXPECT_EQ(v.zoom, 4);
    EXPECT_EQ(v.Image().Scale(), scale);
    EXPECT_EQ(v.centreX, cx);
    tapView(kLeftX, kTitleY);
    tapView(kLeftX, kTitleY);
    EXPECT_EQ(v.zoom, 1);
    EXPECT_FALSE(v.arrows[GOLF_ARROW_LEFT]->visible);
    EXPECT_EQ(s->titleButtons[GOLF_TITLE_LEFT]->normalImage, -1);
    EXPECT_EQ(s->Measure().count, 0);
    tapView(kRightX, kTitleY);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(CrosshairTest, HolesWithoutDrawingOrFrame) {
    // No drawing: nothing to tap. No frame: the drawing shows, points have
    // no position and are not taken.
    for (int hole : {3, 5}) {
        CCrosshairMeasureScreen* s = open(0, hole);
        tapView(120, 100);
        tapView(120, 150);
        EXPECT_EQ(s->Measure().count, 0) << hole;
        EXPECT_EQ(s->Measure().distance, 0);
        s->Destroy();
        pump();
    }
}

}  // namespace
