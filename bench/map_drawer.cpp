// Whole map frames of the generated town at the map image size (the
// display plus 50 pixels each way), every pass and the place labels drawn,
// each timed beside one copy of a frame of the same size: "x_memcpy" is the
// frame's time over that copy's. The argument is the scale (1:N); plan and
// bird's-eye view, by day. The archive's blocks are all in the cache after
// the first frame, as they are while the user pans over one place.

#include "cycling/map/render/map_drawer.h"

#include <benchmark/benchmark.h>

#include "bench/bench_map_town.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "map drawer bench: %s\n", what);
    std::abort();
}

struct Fixture {
    std::string root;
    CFontManager fonts;
    CImageArchive* pictures = nullptr;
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

    Fixture() {
        root = benchDeviceRoot("drawer");
        theFontManager = &fonts;

        std::string error;
        if (!benchWriteMapPictures(root, &error)) fail(error.c_str());
        pictures = new CImageArchive("\\bitmap.arc");
        theMapIconImages = pictures->LoadSet("MAPICON");
        theTextSymbolImages = pictures->LoadSet("TXTSYM");
        if (!benchWriteTown(root, mapDescribeTown(), &error)) fail(error.c_str());
        if (archive.Open("\\sd card\\town.zfs") || cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT) ||
            index.Open(&cache) || junctions.Open(&cache, &index) || links.Open(&cache, &index) || lines.Open(&cache) ||
            detailed.Open(&cache, 0) || coarse.Open(&cache, 1))
            fail("cannot open the town's archive");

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
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // left to the process's end: fonts outlive any order of teardown
    return *f;
}

void frame(benchmark::State& state, int32_t view) {
    Fixture& f = fixture();
    const uint32_t scale = static_cast<uint32_t>(state.range(0));
    const MapScreenPoint centre = view == MAP_VIEW_BIRDS_EYE ? kBirdCentre : kPlanCentre;
    // Just off the corner of four cells, so the frame crosses tile borders.
    const MapPoint at{MAP_TOWN_CENTRE.x + 120, MAP_TOWN_CENTRE.y - 80};
    runAgainstMemcpy(state, kFrameBytes,
                     [&] { f.drawer.Draw(scale, centre, at, 0, view, kDepthRatio, MAP_PASSES_ALL); });
    state.counters["labels"] = f.drawer.LabelBoxCount();
}

void BM_PlanFrame(benchmark::State& state) { frame(state, MAP_VIEW_PLAN); }
void BM_BirdsEyeFrame(benchmark::State& state) { frame(state, MAP_VIEW_BIRDS_EYE); }

BENCHMARK(BM_PlanFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BirdsEyeFrame)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
