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
        static const std::vector<BitmapArcSet> sets = paintDeviceSets({"GPSINFO", "MAINMENU", "COMMMENU"});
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
