/*
 * Builds string archives and record store files in memory and reads their bytes back at computed
 * offsets, so the checks themselves spell out the expected layout. The archive test builds the
 * same two languages in both variants and walks from the directory to each language's block and
 * its texts. The store test checks one block in both records, then alters copies of it into cases
 * the builder must refuse with an empty result.
 */
#include <cstring>
#include <string>
#include <vector>

#include "common/ui/storage/store_crc16.h"
#include "tests/support/test_support.h"
#include "tools/record_store_writer.h"
#include "tools/string_arc_writer.h"

namespace {

// Reads a little-endian value; at + 3 must lie inside b. The cast keeps the top byte's shift out
// of int's sign bit.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(StringArcWriter, LaysOutDirectoryBlocksAndGroupTenPerProgram) {
    std::vector<StringArcLanguage> langs(2);
    langs[0].groups[2] = {"OK"};
    langs[0].groups[10] = {"id"};
    langs[0].ids = {0x1234};
    langs[1].groups[0] = {""};
    for (StoreArcVariant variant : {STORE_ARC_CYCLING, STORE_ARC_GOLF}) {
        SCOPED_TRACE(variant);
        const std::vector<uint8_t> b = toolBuildStringArchive(langs, variant);
        EXPECT_EQ(b[12], 2);
        // Directory entries start at 16 and take 36 bytes, with the block's position 28 bytes in,
        // so these reads are at 44 and 80.
        const uint32_t block0 = u32(b, 16 + 28), block1 = u32(b, 16 + 36 + 28);
        EXPECT_EQ(block0, 4096u);
        for (int g = 0; g < 12; ++g) EXPECT_EQ(u32(b, block0 + 4 + 4 * g), (g == 2 || g == 10) ? 1u : 0u) << g;
        // Group 2's text, then group 10's with its id in the cycling layout only.
        EXPECT_EQ(u32(b, block0 + 256), 2u);
        EXPECT_EQ(std::string(b.begin() + block0 + 260, b.begin() + block0 + 262), "OK");
        EXPECT_EQ(u32(b, block0 + 262), 2u);
        const size_t text = block0 + 266 + (variant == STORE_ARC_CYCLING ? 2 : 0);
        if (variant == STORE_ARC_CYCLING) {
            EXPECT_EQ(b[block0 + 266] | b[block0 + 267] << 8, 0x1234);
        }
        EXPECT_EQ(std::string(b.begin() + text, b.begin() + text + 2), "id");
        EXPECT_EQ(block1, text + 2);
        EXPECT_EQ(u32(b, block1 + 4), 1u);
        EXPECT_EQ(u32(b, block1 + 256), 0u);  // an empty text is its length alone
        EXPECT_EQ(b.size(), block1 + 260u);
    }
    // 113 entries end at 16 + 113 * 36 = 4084, before the first block at 4096; 114 would end at
    // 4120.
    EXPECT_TRUE(toolBuildStringArchive(std::vector<StringArcLanguage>(114), STORE_ARC_CYCLING).empty());
    EXPECT_EQ(toolBuildStringArchive(std::vector<StringArcLanguage>(113), STORE_ARC_CYCLING)[12], 113);
}

TEST(RecordStoreWriter, PutsEachBlockIntoEveryRecord) {
    RecordStoreBlock a;
    a.offset = 8000;
    a.size = 300;
    a.tag = "TQTEST CONFIGURE";
    a.version1 = 1;
    a.version2 = 0;
    a.body = {9, 8, 7};
    a.damagedRecords = 2;
    const std::vector<uint8_t> f = toolBuildRecordStoreFile({a});
    ASSERT_EQ(f.size(), 65536u);
    const uint8_t* primary = f.data() + 8000;
    const uint8_t* backup = f.data() + 32768 + 8000;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(primary)), "TQTEST CONFIGURE   ");
    EXPECT_EQ(std::memcmp(primary + 20, "KKKK\x01\x00\x09\x08\x07\x00", 10), 0);
    const uint16_t crc = storeCrc16(primary, 298);
    EXPECT_EQ(primary[298], crc & 0xFF);
    EXPECT_EQ(primary[299], crc >> 8);
    // Stops one byte short, because the backup's damage shows in its last CRC byte.
    EXPECT_EQ(std::memcmp(primary, backup, 299), 0);
    EXPECT_NE(backup[299], primary[299]);  // the backup was asked for damaged
    EXPECT_EQ(f[7999], 0);
    EXPECT_EQ(f[8300], 0);

    // A frame takes 28 bytes, 26 before the body and 2 of CRC, so a size of 300 holds a body of at
    // most 272.
    const struct {
        const char* what;
        int32_t offset, size;
        size_t bodySize;
    } refused[] = {
        {"past the record", 32768 - 299, 300, 0},
        {"negative offset", -1, 300, 0},
        {"smaller than a frame", 0, 27, 0},
        {"body into the CRC", 0, 300, 273},
    };
    for (const auto& r : refused) {
        RecordStoreBlock b = a;
        b.offset = r.offset;
        b.size = r.size;
        b.body.assign(r.bodySize, 1);
        EXPECT_TRUE(toolBuildRecordStoreFile({b}).empty()) << r.what;
    }
    EXPECT_EQ(toolBuildRecordStoreFile({}, 1024, 3).size(), 3072u);
}

}  // namespace
