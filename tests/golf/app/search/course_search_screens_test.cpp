// The course search: the GPS search over the shared and the receiver's
// fixes, its waiting dots, the result list, the search menu and the area
// search down to a kana character.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/golf/app/search/search_fixture.h"

using namespace search;

class GpsSearchTest : public SearchScreenTest {
protected:
    // The animation area in display coordinates.
    static constexpr int kAreaY = GOLF_STATUS_HEIGHT + 368 / 2 - 21, kAreaH = 42;

    std::vector<Rgb565> area() const {
        std::vector<Rgb565> px;
        for (int y = kAreaY; y < kAreaY + kAreaH; ++y)
            for (int x = 0; x < kWidth; ++x) px.push_back(pixel(x, y));
        return px;
    }
    // The dots drawn over the empty area: -1 when the area shows
    // something else. The k-th dot sits centred at 40 k.
    int dotsOver(const std::vector<Rgb565>& empty) const {
        const std::vector<Rgb565> now = area();
        auto differs = [&](int x0, int x1) {
            for (int y = 0; y < kAreaH; ++y)
                for (int x = x0; x < x1; ++x)
                    if (now[y * kWidth + x] != empty[y * kWidth + x]) return true;
            return false;
        };
        int dots = 0;
        while (dots < 3 && differs(40 * (dots + 1) - 10, 40 * (dots + 1) + 10)) ++dots;
        for (int k = dots + 1; k <= 3; ++k)
            if (differs(40 * k - 10, 40 * k + 10)) return -1;
        if (differs(0, 30) || differs(130, kWidth)) return -1;
        return dots;
    }
};

TEST_F(GpsSearchTest, AFixInsideTwoClubAreasOpensTheResultListWithBoth) {
    publishFix(kBoth, kBoth);
    auto* gps = open(new CGpsCourseSearchScreen(nullptr));
    auto* result = front<CClubSearchResultScreen>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(gps->IsVisible(), 0);
    EXPECT_EQ(gps->hitCount, 2);
    // Index order, names converted from the course data's code page.
    EXPECT_EQ(rows(result), (std::vector<std::string>{"Beta Links", "桜カントリー倶楽部"}));
    EXPECT_EQ(titleOf(result), "Clubs nearby");
    // The result list's back button ends the whole search.
    tapBack();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(GpsSearchTest, AFixInsideNoClubAreaSaysSoAndLeavesTheOtherSearches) {
    publishFix(kNowhere, kNowhere);
    auto* gps = open(new CGpsCourseSearchScreen(nullptr));
    ASSERT_EQ(golfFrontScreen(), gps);
    EXPECT_EQ(gps->searched, 1);
    EXPECT_EQ(utf8(gps->message->GetText(), gps->message->GetLength()), "No golf club found here.");
    expectGolden("golf_search_no_club.png", 0, 0, kWidth, kDisplayH);
    // The search runs once: a later paint does not search again.
    publishFix(kBoth, kBoth);
    gps->Invalidate();
    pump();
    EXPECT_EQ(golfFrontScreen(), gps);

    tapButton(gps->otherSearches);
    auto* menu = front<CCourseSearchMenuScreen>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gps->IsVisible(), 0);
    // Back before anything was opened: the menu closes, and the GPS search with it.
    tapBack();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(GpsSearchTest, TheSearchMenuClosesByItsBackButtonAlsoAfterAChild) {
    auto* menu = open(new CCourseSearchMenuScreen(nullptr));
    EXPECT_EQ(titleOf(menu), "Course search");
    tap(100, GOLF_STATUS_HEIGHT + menu->menu->GetY() + menu->menu->rowHeight * 3 / 2);  // recent clubs
    auto* list = front<CClubListScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mode, GOLF_CLUBS_RECENT);
    EXPECT_EQ(menu->childrenOpened, 1);
    tapBack();
    EXPECT_EQ(golfFrontScreen(), menu);
    EXPECT_EQ(menu->IsVisible(), 1);
    tapBack();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

// The animation steps by the wait thread's ticks: nothing before the first,
// then the picture (no dots), one, two, three dots and the picture again.
TEST_F(GpsSearchTest, WaitingDotsStepWithEachTickUntilTheFixIsValid) {
    GpsGlobalsGuard guard(0.001);  // the thread's first tick comes at once, the next not during the test
    auto* gps = new CGpsCourseSearchScreen(nullptr);
    EXPECT_EQ(gps->dots, -1);
    gps->Show();
    runUntil([&] { return gps->dots == 0; });
    EXPECT_TRUE(gps->ThreadsRunning());
    // The empty area for comparison: the state before the first tick.
    gps->Invalidate();
    pump();
    const std::vector<Rgb565> picture = area();
    gps->dots = -1;
    gps->Invalidate();
    pump();
    const std::vector<Rgb565> empty = area();
    EXPECT_NE(picture, empty);
    gps->dots = 0;
    const int steps[] = {1, 2, 3, 0, 1};
    for (int expected : steps) {
        gps->OnWaitAnimation(UiEvent{});
        pump();
        EXPECT_EQ(gps->dots, expected);
        if (expected == 0)
            EXPECT_EQ(area(), picture);
        else
            EXPECT_EQ(dotsOver(empty), expected);
    }
    // A tick presses nothing, and releases a pressed button.
    gps->otherSearches->pressed = 1;
    gps->OnWaitAnimation(UiEvent{});
    EXPECT_EQ(gps->otherSearches->pressed, 0);
    gps->Destroy();
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(GpsSearchTest, TheWaitThreadTicksOnAndTheThreadsStopWithTheScreen) {
    GpsGlobalsGuard guard(50.0);
    auto* gps = open(new CGpsCourseSearchScreen(nullptr));
    std::vector<int32_t> seen;
    struct Log {
        CGpsCourseSearchScreen* gps;
        std::vector<int32_t>* seen;
    } log{gps, &seen};
    gps->AddMessageHandler(GOLF_MSG_WAIT_ANIMATION, &log, [](void* l, const UiEvent&, void*) {
        auto* p = static_cast<Log*>(l);
        p->seen->push_back(p->gps->dots);
    }, nullptr);
    runUntil([&] { return seen.size() >= 5; });
    // One step per tick, round and round.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 4) << i;
    gps->Destroy();
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

// The receiver's first valid fix ends the waiting: the thread's copy is
// searched, and the club list opens.
TEST_F(GpsSearchTest, AValidFixFromTheReceiverStartsTheSearch) {
    GpsGlobalsGuard guard(20.0);
    theGpsConfig.protocol = GPS_PROTO_NMEA;
    const std::string path = root.hostPath("fix.nmea");
    // Inside Alpha only: 35.5 + 5000 / 600000 degrees north, as NMEA minutes.
    auto minutes = [](double degrees) { return (degrees - static_cast<int>(degrees)) * 60.0; };
    char rmc[128];
    std::snprintf(rmc, sizeof rmc, "$GPRMC,120000.000,A,35%07.4f,N,139%07.4f,E,0.0,0.0,010724,,,A",
                  minutes(unitsNorth(kAlphaOnly)), minutes(unitsEast(kAlphaOnly)));
    {
        std::ofstream out(path, std::ios::binary);
        out << nmeaWithChecksum("$GPRMC,115959.000,V,,,,,,,010724,,,N") << "\r\n";
        for (int i = 0; i < 3; ++i) out << nmeaWithChecksum(rmc) << "\r\n";
    }
    hostSetSetting("SERIAL_COM7", ("capture:" + path).c_str());
    auto receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    auto* gps = open(new CGpsCourseSearchScreen(nullptr));
    runUntil([&] { return front<CClubSearchResultScreen>() != nullptr; });
    EXPECT_EQ(gps->hitCount, 1);
    EXPECT_TRUE(gps->FixValid());
    // No shared fix is published here: the result list searches with the
    // fix the GPS search found, so it lists the club at once.
    EXPECT_EQ(rows(front<CClubSearchResultScreen>()), std::vector<std::string>{"桜カントリー倶楽部"});
    while (golfCloseTopScreen() > 0) {
    }
    pump();
    theGpsReceiver = nullptr;
}

TEST_F(SearchScreenTest, ReturningToTheResultListSearchesAgainWithTheNewestFix) {
    publishFix(kBoth, kBoth);
    auto* result = open(new CClubSearchResultScreen(nullptr));
    ASSERT_EQ(result->hits, (std::vector<uint16_t>{kBeta, kAlpha}));
    tapRow(result, 1);
    auto* info = front<CClubInfoScreen>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->clubId, kAlpha);
    EXPECT_EQ(info->mode, GOLF_INFO_FROM_SEARCH);
    // The player walks on while the club info is open.
    publishFix(kGammaOnly, kGammaOnly);
    tapBack();
    ASSERT_EQ(golfFrontScreen(), result);
    EXPECT_EQ(result->hits, std::vector<uint16_t>{kGamma});
    EXPECT_EQ(rows(result), std::vector<std::string>{"Gamma Golf"});
    // Without a valid fix at the return the rows stay until one comes.
    tapButton(result->otherSearches);
    ASSERT_NE(front<CCourseSearchMenuScreen>(), nullptr);
    publishFix(kBoth, kBoth, 0);
    tapBack();
    EXPECT_EQ(rows(result), std::vector<std::string>{"Gamma Golf"});
    publishFix(kBoth, kBoth);
    result->Invalidate();
    pump();
    EXPECT_EQ(rows(result).size(), 2u);
}

TEST(KanaGrid, RowsCharactersAndCodes) {
    const struct {
        int row, column, count, text, code;
    } cases[] = {
        {1, 1, 5, 11, 177},  {1, 5, 5, 15, 181},  {2, 1, 5, 16, 182},   {7, 5, 5, 45, 211},
        {8, 1, 3, 46, 212},  {8, 3, 3, 48, 214},  {8, 4, 3, 0, 0},      {9, 1, 5, 49, 215},
        {9, 5, 5, 53, 219},  {10, 1, 1, 54, 220}, {10, 2, 1, 0, 0},     {0, 1, 0, 0, 0},
        {11, 1, 0, 0, 0},    {3, 0, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(golfKanaCount(c.row), c.count);
        EXPECT_EQ(golfKanaText(c.row, c.column), c.text);
        EXPECT_EQ(golfKanaCode(c.row, c.column), c.code);
    }
}

// Down the area search: region, prefecture, kana row, character, clubs;
// the lists belong to the first level and every level keeps its rows.
TEST_F(SearchScreenTest, TheAreaSearchWalksDownToTheClubsOfACharacter) {
    auto* regions = open(new CClubAreaSearchScreen(nullptr, nullptr, nullptr, GOLF_AREA_REGIONS, 0, 0, 0, 0));
    EXPECT_EQ(titleOf(regions), "Search by area");
    ASSERT_EQ(rows(regions).size(), 6u);
    EXPECT_EQ(rows(regions)[1], "関東");
    tapRow(regions, 1);
    auto* prefectures = front<CClubAreaSearchScreen>();
    ASSERT_EQ(prefectures->level, GOLF_AREA_PREFECTURES);
    EXPECT_EQ(prefectures->prefectures, regions->prefectures);
    EXPECT_EQ(titleOf(prefectures), "関東");
    ASSERT_EQ(rows(prefectures).size(), 7u);
    EXPECT_EQ(rows(prefectures)[5], "東京都");
    prefectures->list->Select(5);
    prefectures->OnRowSelected(5);
    pump();
    auto* kanaRows = front<CClubAreaSearchScreen>();
    ASSERT_EQ(kanaRows->level, GOLF_AREA_KANA_ROWS);
    EXPECT_EQ(titleOf(kanaRows), "東京都");
    ASSERT_EQ(rows(kanaRows).size(), 10u);

    struct Case {
        int row, column;
        std::vector<uint16_t> clubs;
    } cases[] = {{1, 1, {kGamma, kAlpha}}, {9, 1, {kDelta}}, {10, 1, {}}, {8, 3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        kanaRows->OnRowSelected(c.row - 1);
        pump();
        auto* kana = front<CClubAreaSearchScreen>();
        ASSERT_EQ(kana->level, GOLF_AREA_KANA);
        EXPECT_EQ(static_cast<int>(rows(kana).size()), golfKanaCount(c.row));
        kana->OnRowSelected(c.column - 1);
        pump();
        auto* clubs = front<CClubAreaSearchScreen>();
        ASSERT_EQ(clubs->level, GOLF_AREA_CLUBS);
        EXPECT_EQ(clubs->hits, c.clubs);
        EXPECT_EQ(rows(clubs).size(), c.clubs.size());
        EXPECT_EQ(titleOf(clubs), storeGetGroup0String(golfKanaText(c.row, c.column)));
        if (!c.clubs.empty()) {
            tapRow(clubs, 0);
            auto* info = front<CClubInfoScreen>();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->clubId, c.clubs[0]);
            EXPECT_EQ(info->mode, GOLF_INFO_FROM_AREA);
            tapBack();
        }
        tapBack();
        tapBack();
        ASSERT_EQ(golfFrontScreen(), kanaRows);
    }
    // Back up to the regions, which still show their rows.
    tapBack();
    tapBack();
    ASSERT_EQ(golfFrontScreen(), regions);
    EXPECT_EQ(rows(regions).size(), 6u);
}

// Without a readable index every search finds nothing.
TEST_F(GpsSearchTest, AMissingIndexFindsNothing) {
    ASSERT_TRUE(std::filesystem::remove(courseDataPath(root, "gcindex.sna")));
    publishFix(kBoth, kBoth);
    auto* gps = open(new CGpsCourseSearchScreen(nullptr));
    EXPECT_EQ(golfFrontScreen(), gps);
    EXPECT_EQ(gps->hitCount, 0);
    EXPECT_EQ(utf8(gps->message->GetText(), gps->message->GetLength()), "No golf club found here.");
    auto* result = open(new CClubSearchResultScreen(nullptr));
    EXPECT_EQ(result->searched, 1);
    EXPECT_TRUE(rows(result).empty());
    // The prefecture list as the levels above fill it: Kanto, with Tokyo sixth.
    auto* regions = open(new CClubAreaSearchScreen(nullptr, nullptr, nullptr, GOLF_AREA_REGIONS, 0, 0, 0, 0));
    regions->prefectures->Fill(1);
    auto* level4 =
        open(new CClubAreaSearchScreen(nullptr, regions->regions, regions->prefectures, GOLF_AREA_CLUBS, 1, 5, 1, 1));
    EXPECT_TRUE(level4->hits.empty());
    EXPECT_TRUE(rows(level4).empty());
}
