#pragma once
// Small pictures of every image type with known pixels, masks and alpha, an
// archive of them under a temporary device root, and the colours a drawing
// of them must give, worked out here apart from the drawing code.

#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/image_archive.h"
#include "common/ui/draw/surface.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/tool_file.h"

constexpr char kArchivePath[] = "\\bitmap.arc";
constexpr char kArchiveFile[] = "bitmap.arc";

// Every pixel differs from its neighbours; the mask draws columns 8 to 15
// whole, leaves out 16 to 23, and elsewhere a diagonal pattern (x + 2y
// divisible by 3); alpha runs through the whole range.
inline bool testDrawn(int x, int y) { return x >= 8 && x < 24 ? x < 16 : (x + 2 * y) % 3 != 0; }
inline uint16_t test16(int x, int y) { return static_cast<uint16_t>(0x1000 + x * 0x0841 + y * 0x3107); }
inline uint16_t test4444(int x, int y) {
    return static_cast<uint16_t>(((x * 5 + y * 3) & 0xF) << 12 | ((x + 7) & 0xF) << 8 | ((y * 4 + 1) & 0xF) << 4 |
                                 ((x * 3 + y) & 0xF));
}
inline void testBgra(int x, int y, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(10 * x + 5);
    out[1] = static_cast<uint8_t>(200 - 20 * y);
    out[2] = static_cast<uint8_t>(255 - 9 * x);
    out[3] = static_cast<uint8_t>((x * 40 + y * 70 + 15) & 0xFF);
}

inline BitmapArcImage testImage(int32_t type, int32_t width, int32_t height) {
    BitmapArcImage image;
    image.type = type;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (type == UI_IMAGE_BGRA32) {
                uint8_t p[4];
                testBgra(x, y, p);
                image.bgra.insert(image.bgra.end(), p, p + 4);
            } else {
                image.pixels.push_back(type == UI_IMAGE_ARGB4444 ? test4444(x, y) : test16(x, y));
            }
            if (type != UI_IMAGE_RGB565) image.drawn.push_back(testDrawn(x, y));
        }
    return image;
}

// The colour a masked copy gives for picture pixel (x, y); 0 draws nothing.
inline Rgb565 expectedCopy(int32_t type, int x, int y) {
    switch (type) {
        case UI_IMAGE_ARGB4444: {
            const uint16_t c = test4444(x, y);
            // 4-bit channels into the top bits of the 5-, 6- and 5-bit fields.
            const int r = (c >> 8) & 0xF, g = (c >> 4) & 0xF, b = c & 0xF;
            return static_cast<Rgb565>(r << 12 | g << 7 | b << 1);
        }
        case UI_IMAGE_BGRA32: {
            uint8_t p[4];
            testBgra(x, y, p);
            return static_cast<Rgb565>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
        }
        default:
            return test16(x, y);
    }
}

// One 8-bit channel moved toward the picture's by alpha / 256.
inline int blendChannel(int picture, int old, int alpha) { return ((picture - old) * alpha + old * 256) >> 8; }

// The colour a blended drawing gives for picture pixel (x, y) over old.
inline Rgb565 expectedBlend(int32_t type, int x, int y, Rgb565 old) {
    int r = 0, g = 0, b = 0, a = 256;
    if (type == UI_IMAGE_ARGB4444) {
        const uint16_t c = test4444(x, y);
        a = (c >> 12) * 16;  // even an opaque colour keeps 16/256 of the old one
        r = ((c >> 8) & 0xF) << 4;
        g = ((c >> 4) & 0xF) << 4;
        b = (c & 0xF) << 4;
    } else if (type == UI_IMAGE_BGRA32) {
        uint8_t p[4];
        testBgra(x, y, p);
        b = p[0];
        g = p[1];
        r = p[2];
        a = p[3];
    } else {
        return expectedCopy(type, x, y);
    }
    return uiPackRgb565(blendChannel(r, uiRed8(old), a), blendChannel(g, uiGreen8(old), a),
                        blendChannel(b, uiBlue8(old), a));
}

// An archive file under a temporary device root, open as theImageArchive.
class ArchiveTest : public ::testing::Test {
protected:
    void openBytes(const std::vector<uint8_t>& bytes) {
        archive.reset();
        ASSERT_TRUE(toolSaveFile(root.hostPath(kArchiveFile), bytes));
        archive = std::make_unique<CImageArchive>(kArchivePath);
    }
    void open(const std::vector<BitmapArcSet>& sets) {
        std::string error;
        std::vector<uint8_t> bytes = toolBuildBitmapArchive(sets, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        openBytes(bytes);
    }
    TempDeviceRoot root;
    std::unique_ptr<CImageArchive> archive;
};
