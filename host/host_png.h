#pragma once
// PNG files of RGB565 pictures: the headless display's screenshots and the
// tests' golden images. Paths here are host paths, not device paths.

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels; stride is in pixels. False on failure.
bool hostWritePngRgb565(const std::string& path, const uint16_t* pixels, int width, int height, int stride);
// Reads a PNG (any colour type libpng can expand) into RGB565.
bool hostReadPngRgb565(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height);
