// Digit displays: the glyphs of a value, their row (spacing by family, the
// unit's gap and drop), frames and the background they leave alone.
#include <string>
#include <vector>

#include "common/ui/widgets/digit_display.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Checks digit displays at three levels: the translation of text into glyph indexes, the placing
// of those glyphs in a row, and the pixels that reach the canvas. The fixture adds an image set in
// which each glyph has its own colour and a width derived from its index, so expected positions
// can be worked out by hand and one pixel names the glyph drawn there. The global set handle has
// to be open before a display is constructed, because the constructor takes it over as its image
// set. The last test reuses the offsets that the layout test establishes.
int32_t len(const char16_t* text) { return static_cast<int32_t>(std::char_traits<char16_t>::length(text)); }

// "MAPDECO" with glyph i 8 + i % 4 pixels wide and 16 high in a colour of
// its own, and the icon 0 of 20 x 12.
constexpr int32_t kDecoCount = 276;
// Indexes 0 to 275 give 0x2000 to 0x2113, all different and none equal to kBackdrop, so a pixel
// tells both which glyph lies there and whether one lies there.
constexpr Rgb565 glyphColour(int32_t i) { return static_cast<Rgb565>(0x2000 + i); }
constexpr Rgb565 kBackdrop = 0x1234;

// Extends the widget fixture with the "MAPDECO" set. The base sets stay in the archive, since the
// base SetUp opens "MENU" and "TEST" from it.
class DigitDisplay : public WidgetTest {
protected:
    std::vector<BitmapArcSet> archiveSets() const override {
        std::vector<BitmapArcSet> sets = WidgetTest::archiveSets();
        BitmapArcSet deco{"MAPDECO", {}};
        // Widths cycle through 8, 9, 10 and 11: glyph 147 is 11 wide (147 % 4 = 3) and glyph 272
        // is 8. The expected x values below depend on this rule.
        for (int32_t i = 0; i < kDecoCount; ++i) deco.images.push_back(solidPicture(8 + i % 4, 16, glyphColour(i)));
        deco.images[0] = solidPicture(20, 12, glyphColour(0));
        sets.push_back(deco);
        return sets;
    }
    // The base SetUp comes first because it creates the canvas that opens the set.
    void SetUp() override {
        WidgetTest::SetUp();
        theMapDecoImages = canvas->OpenImageSet("MAPDECO");
        ASSERT_GE(theMapDecoImages, 0);
    }
    // The set is closed while the canvas still exists; the base TearDown destroys it.
    void TearDown() override {
        canvas->CloseImageSet(theMapDecoImages);
        theMapDecoImages = -1;
        WidgetTest::TearDown();
    }
};

TEST_F(DigitDisplay, TextsTranslateIntoGlyphsEndingAtTheUnit) {
    struct Case {
        const char16_t* text;
        int32_t base;
        std::vector<int32_t> glyphs;
        int32_t unit;
    };
    // Digits are the base plus their value, and '.', ':' and '-' are base + 10, + 11 and + 12:
    // with base 146 the point is 156, with 172 the colon is 183, with 224 the minus is 236. Unit
    // glyphs do not move with the base, as kcal gives 270 on base 198. A unit needs one of the
    // eight places: seven digits leave room for km, eight do not, and the unit flag is then 0.
    const Case cases[] = {
        {u"12.3km/h", 146, {147, 148, 156, 149, 272}, 1},
        {u"12.3km", 146, {147, 148, 156, 149, 271}, 1},
        {u"85%", 146, {154, 151, 266}, 1},
        {u"12:30", 172, {173, 174, 183, 175, 172}, 0},
        {u"-5", 224, {236, 229}, 0},
        {u"3A", 146, {149, 267}, 1},
        {u"2h15", 146, {148, 269}, 1},  // nothing after the unit
        {u"350kcal", 198, {201, 203, 198, 270}, 1},
        {u"9m", 146, {155, 273}, 1},
        {u"1013P", 146, {147, 146, 147, 149, 275}, 1},
        {u"123456789", 146, {147, 148, 149, 150, 151, 152, 153, 154}, 0},  // eight at most
        {u"1234567km", 146, {147, 148, 149, 150, 151, 152, 153, 271}, 1},
        {u"12345678km", 146, {147, 148, 149, 150, 151, 152, 153, 154}, 0},
        {u"5k", 146, {151, 146 + ('k' - '0')}, 0},  // a "k" of no unit is taken as a digit
        {u"", 146, {}, 0},
    };
    for (const Case& c : cases) {
        int32_t glyphs[UI_DIGIT_GLYPHS_MAX];
        // Starts at -1 so that a call which leaves the flag unwritten fails the comparison with 0
        // or 1.
        int32_t unit = -1;
        const int32_t count = CDigitDisplay::TranslateGlyphs(c.text, len(c.text), c.base, glyphs, &unit);
        // Only the first count entries are compared; the rest of the array is uninitialised.
        EXPECT_EQ(std::vector<int32_t>(glyphs, glyphs + count), c.glyphs) << std::string(c.text, c.text + len(c.text));
        EXPECT_EQ(unit, c.unit) << std::string(c.text, c.text + len(c.text));
    }
}

// A display of 200 pixels with the 20 x 12 icon: the row starts 6 + 12 + 3
// pixels down; widths are 8 + index % 4.
TEST_F(DigitDisplay, GlyphsAreCentredAsARowWithTheUnitApart) {
    struct Case {
        const char16_t* text;
        int32_t height;
        int32_t base;  // -1: the display's own choice
        int32_t icon;
        std::vector<int32_t> xs;
        std::vector<int32_t> ys;
    };
    // First row traced: widths 11, 8, 8, 9 and 8 make 44, four gaps of 7 make 72, and (200 - 72) /
    // 2 = 64. The unit's extra 2 pixels are added after centring, so it stands at 112 + 9 + 7 + 2
    // = 130. Without an icon its 12 pixels drop out of the height, leaving y = 6 + 3 = 9.
    const Case cases[] = {
        {u"12.3km/h", 60, -1, 0, {64, 82, 97, 112, 130}, {21, 21, 21, 21, 21}},   // spacing 7, unit 2 more
        {u"12.3km/h", 87, -1, 0, {64, 82, 97, 112, 130}, {21, 21, 21, 21, 48}},   // the unit 27 lower
        {u"5.0%", 60, UI_GLYPHS_RAISED, 0, {76, 90, 101, 116}, {26, 26, 26, 21}},  // spacing 3, unit 5 higher
        {u"-12:05", 60, UI_GLYPHS_LARGE, 0, {57, 71, 86, 102, 119, 133}, {21, 21, 21, 21, 21, 21}},  // spacing 6
        {u"7", 60, -1, -1, {95}, {9}},  // no icon
    };
    for (const Case& c : cases) {
        auto* display = new CDigitDisplay(nullptr, 0, 0, 200, c.height);
        EXPECT_EQ(display->glyphBase, UI_GLYPHS_SMALL);
        EXPECT_EQ(display->imageSet, theMapDecoImages);
        if (c.base >= 0) display->glyphBase = c.base;
        display->icon = c.icon;
        display->SetText(c.text, len(c.text));
        UiGlyphPlace places[UI_DIGIT_GLYPHS_MAX];
        const int32_t count = display->Layout(0, 0, 200, c.height, places);
        std::vector<int32_t> xs, ys;
        for (int32_t i = 0; i < count; ++i) xs.push_back(places[i].x), ys.push_back(places[i].y);
        EXPECT_EQ(xs, c.xs) << std::string(c.text, c.text + len(c.text)) << " " << c.height;
        EXPECT_EQ(ys, c.ys) << std::string(c.text, c.text + len(c.text)) << " " << c.height;
        display->Destroy();
        pump();
    }
    // Height alone changes the constructor's choice of glyphs here; the displays of 60 and 87
    // pixels above got the small ones. This display is left for TearDown to destroy.
    auto* medium = new CDigitDisplay(nullptr, 0, 0, 100, 58);
    EXPECT_EQ(medium->glyphBase, UI_GLYPHS_MEDIUM) << "58 pixels high";
    EXPECT_EQ(medium->IsEnabled(), 0);
    EXPECT_EQ(medium->GetLength(), 0);
}

TEST_F(DigitDisplay, FramesIconAndGlyphsOverAnUntouchedBackground) {
    CWidget* desk = background();
    auto* display = new CDigitDisplay(nullptr, 10, 20, 200, 60);
    display->icon = 0;
    display->SetTextA("12.3km/h");
    display->Show();
    // The last column and row inside the display, 209 and 79, where the right and bottom frame
    // lines are expected.
    const int32_t x = 10, y = 20, right = 10 + 199, bottom = 20 + 59;
    const Rgb565 f = UI_DIGIT_FRAME_COLOUR, b = kBackdrop;
    struct Case {
        int32_t style;
        Rgb565 topLeft, topRight, rightMiddle, bottomRight, bottomLeft;
    };
    // Corners belong to whichever line reaches them. The right line alone leaves the top right
    // corner bare but covers the bottom right one.
    const Case cases[] = {
        {UI_DIGIT_FRAME_NONE, b, b, b, b, b},          {UI_DIGIT_FRAME_TOP, f, f, b, b, b},
        {UI_DIGIT_FRAME_TOP_RIGHT, f, f, f, f, b},     {UI_DIGIT_FRAME_BOTTOM, b, b, b, f, f},
        {UI_DIGIT_FRAME_BOTTOM_RIGHT, b, f, f, f, f},  {UI_DIGIT_FRAME_RIGHT, b, b, f, f, b},
    };
    for (const Case& c : cases) {
        // The display paints no background, so the frame of the previous case would remain unless
        // the desk is filled again before each repaint.
        desk->SetColor(kBackdrop);
        desk->FillRect(0, 0, kWidth, kHeight);
        display->frameStyle = c.style;
        display->Invalidate();
        pump();
        EXPECT_EQ(pixel(x, y), c.topLeft) << c.style;
        EXPECT_EQ(pixel(right, y), c.topRight) << c.style;
        EXPECT_EQ(pixel(right, y + 30), c.rightMiddle) << c.style;
        EXPECT_EQ(pixel(right, bottom), c.bottomRight) << c.style;
        EXPECT_EQ(pixel(x, bottom), c.bottomLeft) << c.style;
        EXPECT_EQ(pixel(x + 10, y + 6), glyphColour(0)) << "the icon";
        EXPECT_EQ(pixel(x + 64, y + 21), glyphColour(147)) << "the first glyph";
        // The unit is 8 x 16, so this is its last column and row.
        EXPECT_EQ(pixel(x + 130 + 7, y + 21 + 15), glyphColour(272)) << "the unit";
        // The first glyph covers columns 64 to 74; column 75 is the first of the gap.
        EXPECT_EQ(pixel(x + 64 + 11, y + 21), kBackdrop) << "between glyphs nothing is drawn";
        EXPECT_EQ(pixel(x + 100, y + 45), kBackdrop) << "the background is the owner's";
    }
    // Without the image set only the frame is drawn.
    desk->FillRect(0, 0, kWidth, kHeight);
    // Icon and text are still set, so their absence below comes from the missing image set alone.
    display->imageSet = -1;
    display->frameStyle = UI_DIGIT_FRAME_TOP;
    display->Invalidate();
    pump();
    EXPECT_EQ(pixel(x, y), UI_DIGIT_FRAME_COLOUR);
    EXPECT_EQ(pixel(x + 10, y + 6), kBackdrop);
    EXPECT_EQ(pixel(x + 64, y + 21), kBackdrop);
}

}  // namespace
