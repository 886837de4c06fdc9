/*
 * Builds map archives with CMapArchiveWriter, installs their bytes as a file under a temporary
 * device root and reads them back. Tests of bad input change the bytes between build and install,
 * through the header, the block table or the length of the vector. CMapArchive::Open judges the
 * header and table, ReadFileBlocks delivers decoded blocks, and CMapBlockCache sits on top and
 * hands out blocks that are released after use. The last tests use mapOpenArchive instead, which
 * opens the file named in theMapArchivePath and publishes its header in globals until
 * mapCloseArchive.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "tests/cycling/map/map_fixture.h"

namespace {

using mapfixture::build;
using mapfixture::defaultWriter;
using mapfixture::install;
using W = CMapArchiveWriter;

std::string describe(W::Storage storage) { return storage == W::MAP_STORE_PLAIN ? "plain" : "table"; }

// Every block of every section, read straight from the archive, holds what
// the writer was given, and zeros past a section's end.
TEST(MapArchive, ReadsEveryBlockInBothStorageForms) {
    struct Form {
        W::Storage storage;
        int level;
        uint32_t shift;
    } forms[] = {{W::MAP_STORE_BLOCK_TABLE, 6, 13},
                 {W::MAP_STORE_BLOCK_TABLE, 9, 9},
                 {W::MAP_STORE_BLOCK_TABLE, W::MAP_NO_COMPRESSION, 12},
                 {W::MAP_STORE_PLAIN, 6, 13},
                 {W::MAP_STORE_PLAIN, 6, 10}};
    for (const Form& f : forms) {
        SCOPED_TRACE(describe(f.storage) + " level " + std::to_string(f.level) + " shift " + std::to_string(f.shift));
        TempDeviceRoot root;
        W w = defaultWriter(f.storage, f.shift);
        w.SetCompressionLevel(f.level);
        install(root, build(w));
        CMapArchive archive;
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        EXPECT_EQ(archive.BlockSize(), 1u << f.shift);
        EXPECT_EQ(archive.SectionCount(), MAP_SECTION_COUNT);
        const uint32_t bs = archive.BlockSize();
        std::vector<uint8_t> block(bs);
        for (uint32_t s = 0; s < MAP_SECTION_COUNT; ++s) {
            const std::vector<uint8_t>& expected = w.Section(s);
            uint32_t blocks = archive.Section(s)->blockCount;
            // Rounded up, so a part block counts as a whole one: 2304 bytes in blocks of 512 give
            // (2304 + 511) / 512 = 5. An empty section gives 0 and the loop below is skipped.
            ASSERT_EQ(blocks, (expected.size() + bs - 1) / bs);
            for (uint32_t b = 0; b < blocks; ++b) {
                ASSERT_EQ(archive.ReadFileBlocks(s, b, 1, block.data()), 1) << "section " << s << " block " << b;
                for (uint32_t i = 0; i < bs; ++i) {
                    size_t o = static_cast<size_t>(b) * bs + i;
                    ASSERT_EQ(block[i], o < expected.size() ? expected[o] : 0) << "section " << s << " offset " << o;
                }
            }
        }
    }
}

TEST(MapArchive, CountsAreCutAtTheSectionEnd) {
    for (W::Storage storage : {W::MAP_STORE_BLOCK_TABLE, W::MAP_STORE_PLAIN}) {
        SCOPED_TRACE(describe(storage));
        TempDeviceRoot root;
        W w = defaultWriter(storage, 9);
        install(root, build(w));
        CMapArchive archive;
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        const uint32_t section = 9;  // 4.5 blocks: 5 blocks
        const uint32_t blocks = archive.Section(section)->blockCount;
        ASSERT_EQ(blocks, 5u);
        // Room for the full request, although the read of 3 blocks from block 3 of 5 is cut to 2.
        std::vector<uint8_t> out(3 * archive.BlockSize());
        EXPECT_EQ(archive.ReadFileBlocks(section, blocks - 2, 3, out.data()), 2);
        EXPECT_EQ(out[0], w.Section(section)[(blocks - 2) * archive.BlockSize()]);
        // A start at the section's end is an error, not a count of 0; 0 is the answer when no
        // blocks are asked for at a valid start.
        EXPECT_EQ(archive.ReadFileBlocks(section, blocks, 1, out.data()), -1);
        EXPECT_EQ(archive.ReadFileBlocks(MAP_SECTION_COUNT, 0, 1, out.data()), -1);
        EXPECT_EQ(archive.ReadFileBlocks(1, 0, 1, out.data()), -1);  // an empty section
        EXPECT_EQ(archive.ReadFileBlocks(section, 0, 0, out.data()), 0);
    }
}

TEST(MapArchive, LastBlockLengthIsTheDataSizeMinusItsOffset) {
    TempDeviceRoot root;
    std::vector<uint8_t> bytes = build(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
    MapArchiveHeader* h = mapWriterHeader(bytes);
    uint32_t* table = mapWriterBlockTable(bytes);
    const uint32_t last = h->blockCount - 1;
    install(root, bytes);
    CMapArchive archive;
    ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
    // A length is the distance to the next block's offset, with the flag bit masked off. The last
    // block has no next entry, so the data size closes it.
    EXPECT_EQ(archive.BlockLength(last), h->dataSize - (table[last] & MAP_BLOCK_OFFSET_MASK));
    EXPECT_EQ(archive.BlockLength(0), (table[1] & MAP_BLOCK_OFFSET_MASK) - (table[0] & MAP_BLOCK_OFFSET_MASK));
    EXPECT_EQ(archive.BlockLength(h->blockCount), -1);
}

// Damaged headers and block tables are refused with the format code; a
// missing file with the file code and a logged path.
TEST(MapArchive, RefusesDamagedArchives) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    auto header = [](std::vector<uint8_t>& b) { return mapWriterHeader(b); };
    struct Case {
        const char* what;
        W::Storage storage;
        // Runs on the finished file image before it is installed. A table entry takes 4 bytes, so
        // a page of 4096 holds 1024 of them and tablePages * 1024 + 1 is one too many. 0x40000000
        // pages of 4096 bytes are 2^42 bytes, which wraps to 0 in 32 bits, so that case fails if
        // the size is worked out too narrowly.
        Damage damage;
        int expected;
    } cases[] = {
        {"intact", W::MAP_STORE_BLOCK_TABLE, [](auto&) {}, 0},
        {"intact plain", W::MAP_STORE_PLAIN, [](auto&) {}, 0},
        {"magic at 0 only", W::MAP_STORE_BLOCK_TABLE, [&](auto& b) { header(b)->magicEnd = 0; }, MAP_ERR_FORMAT},
        {"magic at 4092 only", W::MAP_STORE_PLAIN, [&](auto& b) { header(b)->magic ^= 1; }, MAP_ERR_FORMAT},
        {"no sections", W::MAP_STORE_BLOCK_TABLE, [&](auto& b) { header(b)->sectionCount = 0; }, MAP_ERR_FORMAT},
        {"more sections than the header holds", W::MAP_STORE_BLOCK_TABLE,
         [&](auto& b) { header(b)->sectionCount = MAP_MAX_SECTIONS + 1; }, MAP_ERR_FORMAT},
        {"block size too small", W::MAP_STORE_BLOCK_TABLE, [&](auto& b) { header(b)->blockShift = 8; }, MAP_ERR_FORMAT},
        {"block size too large", W::MAP_STORE_PLAIN, [&](auto& b) { header(b)->blockShift = 31; }, MAP_ERR_FORMAT},
        {"only the low byte of the shift counts", W::MAP_STORE_BLOCK_TABLE,
         [&](auto& b) { header(b)->blockShift |= 0x7F00; }, 0},
        {"short header", W::MAP_STORE_BLOCK_TABLE, [](auto& b) { b.resize(4000); }, MAP_ERR_FORMAT},
        {"table larger than its pages", W::MAP_STORE_BLOCK_TABLE,
         [&](auto& b) { header(b)->blockCount = header(b)->tablePages * 1024 + 1; }, MAP_ERR_FORMAT},
        {"table pages beyond the file", W::MAP_STORE_BLOCK_TABLE,
         [&](auto& b) { header(b)->tablePages = 0x40000000; }, MAP_ERR_FORMAT},
        {"file ends inside the table", W::MAP_STORE_BLOCK_TABLE, [](auto& b) { b.resize(4096 + 8); },
         MAP_ERR_FORMAT},
        {"plain blocks beyond the file", W::MAP_STORE_PLAIN, [&](auto& b) { header(b)->blockCount += 2; },
         MAP_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        std::vector<uint8_t> bytes = build(defaultWriter(c.storage, 13));
        c.damage(bytes);
        install(root, bytes);
        CMapArchive archive;
        EXPECT_EQ(archive.Open(mapfixture::kDevicePath), c.expected);
        EXPECT_EQ(archive.IsOpen(), c.expected == 0);
        if (!archive.IsOpen()) {
            // One byte is enough, as no blocks are asked for. An open archive answers such a
            // request with 0, one that did not open with -1.
            uint8_t out[1];
            EXPECT_EQ(archive.ReadFileBlocks(0, 0, 0, out), -1);
        }
    }

    TempDeviceRoot root;
    // In place before Open, so that the logged line is caught. Code 2 is the Windows error for a
    // file not found.
    DebugCapture capture;
    CMapArchive archive;
    EXPECT_EQ(archive.Open("\\sd card\\missing.zfs"), MAP_ERR_NOFILE);
    EXPECT_EQ(capture.all(), "\\sd card\\missing.zfs : GetLastError no (2)\n");
}

// The section holding an absolute block, and the block's number in it.
void sectionOf(const CMapArchive& archive, uint32_t block, uint32_t* section, uint32_t* inSection) {
    for (uint32_t s = 0; s < archive.SectionCount(); ++s) {
        const MapFileEntry* e = archive.Section(s);
        // The first comparison keeps the unsigned subtraction from wrapping: block 1 against a
        // firstBlock of 2 would give 4294967295. Subtracting also avoids a sum of start and count
        // that could overflow.
        if (e->blockCount && block >= e->firstBlock && block - e->firstBlock < e->blockCount) {
            *section = s;
            *inSection = block - e->firstBlock;
            return;
        }
    }
    // FAIL leaves this function only; the caller goes on with the zeros it put in its variables.
    FAIL() << "no section holds block " << block;
}

// Stored lengths beyond a block, offsets out of order and broken zlib data
// fail the read (-1) before anything is read or inflated past a buffer.
TEST(MapArchive, RefusesBadBlocks) {
    using Damage = std::function<void(MapArchiveHeader*, uint32_t*, std::vector<uint8_t>&)>;
    // Moves a block's start but keeps its zlib flag, so the storage form stays the same. Moving
    // entry i also changes the length of block i - 1.
    auto setOffset = [](uint32_t* t, uint32_t i, uint32_t offset) { t[i] = (t[i] & MAP_BLOCK_ZLIB) | offset; };
    auto offsetOf = [](const uint32_t* t, uint32_t i) { return t[i] & MAP_BLOCK_OFFSET_MASK; };
    // Stands for the last block, whose number is known only once the archive is built.
    constexpr uint32_t kLast = 0xFFFFFFFF;
    // Blocks 0 and 1 (section 0) are compressed; blocks 2 and 3 (section 2,
    // noise) are stored plain.
    struct Case {
        const char* what;
        uint32_t block;  // absolute
        // Each damage gets past Open and has to be caught by the read. Blocks are 8192 bytes
        // (shift 13), so an offset 8193 after the previous one makes a length one too large, and
        // an offset one below it makes -1. 9000 more bytes of data are too many for the last block
        // whatever its real length.
        Damage damage;
    } cases[] = {
        {"compressed block longer than a block", 0,
         [&](MapArchiveHeader*, uint32_t* t, auto&) { setOffset(t, 1, offsetOf(t, 0) + 8193); }},
        {"plain block longer than a block", 2,
         [&](MapArchiveHeader*, uint32_t* t, auto&) { setOffset(t, 3, offsetOf(t, 2) + 8193); }},
        {"last block longer than a block", kLast, [](MapArchiveHeader* h, uint32_t*, auto&) { h->dataSize += 9000; }},
        {"offsets out of order", 1, [&](MapArchiveHeader*, uint32_t* t, auto&) { setOffset(t, 2, offsetOf(t, 1) - 1); }},
        {"broken zlib stream", 1,
         [&](MapArchiveHeader* h, uint32_t* t, auto& b) {
             // The data follows the 4096-byte header and the table pages. The two flipped bytes
             // are the zlib header: the method in the low four bits of the first turns from 8
             // (deflate) into 7, which inflate refuses.
             size_t at = 4096 + 4096 * h->tablePages + offsetOf(t, 1);
             b[at] ^= 0xFF;
             b[at + 1] ^= 0xFF;
         }},
        {"last block cut by the file's end", kLast, [](MapArchiveHeader*, uint32_t*, auto& b) { b.resize(b.size() - 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        std::vector<uint8_t> bytes = build(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
        MapArchiveHeader* h = mapWriterHeader(bytes);
        uint32_t* table = mapWriterBlockTable(bytes);
        // The cases name blocks by number and count on how each is stored, so a changed fixture
        // stops here instead of testing something else.
        ASSERT_TRUE(table[0] & MAP_BLOCK_ZLIB);
        ASSERT_TRUE(table[1] & MAP_BLOCK_ZLIB);
        ASSERT_FALSE(table[2] & MAP_BLOCK_ZLIB);
        ASSERT_FALSE(table[3] & MAP_BLOCK_ZLIB);
        const uint32_t lastBlock = h->blockCount - 1;
        const uint32_t block = c.block == kLast ? lastBlock : c.block;
        c.damage(h, table, bytes);
        install(root, bytes);
        CMapArchive archive;
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        uint32_t section = 0, inSection = 0;
        sectionOf(archive, block, &section, &inSection);
        std::vector<uint8_t> out(archive.BlockSize());
        EXPECT_EQ(archive.ReadFileBlocks(section, inSection, 1, out.data()), -1);

        // Through the cache the block never becomes valid, and other blocks
        // still read.
        CMapBlockCache cache;
        ASSERT_EQ(cache.Init(&archive, 8 * archive.BlockSize(), MAP_SECTION_COUNT), 0);
        // Asked twice, since a failed read must not leave an entry that the second call takes for
        // a loaded block.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(cache.GetBlock(static_cast<uint8_t>(section), inSection, nullptr, nullptr), nullptr);
        uint32_t otherSection = 0, otherInSection = 0;
        // Picks a block the damage does not reach. Moved entries 1 to 3 spoil lengths among blocks
        // 0 to 3, so those cases read the last but one; the cases on the last block read block 4.
        sectionOf(archive, block == lastBlock ? 4 : lastBlock - 1, &otherSection, &otherInSection);
        const uint8_t* good = cache.GetBlock(static_cast<uint8_t>(otherSection), otherInSection, nullptr, nullptr);
        ASSERT_NE(good, nullptr);
        cache.Release(good);
    }
}

TEST(MapOpenArchive, PublishesTheHeader) {
    // Starts are in 1/100000 degree, so 13950000 is 139.5. Each axis is judged against the bounds
    // separately: a latitude of 33.0 lies below the map and becomes the middle, 35.0, while the
    // longitude stays 139.5.
    struct Case {
        int32_t startLon, startLat;
        double expectLon, expectLat;
    } cases[] = {
        {13950000, 3550000, 139.5, 35.5},
        {14100000, 3550000, 139.0, 35.5},  // outside in longitude only: longitude to the middle
        {13950000, 3300000, 139.5, 35.0},
        {13700000, 3700000, 139.0, 35.0},
    };
    for (const Case& c : cases) {
        TempDeviceRoot root;
        W w = defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13);
        // The reader has to add the terminator itself, so theMapName needs at least 21 bytes.
        w.SetName("NAME-OF-TWENTY-CHARS");  // fills the field: no NUL in the file
        w.SetEdition("K7302MRB2291Q");
        w.SetStart(c.startLon, c.startLat);
        install(root, build(w));
        std::strcpy(theMapArchivePath, mapfixture::kDevicePath);
        ASSERT_EQ(mapOpenArchive(), 0);
        ASSERT_NE(theMapArchive, nullptr);
        EXPECT_TRUE(theMapArchive->IsOpen());
        EXPECT_STREQ(theMapName, "NAME-OF-TWENTY-CHARS");
        EXPECT_STREQ(theMapEdition, "K7302MRB2291Q");
        EXPECT_DOUBLE_EQ(theMapArchiveOrigin.lon, 139.0);
        EXPECT_DOUBLE_EQ(theMapArchiveOrigin.lat, 35.0);
        EXPECT_DOUBLE_EQ(theMapBounds.minLon, 138.0);
        EXPECT_DOUBLE_EQ(theMapBounds.maxLat, 36.0);
        EXPECT_DOUBLE_EQ(theMapStartPos.lon, c.expectLon);
        EXPECT_DOUBLE_EQ(theMapStartPos.lat, c.expectLat);
        mapCloseArchive();
    }
}

TEST(MapOpenArchive, AFailedOpenLeavesDefinedGlobals) {
    TempDeviceRoot root;
    std::vector<uint8_t> bytes = build(defaultWriter(W::MAP_STORE_BLOCK_TABLE, 13));
    mapWriterHeader(bytes)->magicEnd = 0;
    install(root, bytes);
    // Old text that the failed open has to clear, so that no former map's name stays on show.
    std::strcpy(theMapName, "stale");
    std::strcpy(theMapArchivePath, mapfixture::kDevicePath);
    EXPECT_EQ(mapOpenArchive(), MAP_ERR_FORMAT);
    EXPECT_STREQ(theMapName, "");
    EXPECT_STREQ(theMapEdition, "");
    EXPECT_DOUBLE_EQ(theMapArchiveOrigin.lon, 120.0);
    EXPECT_DOUBLE_EQ(theMapArchiveOrigin.lat, 28.0);
    EXPECT_DOUBLE_EQ(theMapStartPos.lon, 0.0);
    // The cache over an archive that did not open has nothing to read.
    CMapBlockCache cache;
    // The cache reports the missing-file code although the open failed on the format: all it sees
    // is that nothing is open. After that GetBlock and CMapStream::Open have to answer null.
    EXPECT_EQ(cache.Init(theMapArchive, 4194304, MAP_SECTION_COUNT), MAP_ERR_NOFILE);
    EXPECT_EQ(cache.GetBlock(0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CMapStream::Open(&cache, 0), nullptr);

    // This open follows the failed one with no close between, so a failure must not block the next
    // attempt.
    std::strcpy(theMapArchivePath, "\\sd card\\none.zfs");
    DebugCapture capture;
    EXPECT_EQ(mapOpenArchive(), MAP_ERR_NOFILE);
    EXPECT_STREQ(theMapEdition, "");
    mapCloseArchive();
}

}  // namespace
