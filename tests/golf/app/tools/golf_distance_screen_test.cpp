// The distance screen: the start point kept in the settings file, the
// three-digit display, measuring, and the loss of GPS.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/ui/storage/store_record.h"
#include "golf/app/tools/golf_distance_screen.h"
#include "golf/course/course_object.h"
#include "tests/golf/app/tools/golf_tool_fixture.h"

namespace {

// Checks the distance screen together with the settings that hold its start point. ReceiveFix
// measures from measureStart_ to the new position and fills the number display; a tap on the
// middle title button makes the current position the start point and saves it. Saving goes through
// theRecordStore, so SetUp opens a store and sets that pointer first. restart reopens the file
// with a new store and a new settings object, to show what was really written.
class GolfDistanceTest : public GolfToolTest {
protected:
    void SetUp() override {
        GolfToolTest::SetUp();
        root.writeFile("System/.keep", "");
        store = std::make_unique<CRecordStore>();
        ASSERT_EQ(store->Open(theSettingsPath), 1);
        theRecordStore = store.get();
        settings->options_.distanceUnit = 0;  // yards
    }
    void TearDown() override {
        // The global pointer only borrows the store, so it is cleared before the store is
        // destroyed.
        theRecordStore = nullptr;
        store.reset();
        GolfToolTest::TearDown();
    }
    // The settings as the program reads them at its next start.
    std::unique_ptr<CGolfSettings> restart() {
        // The new store reads the file, so whatever the old one still holds has to be written
        // first.
        store->Flush();
        store = std::make_unique<CRecordStore>();
        EXPECT_EQ(store->Open(theSettingsPath), 1);
        // The assignment above destroyed the old store, so the global pointer must move on before
        // the settings are loaded.
        theRecordStore = store.get();
        auto reloaded = std::make_unique<CGolfSettings>();
        EXPECT_EQ(reloaded->Load(), 1);
        return reloaded;
    }
    std::unique_ptr<CRecordStore> store;
};

}  // namespace

TEST_F(GolfDistanceTest, StartPointSurvivesARestartAndTheFirstFixMeasuresFromIt) {
    settings->SetMeasureStart(35.0, 135.0);
    ASSERT_EQ(settings->Save(), 1);
    std::unique_ptr<CGolfSettings> reloaded = restart();
    theGolfSettings = reloaded.get();

    auto* screen = open<CGolfDistanceScreen>();
    EXPECT_EQ(theStatusDark.load(), 1);
    screen->ReceiveFix(fixAt(35.001, 135.0));
    pump();
    const double yards = crsMetresToYards(crsDistance(35.0, 135.0, 35.001, 135.0));
    EXPECT_NEAR(screen->distance, yards, 1e-9);
    // The fraction is cut, not rounded. 0.001 degrees of latitude is about 111 m, so about 121
    // yards are shown.
    EXPECT_EQ(screen->numberDisplay->number1, static_cast<int32_t>(yards));
    EXPECT_EQ(screen->numberDisplay->blankDigits, 0);
    expectScreenGolden("golf_distance_screen.png");
    close(screen);
    EXPECT_EQ(theStatusDark.load(), 0);
    // The reloaded settings die with this test, so the global goes back to the fixture's object.
    theGolfSettings = settings.get();
}

TEST_F(GolfDistanceTest, DisplayKeepsToThreeDigitsAndMeasuringInPlaceGivesZero) {
    golfPublishSharedFix(fixAt(35.0, 135.0));
    auto* screen = open<CGolfDistanceScreen>();
    // No start point yet: 0 however far the position is.
    screen->ReceiveFix(fixAt(35.0102, 135.0));
    pump();
    EXPECT_EQ(screen->numberDisplay->number1, 0);

    tap(kMiddleX, kTitleY);
    EXPECT_DOUBLE_EQ(settings->measureStart_.Lat(), 35.0102);
    // This replaces the store under the open screen, but the screen keeps working with the
    // fixture's settings, as theGolfSettings is left alone.
    std::unique_ptr<CGolfSettings> saved = restart();
    EXPECT_DOUBLE_EQ(saved->measureStart_.Lat(), 35.0102) << "the start point was saved";
    EXPECT_EQ(screen->numberDisplay->number1, 0);

    // About 1240 yards away: 999.
    screen->ReceiveFix(fixAt(35.0, 135.0));
    pump();
    EXPECT_GT(screen->distance, 1200.0);
    // The limit belongs to the display; distance keeps its full value.
    EXPECT_EQ(screen->numberDisplay->number1, 999);

    // Measuring twice without moving.
    tap(kMiddleX, kTitleY);
    tap(kMiddleX, kTitleY);
    EXPECT_LT(screen->distance, 1.0);
    EXPECT_EQ(screen->numberDisplay->number1, 0);

    // Metres when the unit says so.
    settings->options_.distanceUnit = 1;
    screen->ReceiveFix(fixAt(35.001, 135.0));
    pump();
    EXPECT_NEAR(screen->distance, crsDistance(35.0, 135.0, 35.001, 135.0), 1e-9);
    close(screen);
}

TEST_F(GolfDistanceTest, WithoutGpsTheDisplayShowsDashesAndMeasureExplains) {
    settings->SetMeasureStart(35.0, 135.0);
    golfPublishSharedFix(fixAt(35.001, 135.0));
    auto* screen = open<CGolfDistanceScreen>();
    screen->ReceiveFix(fixAt(35.001, 135.0));
    pump();
    const double before = screen->distance;
    ASSERT_GT(before, 100.0);

    theNoFixCount = 5;
    // Taking this fix would double the distance, since it lies 0.002 degrees from the start
    // instead of 0.001. The distance staying at its old value shows that it is ignored while GPS
    // is lost.
    screen->ReceiveFix(fixAt(35.002, 135.0));
    pump();
    EXPECT_EQ(screen->numberDisplay->blankDigits, 0);
    // No fix message comes without GPS; the second's tick shows the loss.
    screen->OnSecond(UiEvent{});
    pump();
    EXPECT_EQ(screen->distance, before) << "the last distance stays";
    EXPECT_EQ(screen->numberDisplay->blankDigits, 1);

    tap(kMiddleX, kTitleY);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 2) << "the no-GPS notice";
    EXPECT_EQ(theLiveScreenShown.load(), 0);
    // The tap opened the notice and left the old start point alone.
    EXPECT_DOUBLE_EQ(settings->measureStart_.Lat(), 35.0) << "no start point stored";
    auto* box = static_cast<CGolfMessageBox*>(golfFrontScreen());
    tapDrawItem(box->firstButton);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(screen->IsVisible(), 1);
    EXPECT_EQ(theLiveScreenShown.load(), 1);
    close(screen);
}

// A last argument of 0 makes a fix without a solution. Neither the shared fix at opening nor one
// received later may set current. theNoFixCount is not raised here, so the tap is refused for want
// of a position, not because GPS counts as lost.
TEST_F(GolfDistanceTest, AFixWithoutSolutionIsNeverAPosition) {
    // Opened on an invalid shared fix, with GPS not yet counted as lost.
    golfPublishSharedFix(fixAt(10.0, 10.0, 0));
    settings->SetMeasureStart(35.0, 135.0);
    auto* screen = open<CGolfDistanceScreen>();
    EXPECT_FALSE(screen->current.IsSet());
    screen->ReceiveFix(fixAt(12.0, 12.0, 0));
    pump();
    EXPECT_FALSE(screen->current.IsSet());
    tap(kMiddleX, kTitleY);
    pump();
    EXPECT_DOUBLE_EQ(settings->measureStart_.Lat(), 35.0);
    EXPECT_EQ(golfGetScreenCount(), 2) << "the notice instead of a start point";
    // The notice goes first, so that the distance screen is in front again when it is closed.
    golfCloseTopScreen();
    pump();
    close(screen);
}
