// The pedometer screen: the numbers of its rows, the reset question, and
// the step thread that rests past 999 km until a reset.

#include <gtest/gtest.h>

#include <string>

#include "golf/app/tools/golf_pedometer_screen.h"
#include "tests/golf/app/tools/golf_tool_fixture.h"

// Checks the pedometer from its arithmetic up to the reset dialogue. golfPedometerDistance turns
// steps and stride into kilometres and tenths, and golfPedometerText writes each row within its
// limit. The screen tests put totals into the global theWalkStats, call OnStepTick in place of the
// step thread, and answer the reset question through its buttons. A reset has to clear the walk,
// the saved total and the screen's own km, as StepsWanted stays false while km is past the limit.
TEST(GolfPedometerText, RowsAndTheirLimits) {
    struct Case {
        uint32_t steps;
        uint32_t strideCm;
        double calories;
        const char* steps_;
        const char* calories_;
        // Kilometres, the letter c, then tenths, cut and not rounded: 12345 steps of 70 cm are
        // 864150 cm or 8.64 km, hence 8c6. Past the limit the row stays at 999c9.
        const char* distance;
    } cases[] = {
        {12345, 70, 512.9, "12345", "512", "8c6"},
        {150000, 70, 99999.0, "99999", "99999", "105c0"},
        {99998, 70, 100000.5, "99998", "99999", "69c9"},
        {1428428, 70, 0, "99999", "0", "999c8"},     // 999.899 km
        {1428572, 70, 0, "99999", "0", "999c9"},     // 1000.0004 km
        {2000000000, 1000, 0, "99999", "0", "999c9"},  // 20,000,000 km: no wrap in 32 bits
        {4000000000u, 1000, 0, "99999", "0", "999c9"},
    };
    for (const Case& c : cases) {
        WalkStats walk = {};
        walk.totalSteps = c.steps;
        walk.totalCalories = c.calories;
        int32_t km = 0, tenths = 0;
        golfPedometerDistance(c.steps, c.strideCm, &km, &tenths);
        char text[16];
        golfPedometerText(GOLF_PEDOMETER_ROW_STEPS, walk, km, tenths, text);
        EXPECT_STREQ(text, c.steps_) << c.steps;
        golfPedometerText(GOLF_PEDOMETER_ROW_CALORIES, walk, km, tenths, text);
        EXPECT_STREQ(text, c.calories_) << c.steps;
        golfPedometerText(GOLF_PEDOMETER_ROW_DISTANCE, walk, km, tenths, text);
        EXPECT_STREQ(text, c.distance) << c.steps;
    }
    int32_t km = 0, tenths = 0;
    golfPedometerDistance(4000000000u, 1000, &km, &tenths);
    // The distance itself has no limit; only the text is held at 999c9. 4,000,000,000 steps of
    // 1000 cm are 4,000,000,000,000 cm, far beyond 32 bits.
    EXPECT_EQ(km, 40000000);
}

namespace {

class GolfPedometerTest : public GolfToolTest {
protected:
    void SetUp() override {
        GolfToolTest::SetUp();
        settings->options_.strideCm = 70;
        // The totals are global, so they are cleared here and again in TearDown to keep one test's
        // walk out of the next.
        theWalkStats = {};
    }
    void TearDown() override {
        theWalkStats = {};
        GolfToolTest::TearDown();
    }
    // Answers the front box with its first (1) or second (0) button.
    void answer(bool yes) {
        auto* box = static_cast<CGolfMessageBox*>(golfFrontScreen());
        // Tells the two-button question from a notice. A failure here leaves only this helper; the
        // calling test goes on.
        ASSERT_NE(box->secondButton, nullptr);
        tapDrawItem(yes ? box->firstButton : box->secondButton);
        pump();
    }
};

}  // namespace

TEST_F(GolfPedometerTest, RowsFollowTheWalk) {
    theWalkStats.totalSteps = 12345;
    theWalkStats.totalCalories = 512.9;
    auto* screen = open<CGolfPedometerScreen>();
    screen->OnStepTick(UiEvent{});
    pump();
    EXPECT_EQ(screen->km.load(), 8);
    EXPECT_EQ(screen->tenths, 6);
    expectScreenGolden("golf_pedometer_screen.png");
    close(screen);
}

TEST_F(GolfPedometerTest, DeclinedResetKeepsTheTotals) {
    theWalkStats.totalSteps = 12345;
    theWalkStats.totalCalories = 40.0;
    // Differs from the walk's 12345, so the checks below would notice either total being cleared
    // or copied over the other.
    settings->options_.totalSteps = 12000;
    auto* screen = open<CGolfPedometerScreen>();
    screen->OnStepTick(UiEvent{});
    tap(kMiddleX, kTitleY);
    ASSERT_EQ(golfGetScreenCount(), 2);
    EXPECT_EQ(theLiveScreenShown.load(), 0);
    answer(false);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(theLiveScreenShown.load(), 1);
    EXPECT_EQ(screen->IsVisible(), 1);
    EXPECT_EQ(theWalkStats.totalSteps, 12345u);
    EXPECT_EQ(settings->options_.totalSteps, 12000u);
    EXPECT_EQ(screen->km.load(), 8);
    EXPECT_EQ(screen->resetShown, 0);
    close(screen);
}

TEST_F(GolfPedometerTest, ResetPastTheLimitLetsTheDisplayFollowTheStepsAgain) {
    theWalkStats.totalSteps = 1428572;  // 1000 km at 70 cm
    auto* screen = open<CGolfPedometerScreen>();
    screen->OnStepTick(UiEvent{});
    // 1428572 steps of 70 cm are 100,000,040 cm, just over 1000 km. km holds the real value,
    // though the row would read 999c9.
    EXPECT_EQ(screen->km.load(), 1000);
    EXPECT_FALSE(screen->StepsWanted()) << "the step thread rests";

    tap(kMiddleX, kTitleY);
    answer(true);
    EXPECT_EQ(theWalkStats.totalSteps, 0u);
    EXPECT_EQ(settings->options_.totalSteps, 0u);
    // The reset clears km at once, without a step tick. Left at 1000 it would keep StepsWanted
    // false, and the thread would go on resting.
    EXPECT_EQ(screen->km.load(), 0);
    EXPECT_TRUE(screen->StepsWanted());
    // The notice of the reset comes with the next paint; closing it brings
    // the screen back showing the lock itself.
    EXPECT_EQ(screen->resetShown, 1);
    ASSERT_EQ(golfGetScreenCount(), 2);
    EXPECT_EQ(theLiveScreenShown.load(), 0);
    auto* notice = static_cast<CGolfMessageBox*>(golfFrontScreen());
    tapDrawItem(notice->firstButton);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(theLiveScreenShown.load(), 1);

    // 2000 steps of 70 cm are 1.4 km, so km becomes 1 and tenths 4.
    theWalkStats.totalSteps = 2000;
    screen->OnStepTick(UiEvent{});
    EXPECT_EQ(screen->km.load(), 1);
    EXPECT_EQ(screen->tenths, 4);
    close(screen);
}
