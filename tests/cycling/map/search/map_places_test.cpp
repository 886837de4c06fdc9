/*
 * Checks the readers of a search map's place tree, place names, address details and genre tree
 * against sample data. The SearchFiles fixture writes the sections from a description, a reader
 * opens them through the fixture's block cache, and what it returns is compared with the
 * description or with the node numbers and offsets the fixture recorded. Damage cases write the
 * sections, patch their bytes and then open the archive, so the order Write, Patch, Open matters.
 * Many lookups are tried at an index equal to a table's count, the first one to be refused. The
 * kana row helpers are checked at the end without an archive.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/search/map_places.h"
#include "tests/cycling/map/map_search_fixture.h"

namespace {

using descfixture::getU32;
using descfixture::putU16;
using descfixture::putU32;
using searchfixture::SearchFiles;
using searchfixture::text;
namespace sf = searchfixture;

// The readers return coordinates at ten times the units of the sample description: micro(13900000,
// 5000) is 13905000 * 10 = 139050000, which still fits the int32_t arithmetic before the cast.
uint32_t micro(int32_t origin, int32_t units) { return static_cast<uint32_t>((origin + units) * 10); }

// GetName fills the buffer and returns the length that text() needs. A refused node would pass -1
// on as the length, so call this for nodes that have a name.
std::u16string placeName(CPlaceNames& names, uint32_t node) {
    char16_t buffer[MAP_SEARCH_TEXT_CAPACITY];
    return text(buffer, names.GetName(node, buffer));
}

// ---- Place tree and names ----------------------------------------------------------------

class PlaceTreeTest : public ::testing::TestWithParam<bool> {};

// The parameter switches an optional table in the written tree. Both runs share the same
// expectations, so the presence of that table must not change what the reader answers.
TEST_P(PlaceTreeTest, RoundTripsTheHierarchyInKanaOrder) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.placeExtraTable = GetParam();
    ASSERT_TRUE(f.Make(s));
    CPlaceTree tree;
    CPlaceNames names;
    ASSERT_EQ(tree.Open(&f.cache), 0);
    ASSERT_EQ(names.Open(&f.cache), 0);
    // The 54 nodes are the root, 47 prefectures as nodes 1 to 47, and six places from the base
    // node 48 on.
    EXPECT_EQ(tree.NodeCount(), 54u);
    EXPECT_EQ(tree.RootNode(), 0u);
    EXPECT_EQ(tree.BaseNode(), 48u);
    EXPECT_EQ(f.search.baseNode, 48u);

    // Prefectures in kana order: Osaka (o), Kanagawa (ka), Tokyo (to),
    // then the ones without a reading.
    EXPECT_EQ(tree.FirstChild(0), 1);
    EXPECT_EQ(tree.ChildCount(0), 47);
    EXPECT_EQ(placeName(names, 1), u"大阪府");
    EXPECT_EQ(placeName(names, 2), u"神奈川県");
    EXPECT_EQ(placeName(names, 3), u"東京都");
    EXPECT_EQ(f.search.placeNodes[sf::kTokyo], 3u);

    // Tokyo's wards: shi-bu, shi-n, chi, mi; the second "shi" starts no syllable.
    const uint32_t tokyo = f.search.placeNodes[sf::kTokyo];
    ASSERT_EQ(tree.ChildCount(tokyo), 4);
    const uint32_t first = static_cast<uint32_t>(tree.FirstChild(tokyo));
    // Siblings are numbered one after the other from FirstChild, so Tokyo's four wards take 50 to
    // 53, behind the nodes 48 and 49 that open the base level.
    EXPECT_EQ(first, 50u);
    const char16_t* wards[] = {u"渋谷区", u"新宿区", u"千代田区", u"港区"};
    // The flag marks the first sibling of a syllable: the first ward opens "shi", the second
    // repeats it and gets 0, and the other two open "chi" and "mi".
    const int starts[] = {MAP_PLACE_SYLLABLE_START, 0, MAP_PLACE_SYLLABLE_START, MAP_PLACE_SYLLABLE_START};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(placeName(names, first + i), wards[i]);
        EXPECT_EQ(tree.ParentLink(first + i), static_cast<int32_t>(tokyo));
        EXPECT_EQ(tree.Flags(first + i), starts[i]);
        EXPECT_EQ(tree.NodeOfLevel(tree.ParentLink(first + i)), static_cast<int32_t>(tokyo));
        EXPECT_EQ(tree.Ancestor(first + i), static_cast<int32_t>(first + i));
    }
    EXPECT_EQ(f.search.placeNodes[sf::kShinjuku], 51u);
    EXPECT_EQ(tree.ParentLink(0), -1);
    // A leaf answers 0, which a caller can tell from the -1 for a node beyond the tree.
    EXPECT_EQ(tree.ChildCount(first), 0);

    // Masks and rows: sa (shi), ta (chi) and ma (mi) below Tokyo.
    uint8_t mask[MAP_KANA_MASK_BYTES];
    ASSERT_EQ(tree.ChildMask(tokyo, mask), 0);
    // Four wards set three bits, because the two that begin with "shi" share bit 12.
    for (int t = 0; t < MAP_KANA_SYLLABLES; ++t) EXPECT_EQ(mapKanaMaskBit(mask, t), t == 12 || t == 17 || t == 32) << t;
    uint8_t rows[MAP_KANA_ROWS] = {};
    ASSERT_EQ(tree.RowCounts(tokyo, rows), 0);
    // RowCounts adds to the array and does not clear it, so the root's counts land on top of
    // Tokyo's. Syllables 12, 17 and 32 fall into rows 2, 3 and 6, the prefectures add to rows 0, 1
    // and 3, and row 3 therefore ends at 2.
    ASSERT_EQ(tree.RowCounts(0, rows), 0);  // o, ka, to
    const uint8_t expected[MAP_KANA_ROWS] = {1, 1, 1, 2, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(rows, expected, sizeof rows));

    // Lookups beyond the nodes.
    EXPECT_EQ(tree.Ancestor(54), -1);
    EXPECT_EQ(tree.FirstChild(54), -1);
    EXPECT_EQ(tree.ChildCount(1000), -1);
    EXPECT_EQ(tree.Flags(54), -1);
    EXPECT_EQ(tree.ChildMask(54, mask), -1);
    EXPECT_EQ(tree.RowCounts(54, rows), -1);
    EXPECT_EQ(names.NameNumber(54), -1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutOptionalTable, PlaceTreeTest, ::testing::Bool());

TEST(PlaceNamesTest, ReadsTextsOnlyInsideThePool) {
    SearchFiles f;
    ASSERT_TRUE(f.Make(sf::sample()));
    CPlaceNames names;
    ASSERT_EQ(names.Open(&f.cache), 0);
    const uint32_t shinjuku = f.search.placeNodes[sf::kShinjuku];
    EXPECT_EQ(names.NameNumber(shinjuku), static_cast<int32_t>(shinjuku));
    uint32_t offset, length;
    // NameRef and SecondRef return where a text lies in the pool, and ReadText copies it from
    // there. Lengths count UTF-16 units, hence 3 for this name.
    ASSERT_EQ(names.NameRef(shinjuku, &offset, &length), 0);
    EXPECT_EQ(length, 3u);
    char16_t buffer[MAP_SEARCH_TEXT_CAPACITY];
    ASSERT_EQ(names.ReadText(offset, length, buffer), 0);
    // The string is built without a length, so the comparison also needs ReadText to have ended
    // the text with a NUL in the uninitialised buffer.
    EXPECT_EQ(std::u16string(buffer), u"新宿区");
    ASSERT_EQ(names.SecondRef(shinjuku, &offset, &length), 0);  // the reading
    ASSERT_EQ(names.ReadText(offset, length, buffer), 0);
    EXPECT_EQ(std::u16string(buffer), u"ｼﾝジｭｸｸ");
    // The offset alone puts this text outside the pool, however short it is.
    EXPECT_EQ(names.ReadText(0xFFFFFF, 2, buffer), -1);
    EXPECT_EQ(names.NameRef(names.NameCount(), &offset, &length), -1);
}

// ---- Address details ------------------------------------------------------------------------

struct AddressRow {
    std::u16string text, reading;
    AddressRecord rec;
};

// Reads the record at one position and returns its fields and both texts. Relative coordinates are
// measured from baseX and baseY, so the caller passes the point of the level it is walking.
// *length receives the distance to the next record, or -1 when the record is refused.
AddressRow readRecord(CAddressDetail& d, uint32_t baseX, uint32_t baseY, uint32_t position, int* length) {
    AddressRow row{};
    char16_t t[MAP_SEARCH_TEXT_CAPACITY], r[MAP_SEARCH_TEXT_CAPACITY];
    // Zero lengths keep the uninitialised buffers out of the result if ReadRecord refuses a record
    // without setting them.
    uint8_t tl = 0, rl = 0;
    *length = d.ReadRecord(baseX, baseY, position, &row.rec, t, &tl, r, &rl);
    row.text = text(t, tl);
    row.reading = text(r, rl);
    return row;
}

class AddressDetailTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(AddressDetailTest, RoundTripsLevelsTextsNumbersAndPositions) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    s.addressVersion = GetParam();
    ASSERT_TRUE(f.Make(s));
    CAddressDetail d;
    ASSERT_EQ(d.Open(&f.cache), 0);
    EXPECT_EQ(d.Version(), GetParam());
    // The top table has an entry per node from the base node 48 on, which makes 54 - 48 = 6.
    EXPECT_EQ(d.TopCount(), 54u - 48u);

    // Top entries count from the first address node, so a node number has to be shifted before the
    // lookup.
    const uint32_t k = f.search.placeNodes[sf::kShinjuku] - MAP_ADDRESS_FIRST_NODE;
    uint8_t mask[MAP_KANA_MASK_BYTES];
    uint32_t position, baseX, baseY;
    // The result is the number of records in the level, here one for ka and one for ni. 0 stands
    // for a place without details and -1 for an index beyond the table.
    ASSERT_EQ(d.GetTopEntry(k, mask, &position, &baseX, &baseY), 2);
    EXPECT_EQ(baseX, micro(13900000, 5000));
    EXPECT_EQ(baseY, micro(3500000, 5000));
    EXPECT_TRUE(mapKanaMaskBit(mask, 6));   // ka
    EXPECT_TRUE(mapKanaMaskBit(mask, 22));  // ni
    EXPECT_EQ(position, f.search.addressOffsets[sf::kKabukicho]);

    // The records of a level one after the other: ka before ni.
    int length;
    AddressRow kabuki = readRecord(d, baseX, baseY, position, &length);
    ASSERT_GT(length, 0);
    EXPECT_EQ(kabuki.text, u"歌舞伎町");
    EXPECT_EQ(kabuki.reading, u"ｶブｷﾁｮｳ");
    EXPECT_EQ(kabuki.rec.kind, 1);
    EXPECT_EQ(kabuki.rec.syllableStart, 1);
    EXPECT_EQ(kabuki.rec.childCount, 0);
    EXPECT_EQ(kabuki.rec.x, micro(13900000, 5005));
    EXPECT_EQ(kabuki.rec.y, micro(3500000, 5020));
    // Records vary in size, so the next one is reached by adding the length just returned.
    position += static_cast<uint32_t>(length);
    AddressRow nishi = readRecord(d, baseX, baseY, position, &length);
    ASSERT_GT(length, 0);
    EXPECT_EQ(nishi.text, u"西新宿");
    EXPECT_EQ(nishi.rec.kind, 0);
    EXPECT_EQ(nishi.rec.childCount, 3);
    // This record is measured from the ward's base, not from the record before it. 4990 against
    // 5000 is a step of -100 in the reader's scale, so steps must be signed.
    EXPECT_EQ(nishi.rec.x, micro(13900000, 4990));
    EXPECT_EQ(nishi.rec.y, micro(3500000, 5010));

    // House numbers below it, positioned from it.
    uint32_t at = nishi.rec.childPosition;
    const char16_t* numbers[] = {u"1", u"2", u"150"};
    // The parent is at 4990, so the first two numbers lie 10 and 20 away in the reader's scale.
    // The third lies (6000 - 4990) * 10 = 10100 away, too far for a signed byte.
    const int32_t xs[] = {4991, 4992, 6000};
    for (int i = 0; i < 3; ++i) {
        AddressRow row = readRecord(d, nishi.rec.x, nishi.rec.y, at, &length);
        ASSERT_GT(length, 0);
        EXPECT_EQ(row.text, numbers[i]);
        EXPECT_EQ(row.reading, u"");
        EXPECT_EQ(row.rec.kind, 2);
        EXPECT_EQ(row.rec.syllableStart, 0);
        EXPECT_EQ(row.rec.x, micro(13900000, xs[i]));
        at += static_cast<uint32_t>(length);
    }
    // A place without details, and entries beyond the table.
    EXPECT_EQ(d.GetTopEntry(f.search.placeNodes[sf::kShibuya] - MAP_ADDRESS_FIRST_NODE, mask, &position, &baseX, &baseY), 0);
    EXPECT_EQ(d.GetTopEntry(d.TopCount(), mask, &position, &baseX, &baseY), -1);
}

INSTANTIATE_TEST_SUITE_P(BothVersions, AddressDetailTest, ::testing::Values(MAP_VERSION_1500, MAP_VERSION_1700));

// A section 15 of one version with records and a text pool laid by hand.
std::vector<uint8_t> handAddressSection(uint16_t version, const std::vector<uint8_t>& records, const std::u16string& pool) {
    CMapSectionBytes b;
    b.PutHead("ADDRESS DETAIL", version, 0);
    b.PadTo(MAP_SEARCH_COUNTS_AT);
    b.PutU32(0);
    b.PutU32(0);  // no top entries
    b.PadTo(540);
    b.PutBytes(records.data(), records.size());
    // The pool consists of two-byte units, so its start is rounded up to an even offset: one
    // record byte ends at 541 and moves the pool to 542.
    b.PadTo((b.Size() + 1) & ~size_t{1});
    // The word at 536 holds the pool's start, which is known only after the records are in place.
    // The padding to 540 has already reserved its bytes.
    b.PatchU32(536, static_cast<uint32_t>(b.Size()));
    for (char16_t c : pool) b.PutU16(c);
    return b.Bytes();
}

TEST(AddressRecordTest, DecodesEveryFieldOfTheRecordLayout) {
    struct Case {
        const char* what;
        uint16_t version;
        std::vector<uint8_t> bytes;
        int length;  // -1: refused
        uint8_t kind;
        uint16_t children;
        uint32_t childAt;
        // Stored as differences so that one check serves both kinds of position: the absolute case
        // subtracts the base here and the check adds it back.
        int32_t dx, dy;  // from base 1000, 2000 (or absolute)
        std::u16string text, reading;
    };
    // The explicit length of 9 keeps what follows the embedded NUL, which would otherwise end the
    // string after "AB". Units 0 to 4 are "AB", the NUL and "CD", and "name" starts at 5.
    const std::u16string pool(u"AB\0CDname", 9);
    const std::vector<Case> cases = {
        {"flags 0x00: kind 0, nothing, at the base", 0x1700, {0x00}, 1, 0, 0, 0, 0, 0, u"", u""},
        {"flags 0x31: number 150, children, at base + (1, 1)", 0x1700,
         {0x31, 0x00, 0x01, 0x00, 0x00, 2, 0x96, 0x01}, 8, 1, 2, 0x100, 1, 1, u"150", u""},
        {"number 0 gives an empty text", 0x1700, {0x10, 0x00}, 2, 0, 0, 0, 0, 0, u"", u""},
        {"text of five with a NUL third: two and two", 0x1700, {0x08, 0, 0, 0, 5}, 5, 0, 0, 0, 0, 0, u"AB", u"CD"},
        {"text without a NUL is all display text", 0x1700, {0x08, 5, 0, 0, 4}, 5, 0, 0, 0, 0, 0, u"name", u""},
        {"i8, i16 and i32 deltas", 0x1700, {0x62, 0xFF, 0x05}, 3, 3, 0, 0, -1, 5, u"", u""},
        {"i16 deltas", 0x1700, {0x04, 0x00, 0x80, 0x10, 0x00}, 5, 0, 0, 0, -32768, 16, u"", u""},
        {"i32 deltas", 0x1700, {0x06, 0x40, 0x42, 0x0F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 9, 0, 0, 0, 1000000, -1, u"", u""},
        {"kind 0 with an extra pair that the next replaces", 0x1700,
         {0x01, 0x80, 0, 0, 0, 0x80, 0x34, 0x12, 0x20, 0, 0, 0x40, 1, 2, 3, 4, 5, 6, 0x03}, 19, 0, 3, 0x20, 1, 1, u"",
         u""},
        {"wide child count", 0x1700, {0x21, 0x40, 0, 0, 0x80, 0x2C, 0x01}, 7, 1, 300, 0x40, 1, 1, u"", u""},
        {"0x1500 children carry an absolute position", 0x1500,
         {0x21, 0x10, 0, 0, 0, 4, 0x78, 0x56, 0x34, 0x12, 0x21, 0x43, 0x65, 0x07}, 14, 1, 4, 0x10, 0x12345678 - 1000,
         0x07654321 - 2000, u"", u""},
        {"a record cut by the section's end", 0x1700, {0x06, 1, 2}, -1, 0, 0, 0, 0, 0, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFiles f;
        // A case that must be refused starts from a section without records, and its bytes are
        // appended below so that they end together with the block.
        std::vector<uint8_t> section = handAddressSection(c.version, c.length < 0 ? std::vector<uint8_t>{} : c.bytes, pool);
        uint32_t at = 540;
        if (c.length < 0) {
            // The record fills the last bytes of the section's only block.
            section.resize(f.writer.BlockSize() - c.bytes.size());
            // The i32 case above shows that a 0x06 record takes nine bytes, but from here just
            // three are left before the end.
            at = static_cast<uint32_t>(section.size());
            section.insert(section.end(), c.bytes.begin(), c.bytes.end());
        }
        f.writer.SetSection(MAP_SECTION_ADDRESS, section);
        ASSERT_EQ(f.Open(), 0);
        CAddressDetail d;
        ASSERT_EQ(d.Open(&f.cache), 0);
        int length;
        AddressRow row = readRecord(d, 1000, 2000, at, &length);
        if (c.length < 0) {
            EXPECT_EQ(length, -1);
            // A position equal to the block size is the first one past the section, with not even
            // a flags byte to read.
            readRecord(d, 1000, 2000, f.writer.BlockSize(), &length);
            EXPECT_EQ(length, -1);
            continue;
        }
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(row.rec.kind, c.kind);
        EXPECT_EQ(row.rec.childCount, c.children);
        EXPECT_EQ(row.rec.childPosition, c.childAt);
        // Sums below zero wrap in the cast: 1000 - 32768 = -31768 is expected as 4294935528.
        EXPECT_EQ(row.rec.x, static_cast<uint32_t>(1000 + c.dx));
        EXPECT_EQ(row.rec.y, static_cast<uint32_t>(2000 + c.dy));
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.reading, c.reading);
    }
}

// ---- Genre tree -------------------------------------------------------------------------------

TEST(GenreTreeTest, RoundTripsGenresChildrenItemsAndIcons) {
    SearchFiles f;
    ASSERT_TRUE(f.Make(sf::sample()));
    CGenreTree g;
    ASSERT_EQ(g.Open(&f.cache, theGenreIconTable), 0);
    // Genres 0 to 4 are valid, which is why 5 serves as the number beyond them in the lookups that
    // follow.
    EXPECT_EQ(g.GenreCount(), 5);
    EXPECT_EQ(g.ChildListLength(), 3);
    EXPECT_EQ(g.ItemCount(), 6);

    uint16_t list[8] = {};
    uint16_t count = 0;
    ASSERT_EQ(g.Roots(&count, list, 8), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], sf::kEat);
    EXPECT_EQ(list[1], sf::kStay);
    EXPECT_EQ(g.Parent(sf::kRamen), sf::kEat);
    EXPECT_EQ(g.Parent(sf::kEat), MAP_NO_GENRE);
    EXPECT_EQ(g.Parent(5), MAP_NO_GENRE);  // G itself

    uint16_t first, n;
    // ChildRange takes the first index before the count, while ItemRange below takes the count
    // first. Both are uint16_t, so the compiler does not notice a swap.
    ASSERT_EQ(g.ChildRange(sf::kEat, &first, &n), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(n, 2);
    // The children go behind the entries already in the list, and the new total is returned: 1
    // entry plus 2 children is 3. A genre without children gives the total back unchanged, but a
    // number beyond the genres gives 0, not the 3 passed in.
    EXPECT_EQ(g.AppendChildren(sf::kEat, 1, list, 8), 3u);
    EXPECT_EQ(list[1], sf::kRamen);
    EXPECT_EQ(list[2], sf::kCafe);
    EXPECT_EQ(g.AppendChildren(sf::kRamen, 3, list, 8), 3u);  // no children
    EXPECT_EQ(g.AppendChildren(5, 3, list, 8), 0u);
    EXPECT_EQ(g.ChildRange(5, &first, &n), -1);

    ASSERT_EQ(g.ItemRange(sf::kRamen, &n, &first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(g.ItemRange(sf::kHotel, &n, &first), 0);  // the last ends at I
    EXPECT_EQ(first, 5);
    EXPECT_EQ(n, 1);
    // Icons by the genre code of the item's genre.
    const uint16_t icons[] = {21, 69, 69, 74, 43, 67};
    // Items 1 and 2 share icon 69 because both lie in the range of the ramen genre checked above.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(g.Icon(i), icons[i]) << i;
    EXPECT_EQ(g.Icon(6), 0);
    EXPECT_EQ(g.Code(sf::kCafe), 53);
    EXPECT_EQ(g.Code(5), MAP_ALL_GENRES);

    uint8_t length;
    char16_t name[MAP_SEARCH_TEXT_CAPACITY];
    ASSERT_EQ(g.GetName(sf::kRamen, &length, name), 0);
    EXPECT_EQ(text(name, length), u"ラーメン");
    EXPECT_EQ(g.GetName(5, &length, name), -1);

    // A shorter icon table gives 0 for codes beyond it.
    CGenreTree shortTable;
    const uint16_t few[60] = {};
    // The third argument is the table's length. Sixty entries cover the codes 0 to 59, so code 100
    // has to be answered without reading the array.
    ASSERT_EQ(shortTable.Open(&f.cache, few, 60), 0);
    EXPECT_EQ(shortTable.Icon(0), 0);  // code 100
}

// ---- Damaged sections -----------------------------------------------------------------------------

TEST(PlaceTablesDamageTest, RefusesBadHeadsAndTablesAndAnswersNothingBeyondThem) {
    struct Case {
        const char* what;
        uint32_t section;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    // Versions are judged per section: 0x1700 is refused for the place tree and the genres,
    // although address details accept it. The tree's root word follows a table of two-byte entries
    // and is aligned to four, so if the word at 512 is 54, it lies at (526 + 108 + 3) & ~3 = 636.
    const std::vector<Case> cases = {
        {"place tree version", MAP_SECTION_PLACE_TREE, [](auto& b) { putU16(b, 16, 0x1700); }},
        {"place tree counts beyond the section", MAP_SECTION_PLACE_TREE, [](auto& b) { putU32(b, 516, 0x40000000); }},
        {"place tree root outside the nodes", MAP_SECTION_PLACE_TREE,
         [](auto& b) { putU32(b, (526 + 2 * getU32(b, 512) + 3) & ~3u, 0x7FFFFFF0); }},
        {"place names version", MAP_SECTION_PLACE_NAMES, [](auto& b) { putU16(b, 16, 0x1600); }},
        {"place names pool beyond the section", MAP_SECTION_PLACE_NAMES, [](auto& b) { putU32(b, 524, 0xFFFFFF); }},
        {"address version", MAP_SECTION_ADDRESS, [](auto& b) { putU16(b, 16, 0x1600); }},
        {"address top entries beyond the section", MAP_SECTION_ADDRESS, [](auto& b) { putU32(b, 516, 0x10000000); }},
        {"address pool beyond the section", MAP_SECTION_ADDRESS, [](auto& b) { putU32(b, 536, 0x7FFFFFFF); }},
        {"genre version", MAP_SECTION_GENRES, [](auto& b) { putU16(b, 16, 0x1700); }},
        {"genre tables beyond the section", MAP_SECTION_GENRES, [](auto& b) { putU16(b, 512, 0xFFFF); }},
        {"a short head", MAP_SECTION_GENRES, [](auto& b) { b.resize(10); }},
    };
    // Opens a temporary reader of the type that belongs to the section and returns its code. The
    // genre tree is the default branch because it is the one that also needs an icon table.
    auto open = [](SearchFiles& f, uint32_t section) {
        switch (section) {
            case MAP_SECTION_PLACE_TREE: return CPlaceTree().Open(&f.cache);
            case MAP_SECTION_PLACE_NAMES: return CPlaceNames().Open(&f.cache);
            case MAP_SECTION_ADDRESS: return CAddressDetail().Open(&f.cache);
            default: return CGenreTree().Open(&f.cache, theGenreIconTable);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFiles f;
        ASSERT_TRUE(f.Write(sf::sample()));
        f.Patch(c.section, c.change);
        // The archive itself still opens, since the damage is inside a section. It has to come to
        // light when the reader opens that section.
        ASSERT_EQ(f.Open(), 0);
        EXPECT_EQ(open(f, c.section), MAP_ERR_FORMAT);
    }
    // Without the sections in the archive at all: no stream.
    SearchFiles f;
    // Setting the count to the address section's number drops that section and those numbered
    // above it, and the loop expects its four sections to be among them.
    f.writer.SetSectionCount(MAP_SECTION_ADDRESS);
    ASSERT_EQ(f.Open(), 0);
    for (uint32_t section : {MAP_SECTION_ADDRESS, MAP_SECTION_PLACE_TREE, MAP_SECTION_PLACE_NAMES, MAP_SECTION_GENRES})
        EXPECT_EQ(open(f, section), MAP_ERR_NOFILE) << section;
}

TEST(PlaceTablesDamageTest, ChecksStoredIdsAndRangesAgainstTheTables) {
    SearchFiles f;
    MapSearchDescription s = sf::sample();
    ASSERT_TRUE(f.Write(s));
    // Genre tree: the child range of genre 0 runs backwards, genre 1's
    // first item lies beyond I and the child list names genre 9.
    f.Patch(MAP_SECTION_GENRES, [](std::vector<uint8_t>& b) {
        // The tables hold two-byte entries. With five genres the first-child table starts at 538,
        // the child list at 548 and, after its three entries, the first-item table at 554.
        const size_t g = 5, firsts = 518 + 4 * g, list = 518 + 6 * g, items = list + 2 * 3;
        putU16(b, firsts + 2, 0);     // genre 1 starts its children at 0 again
        putU16(b, firsts, 2);         // genre 0 starts at 2: 0 - 2 runs backwards
        putU16(b, list + 2, 9);       // a child entry that names no genre
        putU16(b, items + 2, 0xFF00); // genre 1's first item beyond I
    });
    // Place names: node 3's name reference points beyond the pool.
    f.Patch(MAP_SECTION_PLACE_NAMES, [](std::vector<uint8_t>& b) {
        // The name references follow a table of four bytes per node, so with 54 nodes the one of
        // node 3 lies at 528 + 216 + 12 = 756.
        const uint32_t nodes = getU32(b, 516);
        putU32(b, 528 + 4 * nodes + 4 * 3, 0x05FFFFF0);
    });
    ASSERT_EQ(f.Open(), 0);
    CGenreTree g;
    // Opening accepts these patches because the table sizes still fit. The lookups have to check
    // the stored values when they use them.
    ASSERT_EQ(g.Open(&f.cache, theGenreIconTable), 0);
    uint16_t first, n, list[8];
    EXPECT_EQ(g.ChildRange(0, &first, &n), -1);
    ASSERT_EQ(g.ChildRange(1, &first, &n), 0);
    // Genre 1 now covers list entries 0 and 1, which name genre 1 and the patched 9. The 9 is
    // skipped without failing the call, leaving a total of 1.
    EXPECT_EQ(g.AppendChildren(1, 0, list, 8), 1u);  // genre 9 left out
    EXPECT_EQ(list[0], 1);
    // With a damaged first-item table it is open which genre an item falls to, so the icons are
    // merely held to an upper bound.
    for (uint32_t i = 0; i < g.ItemCount(); ++i) EXPECT_LE(g.Icon(i), 90);
    CPlaceNames names;
    ASSERT_EQ(names.Open(&f.cache), 0);
    char16_t buffer[MAP_SEARCH_TEXT_CAPACITY];
    EXPECT_EQ(names.GetName(3, buffer), -1);
    // A refused name still leaves an empty text, so stale characters cannot be shown. Node 2 next
    // to it is unharmed and returns its four units.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(names.GetName(2, buffer), 4);
}

TEST(KanaRowTest, SplitsTheFortyEightSyllablesIntoTenRows) {
    // The sizes add up to 48 and syllable runs on from row to row, so row 0 is 0 to 5, row 1 is 6
    // to 10 and row 9 is 44 to 47.
    const int sizes[MAP_KANA_ROWS] = {6, 5, 5, 5, 5, 5, 5, 3, 5, 4};
    int syllable = 0;
    for (int row = 0; row < MAP_KANA_ROWS; ++row)
        for (int i = 0; i < sizes[row]; ++i) EXPECT_EQ(mapKanaRowOf(syllable++), row);
    EXPECT_EQ(mapKanaRowOf(48), -1);
    EXPECT_EQ(mapKanaRowOf(-1), -1);
    // Syllable t is bit t % 8 of byte t / 8: 0x3F sets 0 to 5, and 0x80 in byte 5 sets 5 * 8 + 7 =
    // 47.
    const uint8_t mask[MAP_KANA_MASK_BYTES] = {0x3F, 0, 0, 0, 0, 0x80};  // all of row 0, and syllable 47
    uint8_t rows[MAP_KANA_ROWS] = {};
    mapAddKanaRowCounts(mask, rows);
    EXPECT_EQ(rows[0], 6);
    EXPECT_EQ(rows[9], 1);
}

}  // namespace
