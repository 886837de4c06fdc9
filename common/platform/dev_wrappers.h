#pragma once
// The programs' road to the device hardware for the barometer, the compass,
// the buzzer, the backlight, the battery and the opening of the drivers:
// thin wrappers over the device library that keep the barometer's
// calibration offsets and serialise the compass. The program's platform set-
// up installs most of them as hooks on the device board only, so on other
// platforms the same code runs with the hooks empty; the rest check the
// platform kind themselves.

#include <atomic>
#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "host/host_thread.h"

// The platform the program runs on: 1 the device board, -1 the device
// emulator, 0 unknown. Set by the program's start-up before its platform
// set-up and never changed.
extern int32_t thePlatformKind;
constexpr int32_t DEV_PLATFORM_BOARD = 1;

// Offsets of the option bytes that the wrappers read in the program's
// settings object.
constexpr int DEV_OPTION_BACKLIGHT_AUTO_OFF = 4;  // nonzero: the backlight goes off after the time-out
constexpr int DEV_OPTION_KEY_CLICK = 5;           // nonzero: keys click
constexpr int DEV_OPTION_SOUNDS = 6;              // nonzero: sounds are played
constexpr int DEV_OPTION_BACKLIGHT_TIMEOUT = 8;   // seconds, 1..99

// What the wrappers read of the program that runs them, bound by its start-
// up: the bytes of its settings object, the state word at the start of its
// navigation record (above 0 while screens above the map mute sounds) and
// whether its data screen is shown. A null reader or null bytes read as 0.
struct DevProgramView {
    const uint8_t* (*settingsBytes)();
    int32_t (*navStateWord)();
    int32_t (*dataScreenActive)();
};
extern DevProgramView theDevProgramView;

// The barometer calibrations of this run: the flag and the sum of the
// altitude jumps they caused (metres). Written by calibrations (the reader
// thread, or the application thread through the receiver), read by the
// readout on the reader thread.
struct DevBaroCalibration {
    std::atomic<int32_t> calibrated;
    std::atomic<int32_t> offset;
};
extern DevBaroCalibration theBaroCalibration;

// Around every compass call of the wrappers (the driver is not safe against
// concurrent callers); made by the program's start-up initialisers.
extern CHostLock* theCompassLock;

// The device hooks: null unless the platform set-up installs them on the
// device board.
typedef void (*DevHookProc)();
typedef int (*DevQueryProc)();
extern DevHookProc theDeviceOpenHook;    // devOpenAll, after the display exists
extern DevHookProc theDeviceCloseHook;   // devCloseAll, at exit and before a hand-over
extern DevHookProc theKeyClickHook;      // devKeyClick
extern DevHookProc theCompassResetHook;  // devResetCompassCalibration
extern DevQueryProc theCompassOkHook;    // devIsCompassCalibrated

// The device board's GPS link: the receiver on "COM2:" at 4800 baud
// speaking NMEA, with the compass and barometer readouts and the barometer
// calibration of these wrappers as the receiver's hooks.
void devInstallGpsLink();

// Barometer, backlight (automatic level off), battery, buzzer, compass and
// GPS power, opened in this order; closing the same. Results are ignored.
void devOpenAll();
void devCloseAll();
void devKeyClick();
// The key click through its hook, when the key-click option is on.
void devKeyClickIfEnabled();
// Kind 1 (lap, pause), 2 and 3 (alarms), anything else (errors): silent with
// the sounds option off, or while the state word is above 0 and the data
// screen is not shown. Nothing off the device board.
void devPlaySound(int kind);
// Calibrates the barometer to the altitude, waits a second for the driver
// and adds the jump to the accumulated offset.
void devCalibrateBarometer(int altitude);
void devReadBarometer(BaroReading* reading);
void devReadCompass(CompassReading* reading);
void devResetCompassCalibration();
int devIsCompassCalibrated();
// Percent; 50 off the device board.
int devBatteryLevel();
// 0 on battery, nonzero with external power; 0 off the device board.
int devPowerStatus();
// On the device board: the backlight time-out from the settings (0 with
// auto-off off) and full brightness.
void devWakeBacklight();
