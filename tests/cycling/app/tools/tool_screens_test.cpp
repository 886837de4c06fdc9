// The settings' tool pages: GPS information (position text, sky plot
// geometry, satellite lines, the worker's stop), compass calibration (the
// poll cycle on the simulated compass) and the version lines (registry,
// .inf file).

#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "common/platform/dev_wrappers.h"
#include "common/ui/widgets/image_button.h"
#include "cycling/app/tools/compass_version_screens.h"
#include "cycling/app/tools/gps_info_screen.h"
#include "cycling/app/tools/tool_globals.h"
#include "cycling/map/archive/map_archive.h"
#include "host/host_device.h"
#include "hwlib/tq880api.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/cycling/app/tools/menu_sets_fixture.h"

namespace {

// ---- Position and sky plot ------------------------------------------------------------

TEST(GpsInfoText, DegreesMinutesSecondsAreTruncatedWithTheHemisphereLetter) {
    // The last digit is cut, not rounded: 0.0001 degrees is 0.36 seconds and shows as 0.3. For
    // 35.66853333 the rest of 0.66853333 degrees gives 40.112 minutes, and 0.112 minutes gives
    // 6.72 seconds, shown as 6.7. Zero takes the positive letter, and degrees are padded to three
    // places, minutes to two.
    struct Case {
        double value;
        char positive, negative;
        const char* expected;
    } cases[] = {
        {-35.5, 'N', 'S', "Lat: S  35\u00B030' 0.0\""},
        {35.66853333, 'N', 'S', "Lat: N  35\u00B040' 6.7\""},
        {-139.0001, 'E', 'W', "Lat: W 139\u00B0 0' 0.3\""},
        {0.0, 'E', 'W', "Lat: E   0\u00B0 0' 0.0\""},
    };
    for (const Case& c : cases) {
        char text[64];
        cycFormatDms(text, sizeof text, "Lat", c.value, c.positive, c.negative);
        EXPECT_STREQ(text, c.expected) << c.value;
    }
}

TEST(GpsInfoSky, ZenithAtThePlotCentreHorizonOnTheCircle) {
    // A 200 x 200 plot on a 240-wide screen from y 85: centre (120, 185),
    // horizon radius 78.
    struct Case {
        // The distance from the centre shrinks evenly with elevation: at 45 degrees it is 78 * 45
        // / 90 = 39, so azimuth 90 lands at x 120 + 39 = 159. Azimuth runs clockwise from the top.
        // An elevation above 90 stays at the centre instead of crossing to the far side.
        int32_t elevation, azimuth, x, y;
    } cases[] = {
        {90, 0, 120, 185}, {90, 200, 120, 185}, {0, 90, 198, 185}, {0, 0, 120, 107},
        {0, 180, 120, 263}, {0, 270, 42, 185}, {45, 90, 159, 185}, {120, 90, 120, 185},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        cycSkyPoint(240, 85, 200, 200, c.elevation, c.azimuth, &x, &y);
        EXPECT_EQ(x, c.x) << c.elevation << "/" << c.azimuth;
        EXPECT_EQ(y, c.y) << c.elevation << "/" << c.azimuth;
    }
    // Level 0 has a mark of its own, 29 and 30 lie on either side of a step, and everything tested
    // from 30 up shares the last mark.
    EXPECT_EQ(cycSatelliteMark(0), 1);
    EXPECT_EQ(cycSatelliteMark(19), 2);
    EXPECT_EQ(cycSatelliteMark(29), 3);
    EXPECT_EQ(cycSatelliteMark(30), 4);
    EXPECT_EQ(cycSatelliteMark(99), 4);
}

TEST(GpsInfoLines, UsedSatellitesFirstThenTheStrongestOthers) {
    GsaRecord gsa{};
    GsvTable gsv{};
    char a[64], b[64];
    // One size is passed for both buffers, so they have to be equally large.
    cycSatelliteLines(gsa, gsv, a, b, sizeof a);
    // Nothing heard: eight unheard numbers, all at level 00.
    EXPECT_STREQ(a, "No. 01 02 03 04 05 06 07 08");
    EXPECT_STREQ(b, "Lv. 00 00 00 00 00 00 00 00");

    gsa.prn[0] = 5, gsa.prn[1] = 17, gsa.prn[2] = 40;  // 40 is no satellite number
    // Used satellites come first, ordered by level: 17 with 35, then 05 with 20. The others follow
    // by level, so 09 comes third although its 45 is the strongest of all, then 30 with 12. Number
    // 40 is left out, and unheard numbers at level 00 fill the line up to eight.
    gsv.sat[5].snr = 20, gsv.sat[17].snr = 35, gsv.sat[9].snr = 45, gsv.sat[30].snr = 12;
    cycSatelliteLines(gsa, gsv, a, b, sizeof a);
    EXPECT_STREQ(a, "No. 17 05 09 30 04 06 07 08");
    EXPECT_STREQ(b, "Lv. 35 20 45 12 00 00 00 00");
}

// ---- The screens on a window manager -------------------------------------------------------

class ToolScreenTest : public MenuSetsTest {
protected:
    void SetUp() override {
        MenuSetsTest::SetUp();
        // The hooks are globals. They are kept here for TearDown() and cleared, so a test has a
        // compass only if it calls useDeviceCompass().
        savedReset = theCompassResetHook;
        savedOk = theCompassOkHook;
        theCompassResetHook = nullptr;
        theCompassOkHook = nullptr;
    }

    void TearDown() override {
        MenuSetsTest::TearDown();
        theCompassResetHook = savedReset;
        theCompassOkHook = savedOk;
        // Closes the device only if this test managed to open it.
        if (compassOpen) compCloseDevice();
    }

    // The platform set-up's hooks on the simulated compass.
    void useDeviceCompass() {
        // If the device does not open, the helper returns here and leaves the hooks empty.
        ASSERT_EQ(compOpenDevice(), 1);
        compassOpen = true;
        theCompassResetHook = devResetCompassCalibration;
        theCompassOkHook = devIsCompassCalibrated;
    }

    bool compassOpen = false;
    DevHookProc savedReset = nullptr;
    DevQueryProc savedOk = nullptr;
};

// A receiver on a capture file made of the given sentences, running.
std::unique_ptr<CGpsReceiver> receiverOn(const std::string& path, const std::vector<std::string>& bodies) {
    // Each body gets its checksum and a line end, as a receiver would send it. The file is closed
    // before the receiver is pointed at it, so the receiver finds the complete text.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& body : bodies) out << nmeaWithChecksum(body) << "\r\n";
    out.close();
    hostSetSetting("SERIAL_COM7", ("capture:" + path).c_str());
    auto receiver = std::make_unique<CGpsReceiver>();
    // Waits a bounded number of rounds for the receiver to start and then returns it either way; a
    // receiver that never runs shows up as a failure in the calling test.
    for (int i = 0; i < 5000 && !receiver->IsRunning(); ++i) hostSleep(1);
    return receiver;
}

TEST_F(ToolScreenTest, GpsInformationFromMadeSentences) {
    GpsGlobalsGuard guard;
    theGpsConfig.protocol = GPS_PROTO_NMEA;
    const std::string folder = makeTempDir("gpsinfo");
    // The position sentence comes last, so the satellite data is already read when the fix
    // appears. Its latitude 3530.0000,S means 35 degrees and 30 minutes south, which is -35.5.
    auto receiver = receiverOn(folder + "/sky.nmea",
                               {"$GPGSA,A,3,05,17,09,,,,,,,,,,2.0,1.2,1.6",
                                "$GPGSV,2,1,05,05,90,000,42,17,00,090,33,09,45,180,25,30,10,270,08",
                                "$GPGSV,2,2,05,12,30,045,15",
                                "$GPRMC,120000.000,A,3530.0000,S,13945.1234,E,0.0,0.0,010710,,,A"});
    theGpsReceiver = receiver.get();
    auto* screen = new CGpsInfoScreen(nullptr);
    screen->Show();
    // A negative latitude can only come from the made sentence, so it marks the moment the fix has
    // reached the screen.
    runUntil([&] { return screen->Fix().latitude < 0; });
    EXPECT_DOUBLE_EQ(screen->Fix().latitude, -35.5);
    EXPECT_EQ(screen->WorkerRunning(), 1);
    pump();
    expectGolden("cycling_gps_info.png");
    // The screen goes before the receiver, because its worker reads from the receiver until the
    // close has joined it.
    screen->Destroy();
    pump();
    theGpsReceiver = nullptr;
    receiver.reset();
    // Removed only after the receiver is gone, since that reads its capture file from this folder.
    removeTree(folder);
}

TEST_F(ToolScreenTest, GpsInformationClosesWhileNoFixComes) {
    GpsGlobalsGuard guard;
    // The capture file does not exist, so the worker keeps waiting for a fix while the screen is
    // closed.
    hostSetSetting("SERIAL_COM7", "capture:/nonexistent/none.nmea");
    auto receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    auto* screen = new CGpsInfoScreen(nullptr);
    screen->Show();
    pump();
    EXPECT_EQ(screen->WorkerRunning(), 1);
    // The close joins the worker: it leaves its bounded wait and sees the flag.
    bool gone = false;
    // The handler gets the address of the flag and sets it when the screen is destroyed, so the
    // flag has to outlive the screen.
    screen->AddMessageHandler(UI_MSG_DESTROY, &gone, [](void* flag, const UiEvent&, void*) { *static_cast<bool*>(flag) = true; }, nullptr);
    screen->Destroy();
    pump();
    EXPECT_TRUE(gone);
    theGpsReceiver = nullptr;
}

TEST_F(ToolScreenTest, GpsInformationReplayFillsBothLines) {
    GpsGlobalsGuard guard;
    theGpsConfig.protocol = GPS_PROTO_NMEA;
    hostSetSetting("SERIAL_COM7", ("capture:" + capturePath("gpslim236.log")).c_str());
    auto receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    auto* screen = new CGpsInfoScreen(nullptr);
    screen->Show();
    GsaRecord gsa{};
    GsvTable gsv{};
    // The fix, the used satellites and the satellites in view arrive in separate sentences, so the
    // loop waits for all three. The records from its last round are the ones formatted below.
    runUntil([&] {
        receiver->GetGsa(&gsa);
        receiver->GetGsv(&gsv);
        return screen->Fix().valid == 1 && gsa.prn[0] != 0 && gsv.inView != 0;
    });
    char a[64], b[64];
    cycSatelliteLines(gsa, gsv, a, b, sizeof a);
    // Three characters for the label and three for each of the eight numbers, a blank and two
    // digits: 3 + 24 = 27.
    EXPECT_EQ(std::strlen(a), 3u + 8 * 3);
    // At least one satellite has to show a level, so a line of the right length but without data
    // does not pass.
    EXPECT_STRNE(b, "Lv. 00 00 00 00 00 00 00 00");
    screen->Destroy();
    pump();
    theGpsReceiver = nullptr;
}

// ---- Compass -------------------------------------------------------------------------------

TEST_F(ToolScreenTest, CompassCalibratedAtTheFirstPollShowsSuccessThenCloses) {
    // With a delay of 0 the simulated compass counts as calibrated straight away, so the first
    // poll already succeeds.
    hostSetDeviceState("COM7.calibrate_ms", "0");
    useDeviceCompass();
    auto* screen = new CCompassCalibScreen(nullptr);
    screen->Show();
    pump();
    expectGolden("cycling_compass_ready.png");
    screen->OnStart();
    // Checked before the pump: OnStart() itself changes the state and hides the button, without
    // waiting for a message.
    EXPECT_EQ(screen->State(), CYC_COMPASS_STATE_RUNNING);
    EXPECT_FALSE(screen->StartButton()->IsVisible());
    pump();
    expectGolden("cycling_compass_running.png");
    runUntil([&] { return screen->State() == CYC_COMPASS_STATE_DONE; });
    EXPECT_EQ(screen->Polls(), 1);
    bool gone = false;
    // No messages are handled between reaching the done state and this line, so the screen cannot
    // have closed before the handler is in place.
    screen->AddMessageHandler(UI_MSG_DESTROY, &gone, [](void* flag, const UiEvent&, void*) { *static_cast<bool*>(flag) = true; }, nullptr);
    runUntil([&] { return gone; });
}

TEST_F(ToolScreenTest, CompassNeverCalibratedFailsAtTheTwentyFirstPollAndRetries) {
    // With -1 the simulated compass never becomes calibrated by itself, so the polls run out.
    hostSetDeviceState("COM7.calibrate_ms", "-1");
    useDeviceCompass();
    // Runs the clock fifty times faster, so the 21 polls do not take their real time.
    hostClockSetSpeed(50.0);
    auto* screen = new CCompassCalibScreen(nullptr);
    screen->Show();
    pump();
    screen->OnStart();
    runUntil([&] { return screen->State() == CYC_COMPASS_STATE_FAILED; });
    EXPECT_EQ(screen->Polls(), 21);
    // A failed run stops its timer, marked by -1, so no further poll comes until the user retries.
    EXPECT_EQ(screen->Timer(), -1);
    EXPECT_TRUE(screen->CancelButton()->IsVisible());
    EXPECT_TRUE(screen->RetryButton()->IsVisible());

    // Retry uses the same entry as the first start: it sets the poll count back to 0, starts a
    // timer again and hides both buttons.
    screen->OnStart();
    EXPECT_EQ(screen->State(), CYC_COMPASS_STATE_RUNNING);
    EXPECT_EQ(screen->Polls(), 0);
    EXPECT_GE(screen->Timer(), 0);
    EXPECT_FALSE(screen->CancelButton()->IsVisible());
    EXPECT_FALSE(screen->RetryButton()->IsVisible());
    // Once done the screen closes by itself after its success notice, which
    // a slow machine may reach before this test looks again.
    bool gone = false;
    screen->AddMessageHandler(UI_MSG_DESTROY, &gone, [](void* flag, const UiEvent&, void*) { *static_cast<bool*>(flag) = true; }, nullptr);
    hostSetDeviceState("COM7.calibrated", "1");
    // The flag is tested first, because the screen must not be asked for its state once it has
    // been destroyed.
    runUntil([&] { return gone || screen->State() == CYC_COMPASS_STATE_DONE; });
    if (!gone) {
        screen->Destroy();
        pump();
    }
    // The clock speed applies beyond this test, so it is put back for the ones that follow.
    hostClockReset();
}

TEST_F(ToolScreenTest, CompassWithoutTheDeviceHooksDoesNothing) {
    auto* screen = new CCompassCalibScreen(nullptr);
    screen->Show();
    pump();
    // SetUp() left both hooks empty, so the start is ignored: the state stays ready, no timer runs
    // and the button remains for another try.
    screen->OnStart();
    EXPECT_EQ(screen->State(), CYC_COMPASS_STATE_READY);
    EXPECT_EQ(screen->Timer(), -1);
    EXPECT_TRUE(screen->StartButton()->IsVisible());
    screen->Destroy();
    pump();
}

// ---- Version -------------------------------------------------------------------------------

TEST_F(ToolScreenTest, DeviceDescriptionFromTheRegistry) {
    // Builds the registry's hex form of a UTF-16 text, low byte first: an A becomes 41,00 and any
    // other character 42,00, so only texts of A and B come out right. The terminator is optional,
    // which a quoted value could not express.
    auto units = [](const std::string& text, bool terminator) {
        std::string hex;
        for (char c : text) hex += (hex.empty() ? "" : ",") + std::string(c == 'A' ? "41" : "42") + ",00";
        if (terminator) hex += (hex.empty() ? "" : ",") + std::string("00,00");
        return hex;
    };
    // The limit is 64 bytes of UTF-16, terminator included if there is one. Thirty-two characters
    // without a terminator and thirty-one with one both take exactly 64 and are shown in full;
    // forty characters exceed it and give the same text as a missing value.
    struct Case {
        const char* name;
        std::string value;  // the registry line, empty for none
        const char* expected;
    } cases[] = {
        {"missing", "", "Unkown"},
        {"empty", "\"Desc\"=\"\"", ""},
        {"empty without NUL", "\"Desc\"=hex(1):", ""},
        {"short", "\"Desc\"=\"Trail 5\"", "Trail 5"},
        {"forty characters", "\"Desc\"=\"" + std::string(40, 'A') + "\"", "Unkown"},
        {"thirty-two without NUL", "\"Desc\"=hex(1):" + units(std::string(32, 'B'), false),
         "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"},
        {"thirty-one with NUL", "\"Desc\"=hex(1):" + units(std::string(31, 'A'), true),
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const Case& c : cases) {
        // The key is present in each of these cases, so "missing" means a key without the value;
        // the missing key is tested after the loop.
        root.writeFile("hardware/registry.txt", "[HKEY_LOCAL_MACHINE\\Ident]\n" + c.value + "\n");
        char text[CYC_VERSION_LINE_SIZE];
        cycDeviceDescription(text, sizeof text);
        EXPECT_STREQ(text, c.expected) << c.name;
    }
    root.writeFile("hardware/registry.txt", "[HKEY_LOCAL_MACHINE\\Other]\n");
    char text[CYC_VERSION_LINE_SIZE];
    cycDeviceDescription(text, sizeof text);
    EXPECT_STREQ(text, "Unkown") << "no key";
}

TEST_F(ToolScreenTest, VersionLinesWithAndWithoutTheInfFile) {
    std::strcpy(theMapName, "Kyoto");
    std::strcpy(theMapEdition, "2024.1");
    char lines[4][CYC_VERSION_LINE_SIZE];
    // Of the four lines, index 1 is the program's version from the .inf file and index 2 joins map
    // name and edition with a hyphen.
    cycVersionLines(lines);
    EXPECT_STREQ(lines[1], "") << "no .inf: the label alone";
    EXPECT_STREQ(lines[2], "Kyoto-2024.1");

    root.writeFile("trevano_s.inf", "name trevano_s\nversion 1.00 beta\n");
    cycVersionLines(lines);
    // Only the first word after "version" is taken, so "beta" is dropped.
    EXPECT_STREQ(lines[1], "1.00");
    root.writeFile("trevano_s.inf", "name trevano_s\n");
    cycVersionLines(lines);
    // The array still holds "1.00" from the call before, so an .inf file without a version has to
    // clear the line and not just skip it.
    EXPECT_STREQ(lines[1], "");

    // Opens and closes the screen with the .inf file still lacking its version, to show that it
    // copes with an empty line.
    auto* screen = new CVersionScreen(nullptr);
    screen->Show();
    pump();
    screen->Destroy();
    pump();
    // Both map texts are globals and are emptied for the tests that follow.
    theMapName[0] = theMapEdition[0] = 0;
}

}  // namespace
