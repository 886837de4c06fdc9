// Track logs: a stored point through the writer (flushes included, on the
// host's disk), decoding a 24-hour log of 86,400 points in 100 laps, and its
// GPX export. Targets: AddFix below 2 us a point besides the flushes
// (BM_AddFixBetweenFlushes; BM_AddFix counts them in);
// ReadLapBlocks below 20 ms and the export below 1 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_settings.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tools/blg_writer.h"

namespace {

struct Root {
    Root() {
        char pattern[] = "/tmp/tq_bench_log_XXXXXX";
        path = mkdtemp(pattern);
        hostSetDeviceRoot(path);
        std::filesystem::create_directories(path + "/log/bike/2023/08");
        settings.SetDefaults();
        settings.activityMode = CYC_ACTIVITY_BIKE;
        settings.record[CYC_ACTIVITY_BIKE] = RecordConfig{CYC_RECORD_BY_TIME, 1, 0};
        settings.pauseLap[CYC_ACTIVITY_BIKE].autoPause = CYC_PAUSE_OFF;
        theSettings = &settings;
    }
    ~Root() { std::filesystem::remove_all(path); }
    std::string path;
    CSettings settings;
};

int64_t unixOf(int y, int mo, int d, int h) {
    HostSystemTime t{};
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    int64_t ms = 0;
    hostCivilToUnixMs(t, &ms);
    return ms / 1000;
}

GpsFix fixAt(int64_t t, int i) {
    GpsFix f{};
    HostSystemTime c{};
    hostUnixMsToCivil(t * 1000, &c);
    f.valid = 1;
    f.year = c.year;
    f.month = c.month;
    f.day = c.day;
    f.hour = c.hour;
    f.minute = c.minute;
    f.second = c.second;
    f.longitude = 139.5 + (i % 5000) * 3e-5;
    f.latitude = 35.5 + (i % 700) * 1e-5;
    f.baro.altitude = 100 + i % 9;
    f.altitude = 50;
    f.speed = 20000;
    return f;
}

// A writer over a fresh log, started again before the day's fixes run out.
class FixStream {
public:
    FixStream() : m_t0(unixOf(2023, 8, 1, 9)) { Fresh(); }
    ~FixStream() { delete m_writer; }
    // Whether the next fix starts a fresh log (outside the timing, please).
    bool Full() const { return m_i == 80000; }
    void Fresh() {
        delete m_writer;
        std::filesystem::remove_all(m_root.path + "/log/bike/2023");
        m_writer = new CTrackLogWriter;
        m_writer->Init(u"\\log\\bike", CYC_ACTIVITY_BIKE, 60);
        m_i = 0;
    }
    GpsFix NextFix() {
        const GpsFix fix = fixAt(m_t0 + m_i, m_i);
        ++m_i;
        return fix;
    }
    CTrackLogWriter* Writer() { return m_writer; }

private:
    Root m_root;
    int64_t m_t0;
    CTrackLogWriter* m_writer = nullptr;
    int m_i = 0;
};

void BM_AddFix(benchmark::State& state) {
    FixStream stream;
    for (auto _ : state) {
        if (stream.Full()) {
            state.PauseTiming();
            stream.Fresh();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(stream.Writer()->AddFix(stream.NextFix(), 1, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddFix);

// The same stream timed without the calls that flushed a block: what a
// point costs the GPS thread on its own, the card's pace left out.
void BM_AddFixBetweenFlushes(benchmark::State& state) {
    FixStream stream;
    int64_t timed = 0;
    for (auto _ : state) {
        if (stream.Full()) stream.Fresh();
        const GpsFix fix = stream.NextFix();
        const uint32_t before = stream.Writer()->FlushedPoints();
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(stream.Writer()->AddFix(fix, 1, 0));
        const auto end = std::chrono::steady_clock::now();
        const bool flushed = stream.Writer()->FlushedPoints() != before;
        state.SetIterationTime(flushed ? 0.0 : std::chrono::duration<double>(end - begin).count());
        timed += !flushed;
    }
    state.counters["flushes"] = static_cast<double>(state.iterations() - timed);
    state.SetItemsProcessed(timed);
}
BENCHMARK(BM_AddFixBetweenFlushes)->UseManualTime();

// A day of points, one a second, in 100 laps.
struct DayLog {
    DayLog() {
        std::vector<BlgToolLap> laps(100);
        const int64_t t0 = unixOf(2023, 8, 1, 0);
        for (int i = 0; i < 86400; ++i) {
            laps[static_cast<size_t>(i / 864)].points.push_back(
                BlgToolPoint{13950000 + (i % 5000) * 3, 3550000 + (i % 700), static_cast<int16_t>(100 + i % 9), 50, 20,
                             t0 + i});
        }
        toolWriteBlg(root.path + "/log/bike/2023/08/20230801000000.blg", laps, BlgToolOptions{});
        manager.Init(u"\\log");
    }
    Root root;
    CLogManager manager;
    const BlgDateTime start{23, 8, 1, 0, 0, 0};
};

void BM_ReadLapBlocks(benchmark::State& state) {
    DayLog day;
    auto reader = day.manager.OpenLog(CYC_ACTIVITY_BIKE, day.start);
    if (!reader) {
        state.SkipWithError("log did not open");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(reader->ReadLapBlocks(0, 100));
}
BENCHMARK(BM_ReadLapBlocks)->Unit(benchmark::kMillisecond);

void BM_ExportGpx(benchmark::State& state) {
    DayLog day;
    for (auto _ : state) benchmark::DoNotOptimize(day.manager.ExportGpx(CYC_ACTIVITY_BIKE, day.start, u"\\track"));
}
BENCHMARK(BM_ExportGpx)->Unit(benchmark::kMillisecond);

}  // namespace
