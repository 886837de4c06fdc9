#pragma once
// What the tool screens read of the program's shell. The shell defines
// these (and declares them with its own start-up); the tool screens sit
// below it and name only what they use.

#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/draw/surface.h"

// "MAINMENU" and "COMMMENU" while the menus exist, -1 otherwise.
extern ImageSetHandle theMainMenuImages;
extern ImageSetHandle theTopMenuImages;
// The program's key/value file that holds its "version".
extern char theProgramInfPath[PLAT_MAX_PATH];

// Text colour of the tool screens' lines.
constexpr uint32_t CYC_TOOL_TEXT_COLOUR = 12678;
