// The writer's filters, totals, block cuts and file handling, each script
// read back through the reader.

#include <cstring>
#include <functional>

#include "cycling/app/logs/track_log_writer.h"
#include "tests/cycling/app/logs/log_test_support.h"

namespace {

const int64_t kT0 = logUnix(2023, 6, 10, 8, 0, 0);
constexpr double kLon = 139.5, kLat = 35.5;
// One stored coordinate step in degrees: the read-back comparison multiplies by 1e5 to get whole
// units.
constexpr double kUnit = 1e-5;

class TrackLogWriterTest : public LogTestBase {
protected:
    void SetUp() override {
        LogTestBase::SetUp();
        // Writing a file creates the activity's folder on the fake card before Init is given its
        // path.
        m_root.writeFile("sd card/log/bike/.keep", "");
        ASSERT_EQ(m_writer.Init(u"\\sd card\\log\\bike", CYC_ACTIVITY_BIKE, 60), 1);
    }
    CTrackLogWriter m_writer;
};

struct Script {
    const char* name;
    std::function<void(CSettings*)> configure;
    std::vector<GpsFix> fixes;
    // One entry per fix: 1 when it is stored, 0 when a filter drops it.
    std::vector<int> results;  // expected AddFix results
    int blocks;                // expected blocks of lap 0
};

// Heads east by unitsPerFix and south by 0.7 of that per fix. The heights only wobble, 100 to 102
// and 50 to 54, so they never force a new block.
std::vector<GpsFix> walk(int count, int seconds, double unitsPerFix, int64_t start = kT0) {
    std::vector<GpsFix> fixes;
    for (int i = 0; i < count; ++i)
        fixes.push_back(logFix(start + static_cast<int64_t>(i) * seconds, kLon + i * unitsPerFix * kUnit, kLat - i * 0.7 * unitsPerFix * kUnit,
                               100 + i % 3, 50.0 + (i % 5)));
    return fixes;
}

std::vector<Script> scripts() {
    std::vector<Script> s;
    auto none = [](CSettings*) {};
    // Steps are signed bytes, so 127 is the largest eastward one. The fractions, 128.5 here and
    // 127.2 in the next script, keep floating-point error from tipping a step over the limit.
    s.push_back({"a step of 128 units starts a block", none,
                 {logFix(kT0, kLon, kLat), logFix(kT0 + 1, kLon + 128.5 * kUnit, kLat)}, {1, 1}, 2});
    s.push_back({"a step of 127 units stays", none,
                 {logFix(kT0, kLon, kLat), logFix(kT0 + 1, kLon + 127.2 * kUnit, kLat)}, {1, 1}, 1});
    // The time step is an unsigned byte, so 255 is the longest gap inside a block.
    s.push_back({"256 seconds start a block", none, {logFix(kT0, kLon, kLat), logFix(kT0 + 256, kLon, kLat)}, {1, 1}, 2});
    s.push_back({"255 seconds stay", none, {logFix(kT0, kLon, kLat), logFix(kT0 + 255, kLon, kLat)}, {1, 1}, 1});
    // From 100 to 228 is 128, one more than a signed byte holds.
    s.push_back({"a barometric step of 128 m starts a block", none,
                 {logFix(kT0, kLon, kLat, 100), logFix(kT0 + 1, kLon, kLat, 228)}, {1, 1}, 2});
    {
        // A block takes 678 of these points, so 700 fixes leave 22 in a second block.
        Script full{"a full block is flushed at once", none, walk(700, 1, 1.0), {}, 2};
        full.results.assign(700, 1);
        s.push_back(full);
    }
    {
        // A step of 0.37 unit rounds to 0 by itself, yet 299 of them come to about 111 units. The
        // writer must carry the remainders forward, or the read-back positions would drift out of
        // tolerance.
        Script carries{"fractional steps carry", none, walk(300, 1, 0.37), {}, 1};
        carries.results.assign(300, 1);
        s.push_back(carries);
    }
    {
        Script byTime{"by time every 5 s", [](CSettings* c) { c->record[CYC_ACTIVITY_BIKE] = {CYC_RECORD_BY_TIME, 5, 0}; },
                      walk(12, 1, 1.0), {}, 1};
        // Fixes 0, 5 and 10 are stored; the others are less than 5 s after the last stored one.
        for (int i = 0; i < 12; ++i) byTime.results.push_back(i % 5 == 0 ? 1 : 0);
        // A clock that went back is recorded at once and starts a block.
        byTime.fixes.push_back(logFix(kT0 + 3, kLon, kLat));
        // The last stored fix is at kT0 + 10, so this one is 7 s earlier, a step that an unsigned
        // byte cannot express.
        byTime.results.push_back(1);
        byTime.blocks = 2;
        s.push_back(byTime);
    }
    {
        Script byDistance{"by distance every 10 m",
                          [](CSettings* c) { c->record[CYC_ACTIVITY_BIKE] = {CYC_RECORD_BY_DISTANCE, 0, 10}; }, {}, {}, 1};
        // 4 m a fix eastwards (about 4.4e-5 degree at 35.5 N).
        for (int i = 0; i < 10; ++i) byDistance.fixes.push_back(logFix(kT0 + i, kLon + i * 4.4e-5, kLat));
        // Distance counts from the last stored fix: 4 and 8 m are too short, 12 m passes 10, so
        // each third fix is stored.
        byDistance.results = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        s.push_back(byDistance);
    }
    {
        // The second fix has moved 0.44 unit, about 0.4 m, and counts as standing still; the
        // third, 10 units from the start, resumes recording.
        Script pause{"not moving pauses", [](CSettings* c) { c->pauseLap[CYC_ACTIVITY_BIKE].autoPause = CYC_PAUSE_NOT_MOVING; },
                     {logFix(kT0, kLon, kLat), logFix(kT0 + 1, kLon + 0.4e-5 * 1.1, kLat),
                      logFix(kT0 + 2, kLon + 10 * kUnit, kLat)},
                     {1, 0, 1}, 1};
        s.push_back(pause);
    }
    {
        Script slow{"below the pause speed pauses",
                    [](CSettings* c) {
                        c->pauseLap[CYC_ACTIVITY_BIKE].autoPause = CYC_PAUSE_BELOW_SPEED;
                        // The setting is in tenths of a km/h and a fix's speed in thousandths, so
                        // 30 matches 3000. The fix at exactly 3000 is dropped: the limit itself
                        // still pauses, and 3100 records.
                        c->pauseLap[CYC_ACTIVITY_BIKE].pauseSpeed = 30;  // 3 km/h
                    },
                    {logFix(kT0, kLon, kLat, 100, 50, 1000), logFix(kT0 + 1, kLon + kUnit, kLat, 100, 50, 3000),
                     logFix(kT0 + 2, kLon + 2 * kUnit, kLat, 100, 50, 3100)},
                    {1, 0, 1}, 1};
        s.push_back(slow);
    }
    return s;
}

TEST_F(TrackLogWriterTest, ScriptsReadBackWithinTheCarries) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        CTrackLogWriter writer;
        ASSERT_EQ(writer.Init(u"\\sd card\\log\\bike", CYC_ACTIVITY_BIKE, 60), 1);
        // Settings outlive a script, so both are put back before configure changes them; otherwise
        // a pause or distance rule would leak into the next script. They change after Init, so the
        // writer has to honour them when fixes arrive.
        m_settings.record[CYC_ACTIVITY_BIKE] = RecordConfig{CYC_RECORD_BY_TIME, 1, 0};
        m_settings.pauseLap[CYC_ACTIVITY_BIKE].autoPause = CYC_PAUSE_OFF;
        script.configure(&m_settings);
        std::vector<GpsFix> stored;
        for (size_t i = 0; i < script.fixes.size(); ++i) {
            const int r = writer.AddFix(script.fixes[i], 1, 0);
            EXPECT_EQ(r, script.results[i]) << "fix " << i;
            if (r == 1) stored.push_back(script.fixes[i]);
            // A 0 from the time or distance filter is not a pause, so AutoPaused() is compared
            // with the result only in this script.
            if (std::string(script.name) == "not moving pauses") {
                EXPECT_EQ(writer.AutoPaused(), r == 0) << i;
            }
        }
        GpsFix first{};
        // Close hands back the track's first fix, which openLog needs to find the file.
        ASSERT_EQ(writer.Close(&first), 1);
        auto reader = openLog(first);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->ReadLapBlocks(0, 1), script.blocks);
        const std::vector<DecodedPoint> points = logDecode(reader.get());
        ASSERT_EQ(points.size(), stored.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // The bound of 2 units applies to each point, even the last of 700, so rounding errors
            // must not add up along the track.
            EXPECT_NEAR(points[i].longitude, stored[i].longitude * 1e5, 2.0) << i;
            EXPECT_NEAR(points[i].latitude, stored[i].latitude * 1e5, 2.0) << i;
            EXPECT_EQ(points[i].baro, stored[i].baro.altitude) << i;
            EXPECT_EQ(points[i].gps, static_cast<int32_t>(stored[i].altitude)) << i;
            EXPECT_EQ(points[i].time, cycFixUnixTime(stored[i])) << i;
            // Speed survives in whole km/h only: 3100 comes back as 3.
            EXPECT_EQ(points[i].speedKmh, stored[i].speed / 1000) << i;
        }
        m_root.writeFile("sd card/log/bike/.keep", "");
        // Scripts share the start time and so the file name. A track left behind would make the
        // next script's first fix be refused.
        removeTree(m_root.hostPath("sd card/log/bike/2023"));
    }
}

TEST_F(TrackLogWriterTest, AFullBlockReachesTheCardAtOnce) {
    const std::vector<GpsFix> fixes = walk(678, 1, 1.0);
    for (int i = 0; i < 678; ++i) ASSERT_EQ(m_writer.AddFix(fixes[static_cast<size_t>(i)], 1, 0), 1);
    // 20 + 678 x 6 bytes pass 4086: no room is kept for another point.
    auto reader = openLog(fixes[0]);
    // The track is still open: no Close has run, so the flush of the full block alone must leave a
    // file that the reader accepts.
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->ReadLapBlocks(0, 1), 1);
    EXPECT_EQ(reader->Blocks()[0].pointCount, 678);
}

TEST_F(TrackLogWriterTest, SecondsAndClimbTotals) {
    TrackSummary s{};
    ASSERT_EQ(m_writer.AddFix(logFix(kT0, kLon, kLat, 100), 1, 0), 1);
    ASSERT_EQ(m_writer.GetSummary(&s), 1);
    // The first fix counts as 2 seconds, and each later one here adds the second since the fix
    // before.
    EXPECT_EQ(s.tripSeconds, 2u);
    EXPECT_EQ(s.lapSeconds, 2u);
    m_writer.AddFix(logFix(kT0 + 1, kLon, kLat, 102), 1, 0);  // exactly 2 m: nothing, reference kept
    m_writer.GetSummary(&s);
    EXPECT_EQ(s.tripAscent, 0u);
    m_writer.AddFix(logFix(kT0 + 2, kLon, kLat, 103), 1, 0);  // 3 m from the kept reference
    m_writer.GetSummary(&s);
    EXPECT_EQ(s.tripAscent, 3u);
    EXPECT_EQ(s.lapAscent, 3u);
    m_writer.AddFix(logFix(kT0 + 3, kLon, kLat, 99), 1, 0);
    m_writer.GetSummary(&s);
    // The 3 m climb moved the reference to 103, so 99 is 4 m below it. From the old 100 it would
    // be 1 m, too little to count.
    EXPECT_EQ(s.tripDescent, 4u);
    // 2 for the first fix and 1 for each of the three after it.
    EXPECT_EQ(s.tripSeconds, 5u);
    EXPECT_EQ(s.tripSpeedSamples, 4u);
    EXPECT_EQ(s.tripMaxSpeed, 200u);

    CTrackLogWriter held;
    ASSERT_EQ(held.Init(u"\\sd card\\log\\bike", CYC_ACTIVITY_BIKE, 60), 1);
    // With the last argument 1 the fix is still accepted, but neither its time nor its speed
    // enters the totals. It lies an hour later so that its file name differs from the track
    // m_writer has open.
    ASSERT_EQ(held.AddFix(logFix(kT0 + 3600, kLon, kLat), 1, 1), 1);
    ASSERT_EQ(held.GetSummary(&s), 1);
    EXPECT_EQ(s.tripSeconds, 0u);
    EXPECT_EQ(s.lapSeconds, 0u);
    EXPECT_EQ(s.tripSpeedSamples, 0u);
}

TEST_F(TrackLogWriterTest, LapsUpToAHundred) {
    int64_t t = kT0;
    for (int lap = 0; lap < 100; ++lap) {
        ASSERT_EQ(m_writer.AddFix(logFix(t++, kLon + lap * kUnit, kLat), 1, 0), 1);
        ASSERT_EQ(m_writer.AddFix(logFix(t++, kLon + lap * kUnit, kLat + kUnit), 1, 0), 1);
        // The hundredth lap is the last. NewLap then returns 0 and leaves the track open, so Close
        // below still succeeds.
        ASSERT_EQ(m_writer.NewLap(), lap < 99 ? 1 : 0) << lap;
    }
    EXPECT_EQ(m_writer.LapCount(), 100);
    GpsFix first{};
    ASSERT_EQ(m_writer.Close(&first), 1);
    auto reader = openLog(first);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->LapCount(), 100);
    const std::vector<DecodedPoint> points = logDecode(reader.get());
    ASSERT_EQ(points.size(), 200u);
    EXPECT_EQ(points[199].lap, 99);
    // Points 0 and 198 open laps 0 and 99, whose longitudes were set 99 units apart; exact
    // equality shows that nothing drifts over 99 lap changes.
    EXPECT_EQ(points[198].longitude - points[0].longitude, 99);
    EXPECT_EQ(m_writer.NewLap(), 0);  // nothing open
}

TEST_F(TrackLogWriterTest, AStoredTrackIsNeverOverwritten) {
    const GpsFix fix = logFix(kT0, kLon, kLat);
    m_root.writeFile("sd card/log/bike/2023/06/20230610080000.blg", "stored");
    // The name comes from the first fix's second and is already taken, so the fix is dropped with
    // 0, not -1, and no track starts. A second later the name is free.
    EXPECT_EQ(m_writer.AddFix(fix, 1, 0), 0);
    EXPECT_FALSE(m_writer.TrackOpen());
    ASSERT_EQ(m_writer.AddFix(logFix(kT0 + 1, kLon, kLat), 1, 0), 1);
    GpsFix first{};
    ASSERT_EQ(m_writer.Close(&first), 1);
    EXPECT_EQ(m_root.readFile("sd card/log/bike/2023/06/20230610080000.blg"), "stored");
    EXPECT_TRUE(openLog(first));
}

TEST_F(TrackLogWriterTest, FolderProblemsAreErrors) {
    m_root.writeFile("sd card/log/bike/2023", "a plain file where the year folder goes");
    ASSERT_EQ(m_writer.AddFix(logFix(kT0, kLon, kLat), 1, 0), 1);
    // The fix was accepted above because nothing had to be written yet. The blocked folder shows
    // only when Close flushes, so its result must be checked as well.
    EXPECT_EQ(m_writer.Close(nullptr), -1);
}

// A card that stops taking writes: fixes go on failing without running past
// the block, and every point taken lands once the card works again.
TEST_F(TrackLogWriterTest, FixesAfterAFailedFlushOverrunNothing) {
    const std::vector<GpsFix> fixes = walk(2000, 1, 1.0);
    std::vector<GpsFix> stored;
    size_t i = 0;
    for (; i < 100; ++i) {
        ASSERT_EQ(m_writer.AddFix(fixes[i], 1, 0), 1);
        stored.push_back(fixes[i]);
    }
    hostSetFailingFolder(u"\\sd card\\log\\bike");
    int failed = 0;
    for (; i < 1500; ++i) {
        const int r = m_writer.AddFix(fixes[i], 1, 0);
        ASSERT_TRUE(r == 1 || r == -1) << r;
        failed += r == -1;
        // A point that went in before its block's flush failed is still kept.
        if (r == 1 || (r == -1 && failed == 1)) stored.push_back(fixes[i]);
    }
    // The block fills at the 678th point, fix 677, and its flush fails. That fix and the 822 up to
    // 1499 return -1, which makes 823.
    EXPECT_GT(failed, 700);
    hostSetFailingFolder(nullptr);
    // The first fix after the card recovers must get the held block written before it can start
    // another, so that nothing taken earlier is lost.
    for (; i < 1510; ++i) {
        ASSERT_EQ(m_writer.AddFix(fixes[i], 1, 0), 1);
        stored.push_back(fixes[i]);
    }
    GpsFix first{};
    ASSERT_EQ(m_writer.Close(&first), 1);
    auto reader = openLog(first);
    ASSERT_TRUE(reader);
    const std::vector<DecodedPoint> points = logDecode(reader.get());
    // 678 points from the held block and 10 from after the recovery, 688 in total.
    ASSERT_EQ(points.size(), stored.size());
    for (size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].time, cycFixUnixTime(stored[k])) << k;
}

TEST_F(TrackLogWriterTest, FullCardRefusesANewBlock) {
    // Exactly 2 MiB free is still too little. The refusal has its own code, so a caller can tell a
    // full card from a write error.
    hostSetFreeSpaceOverride(2097152);
    EXPECT_EQ(m_writer.AddFix(logFix(kT0, kLon, kLat), 1, 0), CYC_LOG_NO_SPACE);
    hostSetFreeSpaceOverride(2097153 + 4096);
    EXPECT_EQ(m_writer.AddFix(logFix(kT0 + 1, kLon, kLat), 1, 0), 1);
    EXPECT_EQ(m_writer.Close(nullptr), 1);
}

}  // namespace
