#pragma once
// The cycling program's start-up pieces that the platform base relies on:
// the process initialisers (locks and tables made before any thread starts),
// the platform's recognition and set-up (GPS link, receiver hooks, device
// hooks), and the program objects the device wrappers read.

#include <cstdint>

#include "host/host_thread.h"

#include "common/platform/dev_wrappers.h"
#include "common/ui/window/ui_shell.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/map/match/positioner.h"

// Process initialisers; they run during static initialisation of this
// module, before main, and may be called again (nothing happens then).
void cycInitNmeaLock();
void cycInitCompassLock();
void cycInitTrigTables();
// Guards the recording notices between the GPS update and the UI thread.
void cycInitNoticeLock();
extern CHostLock* theNoticeLock;

// cycDetectPlatform (ui_shell.h) sets the platform kind first.
// Once on the start-up thread, after cycDetectPlatform and before the GPS
// receiver is made: on every platform the no-static-hold option and the
// Tokyo datum; the storage roots and theHasDevice of a known platform; on
// the device board also the GPS link ("COM2:", 4800 baud, NMEA), the
// receiver's barometer and compass hooks and the device hooks.
void cycSetupPlatform();

// theNavState, the navigation record of the map screens, is declared with
// the positioning worker; its state word is above 0 while screens above the
// main map mute sounds.

// Nonzero while the data-fields screen is shown.
extern int32_t theDataScreenActive;
