/*
 * Opens a stored track log, checks it, and decodes laps into blocks with their extents and time
 * sums. Open must succeed first: it checks header, trailer and index, and leaves the index in
 * m_buffer, where LapEntry looks up each lap. AppendLap then reads a lap's blocks into m_raw, and
 * the entries of m_blocks point into those bytes. ReadLapBlocks replaces what was loaded, while
 * ReadLap adds to it.
 */
#include "cycling/app/logs/track_log_reader.h"

#include <algorithm>
#include <cstring>

#include "common/platform/geo.h"

namespace {

// The calendar takes years from 1900 and months from 0: March 2024 goes in as 124 and 2. The local
// offset is left in; it cancels out in the difference Open takes.
int64_t groupToUnix(const BlgDateTime& t) {
    GeoCalendar c{};
    c.year = t.year + 100;
    c.month = t.month - 1;
    c.day = t.day;
    c.hour = t.hour;
    c.minute = t.minute;
    c.second = t.second;
    return geoCalendarToUnix(&c);
}

}  // namespace

CTrackLogReader::CTrackLogReader()
    : m_file(PLAT_INVALID_FILE),
      m_version(0),
      m_headerTime{},
      m_firstTime{},
      m_lastTime{},
      m_totals{},
      m_lapCount(0),
      m_entryOffset(0),
      m_dataEnd(0) {}

CTrackLogReader::~CTrackLogReader() {
    FreeBlocks();
    if (m_file != PLAT_INVALID_FILE) hostFileClose(m_file);
}

int32_t CTrackLogReader::Open(int32_t activity, const char16_t* path, int32_t readOnly) {
    if (m_file != PLAT_INVALID_FILE) {
        hostFileClose(m_file);
        m_file = PLAT_INVALID_FILE;
    }
    FreeBlocks();
    // With no laps LapEntry refuses everything, so a failed Open offers no stale laps. A handle
    // that did open stays until the next Open or the destructor.
    m_lapCount = 0;
    m_buffer.assign(BLG_BLOCK_MAX, 0);
    if (!path || !cycOpenLogFile(&m_file, path, false, readOnly != 0)) {
        m_file = PLAT_INVALID_FILE;
        return 0;
    }
    uint8_t* b = m_buffer.data();
    if (!cycSeekTo(&m_file, 0) || !cycReadExact(&m_file, b, BLG_HEADER_SIZE)) return 0;
    if (std::memcmp(b, "KKKK", 4) != 0) return 0;
    const uint8_t version = b[4];
    if (version < BLG_OLDEST_VERSION || version > BLG_VERSION) return 0;
    if (b[5] != activity) return 0;
    if (blgGet32(b + 12) != blgCrc(b, 12)) return 0;
    m_version = version;
    m_headerTime = blgGetTime(b + 6);

    const int64_t trailerAt = cycSeekFromEnd(&m_file, -BLG_TRAILER_SIZE);
    if (trailerAt < BLG_HEADER_SIZE || !cycReadExact(&m_file, b, BLG_TRAILER_SIZE)) return 0;
    BlgTrailer trailer;
    if (!blgUnpackTrailer(b, &trailer)) return 0;
    const uint32_t indexOffset = trailer.indexOffset;
    const int32_t fixed = blgIndexFixedSize(version);
    // The index lies between the header and the trailer.
    if (indexOffset < BLG_HEADER_SIZE || static_cast<int64_t>(indexOffset) + fixed + 4 > trailerAt) return 0;
    if (!cycSeekTo(&m_file, indexOffset) || !cycReadExact(&m_file, b, static_cast<uint32_t>(fixed))) return 0;
    if (b[0] != BLG_INDEX_TAG) return 0;
    const int32_t laps = b[1];
    const int32_t size = blgIndexSize(version, laps);
    // The whole index must fit m_buffer: with 48 fixed bytes, 252 laps take 4084 bytes and pass,
    // while 253 would take 4100.
    if (size > BLG_BLOCK_MAX || static_cast<int64_t>(indexOffset) + size > trailerAt) return 0;
    if (!cycReadExact(&m_file, b + fixed, static_cast<uint32_t>(size - fixed))) return 0;
    if (blgGet32(b + size - 4) != blgCrc(b, size - 4)) return 0;
    m_firstTime = blgGetTime(b + 4);
    m_lastTime = blgGetTime(b + 10);
    blgGetTotals(b + 16, &m_totals, version != 2);
    // Version 2 stores no seconds, so the time from first to last stands in: 08:00:00 to 08:30:15
    // gives 1815. A reversed pair gives 0.
    if (version == 2) {
        const int64_t first = groupToUnix(m_firstTime), last = groupToUnix(m_lastTime);
        m_totals.seconds = first >= 0 && last >= first ? static_cast<uint32_t>(last - first) : 0;
    }
    // Set only after the CRC matched. The index stays in m_buffer from here on, so nothing else
    // may be read into it while laps are looked up.
    m_lapCount = laps;
    m_entryOffset = static_cast<uint32_t>(fixed);
    m_dataEnd = indexOffset;
    return 1;
}

int32_t CTrackLogReader::OpenByDate(int32_t activity, const char16_t* folder, const BlgDateTime& start,
                                    int32_t readOnly) {
    if (!folder) return 0;
    std::u16string path = folder;
    path += u'\\';
    cycAppendLogName(&path, start.year + 2000, start.month, start.day, start.hour, start.minute, start.second,
                     ".blg");
    return Open(activity, path.c_str(), readOnly);
}

bool CTrackLogReader::LapEntry(int32_t lap, LapIndexEntry* entry) const {
    if (lap < 0 || lap >= m_lapCount || m_buffer.empty()) return false;
    const uint8_t* p = m_buffer.data() + m_entryOffset + BLG_INDEX_ENTRY_SIZE * lap;
    entry->lapRecordOffset = blgGet32(p);
    entry->firstBlockOffset = blgGet32(p + 4);
    entry->blockBytes = blgGet32(p + 8);
    entry->blockCount = blgGet32(p + 12);
    return true;
}

void CTrackLogReader::ReadLap(int32_t lap) {
    AppendLap(lap);
    RefreshPoints();
}

// AppendLap records only offsets; this must run after the last append and before any block's
// points are used.
void CTrackLogReader::RefreshPoints() {
    // The raw bytes may have moved while they grew.
    for (BlgBlockInfo& info : m_blocks) info.points = m_raw.data() + info.pointOffset;
}

void CTrackLogReader::AppendLap(int32_t lap) {
    LapIndexEntry entry;
    if (!LapEntry(lap, &entry) || m_file == PLAT_INVALID_FILE) return;
    // A header and CRC without points, 24 bytes. It also caps the block count below: 240 bytes
    // hold at most 10 blocks, so a wrong count cannot cause a huge reserve.
    const uint32_t smallest = static_cast<uint32_t>(blgBlockLength(0, m_version));
    // The entry must describe blocks inside the file before the index.
    if (entry.blockCount == 0 || entry.firstBlockOffset < BLG_HEADER_SIZE ||
        entry.blockBytes < smallest || entry.blockBytes > m_dataEnd ||
        entry.firstBlockOffset > m_dataEnd - entry.blockBytes || entry.blockCount > entry.blockBytes / smallest)
        return;
    // Bytes of laps loaded earlier end here; a failed allocation or read cuts m_raw back to this
    // size and leaves those laps as they were.
    const size_t base = m_raw.size();
    try {
        m_raw.resize(base + entry.blockBytes);
        m_blocks.reserve(m_blocks.size() + entry.blockCount);
    } catch (...) {
        m_raw.resize(base);
        return;
    }
    if (!cycSeekTo(&m_file, entry.firstBlockOffset) || !cycReadExact(&m_file, m_raw.data() + base, entry.blockBytes)) {
        m_raw.resize(base);
        return;
    }
    const int32_t pointSize = blgPointSize(m_version);
    uint32_t at = 0;
    // Stops at the first block that fails a check and keeps those before it: the next block can be
    // found only through this one's length.
    for (uint32_t j = 0; j < entry.blockCount; ++j) {
        const uint32_t left = entry.blockBytes - at;
        if (left < smallest) break;
        const uint8_t* b = m_raw.data() + base + at;
        // The top two bits are 00 in a lap's first block and 01 in later ones, so a lap record
        // (0x80) or index (0xC0) is not taken for a block.
        if ((b[0] & 0xC0) != (j == 0 ? 0 : BLG_LATER_BLOCK)) break;
        // High byte first, unlike the other fields: 0x41 0x2C gives 300 points.
        const uint16_t count = static_cast<uint16_t>(((b[0] & 0x3F) << 8) | b[1]);
        const int32_t body = blgBlockBody(count, m_version);
        // Checked before the CRC, so that the CRC covers only bytes of this lap. Three 5-byte
        // points make 35 bytes with the header, padded to 36, and 40 with the CRC.
        if (static_cast<uint32_t>(body) + 4 > left) break;
        if (blgGet32(b + body) != blgCrc(b, body)) break;
        BlgBlockInfo info{};
        info.pointCount = count;
        info.time = blgGetTime(b + 2);
        info.longitude = static_cast<int32_t>(blgGet32(b + 8));
        info.latitude = static_cast<int32_t>(blgGet32(b + 12));
        info.baroAltitude = static_cast<int16_t>(blgGet16(b + 16));
        info.gpsAltitude = m_version >= 4 ? static_cast<int16_t>(blgGet16(b + 18)) : info.baroAltitude;
        info.pointOffset = static_cast<uint32_t>(base + at + BLG_BLOCK_HEADER_SIZE);
        int32_t lon = info.longitude, lat = info.latitude;
        info.minLongitude = info.maxLongitude = lon;
        info.minLatitude = info.maxLatitude = lat;
        const uint8_t* p = b + BLG_BLOCK_HEADER_SIZE;
        for (uint16_t k = 0; k < count; ++k, p += pointSize) {
            lon = blgStep(lon, p[0]);
            lat = blgStep(lat, p[1]);
            info.minLongitude = std::min(info.minLongitude, lon);
            info.maxLongitude = std::max(info.maxLongitude, lon);
            info.minLatitude = std::min(info.minLatitude, lat);
            info.maxLatitude = std::max(info.maxLatitude, lat);
            info.secondsSum += p[4];
        }
        m_blocks.push_back(info);
        at += static_cast<uint32_t>(body) + 4;
    }
}

// Laps outside the log are skipped: firstLap -1 with lapCount 3 loads laps 0 and 1. The result
// counts blocks, not laps.
int32_t CTrackLogReader::ReadLapBlocks(int32_t firstLap, int32_t lapCount) {
    FreeBlocks();
    for (int32_t i = 0; i < lapCount && firstLap + i < m_lapCount; ++i) {
        if (firstLap + i < 0) continue;
        AppendLap(firstLap + i);
    }
    RefreshPoints();
    return BlockCount();
}

// Clearing alone would keep the capacity. Block and point pointers taken earlier are invalid
// afterwards.
void CTrackLogReader::FreeBlocks() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_raw.clear();
    m_raw.shrink_to_fit();
}
