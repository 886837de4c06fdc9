// A recorded GPS session from end to end: the capture replayed through the
// receiver (fixes in the Tokyo datum), every fix into the log manager, the
// log stopped and exported, and the document read back by gpsbabel. Each
// point must lie within 3 m of what the reference decoder made of the same
// second of the recording: delta coding, the datum there and back and the
// GPX writer together may not move a point further.

#include <map>

#include "common/platform/geo.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/cycling/app/logs/log_test_support.h"

namespace {

struct Session {
    const char* name;
    int validFixes;  // fixes with a position, all stored at a 1 s interval
    int common;      // of those, seconds the reference reported a position for
};

class TrackLogCaptureTest : public LogTestBase, public ::testing::WithParamInterface<Session> {
protected:
    void SetUp() override {
        LogTestBase::SetUp();
        theGpsConfig.tokyoDatum = 1;
        theGpsHooks.readCompass = GpsFixHandshake::beforeStore;
    }
    void TearDown() override {
        hostSetSetting("SERIAL_COM7", nullptr);
        LogTestBase::TearDown();
    }

    GpsGlobalsGuard m_guard{40.0};
};

TEST_P(TrackLogCaptureTest, ExportedPointsMatchTheReferenceFixes) {
    const Session session = GetParam();
    // The reference's first position report of each second, by "YYYY/MM/DD hh:mm:ss".
    const std::vector<RefEntry> reference = readReference(capturePath((std::string(session.name) + ".chk").c_str()));
    std::map<std::string, const RefEntry*> bySecond;
    int rmcSentences = 0;
    for (const RefEntry& e : reference) {
        if (e.isSentence) {
            rmcSentences += e.text.rfind("$GPRMC", 0) == 0;
            continue;
        }
        if (e.cls != "TPV" || !e.hasPosition || e.time.size() < 19) continue;
        std::string key = e.time.substr(0, 19);
        key[4] = key[7] = '/';
        key[10] = ' ';
        bySecond.emplace(key, &e);
    }
    ASSERT_GT(rmcSentences, 0);

    ASSERT_EQ(m_manager.Start(CYC_ACTIVITY_BIKE, 60), 0);
    hostSetSetting("SERIAL_COM7", ("capture:" + capturePath(session.name)).c_str());
    GpsFixHandshake::produced = GpsFixHandshake::consumed = 0;
    int stored = 0;
    {
        auto receiver = std::make_unique<CGpsReceiver>();
        for (int i = 0; i < 5000 && !receiver->IsRunning(); ++i) hostSleep(1);
        uint32_t sequence = 0;
        GpsFix fix;
        while (sequence < static_cast<uint32_t>(rmcSentences) &&
               receiver->WaitNextFixTimeout(0, &fix, &sequence, 5000) == 1) {
            if (fix.valid) {
                const int32_t added = m_manager.AddFix(fix, 1, 0);
                EXPECT_GE(added, 0) << "fix " << sequence;
                stored += added == 1;
            }
            GpsFixHandshake::took(sequence);
        }
        EXPECT_EQ(sequence, static_cast<uint32_t>(rmcSentences));
    }
    EXPECT_EQ(stored, session.validFixes);

    BlgDateTime start{};
    ASSERT_EQ(m_manager.Stop(&start), 1);
    ASSERT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_BIKE, start, u"\\sd card\\log\\track"), 0);
    char name[64];
    std::snprintf(name, sizeof name, "sd card/log/track/bike/%04d/%02d/%04d%02d%02d%02d%02d%02d.gpx",
                  start.year + 2000, start.month, start.year + 2000, start.month, start.day, start.hour, start.minute,
                  start.second);
    std::vector<BabelPoint> points;
    std::string error;
    ASSERT_TRUE(logGpsbabelTrack(m_root.hostPath(name), &points, &error)) << error;
    ASSERT_EQ(static_cast<int>(points.size()), stored);

    double worst = 0;
    int compared = 0;
    for (const BabelPoint& p : points) {
        auto it = bySecond.find(p.when);
        if (it == bySecond.end()) continue;
        double east = 0, north = 0;
        geoTmOffset(p.longitude, p.latitude, it->second->lon, it->second->lat, &east, &north);
        const double metres = std::sqrt(east * east + north * north);
        EXPECT_LT(metres, 3.0) << p.when;
        worst = std::max(worst, metres);
        ++compared;
    }
    EXPECT_EQ(compared, session.common);
    std::printf("[track log] %s: %d points exported, %d compared, worst %.2f m\n", session.name, stored, compared,
                worst);
}

INSTANTIATE_TEST_SUITE_P(Recordings, TrackLogCaptureTest,
                         ::testing::Values(Session{"gpslim236.log", 20, 20}, Session{"ublox-lea-5h.log", 19, 18}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             n = n.substr(0, n.find('.'));
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

}  // namespace
