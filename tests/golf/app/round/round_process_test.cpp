// The golf program as its own process, headless, with the demo's round
// replayed as its GPS: the GPS search finds the demo course, a round starts
// at hole 1, the walk takes it to hole 2 by the automatic hole change, a
// long left key records a shot there, and the round menu opens the score
// card.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ui/draw/surface.h"
#include "golf/app/records/score_card_store.h"
#include "golf/course/course_object.h"
#include "host/host_png.h"
#include "tests/golf/app/golf_process_fixture.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/osm_golf.h"
#include "tools/walk_writer.h"

namespace {

// The share of the golf screen area (below the status bar) that shows a
// picture drawn at its top-left corner.
double shareShowing(const std::vector<uint16_t>& shot, const DevicePicture& picture) {
    int same = 0, all = 0;
    for (int y = 0; y < picture.height && 32 + y < 400; ++y)
        for (int x = 0; x < picture.width && x < 240; ++x) {
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            const uint16_t s = shot[static_cast<size_t>(32 + y) * 240 + x];
            same += std::abs(uiRed8(s) - p[0]) <= 8 && std::abs(uiGreen8(s) - p[1]) <= 8 &&
                    std::abs(uiBlue8(s) - p[2]) <= 8;
            ++all;
        }
    return all ? static_cast<double>(same) / all : 0;
}

}  // namespace

TEST(RoundProcess, TheDemoRoundGoesFromHole1ToHole2AndKeepsTheCard) {
    TempDeviceRoot root;
    DeviceArchives archives;
    writeGolfProgramFolder(root, &archives);
    CourseDescSet set;
    std::string error;
    OsmGolfOptions osm;
    osm.clubId = 7;
    osm.name = "Allenmore";
    ASSERT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", osm, &set, &error)) << error;
    ASSERT_TRUE(courseWriteSet(set, root.hostPath("Storage Card/data/"), &error)) << error;

    // The demo's round, with a long stand at every tee after the first, so
    // the script finds the player on hole 2 whatever the start-up costs.
    RoundWalkOptions timing;
    timing.standAtFirstTee = 120;
    timing.standAtTee = 600;
    Walk walk;
    ASSERT_TRUE(walkRound(set.clubs[0], timing, &walk, &error)) << error;
    WalkOptions pace;
    const std::vector<WalkFix> fixes = walkGenerate(walk, pace);
    root.writeFile("walk.nmea", walkToNmea(fixes, pace, kOsmAttribution));
    // The second the walk, from hole 1's green, comes within 25 m of hole 2's tee.
    const CourseDescEntrance& tee2 = set.clubs[0].courses[0].holes[1].entrances[0];
    const std::vector<RoundStop> stops = walkRoundStops(set.clubs[0], &error);
    const auto green1 =
        std::find_if(stops.begin(), stops.end(), [](const RoundStop& s) { return s.kind == RoundStop::kGreen; });
    ASSERT_NE(green1, stops.end());
    int onGreen1 = -1, atTee2 = -1;
    for (const WalkFix& f : fixes) {
        if (onGreen1 < 0 && crsDistance(f.lat, f.lon, green1->lat, green1->lon) < 1) onGreen1 = f.second;
        if (onGreen1 >= 0 && atTee2 < 0 && crsDistance(f.lat, f.lon, tee2.lat, tee2.lon) < 25) atTee2 = f.second;
    }
    ASSERT_GT(atTee2, 0);

    const std::string round = root.hostPath("round.png"), card = root.hostPath("card.png");
    // Every wait after which the display has slept begins with a tap that
    // only wakes it.
    const std::string wake = "tap 120 200\nwait 400\n";
    std::string script = "wait 15000\n" + wake;
    int elapsed = 15400;
    script += golfTapAt(120, 32 + 15 + 77 + 7 + 38);  // main menu item 4: the GPS search, which finds the club
    // The replay's first valid fix comes eight seconds after the receiver's
    // first read, and the result list after it: some 20 s of device time on
    // a machine slowed by the sanitizers at this clock speed.
    script += "wait 45000\n" + wake;
    script += golfTapListRow(0, 45);  // the search result
    script += golfTapListRow(0, 44);  // its first course
    script += golfTapListRow(0, 45);  // 1H
    elapsed += 600 + 45000 + 400 + 3 * 600;
    script += "wait " + std::to_string((atTee2 + 60) * 1000 - elapsed) + "\n";
    script += "key L press 1800\nwait 1500\nshot " + round + "\n";
    script += golfTapAt(40, 370);        // the left title button: the round menu
    script += golfTapAt(165 + 35, 75);   // its item 2: the score card
    script += "wait 1000\nshot " + card + "\n";
    for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 300\n";
    std::ofstream(root.hostPath("input.txt")) << script;

    const ProcessRun r = runProcess("env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT TQ_CLOCK_SPEED=15 TQ_HEADLESS=1 "
                                    "TQ_PLATFORM=device TQ_ROOT='" + root.path() + "' TQ_INPUT='" +
                                    root.hostPath("input.txt") + "' TQ_SERIAL_COM2='capture:" +
                                    root.hostPath("walk.nmea") + "' '" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;

    // The card the round screen saved after the shot, read back as the program reads it.
    CScoreCardStore reader;
    ASSERT_EQ(reader.OpenForDate(theSaveFolder, 24, 6, 15, "Allenmore"), 1) << r.said;
    RoundRecord record;
    reader.GetRecord(&record);
    reader.Close();
    const RoundCourseBlock& block = record.blocks[record.blockIndex];
    EXPECT_EQ(block.courseIndex, 0);
    EXPECT_EQ(block.lastHole, 2) << "the automatic change took the round to hole 2";
    EXPECT_GT(block.shots[1][0].latitude, 1.0) << "a shot on hole 2";
    EXPECT_LT(crsDistance(block.shots[1][0].latitude, block.shots[1][0].longitude, tee2.lat, tee2.lon), 10.0);
    EXPECT_LT(block.shots[0][0].latitude, 1.0) << "none on hole 1";

    std::vector<uint16_t> roundPixels, cardPixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hostReadPngRgb565(round, &roundPixels, &w, &h));
    ASSERT_TRUE(hostReadPngRgb565(card, &cardPixels, &w, &h));
    ASSERT_EQ(w * h, 240 * 400);
    const auto background =
        std::find_if(archives.pictures.begin(), archives.pictures.end(), [](const DevicePicture& p) {
            return p.archive == "golf" && p.set == "MENU565" && p.number == 21;
        });
    ASSERT_NE(background, archives.pictures.end());
    // The card's table covers much of its background; the round shows none of it.
    EXPECT_GT(shareShowing(cardPixels, *background), 0.3) << "the score card screen is in front";
    EXPECT_LT(shareShowing(roundPixels, *background), 0.1) << shareShowing(roundPixels, *background);
}
