// Settings that cannot be honoured: each says one line on the terminal,
// naming the setting and what the device does instead, once per device run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/host_serial.h"
#include "host/host_settings.h"
#include "tests/support/test_support.h"

namespace {

// What the terminal shows while the check runs once, then a second time.
struct Said {
    std::string first, second;
};

// Runs the check twice and keeps what each run wrote to stderr. The notices are forgotten only
// before the first run: earlier rows cannot silence it, and the second run shows whether the first
// is remembered.
template <typename Check>
Said sayTwice(Check check) {
    hostSettingNoticesForget();
    Said said;
    ::testing::internal::CaptureStderr();
    check();
    said.first = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    check();
    said.second = ::testing::internal::GetCapturedStderr();
    return said;
}

TEST(SettingNotices, EachBadSettingSaysItsLineOnce) {
    TempDeviceRoot root;
    root.writeFile("a-file", "");
    // A path below a regular file cannot be created by any user, whatever the permissions, so this
    // root fails the same way everywhere.
    const std::string underAFile = root.hostPath("a-file/device");
    const auto checkAll = [] { hostCheckSettings(); };
    // A serial setting is judged when its port is opened, not by hostCheckSettings, so those rows
    // need their own check. A port that does open is closed, or the second open would be refused
    // as already in use.
    const auto openPort = [] {
        const HostSerial port = hostSerialOpen(u"COM9:");
        if (port != HOST_INVALID_SERIAL) hostSerialClose(port);
    };
    struct Row {
        const char* key;
        std::string value;
        bool serial;
        std::string line;  // empty: the setting is honoured
    } rows[] = {
        {"SCALE", "0", false, "TQ_SCALE=0: not a scale from 1 to 8; the window takes the scale that fits the desktop\n"},
        {"SCALE", "99", false, "TQ_SCALE=99: not a scale from 1 to 8; the window takes the scale that fits the desktop\n"},
        {"SCALE", "two", false, "TQ_SCALE=two: not a scale from 1 to 8; the window takes the scale that fits the desktop\n"},
        {"SCALE", "3", false, ""},
        {"PLATFORM", "phone", false,
         "TQ_PLATFORM=phone: not \"device\" or \"emulator\"; the platform is unknown, so the navigation programs end "
         "at their start\n"},
        {"PLATFORM", "emulator", false, ""},
        {"ROOT", underAFile, false,
         "TQ_ROOT=" + underAFile + ": the device root cannot be made or written (Not a directory); the programs run "
         "without their stored data and keep nothing\n"},
        {"SERIAL_COM9", "/dev/ttyUSB97", true,
         "TQ_SERIAL_COM9=/dev/ttyUSB97: cannot be opened (No such file or directory); the program runs without GPS\n"},
        {"SERIAL_COM9", "capture:" + root.hostPath("none.nmea"), true,
         "TQ_SERIAL_COM9=capture:" + root.hostPath("none.nmea") + ": the capture cannot be read; the program runs "
         "without GPS\n"},
    };
    for (const Row& r : rows) {
        hostSetSetting(r.key, r.value.c_str());
        const Said said = r.serial ? sayTwice(openPort) : sayTwice(checkAll);
        hostSetSetting(r.key, nullptr);
        // The ROOT row took the place of the temporary root, so that root is put back for the rows
        // that follow.
        if (std::string(r.key) == "ROOT") hostSetDeviceRoot(root.path());
        EXPECT_EQ(said.first, r.line) << r.key << "=" << r.value;
        EXPECT_EQ(said.second, "") << "said again: " << r.key << "=" << r.value;
    }
}

TEST(SettingNotices, AStartedProgramDoesNotSayThemAgain) {
    TempDeviceRoot root;
    hostSettingNoticesForget();
    hostSetSetting("SCALE", "0");
    ::testing::internal::CaptureStderr();
    // This call marks SCALE as said; its output is caught only to keep it off the terminal.
    hostCheckSettings();
    ::testing::internal::GetCapturedStderr();
    hostSetSetting("SCALE", nullptr);
    // The setting is already cleared, so this text comes from the memory of what was said. It has
    // the form of an environment entry, ready for a child process.
    EXPECT_EQ(hostSettingNoticesForChild(), "TQ_SAID=SCALE");

    // The device runner says what its starter had not said and passes on
    // everything said, so the programs it starts stay quiet about it.
    root.writeFile("program", "#!/bin/sh\necho \"program got $TQ_SAID\"\n");
    ASSERT_EQ(std::system(("chmod +x '" + root.hostPath("program") + "'").c_str()), 0);
    // The runner is told that SCALE was said but gets a bad PLATFORM as well, so it should speak
    // of PLATFORM alone. Joining stderr to stdout puts its notices and the program's echo into one
    // text.
    const ProcessRun run = runProcess("TQ_SAID=SCALE TQ_SCALE=0 TQ_PLATFORM=phone TQ_HEADLESS=1 TQ_ROOT='" +
                                      root.path() + "' '" TQ_DEVICE "' '" + root.hostPath("program") + "' 2>&1");
    EXPECT_EQ(run.said.find("TQ_SCALE"), std::string::npos) << run.said;
    EXPECT_NE(run.said.find("TQ_PLATFORM=phone: "), std::string::npos) << run.said;
    // The started program sees the SCALE handed in together with what the runner added.
    EXPECT_NE(run.said.find("program got PLATFORM,SCALE,display\n"), std::string::npos) << run.said;
    // What was said is kept for the whole process, so it is cleared for the tests that run later.
    hostSettingNoticesForget();
}

}  // namespace
