/*
 * Checks browsing and key search of the name index on a small sample map, then on hand-made and
 * damaged sections. A test writes the sections, may patch their bytes, and only then opens the
 * files and the readers on one shared block cache. Prepare comes before NextMatch, RowStart or
 * Search, as it picks by area and genre the match set they work on. Search results are compared
 * with a plain scan of the readings, so the shape of the key index must not change them. Damaged
 * sections are either refused on opening or still yield ids inside the range.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_name_keys.h"
#include "cycling/map/search/map_poi.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

using descfixture::getU32;
using descfixture::putU16;
using descfixture::putU32;
using searchfixture::SearchFiles;
using searchfixture::text;
namespace sf = searchfixture;

// Every reader a name search needs.
struct SearchReaders {
    CNameIndexExt ext;
    CNameIndex index;
    CTileIndex tiles;
    CTileRecordIndex records;
    CPoiTable poi;
    int Open(CMapBlockCache* cache) {
        // The order matters: the index tells the version, which decides whether the extension is
        // opened and attached; the tile index must be open before the records, and the records
        // before the names. The first nonzero code ends the sequence.
        int r = index.Open(cache, MAP_KANA_ROWS);
        if (r) return r;
        if (index.Version() == MAP_VERSION_1700 && (r = ext.Open(cache))) return r;
        if (index.Version() == MAP_VERSION_1700 && (r = index.AttachExt(&ext))) return r;
        if ((r = tiles.Open(cache)) || (r = records.Open(cache, &tiles))) return r;
        return poi.Open(cache, &records, ext.IsOpen() ? &ext : nullptr);
    }
    std::vector<uint32_t> Matches() {
        std::vector<uint32_t> ids;
        uint32_t id = 0;
        // NextMatch looks from the given id onwards and also takes the number of matches found so
        // far. Adding 1 steps past the last hit, while the first call has to start at 0 itself. A
        // nonzero result ends the list.
        for (uint32_t i = 0; !index.NextMatch(id + (i ? 1 : 0), i, &id); ++i) ids.push_back(id);
        return ids;
    }
    int Search(const std::u16string& key, std::vector<uint32_t>* ids, int32_t max = MAP_SEARCH_MAX_IDS) {
        // Only the characters are set; Search expands them into codes in place. The id buffer has
        // MAP_SEARCH_MAX_IDS entries whatever max is and is then cut to the number found, so an
        // error leaves an empty list and its negative code is returned.
        std::vector<KeySlot> slots(key.size());
        for (size_t i = 0; i < key.size(); ++i) slots[i].ch = key[i];
        ids->assign(MAP_SEARCH_MAX_IDS, 0);
        const int n = index.Search(&poi, static_cast<uint8_t>(key.size()), slots.data(), max, ids->data());
        ids->resize(n > 0 ? n : 0);
        return n;
    }
    // The entries of the match set whose reading, as searches compare it,
    // holds the key: what a search must find.
    std::vector<uint32_t> Expected(const std::u16string& key) {
        // A slow reference for Search: it walks the name ids, skips those outside the current
        // match set and looks for the key in the reading as mapReadingSlots reduces it. Ids are
        // visited in rising order, so the result can be compared with Search's list directly.
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < poi.NameEntryCount(); ++id) {
            if (!index.MatchSet().Test(id)) continue;
            char16_t reading[MAP_POI_TEXT_CAPACITY], kept[MAP_POI_TEXT_CAPACITY];
            uint8_t length = 0;
            if (poi.GetEntry(id, nullptr, nullptr, nullptr, nullptr, nullptr, &length, reading) != 1) continue;
            const int n = mapReadingSlots(reading, length, kept, MAP_POI_TEXT_CAPACITY);
            if (std::u16string(kept, kept + n).find(key) != std::u16string::npos) ids.push_back(id);
        }
        return ids;
    }
};

std::vector<uint32_t> entriesOf(const SearchFiles& f, std::initializer_list<int> pois) {
    // A place can have several name entries (the hotel has three), and their ids need not follow
    // the order of the arguments, hence the sort.
    std::vector<uint32_t> ids;
    for (int p : pois)
        for (uint32_t e : f.search.nameEntries[p]) ids.push_back(e);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- Browsing ------------------------------------------------------------------------------

class NameIndexTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(NameIndexTest, ListsTheNamesOfAnAreaAndGenreWithTheirKanaRows) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.nameIndexVersion = GetParam();
    ASSERT_TRUE(f.Make(s));
    SearchReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    CNameIndex& index = r.index;
    const bool v1700 = GetParam() == MAP_VERSION_1700;
    // 0x1500 counts areas from the base node (the first municipality).
    const uint32_t first = v1700 ? 0 : 48;
    // Turns a node number into an area number: Shinjuku's node 51 is area 51 under 0x1700 and 51 -
    // 48 = 3 under 0x1500, where the area count drops from 54 to 6.
    auto area = [&](int place) { return f.search.placeNodes[place] - first; };
    EXPECT_EQ(index.AreaCount(), 54u - first);
    EXPECT_EQ(index.IdRange(), 9u);

    // Shinjuku: ramen (ra and me rows), nothing that stays.
    ASSERT_EQ(index.SelectGroup(0), v1700 ? 0 : -1);
    ASSERT_EQ(index.Prepare(nullptr, area(sf::kShinjuku), 52), 0);
    EXPECT_EQ(index.MatchCount(), 2u);
    EXPECT_EQ(r.Matches(), entriesOf(f, {sf::kRamenIchiban, sf::kMenyaShinjuku}));
    // RowStart gives the first matching id of a kana row, so with one name in a row it is that
    // name's entry. Rows without a match have no start, and a row past the table gives -1.
    EXPECT_EQ(index.RowStart(6), f.search.nameEntries[sf::kMenyaShinjuku][0]);
    EXPECT_EQ(index.RowStart(8), f.search.nameEntries[sf::kRamenIchiban][0]);
    for (uint32_t row : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 9u}) EXPECT_EQ(index.HasRowStart(row), 0) << row;
    EXPECT_EQ(index.RowStart(10), -1);

    ASSERT_EQ(index.Prepare(nullptr, area(sf::kShinjuku), 69), 0);  // a genre absent from the area
    EXPECT_EQ(index.MatchCount(), 0u);
    uint32_t id;
    EXPECT_EQ(index.NextMatch(0, 0, &id), -1);
    // AreaCount is one past the last area and is refused, unlike the absent genre above, which
    // succeeds with an empty set.
    EXPECT_EQ(index.Prepare(nullptr, index.AreaCount(), MAP_ALL_GENRES), -1);

    // Minato, the last area (its entries end at P): the cafe.
    ASSERT_EQ(index.Prepare(nullptr, area(sf::kMinato), MAP_ALL_GENRES), 0);
    EXPECT_EQ(r.Matches(), entriesOf(f, {sf::kCafeAbc}));
    EXPECT_EQ(index.RowStart(1), f.search.nameEntries[sf::kCafeAbc][0]);

    if (!v1700) return;
    // Tokyo by a parent genre, and by all genres with the hotel's three names.
    ASSERT_EQ(index.Prepare(nullptr, area(sf::kTokyo), 100), 0);
    EXPECT_EQ(r.Matches(), entriesOf(f, {sf::kRamenIchiban, sf::kMenyaShinjuku, sf::kMenyaShibuya, sf::kCafeAbc}));
    ASSERT_EQ(index.Prepare(nullptr, area(sf::kTokyo), MAP_ALL_GENRES), 0);
    // The hotel's three names and the four entries found by the parent genre above make 7.
    EXPECT_EQ(index.MatchCount(), 7u);
    EXPECT_EQ(index.RowStart(3), f.search.nameEntries[sf::kHotelTokyo][2]);  // to
    EXPECT_EQ(index.RowStart(5), f.search.nameEntries[sf::kHotelTokyo][0]);  // ho
    EXPECT_EQ(index.RowStart(9), f.search.nameEntries[sf::kHotelTokyo][1]);  // Latin letters
    // Area 0 with all genres: every entry, no row starts, the last id too.
    ASSERT_EQ(index.Prepare(nullptr, 0, MAP_ALL_GENRES), 0);
    EXPECT_EQ(index.MatchCount(), index.IdRange());
    const std::vector<uint32_t> all = r.Matches();
    ASSERT_EQ(all.size(), index.IdRange());
    EXPECT_EQ(all.back(), index.IdRange() - 1);
    for (uint32_t row = 0; row < MAP_KANA_ROWS; ++row) EXPECT_EQ(index.HasRowStart(row), 0);
    // Area 0 by a genre reads its lists: ramen all over the country.
    ASSERT_EQ(index.Prepare(nullptr, 0, 52), 0);
    EXPECT_EQ(r.Matches(), entriesOf(f, {sf::kRamenIchiban, sf::kMenyaShinjuku, sf::kMenyaShibuya, sf::kOsakaRamen}));
    EXPECT_EQ(index.RowStart(0), f.search.nameEntries[sf::kOsakaRamen][0]);
}

INSTANTIATE_TEST_SUITE_P(BothVersions, NameIndexTest, ::testing::Values(MAP_VERSION_1500, MAP_VERSION_1700));

// ---- Key search ---------------------------------------------------------------------------------

const char16_t* const kKeys[] = {
    u"ﾒ",    u"ﾒﾝ",   u"ﾒﾝﾔ",  u"ﾒﾝﾔｼ", u"ﾒﾝﾔｼブﾔﾃﾝ", u"ﾔﾃﾝ",  u"ｼﾝジｭｸ", u"ﾄｳｷｮｳ", u"ｷｮｳﾎﾃﾙ", u"ｳ",
    u"ﾗﾗﾒﾝ", u"ﾗﾒﾝ",  u"ﾗｰﾒﾝ", u"ｵｵｻｶ", u"ｻｶﾗ",       u"ﾝ",    u"ﾃﾝ",     u"ｶﾌｪ",   u"HOTEL",  u"TOKYO",
    u"ABC",  u"AAB",  u"AAAB", u"AB",   u"AAAAB",      u"ﾇ",    u"ﾄﾞｳ",    u"バﾝ",   u"ｲﾁバﾝ",  u"ﾝｲ",
};

struct SearchSetup {
    // Depth and units change how the key index is laid out, not what it must find: each setup runs
    // the same keys against the same reference.
    uint8_t depth;
    bool units;
};

class KeySearchTest : public ::testing::TestWithParam<SearchSetup> {};

TEST_P(KeySearchTest, FindsEveryEntryWhoseReadingHoldsTheKey) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.keyDepth = GetParam().depth;
    if (!GetParam().units) s.units.clear();
    ASSERT_TRUE(f.Make(s));
    SearchReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    struct Scope {
        int place;
        uint16_t genre;
    };
    for (Scope scope : {Scope{-1, MAP_ALL_GENRES}, Scope{sf::kTokyo, 52}, Scope{sf::kYokohama, 53}}) {
        r.index.SelectGroup(0);
        ASSERT_EQ(r.index.Prepare(nullptr, scope.place < 0 ? 0 : f.search.placeNodes[scope.place], scope.genre), 0);
        // Keys go in as they stand, without folding. ﾗｰﾒﾝ therefore cannot match a reading whose ｰ
        // has become a repeated character; ﾗﾗﾒﾝ is the form that does.
        for (const char16_t* key : kKeys) {
            SCOPED_TRACE(::testing::Message() << "key " << std::u16string(key).size() << " units, scope " << scope.place
                                              << ", key #" << (&key - kKeys));
            std::vector<uint32_t> ids;
            const int n = r.Search(key, &ids);
            EXPECT_EQ(n, static_cast<int>(ids.size()));
            EXPECT_EQ(ids, r.Expected(key));
        }
    }
    // The key "AAB" lies in the reading "AAAB" after a false start.
    r.index.Prepare(nullptr, 0, MAP_ALL_GENRES);
    std::vector<uint32_t> ids;
    ASSERT_EQ(r.Search(u"AAB", &ids), 1);
    EXPECT_EQ(ids[0], f.search.nameEntries[sf::kAaab][0]);
    // At most max ids, the smallest.
    ASSERT_EQ(r.Search(u"ﾒ", &ids, 2), 2);
    const std::vector<uint32_t> all = r.Expected(u"ﾒ");
    EXPECT_EQ(ids, std::vector<uint32_t>(all.begin(), all.begin() + 2));
    // An empty key finds nothing but is no error, whereas a missing key index gives -1.
    EXPECT_EQ(r.Search(u"", &ids), 0);
}

INSTANTIATE_TEST_SUITE_P(TrieShapes, KeySearchTest,
                         ::testing::Values(SearchSetup{1, false}, SearchSetup{1, true}, SearchSetup{2, false},
                                           SearchSetup{2, true}, SearchSetup{4, true}, SearchSetup{12, true}));

TEST(KeySearchTest, DecidesFromTheFollowingUnitBeforeReadingTheName) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    // With depth 1 and no units the trie covers one character and the unit after it a second, so
    // two characters are the longest key that can be settled here. With readable names ﾒﾝﾔ finds 2
    // entries, as OwnsAnExtensionItOpensItself shows; here the undecided candidates are left out,
    // not reported.
    s.keyDepth = 1;
    s.units.clear();
    ASSERT_TRUE(f.Write(s));
    // No reading can be read back: only what the trie and its follow
    // units decide is found.
    f.Patch(MAP_SECTION_POI, [](std::vector<uint8_t>& b) { putU32(b, 536, 0); });
    ASSERT_EQ(f.Open(), 0);
    SearchReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    r.index.Prepare(nullptr, 0, MAP_ALL_GENRES);
    std::vector<uint32_t> ids;
    // "ﾒ" is a trie node, "ﾝ" the unit after it: decided without a reading.
    EXPECT_EQ(r.Search(u"ﾒﾝ", &ids), 4);
    // A third character needs the reading, which cannot be read.
    EXPECT_EQ(r.Search(u"ﾒﾝﾔ", &ids), 0);
}

TEST(KeySearchTest, Version1500HasNoKeyIndex) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.nameIndexVersion = MAP_VERSION_1500;
    ASSERT_TRUE(f.Make(s));
    SearchReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    EXPECT_EQ(r.index.AttachExt(nullptr), -1);
    // Area 3 is Shinjuku (51 - 48), which has names, so the -1 below comes from the version and
    // not from an empty match set.
    r.index.Prepare(nullptr, 3, MAP_ALL_GENRES);
    std::vector<uint32_t> ids;
    EXPECT_EQ(r.Search(u"ﾒ", &ids), -1);
}

TEST(KeySearchTest, OwnsAnExtensionItOpensItself) {
    SearchFiles f;
    ASSERT_TRUE(f.Make(sf::sample()));
    CNameIndex index;
    ASSERT_EQ(index.Open(&f.cache, MAP_KANA_ROWS), 0);
    // Null makes the index open an extension of its own. SearchReaders takes the other route,
    // where index and names share one that the caller opened.
    ASSERT_EQ(index.AttachExt(nullptr), 0);
    ASSERT_NE(index.Ext(), nullptr);
    EXPECT_TRUE(index.Ext()->IsOpen());
    CTileIndex tiles;
    CTileRecordIndex records;
    CPoiTable poi;
    ASSERT_EQ(tiles.Open(&f.cache), 0);
    ASSERT_EQ(records.Open(&f.cache, &tiles), 0);
    ASSERT_EQ(poi.Open(&f.cache, &records, nullptr), 0);  // its own extension too
    index.Prepare(nullptr, 0, MAP_ALL_GENRES);
    KeySlot key[3] = {{u'ﾒ', 0, {}}, {u'ﾝ', 0, {}}, {u'ﾔ', 0, {}}};
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    EXPECT_EQ(index.Search(&poi, 3, key, MAP_SEARCH_MAX_IDS, ids), 2);
    EXPECT_EQ(key[2].count, 1);  // the key was expanded
}

// ---- Slots and units ---------------------------------------------------------------------------

std::vector<KeySlot> slotsOf(const char* codes) {
    // Makes slots that are already expanded, with one code equal to the letter itself, so matching
    // can be tried without an extension.
    std::vector<KeySlot> slots;
    for (const char* c = codes; *c; ++c) {
        KeySlot s{};
        s.ch = static_cast<char16_t>(*c);
        s.count = 1;
        s.codes[0] = static_cast<uint16_t>(*c);
        slots.push_back(s);
    }
    return slots;
}

TEST(MatchSlotsTest, FindsTheFirstPositionIncludingOverlappingMatches) {
    struct Case {
        const char* key;
        const char* reading;
        int at;
    };
    // A failed start moves on by one position only. ABAC against ABABAC agrees for three slots at
    // 0, fails on C against B, and is found at 2; skipping the slots already compared would miss
    // it. An empty key or reading gives -1.
    const Case cases[] = {
        {"AAB", "AAAB", 1}, {"ABAC", "ABABAC", 2}, {"AA", "AAA", 0},  {"B", "AAAB", 3},
        {"ABC", "AB", -1},  {"A", "", -1},         {"", "A", -1},     {"AAB", "AABAAB", 0},
    };
    for (const Case& c : cases) {
        std::vector<KeySlot> key = slotsOf(c.key), reading = slotsOf(c.reading);
        // 99 is a marker: length is written either way, the key's size on a hit and 0 on a miss.
        // The argument is optional, as the last call passes null.
        uint8_t length = 99;
        EXPECT_EQ(mapMatchSlots(static_cast<uint32_t>(key.size()), key.data(), static_cast<uint32_t>(reading.size()),
                                reading.data(), &length),
                  c.at)
            << c.key << " in " << c.reading;
        EXPECT_EQ(length, c.at < 0 ? 0 : key.size());
    }
    // Slots match only with equal code counts.
    std::vector<KeySlot> key = slotsOf("A"), reading = slotsOf("A");
    reading[0].count = 2;
    EXPECT_EQ(mapMatchSlots(1, key.data(), 1, reading.data(), nullptr), -1);
}

TEST(MatchSlotsTest, KeepsTheCharactersThatReadingsAreComparedIn) {
    struct Case {
        const char16_t* reading;
        const char16_t* kept;
    };
    const Case cases[] = {
        {u"ﾗｰﾒﾝ", u"ﾗﾗﾒﾝ"},     {u"ｰﾗ", u"ﾗ"},            {u"ﾊﾟｰｸ", u"ﾊﾟｸ"},  // the mark repeats the character before it
        {u"ﾗｰｰﾒ", u"ﾗﾗﾗﾒ"},     {u"AB-1", u"ABB1"},       {u"ガｰ", u"ガガ"},
        {u"東京ｶﾞ", u"ｶ"},       {u"ab 12", u"ab12"},      {u"ﾜｦﾝｧ", u"ﾜｦﾝｧ"},
    };
    // ｰ copies the character just before it, even one that is itself left out: in ﾊﾟｰｸ the ﾟ is
    // dropped, then ｰ brings it back, giving ﾊ, ﾟ, ｸ. A second ｰ repeats the same character once
    // more, and a leading one has nothing to copy and vanishes. Kanji and spaces are left out.
    for (const Case& c : cases) {
        const std::u16string reading(c.reading);
        char16_t out[32];
        const int n = mapReadingSlots(reading.data(), static_cast<int>(reading.size()), out, 32);
        EXPECT_EQ(std::u16string(out, out + n), c.kept);
    }
}

TEST(InsertSortedTest, KeepsTheSmallestIdsInOrder) {
    uint32_t ids[4] = {};
    uint32_t n = 0;
    // The list grows from 7 to 3 7, then 3 7 9, then 3 3 7 9; 1 pushes out the 9, and 8 finds no
    // room. Duplicates stay, and each returned count has to go into the next call.
    for (uint32_t id : {7u, 3u, 9u, 3u, 1u, 8u}) n = CNameKeyIndex::InsertSorted(4, n, ids, id);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + 4), (std::vector<uint32_t>{1, 3, 3, 7}));
}

// A section 22 laid by hand: decode groups "abc" and "xy"; alphabet A-E
// with A = 1, B = 2 5 6 (from the sequence pool), C = 4 and a broken
// two-code expansion, D = 4, E = 3; units [3] (out of order, first), an
// empty one, [1], [1 2], [1 2 5], [2], [4].
std::vector<uint8_t> handExtSection(uint16_t version = MAP_VERSION_1500) {
    // RefusesSectionsThatDoNotHoldTogether patches this layout by byte offset: the group starts at
    // 30 and 32, the unit count at 80, the first unit's entry at 84. Adding or moving a field here
    // shifts those offsets.
    CMapSectionBytes b;
    const std::u16string alphabet = u"ABCDE";
    b.PutHead("NAME CODES", version, static_cast<uint16_t>(alphabet.size()));
    b.PutU16(1);            // M
    b.PutU8(0);             // N
    b.PutU8(0xC0 | 3);      // L = 3; the top bits are not part of it
    b.PutU32(0);
    b.PutU16(5);            // E
    b.PutU16(0);
    b.PutU16(3);
    for (char16_t c : std::u16string(u"abcxy")) b.PutU16(c);
    for (char16_t c : alphabet) b.PutU16(c);
    for (size_t i = 0; i < alphabet.size(); ++i) b.PutU16(0);
    // The top two bits tell how many further codes follow in the pool: 0 for none, 0x4000 for one,
    // 0x8000 for two. The low byte is the first code.
    b.PutU16(1);
    b.PutU16(0x8000 | 2);           // three codes: 2, then pool 0 and 1
    b.PutU16(0x4000 | 0x0100 | 4);  // two codes: the index reads as 65, beyond the pool
    b.PutU16(4);
    b.PutU16(3);
    b.PutU16(5);
    b.PutU16(6);
    b.PutU16(0x107);  // only the low byte is a code
    const std::vector<std::vector<uint8_t>> units = {{3}, {}, {1}, {1, 2}, {1, 2, 5}, {2}, {4}};
    b.PutU16(static_cast<uint16_t>(units.size()));
    b.PadTo((b.Size() + 3) & ~size_t{3});
    uint32_t at = 0;
    for (const auto& u : units) {
        // The low 24 bits say where the unit's codes start in the bytes at the end, the top 8 bits
        // how many there are. [1 2 5] comes after 1 + 0 + 1 + 2 codes and has 3, so its entry is
        // 0x03000004.
        b.PutU32(at | static_cast<uint32_t>(u.size()) << 24);
        at += static_cast<uint32_t>(u.size());
    }
    b.PutU16(0);
    b.PutU16(0);  // M + 1 entries
    b.PutU16(0);  // N + 1 entries
    for (const auto& u : units) b.PutBytes(u.data(), u.size());
    return b.Bytes();
}

TEST(NameIndexExtTest, DecodesExpandsAndMatchesUnitsWithinItsPools) {
    SearchFiles f;
    f.writer.SetSection(MAP_SECTION_NAME_INDEX_EXT, handExtSection());
    ASSERT_EQ(f.Open(), 0);
    CNameIndexExt ext;
    ASSERT_EQ(ext.Open(&f.cache), 0);
    EXPECT_EQ(ext.SequenceLength(), 3);
    EXPECT_EQ(ext.UnitCount(), 7);
    EXPECT_EQ(ext.GroupSize(0), 3);
    EXPECT_EQ(ext.GroupSize(1), 2);

    // Codes count from 1 and run on from the first group into the second: 3 is c, 4 is x, 5 is y.
    // 0, 6 and 127 fall outside and give MAP_UNKNOWN_CHAR.
    const uint8_t codes[] = {1, 3, 4, 5, 6, 0, 127};
    char16_t out[7];
    ext.DecodeCodes(codes, 7, out, 0);
    EXPECT_EQ(std::u16string(out, out + 7), std::u16string(u"acxy") + std::u16string(3, MAP_UNKNOWN_CHAR));
    ext.DecodeCodes(codes + 2, 1, out, 1);  // no third group
    EXPECT_EQ(out[0], MAP_UNKNOWN_CHAR);

    KeySlot slots[3] = {{u'A', 0, {}}, {u'B', 0, {}}, {u'C', 0, {}}};
    EXPECT_EQ(ext.ExpandKey(slots, 2), 0);
    EXPECT_EQ(slots[1].count, 3);
    EXPECT_EQ(slots[1].codes[0], 2);
    EXPECT_EQ(slots[1].codes[1], 5);
    EXPECT_EQ(slots[1].codes[2], 6);
    EXPECT_EQ(ext.ExpandKey(slots, 3), -1);  // C's further codes lie beyond the pool
    // A failed expansion does not clear the slots before the failing one: A still has its code,
    // while C is left with none.
    EXPECT_EQ(slots[0].count, 1);
    EXPECT_EQ(slots[2].count, 0);
    KeySlot z{u'Z', 0, {}};
    EXPECT_EQ(ext.ExpandKey(&z, 1), -1);
    EXPECT_EQ(ext.ExpandKey(slots, 0), -1);

    struct Case {
        const char16_t* key;
        int codes;
        std::vector<std::pair<uint16_t, uint8_t>> matches;  // unit, matched length
    };
    // Units come out from the highest number down. For AD (codes 1, 4), [1 2 5] and [1 2] part
    // from the key at the second code, and the scan goes on to [1], which matches with length 1.
    // For AB (1, 2, 5, 6), unit 4 covers three codes. The middle number is the length of the
    // expanded key, or -1 when a character is not in the alphabet.
    const std::vector<Case> cases = {
        {u"A", 1, {{4, 1}, {3, 1}, {2, 1}}},  // longer units go on, the equal one stops
        {u"AB", 4, {{4, 3}}},                 // the longest beginning stops the scan
        {u"AD", 2, {{2, 1}}},
        {u"D", 1, {{6, 1}}},
        {u"E", 1, {}},  // stops at [2], never reaches the misplaced [3]
        {u"Z", -1, {}},
    };
    for (const Case& c : cases) {
        const std::u16string key(c.key);
        std::vector<KeySlot> k(key.size());
        for (size_t i = 0; i < key.size(); ++i) k[i].ch = key[i];
        UnitMatches m;
        EXPECT_EQ(ext.MatchUnits(k.data(), static_cast<uint32_t>(k.size()), &m), c.codes);
        std::vector<std::pair<uint16_t, uint8_t>> got;
        for (int i = 0; i < m.count; ++i) got.emplace_back(m.unit[i], m.length[i]);
        EXPECT_EQ(got, c.matches);
    }
}

TEST(NameIndexExtTest, RefusesSectionsThatDoNotHoldTogether) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const std::vector<Case> cases = {
        {"version", [](auto& b) { putU16(b, 16, 0x1700); }},
        {"group bounds out of order", [](auto& b) { putU16(b, 30, 4); }},
        {"groups beyond the table", [](auto& b) { putU16(b, 32, 9); }},
        {"more than 512 units", [](auto& b) { putU16(b, 34 + 2 * 5 + 6 * 5 + 2 * 3, 600); }},
        {"a unit beyond the section", [](auto& b) { putU32(b, 84, 0x01FFFFF0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFiles f;
        std::vector<uint8_t> bytes = handExtSection();
        c.change(bytes);
        f.writer.SetSection(MAP_SECTION_NAME_INDEX_EXT, bytes);
        ASSERT_EQ(f.Open(), 0);
        CNameIndexExt ext;
        // A failed Open leaves the reader closed, and a closed reader refuses to expand keys.
        EXPECT_EQ(ext.Open(&f.cache), MAP_ERR_FORMAT);
        EXPECT_FALSE(ext.IsOpen());
        KeySlot slot{u'A', 0, {}};
        EXPECT_EQ(ext.ExpandKey(&slot, 1), -1);
    }
}

// ---- Damaged name index -------------------------------------------------------------------------

// Section offsets of the name index tables.
struct IndexLayout {
    uint32_t t0, t1, t2, t3, t4;
    explicit IndexLayout(const std::vector<uint8_t>& b) {
        // g counts the 4-byte values at t0, p the entries of the paired tables t1 (2 bytes) and t2
        // (4 bytes), and q the 2-byte values of the list pool at t3. The key index begins at t4.
        // Adding 3 and clearing the low two bits rounds up to a multiple of four: 542 becomes 544.
        const uint32_t g = getU32(b, 512), p = getU32(b, 516), q = getU32(b, 520);
        t0 = b[17] == 0x17 ? 536 : 528;
        t1 = t0 + 4 * g;
        t2 = (t1 + 2 * p + 3) & ~3u;
        t3 = t2 + 4 * p;
        t4 = (t3 + 2 * q + 3) & ~3u;
    }
};

TEST(NameIndexDamageTest, RefusesBadHeadsAndTables) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const std::vector<Case> cases = {
        {"version", [](auto& b) { putU16(b, 16, 0x1600); }},
        {"tables beyond the section", [](auto& b) { putU32(b, 520, 0x40000000); }},
        {"more ids than a match set holds", [](auto& b) { putU32(b, 524, 0x7FFFFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFiles f;
        ASSERT_TRUE(f.Write(sf::sample()));
        f.Patch(MAP_SECTION_NAME_INDEX, c.change);
        ASSERT_EQ(f.Open(), 0);
        CNameIndex index;
        EXPECT_EQ(index.Open(&f.cache, MAP_KANA_ROWS), MAP_ERR_FORMAT);
        // An index that failed to open has no areas to select, so Prepare fails as well.
        EXPECT_EQ(index.Prepare(nullptr, 0, MAP_ALL_GENRES), -1);
    }
}

TEST(NameIndexDamageTest, CountsOnlyIdsInsideTheListsAndTheRange) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.nameIndexVersion = MAP_VERSION_1500;
    ASSERT_TRUE(f.Write(s));
    const uint32_t shinjuku = 51 - 48, minato = 53 - 48;
    f.Patch(MAP_SECTION_NAME_INDEX, [&](std::vector<uint8_t>& b) {
        const IndexLayout at(b);
        // Shinjuku's ramen list (its first entry: codes ascend): the first
        // run's id moves beyond R, the second run claims more ids than the
        // list holds.
        const uint32_t entry = getU32(b, at.t0 + 4 * shinjuku);
        const uint32_t list = at.t3 + 2 * getU32(b, at.t2 + 4 * entry);
        putU16(b, list + 6, 0x7FFF);
        putU16(b, list + 14, 0x100);
        // Minato's cafe list starts beyond the pool.
        putU32(b, at.t2 + 4 * getU32(b, at.t0 + 4 * minato), 0xFFFFFFF0);
    });
    ASSERT_EQ(f.Open(), 0);
    CNameIndex index;
    ASSERT_EQ(index.Open(&f.cache, MAP_KANA_ROWS), 0);
    // Of the two ids in this list, the first now lies outside the range and is skipped. The second
    // run is cut at the end of the list and still gives its one id. Prepare reports success all
    // the same.
    ASSERT_EQ(index.Prepare(nullptr, shinjuku, 52), 0);
    EXPECT_EQ(index.MatchCount(), 1u);
    uint32_t id;
    ASSERT_EQ(index.NextMatch(0, 0, &id), 0);
    EXPECT_LT(id, index.IdRange());
    EXPECT_EQ(index.NextMatch(id + 1, 1, &id), -1);
    EXPECT_EQ(index.Prepare(nullptr, minato, 53), 0);
    EXPECT_EQ(index.MatchCount(), 0u);
    // All genres of Minato come from another entry, whose list was not touched, so the cafe is
    // still found.
    EXPECT_EQ(index.Prepare(nullptr, minato, MAP_ALL_GENRES), 0);
    EXPECT_EQ(index.MatchCount(), 1u);
}

TEST(NameIndexDamageTest, SearchesADamagedKeyIndexWithoutOverreading) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SearchFiles f;
        ASSERT_TRUE(f.Write(sf::sample()));
        f.Patch(MAP_SECTION_NAME_INDEX, [&](std::vector<uint8_t>& b) {
            const IndexLayout at(b);
            // The numbers depend on the seed alone, so a failure can be repeated from its trace.
            // The start value must not be 0, since the shifts below would then stay at 0; seeds 1
            // to 12 times this odd factor, modulo 2^32, never give 0.
            uint32_t x = seed * 2654435761u;
            // Half the seeds keep the block's counts, the others scramble them too.
            for (size_t i = at.t4 + (seed % 2 ? 16 : 4); i < b.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // About one byte in three is replaced. The tables before t4 stay intact, which is
                // why the readers still open.
                if (x % 3 == 0) b[i] = static_cast<uint8_t>(x >> 8);
            }
        });
        ASSERT_EQ(f.Open(), 0);
        SearchReaders r;
        ASSERT_EQ(r.Open(&f.cache), 0);
        r.index.Prepare(nullptr, 0, MAP_ALL_GENRES);
        for (const char16_t* key : kKeys) {
            std::vector<uint32_t> ids;
            // No particular result is demanded, since damage can hide hits or bring up wrong ones.
            // What has to hold is the limit, the rising order and the id range.
            const int n = r.Search(key, &ids);
            EXPECT_LE(n, MAP_SEARCH_MAX_IDS);
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
            for (uint32_t id : ids) EXPECT_LT(id, r.index.IdRange());
        }
    }
}

}  // namespace
