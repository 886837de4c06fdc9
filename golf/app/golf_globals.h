#pragma once
// The golf program's process-wide shell state that its screens and widgets
// read: the input switch, the hand-over flag, the image sets the program
// keeps open, and (through golf_hooks.h) its key click.
//
// The program's start-up owns all of it: it opens the image sets after the
// canvas exists (closing them again at the end), clears theInputEnabled
// when input must stop reaching the widgets, and sets theCyclingSwitched
// when it hands over to the cycling program. Until then the values below
// are those at load, so widgets and their tests run without a shell.

#include <atomic>
#include <cstdint>

#include "common/ui/draw/surface.h"
#include "golf/app/golf_hooks.h"

// 1 at load. While 0 the window procedure drops every key and pen message
// and the golf lists draw nothing. Read on the window procedure's thread.
extern std::atomic<int32_t> theInputEnabled;
// 0 at load; 1 once the cycling program was started from the main menu, so
// the end of the program leaves the device switched on.
extern std::atomic<int32_t> theCyclingSwitched;

// Image sets of the bitmap archive, -1 while not open; opened in this order.
extern ImageSetHandle theLogo4444Images;    // "LOGO4444": the closing logo
extern ImageSetHandle theMenu4444Images;    // "MENU4444": blended pictures (highlights, digits, dark buttons)
extern ImageSetHandle theCommon4444Images;  // "COMMON4444"
extern ImageSetHandle theMenu565Images;     // "MENU565": plain pictures (title buttons, backgrounds)
extern ImageSetHandle theLogo565Images;     // "LOGO565": the start picture after a hand-over
extern ImageSetHandle theBoot565Images;     // "BOOT565": the start picture at power-up
