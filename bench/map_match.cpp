// The road matcher on a dense city centre: a street grid of blocks of
// about 100 m over 2 x 2 tiles, ridden for 15 minutes at 18 km/h with
// receiver noise. Fixes matched per second (target: under 1 ms a fix), and
// the latency from a stored fix to the positioning worker's result (the
// receiver's hook just before it stores a fix, to the worker's listener).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform/gps_receiver.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/match/positioner.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tools/track_generator.h"

namespace {

// Both benchmarks share one road network, written to an archive and opened by city() on its first
// call, along with the list of fixes ridden over it. BM_MatchFix feeds those fixes straight to a
// matcher on its own thread. BM_FixToResult writes them out as NMEA text, lets a receiver replay
// it, and pairs stamp() with the Latency listener through theStoredAt to time each result.
constexpr int kGrid = 80;           // junctions per side
constexpr int32_t kSpacing = 100;   // map units: about 98 m east, 111 m north
constexpr int32_t kStart = 4150;    // outside cell (0, 0) (no road there), no junction on a border

// Member order matters: each reader is opened on the address of members above it, and destruction
// runs in reverse, so the archive goes last. For the same reason the object must stay where it was
// built.
struct City {
    std::string root;
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    std::vector<TrackFix> fixes;
};

City& city() {
    static City c;
    static bool ready = [] {
        MapDescription d;
        // Gives a junction's index in d.junctions, so it must follow the push order below, y
        // outside and x inside: (3, 2) is 2 * 80 + 3 = 163.
        auto id = [](int x, int y) { return y * kGrid + x; };
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                d.junctions.push_back(MapDescJunction{{kStart + kSpacing * x, kStart + kSpacing * y}, {}, 1, {}});
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                for (int dir = 0; dir < 2; ++dir) {
                    // Direction 0 links to the next x, direction 1 to the next y, so each street
                    // piece is added once. The last column and row have no such neighbour, which
                    // leaves 2 * 80 * 79 = 12640 links.
                    const int nx = x + (dir == 0), ny = y + (dir == 1);
                    if (nx >= kGrid || ny >= kGrid) continue;
                    MapDescLink l;
                    l.from = id(x, y);
                    l.to = id(nx, ny);
                    d.links.push_back(l);
                }
        c.root = (std::filesystem::temp_directory_path() / "tq-bench-match").string();
        std::filesystem::create_directories(c.root + "/sd card");
        hostSetDeviceRoot(c.root);
        CMapArchiveWriter w;
        std::string error;
        if (!mapWriteMapSections(d, &w, nullptr, &error) || !w.WriteFile(c.root + "/sd card/city.zfs", &error)) {
            std::fprintf(stderr, "cannot build the archive: %s\n", error.c_str());
            std::abort();
        }
        // These calls return nonzero on failure, and the || chain keeps them in order, since each
        // one needs those before it open.
        if (c.archive.Open("\\sd card\\city.zfs") || c.cache.Init(&c.archive, 4194304, MAP_SECTION_COUNT) ||
            c.index.Open(&c.cache) || c.junctions.Open(&c.cache, &c.index) || c.links.Open(&c.cache, &c.index))
            std::abort();
        std::vector<TrackLeg> legs;
        // Works out as (8180, 8150): 30 units along the link from junction (40, 40) towards (41,
        // 40), near the middle of the grid.
        const MapPoint start{kStart + kSpacing * kGrid / 2 + 30, kStart + kSpacing * kGrid / 2};
        // 4500 m is what 18 km/h, or 5 m/s, covers in the 900 seconds set below.
        if (!trackRouteFromNetwork(&c.junctions, &c.links, start, 4500, 3, &legs, &error)) std::abort();
        TrackOptions o;
        o.kmh = 18;
        o.noiseMetres = 3;
        o.maxSeconds = 900;
        c.fixes = trackGenerate(legs, o);
        return true;
    }();
    (void)ready;
    return c;
}

void BM_MatchFix(benchmark::State& state) {
    City& c = city();
    MatchParams params;
    MatchResult seed{};
    seed.status = MAP_MATCH_NO_ROAD;
    seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
    CMapMatcher matcher;
    matcher.Init(&params, seed, &c.junctions, &c.links);
    size_t i = 0, matched = 0, total = 0;
    for (auto _ : state) {
        // The ride starts over with a fresh matcher, so the jump from the last fix back to the
        // first isn't matched as movement. The reset is kept out of the timing.
        if (i == c.fixes.size()) {
            state.PauseTiming();
            matcher.Init(&params, seed, &c.junctions, &c.links);
            i = 0;
            state.ResumeTiming();
        }
        matcher.ProcessFix(trackMatchInput(c.fixes[i]));
        MatchResult r;
        matcher.GetResult(&r);
        matched += r.status == MAP_MATCH_OK;
        ++total;
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.counters["matched_share"] = total ? static_cast<double>(matched) / static_cast<double>(total) : 0;
}
BENCHMARK(BM_MatchFix)->Unit(benchmark::kMicrosecond);

// ---- Fix to result through the worker ------------------------------------------------------

using Clock = std::chrono::steady_clock;
// Zero means no fix has been stamped yet; the listener then skips the result.
std::atomic<int64_t> theStoredAt{0};

struct Latency : CPositionListener {
    std::atomic<int64_t> total{0};
    std::atomic<int> count{0};
    void OnPositionFix(const PositionFix&) override {
        const int64_t stored = theStoredAt.load();
        if (!stored) return;
        // The total is raised before the count, so a count of 200 seen by the waiting loop means
        // 200 latencies are already summed.
        total += Clock::now().time_since_epoch().count() - stored;
        ++count;
    }
};

// Borrows the compass hook only for its moment of call; the reading is left untouched.
void stamp(CompassReading*) { theStoredAt = Clock::now().time_since_epoch().count(); }

void BM_FixToResult(benchmark::State& state) {
    City& c = city();
    const std::string nmea = c.root + "/ride.nmea";
    {
        // The inner scope closes the stream, so the whole ride is on disk before a receiver opens
        // it.
        std::ofstream out(nmea, std::ios::binary);
        out << trackToNmea(c.fixes, false);
    }
    // Latencies come from steady_clock, which this speed doesn't alter, so they stay in real time.
    hostClockSetSpeed(20);
    theGpsConfig.tokyoDatum = 0;
    theGpsHooks.readCompass = stamp;
    hostSetSetting("SERIAL_COM7", ("capture:" + nmea).c_str());
    Latency latency;
    for (auto _ : state) {
        state.PauseTiming();
        latency.total = 0;
        latency.count = 0;
        auto receiver = std::make_unique<CGpsReceiver>();
        CPositioner positioner;
        positioner.SetListener(&latency);
        positioner.SetGpsSource(receiver.get());
        positioner.Start(&c.cache, MapPoint{kStart, kStart});
        state.ResumeTiming();
        while (latency.count < 200) hostSleep(1);
        state.PauseTiming();
        // The worker is stopped before the receiver is freed, because the positioner holds a plain
        // pointer to it.
        positioner.Stop();
        receiver.reset();
        state.ResumeTiming();
    }
    // Averages the last iteration only, as both sums restart each time. Dividing by 1000 takes
    // steady_clock ticks as nanoseconds: 40,000,000 over 200 results gives 200 us.
    state.counters["fix_to_result_us"] =
        latency.count ? static_cast<double>(latency.total) / latency.count / 1000.0 : 0;
    // The hook, the serial setting and the clock are global to the process, so they are put back
    // for whatever runs next.
    theGpsHooks.readCompass = nullptr;
    hostSetSetting("SERIAL_COM7", nullptr);
    hostClockReset();
}
BENCHMARK(BM_FixToResult)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
