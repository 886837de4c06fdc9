#pragma once
// Cycling screens and cells on a real window manager: the toolkit widget
// fixture with the device's own COMMON, MENU, MENU_S and MAPDECO pictures (drawn
// once per run from the catalogue) open as the program opens them, settings
// and a navigation record of the test's own, and helpers that run the event
// loop until something happened.

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/map_screen.h"
#include "cycling/map/match/positioner.h"
#include "tests/common/ui/golden.h"
#include "tests/common/ui/widget_fixture.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/picture_painter.h"

class CyclingWidgetTest : public WidgetTest {
protected:
    // The device's own display: the screens' layouts and their goldens are
    // those a rider sees.
    int displayHeight() const override { return 400; }

    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = deviceSets();
        for (const BitmapArcSet& set : WidgetTest::archiveSets())
            if (set.name == "TEST") sets.push_back(set);
        return sets;
    }

    static const std::vector<BitmapArcSet>& deviceSets() {
        static const std::vector<BitmapArcSet> sets = paintDeviceSets({"MENU", "MAPDECO", "COMMON", "MENU_S"});
        return sets;
    }

    // The cycling program's pictures of the named sets, painted from the
    // catalogue; slow, so callers keep the result.
    static std::vector<BitmapArcSet> paintDeviceSets(const std::set<std::string>& names) {
        std::vector<CatalogueEntry> catalogue, wanted;
        std::string error;
        // The tests run from the tests folder.
        EXPECT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
        for (const CatalogueEntry& e : catalogue)
            if (e.archive == "cycling" && names.count(e.set)) wanted.push_back(e);
        PicturePainter painter;
        DeviceArchives archives;
        EXPECT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
        EXPECT_TRUE(toolBuildDeviceArchives(wanted, painter, &archives, &error)) << error;
        return archives.sets[0];
    }

    void SetUp() override {
        WidgetTest::SetUp();
        theMapDecoImages = canvas->OpenImageSet("MAPDECO");
        theCommonImages = canvas->OpenImageSet("COMMON");
        theSmallMenuImages = canvas->OpenImageSet("MENU_S");
        ASSERT_GE(theSmallMenuImages, 0);
        ASSERT_GE(theMapDecoImages, 0);
        ASSERT_GE(theCommonImages, 0);
        settings.SetDefaults();
        theSettings = &settings;
        nav = {};
        theNavState = &nav;
    }

    void TearDown() override {
        WidgetTest::TearDown();
        theSettings = nullptr;
        theNavState = nullptr;
        theMapDecoImages = -1;
        theCommonImages = -1;
        theSmallMenuImages = -1;
    }

    // Fills the display with a pattern of stripes, so that dimming and
    // blending show.
    void paintBackdrop() {
        for (int y = 0; y < displayHeight(); ++y)
            for (int x = 0; x < kWidth; ++x)
                *canvas->PixelAddress(x, y) = ((x / 16 + y / 16) % 2) ? 0xFFFF : uiPackRgb565(60, 140, 220);
    }

    void expectGolden(const std::string& name) {
        expectGoldenPixels(name, canvas->PixelAddress(0, 0), kWidth, displayHeight(), kWidth);
    }

    CSettings settings;
    NavState nav{};
};
