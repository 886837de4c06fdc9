// A round without screens: the mapped course converted to course files, a
// walk over hole 3's green to hole 4's entrance written as NMEA, replayed
// through the GPS receiver into the course session; and the demo's round
// over every hole, fix by fix into the session.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golf/course/course_session.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/osm_golf.h"
#include "tools/walk_writer.h"

namespace {

// The demo's mapped course as club 7's files below the root.
void writeDemoCourse(const TempDeviceRoot& root, CourseDescSet* set) {
    std::string error;
    OsmGolfOptions osm;
    osm.clubId = 7;
    ASSERT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", osm, set, &error)) << error;
    ASSERT_TRUE(courseWriteSet(*set, courseDataPath(root, ""), &error)) << error;
}

TEST(WalkWriter, WritesFixesAtWalkingPaceWithGaps) {
    Walk walk;
    std::string error;
    ASSERT_TRUE(walkParse("# a test walk\nstart 47.0 -122.0\nnofix 3\nstand 2\nto 47.001 -122.0\nnofix 2\n"
                          "stand 1\n",
                          &walk, &error))
        << error;
    WalkOptions options;
    options.metresPerSecond = 1.0;
    std::vector<WalkFix> fixes = walkGenerate(walk, options);
    // 111 m at 1 m/s after the start and 2 s standing, then 1 s standing.
    ASSERT_EQ(fixes.size(), 1u + 2 + 112 + 1);
    EXPECT_FALSE(fixes[0].valid);
    EXPECT_FALSE(fixes[2].valid);
    EXPECT_EQ(fixes[2].lat, 47.0);
    EXPECT_TRUE(fixes[3].valid);
    EXPECT_NEAR(fixes[10].course, 0.0, 1e-9);
    EXPECT_NEAR(fixes[10].metresPerSecond, 0.99, 0.01);
    EXPECT_NEAR(fixes[114].lat, 47.001, 1e-12);
    EXPECT_FALSE(fixes[114].valid);
    EXPECT_FALSE(fixes[115].valid);

    const std::string nmea = walkToNmea(fixes, options, "attribution");
    EXPECT_EQ(nmea.rfind("# attribution\r\n", 0), 0u);
    int rmc = 0, gsv = 0;
    size_t at = 0;
    while ((at = nmea.find('$', at)) != std::string::npos) {
        size_t star = nmea.find('*', at);
        uint8_t sum = 0;
        for (size_t k = at + 1; k < star; ++k) sum ^= static_cast<uint8_t>(nmea[k]);
        EXPECT_EQ(std::stoi(nmea.substr(star + 1, 2), nullptr, 16), sum) << nmea.substr(at, star - at);
        rmc += nmea.compare(at, 6, "$GPRMC") == 0;
        gsv += nmea.compare(at, 6, "$GPGSV") == 0;
        ++at;
    }
    EXPECT_EQ(rmc, static_cast<int>(fixes.size()));
    EXPECT_EQ(gsv, 2 * rmc);
    EXPECT_NE(nmea.find("$GPRMC,010003.00,A,4700.00"), std::string::npos);
    EXPECT_NE(nmea.find("$GPRMC,010000.00,V,,,,,,,150624,,,N*"), std::string::npos);

    for (const char* bad : {"to 47 -122\n", "start 47\n", "start 47 -122\nwalk 3\n", "start 47 -122\nstand -1\n",
                            "start 95 0\n", ""})
        EXPECT_FALSE(walkParse(bad, &walk, &error)) << bad;
}

TEST(CourseWalk, ReplayedWalkAdvancesFromHole3ToHole4) {
    TempDeviceRoot root;
    CourseDescSet set;
    writeDemoCourse(root, &set);
    std::string error;

    HoleWalkOptions timing;
    timing.standAtTee = 5;
    Walk walk;
    ASSERT_TRUE(walkAcrossHoles(set.clubs[0], 0, 3, timing, &walk, &error)) << error;
    WalkOptions options;
    const std::vector<WalkFix> fixes = walkGenerate(walk, options);
    root.writeFile("walk.nmea", walkToNmea(fixes, options, kOsmAttribution));

    GpsGlobalsGuard guard(50.0);
    GpsFixHandshake::produced = GpsFixHandshake::consumed = 0;
    theGpsHooks.readCompass = GpsFixHandshake::beforeStore;
    hostSetSetting("SERIAL_COM7", ("capture:" + root.hostPath("walk.nmea")).c_str());

    CCourseSession session(kCourseRoot);
    ASSERT_EQ(session.LoadClub(7), 1);
    // The walk starts inside the club's area, as the search by position needs.
    EXPECT_EQ(session.SearchByPosition(walk.startLat, walk.startLon), 1);
    ASSERT_EQ(session.GetSearchResults().GetCount(), 1);
    ASSERT_EQ(session.SelectHole(0, 3), 1);
    session.SetAutoAdvance(true);
    const CHole* hole4 = session.GetClub()->GetCourse(0)->GetHole(4);
    const CLatLon tee4 = hole4->GetEntrance(0)->GetPos();

    auto receiver = std::make_unique<CGpsReceiver>();
    // Until its reader runs, a receiver answers waits as a stopped one does.
    for (int i = 0; i < 5000 && !receiver->IsRunning(); ++i) hostSleep(1);
    uint32_t sequence = 0;
    GpsFix fix;
    int validFixes = 0, nearGreenAt = -1, advancedAt = -1;
    double advanceDistance = -1;
    while (sequence < fixes.size() && receiver->WaitNextFixTimeout(0, &fix, &sequence, 10000) == 1) {
        if (fix.valid) {
            ++validFixes;
            session.UpdatePositionLatLon(fix.latitude, fix.longitude);
            if (nearGreenAt < 0 && session.IsNearGreen()) nearGreenAt = static_cast<int>(sequence);
            if (advancedAt < 0 && session.GetHoleIndex() == 4) {
                advancedAt = static_cast<int>(sequence);
                advanceDistance = crsDistance(fix.latitude, fix.longitude, tee4.Lat(), tee4.Lon());
                EXPECT_EQ(session.GetHoleChange().GetFlag(), 1u);
                EXPECT_EQ(session.GetHoleChange().GetHole(), 4);
            }
        }
        GpsFixHandshake::took(sequence);
    }
    receiver.reset();
    EXPECT_EQ(sequence, fixes.size());
    EXPECT_LT(validFixes, static_cast<int>(fixes.size()));  // the walk's gaps
    ASSERT_GT(nearGreenAt, 0);
    ASSERT_GT(advancedAt, nearGreenAt);
    EXPECT_EQ(session.GetCourseIndex(), 0);
    EXPECT_EQ(session.GetHoleIndex(), 4);
    EXPECT_FALSE(session.IsNearGreen());
    EXPECT_GE(advanceDistance, 1.0);
    EXPECT_LT(advanceDistance, 30.0);
}

// The demo's walk plays the whole course: from hole 1's tee the automatic
// change takes the session through every hole in order, each while the
// walker stands at its tee, and every stop (tee, shot, green) lies on its
// hole's drawing, where the round screen records and shows distances.
TEST(CourseWalk, TheRoundWalkPlaysEveryHoleInOrder) {
    TempDeviceRoot root;
    CourseDescSet set;
    writeDemoCourse(root, &set);
    std::string error;
    CCourseSession session(kCourseRoot);
    ASSERT_EQ(session.LoadClub(7), 1);

    const std::vector<RoundStop> stops = walkRoundStops(set.clubs[0], &error);
    ASSERT_EQ(stops.size(), 18u + 18u + 17u) << "a tee and a green per hole, a shot per par 4, two per par 5";
    for (const RoundStop& s : stops) {
        SCOPED_TRACE("course " + std::to_string(s.course) + " hole " + std::to_string(s.hole));
        double u = 0, v = 0;
        session.GetClub()->GetCourse(s.course)->GetHole(s.hole)->GetFrame().GeoToFrame(s.lat, s.lon, &u, &v);
        EXPECT_TRUE(u >= 0.1 && u <= 0.9 && v >= 0.0 && v <= 1.0) << u << " " << v;
    }

    RoundWalkOptions timing;
    Walk walk;
    ASSERT_TRUE(walkRound(set.clubs[0], timing, &walk, &error)) << error;
    const std::vector<WalkFix> fixes = walkGenerate(walk, WalkOptions{});
    ASSERT_EQ(session.SelectHole(0, 1), 1);
    session.SetAutoAdvance(true);
    std::vector<std::pair<int, int>> played = {{0, 1}};
    int firstFix = -1;
    for (const WalkFix& f : fixes) {
        if (!f.valid) continue;
        if (firstFix < 0) firstFix = f.second;
        session.UpdatePositionLatLon(f.lat, f.lon);
        const std::pair<int, int> now{session.GetCourseIndex(), session.GetHoleIndex()};
        if (now == played.back()) continue;
        played.push_back(now);
        // The change comes on the way to the new hole's tee, not on the old green.
        const CLatLon tee = session.GetCurrentHole()->GetEntrance(0)->GetPos();
        EXPECT_LT(crsDistance(f.lat, f.lon, tee.Lat(), tee.Lon()), 30.0);
    }
    std::vector<std::pair<int, int>> expected;
    for (int c = 0; c < 2; ++c)
        for (int h = 1; h <= 9; ++h) expected.push_back({c, h});
    EXPECT_EQ(played, expected);
    // A person has two minutes at the first tee to start the round on the device.
    EXPECT_EQ(fixes[static_cast<size_t>(firstFix) + 100].lat, walk.startLat);
    // One fix a second at walking pace: the round lasts about two hours.
    EXPECT_GT(fixes.size(), 3u * 1800);
    EXPECT_LT(fixes.size(), 5u * 1800);
    for (size_t k = 1; k < fixes.size(); ++k)
        ASSERT_LT(crsDistance(fixes[k - 1].lat, fixes[k - 1].lon, fixes[k].lat, fixes[k].lon), 1.5) << k;
}

}  // namespace
