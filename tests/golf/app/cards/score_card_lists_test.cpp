// The score-card lists and the data screens: what the lists show of the
// save folder, what a chosen card opens by mode, the course list of one
// round, clearing the stored data, and the main menu's items 1 to 3.

#include <gtest/gtest.h>

#include "golf/app/cards/golf_data_screen.h"
#include "golf/app/cards/score_card_lists.h"
#include "golf/app/cards/score_card_screen.h"
#include "golf/app/cards/score_file_screen.h"
#include "golf/app/golf_menu_items.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/views/shot_map_screen.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "tests/golf/app/cards/cards_fixture.h"

namespace {

// Runs the card lists and data screens against real files in the save folder. A test writes the
// files, opens a screen, picks a row by a tap or by Select and OnItemSelected, and then checks
// which screen golfFrontScreen returns. Screens are made with new and ended by Destroy, and the
// pump after it lets the opener come back before the next check. The course session, the card
// store and the favourites are reached through global pointers that the fixtures set and clear, so
// a screen has to be gone before its test ends.
std::string text(const CStaticText* box) { return asciiText(box); }

// Reads the rows top to bottom by their stored length. A row with no text still adds an empty
// string, so a list of one blank row gives {""} and differs from an empty list, which gives {}.
std::vector<std::string> rows(const CGolfListBase* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const CListItem* row = list->ItemAt(i);
        out.push_back(asciiText(row->GetText(), row->GetLength()));
    }
    return out;
}

// Adds a way to pick a row by number, without working out where it lies on the display.
class ScoreCardListTest : public GolfCardsTest {
protected:
    // Chooses a row as a tap on it does.
    void choose(CGolfCardListScreen* screen, int32_t row) {
        // Select only marks the row; OnItemSelected acts on it, and the pump then brings the
        // opened screen to the front. This skips the hit test, which the tests that tap cover.
        screen->list->Select(row);
        screen->OnItemSelected();
        pump();
    }
};

// A row is the file name less its last four characters: "240615Fixture.scc" has 17 and shows 13,
// ".scc" shows none, and "scc" would come to minus one and has to stop at zero. Such short names
// still count as cards, so listedCount is 1 for them.
TEST_F(ScoreCardListTest, ListsTheSaveFolderWithoutDateTails) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // written as empty files
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"an empty folder", {}, {}},
        {"cards and other files", {"240615Fixture.scc", "notes.txt"}, {"240615Fixture"}},
        // Too short to carry its tail: an empty row, never a negative length.
        {"a file named scc", {"scc"}, {""}},
        {"a name of exactly the tail", {".scc"}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's folder lasts for the whole test, so each case empties it first; otherwise
        // the files of the case before would be listed too.
        std::filesystem::remove_all(saveFolder());
        std::filesystem::create_directories(saveFolder());
        for (const std::string& f : c.files) ASSERT_TRUE(toolSaveFile(saveFolder() + "/" + f, {}));
        // Opened only after the files are written, so that the list finds them.
        auto* screen = open(new CScoreCardListScreen(nullptr, GOLF_CARDS_TABLE));
        EXPECT_EQ(rows(screen->list), c.shown);
        EXPECT_EQ(screen->listedCount, static_cast<int32_t>(c.shown.size()));
        EXPECT_EQ(text(screen->title), "Score card");
        // A tap where the first row would be opens nothing without cards.
        if (c.shown.empty()) {
            tapScreen(50, 36 + 5);
            EXPECT_EQ(golfFrontScreen(), screen);
        }
        screen->Destroy();
        pump();
    }
}

// The same card is opened in each mode, and only the mode decides which screen follows. The two
// blocks of the round name courses 0 and 1 of club 7, which gives the rows "Out" and "In".
TEST_F(ScoreCardListTest, ChosenCardOpensByMode) {
    writeCard("240615Fixture.scc", round(2));
    for (int32_t mode : {GOLF_CARDS_COURSES, GOLF_CARDS_TABLE, GOLF_CARDS_EXPORT}) {
        SCOPED_TRACE(mode);
        hostClockSetSpeed(0.001);  // the export's ticks stay away
        auto* screen = open(new CScoreCardListScreen(nullptr, mode));
        EXPECT_EQ(text(screen->title), mode == GOLF_CARDS_TABLE ? "Score card" : "Rounds");
        // A real tap on the row: press and release on it.
        tapScreen(50, 36 + screen->list->rowHeight / 2);
        CGolfScreen* child = golfFrontScreen();
        // Fatal, because the steps below destroy the child: if no child had opened, they would
        // destroy the list and then go on using it.
        ASSERT_NE(child, screen);
        EXPECT_FALSE(screen->IsVisible());
        // The card is read into the list screen's own record and the store is closed again, so the
        // child does not depend on an open file.
        EXPECT_FALSE(store->IsOpen());
        EXPECT_EQ(screen->record.gcid, 7);
        switch (mode) {
            case GOLF_CARDS_COURSES: {
                auto* courses = dynamic_cast<CRoundCourseListScreen*>(child);
                ASSERT_NE(courses, nullptr);
                // The child points into the list screen's record instead of holding a copy, so the
                // list has to outlive it. That is why the child is destroyed first below.
                EXPECT_EQ(courses->record, &screen->record);
                EXPECT_EQ(rows(courses->list), (std::vector<std::string>{"Out", "In"}));
                EXPECT_EQ(text(courses->title), "Fixture");
                break;
            }
            case GOLF_CARDS_TABLE: {
                auto* card = dynamic_cast<CScoreCardScreen*>(child);
                ASSERT_NE(card, nullptr);
                EXPECT_EQ(card->kind, GOLF_CARD_SAVED);
                EXPECT_EQ(card->record, &screen->record);
                break;
            }
            default: EXPECT_NE(dynamic_cast<CScoreFileScreen*>(child), nullptr); break;
        }
        // Back: the list shows again.
        child->Destroy();
        pump();
        EXPECT_TRUE(screen->IsVisible());
        screen->Destroy();
        pump();
    }
}

// Two ways to fail: a full card whose body checksum does not match, and a file of three bytes.
// Both are still listed, since the list goes by file names; the failure shows only when a row is
// chosen, and the store has to be closed on that path as well.
TEST_F(ScoreCardListTest, UnreadableCardOpensNothing) {
    ScoreCardDamage damage;
    damage.bodyCrc = true;
    writeCard("240615Fixture.scc", round(1), damage);
    ASSERT_TRUE(toolSaveFile(saveFolder() + "/240616Fixture.scc", {1, 2, 3}));
    auto* screen = open(new CScoreCardListScreen(nullptr, GOLF_CARDS_TABLE));
    ASSERT_EQ(screen->list->GetCount(), 2);
    for (int32_t row : {0, 1}) {
        choose(screen, row);
        EXPECT_EQ(golfFrontScreen(), screen);
        EXPECT_TRUE(screen->IsVisible());
        EXPECT_FALSE(store->IsOpen());
    }
    screen->Destroy();
    pump();
}

// A page step is six rows, so 14 cards give top rows 0, 6 and 12, the last page holding rows 12
// and 13. Pixels count from the top of the display and taps from below the status strip, so y 370
// and y 338 mean the same button.
TEST_F(ScoreCardListTest, ManyCardsPageByTheButtons) {
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(toolSaveFile(saveFolder() + "/" + std::to_string(100 + i) + "x.scc", {}));
    auto* screen = open(new CScoreCardListScreen(nullptr, GOLF_CARDS_TABLE));
    ASSERT_EQ(screen->list->GetCount(), 14);
    EXPECT_EQ(screen->list->GetTop(), 0);
    // Up cannot act on the first page: it is not drawn and does not page.
    EXPECT_NE(pixel(40, 400 - 30), cardpic::kPageUp);
    EXPECT_EQ(pixel(120, 400 - 30), cardpic::kPageDown);
    tapScreen(120, 368 - 30);
    EXPECT_EQ(screen->list->GetTop(), 6);
    EXPECT_EQ(pixel(40, 400 - 30), cardpic::kPageUp);
    tapScreen(120, 368 - 30);
    tapScreen(120, 368 - 30);  // the last page: down no longer acts
    EXPECT_EQ(screen->list->GetTop(), 12);
    EXPECT_NE(pixel(120, 400 - 30), cardpic::kPageDown);
    tapScreen(40, 368 - 30);
    EXPECT_EQ(screen->list->GetTop(), 6);
    // A press released beside its button pages nothing.
    penDown(40, 400 - 30);
    penUp(200, 400 - 30);
    EXPECT_EQ(screen->list->GetTop(), 6);
    screen->Destroy();
    pump();
}

TEST_F(ScoreCardListTest, CourseRowOpensItsShotMap) {
    // The screen keeps a pointer to this record, so it has to stay in scope until the screen is
    // destroyed.
    RoundRecord record = round(2, 3);
    auto* screen = open(new CRoundCourseListScreen(nullptr, u"240615Fixture.scc", &record, 1));
    // Another club loaded meanwhile: the round's comes back before the map.
    writeClub(root, fixtureClub(8, 1));
    // Puts club 8 in the session after the list has opened, so a map that simply took the
    // session's club would draw the wrong courses.
    ASSERT_EQ(session->LoadClub(8), 1);
    choose(screen, 1);
    auto* map = dynamic_cast<CShotMapScreen*>(golfFrontScreen());
    ASSERT_NE(map, nullptr);
    // Row 1 is block 1, whose courseIndex is 1 because round() alternates the two courses.
    EXPECT_EQ(map->CourseIndex(), 1);
    EXPECT_EQ(session->GetClub()->GetId(), 7);
    EXPECT_FALSE(screen->IsVisible());
    map->Destroy();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    screen->Destroy();
    pump();
}

// The session still holds a valid club after the failed load, so the screen has to go by the
// round's club id and not by whether any club is there.
TEST_F(ScoreCardListTest, CourseListWithoutTheRoundsClubShowsNothing) {
    // Club 7 loaded first: a failed load of club 9 leaves it in the session.
    ASSERT_EQ(session->LoadClub(7), 1);
    RoundRecord other = round(2);
    other.gcid = 9;
    auto* screen = open(new CRoundCourseListScreen(nullptr, u"240615Other.scc", &other, 1));
    EXPECT_EQ(screen->list->GetCount(), 0);
    EXPECT_EQ(text(screen->title), "");
    // Called with no row to select: the handler has to cope with an empty list and open nothing.
    screen->OnItemSelected();
    EXPECT_EQ(golfFrontScreen(), screen);
    screen->Destroy();
    pump();

    // A course the club lacks has an empty name.
    RoundRecord missing = round(2);
    // The fixture's club has courses 0 and 1 only. The row stays, with an empty name, so row
    // numbers keep matching block numbers.
    missing.blocks[1].courseIndex = 3;
    screen = open(new CRoundCourseListScreen(nullptr, u"240615Fixture.scc", &missing, 1));
    EXPECT_EQ(rows(screen->list), (std::vector<std::string>{"Out", ""}));
    screen->Destroy();
    pump();
}

// ---- Data screens ---------------------------------------------------------------------------------

class GolfDataScreenTest : public GolfCardsTest {
protected:
    void SetUp() override {
        GolfCardsTest::SetUp();
        reopenFavourites();
    }
    void TearDown() override {
        // The favourites stay alive while the base fixture tears down. The global pointer is
        // cleared before the object goes, so it never points at a deleted one.
        GolfCardsTest::TearDown();
        theGolfFavourites = nullptr;
        favourites.reset();
    }

    // Row 1, then the question answered.
    void clearAll(CGolfDataScreen* screen, int32_t answer) {
        screen->list->Select(GOLF_DATA_ROW_CLEAR);
        screen->OnItemSelected();
        pump();
        auto* question = dynamic_cast<CGolfMessageBox*>(golfFrontScreen());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->mode, GOLF_BOX_QUESTION);
        question->result = answer;
        question->Destroy();
        pump();
    }

    // Counts both spellings of the extension, so a card in capitals that a clearing missed would
    // show up here.
    int cardsLeft() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(saveFolder()))
            n += e.path().extension() == ".scc" || e.path().extension() == ".SCC";
        return n;
    }

    // The store writes behind; its end finishes the writes, so a new one reads them.
    void reopenFavourites() {
        theGolfFavourites = nullptr;
        favourites.reset();
        favourites = std::make_unique<CGolfFavourites>();
        favourites->Load();
        theGolfFavourites = favourites.get();
    }
    // Tells what is in the file, as opposed to memory, by loading a fresh store from it. This
    // replaces the favourites object, so pointers to the old one are dead afterwards. The count in
    // memory is put back, but the ids are now those of the file.
    uint8_t savedRecentCount() {
        const uint8_t inMemory = favourites->recent_.count;
        reopenFavourites();
        const uint8_t saved = favourites->recent_.count;
        favourites->recent_.count = inMemory;
        return saved;
    }

    std::unique_ptr<CGolfFavourites> favourites;
};

// Memory and file are set apart on purpose, so that a skipped save can be seen. In the second case
// memory says 0 and the file 2: a save would bring the file to 0, and the expected 2 proves that
// none took place.
TEST_F(GolfDataScreenTest, ClearingDeletesCardsAndSavesRecentClubsOnlyWhenPresent) {
    struct Case {
        const char* what;
        uint8_t recentInMemory;  // the file holds two clubs
        int32_t answer;
        uint8_t recentAfter, savedAfter;
        int cardsAfter;
    };
    const Case cases[] = {
        {"recent clubs present", 2, 1, 0, 0, 0},
        // Nothing to clear in memory: not saved, so the file keeps its two.
        {"no recent clubs", 0, 1, 0, 2, 0},
        {"question declined", 2, 0, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        favourites->recent_.count = 2;
        favourites->recent_.ids[0] = 7;
        favourites->recent_.ids[1] = 8;
        ASSERT_EQ(favourites->Save(), 1);
        // Finishes the write and reloads, so the file surely holds two clubs before the count in
        // memory is changed without saving.
        reopenFavourites();
        favourites->recent_.count = c.recentInMemory;
        for (const char* name : {"240615A.scc", "240616B.scc", "240617C.SCC"})
            ASSERT_TRUE(toolSaveFile(saveFolder() + "/" + name, {}));

        auto* screen = open(new CGolfDataScreen(nullptr));
        EXPECT_EQ(text(screen->title), "Stored data");
        clearAll(screen, c.answer);
        EXPECT_EQ(favourites->recent_.count, c.recentAfter);
        EXPECT_EQ(savedRecentCount(), c.savedAfter);
        EXPECT_EQ(cardsLeft(), c.cardsAfter);
        // The done notice follows a clearing, over the data screen.
        auto* notice = dynamic_cast<CGolfMessageBox*>(golfFrontScreen());
        if (c.answer == 1) {
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->mode, GOLF_BOX_OK);
            notice->Destroy();
            pump();
        } else {
            EXPECT_EQ(notice, nullptr);
        }
        EXPECT_EQ(golfFrontScreen(), screen);
        EXPECT_TRUE(screen->IsVisible());
        screen->Destroy();
        pump();
    }
}

// Deleting has to list again until nothing is left, and the result has to add up all rounds: a
// single pass over a listing of limited size would return less than 1200 and leave files behind.
TEST_F(GolfDataScreenTest, DeletesMoreCardsThanOneListingHolds) {
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(toolSaveFile(saveFolder() + "/" + std::to_string(i) + ".scc", {}));
    EXPECT_EQ(golfDeleteAllScoreCards(), 1200);
    EXPECT_EQ(cardsLeft(), 0);
    EXPECT_EQ(store->GetCount(), 0);
}

TEST_F(GolfDataScreenTest, MenuRowsOpenTheDataMenuAndTheExportList) {
    auto* screen = open(new CGolfDataScreen(nullptr));
    EXPECT_EQ(rows(screen->list), (std::vector<std::string>{"Data", "Clear all"}));
    screen->list->Select(GOLF_DATA_ROW_MENU);
    screen->OnItemSelected();
    pump();
    auto* menu = dynamic_cast<CGolfDataMenuScreen*>(golfFrontScreen());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(text(menu->title), "Data");
    EXPECT_EQ(rows(menu->list), (std::vector<std::string>{"Export"}));
    menu->list->Select(0);
    menu->OnItemSelected();
    pump();
    auto* list = dynamic_cast<CScoreCardListScreen*>(golfFrontScreen());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mode, GOLF_CARDS_EXPORT);
    // Back twice: each opener shows again.
    tapTitle(GOLF_TITLE_RIGHT);
    EXPECT_EQ(golfFrontScreen(), menu);
    EXPECT_TRUE(menu->IsVisible());
    tapTitle(GOLF_TITLE_RIGHT);
    EXPECT_EQ(golfFrontScreen(), screen);
    EXPECT_TRUE(screen->IsVisible());
    screen->Destroy();
    pump();
}

TEST_F(GolfDataScreenTest, MainMenuItemsOneToThree) {
    GolfScreenMaker saved[GOLF_MENU_SCREEN_ITEMS];
    // The table of makers is global and registering overwrites it, so it is copied here and put
    // back at the end for the tests that follow.
    std::copy(std::begin(theGolfMenuScreenMakers), std::end(theGolfMenuScreenMakers), saved);
    golfRegisterMenuItems();
    CGolfScreen* data = theGolfMenuScreenMakers[1]();
    CGolfScreen* courses = theGolfMenuScreenMakers[2]();
    CGolfScreen* cards = theGolfMenuScreenMakers[3]();
    EXPECT_NE(dynamic_cast<CGolfDataScreen*>(data), nullptr);
    ASSERT_NE(dynamic_cast<CScoreCardListScreen*>(courses), nullptr);
    ASSERT_NE(dynamic_cast<CScoreCardListScreen*>(cards), nullptr);
    // Items 2 and 3 make the same class, so only the mode tells them apart. The static casts are
    // sound because the dynamic casts above have already proved the type.
    EXPECT_EQ(static_cast<CScoreCardListScreen*>(courses)->mode, GOLF_CARDS_COURSES);
    EXPECT_EQ(static_cast<CScoreCardListScreen*>(cards)->mode, GOLF_CARDS_TABLE);
    // These screens were made but never shown; they still need Destroy and a pump to be released.
    for (CGolfScreen* s : {data, courses, cards}) s->Destroy();
    pump();
    std::copy(std::begin(saved), std::end(saved), theGolfMenuScreenMakers);
}

}  // namespace
