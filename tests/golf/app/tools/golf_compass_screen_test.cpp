// The compass screen: heading digits and octants, the declination inside
// the island areas, the position's hemispheres and the way to calibration.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "common/platform/geo.h"
#include "golf/app/tools/golf_compass_calibration_screen.h"
#include "golf/app/tools/golf_compass_screen.h"
#include "tests/golf/app/tools/golf_tool_fixture.h"

// Follows a compass heading from number to screen. Two plain functions are checked without a
// device: golfHeadingPictures picks the digit and octant pictures, and golfCompassHeading adds the
// declination. The screen tests then use the simulated compass, whose thread puts its reading in
// theCompassRaw; OnCompassMsg turns that into theCompassHeading. The raw value must therefore have
// arrived before the message is sent by hand.
TEST(GolfCompassHeading, DigitsAndOctants) {
    constexpr int32_t D = GOLF_PIC_HEADING_DIGITS, N = GOLF_PIC_OCTANT_N, E = GOLF_PIC_OCTANT_E,
                      S = GOLF_PIC_OCTANT_S, W = GOLF_PIC_OCTANT_W;
    struct Case {
        int32_t heading;
        // Hundreds, tens and units, with -1 for a blank place. Only the hundreds go blank: 5 is
        // shown as 05 and 0 as 00.
        int32_t places[3];
        // An octant reaches 22.5 degrees to either side of its direction: 202 is still S and 203
        // is SW, 337 is still NW. The second entry is -1 when one letter is enough.
        int32_t octant[2];
    } cases[] = {
        {5, {-1, D + 0, D + 5}, {N, -1}},      {23, {-1, D + 2, D + 3}, {N, E}},
        {337, {D + 3, D + 3, D + 7}, {N, W}},  {0, {-1, D + 0, D + 0}, {N, -1}},
        {90, {-1, D + 9, D + 0}, {E, -1}},     {135, {D + 1, D + 3, D + 5}, {S, E}},
        {202, {D + 2, D + 0, D + 2}, {S, -1}}, {203, {D + 2, D + 0, D + 3}, {S, W}},
        {270, {D + 2, D + 7, D + 0}, {W, -1}}, {359, {D + 3, D + 5, D + 9}, {N, -1}},
    };
    for (const Case& c : cases) {
        int32_t places[3] = {}, octant[2] = {};
        golfHeadingPictures(c.heading, places, octant);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(places[i], c.places[i]) << c.heading << " place " << i;
        EXPECT_EQ(octant[0], c.octant[0]) << c.heading;
        EXPECT_EQ(octant[1], c.octant[1]) << c.heading;
    }
}

TEST(GolfCompassHeading, DeclinationOnlyWithAValidFixInTheIslandAreas) {
    GpsFix island = {};
    island.valid = 1;
    island.longitude = 128.0;
    island.latitude = 27.0;
    double declination = 0;
    ASSERT_EQ(geoDeclinationInIslandAreas(128.0, 27.0, &declination), 1);
    // Only whole degrees are added, cut towards zero: 4.7 would count as 4 and -4.7 as -4.
    const int32_t whole = static_cast<int32_t>(std::trunc(declination));
    // With a shift of 0 the checks below could not tell a corrected heading from a raw one.
    ASSERT_NE(whole, 0);
    EXPECT_EQ(golfCompassHeading(100, island), 100 + whole);
    EXPECT_EQ(golfCompassHeading(358, island), geoNormalizeDeg(358 + whole));

    GpsFix invalid = island;
    invalid.valid = 0;
    EXPECT_EQ(golfCompassHeading(100, invalid), 100);
    // Still a valid fix, so here the position alone rules out the correction.
    GpsFix tokyo = island;
    tokyo.longitude = 139.7;
    tokyo.latitude = 35.7;
    EXPECT_EQ(golfCompassHeading(100, tokyo), 100);
}

TEST_F(GolfToolTest, CompassReadsTheDeviceAndShowsTheHemispheres) {
    ASSERT_TRUE(hostSetDeviceState("COM7.heading", "100"));
    theCompassHeading = 0;
    golfPublishSharedFix(fixAt(-33.5, -58.25));
    // The compass thread reads once at its start; the clock keeps it asleep after.
    auto* screen = new CGolfCompassScreen(nullptr);
    screen->Show();
    // Real time: the device clock is slowed here.
    for (int i = 0; i < 5000 && theCompassRaw.load() != 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pump();
    // The wait gives up after 5000 sleeps of 1 ms, so a thread that does not read fails here
    // instead of hanging the test.
    EXPECT_EQ(theCompassRaw.load(), 100);
    screen->OnCompassMsg(UiEvent{});
    pump();
    // The fix lies far outside the island areas, so the raw 100 is shown without declination.
    EXPECT_EQ(theCompassHeading.load(), 100);
    EXPECT_EQ(screen->latitudeHemisphere, 2);
    EXPECT_EQ(screen->longitudeHemisphere, 3);
    expectScreenGolden("golf_compass_screen.png");

    // GPS lost: no position is drawn (the hemispheres stay as they were).
    screen->latitudeHemisphere = -1;
    theNoFixCount = 5;
    screen->Invalidate();
    pump();
    EXPECT_EQ(screen->latitudeHemisphere, -1);
    close(screen);
}

TEST_F(GolfToolTest, CalibrationOpensOverTheCompassAndGivesItBack) {
    auto* screen = open<CGolfCompassScreen>();
    tap(kMiddleX, kTitleY);
    pump();
    ASSERT_EQ(golfGetScreenCount(), 2);
    auto* calibration = dynamic_cast<CGolfCompassCalibrationScreen*>(golfFrontScreen());
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(screen->IsVisible(), 0);
    // The flag drops while another screen covers the compass and returns to 1 once the compass is
    // in front again.
    EXPECT_EQ(theLiveScreenShown.load(), 0);
    tap(kRightX, kTitleY);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(screen->IsVisible(), 1);
    EXPECT_EQ(theLiveScreenShown.load(), 1);
    close(screen);
}
