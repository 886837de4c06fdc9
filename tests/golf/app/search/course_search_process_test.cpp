// The golf program as its own process, headless, driven by an input script
// from the main menu's course search through the area search to the
// start-hole list and the first hole of a round.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golf/app/records/golf_settings.h"
#include "host/host_png.h"
#include "tests/golf/app/golf_process_fixture.h"
#include "tests/golf/app/search/search_fixture.h"

TEST(CourseSearchProcess, FromTheMainMenuThroughTheAreaSearchToTheFirstHole) {
    TempDeviceRoot root;
    writeGolfDeviceFolder(root);
    std::string error;
    ASSERT_TRUE(courseWriteSet(searchCourseSet(), root.hostPath("Storage Card/data/"), &error)) << error;
    const std::string start = root.hostPath("start.png"), round = root.hostPath("round.png");
    std::string script = "wait 3000\n" + golfScriptToStartHoles();
    script += "shot " + start + "\n";
    script += golfTapListRow(0, 43);  // 10H
    script += "wait 1000\nshot " + round + "\n";
    for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 300\n";
    const ProcessRun r = golfRunScript(root, script);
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
    ASSERT_EQ(gw * (gh + 32), w * h);
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), pixels.begin() + 32 * w)) << "start-hole list differs";
    // The round screen is in front: the picture has changed.
    std::vector<uint16_t> roundPixels;
    ASSERT_TRUE(hostReadPngRgb565(round, &roundPixels, &w, &h)) << r.said;
    EXPECT_NE(roundPixels, pixels);
}
