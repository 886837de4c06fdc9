// Power cuts while a track records: a child feeds fixes through the manager
// and is killed at random moments. After every kill the log is absent or
// opens, holds a prefix of the fixes, and keeps every point of the last
// finished flush; only a write torn by the cut itself may cut the trailer.
// The child reports each flush the writer finished (every 678 points and
// at each lap), so a lost block is caught wherever the cut falls.
//
// TQ_POWER_LOSS_KILLS sets the number of kills (default 25).

#include <random>

#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tests/cycling/app/logs/log_test_support.h"
#include "tests/support/power_cut.h"

namespace {

const int64_t kT0 = logUnix(2023, 8, 1, 0, 0, 0);  // UTC; 09:00 local

GpsFix fixAt(int i) { return logFix(kT0 + i, 139.5 + i * 2e-5, 35.5 + (i % 40) * 1e-5, 100 + i % 7, 50.0); }

struct Report {
    int32_t flushedThrough;  // fixes 0..n-1 are in the file
};

[[noreturn]] void childMain(int fd) {
    CSettings settings;
    settings.SetDefaults();
    settings.activityMode = CYC_ACTIVITY_BIKE;
    settings.record[CYC_ACTIVITY_BIKE] = RecordConfig{CYC_RECORD_BY_TIME, 1, 0};
    settings.pauseLap[CYC_ACTIVITY_BIKE].autoPause = CYC_PAUSE_OFF;
    theSettings = &settings;
    CLogManager manager;
    if (manager.Init(u"\\sd card\\log") != 1 || manager.Start(CYC_ACTIVITY_BIKE, 60) != 0) _exit(3);
    uint32_t reported = 0;
    for (int i = 0;; ++i) {
        if (manager.AddFix(fixAt(i), 1, 0) != 1) _exit(4);
        // A lap now and then, so lap records and index entries are cut too.
        if (i % 1500 == 1499) {
            const int32_t lap = manager.NewLap();
            // A fast machine reaches the lap limit before the cut: the log is
            // full then, and the child waits for its kill.
            if (lap == 0) {
                for (;;) hostSleep(1000);
            }
            if (lap != 1) _exit(5);
        }
        // Every fix is stored, so the flushed points are the first fixes.
        const uint32_t flushed = manager.Writer()->FlushedPoints();
        if (flushed != reported) {
            reported = flushed;
            powerCutSend(fd, Report{static_cast<int32_t>(flushed)});
        }
    }
}

TEST(TrackLogPowerLoss, TheLogStaysReadableAcrossKills) {
    TempDeviceRoot root;
    root.writeFile("sd card/log/.keep", "");
    const int kills = static_cast<int>(hostSettingInt("POWER_LOSS_KILLS", 25));
    std::mt19937 rng(static_cast<uint32_t>(hostSettingInt("POWER_LOSS_SEED", 12345)));
    CSettings settings;
    settings.SetDefaults();
    CSettings* saved = theSettings;
    theSettings = &settings;
    CLogManager manager;
    ASSERT_EQ(manager.Init(u"\\sd card\\log"), 1);
    GpsFix local = fixAt(0);
    local.hour += 9;
    const BlgDateTime start = cycFixDateTime(local);
    int opened = 0, withFlush = 0, torn = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        removeTree(root.hostPath("sd card/log/bike"));
        std::vector<Report> reports;
        ASSERT_EQ(powerCutRun<Report>(static_cast<uint32_t>(rng() % 400000), childMain, &reports), "");
        const int32_t confirmed = reports.empty() ? 0 : reports.back().flushedThrough;
        withFlush += confirmed > 0;
        auto reader = manager.OpenLog(CYC_ACTIVITY_BIKE, start);
        if (!reader) {
            // Linux stops a write between pages when a fatal signal is
            // pending, so a cut can tear the last flush and, with it, the
            // trailer the whole track depends on: the known limit of the
            // format. It must stay the exception, not the rule.
            if (confirmed > 0) ++torn;
            continue;
        }
        ++opened;
        const std::vector<DecodedPoint> points = logDecode(reader.get());
        ASSERT_GE(static_cast<int32_t>(points.size()), confirmed);
        for (size_t i = 0; i < points.size(); ++i) {
            const GpsFix f = fixAt(static_cast<int>(i));
            ASSERT_NEAR(points[i].longitude, f.longitude * 1e5, 2.0) << i;
            ASSERT_EQ(points[i].time, cycFixUnixTime(f) + 9 * 3600) << i;
        }
    }
    theSettings = saved;
    std::printf("track log power loss: %d of %d kills left a log to open, %d after a finished flush, %d torn\n",
                opened, kills, withFlush, torn);
    EXPECT_LE(torn, kills / 5) << "finished flushes lost more often than a torn last write explains";
}

}  // namespace
