/*
 * Connects the program's key click and backlight calls to the device drivers through a table of
 * function pointers. golfDeviceHookTable returns the real functions, while theGolfDeviceHooks
 * starts out empty, and a null entry turns its call into no action. The beep, level and timeout
 * functions read theGolfSettings at each call and do nothing without it.
 */
#include "golf/app/golf_hooks.h"

#include "golf/app/records/golf_settings.h"
#include "hwlib/tq880api.h"

GolfDeviceHooks theGolfDeviceHooks = {};
std::atomic<int32_t> theBatteryDriverOpen{0};

namespace {

void callHook(void (*hook)()) {
    if (hook) hook();
}

}  // namespace

GolfDeviceHooks golfDeviceHookTable() {
    // Filled by position, so this order must match the fields of GolfDeviceHooks.
    return {golfOpenDevices,          golfCloseDevices,     golfKeyBeep,           golfApplyBacklightLevel,
            golfHookBacklightTimeout, golfHookBacklightOff, golfHookApplyBacklight};
}

void golfOpenDevices() {
    buzzOpenDevice();
    theBatteryDriverOpen = pwrOpenDevice() != 0 ? 1 : 0;
    gpsOpenDevice();
    litOpenDevice();
    compOpenDevice();
    usbOpenDevice();
    blOpenDevice();
    blEnAutoLevel(0);
}

void golfCloseDevices() {
    blCloseDevice();
    litCloseDevice();
    gpsCloseDevice();
    buzzCloseDevice();
    compCloseDevice();
    usbCloseDevice();
    theBatteryDriverOpen = 0;
    pwrCloseDevice();
}

void golfKeyBeep() {
    if (!theGolfSettings || theGolfSettings->sound_.beepVolume == 0) return;
    // A volume of 0 means silence, so the driver gets one less: 3 is passed as 2.
    buzzSound(theGolfSettings->sound_.beepVolume - 1, 30, 1, 0);
}

int golfBacklightDeviceLevel(int levelCode) {
    static const int kLevels[] = {0, 1, 4, 6, 8, 9};
    // Code 3 gives 6; codes outside 0-5 give 1, the same as code 1.
    return levelCode >= 0 && levelCode <= 5 ? kLevels[levelCode] : 1;
}

void golfApplyBacklightLevel() {
    if (theGolfSettings) blSetLevel(golfBacklightDeviceLevel(theGolfSettings->backlight_.levelCode));
}

void golfHookBacklightTimeout() {
    if (theGolfSettings) blSetTimeout(theGolfSettings->backlight_.timeoutSeconds);
}

void golfHookBacklightOff() { blSetTimeout(0); }

void golfHookApplyBacklight() {
    callHook(theGolfDeviceHooks.applyBacklightTimeout);
    callHook(theGolfDeviceHooks.applyBacklightLevel);
}

void golfKeyClickIfEnabled() {
    if (theGolfSettings && theGolfSettings->sound_.keyClick) callHook(theGolfDeviceHooks.keyBeep);
}

void golfSetBacklightLevel() { callHook(theGolfDeviceHooks.applyBacklightLevel); }
void golfSetBacklightTimeout() { callHook(theGolfDeviceHooks.applyBacklightTimeout); }
void golfBacklightAlwaysOn() { callHook(theGolfDeviceHooks.backlightAlwaysOn); }
void golfApplyBacklight() { callHook(theGolfDeviceHooks.applyBacklight); }
