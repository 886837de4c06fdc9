// The renderer's round trip and the map view's pan, over the generated
// town at the map image size (the display plus 50 pixels each way), by day.
// BM_RenderThroughThread: one synchronous render, handed to the render
// thread and waited for until the frame is ready and in front; the
// argument is the scale (1:N). BM_PanWithoutRender: the map view moved by
// a few pixels inside the current plan image, which only shifts the shown
// part (target: well under 1 ms).

#include "cycling/map/render/map_renderer.h"

#include <benchmark/benchmark.h>

#include "bench/bench_map_town.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/render/map_view.h"
#include "host/host_settings.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

namespace {

constexpr uint32_t kWidth = 240 + 50;
constexpr uint32_t kHeight = 400 + 50;
constexpr MapScreenPoint kCentre = {kWidth / 2, kHeight / 2};
constexpr MapPoint kAt = {MAP_TOWN_CENTRE.x + 120, MAP_TOWN_CENTRE.y - 80};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "map renderer bench: %s\n", what);
    std::abort();
}

struct Fixture {
    CFontManager fonts;
    CImageArchive* pictures = nullptr;
    CMapArchive archive;
    CMapBlockCache cache;
    CSurface surface;  // for the style's fonts and picture sizes
    CMapRenderer renderer;

    Fixture() {
        const std::string root = benchDeviceRoot("renderer");
        theFontManager = &fonts;
        std::string error;
        if (!benchWriteMapPictures(root, &error)) fail(error.c_str());
        pictures = new CImageArchive("\\bitmap.arc");
        theMapIconImages = pictures->LoadSet("MAPICON");
        theTextSymbolImages = pictures->LoadSet("TXTSYM");
        if (!benchWriteTown(root, mapDescribeTown(), &error)) fail(error.c_str());
        if (archive.Open("\\sd card\\town.zfs") || cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT))
            fail("cannot open the town's archive");

        static Rgb565 pixel = 0;
        surface.Set(nullptr, &pixel, 1, 1, 2, 0, 0);
        auto* style = new CSchemedMapStyle();
        if (style->Load(&surface) != 0) fail("cannot load the style");
        style->SetScheme(MAP_SCHEME_DAY);
        if (renderer.Start(kWidth, kHeight, 1800.0, 1800.0, 40, 40, style, &cache) != 0)
            fail("cannot start the renderer");
        renderer.SetImageSize(0, 0, kWidth, kHeight);
        theMapRenderer = &renderer;
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // left to the process's end, as the program leaves its renderer
    return *f;
}

void BM_RenderThroughThread(benchmark::State& state) {
    Fixture& f = fixture();
    const uint32_t scale = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        if (f.renderer.Render(scale, kCentre, kAt, 0, MAP_VIEW_PLAN, 360) != 0) fail("render failed");
    }
}

void BM_PanWithoutRender(benchmark::State& state) {
    Fixture& f = fixture();
    static CMapView* view = new CMapView();  // no window: the pan's repaint request goes nowhere
    view->MoveViewport(0, 0, 240, 400, MapScreenPoint{120, 200});
    view->SetViewport(0, 0, kWidth, kHeight, kCentre);
    view->SetView(5000, kAt, 0, 1);
    const MapFrame* frame = f.renderer.GetFrontFrame();
    MapPoint a{}, b{};
    frame->transform.ScreenToMap(MapScreenPoint{kCentre.x + 5, kCentre.y}, &a);
    frame->transform.ScreenToMap(MapScreenPoint{kCentre.x - 5, kCentre.y + 5}, &b);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view->SetView(5000, flip ? a : b, 0, 0));
        flip = !flip;
    }
    if (f.renderer.GetFrontFrame() != frame) fail("a pan rendered anew");
}

BENCHMARK(BM_RenderThroughThread)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanWithoutRender)->Unit(benchmark::kNanosecond);

}  // namespace
