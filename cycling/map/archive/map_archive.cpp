/*
 * Opens a map archive, checks its header against the size of the file, and reads runs of blocks,
 * inflating the compressed ones. ReadFileBlocks turns a section and a block within it into an
 * absolute block number, then picks the compressed or plain reader by whether a block table was
 * loaded. Both end in ReadAt, where one lock covers seek and read. Open must return 0 before
 * blocks are read, and no read may be running while the object is reopened or destroyed, as Reset
 * frees the buffers without a lock. The functions at the end manage the program's one archive and
 * its published header values.
 */
#include "cycling/map/archive/map_archive.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "host/host_file.h"

namespace {
// The device opens the archive read-only and tells the file system that
// reads jump about.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kFlagRandomAccess = 0x10000000;
}  // namespace

CMapArchive::CMapArchive() = default;

CMapArchive::~CMapArchive() {
    Reset();
    // Closed here and not in Reset, because Open calls Reset and the object must still be able to
    // wait for scratch buffers afterwards.
    platEventSetClose(&m_scratchEvents);
}

void CMapArchive::Reset() {
    if (m_file != PLAT_INVALID_FILE) platFileClose(m_file);
    m_file = PLAT_INVALID_FILE;
    delete m_header;
    m_header = nullptr;
    m_headerValid = false;
    // The table was allocated as bytes, so it is deleted as bytes. The scratch buffers lie in the
    // same allocation, which is why the loop below only clears their pointers.
    delete[] reinterpret_cast<uint8_t*>(m_blockTable);
    m_blockTable = nullptr;
    for (int i = 0; i < MAP_SCRATCH_COUNT; ++i) {
        m_scratch[i] = nullptr;
        m_scratchBusy[i] = 0;
    }
    m_blockShift = 0;
    m_dataStart = 0;
}

// A failed open can leave the file, header and table in place. m_headerValid then stays false, so
// IsOpen and Section refuse them until the next Reset frees them.
int CMapArchive::Open(const char* utf8Path) {
    Reset();
    m_file = platFileOpenUtf8(utf8Path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                              kAttrReadOnly | kFlagRandomAccess);
    if (m_file == PLAT_INVALID_FILE) {
        platLogLastError(utf8Path);
        return MAP_ERR_NOFILE;
    }
    m_header = new (std::nothrow) MapArchiveHeader;
    if (!m_header) return MAP_ERR_NOMEM;
    if (ReadAt(m_header, MAP_HEADER_SIZE, 0) != MAP_HEADER_SIZE) return MAP_ERR_FORMAT;

    const MapArchiveHeader& h = *m_header;
    if (h.magic != MAP_ARCHIVE_MAGIC || h.magicEnd != MAP_ARCHIVE_MAGIC || h.sectionCount == 0)
        return MAP_ERR_FORMAT;
    // More entries than the header holds would be read from the closing
    // magic word and beyond the header.
    if (h.sectionCount > MAP_MAX_SECTIONS) return MAP_ERR_FORMAT;
    uint32_t shift = mapHeaderBlockShift(h);
    // This test must precede the shift below: the low byte can be as large as 255, and shifting a
    // 64-bit value by 64 or more is undefined.
    if (shift < MAP_MIN_BLOCK_SHIFT || shift > MAP_MAX_BLOCK_SHIFT) return MAP_ERR_FORMAT;
    uint64_t blockSize = 1ull << shift;

    if (h.tablePages != 0) {
        uint64_t tableRoom = static_cast<uint64_t>(h.tablePages) * MAP_TABLE_PAGE_SIZE;
        // An entry takes 4 bytes, so 2 pages give 8192 bytes and serve at most 2048 blocks. The
        // product is formed in 64 bits because 32 bits would wrap for large counts.
        uint64_t tableBytes = static_cast<uint64_t>(h.blockCount) * 4;
        // The table must fit its pages, and the pages the file.
        if (tableBytes > tableRoom || tableBytes > INT32_MAX) return MAP_ERR_FORMAT;
        int64_t fileSize = hostFileSize(m_file);
        // The subtraction cannot wrap, since a full header has just been read from this file.
        if (fileSize < 0 || tableRoom > static_cast<uint64_t>(fileSize) - MAP_HEADER_SIZE) return MAP_ERR_FORMAT;
        // One allocation holds the table pages and then the scratch buffers. With 2 pages and
        // 4096-byte blocks that is 8192 + 4 x 4096 = 24576 bytes, and m_scratch[1] starts at byte
        // 12288.
        uint8_t* table = new (std::nothrow) uint8_t[tableRoom + MAP_SCRATCH_COUNT * blockSize];
        if (!table) return MAP_ERR_NOMEM;
        m_blockTable = reinterpret_cast<uint32_t*>(table);
        // Only the entries in use are read; the rest of the last page stays uninitialised, so an
        // index must be checked against blockCount before it is used.
        if (ReadAt(table, static_cast<uint32_t>(tableBytes), MAP_HEADER_SIZE) != static_cast<int64_t>(tableBytes))
            return MAP_ERR_FORMAT;
        for (int i = 0; i < MAP_SCRATCH_COUNT; ++i) m_scratch[i] = table + tableRoom + i * blockSize;
    } else {
        // Without a table the blocks lie back to back after the header: the
        // count must not name more blocks than the file holds.
        int64_t fileSize = hostFileSize(m_file);
        if (fileSize < 0) return MAP_ERR_FORMAT;
        // Rounds up, so a partial block at the end counts: 10000 data bytes in 4096-byte blocks
        // allow a blockCount of 3.
        uint64_t blocksInFile = (static_cast<uint64_t>(fileSize) - MAP_HEADER_SIZE + blockSize - 1) >> shift;
        if (h.blockCount > blocksInFile) return MAP_ERR_FORMAT;
    }
    m_blockShift = shift;
    // The header fills the first page and the table the next ones: with 3 table pages the data
    // starts at 4 x 4096 = 16384.
    m_dataStart = (static_cast<uint64_t>(h.tablePages) + 1) * MAP_TABLE_PAGE_SIZE;
    // Set last, so that no early return above leaves a partly checked header looking open.
    m_headerValid = true;
    return 0;
}

const MapFileEntry* CMapArchive::Section(uint32_t section) const {
    if (!m_headerValid || section >= m_header->sectionCount) return nullptr;
    return &m_header->sections[section];
}

int CMapArchive::ReadFileBlocks(uint32_t section, uint32_t firstBlock, uint32_t count, void* destination) {
    if (!IsOpen()) return -1;
    const MapFileEntry* entry = Section(section);
    if (!entry || firstBlock >= entry->blockCount) return -1;
    // Cannot wrap, as firstBlock was just found to be below blockCount. Asking for 8 blocks from
    // block 7 of a 10-block section gives 3.
    if (count > entry->blockCount - firstBlock) count = entry->blockCount - firstBlock;
    uint64_t block = static_cast<uint64_t>(entry->firstBlock) + firstBlock;
    if (block > UINT32_MAX) return -1;
    auto* out = static_cast<uint8_t*>(destination);
    return m_blockTable ? ReadCompressedBlocks(static_cast<uint32_t>(block), count, out)
                        : ReadPlainBlocks(static_cast<uint32_t>(block), count, out);
}

// Takes an absolute block number. A block past the archive's end gives 0, while -1 is kept for a
// failed read.
int CMapArchive::ReadPlainBlocks(uint32_t block, uint32_t count, uint8_t* destination) {
    const uint32_t blockCount = m_header->blockCount;
    if (block >= blockCount) return 0;
    if (count > blockCount - block) count = blockCount - block;
    // One read moves at most 2 GB.
    uint32_t most = 0x7FFFFFFFu >> m_blockShift;
    if (count > most) count = most;
    int64_t done = ReadAt(destination, count << m_blockShift, m_dataStart + (static_cast<uint64_t>(block) << m_blockShift));
    if (done < 0) return -1;
    // Only whole blocks are counted.
    return static_cast<int>(done >> m_blockShift);
}

// The table stores only start offsets, so a length is the distance to the next start, or to
// dataSize for the last block. Starts 0 and 1500 with a dataSize of 2300 give lengths 1500 and
// 800.
int64_t CMapArchive::BlockLength(uint32_t block) const {
    if (!m_blockTable || block >= m_header->blockCount) return -1;
    uint32_t start = m_blockTable[block] & MAP_BLOCK_OFFSET_MASK;
    uint32_t end = block + 1 < m_header->blockCount ? m_blockTable[block + 1] & MAP_BLOCK_OFFSET_MASK
                                                    : m_header->dataSize;
    if (end < start) return -1;
    return static_cast<int64_t>(end) - start;
}

// Any failing block turns the whole result into -1, even after good ones, whereas running past the
// archive's end returns the blocks done so far.
int CMapArchive::ReadCompressedBlocks(uint32_t block, uint32_t count, uint8_t* destination) {
    if (count == 0) return 0;
    const uint32_t blockSize = BlockSize();
    int scratch = -1;
    int done = 0;
    for (uint32_t i = 0; i < count; ++i, ++done, destination += blockSize) {
        uint32_t b = block + i;
        if (b < block || b >= m_header->blockCount) break;
        // A stored block never exceeds the block: a compressed one must fit
        // the scratch buffer, a plain one the destination.
        int64_t length = BlockLength(b);
        if (length < 0 || length > blockSize) {
            done = -1;
            break;
        }
        uint32_t stored = static_cast<uint32_t>(length);
        uint64_t offset = m_dataStart + (m_blockTable[b] & MAP_BLOCK_OFFSET_MASK);
        uint32_t produced = stored;
        if (m_blockTable[b] & MAP_BLOCK_ZLIB) {
            // Taken at the first compressed block and kept for the rest of the run, so a run of
            // plain blocks never waits for a buffer.
            if (scratch < 0) scratch = AcquireScratch();
            if (scratch < 0 || ReadAt(m_scratch[scratch], stored, offset) != stored) {
                done = -1;
                break;
            }
            // Passes in the room at the destination and comes back as the bytes written; zlib
            // reports an error if the stream would need more.
            uLongf outLength = blockSize;
            if (uncompress(destination, &outLength, m_scratch[scratch], stored) != Z_OK) {
                done = -1;
                break;
            }
            produced = static_cast<uint32_t>(outLength);
        } else if (ReadAt(destination, stored, offset) != stored) {
            done = -1;
            break;
        }
        // A block stored short reads as zeros beyond its bytes, never as
        // what the slot held before.
        if (produced < blockSize) std::memset(destination + produced, 0, blockSize - produced);
    }
    // The loop leaves by break and not by return, so that the buffer is given back after a failure
    // too.
    if (scratch >= 0) ReleaseScratch(scratch);
    return done;
}

int64_t CMapArchive::ReadAt(void* destination, uint32_t length, uint64_t fileOffset) {
    // The file has one position, so the lock must span the seek and all reads after it; otherwise
    // another thread's seek would redirect them.
    CHostLockGuard guard(m_readLock);
    if (m_file == PLAT_INVALID_FILE || fileOffset > INT64_MAX) return -1;
    if (hostFileSeek(m_file, static_cast<int64_t>(fileOffset), HOST_FILE_BEGIN) < 0) return -1;
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    while (total < length) {
        uint32_t got = 0;
        if (!hostFileRead(m_file, out + total, length - total, &got)) return -1;
        // End of file is no error: the shorter total is returned, and callers compare it with what
        // they asked for.
        if (got == 0) break;
        total += got;
    }
    return total;
}

int CMapArchive::AcquireScratch() {
    // Without a block table there are no buffers, and waiting for one would never end.
    if (!m_scratch[0]) return -1;
    CHostLockGuard guard(m_scratchLock);
    for (;;) {
        for (int i = 0; i < MAP_SCRATCH_COUNT; ++i) {
            if (!m_scratchBusy[i]) {
                m_scratchBusy[i] = 1;
                return i;
            }
        }
        // The scan starts over after a wait, since another waiter may already have taken the freed
        // buffer.
        platEventSetWait(&m_scratchEvents, &m_scratchLock);
    }
}

void CMapArchive::ReleaseScratch(int index) {
    if (index < 0 || index >= MAP_SCRATCH_COUNT) return;
    CHostLockGuard guard(m_scratchLock);
    m_scratchBusy[index] = 0;
    platEventSetSignalAll(&m_scratchEvents);
}

// ---- The archive of the program ----------------------------------------------

char theMapArchivePath[MAP_PATH_CAPACITY];
CMapArchive* theMapArchive;
char theMapName[21];
char theMapEdition[21];
MapBounds theMapBounds;
MapPosition theMapStartPos;
MapPosition theMapArchiveOrigin = {120.0, 28.0};

namespace {
// The header field may use all 20 bytes without a terminator, so the copy adds one in byte 21.
void copyHeaderText(char (&to)[21], const char (&from)[20]) {
    std::memcpy(to, from, 20);
    to[20] = 0;
}

double degrees(int32_t units) { return units * 1e-5; }
}  // namespace

// The old archive is deleted first, so a block cache set up with it must not be used any more.
// After a failed open theMapArchive may be non-null, so test IsOpen and not just the pointer.
int mapOpenArchive() {
    delete theMapArchive;
    theMapArchive = new (std::nothrow) CMapArchive;
    int result = theMapArchive ? theMapArchive->Open(theMapArchivePath) : MAP_ERR_NOMEM;
    if (result != 0) {
        // Nothing of a header that was refused or never read is published.
        theMapName[0] = 0;
        theMapEdition[0] = 0;
        theMapBounds = MapBounds{0, 0, 0, 0};
        theMapStartPos = MapPosition{0, 0};
        theMapArchiveOrigin = MapPosition{120.0, 28.0};
        return result;
    }
    const MapArchiveHeader& h = *theMapArchive->Header();
    copyHeaderText(theMapName, h.name);
    copyHeaderText(theMapEdition, h.edition);
    theMapArchiveOrigin = MapPosition{degrees(h.originLon), degrees(h.originLat)};
    theMapBounds = MapBounds{degrees(h.minLon), degrees(h.minLat), degrees(h.maxLon), degrees(h.maxLat)};
    theMapStartPos = MapPosition{degrees(h.startLon), degrees(h.startLat)};
    // Each axis is corrected on its own: with bounds 100 to 120, a start longitude of 0 becomes
    // 110 while a valid latitude is kept.
    if (theMapStartPos.lon < theMapBounds.minLon || theMapStartPos.lon > theMapBounds.maxLon)
        theMapStartPos.lon = (theMapBounds.minLon + theMapBounds.maxLon) * 0.5;
    if (theMapStartPos.lat < theMapBounds.minLat || theMapStartPos.lat > theMapBounds.maxLat)
        theMapStartPos.lat = (theMapBounds.minLat + theMapBounds.maxLat) * 0.5;
    return 0;
}

void mapCloseArchive() {
    // The published texts, bounds and positions keep their values.
    delete theMapArchive;
    theMapArchive = nullptr;
}
