/*
 * Drives a course session against club files written to a temporary device folder and checks what
 * the session holds after each call. The fixture writes club 7, then opens a session on the same
 * root, so files must exist before LoadClub. Most cases build their own session to get other
 * holes, greens, roots or images. Positions are made by stepping a given number of metres north of
 * a green or an entrance, which turns distance limits into plain numbers. Course indexes count
 * from 0 and hole numbers from 1 throughout.
 */
#include "golf/course/course_session.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golf/course/course_data_file.h"
#include "tests/golf/course/course_fixture.h"

namespace {

// Metres north as degrees of latitude on the distance's sphere.
constexpr double kMetresPerDegree = 6370000.0 * 3.141592653589793 / 180.0;

// Holes far apart from each other: hole k of course c has its green centre
// (c * 9 + k) x 1000 units north of the base and its entrance 2000 units
// further east (about 300 m), radius 30.
CourseDescClub sessionClub(int id, int courses) {
    // The fixture's club supplies everything but the positions. Replacing points and entrances
    // whole leaves each hole exactly one green and one entrance, which the green counts further
    // down depend on.
    CourseDescClub c = fixtureClub(id, courses, 9);
    for (int ci = 0; ci < courses; ++ci)
        for (int k = 1; k <= 9; ++k) {
            CourseDescHole& h = c.courses[ci].holes[k - 1];
            // Running on across courses keeps the holes apart: course 0's hole 9 lies at 9000 and
            // course 1's hole 1 at 10000. The number of courses plays no part, so a hole has the
            // same place in a one-course and a two-course club.
            int north = (ci * 9 + k) * 1000;
            h.points = {{102, unitsNorth(north), unitsEast(1000)}};
            h.entrances = {{unitsNorth(north), unitsEast(3000), 30}};
        }
    return c;
}

// Moving along the meridian needs no cosine of the latitude, so the offset in metres is the
// distance itself. It holds for small steps either side of a limit, such as 54.9 and 55.1.
CLatLon northOf(CLatLon p, double metres) { return CLatLon(p.Lat() + metres / kMetresPerDegree, p.Lon()); }

class CourseSessionTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this function, not the test that called it. The club is written
    // first because the session reads it from the root.
    void Load(int courses) {
        writeClub(root, sessionClub(7, courses));
        session = std::make_unique<CCourseSession>(kCourseRoot);
        ASSERT_EQ(session->LoadClub(7), 1);
    }
    CLatLon Green(int course, int hole) const {
        return session->GetClub()->GetCourse(course)->GetHole(hole)->GetGreenPoint(102);
    }
    CLatLon Entrance(int course, int hole) const {
        return session->GetClub()->GetCourse(course)->GetHole(hole)->GetEntrance(0)->GetPos();
    }

    // Declared before the session so that it is destroyed after it: the folder outlasts the
    // session using it.
    TempDeviceRoot root;
    std::unique_ptr<CCourseSession> session;
};

// The hole logic as a script of positions: where the player stands, then
// what the session holds after the update.
TEST_F(CourseSessionTest, HoleLogicFollowsThePlayer) {
    struct Step {
        const char* what;
        CLatLon at;
        // This and the fields below are the values expected after the update, not input. The
        // notice's course and hole are expected to be 0 whenever its flag is 0.
        bool nearGreen;
        uint32_t notice;
        int noticeCourse, noticeHole;
        int course, hole;
    };
    struct Script {
        const char* name;
        int courses;
        bool autoAdvance;
        int startCourse, startHole;
        std::vector<Step> steps;
    };
    Load(2);
    // Kept as copies, since the scripts below rewrite club 7 and use sessions of their own. They
    // fit the one-course script too.
    const CLatLon g3 = Green(0, 3), e4 = Entrance(0, 4), g9 = Green(0, 9);
    const CLatLon e1 = Entrance(0, 1), e1b = Entrance(1, 1);
    // An entrance counts only once the green has been near. In the first script 60 m is too far,
    // so standing at hole 4's entrance does nothing; 50 m sets the flag, and 29.9 m from the
    // entrance then moves to hole 4 and clears it. With advance off the hole and flag stay, and
    // the notice returns on each update inside the entrance. After hole 9 only another course's
    // hole 1 counts, so a one-course club has nowhere to go.
    const std::vector<Script> scripts = {
        {"advance on, hole 3 to 4",
         2,
         true,
         0,
         3,
         {{"60 m from the green", northOf(g3, 60), false, 0, 0, 0, 0, 3},
          {"at hole 4's entrance before the green", northOf(e4, 10), false, 0, 0, 0, 0, 3},
          {"50 m from the green", northOf(g3, 50), true, 0, 0, 0, 0, 3},
          {"far from everything: the flag stays", northOf(g3, 120), true, 0, 0, 0, 0, 3},
          {"0.4 m from the entrance", northOf(e4, 0.4), true, 0, 0, 0, 0, 3},
          {"30.5 m from the entrance", northOf(e4, 30.5), true, 0, 0, 0, 0, 3},
          {"29.9 m from the entrance", northOf(e4, 29.9), false, 1, 0, 4, 0, 4},
          {"the next update clears the notice", northOf(e4, 10), false, 0, 0, 0, 0, 4}}},
        {"advance off: only reported",
         2,
         false,
         0,
         3,
         {{"near the green", g3, true, 0, 0, 0, 0, 3},
          {"10 m from the entrance", northOf(e4, 10), true, 1, 0, 4, 0, 3},
          {"still there", northOf(e4, 12), true, 1, 0, 4, 0, 3},
          {"gone on", northOf(e4, 80), true, 0, 0, 0, 0, 3}}},
        {"last hole to the other course's hole 1",
         2,
         true,
         0,
         9,
         {{"near the green", northOf(g9, 20), true, 0, 0, 0, 0, 9},
          {"at the own course's hole 1", northOf(e1, 10), true, 0, 0, 0, 0, 9},
          {"at course 1's hole 1", northOf(e1b, 10), false, 1, 1, 1, 1, 1}}},
        {"last hole of a one-course club",
         1,
         true,
         0,
         9,
         {{"near the green", g9, true, 0, 0, 0, 0, 9}, {"at hole 1", northOf(e1, 10), true, 0, 0, 0, 0, 9}}},
    };
    for (const Script& s : scripts) {
        writeClub(root, sessionClub(7, s.courses));
        // A fresh session for each script, so no flag or notice carries over. Within a script the
        // steps share one session and their order matters.
        CCourseSession ses(kCourseRoot);
        ASSERT_EQ(ses.LoadClub(7), 1);
        ses.SetAutoAdvance(s.autoAdvance);
        ASSERT_EQ(ses.SelectHole(s.startCourse, s.startHole), 1);
        for (const Step& st : s.steps) {
            EXPECT_EQ(ses.UpdatePosition(st.at), 1);
            const CHoleChangeNotice& n = ses.GetHoleChange();
            std::string where = std::string(s.name) + ": " + st.what;
            EXPECT_EQ(ses.IsNearGreen(), st.nearGreen) << where;
            EXPECT_EQ(n.GetFlag(), st.notice) << where;
            EXPECT_EQ(n.GetCourse(), st.noticeCourse) << where;
            EXPECT_EQ(n.GetHole(), st.noticeHole) << where;
            EXPECT_EQ(ses.GetCourseIndex(), st.course) << where;
            EXPECT_EQ(ses.GetHoleIndex(), st.hole) << where;
            // Compared exactly: the position is stored unrounded, whether or not the hole logic
            // reacted to it.
            EXPECT_EQ(ses.GetPosition().Lat(), st.at.Lat()) << where;
        }
    }
}

TEST_F(CourseSessionTest, EntranceBoundsAreStrict) {
    Load(1);
    const CHole* h4 = session->GetClub()->GetCourse(0)->GetHole(4);
    const CLatLon e = Entrance(0, 4);
    struct Row {
        double metres;
        bool at;
    };
    // Standing on the entrance point does not count, nor does 0.4 m; the inner limit lies
    // somewhere between 0.4 and 1.2 m. The outer limit is the entrance's radius of 30, and 30.0
    // itself is already outside.
    for (const Row& r : std::vector<Row>{{0, false}, {0.4, false}, {1.2, true}, {29.9, true}, {30.0, false},
                                         {30.5, false}})
        EXPECT_EQ(h4->IsAtEntrance(northOf(e, r.metres)), r.at) << r.metres;
    EXPECT_FALSE(session->GetClub()->GetCourse(0)->GetHole(5)->IsAtEntrance(northOf(e, 10)));
    const CLatLon g = Green(0, 4);
    // These two rows enclose the green's limit: it lies between 54.9 and 55.1 m.
    EXPECT_TRUE(h4->IsNearGreen(northOf(g, 54.9)));
    EXPECT_FALSE(h4->IsNearGreen(northOf(g, 55.1)));
}

TEST_F(CourseSessionTest, SelectHoleAndGreen) {
    CourseDescClub club = sessionClub(7, 2);
    // Seven holes here against nine in course 0, so hole 8 must be refused by the chosen course's
    // own count.
    club.courses[1].holes.resize(7);
    // Hole 2 of course 0 has a second green.
    club.courses[0].holes[1].points.push_back({111, unitsNorth(2100), unitsEast(1100)});
    // The hole now holds points 102, 111 and 112, yet its green count below is 2: the count is not
    // the number of points.
    club.courses[0].holes[1].points.push_back({112, unitsNorth(2200), unitsEast(1100)});
    writeClub(root, club);
    CCourseSession s(kCourseRoot);
    ASSERT_EQ(s.LoadClub(7), 1);
    // Course 2 is just past the end of two courses, hole 10 past nine and hole 8 past seven. A
    // refused choice must leave the starting course 0, hole 1.
    for (auto [c, h] : std::vector<std::pair<int, int>>{{2, 1}, {5, 1}, {-1, 1}, {0, 0}, {0, 10}, {1, 8}}) {
        EXPECT_EQ(s.SelectHole(c, h), 0) << c << "," << h;
        EXPECT_EQ(s.GetCourseIndex(), 0);
        EXPECT_EQ(s.GetHoleIndex(), 1);
    }
    EXPECT_EQ(s.GetCourse(2), nullptr);
    EXPECT_EQ(s.GetCourse(5), nullptr);
    EXPECT_NE(s.GetCourse(1), nullptr);
    EXPECT_EQ(s.GetGreenCount(0, 2), 2);
    EXPECT_EQ(s.GetGreenCount(1, 8), 0);
    EXPECT_EQ(s.GetGreenCount(2, 1), 0);

    // One green: the choice is always 0.
    ASSERT_EQ(s.SelectHole(1, 7), 1);
    // Numbers run on through the club: nine holes of course 0 plus 7 gives 16, although course 1
    // has only seven holes.
    EXPECT_EQ(s.GetCurrentHole()->GetNumber(1), 16);
    EXPECT_EQ(s.GetCurrentGreenCount(), 1);
    // The return value is the green now stored, not a success code, so 0 here is the first green.
    EXPECT_EQ(s.SelectGreen(1), 0);
    EXPECT_EQ(s.GetSelectedGreen(), 0);
    // Two greens: 0 or 1 kept, anything else stores 0.
    ASSERT_EQ(s.SelectHole(0, 2), 1);
    EXPECT_EQ(s.GetCurrentGreenCount(), 2);
    EXPECT_EQ(s.SelectGreen(1), 1);
    EXPECT_EQ(s.GetSelectedGreen(), 1);
    // Green 1 was selected just before, so the 0 shows that a bad index overwrites the choice
    // instead of keeping it.
    EXPECT_EQ(s.SelectGreen(2), 0);
    EXPECT_EQ(s.GetSelectedGreen(), 0);
    // The second green counts as near too; a new hole clears the flag.
    EXPECT_EQ(s.UpdatePosition(northOf(s.GetCurrentHole()->GetGreenPoint(112), 30)), 1);
    EXPECT_TRUE(s.IsNearGreen());
    // Choosing the hole already current clears the flag as well.
    ASSERT_EQ(s.SelectHole(0, 2), 1);
    EXPECT_FALSE(s.IsNearGreen());
}

TEST_F(CourseSessionTest, WithoutAClubAndAfterFailedLoads) {
    CCourseSession s(kCourseRoot);
    EXPECT_EQ(s.SelectHole(0, 1), 0);
    // The position is accepted and stored without a club; only the hole logic has nothing to work
    // on.
    EXPECT_EQ(s.UpdatePositionLatLon(35.5, 139.5), 1);
    EXPECT_EQ(s.GetPosition().Lat(), 35.5);
    EXPECT_EQ(s.GetHoleChange().GetFlag(), 0u);
    EXPECT_FALSE(s.IsNearGreen());
    uint8_t buffer[16];
    // A value no failure would leave by chance, so the 0 below proves the size is written on the
    // error path too.
    uint32_t size = 99;
    EXPECT_EQ(s.ReadHoleImage(buffer, sizeof buffer, &size), CRS_ERR_RECORD);
    EXPECT_EQ(size, 0u);

    writeClub(root, sessionClub(7, 2));
    ASSERT_EQ(s.LoadClub(7), 1);
    // Away from the starting course 0, hole 1, so that a failed load which reset them would show.
    ASSERT_EQ(s.SelectHole(1, 4), 1);
    s.SetAutoAdvance(true);
    // A club that cannot be opened leaves club, course and hole as they were.
    EXPECT_EQ(s.LoadClub(8), CRS_ERR_OPEN);
    EXPECT_EQ(s.GetClub()->GetId(), 7);
    EXPECT_EQ(s.GetCourseIndex(), 1);
    EXPECT_EQ(s.GetHoleIndex(), 4);
    // Reset brings everything back to the start.
    s.Reset("\\sd card\\golf");
    EXPECT_STREQ(s.GetRoot(), "\\sd card\\golf\\");
    // The club object is still there after a reset, only empty, so the pointer can be used without
    // a null check.
    EXPECT_EQ(s.GetClub()->GetCourseCount(), 0);
    EXPECT_EQ(s.GetCourseIndex(), 0);
    EXPECT_EQ(s.GetHoleIndex(), 1);
    EXPECT_FALSE(s.GetPosition().IsSet());
}

// The root without its backslash still names the files: club, index and
// headers.
TEST_F(CourseSessionTest, RootWithoutBackslashReachesEveryFile) {
    CourseDescClub club = sessionClub(7, 1);
    CourseDescSet set;
    set.indexHeader = "IDX2406150";
    set.clubs = {club};
    std::string error;
    // Writes the index along with the club file; the two searches and the index header need it.
    ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
    CCourseSession s("\\sd card\\golf");
    EXPECT_STREQ(s.GetRoot(), "\\sd card\\golf\\");
    EXPECT_EQ(s.LoadClub(7), 1);
    EXPECT_EQ(s.SearchByPosition(unitsNorth(100), unitsEast(100)), 1);
    ASSERT_EQ(s.GetSearchResults().GetCount(), 1);
    EXPECT_EQ(s.GetSearchResults().GetId(0), 7);
    EXPECT_EQ(s.SearchByPrefecture(38, 0xCC), 1);
    // Still 1 after a second search: results are replaced, not added to those of the first.
    EXPECT_EQ(s.GetSearchResults().GetCount(), 1);
    // Ten characters and the closing zero.
    char header[11];
    EXPECT_EQ(s.ReadFileHeader(CRS_KIND_INDEX, 0, header), 1);
    EXPECT_STREQ(header, "IDX2406150");
    EXPECT_EQ(s.ReadFileHeader(CRS_KIND_CLUB, 7, header), 1);
    EXPECT_STREQ(header, "2406150001");
    EXPECT_EQ(s.ReadFileHeader(CRS_KIND_CLUB, 8, header), CRS_ERR_OPEN);
    // The buffer held club 7's header until this call, so a failed read empties it.
    EXPECT_STREQ(header, "");
    // Too long a root opens nothing rather than some other folder.
    CCourseSession longRoot(std::string(120, 'x').c_str());
    // A root of 120 characters is dropped whole, not cut short, and each later open or search then
    // fails.
    EXPECT_STREQ(longRoot.GetRoot(), "");
    EXPECT_EQ(longRoot.LoadClub(7), CRS_ERR_OPEN);
    EXPECT_EQ(longRoot.SearchByPosition(unitsNorth(100), unitsEast(100)), 0);
}

TEST_F(CourseSessionTest, ReadHoleImage) {
    CourseDescClub club = sessionClub(7, 1);
    club.courses[0].holes[2].hasImage = true;
    club.courses[0].holes[2].image = {'M', 1, 2, 3, 'L', 4, 5, 'E'};
    writeClub(root, club);
    CCourseSession s(kCourseRoot);
    ASSERT_EQ(s.LoadClub(7), 1);
    uint8_t buffer[32] = {};
    uint32_t size = 77;
    ASSERT_EQ(s.SelectHole(0, 1), 1);
    EXPECT_EQ(s.ReadHoleImage(buffer, sizeof buffer, &size), CRS_ERR_RECORD) << "a hole without an image";
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(s.SelectHole(0, 3), 1);
    size = 77;
    // The buffer must be larger than the block by at least one byte: 8 bytes for an 8-byte image
    // are refused, 9 are enough, and the size reported is still 8.
    EXPECT_EQ(s.ReadHoleImage(buffer, 8, &size), CRS_ERR_RECORD) << "a buffer the block's size";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(s.ReadHoleImage(buffer, 9, &size), 1);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), club.courses[0].holes[2].image);
    // The club stays loaded while its file goes, which shows that the image is read from the file
    // on each call. The error is then the one for opening, not the one for a missing record.
    std::filesystem::remove(courseDataPath(root, "7.sny"));
    size = 77;
    EXPECT_EQ(s.ReadHoleImage(buffer, sizeof buffer, &size), CRS_ERR_OPEN);
    EXPECT_EQ(size, 0u);
}

// Holds only while nothing run earlier in this test program has set the global.
TEST(CourseSessionGlobal, MadeByTheShell) { EXPECT_EQ(theCourseSession, nullptr); }

}  // namespace
