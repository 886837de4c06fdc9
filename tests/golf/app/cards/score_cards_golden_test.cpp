// The score-card screens as the device draws them: a saved round's table,
// and the export screen after success and after a failure.

#include <gtest/gtest.h>

#include "golf/app/cards/score_card_screen.h"
#include "golf/app/cards/score_file_screen.h"
#include "tests/golf/app/cards/cards_fixture.h"

namespace {

class ScoreCardsGoldenTest : public GolfCardsDeviceTest {
protected:
    void SetUp() override {
        GolfCardsDeviceTest::SetUp();
        hostClockSetSpeed(0.0001);  // the test gives the export's ticks
    }
    void TearDown() override {
        theGolfScoreWriter = savedWriter;
        GolfCardsDeviceTest::TearDown();
    }
    void expectScreen(const std::string& name) { expectGolden(name, 0, 0, kWidth, 400); }

    // Taken when the fixture is built, before a test can swap the writer, so TearDown puts the
    // original function back even after a failed assertion.
    GolfScoreWriter savedWriter = theGolfScoreWriter;
};

TEST_F(ScoreCardsGoldenTest, SavedScoreCard) {
    RoundRecord record = round(2);
    // Values for the first nine, 41 strokes and 17 putts in all; the second nine keeps what
    // round(2) gave it.
    const uint8_t strokes[SCC_HOLES] = {4, 5, 3, 6, 4, 7, 3, 5, 4}, putts[SCC_HOLES] = {2, 2, 1, 3, 2, 2, 1, 2, 2};
    std::copy(std::begin(strokes), std::end(strokes), record.blocks[0].strokes);
    std::copy(std::begin(putts), std::end(putts), record.blocks[0].putts);
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_SAVED));
    expectScreen("golf_score_card_saved.png");
    // The screen was opened with the address of the local record, so it is taken down and the
    // events pumped while record still exists.
    screen->Destroy();
    pump();
}

TEST_F(ScoreCardsGoldenTest, ExportScreenAfterSuccessAndFailure) {
    for (int result : {1, -5}) {
        SCOPED_TRACE(result);
        // The lambda captures nothing, so it converts to GolfScoreWriter; it returns -5 without
        // writing a file.
        theGolfScoreWriter = result == 1 ? savedWriter
                                         : [](const char*, const ScoreExportHeader&, const ScoreExportShot*, int) {
                                               return -5;
                                           };
        RoundRecord record = round(2, 3);
        auto* screen = open(new CScoreFileScreen(nullptr, &record, 0));
        saveTicks(screen, GOLF_EXPORT_WAIT_TICKS);
        // Stops before the picture is compared if the job has not run, since a screen still
        // waiting has no result to show.
        ASSERT_EQ(screen->jobFinished, 1);
        expectScreen(result == 1 ? "golf_score_export_done.png" : "golf_score_export_failed.png");
        screen->Destroy();
        pump();
    }
}

}  // namespace
