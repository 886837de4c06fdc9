/*
 * Checks the map section writers by feeding them small hand-made descriptions and looking at the
 * bytes they produce. A baseline of two junctions and one link is first shown to be accepted, then
 * changed in one respect per case and expected to be refused with a message. The other tests call
 * one section builder each and read its output at offsets through u16At and u32At. The expected
 * positions follow from the small inputs, so changing an input means working out the numbers below
 * it again.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/map_section_writers.h"

namespace {

// Fields read from the bytes themselves, not through the readers' structs.
uint32_t u16At(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
// The top byte is widened before its shift: as a plain int, a value of 0x80 or more shifted by 24
// would reach the sign bit. Nothing checks the range, so at + 3 must lie inside the vector.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The link has no shape points, so it runs straight from a to b. The refusal test needs points the
// writers accept, since this is its good starting case.
MapDescription twoJunctions(MapPoint a, MapPoint b) {
    MapDescription d;
    d.junctions.push_back(MapDescJunction{a, {}, 1, {}});
    d.junctions.push_back(MapDescJunction{b, {}, 1, {}});
    MapDescLink l;
    l.from = 0;
    l.to = 1;
    d.links.push_back(l);
    return d;
}

TEST(MapSectionWriters, DescriptionsThatCannotBeWrittenAreRefused) {
    struct Case {
        const char* name;
        std::function<void(MapDescription&)> change;
    } cases[] = {
        {"link through a tile corner", [](MapDescription& d) { d.links[0].shape = {{7900, 7900}}; }},
        {"junction on a tile border, reached from the other tile", [](MapDescription& d) { d.junctions[1].at = {4000, 100}; }},
        {"negative position", [](MapDescription& d) { d.junctions[0].at = {-1, 5}; }},
        {"no such junction", [](MapDescription& d) { d.links[0].to = 2; }},
        {"road level 5", [](MapDescription& d) { d.links[0].level = 5; }},
        {"class above 15", [](MapDescription& d) { d.links[0].cls = 16; }},
        {"direction bits outside 14-15", [](MapDescription& d) { d.links[0].directions = 0x2000; }},
        {"length beyond 14 bits", [](MapDescription& d) { d.links[0].length = 16384; }},
        {"route number beyond 16 bits", [](MapDescription& d) { d.links[0].route = 65536; }},
        {"fifteen links at a junction",
         [](MapDescription& d) {
             // With the baseline's own link, fourteen more make fifteen at junction 0. Each ends
             // at its own new junction, x from 200 to 330, so no two links share both ends.
             for (int i = 0; i < 14; ++i) {
                 d.junctions.push_back(MapDescJunction{{200 + 10 * i, 900}, {}, 1, {}});
                 MapDescLink l;
                 l.from = 0;
                 l.to = static_cast<int>(d.junctions.size()) - 1;
                 d.links.push_back(l);
             }
         }},
        {"feature level 6", [](MapDescription& d) { d.detailed.points.push_back(MapDescPoint{6, 0, {1, 1}}); }},
        {"area class above 7", [](MapDescription& d) { d.coarse.areas.push_back(MapDescArea{0, 8, {{0, 0}, {9, 0}, {0, 9}}, {}}); }},
        {"name longer than 255",
         [](MapDescription& d) { d.detailed.names.push_back(MapDescName{0, 0, 0, {1, 1}, std::u16string(256, u'x')}); }},
        {"feature version", [](MapDescription& d) { d.detailed.version = 0x1400; }},
        {"line level 6", [](MapDescription& d) { d.lines.push_back(MapDescLine{6, 0, 0, {{0, 0}, {1, 1}}}); }},
        {"admin area with no such parent", [](MapDescription& d) { d.adminAreas.push_back(MapDescAdminArea{u"a", 3, {}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDescription d = twoJunctions({100, 100}, {3000, 100});
        CMapArchiveWriter writer;
        std::string error;
        // The unchanged description has to pass first; otherwise a refusal below could come from
        // the baseline and not from the case's change.
        ASSERT_TRUE(mapWriteMapSections(d, &writer, nullptr, &error)) << error;
        c.change(d);
        // Cleared so that a message found afterwards must come from the refused call.
        error.clear();
        EXPECT_FALSE(mapWriteMapSections(d, &writer, nullptr, &error));
        EXPECT_FALSE(error.empty());
    }
}

// A line, unlike a link, may pass through a cell corner: it is simply cut
// there.
TEST(MapSectionWriters, LinesMayCrossCellCorners) {
    MapDescription d;
    // The diagonal meets x = 4000 and y = 4000 at the same point, the corner shared by four cells.
    d.lines.push_back(MapDescLine{0, 0, 0, {{3000, 3000}, {5000, 5000}}});
    std::vector<uint8_t> section;
    std::string error;
    ASSERT_TRUE(mapBuildLineSection(d, &section, &error)) << error;
    // Level 0 spans cells (0,0) to (1,1): rows 0 and 1.
    const size_t level0 = 28;
    EXPECT_EQ(u16At(section, level0), 0u);
    EXPECT_EQ(u16At(section, level0 + 2), 1u);
    EXPECT_EQ(u16At(section, level0 + 6), 1u);
    // Level entries are 12 bytes apart and give the place of their rows at +8, so this reads byte
    // 48.
    EXPECT_EQ(u32At(section, level0 + 12 + 8), MAP_NO_ROWS);  // nothing at level 1
}

// The tile directory of a tile level file: groups of 256 ids, offsets in
// 8-byte units from each group's base, equal offsets for no block, and no
// base at all for a group without blocks.
TEST(MapSectionWriters, TileLevelFileDirectory) {
    // 600 ids need three groups: 0-255, 256-511 and a partial 512-599. The first two hold blocks
    // with empty ids among them, the third holds none.
    std::vector<std::vector<uint8_t>> blocks(600);
    blocks[0] = std::vector<uint8_t>(10, 0xA1);
    blocks[2] = std::vector<uint8_t>(24, 0xA2);
    blocks[257] = std::vector<uint8_t>(5, 0xA3);
    std::vector<uint8_t> s;
    std::vector<std::pair<uint32_t, uint32_t>> placed;
    std::string error;
    ASSERT_TRUE(mapBuildTileLevelFile("TEST", MAP_VERSION_1500, {1, 2, 3}, blocks, &s, &placed, &error)) << error;
    EXPECT_EQ(u16At(s, 16), MAP_TILE_LEVEL_FORMAT);
    EXPECT_EQ(u16At(s, 18), MAP_VERSION_1500);
    EXPECT_EQ(u32At(s, 20), 24u);  // the largest block, in whole 8-byte units
    EXPECT_EQ(s[MAP_SECTION_VALUES_AT + 2], 3);

    // Decodes one directory entry: the top two bits of its first word hold the offset width less
    // one, the rest the place of the offset array. A block is the span between its own offset and
    // the next, so id 255 reads a 257th offset.
    auto offsets = [&](size_t group, size_t id) {
        const uint32_t packed = u32At(s, MAP_TILE_DIRECTORY_AT + 8 * group);
        const uint32_t width = (packed >> 30) + 1, array = packed & MAP_ROW_OFFSET_MASK;
        auto at = [&](size_t i) {
            uint32_t v = 0;
            // Goes from the highest byte down, since an offset is stored low byte first in 1 to 4
            // bytes.
            for (uint32_t k = width; k-- > 0;) v = v << 8 | s[array + width * i + k];
            return v;
        };
        return std::make_pair(at(id), at(id + 1));
    };
    const uint32_t base0 = u32At(s, MAP_TILE_DIRECTORY_AT + 4);
    EXPECT_EQ(base0 % 8, 0u);
    // 10 bytes take two 8-byte units, so the next id starts at 2; the 24 bytes of block 2 then run
    // from 2 to 5.
    EXPECT_EQ(offsets(0, 0), std::make_pair(0u, 2u));
    EXPECT_EQ(offsets(0, 1), std::make_pair(2u, 2u));  // no block
    EXPECT_EQ(offsets(0, 2), std::make_pair(2u, 5u));
    EXPECT_EQ(offsets(0, 255).first, offsets(0, 255).second);
    EXPECT_EQ(s[base0 + 16], 0xA2);
    EXPECT_EQ(placed[2], std::make_pair(base0 + 16, 24u));
    const uint32_t base1 = u32At(s, MAP_TILE_DIRECTORY_AT + 8 + 4);
    // Id 257 is the second of its group. Id 256 has no block and takes no room, so 257 starts at
    // the group's base and its 5 bytes fill one unit.
    EXPECT_EQ(offsets(1, 1), std::make_pair(0u, 1u));
    EXPECT_EQ(s[base1], 0xA3);
    EXPECT_EQ(u32At(s, MAP_TILE_DIRECTORY_AT + 16 + 4), MAP_NO_GROUP);  // ids 512-599
    EXPECT_EQ(placed[1], std::make_pair(0u, 0u));
}

// An area record with small steps stores its first point packed and the
// others as byte pairs: 3 + 2 + 2 bytes for three points.
TEST(MapSectionWriters, FeatureRecordBytes) {
    MapDescFeatures f;
    f.areas.push_back(MapDescArea{0, 3, {{100, 200}, {110, 190}, {90, 205}}, {}});
    f.names.push_back(MapDescName{0, 1, 0x0AB, {0x134, 0x256}, u"A"});
    std::vector<uint8_t> s;
    std::string error;
    ASSERT_TRUE(mapBuildFeatureSection(f, &s, &error)) << error;
    EXPECT_EQ(u16At(s, 18), MAP_VERSION_1600);
    EXPECT_EQ(u32At(s, MAP_SECTION_VALUES_AT), 3u);  // the largest record's points
    const uint32_t row = u32At(s, 28 + 8);
    // The row's word at +4 locates its offset array and the one at +8 its base, in 8-byte units as
    // in the tile directory. Reading one byte of the array is enough while the first offset is
    // below 256.
    const uint32_t tile = u32At(s, row + 8) + 8 * s[u32At(s, row + 4) & MAP_ROW_OFFSET_MASK];
    // The header takes 5 bytes and the area record 2 + 3 + 2 + 2 = 9, so names start at 14. A
    // packed point puts the low bytes of x and y first, then y's high bits above x's: 0x134 and
    // 0x256 give 0x34, 0x56, 0x21. Each step is taken from the previous point, as in 90 - 110 =
    // -20 = 0xEC.
    const std::vector<uint8_t> expected = {
        MAP_FEATURE_AREAS | MAP_FEATURE_NAMES,  // 1-byte counts and offsets
        1, 5,                                   // one area record at 5
        1, 14,                                  // one name record at 14
        3 << 5 | MAP_RECORD_DELTAS, 3,          // area: class 3, three points
        100, 200, 0x00,                         // (100, 200) packed
        10, 0xF6,                               // (+10, -10)
        0xEC, 15,                               // (-20, +15)
        0xAB, 1 << 6,                           // name: kind 1, class 0x0AB
        0x34, 0x56, 0x21,                       // (0x134, 0x256) packed
        1, 'A', 0,                              // one unit of text
    };
    // Stops here on a short section, before the iterators below could run past its end.
    ASSERT_GE(s.size(), tile + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + tile, s.begin() + tile + expected.size()), expected);
}

}  // namespace
