#pragma once
// The device data set of both programs: their bitmap archives drawn from
// the catalogue, their string archives, and a contact sheet of every
// picture for review.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/bitmap_arc_writer.h"
#include "tools/device_catalogue.h"
#include "tools/string_arc_writer.h"

class PicturePainter;

struct DevicePicture {
    std::string archive, set;
    int32_t number = 0;
    int32_t width = 0, height = 0;
    bool filler = false;        // a number no one draws, kept so the numbers stay contiguous
    std::vector<uint8_t> rgba;  // straight alpha
};

struct DeviceArchives {
    std::vector<BitmapArcSet> sets[2];  // [0] cycling, [1] golf
    StringArcLanguage strings[2];
    std::vector<DevicePicture> pictures;  // in set and number order, fillers included
};

// Draws every picture of the catalogue and collects every text. Each set
// holds numbers 0 to its highest; numbers the catalogue leaves out get a
// small filler. progress (done, total) is called after each picture.
bool toolBuildDeviceArchives(const std::vector<CatalogueEntry>& catalogue, PicturePainter& painter,
                             DeviceArchives* out, std::string* error,
                             const std::function<void(size_t, size_t)>& progress = {});

// bitmap.arc and string.arc into each program's folder (created as needed).
bool toolWriteDeviceArchives(const DeviceArchives& archives, const std::string& cyclingDir,
                             const std::string& golfDir, std::string* error);

// A PNG contact sheet: each set under its name, every picture over a
// checked ground with its number below it. Taller sheets are cut into
// pages "name-1.png", "name-2.png", ...
bool toolWritePictureSheet(const DeviceArchives& archives, const std::string& pngPath, std::string* error);
