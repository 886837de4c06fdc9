// The golf program as its own process, headless, over a small device root:
// its start pictures, a second start, the wait for the cycling program, the
// long right key that ends it with the device switched off, the GPS
// watchdog, and a start by Kestrum.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/draw/image_archive.h"
#include "host/host_clock.h"
#include "host/host_png.h"
#include "host/host_process.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/string_arc_writer.h"

namespace {

constexpr uint16_t kBootColour = 0x001F;
constexpr uint16_t kLogoColour = 0xF800;

// The program folder "\System" with both archives: the start pictures in
// plain colours and placeholders for the sets the program opens.
void writeProgramFolder(TempDeviceRoot& root) {
    std::vector<BitmapArcSet> sets = {
        {"BOOT565", {toolSolidImage(UI_IMAGE_RGB565, 240, 400, kBootColour)}},
        {"LOGO565", {toolSolidImage(UI_IMAGE_RGB565, 240, 400, kLogoColour)}},
        {"LOGO4444", {toolSolidImage(UI_IMAGE_ARGB4444, 240, 400, 0x07E0)}},
        {"MENU565", std::vector<BitmapArcImage>(90, toolSolidImage(UI_IMAGE_RGB565, 4, 4, 0))},
        {"MENU4444", std::vector<BitmapArcImage>(200, toolSolidImage(UI_IMAGE_ARGB4444, 4, 4, 0))},
        {"COMMON4444", {toolSolidImage(UI_IMAGE_ARGB4444, 4, 4, 0)}},
    };
    sets[3].images[48] = toolSolidImage(UI_IMAGE_RGB565, 80, 60, 0x7BEF);
    std::string error;
    ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("System/bitmap.arc"), sets, &error)) << error;
    StringArcLanguage language;
    for (auto& group : language.groups) group = {"-", "text"};
    ASSERT_TRUE(toolWriteStringArchive(root.hostPath("System/string.arc"), {language}, STORE_ARC_GOLF));
}

std::string powerLog(TempDeviceRoot& root) {
    std::ifstream in(root.hostPath("hardware/power.log"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Long presses of the right key, again and again: the ones that come
// before the program takes input are dropped, the first one after ends it.
std::string longRightPresses() {
    std::string script;
    for (int i = 0; i < 40; ++i) script += "key R press 1600\nwait 200\n";
    return script;
}

class BrisqualProcess : public ::testing::Test {
protected:
    void SetUp() override { writeProgramFolder(root); }
    std::string env(const std::string& script) {
        std::string input = root.hostPath("input.txt");
        std::ofstream(input) << script;
        return "env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT -u TQ_CLOCK_SPEED TQ_HEADLESS=1 TQ_PLATFORM=device TQ_ROOT='" +
               root.path() + "' TQ_INPUT='" + input + "' ";
    }
    TempDeviceRoot root;
};

TEST_F(BrisqualProcess, ASecondStartOnlyBringsTheRunningProgramForward) {
    ASSERT_TRUE(hostClaimWindowClass("Pelharen"));
    ProcessRun r = runProcess(env("") + "'" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;
    EXPECT_TRUE(hostTakeFrontRequest("Pelharen"));
    EXPECT_FALSE(root.exists("System/golfcfg.ext")) << "nothing built";
    EXPECT_EQ(powerLog(root), "");
    hostReleaseWindowClass("Pelharen");
}

TEST_F(BrisqualProcess, WithoutAProgramFolderItSaysCheckStorageCard) {
    ::unlink(root.hostPath("System/string.arc").c_str());
    ProcessRun r = runProcess(env("") + "'" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.said;
    EXPECT_NE(r.said.find("ORVGOLF: check storage card"), std::string::npos) << r.said;
    EXPECT_EQ(powerLog(root), "");
}

// While the cycling program's window exists the start picture stays and
// nothing is built; then the program runs, and a long right key ends it
// with the device switched off.
TEST_F(BrisqualProcess, WaitsForTheCyclingProgramThenRunsUntilALongRightKey) {
    struct Case {
        const char* parameter;
        uint16_t colour;
    } cases[] = {{"", kBootColour}, {"RELOAD", kLogoColour}, {"reload", kBootColour}};
    for (const Case& c : cases) {
        TempDeviceRoot own;
        writeProgramFolder(own);
        const std::string shot = own.hostPath("start.png");
        std::string input = own.hostPath("input.txt");
        std::ofstream(input) << "wait 100\nshot " << shot << "\n" << longRightPresses();
        ASSERT_TRUE(hostClaimWindowClass("Pelharen_s"));
        ProcessRun r;
        std::thread program([&] {
            r = runProcess("env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT -u TQ_CLOCK_SPEED TQ_HEADLESS=1 TQ_ROOT='" +
                    own.path() + "' TQ_INPUT='" + input + "' '" TQ_BRISQUAL "' " + c.parameter);
        });
        // The picture is read once the program has written it whole.
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        bool read = false;
        for (int i = 0; i < 3000 && !(read = hostReadPngRgb565(shot, &px, &w, &h)); ++i) hostSleep(10);
        EXPECT_TRUE(read) << c.parameter;
        if (w == 240 && h == 400) {
            EXPECT_EQ(px[0], c.colour) << c.parameter;
            EXPECT_EQ(px[200 * 240 + 120], c.colour) << c.parameter;
        } else {
            ADD_FAILURE() << c.parameter << ": " << w << " x " << h;
        }
        EXPECT_FALSE(own.exists("System/golfcfg.ext")) << c.parameter << ": built while the cycling program runs";
        hostReleaseWindowClass("Pelharen_s");
        program.join();
        EXPECT_TRUE(WIFEXITED(r.status)) << r.said;
        EXPECT_TRUE(own.exists("System/golfcfg.ext")) << c.parameter;
        EXPECT_NE(powerLog(own).find("power-off"), std::string::npos) << c.parameter << r.said;
        EXPECT_NE(r.said.find("device: switched off"), std::string::npos) << r.said;
    }
}

// No GPS port: sixty seconds (of a sped-up clock) after the start the
// watchdog reports the stopped reader and ends the program, without
// switching the device off.
TEST_F(BrisqualProcess, WithoutAGpsPortTheWatchdogEndsTheProgram) {
    ProcessRun r = runProcess(env("") + "TQ_CLOCK_SPEED=100 '" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;
    EXPECT_NE(r.said.find("ORVGOLF: invalid GPS configuration"), std::string::npos) << r.said;
    EXPECT_EQ(powerLog(root).find("power-off"), std::string::npos) << powerLog(root);
}

// On the emulator no battery driver is open: the root screen's power worker
// must not take the library's empty answer for an empty battery. A minute of
// a sped-up clock with the walk on the emulator's GPS port passes, the
// picture taken then proves the process alive (a power-off ends it), and
// only the long right key ends it.
TEST_F(BrisqualProcess, OnTheEmulatorItRunsAMinuteWithoutPowerOff) {
    const std::string shot = root.hostPath("minute.png");
    std::string command = env("wait 60000\nshot " + shot + "\n" + longRightPresses());
    command.replace(command.find("TQ_PLATFORM=device"), 18, "TQ_PLATFORM=emulator");
    // The tests run from the tests folder.
    const std::string walk = std::filesystem::current_path().string() + "/data/captures/gps/ublox-lea-5h.log";
    ProcessRun r = runProcess(command + "TQ_CLOCK_SPEED=20 TQ_SERIAL_COM7='capture:" + walk + "' '" TQ_BRISQUAL "'");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;
    EXPECT_TRUE(root.exists("minute.png")) << r.said;
    EXPECT_EQ(r.said.find("invalid GPS configuration"), std::string::npos) << r.said;
    EXPECT_TRUE(root.exists("System/golfcfg.ext"));
}

TEST_F(BrisqualProcess, KestrumStartsIt) {
    ASSERT_EQ(::symlink(TQ_BRISQUAL, root.hostPath("System/BRISQUAL.exe").c_str()), 0);
    ProcessRun r = runProcess(env(longRightPresses()) + "'" TQ_KESTRUM "'");
    EXPECT_TRUE(WIFEXITED(r.status)) << r.said;
    // Kestrum has ended; the golf program runs on until its long right key.
    for (int i = 0; i < 6000 && powerLog(root).find("power-off") == std::string::npos; ++i) hostSleep(10);
    EXPECT_NE(powerLog(root).find("power-off"), std::string::npos);
    EXPECT_TRUE(root.exists("System/golfcfg.ext"));
}

}  // namespace
