#pragma once
// Set-up the map benchmarks share: a fresh device root, the map's two
// picture sets and the generated town as a map archive.

#include <chrono>
#include <filesystem>
#include <string>

#include "host/host_settings.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"

// A new folder below the temporary one, with its "sd card", made the host's
// device root.
inline std::string benchDeviceRoot(const char* name) {
    const std::string root =
        (std::filesystem::temp_directory_path() /
         (std::string("tq_bench_") + name + "_" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
            .string();
    std::filesystem::create_directories(root + "/sd card");
    hostSetDeviceRoot(root);
    return root;
}

// "MAPICON" and "TXTSYM" in root/bitmap.arc, of the sizes the device's sets
// have: icons 16 x 16, route-number frames 30 and 44 wide.
inline bool benchWriteMapPictures(const std::string& root, std::string* error) {
    BitmapArcSet icons{"MAPICON", {}}, symbols{"TXTSYM", {}};
    for (int k = 0; k <= 12; ++k) {
        const int w = k == 1 || k == 3 || k == 5 ? 30 : k == 2 || k == 4 || k == 6 ? 44 : 16;
        const int h = k >= 1 && k <= 6 ? 24 : 16;
        icons.images.push_back(toolSolidImage(UI_IMAGE_RGB565, w, h, static_cast<uint16_t>(0x1082 + k * 0x0841)));
    }
    for (int k = 0; k <= 130; ++k)
        symbols.images.push_back(toolSolidImage(UI_IMAGE_RGB565, 12, 12, static_cast<uint16_t>(0x5000 + k)));
    return toolWriteBitmapArchive(root + "/bitmap.arc", {icons, symbols}, error);
}

// The town as "\sd card\town.zfs", in blocks of 8 KiB.
inline bool benchWriteTown(const std::string& root, const MapDescription& town, std::string* error) {
    CMapArchiveWriter writer;
    writer.SetBlockShift(13);
    writer.SetName("Town");
    return mapWriteMapSections(town, &writer, nullptr, error) && writer.WriteFile(root + "/sd card/town.zfs", error);
}
