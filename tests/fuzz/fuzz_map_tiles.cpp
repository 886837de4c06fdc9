// The tile index and the tiled drawing sections (coarse lines, features of
// both kinds, administrative areas): the first byte picks the section, the
// rest replaces it in the base map. Every tile a level's bounds name is
// loaded and every record read; ids, counts and names stay in range.

#include <algorithm>
#include <memory>

#include "cycling/map/archive/map_tiles.h"
#include "tests/fuzz/fuzz_maps.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The first byte is taken modulo the length, so 7 picks entry 2, the features. Changing the order
// or the length changes which section a kept input replaces.
constexpr uint32_t kSections[] = {MAP_SECTION_TILE_INDEX, MAP_SECTION_LINES, MAP_SECTION_FEATURES,
                                  MAP_SECTION_FEATURES_COARSE, MAP_SECTION_AREAS};
// Cells per axis and level looked at: a damaged header may name millions.
constexpr int kCellSpan = 6;

// Goes from one cell before the level's bounds to one behind them, so that loads outside are tried
// too, with at most kCellSpan + 1 cells per axis. Bounds 2 to 3 give cells 1 to 4, bounds 0 to 500
// give -1 to 5.
template <class Visit>
void forCells(const TileLevelDescriptor& level, Visit visit) {
    const int x0 = level.minX - 1, y0 = level.minY - 1;
    for (int y = y0; y <= std::min<int>(level.maxY + 1, y0 + kCellSpan); ++y)
        for (int x = x0; x <= std::min<int>(level.maxX + 1, x0 + kCellSpan); ++x)
            visit(MapCell{static_cast<int16_t>(x), static_cast<int16_t>(y)});
}

void tileIndex(CMapBlockCache* cache) {
    CTileIndex index;
    if (index.Open(cache)) return;
    const uint32_t tiles = index.TileCount();
    for (int y = -1; y <= kCellSpan; ++y)
        for (int x = -1; x <= kCellSpan; ++x) {
            const int32_t id = index.TileAt(MapCell{static_cast<int16_t>(x), static_cast<int16_t>(y)});
            // The sign is tested before the cast, since -1, the answer for no tile, would turn
            // into a huge unsigned number.
            FUZZ_CHECK(id >= -1 && (id < 0 || static_cast<uint32_t>(id) < tiles));
        }
    for (int32_t id = -1; id <= static_cast<int32_t>(std::min<uint32_t>(tiles, 64)); ++id) {
        int16_t cx, cy;
        uint16_t links[MAP_ROAD_LEVELS], junctions[MAP_ROAD_LEVELS];
        const int r = index.GetTileInfo(id, &cx, &cy, links, junctions);
        FUZZ_CHECK(r == 0 || r == 1);
        // The rule goes one way: an id outside the index must give 0, while one inside may give 0
        // or 1.
        if (id < 0 || static_cast<uint32_t>(id) >= tiles) FUZZ_CHECK(r == 0);
    }
}

// Group and record loops both run one past the end when the counts are small. The point count has
// to stay within the reader's maximum even for such a record.
void lines(CMapBlockCache* cache) {
    CLineTileReader reader;
    if (reader.Open(cache)) return;
    for (uint16_t level = 0; level < MAP_TILE_LEVELS; ++level)
        forCells(reader.Header().levels[level], [&](MapCell cell) {
            if (reader.LoadTile(cell, level)) return;
            for (uint16_t g = 0; g <= reader.GroupCount(); ++g)
                for (uint16_t i = 0; i <= std::min<uint16_t>(reader.GroupRecordCount(g), 64); ++i) {
                    uint8_t flags;
                    reader.GetRecordFlags(g, i, &flags);
                    const uint16_t n = reader.GetRecordPointCount(g, i);
                    FUZZ_CHECK(n <= reader.MaxRecordPoints());
                    const MapTilePoint* points = reader.GetRecordPoints(g, i);
                    // Touching all n points shows whether the count fits the memory behind the
                    // pointer.
                    if (points) fuzzTouch(points, n * sizeof *points);
                }
        });
}

// The four record kinds are read one after the other from each loaded tile. The second argument is
// true only on the first call of a kind and starts it from the front.
void features(CMapBlockCache* cache, int which) {
    CFeatureTileReader reader;
    if (reader.Open(cache, which)) return;
    for (uint16_t level = 0; level < MAP_TILE_LEVELS; ++level)
        forCells(reader.Header().levels[level], [&](MapCell cell) {
            if (reader.LoadTile(cell, level)) return;
            FeatureAreaRecord area;
            for (uint32_t n = 0; reader.NextAreaRecord(&area, n == 0); ++n) {
                // Checked before the record is used. It also ends the loop if the reader hands out
                // more records than it counts.
                FUZZ_CHECK(n < reader.AreaCount() && area.pointCount <= reader.MaxRecordPoints());
                fuzzTouch(area.points, area.pointCount * sizeof *area.points);
            }
            FeatureShapeRecord shape;
            for (uint32_t n = 0; reader.NextShapeRecord(&shape, n == 0); ++n) {
                FUZZ_CHECK(n < reader.ShapeCount() && shape.pointCount <= reader.MaxRecordPoints());
                fuzzTouch(shape.points, shape.pointCount * sizeof *shape.points);
                // The mask has one bit per point, rounded up to whole bytes: 9 points take (9 + 7)
                // / 8 = 2 bytes. A shape may come without one.
                if (shape.edgeMask) fuzzTouch(shape.edgeMask, (shape.pointCount + 7u) / 8);
            }
            FeaturePointRecord point;
            for (uint32_t n = 0; reader.NextPointRecord(&point, n == 0); ++n) FUZZ_CHECK(n < reader.PointCount());
            FeatureNameRecord name;
            for (uint32_t n = 0; reader.NextNameRecord(&name, n == 0); ++n) {
                FUZZ_CHECK(n < reader.NameCount() && name.kind <= 3);
                // Null is allowed only for a name of length zero.
                FUZZ_CHECK(name.text || !name.length);
                fuzzTouch(name.text, name.length * sizeof *name.text);
            }
            MapTileRect rects[MAP_MAX_COVERAGE_RECTS];
            const int count = reader.GetCoverageRects(rects);
            FUZZ_CHECK(count >= 0 && count <= MAP_MAX_COVERAGE_RECTS);
        });
}

// Looks up the areas at fixed points and turns the ids found into a name, then loads the tiles
// around each level's bounds.
void areas(CMapBlockCache* cache) {
    CAreaTileReader reader;
    if (reader.Open(cache)) return;
    const MapPoint probes[] = {{1000, 1000}, {2500, 2500}, {9500, 2000}, {0, 0}, {3999, 3999}, {12000, 500}};
    for (uint16_t level = 0; level < MAP_TILE_LEVELS; ++level) {
        for (const MapPoint& p : probes) {
            uint16_t ids[MAP_AREA_DEPTH];
            const int r = reader.FindAreas(p, ids, level);
            // Without a hit the ids are not to be used, so no name is asked for.
            if (r != 0) continue;
            char16_t text[MAP_AREA_NAME_CAPACITY];
            uint8_t total = 0, third = 0;
            if (reader.GetAreaName(ids, text, &total, &third) == 0) {
                // The third part must end within the whole text, and total counts the units
                // without the terminator.
                FUZZ_CHECK(third <= total && text[total] == 0);
            }
        }
        // A failed load is a fine outcome here, so the result is dropped.
        forCells(reader.Header().levels[level], [&](MapCell cell) { reader.LoadTile(cell, level); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint32_t section = kSections[in.Byte() % std::size(kSections)];
    auto map = std::make_unique<FuzzMap>();
    // A map that does not open with the replaced section ends the input before any reader runs.
    if (map->Open(section, in.data, in.size)) return 0;
    switch (section) {
    case MAP_SECTION_TILE_INDEX: tileIndex(&map->cache); break;
    case MAP_SECTION_LINES: lines(&map->cache); break;
    case MAP_SECTION_FEATURES: features(&map->cache, 0); break;
    case MAP_SECTION_FEATURES_COARSE: features(&map->cache, 1); break;
    // Only the areas are left for this branch. A section added to kSections without a case would
    // be read as areas.
    default: areas(&map->cache); break;
    }
    return 0;
}
