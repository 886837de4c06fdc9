// The live map of a hole: distances from the view centre, the player's
// marker and display, the session's green, and the screen's GPS thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "common/ui/window/ui_api.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/views/hole_live_map_screen.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/golf/app/views/hole_view_fixture.h"

namespace {

// The green points are stored in the club file's units of 1/600000 degree.
constexpr double kUnitRounding = 0.1;

class LiveMapTest : public HoleViewTest {
protected:
    void SetUp() override {
        HoleViewTest::SetUp();
        loadClub();
        golfPublishSharedFix(GpsFix{});
    }
    void TearDown() override {
        golfPublishSharedFix(GpsFix{});
        HoleViewTest::TearDown();
    }
    // Opened as the round screen opens it: the tapped window point of the
    // fitted drawing, which lies at half its pixel coordinates.
    CHoleLiveMapScreen* open(int hole, int tx, int ty, CLatLon player) {
        auto* screen = new CHoleLiveMapScreen(nullptr, 0, hole, tx, ty, tx / 2.0, ty / 2.0, player.Lat(), player.Lon());
        screen->Show();
        pump();
        return screen;
    }
    void close(CGolfScreen* s) {
        s->Destroy();
        pump();
    }
    // The marker picture (the measure point's) anywhere in the view.
    int markerPixels() const { return countViewColour(0, 0, 240, 228, viewpic::kPoint); }
};

TEST_F(LiveMapTest, DistancesFromTheTappedPoint) {
    const ViewFrame f(1);
    const CLatLon player = f.at(120, 210);
    CHoleLiveMapScreen* s = open(1, 120, 150, player);
    // The tapped point is the view centre, at the fit scale.
    CHoleViewCore& v = s->View();
    double sx = 0, sy = 0;
    v.Image().WorldToScreen(60, 75, &sx, &sy);
    EXPECT_NEAR(sx, v.CentreX(), 1e-9);
    EXPECT_NEAR(sy, v.CentreY(), 1e-9);
    EXPECT_NEAR(v.Image().Scale(), 2, 1e-12);
    const CLatLon centre = s->CentrePosition();
    EXPECT_NEAR(centre.Lat(), f.at(120, 150).Lat(), 1e-9);
    EXPECT_NEAR(s->PlayerDistance(), golfDistanceBetween(player, centre), 1e-9);
    EXPECT_NEAR(s->CentreDistance(), golfDistanceBetween(centre, f.at(120, 23)), kUnitRounding);
    EXPECT_NEAR(s->EdgeDistance(), golfDistanceBetween(centre, f.at(120, 10)), kUnitRounding);
    EXPECT_GT(s->CentreDistance(), s->PlayerDistance());
    // With a fix the player's marker shows; a tap off the drawing or in the
    // bottom bar changes nothing.
    theNoFixCount = 0;
    s->Invalidate();
    pump();
    EXPECT_GT(markerPixels(), 0);
    const double before = s->CentreDistance();
    tapView(120, 250);
    EXPECT_EQ(s->CentreDistance(), before);
    close(s);

    // A player at 0/0 has no place: no distance.
    s = open(1, 120, 150, CLatLon(0.0, 0.0));
    EXPECT_EQ(s->PlayerDistance(), 0);
    close(s);
}

TEST_F(LiveMapTest, NoFixBlanksThePlayer) {
    theNoFixCount = 5;
    CHoleLiveMapScreen* s = open(1, 120, 150, ViewFrame(1).at(120, 210));
    EXPECT_EQ(markerPixels(), 0);
    EXPECT_EQ(s->playerDisplay->blankDigits, 1);
    const CGolfButton* d = s->playerDisplay;
    EXPECT_GT(countViewColour(d->x, d->y, d->width, d->height, golfpic::kBlank), 0);
    theNoFixCount = 4;
    s->Invalidate();
    pump();
    EXPECT_GT(markerPixels(), 0);
    EXPECT_EQ(countViewColour(d->x, d->y, d->width, d->height, golfpic::kBlank), 0);
    close(s);
}

TEST_F(LiveMapTest, TheSessionsGreenWhenItOpened) {
    ASSERT_EQ(theCourseSession->SelectHole(0, 7), 1);
    ASSERT_EQ(theCourseSession->GetCurrentGreenCount(), 2);
    ASSERT_EQ(theCourseSession->SelectGreen(1), 1);
    const ViewFrame f(7);
    CHoleLiveMapScreen* s = open(7, 120, 150, f.at(120, 210));
    EXPECT_NEAR(s->CentreDistance(), golfDistanceBetween(f.at(120, 150), f.at(156, 23)), kUnitRounding);
    EXPECT_NEAR(s->EdgeDistance(), golfDistanceBetween(f.at(120, 150), f.at(156, 10)), kUnitRounding);
    close(s);
}

TEST_F(LiveMapTest, PlayerMovesShowAtTheNextZoomPanOrTap) {
    const ViewFrame f(2);
    CHoleLiveMapScreen* s = open(2, 120, 150, f.at(120, 210));
    const double first = s->PlayerDistance();
    // A new fix arrives: the position is taken, the distance stays.
    GpsFix fix{};
    const CLatLon moved = f.at(120, 180);
    fix.latitude = moved.Lat();
    fix.longitude = moved.Lon();
    fix.valid = 1;
    golfPublishSharedFix(fix);
    close(s);
    s = new CHoleLiveMapScreen(nullptr, 0, 2, 120, 150, 60, 75, f.at(120, 210).Lat(), f.at(120, 210).Lon());
    s->Show();
    pump();
    uiPostEvent(UiEvent{GOLF_MSG_GPS, s->GetHandle(), 0, 0, 0, 0, 0});
    pump();
    EXPECT_NEAR(s->PlayerPosition().Lat(), moved.Lat(), 1e-12);
    EXPECT_EQ(s->PlayerDistance(), first);
    // The round screen moves the session on: this view keeps hole 2.
    ASSERT_EQ(theCourseSession->SelectHole(0, 4), 1);
    tapView(kMiddleX, kTitleY);  // zoom in
    EXPECT_EQ(s->View().zoom, 2);
    EXPECT_NEAR(s->PlayerDistance(), golfDistanceBetween(moved, f.at(120, 150)), 1e-6);
    EXPECT_NEAR(s->CentreDistance(), golfDistanceBetween(f.at(120, 150), f.at(120, 23)), kUnitRounding);
    // A tap moves the centre: 20 pixels up at zoom 2 are 10 of the fitted view.
    tapView(120, s->View().CentreY() - 20);
    EXPECT_NEAR(s->CentrePosition().Lat(), f.at(120, 140).Lat(), 1e-9);
    EXPECT_NEAR(s->CentreDistance(), golfDistanceBetween(f.at(120, 140), f.at(120, 23)), kUnitRounding);
    tapView(kLeftX, kTitleY);  // zoom out
    EXPECT_EQ(s->View().zoom, 1);
    EXPECT_FALSE(s->titleButtons[GOLF_TITLE_LEFT]->visible);
    close(s);
}

TEST_F(LiveMapTest, HolesWithoutDrawingOrFrame) {
    for (int hole : {3, 5}) {
        CHoleLiveMapScreen* s = open(hole, 120, 150, ViewFrame(hole).at(120, 210));
        EXPECT_EQ(s->PlayerDistance(), 0) << hole;
        EXPECT_EQ(s->CentreDistance(), 0);
        tapView(120, 100);
        EXPECT_EQ(s->CentreDistance(), 0);
        close(s);
    }
}

TEST_F(LiveMapTest, TheGpsThreadTakesFixesAndStopsWithTheScreen) {
    // A receiver on a silent line, whose fixes the test stores itself.
    GpsGlobalsGuard guard;
    const std::string silent = root.hostPath("silent.log");
    ASSERT_TRUE(toolSaveFile(silent, {}));
    hostSetSetting("SERIAL_COM7", ("capture:" + silent).c_str());
    auto receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    auto pumpUntil = [&](auto cond) {
        for (int i = 0; i < 5000 && !cond(); ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    };
    ASSERT_TRUE(pumpUntil([&] { return receiver->IsRunning() == 1; }));

    const ViewFrame f(1);
    CHoleLiveMapScreen* s = open(1, 120, 150, f.at(120, 210));
    EXPECT_TRUE(s->ThreadRunning());
    const double distance = s->PlayerDistance();
    GpsFix fix{};
    fix.valid = 1;
    const CLatLon moved = f.at(120, 190);
    fix.latitude = moved.Lat();
    fix.longitude = moved.Lon();
    receiver->StoreFix(&fix);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(s->PlayerPosition().Lat() - moved.Lat()) < 1e-12; }));
    EXPECT_EQ(s->PlayerDistance(), distance);

    tapView(kRightX, kTitleY);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
    theGpsReceiver = nullptr;
    receiver.reset();
}

class LiveMapGoldenTest : public HoleViewDeviceTest {};

TEST_F(LiveMapGoldenTest, PlayerFlagAndDistances) {
    loadClub();
    golfPublishSharedFix(GpsFix{});
    theNoFixCount = 0;
    const ViewFrame f(1);
    const CLatLon player = f.at(110, 165);
    auto* s = new CHoleLiveMapScreen(nullptr, 0, 1, 120, 100, 60, 50, player.Lat(), player.Lon());
    s->Show();
    pump();
    expectViewGolden("golf_hole_live_map.png");
    s->Destroy();
    pump();
}

}  // namespace
