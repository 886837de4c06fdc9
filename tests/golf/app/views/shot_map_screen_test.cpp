// The shot map over a written club and a round record made in memory.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "golf/app/views/shot_map_screen.h"
#include "tests/golf/app/views/hole_view_fixture.h"

namespace {

class ShotMapTest : public HoleViewTest {
protected:
    void SetUp() override {
        HoleViewTest::SetUp();
        loadClub();
        sccClearRecord(&record);
        record.blockIndex = 0;
        for (int b = 0; b < 2; ++b) {
            record.blocks[b].cid = static_cast<uint16_t>(100 + b);
            record.blocks[b].courseIndex = static_cast<uint8_t>(b);
        }
    }

    // A shot of hole h (1-9) in block b on the pixel (x, y) of that hole's
    // fitted view (its middle, so that rounding keeps the pixel).
    void shot(int b, int h, int i, double x, double y) {
        const CLatLon p = ViewFrame(h).at(x + 0.5, y + 0.5);
        record.blocks[b].shots[h - 1][i] = {p.Lat(), p.Lon(), {7, 9}};
    }
    void rawShot(int b, int h, int i, double lat, double lon) { record.blocks[b].shots[h - 1][i] = {lat, lon, {}}; }

    CShotMapScreen* open(int block = 0) {
        auto* screen = new CShotMapScreen(nullptr, &record, block);
        screen->Show();
        pump();
        return screen;
    }
    bool titleShown(CShotMapScreen* s, int i) const { return s->titleButtons[i]->visible != 0; }
    int smallDigitPixels(int x, int y, int w, int h) const {
        return countViewColour(x, y, w, h, viewpic::kSmallDigit);
    }

    RoundRecord record{};
};

TEST_F(ShotMapTest, ShotsMarkersLineAndDistances) {
    // No shot: only the drawing. One shot: its marker and nothing else.
    CShotMapScreen* screen = open();
    EXPECT_EQ(countViewColour(0, 0, 240, 228, viewpic::kShot), 0);
    EXPECT_EQ(theStatusDark.load(), 1);
    EXPECT_EQ(theStatusHoleNumber.load(), 1);
    EXPECT_EQ(theStatusPar.load(), 4);
    screen->Destroy();
    pump();
    EXPECT_EQ(theStatusDark.load(), 0);
    EXPECT_EQ(theStatusHoleNumber.load(), 0);

    shot(0, 1, 0, 120, 200);
    screen = open();
    // The marker stands on the shot: the middle of its lower edge.
    EXPECT_EQ(countViewColour(113, 186, 14, 14, viewpic::kShot), 14 * 14);
    EXPECT_EQ(smallDigitPixels(0, 0, 240, 228), 0);
    EXPECT_EQ(countViewColour(0, 0, 240, 228, 0xF800), 0);  // no leader line
    screen->Destroy();
    pump();

    // Unset slots (0/0) and places off the globe are skipped; the distance
    // joins the shots around them.
    rawShot(0, 1, 1, 0.0, 0.0);
    rawShot(0, 1, 2, 95.0, 139.5);
    shot(0, 1, 3, 180, 50);
    screen = open();
    ShotMapPoint shots[SCC_SHOTS_PER_HOLE];
    ASSERT_EQ(screen->CollectShots(shots), 2);
    EXPECT_EQ(shots[1].x, 180);
    EXPECT_EQ(shots[1].y, 50);
    // Right half, upper quarter: the number starts 40 pixels right, at the shot's height.
    const int yards = static_cast<int>(golfDistanceBetween(shots[0].position, shots[1].position));
    ASSERT_GE(yards, 100);
    ASSERT_LT(yards, 1000);
    EXPECT_EQ(smallDigitPixels(220, 44, 20, 12), 20 * 12);  // the third digit leaves the window
    EXPECT_EQ(smallDigitPixels(0, 0, 220, 228), 0);
    EXPECT_GT(countViewColour(150, 40, 90, 20, 0xF800), 0);  // the leader line
    screen->Destroy();
    pump();
}

TEST_F(ShotMapTest, LabelsBesideTheirShots) {
    // A shot in the left half ends its number 40 pixels left of it, 10
    // lower below the top quarter; seven yards show as one digit.
    shot(0, 1, 0, 60, 150);
    const CLatLon first = ViewFrame(1).at(60.5, 150.5);
    // About 6.4 m south: 7 yards.
    rawShot(0, 1, 1, first.Lat() - 6.45 / 111195.0, first.Lon());
    CShotMapScreen* screen = open();
    ShotMapPoint shots[SCC_SHOTS_PER_HOLE];
    ASSERT_EQ(screen->CollectShots(shots), 2);
    EXPECT_EQ(static_cast<int>(golfDistanceBetween(shots[0].position, shots[1].position)), 7);
    const int lx = shots[1].x - 40, ly = shots[1].y + 10;
    EXPECT_EQ(smallDigitPixels(lx - 8, ly - 6, 8, 12), 8 * 12);
    EXPECT_EQ(smallDigitPixels(0, 0, 240, 228), 8 * 12);  // one digit, nothing else
    screen->Destroy();
    pump();
}

TEST_F(ShotMapTest, WildValuesFromAnotherWriterDrawNothingStale) {
    const double inf = std::numeric_limits<double>::infinity();
    shot(0, 1, 0, 120, 200);
    rawShot(0, 1, 1, inf, inf);
    rawShot(0, 1, 2, 1e300, 1e300);
    rawShot(0, 1, 3, std::numeric_limits<double>::quiet_NaN(), 140.0);
    shot(0, 1, 4, 120, 100);
    for (int i = 0; i < SCC_SHOTS_PER_HOLE; ++i) rawShot(0, 2, i, 1e200 * (i + 1), 1.5);
    CShotMapScreen* screen = open();
    ShotMapPoint shots[SCC_SHOTS_PER_HOLE];
    const int n = screen->CollectShots(shots);
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(std::abs(shots[i].x), GOLF_VIEW_PIXEL_LIMIT);
        EXPECT_LE(std::abs(shots[i].y), GOLF_VIEW_PIXEL_LIMIT);
    }
    EXPECT_EQ(countViewColour(113, 186, 14, 14, viewpic::kShot), 14 * 14);
    EXPECT_EQ(countViewColour(113, 86, 14, 14, viewpic::kShot), 14 * 14);
    tapView(kMiddleX, kTitleY);  // hole 2: every shot far away
    EXPECT_EQ(screen->HoleNumber(), 2);
    screen->Destroy();
    pump();
}

TEST_F(ShotMapTest, BrowsesTheCourseHoles) {
    CShotMapScreen* screen = open();
    EXPECT_FALSE(titleShown(screen, GOLF_TITLE_LEFT));
    EXPECT_TRUE(titleShown(screen, GOLF_TITLE_MIDDLE));
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 2);
    EXPECT_TRUE(titleShown(screen, GOLF_TITLE_LEFT));
    // Hole 3 has no drawing: a cleared view, not hole 2's, and no taps.
    const Rgb565 rough = viewPixel(10, 200);
    EXPECT_NE(rough, 0x0000);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 3);
    EXPECT_EQ(countViewColour(0, 0, 240, 228, rough), 0);
    keyClicks = 0;
    tapView(120, 100);
    EXPECT_FALSE(screen->ZoomMode());
    EXPECT_EQ(keyClicks, 0);
    // Hole 5 has no frame: its drawing shows, shots have no place on it.
    shot(0, 5, 0, 120, 120);
    tapView(kMiddleX, kTitleY);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 5);
    ShotMapPoint shots[SCC_SHOTS_PER_HOLE];
    EXPECT_EQ(screen->CollectShots(shots), 0);
    for (int h = 6; h <= 9; ++h) tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 9);
    EXPECT_FALSE(titleShown(screen, GOLF_TITLE_MIDDLE));
    tapView(kLeftX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 8);
    screen->Destroy();
    pump();

    // The six-hole course ends its browsing at its sixth hole.
    screen = open(1);
    EXPECT_EQ(screen->CourseIndex(), 1);
    for (int h = 2; h <= 6; ++h) tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 6);
    EXPECT_FALSE(titleShown(screen, GOLF_TITLE_MIDDLE));
    EXPECT_EQ(theStatusHoleNumber.load(), 15);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(screen->HoleNumber(), 6);
    screen->Destroy();
    pump();
}

TEST_F(ShotMapTest, ZoomModeFromATapAndBack) {
    CShotMapScreen* screen = open();
    tapView(kMiddleX, kTitleY);
    keyClicks = 0;
    tapView(60, 57);
    EXPECT_EQ(keyClicks, 1);
    ASSERT_TRUE(screen->ZoomMode());
    EXPECT_FALSE(titleShown(screen, GOLF_TITLE_RIGHT));
    EXPECT_TRUE(screen->zoomButtons[GOLF_ZOOM_IN]->visible);
    EXPECT_FALSE(screen->zoomButtons[GOLF_ZOOM_OUT]->visible);
    // The tapped point is the view centre now.
    int32_t x = 0, y = 0;
    CHoleViewCore& view = screen->View();
    double sx = 0, sy = 0;
    view.Image().WorldToScreen(view.centreX, view.centreY, &sx, &sy);
    ASSERT_TRUE(golfScreenPointToPixel(sx + 0.5, sy + 0.5, &x, &y));
    EXPECT_EQ(x, view.CentreX());
    EXPECT_EQ(y, view.CentreY());
    tapView(kMiddleX, kTitleY);  // zoom in: 2, arrows on
    EXPECT_EQ(view.zoom, 2);
    EXPECT_TRUE(view.arrows[GOLF_ARROW_LEFT]->visible);
    tapView(kMiddleX, kTitleY);
    EXPECT_EQ(view.zoom, 4);
    EXPECT_FALSE(screen->zoomButtons[GOLF_ZOOM_IN]->visible);
    tapView(kRightX, kTitleY);  // back: the hole's buttons as hole 2 allows
    EXPECT_FALSE(screen->ZoomMode());
    EXPECT_EQ(view.zoom, 1);
    EXPECT_FALSE(view.arrows[GOLF_ARROW_LEFT]->visible);
    EXPECT_TRUE(titleShown(screen, GOLF_TITLE_LEFT));
    EXPECT_TRUE(titleShown(screen, GOLF_TITLE_MIDDLE));
    EXPECT_EQ(golfGetScreenCount(), 1);
    // The right button closes the screen.
    tapView(kRightX, kTitleY);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

}  // namespace

namespace {

class ShotMapGoldenTest : public HoleViewDeviceTest {};

TEST_F(ShotMapGoldenTest, FourShots) {
    loadClub();
    RoundRecord record;
    sccClearRecord(&record);
    record.blocks[0].cid = 100;
    const double points[4][2] = {{120.5, 215.5}, {100.5, 150.5}, {150.5, 80.5}, {121.5, 26.5}};
    for (int i = 0; i < 4; ++i) {
        const CLatLon p = ViewFrame(1).at(points[i][0], points[i][1]);
        record.blocks[0].shots[0][i] = {p.Lat(), p.Lon(), {}};
    }
    auto* screen = new CShotMapScreen(nullptr, &record, 0);
    screen->Show();
    pump();
    expectViewGolden("golf_shot_map_four_shots.png");
    screen->Destroy();
    pump();
}

}  // namespace
