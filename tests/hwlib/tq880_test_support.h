/*
 * Turns the simulated device's call log into short strings and gives each test a device of its
 * own, so that expectations can be written as plain text. DeviceTest selects the device platform,
 * speeds up the clock and empties the log before a test, and closes the kept handles after it. A
 * test then calls exports and compares briefLog() and lastSentHex() with what it expects. The
 * library's handles and the log outlast a single test, so this cleaning has to run around each
 * one.
 */
#pragma once
// Shared pieces of the device library's tests: the export names, a short
// text per logged call, byte helpers and a fixture with a fresh device.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_settings.h"
#include "hwlib/tq880api.h"
#include "tests/support/test_support.h"

// The names the start-up program binds, in its order.
inline const std::vector<const char*> kStartupBindings = {
    "blOpenDevice", "blCloseDevice", "blGetTimeout", "blSetTimeout", "blGetLevel", "blSetLevel", "blIsAutoLevel",
    "blEnAutoLevel", "barOpenDevice", "barCloseDevice", "barGetAltitude", "barGetPressure", "barCalibrate",
    "pwrOpenDevice", "pwrCloseDevice", "pwrGetStatus", "pwrGetLevel", "buzzOpenDevice", "buzzCloseDevice",
    "buzzSound", "buzzGetMessageVolume", "buzzSetMessageVolume", "buzzIsMessageMute", "buzzMessageMute",
    "gpsOpenDevice", "gpsCloseDevice", "litOpenDevice", "litCloseDevice", "litGetLevel", "compOpenDevice",
    "compCloseDevice", "compResetCalibration", "compCalibrateOK", "compResetSlope", "compGetDirection",
    "compGetGSensorData", "compStartStepCount", "compStopStepCount", "compResetStepCount", "compGetStepStatus",
    "usbOpenDevice", "usbCloseDevice", "usbGetStatus", "usbSetFunctionMode", "usbGetFunctionMode",
    "usbEnableFunction", "usbDisableFunction", "usbGetMSObject", "usbSetMSObject", "TQ880PowerDown",
    "GetTQ880IdleTime", "EnPowerOffAlarm", "IsPowerOffAlarm"};

// Every exported function.
inline const std::vector<const char*> kAllFunctionExports = {
    "blOpenDevice", "blCloseDevice", "blGetTimeout", "blSetTimeout", "blGetLevel", "blSetLevel", "blIsAutoLevel",
    "blEnAutoLevel", "barOpenDevice", "barCloseDevice", "barGetAltitude", "barGetPressure", "barCalibrate",
    "tempOpenDevice", "tempCloseDevice", "tempGetValue", "pwrOpenDevice", "pwrCloseDevice", "pwrGetStatus",
    "pwrGetLevel", "buzzOpenDevice", "buzzCloseDevice", "buzzSound", "buzzGetMessageVolume",
    "buzzSetMessageVolume", "buzzIsMessageMute", "buzzMessageMute", "gpsOpenDevice", "gpsCloseDevice",
    "GetGPSData", "GPSColdStart", "GPSHotStart", "GPSWarmStart", "GPSDisStaticNav", "GPSEnStaticNav",
    "litOpenDevice", "litCloseDevice", "litGetLevel", "compOpenDevice", "compCloseDevice", "compResetCalibration",
    "compCalibrateOK", "compGetCalibrateStatus", "compGetDirection", "compResetSlope", "compGetGSensorData",
    "compStartStepCount", "compStopStepCount", "compResetStepCount", "compGetStepStatus", "ConfigANTDevAddr",
    "GetANTStatus", "GetANTCon", "SetANTCon", "GetANTConStatus", "EnableButton", "EnableMenuButton",
    "EnablePowerButton", "GetTQ880IdleTime", "SetANTPower", "GetANTPower", "TQ880Reboot", "TQ880PowerDown",
    "EnPowerOffAlarm", "IsPowerOffAlarm", "usbOpenDevice", "usbCloseDevice", "usbGetStatus", "usbEnableFunction",
    "usbDisableFunction", "usbGetMSObject", "usbSetMSObject", "usbGetFunctionMode", "usbSetFunctionMode"};

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string s;
    // Two digits and the terminating zero.
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// Little-endian 32-bit words as hex.
inline std::string wordsHex(std::initializer_list<int64_t> words) {
    std::vector<uint8_t> bytes;
    // Only the low 32 bits are kept, lowest byte first, so 150 becomes 96000000. The wide
    // parameter lets negative numbers and unsigned values above the signed range stand in one
    // list.
    for (int64_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(w) >> (8 * i)));
    return hexOf(bytes);
}

// A client name as the bus takes it: UTF-16 in a 256-byte buffer.
inline std::string clientNameHex(const char* name) {
    // The zero filling supplies the high byte of each character, the terminator and the padding.
    // This works for plain ASCII names of up to 127 characters.
    std::vector<uint8_t> bytes(256, 0);
    for (size_t i = 0; name[i]; ++i) bytes[2 * i] = static_cast<uint8_t>(name[i]);
    return hexOf(bytes);
}

// "BAK1: 0x2/72" for a request with its output size, "BAK1: open", ...; a
// failed call ends in " failed".
inline std::string brief(const HostCall& c) {
    char b[96];
    std::string s;
    // Codes are written in hexadecimal and sizes in decimal. A kind with no case here leaves the
    // text empty.
    switch (c.kind) {
        case HOST_CALL_OPEN: s = c.target + " open"; break;
        case HOST_CALL_CONTROL:
            std::snprintf(b, sizeof b, " 0x%x/%u", c.code, c.outputSize);
            s = c.target + b;
            break;
        case HOST_CALL_CLOSE: s = c.target + " close"; break;
        case HOST_CALL_FIND_DEVICE: s = "find " + c.target; break;
        case HOST_CALL_REGISTRY: s = "reg " + c.operation + " " + c.target + (c.value.empty() ? "" : ":" + c.value); break;
        case HOST_CALL_POWER:
            std::snprintf(b, sizeof b, " 0x%x", c.code);
            // A call without a target leaves two spaces in a row, as in "power system  0x20000",
            // and expectations have to repeat them.
            s = "power " + c.operation + " " + c.target + b;
            break;
        case HOST_CALL_KERNEL:
            std::snprintf(b, sizeof b, "kernel 0x%x", c.code);
            s = b;
            break;
    }
    return c.ok ? s : s + " failed";
}

inline std::vector<std::string> briefLog() {
    std::vector<std::string> out;
    for (const HostCall& c : hostCallLog()) out.push_back(brief(c));
    return out;
}

// The bytes the last call that carried any sent: its input, else its output.
inline std::string lastSentHex() {
    std::vector<HostCall> log = hostCallLog();
    // Goes from the newest call backwards and skips those without bytes, such as the close that
    // follows a request. Input is preferred because a request may have both. After a plain read
    // the result would be the bytes read, so it is meaningful only where something was sent.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (!it->input.empty()) return hexOf(it->input);
        if (!it->output.empty()) return hexOf(it->output);
    }
    return {};
}

// The results are ignored on purpose: closing a family that is not open gives 0 and does no harm.
// A family that gets a kept handle must be added here, or its handle would last into the next
// test.
inline void closeAllFamilies() {
    blCloseDevice();
    barCloseDevice();
    tempCloseDevice();
    pwrCloseDevice();
    buzzCloseDevice();
    gpsCloseDevice();
    litCloseDevice();
    compCloseDevice();
    usbCloseDevice();
}

// A fresh device root on the device platform, power-off and reboot not
// ending the test, the device clock fast, an empty call log.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostSetSetting("PLATFORM", "device");
        hostSetSetting("POWER_NO_EXIT", "1");
        hostClockReset();
        hostClockSetSpeed(1000);
        // Last, so that a test's log starts with its own calls.
        hostCallLogClear();
    }
    void TearDown() override {
        // Must come before the platform setting is removed, because some closes first send a stop
        // request to the simulated driver.
        closeAllFamilies();
        hostClockReset();
        hostSetSetting("POWER_NO_EXIT", nullptr);
        hostSetSetting("PLATFORM", nullptr);
    }
    void set(const char* key, const char* value) { ASSERT_TRUE(hostSetDeviceState(key, value)) << key; }
    // The framework builds a new fixture for each test, so this root is made before SetUp and is
    // still there while TearDown closes the families.
    TempDeviceRoot root;
};
