// The receiver object: storing fixes, the wake-all wait and its timed form,
// stops and restarts, the datum and time-zone steps, barometer calibration;
// and the NMEA input loop on a pseudo-terminal (start-up sentences, framing,
// clock setting, grade, automatic calibration).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/geo.h"
#include "common/platform/gps_protocol.h"
#include "tests/common/platform/gps_test_support.h"

namespace {

std::string nmea(const std::string& body) { return nmeaWithChecksum(body) + "\r\n"; }

GpsFix makeFix(int valid, double lon, double lat, int direction = 0) {
    GpsFix f = {};
    f.valid = valid;
    f.longitude = lon;
    f.latitude = lat;
    f.compass.direction = direction;
    f.year = 2010;
    f.month = 6;
    f.day = 1;
    return f;
}

// Polls cond every millisecond of real time, up to limitMs.
template <class Cond>
bool eventually(Cond cond, int limitMs = 5000) {
    for (int i = 0; i < limitMs; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = makeTempDir("gps"); }
    void TearDown() override {
        m_receiver.reset();
        removeTree(m_dir);
    }
    // A receiver whose reader runs on a silent line.
    CGpsReceiver* startIdle() {
        std::string path = m_dir + "/silent.log";
        std::ofstream(path, std::ios::binary).flush();
        hostSetSetting("SERIAL_COM7", ("capture:" + path).c_str());
        m_receiver = std::make_unique<CGpsReceiver>();
        EXPECT_TRUE(eventually([&] { return m_receiver->IsRunning() == 1; }));
        return m_receiver.get();
    }
    // A receiver whose port cannot be opened: its reader ends at once.
    CGpsReceiver* startWithoutPort() {
        m_receiver = std::make_unique<CGpsReceiver>();
        return m_receiver.get();
    }

    GpsGlobalsGuard m_guard;
    std::string m_dir;
    std::unique_ptr<CGpsReceiver> m_receiver;
};

}  // namespace

TEST_F(ReceiverTest, WithoutAPortTheWaitReturnsZeroAfterASecond) {
    CGpsReceiver* r = startWithoutPort();
    GpsFix fix;
    std::memset(&fix, 0x55, sizeof fix);
    EXPECT_EQ(r->GetFix(0, &fix), 0);
    EXPECT_EQ(fix.valid, 0);
    EXPECT_EQ(fix.latitude, 0.0);
    EXPECT_EQ(fix.sirfEhpe, 0u);
    uint32_t sequence = 0;
    for (int i = 0; i < 2; ++i) {
        uint32_t start = hostTickCount();
        EXPECT_EQ(r->WaitNextFix(1, &fix, &sequence), 0);
        EXPECT_GE(hostTickCount() - start, 1000u);
    }
    EXPECT_EQ(r->IsRunning(), 0);
    // The timed form never sleeps past its limit.
    uint32_t start = hostTickCount();
    EXPECT_EQ(r->WaitNextFixTimeout(1, &fix, &sequence, 200), 0);
    EXPECT_LT(hostTickCount() - start, 900u);
}

TEST_F(ReceiverTest, EveryWaitingThreadWakesOnEachFix) {
    CGpsReceiver* r = startIdle();
    constexpr int kThreads = 5;
    constexpr int kFixes = 4;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            uint32_t sequence = 0;
            GpsFix fix;
            while (seen[t].size() < kFixes && r->WaitNextFix(0, &fix, &sequence) == 1) {
                EXPECT_EQ(static_cast<uint32_t>(fix.satellitesUsed), sequence);
                seen[t].push_back(sequence);
                done.fetch_add(1);
            }
        });
    for (int k = 1; k <= kFixes; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them block
        GpsFix f = makeFix(k % 2, 139.0, 35.0);
        f.satellitesUsed = k;
        r->StoreFix(&f);
        ASSERT_TRUE(eventually([&] { return done.load() == kThreads * k; })) << "fix " << k;
    }
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, (std::vector<uint32_t>{1, 2, 3, 4}));

    // A consumer that has seen the current fix waits for the next one.
    uint32_t sequence = 4;
    GpsFix fix = {};
    uint32_t start = hostTickCount();
    EXPECT_EQ(r->WaitNextFixTimeout(0, &fix, &sequence, 300), 0);
    EXPECT_GE(hostTickCount() - start, 300u);
    EXPECT_EQ(sequence, 4u);
    EXPECT_EQ(fix.satellitesUsed, 0);
}

TEST_F(ReceiverTest, ValidFixWaiterSleepsThroughInvalidFixes) {
    CGpsReceiver* r = startIdle();
    std::atomic<int> result{-1};
    GpsFix got = {};
    uint32_t sequence = 0;
    std::thread consumer([&] { result = r->WaitNextFix(1, &got, &sequence); });
    for (int i = 0; i < 3; ++i) {
        GpsFix f = makeFix(0, 127.0, 26.0);
        r->StoreFix(&f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    GpsFix f = makeFix(1, 139.5, 35.5);
    r->StoreFix(&f);
    consumer.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(sequence, 4u);
    EXPECT_EQ(got.longitude, 139.5);
    GpsFix latest;
    EXPECT_EQ(r->GetFix(0, &latest), 1);
    EXPECT_EQ(latest.valid, 1);
}

TEST_F(ReceiverTest, AStoppedReaderReleasesEveryWaiter) {
    for (int viaRestart = 0; viaRestart < 2; ++viaRestart) {
        CGpsReceiver* r = startIdle();
        constexpr int kThreads = 4;
        std::atomic<int> released{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                GpsFix fix;
                uint32_t sequence = 0;
                int result = t % 2 ? r->WaitNextFix(1, &fix, &sequence)
                                   : r->WaitNextFixTimeout(1, &fix, &sequence, 600000);
                EXPECT_EQ(result, 0);
                released.fetch_add(1);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(released.load(), 0);
        if (viaRestart) {
            r->Restart();
            EXPECT_TRUE(eventually([&] { return released.load() == kThreads; }));
            for (auto& t : threads) t.join();
            EXPECT_TRUE(eventually([&] { return r->IsRunning() == 1; }));
            m_receiver.reset();
        } else {
            m_receiver.reset();  // the destructor waits until no thread sits on an event
            for (auto& t : threads) t.join();
            EXPECT_EQ(released.load(), kThreads);
        }
    }
}

TEST_F(ReceiverTest, TimedWaitReturnsZeroAndLeavesTheCallerAlone) {
    CGpsReceiver* r = startIdle();
    GpsFix fix;
    std::memset(&fix, 0x5A, sizeof fix);
    GpsFix before = fix;
    uint32_t sequence = 0;
    uint32_t start = hostTickCount();
    EXPECT_EQ(r->WaitNextFixTimeout(0, &fix, &sequence, 250), 0);
    EXPECT_GE(hostTickCount() - start, 250u);
    EXPECT_EQ(sequence, 0u);
    EXPECT_EQ(std::memcmp(&fix, &before, sizeof fix), 0);

    GpsFix f = makeFix(1, 139.0, 35.0);
    r->StoreFix(&f);
    EXPECT_EQ(r->WaitNextFixTimeout(0, &fix, &sequence, 250), 1);
    EXPECT_EQ(sequence, 1u);
}

TEST_F(ReceiverTest, TokyoDatumAndIslandDeclination) {
    CGpsReceiver* r = startWithoutPort();
    theGpsConfig.tokyoDatum = 1;
    struct Case {
        int valid;
        double lon, lat;
        int direction, expected;
    } cases[] = {
        {1, 127.8, 26.5, 357, 361},  // Okinawa: + about 4.17, not reduced
        {1, 139.7, 35.7, 357, 357},  // Tokyo: no correction
        {0, 127.8, 26.5, 357, 357},  // no position: no correction
    };
    for (const Case& c : cases) {
        GpsFix f = makeFix(c.valid, c.lon, c.lat, c.direction);
        f.height = 30.0;
        r->StoreFix(&f);
        GpsFix stored;
        ASSERT_EQ(r->GetFix(0, &stored), 1);
        EXPECT_EQ(stored.compass.direction, c.expected) << c.lon;
        double lon, lat, h;
        geoWgs84ToTokyo(c.lon, c.lat, 30.0, &lon, &lat, &h);
        EXPECT_EQ(stored.longitude, lon);
        EXPECT_EQ(stored.latitude, lat);
        EXPECT_EQ(stored.height, h);
    }
}

TEST_F(ReceiverTest, TimeZoneHoursRollTheDateOver) {
    CGpsReceiver* r = startWithoutPort();
    theGpsHooks.timeZoneHours = 9;
    GpsFix f = makeFix(1, 139.0, 35.0);
    f.year = 2010;
    f.month = 12;
    f.day = 31;
    f.hour = 20;
    r->StoreFix(&f);
    GpsFix stored;
    r->GetFix(1, &stored);
    EXPECT_EQ(fixTime(stored), "2011-01-01T05:00:00");
    f.month = 2;
    f.day = 28;
    f.hour = 10;
    r->StoreFix(&f);
    r->GetFix(1, &stored);
    EXPECT_EQ(fixTime(stored), "2010-02-28T19:00:00");
}

TEST_F(ReceiverTest, ReinitClearsValidityAndDropsFixesUntilTaken) {
    CGpsReceiver* r = startWithoutPort();  // no loop takes the request here
    GpsFix f = makeFix(1, 139.0, 35.0);
    r->StoreFix(&f);
    r->RequestReinit();
    GpsFix stored;
    EXPECT_EQ(r->GetFix(0, &stored), 1);
    EXPECT_EQ(stored.valid, 0);
    EXPECT_EQ(r->GetFix(1, &stored), 1);
    EXPECT_EQ(stored.valid, 1);
    GpsFix g = makeFix(1, 140.0, 36.0);
    r->StoreFix(&g);
    r->GetFix(0, &stored);
    EXPECT_EQ(stored.longitude, 139.0);
}

TEST_F(ReceiverTest, RestartClearsFixesAndSideRecords) {
    CGpsReceiver* r = startIdle();
    GpsFix f = makeFix(1, 139.0, 35.0);
    r->StoreFix(&f);
    GsaRecord gsa = {};
    gsa.fixType = 3;
    r->SetGsa(&gsa);
    r->Restart();
    GpsFix stored;
    EXPECT_EQ(r->GetFix(0, &stored), 0);
    EXPECT_EQ(r->GetFix(1, &stored), 0);
    EXPECT_EQ(stored.valid, 0);
    r->GetGsa(&gsa);
    EXPECT_EQ(gsa.fixType, 0);
    EXPECT_TRUE(eventually([&] { return r->IsRunning() == 1; }));
}

TEST_F(ReceiverTest, BarometerCalibrationPassesPlausibleAltitudes) {
    CGpsReceiver* r = startWithoutPort();
    static std::vector<int> calls;
    calls.clear();
    theGpsHooks.calibrateBarometer = [](int altitude) { calls.push_back(altitude); };
    for (int altitude : {10000, 65535, -20, 9999, 0}) r->CalibrateBarometer(altitude);
    EXPECT_EQ(calls, (std::vector<int>{0, 0, -20, 9999, 0}));
}

// ---- The NMEA loop on a pseudo-terminal ---------------------------------------------

namespace {

class NmeaLoopTest : public ReceiverTest {
protected:
    CGpsReceiver* startOnPty() {
        EXPECT_TRUE(m_pty.IsOpen());
        hostSetSetting("SERIAL_COM7", m_pty.DevicePath().c_str());
        hostSerialClearWritten(u"COM7:");
        m_receiver = std::make_unique<CGpsReceiver>();
        EXPECT_TRUE(eventually([&] { return m_receiver->IsRunning() == 1; }));
        return m_receiver.get();
    }
    // Sends the bytes and waits for the fix they complete.
    bool sendAndWait(const std::string& bytes, GpsFix* fix, int lastValid = 0) {
        uint32_t before = m_sequence;
        if (!m_pty.Send(bytes)) return false;
        while (m_receiver->WaitNextFixTimeout(lastValid, fix, &m_sequence, 20000) == 1)
            if (m_sequence != before) return true;
        return false;
    }
    static std::string rmc(const char* status, const char* lat, const char* lon, const char* date,
                           const char* time = "120000.00") {
        return nmea(std::string("$GPRMC,") + time + "," + status + "," + lat + ",N," + lon + ",E,0.0,0.0," + date +
                    ",,");
    }

    CHostPty m_pty;
    uint32_t m_sequence = 0;
};

std::string clockNow() {
    HostSystemTime t;
    hostGetSystemTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace

TEST_F(NmeaLoopTest, StartUpSentencesByChipKind) {
    struct Case {
        int chip, noStaticHold;
        std::string expected;
    } cases[] = {
        {GPS_CHIP_SIRF, 1,
         "$PSRF208,0,0*2D\r\n$PSRF208,0,0*2D\r\n$PSRF208,0*31\r\n$PSRF208,0*31\r\n$PSRF115,0*3E\r\n$PSRF115,0*3E\r\n"},
        {GPS_CHIP_SIRF, 0, ""},
        {GPS_CHIP_UBLOX, 1, ""},
        {GPS_CHIP_UBLOX, 0, ""},
    };
    for (Case& c : cases) {
        if (c.chip == GPS_CHIP_UBLOX) {
            uint8_t frame[44];
            gpsBuildUbxCfgNav5(44, frame, c.noStaticHold ? 0 : 110);
            std::string f(reinterpret_cast<char*>(frame), 44);
            c.expected = f + f;
            EXPECT_EQ(static_cast<uint8_t>(c.expected[28]), c.noStaticHold ? 0 : 110);
        }
        theGpsHooks.chipKind = c.chip;
        theGpsHooks.noStaticHold = c.noStaticHold;
        startOnPty();
        // The sentences are out once the loop reads: a fix proves it.
        GpsFix fix;
        ASSERT_TRUE(sendAndWait(rmc("V", "", "", ""), &fix));
        EXPECT_EQ(hostSerialWritten(u"COM7:"), c.expected) << c.chip << c.noStaticHold;
        m_receiver.reset();
        m_sequence = 0;
    }
}

TEST_F(NmeaLoopTest, FramingJoinsSplitSentencesAndSkipsJunk) {
    startOnPty();
    GpsFix fix;
    const std::string good = rmc("A", "3541.1493", "13945.3994", "150611", "010203.00");
    // Bytes before the '$', a sentence split over two sends.
    ASSERT_TRUE(m_pty.Send("noise\x01\x02" + good.substr(0, 20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(sendAndWait(good.substr(20), &fix));
    EXPECT_EQ(fixTime(fix), "2011-06-15T01:02:03");
    EXPECT_NEAR(fix.latitude, 35 + 41.1493 / 60, 1e-9);

    // A line of more than 256 bytes without a line feed is dropped, and the
    // sentences after it are read.
    std::string longLine = "$GPTXT," + std::string(300, 'x');
    ASSERT_TRUE(sendAndWait(longLine + rmc("A", "3541.1493", "13945.3994", "150611", "010204.00"), &fix));
    EXPECT_EQ(fix.second, 4);
    // Binary junk with '$' and NUL bytes, a sentence ending in '*'.
    ASSERT_TRUE(sendAndWait(std::string("$\0\0$*\r\n$GPRMC,1*\r\n$GPRMC,1*\n", 28) +
                                rmc("A", "3541.1493", "13945.3994", "150611", "010205.00"),
                            &fix));
    EXPECT_EQ(fix.second, 5);
}

TEST_F(NmeaLoopTest, ClockIsSetFromPlausibleReceiverTime) {
    hostClockFreeze(1262304000000LL);  // 2010-01-01T00:00:00
    CGpsReceiver* r = startOnPty();
    GpsFix fix;
    struct Step {
        std::string sentence;
        const char* clock;  // the device clock afterwards
    } steps[] = {
        {rmc("A", "3541.1493", "13945.3994", ""), "2010-01-01T00:00:00"},          // no date: not set
        {rmc("V", "", "", "020311", "030405.00"), "2011-03-02T03:04:05"},          // date without position
        {rmc("V", "", "", "020312", "030405.00"), "2011-03-02T03:04:05"},          // only once
        {rmc("A", "3541.1493", "13945.3994", "020313", "030405.00"), "2013-03-02T03:04:05"},  // first with position
        {rmc("A", "3541.1493", "13945.3994", "020314", "030405.00"), "2013-03-02T03:04:05"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(sendAndWait(s.sentence, &fix)) << s.sentence;
        EXPECT_EQ(clockNow(), s.clock) << s.sentence;
    }
    // After a re-initialisation the next fix with a position sets it again.
    r->RequestReinit();
    const std::string again = rmc("A", "3541.1493", "13945.3994", "020315", "030405.00");
    bool stored = false;
    for (int i = 0; i < 100 && !stored; ++i) {
        ASSERT_TRUE(m_pty.Send(again));
        stored = r->WaitNextFixTimeout(0, &fix, &m_sequence, 100) == 1 && fix.year == 2015;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(clockNow(), "2015-03-02T03:04:05");
}

namespace {
struct FakeSensors {
    static inline std::atomic<int> altitudeNoOffset{0};
    static inline std::atomic<int> direction{0};
    static inline std::vector<int> calibrations;
    static void baro(BaroReading* b) {
        b->calibrated = 1;
        b->pressure = 1000.5;
        b->altitude = altitudeNoOffset + 7;
        b->altitudeNoOffset = altitudeNoOffset;
    }
    static void compass(CompassReading* c) {
        c->calibrated = 1;
        c->direction = direction;
    }
    static void calibrate(int altitude) { calibrations.push_back(altitude); }
};

// ddmm.mmmm of a latitude, dddmm.mmmm of a longitude.
std::string nmeaAngle(double degrees, bool longitude) {
    int d = static_cast<int>(degrees);
    char text[32];
    std::snprintf(text, sizeof text, longitude ? "%03d%07.4f" : "%02d%07.4f", d, (degrees - d) * 60.0);
    return text;
}
}  // namespace

TEST_F(NmeaLoopTest, GradeFromBarometerAndCompassFromTheHooks) {
    theGpsHooks.readBarometer = FakeSensors::baro;
    theGpsHooks.readCompass = FakeSensors::compass;
    startOnPty();
    const double lat = 35.0;
    auto at = [&](const char* status, double eastMetres) {
        double lon = 139.0 + eastMetres / (111319.49 * std::cos(lat * M_PI / 180.0));
        return rmc(status, nmeaAngle(lat, false).c_str(), nmeaAngle(lon, true).c_str(), "010611");
    };
    struct Step {
        const char* status;
        double east;
        int altitude;
        int grade;
    } steps[] = {
        {"A", 0, 100, 0},                // takes the reference
        {"A", 0, 100, 0},                // nothing moved
        {"A", 19.5, 101, 5},             // 1 m up over 19.5 m, two fixes on
        {"A", 28.5, 150, 5},             // one fix on only
        {"A", 28.5, 150, 5},             // two fixes on, but only 9 m away
        {"V", 28.5, 150, GPS_NO_GRADE},  // no position: no grade, no reference
        {"A", 60, 300, GPS_NO_GRADE},    // only a new reference
        {"A", 60, 300, GPS_NO_GRADE},
        {"A", 98, 298, -5},              // 2 m down over 38 m
    };
    GpsFix fix;
    for (const Step& s : steps) {
        FakeSensors::altitudeNoOffset = s.altitude;
        FakeSensors::direction = s.altitude;
        ASSERT_TRUE(sendAndWait(at(s.status, s.east), &fix));
        EXPECT_EQ(fix.grade, s.grade) << s.east;
        EXPECT_EQ(fix.baro.altitudeNoOffset, s.altitude);
        EXPECT_EQ(fix.baro.altitude, s.altitude + 7);
        EXPECT_EQ(fix.compass.direction, s.altitude);
    }
}

TEST_F(NmeaLoopTest, AutomaticCalibrationOnceAfterLongGoodReception) {
    struct Case {
        const char* gsaPrns;  // the satellites used
        bool calibrates;
    } cases[] = {
        {"01,02,03,04", true},
        // Satellites beyond the table (SBAS) have no signal entry: not strong.
        {"33,40,48,255", false},
    };
    for (const Case& c : cases) {
        FakeSensors::calibrations.clear();
        theGpsHooks.calibrateBarometer = FakeSensors::calibrate;
        CGpsReceiver* r = startOnPty();
        const std::string gsa = nmea(std::string("$GPGSA,A,3,") + c.gsaPrns + ",,,,,,,,,1.8,1.0,1.5");
        const std::string gsv = nmea("$GPGSV,1,1,04,01,40,010,45,02,40,100,44,03,40,200,43,04,40,300,42");
        const std::string gga = nmea("$GPGGA,120000.00,3541.1493,N,13945.3994,E,1,04,1.0,123.9,M,39.0,M,,");
        const std::string good = rmc("A", "3541.1493", "13945.3994", "010611");
        GpsFix fix;
        ASSERT_TRUE(sendAndWait(gsa + gsv + good, &fix));
        for (int i = 0; i < 31; ++i) ASSERT_TRUE(sendAndWait(gga + good, &fix));
        ASSERT_TRUE(sendAndWait(gsa + good, &fix));
        EXPECT_EQ(FakeSensors::calibrations, c.calibrates ? std::vector<int>{123} : std::vector<int>{});
        // Never again while the receiver lives.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(sendAndWait(gga + gsa + good, &fix));
        EXPECT_EQ(FakeSensors::calibrations.size(), c.calibrates ? 1u : 0u);
        GsaRecord stored;
        r->GetGsa(&stored);
        EXPECT_EQ(stored.vdop10, 15);
        m_receiver.reset();
        m_sequence = 0;
    }
}

TEST_F(NmeaLoopTest, PerLoopCalibrationCalibratesAgainAfterARestart) {
    const std::string gsa = nmea("$GPGSA,A,3,01,02,03,04,,,,,,,,,1.8,1.0,1.5");
    const std::string gsv = nmea("$GPGSV,1,1,04,01,40,010,45,02,40,100,44,03,40,200,43,04,40,300,42");
    const std::string gga = nmea("$GPGGA,120000.00,3541.1493,N,13945.3994,E,1,04,1.0,123.9,M,39.0,M,,");
    const std::string good = rmc("A", "3541.1493", "13945.3994", "010611");
    auto longGoodReception = [&] {
        GpsFix fix;
        ASSERT_TRUE(sendAndWait(gsa + gsv + good, &fix));
        for (int i = 0; i < 31; ++i) ASSERT_TRUE(sendAndWait(gga + good, &fix));
        ASSERT_TRUE(sendAndWait(gsa + good, &fix));
    };
    // The golf program's switch on, then the cycling program's default.
    for (int perLoop : {1, 0}) {
        SCOPED_TRACE(perLoop);
        theGpsConfig.baroCalibrationPerLoop = perLoop;
        FakeSensors::calibrations.clear();
        theGpsHooks.calibrateBarometer = FakeSensors::calibrate;
        CGpsReceiver* r = startOnPty();
        longGoodReception();
        EXPECT_EQ(FakeSensors::calibrations.size(), 1u);
        r->Restart();
        ASSERT_TRUE(eventually([&] { return r->IsRunning() == 1; }));
        m_sequence = 0;
        longGoodReception();
        EXPECT_EQ(FakeSensors::calibrations.size(), perLoop ? 2u : 1u);
        m_receiver.reset();
        m_sequence = 0;
    }
}
