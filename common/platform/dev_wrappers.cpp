/*
 * Puts the device library behind plain functions, many of which also fit the hook pointers defined
 * here. Settings and screen state reach them through theDevProgramView, read afresh on each use. A
 * barometer calibration adds the altitude jump it causes to a running sum, and the readout
 * subtracts that sum to give a height that calibrations do not move. Compass readout, reset and
 * status query share one optional lock.
 */
#include "common/platform/dev_wrappers.h"

#include <algorithm>
#include <cstring>

#include "hwlib/tq880api.h"

int32_t thePlatformKind = 0;
DevProgramView theDevProgramView = {nullptr, nullptr, nullptr};
DevBaroCalibration theBaroCalibration;
CHostLock* theCompassLock = nullptr;
DevHookProc theDeviceOpenHook = nullptr;
DevHookProc theDeviceCloseHook = nullptr;
DevHookProc theKeyClickHook = nullptr;
DevHookProc theCompassResetHook = nullptr;
DevQueryProc theCompassOkHook = nullptr;

namespace {

uint8_t option(int offset) {
    const uint8_t* bytes = theDevProgramView.settingsBytes ? theDevProgramView.settingsBytes() : nullptr;
    return bytes ? bytes[offset] : 0;
}

bool onBoard() { return thePlatformKind == DEV_PLATFORM_BOARD; }

// The compass lock when the program made one.
class CompassGuard {
public:
    // The destructor tests theCompassLock again, so the pointer must not change while a guard
    // lives, or Enter and Leave would not pair up.
    CompassGuard() {
        if (theCompassLock) theCompassLock->Enter();
    }
    ~CompassGuard() {
        if (theCompassLock) theCompassLock->Leave();
    }
    CompassGuard(const CompassGuard&) = delete;
    CompassGuard& operator=(const CompassGuard&) = delete;
};

}  // namespace

void devOpenAll() {
    barOpenDevice();
    blOpenDevice();
    blEnAutoLevel(0);
    pwrOpenDevice();
    buzzOpenDevice();
    compOpenDevice();
    gpsOpenDevice();
}

void devCloseAll() {
    barCloseDevice();
    blEnAutoLevel(0);
    blCloseDevice();
    pwrCloseDevice();
    buzzCloseDevice();
    compCloseDevice();
    gpsCloseDevice();
}

void devKeyClick() { buzzSound(1, 20, 1, 0); }

void devKeyClickIfEnabled() {
    if (option(DEV_OPTION_KEY_CLICK) && theKeyClickHook) theKeyClickHook();
}

void devPlaySound(int kind) {
    if (!onBoard() || !option(DEV_OPTION_SOUNDS)) return;
    int32_t state = theDevProgramView.navStateWord ? theDevProgramView.navStateWord() : 0;
    int32_t dataScreen = theDevProgramView.dataScreenActive ? theDevProgramView.dataScreenActive() : 0;
    if (state > 0 && !dataScreen) return;
    if (kind == 1)
        buzzSound(1, 20, 2, 40);
    else if (kind == 2 || kind == 3)
        buzzSound(1, 20, 4, 40);
    else
        buzzSound(1, 20, 1, 0);
}

void devCalibrateBarometer(int altitude) {
    // Read before barCalibrate: afterwards the old altitude is gone and the jump could not be
    // worked out. The caller is then blocked for the full second of the sleep.
    int32_t before = barGetAltitude();
    barCalibrate(altitude);
    platSleep(1000);
    theBaroCalibration.calibrated = 1;
    const int64_t jump = static_cast<int64_t>(altitude) - before;
    int32_t old = theBaroCalibration.offset.load();
    int32_t sum;
    do {
        // A failed exchange reloads old, so the sum is clamped again from the current offset and
        // no concurrent jump is lost. A reading of 120 calibrated to 150 adds 30.
        sum = static_cast<int32_t>(std::clamp<int64_t>(old + jump, INT32_MIN, INT32_MAX));
    } while (!theBaroCalibration.offset.compare_exchange_weak(old, sum));
}

void devReadBarometer(BaroReading* reading) {
    reading->calibrated = theBaroCalibration.calibrated;
    reading->pressure = static_cast<double>(barGetPressure());
    reading->altitude = barGetAltitude();
    // With an offset of 30, an altitude of 150 gives 120 here; 64 bits keep the subtraction from
    // overflowing before the clamp.
    int64_t free = static_cast<int64_t>(reading->altitude) - theBaroCalibration.offset.load();
    reading->altitudeNoOffset = static_cast<int32_t>(std::clamp<int64_t>(free, INT32_MIN, INT32_MAX));
}

void devReadCompass(CompassReading* reading) {
    CompassGuard guard;
    reading->calibrated = compCalibrateOK();
    reading->direction = compGetDirection();
}

void devResetCompassCalibration() {
    CompassGuard guard;
    compResetCalibration();
}

int devIsCompassCalibrated() {
    CompassGuard guard;
    return compCalibrateOK();
}

int devBatteryLevel() { return onBoard() ? pwrGetLevel() : 50; }

int devPowerStatus() { return onBoard() ? pwrGetStatus() : 0; }

void devWakeBacklight() {
    if (!onBoard()) return;
    blSetTimeout(option(DEV_OPTION_BACKLIGHT_AUTO_OFF) ? option(DEV_OPTION_BACKLIGHT_TIMEOUT) : 0);
    if (blGetLevel() != 6) blSetLevel(6);
}

void devInstallGpsLink() {
    theGpsConfig.protocol = GPS_PROTO_NMEA;
    // The size counts the terminating zero, so the name arrives complete.
    std::memcpy(theGpsConfig.portName, u"COM2:", sizeof u"COM2:");
    theGpsConfig.baudRate = 4800;
    theGpsHooks.readCompass = devReadCompass;
    theGpsHooks.readBarometer = devReadBarometer;
    theGpsHooks.calibrateBarometer = devCalibrateBarometer;
}
