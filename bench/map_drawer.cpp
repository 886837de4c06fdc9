// Whole map frames at the map image size (the display plus 50 pixels each
// way), every pass and the place labels drawn, each timed beside one copy
// of a frame of the same size: "x_memcpy" is the frame's time over that
// copy's. The argument is the scale (1:N); plan and bird's-eye view, by
// day. Three maps: the generated town, the Kyoto map converted from the
// tests' extract (at Karasuma Gojo) and the prefecture-size made-up city of
// the converter's benchmark (at a corner of four of its tiles, its densest
// point: the view reads four full tiles). The archive's blocks are all in
// the cache after the first frame, as they are while the user pans over
// one place.

#include "cycling/map/render/map_drawer.h"

#include <benchmark/benchmark.h>

#include "bench/bench_map_town.h"
#include "bench/bench_osm_maps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memcpy.h"
#include "common/ui/draw/device_context.h"
#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "host/host_settings.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

namespace {

constexpr int kWidth = 240 + 50;
constexpr int kHeight = 400 + 50;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 2;
// The screen centres the map screens use: the middle in the plan view, two
// thirds down in the bird's-eye view.
constexpr MapScreenPoint kPlanCentre = {kWidth / 2, kHeight / 2};
constexpr MapScreenPoint kBirdCentre = {kWidth / 2, kHeight * 2 / 3};
constexpr int32_t kDepthRatio = 360;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "map drawer bench: %s\n", what.c_str());
    std::abort();
}

// Fonts and the map's pictures, once for every map.
struct Pictures {
    std::string root;
    CFontManager fonts;
    CImageArchive* archive = nullptr;
    Pictures() {
        root = benchDeviceRoot("drawer");
        theFontManager = &fonts;
        std::string error;
        if (!benchWriteMapPictures(root, &error)) fail(error);
        archive = new CImageArchive("\\bitmap.arc");
        theMapIconImages = archive->LoadSet("MAPICON");
        theTextSymbolImages = archive->LoadSet("TXTSYM");
    }
};

Pictures& pictures() {
    static Pictures* p = new Pictures;  // left to the process's end: fonts outlive any order of teardown
    return *p;
}

enum class Map { Town, Kyoto, City };

struct Fixture {
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    CLineTileReader lines;
    CFeatureTileReader detailed;
    CFeatureTileReader coarse;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t{kWidth} * kHeight, 0);
    UiDeviceContext context;
    CSurface surface;
    CMapPainter painter;
    CSchemedMapStyle style;
    CMapDrawer drawer;
    MapPoint at{};

    explicit Fixture(Map map) {
        const std::string root = pictures().root;
        std::string error, file;
        switch (map) {
        case Map::Town:
            if (!benchWriteTown(root, mapDescribeTown(), &error)) fail(error);
            file = "town.zfs";
            // Just off the corner of four cells, so the frame crosses tile borders.
            at = MapPoint{MAP_TOWN_CENTRE.x + 120, MAP_TOWN_CENTRE.y - 80};
            break;
        case Map::Kyoto:
            Link(benchOsmArchive(std::string(TQ_SOURCE_DIR) + "/tests/data/osm/kyoto-shimogyo.osm.pbf",
                                 "京都府/京都市/下京区", "kyoto"),
                 root, "kyoto.zfs");
            file = "kyoto.zfs";
            at = osmToMap(135.7598, 34.9955);  // Karasuma Gojo
            break;
        case Map::City:
            Link(benchOsmArchive(benchMakeCity(400, 12), "京都府/京都市", "city-400-12"), root, "city.zfs");
            file = "city.zfs";
            break;
        }
        if (archive.Open(("\\sd card\\" + file).c_str()) || cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT) ||
            index.Open(&cache) || junctions.Open(&cache, &index) || links.Open(&cache, &index) || lines.Open(&cache) ||
            detailed.Open(&cache, 0) || coarse.Open(&cache, 1))
            fail("cannot open " + file);
        if (map == Map::City) {
            // The tile corner nearest the city's middle.
            const MapArchiveHeader* h = archive.Header();
            const int32_t cell = static_cast<int32_t>(MAP_TILE_CELL_UNITS);
            const MapPoint middle{h->startLon - h->originLon, h->startLat - h->originLat};
            at = MapPoint{(middle.x + cell / 2) / cell * cell, (middle.y + cell / 2) / cell * cell};
        }

        context.pixels = pixels.data();
        context.width = kWidth;
        context.height = kHeight;
        context.strideBytes = kWidth * 2;
        surface.Set(&context, pixels.data(), kWidth, kHeight, kWidth * 2, 0, 0);
        painter.Attach(&surface, 1800.0, 1800.0);
        painter.Resize(kWidth, kHeight);
        if (style.Load(&surface) != 0) fail("cannot load the style");
        style.SetScheme(MAP_SCHEME_DAY);
        if (drawer.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40) != 0)
            fail("cannot initialise the drawer");
    }

    // The converted archive under the device root's "sd card".
    static void Link(const std::string& archive, const std::string& root, const std::string& name) {
        if (archive.empty()) fail("cannot convert the map for " + name);
        std::error_code ec;
        std::filesystem::remove(root + "/sd card/" + name, ec);
        std::filesystem::create_symlink(archive, root + "/sd card/" + name, ec);
        if (ec) fail("cannot link " + archive);
    }
};

Fixture& fixture(Map map) {
    static std::map<Map, Fixture*> made;  // left to the process's end, as the pictures are
    Fixture*& f = made[map];
    if (!f) f = new Fixture(map);
    return *f;
}

void frame(benchmark::State& state, Map map, int32_t view) {
    Fixture& f = fixture(map);
    const uint32_t scale = static_cast<uint32_t>(state.range(0));
    const MapScreenPoint centre = view == MAP_VIEW_BIRDS_EYE ? kBirdCentre : kPlanCentre;
    runAgainstMemcpy(state, kFrameBytes,
                     [&] { f.drawer.Draw(scale, centre, f.at, 0, view, kDepthRatio, MAP_PASSES_ALL); });
    state.counters["labels"] = f.drawer.LabelBoxCount();
    state.counters["detailed"] = f.drawer.DetailedCovers();
    int tiles = 0;
    for (int32_t i = 0; i < f.drawer.Tiles().Count(); ++i) tiles += f.drawer.Tiles().Touches(i);
    state.counters["tiles"] = tiles;
}

void BM_PlanFrame(benchmark::State& state) { frame(state, Map::Town, MAP_VIEW_PLAN); }
void BM_BirdsEyeFrame(benchmark::State& state) { frame(state, Map::Town, MAP_VIEW_BIRDS_EYE); }
void BM_KyotoPlanFrame(benchmark::State& state) { frame(state, Map::Kyoto, MAP_VIEW_PLAN); }
void BM_KyotoBirdsEyeFrame(benchmark::State& state) { frame(state, Map::Kyoto, MAP_VIEW_BIRDS_EYE); }
void BM_CityPlanFrame(benchmark::State& state) { frame(state, Map::City, MAP_VIEW_PLAN); }
void BM_CityBirdsEyeFrame(benchmark::State& state) { frame(state, Map::City, MAP_VIEW_BIRDS_EYE); }

BENCHMARK(BM_PlanFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BirdsEyeFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
// The detailed scales, where the frame draws the road surfaces and every name.
BENCHMARK(BM_KyotoPlanFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KyotoBirdsEyeFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityPlanFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityBirdsEyeFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
