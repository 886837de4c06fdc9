#pragma once
// Writer of the bitmap archive "bitmap.arc" (see common/ui/draw/image_archive.h
// for the format): named sets of pictures of the four image types, with
// masks and alpha.

#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/draw/image_archive.h"

struct BitmapArcImage {
    int32_t type = UI_IMAGE_RGB565;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;  // types 0, 1, 3: width x height, row by row from the top
    std::vector<uint8_t> bgra;     // type 2: blue, green, red, alpha per pixel
    std::vector<uint8_t> drawn;    // types 1 to 3: width x height, nonzero = drawn; empty = all drawn
};

struct BitmapArcSet {
    std::string name;  // at most 51 bytes
    std::vector<BitmapArcImage> images;
};

// A picture of 8-bit RGBA pixels (4 bytes each, row by row) as an image of
// the type: colours reduced to the type's bits; for the masked types the
// mask draws the pixels whose alpha is above 0 (type 3: 128 and above, as
// it has no alpha of its own).
BitmapArcImage toolMakeImage(int32_t type, int32_t width, int32_t height, const std::vector<uint8_t>& rgba);
// A picture of one RGB 5-6-5 colour throughout, for the 16-bit types.
BitmapArcImage toolSolidImage(int32_t type, int32_t width, int32_t height, uint16_t colour);

// The archive's bytes: the directory, then each set in order. Empty (with
// the reason in *error) when a set does not fit the format.
std::vector<uint8_t> toolBuildBitmapArchive(const std::vector<BitmapArcSet>& sets, std::string* error = nullptr);
bool toolWriteBitmapArchive(const std::string& hostPath, const std::vector<BitmapArcSet>& sets,
                            std::string* error = nullptr);
