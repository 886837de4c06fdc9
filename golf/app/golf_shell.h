#pragma once
// The golf program's process frame. golfWinMain runs on the start-up
// thread: one instance only, the platform and its device hooks, the program
// folder and the file paths, the main window and the canvas, the start
// picture, the devices, then the application and GPS watchdog threads and
// the message loop. golfAppMain runs on the application thread: it waits
// for the cycling program to go, builds the long-lived objects in a fixed
// order, runs the toolkit's event loop, tears everything down in reverse
// and, unless the program handed over to the cycling program, switches the
// device off.

#include <cstdint>

#include "host/host_window.h"

class CCanvas;
class CWidget;
class CGolfStatusFrame;
class CGolfMenuFrame;

// The program's version, written into "brisqual.inf" with the data set.
constexpr char GOLF_PROGRAM_VERSION[] = "1.00";

// Window classes: this program's and the cycling program's.
constexpr const char* GOLF_WINDOW_CLASS = "Pelharen";
constexpr const char* GOLF_CYCLING_WINDOW_CLASS = "Pelharen_s";
// The command line of a start by the cycling program.
constexpr const char* GOLF_RELOAD_PARAMETER = "RELOAD";

// Paths built once by golfFindProgramFolder: UTF-8 device paths.
extern char theStringArcPath[260];
extern char theBitmapArcPath[260];
extern char theProgramInfPath[260];
extern char theGolfDataRoot[260];  // ends with a backslash

extern HostWindow* theMainWindow;

// The entry: 0 after a second start (the running program comes to the
// front) or without a program folder, 16 when the main window cannot be
// made, 1 when the canvas cannot be initialised. A normal run ends the
// process from inside. commandLine may be null.
int32_t golfWinMain(const char* commandLine);

// On every platform no static hold, WGS 84 and the barometer calibrated once
// per start of the reader loop; on the device board also the
// GPS link ("COM2:", 4800 baud, NMEA), the receiver's compass and barometer
// hooks and the golf device hooks.
void golfSetupPlatform();

// The first top-level folder (in the listing's order) that holds both
// "string.arc" and "bitmap.arc" is the program folder; the paths are built
// from it and the three roots. 1 when found, else 0 with nothing built.
int32_t golfFindProgramFolder(const char* settingsRoot, const char* dataRoot, const char* cardRoot);
// True when "\" + folder + name exists and is a plain file (neither a
// folder nor a system file). name starts with a backslash.
bool golfFileExists(const char16_t* folder, const char16_t* name);

// The main window of class "Pelharen" at the display size, or null.
HostWindow* golfCreateMainWindow(CHostWindowHandler* handler);
// Image 0 of "BOOT565" (boot 1) or "LOGO565" (boot 0) over the canvas,
// then presented; the set is released again.
void golfShowSplash(CCanvas* canvas, int32_t boot);
// Image 0 of the closing logo set, blended over the canvas, then presented.
void golfShowClosingLogo(CCanvas* canvas);
// Closes and deletes the string archive when there is one.
void golfCloseStringArchive();

uint32_t golfAppThread(void* canvas);
void golfAppMain(CCanvas* canvas);
uint32_t golfGpsWatchdogThread(void* unused);

// The two frames golfAppMain makes after the image sets are open: the
// status strip, and the golf screen area with the main menu.
extern CGolfStatusFrame* theGolfStatusFrame;
extern CGolfMenuFrame* theGolfMenuFrame;

// The main window's messages (start-up thread): paint, destroy, activate,
// and the keys and the pen through golfOnInput.
void golfWndProc(const HostMessage& message);
// The back buffer through the window manager once it exists, else the
// canvas alone; nothing once the canvas has gone.
void golfOnPaint();

// The golf program's handling of the hardware keys and the pen (start-up
// thread): the wake tap, the backlight and key-beep hooks, long presses
// (a long 'R' posts long 111 and then the quit key) and the pen-up at the
// last reported position. Nothing before the window manager exists or while
// theInputEnabled is 0.
void golfOnInput(const HostMessage& message);
// Forgets held keys, the pen and a wake tap (tests).
void golfResetInputState();

// Writes the record stores' waiting changes, then ends the own process.
[[noreturn]] void golfEndProcess(uint32_t exitCode);
