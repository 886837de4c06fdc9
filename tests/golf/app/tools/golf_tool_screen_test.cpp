// The touch-lock conventions, the same on each of the four tool screens.

#include <gtest/gtest.h>

#include <functional>

#include "golf/app/tools/golf_compass_screen.h"
#include "golf/app/tools/golf_distance_screen.h"
#include "golf/app/tools/golf_pedometer_screen.h"
#include "golf/app/tools/golf_satellite_screen.h"
#include "tests/golf/app/tools/golf_tool_fixture.h"

namespace {

struct ToolCase {
    const char* name;
    std::function<CGolfToolScreen*()> make;
};

}  // namespace

TEST_F(GolfToolTest, TouchLockConventionsOnEveryToolScreen) {
    const ToolCase cases[] = {
        {"distance", [] { return new CGolfDistanceScreen(nullptr); }},
        {"pedometer", [] { return new CGolfPedometerScreen(nullptr); }},
        {"compass", [] { return new CGolfCompassScreen(nullptr); }},
        {"satellites", [] { return new CGolfSatelliteScreen(nullptr); }},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        golfPublishSharedFix(fixAt(35.0, 135.0));
        CGolfToolScreen* screen = c.make();
        screen->Show();
        pump();
        EXPECT_EQ(theLiveScreenShown.load(), 1);

        // Unlocked, a short R locks and the small lock shows.
        press(UI_KEY_R);
        EXPECT_EQ(theTouchLock.load(), 1);
        const Rgb565 beforeTap = pixel(120, 200);

        // A tap on the middle title button under the lock: only the notice.
        tap(kMiddleX, kTitleY);
        EXPECT_EQ(screen->lockNotice, 1);
        EXPECT_EQ(golfGetScreenCount(), 1) << "the button did not act";
        EXPECT_NE(pixel(120, 200), beforeTap) << "picture 193 covers the middle";
        // Four seconds: the notice goes on the fourth.
        for (int i = 0; i < 3; ++i) screen->OnSecond(UiEvent{});
        EXPECT_EQ(screen->lockNotice, 1);
        screen->OnSecond(UiEvent{});
        pump();
        EXPECT_EQ(screen->lockNotice, 0);
        EXPECT_EQ(pixel(120, 200), beforeTap);

        // A long R clears the notice and keeps the lock.
        tap(60, 100);
        EXPECT_EQ(screen->lockNotice, 1);
        keyDown(UI_KEY_R, 1);
        EXPECT_EQ(screen->lockNotice, 0);
        EXPECT_EQ(theTouchLock.load(), 1);
        // So does the left key.
        tap(60, 100);
        keyDown(UI_KEY_HOME);
        EXPECT_EQ(screen->lockNotice, 0);

        // A short R release unlocks and clears the notice.
        tap(60, 100);
        keyUp(UI_KEY_R);
        EXPECT_EQ(theTouchLock.load(), 0);
        EXPECT_EQ(screen->lockNotice, 0);
        // Unlocked, the back button closes the screen.
        tap(kRightX, kTitleY);
        pump();
        EXPECT_EQ(golfGetScreenCount(), 0);
        EXPECT_EQ(theLiveScreenShown.load(), 0);
    }
}

// On a busy device taps queue up faster than the screen answers them: the
// ones the screen was aimed at before its middle button hid it under a box
// or sub-screen of its own belong to nobody. A second box, or a back
// release kept for the screen's return, would take the person's next taps.
TEST_F(GolfToolTest, TapsQueuedBeforeTheScreenHidesUnderItsChildAreDropped) {
    const ToolCase cases[] = {
        {"compass calibration", [] { return new CGolfCompassScreen(nullptr); }},
        {"distance without GPS", [] { return new CGolfDistanceScreen(nullptr); }},
        {"pedometer reset question", [] { return new CGolfPedometerScreen(nullptr); }},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        theNoFixCount = 5;
        CGolfToolScreen* screen = c.make();
        screen->Show();
        pump();
        // The middle button twice and then the back button, all before the
        // first tap is handled.
        for (int x : {kMiddleX, kMiddleX, kRightX}) {
            manager->PostPen(1, 0, 0, x, kTitleY);
            manager->PostPen(0, 0, 0, x, kTitleY);
        }
        pump();
        ASSERT_EQ(golfGetScreenCount(), 2) << "one child, and the screen still open under it";
        EXPECT_EQ(screen->IsVisible(), 0);

        golfFrontScreen()->Destroy();
        pump();
        ASSERT_EQ(golfGetScreenCount(), 1) << "the screen came back";
        EXPECT_EQ(golfFrontScreen(), screen);
        EXPECT_EQ(screen->IsVisible(), 1);
        EXPECT_EQ(theLiveScreenShown.load(), 1);

        tap(kRightX, kTitleY);
        pump();
        EXPECT_EQ(golfGetScreenCount(), 0) << "the back button leaves";

        // The back button and at once the middle one: the screen leaves.
        screen = c.make();
        screen->Show();
        pump();
        for (int x : {kRightX, kMiddleX}) {
            manager->PostPen(1, 0, 0, x, kTitleY);
            manager->PostPen(0, 0, 0, x, kTitleY);
        }
        pump();
        EXPECT_EQ(golfGetScreenCount(), 0);
        while (golfGetScreenCount() > 0) golfCloseTopScreen(), pump();
    }
}

TEST_F(GolfToolTest, LockMarkOnlyWhileTheScreenShowsTheLockItself) {
    auto* screen = open<CGolfSatelliteScreen>();
    clearDisplay(0x0000);
    screen->Invalidate();
    pump();
    const Rgb565 unlocked = pixel(kWidth - 24, GOLF_STATUS_HEIGHT + 14);
    theTouchLock = 1;
    screen->Invalidate();
    pump();
    EXPECT_NE(pixel(kWidth - 24, GOLF_STATUS_HEIGHT + 14), unlocked);
    // Under the low-battery notice the root screen draws no lock here.
    theLiveScreenShown = 2;
    screen->Invalidate();
    pump();
    EXPECT_EQ(pixel(kWidth - 24, GOLF_STATUS_HEIGHT + 14), unlocked);
    theTouchLock = 0;
    close(screen);
}

TEST(GolfToolDegrees, SplitTruncatesEachPart) {
    struct Case {
        double value;
        int32_t d, m, s;
    } cases[] = {{33.5, 33, 30, 0}, {135.0, 135, 0, 0}, {0.999999, 0, 59, 59}, {-4.0, 0, 0, 0}, {1e300, 999, 0, 0}};
    for (const Case& c : cases) {
        int32_t d = -1, m = -1, s = -1;
        golfSplitDegrees(c.value, &d, &m, &s);
        EXPECT_EQ(d, c.d) << c.value;
        EXPECT_EQ(m, c.m) << c.value;
        EXPECT_EQ(s, c.s) << c.value;
    }
}
