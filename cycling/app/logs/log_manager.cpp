/*
 * Keeps one running track writer under a log root and turns stored logs into GPX text. Init must
 * accept a root before Start can make a writer; fixes and laps then go to that writer until Stop
 * closes and releases it. ExportGpx works apart from the writer: it opens the stored log through
 * OpenLog and sends it lap by lap through GpxOut to the destination file. Fixes arrive in UTC,
 * logs hold local time, and the export goes back to UTC.
 */
#include "cycling/app/logs/log_manager.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/platform/geo.h"
#include "host/host_settings.h"

CLogManager* theLogManager = nullptr;

namespace {

constexpr uint32_t kGpxChunk = 65536;

// A time with the full year and signed fields, so that an hour or day can drop below its range
// until the borrow puts it right.
struct Civil {
    int32_t year, month, day, hour, minute, second;
};

Civil civilOf(const BlgDateTime& t) {
    return Civil{t.year + 2000, t.month, t.day, t.hour, t.minute, t.second};
}

// Local time (UTC + 9 h) back to UTC.
Civil localToUtc(const BlgDateTime& t) {
    // Borrows from day, month and year only as far as needed: 2024-03-01 05:00 gives hour -4, so
    // 20:00 on day 0, which becomes 2024-02-29 20:00. The month is stepped back before its length
    // is looked up.
    Civil c = civilOf(t);
    c.hour -= 9;
    if (c.hour < 0) {
        c.hour += 24;
        c.day -= 1;
        if (c.day < 1) {
            c.month -= 1;
            if (c.month < 1) {
                c.month = 12;
                c.year -= 1;
            }
            c.day = geoDaysInMonth(c.year, c.month);
        }
    }
    return c;
}

// Moves a time forward by a point's seconds (0-255).
void addSeconds(Civil* c, int32_t seconds) {
    // At most 255 s come in, so for a normal time one step of day, month and year is enough:
    // 23:58:30 plus 255 s gives second 285, then 23:62:45, then 00:02:45 on the next day.
    c->second += seconds;
    if (c->second >= 60) {
        c->minute += c->second / 60;
        c->second %= 60;
    }
    if (c->minute >= 60) {
        c->hour += c->minute / 60;
        c->minute %= 60;
    }
    if (c->hour >= 24) {
        c->hour -= 24;
        c->day += 1;
    }
    if (c->day > geoDaysInMonth(c->year, c->month)) {
        c->day = 1;
        c->month += 1;
    }
    if (c->month > 12) {
        c->month = 1;
        c->year += 1;
    }
}

// The document, written in chunks; the first failure sticks.
class GpxOut {
public:
    explicit GpxOut(PlatFile file) : m_file(file) { m_text.reserve(kGpxChunk + 512); }
    void Text(const char* s) { m_text += s; }
    void Int(int32_t v) {
        char b[16];
        auto r = std::to_chars(b, b + sizeof b, v);
        m_text.append(b, r.ptr);
    }
    // Six decimals with a point whatever the locale says.
    void Fixed(double v) {
        char b[64];
        auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 6);
        m_text.append(b, r.ptr);
    }
    void Time(const Civil& c) {
        char b[96];  // room for every field at its widest
        std::snprintf(b, sizeof b, "<time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
        m_text += b;
    }
    // Without `force`, text is kept until 65536 bytes have gathered. A failed or short write
    // clears m_ok for good and nothing more is written, so a later success cannot hide a gap in
    // the document.
    void Flush(bool force) {
        if (!m_ok || (!force && m_text.size() < kGpxChunk) || m_text.empty()) return;
        uint32_t done = 0;
        const uint32_t n = static_cast<uint32_t>(m_text.size());
        if (!hostFileWrite(m_file, m_text.data(), n, &done) || done != n) m_ok = false;
        m_text.clear();
    }
    bool Ok() const { return m_ok; }

private:
    PlatFile m_file;
    std::string m_text;
    bool m_ok = true;
};

const char* modeName(int32_t activity) {
    static const char* const kNames[] = {"walking", "running", "biking"};
    return activity >= 0 && activity < 3 ? kNames[activity] : "biking";
}

// Writes one lap as a track with one segment. ReadLapBlocks replaces the blocks the reader held,
// so only one lap is in memory at a time.
void writeLap(GpxOut* out, CTrackLogReader* reader, int32_t activity, int32_t lap) {
    out->Text("<trk>\n<mode>");
    out->Text(modeName(activity));
    out->Text("</mode>\n<name>lap");
    out->Int(lap + 1);
    out->Text("</name>\n<trkseg>\n");
    const int32_t blocks = reader->ReadLapBlocks(lap, 1);
    const bool gpsSteps = reader->Version() >= 4;
    const int32_t pointSize = reader->PointSize();
    for (int32_t b = 0; b < blocks; ++b) {
        const BlgBlockInfo& info = reader->Blocks()[b];
        Civil time = localToUtc(info.time);
        // Each block starts afresh from its header's time, position and altitudes; the steps of
        // its points add up from there and do not carry over into the next block.
        int32_t lon = info.longitude, lat = info.latitude;
        int32_t baro = info.baroAltitude, gps = info.gpsAltitude;
        const uint8_t* p = info.points;
        for (int32_t k = 0; k < info.pointCount; ++k, p += pointSize) {
            lon = blgStep(lon, p[0]);
            lat = blgStep(lat, p[1]);
            baro = blgStep(baro, p[2]);
            // Before version 4 a point has no GPS step, so the barometric altitude stands in; byte
            // 5 would lie beyond the point.
            gps = gpsSteps ? gps + static_cast<int8_t>(p[5]) : baro;
            double wgsLon = 0, wgsLat = 0, height = 0;
            geoTokyoToWgs84(lon * 1e-5, lat * 1e-5, 0.0, &wgsLon, &wgsLat, &height);
            addSeconds(&time, p[4]);
            out->Text("<trkpt lat=\"");
            out->Fixed(wgsLat);
            out->Text("\" lon=\"");
            out->Fixed(wgsLon);
            out->Text("\">\n  <ele>");
            out->Int(baro);
            out->Text("</ele>\n  ");
            out->Time(time);
            out->Text("  <speed>");
            // From km/h to m/s: 36 becomes 10.000000.
            out->Fixed(p[3] * 1000.0 / 3600.0);
            out->Text("</speed>\n  <extensions>\n  <ele src=\"gps\">");
            out->Int(gps);
            out->Text("</ele>\n  <ele src=\"bar\">");
            out->Int(baro);
            out->Text("</ele>\n  </extensions>\n</trkpt>\n");
            out->Flush(false);
        }
    }
    reader->FreeBlocks();
    out->Text("</trkseg>\n</trk>\n");
}

}  // namespace

CLogManager::CLogManager() : m_hasRoot(false) {}

CLogManager::~CLogManager() = default;

int32_t CLogManager::Init(const char16_t* root) {
    if (!root || cycPathIsDirectory(root) != 1) return 0;
    m_root = root;
    m_hasRoot = true;
    return 1;
}

int32_t cycLogFolderPath(const CLogManager* manager, int32_t activity, int32_t year, int32_t month,
                         std::u16string* path) {
    const char16_t* name = cycActivityFolderName(activity);
    if (!name || !manager || !manager->HasRoot()) return 0;
    *path = manager->Root();
    *path += u'\\';
    *path += name;
    if (year != 0) {
        *path += u'\\';
        cycAppendNumber(path, year, 4);
    }
    if (month != 0) {
        *path += u'\\';
        cycAppendNumber(path, month, 2);
    }
    return 1;
}

// A recording still running is closed first, so two writers never run side by side. A missing root
// gives the same result as a full volume.
int32_t CLogManager::Start(int32_t activity, int32_t weightKg) {
    if (m_writer) Stop(nullptr);
    if (!m_hasRoot || !cycHasFreeSpace(m_root.c_str(), CYC_LOG_START_SPACE)) return CYC_LOG_NO_SPACE;
    std::u16string folder;
    if (!cycLogFolderPath(this, activity, 0, 0, &folder)) return CYC_LOG_ERROR;
    if (!cycEnsureFolder(folder.c_str())) return CYC_LOG_ERROR;
    auto writer = std::make_unique<CTrackLogWriter>();
    // A writer whose buffers could not be made never becomes current.
    if (writer->Init(folder.c_str(), activity, weightKg) != 1) return CYC_LOG_ERROR;
    m_writer = std::move(writer);
    return 0;
}

int32_t CLogManager::Stop(BlgDateTime* start) {
    // Zeroed first, so that the early return and a Close result of 0 both leave an all-zero start.
    if (start) std::memset(start, 0, sizeof *start);
    if (!m_writer) return 0;
    GpsFix first{};
    const int32_t result = m_writer->Close(&first);
    if (start && result != 0) *start = cycFixDateTime(first);
    m_writer.reset();
    return result;
}

int32_t CLogManager::AddFix(const GpsFix& fix, int32_t sumDistance, int32_t hold) {
    if (!m_writer) return 0;
    if (!fix.valid || fix.year < 2001 || fix.month < 1 || fix.month > 12 || fix.day < 1 || fix.day > 31) return 0;
    GpsFix local = fix;
    int y = 0, mo = 0, d = 0, h = 0;
    // The shift can change the date: 2024-12-31 18:00 becomes 2025-01-01 03:00. Minutes and
    // seconds stay, and the caller's fix is left in UTC.
    geoAddHours(9, fix.year, fix.month, fix.day, fix.hour, &y, &mo, &d, &h);
    local.year = y;
    local.month = mo;
    local.day = d;
    local.hour = h;
    return m_writer->AddFix(local, sumDistance, hold);
}

int32_t CLogManager::NewLap() { return m_writer ? m_writer->NewLap() : 0; }

// `start` is in local time, since it picks both the month folder and the file name.
std::unique_ptr<CTrackLogReader> CLogManager::OpenLog(int32_t activity, const BlgDateTime& start) {
    std::u16string folder;
    if (!cycLogFolderPath(this, activity, start.year + 2000, start.month, &folder)) return nullptr;
    auto reader = std::make_unique<CTrackLogReader>();
    if (reader->OpenByDate(activity, folder.c_str(), start, 0) != 1) return nullptr;
    return reader;
}

int32_t CLogManager::UsedPercent() const {
    if (!m_hasRoot) return 0;
    uint64_t freeToCaller = 0, total = 0;
    if (!hostDiskFreeSpace(m_root.c_str(), &freeToCaller, &total, nullptr) || total == 0) return 0;
    // Keeps the unsigned subtraction below from wrapping. With 250 of 1000 bytes free the result
    // is 75; fractions are cut.
    if (freeToCaller > total) return 0;
    return static_cast<int32_t>((total - freeToCaller) * 100 / total);
}

int32_t cycGpxFilePath(int32_t activity, const BlgDateTime& start, const char16_t* destination,
                       std::u16string* path, int32_t makeFolders) {
    const char16_t* name = cycActivityFolderName(activity);
    if (!name || !destination) return -1;
    *path = destination;
    // Each level is made before the next is added, so a parent exists when its child is created.
    // Activity 2 started at 2024-05-07 08:09:10 gives destination\bike\2024\05\20240507080910.gpx.
    if (makeFolders) {
        if (!cycEnsureFolder(path->c_str())) return -1;
        *path += u'\\';
        *path += name;
        if (!cycEnsureFolder(path->c_str())) return -1;
        *path += u'\\';
        cycAppendNumber(path, start.year + 2000, 4);
        if (!cycEnsureFolder(path->c_str())) return -1;
        *path += u'\\';
        cycAppendNumber(path, start.month, 2);
        if (!cycEnsureFolder(path->c_str())) return -1;
    }
    *path += u'\\';
    cycAppendLogName(path, start.year + 2000, start.month, start.day, start.hour, start.minute, start.second,
                     ".gpx");
    return 0;
}

int32_t CLogManager::ExportGpx(int32_t activity, const BlgDateTime& start, const char16_t* destination) {
    // The log is opened first, so that one that cannot be opened leaves no folders or file behind.
    std::unique_ptr<CTrackLogReader> reader = OpenLog(activity, start);
    if (!reader) return -1;
    std::u16string path;
    if (cycGpxFilePath(activity, start, destination, &path, 1) != 0) return -1;
    // An earlier export of the same track is overwritten.
    const PlatFile file =
        hostFileOpen(path.c_str(), HOST_GENERIC_WRITE, 0, HOST_CREATE_ALWAYS, HOST_FILE_ATTRIBUTE_NORMAL);
    if (file == PLAT_INVALID_FILE) return -1;
    GpxOut out(file);
    out.Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx\n  version=\"1.0\"\n  creator=\"TREVANO - ");
    out.Text(cycGpxCreatorUrl().c_str());
    out.Text("\"\n  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
             "  xmlns=\"http://www.topografix.com/GPX/1/0\"\n"
             "  xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
             "http://www.topografix.com/GPX/1/0/gpx.xsd\">\n");
    out.Time(localToUtc(reader->StartTime()));
    // A lap without readable blocks gives an empty segment and does not stop the export; a failed
    // write ends the loop before the next lap.
    for (int32_t lap = 0; lap < reader->LapCount() && out.Ok(); ++lap) writeLap(&out, reader.get(), activity, lap);
    out.Text("</gpx>\n");
    out.Flush(true);
    reader.reset();
    const bool flushed = out.Ok() && hostFileFlush(file);
    // The close runs even after a failed write, and its own failure counts too. It comes before
    // the delete so that the handle no longer holds the file.
    const bool closed = hostFileClose(file);
    if (!flushed || !closed) {
        // A cut document would pass for a whole one.
        hostFileDelete(path.c_str());
        return -1;
    }
    return 0;
}
