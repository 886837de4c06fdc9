/*
 * Tests the tagged block format, then the reading and writing of blocks that a record store file
 * keeps twice. The format tests build a block in memory, alter it or ask for another tag or
 * version, and take the verdict of storeCheckBlock. The StoreBlockIo tests save a file through its
 * host path kFile, open the same file as kPath in a CRecordStore, and look at the bytes on disk
 * afterwards. The backup of a block lies STORE_RECORD_SIZE bytes after its primary copy.
 */
#include <cstring>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_crc16.h"
#include "common/ui/storage/store_record.h"
#include "tests/common/ui/store_test_util.h"
#include "tools/record_store_writer.h"
#include "tools/tool_file.h"

namespace {

const char kTag[] = "TQTEST CONFIGURE";
const char kPath[] = "\\sd card\\cfg.ext";
const char kFile[] = "sd card/cfg.ext";

// Each byte is seed + 7 * index cut to 8 bits, so body(9) begins 9, 16, 23 and neighbouring bytes
// differ.
std::vector<uint8_t> body(uint8_t seed, size_t n = 100) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// damaged is a bit mask: 1 spoils the primary copy, 2 the backup, 3 both. size counts the whole
// block with its frame, not the 100 body bytes, so an expected block must be built with the same
// size, seed and versions.
RecordStoreBlock block(int32_t offset, int32_t size, uint8_t seed, uint32_t damaged = 0) {
    RecordStoreBlock b;
    b.offset = offset;
    b.size = size;
    b.tag = kTag;
    b.version1 = 1;
    b.version2 = 1;
    b.body = body(seed);
    b.damagedRecords = damaged;
    return b;
}

// The tag takes bytes 0 to 19, the magic 20 to 23 and the versions 24 and 25. The CRC sits in the
// last two bytes and covers everything before them, here 254 of 256.
TEST(StoreBlock, ValidOnlyWithTagMagicVersionsAndCrc) {
    const std::vector<uint8_t> good = toolMakeTaggedBlock(256, kTag, 1, 2, body(9));
    ASSERT_EQ(good.size(), 256u);
    EXPECT_EQ(std::memcmp(good.data() + 20, "KKKK", 4), 0);
    EXPECT_EQ(good[24], 1);
    EXPECT_EQ(good[25], 2);
    uint16_t crc = storeCrc16(good.data(), 254);
    EXPECT_EQ(good[254], crc & 0xFF);  // low byte first
    EXPECT_EQ(good[255], crc >> 8);

    // A change that keeps the CRC right (resealed) or breaks it.
    struct Case {
        const char* what;
        int at;
        uint8_t value;
        // Recomputes the CRC after the change, so that a refusal has to come from the tag, magic
        // or version check and not from the checksum.
        bool reseal;
        const char* tag;
        uint8_t v1, v2;
        int32_t expect;
    };
    const Case cases[] = {
        {"untouched", -1, 0, false, kTag, 1, 2, 1},
        {"other tag", -1, 0, false, "TQTEST MEMO", 1, 2, 0},
        {"tag without its NUL", 19, 'X', true, kTag, 1, 2, 0},
        {"magic", 22, 'J', true, kTag, 1, 2, 0},
        {"first version differs", -1, 0, false, kTag, 2, 2, 0},
        {"second version differs", -1, 0, false, kTag, 1, 1, 0},
        {"version byte changed, CRC right", 25, 3, true, kTag, 1, 2, 0},
        {"body byte", 100, 0xEE, false, kTag, 1, 2, 0},
        {"CRC low byte", 254, static_cast<uint8_t>(good[254] ^ 1), false, kTag, 1, 2, 0},
        {"CRC high byte", 255, static_cast<uint8_t>(good[255] ^ 0x80), false, kTag, 1, 2, 0},
    };
    // The body case really changes the block: byte 100 is body index 74, built as 9 + 74 * 7 =
    // 527, which is 0x0F in 8 bits and not 0xEE.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.at >= 0) b[static_cast<size_t>(c.at)] = c.value;
        if (c.reseal) storeSealBlock(b.data(), 256);
        EXPECT_EQ(storeCheckBlock(b.data(), 256, c.tag, c.v1, c.v2), c.expect) << c.what;
    }
    EXPECT_EQ(storeCheckBlock(good.data(), 27, kTag, 1, 2), 0);  // smaller than a frame
    EXPECT_EQ(storeCheckBlock(nullptr, 256, kTag, 1, 2), 0);
}

TEST(StoreBlock, TagsArePaddedWithSpacesToNineteenCharacters) {
    std::vector<uint8_t> b = toolMakeTaggedBlock(64, "AB", 0, 0, {});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 20), std::string("AB") + std::string(17, ' ') + '\0');
    EXPECT_EQ(storeCheckBlock(b.data(), 64, "AB", 0, 0), 1);
    EXPECT_EQ(storeCheckBlock(b.data(), 64, "AB ", 0, 0), 1);  // the same tag once padded
    EXPECT_EQ(storeCheckBlock(b.data(), 64, "A", 0, 0), 0);
    // A longer tag is cut to its first 19 characters on both sides.
    std::vector<uint8_t> longTag = toolMakeTaggedBlock(64, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 0, {});
    EXPECT_EQ(longTag[18], 'S');
    EXPECT_EQ(longTag[19], 0);
    EXPECT_EQ(storeCheckBlock(longTag.data(), 64, "ABCDEFGHIJKLMNOPQRS", 0, 0), 1);
    // A body that leaves no room for the CRC is refused.
    EXPECT_TRUE(toolMakeTaggedBlock(64, "AB", 0, 0, std::vector<uint8_t>(37)).empty());
    // The frame takes 20 + 4 + 2 + 2 = 28 bytes, so a block of 64 has room for exactly 36.
    EXPECT_FALSE(toolMakeTaggedBlock(64, "AB", 0, 0, std::vector<uint8_t>(36)).empty());
}

using StoreBlockIo = StoreTest;

TEST_F(StoreBlockIo, ReadTakesAValidCopyAndMendsTheOther) {
    const struct {
        const char* what;
        uint32_t damaged;
        int32_t result;
        // The copy that supplied the data: 0 primary, 1 backup. -1 is also the start value, so the
        // last case holds if the call leaves it alone.
        int32_t from;
    } cases[] = {
        {"both valid", 0, 1, 0},
        {"primary damaged", 1, 1, 1},
        {"backup damaged", 2, 1, 0},
        {"both damaged", 3, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = toolBuildRecordStoreFile({block(100, 8192, 5, c.damaged)});
        ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), file));
        const std::vector<uint8_t> good = toolMakeTaggedBlock(8192, kTag, 1, 1, body(5));
        {
            CRecordStore store;
            ASSERT_EQ(store.Open(kPath), 1);
            std::vector<uint8_t> out(8192, 0xCC);
            int32_t from = -1;
            EXPECT_EQ(storeReadBlock(&store, 100, out.data(), 8192, kTag, 1, 1, &from), c.result);
            EXPECT_EQ(from, c.from);
            if (c.result == 1) {
                EXPECT_EQ(out, good);
            }
            EXPECT_EQ(store.Flush(), 1);
        }
        const std::string after = root.readFile(kFile);
        ASSERT_EQ(after.size(), file.size());
        if (c.result == 1) {
            // Both copies are whole again, and nothing else moved.
            std::vector<uint8_t> mended = toolBuildRecordStoreFile({block(100, 8192, 5)});
            EXPECT_TRUE(std::memcmp(after.data(), mended.data(), mended.size()) == 0);
        } else {
            EXPECT_TRUE(std::memcmp(after.data(), file.data(), file.size()) == 0);  // nothing to mend from
        }
    }
}

// Saving A must touch only A's own range in each record. Copying the whole primary record over the
// backup would replace B's one good copy with its damaged primary. A covers bytes 0 to 1023 and B
// 4000 to 4511, so the marks at 30000 lie outside both.
TEST_F(StoreBlockIo, WriteFillsBothCopiesAndSparesANeighboursBackup) {
    // Block B's primary is damaged and not yet read when block A is saved.
    std::vector<uint8_t> file = toolBuildRecordStoreFile({block(0, 1024, 1), block(4000, 512, 2, 1)});
    file[30000] = 0xA5;                       // bytes that belong to nobody
    file[STORE_RECORD_SIZE + 30000] = 0x5A;
    ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), file));
    const std::vector<uint8_t> newA = toolMakeTaggedBlock(1024, kTag, 1, 1, body(77));
    {
        CRecordStore store;
        ASSERT_EQ(store.Open(kPath), 1);
        EXPECT_EQ(storeWriteBlock(&store, 0, newA.data(), 1024), 1);
    }
    const std::string after = root.readFile(kFile);
    ASSERT_EQ(after.size(), file.size());
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(std::memcmp(after.data() + r * STORE_RECORD_SIZE, newA.data(), newA.size()), 0) << r;
    EXPECT_EQ(static_cast<uint8_t>(after[30000]), 0xA5);
    EXPECT_EQ(static_cast<uint8_t>(after[STORE_RECORD_SIZE + 30000]), 0x5A);
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    std::vector<uint8_t> b(512);
    int32_t from = -1;
    EXPECT_EQ(storeReadBlock(&store, 4000, b.data(), 512, kTag, 1, 1, &from), 1);
    EXPECT_EQ(from, 1);
}

TEST_F(StoreBlockIo, BadArgumentsAndAStoreWithoutAFile) {
    std::vector<uint8_t> b(512);
    CRecordStore closed;
    // A read tells two failures apart: -1 for a call that cannot be carried out, 0 when neither
    // copy is valid. A write has just 0 for failure.
    EXPECT_EQ(storeReadBlock(&closed, 0, b.data(), 512, kTag, 1, 1), -1);
    EXPECT_EQ(storeWriteBlock(&closed, 0, b.data(), 512), 0);
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    // In turn: a negative offset, an end one byte past the record, a size one short of the 28-byte
    // frame, and a size above the whole record. The last also exceeds the 512-byte buffer, so the
    // range must be refused before any copying.
    const int32_t ranges[][2] = {{-1, 512}, {STORE_RECORD_SIZE - 511, 512}, {0, 27}, {0, STORE_RECORD_SIZE + 1}};
    for (const auto& r : ranges) {
        EXPECT_EQ(storeReadBlock(&store, r[0], b.data(), r[1], kTag, 1, 1), -1) << r[0] << "," << r[1];
        EXPECT_EQ(storeWriteBlock(&store, r[0], b.data(), r[1]), 0) << r[0] << "," << r[1];
    }
    EXPECT_EQ(storeReadBlock(nullptr, 0, b.data(), 512, kTag, 1, 1), -1);
    // A new, empty file holds no valid block.
    EXPECT_EQ(storeReadBlock(&store, 0, b.data(), 512, kTag, 1, 1), 0);
}

}  // namespace
