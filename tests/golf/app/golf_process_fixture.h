#pragma once
// The golf program run as its own process over a device root of the test's:
// the program folder with every golf picture and text of the catalogue, and
// input-script steps that the process tests share.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/picture_painter.h"
#include "tools/string_arc_writer.h"

// "\System" with every golf picture and text of the catalogue.
inline void writeGolfDeviceFolder(const TempDeviceRoot& root) {
    std::vector<CatalogueEntry> catalogue, golf;
    std::string error;
    // The tests run from the tests folder.
    ASSERT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
    for (const CatalogueEntry& e : catalogue)
        if (e.archive == "golf") golf.push_back(e);
    PicturePainter painter;
    DeviceArchives archives;
    ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
    ASSERT_TRUE(toolBuildDeviceArchives(golf, painter, &archives, &error)) << error;
    ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("System/bitmap.arc"), archives.sets[1], &error)) << error;
    ASSERT_TRUE(toolWriteStringArchive(root.hostPath("System/string.arc"), {archives.strings[1]}, STORE_ARC_GOLF));
}

// A tap at a display point and the time the screen takes to answer (the golf
// screens start 32 pixels down, below the status bar).
inline std::string golfTapAt(int x, int y) {
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\nwait 600\n";
}
inline std::string golfTapListRow(int row, int rowHeight) {
    return golfTapAt(100, 32 + 36 + row * rowHeight + rowHeight / 2);
}

// From the main menu through the area search of the search fixture's
// courses to the start-hole list of Alpha's second course; the first row
// then starts the round at hole 10.
inline std::string golfScriptToStartHoles() {
    std::string script;
    script += golfTapAt(120, 32 + 15 + 77 + 7 + 38);  // main menu item 4: the GPS search, waiting without GPS
    script += golfTapAt(120, 32 + 218 + 20);          // other searches
    script += golfTapListRow(2, 43);                  // by area
    script += golfTapListRow(1, 43);                  // Kanto
    script += golfTapListRow(5, 43);                  // Tokyo
    script += golfTapListRow(0, 43);                  // the a row
    script += golfTapListRow(0, 43);                  // its first character
    script += golfTapListRow(1, 43);                  // the second club: Alpha
    script += golfTapListRow(1, 42);                  // its second course
    return script;
}

// The program with the script as its input, on the device board; without
// a GPS port unless the environment (assignments) gives one.
inline ProcessRun golfRunScript(const TempDeviceRoot& root, const std::string& script,
                                const std::string& environment = "") {
    const std::string input = root.hostPath("input.txt");
    root.writeFile("input.txt", script);
    return runProcess("env -u TQ_SERIAL_COM2 -u TQ_POWER_NO_EXIT -u TQ_CLOCK_SPEED TQ_HEADLESS=1 "
                      "TQ_PLATFORM=device TQ_ROOT='" + root.path() + "' TQ_INPUT='" + input + "' " + environment +
                      " '" TQ_BRISQUAL "'");
}
