// Missing drivers, failing requests, closed handles and the value rules of
// the library's exports.

#include <functional>

#include "host/host_debug.h"
#include "host/host_power.h"
#include "host/host_registry.h"
#include "tests/hwlib/tq880_test_support.h"

namespace {

// One family with a kept handle: its open and close, one request on the
// kept handle, and the driver's state key.
struct Family {
    const char* mode;  // "<driver>.mode"
    std::function<int32_t()> open;
    std::function<int32_t()> close;
    // 64 bits hold both the signed and the unsigned 32-bit results unchanged. The request must
    // give a nonzero result on a working driver, since the tests take 0 as failure.
    std::function<int64_t()> request;
};

// The requests are chosen so that success and failure differ. Setters and commands such as
// blSetTimeout give 1 on success, while the getters need a nonzero value from makeValuesNonzero.
// barCalibrate would not do, as it gives 0 on success.
const std::vector<Family>& families() {
    static const std::vector<Family> table = {
        {"BAK1.mode", blOpenDevice, blCloseDevice, [] { return blSetTimeout(60); }},
        {"BAR1.mode", barOpenDevice, barCloseDevice, [] { return barGetAltitude(); }},
        {"TMP1.mode", tempOpenDevice, tempCloseDevice, [] { return tempGetValue(); }},
        {"BVL1.mode", pwrOpenDevice, pwrCloseDevice, [] { return pwrGetLevel(); }},
        {"BUZ1.mode", buzzOpenDevice, buzzCloseDevice, [] { return buzzSound(1, 20, 1, 0); }},
        {"GPS1.mode", gpsOpenDevice, gpsCloseDevice, [] { return GPSHotStart(); }},
        {"LIT1.mode", litOpenDevice, litCloseDevice, [] { return litGetLevel(); }},
        {"COM7.mode", compOpenDevice, compCloseDevice, [] { return compGetDirection(); }},
        {"UFN1.mode", usbOpenDevice, usbCloseDevice, [] { return usbGetStatus(); }},
    };
    return table;
}

// Every value this test reads is nonzero on a working driver.
void makeValuesNonzero() {
    // Covers the families whose request is a getter. BAK1, BUZ1 and GPS1 are missing because their
    // requests return a success flag.
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"BAR1.altitude", "321"}, {"TMP1.value", "18"}, {"BVL1.level", "64"},
             {"LIT1.level", "55"},     {"COM7.heading", "90"}, {"UFN1.cable", "1"}})
        ASSERT_TRUE(hostSetDeviceState(key, value));
}

using LibraryFailures = DeviceTest;

TEST_F(LibraryFailures, MissingDriverLeavesTheHandleInvalidAndRequestsFail) {
    // Without this a 0 from a getter could be the stored value and would prove nothing.
    makeValuesNonzero();
    for (const Family& f : families()) {
        SCOPED_TRACE(f.mode);
        ASSERT_TRUE(hostSetDeviceState(f.mode, "absent"));
        // Cleared after the state change and just before the open, so that the first entry is the
        // failed open.
        hostCallLogClear();
        EXPECT_EQ(f.open(), 0);
        EXPECT_EQ(f.request(), 0);
        // The request reached no driver: it went to the invalid handle.
        std::vector<HostCall> log = hostCallLog();
        // Stops the test before front() and back() are used on an empty log. It asks for at least
        // two entries because a family may log more than its open and its request.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.front().kind, HOST_CALL_OPEN);
        EXPECT_FALSE(log.front().ok);
        // The failed open left -1 as the kept handle, and the request still goes out with it
        // instead of being held back.
        EXPECT_EQ(log.back().target, "invalid handle -1");
        EXPECT_FALSE(log.back().ok);
        // With no valid handle there is nothing to close, which is reported as 0.
        EXPECT_EQ(f.close(), 0);
        // Puts the driver back for the next family and the rest of the test.
        ASSERT_TRUE(hostSetDeviceState(f.mode, "present"));
    }
}

TEST_F(LibraryFailures, FailingDriverOpensButItsRequestsFail) {
    makeValuesNonzero();
    for (const Family& f : families()) {
        SCOPED_TRACE(f.mode);
        // Unlike "absent", this mode lets the driver be opened and refuses the requests sent to
        // it.
        ASSERT_TRUE(hostSetDeviceState(f.mode, "fail"));
        // Families that start their driver report the refused start.
        bool starts = std::string(f.mode) != "BAK1.mode" && std::string(f.mode) != "BUZ1.mode" &&
                      std::string(f.mode) != "UFN1.mode";
        // BAK1, BUZ1 and UFN1 send no request while opening, so their open gives 1. The others
        // send a start request, which is refused, and give 0 although the driver itself was
        // opened; that is why the close below succeeds for them too.
        EXPECT_EQ(f.open(), starts ? 0 : 1);
        EXPECT_EQ(f.request(), 0);
        // Read straight after the request, before another call can replace the last error.
        EXPECT_EQ(hostGetLastError(), HOST_ERROR_GEN_FAILURE);
        EXPECT_EQ(f.close(), 1);
        ASSERT_TRUE(hostSetDeviceState(f.mode, "present"));
        // Working again, the same family answers.
        f.open();
        EXPECT_NE(f.request(), 0);
        f.close();
    }
}

TEST_F(LibraryFailures, ClosedFamilyNoLongerReachesItsDriver) {
    makeValuesNonzero();
    for (const Family& f : families()) {
        SCOPED_TRACE(f.mode);
        ASSERT_NE(f.open(), 0);
        // Shows that the request works while the family is open, so the 0 after the close can only
        // come from the closed handle.
        ASSERT_NE(f.request(), 0);
        EXPECT_EQ(f.close(), 1);
        hostCallLogClear();
        EXPECT_EQ(f.request(), 0);
        EXPECT_EQ(hostCallLog().back().target, "invalid handle -1");
        EXPECT_EQ(f.close(), 0);  // a second close has nothing to close
    }
}

TEST_F(LibraryFailures, PerCallExportsFailWithoutTheirDriver) {
    // Eight bytes are enough for each radio call below; GetANTStatus, the largest, fills all
    // eight.
    uint8_t buffer[8] = {};
    const std::vector<std::pair<const char*, std::function<int64_t()>>> perCall = {
        {"LIT1.mode", [] { return blEnAutoLevel(1); }},
        {"KEY1.mode", [] { return EnableButton(1); }},
        {"KEY1.mode", [] { return EnableMenuButton(1); }},
        {"KEY1.mode", [] { return EnablePowerButton(1); }},
        {"ANT1.mode", [&] { return ConfigANTDevAddr(buffer); }},
        {"ANT1.mode", [&] { return GetANTStatus(buffer); }},
        {"ANT1.mode", [&] { return GetANTCon(buffer); }},
        {"ANT1.mode", [&] { return SetANTCon(buffer); }},
        {"ANT1.mode", [] { return GetANTConStatus(); }},
        {"ANT1.mode", [] { return GetANTPower(); }},
        {"BAK1.mode", [] { return GetTQ880IdleTime(); }},
    };
    // These three values make the getters nonzero on a working driver. For ANT1.power the stored 0
    // means on, which GetANTPower reports as 1.
    ASSERT_TRUE(hostSetDeviceState("ANT1.link", "3"));
    ASSERT_TRUE(hostSetDeviceState("ANT1.power", "0"));
    ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", "500"));
    for (const char* mode : {"absent", "fail"}) {
        for (const auto& [key, call] : perCall) {
            SCOPED_TRACE(std::string(key) + " " + mode);
            // Checked in both rounds, so it also proves that the driver was properly restored
            // after the previous mode.
            EXPECT_NE(call(), 0);
            ASSERT_TRUE(hostSetDeviceState(key, mode));
            // With a failing driver the close still succeeds: the result
            // reports the refused request, not the close.
            EXPECT_EQ(call(), 0);
            ASSERT_TRUE(hostSetDeviceState(key, "present"));
        }
    }
    // Device power of a missing radio is the power manager's error.
    ASSERT_TRUE(hostSetDeviceState("ANT1.mode", "absent"));
    // SetANTPower is not in the list above because its result is an error code, where 0 means
    // success.
    EXPECT_EQ(SetANTPower(1), HOST_ERROR_FILE_NOT_FOUND);
}

TEST_F(LibraryFailures, NullBuffersAreRefusedWithoutARequest) {
    // The kept families are opened first, so that the zeros below come from the null check and not
    // from a closed handle.
    ASSERT_EQ(gpsOpenDevice(), 1);
    ASSERT_EQ(compOpenDevice(), 1);
    ASSERT_EQ(usbOpenDevice(), 1);
    hostCallLogClear();
    int32_t v = 0;
    EXPECT_EQ(GetGPSData(nullptr), 0);
    // One null among the three outputs is enough to refuse the call, even though the others are
    // valid.
    EXPECT_EQ(compGetGSensorData(&v, nullptr, &v), 0);
    EXPECT_EQ(compGetStepStatus(nullptr, &v), 0);
    EXPECT_EQ(usbGetMSObject(nullptr), 0);
    EXPECT_EQ(usbSetMSObject(nullptr), 0);
    EXPECT_EQ(ConfigANTDevAddr(nullptr), 0);
    EXPECT_EQ(GetANTStatus(nullptr), 0);
    // The radio exports would open their driver themselves, so the empty log shows that they check
    // the pointer before the open.
    EXPECT_TRUE(hostCallLog().empty());
}

TEST_F(LibraryFailures, FailedReadsLeaveOutputsUntouched) {
    ASSERT_EQ(compOpenDevice(), 1);
    // Set after the open, so the handle is valid and it is the read itself that fails.
    ASSERT_TRUE(hostSetDeviceState("COM7.mode", "fail"));
    // Five different values, so that a partial write or a mix-up between outputs would show.
    int32_t x = 11, y = 22, z = 33, first = 44, second = 55;
    EXPECT_EQ(compGetGSensorData(&x, &y, &z), 0);
    EXPECT_EQ(compGetStepStatus(&first, &second), 0);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(z, 33);
    EXPECT_EQ(first, 44);
    EXPECT_EQ(second, 55);
    // Getters give 0 when their request fails.
    EXPECT_EQ(compGetDirection(), 0);
    EXPECT_EQ(compCalibrateOK(), 0);
    EXPECT_EQ(compGetCalibrateStatus(), 0u);
}

using Backlight = DeviceTest;

TEST_F(Backlight, SetWritesBackTheWordsTheDriverHasNow) {
    // Counting from 0, word 0 is the time-out, word 5 the level and word 8 the automatic flag.
    ASSERT_TRUE(hostSetDeviceState("BAK1.record", "30 1 2 3 4 5 6 7 0 9 10 11 12 13 14 15 16 17"));
    ASSERT_EQ(blOpenDevice(), 1);
    EXPECT_EQ(blGetLevel(), 5);
    // The driver changes words behind the library's back (the automatic
    // level, the time-out); a set carries the fresh words, not the old copy.
    ASSERT_TRUE(blEnAutoLevel(1));
    // The changed words are 0, 8 and 16. The negative one checks that a word the library does not
    // interpret passes through with its sign.
    ASSERT_TRUE(hostSetDeviceState("BAK1.record", "99 1 2 3 4 5 6 7 1 9 10 11 12 13 14 15 -16 17"));
    EXPECT_EQ(blSetLevel(6), 1);
    // The set read 99 ... 5 ... 1 ... -16 and replaced just word 5 with 6. Writing the copy from
    // the earlier blGetLevel would have brought back the time-out 30 and the flag 0.
    EXPECT_EQ(hostDeviceState("BAK1.record"), "99 1 2 3 4 6 6 7 1 9 10 11 12 13 14 15 -16 17");
    EXPECT_EQ(blIsAutoLevel(), 1);
    EXPECT_EQ(blGetTimeout(), 99);
}

TEST_F(Backlight, SetAfterAFailedReadWritesNothing) {
    ASSERT_TRUE(hostSetDeviceState("BAK1.record", "30 1 2 3 4 5 6 7 0 9 10 11 12 13 14 15 16 17"));
    ASSERT_EQ(blOpenDevice(), 1);
    ASSERT_EQ(blGetLevel(), 5);  // the library's copy now holds the record
    // The handle is valid and the library has read a full record, so only the failed read can keep
    // the sets from writing.
    ASSERT_TRUE(hostSetDeviceState("BAK1.mode", "fail"));
    hostCallLogClear();
    EXPECT_EQ(blSetTimeout(10), 0);
    EXPECT_EQ(blSetLevel(2), 0);
    // Only the two failed reads went out: no write of stale words.
    std::vector<std::string> expected = {"BAK1: 0x1/72 failed", "BAK1: 0x1/72 failed"};
    EXPECT_EQ(briefLog(), expected);
    // The driver has to work again before blGetTimeout below can read the record.
    ASSERT_TRUE(hostSetDeviceState("BAK1.mode", "present"));
    EXPECT_EQ(hostDeviceState("BAK1.record"), "30 1 2 3 4 5 6 7 0 9 10 11 12 13 14 15 16 17");
    EXPECT_EQ(blGetTimeout(), 30);
}

TEST_F(Backlight, IdleTimeIsReadBesideTheOpenBacklight) {
    ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", "65000"));
    ASSERT_EQ(blOpenDevice(), 1);
    // This export opens BAK1 a second time and closes that handle again, which must not disturb
    // the kept one.
    EXPECT_EQ(GetTQ880IdleTime(), 65000u);
    EXPECT_EQ(blGetTimeout(), 30);  // the kept handle still works
}

TEST_F(DeviceTest, BuzzerVolumeMapsToAndFromRawLevels) {
    ASSERT_EQ(buzzOpenDevice(), 1);
    // Volumes are limited to 1 to 3 and then sent as 1, 3 or 5, that is twice the volume less one.
    // So 2 becomes 3, while 7 is first cut to 3 and becomes 5.
    const std::vector<std::pair<int32_t, const char*>> writes = {{-3, "1"}, {0, "1"}, {1, "1"},
                                                                  {2, "3"},  {3, "5"}, {7, "5"}};
    for (auto [volume, raw] : writes) {
        EXPECT_EQ(buzzSetMessageVolume(volume), 1);
        EXPECT_EQ(hostDeviceState("BUZ1.volume"), raw) << volume;
    }
    // Reading accepts raw levels that a set never writes: 4 gives 2 just as 3 does, and 200 gives
    // 3 just as 5 does.
    const std::vector<std::pair<const char*, int32_t>> reads = {{"0", 1}, {"2", 1}, {"3", 2},
                                                                 {"4", 2}, {"5", 3}, {"200", 3}};
    for (auto [raw, volume] : reads) {
        ASSERT_TRUE(hostSetDeviceState("BUZ1.volume", raw));
        EXPECT_EQ(buzzGetMessageVolume(), volume) << raw;
    }
}

TEST_F(DeviceTest, CalibrationStatusJoinsFlagAndLowBits) {
    ASSERT_EQ(compOpenDevice(), 1);
    // The flag becomes the top bit and the status gives its low three bits. 0x0D is binary 1101,
    // so 5 remains, and with the flag the result is 0x80000005. The 0xFF case shows that
    // compCalibrateOK follows the flag alone, whatever the status bits are.
    const std::vector<std::tuple<const char*, const char*, uint32_t, int32_t>> cases = {
        {"1", "0x0D", 0x80000005u, 1},  // calibrated, bits above the low three dropped
        {"0", "0xFF", 7u, 0},
        {"0", "0", 0u, 0},
    };
    for (auto [calibrated, status, joined, ok] : cases) {
        ASSERT_TRUE(hostSetDeviceState("COM7.calibrated", calibrated));
        ASSERT_TRUE(hostSetDeviceState("COM7.status", status));
        EXPECT_EQ(compGetCalibrateStatus(), joined) << status;
        EXPECT_EQ(compCalibrateOK(), ok) << status;
    }
}

TEST_F(DeviceTest, CompassCalibrationRunsItsTime) {
    ASSERT_TRUE(hostSetDeviceState("COM7.calibrate_ms", "3000"));
    // SetUp lets the clock run a thousand times faster, so three seconds would pass almost at
    // once. Frozen, it moves only through the two advances, which end 1 ms before and exactly at
    // 3000 ms.
    hostClockFreeze(1700000000000LL);
    ASSERT_EQ(compOpenDevice(), 1);
    ASSERT_EQ(compResetCalibration(), 1);
    EXPECT_EQ(compCalibrateOK(), 0);
    hostClockAdvance(2999);
    EXPECT_EQ(compCalibrateOK(), 0);
    hostClockAdvance(1);
    EXPECT_EQ(compCalibrateOK(), 1);
    // Once finished, the status bits read 7 beside the flag.
    EXPECT_EQ(compGetCalibrateStatus(), 0x80000007u);
}

using PowerOffAlarm = DeviceTest;

TEST_F(PowerOffAlarm, ReadsZeroUntilSetAndNeverCreatesTheKey) {
    EXPECT_EQ(IsPowerOffAlarm(), 0u);  // the factory key holds no value
    EnPowerOffAlarm(1);
    EXPECT_EQ(IsPowerOffAlarm(), 1u);
    EnPowerOffAlarm(0);
    EXPECT_EQ(IsPowerOffAlarm(), 0u);

    // Without the key nothing is written and nothing created.
    root.writeFile("hardware/registry.txt", "[HKEY_LOCAL_MACHINE\\Ident]\n\"Desc\"=\"x\"\n");
    // The result of this call is not used, so its failure is seen only through the checks that
    // follow.
    EnPowerOffAlarm(1);
    EXPECT_EQ(IsPowerOffAlarm(), 0u);
    HostRegKey key = 0;
    // Asks for the key directly, because reading 0 through the library would look the same with a
    // key that exists but is empty.
    EXPECT_EQ(hostRegOpenKey(HOST_HKEY_CURRENT_USER, u"ControlPanel\\Alarm", HOST_KEY_READ, &key),
              HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.readFile("hardware/registry.txt").find("Alarm"), std::string::npos);
}

TEST_F(PowerOffAlarm, ValueOfAnotherSizeReadsZero) {
    // The value is five bytes long, not the four of a dword, and must not be read as a cut-off
    // number.
    root.writeFile("hardware/registry.txt",
                   "[HKEY_CURRENT_USER\\ControlPanel\\Alarm]\n\"PowerOffAlarm\"=hex:01,02,03,04,05\n");
    EXPECT_EQ(IsPowerOffAlarm(), 0u);
    // The short root name HKCU leads to the same key, and the hexadecimal 2a reads as 42.
    root.writeFile("hardware/registry.txt", "[HKCU\\ControlPanel\\Alarm]\n\"PowerOffAlarm\"=dword:0000002a\n");
    EXPECT_EQ(IsPowerOffAlarm(), 42u);
}

TEST_F(DeviceTest, AntPowerFollowsTheRequestedState) {
    EXPECT_EQ(GetANTPower(), 0);  // off from the factory
    // The argument and the stored state run opposite ways: 1 asks for power and is stored as state
    // 0. The result 0 is the power manager's success code.
    EXPECT_EQ(SetANTPower(1), 0u);
    EXPECT_EQ(GetANTPower(), 1);
    EXPECT_EQ(hostDeviceState("ANT1.power"), "0");
    EXPECT_EQ(SetANTPower(0), 0u);
    EXPECT_EQ(GetANTPower(), 0);
}

TEST_F(DeviceTest, PowerDownAndRebootAreRecorded) {
    // Both calls return to the test because the fixture sets POWER_NO_EXIT.
    EXPECT_EQ(TQ880PowerDown(), 0u);
    EXPECT_EQ(TQ880Reboot(), 1);
    std::vector<std::string> record = hostPowerRecord();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_NE(record[0].find("power-off (options 0x1000)"), std::string::npos);
    EXPECT_NE(record[1].find("reboot"), std::string::npos);
}

}  // namespace
