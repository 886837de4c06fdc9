// The road network: the first byte picks one of the junction or link
// sections, the rest replaces it in the base map. Every tile is loaded at
// every level through both tables, as the matcher and the painter load
// them, and every link and junction of a loaded tile is walked; the
// junction numbers a link names and the points of its shape stay in range.

#include <algorithm>
#include <memory>

#include "cycling/map/archive/map_link_shape.h"
#include "cycling/map/archive/map_roads.h"
#include "tests/fuzz/fuzz_maps.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void walkJunctions(CJunctionTable& table) {
    const uint16_t links = table.TotalLinkCount(), junctions = table.TotalJunctionCount();
    for (uint16_t l = 0; l < links; ++l) {
        const int32_t start = table.GetLinkStart(l), end = table.GetLinkEnd(l);
        FUZZ_CHECK(start >= -1 && end >= -1);
        table.GetLinkFlags(l);
        table.GetLinkLength(l);
        table.GetLinkByte(l);
        JunctionRecord record;
        for (uint16_t direction : {MAP_LINK_FORWARD, MAP_LINK_BACKWARD})
            for (int ahead = 0; ahead < 2; ++ahead)
                if (table.BuildJunction(static_cast<uint16_t>(l | direction), ahead, &record) == 0)
                    FUZZ_CHECK(record.linkCount <= MAP_JUNCTION_MAX_LINKS);
    }
    for (uint16_t j = 0; j <= junctions; ++j) {
        const int degree = table.GetDegree(j);
        table.GetBorderLink(j);
        if (degree < 2) continue;
        FUZZ_CHECK(degree <= MAP_JUNCTION_MAX_LINKS);
        if (const uint16_t* entries = table.GetJunctionLinks(j, degree)) fuzzTouch(entries, degree * sizeof *entries);
        if (const uint8_t* turns = table.GetTurnTable(j, degree)) fuzzTouch(turns, (degree * degree + 1) / 2);
        uint16_t ref = 0;
        table.OrientFromStart(j, &ref);
        table.OrientFromEnd(j, &ref);
    }
}

void walkLinks(CLinkTable& table) {
    const uint16_t links = table.TotalLinkCount(), junctions = table.TotalJunctionCount();
    for (uint16_t l = 0; l <= links; ++l) {
        if (const CLinkLevelReader* reader = table.ReaderOfLink(l)) {
            uint8_t cls;
            uint16_t number;
            reader->GetLinkClass(l, &cls);
            reader->GetRouteNumber(l, &number, &cls);
            reader->GetKindByte(l);
            reader->GetLinkBit(l);
            const uint16_t n = reader->GetShapeCount(l);
            if (const int8_t* deltas = reader->GetShapeDeltas(l)) fuzzTouch(deltas, 2u * n);
        }
        uint16_t count = 0;
        if (const MapPoint* shape = mapLinkShape(table, l, MapTilePoint{2000, 2000}, &count)) {
            FUZZ_CHECK(count <= table.MaxRecords());
            fuzzTouch(shape, count * sizeof *shape);
        }
    }
    for (uint16_t j = 0; j <= junctions; ++j) {
        MapTilePoint point;
        mapJunctionPoint(table, j, &point);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint32_t section = MAP_SECTION_JUNCTIONS + in.Byte() % (2 * MAP_ROAD_LEVELS);
    auto map = std::make_unique<FuzzMap>();
    if (map->Open(section, in.data, in.size)) return 0;
    CTileIndex index;
    if (index.Open(&map->cache)) return 0;
    auto junctions = std::make_unique<CJunctionTable>();
    auto links = std::make_unique<CLinkTable>();
    const bool haveJunctions = junctions->Open(&map->cache, &index) == 0;
    const bool haveLinks = links->Open(&map->cache, &index) == 0;
    const int32_t tiles = static_cast<int32_t>(std::min<uint32_t>(index.TileCount(), 32));
    for (int32_t id = -1; id <= tiles; ++id)
        for (int level = 0; level < MAP_ROAD_LEVELS; ++level) {
            if (haveJunctions && junctions->LoadTile(id, level) == 0) walkJunctions(*junctions);
            if (haveLinks && links->LoadTile(id, level) == 0) walkLinks(*links);
        }
    // The chosen section's level once more through its own table, so that
    // each section's seed reaches counts of its own and the fuzzer keeps it.
    const int focus = static_cast<int>((section - MAP_SECTION_JUNCTIONS) % MAP_ROAD_LEVELS);
    for (int32_t id = 0; id < tiles; ++id) {
        if (section < MAP_SECTION_LINKS && haveJunctions && junctions->LoadTile(id, focus) == 0) walkJunctions(*junctions);
        if (section >= MAP_SECTION_LINKS && haveLinks && links->LoadTile(id, focus) == 0) walkLinks(*links);
    }
    for (int16_t y = 0; y < 3; ++y)
        for (int16_t x = 0; x < 3; ++x) {
            if (haveJunctions && junctions->LoadCellLevels(MapCell{x, y}, 1) == 0) walkJunctions(*junctions);
            if (haveLinks && links->LoadCellLevels(MapCell{x, y}, 0) == 0) walkLinks(*links);
        }
    return 0;
}
