/*
 * Search descriptions are turned into sections over a small map, to see which ones are refused and
 * which sections are written. Each build starts from the shared sample, and the refusal test
 * alters one thing at a time and looks for the reason in the error text. The version test tries
 * the four pairings of point table and name index versions. The last test needs no build and
 * checks how readings map to syllable numbers and those to kana rows.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/cycling/map/map_search_fixture.h"
#include "tools/map_search_writers.h"

namespace {

namespace sf = searchfixture;

// Writes the search sections of a description over a map with its tiles.
bool build(const MapSearchDescription& s, std::vector<uint8_t> (&sections)[8], std::string* error) {
    MapDescription map;
    // The order matters: the tiles the description needs go into the map first, writing the map
    // sections then fills in the roads, and the search sections are built from both. A failure in
    // the map step also returns false, so callers must look at the error text to tell the two
    // apart.
    mapAddSearchTiles(s, &map);
    CMapArchiveWriter writer;
    MapBuiltRoads roads;
    if (!mapWriteMapSections(map, &writer, &roads, error)) return false;
    return mapBuildSearchSections(map, roads, s, sections, nullptr, error);
}

TEST(MapSearchWriters, DescriptionsThatCannotBeWrittenAreRefused) {
    struct Case {
        const char* name;
        std::function<void(MapSearchDescription&)> change;
        const char* reason;  // a part of the error text
    };
    const std::u16string longText(64, u'x');
    // The reasons are fragments of the message, so each refusal must come from the intended check.
    // Several cases sit just past a limit that the message names: 16 names against 15, code 0x4000
    // against 14 bits, and 1 << 28 against 28 bits.
    const Case cases[] = {
        {"a point in tile 0", [](auto& s) { s.pois[0].at = {100, 100}; }, "tile id 0"},
        {"a point without names", [](auto& s) { s.pois[0].names.clear(); }, "1 to 15 names"},
        {"a point with 16 names",
         [](auto& s) { s.pois[0].names.assign(16, s.pois[0].names[0]); }, "1 to 15 names"},
        {"a phone with a letter", [](auto& s) { s.pois[0].phone = u"03-12A4"; }, "phone"},
        {"a phone of 17 characters", [](auto& s) { s.pois[0].phone = u"01234567890123456"; }, "phone"},
        {"a group text of 64 units", [&](auto& s) { s.pois[0].names[0].group = longText; }, "group text"},
        {"a name field beyond 3", [](auto& s) { s.pois[0].names[0].field = 4; }, "field"},
        {"a point of no genre", [](auto& s) { s.pois[0].genre = 9; }, "genre"},
        {"a 0x1700 name of 255 units",
         [](auto& s) { s.pois[0].names[0].name = std::u16string(255, u'x'); }, "beyond 254"},
        {"a genre below a later one", [](auto& s) { s.genres[0].parent = 1; }, "earlier genre"},
        {"a genre code beyond 14 bits", [](auto& s) { s.genres[0].code = 0x4000; }, "14 bits"},
        {"a place below a later one", [](auto& s) { s.places[0].parent = 5; }, "earlier place"},
        {"address details of a prefecture", [](auto& s) { s.addresses[0].place = sf::kTokyo; }, "node 48"},
        {"an address below a later one", [](auto& s) { s.addresses[0].parent = 3; }, "earlier record"},
        {"an address number of 29 bits", [](auto& s) { s.addresses[2].number = 1u << 28; }, "28 bits"},
        {"a unit of one character", [](auto& s) { s.units = {u"ﾒ"}; }, "2 to 7"},
        {"a unit of eight characters", [](auto& s) { s.units = {u"ﾒﾝﾔｼﾝジｭｸ"}; }, "2 to 7"},
        {"a unit no reading holds", [](auto& s) { s.units = {u"ﾇﾇ"}; }, "no reading"},
        {"readings of more than 127 characters",
         [](auto& s) {
             // These 128 characters are all different, so together they exceed 127 whatever the
             // sample's own readings contain.
             for (char16_t c = 0; c < 128; ++c) s.pois[0].names[0].reading += static_cast<char16_t>(0x4E00 + c);
         },
         "127"},
        {"a point table version 0x1600", [](auto& s) { s.poiVersion = MAP_VERSION_1600; }, "0x1500 or 0x1700"},
        {"an address version 0x1600", [](auto& s) { s.addressVersion = MAP_VERSION_1600; }, "0x1500 or 0x1700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case keeps one change from carrying over into the next.
        MapSearchDescription s = sf::sample();
        c.change(s);
        std::vector<uint8_t> sections[8];
        std::string error;
        EXPECT_FALSE(build(s, sections, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The unchanged sample must build, which ties the refusals above to the changes and not to the
    // sample.
    MapSearchDescription s = sf::sample();
    std::vector<uint8_t> sections[8];
    std::string error;
    EXPECT_TRUE(build(s, sections, &error)) << error;
}

TEST(MapSearchWriters, WritesTheCodeAlphabetOnlyForVersion1700) {
    for (uint16_t poi : {MAP_VERSION_1500, MAP_VERSION_1700})
        for (uint16_t index : {MAP_VERSION_1500, MAP_VERSION_1700}) {
            MapSearchDescription s = sf::sample();
            s.poiVersion = poi;
            s.nameIndexVersion = index;
            std::vector<uint8_t> sections[8];
            std::string error;
            ASSERT_TRUE(build(s, sections, &error)) << error;
            const bool any1700 = poi == MAP_VERSION_1700 || index == MAP_VERSION_1700;
            // The array is indexed from the address section onwards. One version 0x1700 on either
            // side is enough, so three of the four pairings write this section and only the pair
            // of 0x1500 leaves it empty.
            EXPECT_EQ(sections[MAP_SECTION_NAME_INDEX_EXT - MAP_SECTION_ADDRESS].empty(), !any1700);
            for (uint32_t i = 0; i < 7; ++i) EXPECT_FALSE(sections[i].empty()) << i;
        }
}

TEST(MapSearchWriters, InitialSyllablesFollowTheKanaRows) {
    struct Case {
        const char16_t* reading;
        int syllable;
    };
    // Small and voiced kana share the number of their plain form, whether the voicing is a
    // separate mark or part of the character: both ｶ and ガ give 6. ヴ has its own number 5, other
    // characters give 47, and an empty reading gives -1.
    const Case cases[] = {
        {u"ｱｲ", 0},  {u"ｵ", 4},  {u"ヴｧ", 5}, {u"ｧ", 0},  {u"ｶ", 6},  {u"ガ", 6},  {u"ｺﾞ", 10}, {u"ｻ", 11},
        {u"ｯ", 18},  {u"ﾄ", 20}, {u"ド", 20}, {u"ﾅ", 21}, {u"ﾊ", 26}, {u"パ", 26}, {u"ﾎ", 30},  {u"ﾏ", 31},
        {u"ﾓ", 35},  {u"ﾔ", 36}, {u"ｮ", 38},  {u"ﾗ", 39}, {u"ﾛ", 43}, {u"ﾜ", 44},  {u"ｦ", 45},  {u"ﾝ", 46},
        {u"A", 47},  {u"1", 47}, {u"東", 47}, {u"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(mapSearchSyllable(c.reading), c.syllable) << (&c - cases);
    // The row carries over from one syllable to the next, so the table is walked once. That relies
    // on ascending row starts and on an entry after the last row that no syllable reaches.
    for (int row = 0, s = 0; s < MAP_KANA_SYLLABLES; ++s) {
        while (s >= MAP_KANA_ROW_FIRST[row + 1]) ++row;
        EXPECT_EQ(mapKanaRowOf(s), row);
    }
}

}  // namespace
