#pragma once
// The region index: for map archives whose detailed data covers only parts
// of some grid cells, which parts of a level-0 tile are covered. Built from
// a fixed table on the first lookup (on the render thread), kept until the
// program's end. The drawer reaches it through theRegionLookup.

#include <cstdint>

#include "cycling/map/archive/map_tiles.h"

// One partly covered region cell (1/16 degree of longitude by 1/24 of
// latitude): its south-west corner in degrees and the covered part in
// 1/5000 of the cell's width and height.
struct MapRegionRow {
    double longitude;
    double latitude;
    int16_t x0, y0, x1, y1;
};

constexpr int32_t MAP_REGION_ROWS = 135;
extern const MapRegionRow theRegionTable[MAP_REGION_ROWS];

// A covered part in level-0 in-tile units; it may reach past the tile.
struct MapRegionRect {
    int16_t x0, y0, x1, y1;
};

struct MapRegionEntry {
    uint16_t cellX;
    uint16_t cellY;
    uint32_t count;
    MapRegionRect* rects;
};

// Builds the index from the table (once; later calls do nothing).
void mapBuildRegionIndex();
// The covered parts of a tile cell, cut to the tile, at most capacity of
// them: the count copied (0 for a cell the table does not name).
int32_t mapLookupRegion(int16_t cellX, int16_t cellY, MapTileRect* rects, int32_t capacity);
// By cell y, then cell x.
int mapCompareRegionCell(const void* a, const void* b);
void mapFreeRegionIndex();

// For tests: the index's length (0 before the build) and an entry.
int32_t mapRegionIndexCount();
const MapRegionEntry* mapRegionIndexEntry(int16_t cellX, int16_t cellY);
