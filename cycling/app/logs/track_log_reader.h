#pragma once
// The reader of one stored track log (versions 2 to 4).
//
// Open checks the header, the trailer and the lap index; ReadLapBlocks then
// decodes the blocks of chosen laps into BlgBlockInfo records, which stay
// valid until the next ReadLapBlocks, FreeBlocks or the reader's end. A
// block's points are `Version()`-sized records (6 bytes from version 4 on,
// else 5) starting at `points`, each beginning with a signed 8-bit longitude
// and latitude step in 1e-5 degree; the first point repeats the block's
// start. A damaged block ends its lap's decoding; the blocks before it stay.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cycling/app/logs/blg_format.h"
#include "cycling/app/logs/cyc_log_file.h"

struct BlgBlockInfo {
    uint16_t pointCount;
    BlgDateTime time;
    int32_t longitude, latitude;      // start, 1e-5 degree
    int16_t baroAltitude;             // m
    int16_t gpsAltitude;              // m; the barometric value before version 4
    uint32_t pointOffset;             // of the first point in the raw bytes
    const uint8_t* points;            // set by ReadLapBlocks
    int32_t minLongitude, minLatitude, maxLongitude, maxLatitude;  // start and every point
    uint32_t secondsSum;
};

class CTrackLogReader {
public:
    CTrackLogReader();
    ~CTrackLogReader();
    CTrackLogReader(const CTrackLogReader&) = delete;
    CTrackLogReader& operator=(const CTrackLogReader&) = delete;

    // 1 when the file is a valid track log of the activity.
    int32_t Open(int32_t activity, const char16_t* path, int32_t readOnly);
    int32_t OpenByDate(int32_t activity, const char16_t* folder, const BlgDateTime& start, int32_t readOnly);
    // Replaces earlier results by the blocks of laps first..first+count-1;
    // returns the number of blocks.
    int32_t ReadLapBlocks(int32_t firstLap, int32_t lapCount);
    // Appends the blocks of one lap (from 0; a lap beyond the count adds nothing).
    void ReadLap(int32_t lap);
    void FreeBlocks();

    uint8_t Version() const { return m_version; }
    int32_t PointSize() const { return blgPointSize(m_version); }
    const BlgDateTime& StartTime() const { return m_headerTime; }
    const BlgDateTime& FirstTime() const { return m_firstTime; }
    const BlgDateTime& LastTime() const { return m_lastTime; }
    const BlgTotals& Totals() const { return m_totals; }
    int32_t LapCount() const { return m_lapCount; }
    int32_t BlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
    const BlgBlockInfo* Blocks() const { return m_blocks.data(); }
    // The entry of a lap, read from the index kept at Open; false beyond the count.
    bool LapEntry(int32_t lap, LapIndexEntry* entry) const;

private:
    void AppendLap(int32_t lap);
    // Points every block at its bytes again, after the raw bytes grew.
    void RefreshPoints();

    PlatFile m_file;
    uint8_t m_version;
    BlgDateTime m_headerTime;
    BlgDateTime m_firstTime, m_lastTime;
    BlgTotals m_totals;
    int32_t m_lapCount;
    uint32_t m_entryOffset;  // in m_buffer
    uint32_t m_dataEnd;      // where the blocks must end: the index's offset
    std::vector<uint8_t> m_buffer;  // BLG_BLOCK_MAX: the whole index
    std::vector<BlgBlockInfo> m_blocks;
    std::vector<uint8_t> m_raw;
};
