#pragma once
// The map archive ("navimap.zfs"): a 4096-byte header, an optional block
// table and the data area. Every section of map data is cut into blocks of
// one size, stored plain or each compressed on its own with zlib. The header
// layout below is shared with the archive writer in tools/.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_point.h"

static_assert(std::endian::native == std::endian::little, "the archive is read in place as little-endian");

// Results of the map and search readers.
constexpr int MAP_ERR_FORMAT = -101;  // magic, format or version not accepted
constexpr int MAP_ERR_NOMEM = -104;   // memory missing
constexpr int MAP_ERR_NOFILE = -105;  // archive or section stream cannot be opened

constexpr uint32_t MAP_ARCHIVE_MAGIC = 0x2F458728u;
constexpr uint32_t MAP_HEADER_SIZE = 4096;
constexpr uint32_t MAP_TABLE_PAGE_SIZE = 4096;
// Sections the program reads (0 tile index ... 22 name index extension).
constexpr uint32_t MAP_SECTION_COUNT = 23;
// Entries that fit between the fixed fields and the closing magic word.
constexpr uint32_t MAP_MAX_SECTIONS = 222;
// Bit 31 of a block table entry: the block is a zlib stream.
constexpr uint32_t MAP_BLOCK_ZLIB = 0x80000000u;
constexpr uint32_t MAP_BLOCK_OFFSET_MASK = 0x7FFFFFFFu;
// Block sizes the reader accepts, as log2: 512 bytes to 1 MB. Anything else
// is a damaged header; the cache and scratch buffers are sized from it.
constexpr uint32_t MAP_MIN_BLOCK_SHIFT = 9;
constexpr uint32_t MAP_MAX_BLOCK_SHIFT = 20;
constexpr int MAP_SCRATCH_COUNT = 4;

// One section's place in the archive.
struct MapFileEntry {
    uint32_t firstBlock;  // absolute number of the section's block 0
    uint32_t blockCount;
    uint32_t reserved[2];
};
static_assert(sizeof(MapFileEntry) == 16);

struct MapArchiveHeader {
    uint32_t magic;
    uint32_t reserved0;
    char name[20];  // not necessarily NUL-terminated
    uint32_t reserved1;
    char edition[20];  // not necessarily NUL-terminated
    uint8_t reserved2[76];
    // Absolute degrees x 100000.
    int32_t originLon, originLat;
    int32_t minLon, minLat, maxLon, maxLat;
    int32_t startLon, startLat;
    uint8_t reserved3[352];
    uint32_t sectionCount;
    uint32_t blockCount;    // blocks of the whole archive
    uint32_t blockShift;    // log2 of the block size; only the low byte counts
    uint32_t tablePages;    // 4096-byte pages of the block table; 0 = no table, all plain
    uint32_t dataSize;      // bytes in the data area
    uint32_t reserved4;
    MapFileEntry sections[MAP_MAX_SECTIONS];
    uint32_t reserved5;
    uint32_t magicEnd;
};
static_assert(sizeof(MapArchiveHeader) == MAP_HEADER_SIZE);
static_assert(offsetof(MapArchiveHeader, name) == 8 && offsetof(MapArchiveHeader, edition) == 32);
static_assert(offsetof(MapArchiveHeader, originLon) == 128 && offsetof(MapArchiveHeader, startLat) == 156);
static_assert(offsetof(MapArchiveHeader, sectionCount) == 512 && offsetof(MapArchiveHeader, dataSize) == 528);
static_assert(offsetof(MapArchiveHeader, sections) == 536 && offsetof(MapArchiveHeader, magicEnd) == 4092);

inline uint32_t mapHeaderBlockShift(const MapArchiveHeader& header) { return header.blockShift & 0xFF; }

// The archive file: header, block table and four scratch buffers that hold
// one compressed block each while it is inflated.
class CMapArchive {
public:
    CMapArchive();
    ~CMapArchive();
    CMapArchive(const CMapArchive&) = delete;
    CMapArchive& operator=(const CMapArchive&) = delete;

    // 0, MAP_ERR_FORMAT, MAP_ERR_NOMEM or MAP_ERR_NOFILE.
    int Open(const char* utf8Path);
    bool IsOpen() const { return m_file != PLAT_INVALID_FILE && m_header != nullptr && m_headerValid; }
    // The header as read, or null before a header was read.
    const MapArchiveHeader* Header() const { return m_header; }
    uint32_t BlockShift() const { return m_blockShift; }
    uint32_t BlockSize() const { return 1u << m_blockShift; }
    uint32_t SectionCount() const { return m_headerValid ? m_header->sectionCount : 0; }
    // The section's entry, or null for a section the archive does not have.
    const MapFileEntry* Section(uint32_t section) const;

    // Reads up to count blocks of a section, from its block firstBlock, into
    // destination (room for count blocks). Blocks read, or -1.
    int ReadFileBlocks(uint32_t section, uint32_t firstBlock, uint32_t count, void* destination);
    int ReadCompressedBlocks(uint32_t block, uint32_t count, uint8_t* destination);
    int ReadPlainBlocks(uint32_t block, uint32_t count, uint8_t* destination);
    // Stored length of a block of a block-table archive; -1 when the table
    // gives none that fits (offsets out of order or past the data area).
    int64_t BlockLength(uint32_t block) const;
    // One positioned read under the read lock: bytes read, or -1.
    int64_t ReadAt(void* destination, uint32_t length, uint64_t fileOffset);
    int AcquireScratch();
    void ReleaseScratch(int index);

private:
    void Reset();

    MapArchiveHeader* m_header = nullptr;
    bool m_headerValid = false;
    uint32_t* m_blockTable = nullptr;  // pages x 4096 + scratch buffers
    CHostLock m_scratchLock;
    EventSet m_scratchEvents{};
    uint8_t* m_scratch[MAP_SCRATCH_COUNT] = {};
    uint8_t m_scratchBusy[MAP_SCRATCH_COUNT] = {};
    uint32_t m_blockShift = 0;
    uint64_t m_dataStart = 0;
    CHostLock m_readLock;
    PlatFile m_file = PLAT_INVALID_FILE;
};

// ---- The archive of the program ----------------------------------------------

// Capacity of the narrow path texts built from the program folder.
constexpr int MAP_PATH_CAPACITY = PLAT_MAX_PATH;

struct MapBounds {
    double minLon, minLat, maxLon, maxLat;
};

extern char theMapArchivePath[MAP_PATH_CAPACITY];  // set by the program's start-up
extern CMapArchive* theMapArchive;
extern char theMapName[21];
extern char theMapEdition[21];
extern MapBounds theMapBounds;
extern MapPosition theMapStartPos;
// The origin the header names, for the start-up's mapSetOrigin call.
extern MapPosition theMapArchiveOrigin;

// Opens theMapArchivePath into theMapArchive (a new object) and publishes
// the header's name, edition, origin, bounds and start position. Returns the
// open result; after a failed open the texts are empty, the bounds and start
// position 0 and the origin the load-time 120 E, 28 N.
int mapOpenArchive();
// Deletes theMapArchive (the program's end, and tests).
void mapCloseArchive();
