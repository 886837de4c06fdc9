/*
 * Runs the start-up application against a temporary device root and checks which program it starts
 * and what it does to the hardware. Installed programs are shell scripts that append a tag to
 * ran.txt, so the choice is read back from that file, while hardware effects come from the host
 * call log, the saved device state and the power record. The library binding and the application
 * are global objects, so the fixture unloads the binding before and after each test. The last test
 * runs the real executable as its own process and judges it by its output and its power log.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_png.h"
#include "host/host_power.h"
#include "host/host_settings.h"
#include "startup/boot.h"
#include "tests/support/test_support.h"

namespace {

// A program file that records that it ran, under the device root.
void installProgram(TempDeviceRoot& root, const std::string& relative, const std::string& tag) {
    // The tag is appended, so a second program started by mistake would add a line and fail the
    // exact comparison. The script's own shell expands TQ_ROOT, so the started program must
    // inherit it.
    root.writeFile(relative, "#!/bin/sh\necho " + tag + " >> \"$TQ_ROOT/ran.txt\"\n");
    ::chmod(root.hostPath(relative).c_str(), 0755);
}

std::string waitForFile(TempDeviceRoot& root, const std::string& relative) {
    // Gives up after 200 rounds; a file that never appeared then reads as an empty string.
    for (int i = 0; i < 200 && !root.exists(relative); ++i) hostSleep(10);
    // The shell creates the file before echo writes to it, so a file that exists may still be
    // empty. This pause lets the text arrive.
    hostSleep(30);
    return root.readFile(relative);
}

std::string stateValue(TempDeviceRoot& root, const std::string& key) {
    std::ifstream in(root.hostPath("hardware/devices.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // The search is pinned to position 0, so the key must start the line. For "UFN1.enabled =
        // 0" the key has 12 characters and the value starts at 12 + 3 = 15. A key that is not in
        // the file gives an empty string.
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    }
    return "";
}

// The USB requests in call order: "<target> <code>" for every control call.
std::vector<std::string> usbRequests() {
    std::vector<std::string> out;
    for (const HostCall& c : hostCallLog()) {
        // Keeps calls whose target starts with one of the two USB names; the first four characters
        // then serve as the short name.
        if (c.target.rfind("UFN1", 0) != 0 && c.target.rfind("UFB1", 0) != 0) continue;
        char buf[64];
        // Control, open and close calls are listed and other kinds are skipped, so the expected
        // lists hold no lookups.
        if (c.kind == HOST_CALL_CONTROL)
            std::snprintf(buf, sizeof buf, "%s 0x%X", c.target.substr(0, 4).c_str(), c.code);
        else if (c.kind == HOST_CALL_OPEN)
            std::snprintf(buf, sizeof buf, "%s open", c.target.substr(0, 4).c_str());
        else if (c.kind == HOST_CALL_CLOSE)
            std::snprintf(buf, sizeof buf, "%s close", c.target.substr(0, 4).c_str());
        else
            continue;
        out.push_back(buf);
    }
    return out;
}

struct Boot : ::testing::Test {
    void SetUp() override {
        // Keeps a simulated power-off from ending the test process, so that its record can be read
        // afterwards.
        hostSetSetting("POWER_NO_EXIT", "1");
        hostCallLogClear();
        theDeviceApiBinding.Unload();
    }
    void TearDown() override {
        theDeviceApiBinding.Unload();
        hostSetSetting("POWER_NO_EXIT", nullptr);
        // Without this, the script of the notice test would go on driving the tests after it.
        hostSetSetting("INPUT", nullptr);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the library is
    // unloaded while the root still exists.
    TempDeviceRoot root;
};

TEST_F(Boot, PutsTheUsbFunctionIntoAKnownStateBeforeStartingAProgram) {
    // Function enabled, both volumes offered, the serial client current.
    root.writeFile("hardware/devices.txt", "UFN1.enabled = 1\nUFN1.ms_mask = 3\nUFB1.current = Serial_Class\n");
    installProgram(root, "sd card/TREVANO.exe", "card");
    // False is the result whether a program was started or the notice was shown, so the other
    // checks have to tell the two apart.
    EXPECT_FALSE(theStartupApp.InitInstance());
    EXPECT_TRUE(theDeviceApiBinding.IsBound());
    EXPECT_EQ(waitForFile(root, "ran.txt"), "card\n");
    // Stage 2 contains no 0x4 call because stage 1 has already disabled the function, and a switch
    // pauses just a function that is fully up. The bus is opened twice there, first to read the
    // client and then to change it.
    std::vector<std::string> expected = {
        // 1: storage mask cleared, function disabled
        "UFN1 open", "UFN1 0x9", "UFN1 0xA", "UFN1 0x3", "UFN1 0x4", "UFN1 close",
        // 2: mass storage made current and default (disable, switch, enable)
        "UFN1 open", "UFB1 open", "UFB1 0x22000C", "UFB1 close", "UFN1 0x3",
        "UFB1 open", "UFB1 0x220010", "UFB1 0x220018", "UFB1 close", "UFN1 close",
        // 3: checked again; it is still disabled
        "UFN1 open", "UFN1 0x3", "UFN1 close",
    };
    EXPECT_EQ(usbRequests(), expected);
    EXPECT_EQ(stateValue(root, "UFN1.enabled"), "0");
    EXPECT_EQ(stateValue(root, "UFN1.ms_mask"), "0");
    EXPECT_EQ(stateValue(root, "UFB1.current"), "Mass_Storage_Class");
    // Starting a program must not switch the device off.
    EXPECT_TRUE(hostPowerRecord().empty());
}

TEST_F(Boot, StartsTheFirstProgramOfTheTable) {
    // Each row lacks the winner of the row before, so the choice moves from the card to the system
    // folder and then to the second program. The varied spelling of the paths shows that letter
    // case does not matter.
    struct Row {
        std::vector<std::pair<std::string, std::string>> present;
        const char* expected;
    } rows[] = {
        {{{"SD CARD/trevano.EXE", "card"}, {"System/TREVANO.exe", "system"}, {"System/BRISQUAL.exe", "golf"}}, "card\n"},
        {{{"System/TREVANO.exe", "system"}, {"System/BRISQUAL.exe", "golf"}}, "system\n"},
        {{{"System/brisqual.exe", "golf"}}, "golf\n"},
    };
    for (const Row& row : rows) {
        // A root of its own per row, so neither programs nor ran.txt carry over. It is the active
        // root until the end of the round.
        TempDeviceRoot own;
        for (const auto& [path, tag] : row.present) installProgram(own, path, tag);
        theStartupApp.InitInstance();
        EXPECT_EQ(waitForFile(own, "ran.txt"), row.expected);
        EXPECT_TRUE(hostPowerRecord().empty());
    }
}

TEST_F(Boot, AProgramThatCannotStartIsSkipped) {
    // The start fails although the file is found, so the search must go on to the next candidate.
    root.writeFile("sd card/TREVANO.exe", "not a program");  // exists, but cannot run
    installProgram(root, "System/TREVANO.exe", "system");
    theStartupApp.InitInstance();
    EXPECT_EQ(waitForFile(root, "ran.txt"), "system\n");
}

TEST_F(Boot, WithoutTheLibraryEveryHardwareStepIsSkipped) {
    std::string empty = makeTempDir("nolib");
    // Two ways to fail: a folder with no library in it, and one whose library lacks an export.
    // Both must leave the binding unbound.
    for (const std::string& folder : {empty + "/", std::string(TQ_STUB_LIBRARY_DIR)}) {
        hostCallLogClear();
        theDeviceApiBinding.libraryFolder = folder;
        EXPECT_EQ(theDeviceApiBinding.Load(), 0);
        EXPECT_FALSE(theDeviceApiBinding.IsBound());
        installProgram(root, "System/BRISQUAL.exe", "golf");
        theStartupApp.InitInstance();
        // The file is deleted after this check, because the next round would otherwise append a
        // second line to it.
        EXPECT_EQ(waitForFile(root, "ran.txt"), "golf\n") << "a program still starts";
        EXPECT_TRUE(usbRequests().empty());
        ::unlink(root.hostPath("ran.txt").c_str());
        theDeviceApiBinding.Unload();
    }
    // The binding outlives the test, so a folder left set here would be used by later loads too.
    theDeviceApiBinding.libraryFolder.clear();
    removeTree(empty);
}

// The notice, driven by an input script: a left key does nothing, the
// right key's release ends it and switches the device off.
TEST_F(Boot, NoProgramShowsTheNoticeUntilTheRightKeyIsReleased) {
    std::string shot = root.hostPath("notice.png");
    std::string script = root.hostPath("input.txt");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the application reads it. The picture is taken after the left key, which shows that
    // this key did not end the notice.
    std::ofstream(script) << "wait 100\nkey L press 50\nwait 100\nshot " << shot << "\nkey R press 50\n";
    hostSetSetting("INPUT", script.c_str());
    EXPECT_FALSE(theStartupApp.InitInstance());
    auto power = hostPowerRecord();
    ASSERT_EQ(power.size(), 1u);
    EXPECT_NE(power[0].find("power-off"), std::string::npos);
    // This path leaves serial current, whereas the path that starts a program ends with mass
    // storage.
    EXPECT_EQ(stateValue(root, "UFB1.current"), "Serial_Class");

    std::vector<uint16_t> px;
    int w = 0, h = 0;
    // These assertions stop the test before the loop indexes a picture of another size.
    ASSERT_TRUE(hostReadPngRgb565(shot, &px, &w, &h));
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 400);
    // White text in the middle band, black everywhere else.
    int white = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (px[static_cast<size_t>(y) * w + x] == 0) continue;
            // The band is rows 141 to 259. A pixel counts as soon as it is not black, so blended
            // glyph edges count as well.
            if (y > 140 && y < 260) ++white; else ++outside;
        }
    EXPECT_GT(white, 500);
    EXPECT_EQ(outside, 0);
}

TEST_F(Boot, CentreRectRoundsDown) {
    // The halves are rounded down one by one: 240 / 2 - 101 / 2 = 120 - 50 = 70, so left is 80.
    // Halving the difference instead, (240 - 101) / 2 = 69, would give 79.
    BootRect r = bootCentreRect(BootRect{0, 0, 101, 51}, BootRect{10, 20, 250, 420});
    EXPECT_EQ(r.left, 10 + 120 - 50);
    EXPECT_EQ(r.top, 20 + 200 - 25);
    EXPECT_EQ(r.right - r.left, 101);
    EXPECT_EQ(r.bottom - r.top, 51);
}

// The real program as its own process: the notice headless, and the device
// switched off, which ends the process.
TEST_F(Boot, TheProgramRunsHeadlessAndSwitchesOff) {
    std::string script = root.hostPath("input.txt");
    std::ofstream(script) << "wait 200\nkey R press 50\n";
    // The no-exit setting is emptied because here the power-off must really end the process. The
    // quotes keep paths with spaces whole.
    std::string cmd = "TQ_HEADLESS=1 TQ_POWER_NO_EXIT= TQ_ROOT='" + root.path() + "' TQ_INPUT='" + script + "' '" +
                      TQ_KESTRUM + "' 2>&1";
    std::string said;
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buf[256];
    while (fgets(buf, sizeof buf, out)) said += buf;
    // Waits for the process to end. The check asks for a normal exit instead of death by a signal;
    // the exit code itself is not compared.
    int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    // The terminal tells a person what the Japanese notice means and that
    // the device went off, one line each.
    EXPECT_NE(said.find("\"No program found\""), std::string::npos) << said;
    EXPECT_NE(said.find("\\System\\BRISQUAL.exe"), std::string::npos) << said;
    EXPECT_NE(said.find("device: switched off\n"), std::string::npos) << said;
    // Counting line ends over both output streams also catches stray warnings.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    // The power record in memory belongs to this process, so the other one is judged by the log it
    // wrote below the root.
    std::ifstream log(root.hostPath("hardware/power.log"));
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("power-off"), std::string::npos) << all;
}

}  // namespace
