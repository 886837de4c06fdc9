#pragma once
// What the toolkit's widgets read of the program that runs them: the display
// size, the image sets the program opens, and its key click. Each program's
// start-up fills these before its first screen exists, so the toolkit itself
// depends on no program and builds and tests on its own.

#include <cstdint>

#include "common/ui/draw/surface.h"

// The display's width and height in pixels; screens are made this size.
// Start at the default display (240 x 400) until the program sets them.
extern int32_t theScreenWidth;
extern int32_t theScreenHeight;

// Image sets of the bitmap archive, -1 until the program opens them.
extern ImageSetHandle theMenuImages;     // "MENU": title bars, back and home buttons, list frames
extern ImageSetHandle theCommonImages;   // "COMMON": the busy picture and notices
extern ImageSetHandle theMapDecoImages;  // "MAPDECO": the digit display's glyphs

// The program's key click: the press feedback of the multi-button bar and
// the list widgets. It starts as the device wrappers' click (which sounds
// only when the settings allow it); a program may install its own, or null
// for silence.
typedef void (*UiKeyClickProc)();
extern UiKeyClickProc theProgramKeyClick;
// Calls theProgramKeyClick when one is installed.
void uiPlayProgramKeyClick();

// The next small, voiced or semi-voiced form of a hiragana, or 0 when it has
// none: the text entry's variant key. The kana tables belong to the map
// engine's search, so the program that has them installs them here; null
// (the start) gives no variants.
typedef char16_t (*UiKanaVariantProc)(char16_t c);
extern UiKanaVariantProc theKanaVariantHook;
