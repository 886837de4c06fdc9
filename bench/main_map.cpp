// The main map's round trip from a new position to the frame on the display,
// with the device's own pictures, headless.
// BM_FixToPresentedFrame: event 201 with a position outside the shown image,
// the render it asks for, event 270, the paint and the present (target:
// median under 16 ms; the renderer alone aims at 10 ms), over the generated
// town; BM_KyotoFixToPresentedFrame and BM_CityFixToPresentedFrame the same
// over the Kyoto map converted from the tests' extract and over the
// prefecture-size made-up city of the converter's benchmark at its densest
// point, by scale (1:N) and view (0 plan, 1 bird's-eye).
// BM_MoveWithoutRender: event 201 with a step that stays inside the image:
// the shift, the paint and the present (target: under 2 ms).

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

#include "common/ui/draw/canvas.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/window_manager.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/main_map_screen.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/render/map_renderer.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/map_archive_writer.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"
#include "tools/picture_painter.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "main map bench: %s\n", what.c_str());
    std::abort();
}

// Hands the map the position the benchmark chose, as the positioning
// worker would after matching.
class BenchPositioner : public CPositioner {
public:
    HostThread* Start(CMapBlockCache*, const MapPoint&) override { return nullptr; }
    void SetNotifyEvent(const UiEvent&) override {}
    int GetPositionFix(PositionFix* out) override {
        *out = next;
        return 1;
    }
    void MoveTo(MapPoint p, int32_t second) {
        next = PositionFix{};
        next.fix.valid = 1;
        next.fix.year = 2024;
        next.fix.month = 5;
        next.fix.day = 17;
        next.fix.hour = 3;
        next.fix.minute = static_cast<uint16_t>(second / 60 % 60);
        next.fix.second = static_cast<uint16_t>(second % 60);
        next.fix.speed = 18000;
        next.state = MAP_POS_ON_ROAD;
        next.x = p.x;
        next.y = p.y;
        mapPointToDegrees(p, &next.fix.longitude, &next.fix.latitude);
    }
    PositionFix next{};
};

enum class Map { Town, Kyoto, City };

// One map archive and the place the benchmark rides round.
struct MapSet {
    CMapArchive archive;
    CMapBlockCache cache;
    double originLon = 0, originLat = 0;
    MapPoint centre{};
};

struct Fixture {
    HostWindow* window = nullptr;
    std::unique_ptr<CCanvas> canvas;
    std::unique_ptr<CWindowManager> manager;
    std::unique_ptr<CWidgetRegistry> registry;
    std::string root;
    std::map<Map, std::unique_ptr<MapSet>> maps;
    CSettings settings;
    CLastInfo lastInfo;
    CPosMemoList memos;
    NavState nav{};
    BenchPositioner positioner;
    CMainMapScreen* map = nullptr;
    Map shown = Map::Town;
    int32_t second = 0;

    Fixture() {
        root = benchDeviceRoot("main_map");
        hostSetSetting("HEADLESS", "1");

        // The device's pictures of the sets the map draws, and the map
        // labels' icons.
        std::vector<CatalogueEntry> all, used;
        std::string error;
        if (!toolReadCatalogue(std::string(TQ_SOURCE_DIR) + "/tools/data/catalogue.tsv", &all, &error)) fail(error);
        for (const CatalogueEntry& e : all)
            if (e.archive == "cycling" && !catalogueIsText(e) && e.set != "LOGO") used.push_back(e);
        PicturePainter painter;
        DeviceArchives archives;
        if (!painter.Open(PictureFontFiles{}, &error) || !toolBuildDeviceArchives(used, painter, &archives, &error) ||
            !toolWriteDeviceArchives(archives, root + "/cycling", root + "/golf", &error))
            fail(error);

        window = hostWindowCreate("", 240, 400, nullptr);
        canvas = std::make_unique<CCanvas>();
        if (!canvas->Init("\\cycling\\bitmap.arc", window, uiBusyIcon())) fail("no canvas");
        theCanvas = canvas.get();
        manager = std::make_unique<CWindowManager>();
        manager->Init(canvas.get());
        uiSetWindowManager(manager.get());
        registry = std::make_unique<CWidgetRegistry>();
        theScreenWidth = 240;
        theScreenHeight = 400;

        settings.SetDefaults();
        settings.headingUp = 0;
        for (DisplayConfig& display : settings.display) {
            display.mapLayout = 2;
            display.mapKinds[0] = CYC_VALUE_SPEED;
            display.mapKinds[1] = CYC_VALUE_CLOCK;
        }
        theSettings = &settings;
        lastInfo.SetDefaults();
        theLastInfo = &lastInfo;
        thePosMemoList = &memos;
        mapInitNavState(&nav);
        theNavState = &nav;
        thePositioner = &positioner;
        Show(Map::Town);
    }

    MapSet& Open(Map which) {
        std::unique_ptr<MapSet>& m = maps[which];
        if (m) return *m;
        m = std::make_unique<MapSet>();
        std::string error, file;
        switch (which) {
        case Map::Town: {
            const MapDescription town = mapDescribeTown();
            if (!benchWriteTown(root, town, &error)) fail(error);
            file = "town.zfs";
            m->originLon = town.originLon / 100000.0;
            m->originLat = town.originLat / 100000.0;
            m->centre = MAP_TOWN_CENTRE;
            break;
        }
        case Map::Kyoto:
            Link(benchOsmArchive(std::string(TQ_SOURCE_DIR) + "/tests/data/osm/kyoto-shimogyo.osm.pbf",
                                 "京都府/京都市/下京区", "kyoto"),
                 "kyoto.zfs");
            file = "kyoto.zfs";
            break;
        case Map::City:
            Link(benchOsmArchive(benchMakeCity(400, 12), "京都府/京都市", "city-400-12"), "city.zfs");
            file = "city.zfs";
            break;
        }
        if (m->archive.Open(("\\sd card\\" + file).c_str()) || m->cache.Init(&m->archive, 1u << 22, MAP_SECTION_COUNT))
            fail("cannot open " + file);
        if (which != Map::Town) {
            const MapArchiveHeader* h = m->archive.Header();
            m->originLon = h->originLon / 100000.0;
            m->originLat = h->originLat / 100000.0;
            const MapPoint middle{h->startLon - h->originLon, h->startLat - h->originLat};
            // Kyoto: Karasuma Gojo; the city: the tile corner nearest its middle.
            const int32_t cell = static_cast<int32_t>(MAP_TILE_CELL_UNITS);
            m->centre = which == Map::Kyoto ? osmToMap(135.7598, 34.9955)
                                            : MapPoint{(middle.x + cell / 2) / cell * cell, (middle.y + cell / 2) / cell * cell};
        }
        return *m;
    }

    void Link(const std::string& archive, const std::string& name) {
        if (archive.empty()) fail("cannot convert the map for " + name);
        std::error_code ec;
        std::filesystem::create_symlink(archive, root + "/sd card/" + name, ec);
        if (ec) fail("cannot link " + archive);
    }

    // The main map over another archive: the screen (and the renderer it
    // made) closed, the archive opened, a new screen at the map's centre.
    void Show(Map which) {
        if (map && which == shown) return;
        MapSet& m = Open(which);
        if (map) {
            map->Destroy();
            while (theMainMapScreen && manager->HasPendingEvents()) {
                UiEvent event{};
                if (manager->GetEvent(&event) >= 0) Dispatch(event);
            }
            if (theMainMapScreen) fail("the main map did not close");
        }
        theMapBlockCache = &m.cache;
        mapSetOrigin(m.originLon, m.originLat);
        shown = which;
        map = new CMainMapScreen(canvas.get(), m.centre);
        map->Show();
        // The first frame: the map asks for it as it is created.
        positioner.MoveTo(m.centre, second);
        Step();
    }
    MapPoint Centre() { return Open(shown).centre; }

    void Dispatch(const UiEvent& event) {
        registry->Dispatch(event);
        if (event.type == UI_MSG_MAP_FRAME) ++frames;
    }
    // Event 201 as the positioning worker posts it, then events (waiting
    // for the render thread when the map asked for an image) until nothing
    // more is on its way, and the present that ends the paint cycle.
    void Step() {
        const int64_t framesBefore = frames;
        const int32_t requestsBefore = map->RenderRequests();
        uiPostEvent(UiEvent{UI_MSG_GPS_FIX, map->GetHandle(), 0, 0, 0, 0, 0});
        for (;;) {
            if (!manager->HasPendingEvents()) {
                const bool asked = map->RenderRequests() != requestsBefore;
                if (asked ? frames > framesBefore : !theMapRenderer->IsBusy() && !theMapRenderer->HasWaitingFrame())
                    break;
            }
            UiEvent event{};
            const int32_t type = manager->GetEvent(&event);
            if (type >= 0 && type != static_cast<int32_t>(UI_MSG_QUIT)) Dispatch(event);
        }
        manager->Present();
    }
    int64_t frames = 0;
};

Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

// Corners of a square round the map's centre, each too far from the one
// before to lie in its image: 40 pixels of the scale apart at least (the
// image is 25 pixels larger than the display on every side), and far
// enough on the town to leave any image.
MapPoint farPoint(MapPoint centre, int64_t i, uint32_t scale) {
    static const MapPoint kOffsets[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const int32_t step = scale ? static_cast<int32_t>(40.0 * scale / 1800) : 800;
    const MapPoint o = kOffsets[i % 4];
    return {centre.x + o.x * step, centre.y + o.y * step};
}

void fixToFrame(benchmark::State& state, Map which, uint32_t scale, int32_t view) {
    Fixture& f = fixture();
    f.Show(which);
    const uint32_t scaleBefore = theMapScale;
    if (scale) theMapScale = scale;
    f.map->SetViewMode(view);
    const MapPoint centre = f.Centre();
    const int32_t before = f.map->RenderRequests();
    const uint64_t presents = hostWindowPresentCount(f.window);
    int64_t i = 0;
    for (auto _ : state) {
        f.positioner.MoveTo(farPoint(centre, i++, scale), ++f.second);
        f.Step();
    }
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(f.map->RenderRequests() - before) / state.iterations());
    state.counters["presents"] =
        benchmark::Counter(static_cast<double>(hostWindowPresentCount(f.window) - presents) / state.iterations());
    f.map->SetViewMode(MAP_VIEW_PLAN);
    theMapScale = scaleBefore;
}

void BM_FixToPresentedFrame(benchmark::State& state) { fixToFrame(state, Map::Town, 0, MAP_VIEW_PLAN); }
BENCHMARK(BM_FixToPresentedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KyotoFixToPresentedFrame(benchmark::State& state) {
    fixToFrame(state, Map::Kyoto, static_cast<uint32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
}
void BM_CityFixToPresentedFrame(benchmark::State& state) {
    fixToFrame(state, Map::City, static_cast<uint32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
}
void detailedScales(benchmark::internal::Benchmark* b) {
    for (int view : {MAP_VIEW_PLAN, MAP_VIEW_BIRDS_EYE})
        for (int scale : {1000, 2500, 5000, 10000, 20000}) b->Args({scale, view});
}
BENCHMARK(BM_KyotoFixToPresentedFrame)->Apply(detailedScales)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityFixToPresentedFrame)->Apply(detailedScales)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveWithoutRender(benchmark::State& state) {
    Fixture& f = fixture();
    f.Show(Map::Town);
    const MapPoint base = f.nav.current;
    const int32_t before = f.map->RenderRequests();
    int64_t i = 0;
    for (auto _ : state) {
        f.positioner.MoveTo({base.x + (i++ % 2 ? 3 : -3), base.y}, ++f.second);
        f.Step();
    }
    if (f.map->RenderRequests() != before) state.SkipWithError("a step inside the image asked for a render");
}
BENCHMARK(BM_MoveWithoutRender)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
