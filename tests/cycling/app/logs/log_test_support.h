#pragma once
// Shared pieces of the track-log tests: a device root with a log folder,
// settings for the mode in use, fixes from times and positions, the points
// of a stored log decoded back to absolute values, and a GPX document's
// track points as a separate GPX reader sees them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_settings.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "tests/support/test_support.h"

// Seconds since 1970 of a civil time.
inline int64_t logUnix(int year, int month, int day, int hour, int minute, int second) {
    HostSystemTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(day);
    t.hour = static_cast<uint16_t>(hour);
    t.minute = static_cast<uint16_t>(minute);
    t.second = static_cast<uint16_t>(second);
    int64_t ms = 0;
    hostCivilToUnixMs(t, &ms);
    return ms / 1000;
}

inline GpsFix logFix(int64_t time, double longitude, double latitude, int32_t baro = 100, double altitude = 50.0,
                     int32_t speedMph = 20000) {
    GpsFix fix{};
    HostSystemTime t{};
    hostUnixMsToCivil(time * 1000, &t);
    fix.valid = 1;
    fix.year = t.year;
    fix.month = t.month;
    fix.day = t.day;
    fix.hour = t.hour;
    fix.minute = t.minute;
    fix.second = t.second;
    fix.longitude = longitude;
    fix.latitude = latitude;
    fix.baro.altitude = baro;
    fix.altitude = altitude;
    fix.speed = speedMph;
    return fix;
}

struct DecodedPoint {
    int32_t longitude, latitude, baro, gps, speedKmh;
    int64_t time;  // local seconds since 1970
    int lap, block;
};

// Every point of every lap, absolute.
inline std::vector<DecodedPoint> logDecode(CTrackLogReader* reader) {
    std::vector<DecodedPoint> points;
    for (int lap = 0; lap < reader->LapCount(); ++lap) {
        const int n = reader->ReadLapBlocks(lap, 1);
        for (int b = 0; b < n; ++b) {
            const BlgBlockInfo& info = reader->Blocks()[b];
            int64_t time = logUnix(info.time.year + 2000, info.time.month, info.time.day, info.time.hour,
                                   info.time.minute, info.time.second);
            int32_t lon = info.longitude, lat = info.latitude, baro = info.baroAltitude, gps = info.gpsAltitude;
            const uint8_t* p = info.points;
            for (int k = 0; k < info.pointCount; ++k, p += reader->PointSize()) {
                lon += static_cast<int8_t>(p[0]);
                lat += static_cast<int8_t>(p[1]);
                baro += static_cast<int8_t>(p[2]);
                gps = reader->Version() >= 4 ? gps + static_cast<int8_t>(p[5]) : baro;
                time += p[4];
                points.push_back({lon, lat, baro, gps, p[3], time, lap, b});
            }
        }
    }
    reader->FreeBlocks();
    return points;
}

// A device root with "\sd card\log", settings for the tests' mode and a
// manager over the log folder.
class LogTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        hostSetFreeSpaceOverride(-1);
        hostSetFailingFolder(nullptr);
        m_settings.SetDefaults();
        m_settings.activityMode = CYC_ACTIVITY_BIKE;
        for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
            m_settings.record[m] = RecordConfig{CYC_RECORD_BY_TIME, 1, 0};
            m_settings.pauseLap[m].autoPause = CYC_PAUSE_OFF;
        }
        m_saved = theSettings;
        theSettings = &m_settings;
        m_root.writeFile("sd card/log/.keep", "");
        ASSERT_EQ(m_manager.Init(u"\\sd card\\log"), 1);
    }
    void TearDown() override {
        m_manager.Stop(nullptr);
        theSettings = m_saved;
        hostSetFreeSpaceOverride(-1);
        hostSetFailingFolder(nullptr);
    }
    std::unique_ptr<CTrackLogReader> openLog(const GpsFix& localFirst, int activity = CYC_ACTIVITY_BIKE) {
        return m_manager.OpenLog(activity, cycFixDateTime(localFirst));
    }

    TempDeviceRoot m_root;
    CSettings m_settings;
    CSettings* m_saved = nullptr;
    CLogManager m_manager;
};

// A shell command's standard output; *status is what pclose gave.
inline std::string logRunCommand(const std::string& command, int* status) {
    std::string out;
    *status = -1;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    *status = pclose(p);
    return out;
}

struct BabelPoint {
    double latitude, longitude;
    std::string when;  // "YYYY/MM/DD hh:mm:ss" UTC, empty when the reader gave no time
};

// The track points of a GPX file in document order, read by gpsbabel; false
// (with its output in *error) when it failed or gave no position columns.
inline bool logGpsbabelTrack(const std::string& gpxFile, std::vector<BabelPoint>* points, std::string* error) {
    int status = -1;
    const std::string csv = logRunCommand("gpsbabel -t -i gpx -f '" + gpxFile + "' -o unicsv -F - 2>&1", &status);
    *error = csv;
    if (status != 0) return false;
    auto split = [](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string c;
        while (std::getline(s, c, ',')) fields.push_back(c);
        return fields;
    };
    // A header line names the columns (gpsbabel picks their order).
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    const std::vector<std::string> columns = split(line);
    auto column = [&](const char* name) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].find(name) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    const int lat = column("Latitude"), lon = column("Longitude"), date = column("Date"), time = column("Time");
    if (lat < 0 || lon < 0) return false;
    points->clear();
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = split(line);
        if (static_cast<int>(f.size()) <= std::max(lat, lon)) continue;
        BabelPoint p{std::atof(f[static_cast<size_t>(lat)].c_str()), std::atof(f[static_cast<size_t>(lon)].c_str()), {}};
        if (date >= 0 && time >= 0 && static_cast<int>(f.size()) > std::max(date, time))
            p.when = f[static_cast<size_t>(date)] + " " + f[static_cast<size_t>(time)];
        points->push_back(p);
    }
    error->clear();
    return true;
}
