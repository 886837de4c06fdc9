// Every export, one row each: what it asked of the simulated device (the
// call log: driver, control code and record size), the bytes its sending
// request handed over, and its result.

#include <cstring>
#include <functional>
#include <set>

#include "tests/hwlib/tq880_test_support.h"

namespace {

// Runs each export against a simulated device in a known state and compares the logged calls, the
// bytes sent and the result with one table row. ExportTable rebuilds the device state, opens the
// families that keep a handle and clears the log, so the log then holds just the row's own calls.
// The row test repeats that cycle before each row, which keeps rows independent of their order. A
// second test compares the table's names with the shared export list, so an export without a row
// is noticed.
struct ExportRow {
    const char* name;
    // A double holds every 32-bit integer exactly, signed or unsigned, so one type serves flags,
    // 0x80000005 and the pressure 1001.5 alike.
    std::function<double()> call;
    // Compared as a whole: an extra, missing or reordered call fails the row. The texts are those
    // that brief() builds.
    std::vector<std::string> calls;
    std::string sent;  // hex of the last bytes handed over; empty: not checked
    double result;
};

// The two function-mode rows expect this search before UFB1 is opened.
const char* kBus = "find E2BDC372-598F-4619-BC50-54B3F7848D35";
const char* kAlarm = "HKEY_CURRENT_USER\\ControlPanel\\Alarm";

// Gives the text brief() makes of a registry call. With a value it ends in a colon and the name,
// as in "set" with "PowerOffAlarm"; open and close concern the key alone and pass no value.
std::string reg(const char* op, const char* value = nullptr) {
    return std::string("reg ") + op + " " + kAlarm + (value ? std::string(":") + value : "");
}

// Built once, on first use, and shared by both tests. The expected numbers come from the state
// written in ExportTable::SetUp. The backlight record there has 18 words, 72 bytes, with the
// time-out in word 0, the level in word 5 and the automatic flag in word 8. A set reads the
// record, changes one word and writes all of it: blSetLevel(6) turns 30 1 2 3 4 5 6 into 30 1 2 3
// 4 6 6 and leaves the rest. buzzSound passes its last two arguments in swapped order, so (1, 20,
// 2, 40) goes out as 1, 20, 40, 2.
const std::vector<ExportRow>& rows() {
    static const std::vector<ExportRow> table = {
        {"blOpenDevice", [] { return blOpenDevice(); }, {"BAK1: open"}, "", 1},
        {"blCloseDevice", [] { return blCloseDevice(); }, {"BAK1: close"}, "", 1},
        {"blGetTimeout", [] { return blGetTimeout(); }, {"BAK1: 0x1/72"}, "", 30},
        {"blSetTimeout", [] { return blSetTimeout(45); }, {"BAK1: 0x1/72", "BAK1: 0x2/72"},
         wordsHex({45, 1, 2, 3, 4, 5, 6, 7, 1, 9, 10, 11, 12, 13, 14, 15, 16, 17}), 1},
        {"blGetLevel", [] { return blGetLevel(); }, {"BAK1: 0x1/72"}, "", 5},
        {"blSetLevel", [] { return blSetLevel(6); }, {"BAK1: 0x1/72", "BAK1: 0x2/72"},
         wordsHex({30, 1, 2, 3, 4, 6, 6, 7, 1, 9, 10, 11, 12, 13, 14, 15, 16, 17}), 1},
        {"blIsAutoLevel", [] { return blIsAutoLevel(); }, {"BAK1: 0x1/72"}, "", 1},
        {"blEnAutoLevel", [] { return blEnAutoLevel(0); }, {"LIT1: open", "LIT1: 0x4/0", "LIT1: close"}, "", 1},

        {"barOpenDevice", [] { return barOpenDevice(); }, {"BAR1: open", "BAR1: 0x64/0"}, "", 1},
        {"barCloseDevice", [] { return barCloseDevice(); }, {"BAR1: 0x65/0", "BAR1: close"}, "", 1},
        {"barGetAltitude", [] { return barGetAltitude(); }, {"BAR1: 0x1/12"}, "", 123},
        {"barGetPressure", [] { return barGetPressure(); }, {"BAR1: 0x1/12"}, "", 1001.5},
        {"barCalibrate", [] { return barCalibrate(150); }, {"BAR1: 0x2/4"}, wordsHex({150}), 0},

        {"tempOpenDevice", [] { return tempOpenDevice(); }, {"TMP1: open", "TMP1: 0x64/0"}, "", 1},
        {"tempCloseDevice", [] { return tempCloseDevice(); }, {"TMP1: 0x65/0", "TMP1: close"}, "", 1},
        {"tempGetValue", [] { return tempGetValue(); }, {"TMP1: 0x3/4"}, "", -7},

        {"pwrOpenDevice", [] { return pwrOpenDevice(); }, {"BVL1: open", "BVL1: 0x64/0"}, "", 1},
        {"pwrCloseDevice", [] { return pwrCloseDevice(); }, {"BVL1: 0x65/0", "BVL1: close"}, "", 1},
        {"pwrGetStatus", [] { return pwrGetStatus(); }, {"BVL1: 0x2/8"}, "", 1},
        {"pwrGetLevel", [] { return pwrGetLevel(); }, {"BVL1: 0x1/8"}, "", 77},

        {"buzzOpenDevice", [] { return buzzOpenDevice(); }, {"BUZ1: open"}, "", 1},
        {"buzzCloseDevice", [] { return buzzCloseDevice(); }, {"BUZ1: close"}, "", 1},
        {"buzzSound", [] { return buzzSound(1, 20, 2, 40); }, {"BUZ1: 0x3/16"}, wordsHex({1, 20, 40, 2}), 1},
        {"buzzGetMessageVolume", [] { return buzzGetMessageVolume(); }, {"BUZ1: 0x1/2"}, "", 2},
        {"buzzSetMessageVolume", [] { return buzzSetMessageVolume(2); }, {"BUZ1: 0x2/2"}, "0103", 1},
        {"buzzIsMessageMute", [] { return buzzIsMessageMute(); }, {"BUZ1: 0x4/4"}, "", 1},
        {"buzzMessageMute", [] { return buzzMessageMute(0); }, {"BUZ1: 0x5/4"}, wordsHex({0}), 1},

        {"gpsOpenDevice", [] { return gpsOpenDevice(); }, {"GPS1: open", "GPS1: 0x3/4"}, wordsHex({1}), 1},
        {"gpsCloseDevice", [] { return gpsCloseDevice(); }, {"GPS1: 0x3/4", "GPS1: close"}, wordsHex({0}), 1},
        {"GetGPSData",
         [] {
             // The 0xEE filling makes untouched bytes visible. The state holds just the two bytes
             // a1b2, so a 0 in the last byte shows that the read covers the full 424 bytes and
             // pads with zeros.
             std::vector<uint8_t> data(424, 0xEE);
             int32_t r = GetGPSData(data.data());
             EXPECT_EQ(data[0], 0xA1);
             EXPECT_EQ(data[1], 0xB2);
             EXPECT_EQ(data[423], 0);
             return r;
         },
         {"GPS1: 0x1/424"}, "", 1},
        {"GPSColdStart", [] { return GPSColdStart(); }, {"GPS1: 0x2/4"}, wordsHex({1}), 1},
        {"GPSHotStart", [] { return GPSHotStart(); }, {"GPS1: 0x2/4"}, wordsHex({2}), 1},
        {"GPSWarmStart", [] { return GPSWarmStart(); }, {"GPS1: 0x2/4"}, wordsHex({3}), 1},
        {"GPSDisStaticNav", [] { return GPSDisStaticNav(); }, {"GPS1: 0x2/4"}, wordsHex({4}), 1},
        {"GPSEnStaticNav", [] { return GPSEnStaticNav(); }, {"GPS1: 0x2/4"}, wordsHex({5}), 1},

        {"litOpenDevice", [] { return litOpenDevice(); }, {"LIT1: open", "LIT1: 0x5/0"}, "", 1},
        {"litCloseDevice", [] { return litCloseDevice(); }, {"LIT1: 0x6/0", "LIT1: close"}, "", 1},
        {"litGetLevel", [] { return litGetLevel(); }, {"LIT1: 0x2/4"}, "", 420},

        {"compOpenDevice", [] { return compOpenDevice(); }, {"COM7: open", "COM7: 0x1b205c/0"}, "", 1},
        {"compCloseDevice", [] { return compCloseDevice(); }, {"COM7: 0x1b2060/0", "COM7: close"}, "", 1},
        {"compResetCalibration", [] { return compResetCalibration(); }, {"COM7: 0x1b2038/4"}, wordsHex({0}), 1},
        {"compCalibrateOK", [] { return compCalibrateOK(); }, {"COM7: 0x1b2034/8"}, "", 1},
        {"compGetCalibrateStatus", [] { return compGetCalibrateStatus(); }, {"COM7: 0x1b2034/8"}, "", 0x80000005u},
        {"compGetDirection", [] { return compGetDirection(); }, {"COM7: 0x1b2004/4"}, "", 271},
        {"compResetSlope", [] { return compResetSlope(); }, {"COM7: 0x1b2030/0"}, "", 1},
        {"compGetGSensorData",
         [] {
             // The three values differ in size and sign, so swapped axes or a lost sign would
             // show. They travel as one record of three 32-bit words, 12 bytes.
             int32_t x = 0, y = 0, z = 0;
             int32_t r = compGetGSensorData(&x, &y, &z);
             EXPECT_EQ(x, -5);
             EXPECT_EQ(y, 6);
             EXPECT_EQ(z, 1000);
             return r;
         },
         {"COM7: 0x1b2054/12"}, "", 1},
        {"compStartStepCount", [] { return compStartStepCount(); }, {"COM7: 0x1b2064/0"}, "", 1},
        {"compStopStepCount", [] { return compStopStepCount(); }, {"COM7: 0x1b2068/0"}, "", 1},
        {"compResetStepCount", [] { return compResetStepCount(); }, {"COM7: 0x1b206c/0"}, "", 1},
        {"compGetStepStatus",
         [] {
             // Both counters come from one 8-byte record, in the order of the state text "42 3".
             int32_t first = 0, second = 0;
             int32_t r = compGetStepStatus(&first, &second);
             EXPECT_EQ(first, 42);
             EXPECT_EQ(second, 3);
             return r;
         },
         {"COM7: 0x1b2074/8"}, "", 1},

        {"ConfigANTDevAddr",
         [] {
             // The radio exports that send requests keep no handle: each opens ANT1, sends one
             // request and closes it again. The two address bytes go out in the order given.
             uint8_t address[2] = {0x12, 0x34};
             return ConfigANTDevAddr(address);
         },
         {"ANT1: open", "ANT1: 0x4/2", "ANT1: close"}, "1234", 1},
        {"GetANTStatus",
         [] {
             uint8_t status[8] = {};
             int32_t r = GetANTStatus(status);
             // The braces hold two pointers, which cannot become bytes, so the vector takes them
             // as a range and copies the eight bytes between them.
             EXPECT_EQ(hexOf({status, status + 8}), "0102030405060708");
             return r;
         },
         {"ANT1: open", "ANT1: 0x3/8", "ANT1: close"}, "", 1},
        {"GetANTCon",
         [] {
             uint8_t config[4] = {};
             int32_t r = GetANTCon(config);
             EXPECT_EQ(hexOf({config, config + 4}), "0a0b0c0d");
             return r;
         },
         {"ANT1: open", "ANT1: 0x1/4", "ANT1: close"}, "", 1},
        {"SetANTCon",
         [] {
             // The four bytes are sent as they stand, with no reading of the old configuration
             // first.
             uint8_t config[4] = {1, 2, 3, 4};
             return SetANTCon(config);
         },
         {"ANT1: open", "ANT1: 0x2/4", "ANT1: close"}, "01020304", 1},
        {"GetANTConStatus", [] { return GetANTConStatus(); }, {"ANT1: open", "ANT1: 0x5/1", "ANT1: close"}, "", 9},
        {"SetANTPower", [] { return SetANTPower(0); }, {"power set-device ANT1: 0x4"}, "", 0},
        {"GetANTPower", [] { return GetANTPower(); }, {"power get-device ANT1: 0x0"}, "", 1},

        {"EnableButton", [] { return EnableButton(0); }, {"KEY1: open", "KEY1: 0x1/4", "KEY1: close"},
         wordsHex({0}), 1},
        {"EnableMenuButton", [] { return EnableMenuButton(1); }, {"KEY1: open", "KEY1: 0x2/4", "KEY1: close"},
         wordsHex({1}), 1},
        {"EnablePowerButton", [] { return EnablePowerButton(2); }, {"KEY1: open", "KEY1: 0x3/4", "KEY1: close"},
         wordsHex({2}), 1},
        {"GetTQ880IdleTime", [] { return GetTQ880IdleTime(); }, {"BAK1: open", "BAK1: 0x7/4", "BAK1: close"}, "",
         12345},

        {"TQ880Reboot", [] { return TQ880Reboot(); },
         {"reg flush HKEY_LOCAL_MACHINE", "reg flush HKEY_CLASSES_ROOT", "reg flush HKEY_CURRENT_USER",
          "reg flush HKEY_USERS", "kernel 0x101003c"},
         "", 1},
        {"TQ880PowerDown", [] { return TQ880PowerDown(); }, {"power system  0x20000"}, "", 0},
        {"EnPowerOffAlarm",
         [] {
             // The 0 returned here is the lambda's own, so the row's result says nothing about the
             // export. Its effect is checked through the registry calls and the value sent, a
             // 32-bit 0.
             EnPowerOffAlarm(0);
             return 0;
         },
         {reg("open"), reg("set", "PowerOffAlarm"), reg("close")}, wordsHex({0}), 0},
        {"IsPowerOffAlarm", [] { return IsPowerOffAlarm(); },
         {reg("open"), reg("query", "PowerOffAlarm"), reg("close")}, "", 1},

        {"usbOpenDevice", [] { return usbOpenDevice(); }, {"UFN1: open"}, "", 1},
        {"usbCloseDevice", [] { return usbCloseDevice(); }, {"UFN1: close"}, "", 1},
        {"usbGetStatus", [] { return usbGetStatus(); }, {"UFN1: 0x3/4"}, "", 5},
        {"usbEnableFunction", [] { return usbEnableFunction(); }, {"UFN1: 0x4/4"}, wordsHex({1}), 1},
        {"usbDisableFunction", [] { return usbDisableFunction(); }, {"UFN1: 0x4/4"}, wordsHex({0}), 1},
        {"usbGetMSObject",
         [] {
             // Starts at 0 so that the 2 can only have come from the driver's state, UFN1.ms_mask.
             uint32_t mask = 0;
             int32_t r = usbGetMSObject(&mask);
             EXPECT_EQ(mask, 2u);
             return r;
         },
         {"UFN1: 0x9/4"}, "", 1},
        {"usbSetMSObject",
         [] {
             // The mask is passed by pointer for setting as well, and its four bytes are what the
             // driver receives.
             uint32_t mask = 3;
             return usbSetMSObject(&mask);
         },
         {"UFN1: 0xa/4"}, wordsHex({3}), 1},
        {"usbGetFunctionMode", [] { return usbGetFunctionMode(); },
         {kBus, "UFB1: open", "UFB1: 0x22000c/756", "UFB1: close"}, "", 1},
        {"usbSetFunctionMode", [] { return usbSetFunctionMode(0); },
         {"UFN1: 0x3/4", kBus, "UFB1: open", "UFB1: 0x220010/0", "UFB1: 0x220018/0", "UFB1: close"},
         clientNameHex("Mass_Storage_Class"), 1},
    };
    // The function-mode rows just above work on UFB1, which they open and close for themselves,
    // while usbOpenDevice keeps UFN1. Setting a mode also asks UFN1 for its status first. Both of
    // its bus requests have an output size of 0, so the log text does not show the client name; it
    // is checked through the bytes sent. Mode 0 sends Mass_Storage_Class, and a current
    // Serial_Class reads as mode 1.
    return table;
}

// Gives each row the same starting point: known state files, the nine families with a kept handle
// open, and an empty log. A row for an open export therefore runs with its family already open and
// still expects an open call.
class ExportTable : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // Each row starts from a device fresh from the factory.
        removeTree(root.hostPath("hardware"));
        // The base class made the root, but the rows share it, so files changed by an earlier row
        // have to be replaced here. The alarm value starts at 1, which the query row expects and
        // the set row overwrites with 0.
        root.writeFile("hardware/registry.txt", "[HKEY_CURRENT_USER\\ControlPanel\\Alarm]\n\"PowerOffAlarm\"=dword:1\n");
        // A state file as a person would write it: only what differs from the defaults.
        root.writeFile("hardware/devices.txt",
                       "BAK1.record = 30 1 2 3 4 5 6 7 1 9 10 11 12 13 14 15 16 17\n"
                       "BAK1.idle_ms = 12345\n"
                       "LIT1.level = 420\n"
                       "BAR1.altitude = 123\n"
                       "BAR1.pressure = 1001.5\n"
                       "TMP1.value = -7\n"
                       "BVL1.level = 77\n"
                       "BVL1.status = 1\n"
                       "BUZ1.volume = 4\n"
                       "BUZ1.mute = 1\n"
                       "GPS1.data = a1b2\n"
                       "COM7.heading = 271\n"
                       "COM7.status = 0x0D\n"
                       "COM7.gsensor = -5 6 1000\n"
                       "COM7.steps = 42 3\n"
                       "UFN1.cable = 1\n"
                       "UFN1.ms_mask = 2\n"
                       "UFB1.current = Serial_Class\n"
                       "ANT1.config = 0a0b0c0d\n"
                       "ANT1.status = 01 02 03 04 05 06 07 08\n"
                       "ANT1.link = 9\n"
                       "ANT1.power = 0\n");
        // The opens come after the state files are written, so that the drivers start from them. A
        // family left closed would send its row's request to an invalid handle.
        ASSERT_EQ(blOpenDevice(), 1);
        ASSERT_EQ(barOpenDevice(), 1);
        ASSERT_EQ(tempOpenDevice(), 1);
        ASSERT_EQ(pwrOpenDevice(), 1);
        ASSERT_EQ(buzzOpenDevice(), 1);
        ASSERT_EQ(gpsOpenDevice(), 1);
        ASSERT_EQ(litOpenDevice(), 1);
        ASSERT_EQ(compOpenDevice(), 1);
        ASSERT_EQ(usbOpenDevice(), 1);
        // Comes last, because the opens above are logged too and would otherwise stand in front of
        // the row's own calls.
        hostCallLogClear();
    }
};

TEST_F(ExportTable, EachExportSpeaksToItsDriverAsTheDeviceExpects) {
    // The checks in this loop are non-fatal, so one wrong row does not hide the rows after it, and
    // the trace adds the export's name to a failure message.
    for (const ExportRow& row : rows()) {
        SCOPED_TRACE(row.name);
        // The framework has already run SetUp once, so each pass first undoes the previous set-up
        // and then makes a new one. The last set-up is undone by the framework, which keeps the
        // calls in pairs.
        TearDown();
        SetUp();
        double result = row.call();
        // Read right after the call, before the next TearDown closes the families and adds to the
        // log.
        EXPECT_EQ(briefLog(), row.calls);
        if (!row.sent.empty()) {
            EXPECT_EQ(lastSentHex(), row.sent);
        }
        // Exact comparison is fine here: the integers fit a double, and 1001.5 has an exact binary
        // form.
        EXPECT_EQ(result, row.result);
    }
}

TEST(ExportTableCoverage, HasOneRowPerExport) {
    // A multiset ignores the order of the rows but keeps duplicates, so a name with two rows fails
    // just like a missing one.
    std::multiset<std::string> named;
    for (const ExportRow& row : rows()) named.insert(row.name);
    std::multiset<std::string> all(kAllFunctionExports.begin(), kAllFunctionExports.end());
    EXPECT_EQ(named, all);
    // Guards against an export being dropped from the table and the list together, which the
    // comparison above would not notice.
    EXPECT_EQ(all.size(), 74u);
}

TEST(ExportClass, CopyAssignmentGivesTheObjectItself) {
    CTQ880API a, b;
    // Compares addresses, not contents: the assignment has to return a reference to its left side,
    // not to a copy.
    EXPECT_EQ(&(a = b), &a);
}

}  // namespace
