#pragma once
// The generated town's archive behind a started renderer (theMapRenderer),
// on a real window manager and canvas with a widget registry, so frames,
// completion events and the map view's painting are the program's own.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/render/map_renderer.h"
#include "tests/common/ui/widget_fixture.h"
#include "tests/cycling/map/map_fixture.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

// An overlay that holds the render thread inside its draw until released,
// so a test sees the renderer while a frame is being drawn.
class GateOverlay : public CMapOverlay {
public:
    void Draw(CMapDrawer*, CMapTransform*, MapPoint[4], int32_t) override {
        ++draws;
        if (!holding) return;
        entered.Set();
        release.Wait();
    }
    std::atomic<bool> holding{false};
    std::atomic<int> draws{0};
    CHostEvent entered;
    CHostEvent release;
};

// "MAPICON" picture k is 16 x 20 of this colour.
inline Rgb565 flagColour(int k) { return static_cast<Rgb565>(0x1082 + k * 0x0841); }

class RendererTest : public WidgetTest {
protected:
    static constexpr uint32_t kFrameW = 290, kFrameH = 450;

    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = WidgetTest::archiveSets();
        BitmapArcSet icons{"MAPICON", {}}, symbols{"TXTSYM", {}};
        for (int k = 0; k <= 12; ++k) icons.images.push_back(solidPicture(16, 20, flagColour(k)));
        for (int k = 0; k <= 90; ++k) symbols.images.push_back(solidPicture(8, 8, static_cast<Rgb565>(0x5082 + k)));
        sets.push_back(icons);
        sets.push_back(symbols);
        return sets;
    }

    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        theMapIconImages = canvas->OpenImageSet("MAPICON");
        theTextSymbolImages = canvas->OpenImageSet("TXTSYM");
        const MapDescription town = mapDescribeTown();
        writer.SetBlockShift(13);
        writer.SetName("Town");
        std::string error;
        ASSERT_TRUE(mapWriteMapSections(town, &writer, &built, &error)) << error;
        mapfixture::install(root, mapfixture::build(writer));
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        ASSERT_EQ(cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT), 0);
        savedOrigin = theMapOrigin;
        mapSetOrigin(town.originLon / 100000.0, town.originLat / 100000.0);
    }
    void TearDown() override {
        StopRenderer();
        mapSetOrigin(savedOrigin.lon, savedOrigin.lat);
        canvas->CloseImageSet(theTextSymbolImages);
        canvas->CloseImageSet(theMapIconImages);
        theMapIconImages = theTextSymbolImages = -1;
        WidgetTest::TearDown();
    }

    // The program's start: a schemed style loaded on the canvas, the map
    // image size, every pass.
    int32_t StartRenderer(uint8_t scheme = MAP_SCHEME_DAY) {
        renderer = std::make_unique<CMapRenderer>();
        theMapRenderer = renderer.get();
        auto* style = new CSchemedMapStyle();
        style->Load(canvas.get());
        style->SetScheme(scheme);
        const int32_t code = renderer->Start(kFrameW, kFrameH, 1800.0, 1800.0, 40, 40, style, &cache);
        renderer->SetScheme(scheme);
        return code;
    }
    void StopRenderer() {
        renderer.reset();
        theMapRenderer = nullptr;
    }

    // Takes events as the event loop does until the renderer's completion
    // event comes; the others are dispatched.
    UiEvent WaitForFrame() {
        for (;;) {
            UiEvent event{};
            const int32_t type = manager->GetEvent(&event);
            if (type == static_cast<int32_t>(UI_MSG_MAP_FRAME)) return event;
            if (type != -1 && type != static_cast<int32_t>(UI_MSG_QUIT)) registry->Dispatch(event);
        }
    }
    int32_t Request(UiHandle window, MapPoint centre = MAP_TOWN_CENTRE, uint32_t scale = 5000) {
        return renderer->RequestRender(scale, MapScreenPoint{145, 225}, centre, 0, MAP_VIEW_PLAN, 360, window,
                                       UI_MSG_MAP_FRAME, MAP_PASSES_ALL);
    }

    CMapArchiveWriter writer;
    MapBuiltRoads built;
    CMapArchive archive;
    CMapBlockCache cache;
    std::unique_ptr<CMapRenderer> renderer;
    MapPosition savedOrigin{};
};
