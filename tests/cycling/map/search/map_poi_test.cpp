/*
 * Checks that the point table of a search map returns the places, names, phone numbers and
 * positions that were written, and that it refuses damaged data. Three readers are opened in a
 * chain, tile index, tile record index and point table, because a point's position is found
 * through the tile that holds its record. Expected values come from the sample description, with
 * the fixture translating places into record and name entry numbers. Damage cases patch the
 * written sections before the archive is opened: some must fail at opening, others must pass it
 * and be refused by the single lookup.
 */
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/search/map_poi.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

using descfixture::getU32;
using descfixture::putU32;
using searchfixture::SearchFiles;
using searchfixture::text;
namespace sf = searchfixture;

// The readers of a written map: tile index, tile record index and point table.
struct PoiReaders {
    CTileIndex tiles;
    CTileRecordIndex records;
    CPoiTable poi;
    // The order is given by the arguments: the record index needs the open tile index, and the
    // point table needs the record index. The first failure ends the chain, so after an error poi
    // may not have been opened at all.
    int Open(CMapBlockCache* cache, CNameIndexExt* ext = nullptr) {
        int r = tiles.Open(cache);
        if (!r) r = records.Open(cache, &tiles);
        return r ? r : poi.Open(cache, &records, ext);
    }
};

struct EntryTexts {
    uint32_t link = 0;
    std::u16string group, name, reading;
};

// Reads the link and the three texts of a name entry. GetEntry's code goes to *result for the
// caller to judge, and the lengths start at 0 so that a refused entry does not expose the unset
// buffers.
EntryTexts entryTexts(CPoiTable& poi, uint32_t entry, int* result) {
    EntryTexts e;
    char16_t g[MAP_POI_TEXT_CAPACITY], n[MAP_POI_TEXT_CAPACITY], r[MAP_POI_TEXT_CAPACITY];
    uint8_t gl = 0, nl = 0, rl = 0;
    *result = poi.GetEntry(entry, &e.link, &gl, g, &nl, n, &rl, r);
    e.group = text(g, gl);
    e.name = text(n, nl);
    e.reading = text(r, rl);
    return e;
}

// Section offsets of the record tables, as the table lays them out.
struct PoiLayout {
    uint32_t tileTable, phoneOffsets, namesWord, nameEntries;
    // Each offset builds on the one before, so a wrong size shifts the tables behind it. For a
    // 0x1700 section with r = 7 and e = 5 the phone offsets start at 548 + 20 = 568 and the names
    // words at 568 + 28 = 596.
    explicit PoiLayout(const std::vector<uint8_t>& b) {
        const uint32_t r = getU32(b, 512), x = getU32(b, 516), z = getU32(b, 524), e = getU32(b, 544);
        // The version is a little-endian word at byte 16. A 0x1500 section has four more bytes per
        // record in front of the phone offsets.
        const bool v1500 = b[16] == 0x00 && b[17] == 0x15;
        tileTable = 548;
        phoneOffsets = tileTable + 4 * e + (v1500 ? 4 * r : 0);
        namesWord = phoneOffsets + 4 * r;
        // Tables of 4, 2, 2 and 1 bytes per record come first, and the next one is aligned to
        // four: 7 records take 63 bytes, so 596 + 63 = 659 is rounded up to 660.
        const uint32_t multi = (namesWord + 4 * r + 2 * r + 2 * r + r + 3) & ~3u;
        nameEntries = multi + 4 * x + 4 * z;
    }
};

class PoiTableTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(PoiTableTest, RoundTripsRecordsNamesGroupsPositionsAndDetails) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.poiVersion = GetParam();
    ASSERT_TRUE(f.Make(s));
    PoiReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    CPoiTable& poi = r.poi;
    EXPECT_EQ(poi.Version(), GetParam());
    EXPECT_EQ(poi.RecordCount(), 7u);
    // There are more name entries than records because a place can have several names; the hotel
    // has three.
    EXPECT_EQ(poi.NameEntryCount(), 9u);
    EXPECT_EQ(poi.PhoneCount(), 5u);
    EXPECT_EQ(poi.TileSlots(), 5u);  // four tiles and the closing entry

    uint32_t menyaLink = 0;
    for (size_t i = 0; i < s.pois.size(); ++i) {
        SCOPED_TRACE(i);
        const MapSearchPoi& p = s.pois[i];
        // Record numbers need not follow the description's order, so the fixture's table
        // translates the index.
        const uint32_t record = f.search.poiRecords[i];
        uint16_t genre;
        uint8_t kind, attribute;
        ASSERT_EQ(poi.GetGenre(record, &genre, &kind), 0);
        EXPECT_EQ(genre, s.genres[p.genre].code);
        EXPECT_EQ(kind, p.kind);
        ASSERT_EQ(poi.GetAttribute(record, &attribute), 0);
        EXPECT_EQ(attribute, p.attribute);
        int16_t kx, ky, x, y;
        ASSERT_EQ(poi.GetPosition(record, &kx, &ky, &x, &y), 0);
        // A position is split into a tile key and a point inside the tile, with 4000 units to a
        // tile. The hotel at x = 8200 gives key 2 and x 200, as its detail shows below.
        EXPECT_EQ(kx, p.at.x / 4000);
        EXPECT_EQ(ky, p.at.y / 4000);
        EXPECT_EQ(x, p.at.x % 4000);
        EXPECT_EQ(y, p.at.y % 4000);
        for (size_t k = 0; k < p.names.size(); ++k) {
            const uint32_t entry = f.search.nameEntries[i][k];
            uint32_t back;
            uint8_t number;
            // Success is 1 here and in GetEntry, while the record lookups above return 0.
            ASSERT_EQ(poi.GetNameEntry(entry, &back, &number), 1);
            EXPECT_EQ(back, record);
            EXPECT_EQ(number, k);
            int result;
            EntryTexts e = entryTexts(poi, entry, &result);
            ASSERT_EQ(result, 1);
            EXPECT_EQ(e.name, p.names[k].name);
            EXPECT_EQ(e.reading, p.names[k].reading);
            EXPECT_EQ(e.group, p.names[k].group);
            // A link of 0 means that the name has no group, and a name with a group must have
            // another value.
            EXPECT_EQ(e.link != 0, !p.names[k].group.empty());
            if (!e.group.empty()) {
                // The first link met becomes the reference for the grouped names after it.
                if (!menyaLink) menyaLink = e.link;
                EXPECT_EQ(e.link, menyaLink);  // one group, one link
            }
        }
    }
    // Name entries are in kana order.
    int previous = -1;
    // Neighbours may share a syllable, so the order is checked with GE, and starting from -1 lets
    // the first entry have syllable 0.
    for (uint32_t entry = 0; entry < poi.NameEntryCount(); ++entry) {
        int result;
        const int syllable = mapSearchSyllable(entryTexts(poi, entry, &result).reading);
        EXPECT_GE(syllable, previous);
        previous = syllable;
    }

    // Three names: name number 2 is the third, 3 is none.
    const uint32_t hotel = f.search.poiRecords[sf::kHotelTokyo];
    char16_t name[MAP_POI_TEXT_CAPACITY], reading[MAP_POI_TEXT_CAPACITY], group[64];
    uint8_t gl = 9, nl = 9, rl = 9;
    ASSERT_EQ(poi.GetRecordTexts(hotel, 2, &gl, group, &nl, name, &rl, reading), 1);
    EXPECT_EQ(text(name, nl), u"東京ホテル");
    EXPECT_EQ(text(reading, rl), u"ﾄｳｷｮｳﾎﾃﾙ");
    ASSERT_EQ(poi.GetRecordTexts(hotel, 3, &gl, group, &nl, name, &rl, reading), 1);
    // The call before left nl at 5 and rl at 8, so a sum of 0 proves that asking for a missing
    // name writes empty lengths. That still counts as success with 1; a record beyond the table
    // gives -1.
    EXPECT_EQ(gl + nl + rl, 0);
    EXPECT_EQ(poi.GetRecordTexts(poi.RecordCount(), 0, &gl, group, &nl, name, &rl, reading), -1);

    // The detail of the hotel's second name.
    PoiDetail d{};
    // A marker that shows whether GetDetail writes the field, since a 0x1700 section yields no
    // extra code.
    d.code = 77;
    ASSERT_EQ(poi.GetDetail(hotel, 1, &d), 1);
    EXPECT_EQ(d.tileKeyX, 2);
    EXPECT_EQ(d.x, 200);
    EXPECT_EQ(d.genre, 70);
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.attribute, 7);
    EXPECT_EQ(text(d.name, d.nameLength), u"Hotel Tokyo");
    EXPECT_EQ(text(d.phone, d.phoneLength), u"(03) 5555-0000");
    uint32_t code = 5;
    // The return value is 0 in both versions and does not tell whether a code was stored. The
    // preset 5 does: it survives when there is none.
    EXPECT_EQ(poi.GetExtraCode(hotel, &code), 0);
    if (GetParam() == MAP_VERSION_1500) {
        EXPECT_EQ(d.code, 0xC0DEu);
        EXPECT_EQ(code, 0xC0DEu);
    } else {
        EXPECT_EQ(d.code, 77u);  // left as the caller set it
        EXPECT_EQ(code, 5u);
    }

    // A place without a phone number is still shown in detail.
    const uint32_t menya = f.search.poiRecords[sf::kMenyaShinjuku];
    uint8_t length;
    // Here -1 means that the record has no number, which GetDetail below does not treat as a
    // failure.
    EXPECT_EQ(poi.GetPhone(menya, &length, d.phone), -1);
    ASSERT_EQ(poi.GetDetail(menya, 0, &d), 1);
    // d still carries the hotel's 14 phone units, so GetDetail has to reset the length itself.
    EXPECT_EQ(d.phoneLength, 0);
    EXPECT_EQ(text(d.group, d.groupLength), u"麺屋 ");
    EXPECT_EQ(text(d.name, d.nameLength), u"麺屋 新宿店");

    // Listing name-search results: a 0x1700 entry reports no group then.
    poi.SetSuppressGroup(1);
    int result;
    EntryTexts e = entryTexts(poi, f.search.nameEntries[sf::kMenyaShinjuku][0], &result);
    EXPECT_EQ(result, 1);
    // The switch affects 0x1700 entries, while 0x1500 ones keep reporting their group. It stays
    // set in the table object, so it is turned off again right after.
    EXPECT_EQ(e.group.empty(), GetParam() == MAP_VERSION_1700);
    poi.SetSuppressGroup(0);

    // The calls from here on pass an index equal to the count, the first invalid one, and must
    // return -1 without touching the null outputs.
    EXPECT_EQ(poi.GetEntry(poi.NameEntryCount(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(poi.GetNameEntry(poi.NameEntryCount(), nullptr, nullptr), -1);
    EXPECT_EQ(poi.GetGenre(poi.RecordCount(), nullptr, nullptr), -1);
    EXPECT_EQ(poi.GetPosition(poi.RecordCount(), nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(poi.GetDetail(poi.RecordCount(), 0, &d), -1);
}

INSTANTIATE_TEST_SUITE_P(BothVersions, PoiTableTest, ::testing::Values(MAP_VERSION_1500, MAP_VERSION_1700));

TEST(PoiTableTest, FindsPhonesByDigitsAndBySeparators) {
    SearchFiles f;
    ASSERT_TRUE(f.Make(sf::sample()));
    PoiReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    // Stored: 03-1234 (digits a prefix of the next), 03-1234-5678,
    // (03) 5555-0000, 045-000, 06-6000-1111.
    struct Case {
        const char16_t* typed;
        int poi;  // -1: not found
        const char16_t* phone;
    };
    // Typed digits match as a prefix, and the first number in digit order wins: "0312" begins both
    // 031234 and 0312345678 and finds the shorter one. With separators typed, a matching text is
    // preferred, and if there is none the digits decide, as for "06 6000 1111". One digit more
    // than the stored number, as in "03123456789", is a miss.
    const Case cases[] = {
        {u"0312", sf::kMenyaShibuya, u"03-1234"},
        {u"031234", sf::kMenyaShibuya, u"03-1234"},
        {u"0312345", sf::kRamenIchiban, u"03-1234-5678"},
        {u"0312345678", sf::kRamenIchiban, u"03-1234-5678"},
        {u"03-1234-5", sf::kRamenIchiban, u"03-1234-5678"},
        {u"03-12", sf::kMenyaShibuya, u"03-1234"},
        {u"031-2", sf::kMenyaShibuya, u"03-1234"},  // no text matches: the first by digits
        {u"(03) 5", sf::kHotelTokyo, u"(03) 5555-0000"},
        {u"035", sf::kHotelTokyo, u"(03) 5555-0000"},
        {u"0", sf::kMenyaShibuya, u"03-1234"},
        {u"06 6000 1111", sf::kOsakaRamen, u"06-6000-1111"},
        {u"04500", sf::kAaab, u"045-000"},
        {u"00", -1, u""},  // below every number
        {u"09", -1, u""},  // above every number
        {u"03123456789", -1, u""},
        {u"", -1, u""},
    };
    for (const Case& c : cases) {
        // The typed texts are plain ASCII, so narrowing them unit by unit keeps the trace
        // readable.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        uint32_t record = 12345;
        char16_t phone[MAP_PHONE_MAX_LENGTH];
        uint8_t length = 0;
        const int found = r.poi.FindPhone(c.typed, static_cast<uint32_t>(std::char_traits<char16_t>::length(c.typed)),
                                          &record, phone, &length);
        if (c.poi < 0) {
            EXPECT_EQ(found, -1);
            continue;
        }
        ASSERT_EQ(found, 0);
        EXPECT_EQ(record, f.search.poiRecords[c.poi]);
        EXPECT_EQ(text(phone, length), c.phone);
    }
}

TEST(PoiTableTest, RepeatsTextsAndKeepsFullLengthPhones) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    // Two shops of one chain: the same name and reading, written once.
    for (int i = 0; i < 2; ++i) {
        // The sample has seven places, so these two get the indices 7 and 8 used below. The second
        // one alone has a phone number.
        MapSearchPoi p;
        p.place = sf::kMinato;
        p.genre = sf::kCafe;
        p.at = {8300 + 10 * i, 4300};
        p.names = {{u"同名店", u"ﾄﾞｳﾒｲ", u"", 0}};
        p.phone = i ? u"0123456789012345" : u"";
        s.pois.push_back(p);
    }
    ASSERT_TRUE(f.Make(s));
    PoiReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    const uint32_t a = f.search.nameEntries[7][0], b = f.search.nameEntries[8][0];
    // Sixteen entries form a text block, and texts are shared inside a block. If the two entries
    // fell into different blocks, comparing their offsets would prove nothing, so this is asserted
    // first.
    ASSERT_EQ(b / 16, a / 16) << "one text block";
    uint32_t group, nameAt[2], nameLength[2], readingAt[2], readingLength[2];
    ASSERT_EQ(r.poi.GetNameRefs(a, &group, &nameAt[0], &nameLength[0], &readingAt[0], &readingLength[0]), 0);
    ASSERT_EQ(r.poi.GetNameRefs(b, &group, &nameAt[1], &nameLength[1], &readingAt[1], &readingLength[1]), 0);
    // Equal offsets show that the second entry refers to the text of the first instead of holding
    // a copy.
    EXPECT_EQ(nameAt[0], nameAt[1]);
    EXPECT_EQ(readingAt[0], readingAt[1]);
    EXPECT_EQ(nameLength[1], 3u);
    int result;
    EXPECT_EQ(entryTexts(r.poi, b, &result).name, u"同名店");
    // A number of sixteen codes has no end code and reads whole.
    EXPECT_EQ(r.poi.PhoneBytes(), 8);
    char16_t phone[MAP_PHONE_MAX_LENGTH];
    uint8_t length;
    // Sixteen codes at two to a byte fill the 8 bytes completely, so reading has to stop at the
    // field's width.
    ASSERT_EQ(r.poi.GetPhone(f.search.poiRecords[8], &length, phone), 0);
    EXPECT_EQ(text(phone, length), u"0123456789012345");
}

TEST(TileRecordIndexTest, LoadsTheInTilePointsOfEachTile) {
    SearchFiles f;
    ASSERT_TRUE(f.Make(sf::sample()));
    PoiReaders r;
    ASSERT_EQ(r.Open(&f.cache), 0);
    CTileRecordIndex& idx = r.records;
    EXPECT_EQ(idx.LoadTile(0), -1);  // tile 0 holds no points
    // The repeated call makes sure that a failed load is not taken for a loaded tile the second
    // time.
    EXPECT_EQ(idx.LoadTile(0), -1);
    int16_t x, y;
    EXPECT_EQ(idx.RecordPoint(0, &x, &y), -1);
    ASSERT_EQ(idx.LoadTile(1), 0);
    EXPECT_EQ(idx.KeyX(), 1);
    EXPECT_EQ(idx.KeyY(), 1);
    // The four points have the indices 0 to 3 inside the tile, so 4 is refused below.
    EXPECT_EQ(idx.RecordCount(), 4u);  // points at cell (1, 1)
    ASSERT_EQ(idx.RecordPoint(0, &x, &y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(idx.RecordPoint(4, &x, &y), -1);
    // Loading the tile that is already loaded succeeds again.
    EXPECT_EQ(idx.LoadTile(1), 0);
    EXPECT_EQ(idx.LoadTile(99), -1);

    uint32_t slot, first;
    // Tile 1 holds the records 0 to 3, so record 4 opens tile 2 and is itself the first record
    // reported.
    ASSERT_EQ(r.poi.TileOfRecord(4, &slot, &first), 0);
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(r.poi.TileOfRecord(7, &slot, &first), -1);
}

// ---- Damaged sections ------------------------------------------------------------------------

TEST(PoiDamageTest, RefusesBadSectionsAtOpening) {
    struct Case {
        const char* what;
        uint32_t section;
        std::function<void(std::vector<uint8_t>&)> change;
        int code;
    };
    // The sample's readings need the code alphabet of the name index extension, so emptying or
    // altering that section must fail the point table too, even though PoiReaders is opened here
    // without an extension reader.
    const std::vector<Case> cases = {
        {"point table version", MAP_SECTION_POI, [](auto& b) { b[17] = 0x16; }, MAP_ERR_FORMAT},
        {"point tables beyond the section", MAP_SECTION_POI, [](auto& b) { putU32(b, 520, 0x10000000); }, MAP_ERR_FORMAT},
        {"phone pool beyond the section", MAP_SECTION_POI, [](auto& b) { b[541] = 255, putU32(b, 524, 0x1000000); },
         MAP_ERR_FORMAT},
        {"tile slots beyond the section", MAP_SECTION_POI, [](auto& b) { putU32(b, 544, 0x3FFFFFFF); }, MAP_ERR_FORMAT},
        {"record index format", MAP_SECTION_POI_POINTS, [](auto& b) { b[16] = 0x13; }, MAP_ERR_FORMAT},
        {"record index version", MAP_SECTION_POI_POINTS, [](auto& b) { b[19] = 0x17; }, MAP_ERR_FORMAT},
        {"no code alphabet for 0x1700 readings", MAP_SECTION_NAME_INDEX_EXT, [](auto& b) { b.clear(); },
         MAP_ERR_FORMAT},
        {"an alphabet of another version", MAP_SECTION_NAME_INDEX_EXT, [](auto& b) { b[17] = 0x17; }, MAP_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFiles f;
        ASSERT_TRUE(f.Write(sf::sample()));
        f.Patch(c.section, c.change);
        ASSERT_EQ(f.Open(), 0);
        PoiReaders r;
        EXPECT_EQ(r.Open(&f.cache), c.code);
        // Some cases stop the chain before poi.Open, so these calls cover an unopened table as
        // well as one that refused its section. Both have to answer -1 with null outputs.
        EXPECT_EQ(r.poi.GetEntry(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(r.poi.FindPhone(u"03", 2, nullptr, nullptr, nullptr), -1);
    }
    SearchFiles f;
    ASSERT_TRUE(f.Write(sf::sample()));
    f.writer.SetSectionCount(MAP_SECTION_POI);
    ASSERT_EQ(f.Open(), 0);
    PoiReaders r;
    // The code comes from the first reader in the chain that finds its section gone.
    EXPECT_EQ(r.Open(&f.cache), MAP_ERR_NOFILE);
}

TEST(PoiDamageTest, AnswersMinusOneForReferencesBeyondTheTables) {
    SearchFiles f;
    ASSERT_TRUE(f.Write(sf::sample()));
    std::vector<uint8_t> bytes = f.writer.Section(MAP_SECTION_POI);
    // The offsets are taken before patching. The patches below overwrite table entries and leave
    // alone the counts that PoiLayout reads.
    const PoiLayout at(bytes);
    f.Patch(MAP_SECTION_POI, [&](std::vector<uint8_t>& b) {
        putU32(b, at.phoneOffsets + 4 * 0, 0x00FFFFF0);           // record 0: a phone beyond the pool
        putU32(b, at.namesWord + 4 * 1, 3u << 28 | 0x0FFFFFF0);   // record 1: names beyond the list
        putU32(b, at.nameEntries + 4 * 2, 0x03FFFFFF);            // entry 2: a record beyond R
        // Slot 1 now starts at record 1, which leaves record 0 to slot 0, a tile without points.
        putU32(b, at.tileTable + 4, 1);                           // record 0 falls into slot 0
    });
    f.Patch(MAP_SECTION_POI_POINTS, [](std::vector<uint8_t>& b) {
        // The first block (tile 1) claims more points than it holds.
        putU32(b, getU32(b, 4096 + 4), 0x10000);
    });
    ASSERT_EQ(f.Open(), 0);
    PoiReaders r;
    // Opening succeeds because the tables still fit the section; the bad references are met when a
    // lookup follows them.
    ASSERT_EQ(r.Open(&f.cache), 0);
    CPoiTable& poi = r.poi;
    uint8_t length;
    char16_t phone[MAP_PHONE_MAX_LENGTH];
    EXPECT_EQ(poi.GetPhone(0, &length, phone), -1);
    uint8_t nl;
    char16_t name[MAP_POI_TEXT_CAPACITY];
    EXPECT_EQ(poi.GetRecordTexts(1, 0, nullptr, nullptr, &nl, name, nullptr, nullptr), -1);
    EXPECT_EQ(poi.GetNameEntry(2, nullptr, nullptr), -1);
    int16_t x, y;
    EXPECT_EQ(poi.GetPosition(0, nullptr, nullptr, &x, &y), -1);  // slot 0 only bounds the table
    PoiDetail d{};
    EXPECT_EQ(poi.GetDetail(0, 0, &d), -1);
    // Record 1's tile claims more points than its block holds.
    CTileRecordIndex records;
    // A separate reader has its own loading state, so the first LoadTile below really reads the
    // damaged block whatever poi has loaded before.
    ASSERT_EQ(records.Open(&f.cache, &r.tiles), 0);
    EXPECT_EQ(records.LoadTile(1), MAP_ERR_FORMAT);
    // The format error is reported on the first attempt, and repeating the load of the same bad
    // tile gives a plain -1.
    EXPECT_EQ(records.LoadTile(1), -1);
    // Seen through the point table, the damaged tile is just a record without a position: -1, not
    // the format code.
    EXPECT_EQ(poi.GetPosition(1, nullptr, nullptr, &x, &y), -1);
}

}  // namespace
