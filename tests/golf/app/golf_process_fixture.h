#pragma once
// The golf program run as its own process over a device root whose program
// folder holds every golf picture and text of the catalogue, as the demo's
// does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/picture_painter.h"
#include "tools/string_arc_writer.h"

// Writes "\System\bitmap.arc" and "string.arc" of the golf program; the
// archives drawn are left in *drawn for tests that compare pictures.
inline void writeGolfProgramFolder(const TempDeviceRoot& root, DeviceArchives* drawn = nullptr) {
    std::vector<CatalogueEntry> catalogue, golf;
    std::string error;
    ASSERT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
    for (const CatalogueEntry& e : catalogue)
        if (e.archive == "golf") golf.push_back(e);
    PicturePainter painter;
    DeviceArchives archives;
    ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
    ASSERT_TRUE(toolBuildDeviceArchives(golf, painter, &archives, &error)) << error;
    ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("System/bitmap.arc"), archives.sets[1], &error)) << error;
    ASSERT_TRUE(toolWriteStringArchive(root.hostPath("System/string.arc"), {archives.strings[1]}, STORE_ARC_GOLF));
    if (drawn) *drawn = std::move(archives);
}

// Display points for the input scripts (the golf screens start 32 pixels down).
inline std::string golfTapAt(int x, int y) {
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\nwait 600\n";
}
inline std::string golfTapListRow(int row, int rowHeight) {
    return golfTapAt(100, 32 + 36 + row * rowHeight + rowHeight / 2);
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
