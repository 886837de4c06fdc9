#include "cycling/app/cyc_startup.h"


#include "common/platform/geo.h"
#include "cycling/app/cyc_shell.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/map/search/map_kana.h"

NavState* theNavState = nullptr;
int32_t theDataScreenActive = 0;

namespace {

const uint8_t* settingsBytes() { return theSettings ? theSettings->Bytes() : nullptr; }
int32_t navStateWord() { return theNavState ? theNavState->stateWord : 0; }
int32_t dataScreenActive() { return theDataScreenActive; }

// The locks are never deleted: at the end of the process the GPS reader
// and other workers may still be running, and a lock freed under them would
// be a use after free. The process's end frees them.
struct Initialisers {
    Initialisers() {
        cycInitNmeaLock();
        cycInitCompassLock();
        cycInitNoticeLock();
        cycInitTrigTables();
        theDevProgramView = {settingsBytes, navStateWord, dataScreenActive};
        // The keypad's variant key cycles through the search's kana tables.
        theKanaVariantHook = mapNextKanaVariant;
    }
} theInitialisers;

}  // namespace

void cycInitNmeaLock() {
    if (!theNmeaHookLock) theNmeaHookLock = new CHostLock;
}

void cycInitCompassLock() {
    if (!theCompassLock) theCompassLock = new CHostLock;
}

void cycInitTrigTables() { geoBuildTrigTables(); }

void cycSetupPlatform() {
    theGpsHooks.noStaticHold = 1;
    theGpsConfig.tokyoDatum = 1;
    theHasDevice = thePlatformKind == CYC_PLATFORM_DEVICE;
    if (thePlatformKind == CYC_PLATFORM_EMULATOR) {
        std::memcpy(theDataRoot, u"\\Storage Card", sizeof u"\\Storage Card");
        std::memcpy(theLogRoot, u"\\Storage Card\\log", sizeof u"\\Storage Card\\log");
    }
    if (thePlatformKind != CYC_PLATFORM_DEVICE) return;
    std::memcpy(theDataRoot, u"\\sd card", sizeof u"\\sd card");
    std::memcpy(theLogRoot, u"\\sd card", sizeof u"\\sd card");
    devInstallGpsLink();
    theDeviceOpenHook = devOpenAll;
    theDeviceCloseHook = devCloseAll;
    theKeyClickHook = devKeyClick;
    theCompassResetHook = devResetCompassCalibration;
    theCompassOkHook = devIsCompassCalibrated;
}
