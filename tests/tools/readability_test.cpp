// The readability rules of the device data set, over every picture of the
// catalogue that carries words: at least 4.5 : 1 between the words and what
// lies behind them on the display (the WCAG ratio; a picture whose ground
// the screen does not fix has to read on white and on black), no glyph under
// 10 pixels, and every word inside its picture; and the pictures whose
// sizes place things on a screen leave room for what the screen puts there.

#include <algorithm>
#include <map>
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

// The catalogue's picture sizes by "archive set number".
struct Sizes {
    std::map<std::string, std::pair<int, int>> sizes;
    int w(const std::string& key) const { return at(key).first; }
    int h(const std::string& key) const { return at(key).second; }
    const std::pair<int, int>& at(const std::string& key) const {
        static const std::pair<int, int> none{-1, -1};
        auto it = sizes.find(key);
        EXPECT_NE(it, sizes.end()) << key << " is not in the catalogue";
        return it == sizes.end() ? none : it->second;
    }
};

TEST(Readability, PicturesLeaveRoomForWhatTheirScreensPlaceByThem) {
    std::vector<CatalogueEntry> entries;
    std::string error;
    ASSERT_TRUE(toolReadCatalogue(kCatalogue, &entries, &error)) << error;
    Sizes s;
    for (const CatalogueEntry& e : entries)
        if (!catalogueIsText(e)) s.sizes[e.archive + " " + e.set + " " + std::to_string(e.number)] = {e.width, e.height};
    const int W = 240, golfH = 368;

    // The map browse screen's memo and destination buttons, placed from
    // their widths at the foot of the screen, right of the scale bar.
    const int w40 = s.w("cycling MAPDECO 40"), w32 = s.w("cycling MAPDECO 32");
    const int memoX = w40 + ((W - 3 * w40) / 4) * 2, destX = memoX + (W - 3 * w32) / 4 + w32;
    // The point detail's delete and register buttons, both as wide as
    // picture 46, in the panel as wide as picture 359.
    const int w46 = s.w("cycling MAPDECO 46"), w359 = s.w("cycling MENU 359"), x0 = (W - w359) / 2;
    // The golf boxes: the frame, the box buttons and the gap around them.
    const int fh = s.h("golf MENU4444 86"), bh = s.h("golf MENU4444 89"), gap = 20;
    // The satellite screen: the sky plot and the column of numbers.
    const int w102 = s.w("golf MENU4444 102"), h102 = s.h("golf MENU4444 102"), w103 = s.w("golf MENU4444 103");
    const int plotRight = w102 / 2 + 9 + std::min(w102, h102 + 4) / 2 - w103 / 2 - 1 + w103 / 2;
    const int column = (97 - s.w("golf MENU4444 36")) * 2;

    struct Rule {
        const char* what;
        bool holds;
    } rules[] = {
        {"cycling titles fit the 240 x 40 title bar",
         s.w("cycling MENU 567") <= W && s.h("cycling COMMMENU 6") <= s.h("cycling MENU 567")},
        {"a message fits inside the message box (the display less 9 px each side and its frame)",
         s.w("cycling COMMON 30") <= W - 18 - 2 * s.w("cycling MENU 532")},
        {"a settings row's label leaves room for its line in the 230-pixel list beside the page column",
         s.w("cycling MENU 544") <= 190 && s.w("cycling MAINMENU 59") <= 190},
        {"the map browse memo button clears the scale bar",
         memoX >= (W - 3 * s.w("cycling COMMON 46")) / 4 + s.w("cycling COMMON 46")},
        {"the map browse memo and destination buttons do not overlap", memoX + w40 <= destX},
        {"the map browse destination button stays on the display", destX + w32 <= W},
        {"the point detail's delete and register buttons do not overlap",
         x0 + 10 + w46 <= x0 + w359 - w46 - 10},
        {"the data screen's three record controls fit across the display", 3 * s.w("cycling MAPDECO 20") <= W},
        {"a golf question's text has two lines' room above its two buttons", fh - 2 * bh - 3 * gap >= 40},
        {"a golf notice's text has two lines' room below a 30-pixel offset", fh - (3 * fh) / 5 - 1 >= 30 + 40},
        {"a golf box fits the golf screen", s.w("golf MENU4444 86") <= W && fh <= golfH - 60},
        {"two numbers of the green display fit its picture",
         s.h("golf MENU4444 142") + s.h("golf MENU4444 153") <= s.h("golf MENU4444 169")},
        {"the satellite sky plot ends left of the numbers' column", plotRight < column},
        {"four rows of golf menu tiles fit above the foot of the golf screen",
         15 + 4 * s.h("golf MENU565 24") + 3 * 7 <= golfH && 3 * s.w("golf MENU565 24") <= W},
        {"three golf title buttons fit across the display", 3 * s.w("golf MENU565 48") <= W},
        {"the touch-lock notice fits above the bottom bar",
         s.w("golf MENU4444 193") <= W && s.h("golf MENU4444 193") <= golfH - s.h("golf MENU4444 128")},
    };
    for (const Rule& r : rules) EXPECT_TRUE(r.holds) << r.what;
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
