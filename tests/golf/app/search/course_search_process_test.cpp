// The golf program as its own process, headless, driven by an input script
// from the main menu's course search through the area search to the
// start-hole list and the first hole of a round.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golf/app/records/golf_settings.h"
#include "host/host_png.h"
#include "tests/golf/app/golf_process_fixture.h"
#include "tests/golf/app/search/search_fixture.h"

namespace {
std::string tapAt(int x, int y) { return golfTapAt(x, y); }
std::string tapListRow(int row, int rowHeight) { return golfTapListRow(row, rowHeight); }
}  // namespace

TEST(CourseSearchProcess, FromTheMainMenuThroughTheAreaSearchToTheFirstHole) {
    TempDeviceRoot root;
    writeGolfProgramFolder(root);
    std::string error;
    ASSERT_TRUE(courseWriteSet(searchCourseSet(), root.hostPath("Storage Card/data/"), &error)) << error;
    const std::string start = root.hostPath("start.png"), round = root.hostPath("round.png");
    std::string script = "wait 3000\n";
    script += tapAt(120, 32 + 15 + 77 + 7 + 38);  // main menu item 4: the GPS search, waiting without GPS
    script += tapAt(120, 32 + 218 + 20);          // other searches
    script += tapListRow(2, 43);                  // by area
    script += tapListRow(1, 43);                  // Kanto
    script += tapListRow(5, 43);                  // Tokyo
    script += tapListRow(0, 43);                  // the a row
    script += tapListRow(0, 43);                  // its first character
    script += tapListRow(1, 43);                  // the second club: Alpha
    script += tapListRow(1, 42);                  // its second course
    script += "shot " + start + "\n";
    script += tapListRow(0, 43);  // 10H
    script += "wait 1000\nshot " + round + "\n";
    for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 300\n";
    std::ofstream(root.hostPath("input.txt")) << script;

    const ProcessRun r = runProcess("env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT -u TQ_CLOCK_SPEED TQ_HEADLESS=1 "
                                    "TQ_PLATFORM=device TQ_ROOT='" + root.path() + "' TQ_INPUT='" +
                                    root.hostPath("input.txt") + "' '" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;

    // The club info screen put Alpha on the recent list.
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hostReadPngRgb565(start, &pixels, &w, &h)) << r.said;
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 400);
    {
        // Read with the program's own reader, from the file it wrote.
        CGolfFavourites favourites;
        ASSERT_EQ(favourites.Load(), 1);
        EXPECT_EQ(favourites.recent_.count, 1);
        EXPECT_EQ(favourites.recent_.ids[0], search::kAlpha);
    }
    // The start-hole list of the second nine, as the screen test draws it.
    std::vector<uint16_t> golden;
    int gw = 0, gh = 0;
    ASSERT_TRUE(hostReadPngRgb565("data/golden/golf_search_start_hole.png", &golden, &gw, &gh));
    // Below the status strip, which the screen test does not run.
    ASSERT_EQ(gw * gh, w * h);
    EXPECT_TRUE(std::equal(golden.begin() + 32 * w, golden.end(), pixels.begin() + 32 * w)) << "start-hole list differs";
    // The round screen is in front: the picture has changed.
    std::vector<uint16_t> roundPixels;
    ASSERT_TRUE(hostReadPngRgb565(round, &roundPixels, &w, &h)) << r.said;
    EXPECT_NE(roundPixels, pixels);
}
