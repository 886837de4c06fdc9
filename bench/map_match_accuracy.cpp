// Accuracy of the road matching on real streets: maps converted from the
// Kyoto and the Shibuya extracts of the tests, ridden by tq_track's
// generator with its receiver error model (Gauss-Markov position error of
// 3 m or 6 m per axis, Doppler course and speed, three outages a ride),
// written as NMEA and replayed in-process through the receiver's parser and
// store and the positioning worker's matching, as the cycling program runs
// them. Scored against the generator's truth, per second:
//
//   raw10, raw20        valid seconds whose fix lies within 10 m / 20 m
//   shown10, shown20    the same for the position the program shows
//   fresh_raw10,        the same on the seconds with a fresh match (state 1,
//   fresh_shown10         not a held repeat): target shown >= raw
//   held                valid seconds on which the previous position is held
//   wrong_road          seconds shown on a road (state 1 or 4) whose link is
//                         not the rider's
//   outage_hold20,      outage seconds within 20 m, holding the last shown
//   outage_dr20           point against the program's estimate along the
//                         road: target dead reckoning ahead
//
// Sixteen rides of ten minutes per site, speed and spread. BM_PerfectFixes
// rides without any receiver error: the mean offset of the
// shown position east and north of the truth on matched seconds is what
// the whole-metre frame and the 32-bit float input cost.
//
// An accuracy figure, not a timing: each benchmark runs once. ./run bench
// map_match_accuracy; the figures are in docs/benchmarks.md.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/match/positioner.h"
#include "host/host_settings.h"
#include "tools/osm/osm_map_build.h"
#include "tools/track_generator.h"
#include "tools/track_replay.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "match accuracy bench: %s\n", what.c_str());
    std::abort();
}

constexpr int kRides = 16;
constexpr int kRideSeconds = 600;

struct Site {
    const char* name;
    const char* extract;
    const char* place;
};
constexpr Site kSites[] = {
    {"kyoto", "kyoto-shimogyo.osm.pbf", "京都府/京都市/下京区"},
    {"shibuya", "shibuya-roads.osm.pbf", "東京都/渋谷区"},
};

// A converted map, open with its road tables.
struct Map {
    std::string device;
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    MapArchiveHeader header{};
};

struct Root {
    std::string path;
    std::unique_ptr<Map> maps[2];
    Root() {
        path = (fs::temp_directory_path() /
                ("tq_bench_accuracy_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                   .string();
        fs::create_directories(path + "/sd card");
        hostSetDeviceRoot(path);
        for (int s = 0; s < 2; ++s) {
            OsmConvertOptions options;
            options.input = std::string(TQ_SOURCE_DIR) + "/tests/data/osm/" + kSites[s].extract;
            options.output = path + "/sd card/" + kSites[s].name + ".zfs";
            options.place = kSites[s].place;
            OsmStats stats;
            std::string error;
            if (!osmConvert(options, &stats, &error)) fail(error);
            auto m = std::make_unique<Map>();
            m->device = std::string("\\sd card\\") + kSites[s].name + ".zfs";
            if (m->archive.Open(m->device.c_str()) || m->cache.Init(&m->archive, 1u << 22, MAP_SECTION_COUNT) ||
                m->index.Open(&m->cache) || m->junctions.Open(&m->cache, &m->index) ||
                m->links.Open(&m->cache, &m->index))
                fail("cannot open " + m->device);
            m->header = *m->archive.Header();
            maps[s] = std::move(m);
        }
        // Both extracts lie east and north of the country origin, which
        // every converted map uses.
        mapSetOrigin(maps[0]->header.originLon / 100000.0, maps[0]->header.originLat / 100000.0);
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Root& root() {
    static Root r;
    return r;
}


struct Score {
    int valid = 0, raw10 = 0, raw20 = 0, shown10 = 0, shown20 = 0;
    int fresh = 0, freshRaw10 = 0, freshShown10 = 0;
    int held = 0, heldShown10 = 0;
    int onRoad = 0, wrongRoad = 0;
    int outage = 0, hold20 = 0, dr20 = 0, estimated = 0;
    // Perfect fixes: offsets of the shown position on matched seconds.
    double sumEast = 0, sumNorth = 0, sumDistance = 0;
    int matched = 0;
};

// One ride: a walk of the network from a seeded start, generated, written
// as NMEA and replayed.
void rideOnce(Map& map, int seed, double kmh, double noise, Score* score) {
    // Starts spread over the map's extent; a start in a tile without roads
    // is moved on.
    const MapArchiveHeader& h = map.header;
    std::vector<TrackLeg> legs;
    std::string error;
    MapPoint start{};
    for (int attempt = 0; attempt < 50; ++attempt) {
        const double fx = std::fmod(0.17 + 0.618034 * (seed * 7 + attempt), 1.0);
        const double fy = std::fmod(0.29 + 0.414214 * (seed * 11 + attempt), 1.0);
        const double lon = (h.minLon + fx * (h.maxLon - h.minLon)) / 100000.0;
        const double lat = (h.minLat + fy * (h.maxLat - h.minLat)) / 100000.0;
        mapDegreesToPoint(lon, lat, &start);
        if (trackRouteFromNetwork(&map.junctions, &map.links, start, kRideSeconds * kmh / 3.6 * 1.2,
                                  static_cast<uint32_t>(seed), &legs, &error))
            break;
        legs.clear();
    }
    if (legs.empty()) fail("no route: " + error);
    TrackOptions o;
    o.kmh = kmh;
    o.model = TrackNoiseModel::kReceiver;
    o.noiseMetres = noise;
    if (noise == 0) o.whiteMetres = o.velocityNoise = 0;
    o.seed = static_cast<uint32_t>(seed);
    o.maxSeconds = kRideSeconds;
    if (noise > 0) {
        const int shift = seed * 13 % 40;
        o.outages = {{120 + shift, 20}, {300 + shift, 40}, {480 + shift, 30}};
    }
    const std::vector<TrackFix> fixes = trackGenerate(legs, o);
    const std::string nmea = trackToNmea(fixes, true, o.seed);

    CGpsReceiver receiver;
    CPositioner positioner;
    positioner.Prepare(&map.cache, start);
    MapPoint before{};  // the position shown just before an outage
    bool hasBefore = false;
    trackReplay(nmea, &receiver, &positioner, [&](const TrackReplayStep& step) {
        if (step.index >= static_cast<int>(fixes.size())) return;
        const TrackFix& truth = fixes[static_cast<size_t>(step.index)];
        const PositionFix& shown = step.shown;
        const MapPoint at{shown.x, shown.y};
        const bool showing = shown.state != 0;
        if (truth.valid) {
            MapPoint raw;
            mapDegreesToPoint(step.fix.longitude, step.fix.latitude, &raw);
            const double r = trackMetres(truth.truePosition, raw), s = trackMetres(truth.truePosition, at);
            ++score->valid;
            score->raw10 += r <= 10;
            score->raw20 += r <= 20;
            score->shown10 += showing && s <= 10;
            score->shown20 += showing && s <= 20;
            if (step.fresh && shown.state == 1) {
                ++score->fresh;
                score->freshRaw10 += r <= 10;
                score->freshShown10 += s <= 10;
                if (noise == 0) {
                    double a, b, c, d;
                    mapUnitScaleAt(truth.truePosition, &a, &b, &c, &d);
                    const double dx = static_cast<double>(at.x) - truth.truePosition.x;
                    const double dy = static_cast<double>(at.y) - truth.truePosition.y;
                    score->sumEast += a * dx + b * dy;
                    score->sumNorth += c * dx + d * dy;
                    score->sumDistance += s;
                    ++score->matched;
                }
            }
            if (!step.fresh && showing) {
                ++score->held;
                score->heldShown10 += s <= 10;
            }
            before = at;
            hasBefore = showing;
        } else if (hasBefore) {
            ++score->outage;
            score->hold20 += trackMetres(truth.truePosition, before) <= 20;
            score->dr20 += showing && trackMetres(truth.truePosition, at) <= 20;
            score->estimated += shown.state == 4;
        }
        if (shown.state == 1 || shown.state == 4) {
            ++score->onRoad;
            const bool same = shown.cells[0].x == truth.truth.tileX && shown.cells[0].y == truth.truth.tileY &&
                              shown.links[0] == truth.truth.link;
            score->wrongRoad += !same;
        }
    });
}

double share(int part, int whole) { return whole ? static_cast<double>(part) / whole : 0; }

void BM_MatchAccuracy(benchmark::State& state) {
    Root& r = root();
    const int site = static_cast<int>(state.range(0));
    const double kmh = static_cast<double>(state.range(1));
    const double noise = static_cast<double>(state.range(2));
    const bool tokyo = theGpsConfig.tokyoDatum != 0;
    theGpsConfig.tokyoDatum = 1;  // as the cycling program sets it
    Score score;
    for (auto _ : state)
        for (int seed = 1; seed <= kRides; ++seed) rideOnce(*r.maps[site], seed, kmh, noise, &score);
    theGpsConfig.tokyoDatum = tokyo;
    state.SetLabel(std::string(kSites[site].name) + " " + std::to_string(static_cast<int>(kmh)) + " km/h, " +
                   std::to_string(static_cast<int>(noise)) + " m");
    state.counters["raw10"] = share(score.raw10, score.valid);
    state.counters["shown10"] = share(score.shown10, score.valid);
    state.counters["raw20"] = share(score.raw20, score.valid);
    state.counters["shown20"] = share(score.shown20, score.valid);
    state.counters["fresh_raw10"] = share(score.freshRaw10, score.fresh);
    state.counters["fresh_shown10"] = share(score.freshShown10, score.fresh);
    state.counters["fresh"] = share(score.fresh, score.valid);
    state.counters["held"] = share(score.held, score.valid);
    state.counters["held_shown10"] = share(score.heldShown10, score.held);
    state.counters["wrong_road"] = share(score.wrongRoad, score.onRoad);
    state.counters["outage_s"] = score.outage;
    state.counters["outage_est"] = share(score.estimated, score.outage);
    state.counters["outage_hold20"] = share(score.hold20, score.outage);
    state.counters["outage_dr20"] = share(score.dr20, score.outage);
    std::printf("%-8s %2.0f km/h %.0f m  valid %5d: within 10 m raw %.3f shown %.3f, within 20 m raw %.3f shown %.3f | "
                "fresh %.3f: raw10 %.3f shown10 %.3f%s | held %.3f (shown10 %.3f) | wrong road %.3f | "
                "outage %d s, estimated %.3f: within 20 m hold %.3f dead reckoning %.3f%s\n",
                kSites[site].name, kmh, noise, score.valid, share(score.raw10, score.valid),
                share(score.shown10, score.valid), share(score.raw20, score.valid), share(score.shown20, score.valid),
                share(score.fresh, score.valid), share(score.freshRaw10, score.fresh),
                share(score.freshShown10, score.fresh), score.freshShown10 >= score.freshRaw10 ? " (met)" : " (MISSED)",
                share(score.held, score.valid), share(score.heldShown10, score.held),
                share(score.wrongRoad, score.onRoad), score.outage, share(score.estimated, score.outage),
                share(score.hold20, score.outage), share(score.dr20, score.outage),
                score.dr20 > score.hold20 ? " (met)" : " (MISSED)");
}
BENCHMARK(BM_MatchAccuracy)
    ->ArgNames({"site", "kmh", "noise"})
    ->Args({0, 18, 3})
    ->Args({0, 12, 3})
    ->Args({1, 18, 3})
    ->Args({1, 12, 3})
    ->Args({0, 18, 6})
    ->Args({1, 18, 6})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PerfectFixes(benchmark::State& state) {
    Root& r = root();
    const int site = static_cast<int>(state.range(0));
    const bool tokyo = theGpsConfig.tokyoDatum != 0;
    theGpsConfig.tokyoDatum = 1;
    Score score;
    for (auto _ : state)
        for (int seed = 1; seed <= kRides; ++seed) rideOnce(*r.maps[site], seed, 18, 0, &score);
    theGpsConfig.tokyoDatum = tokyo;
    state.SetLabel(kSites[site].name);
    const double n = score.matched ? score.matched : 1;
    state.counters["east_m"] = score.sumEast / n;
    state.counters["north_m"] = score.sumNorth / n;
    state.counters["off_m"] = score.sumDistance / n;
    state.counters["raw10"] = share(score.raw10, score.valid);
    std::printf("%-8s perfect fixes: %d matched seconds, shown position off the truth by %.2f m on average, "
                "%.2f m east and %.2f m north\n",
                kSites[site].name, score.matched, score.sumDistance / n, score.sumEast / n, score.sumNorth / n);
}
BENCHMARK(BM_PerfectFixes)->ArgNames({"site"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
