#pragma once
// The golf program's road to the device hardware: a table of device hooks
// that the shell fills on the device board only, their bodies, and the
// wrappers every caller uses. Each wrapper calls its hook only when it is
// installed, so on the emulator the program runs without devices. No hook
// takes an argument; the settings they read are theGolfSettings'.

#include <atomic>
#include <cstdint>

struct GolfDeviceHooks {
    void (*openDevices)();
    void (*closeDevices)();
    void (*keyBeep)();
    void (*applyBacklightLevel)();
    void (*applyBacklightTimeout)();
    void (*backlightAlwaysOn)();
    void (*applyBacklight)();
};
// All null until the platform set-up installs golfDeviceHookTable().
extern GolfDeviceHooks theGolfDeviceHooks;
// The seven bodies below, in the table's order.
GolfDeviceHooks golfDeviceHookTable();

// 1 while the battery driver is open through golfOpenDevices. A driver
// that is not open answers an empty battery on battery power, so readings
// count only while this is set. Read by worker threads.
extern std::atomic<int32_t> theBatteryDriverOpen;

// The drivers the program uses, opened in this order with automatic
// brightness off; the barometer and temperature drivers stay closed.
void golfOpenDevices();
void golfCloseDevices();
// The buzzer at the settings' beep volume (nothing at volume 0).
void golfKeyBeep();
// The backlight level of the settings' level code.
void golfApplyBacklightLevel();
// The settings' backlight time-out.
void golfHookBacklightTimeout();
// No time-out: the backlight stays on.
void golfHookBacklightOff();
// The time-out hook, then the level hook.
void golfHookApplyBacklight();

// The device's backlight level (0 .. 9) for a settings level code; codes
// outside 0 .. 5 give 1.
int golfBacklightDeviceLevel(int levelCode);

// The wrappers. golfKeyClickIfEnabled is the click of every golf button and
// list and of the program's start and end (the beep hook when the settings'
// key click is on); the program installs it as theProgramKeyClick.
void golfKeyClickIfEnabled();
void golfSetBacklightLevel();
void golfSetBacklightTimeout();
void golfBacklightAlwaysOn();
void golfApplyBacklight();
