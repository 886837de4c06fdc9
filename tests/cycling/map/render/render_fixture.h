#pragma once
// Fonts, and a bitmap archive with the map's two picture sets opened as the
// program opens them: "MAPICON" and "TXTSYM", every picture a solid block
// of its own colour, so a pixel tells which picture was drawn where.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "cycling/map/render/map_style.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_arc_writer.h"

// The colour of picture k of a set (never 0, never white).
inline Rgb565 pictureColour(int set, int k) { return static_cast<Rgb565>(0x1082 + set * 0x4000 + k * 0x0841); }

// MAPICON sizes: icons 16 x 16; one-character frames 30 x 24 (3: 30 x 20),
// longer ones 44 x 24 (4: 44 x 20); the rest 16 x 20.
inline void mapIconSize(int k, int* w, int* h) {
    *w = k == 1 || k == 3 || k == 5 ? 30 : k == 2 || k == 4 || k == 6 ? 44 : 16;
    *h = k == 0 || k == 12 ? 16 : k == 3 || k == 4 ? 20 : k >= 1 && k <= 6 ? 24 : 20;
}
// TXTSYM sizes differ by picture, so a symbol's size tells its picture.
inline void textSymbolSize(int k, int* w, int* h) {
    *w = 8 + k % 7 * 2;
    *h = 10 + k % 5 * 2;
}

inline BitmapArcImage solidPicture(int32_t type, int w, int h, Rgb565 colour) {
    return toolSolidImage(type, w, h, colour);
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        theFontManager = &fonts;
        BitmapArcSet icons{"MAPICON", {}}, symbols{"TXTSYM", {}};
        for (int k = 0; k <= 12; ++k) {
            int w, h;
            mapIconSize(k, &w, &h);
            icons.images.push_back(solidPicture(UI_IMAGE_RGB565, w, h, pictureColour(0, k)));
        }
        for (int k = 0; k <= 90; ++k) {
            int w, h;
            textSymbolSize(k, &w, &h);
            symbols.images.push_back(solidPicture(UI_IMAGE_RGB565, w, h, pictureColour(1, k)));
        }
        std::string error;
        ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath("bitmap.arc"), {icons, symbols}, &error)) << error;
        archive = std::make_unique<CImageArchive>("\\bitmap.arc");
        theMapIconImages = archive->LoadSet("MAPICON");
        theTextSymbolImages = archive->LoadSet("TXTSYM");
        ASSERT_GE(theMapIconImages, 0);
        ASSERT_GE(theTextSymbolImages, 0);
    }
    void TearDown() override {
        theMapIconImages = -1;
        theTextSymbolImages = -1;
        archive.reset();
        theFontManager = nullptr;
    }
    int openFonts() const {
        int n = 0;
        for (FontHandle h = 0; h < fonts.HandleCount(); ++h) n += fonts.Entry(h) != nullptr;
        return n;
    }

    TempDeviceRoot root;
    CFontManager fonts;
    std::unique_ptr<CImageArchive> archive;
};
