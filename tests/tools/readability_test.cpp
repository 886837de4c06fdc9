// The readability rules of the device data set, over every picture of the
// catalogue that carries words: at least 4.5 : 1 between the words and what
// lies behind them on the display (the WCAG ratio; a picture whose ground
// the screen does not fix has to read on white and on black), no glyph under
// 10 pixels, and every word inside its picture.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/device_catalogue.h"
#include "tools/picture_painter.h"

namespace {

// The tests run from the tests folder.
const char kCatalogue[] = "../tools/data/catalogue.tsv";

constexpr double kLeastContrast = 4.5;
constexpr int kLeastGlyph = 10;

std::string where(const CatalogueEntry& e) {
    return e.archive + " " + e.set + " " + std::to_string(e.number) + " (" + e.draw + ", line " +
           std::to_string(e.line) + ")";
}

TEST(Readability, EveryPictureWithWordsReadsWellAtTheDisplaysSize) {
    std::vector<CatalogueEntry> entries;
    std::string error;
    ASSERT_TRUE(toolReadCatalogue(kCatalogue, &entries, &error)) << error;
    PicturePainter painter;
    ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
    size_t judged = 0;
    std::vector<std::string> faults;
    for (const CatalogueEntry& e : entries) {
        if (catalogueIsText(e)) continue;
        PaintReport report;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(painter.Paint(e, &rgba, &error, &report)) << where(e) << ": " << error;
        // A control that cannot be used now may fade (WCAG leaves inactive
        // controls out); its words still have to be big enough.
        const bool inactive = e.draw.find(".disabled") != std::string::npos;
        for (const PaintedText& t : report.texts) {
            ++judged;
            const std::string what = where(e) + " \"" + t.text + "\": ";
            if (!t.fits) faults.push_back(what + "does not fit its picture");
            if (t.size < kLeastGlyph) faults.push_back(what + "drawn at " + std::to_string(t.size) + " px");
            if (!inactive && t.contrast < kLeastContrast)
                faults.push_back(what + "contrast " + std::to_string(t.contrast).substr(0, 4) + " : 1");
        }
    }
    EXPECT_GT(judged, 500u);
    std::string list;
    for (const std::string& f : faults) list += "  " + f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << list;
}

TEST(Readability, ContrastRatioFollowsTheWcagFormula) {
    struct Case {
        uint8_t a[3], b[3];
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {255, 255, 255}, 1.0},
        {{255, 255, 255}, {118, 118, 118}, 4.54},  // the lightest grey that passes on white
        {{255, 255, 255}, {119, 119, 119}, 4.48},
        {{46, 125, 50}, {0, 0, 0}, 4.10},  // black words on the mid green
    };
    for (const Case& c : cases)
        EXPECT_NEAR(toolContrastRatio(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.ratio, 0.01)
            << int(c.b[0]) << "," << int(c.b[1]) << "," << int(c.b[2]);
}

}  // namespace
