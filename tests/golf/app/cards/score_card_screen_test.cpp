// The score table: a saved round stepped through its blocks with their
// sums and totals, and the round in play edited through the keypad, with
// the changes the round screen saves on.

#include <gtest/gtest.h>

#include "golf/app/cards/score_card_screen.h"
#include "golf/app/settings/golf_keypad_screen.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "tests/golf/app/cards/cards_fixture.h"

namespace {

std::string text(const CStaticText* box) { return asciiText(box); }

std::string cell(const CScoreCardScreen* screen, int32_t row, int32_t column) {
    const char16_t* t = screen->table->CellText(row, column);
    return asciiText(t, static_cast<int32_t>(std::char_traits<char16_t>::length(t)));
}

// Par, strokes and putts sums, then the three totals.
std::vector<std::string> figures(const CScoreCardScreen* screen) {
    std::vector<std::string> out;
    for (const CGolfTextBox* box : screen->sums) out.push_back(text(box));
    for (const CGolfTextBox* box : screen->totals) out.push_back(text(box));
    return out;
}

using ScoreCardScreenTest = GolfCardsTest;

TEST_F(ScoreCardScreenTest, SavedRoundStepsThroughItsBlocks) {
    RoundRecord record = round(3);
    record.blocks[1].strokes[8] = 12;  // one hole of the second nine stands out
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_SAVED));
    CGolfButton* previous = screen->titleButtons[GOLF_TITLE_LEFT];
    CGolfButton* next = screen->titleButtons[GOLF_TITLE_MIDDLE];

    EXPECT_EQ(screen->shownBlock, 0);
    EXPECT_FALSE(previous->visible);
    EXPECT_TRUE(next->visible);
    EXPECT_EQ(cell(screen, 0, 0), "1");
    EXPECT_EQ(cell(screen, 8, 0), "9");
    EXPECT_EQ(cell(screen, 3, 1), "4");
    EXPECT_EQ(cell(screen, 3, 2), "5");
    EXPECT_EQ(cell(screen, 3, 3), "2");
    EXPECT_EQ(text(screen->courseName), "Out");
    // Block 0 with its partner, block 1 (strokes 6 a hole, one of 12).
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "45", "18", "72", "105", "36"}));

    tapTitle(GOLF_TITLE_MIDDLE);
    EXPECT_EQ(screen->shownBlock, 1);
    EXPECT_TRUE(previous->visible);
    EXPECT_EQ(cell(screen, 8, 2), "12");
    EXPECT_EQ(text(screen->courseName), "In");
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "60", "18", "72", "105", "36"}));

    tapTitle(GOLF_TITLE_MIDDLE);
    EXPECT_EQ(screen->shownBlock, 2);
    EXPECT_FALSE(next->visible);
    // Block 3 is unused: the totals add nothing.
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "63", "18", "36", "63", "18"}));
    tapTitle(GOLF_TITLE_MIDDLE);  // hidden: stays at the last block
    EXPECT_EQ(screen->shownBlock, 2);

    tapTitle(GOLF_TITLE_LEFT);
    tapTitle(GOLF_TITLE_LEFT);
    EXPECT_EQ(screen->shownBlock, 0);
    tapTitle(GOLF_TITLE_LEFT);
    EXPECT_EQ(screen->shownBlock, 0);
    // A saved round is read-only: a row opens nothing.
    screen->table->Select(2);
    screen->OnRowSelected();
    EXPECT_EQ(golfFrontScreen(), screen);
    tapTitle(GOLF_TITLE_RIGHT);
    EXPECT_EQ(golfFrontScreen(), nullptr);
}

TEST_F(ScoreCardScreenTest, OneBlockHidesBothStepButtons) {
    RoundRecord record = round(1);
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_SAVED));
    EXPECT_FALSE(screen->titleButtons[GOLF_TITLE_LEFT]->visible);
    EXPECT_FALSE(screen->titleButtons[GOLF_TITLE_MIDDLE]->visible);
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "45", "18", "36", "45", "18"}));
    screen->Destroy();
    pump();
}

TEST_F(ScoreCardScreenTest, WithoutTheRoundsClubShowsTheRecordWithoutNames) {
    ASSERT_EQ(session->LoadClub(7), 1);
    RoundRecord record = round(1);
    record.gcid = 9;  // not on the card: club 7 stays loaded
    record.blocks[0].par[0] = 3;
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_IN_PLAY));
    EXPECT_EQ(screen->club, nullptr);
    EXPECT_EQ(text(screen->courseName), "");
    EXPECT_EQ(cell(screen, 0, 1), "3");  // the record's par stands in for the course data
    screen->Destroy();
    pump();
}

class InPlayCardTest : public GolfCardsTest {
protected:
    // The round in play: block 1 (course "In", pars 3 4 5 ...) played up to
    // hole 4, nothing entered on it yet; block 0 complete.
    void SetUp() override {
        GolfCardsTest::SetUp();
        record = inPlay();
    }
    static RoundRecord inPlay() {
        RoundRecord r = round(2);
        RoundCourseBlock& block = r.blocks[1];
        block.lastHole = 4;
        std::fill(std::begin(block.strokes), std::end(block.strokes), uint8_t{0});
        std::fill(std::begin(block.putts), std::end(block.putts), uint8_t{0});
        return r;
    }

    CGolfKeypadScreen* keypad() { return dynamic_cast<CGolfKeypadScreen*>(golfFrontScreen()); }

    // Enters digits on the open keypad (none: closes it without an entry).
    void enter(std::vector<int32_t> digits) {
        CGolfKeypadScreen* pad = keypad();
        ASSERT_NE(pad, nullptr);
        for (int32_t d : digits) pad->OnKey(d);
        pad->OnKey(GOLF_KEYPAD_CLOSE);
        pump();
    }

    RoundRecord record;
};

TEST_F(InPlayCardTest, KeypadSequences) {
    struct Case {
        const char* what;
        int32_t row;
        std::vector<int32_t> strokes, putts;  // digits; {} closes without an entry
        bool puttNotice;                      // the putts keypad gives way to text 20
        int32_t storedStrokes, storedPutts;   // on the row afterwards
        int32_t changed;
    };
    const Case cases[] = {
        {"strokes and putts", 2, {5}, {2}, false, 5, 2, 1},
        {"more putts than strokes", 2, {5}, {6}, true, 5, 0, 1},
        {"no strokes, one putt", 2, {}, {1}, true, 0, 0, 0},
        {"no strokes, no putts", 2, {}, {}, false, 0, 0, 0},
        {"no strokes, zero putts", 2, {}, {0}, false, 0, 0, 1},
        {"two digits", 3, {1, 2}, {3}, false, 12, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record = inPlay();
        auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_IN_PLAY));
        screen->table->Select(c.row);
        screen->OnRowSelected();
        pump();
        ASSERT_NE(keypad(), nullptr);
        EXPECT_EQ(keypad()->putts, 0);
        EXPECT_EQ(keypad()->hole, c.row + 1);
        EXPECT_FALSE(screen->IsVisible());
        enter(c.strokes);
        ASSERT_NE(keypad(), nullptr);
        EXPECT_EQ(keypad()->putts, 1);
        enter(c.putts);
        if (c.puttNotice) {
            auto* notice = dynamic_cast<CGolfMessageBox*>(golfFrontScreen());
            ASSERT_NE(notice, nullptr);
            notice->Destroy();
            pump();
            // The putts keypad again; closed without an entry.
            ASSERT_NE(keypad(), nullptr);
            EXPECT_EQ(keypad()->putts, 1);
            enter({});
        }
        EXPECT_EQ(golfFrontScreen(), screen);
        EXPECT_TRUE(screen->IsVisible());
        EXPECT_EQ(record.blocks[1].strokes[c.row], c.storedStrokes);
        EXPECT_EQ(record.blocks[1].putts[c.row], c.storedPutts);
        EXPECT_EQ(screen->changed, c.changed);
        screen->Destroy();
        pump();
    }
}

TEST_F(InPlayCardTest, OutOfRangeValuesKeepTheStoredOnes) {
    record.blocks[1].strokes[0] = 4;
    record.blocks[1].putts[0] = 1;
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_IN_PLAY));
    for (int32_t value : {100, 255, GOLF_KEYPAD_NOTHING}) {
        SCOPED_TRACE(value);
        screen->table->Select(0);
        screen->OnRowSelected();
        pump();
        for (int step = 0; step < 2; ++step) {
            ASSERT_NE(keypad(), nullptr);
            keypad()->value = value;
            keypad()->Destroy();
            pump();
        }
        EXPECT_EQ(record.blocks[1].strokes[0], 4);
        EXPECT_EQ(record.blocks[1].putts[0], 1);
        EXPECT_EQ(screen->changed, 0);
    }
    screen->Destroy();
    pump();
}

TEST_F(InPlayCardTest, TableFollowsTheBlockInPlay) {
    record.blocks[1].strokes[0] = 4;
    record.blocks[1].putts[0] = 2;
    // The round screen has the club loaded: the card takes it as it is,
    // without reading the club file again under the round's feet.
    ASSERT_EQ(session->LoadClub(7), 1);
    std::filesystem::remove(courseDataPath(root, "7.sny"));
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_IN_PLAY));
    EXPECT_EQ(text(screen->courseName), "In");
    EXPECT_EQ(screen->shownBlock, 1);
    // The row of the last hole played is selected at the first paint.
    EXPECT_EQ(screen->table->GetSelected(), 3);
    EXPECT_EQ(cell(screen, 0, 1), "3");  // par from the course data
    EXPECT_EQ(cell(screen, 0, 2), "4");
    EXPECT_EQ(cell(screen, 4, 1), "4");
    EXPECT_EQ(cell(screen, 4, 2), " ");  // after the last hole
    EXPECT_EQ(cell(screen, 4, 3), " ");
    // Odd block: totals add block 0 as stored (par 36, strokes 45, putts 18).
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "4", "2", "72", "49", "20"}));
    // The round in play has no block stepping.
    EXPECT_LT(screen->titleButtons[GOLF_TITLE_LEFT]->normalImage, 0);
    EXPECT_LT(screen->titleButtons[GOLF_TITLE_MIDDLE]->normalImage, 0);

    // Rows after the block's last hole open nothing.
    for (int32_t row : {4, 8}) {
        screen->table->Select(row);
        screen->OnRowSelected();
        pump();
        EXPECT_EQ(golfFrontScreen(), screen);
    }
    // An edit refreshes the row and the sums.
    screen->table->Select(1);
    screen->OnRowSelected();
    pump();
    enter({6});
    enter({3});
    EXPECT_EQ(cell(screen, 1, 2), "6");
    EXPECT_EQ(cell(screen, 1, 3), "3");
    EXPECT_EQ(figures(screen), (std::vector<std::string>{"36", "10", "5", "72", "55", "23"}));
    screen->Destroy();
    pump();
}

TEST_F(InPlayCardTest, ChangesReportedWhenTheLastEditHadNoStrokes) {
    auto* screen = open(new CScoreCardScreen(nullptr, &record, GOLF_CARD_IN_PLAY));
    screen->table->Select(0);
    screen->OnRowSelected();
    pump();
    enter({5});
    enter({2});
    // The next row: putts only.
    screen->table->Select(1);
    screen->OnRowSelected();
    pump();
    enter({});
    enter({0});
    EXPECT_EQ(screen->editStrokes, 0);
    EXPECT_EQ(screen->changed, 1);
    EXPECT_EQ(record.blocks[1].strokes[0], 5);
    screen->Destroy();
    pump();
}

}  // namespace
