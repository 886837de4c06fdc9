/*
 * Checks the tile index and the line, feature and area tile readers against map files that the
 * test fixture writes from small descriptions. A typical test describes a map, has the fixture
 * write its sections, opens them through the fixture's cache and compares what a reader returns
 * with numbers worked out by hand. The damage tests go through a table of cases, each of which
 * changes a few bytes of one section between Describe and Open and states at which later call the
 * error must appear. To find those bytes, and to check tile pointers, tileBytes decodes a
 * section's directory on its own, without the readers under test.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/archive/map_tiles.h"
#include "tests/cycling/map/map_desc_fixture.h"

namespace {

using descfixture::Builder;
using descfixture::getU16;
using descfixture::getU32;
using descfixture::MapFiles;
using descfixture::mapOf;
using descfixture::putU16;
using descfixture::putU32;

using Points = std::vector<MapTilePoint>;

// Where a tile of a tiled section lies, read from the section's bytes.
std::pair<uint32_t, uint32_t> tileBytes(const std::vector<uint8_t>& s, int level, MapCell cell) {
    // The directory is walked in three steps: a 12-byte level head at 28 + 12 * level, a 12-byte
    // row picked by y, then an entry picked by x. No step checks bounds, so the cell must lie in a
    // row that holds it; a cell left of the row's first x would index before the entries.
    const size_t d = 28 + 12 * level;
    const int16_t minY = static_cast<int16_t>(getU16(s, d + 4));
    const uint32_t rows = getU32(s, d + 8);
    const size_t r = rows + 12 * static_cast<size_t>(cell.y - minY);
    const int16_t first = static_cast<int16_t>(getU16(s, r));
    const uint32_t packed = getU32(s, r + 4), base = getU32(s, r + 8);
    // The top two bits of the packed word give the width of an entry's position, the next two the
    // width of its size, both stored less one. The remaining bits are the offset of the row's
    // entries. So widths of 2 and 1 make 3-byte entries, and the cell two to the right of the
    // first lies 6 bytes further on.
    const int pw = (packed >> 30) + 1, sw = ((packed >> 28) & 3) + 1;
    const size_t e = (packed & MAP_ROW_OFFSET_MASK) + static_cast<size_t>(pw + sw) * (cell.x - first);
    uint32_t position = 0, size = 0;
    // Little-endian numbers of varying width: going from the last byte down puts the highest byte
    // in first.
    for (int i = pw - 1; i >= 0; --i) position = position << 8 | s[e + i];
    for (int i = sw - 1; i >= 0; --i) size = size << 8 | s[e + pw + i];
    // Positions and sizes are stored in units of 8 bytes, with the position counted from the row's
    // base. A stored size of 65 stands for 520 bytes.
    return {base + 8 * position, 8 * size};
}

// Rings compare equal when one is a rotation of the other.
bool sameRing(const MapTilePoint* a, size_t n, const Points& b) {
    // The sizes must agree before the loops index b. Two empty rings compare unequal, since no
    // shift is tried. The direction counts as well: a ring listed the other way round does not
    // match.
    if (n != b.size()) return false;
    for (size_t shift = 0; shift < n; ++shift) {
        bool all = true;
        for (size_t i = 0; i < n && all; ++i) all = a[(i + shift) % n].x == b[i].x && a[(i + shift) % n].y == b[i].y;
        if (all) return true;
    }
    return false;
}

// Stricter than sameRing: the first point and the order must match too. Used for lines, and for
// shapes whose edge mask refers to edges by their position in the list.
bool samePoints(const MapTilePoint* a, size_t n, const Points& b) {
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// Two 12-bit numbers share three bytes: the first byte is the low part of x, the second the low
// part of y, and the third holds the top four bits of x in its low half and those of y in its high
// half. Thus 34 12 AB gives x = B34 and y = A12. The values differ in each half byte, so swapped
// halves would show.
TEST(TileData, PackedPointsAndLittleEndianNumbers) {
    const uint8_t packed[] = {0x34, 0x12, 0xAB, 0xFF, 0xFF, 0x00, 0x9F, 0x0F, 0xF9};
    MapTilePoint p[3];
    mapUnpack12(3, packed, p);
    EXPECT_EQ(p[0].x, 0xB34);
    EXPECT_EQ(p[0].y, 0xA12);
    EXPECT_EQ(p[1].x, 0x0FF);
    EXPECT_EQ(p[1].y, 0x0FF);
    EXPECT_EQ(p[2].x, 0x99F);
    EXPECT_EQ(p[2].y, 0xF0F);
    // The last byte has its top bit set, so a reader that extended a sign would fail at width 4.
    // Width 0 reads nothing and gives 0.
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x84};
    const uint32_t expected[] = {0, 0x01, 0x0201, 0x030201, 0x84030201};
    for (int w = 0; w <= 4; ++w) EXPECT_EQ(mapReadUintLE(bytes, w), expected[w]) << w;
}

// ---- Tile index ---------------------------------------------------------------------

// Road tiles at (0,0) and (1,0), extra tiles at (3,0) and (0,2): row 0
// has a gap at x = 2, row 1 has no tile at all.
TEST(TileIndex, CellsAndCountsOfEveryTile) {
    Builder b;
    // Level 0 cells are 4000 units wide, so the first two junctions fall in cell (0,0) and the one
    // at x = 5000 in cell (1,0). The link from c to e therefore crosses a border.
    const int a = b.Junction(100, 100), c = b.Junction(900, 100), e = b.Junction(5000, 200);
    b.Link(a, c, 0);
    b.Link(c, e, 2);
    b.d.extraTiles = {{3, 0}, {0, 2}};
    MapFiles files;
    ASSERT_TRUE(files.Describe(b.d));
    ASSERT_EQ(files.Open(), 0);
    CTileIndex index;
    EXPECT_EQ(index.TileAt(MapCell{0, 0}), -1);  // not open
    ASSERT_EQ(index.Open(&files.cache), 0);
    ASSERT_EQ(index.TileCount(), 4u);
    // A tile's id is its place in the writer's tile list, which makes this list the reference for
    // TileAt.
    const std::vector<MapCell>& tiles = files.built.tiles;
    // The range goes beyond the tiles on all four sides, so cells outside the bounds are asked for
    // as well as the gap and the empty row inside them.
    for (int y = -1; y <= 3; ++y)
        for (int x = -2; x <= 5; ++x) {
            const MapCell cell{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            const auto it = std::find(tiles.begin(), tiles.end(), cell);
            EXPECT_EQ(index.TileAt(cell), it == tiles.end() ? -1 : it - tiles.begin()) << x << "," << y;
        }
    // Tile 0 holds link a-c and the western part of c-e (level 2); tile 1
    // the eastern part.
    struct Expected {
        // Counts are held per road level. The crossing link counts once in each of the two tiles
        // at level 2, while the extra tiles have zero at all levels.
        MapCell cell;
        uint16_t links[MAP_ROAD_LEVELS];
        uint16_t junctions[MAP_ROAD_LEVELS];
    } expected[] = {{{0, 0}, {1, 0, 1, 0, 0}, {2, 0, 1, 0, 0}},
                    {{1, 0}, {0, 0, 1, 0, 0}, {0, 0, 2, 0, 0}},
                    {{3, 0}, {}, {}},
                    {{0, 2}, {}, {}}};
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        // 99 is no expected coordinate, so a call that left x or y unwritten would fail the cell
        // comparison.
        int16_t x = 99, y = 99;
        uint16_t links[MAP_ROAD_LEVELS], junctions[MAP_ROAD_LEVELS];
        ASSERT_EQ(index.GetTileInfo(id, &x, &y, links, junctions), 1);
        EXPECT_EQ(MapCell({x, y}), expected[id].cell);
        for (int l = 0; l < MAP_ROAD_LEVELS; ++l) {
            EXPECT_EQ(links[l], expected[id].links[l]) << l;
            EXPECT_EQ(junctions[l], expected[id].junctions[l]) << l;
        }
        // Both count arrays are optional; a caller that wants just the cell may pass null.
        EXPECT_EQ(index.GetTileInfo(id, &x, &y, nullptr, nullptr), 1);
    }
    int16_t x, y;
    // Valid ids run from 0 to TileCount() - 1, so the count itself is already out of range.
    EXPECT_EQ(index.GetTileInfo(4, &x, &y, nullptr, nullptr), 0);
    EXPECT_EQ(index.GetTileInfo(-1, &x, &y, nullptr, nullptr), 0);
}

TEST(TileIndex, DamagedHeadsAreRefusedAndDamagedIdsNameNoTile) {
    struct Case {
        const char* name;
        // Expected result of CTileIndex::Open. A damaged head is refused there, whereas a bad tile
        // id in an otherwise sound table lets Open succeed and shows up when the cell is looked
        // up.
        int open;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"tile table beyond the section", MAP_ERR_FORMAT, [](std::vector<uint8_t>& s) { putU32(s, 28, 100000); }},
        {"rows beyond the section", MAP_ERR_FORMAT, [](std::vector<uint8_t>& s) { putU16(s, 26, 30000); }},
        {"version", MAP_ERR_FORMAT, [](std::vector<uint8_t>& s) { putU16(s, 16, 0x1700); }},
        {"empty section", MAP_ERR_FORMAT, [](std::vector<uint8_t>& s) { s.clear(); }},
        {"tile id beyond the count", 0, [](std::vector<uint8_t>& s) { putU32(s, getU32(s, 512) + 4, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.Link(b.Junction(100, 100), b.Junction(900, 100));
        MapFiles files;
        ASSERT_TRUE(files.Describe(b.d));
        // The change has to come after Describe, which writes the section, and before Open.
        // Opening the files still succeeds, as the damage is left for the index to find.
        files.Patch(MAP_SECTION_TILE_INDEX, c.change);
        ASSERT_EQ(files.Open(), 0);
        CTileIndex index;
        EXPECT_EQ(index.Open(&files.cache), c.open);
        // Holds for both kinds of case: an index that failed to open answers -1 just like one
        // whose entry names an id it doesn't have.
        EXPECT_EQ(index.TileAt(MapCell{0, 0}), -1);
    }
}

// ---- CTileFile ---------------------------------------------------------------------

// A feature section with a big tile at (0,0) (more than one 512-byte
// block) and small ones at (1,0) and (3,0): row 0 has no tile at x = 2,
// row 1 starts at x = 2.
MapDescription blockSpanningFeatures() {
    MapDescription d;
    // The 200 points run from x = 0 to 1990 at y = 7, so they all land in cell (0,0) and make its
    // tile outgrow a block. The single points after them each make a small tile of their own.
    for (int i = 0; i < 200; ++i) d.detailed.points.push_back(MapDescPoint{0, static_cast<uint8_t>(i), {10 * i, 7}});
    d.detailed.points.push_back(MapDescPoint{0, 1, {4100, 10}});
    d.detailed.points.push_back(MapDescPoint{0, 2, {12100, 10}});
    d.detailed.points.push_back(MapDescPoint{0, 4, {8100, 4100}});
    // The one point at level 2. Level 1 is left without tiles between two levels that have some,
    // which the lookup of a level without tiles relies on.
    d.detailed.points.push_back(MapDescPoint{2, 3, {12100, 10}});
    return d;
}

TEST(TileFile, TilesInOneBlockArePinnedAndStraddlingOnesCopiedOnce) {
    MapFiles files(9);
    ASSERT_TRUE(files.Describe(blockSpanningFeatures()));
    ASSERT_EQ(files.Open(), 0);
    CTileFile file;
    ASSERT_EQ(file.Open(&files.cache, MAP_SECTION_FEATURES), 0);
    const std::vector<uint8_t>& section = files.writer.Section(MAP_SECTION_FEATURES);
    const auto [bigAt, bigSize] = tileBytes(section, 0, MapCell{0, 0});
    // Guards the premise of the test: if the tile fitted in one block, the copying path would not
    // be reached.
    ASSERT_GT(bigSize, 512u);
    EXPECT_EQ(file.LargestTile(), bigSize);

    const uint8_t* big;
    uint32_t size = 0;
    ASSERT_EQ(file.GetTile(&big, MapCell{0, 0}, 0, &size), 0);
    EXPECT_EQ(size, bigSize);
    EXPECT_EQ(std::memcmp(big, section.data() + bigAt, bigSize), 0);
    // SlotState gives -1 for memory outside the cache. A tile that spans blocks has no contiguous
    // bytes there, so it has to be put together elsewhere.
    EXPECT_EQ(files.cache.SlotState(big), -1);  // the copy buffer, not a cache slot

    const uint8_t* small;
    ASSERT_EQ(file.GetTile(&small, MapCell{1, 0}, 0, &size), 0);
    const auto [smallAt, smallSize] = tileBytes(section, 0, MapCell{1, 0});
    EXPECT_EQ(size, smallSize);
    EXPECT_EQ(std::memcmp(small, section.data() + smallAt, smallSize), 0);
    // A tile inside one block is handed out as a pointer into the cache slot. The pin keeps that
    // slot from being reused while the caller reads from it.
    EXPECT_GE(files.cache.SlotState(small), 1);  // pinned in its block

    // Asking for the big tile again returns the same copy and leaves the pin on the small tile
    // alone, so both pointers stay usable side by side. The size argument may be left out.
    const uint8_t* again;
    ASSERT_EQ(file.GetTile(&again, MapCell{0, 0}, 0), 0);
    EXPECT_EQ(again, big);
    EXPECT_GE(files.cache.SlotState(small), 1);  // still pinned

    struct Miss {
        // At level 0 the tiles span x = 0 to 3 and y = 0 to 1. The misses cover a hole within a
        // row, a row that starts later than the level does, each way out of the bounds, and levels
        // that are empty or don't exist.
        const char* name;
        MapCell cell;
        uint16_t level;
    } misses[] = {{"empty entry", {2, 0}, 0},       {"x one below the row's first", {1, 1}, 0},
                  {"left of the level", {-1, 0}, 0}, {"beyond the bounds", {4, 0}, 0},
                  {"row outside", {0, 2}, 0},        {"level without tiles", {0, 0}, 1},
                  {"no such level", {0, 0}, 6}};
    for (const Miss& m : misses) {
        // Starts out non-null, so the null check below proves that a miss clears the caller's
        // pointer and leaves no stale tile in it.
        const uint8_t* tile = big;
        EXPECT_EQ(file.GetTile(&tile, m.cell, m.level), -1) << m.name;
        EXPECT_EQ(tile, nullptr) << m.name;
    }
    EXPECT_EQ(file.GetTile(&again, MapCell{0, 0}, 2), 0);  // level 2 cell (0,0) holds a point
}

TEST(TileFile, DamagedHeadsAndEntriesAreRefused) {
    struct Case {
        const char* name;
        // The two expected results go together: when Open fails, the load that follows finds no
        // tile and gives -1. When Open succeeds on damaged bytes, the error surfaces from the load
        // as MAP_ERR_FORMAT.
        int open;
        int get;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"format", MAP_ERR_FORMAT, -1, [](std::vector<uint8_t>& s) { putU16(s, 16, 0x1200); }},
        {"content version", MAP_ERR_FORMAT, -1, [](std::vector<uint8_t>& s) { putU16(s, 18, 0x1400); }},
        {"largest tile beyond the section", MAP_ERR_FORMAT, -1, [](std::vector<uint8_t>& s) { putU32(s, 20, 0xFFFFFFF0); }},
        {"tile above the largest", 0, MAP_ERR_FORMAT, [](std::vector<uint8_t>& s) { putU32(s, 20, 8); }},
        {"tile beyond the section", 0, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s) {
             // The level 0 head gives the offset of its first row, and the word 8 bytes into that
             // row is the base added to its tile positions. Raising it by 0x100000 moves the row's
             // tiles past the end of the section, while the head still looks right.
             const uint32_t row = getU32(s, 28 + 8);
             putU32(s, row + 8, getU32(s, row + 8) + 0x100000);
         }},
        {"empty section", MAP_ERR_FORMAT, -1, [](std::vector<uint8_t>& s) { s.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFiles files;
        ASSERT_TRUE(files.Describe(blockSpanningFeatures()));
        files.Patch(MAP_SECTION_FEATURES, c.change);
        ASSERT_EQ(files.Open(), 0);
        CFeatureTileReader reader;
        EXPECT_EQ(reader.Open(&files.cache, 0), c.open);
        EXPECT_EQ(reader.LoadTile(MapCell{0, 0}, 0), c.get);
        FeaturePointRecord p;
        // After a refused or missing tile the record calls report no records, so a caller that
        // ignores the load result reads nothing.
        EXPECT_EQ(reader.NextPointRecord(&p, 1), 0);
    }
}

// ---- Section 11 --------------------------------------------------------------------------

TEST(LineTiles, RecordsByGroupAcrossCellsAndLevels) {
    MapDescription d;
    // Level 1 cells are 20000 units in steps of 5; points on the step.
    d.lines.push_back(MapDescLine{1, 2, 0x31, {{1000, 1000}, {15000, 1000}, {25000, 6000}}});
    d.lines.push_back(MapDescLine{1, 0, 0x52, {{500, 500}, {500, 9000}}});
    // 600 points in one cell: three records of at most 255 points.
    MapDescLine wiggle{1, 3, 0x70, {}};
    // The points run from x = 2000 to 16975 and stay below y = 20000, so the split into records
    // comes from the point limit and not from a cell border.
    for (int i = 0; i < 600; ++i) wiggle.points.push_back({2000 + 25 * i, 12000 + (i % 2) * 50});
    d.lines.push_back(wiggle);
    d.lines.push_back(MapDescLine{4, 0, 0x10, {{0, 0}, {2500000, 2500000}}});
    MapFiles files;
    ASSERT_TRUE(files.Describe(d));
    ASSERT_EQ(files.Open(), 0);
    CLineTileReader reader;
    ASSERT_EQ(reader.Open(&files.cache), 0);
    EXPECT_EQ(reader.MaxRecordPoints(), 255);

    ASSERT_EQ(reader.LoadTile(MapCell{0, 0}, 1), 0);
    ASSERT_EQ(reader.GroupCount(), 4);
    // Group 1 has no line but keeps its place with a count of 0, because groups are addressed by
    // number. Group 3 holds the long line in its three records.
    const uint16_t expectedCounts[] = {1, 0, 1, 3};
    for (uint16_t g = 0; g < 4; ++g) EXPECT_EQ(reader.GroupRecordCount(g), expectedCounts[g]) << g;
    uint8_t flags = 0;
    ASSERT_EQ(reader.GetRecordFlags(0, 0, &flags), 1);
    EXPECT_EQ(flags, 0x52);
    ASSERT_EQ(reader.GetRecordPointCount(0, 0), 2);
    EXPECT_TRUE(samePoints(reader.GetRecordPoints(0, 0), 2, {{100, 100}, {100, 1800}}));
    ASSERT_EQ(reader.GetRecordFlags(2, 0, &flags), 1);
    EXPECT_EQ(flags, 0x31);
    // The first line leaves the cell at x = 20000: its point there is held
    // on the border, 3999.
    ASSERT_EQ(reader.GetRecordPointCount(2, 0), 3);
    // Halfway from (15000, 1000) to (25000, 6000) the line meets x = 20000 at y = 3500. Divided by
    // the step of 5 that is (4000, 700), and 4000 is held to 3999.
    EXPECT_TRUE(samePoints(reader.GetRecordPoints(2, 0), 3, {{200, 200}, {3000, 200}, {3999, 700}}));
    // The wiggle: 255 + 255 + 92 points, each record starting where the
    // last ended.
    const uint16_t sizes[] = {255, 255, 92};
    for (uint16_t i = 0; i < 3; ++i) {
        ASSERT_EQ(reader.GetRecordPointCount(3, i), sizes[i]) << i;
        const MapTilePoint* p = reader.GetRecordPoints(3, i);
        // Neighbouring records share a point, so each advances by 254 and not 255: they start at
        // points 0, 254 and 508. The last then ends at 508 + 91 = 599, the final point of the
        // line, and the sizes add up to 602 for 600 points.
        const int first = 254 * i;
        EXPECT_EQ(p[0].x, (2000 + 25 * first) / 5);
        EXPECT_EQ(p[sizes[i] - 1].x, (2000 + 25 * (first + sizes[i] - 1)) / 5);
    }
    // Out-of-range requests give 0 or null: an empty group, a group past the last, a record past
    // the third, and a second record in a group that has one.
    EXPECT_EQ(reader.GetRecordFlags(1, 0, &flags), 0);
    EXPECT_EQ(reader.GetRecordFlags(4, 0, &flags), 0);
    EXPECT_EQ(reader.GetRecordPointCount(3, 3), 0);
    EXPECT_EQ(reader.GetRecordPoints(0, 1), nullptr);

    ASSERT_EQ(reader.LoadTile(MapCell{1, 0}, 1), 0);
    ASSERT_EQ(reader.GetRecordPointCount(2, 0), 2);
    // The same crossing seen from the other side: x = 20000 is this cell's 0, and (25000, 6000)
    // becomes (5000 / 5, 6000 / 5). The two cells meet at y = 700.
    EXPECT_TRUE(samePoints(reader.GetRecordPoints(2, 0), 2, {{0, 700}, {1000, 1200}}));
    // Level 4: 2500000 units per cell in steps of 625.
    ASSERT_EQ(reader.LoadTile(MapCell{0, 0}, 4), 0);
    EXPECT_TRUE(samePoints(reader.GetRecordPoints(0, 0), 2, {{0, 0}, {3999, 3999}}));
    // A miss also drops the tile loaded before it; otherwise the records of the level 4 tile would
    // still be served here.
    EXPECT_EQ(reader.LoadTile(MapCell{1, 1}, 2), -1);
    EXPECT_EQ(reader.GetRecordPointCount(0, 0), 0);
}

TEST(LineTiles, DamagedTilesAreRefused) {
    struct Case {
        const char* name;
        // Receives the section's bytes and the offset at which the tile begins, so that a case can
        // address fields within the tile.
        std::function<void(std::vector<uint8_t>&, uint32_t at)> change;
    } cases[] = {
        {"group counts beyond the tile", [](std::vector<uint8_t>& s, uint32_t at) { putU16(s, at, 0x7FFF); }},
        {"points beyond the tile", [](std::vector<uint8_t>& s, uint32_t at) { putU16(s, at + 2, 0xFFFF); }},
        {"first points running backwards", [](std::vector<uint8_t>& s, uint32_t at) { putU16(s, at + 6, 5); }},
        {"more points than the buffer", [](std::vector<uint8_t>& s, uint32_t) { s[MAP_SECTION_VALUES_AT] = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDescription d;
        // One record of three points. The case that sets the section's own point limit to 1 leaves
        // the tile intact, yet the record no longer fits the buffer the reader sizes from that
        // limit.
        d.lines.push_back(MapDescLine{1, 0, 0, {{0, 0}, {500, 500}, {1000, 0}}});
        MapFiles files;
        ASSERT_TRUE(files.Describe(d));
        // Must be worked out from the section as written, before the patch below changes any
        // bytes.
        const uint32_t at = tileBytes(files.writer.Section(MAP_SECTION_LINES), 1, MapCell{0, 0}).first;
        files.Patch(MAP_SECTION_LINES, [&](std::vector<uint8_t>& s) { c.change(s, at); });
        ASSERT_EQ(files.Open(), 0);
        CLineTileReader reader;
        ASSERT_EQ(reader.Open(&files.cache), 0);
        EXPECT_EQ(reader.LoadTile(MapCell{0, 0}, 1), MAP_ERR_FORMAT);
        // Refusal leaves the reader empty, not half filled with the groups parsed before the
        // damage was met.
        EXPECT_EQ(reader.GroupCount(), 0);
        EXPECT_EQ(reader.GetRecordPoints(0, 0), nullptr);
    }
}

// ---- Sections 12 and 13 ------------------------------------------------------------------

MapDescFeatures sampleFeatures(uint16_t version) {
    MapDescFeatures f;
    f.version = version;
    // Each kind gets a feature that lies within cell (0,0), and the areas, shapes and coverage
    // also get one that crosses x = 4000. The small ring has sides short enough to be stored as
    // deltas; the large ones do not.
    f.areas.push_back(MapDescArea{0, 2, {{100, 100}, {150, 100}, {120, 140}}, {}});
    f.areas.push_back(MapDescArea{0, 5, {{3000, 3000}, {5000, 3000}, {5000, 3500}, {3000, 3500}}, {}});
    f.shapes.push_back(MapDescShape{0, 40, true, {{200, 200}, {300, 200}, {300, 300}, {200, 300}}, {false, true, false, false}, {}});
    f.shapes.push_back(MapDescShape{0, 7, false, {{10, 10}, {20, 30}, {3000, 30}}, {}, {}});
    f.shapes.push_back(MapDescShape{0, 90, true, {{3500, 100}, {4500, 100}, {4500, 300}, {3500, 300}}, {false, false, false, true}, {}});
    f.points.push_back(MapDescPoint{0, 9, {1234, 2345}});
    f.points.push_back(MapDescPoint{0, 200, {3999, 0}});
    f.names.push_back(MapDescName{0, 2, 0x123, {500, 600}, u"駅前"});
    f.names.push_back(MapDescName{0, 0, 5, {700, 800}, u"Bridge Street"});
    f.names.push_back(MapDescName{0, 3, 0xFFF, {1, 2}, u""});
    f.coverage.push_back(MapDescCoverage{0, {0, 0}, {2000, 1000}});
    f.coverage.push_back(MapDescCoverage{0, {3000, 0}, {5000, 500}});
    return f;
}

// Every record kind reads back in each content version, clipped at the
// cell border where a feature crosses it.
TEST(FeatureTiles, EveryRecordKindInEachVersion) {
    for (uint16_t version : {MAP_VERSION_1500, MAP_VERSION_1600, MAP_VERSION_1700}) {
        SCOPED_TRACE(version);
        MapDescription d;
        d.detailed = sampleFeatures(version);
        // Both feature sections get the same content, so one set of expectations serves the
        // detailed and the coarse reader alike.
        d.coarse = sampleFeatures(version);
        MapFiles files;
        ASSERT_TRUE(files.Describe(d));
        ASSERT_EQ(files.Open(), 0);
        for (int which : {0, 1}) {
            CFeatureTileReader reader;
            ASSERT_EQ(reader.Open(&files.cache, which), 0);
            EXPECT_EQ(reader.ContentVersion(), version);
            ASSERT_EQ(reader.LoadTile(MapCell{0, 0}, 0), 0);
            EXPECT_EQ(reader.AreaCount(), 2u);
            EXPECT_EQ(reader.ShapeCount(), 3u);

            FeatureAreaRecord area;
            // The second argument restarts the list when it is 1 and goes on to the next record
            // when it is 0. The end of the list is reported as 0, and a restart after that works
            // again.
            ASSERT_EQ(reader.NextAreaRecord(&area, 1), 1);
            EXPECT_EQ(area.flags, 2 << 5 | MAP_RECORD_DELTAS);
            EXPECT_TRUE(sameRing(area.points, area.pointCount, {{100, 100}, {150, 100}, {120, 140}}));
            ASSERT_EQ(reader.NextAreaRecord(&area, 0), 1);
            EXPECT_EQ(area.flags, 5 << 5);
            // The corners at x = 5000 are cut back to the border and held at 3999. sameRing is
            // used because clipping may start the ring at another corner.
            EXPECT_TRUE(sameRing(area.points, area.pointCount, {{3000, 3000}, {3999, 3000}, {3999, 3500}, {3000, 3500}}));
            EXPECT_EQ(reader.NextAreaRecord(&area, 0), 0);
            ASSERT_EQ(reader.NextAreaRecord(&area, 1), 1);  // restart
            EXPECT_EQ(area.pointCount, 3);

            FeatureShapeRecord shape;
            ASSERT_EQ(reader.NextShapeRecord(&shape, 1), 1);
            EXPECT_EQ(shape.flags, MAP_SHAPE_POLYGON | MAP_SHAPE_EDGE_MASK | MAP_RECORD_DELTAS);
            EXPECT_EQ(shape.cls, 40);
            EXPECT_TRUE(samePoints(shape.points, shape.pointCount, {{200, 200}, {300, 200}, {300, 300}, {200, 300}}));
            ASSERT_NE(shape.edgeMask, nullptr);
            // One bit per edge, the lowest for the edge that leaves point 0. Only the second edge
            // was described as hidden, which gives binary 10.
            EXPECT_EQ(shape.edgeMask[0], 0x02);
            ASSERT_EQ(reader.NextShapeRecord(&shape, 0), 1);
            EXPECT_EQ(shape.flags, 0);
            EXPECT_EQ(shape.cls, 7);
            EXPECT_EQ(shape.edgeMask, nullptr);
            EXPECT_TRUE(samePoints(shape.points, shape.pointCount, {{10, 10}, {20, 30}, {3000, 30}}));
            // Clipped at x = 4000: the hidden edge stays hidden, the new
            // border edge is left to the drawer's border rule.
            ASSERT_EQ(reader.NextShapeRecord(&shape, 0), 1);
            // The delta bit is masked out, as this check concerns just the polygon and edge mask
            // bits.
            EXPECT_EQ(shape.flags & (MAP_SHAPE_POLYGON | MAP_SHAPE_EDGE_MASK), MAP_SHAPE_POLYGON | MAP_SHAPE_EDGE_MASK);
            const Points clipped = {{3500, 100}, {3999, 100}, {3999, 300}, {3500, 300}};
            ASSERT_TRUE(samePoints(shape.points, shape.pointCount, clipped));
            // The hidden edge is the last one, from (3500, 300) back to (3500, 100), so it keeps
            // bit 3. This holds only while clipping keeps the order of the points, which is why
            // the ring is compared with samePoints first.
            EXPECT_EQ(shape.edgeMask[0], 0x08);
            EXPECT_EQ(reader.NextShapeRecord(&shape, 0), 0);

            FeaturePointRecord point;
            ASSERT_EQ(reader.NextPointRecord(&point, 1), 1);
            EXPECT_EQ(point.kind, 9);
            EXPECT_EQ(point.x, 1234);
            EXPECT_EQ(point.y, 2345);
            ASSERT_EQ(reader.NextPointRecord(&point, 0), 1);
            EXPECT_EQ(point.kind, 200);
            EXPECT_EQ(point.x, 3999);
            EXPECT_EQ(reader.NextPointRecord(&point, 0), 0);

            struct Name {
                uint8_t kind;
                uint16_t cls, x, y;
                std::u16string text;
            } names[] = {{2, 0x123, 500, 600, u"駅前"}, {0, 5, 700, 800, u"Bridge Street"}, {3, 0xFFF, 1, 2, u""}};
            FeatureNameRecord name;
            // Restarts on the first pass only. The third name is empty, which must still count as
            // a record and not end the list.
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(reader.NextNameRecord(&name, i == 0), 1) << i;
                EXPECT_EQ(name.kind, names[i].kind);
                EXPECT_EQ(name.symbolClass, names[i].cls);
                EXPECT_EQ(name.x, names[i].x);
                EXPECT_EQ(name.y, names[i].y);
                EXPECT_EQ(std::u16string(name.text, name.length), names[i].text);
            }
            EXPECT_EQ(reader.NextNameRecord(&name, 0), 0);

            MapTileRect rects[4];
            ASSERT_EQ(reader.GetCoverageRects(rects), 2);
            EXPECT_EQ(rects[1].x0, 3000);
            EXPECT_EQ(rects[1].x1, 4000);  // the far border: the next cell's 0
            EXPECT_EQ(rects[1].y1, 500);
            // The last argument limits how many rectangles are written; the tile holds two but one
            // is returned.
            EXPECT_EQ(reader.GetCoverageRects(rects, 1), 1);

            // The neighbour cell holds the other parts.
            ASSERT_EQ(reader.LoadTile(MapCell{1, 0}, 0), 0);
            ASSERT_EQ(reader.NextAreaRecord(&area, 1), 1);
            EXPECT_TRUE(sameRing(area.points, area.pointCount, {{0, 3000}, {1000, 3000}, {1000, 3500}, {0, 3500}}));
            ASSERT_EQ(reader.NextShapeRecord(&shape, 1), 1);
            // The hidden edge at x = 3500 lies wholly in the other cell, so the part found here
            // has nothing to hide and carries no mask.
            EXPECT_EQ(shape.flags & MAP_SHAPE_EDGE_MASK, 0);
            EXPECT_EQ(reader.NextPointRecord(&point, 1), 0);
            ASSERT_EQ(reader.GetCoverageRects(rects), 1);
            EXPECT_EQ(rects[0].x0, 0);
            EXPECT_EQ(rects[0].x1, 1000);
        }
    }
}

// Count and offset widths as the tile's flags give them.
TEST(FeatureTiles, CountAndOffsetWidthsFollowTheFlags) {
    struct Case {
        // Widths asked of the writer in bytes; 0 leaves the choice to it.
        int countWidth, offsetWidth;
        size_t names, points;
        // Bit 5 is set for 2-byte counts, and bits 6-7 hold the offset width less one. An offset
        // width of 3 thus appears as 2 << 6, and a width of 1 as no bits at all.
        uint8_t flagBits;  // bit 5 and bits 6-7
    } cases[] = {{1, 3, 3, 1, 2 << 6},
                 {2, 1, 3, 1, MAP_FEATURE_WIDE_COUNTS},
                 {1, 4, 3, 1, 3 << 6},
                 // Found by the writer: 300 names need 2-byte counts, and
                 // the name list starts beyond byte offsets.
                 {0, 0, 300, 1, MAP_FEATURE_WIDE_COUNTS},
                 {0, 0, 3, 100, 1 << 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.countWidth) + "/" + std::to_string(c.offsetWidth) + "/" + std::to_string(c.names) +
                     "/" + std::to_string(c.points));
        MapDescription d;
        d.detailed.countWidth = c.countWidth;
        d.detailed.offsetWidth = c.offsetWidth;
        for (size_t i = 0; i < c.names; ++i)
            d.detailed.names.push_back(MapDescName{0, 1, static_cast<uint16_t>(i), {static_cast<int32_t>(i), 5}, u"ab"});
        for (size_t i = 0; i < c.points; ++i) d.detailed.points.push_back(MapDescPoint{0, 4, {static_cast<int32_t>(i), 9}});
        MapFiles files;
        ASSERT_TRUE(files.Describe(d));
        const std::vector<uint8_t>& s = files.writer.Section(MAP_SECTION_FEATURES);
        // The tile's first byte holds the flags; 0xE0 keeps bits 5 to 7 and drops the rest.
        EXPECT_EQ(s[tileBytes(s, 0, MapCell{0, 0}).first] & 0xE0, c.flagBits);
        ASSERT_EQ(files.Open(), 0);
        CFeatureTileReader reader;
        ASSERT_EQ(reader.Open(&files.cache, 0), 0);
        ASSERT_EQ(reader.LoadTile(MapCell{0, 0}, 0), 0);
        EXPECT_EQ(reader.NameCount(), c.names);
        FeatureNameRecord name;
        size_t n = 0;
        // Each name was given its index as class, so the comparison with n shows that the records
        // come in order with none skipped or repeated. The names are read by going on from the
        // first until 0 is returned.
        for (int restart = 1; reader.NextNameRecord(&name, restart); restart = 0, ++n) EXPECT_EQ(name.symbolClass, n);
        EXPECT_EQ(n, c.names);
        FeaturePointRecord point;
        ASSERT_EQ(reader.NextPointRecord(&point, 1), 1);
        EXPECT_EQ(point.kind, 4);
    }
}

TEST(FeatureTiles, DamagedTilesAreRefused) {
    struct Case {
        const char* name;
        uint16_t version;
        // A tile opens with a flags byte and a count of coverage rectangles at 6 bytes each. This
        // tile has two, so the first list head lies at at + 2 + 12 = at + 14, with its count there
        // and its offset in the next byte. The point area case follows that offset to the first
        // record.
        std::function<void(std::vector<uint8_t>&, uint32_t at)> change;
    } cases[] = {
        // The first list head follows the flags and the coverage list.
        {"list offset beyond the tile", MAP_VERSION_1600,
         [](std::vector<uint8_t>& s, uint32_t at) { s[at + 2 + 6 * s[at + 1] + 1] = 0xF0; }},
        {"more records than the tile holds", MAP_VERSION_1600,
         [](std::vector<uint8_t>& s, uint32_t at) { s[at + 2 + 6 * s[at + 1]] = 200; }},
        {"coverage beyond the tile", MAP_VERSION_1700, [](std::vector<uint8_t>& s, uint32_t at) { s[at + 1] = 250; }},
        {"point area beyond the tile", MAP_VERSION_1700,
         [](std::vector<uint8_t>& s, uint32_t at) { s[at + s[at + 2 + 6 * s[at + 1] + 1]] = 0xF0; }},
        {"more points than the buffer", MAP_VERSION_1500,
         [](std::vector<uint8_t>& s, uint32_t) { putU32(s, MAP_SECTION_VALUES_AT, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDescription d;
        d.detailed = sampleFeatures(c.version);
        MapFiles files;
        ASSERT_TRUE(files.Describe(d));
        const uint32_t at = tileBytes(files.writer.Section(MAP_SECTION_FEATURES), 0, MapCell{0, 0}).first;
        files.Patch(MAP_SECTION_FEATURES, [&](std::vector<uint8_t>& s) { c.change(s, at); });
        ASSERT_EQ(files.Open(), 0);
        CFeatureTileReader reader;
        ASSERT_EQ(reader.Open(&files.cache, 0), 0);
        EXPECT_EQ(reader.LoadTile(MapCell{0, 0}, 0), MAP_ERR_FORMAT);
        FeatureAreaRecord area;
        EXPECT_EQ(reader.NextAreaRecord(&area, 1), 0);
        MapTileRect rect;
        EXPECT_EQ(reader.GetCoverageRects(&rect, 1), 0);
        // Refused again after another tile, as a pass that goes round the
        // tiles of a frame would load them.
        reader.LoadTile(MapCell{1, 0}, 0);
        // The damaged tile must fail on every load, not just the first, so the reader may not take
        // it for an already loaded tile once its bytes have been seen.
        EXPECT_EQ(reader.LoadTile(MapCell{0, 0}, 0), MAP_ERR_FORMAT);
    }
}

// ---- Section 14 --------------------------------------------------------------------------

// A prefecture over cells (0,0) and (1,0), two cities in (0,0), a town in
// the first city, and an island top-level area in (2,0).
MapDescription sampleAreas() {
    MapDescription d;
    // The number after the name is the index of the parent in this same list, or -1 for a
    // top-level area. Parents come before their children here, and inserting an area would shift
    // the indices that follow.
    d.adminAreas.push_back(MapDescAdminArea{u"東京都", -1, {{{0, 0}, {8000, 0}, {8000, 4000}, {0, 4000}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"千代田区", 0, {{{0, 0}, {2000, 0}, {2000, 4000}, {0, 4000}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"中央区", 0, {{{2500, 500}, {3500, 500}, {3000, 1500}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"丸の内", 1, {{{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"島", -1, {{{9000, 1000}, {11000, 1000}, {11000, 3000}, {9000, 3000}}}});
    // A bit per tile level: areas are written for levels 0 and 1, the two that the lookups use.
    d.adminLevels = 0b11;
    return d;
}

TEST(AreaTiles, AreasAndNamesAtAPoint) {
    MapFiles files;
    ASSERT_TRUE(files.Describe(sampleAreas()));
    ASSERT_EQ(files.Open(), 0);
    CAreaTileReader reader;
    ASSERT_EQ(reader.Open(&files.cache), 0);
    struct Case {
        const char* name;
        MapPoint at;
        uint16_t level;
        int result;
        std::u16string names;
        // Length of the first two names together, which is where a third would begin. For the town
        // that is 3 + 4 = 7 of 10 units; with fewer than three names it equals the total.
        int third;
    } cases[] = {
        {"town", {1000, 1000}, 0, 0, u"東京都千代田区丸の内", 7},
        {"second city", {3000, 800}, 0, 0, u"東京都中央区", 6},
        {"prefecture only", {3800, 3800}, 0, 0, u"東京都", 3},
        {"next cell, taken without a test", {5000, 100}, 0, 0, u"東京都", 3},
        {"island", {10000, 2000}, 0, 0, u"島", 1},
        {"beside the island", {9500, 3500}, 0, -1, u"", 0},
        {"no tile", {30000, 30000}, 0, -1, u"", 0},
        {"town at level 1", {1000, 1000}, 1, 0, u"東京都千代田区丸の内", 7},
        {"island at level 1", {10000, 2000}, 1, 0, u"島", 1},
        {"outside everything at level 1", {15000, 15000}, 1, -1, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with plausible ids so that a failed lookup has to overwrite them. Left as they
        // were, they could be turned into the name of some unrelated area.
        uint16_t ids[MAP_AREA_DEPTH] = {1, 2, 3, 4, 5};
        EXPECT_EQ(reader.FindAreas(c.at, ids, c.level), c.result);
        char16_t text[MAP_AREA_NAME_CAPACITY];
        uint8_t total = 99, third = 99;
        // Called even after a failed lookup: MAP_NO_AREA in the first place must make it return
        // -1.
        const int named = reader.GetAreaName(ids, text, &total, &third);
        if (c.result != 0) {
            EXPECT_EQ(ids[0], MAP_NO_AREA);
            EXPECT_EQ(named, -1);
            continue;
        }
        ASSERT_EQ(named, 0);
        EXPECT_EQ(std::u16string(text, total), c.names);
        EXPECT_EQ(text[total], 0);
        EXPECT_EQ(third, c.third);
    }
    EXPECT_EQ(reader.GetAreaName(nullptr, nullptr, nullptr, nullptr), -1);

    // A tile loaded directly at level 1 serves the next level-1 lookup.
    CAreaTileReader direct;
    ASSERT_EQ(direct.Open(&files.cache), 0);
    ASSERT_EQ(direct.LoadTile(MapCell{0, 0}, 1), 0);
    // The level 1 cell is 20000 units wide and takes in all five areas, the island included.
    EXPECT_EQ(direct.EntryCount(), 5u);
    uint16_t ids[MAP_AREA_DEPTH];
    ASSERT_EQ(direct.FindAreas(MapPoint{10000, 2000}, ids, 1), 0);
    char16_t text[MAP_AREA_NAME_CAPACITY];
    uint8_t total, third;
    ASSERT_EQ(direct.GetAreaName(ids, text, &total, &third), 0);
    EXPECT_EQ(std::u16string(text, total), u"島");
}

TEST(AreaTiles, FiveNamesStopAt255Units) {
    MapDescription d;
    for (int i = 0; i < MAP_AREA_DEPTH; ++i) {
        const int32_t inset = 100 * i;
        // Five nested squares, each the parent of the next and 100 units further in. The innermost
        // spans 400 to 2600, so the point (1500, 1500) lies in all of them and fills every id.
        d.adminAreas.push_back(MapDescAdminArea{std::u16string(100, static_cast<char16_t>(u'a' + i)), i - 1,
                                                {{{inset, inset}, {3000 - inset, inset}, {3000 - inset, 3000 - inset}, {inset, 3000 - inset}}}});
    }
    MapFiles files;
    ASSERT_TRUE(files.Describe(d));
    ASSERT_EQ(files.Open(), 0);
    CAreaTileReader reader;
    ASSERT_EQ(reader.Open(&files.cache), 0);
    uint16_t ids[MAP_AREA_DEPTH];
    ASSERT_EQ(reader.FindAreas(MapPoint{1500, 1500}, ids, 0), 0);
    for (int i = 0; i < MAP_AREA_DEPTH; ++i) EXPECT_NE(ids[i], MAP_NO_AREA) << i;
    char16_t text[MAP_AREA_NAME_CAPACITY];
    uint8_t total, third;
    ASSERT_EQ(reader.GetAreaName(ids, text, &total, &third), 0);
    // The names add up to 500 units, but the total is a uint8_t. What is kept is 100 of a, 100 of
    // b and 55 of c, followed by the terminator at index 255.
    EXPECT_EQ(total, 255);
    EXPECT_EQ(third, 200);
    EXPECT_EQ(text[199], u'b');
    EXPECT_EQ(text[254], u'c');
    EXPECT_EQ(text[255], 0);

    // A sixth level is refused by the writer.
    d.adminAreas.push_back(MapDescAdminArea{u"x", MAP_AREA_DEPTH - 1, {}});
    std::vector<uint8_t> section;
    std::string error;
    EXPECT_FALSE(mapBuildAreaSection(d, &section, &error));
}

TEST(AreaTiles, PointInAreaCountsBottomAndRightEdgesInside) {
    const GeoPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        GeoPoint p;
        int inside;
    } cases[] = {{{5, 5}, 1}, {{15, 5}, 0}, {{-1, 5}, 0}, {{5, 0}, 1}, {{10, 5}, 1}, {{0, 5}, 0}, {{5, 10}, 0}};
    for (const Case& c : cases) EXPECT_EQ(CAreaTileReader::PointInArea(square, 4, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(AreaTiles, DamagedTilesAreRefused) {
    struct Case {
        const char* name;
        int load;
        // Expected result of a lookup after the load. Damage to the tile's head is refused on
        // loading, whereas a bad entry passes and is met when the lookup reaches it.
        int find;
        std::function<void(std::vector<uint8_t>&, uint32_t at)> change;
    } cases[] = {
        {"entries beyond the tile", MAP_ERR_FORMAT, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s, uint32_t at) { putU32(s, at + 12, 0x01000000); }},
        {"point data beyond the tile", MAP_ERR_FORMAT, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s, uint32_t at) { putU32(s, at + 8, 0x00FFFFFF); }},
        {"name tables beyond the tile", MAP_ERR_FORMAT, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s, uint32_t at) { putU32(s, at + 4, 0x00FFFF00); }},
        // Entry 1 (the first city) names children far beyond the entries.
        {"children beyond the entries", 0, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s, uint32_t at) { putU32(s, at + 16 + 8 + 4, 1u << 22 | 60000); }},
        {"polygon group beyond the tile", 0, MAP_ERR_FORMAT,
         [](std::vector<uint8_t>& s, uint32_t at) { putU16(s, at + 16 + 8 + 2, 60000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFiles files;
        ASSERT_TRUE(files.Describe(sampleAreas()));
        const uint32_t at = tileBytes(files.writer.Section(MAP_SECTION_AREAS), 0, MapCell{0, 0}).first;
        files.Patch(MAP_SECTION_AREAS, [&](std::vector<uint8_t>& s) { c.change(s, at); });
        ASSERT_EQ(files.Open(), 0);
        CAreaTileReader reader;
        ASSERT_EQ(reader.Open(&files.cache), 0);
        // Loaded on its own first, to tell damage found on loading from damage found by the
        // lookup.
        EXPECT_EQ(reader.LoadTile(MapCell{0, 0}, 0), c.load);
        uint16_t ids[MAP_AREA_DEPTH];
        // The point lies in the first city, so the search has to go through entry 1, the one that
        // the last two cases damage. A point in another city need not follow its children.
        EXPECT_EQ(reader.FindAreas(MapPoint{1000, 1000}, ids, 0), c.find);
    }
}

}  // namespace
