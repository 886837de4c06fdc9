// The golf program as its own process: every item of the main menu, the
// data menu and the round menu, tapped in turn. A screen of its own opens
// and its back button brings the menu back as it was; an item left without
// its screen fails here. The compass is also walked through its calibration.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/host_png.h"
#include "tests/golf/app/golf_process_fixture.h"
#include "tools/course_writer.h"
#include "tools/osm_golf.h"
#include "tools/walk_writer.h"

namespace {

// What a tap on an item does.
enum class ItemTap {
    Opens,        // a screen or box of its own; the back point returns
    Nothing,      // nothing at all
    Changes,      // its own screen shows the change; nothing to go back to
    Arms,         // the next tap (the back step) on its own screen acts
    Leaves,       // the menu's screen closes and the one below shows: the walk's last item
    HandsOver,    // the cycling program starts and this one ends: the walk's last item
    EndsProgram,  // the program ends with the device switched off: the walk's last item
};
struct MenuItem {
    const char* name;
    int x, y;
    ItemTap tap;
    std::string back = golfTapAt(200, 370);  // the title bar's back button
};
struct MenuWalk {
    const char* name;
    std::string reach;  // from the main menu to the menu
    std::string open;   // what shows the menu before each item (the round menu)
    bool onTheTee;      // the receiver stands on the third tee of the mapped course
    std::vector<MenuItem> items;
};
void PrintTo(const MenuWalk& walk, std::ostream* out) { *out << walk.name; }

// Main menu item i: three columns of 80 x 77 from y 32 + 15, 7 apart.
int itemX(int i) { return (i % 3) * 80 + 40; }
int itemY(int i) { return 32 + 15 + (i / 3) * 84 + 38; }
MenuItem mainItem(const char* name, int i, ItemTap tap) { return {name, itemX(i), itemY(i), tap}; }
// A row of the golf lists (43 high below a 36-pixel title).
int rowY(int row) { return 32 + 36 + row * 43 + 21; }
// Round menu item i: rows of 3, 3 and 2 buttons of 70 x 56, 35 and then
// 25 pixels apart.
int roundX(int i) { return 5 + (i % 3) * 80 + 35; }
int roundY(int i) { return 32 + 15 + (i / 3) * 91 - (i / 6) * 10 + 28; }
// The golf message box's lower answer: the 236 x 200 frame sits 16 above the
// middle of the 368 pixels below the status bar, its lower button 36 high
// and 20 above the frame's foot.
constexpr int kBoxTop = 32 + (368 - 200) / 2 - 16;
const std::string kNo = golfTapAt(120, kBoxTop + 200 - 20 - 36 / 2);
// The hole overview closes from its side menu.
const std::string kOverviewClose = golfTapAt(40, 370) + golfTapAt(40, 166);

// The first tap after a pause of more than the backlight's five seconds
// only wakes the display: the walks tap the main menu's empty item first.
const std::string kWake = golfTapAt(itemX(10), itemY(10));
// The GPS search finds the mapped club under the receiver; the club, its
// first course and the third hole start the round.
const std::string kToRound = golfTapAt(itemX(4), itemY(4)) + "wait 11000\n" + golfTapAt(120, 50) +
                             golfTapAt(100, rowY(0)) + golfTapAt(100, rowY(0)) + golfTapAt(100, rowY(2)) +
                             "wait 1500\n";

const std::vector<MenuWalk>& menuWalks() {
    static const std::vector<MenuWalk> walks = {
        {"MainMenu", "", "", false,
         {mainItem("satellites", 0, ItemTap::Opens), mainItem("data", 1, ItemTap::Opens),
          mainItem("shot maps", 2, ItemTap::Opens), mainItem("score cards", 3, ItemTap::Opens),
          mainItem("course search", 4, ItemTap::Opens), mainItem("settings", 5, ItemTap::Opens),
          mainItem("compass", 6, ItemTap::Opens), mainItem("pedometer", 7, ItemTap::Opens),
          mainItem("distance", 8, ItemTap::Opens), mainItem("the empty item", 10, ItemTap::Nothing),
          mainItem("quit", 11, ItemTap::EndsProgram)}},
        {"MainMenuHandOver", "", "", false, {mainItem("cycling program", 9, ItemTap::HandsOver)}},
        {"DataMenu", golfTapAt(itemX(1), itemY(1)), "", false,
         {{"score data", 100, rowY(0), ItemTap::Opens},
          {"clear history", 100, rowY(1), ItemTap::Opens, kNo}}},
        {"ScoreData", golfTapAt(itemX(1), itemY(1)) + golfTapAt(100, rowY(0)), "", false,
         {{"score export", 100, rowY(0), ItemTap::Opens}}},
        // The items that change the round come last.
        {"RoundMenu", kToRound, "tap 40 370\nwait 500\n", true,
         {{"cross-hair measure", roundX(0), roundY(0), ItemTap::Opens},
          {"score card", roundX(2), roundY(2), ItemTap::Opens},
          {"hole overview", roundX(3), roundY(3), ItemTap::Opens, kOverviewClose},
          {"end round", roundX(6), roundY(6), ItemTap::Opens, kNo},
          {"compass calibration", roundX(7), roundY(7), ItemTap::Opens},
          {"tap a shot", roundX(4), roundY(4), ItemTap::Arms, golfTapAt(120, 200)},
          {"measure from here", roundX(1), roundY(1), ItemTap::Changes},
          {"close", roundX(5), roundY(5), ItemTap::Leaves}}},
    };
    return walks;
}

// The mapped course of the demo, converted once.
const CourseDescSet& mappedCourse() {
    static const CourseDescSet set = [] {
        CourseDescSet converted;
        std::string error;
        OsmGolfOptions options;
        options.clubId = 7;
        EXPECT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &converted, &error))
            << error;
        return converted;
    }();
    return set;
}

class GolfProcessWalk : public ::testing::Test {
protected:
    std::vector<uint16_t> pixels(const std::string& name) {
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(hostReadPngRgb565(root.hostPath(name), &px, &w, &h)) << name;
        return px;
    }
    std::string powerLog() { return root.exists("hardware/power.log") ? root.readFile("hardware/power.log") : ""; }
    TempDeviceRoot root;
};
class GolfMenus : public GolfProcessWalk, public ::testing::WithParamInterface<MenuWalk> {};

// Below the status bar, whose clock and counters run on their own.
bool sameScreen(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    constexpr size_t kBar = 32 * 240;
    return a.size() == b.size() && a.size() > kBar && std::equal(a.begin() + kBar, a.end(), b.begin() + kBar);
}
// A picture of its own: the screen below the status bar is not one flat colour.
bool drawsItsOwn(const std::vector<uint16_t>& px) {
    std::map<uint16_t, int> colours;
    for (size_t i = 32 * 240; i < px.size(); ++i) ++colours[px[i]];
    int most = 0;
    for (const auto& c : colours) most = std::max(most, c.second);
    return static_cast<int>(px.size()) - 32 * 240 - most > 2000;
}

TEST_P(GolfMenus, EveryItemDoesItsDutyAndComesBack) {
    const MenuWalk& walk = GetParam();
    writeGolfProgramFolder(root);
    std::string error;
    ASSERT_TRUE(courseWriteSet(mappedCourse(), root.hostPath("Storage Card/data/"), &error)) << error;
    // The cycling program on the card, as a script that says it ran.
    root.writeFile("sd card/trevano_s.exe", "#!/bin/sh\necho ran >> \"$TQ_ROOT/cycling-ran.txt\"\n");
    std::filesystem::permissions(root.hostPath("sd card/trevano_s.exe"), std::filesystem::perms::owner_all);
    std::string environment;
    if (walk.onTheTee) {
        HoleWalkOptions timing;
        timing.standAtTee = 900;  // longer than the walk
        Walk steps;
        ASSERT_TRUE(walkAcrossHoles(mappedCourse().clubs[0], 0, 3, timing, &steps, &error)) << error;
        WalkOptions options;
        root.writeFile("tee.nmea", walkToNmea(walkGenerate(steps, options), options, kOsmAttribution));
        environment = "TQ_SERIAL_COM2_BRISQUAL='capture:" + root.hostPath("tee.nmea") + "'";
    }

    std::string script = "wait 3000\n" + kWake + walk.reach + "shot " + root.hostPath("menu.png") + "\n";
    bool ends = false;
    for (size_t i = 0; i < walk.items.size() && !ends; ++i) {
        const MenuItem& item = walk.items[i];
        const std::string n = std::to_string(i);
        script += walk.open + golfTapAt(item.x, item.y) + "wait 400\n";
        ends = item.tap == ItemTap::HandsOver || item.tap == ItemTap::EndsProgram;
        if (ends) break;
        script += "shot " + root.hostPath("open-" + n + ".png") + "\n";
        if (item.tap == ItemTap::Opens || item.tap == ItemTap::Arms) script += item.back + "wait 400\n";
        script += "shot " + root.hostPath("back-" + n + ".png") + "\n";
    }
    if (!ends)
        for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 300\n";
    const ProcessRun r = golfRunScript(root, script, environment);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;

    const std::vector<uint16_t> menu = pixels("menu.png");
    ASSERT_EQ(menu.size(), 240u * 400u) << r.said;
    for (size_t i = 0; i < walk.items.size(); ++i) {
        const MenuItem& item = walk.items[i];
        SCOPED_TRACE(item.name);
        if (item.tap == ItemTap::HandsOver) {
            for (int k = 0; k < 300 && !root.exists("cycling-ran.txt"); ++k) hostSleep(10);
            EXPECT_TRUE(root.exists("cycling-ran.txt")) << r.said;
            EXPECT_EQ(powerLog().find("power-off"), std::string::npos) << "no power-off after a hand-over";
            break;
        }
        if (item.tap == ItemTap::EndsProgram) {
            EXPECT_NE(powerLog().find("power-off"), std::string::npos) << r.said;
            break;
        }
        const std::vector<uint16_t> opened = pixels("open-" + std::to_string(i) + ".png");
        const std::vector<uint16_t> back = pixels("back-" + std::to_string(i) + ".png");
        switch (item.tap) {
            case ItemTap::Nothing:
                EXPECT_TRUE(sameScreen(opened, menu)) << "the tap changed something";
                EXPECT_TRUE(sameScreen(back, menu));
                break;
            case ItemTap::Arms:
                EXPECT_FALSE(sameScreen(back, opened)) << "the next tap did nothing";
                EXPECT_TRUE(drawsItsOwn(back)) << "a blank page";
                break;
            default:
                EXPECT_FALSE(sameScreen(opened, menu)) << "the tap opened or changed nothing";
                EXPECT_TRUE(drawsItsOwn(opened)) << "a blank page";
                if (item.tap == ItemTap::Opens) {
                    EXPECT_TRUE(sameScreen(back, menu)) << "the way back does not return to the menu as it was";
                }
                break;
        }
    }
}

// The compass calibrated as a person does it, the calibrate button tapped
// twice in haste: one calibration, whose OK button gives the compass back
// as it was, and the compass's back button the menu.
TEST_F(GolfProcessWalk, CompassCalibratedAndLeft) {
    writeGolfProgramFolder(root);
    const std::string calibrate = "tap 120 370\n" + golfTapAt(120, 370);
    const std::string ok = golfTapAt(120, 270);
    // The ten seconds of the calibration put the display out: the first tap
    // after them lands beside the buttons.
    std::string script = "wait 3000\n" + kWake + "shot " + root.hostPath("menu.png") + "\n" +
                         golfTapAt(itemX(6), itemY(6)) + "shot " + root.hostPath("compass.png") + "\n" + calibrate +
                         ok + "wait 11000\n" + golfTapAt(120, 120) + "shot " + root.hostPath("done.png") + "\n" +
                         ok + "shot " + root.hostPath("back.png") + "\n" + golfTapAt(200, 370) + "shot " +
                         root.hostPath("left.png") + "\n";
    for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 300\n";
    const ProcessRun r = golfRunScript(root, script);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;

    const std::vector<uint16_t> menu = pixels("menu.png"), compass = pixels("compass.png");
    ASSERT_EQ(menu.size(), 240u * 400u) << r.said;
    EXPECT_FALSE(sameScreen(compass, menu));
    EXPECT_TRUE(drawsItsOwn(compass));
    const std::vector<uint16_t> done = pixels("done.png");
    EXPECT_FALSE(sameScreen(done, compass)) << "the calibration's result";
    EXPECT_TRUE(sameScreen(pixels("back.png"), compass)) << "OK does not give the compass back as it was";
    EXPECT_TRUE(sameScreen(pixels("left.png"), menu)) << "the compass's back button does not return to the menu";
}

INSTANTIATE_TEST_SUITE_P(Golf, GolfMenus, ::testing::ValuesIn(menuWalks()),
                         [](const ::testing::TestParamInfo<MenuWalk>& info) { return std::string(info.param.name); });

}  // namespace
