#pragma once
// The names of the administrative areas at a point, for the point screen
// over search tables whose name index is of version 0x1700. The map screens
// install the lookup; while none is installed the screen names the area by
// the record's place node instead.

#include <cstdint>

#include "cycling/map/archive/map_point.h"

// The area names at the point joined into `text` (room for
// MAP_AREA_NAME_CAPACITY units), their length and where the third name
// starts; 0, or a negative code with the length left 0.
using CycAreaNameHook = int32_t (*)(MapPoint point, char16_t* text, uint8_t* length, uint8_t* split);
extern CycAreaNameHook theAreaNameHook;
