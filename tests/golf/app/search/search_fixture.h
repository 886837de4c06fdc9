#pragma once
// The course search screens over real course files: an index and clubs
// written by the course writers below the test's device root, the course
// session on them, favourites in their own record store, the device's golf
// pictures and texts, and the shared fix set by hand.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/widgets/widget_text.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/search/club_screens.h"
#include "golf/app/search/course_search_screens.h"
#include "golf/app/search/golf_round_link.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_session.h"
#include "host/host_debug.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/course_description.h"

namespace search {
// Clubs of the fixture. Alpha and Beta overlap around kBoth; Gamma lies
// alone at kGammaOnly; Delta's reading starts with the ra row's first kana.
enum : uint16_t { kAlpha = 21, kBeta = 22, kGamma = 23, kDelta = 24, kMissing = 99 };
constexpr int kBoth = 15000, kAlphaOnly = 5000, kGammaOnly = 105000, kNowhere = 300000;
constexpr int kTokyo = 38;
}  // namespace search

inline CourseDescClub searchClub(uint16_t id, const char* name, int south, int west, int size, const char* kana) {
    CourseDescClub c = fixtureClub(id, id == search::kAlpha ? 2 : 1, 9);
    EXPECT_TRUE(courseUtf8ToCp932(name, &c.nameI));
    c.name = c.nameI;
    c.kana = kana;
    c.prefId = search::kTokyo;
    c.header = "2407010000";
    c.south = unitsNorth(south);
    c.north = unitsNorth(south + size);
    c.west = unitsEast(west);
    c.east = unitsEast(west + size);
    return c;
}

// Alpha (two courses, the second nine from hole 10) and Beta overlap;
// Alpha and Gamma read from the a row's first kana, Delta from the ra row's.
inline CourseDescSet searchCourseSet() {
    using namespace search;
    CourseDescSet set;
    set.clubs = {searchClub(kAlpha, "桜カントリー倶楽部", 0, 0, 20000, "\xB1\xB2"),
                 searchClub(kBeta, "Beta Links", 10000, 10000, 20000, "\xB2"),
                 searchClub(kGamma, "Gamma Golf", 100000, 100000, 10000, "\xB1\xB3"),
                 searchClub(kDelta, "Delta Hills", 200000, 200000, 10000, "\xD7")};
    set.clubs[0].courses[1].name = "In";
    // The index lists clubs by decreasing north latitude.
    std::reverse(set.clubs.begin(), set.clubs.end());
    return set;
}

class SearchScreenTest : public GolfDeviceTest {
protected:
    static constexpr int kDisplayH = 400;
    int displayHeight() const override { return kDisplayH; }

    void SetUp() override {
        GolfDeviceTest::SetUp();
        useGolfStrings(deviceStrings());
        writeCourses();
        session = std::make_unique<CCourseSession>(kCourseRoot);
        theCourseSession = session.get();
        std::filesystem::create_directories(root.hostPath("System"));
        theGolfFavourites = new CGolfFavourites;
        golfPublishSharedFix(GpsFix{});
        savedMaker = theGolfRoundMaker;
        savedCourse = theGolfRoundCourse;
    }

    void TearDown() override {
        while (golfCloseTopScreen() > 0) {
        }
        pump();
        GolfDeviceTest::TearDown();
        delete theGolfFavourites;
        theGolfFavourites = nullptr;
        theCourseSession = nullptr;
        session.reset();
        golfPublishSharedFix(GpsFix{});
        theGolfRoundMaker = savedMaker;
        theGolfRoundCourse = savedCourse;
    }

    // Every golf text of the device's catalogue, read once per run.
    static const StringArcLanguage& deviceStrings() {
        static const StringArcLanguage strings = [] {
            std::vector<CatalogueEntry> catalogue, golf;
            std::string error;
            EXPECT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
            for (const CatalogueEntry& e : catalogue)
                if (e.archive == "golf" && catalogueIsText(e)) golf.push_back(e);
            PicturePainter painter;
            DeviceArchives archives;
            EXPECT_TRUE(toolBuildDeviceArchives(golf, painter, &archives, &error)) << error;
            return archives.strings[1];
        }();
        return strings;
    }

    void writeCourses() {
        std::string error;
        ASSERT_TRUE(courseWriteSet(searchCourseSet(), courseDataPath(root, ""), &error)) << error;
    }

    // The shared fix as the root screen's GPS worker publishes it.
    static void publishFix(int unitsN, int unitsE, int valid = 1) {
        GpsFix fix = {};
        fix.valid = valid;
        fix.latitude = unitsNorth(unitsN);
        fix.longitude = unitsEast(unitsE);
        golfPublishSharedFix(fix);
    }

    static void setClubs(ClubIdList* list, std::vector<uint16_t> ids, int count = -1) {
        *list = {};
        for (size_t i = 0; i < ids.size() && i < 12; ++i) list->ids[i] = ids[i];
        list->count = static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(ids.size()));
    }

    static std::string utf8(const char16_t* text, int32_t length) {
        std::string out;
        EXPECT_TRUE(hostUtf16ToUtf8(std::u16string(text, length).c_str(), out));
        return out;
    }
    static std::vector<std::string> rows(const CSearchListScreen* screen) {
        std::vector<std::string> out;
        for (int32_t i = 0; screen->list && i < screen->list->GetCount(); ++i) {
            const CListItem* row = screen->list->ItemAt(i);
            out.push_back(utf8(row->GetText(), row->GetLength()));
        }
        return out;
    }
    static std::string titleOf(const CSearchListScreen* screen) {
        return utf8(screen->title->GetText(), screen->title->GetLength());
    }

    template <class Screen>
    Screen* front() {
        return dynamic_cast<Screen*>(golfFrontScreen());
    }
    template <class Screen>
    Screen* open(Screen* screen) {
        screen->Show();
        pump();
        return screen;
    }

    // Pen taps in display coordinates on a row of the screen's list, on
    // the back button and on a button of the screen.
    void tapRow(const CSearchListScreen* screen, int32_t row) {
        const CGolfIconList* list = screen->list;
        tap(100, GOLF_STATUS_HEIGHT + list->GetY() + (row - list->GetTop()) * list->rowHeight + list->rowHeight / 2);
    }
    void tapBack() { tap(200, kDisplayH - 30); }
    void tapButton(const CGolfButton* button) {
        tap(button->x + button->width / 2, GOLF_STATUS_HEIGHT + button->y + button->height / 2);
    }

    std::unique_ptr<CCourseSession> session;
    GolfRoundMaker savedMaker = nullptr;
    GolfRoundCourse savedCourse = nullptr;
};
