// The road tables' hot paths: switching the loaded tile (the matcher and
// the drawer move between neighbouring cells all the time), building
// junction records along a walk, and reading a link's shape. The map is a
// street grid over 3 x 3 tiles (about 800 links per tile over five road
// levels), every block already in the cache.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "host/host_settings.h"
#include "tools/map_section_writers.h"

namespace {

constexpr int kGrid = 60;        // junctions per side
constexpr int32_t kSpacing = 200;  // map units, 60 x 200 = 3 tiles

struct Network {
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
};

Network& network() {
    static Network n;
    static bool ready = [] {
        MapDescription d;
        d.originLon = 13900000;
        d.originLat = 3500000;
        auto id = [](int x, int y) { return y * kGrid + x; };
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                d.junctions.push_back(MapDescJunction{{100 + kSpacing * x, 100 + kSpacing * y}, {}, 1, {}});
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                for (int dir = 0; dir < 2; ++dir) {
                    const int nx = x + (dir == 0), ny = y + (dir == 1);
                    if (nx >= kGrid || ny >= kGrid) continue;
                    MapDescLink l;
                    l.from = id(x, y);
                    l.to = id(nx, ny);
                    l.level = static_cast<uint8_t>((dir == 0 ? y : x) % MAP_ROAD_LEVELS);
                    l.cls = static_cast<uint8_t>(l.level * 3);
                    l.route = l.level < 2 ? 100 + (dir == 0 ? y : x) : -1;
                    const MapPoint a = d.junctions[l.from].at, b = d.junctions[l.to].at;
                    l.shape = {{(a.x + b.x) / 2 + 7, (a.y + b.y) / 2 - 5}};
                    d.links.push_back(l);
                }
            }
        const std::string root = (std::filesystem::temp_directory_path() / "tq-bench-roads").string();
        std::filesystem::create_directories(root + "/sd card");
        hostSetDeviceRoot(root);
        CMapArchiveWriter w;
        std::string error;
        if (!mapWriteMapSections(d, &w, nullptr, &error) || !w.WriteFile(root + "/sd card/roads.zfs", &error)) {
            std::fprintf(stderr, "cannot build the archive: %s\n", error.c_str());
            std::abort();
        }
        if (n.archive.Open("\\sd card\\roads.zfs") || n.cache.Init(&n.archive, 4194304, MAP_SECTION_COUNT) ||
            n.index.Open(&n.cache) || n.junctions.Open(&n.cache, &n.index) || n.links.Open(&n.cache, &n.index))
            std::abort();
        return true;
    }();
    (void)ready;
    return n;
}

// Two neighbouring tiles in turn: each load finds the tile id and decodes
// the five levels of both tables.
void BM_SwitchNetworkTile(benchmark::State& state) {
    Network& n = network();
    const MapCell cells[2] = {{0, 0}, {1, 0}};
    int i = 0;
    for (auto _ : state) {
        if (n.junctions.LoadCellLevels(cells[i], 1) || n.links.LoadCellLevels(cells[i], 1)) std::abort();
        i ^= 1;
    }
    state.counters["links_per_tile"] = n.junctions.TotalLinkCount();
}
BENCHMARK(BM_SwitchNetworkTile);

// The follow step of the matcher: the junction at the far end of each link
// of a loaded tile, with its turn codes and orientations.
void BM_BuildJunction(benchmark::State& state) {
    Network& n = network();
    if (n.junctions.LoadCellLevels(MapCell{1, 1}, 1)) std::abort();
    const uint16_t links = n.junctions.TotalLinkCount();
    uint16_t link = 0;
    JunctionRecord r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n.junctions.BuildJunction(link | MAP_LINK_FORWARD, 1, &r));
        benchmark::DoNotOptimize(r);
        if (++link == links) link = 0;
    }
}
BENCHMARK(BM_BuildJunction);

// A link's polyline in in-tile points: both junction positions and the
// shape deltas, as the drawer and the candidate search build it.
void BM_LinkPolyline(benchmark::State& state) {
    Network& n = network();
    if (n.junctions.LoadCellLevels(MapCell{1, 1}, 1) || n.links.LoadCellLevels(MapCell{1, 1}, 1)) std::abort();
    const uint16_t links = n.links.TotalLinkCount();
    uint16_t link = 0;
    MapTilePoint points[16];
    for (auto _ : state) {
        const CLinkLevelReader* r = n.links.ReaderOfLink(link);
        const int32_t a = n.junctions.GetLinkStart(link), b = n.junctions.GetLinkEnd(link);
        n.links.ReaderOfJunction(static_cast<uint16_t>(a))->GetJunctionPosition(static_cast<uint16_t>(a), &points[0]);
        const int8_t* d = r->GetShapeDeltas(link);
        const int count = r->GetShapeCount(link);
        for (int i = 0; i < count && i < 14; ++i)
            points[i + 1] = MapTilePoint{static_cast<uint16_t>(points[i].x + d[2 * i]),
                                         static_cast<uint16_t>(points[i].y + d[2 * i + 1])};
        n.links.ReaderOfJunction(static_cast<uint16_t>(b))->GetJunctionPosition(static_cast<uint16_t>(b), &points[count + 1]);
        benchmark::DoNotOptimize(points);
        if (++link == links) link = 0;
    }
}
BENCHMARK(BM_LinkPolyline);

}  // namespace
