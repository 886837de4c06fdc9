// The club lists, the club info screen with the recent list and the
// favourites, and the start-hole list with the round it starts.

#include <gtest/gtest.h>

#include "common/ui/storage/store_record.h"
#include "tests/golf/app/search/search_fixture.h"

using namespace search;

namespace {
// A stand-in for the round screen: it records how it was started, and a
// round may move the session on to another course before it closes.
struct RoundLog {
    int made = 0;
    uint16_t club = 0;
    int32_t course = -1;
    int32_t hole = -1;
};
RoundLog theRoundLog;

CGolfScreen* makeRound(uint16_t clubId, int32_t courseIndex, int32_t holeIndex) {
    theRoundLog.made++;
    theRoundLog.club = clubId;
    theRoundLog.course = courseIndex;
    theRoundLog.hole = holeIndex;
    theCourseSession->SelectHole(courseIndex, holeIndex);
    auto* round = new CGolfScreen(nullptr, 1);
    round->titleButtons[GOLF_TITLE_RIGHT]->normalImage = GOLF_PIC_BACK;
    round->titleButtons[GOLF_TITLE_RIGHT]->pressedImage = GOLF_PIC_BACK_PRESSED;
    return round;
}
}  // namespace

class ClubScreenTest : public SearchScreenTest {
protected:
    void SetUp() override {
        SearchScreenTest::SetUp();
        theRoundLog = {};
        theGolfRoundMaker = makeRound;
        // The stand-in moves on as the session does.
        theGolfRoundCourse = [](CGolfScreen*) { return theCourseSession->GetCourseIndex(); };
    }
    ClubIdList& favourites() { return theGolfFavourites->favourites_; }
    ClubIdList& recent() { return theGolfFavourites->recent_; }
    std::vector<uint16_t> ids(const ClubIdList& list) { return {list.ids, list.ids + golfClubCount(list)}; }
    // What the favourites file holds after the store's writer has run.
    CGolfFavourites* reread() {
        theGolfFavourites->Store()->Flush();
        auto* again = new CGolfFavourites;
        EXPECT_EQ(again->Load(), 1);
        return again;
    }
};

TEST_F(ClubScreenTest, FavouritesListTheNewestFirstAndOpenWithTheirTableIndex) {
    setClubs(&favourites(), {kAlpha, kBeta, kGamma});
    auto* list = open(new CClubListScreen(nullptr, GOLF_CLUBS_FAVOURITE));
    EXPECT_EQ(titleOf(list), "Favourite clubs");
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Gamma Golf", "Beta Links", "桜カントリー倶楽部"}));
    tapRow(list, 0);
    auto* info = front<CClubInfoScreen>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->clubId, kGamma);
    EXPECT_EQ(info->mode, GOLF_INFO_FROM_FAVOURITES);
    EXPECT_EQ(info->favouriteIndex, 2);
    EXPECT_EQ(titleOf(info), "Gamma Golf");

    // Removing it closes the info screen; the list shows one club less.
    tapButton(info->favourite);
    auto* box = front<CGolfMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ids(favourites()), (std::vector<uint16_t>{kAlpha, kBeta}));
    tapButton(box->firstButton);
    ASSERT_EQ(golfFrontScreen(), list);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Beta Links", "桜カントリー倶楽部"}));
    std::unique_ptr<CGolfFavourites> stored(reread());
    EXPECT_EQ(ids(stored->favourites_), (std::vector<uint16_t>{kAlpha, kBeta}));
    // The middle row opens the middle entry.
    tapRow(list, 1);
    ASSERT_NE(front<CClubInfoScreen>(), nullptr);
    EXPECT_EQ(front<CClubInfoScreen>()->clubId, kAlpha);
    EXPECT_EQ(front<CClubInfoScreen>()->favouriteIndex, 0);
}

TEST_F(ClubScreenTest, AnUnloadableRecentClubGetsNoRowAndTheRowsBelowOpenTheirOwn) {
    setClubs(&recent(), {kAlpha, kMissing, kBeta, kGamma});
    auto* list = open(new CClubListScreen(nullptr, GOLF_CLUBS_RECENT));
    EXPECT_EQ(titleOf(list), "Recent clubs");
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Gamma Golf", "Beta Links", "桜カントリー倶楽部"}));
    tapRow(list, 2);
    auto* info = front<CClubInfoScreen>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->clubId, kAlpha);
    EXPECT_EQ(info->mode, GOLF_INFO_FROM_SEARCH);
    EXPECT_EQ(info->favourite, nullptr);
    // Alpha was on the list already: nothing moves.
    EXPECT_EQ(ids(recent()), (std::vector<uint16_t>{kAlpha, kMissing, kBeta, kGamma}));
}

TEST_F(ClubScreenTest, AStoredCountAboveTwelveListsTwelveClubsAtMost) {
    setClubs(&recent(), std::vector<uint16_t>(12, kBeta), 200);
    auto* list = open(new CClubListScreen(nullptr, GOLF_CLUBS_RECENT));
    EXPECT_EQ(list->RowCount(), 12);
    // Opening a club that is not listed drops the oldest and keeps twelve.
    auto* info = open(new CClubInfoScreen(nullptr, kGamma));
    EXPECT_EQ(recent().count, 12);
    EXPECT_EQ(recent().ids[11], kGamma);
    info->Destroy();
    pump();
}

// The recent list takes a club once, as its newest entry; a full list
// drops its oldest.
TEST_F(ClubScreenTest, PushRecentKeepsOneEntryPerClub) {
    std::vector<uint16_t> eleven, twelve;
    for (uint16_t i = 0; i < 11; ++i) eleven.push_back(100 + i);
    twelve = eleven;
    twelve.push_back(kAlpha);
    std::vector<uint16_t> dropped(twelve.begin() + 1, twelve.end());
    dropped.push_back(kBeta);
    const struct Case {
        const char* name;
        std::vector<uint16_t> before;
        uint16_t club;
        std::vector<uint16_t> after;
    } cases[] = {
        {"empty", {}, kAlpha, {kAlpha}},
        {"appended as the newest", {kBeta}, kAlpha, {kBeta, kAlpha}},
        {"already there", {kAlpha, kBeta}, kAlpha, {kAlpha, kBeta}},
        {"eleven and a new one", eleven, kAlpha, twelve},
        {"twelve with the club", twelve, kAlpha, twelve},
        {"twelve and a new one", twelve, kBeta, dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClubs(&recent(), c.before);
        auto* info = new CClubInfoScreen(nullptr, c.club);
        EXPECT_EQ(ids(recent()), c.after);
        info->Destroy();
        pump();
    }
    std::unique_ptr<CGolfFavourites> stored(reread());
    EXPECT_EQ(ids(stored->recent_), dropped);
}

TEST_F(ClubScreenTest, AddingAFavouriteFromTheAreaSearch) {
    setClubs(&favourites(), {kBeta});
    auto* info = open(new CClubInfoScreen(nullptr, kAlpha, 0, GOLF_INFO_FROM_AREA));
    EXPECT_TRUE(info->CanAdd());
    tapButton(info->favourite);
    auto* box = front<CGolfMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ids(favourites()), (std::vector<uint16_t>{kBeta, kAlpha}));
    tapButton(box->firstButton);
    ASSERT_EQ(golfFrontScreen(), info);
    // Now a favourite: the button stays down and does nothing.
    EXPECT_FALSE(info->CanAdd());
    EXPECT_EQ(info->favourite->normalImage, GOLF_PIC_FAVOURITE_ADD_PRESSED);
    tapButton(info->favourite);
    EXPECT_EQ(golfFrontScreen(), info);
    EXPECT_EQ(favourites().count, 2);
    std::unique_ptr<CGolfFavourites> stored(reread());
    EXPECT_EQ(ids(stored->favourites_), (std::vector<uint16_t>{kBeta, kAlpha}));
}

TEST_F(ClubScreenTest, AThirteenthFavouriteIsRefused) {
    std::vector<uint16_t> full;
    for (uint16_t i = 0; i < 12; ++i) full.push_back(200 + i);
    setClubs(&favourites(), full);
    auto* info = open(new CClubInfoScreen(nullptr, kAlpha, 0, GOLF_INFO_FROM_AREA));
    tapButton(info->favourite);
    auto* box = front<CGolfMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ids(favourites()), full);
    tapButton(box->firstButton);
    EXPECT_EQ(golfFrontScreen(), info);
}

TEST_F(ClubScreenTest, ClubInfoShowsTheDataDateAndTheCourses) {
    auto* info = open(new CClubInfoScreen(nullptr, kAlpha, 0, GOLF_INFO_FROM_AREA));
    EXPECT_STREQ(info->dateLine, "Data date : 24/07/01");
    EXPECT_EQ(titleOf(info), "桜カントリー倶楽部");
    EXPECT_EQ(rows(info), (std::vector<std::string>{"Out", "In"}));
    expectGolden("golf_search_club_info.png", 0, 0, kWidth, kDisplayH);
    info->Destroy();
    pump();
    // A club without a file: no name, no courses, the line ends after its label.
    auto* missing = open(new CClubInfoScreen(nullptr, kMissing));
    EXPECT_STREQ(missing->dateLine, "Data date : ");
    EXPECT_EQ(titleOf(missing), "");
    EXPECT_TRUE(rows(missing).empty());
    EXPECT_EQ(missing->list->rowsPerPage, 5);
}

TEST_F(ClubScreenTest, TheSecondNineStartsTheRoundOnItsFirstHole) {
    auto* info = open(new CClubInfoScreen(nullptr, kAlpha));
    tapRow(info, 1);
    auto* holes = front<CStartHoleScreen>();
    ASSERT_NE(holes, nullptr);
    EXPECT_EQ(titleOf(holes), "In");
    EXPECT_EQ(rows(holes), (std::vector<std::string>{"10H", "11H", "12H", "13H", "14H", "15H", "16H", "17H", "18H"}));
    // The session holds another club by now: the round gets this one back.
    ASSERT_EQ(theCourseSession->LoadClub(kGamma), 1);
    tapRow(holes, 0);
    EXPECT_EQ(theRoundLog.made, 1);
    EXPECT_EQ(theRoundLog.club, kAlpha);
    EXPECT_EQ(theRoundLog.course, 1);
    EXPECT_EQ(theRoundLog.hole, 1);
    EXPECT_EQ(theCourseSession->GetClub()->GetId(), kAlpha);
    EXPECT_EQ(holes->IsVisible(), 0);
    // The round closes on the course it started on: the list stays.
    tapBack();
    ASSERT_EQ(golfFrontScreen(), holes);
    EXPECT_EQ(holes->courseIndex, 1);
    EXPECT_EQ(rows(holes).size(), 9u);
}

TEST_F(ClubScreenTest, ARoundThatMovedOnReturnsToTheHolesOfItsLastCourse) {
    ASSERT_EQ(theCourseSession->LoadClub(kAlpha), 1);
    auto* holes = open(new CStartHoleScreen(nullptr, kAlpha, 0, theCourseSession->GetCourse(0)));
    EXPECT_EQ(titleOf(holes), "Out");
    EXPECT_EQ(rows(holes).front(), "1H");
    holes->list->Select(6);
    holes->OnRowSelected(6);
    pump();
    EXPECT_EQ(theRoundLog.hole, 7);
    // The round went on from the last hole of course 0 to course 1.
    ASSERT_EQ(theCourseSession->SelectHole(1, 1), 1);
    tapBack();
    ASSERT_EQ(golfFrontScreen(), holes);
    EXPECT_EQ(holes->courseIndex, 1);
    EXPECT_EQ(titleOf(holes), "In");
    EXPECT_EQ(rows(holes).front(), "10H");
    expectGolden("golf_search_start_hole.png", 0, 0, kWidth, kDisplayH);
}

// The page buttons move the list only the ways it can go.
TEST_F(ClubScreenTest, PageButtonsPageTheListOnlyWhereItCanGo) {
    ASSERT_EQ(theCourseSession->LoadClub(kAlpha), 1);
    auto* holes = open(new CStartHoleScreen(nullptr, kAlpha, 1, theCourseSession->GetCourse(1)));
    ASSERT_EQ(holes->RowCount(), 9);
    EXPECT_EQ(holes->pageUp->enabled, 0);
    EXPECT_EQ(holes->pageDown->enabled, 1);
    tapButton(holes->pageUp);
    EXPECT_EQ(holes->list->GetTop(), 0);
    tapButton(holes->pageDown);
    EXPECT_EQ(holes->list->GetTop(), 6);
    EXPECT_EQ(holes->pageUp->enabled, 1);
    EXPECT_EQ(holes->pageDown->enabled, 0);
    tapButton(holes->pageDown);
    EXPECT_EQ(holes->list->GetTop(), 6);
    // A row of the second page starts its own hole.
    tapRow(holes, 8);
    EXPECT_EQ(theRoundLog.hole, 9);
    tapBack();
    tapButton(holes->pageUp);
    EXPECT_EQ(holes->list->GetTop(), 0);
}
