// The golf program as its own process, ended by a long right key while the
// settings page is open: the page's changes reach the file on the way out,
// with the settings object still there to take them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/ui/storage/store_record.h"
#include "golf/app/records/golf_settings.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/string_arc_writer.h"

namespace {

// "\System" with the pictures whose sizes place what the script taps: the
// menu items (80 x 77), the title and page buttons (80 x 60) and the
// settings list (240 x 240).
void writeProgramFolder(TempDeviceRoot& root) {
    std::vector<BitmapArcSet> sets = {
        {"BOOT565", {toolSolidImage(UI_IMAGE_RGB565, 240, 400, 0x001F)}},
        {"LOGO565", {toolSolidImage(UI_IMAGE_RGB565, 240, 400, 0xF800)}},
        {"LOGO4444", {toolSolidImage(UI_IMAGE_ARGB4444, 240, 400, 0x07E0)}},
        {"MENU565", std::vector<BitmapArcImage>(120, toolSolidImage(UI_IMAGE_RGB565, 4, 4, 0))},
        {"MENU4444", std::vector<BitmapArcImage>(200, toolSolidImage(UI_IMAGE_ARGB4444, 4, 4, 0))},
        {"COMMON4444", {toolSolidImage(UI_IMAGE_ARGB4444, 4, 4, 0)}},
    };
    std::vector<BitmapArcImage>& menu = sets[3].images;
    for (int i = 24; i <= 47; ++i) menu[i] = toolSolidImage(UI_IMAGE_RGB565, 80, 77, 0x7BEF);
    for (int i : {48, 49, 52, 53, 70, 71}) menu[i] = toolSolidImage(UI_IMAGE_RGB565, 80, 60, 0x7BEF);
    menu[11] = toolSolidImage(UI_IMAGE_RGB565, 240, 240, 0x2104);
    std::string error;
    ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("System/bitmap.arc"), sets, &error)) << error;
    StringArcLanguage language;
    for (auto& group : language.groups) group = std::vector<std::string>(130, "text");
    ASSERT_TRUE(toolWriteStringArchive(root.hostPath("System/string.arc"), {language}, STORE_ARC_GOLF));
}

TEST(GolfSettingsProcess, ALongRightKeyWithTheSettingsOpenSavesTheirChanges) {
    TempDeviceRoot root;
    writeProgramFolder(root);
    const std::string input = root.hostPath("input.txt");
    // The settings file is made early in the start; the menu follows within
    // moments, well inside the wait. The backlight may have gone out by then
    // (five seconds), and the first tap after that only wakes the device:
    // the first tap lands on the menu item that does nothing.
    std::string script = "until " + root.hostPath("System/golfcfg.ext") + " 60000\nwait 4000\n";
    script += "tap 120 330\nwait 300\n";
    script += "tap 200 170\nwait 500\n";  // main menu item 5: the settings page
    script += "tap 120 189\nwait 500\n";  // its third row: the distance unit
    script += "tap 120 130\nwait 500\n";  // metres
    for (int i = 0; i < 10; ++i) script += "key R press 1600\nwait 200\n";
    std::ofstream(input) << script;
    const std::string command = "env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT -u TQ_CLOCK_SPEED TQ_HEADLESS=1 "
                                "TQ_PLATFORM=device TQ_ROOT='" +
                                root.path() + "' TQ_INPUT='" + input + "' '" TQ_BRISQUAL "'";
    const ProcessRun r = runProcess(command);
    const int status = r.status;
    const std::string& said = r.said;
    // A sanitizer finding ends the process with another code.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << said;

    CRecordStore store;
    ASSERT_EQ(store.Open("\\System\\golfcfg.ext"), 1);
    CGolfSettings saved;
    uint8_t block[GOLF_BLOCK_SIZE];
    ASSERT_EQ(golfReadBlock(&store, 0, block, GOLF_SETTINGS_VERSION_MAJOR, GOLF_SETTINGS_VERSION_MINOR), 1);
    saved.Unpack(block);
    EXPECT_EQ(saved.options_.distanceUnit, 1) << said;
    EXPECT_EQ(saved.options_.weightKg, 60u) << "the rest as it was";
}

}  // namespace
