// The cycling program's start-up pieces and the device wrappers it installs:
// platform recognition and set-up, the wrappers on the simulated device
// (checked through the driver call log) and off it, and fixes that carry
// the barometer and compass through the receiver's hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/geo.h"
#include "common/platform/gps_protocol.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/cyc_startup.h"
#include "tests/hwlib/tq880_test_support.h"

namespace {

// Program state for one test: the globals the start-up fills, restored after.
class StartupTest : public DeviceTest {
protected:
    // Keeps copies of the globals that startOn rewrites and points theSettings and theNavState at
    // the fixture's own members, so a test sets an option or a state by writing to m_settings or
    // m_nav. The barometer offset starts at 0 because each calibration builds on the last one.
    void SetUp() override {
        DeviceTest::SetUp();
        m_config = theGpsConfig;
        m_hooks = theGpsHooks;
        m_kind = thePlatformKind;
        m_settings = CSettings();
        m_nav = {};
        theSettings = &m_settings;
        theNavState = &m_nav;
        theDataScreenActive = 0;
        theBaroCalibration.calibrated = 0;
        theBaroCalibration.offset = 0;
    }
    void TearDown() override {
        // The receiver goes first, while the hooks, settings and state it may use are still in
        // place.
        m_receiver.reset();
        theGpsConfig = m_config;
        theGpsHooks = m_hooks;
        thePlatformKind = m_kind;
        // These pointed into this fixture object, which does not outlive the test.
        theSettings = nullptr;
        theNavState = nullptr;
        theDataScreenActive = 0;
        theDeviceOpenHook = theDeviceCloseHook = theKeyClickHook = theCompassResetHook = nullptr;
        theCompassOkHook = nullptr;
        hostSetSetting("SERIAL_COM2", nullptr);
        hostSetSetting("SERIAL_COM7", nullptr);
        DeviceTest::TearDown();
    }
    // The order matters: the setting must be there before the platform is detected, and the kind
    // must be known before set-up picks the port and the hooks.
    void startOn(const char* platform) {
        hostSetSetting("PLATFORM", platform);
        cycDetectPlatform();
        cycSetupPlatform();
    }
    // Keeps the order of the log, so comparing the result checks the sequence of opens as well as
    // the names.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const HostCall& c : hostCallLog())
            if (c.kind == HOST_CALL_OPEN) out.push_back(c.target);
        return out;
    }
    // The sound requests sent to the buzzer, as the words that travelled.
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (const HostCall& c : hostCallLog())
            if (c.kind == HOST_CALL_CONTROL && c.target == "BUZ1:" && c.code == 3) out.push_back(hexOf(c.output));
        return out;
    }

    CSettings m_settings;
    NavState m_nav;
    GpsConfig m_config;
    GpsHooks m_hooks;
    int32_t m_kind = 0;
    std::unique_ptr<CGpsReceiver> m_receiver;
};

}  // namespace

TEST_F(StartupTest, InitialisersRanBeforeMain) {
    EXPECT_NE(theNmeaHookLock, nullptr);
    EXPECT_NE(theCompassLock, nullptr);
    CHostLock* lock = theNmeaHookLock;
    // A repeated call must keep the lock it finds. With a new one, a thread inside the old lock
    // and a thread entering the new lock would no longer exclude each other.
    cycInitNmeaLock();
    EXPECT_EQ(theNmeaHookLock, lock);
    EXPECT_DOUBLE_EQ(geoSinDeg(90), 1.0);
    // Written to the fixture's members and read back through theDevProgramView, which shows that
    // the view follows the current global pointers.
    m_settings.Bytes()[DEV_OPTION_SOUNDS] = 9;
    m_nav.stateWord = 3;
    theDataScreenActive = 1;
    EXPECT_EQ(theDevProgramView.settingsBytes()[DEV_OPTION_SOUNDS], 9);
    EXPECT_EQ(theDevProgramView.navStateWord(), 3);
    EXPECT_EQ(theDevProgramView.dataScreenActive(), 1);
    ASSERT_NE(theKanaVariantHook, nullptr) << "the text entry's variant key reaches the kana tables";
    // U+306F is hiragana "ha" and U+3070 is "ba", its voiced form.
    EXPECT_EQ(theKanaVariantHook(u'\u306F'), u'\u3070');
}

TEST_F(StartupTest, PlatformRecognitionAndSetUp) {
    struct Case {
        const char* platform;
        int32_t kind;
    } cases[] = {{"device", CYC_PLATFORM_DEVICE}, {"emulator", CYC_PLATFORM_EMULATOR}, {"desk", CYC_PLATFORM_UNKNOWN}};
    for (const Case& c : cases) {
        // The device case runs first and installs hooks. Without this clearing they could still be
        // there in the next two cases, which expect null.
        theGpsConfig = m_config;
        theGpsHooks = GpsHooks{};
        theDeviceOpenHook = theDeviceCloseHook = theKeyClickHook = theCompassResetHook = nullptr;
        theCompassOkHook = nullptr;
        startOn(c.platform);
        EXPECT_EQ(thePlatformKind, c.kind) << c.platform;
        EXPECT_EQ(theGpsHooks.noStaticHold, 1);
        EXPECT_EQ(theGpsConfig.tokyoDatum, 1);
        EXPECT_EQ(theGpsHooks.chipKind, GPS_CHIP_SIRF);
        EXPECT_EQ(theGpsHooks.timeZoneHours, 0);
        EXPECT_EQ(theGpsHooks.rawSentence, nullptr);
        // Only the device kind gets the board's port and hooks; an unknown platform is expected to
        // end up exactly like the emulator.
        bool board = c.kind == CYC_PLATFORM_DEVICE;
        EXPECT_EQ(std::u16string(theGpsConfig.portName), board ? u"COM2:" : u"COM7:");
        EXPECT_EQ(theGpsConfig.baudRate, board ? 4800u : 9600u);
        EXPECT_EQ(theGpsConfig.protocol, GPS_PROTO_NMEA);
        EXPECT_EQ(theGpsHooks.readCompass, board ? devReadCompass : nullptr);
        EXPECT_EQ(theGpsHooks.readBarometer, board ? devReadBarometer : nullptr);
        EXPECT_EQ(theGpsHooks.calibrateBarometer, board ? devCalibrateBarometer : nullptr);
        EXPECT_EQ(theDeviceOpenHook, board ? devOpenAll : nullptr);
        EXPECT_EQ(theDeviceCloseHook, board ? devCloseAll : nullptr);
        EXPECT_EQ(theKeyClickHook, board ? devKeyClick : nullptr);
        EXPECT_EQ(theCompassResetHook, board ? devResetCompassCalibration : nullptr);
        EXPECT_EQ(theCompassOkHook, board ? devIsCompassCalibrated : nullptr);
    }
}

TEST_F(StartupTest, OffTheDeviceTheWrappersDoNothing) {
    startOn("emulator");
    // Sets each option byte up to and including the timeout to 1 (the end of a fill is exclusive,
    // hence the + 1), so the silence below is not due to one of these options being off.
    std::fill(m_settings.Bytes(), m_settings.Bytes() + DEV_OPTION_BACKLIGHT_TIMEOUT + 1, 1);
    hostCallLogClear();
    devKeyClickIfEnabled();
    for (int kind = 0; kind < 4; ++kind) devPlaySound(kind);
    devWakeBacklight();
    EXPECT_EQ(devBatteryLevel(), 50);
    EXPECT_EQ(devPowerStatus(), 0);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(hostCallLog().empty()) << hostCallText(hostCallLog().front());
}

TEST_F(StartupTest, OpeningAndClosingTheDrivers) {
    startOn("device");
    theDeviceOpenHook();
    EXPECT_EQ(opened(), (std::vector<std::string>{"BAR1:", "BAK1:", "LIT1:", "BVL1:", "BUZ1:", "COM7:", "GPS1:"}));
    EXPECT_EQ(hostDeviceState("GPS1.power"), "1");
    hostCallLogClear();
    theDeviceCloseHook();
    std::vector<std::string> closed;
    for (const HostCall& c : hostCallLog())
        if (c.kind == HOST_CALL_CLOSE) closed.push_back(c.target);
    // The same order as opening, except that LIT1: now comes before BAK1:.
    EXPECT_EQ(closed, (std::vector<std::string>{"BAR1:", "LIT1:", "BAK1:", "BVL1:", "BUZ1:", "COM7:", "GPS1:"}));
    EXPECT_EQ(hostDeviceState("GPS1.power"), "0");
}

TEST_F(StartupTest, KeyClickAndSounds) {
    startOn("device");
    theDeviceOpenHook();
    hostCallLogClear();
    devKeyClickIfEnabled();  // option off
    EXPECT_TRUE(sounds().empty());
    m_settings.Bytes()[DEV_OPTION_KEY_CLICK] = 1;
    devKeyClickIfEnabled();
    // buzzSound (a, b, c, d) sends the words a, b, d, c.
    EXPECT_EQ(sounds(), (std::vector<std::string>{wordsHex({1, 20, 0, 1})}));

    struct Case {
        // A state above 0 silences the sound unless the data screen is active; 0 and -1 let it
        // through. Kinds 0 and 7 fall back to the words of the key click. For kind 2 the words 1,
        // 20, 40, 4 come from the arguments (1, 20, 4, 40), as the last two change places.
        int sounds, state, dataScreen, kind;
        std::string sent;  // empty: silent
    } cases[] = {
        {1, 0, 0, 1, wordsHex({1, 20, 40, 2})},
        {1, 0, 0, 2, wordsHex({1, 20, 40, 4})},
        {1, 0, 0, 3, wordsHex({1, 20, 40, 4})},
        {1, 0, 0, 0, wordsHex({1, 20, 0, 1})},
        {1, 0, 0, 7, wordsHex({1, 20, 0, 1})},
        {0, 0, 0, 2, ""},                          // sounds off
        {1, 1, 0, 2, ""},                          // a screen above the map
        {1, 1, 1, 2, wordsHex({1, 20, 40, 4})},    // ... but the data screen shows
        {1, -1, 0, 2, wordsHex({1, 20, 40, 4})},
    };
    for (const Case& c : cases) {
        m_settings.Bytes()[DEV_OPTION_SOUNDS] = static_cast<uint8_t>(c.sounds);
        m_nav.stateWord = c.state;
        theDataScreenActive = c.dataScreen;
        // Without this the sounds of earlier cases would be counted again.
        hostCallLogClear();
        devPlaySound(c.kind);
        // A silent case must send no request at all, so it is compared with an empty list.
        EXPECT_EQ(sounds(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent})
            << c.sounds << c.state << c.dataScreen << c.kind;
    }
}

TEST_F(StartupTest, BacklightBatteryAndPower) {
    startOn("device");
    theDeviceOpenHook();
    set("BAK1.record", "30 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0 0 0");
    m_settings.Bytes()[DEV_OPTION_BACKLIGHT_TIMEOUT] = 45;
    devWakeBacklight();  // auto-off off: stays on
    // The stored 45 is ignored while auto-off is 0; it takes effect after the option is set below.
    EXPECT_EQ(blGetTimeout(), 0);
    EXPECT_EQ(blGetLevel(), 6);
    m_settings.Bytes()[DEV_OPTION_BACKLIGHT_AUTO_OFF] = 1;
    hostCallLogClear();
    devWakeBacklight();
    EXPECT_EQ(blGetTimeout(), 45);
    // Already at level 6: no second write of the level.
    size_t writes = 0;
    // Each comparison adds 0 or 1. The single write expected is the new timeout; setting the level
    // again would make it two.
    for (const HostCall& c : hostCallLog()) writes += c.target == "BAK1:" && c.code == 2;
    EXPECT_EQ(writes, 1u);

    set("BVL1.level", "77");
    set("BVL1.status", "1");
    EXPECT_EQ(devBatteryLevel(), 77);
    EXPECT_EQ(devPowerStatus(), 1);
}

TEST_F(StartupTest, BarometerOffsetsAcrossCalibrations) {
    startOn("device");
    theDeviceOpenHook();
    set("BAR1.altitude", "80");
    theGpsHooks.calibrateBarometer(100);
    // The wanted height less the driver's: 100 - 80 = 20.
    EXPECT_EQ(theBaroCalibration.offset.load(), 20);
    set("BAR1.altitude", "100");
    theGpsHooks.calibrateBarometer(50);
    // The change is added to the earlier offset: 20 + (50 - 100) = -30.
    EXPECT_EQ(theBaroCalibration.offset.load(), -30);
    set("BAR1.pressure", "1001.5");
    BaroReading b = {};
    theGpsHooks.readBarometer(&b);
    EXPECT_EQ(b.calibrated, 1);
    // The test last set the driver to 100, so the 50 read here shows that calibrating also moved
    // the driver's own altitude.
    EXPECT_EQ(b.altitude, 50);
    // Taking the offset out again gives 50 - (-30) = 80, the height before the first calibration.
    EXPECT_EQ(b.altitudeNoOffset, 80);  // the driver's value + 30
    EXPECT_DOUBLE_EQ(b.pressure, 1001.5);
}

TEST_F(StartupTest, CompassThroughItsLock) {
    startOn("device");
    theDeviceOpenHook();
    set("COM7.heading", "123");
    set("COM7.calibrated", "0");
    CompassReading c = {};
    theGpsHooks.readCompass(&c);
    EXPECT_EQ(c.calibrated, 0);
    // The heading is passed on even while the compass is uncalibrated, so a caller has to look at
    // the flag as well.
    EXPECT_EQ(c.direction, 123);
    EXPECT_EQ(theCompassOkHook(), 0);
    set("COM7.calibrated", "1");
    // The hook sees the driver's new state without another readout in between.
    EXPECT_EQ(theCompassOkHook(), 1);
    hostCallLogClear();
    theCompassResetHook();
    // Stops the test here if nothing was logged, as front() needs an entry.
    ASSERT_FALSE(hostCallLog().empty());
    EXPECT_EQ(hostCallLog().front().target, "COM7:");

    // Another thread holding the lock keeps the readout waiting.
    theCompassLock->Enter();
    std::atomic<bool> read{false};
    std::thread reader([&] {
        CompassReading r = {};
        devReadCompass(&r);
        read = true;
    });
    // A reader that starts late cannot fail the next check, because the flag is still false then
    // too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(read.load());
    // Must come before the join, which would otherwise wait for ever on a reader held at the lock.
    theCompassLock->Leave();
    reader.join();
    EXPECT_TRUE(read.load());
}

TEST_F(StartupTest, FixesCarryBarometerAndCompassOnlyOnTheDevice) {
    for (const char* platform : {"device", "emulator"}) {
        theGpsConfig = m_config;
        theGpsHooks = GpsHooks{};
        startOn(platform);
        bool board = thePlatformKind == CYC_PLATFORM_DEVICE;
        if (board) theDeviceOpenHook();
        set("BAR1.altitude", "42");
        set("BAR1.pressure", "998.25");
        set("COM7.heading", "200");
        hostClockSetSpeed(20);
        CHostPty pty;
        ASSERT_TRUE(pty.IsOpen());
        // Ties the port that set-up chose, COM2 on the device and COM7 elsewhere, to the
        // pseudo-terminal. This has to be done before the receiver is created and opens its port.
        hostSetSetting(board ? "SERIAL_COM2" : "SERIAL_COM7", pty.DevicePath().c_str());
        m_receiver = std::make_unique<CGpsReceiver>();
        // Polls for about five seconds at least before giving up; the assertion below then reports
        // a receiver that never started.
        for (int i = 0; i < 5000 && !m_receiver->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_receiver->IsRunning(), 1);
        // Tokyo: the stored fix is in the Tokyo datum, no declination here.
        const std::string body = "$GPRMC,030405.00,A,3541.1493,N,13945.3994,E,0.0,0.0,020311,,";
        // Holds the star, two hex digits, CR, LF and the closing zero: 6 of the 8 bytes.
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", gpsNmeaChecksum(body.c_str(), static_cast<int>(body.size())));
        const std::string rmc = body + tail;
        GpsFix fix = {};
        uint32_t sequence = 0;
        bool stored = false;
        // The same sentence is sent again until a fix is stored, at most 50 times, so the test
        // does not depend on the first one getting through.
        for (int i = 0; i < 50 && !stored; ++i) {
            ASSERT_TRUE(pty.Send(rmc));
            stored = m_receiver->WaitNextFixTimeout(1, &fix, &sequence, 2000) == 1;
        }
        ASSERT_TRUE(stored) << platform;
        // The simulated drivers hold 42, 998.25 and 200 on both platforms; off the device the fix
        // keeps zeros because no read hooks are installed.
        EXPECT_EQ(fix.baro.altitude, board ? 42 : 0) << platform;
        EXPECT_EQ(fix.baro.pressure, board ? 998.25 : 0.0) << platform;
        EXPECT_EQ(fix.compass.direction, board ? 200 : 0) << platform;
        // The sentence's 3541.1493 means 35 degrees and 41.1493 minutes, about 35.68582 degrees.
        // The stored latitude must be smaller, which shows that the datum was converted.
        EXPECT_LT(fix.latitude, 35 + 41.1493 / 60);  // Tokyo datum lies south-east here
        // Ends the receiver before the drivers are closed and before the pseudo-terminal goes at
        // the end of the round, so it uses neither after that.
        m_receiver.reset();
        if (board) theDeviceCloseHook();
    }
}
