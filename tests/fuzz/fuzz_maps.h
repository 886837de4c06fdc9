#pragma once
// The small map the map targets wrap their bytes into: roads over a few
// tiles at every road level, coarse lines, features of both kinds,
// administrative areas and the search tables, written with the tools/
// writers. A target puts its input in place of one section and opens the
// archive through the block cache, as the program does.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "tools/map_search_writers.h"

// Plain 1 KB blocks: a section's bytes lie in the file as given, and tiles
// and tables cross block borders often.
constexpr uint32_t kFuzzMapBlockShift = 10;
constexpr uint32_t kFuzzMapCacheBytes = 1u << 20;

struct FuzzMapBase {
    MapDescription map;
    MapSearchDescription search;
    MapBuiltRoads roads;
    MapBuiltSearch built;
    std::vector<uint8_t> sections[MAP_SECTION_COUNT];
};

// Built once, on the first call; the process ends when the writers refuse.
const FuzzMapBase& fuzzMapBase();

// A writer holding every section of the base map, header values set.
CMapArchiveWriter fuzzMapWriter();

// The archive file of the map targets, written and opened.
struct FuzzMap {
    static constexpr const char* kFile = "sd card/navimap.zfs";
    static constexpr const char* kPath = "\\sd card\\navimap.zfs";

    // Writes the base map with section replaced by the bytes and opens the
    // archive and cache: 0, or the first failing open code.
    int Open(uint32_t section, const uint8_t* data, size_t size);

    CMapArchive archive;
    CMapBlockCache cache;
};
