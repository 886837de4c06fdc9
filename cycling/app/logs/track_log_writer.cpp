#include "cycling/app/logs/track_log_writer.h"

#include <cmath>
#include <cstring>

#include "common/platform/geo.h"
#include "cycling/app/records/cyc_settings.h"

namespace {

constexpr int32_t kFlushRoom = BLG_BLOCK_MAX + BLG_LAP_RECORD_SIZE + 48 + BLG_INDEX_ENTRY_SIZE * BLG_MAX_LAPS + 4 +
                               BLG_TRAILER_SIZE;

double distanceMetres(const GpsFix& a, const GpsFix& from) {
    double east = 0, north = 0;
    geoTmOffset(a.longitude, a.latitude, from.longitude, from.latitude, &east, &north);
    return std::sqrt(east * east + north * north);
}

// The settings of the mode in use; without settings every fix counts and
// nothing pauses.
void modeConfig(int32_t activity, RecordConfig* record, PauseLapConfig* pause) {
    std::memset(record, 0, sizeof *record);
    std::memset(pause, 0, sizeof *pause);
    record->intervalKind = CYC_RECORD_BY_TIME;
    if (!theSettings) return;
    int32_t mode = theSettings->activityMode;
    if (mode < 0 || mode >= CYC_ACTIVITY_COUNT) mode = activity;
    *record = theSettings->record[mode];
    *pause = theSettings->pauseLap[mode];
}

}  // namespace

BlgDateTime cycFixDateTime(const GpsFix& fix) {
    BlgDateTime t;
    t.year = static_cast<uint8_t>(fix.year - 2000);
    t.month = static_cast<uint8_t>(fix.month);
    t.day = static_cast<uint8_t>(fix.day);
    t.hour = static_cast<uint8_t>(fix.hour);
    t.minute = static_cast<uint8_t>(fix.minute);
    t.second = static_cast<uint8_t>(fix.second);
    return t;
}

int64_t cycFixUnixTime(const GpsFix& fix) {
    GeoCalendar c{};
    c.second = fix.second;
    c.minute = fix.minute;
    c.hour = fix.hour;
    c.day = fix.day;
    c.month = fix.month - 1;
    c.year = fix.year - 1900;
    return geoCalendarToUnix(&c);
}

CTrackLogWriter::CTrackLogWriter()
    : m_file(PLAT_INVALID_FILE),
      m_activity(0),
      m_weightKg(0),
      m_trackOpen(0),
      m_firstFix{},
      m_lapCount(0),
      m_tripSeconds(0),
      m_trip{},
      m_lapOpen(0),
      m_lapFirstFix{},
      m_firstBlockOfLap(0),
      m_lapSeconds(0),
      m_lap{},
      m_lastFix{},
      m_prevBaro(0),
      m_prevGps(0),
      m_lastRecorded{},
      m_blockFirstFix{},
      m_blockPoints(0),
      m_runLongitude(0),
      m_runLatitude(0),
      m_carryLongitude(0),
      m_carryLatitude(0),
      m_lastBaro(0),
      m_lastGps(0),
      m_lastPointTime(0),
      m_writePos(0),
      m_nextBlockPos(0),
      m_afterLapRecord(0),
      m_flushedPoints(0),
      m_autoPaused(0) {}

CTrackLogWriter::~CTrackLogWriter() {
    Close(nullptr);
    if (m_file != PLAT_INVALID_FILE) hostFileClose(m_file);
}

int32_t CTrackLogWriter::Init(const char16_t* activityFolder, int32_t activity, int32_t weightKg) {
    if (!activityFolder) return 0;
    try {
        m_folder = activityFolder;
        m_block.assign(BLG_BLOCK_MAX, 0);
        m_flush.assign(kFlushRoom, 0);
        m_laps.reserve(BLG_MAX_LAPS);
    } catch (...) {
        m_block.clear();
        m_flush.clear();
        return 0;
    }
    m_activity = activity;
    m_weightKg = weightKg;
    return 1;
}

std::u16string CTrackLogWriter::MonthFolder() const {
    std::u16string path = m_folder;
    path += u'\\';
    cycAppendNumber(&path, m_firstFix.year, 4);
    path += u'\\';
    cycAppendNumber(&path, m_firstFix.month, 2);
    return path;
}

int32_t CTrackLogWriter::AddFix(const GpsFix& fix, int32_t sumDistance, int32_t hold) {
    // A writer whose buffers could not be made writes nothing.
    if (m_block.empty()) return CYC_LOG_ERROR;
    if (!fix.valid) return 0;
    const int64_t now = cycFixUnixTime(fix);
    if (now < 0) return 0;

    const bool lapWasOpen = m_lapOpen != 0;
    if (!m_trackOpen) {
        // The date names the file and fills byte-wide fields.
        if (fix.year < 2000 || fix.year > 2255 || fix.month == 0 || fix.day == 0) return 0;
        m_firstFix = fix;
        // A name already on the card belongs to a stored track: never overwrite it.
        m_filePath = MonthFolder();
        m_filePath += u'\\';
        cycAppendLogName(&m_filePath, fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second, ".blg");
        if (cycPathIsDirectory(m_filePath.c_str()) != 0) {
            m_filePath.clear();
            return 0;
        }
        m_lastFix = fix;
        m_tripSeconds = hold ? 0 : 1;
        m_trip = Totals{};
        m_prevBaro = fix.baro.altitude;
        m_prevGps = static_cast<int32_t>(fix.altitude);
    }
    if (!m_lapOpen) {
        if (m_lapCount >= BLG_MAX_LAPS) return 0;
        m_lapFirstFix = fix;
        ++m_lapCount;
        m_laps.push_back(LapIndexEntry{});
        m_firstBlockOfLap = 1;
        m_lapSeconds = hold ? 0 : 1;
        m_lap = Totals{};
    }

    const double d = distanceMetres(fix, m_lastFix);
    const uint32_t v = fix.speed > 0 ? static_cast<uint32_t>(fix.speed / 100) : 0;

    RecordConfig record;
    PauseLapConfig pause;
    modeConfig(m_activity, &record, &pause);
    if (lapWasOpen) {
        bool paused = false;
        if (pause.autoPause == CYC_PAUSE_NOT_MOVING)
            paused = d < 0.5 || v <= 5;
        else if (pause.autoPause == CYC_PAUSE_BELOW_SPEED)
            paused = v <= pause.pauseSpeed;
        if (paused) {
            m_lastFix = fix;
            m_autoPaused = 1;
            return 0;
        }
    }
    m_autoPaused = 0;

    if (!hold) {
        ++m_lapSeconds;
        ++m_tripSeconds;
        if (sumDistance) {
            m_trip.distance += d;
            m_lap.distance += d;
        }
        m_trip.speedSum += v;
        m_lap.speedSum += v;
        ++m_trip.speedSamples;
        ++m_lap.speedSamples;
        if (m_trip.maxSpeed < v) m_trip.maxSpeed = v;
        if (m_lap.maxSpeed < v) m_lap.maxSpeed = v;
        const double rate = platCalorieRate(m_activity, m_weightKg, static_cast<float>(fix.speed * 0.001));
        m_trip.calories += rate;
        m_lap.calories += rate;
    }
    const int32_t delta = fix.baro.altitude - m_prevBaro;
    if (delta > 2 || delta < -2) {
        if (!hold) {
            if (delta > 0) {
                m_trip.ascent += static_cast<uint32_t>(delta);
                m_lap.ascent += static_cast<uint32_t>(delta);
            } else {
                m_trip.descent += static_cast<uint32_t>(-delta);
                m_lap.descent += static_cast<uint32_t>(-delta);
            }
        }
        m_prevBaro = fix.baro.altitude;
        m_prevGps = static_cast<int32_t>(fix.altitude);
    }
    m_lastFix = fix;

    if (lapWasOpen) {
        if (record.intervalKind == CYC_RECORD_BY_DISTANCE) {
            if (distanceMetres(fix, m_lastRecorded) < record.intervalMetres) return 0;
        } else {
            const bool due = m_lastPointTime >= now || m_lastPointTime + record.intervalSeconds <= now;
            if (!due) return 0;
        }
    }
    m_lastRecorded = fix;
    m_trackOpen = 1;
    m_lapOpen = 1;

    // A full block whose flush failed goes out before anything is added to it.
    if (m_writePos > 0 && m_writePos + BLG_BLOCK_RESERVE > BLG_BLOCK_MAX) {
        if (FlushBlock() < 0) return CYC_LOG_ERROR;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_writePos == 0) {
            const int32_t started = StartBlock(fix, now);
            if (started < 0) return started;
        }
        const int32_t appended = AppendPoint(fix, now);
        if (appended != 0) return appended;
        if (FlushBlock() < 0) return CYC_LOG_ERROR;
    }
    return CYC_LOG_ERROR;  // a fresh block always takes its first point
}

int32_t CTrackLogWriter::StartBlock(const GpsFix& fix, int64_t now) {
    if (!cycHasFreeSpace(m_folder.c_str(), CYC_LOG_BLOCK_SPACE)) return CYC_LOG_NO_SPACE;
    m_blockFirstFix = fix;
    m_runLongitude = static_cast<int32_t>(fix.longitude * 100000.0);
    m_runLatitude = static_cast<int32_t>(fix.latitude * 100000.0);
    m_lastBaro = static_cast<int16_t>(fix.baro.altitude);
    m_lastGps = static_cast<int16_t>(static_cast<int32_t>(fix.altitude));
    m_carryLongitude = m_carryLatitude = 0;
    m_blockPoints = 0;
    m_lastPointTime = now;
    BlgBlockHeader header{};
    header.time = cycFixDateTime(fix);
    header.longitude = m_runLongitude;
    header.latitude = m_runLatitude;
    header.baroAltitude = m_lastBaro;
    header.gpsAltitude = m_lastGps;
    blgPackBlockStart(header, m_block.data());
    m_writePos = BLG_BLOCK_HEADER_SIZE;
    return 1;
}

// 1 stored (and flushed when the block filled), 0 the fix does not fit this
// block, CYC_LOG_ERROR when the flush of the full block failed.
int32_t CTrackLogWriter::AppendPoint(const GpsFix& fix, int64_t now) {
    const double dx = fix.longitude * 100000.0 - m_runLongitude + m_carryLongitude;
    const double dy = fix.latitude * 100000.0 - m_runLatitude + m_carryLatitude;
    const double tx = std::trunc(dx), ty = std::trunc(dy);
    const int16_t db = static_cast<int16_t>(fix.baro.altitude - m_lastBaro);
    const int16_t dg = static_cast<int16_t>(static_cast<int32_t>(fix.altitude) - m_lastGps);
    const bool fits = tx >= -128 && tx <= 127 && ty >= -128 && ty <= 127 && db >= -128 && db <= 127 &&
                      dg >= -128 && dg <= 127 && now >= m_lastPointTime && now <= m_lastPointTime + 255 &&
                      m_blockPoints < BLG_MAX_POINTS;
    if (!fits) return 0;
    BlgPoint point;
    point.dLongitude = static_cast<int8_t>(tx);
    point.dLatitude = static_cast<int8_t>(ty);
    point.dBaro = static_cast<int8_t>(db);
    point.speedKmh = static_cast<uint8_t>(fix.speed > 0 ? fix.speed / 1000 : 0);
    point.seconds = static_cast<uint8_t>(now - m_lastPointTime);
    point.dGps = static_cast<int8_t>(dg);
    blgPackPoint(point, BLG_VERSION, m_block.data() + m_writePos);
    m_writePos += blgPointSize(BLG_VERSION);
    ++m_blockPoints;
    m_runLongitude += point.dLongitude;
    m_runLatitude += point.dLatitude;
    m_carryLongitude = dx - tx;
    m_carryLatitude = dy - ty;
    m_lastBaro = static_cast<int16_t>(fix.baro.altitude);
    m_lastGps = static_cast<int16_t>(static_cast<int32_t>(fix.altitude));
    m_lastPointTime = now;
    if (m_writePos + BLG_BLOCK_RESERVE > BLG_BLOCK_MAX) {
        if (FlushBlock() < 0) return CYC_LOG_ERROR;
    }
    return 1;
}

int32_t CTrackLogWriter::OpenFile() {
    if (cycPathIsDirectory(m_folder.c_str()) != 1) return CYC_LOG_ERROR;
    std::u16string path = m_folder;
    path += u'\\';
    cycAppendNumber(&path, m_firstFix.year, 4);
    if (!cycEnsureFolder(path.c_str())) return CYC_LOG_ERROR;
    path += u'\\';
    cycAppendNumber(&path, m_firstFix.month, 2);
    if (!cycEnsureFolder(path.c_str())) return CYC_LOG_ERROR;
    if (!cycOpenLogFile(&m_file, m_filePath.c_str(), true, false)) {
        m_file = PLAT_INVALID_FILE;
        return CYC_LOG_ERROR;
    }
    if (WriteHeader() != 1) {
        // A file without its header would block the name for every retry.
        hostFileClose(m_file);
        m_file = PLAT_INVALID_FILE;
        hostFileDelete(m_filePath.c_str());
        return CYC_LOG_ERROR;
    }
    return 1;
}

int32_t CTrackLogWriter::WriteHeader() {
    BlgHeader header;
    header.version = BLG_VERSION;
    header.activity = static_cast<uint8_t>(m_activity);
    header.start = cycFixDateTime(m_firstFix);
    uint8_t bytes[BLG_HEADER_SIZE];
    blgPackHeader(header, bytes);
    if (!cycSeekTo(&m_file, 0) || !cycWriteFlush(&m_file, bytes, BLG_HEADER_SIZE)) return CYC_LOG_ERROR;
    m_nextBlockPos = BLG_HEADER_SIZE;
    m_afterLapRecord = BLG_HEADER_SIZE;
    return 1;
}

namespace {
BlgTotals storedTotals(double distance, uint32_t seconds, uint32_t speedSum, uint32_t samples, uint32_t maxSpeed,
                       double calories, uint32_t ascent, uint32_t descent) {
    return BlgTotals{static_cast<uint32_t>(distance), seconds, speedSum, samples, maxSpeed,
                     static_cast<uint32_t>(calories), ascent, descent};
}
}  // namespace

int32_t CTrackLogWriter::WriteLapRecord(uint8_t* out) const {
    LapRecord record;
    record.first = cycFixDateTime(m_lapFirstFix);
    record.last = cycFixDateTime(m_lastFix);
    record.totals = storedTotals(m_lap.distance, m_lapSeconds, m_lap.speedSum, m_lap.speedSamples, m_lap.maxSpeed,
                                 m_lap.calories, m_lap.ascent, m_lap.descent);
    blgPackLapRecord(record, out);
    return BLG_LAP_RECORD_SIZE;
}

int32_t CTrackLogWriter::WriteLapIndex(uint32_t indexOffset, uint8_t* out) const {
    LapIndex index;
    index.lapCount = m_lapCount;
    index.first = cycFixDateTime(m_firstFix);
    index.last = cycFixDateTime(m_lastFix);
    index.totals = storedTotals(m_trip.distance, m_tripSeconds, m_trip.speedSum, m_trip.speedSamples,
                                m_trip.maxSpeed, m_trip.calories, m_trip.ascent, m_trip.descent);
    const int32_t n = blgPackLapIndex(BLG_VERSION, index, m_laps.data(), out);
    blgPackTrailer(BlgTrailer{indexOffset}, out + n);
    return n + BLG_TRAILER_SIZE;
}

int32_t CTrackLogWriter::FlushBlock() {
    if (m_writePos == 0 || m_laps.empty()) return 0;
    if (m_file == PLAT_INVALID_FILE && OpenFile() != 1) return CYC_LOG_ERROR;

    // Everything after the previous block goes out in one write, so a cut
    // leaves either the old trailer or the new one. The block buffer and the
    // lap entry change only once the write succeeded.
    uint8_t* out = m_flush.data();
    std::memcpy(out, m_block.data(), static_cast<size_t>(m_writePos));
    const int32_t blockLength = blgFinishBlock(out, m_writePos, m_blockPoints, m_firstBlockOfLap == 0);
    LapIndexEntry& entry = m_laps.back();
    const LapIndexEntry before = entry;
    if (entry.firstBlockOffset == 0) entry.firstBlockOffset = m_nextBlockPos;
    entry.blockBytes += static_cast<uint32_t>(blockLength);
    entry.blockCount += 1;
    entry.lapRecordOffset = m_nextBlockPos + static_cast<uint32_t>(blockLength);
    int32_t n = blockLength;
    n += WriteLapRecord(out + n);
    const uint32_t indexOffset = entry.lapRecordOffset + BLG_LAP_RECORD_SIZE;
    n += WriteLapIndex(indexOffset, out + n);
    if (!cycSeekTo(&m_file, m_nextBlockPos) || !cycWriteFlush(&m_file, out, static_cast<uint32_t>(n))) {
        entry = before;
        return CYC_LOG_ERROR;
    }
    m_nextBlockPos += static_cast<uint32_t>(blockLength);
    m_flushedPoints += m_blockPoints;
    m_afterLapRecord = indexOffset;
    m_firstBlockOfLap = 0;
    m_writePos = 0;
    m_blockPoints = 0;
    return 1;
}

void CTrackLogWriter::CloseLap() {
    m_lapOpen = 0;
    m_lapSeconds = 1;
    m_lap = Totals{};
}

int32_t CTrackLogWriter::NewLap() {
    if (!m_lapOpen || m_lapCount >= BLG_MAX_LAPS) return 0;
    if (FlushBlock() < 0) return CYC_LOG_ERROR;
    m_nextBlockPos = m_afterLapRecord;
    CloseLap();
    if (!cycHasFreeSpace(m_folder.c_str(), CYC_LOG_BLOCK_SPACE)) return CYC_LOG_NO_SPACE;
    return 1;
}

int32_t CTrackLogWriter::Close(GpsFix* firstFix) {
    if (!m_trackOpen) return 0;
    if (firstFix) *firstFix = m_firstFix;
    if (m_lapOpen) {
        if (FlushBlock() < 0) return CYC_LOG_ERROR;
        CloseLap();
    }
    m_trackOpen = 0;
    m_lapCount = 0;
    m_laps.clear();
    m_tripSeconds = 0;
    m_trip = Totals{};
    m_writePos = 0;
    m_blockPoints = 0;
    m_nextBlockPos = m_afterLapRecord = 0;
    m_flushedPoints = 0;
    m_autoPaused = 0;
    m_filePath.clear();
    if (m_file == PLAT_INVALID_FILE) return CYC_LOG_ERROR;
    const bool closed = hostFileClose(m_file);
    m_file = PLAT_INVALID_FILE;
    return closed ? 1 : CYC_LOG_ERROR;
}

int32_t CTrackLogWriter::GetSummary(TrackSummary* summary) const {
    if (!m_trackOpen || !summary) return 0;
    summary->tripDistance = m_trip.distance;
    summary->tripSeconds = m_tripSeconds;
    summary->tripSpeedSum = m_trip.speedSum;
    summary->tripSpeedSamples = m_trip.speedSamples;
    summary->tripMaxSpeed = m_trip.maxSpeed;
    summary->tripCalories = m_trip.calories;
    summary->tripAscent = m_trip.ascent;
    summary->tripDescent = m_trip.descent;
    summary->lapOpen = m_lapOpen;
    summary->lapCount = m_lapCount;
    if (m_lapOpen && m_lapCount != 0) {
        summary->lapDistance = m_lap.distance;
        summary->lapSeconds = m_lapSeconds;
        summary->lapSpeedSum = m_lap.speedSum;
        summary->lapSpeedSamples = m_lap.speedSamples;
        summary->lapMaxSpeed = m_lap.maxSpeed;
        summary->lapCalories = m_lap.calories;
        summary->lapAscent = m_lap.ascent;
        summary->lapDescent = m_lap.descent;
    }
    return 1;
}
