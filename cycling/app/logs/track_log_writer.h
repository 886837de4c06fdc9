#pragma once
// The writer of one recorded track: filters fixes (validity, auto-pause,
// point interval), keeps the trip and lap totals the trip computer shows and
// writes the track log block by block. Every flush is one write of the block,
// the lap record, the lap index and the trailer, so the file on the card is
// whole after every flush that reached it.

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "cycling/app/logs/blg_format.h"
#include "cycling/app/logs/cyc_log_file.h"

struct TrackSummary {
    double tripDistance;  // m
    uint32_t tripSeconds;
    uint32_t tripSpeedSum;
    uint32_t tripSpeedSamples;
    uint32_t tripMaxSpeed;  // 0.1 km/h
    double tripCalories;    // kcal
    uint32_t tripAscent, tripDescent;
    int32_t lapOpen;
    int32_t lapCount;
    double lapDistance;
    uint32_t lapSeconds;
    uint32_t lapSpeedSum;
    uint32_t lapSpeedSamples;
    uint32_t lapMaxSpeed;
    double lapCalories;
    uint32_t lapAscent, lapDescent;
};

class CTrackLogWriter {
public:
    CTrackLogWriter();
    ~CTrackLogWriter();
    CTrackLogWriter(const CTrackLogWriter&) = delete;
    CTrackLogWriter& operator=(const CTrackLogWriter&) = delete;

    // 1, or 0 when the buffers cannot be made.
    int32_t Init(const char16_t* activityFolder, int32_t activity, int32_t weightKg);
    // A fix in local time: 1 stored, 0 not stored, CYC_LOG_ERROR, CYC_LOG_NO_SPACE.
    int32_t AddFix(const GpsFix& fix, int32_t sumDistance, int32_t hold);
    int32_t NewLap();
    int32_t Close(GpsFix* firstFix);
    int32_t GetSummary(TrackSummary* summary) const;
    int32_t FlushBlock();

    bool AutoPaused() const { return m_autoPaused != 0; }
    bool TrackOpen() const { return m_trackOpen != 0; }
    int32_t LapCount() const { return m_lapCount; }
    // Points of the open track that a finished flush has put on the card.
    uint32_t FlushedPoints() const { return m_flushedPoints; }
    // The path of the track's file (empty before the first fix).
    const std::u16string& FilePath() const { return m_filePath; }
    int32_t Activity() const { return m_activity; }

private:
    struct Totals {
        double distance;
        uint32_t speedSum, speedSamples, maxSpeed;
        double calories;
        uint32_t ascent, descent;
    };

    int32_t WriteHeader();
    int32_t OpenFile();
    int32_t StartBlock(const GpsFix& fix, int64_t now);
    int32_t AppendPoint(const GpsFix& fix, int64_t now);
    void CloseLap();
    // The lap record, and the index followed by the trailer, packed into the
    // flush buffer behind the block so that one write carries them all;
    // each returns the bytes it used.
    int32_t WriteLapRecord(uint8_t* out) const;
    int32_t WriteLapIndex(uint32_t indexOffset, uint8_t* out) const;
    std::u16string MonthFolder() const;

    PlatFile m_file;
    std::u16string m_folder;
    std::u16string m_filePath;
    int32_t m_activity;
    int32_t m_weightKg;
    int32_t m_trackOpen;
    GpsFix m_firstFix;
    uint8_t m_lapCount;
    std::vector<LapIndexEntry> m_laps;
    uint32_t m_tripSeconds;
    Totals m_trip;
    int32_t m_lapOpen;
    GpsFix m_lapFirstFix;
    int32_t m_firstBlockOfLap;
    uint32_t m_lapSeconds;
    Totals m_lap;
    GpsFix m_lastFix;
    int32_t m_prevBaro, m_prevGps;
    GpsFix m_lastRecorded;
    GpsFix m_blockFirstFix;
    uint16_t m_blockPoints;
    int32_t m_runLongitude, m_runLatitude;
    double m_carryLongitude, m_carryLatitude;
    int16_t m_lastBaro, m_lastGps;
    int64_t m_lastPointTime;
    int32_t m_writePos;
    std::vector<uint8_t> m_block;  // BLG_BLOCK_MAX
    // One flush: the finished block, the lap record, the index and the trailer.
    std::vector<uint8_t> m_flush;
    uint32_t m_nextBlockPos;
    uint32_t m_afterLapRecord;
    uint32_t m_flushedPoints;
    int32_t m_autoPaused;
};

// The fix's date and time as a group and as seconds since 1970 (-1 when not a date).
BlgDateTime cycFixDateTime(const GpsFix& fix);
int64_t cycFixUnixTime(const GpsFix& fix);
