#pragma once
// Shared pieces of the track-log tests: a device root with a log folder,
// settings for the mode in use, fixes from times and positions, and the
// points of a stored log decoded back to absolute values.

#include <cmath>
#include <memory>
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
