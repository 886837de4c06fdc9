// Recordings of real receivers replayed through the whole reader: the
// capture backend of the serial port at the line's pace, the reader thread,
// the input loop and the wait for fixes; the fixes compared with what the
// reference decoder made of the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/platform/geo.h"
#include "common/platform/gps_protocol.h"
#include "tests/common/platform/gps_test_support.h"

namespace {

struct Received {
    uint32_t sequence;
    GpsFix fix;
};

// Replays the recording through a receiver and collects every fix it stores,
// until `expected` fixes have come or the line has been silent a while.
std::vector<Received> replay(const char* name, uint32_t expected, uint32_t* lastSequence) {
    hostSetSetting("SERIAL_COM7", ("capture:" + capturePath(name)).c_str());
    GpsFixHandshake::produced = GpsFixHandshake::consumed = 0;
    auto receiver = std::make_unique<CGpsReceiver>();
    // Until its reader runs, a receiver answers waits as a stopped one does.
    for (int i = 0; i < 5000 && !receiver->IsRunning(); ++i) hostSleep(1);
    std::vector<Received> out;
    uint32_t sequence = 0;
    GpsFix fix;
    while (sequence < expected && receiver->WaitNextFixTimeout(0, &fix, &sequence, 5000) == 1) {
        out.push_back({sequence, fix});
        GpsFixHandshake::took(sequence);
    }
    *lastSequence = sequence;
    return out;
}

// What the reference says about each RMC sentence of a recording: the
// satellites of the GGA sentence before it, and its fixes by time.
struct NmeaReference {
    std::vector<int> usedBeforeRmc;  // per RMC sentence, -1 when no GGA came yet
    std::map<std::string, const RefEntry*> positionByTime;
    // The report the reference made right after an RMC sentence: the one
    // that carries that sentence's speed and course (its other reports
    // between sentences estimate them from positions).
    std::map<std::string, const RefEntry*> afterRmcByTime;
    std::vector<RefEntry> entries;
};

NmeaReference nmeaReference(const char* name) {
    NmeaReference r;
    r.entries = readReference(capturePath((std::string(name) + ".chk").c_str()));
    int lastUsed = -1;
    bool afterGga = false, afterRmc = false;
    for (const RefEntry& e : r.entries) {
        if (e.isSentence) {
            afterGga = e.text.rfind("$GPGGA", 0) == 0;
            afterRmc = e.text.rfind("$GPRMC", 0) == 0;
            if (afterRmc) r.usedBeforeRmc.push_back(lastUsed);
            continue;
        }
        if (afterRmc && e.cls == "TPV" && e.hasPosition && e.time.size() >= 19) {
            r.afterRmcByTime[e.time.substr(0, 19)] = &e;
            afterRmc = false;
        }
        if (afterGga && e.cls == "SKY" && e.hasUsed) {
            lastUsed = e.used;
            afterGga = false;
        }
        if (e.cls == "TPV" && e.hasPosition && e.time.size() >= 19) {
            std::string second = e.time.substr(0, 19);
            if (!r.positionByTime.count(second)) r.positionByTime[second] = &e;
        }
    }
    return r;
}

struct Differences {
    double position = 0;  // degrees
    double speed = 0;     // metres per hour
    double course = 0;    // degrees
    int compared = 0;
};

// What each recording holds: RMC sentences with a position, the reference's
// fixes, and the fixes both have. The reference reports once per cycle of
// sentences, so at the end of a stretch of the recording it drops a lone
// RMC (or reports a GGA time that has no RMC).
struct Recording {
    const char* name;
    int ourValid, referenceFixes, common;
};

class NmeaCaptureTest : public ::testing::TestWithParam<Recording> {
protected:
    void SetUp() override { theGpsHooks.readCompass = GpsFixHandshake::beforeStore; }
    GpsGlobalsGuard m_guard{40.0};
};

}  // namespace

TEST_P(NmeaCaptureTest, FixesMatchTheReferenceDecoder) {
    const Recording rec = GetParam();
    const char* name = rec.name;
    NmeaReference ref = nmeaReference(name);
    const auto expected = static_cast<uint32_t>(ref.usedBeforeRmc.size());
    ASSERT_GT(expected, 0u);

    for (int tokyo = 0; tokyo < 2; ++tokyo) {
        theGpsConfig.tokyoDatum = tokyo;
        uint32_t last = 0;
        std::vector<Received> fixes = replay(name, expected, &last);
        // Every RMC sentence became a fix, in order.
        EXPECT_EQ(last, expected) << name;
        Differences d;
        int valid = 0;
        for (const Received& r : fixes) {
            ASSERT_GE(r.sequence, 1u);
            ASSERT_LE(r.sequence, expected);
            GpsFix f = r.fix;
            int used = ref.usedBeforeRmc[r.sequence - 1];
            if (used >= 0) {
                EXPECT_EQ(f.satellitesUsed, used) << name << " fix " << r.sequence;
            }
            if (!f.valid) continue;
            ++valid;
            auto it = ref.positionByTime.find(fixTime(f));
            if (it == ref.positionByTime.end()) continue;
            const RefEntry& e = *it->second;
            if (tokyo) geoTokyoToWgs84(f.longitude, f.latitude, f.height, &f.longitude, &f.latitude, &f.height);
            d.position = std::max({d.position, std::fabs(f.latitude - e.lat), std::fabs(f.longitude - e.lon)});
            ++d.compared;
            auto rmc = ref.afterRmcByTime.find(fixTime(f));
            if (rmc == ref.afterRmcByTime.end()) continue;
            const RefEntry& m = *rmc->second;
            if (m.hasSpeed) d.speed = std::max(d.speed, std::fabs(f.speed - m.speed * 3600.0));
            if (m.hasTrack) d.course = std::max(d.course, std::fabs(f.course - std::trunc(m.track)));
        }
        EXPECT_EQ(fixes.size(), expected) << name;
        EXPECT_EQ(valid, rec.ourValid) << name;
        EXPECT_EQ(static_cast<int>(ref.positionByTime.size()), rec.referenceFixes) << name;
        EXPECT_EQ(d.compared, rec.common) << name;
        EXPECT_LT(d.position, tokyo ? 1e-8 : 1e-9) << name;
        EXPECT_LE(d.speed, 3.0) << name;  // truncated to m/h here, rounded to mm/s there
        EXPECT_EQ(d.course, 0.0) << name;
        std::printf("[capture] %s%s: %u fixes, %d with position (reference %zu, %d in common), "
                    "max |dlat|,|dlon| %.1e deg, max |dspeed| %.2f m/h, max |dcourse| %.0f deg\n",
                    name, tokyo ? " (Tokyo datum, converted back)" : "", last, valid, ref.positionByTime.size(),
                    d.compared, d.position, d.speed, d.course);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, NmeaCaptureTest,
                         ::testing::Values(Recording{"gpslim236.log", 20, 20, 20}, Recording{"mtk-3301.log", 4, 3, 3},
                                           Recording{"blumax-gps009.log", 4, 3, 3},
                                           Recording{"ublox-lea-5h.log", 19, 19, 18}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             n = n.substr(0, n.find('.'));
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

// A recording of ten fix cycles replays in ten seconds of device time: the
// fixes come as far apart on the device clock as their receiver's times.
TEST(CapturePace, TenFixCyclesTakeTenSecondsOfDeviceTime) {
    GpsGlobalsGuard guard(10.0);
    const std::string dir = makeTempDir("pace");
    auto sentence = [](const std::string& body) {
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", gpsNmeaChecksum(("$" + body).c_str(), static_cast<int>(body.size() + 1)));
        return "$" + body + tail;
    };
    std::string capture;
    for (int k = 0; k < 10; ++k) {
        char time[16];
        std::snprintf(time, sizeof time, "0859%02d.00", 50 + k);
        capture += sentence(std::string("GPGGA,") + time + ",3518.2410,N,13559.8272,E,1,08,1.0,50.0,M,36.0,M,,") +
                   sentence(std::string("GPRMC,") + time + ",A,3518.2410,N,13559.8272,E,13.50,106,170524,,,A") +
                   sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") +
                   sentence("GPGSV,1,1,04,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45");
    }
    std::ofstream(dir + "/ten.nmea", std::ios::binary) << capture;
    hostSetSetting("SERIAL_COM7", ("capture:" + dir + "/ten.nmea").c_str());
    auto receiver = std::make_unique<CGpsReceiver>();
    for (int i = 0; i < 5000 && !receiver->IsRunning(); ++i) hostSleep(1);
    std::vector<std::pair<int, uint32_t>> seen;  // receiver's second, device tick
    uint32_t sequence = 0;
    GpsFix fix;
    while (seen.size() < 10 && receiver->WaitNextFixTimeout(0, &fix, &sequence, 3000) == 1)
        seen.emplace_back(fix.minute * 60 + fix.second, hostTickCount());
    receiver.reset();
    removeTree(dir);
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.back().first - seen.front().first, 9);
    // Nine seconds between the first fix and the last, each a second after
    // the one before, give or take the threads' scheduling.
    EXPECT_NEAR(static_cast<double>(seen.back().second - seen.front().second), 9000.0, 600.0);
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_NEAR(static_cast<double>(seen[k].second - seen[k - 1].second), 1000.0, 400.0) << "fix " << k;
}

TEST(SirfCapture, ReplayThroughTheSirfLoop) {
    GpsGlobalsGuard guard(100.0);
    theGpsConfig.protocol = GPS_PROTO_SIRF;
    theGpsConfig.baudRate = 115200;
    uint32_t last = 0;
    std::vector<Received> fixes = replay("sirf2.log", 775, &last);
    EXPECT_EQ(last, 775u);
    ASSERT_FALSE(fixes.empty());
    const GpsFix& f = fixes.back().fix;
    EXPECT_EQ(f.valid, 1);
    EXPECT_EQ(fixTime(f), "2021-12-09T20:47:50");
    EXPECT_NEAR(f.latitude, 37.2936334, 1e-9);
    EXPECT_NEAR(f.longitude, -121.9187259, 1e-9);
    EXPECT_EQ(f.satellitesUsed, 5);
}
