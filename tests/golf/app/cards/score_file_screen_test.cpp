// The score export: which files a round becomes (read back with the tools'
// reader), the five-tick wait, the result texts and buttons, retry, and the
// failures the export must not report as success.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "golf/app/cards/card_links.h"
#include "golf/app/cards/score_file_screen.h"
#include "golf/app/widgets/golf_text_box.h"
#include "tests/golf/app/cards/cards_fixture.h"
#include "tools/score_export_reader.h"

namespace {

std::string text(const CStaticText* box) { return asciiText(box); }

class ScoreFileTest : public GolfCardsTest {
protected:
    void SetUp() override {
        GolfCardsTest::SetUp();
        // The tick thread's second lasts hours: the test gives the ticks.
        hostClockSetSpeed(0.0001);
    }
    void TearDown() override {
        theGolfScoreWriter = savedWriter;
        GolfCardsTest::TearDown();
    }

    // The export files in the order of their sequence numbers.
    std::vector<ScoreExportText> exports() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(exportFolder()))
            for (const auto& e : std::filesystem::directory_iterator(exportFolder()))
                names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        std::vector<ScoreExportText> out(names.size());
        for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(scoreReadExportFile(names[i], &out[i]));
        return out;
    }

    GolfScoreWriter savedWriter = theGolfScoreWriter;
};

TEST_F(ScoreFileTest, RoundsBecomeFilesOfPairedNines) {
    struct Case {
        const char* what;
        int blocks;
        std::vector<std::string> firstLines;  // line 1 of each file
    };
    const Case cases[] = {
        {"one nine", 1, {"7,100,0,2024/06/15"}},
        {"two nines", 2, {"7,100,101,2024/06/15"}},
        {"four nines", 4, {"7,100,101,2024/06/15", "7,101,100,2024/06/15", "7,100,101,2024/06/15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(exportFolder());
        const RoundRecord record = round(c.blocks, 2);
        ASSERT_EQ(golfExportRound(record, golfLoadRoundClub(7)), 1);
        const std::vector<ScoreExportText> files = exports();
        ASSERT_EQ(files.size(), c.firstLines.size());
        for (size_t f = 0; f < files.size(); ++f) {
            const std::vector<std::string>& lines = files[f].lines;
            const bool pair = c.blocks > 1;
            // Header, par, strokes, then two shots of each nine.
            ASSERT_EQ(lines.size(), 3u + (pair ? 4u : 2u));
            EXPECT_EQ(lines[0], c.firstLines[f]);
            EXPECT_EQ(lines[1], pair ? "4,4,4,4,4,4,4,4,4, 4,4,4,4,4,4,4,4,4" : "4,4,4,4,4,4,4,4,4, 0,0,0,0,0,0,0,0,0");
            const std::string first(1, static_cast<char>('5' + f)), second(1, static_cast<char>('6' + f));
            std::string strokes;
            for (int h = 0; h < 18; ++h)
                strokes += (h ? (h == 9 ? ", " : ",") : "") + (h < 9 ? first : (pair ? second : "0"));
            EXPECT_EQ(lines[2], strokes);
            // Shots: club, course, hole, shot number, the round's time, the position, 1.
            char shot[96];
            std::snprintf(shot, sizeof shot, "7,%d,1,1,2024/06/15 10:20:00,35.500000,%f,1", 100 + int(f % 2),
                          139.5 + 0.002 * double(f));
            EXPECT_EQ(lines[3], shot);
            EXPECT_EQ(lines[4].substr(0, 10), "7," + std::string(f % 2 ? "101" : "100") + ",1,2,");
        }
    }
}

TEST_F(ScoreFileTest, NothingIsWrittenWithoutTheRoundsClub) {
    RoundRecord record = round(2);
    // A pair whose second nine has no course is left out; none left: failure.
    record.blocks[1].cid = 0;
    EXPECT_EQ(golfExportRound(record, golfLoadRoundClub(7)), 0);
    record = round(2);
    // Club 7 stays loaded when club 9 fails: no file under club 7's name.
    ASSERT_EQ(session->LoadClub(7), 1);
    record.gcid = 9;
    EXPECT_EQ(golfExportRound(record, golfLoadRoundClub(9)), 0);
    record.blockIndex = 255;  // never filled
    EXPECT_EQ(golfExportRound(record, golfLoadRoundClub(7)), 0);
    EXPECT_TRUE(exports().empty());
}

TEST_F(ScoreFileTest, JobRunsAfterFiveTicksAndShowsSuccess) {
    RoundRecord record = round(2);
    auto* screen = open(new CScoreFileScreen(nullptr, &record, 0));
    EXPECT_EQ(text(screen->text), "Writing");
    EXPECT_EQ(pixel(10, 32 + 368 / 2), cardpic::kNoDots);
    saveTicks(screen, 2);
    EXPECT_EQ(screen->dotCount, 1);
    EXPECT_EQ(pixel(240 / 6, 32 + 368 / 2 - 20 + 6), cardpic::kDot);
    saveTicks(screen, 2);
    EXPECT_EQ(screen->jobStarted, 0);
    EXPECT_TRUE(exports().empty());
    saveTicks(screen, 1);
    EXPECT_EQ(screen->jobFinished, 1);
    EXPECT_EQ(exports().size(), 1u);
    EXPECT_EQ(text(screen->text), "Written");
    EXPECT_TRUE(screen->okButton->visible);
    EXPECT_FALSE(screen->retryButton->visible);
    EXPECT_EQ(pixel(55 + 5, 32 + 218 + 5), cardpic::kOk);
    // OK closes the screen.
    tapScreen(55 + 20, 218 + 20);
    EXPECT_EQ(golfFrontScreen(), nullptr);
}

TEST_F(ScoreFileTest, AFailedPairFailsTheExportAndRetryRunsItAgain) {
    static std::vector<int> results;
    static int calls;
    results = {-5, 1, 1};
    calls = 0;
    theGolfScoreWriter = [](const char*, const ScoreExportHeader&, const ScoreExportShot*, int) {
        const int r = calls < static_cast<int>(results.size()) ? results[calls] : 1;
        ++calls;
        return r;
    };
    RoundRecord record = round(3);
    auto* screen = open(new CScoreFileScreen(nullptr, &record, 0));
    saveTicks(screen, 5);
    // The first pair failed, the last one did not: failure all the same.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(screen->lastResult, -5);
    EXPECT_EQ(text(screen->text), GOLF_EXPORT_FAILED);
    EXPECT_TRUE(screen->retryButton->visible);
    EXPECT_FALSE(screen->okButton->visible);
    EXPECT_EQ(pixel(55 + 5, 32 + 218 + 5), cardpic::kRetry);

    tapScreen(55 + 20, 218 + 20);
    EXPECT_EQ(screen->jobStarted, 0);
    EXPECT_FALSE(screen->retryButton->visible);
    EXPECT_FALSE(screen->titleButtons[GOLF_TITLE_RIGHT]->visible);
    EXPECT_EQ(text(screen->text), "Writing");
    saveTicks(screen, 4);
    EXPECT_EQ(calls, 2);
    saveTicks(screen, 1);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(screen->lastResult, 1);
    EXPECT_TRUE(screen->okButton->visible);
    screen->Destroy();
    pump();
}

TEST_F(ScoreFileTest, RoundWithoutClubShowsNoResult) {
    RoundRecord record = round(2);
    record.gcid = 0;
    auto* screen = open(new CScoreFileScreen(nullptr, &record, 0));
    saveTicks(screen, 6);
    EXPECT_EQ(screen->jobStarted, 1);
    EXPECT_EQ(screen->jobFinished, 0);
    EXPECT_EQ(text(screen->text), "Writing");
    EXPECT_FALSE(screen->okButton->visible);
    EXPECT_FALSE(screen->retryButton->visible);
    EXPECT_TRUE(exports().empty());
    screen->Destroy();
    pump();
}

TEST_F(ScoreFileTest, TickThreadDrivesTheJobAndStopsWithTheScreen) {
    hostClockSetSpeed(1000);
    RoundRecord record = round(1);
    auto* screen = open(new CScoreFileScreen(nullptr, &record, 0));
    // Each wait for an event ends by the next tick; bounded all the same.
    for (int i = 0; i < 200 && !screen->jobFinished; ++i) {
        UiEvent event{};
        if (manager->GetEvent(&event) >= 0) registry->Dispatch(event);
        pump();
    }
    EXPECT_EQ(screen->lastResult, 1);
    screen->Destroy();
    pump();  // the destructor joins the thread
    EXPECT_EQ(exports().size(), 1u);
}

}  // namespace
