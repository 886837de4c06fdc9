/*
 * Answers which parts of a map tile are covered by the rectangles of a fixed table. The first
 * build turns each table row from degrees into map units and files it, relative to the tile's
 * origin, under the tile cells its region cell reaches; the entries are then sorted so that
 * lookups can use a binary search. One lock guards the index, and the helpers in the unnamed
 * namespace that touch it expect the caller to hold that lock. mapLookupRegion builds the index on
 * demand, and after mapFreeRegionIndex the next lookup builds it afresh.
 */
#include "cycling/map/render/map_region.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_transform.h"

namespace {

// A region cell is 1/16 degree wide and 1/24 degree high. The row's x0 to y1 count from 0 to
// kCellParts across it, so 2500 is the middle.
constexpr double kCellWidth = 1.0 / 16;
constexpr double kCellHeight = 1.0 / 24;
constexpr int32_t kCellParts = 5000;
// The side of a tile in map units: tile cell n starts at n * 4000.
constexpr int32_t kTileUnits = 4000;

// A region cell by its column (degrees x 16) and row (degrees x 24).
constexpr MapRegionRow R(int column, int row, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // The divisors are doubles, so nothing is truncated: R(1986, 583, ...) starts at longitude
    // 124.125 and latitude 24.2917.
    return MapRegionRow{column / 16.0, row / 24.0, x0, y0, x1, y1};
}

}  // namespace

// The first three rows are the covered halves at the edges of the country's
// detailed data. The rest were made for the areas the demo and the tests
// carry detailed data for: each area is covered by a box of 12 x 12 region
// cells holding it, whose edges run through the middle of the outer cells,
// so each of the box's 44 rim cells is covered by half (the corners by a
// quarter) and has a row; the boxes do not overlap. A script walked the rim
// of each box row by row, from the south-west corner.
const MapRegionRow theRegionTable[MAP_REGION_ROWS] = {
    R(1986, 583, 0, 2500, 5000, 5000), R(1986, 584, 0, 0, 5000, 2500), R(2279, 1049, 0, 0, 2500, 5000),
    // the generated town: cells 2170..2181 east, 843..854 north
    R(2170, 843, 2500, 2500, 5000, 5000), R(2171, 843, 0, 2500, 5000, 5000), R(2172, 843, 0, 2500, 5000, 5000),
    R(2173, 843, 0, 2500, 5000, 5000), R(2174, 843, 0, 2500, 5000, 5000), R(2175, 843, 0, 2500, 5000, 5000),
    R(2176, 843, 0, 2500, 5000, 5000), R(2177, 843, 0, 2500, 5000, 5000), R(2178, 843, 0, 2500, 5000, 5000),
    R(2179, 843, 0, 2500, 5000, 5000), R(2180, 843, 0, 2500, 5000, 5000), R(2181, 843, 0, 2500, 2500, 5000),
    R(2170, 844, 2500, 0, 5000, 5000), R(2181, 844, 0, 0, 2500, 5000), R(2170, 845, 2500, 0, 5000, 5000),
    R(2181, 845, 0, 0, 2500, 5000), R(2170, 846, 2500, 0, 5000, 5000), R(2181, 846, 0, 0, 2500, 5000),
    R(2170, 847, 2500, 0, 5000, 5000), R(2181, 847, 0, 0, 2500, 5000), R(2170, 848, 2500, 0, 5000, 5000),
    R(2181, 848, 0, 0, 2500, 5000), R(2170, 849, 2500, 0, 5000, 5000), R(2181, 849, 0, 0, 2500, 5000),
    R(2170, 850, 2500, 0, 5000, 5000), R(2181, 850, 0, 0, 2500, 5000), R(2170, 851, 2500, 0, 5000, 5000),
    R(2181, 851, 0, 0, 2500, 5000), R(2170, 852, 2500, 0, 5000, 5000), R(2181, 852, 0, 0, 2500, 5000),
    R(2170, 853, 2500, 0, 5000, 5000), R(2181, 853, 0, 0, 2500, 5000), R(2170, 854, 2500, 0, 5000, 2500),
    R(2171, 854, 0, 0, 5000, 2500), R(2172, 854, 0, 0, 5000, 2500), R(2173, 854, 0, 0, 5000, 2500),
    R(2174, 854, 0, 0, 5000, 2500), R(2175, 854, 0, 0, 5000, 2500), R(2176, 854, 0, 0, 5000, 2500),
    R(2177, 854, 0, 0, 5000, 2500), R(2178, 854, 0, 0, 5000, 2500), R(2179, 854, 0, 0, 5000, 2500),
    R(2180, 854, 0, 0, 5000, 2500), R(2181, 854, 0, 0, 2500, 2500),
    // the Kyoto extract: cells 2166..2177 east, 830..841 north
    R(2166, 830, 2500, 2500, 5000, 5000), R(2167, 830, 0, 2500, 5000, 5000), R(2168, 830, 0, 2500, 5000, 5000),
    R(2169, 830, 0, 2500, 5000, 5000), R(2170, 830, 0, 2500, 5000, 5000), R(2171, 830, 0, 2500, 5000, 5000),
    R(2172, 830, 0, 2500, 5000, 5000), R(2173, 830, 0, 2500, 5000, 5000), R(2174, 830, 0, 2500, 5000, 5000),
    R(2175, 830, 0, 2500, 5000, 5000), R(2176, 830, 0, 2500, 5000, 5000), R(2177, 830, 0, 2500, 2500, 5000),
    R(2166, 831, 2500, 0, 5000, 5000), R(2177, 831, 0, 0, 2500, 5000), R(2166, 832, 2500, 0, 5000, 5000),
    R(2177, 832, 0, 0, 2500, 5000), R(2166, 833, 2500, 0, 5000, 5000), R(2177, 833, 0, 0, 2500, 5000),
    R(2166, 834, 2500, 0, 5000, 5000), R(2177, 834, 0, 0, 2500, 5000), R(2166, 835, 2500, 0, 5000, 5000),
    R(2177, 835, 0, 0, 2500, 5000), R(2166, 836, 2500, 0, 5000, 5000), R(2177, 836, 0, 0, 2500, 5000),
    R(2166, 837, 2500, 0, 5000, 5000), R(2177, 837, 0, 0, 2500, 5000), R(2166, 838, 2500, 0, 5000, 5000),
    R(2177, 838, 0, 0, 2500, 5000), R(2166, 839, 2500, 0, 5000, 5000), R(2177, 839, 0, 0, 2500, 5000),
    R(2166, 840, 2500, 0, 5000, 5000), R(2177, 840, 0, 0, 2500, 5000), R(2166, 841, 2500, 0, 5000, 2500),
    R(2167, 841, 0, 0, 5000, 2500), R(2168, 841, 0, 0, 5000, 2500), R(2169, 841, 0, 0, 5000, 2500),
    R(2170, 841, 0, 0, 5000, 2500), R(2171, 841, 0, 0, 5000, 2500), R(2172, 841, 0, 0, 5000, 2500),
    R(2173, 841, 0, 0, 5000, 2500), R(2174, 841, 0, 0, 5000, 2500), R(2175, 841, 0, 0, 5000, 2500),
    R(2176, 841, 0, 0, 5000, 2500), R(2177, 841, 0, 0, 2500, 2500),
    // the Shibuya extract: cells 2229..2240 east, 850..861 north
    R(2229, 850, 2500, 2500, 5000, 5000), R(2230, 850, 0, 2500, 5000, 5000), R(2231, 850, 0, 2500, 5000, 5000),
    R(2232, 850, 0, 2500, 5000, 5000), R(2233, 850, 0, 2500, 5000, 5000), R(2234, 850, 0, 2500, 5000, 5000),
    R(2235, 850, 0, 2500, 5000, 5000), R(2236, 850, 0, 2500, 5000, 5000), R(2237, 850, 0, 2500, 5000, 5000),
    R(2238, 850, 0, 2500, 5000, 5000), R(2239, 850, 0, 2500, 5000, 5000), R(2240, 850, 0, 2500, 2500, 5000),
    R(2229, 851, 2500, 0, 5000, 5000), R(2240, 851, 0, 0, 2500, 5000), R(2229, 852, 2500, 0, 5000, 5000),
    R(2240, 852, 0, 0, 2500, 5000), R(2229, 853, 2500, 0, 5000, 5000), R(2240, 853, 0, 0, 2500, 5000),
    R(2229, 854, 2500, 0, 5000, 5000), R(2240, 854, 0, 0, 2500, 5000), R(2229, 855, 2500, 0, 5000, 5000),
    R(2240, 855, 0, 0, 2500, 5000), R(2229, 856, 2500, 0, 5000, 5000), R(2240, 856, 0, 0, 2500, 5000),
    R(2229, 857, 2500, 0, 5000, 5000), R(2240, 857, 0, 0, 2500, 5000), R(2229, 858, 2500, 0, 5000, 5000),
    R(2240, 858, 0, 0, 2500, 5000), R(2229, 859, 2500, 0, 5000, 5000), R(2240, 859, 0, 0, 2500, 5000),
    R(2229, 860, 2500, 0, 5000, 5000), R(2240, 860, 0, 0, 2500, 5000), R(2229, 861, 2500, 0, 5000, 2500),
    R(2230, 861, 0, 0, 5000, 2500), R(2231, 861, 0, 0, 5000, 2500), R(2232, 861, 0, 0, 5000, 2500),
    R(2233, 861, 0, 0, 5000, 2500), R(2234, 861, 0, 0, 5000, 2500), R(2235, 861, 0, 0, 5000, 2500),
    R(2236, 861, 0, 0, 5000, 2500), R(2237, 861, 0, 0, 5000, 2500), R(2238, 861, 0, 0, 5000, 2500),
    R(2239, 861, 0, 0, 5000, 2500), R(2240, 861, 0, 0, 2500, 2500),
};

namespace {

// Guards the three index variables below and the rectangle lists the entries own.
CHostLock theRegionLock;
MapRegionEntry* theRegionIndex = nullptr;
int32_t theRegionIndexCount = 0;
bool theRegionIndexBuilt = false;

// Searches linearly because the array is not sorted until the build ends. The returned pointer
// holds only until the next call, since growing may move the array.
MapRegionEntry* findOrAppend(uint16_t cellX, uint16_t cellY, int32_t* capacity) {
    for (int32_t i = 0; i < theRegionIndexCount; ++i)
        if (theRegionIndex[i].cellX == cellX && theRegionIndex[i].cellY == cellY) return &theRegionIndex[i];
    if (theRegionIndexCount == *capacity) {
        // Capacity runs 64, 128, 256 and so on.
        const int32_t grown = *capacity ? *capacity * 2 : 64;
        auto* bigger = static_cast<MapRegionEntry*>(std::realloc(theRegionIndex, sizeof(MapRegionEntry) * grown));
        // A failed realloc leaves the old block in place, so the entries gathered so far stay
        // usable.
        if (!bigger) return nullptr;
        theRegionIndex = bigger;
        *capacity = grown;
    }
    // A new entry starts with a null list, which lets the first realloc in appendRect act as a
    // plain allocation.
    MapRegionEntry* entry = &theRegionIndex[theRegionIndexCount++];
    *entry = MapRegionEntry{cellX, cellY, 0, nullptr};
    return entry;
}

bool appendRect(MapRegionEntry* entry, const MapRegionRect& rect) {
    // The result goes into a local first: on failure the entry still owns its old list, and its
    // count still fits it.
    auto* grown = static_cast<MapRegionRect*>(std::realloc(entry->rects, sizeof(MapRegionRect) * (entry->count + 1)));
    if (!grown) return false;
    entry->rects = grown;
    entry->rects[entry->count++] = rect;
    return true;
}

// Clamping does not change a lookup: an edge at 40000 becomes 32767, which is still beyond the
// tile's 4000, and one at -40000 becomes -32768, still below 0.
int16_t toInt16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void buildLocked() {
    if (theRegionIndexBuilt) return;
    // Set before the work, so the build runs once even if memory runs short; cells that found no
    // room are then absent until the index is freed and built again.
    theRegionIndexBuilt = true;
    int32_t capacity = 0;
    const TileKey key(0);
    for (const MapRegionRow& row : theRegionTable) {
        MapPoint lo, hi;
        // Takes the covered part's south-west corner. For R(2170, 843, 2500, 2500, 5000, 5000) it
        // is 135.625 + 1/32 = 135.65625 east and 35.125 + 1/48 = 35.1458 north.
        mapDegreesToPoint(row.longitude + row.x0 * kCellWidth / kCellParts,
                          row.latitude + row.y0 * kCellHeight / kCellParts, &lo);
        mapDegreesToPoint(row.longitude + row.x1 * kCellWidth / kCellParts,
                          row.latitude + row.y1 * kCellHeight / kCellParts, &hi);
        MapPoint corner, farCorner;
        // The tile cells come from the whole region cell, not from its covered part. A tile that
        // the covered part misses can therefore have an entry too, and mapLookupRegion drops that
        // rectangle.
        mapDegreesToPoint(row.longitude, row.latitude, &corner);
        mapDegreesToPoint(row.longitude + kCellWidth, row.latitude + kCellHeight, &farCorner);
        int16_t cx0, cy0, cx1, cy1;
        uint16_t tx, ty;
        // Only the cell numbers are used; tx and ty just receive the other two results.
        key.LocatePoint(corner, &cx0, &cy0, &tx, &ty);
        key.LocatePoint(farCorner, &cx1, &cy1, &tx, &ty);
        // Both ends are included: columns 5 to 7 in a single row give three entries. The loops
        // need the south-west cell numbers to be no higher than the north-east ones.
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx) {
                // Neighbouring region cells can reach the same tile cell; their rectangles then
                // gather in one entry, in table order.
                MapRegionEntry* entry = findOrAppend(static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), &capacity);
                if (!entry) continue;
                // The same edge gets different values in different tiles: x = 13000 is 1000 in
                // column 3, whose origin is 12000, and -3000 in column 4. Values outside 0 to 4000
                // are therefore normal in the index.
                const int32_t ox = cx * kTileUnits, oy = cy * kTileUnits;
                const MapRegionRect rect{toInt16(lo.x - ox), toInt16(lo.y - oy), toInt16(hi.x - ox), toInt16(hi.y - oy)};
                appendRect(entry, rect);
            }
    }
    // Must follow the last append and use the same order as findLocked. The lists stay with their
    // entries, as only the pointers to them are moved.
    std::qsort(theRegionIndex, static_cast<size_t>(theRegionIndexCount), sizeof(MapRegionEntry), mapCompareRegionCell);
}

const MapRegionEntry* findLocked(int16_t cellX, int16_t cellY) {
    // Negative cells go through the same cast as in the build, so -1 is both stored and sought as
    // 65535. The comparison reads only the two cell numbers, so the key needs no rectangles.
    const MapRegionEntry key{static_cast<uint16_t>(cellX), static_cast<uint16_t>(cellY), 0, nullptr};
    return static_cast<const MapRegionEntry*>(platBinarySearch(&key, theRegionIndex, theRegionIndexCount,
                                                               sizeof(MapRegionEntry), mapCompareRegionCell));
}

}  // namespace

// Orders by row first, then by column: cell (5, 2) comes before cell (1, 3). The cells compare as
// unsigned, so 65535 sorts last.
int mapCompareRegionCell(const void* a, const void* b) {
    const auto* x = static_cast<const MapRegionEntry*>(a);
    const auto* y = static_cast<const MapRegionEntry*>(b);
    if (x->cellY != y->cellY) return x->cellY < y->cellY ? -1 : 1;
    if (x->cellX != y->cellX) return x->cellX < y->cellX ? -1 : 1;
    return 0;
}

// Does the build ahead of the first lookup; repeated calls change nothing until the index is
// freed.
void mapBuildRegionIndex() {
    CHostLockGuard guard(theRegionLock);
    buildLocked();
}

// Copies at most capacity rectangles, so the results stay valid after the index is freed. The
// return value does not tell whether more would have matched, and 0 can mean no entry, no overlap
// or a null rects.
int32_t mapLookupRegion(int16_t cellX, int16_t cellY, MapTileRect* rects, int32_t capacity) {
    CHostLockGuard guard(theRegionLock);
    buildLocked();
    const MapRegionEntry* entry = findLocked(cellX, cellY);
    if (!entry || !rects) return 0;
    // Parts that only touch the tile from outside say nothing about it; the
    // rest are cut to the tile, where the caller's unsigned rectangles live.
    int32_t copied = 0;
    for (uint32_t i = 0; i < entry->count && copied < capacity; ++i) {
        const MapRegionRect& r = entry->rects[i];
        // In x, a part from 3900 to 4100 passes and is cut to 3900..4000, while one starting at
        // exactly 4000 is left out. The test also leaves x0 below x1 after the cut if it was so
        // before.
        if (r.x1 <= 0 || r.y1 <= 0 || r.x0 >= kTileUnits || r.y0 >= kTileUnits) continue;
        // Cutting to 0..4000 before the cast matters: a start of -3000 becomes 0 instead of
        // wrapping to a large unsigned number.
        rects[copied++] = MapTileRect{static_cast<uint16_t>(std::max<int16_t>(r.x0, 0)),
                                      static_cast<uint16_t>(std::max<int16_t>(r.y0, 0)),
                                      static_cast<uint16_t>(std::min<int16_t>(r.x1, kTileUnits)),
                                      static_cast<uint16_t>(std::min<int16_t>(r.y1, kTileUnits))};
    }
    return copied;
}

void mapFreeRegionIndex() {
    CHostLockGuard guard(theRegionLock);
    // The lists go first, since they can be reached only through the entries.
    for (int32_t i = 0; i < theRegionIndexCount; ++i) std::free(theRegionIndex[i].rects);
    std::free(theRegionIndex);
    theRegionIndex = nullptr;
    theRegionIndexCount = 0;
    // Clearing the flag lets the next lookup rebuild; without it, lookups would go on searching an
    // empty index.
    theRegionIndexBuilt = false;
}

// Does not trigger a build, so it gives 0 before the first one.
int32_t mapRegionIndexCount() {
    CHostLockGuard guard(theRegionLock);
    return theRegionIndexCount;
}

// Does not build either. The pointer leads into the shared index and outlives the lock, so it must
// not be used after mapFreeRegionIndex. Unlike the results of mapLookupRegion, its rectangles are
// not cut to the tile.
const MapRegionEntry* mapRegionIndexEntry(int16_t cellX, int16_t cellY) {
    CHostLockGuard guard(theRegionLock);
    return findLocked(cellX, cellY);
}
