/*
 * Archives are built in memory from patterned sections and read back at fixed byte offsets. One
 * sample writer, with three filled sections making five blocks of 1024 bytes, serves the header
 * test in both storages and the block test at three compression levels. Another test covers
 * refused settings, a table of two pages and writing to disk. The section byte buffer is tested on
 * its own, through appended heads, fields and patches.
 */
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/map_archive_writer.h"

namespace {

using W = CMapArchiveWriter;

// Little-endian fields read from the bytes themselves, not through the
// shared header struct, so a wrong struct layout shows.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 does not fit a signed int. The caller must make sure that four bytes exist from the
    // offset on.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The seed is fixed, so equal arguments give equal bytes and the tests can recompute what they
// stored. The quiet form repeats each value five times and compresses well; the noisy form takes
// high bits of the generator, whose low bits repeat with short periods.
std::vector<uint8_t> pattern(size_t n, bool noisy) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = noisy ? static_cast<uint8_t>(x >> 23) : static_cast<uint8_t>(i / 5);
    }
    return v;
}

W sampleWriter(W::Storage storage) {
    W w;
    w.SetStorage(storage);
    // A shift of 10 gives blocks of 1024 bytes, so 2500 bytes round up to three blocks with 572
    // bytes of padding.
    w.SetBlockShift(10);
    w.SetName("A map name longer than twenty");
    w.SetEdition("ED-1");
    w.SetOrigin(13900000, 3500000);
    w.SetBounds(13800000, 3400000, 14000000, -3600000);
    w.SetStart(13950000, 3550000);
    w.SetSection(0, pattern(2500, false));  // 3 blocks
    w.SetSection(2, pattern(1024, true));   // 1 block, incompressible
    w.SetSection(22, pattern(10, false));   // 1 block
    return w;
}

TEST(MapArchiveWriter, HeaderAndSectionTable) {
    for (W::Storage storage : {W::MAP_STORE_BLOCK_TABLE, W::MAP_STORE_PLAIN}) {
        std::vector<uint8_t> b;
        std::string error;
        ASSERT_TRUE(sampleWriter(storage).Build(&b, &error)) << error;
        // The same word stands in the first and the last four bytes of the 4096-byte header.
        EXPECT_EQ(u32At(b, 0), 0x2F458728u);
        EXPECT_EQ(u32At(b, 4092), 0x2F458728u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8]), 20), "A map name longer th");
        // The explicit length of 5 brings the zero after the edition into the comparison.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32]), 5), std::string("ED-1\0", 5));
        const int32_t positions[8] = {13900000, 3500000, 13800000, 3400000, 14000000, -3600000, 13950000, 3550000};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int32_t>(u32At(b, 128 + 4 * i)), positions[i]) << i;
        EXPECT_EQ(u32At(b, 512), 23u);
        EXPECT_EQ(u32At(b, 516), 5u);
        EXPECT_EQ(u32At(b, 520), 10u);
        EXPECT_EQ(u32At(b, 524), storage == W::MAP_STORE_PLAIN ? 0u : 1u);
        // Sections follow each other; empty ones take no block.
        const uint32_t first[23] = {0, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        // Each section has a 16-byte record with its first block at 536 and its block count at
        // 540. An empty section names the block where the next filled one starts: section 1 reads
        // first 3, count 0.
        for (uint32_t s = 0; s < 23; ++s) {
            EXPECT_EQ(u32At(b, 536 + 16 * s), first[s]) << s;
            EXPECT_EQ(u32At(b, 540 + 16 * s), s == 0 ? 3u : s == 2 || s == 22 ? 1u : 0u) << s;
        }
        if (storage == W::MAP_STORE_PLAIN) {
            // Block i at 4096 + i x block size, the last block padded.
            EXPECT_EQ(b.size(), 4096u + 5 * 1024);
            EXPECT_EQ(u32At(b, 528), 5u * 1024);
            std::vector<uint8_t> s0 = pattern(2500, false);
            EXPECT_EQ(0, std::memcmp(&b[4096], s0.data(), s0.size()));
            EXPECT_EQ(b[4096 + 2500], 0);
            EXPECT_EQ(b[4096 + 4 * 1024], pattern(10, false)[0]);
        }
    }
}

TEST(MapArchiveWriter, BlockTableMixesZlibAndPlainBlocks) {
    for (int level : {1, 9, W::MAP_NO_COMPRESSION}) {
        SCOPED_TRACE(level);
        W w = sampleWriter(W::MAP_STORE_BLOCK_TABLE);
        w.SetCompressionLevel(level);
        std::vector<uint8_t> b;
        ASSERT_TRUE(w.Build(&b, nullptr));
        const uint32_t blocks = u32At(b, 516), dataSize = u32At(b, 528);
        // The header takes one page and the table another, since five entries of four bytes fit in
        // 4096.
        const size_t dataStart = 2 * 4096;
        ASSERT_EQ(b.size(), dataStart + dataSize);
        std::vector<uint8_t> expected[5];
        for (uint32_t i = 0; i < 3; ++i) {
            std::vector<uint8_t> s0 = pattern(2500, false);
            // Padding is part of the stored block, so the expected data is filled with zeros to
            // three whole blocks before it is cut up.
            s0.resize(3072, 0);
            expected[i].assign(s0.begin() + i * 1024, s0.begin() + (i + 1) * 1024);
        }
        expected[3] = pattern(1024, true);
        expected[4] = pattern(10, false);
        expected[4].resize(1024, 0);
        uint32_t previous = 0;
        for (uint32_t i = 0; i < blocks; ++i) {
            // The top bit marks a zlib block, and the low 31 bits are its offset from the start of
            // the data. No length is stored; it follows from the next offset, or from the data
            // size for the last block.
            uint32_t entry = u32At(b, 4096 + 4 * i);
            uint32_t offset = entry & 0x7FFFFFFF;
            uint32_t end = i + 1 < blocks ? u32At(b, 4096 + 4 * (i + 1)) & 0x7FFFFFFF : dataSize;
            EXPECT_EQ(offset, previous) << "blocks are back to back";
            previous = end;
            bool zlib = entry & 0x80000000u;
            // Noise never shrinks, so it stays plain; the rest shrinks.
            EXPECT_EQ(zlib, level != W::MAP_NO_COMPRESSION && i != 3) << i;
            std::vector<uint8_t> block(1024);
            if (zlib) {
                // Holds the room available before the call and the unpacked length after it.
                uLongf n = 1024;
                ASSERT_EQ(uncompress(block.data(), &n, &b[dataStart + offset], end - offset), Z_OK);
                EXPECT_EQ(n, 1024u);
            } else {
                ASSERT_EQ(end - offset, 1024u);
                std::memcpy(block.data(), &b[dataStart + offset], 1024);
            }
            EXPECT_EQ(block, expected[i]) << i;
        }
    }
}

TEST(MapArchiveWriter, SettingsAndLimits) {
    W w;
    EXPECT_FALSE(w.SetBlockShift(8));
    EXPECT_FALSE(w.SetBlockShift(21));
    // The refused shifts leave the default of 8192 bytes in force.
    EXPECT_EQ(w.BlockSize(), 8192u);
    EXPECT_TRUE(w.SetBlockShift(9));
    EXPECT_FALSE(w.SetSectionCount(0));
    EXPECT_FALSE(w.SetSectionCount(223));
    EXPECT_TRUE(w.SetSectionCount(222));
    // With 222 sections the last valid index is 221.
    EXPECT_FALSE(w.SetSection(222, {1}));
    // More than 1024 blocks need a second table page.
    w.SetSection(5, std::vector<uint8_t>(1100 * 512, 0));
    std::vector<uint8_t> b;
    ASSERT_TRUE(w.Build(&b, nullptr));
    EXPECT_EQ(u32At(b, 524), 2u);
    EXPECT_EQ(u32At(b, 512), 222u);
    EXPECT_EQ(u32At(b, 536 + 16 * 5 + 4), 1100u);

    TempDeviceRoot root;
    std::string error;
    ASSERT_TRUE(w.WriteFile(root.hostPath("navimap.zfs"), &error)) << error;
    EXPECT_EQ(root.readFile("navimap.zfs").size(), b.size());
    // Writing does not create missing folders.
    EXPECT_FALSE(w.WriteFile(root.hostPath("no such folder/navimap.zfs"), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(MapSectionBytes, HeadAndLittleEndianFields) {
    CMapSectionBytes s;
    s.PutHead("TILEINDEX", 0x1500, 0x1200);
    s.PutHead("A tag longer than sixteen", 1, 2);
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().begin() + 16), "TILEINDEX       ");
    EXPECT_EQ(std::string(s.Bytes().begin() + 20, s.Bytes().begin() + 36), "A tag longer tha");
    s.PutI32(-2);
    s.PatchU16(16, 0xABCD);
    // Two heads of 20 bytes and one field of 4 end at 44, so this patch lies at the end of the
    // buffer and extends it to 48 bytes.
    s.PatchU32(44, 0x01020304);
    const std::vector<uint8_t> want = {0xCD, 0xAB, 0x00, 0x12};
    EXPECT_EQ(std::vector<uint8_t>(s.Bytes().begin() + 16, s.Bytes().begin() + 20), want);
    EXPECT_EQ(s.Size(), 48u);
    EXPECT_EQ(u32At(s.Bytes(), 40), 0xFFFFFFFEu);
    EXPECT_EQ(u32At(s.Bytes(), 44), 0x01020304u);
}

}  // namespace
