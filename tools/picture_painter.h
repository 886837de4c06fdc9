#pragma once
// Draws the pictures of the device data catalogue: text pictures with the
// system fonts (a Japanese gothic for kana and kanji, a Latin sans face
// otherwise), icons from the Material icon font, and buttons, frames, bars,
// arrows, digit glyphs and backgrounds as flat shapes. Every picture is
// drawn for the 240 x 400 display at one pixel per pixel.
//
// The catalogue's draw field names the drawing, an optional state after a
// dot and an argument after a colon, e.g. "button.pressed:dark",
// "compass:22.5", "glyph:grey". tools/picture_painter.cpp lists them all.
// A last "@ground" names what the screen puts behind the picture ("white",
// "box", "panel"): the picture is painted over it, so that a mask of one
// bit never leaves the screen's own fill showing at rounded corners, and
// its words are judged against it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/device_catalogue.h"

struct PictureFontFiles {
    std::string japanese = "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf";
    std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string latinBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string icons = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
};

// What the painter learnt about one run of words it drew, for the
// readability rules of the data set (tests/tools/readability_test.cpp).
struct PaintedText {
    std::string text;
    int size = 0;         // the font's pixel size the words were drawn at
    bool fits = true;     // all of the words lie inside the box the picture gives them
    double contrast = 0;  // WCAG ratio between the words and what lies behind them on the display
};

struct PaintReport {
    std::vector<PaintedText> texts;
};

// The WCAG contrast ratio of two sRGB colours (1 to 21).
double toolContrastRatio(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2);

class PicturePainter {
public:
    PicturePainter();
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    // Checks that every face loads; false with the missing file in *error.
    bool Open(const PictureFontFiles& files, std::string* error);
    // The entry's picture as 8-bit RGBA, straight alpha, width x height;
    // false with the reason for an unknown drawing or icon name. With a
    // report, each run of words drawn is added to it.
    bool Paint(const CatalogueEntry& entry, std::vector<uint8_t>* rgba, std::string* error,
               PaintReport* report = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The Material icon font's code point for a name the catalogue uses; 0 for
// a name it does not know.
uint32_t toolMaterialIcon(const std::string& name);
