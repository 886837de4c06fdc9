#pragma once
// Archives written from a map description and opened through the block
// cache, for the tests of the tile and road readers.

#include <functional>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"
#include "map_fixture.h"
#include "tools/map_section_writers.h"

namespace descfixture {

constexpr uint32_t kCacheBytes = 1u << 22;

// Junction and link indices of a description being built.
struct Builder {
    MapDescription d;
    int Junction(int32_t x, int32_t y) {
        d.junctions.push_back(MapDescJunction{MapPoint{x, y}, {}, 1, {}});
        return static_cast<int>(d.junctions.size()) - 1;
    }
    MapDescLink& Link(int from, int to, uint8_t level = 0) {
        MapDescLink l;
        l.from = from;
        l.to = to;
        l.level = level;
        d.links.push_back(l);
        return d.links.back();
    }
    int LastLink() const { return static_cast<int>(d.links.size()) - 1; }
};

class MapFiles {
public:
    explicit MapFiles(uint32_t shift = 13) {
        writer.SetBlockShift(shift);
        writer.SetName("Described map");
    }

    // Writes the sections; false (and a test failure) when the writer refuses.
    bool Describe(const MapDescription& d) {
        std::string error;
        const bool ok = mapWriteMapSections(d, &writer, &built, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Changes the bytes of one section before the archive is written.
    void Patch(uint32_t section, const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = writer.Section(section);
        change(bytes);
        writer.SetSection(section, std::move(bytes));
    }
    // Writes the archive under the device root and opens it with a cache.
    int Open() {
        mapfixture::install(root, mapfixture::build(writer));
        int r = archive.Open(mapfixture::kDevicePath);
        return r ? r : cache.Init(&archive, kCacheBytes, MAP_SECTION_COUNT);
    }

    TempDeviceRoot root;
    CMapArchiveWriter writer;
    MapBuiltRoads built;
    CMapArchive archive;
    CMapBlockCache cache;
};

inline void putU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t getU16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t getU32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    putU16(b, at, static_cast<uint16_t>(v));
    putU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// The map position of an in-tile point of a cell.
inline MapPoint mapOf(MapCell cell, MapTilePoint p, int level = 0) {
    TileKey key(static_cast<uint16_t>(level));
    key.cellX = cell.x;
    key.cellY = cell.y;
    key.Update();
    return MapPoint{key.cellOriginX + static_cast<int32_t>(p.x * key.step),
                    key.cellOriginY + static_cast<int32_t>(p.y * key.step)};
}

// The tile index with the junction and link tables over it, as the road
// readers' users open them.
struct RoadTables {
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    int Open(CMapBlockCache* cache) {
        int r = index.Open(cache);
        if (!r) r = junctions.Open(cache, &index);
        if (!r) r = links.Open(cache, &index);
        return r;
    }
    int Load(MapCell cell, int level = 4) {
        int r = junctions.LoadCell(cell, level);
        return r ? r : links.LoadCell(cell, level);
    }
};

}  // namespace descfixture
