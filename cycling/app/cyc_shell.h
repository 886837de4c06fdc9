#pragma once
// The cycling program's process frame: the start-up thread (single
// instance, platform, storage roots, program paths, main window, canvas,
// devices, USB and idle watcher, logo, message loop) and the application
// thread (every long-lived object in a fixed order, the first screen, the
// event loop, and the normal ending: end logo, track log stopped and
// exported, last info saved, device switched off).
//
// The program ends in one of two ways: the quit event (long press of 'R',
// or the idle power-off) with the full ending above, or the hand-over to
// the golf program, which ends the process itself (cycHandOverToGolf).

#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/draw/surface.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/render/map_drawer.h"

class CCanvas;
class CWidget;
struct HostWindow;

// The program's version, written into "trevano_s.inf" with the data set.
constexpr char CYC_PROGRAM_VERSION[] = "1.00";

// Window classes of the two programs' main windows.
constexpr char CYC_WINDOW_CLASS[] = "Pelharen_s";
constexpr char CYC_GOLF_WINDOW_CLASS[] = "Pelharen";
// The golf program and what it is told when the cycling program hands over.
constexpr char16_t CYC_GOLF_PROGRAM[] = u"\\System\\brisqual.exe";
constexpr char16_t CYC_GOLF_RELOAD[] = u"RELOAD";

// Application event codes of the shell and its menus.
constexpr uint32_t UI_MSG_GOLF_WATCH = 289;  // the top menu's watcher, every 500 ms
// The window procedure asks the UI thread for the key-lock overlay: p1 is
// the toggle flag (1: switch the picture).
constexpr uint32_t UI_MSG_KEY_LOCK = 290;
// The overlay's 200 ms tick.
constexpr uint32_t UI_MSG_KEY_LOCK_TICK = 291;

constexpr int32_t CYC_KEY_LOCK_IMAGE_LOCKED = 26;    // of "COMMON"
constexpr int32_t CYC_KEY_LOCK_IMAGE_UNLOCKED = 27;
constexpr int32_t CYC_KEY_LOCK_TICK_MS = 200;
constexpr int32_t CYC_KEY_LOCK_TICKS = 15;  // 3 s after the last restart
// The idle power-off waits this long past the backlight time-out.
constexpr uint32_t CYC_IDLE_GRACE_MS = 300000;
constexpr int32_t CYC_USB_POLL_MS = 200;

// ---- Storage roots and paths (start-up thread, then read-only) ----------------
extern char16_t theDataRoot[PLAT_MAX_PATH];
extern char16_t theLogRoot[PLAT_MAX_PATH];
extern int32_t theHasDevice;
extern char theStringArcPath[PLAT_MAX_PATH];
extern char theBitmapArcPath[PLAT_MAX_PATH];
extern char theProgramInfPath[PLAT_MAX_PATH];
// theMapArchivePath, theSettingsPath and theLastInfoPath are declared with
// their readers.
extern char16_t theLogFolder[PLAT_MAX_PATH];
// theTrackFolder, the GPX exports' folder, is the recording control's.

// ---- Display and shell state ---------------------------------------------------
extern HostWindow* theMainWindow;
extern int32_t theMapImageWidth;
extern int32_t theMapImageHeight;
extern int32_t theKeyLock;          // 0 or 1; the message-loop thread's
extern ImageSetHandle theLogoImages;  // "LOGO" while the logo is drawn, else -1
// Image sets the menus hold while they exist, -1 otherwise.
extern ImageSetHandle theTopMenuImages;    // "COMMMENU"
extern ImageSetHandle theSmallMenuImages;  // "MENU_S"
extern ImageSetHandle theMainMenuImages;   // "MAINMENU"

// ---- Start-up thread --------------------------------------------------------------
// The program's entry: 0 (second instance, or no program folder), 16 (no
// main window) or 1 (no canvas); a normal run ends the process from inside.
int cycWinMain();
// 1 when a top-level folder holds both archives while the data root holds
// the map archive; every path is then built.
int32_t cycFindProgramFolder(const char16_t* dataRoot, const char16_t* logRoot);
// True when "\" + folder (the backslash only when the folder lacks one) +
// name is a file (not a folder, not a system file).
bool cycFileExists(const char16_t* folder, const char16_t* name);
// The narrow program paths under the data root (the found folder is not
// used: the data root is where the device keeps them).
void cycBuildProgramPaths(const char16_t* foundFolder, const char16_t* dataRoot);
// Draws image i of "LOGO" centred and presents.
void cycShowLogo(CCanvas* canvas, int32_t image);

// ---- Application thread ------------------------------------------------------------
void cycAppThread(CCanvas* canvas);
void cycAppMain(CCanvas* canvas);
// The drawer's region lookup for a map edition: the region table for the
// editions with partial cells, else none.
MapRegionLookup cycRegionLookupFor(const char* edition);
// The program's first screen at the start position, shown; the main map
// screen fills this in. It opens the top menu on the left key.
CWidget* cycCreateFirstScreen(CCanvas* canvas, MapPoint start);

// Saves what the program keeps (last info, record store, the running track
// log's buffered points), closes the devices, starts the golf program with
// "RELOAD" and ends the process, whether or not the start succeeded. The
// track log stays open (its file holds every point), no GPX, no power-off.
[[noreturn]] void cycHandOverToGolf();
