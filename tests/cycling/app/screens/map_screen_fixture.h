/*
 * Builds a working map environment for each test and dismantles it in dependency order. SetUp
 * writes the town into an archive under the temporary root, opens it through the block cache,
 * starts a renderer on that cache and points the program's globals at the fixture's own members.
 * The screens under test reach their data through those globals, so a test that changes a member
 * such as the memo list changes what a screen sees. TearDown closes the screens first, then drops
 * the renderer, then clears the globals and closes the store.
 */
#pragma once
// Map screens on the program's own pieces: the device's pictures, the
// generated town with three nested administrative areas around its centre,
// a started theMapRenderer over the town's block cache, the settings, last
// info and position memos in a record store of the temporary device root.

#include <memory>

#include "common/ui/storage/store_record.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/render/map_renderer.h"
#include "cycling/map/render/map_style.h"
#include "tests/cycling/app/cycling_widget_fixture.h"
#include "tests/cycling/map/map_fixture.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

class MapScreenTest : public CyclingWidgetTest {
protected:
    // The names join to "RivertonEastOld Harbour": the third starts at 12.
    static constexpr MapPoint kNoArea = {5000, 5000};

    // The device's display.
    int displayHeight() const override { return 400; }

    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = CyclingWidgetTest::archiveSets();
        BitmapArcSet icons{"MAPICON", {}}, symbols{"TXTSYM", {}};
        // In 5-6-5 pixels each step of 0x0841 adds 1 to red, 2 to green and 1 to blue, so the
        // thirteen icons are greys that can be told apart in a golden picture.
        for (int k = 0; k <= 12; ++k) icons.images.push_back(solidPicture(16, 20, static_cast<Rgb565>(0x1082 + k * 0x0841)));
        for (int k = 0; k <= 90; ++k) symbols.images.push_back(solidPicture(8, 8, static_cast<Rgb565>(0x5082 + k)));
        sets.push_back(icons);
        sets.push_back(symbols);
        // The title of the number pad as the settings screen opens it.
        static const std::vector<BitmapArcSet> menus = paintDeviceSets({"MAINMENU"});
        // The painted sets sit in a function static, so they are painted once per process and
        // copied for each test.
        for (const BitmapArcSet& set : menus) sets.push_back(set);
        return sets;
    }

    void SetUp() override {
        CyclingWidgetTest::SetUp();
        // A fatal assertion in the base leaves just that function, so this check is what stops the
        // rest of the setup.
        if (HasFatalFailure()) return;
        theMapIconImages = canvas->OpenImageSet("MAPICON");
        theTextSymbolImages = canvas->OpenImageSet("TXTSYM");
        MapDescription town = mapDescribeTown();
        // One closed ring of four corners around the town centre. The sides are 2 * r long, so r =
        // 5000 gives a square of 10000 units.
        auto square = [](int32_t r) {
            const MapPoint c = MAP_TOWN_CENTRE;
            return std::vector<std::vector<MapPoint>>{{{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}}};
        };
        town.adminAreas.push_back(MapDescAdminArea{u"Riverton", -1, square(20000)});
        town.adminAreas.push_back(MapDescAdminArea{u"East", 0, square(10000)});
        town.adminAreas.push_back(MapDescAdminArea{u"Old Harbour", 1, square(5000)});
        writer.SetBlockShift(13);
        writer.SetName("Town");
        std::string error;
        ASSERT_TRUE(mapWriteMapSections(town, &writer, &built, &error)) << error;
        mapfixture::install(root, mapfixture::build(writer));
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        ASSERT_EQ(cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT), 0);
        theMapBlockCache = &cache;
        // The origin is a process-wide global, so it is kept here and put back in TearDown;
        // otherwise later tests would inherit the town's.
        savedOrigin = theMapOrigin;
        mapSetOrigin(town.originLon / 100000.0, town.originLat / 100000.0);

        renderer = std::make_unique<CMapRenderer>();
        theMapRenderer = renderer.get();
        auto* style = new CSchemedMapStyle();
        style->Load(canvas.get());
        style->SetScheme(MAP_SCHEME_DAY);
        ASSERT_EQ(renderer->Start(290, 450, 1800.0, 1800.0, 40, 40, style, &cache), 0);
        renderer->SetScheme(MAP_SCHEME_DAY);

        store = std::make_unique<CRecordStore>();
        ASSERT_EQ(store->Open("\\bikecfg.ext"), 1);
        theRecordStore = store.get();
        lastInfo.SetDefaults();
        theLastInfo = &lastInfo;
        thePosMemoList = &memos;
        nav.current = MAP_TOWN_CENTRE;
        theMapScale = CMapStyle::ScaleAt(10);
        theMapPanelLayout = 0;
    }

    void TearDown() override {
        // Every screen closes while the renderer and the store still exist.
        uiCloseAllScreens(nullptr, nullptr, 0, nullptr);
        // Catches widgets that a failed test left behind. The pump after it lets their closing
        // work finish while the renderer still exists.
        for (uint32_t handle = 2; handle < 65536; ++handle)
            if (CWidget* widget = registry->Find(static_cast<UiHandle>(handle))) widget->Destroy();
        pump();
        renderer.reset();
        theMapRenderer = nullptr;
        // The fixture does not create this reader, but the next test has a new cache, so a reader
        // left from this one must go. Deleting null does nothing.
        delete theAreaReader;
        theAreaReader = nullptr;
        theMapBlockCache = nullptr;
        thePosMemoList = nullptr;
        theLastInfo = nullptr;
        theRecordStore = nullptr;
        store.reset();
        mapSetOrigin(savedOrigin.lon, savedOrigin.lat);
        theMapIconImages = theTextSymbolImages = -1;
        theSettings = nullptr;
        theNavState = nullptr;
        theMapDecoImages = theCommonImages = theSmallMenuImages = -1;
        WidgetTest::TearDown();
    }

    // The settings file as it is on the card.
    std::string settingsFile() {
        // Changes may still be held in memory, so they are flushed before the file is read.
        storeFlushAll();
        return root.readFile("bikecfg.ext");
    }

    CMapArchiveWriter writer;
    MapBuiltRoads built;
    // Members are destroyed in reverse order, so the cache goes before the archive it was
    // initialised with.
    CMapArchive archive;
    CMapBlockCache cache;
    std::unique_ptr<CMapRenderer> renderer;
    std::unique_ptr<CRecordStore> store;
    CLastInfo lastInfo;
    CPosMemoList memos;
    MapPosition savedOrigin{};
};
