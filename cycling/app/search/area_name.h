#pragma once
// The names of the administrative areas at a point, for the point screen
// over search tables whose name index is of version 0x1700. The map screens
// install the lookup; while none is installed the screen names the area by
// the record's place node instead.

#include <cstdint>

#include "cycling/map/archive/map_point.h"

// Writes at most `capacity` units of the area names at the point and
// returns their length (0: no area known).
using CycAreaNameHook = int32_t (*)(MapPoint point, char16_t* text, int32_t capacity);
extern CycAreaNameHook theAreaNameHook;
