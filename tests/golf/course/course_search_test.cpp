/*
 * Runs the club search against index files built on the spot: by position, by prefecture and
 * reading, and with damaged bodies, and checks the fixed region and prefecture tables. Clubs come
 * from indexClub, indexRecords turns them into a body, and writeIndexRecords wraps that in a
 * container below a temporary root; damage is done to the body before it is wrapped. Each search
 * returns 1 or 0 and leaves its hits in the result list, and the tests check both, because 1 can
 * come with no hits and 0 with some.
 */
#include "golf/course/course_search.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golf/course/course_keys.h"
#include "host/host_codepage.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/course_writer.h"

namespace {

constexpr double kUnit = 1.0 / 600000.0;

// A club of the index only: its area in units and its reading.
CourseDescClub indexClub(int id, int north, int east, int south, int west, int pref = 38,
                         const std::string& kana = "\xB1") {
    // Fields not set here keep their defaults; the name that the index returns comes from nameI.
    CourseDescClub c;
    c.id = id;
    c.prefId = pref;
    c.prefName = "Pref" + std::to_string(pref);
    c.nameI = "Club " + std::to_string(id);
    c.kana = kana;
    c.north = north * kUnit;
    c.east = east * kUnit;
    c.south = south * kUnit;
    c.west = west * kUnit;
    return c;
}

void writeIndexRecords(const TempDeviceRoot& root, const std::vector<uint8_t>& records,
                       const std::string& header = "IDX0000001") {
    // The header is used twice, as the container's own and as the tail of the key text, so both
    // must be the same string.
    std::vector<uint8_t> file = courseBuildContainer(header, records, crsKeyText(CRS_KEY_INDEX) + header);
    ASSERT_TRUE(toolSaveFile(courseDataPath(root, "gcindex.sna"), file));
}

std::vector<uint8_t> indexRecords(const std::vector<CourseDescClub>& clubs) {
    CourseDescSet set;
    set.clubs = clubs;
    std::vector<uint8_t> records;
    std::string error;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; after
    // a failure the caller gets whatever records holds.
    EXPECT_TRUE(courseBuildIndexRecords(set, &records, &error)) << error;
    return records;
}

void writeIndex(const TempDeviceRoot& root, const std::vector<CourseDescClub>& clubs) {
    writeIndexRecords(root, indexRecords(clubs));
}

// Keeps the order of the result list, so the comparisons check the order of hits as well as their
// ids.
std::vector<int> hitIds(const CCourseSearch& s) {
    std::vector<int> ids;
    for (int k = 0; k < s.GetResults().GetCount(); ++k) ids.push_back(s.GetResults().GetId(k));
    return ids;
}

// A position half a unit inside the given units, so that truncation to
// units lands on them.
CLatLon atUnits(int lat, int lon) { return CLatLon((lat + 0.5) * kUnit, (lon + 0.5) * kUnit); }

TEST(CourseSearch, ByPositionFindsTheAreasThatHoldThePosition) {
    struct Row {
        const char* what;
        std::vector<CourseDescClub> clubs;
        CLatLon at;
        std::vector<int> hits;
    };
    // Areas are north, east, south, west in units. Hits follow decreasing north edge, not the
    // order the clubs were given in, and stop at three: with four matches club 1, the southernmost
    // edge, is dropped. In the window row the position is at 445000: clubs 11 and 12, with edges
    // 35000 and 15000 units above it, are hits, club 10 at 55000 above is not, and club 13 ends
    // 5000 units south of it.
    const std::vector<Row> rows = {
        {"two overlapping areas, in entry order (decreasing north)",
         {indexClub(1, 500100, 900100, 499000, 899000), indexClub(2, 500200, 900200, 499500, 899500)},
         atUnits(499800, 899800),
         {2, 1}},
        {"four overlapping areas give the first three",
         {indexClub(1, 500100, 900100, 499000, 899000), indexClub(2, 500200, 900200, 499000, 899000),
          indexClub(3, 500300, 900300, 499000, 899000), indexClub(4, 500400, 900400, 499000, 899000)},
         atUnits(499800, 899800),
         {4, 3, 2}},
        {"the west edge between the corners counts",
         {indexClub(5, 500100, 900100, 499000, 899000)},
         atUnits(499800, 899000),
         {5}},
        {"outside every area", {indexClub(5, 500100, 900100, 499000, 899000)}, atUnits(499800, 898990), {}},
        // The window of north latitudes holds entries 1 and 2 only: entry 0
        // lies more than 0.05 degree north and is not tested even though
        // its area holds the position.
        {"the latitude window",
         {indexClub(10, 500000, 900100, 400000, 899000), indexClub(11, 480000, 900100, 400000, 899000),
          indexClub(12, 460000, 900100, 400000, 899000), indexClub(13, 440000, 900100, 400000, 899000)},
         atUnits(445000, 899800),
         {11, 12}},
        {"an index without entries", {}, atUnits(445000, 899800), {}},
        // Courses west of Greenwich have negative longitudes.
        {"west of the zero meridian",
         {indexClub(7, 28346772, -73479852, 28340157, -73487058)},
         atUnits(28344714, -73484250),
         {7}},
    };
    for (const Row& r : rows) {
        TempDeviceRoot root;
        writeIndex(root, r.clubs);
        CCourseSearch search;
        search.SetRoot(kCourseRoot);
        // The result is 1 for each row, even those without a hit or without entries: finding
        // nothing is not a failure.
        EXPECT_EQ(search.ByPosition(r.at), 1) << r.what;
        EXPECT_EQ(hitIds(search), r.hits) << r.what;
    }
}

TEST(CourseSearch, HitsCarryNameAndReading) {
    TempDeviceRoot root;
    writeIndex(root, {indexClub(321, 500100, 900100, 499000, 899000, 38, "\xB1\xB2")});
    CCourseSearch search;
    search.SetRoot(kCourseRoot);
    ASSERT_EQ(search.ByPosition(atUnits(499800, 899800)), 1);
    const CSearchResultList& r = search.GetResults();
    ASSERT_EQ(r.GetCount(), 1);
    EXPECT_EQ(r.GetId(0), 321);
    EXPECT_STREQ(r.GetName(0), "Club 321");
    EXPECT_STREQ(r.GetKana(0), "\xB1\xB2");
    // One past the end and below zero are both allowed: the id is then 0 and the name null.
    EXPECT_EQ(r.GetId(1), 0);
    EXPECT_EQ(r.GetName(1), nullptr);
    EXPECT_EQ(r.GetName(-1), nullptr);
}

TEST(CourseSearch, ByPrefectureListsTheClubsOfAKanaRow) {
    TempDeviceRoot root;
    // 0xB1 is 177 and 0xDC is 220. Club 3 has 0xB1 only as its second byte and must not appear
    // under 177; club 5 has no reading and appears in none of the lists.
    writeIndex(root, {indexClub(1, 1000, 1000, 0, 0, 38, "\xB1\xB2"), indexClub(2, 2000, 1000, 0, 0, 39, "\xB1"),
                      indexClub(3, 3000, 1000, 0, 0, 38, "\xDC\xB1"), indexClub(4, 4000, 1000, 0, 0, 38, "\xB1"),
                      indexClub(5, 5000, 1000, 0, 0, 38, "")});
    CCourseSearch search;
    search.SetRoot(kCourseRoot);
    struct Row {
        int pref, kana, result;
        std::vector<int> hits;
    };
    // Clubs 1 and 4 come in the order given, although club 4 lies further north: unlike the
    // position search, this one does not go by latitude. A prefecture in the index without a
    // matching reading gives 1 and no hits; one that is not in the index gives 0.
    for (const Row& r : std::vector<Row>{{38, 177, 1, {1, 4}},
                                         {38, 220, 1, {3}},
                                         {39, 177, 1, {2}},
                                         {38, 200, 1, {}},
                                         {40, 177, 0, {}}}) {
        // The same object serves all rows, so each call must drop the hits of the one before.
        EXPECT_EQ(search.ByPrefecture(r.pref, r.kana), r.result) << r.pref << " " << r.kana;
        EXPECT_EQ(hitIds(search), r.hits) << r.pref << " " << r.kana;
    }
}

TEST(CourseSearch, ByPrefectureRefusesPrefecturesWithTooManyClubs) {
    // 169 is the last count accepted and 170 the first refused; a refusal leaves the list empty
    // instead of cutting it short.
    for (int count : {169, 170, 200}) {
        TempDeviceRoot root;
        std::vector<CourseDescClub> clubs;
        for (int k = 0; k < count; ++k) clubs.push_back(indexClub(k + 1, 1000 + k, 1000, 0, 0, 38, "\xB1"));
        writeIndex(root, clubs);
        CCourseSearch search;
        search.SetRoot(kCourseRoot);
        // Set up before the search, so that the message is there to be looked for afterwards.
        DebugCapture debug;
        EXPECT_EQ(search.ByPrefecture(38, 177), count < 170 ? 1 : 0) << count;
        EXPECT_EQ(search.GetResults().GetCount(), count < 170 ? count : 0) << count;
        if (count >= 170) {
            EXPECT_NE(debug.all().find("search result num error"), std::string::npos);
        }
    }
}

// The search's root gets the backslash the file names need after it.
TEST(CourseSearch, RootWithoutBackslashAndMissingIndex) {
    TempDeviceRoot root;
    CCourseSearch search;
    search.SetRoot("\\sd card\\golf");
    EXPECT_STREQ(search.GetRoot(), "\\sd card\\golf\\");
    // Without an index file both searches give 0.
    EXPECT_EQ(search.ByPosition(atUnits(0, 0)), 0);
    EXPECT_EQ(search.ByPrefecture(38, 177), 0);
    // The same object finds the club once the file exists, so the earlier failure is not
    // remembered.
    writeIndex(root, {indexClub(1, 500100, 900100, 499000, 899000)});
    EXPECT_EQ(search.ByPosition(atUnits(499800, 899800)), 1);
    EXPECT_EQ(search.GetResults().GetCount(), 1);
    // A root that does not fit is no root at all.
    search.SetRoot(std::string(120, 'x').c_str());
    // The index is still on disk and the previous root worked, so a 0 here shows that the old root
    // was not kept.
    EXPECT_EQ(search.ByPosition(atUnits(499800, 899800)), 0);
}

// Damaged index bodies: every offset and length is checked against the body
// before it is read (the sanitizers see any read beyond it); the search
// gives 0 with the hits found before the damage.
TEST(CourseSearch, DamagedIndexesGiveZero) {
    // The byte offsets below depend on these clubs: one-digit ids make names of 6 bytes, and the
    // readings are one byte long. Both areas hold the position searched for, and club 1 comes
    // first because its north edge is higher.
    const std::vector<CourseDescClub> clubs = {indexClub(1, 500200, 900100, 499000, 899000, 38, "\xB1"),
                                               indexClub(2, 500100, 900100, 499000, 899000, 38, "\xB1")};
    // Each row damages a copy, so the rows do not affect each other.
    const std::vector<uint8_t> good = indexRecords(clubs);
    // Club 1's name record follows the two entries; club 2's comes next.
    const uint32_t secondName = 7 + 2 * 20 + 2 + 1 + 6 + 1 + 1;
    auto u32 = [](std::vector<uint8_t>& r, size_t at, uint32_t v) { toolPutU32(r, at, v); };
    // The body's bytes 1 to 4 hold the offset of the prefecture table, lowest byte first.
    const uint32_t prefTable = good[1] | (good[2] << 8) | (good[3] << 16) | (good[4] << 24);
    struct Row {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int byPosition, positionHits, byPrefecture, prefectureHits;
    };
    // The numbers are result and hits by position, then result and hits by prefecture. The entries
    // start at byte 7 and take 20 bytes each, so 7 + 20 is the name offset in club 2's entry.
    // Damage there leaves the prefecture search at 1 with both clubs, as it does not use that
    // offset. Club 2's name record starts at 58, with its name length at 60 and its reading length
    // at 67; damage to either stops both searches after club 1. Damage to the prefecture table
    // leaves the position search whole.
    const std::vector<Row> rows = {
        {"undamaged", [](std::vector<uint8_t>&) {}, 1, 2, 1, 2},
        {"an area table past the body", [](std::vector<uint8_t>& r) { r[5] = 0xFF; }, 0, 0, 1, 2},
        {"a body shorter than its header", [](std::vector<uint8_t>& r) { r.resize(4); }, 0, 0, 0, 0},
        {"a name record offset past the body",
         [&](std::vector<uint8_t>& r) { u32(r, 7 + 20, static_cast<uint32_t>(r.size()) + 5); }, 0, 1, 1, 2},
        {"a name record offset at the check byte",
         [&](std::vector<uint8_t>& r) { u32(r, 7 + 20, static_cast<uint32_t>(r.size())); }, 0, 1, 1, 2},
        {"a name longer than 100 bytes", [&](std::vector<uint8_t>& r) { r[secondName + 2] = 101; }, 0, 1, 0, 1},
        {"a reading running past the body",
         [&](std::vector<uint8_t>& r) { r[secondName + 2 + 1 + 6] = 100; }, 0, 1, 0, 1},
        {"a prefecture table past the body", [&](std::vector<uint8_t>& r) { u32(r, 1, 0xFFFFFFF0u); }, 1, 2, 0,
         0},
        {"no prefectures", [&](std::vector<uint8_t>& r) { r[prefTable] = 0; }, 1, 2, 0, 0},
        {"48 prefectures", [&](std::vector<uint8_t>& r) { r[prefTable] = 48; }, 1, 2, 0, 0},
        {"a prefecture name of 51 bytes", [&](std::vector<uint8_t>& r) { r[prefTable + 2] = 51; }, 1, 2, 0, 0},
        {"a prefecture record cut short", [&](std::vector<uint8_t>& r) { r.resize(prefTable + 10); }, 1, 2, 0, 0},
        {"name records running off the end",
         [&](std::vector<uint8_t>& r) { u32(r, r.size() - 4, static_cast<uint32_t>(r.size()) - 3); }, 1, 2, 0, 0},
    };
    for (const Row& row : rows) {
        TempDeviceRoot root;
        std::vector<uint8_t> records = good;
        row.damage(records);
        writeIndexRecords(root, records);
        CCourseSearch search;
        search.SetRoot(kCourseRoot);
        EXPECT_EQ(search.ByPosition(atUnits(499800, 899800)), row.byPosition) << row.what;
        EXPECT_EQ(search.GetResults().GetCount(), row.positionHits) << row.what;
        // Runs on the same object after a search that may have failed, so hits left over from it
        // would show in the count.
        EXPECT_EQ(search.ByPrefecture(38, 177), row.byPrefecture) << row.what;
        EXPECT_EQ(search.GetResults().GetCount(), row.prefectureHits) << row.what;
    }
}

// Makes table names comparable with the UTF-8 literals of this file. The argument must not be
// null, as strlen reads it. Three bytes are enough, because code page 932 has no characters beyond
// U+FFFF: U+5317 becomes E5 8C 97.
std::string utf8(const char* cp932) {
    std::u16string wide;
    EXPECT_TRUE(hostCp932ToUtf16(cp932, std::strlen(cp932), &wide));
    std::string out;
    for (char16_t c : wide) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(CourseSearch, RegionAndPrefectureTables) {
    CRegionList regions;
    ASSERT_EQ(regions.GetCount(), 6);
    EXPECT_EQ(utf8(regions.GetName(0)), "北海道・東北");
    EXPECT_EQ(utf8(regions.GetName(5)), "九州・沖縄");
    EXPECT_EQ(regions.GetId(3), 3);
    // An id out of range is -1 here, not 0 as in the search results, because 0 is a valid region.
    EXPECT_EQ(regions.GetId(6), -1);
    EXPECT_EQ(regions.GetName(-1), nullptr);

    CPrefectureList prefs;
    const int counts[6] = {7, 7, 10, 6, 9, 8};
    int total = 0;
    for (int region = 0; region < 6; ++region) {
        prefs.Fill(region);
        ASSERT_EQ(prefs.GetCount(), counts[region]);
        for (int k = 0; k < prefs.GetCount(); ++k) {
            // Each region has a block of 16 ids: region 0 has 17 to 23, region 1 starts at 33, and
            // region 5 ends at 104.
            EXPECT_EQ(prefs.GetId(k), 16 * region + 17 + k);
            // The lookup by id must agree with the list built by region.
            EXPECT_STREQ(CPrefectureList::NameOf(prefs.GetId(k)), prefs.GetName(k));
            ++total;
        }
    }
    EXPECT_EQ(total, 47);
    prefs.Fill(0);
    EXPECT_EQ(utf8(prefs.GetName(0)), "北海道");
    EXPECT_EQ(prefs.GetId(7), -1);
    EXPECT_EQ(prefs.GetName(7), nullptr);
    prefs.Fill(1);
    EXPECT_EQ(utf8(prefs.GetName(6)), "神奈川県");
    prefs.Fill(5);
    EXPECT_EQ(utf8(prefs.GetName(7)), "沖縄県");
    // The list held eight names before this call, so a region out of range must empty it, not
    // leave it as it was.
    prefs.Fill(6);
    EXPECT_EQ(prefs.GetCount(), 0);
    prefs.Fill(-1);
    EXPECT_EQ(prefs.GetCount(), 0);
    // Ids just outside the blocks: 16 is below the first, 24 lies in the gap after region 0's
    // seven, and 105 follows the last.
    for (int id : {0, 16, 24, 105, 256}) EXPECT_EQ(CPrefectureList::NameOf(id), nullptr) << id;
}

}  // namespace
