#pragma once
// The cycling widget fixture with the main menu's picture sets ("MAINMENU",
// "COMMMENU") and the sky plot's "GPSINFO" open as the menus open them.

#include <cstdio>
#include <string>
#include <vector>

#include "cycling/app/tools/tool_globals.h"
#include "tests/cycling/app/cycling_widget_fixture.h"

class MenuSetsTest : public CyclingWidgetTest {
protected:
    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = CyclingWidgetTest::archiveSets();
        for (const BitmapArcSet& set : toolSets()) sets.push_back(set);
        return sets;
    }

    static const std::vector<BitmapArcSet>& toolSets() {
        static const std::vector<BitmapArcSet> sets = [] {
            std::vector<CatalogueEntry> catalogue, wanted;
            std::string error;
            EXPECT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
            for (const CatalogueEntry& e : catalogue)
                if (e.archive == "cycling" && (e.set == "GPSINFO" || e.set == "MAINMENU" || e.set == "COMMMENU"))
                    wanted.push_back(e);
            PicturePainter painter;
            DeviceArchives archives;
            EXPECT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
            EXPECT_TRUE(toolBuildDeviceArchives(wanted, painter, &archives, &error)) << error;
            return archives.sets[0];
        }();
        return sets;
    }

    void SetUp() override {
        CyclingWidgetTest::SetUp();
        // The shell fills these at start; the tests stand in for it.
        std::snprintf(theProgramInfPath, sizeof theProgramInfPath, "%s", "\\trevano_s.inf");
        theMainMenuImages = canvas->OpenImageSet("MAINMENU");
        theTopMenuImages = canvas->OpenImageSet("COMMMENU");
        ASSERT_GE(theMainMenuImages, 0);
        ASSERT_GE(theTopMenuImages, 0);
    }

    void TearDown() override {
        CyclingWidgetTest::TearDown();
        theMainMenuImages = theTopMenuImages = -1;
    }
};
