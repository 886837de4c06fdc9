#pragma once
// A short value (digits, separators and a unit) shown as big numeral
// pictures of the "MAPDECO" set, with an icon above and an optional frame
// line: the cells of the cycling program's trip computer. The owner sets
// the text (SetText, SetTextA) and may set the frame style, the icon and the
// glyph family right after construction. The display does not clear its
// background: its owner paints it.

#include <cstdint>

#include "common/ui/widgets/static_text.h"

constexpr int32_t UI_DIGIT_GLYPHS_MAX = 8;
constexpr Rgb565 UI_DIGIT_FRAME_COLOUR = 0x9CD3;

// Frame lines in UI_DIGIT_FRAME_COLOUR.
enum : int32_t {
    UI_DIGIT_FRAME_NONE = 0,
    UI_DIGIT_FRAME_TOP = 1,
    UI_DIGIT_FRAME_TOP_RIGHT = 2,
    UI_DIGIT_FRAME_BOTTOM = 3,
    UI_DIGIT_FRAME_BOTTOM_RIGHT = 4,
    UI_DIGIT_FRAME_RIGHT = 5,  // from the second row down
};

// Glyph families (the picture of "0"; then "1" to "9", ".", ":" and "-"),
// and the unit glyphs that are shared by all of them.
enum : int32_t {
    UI_GLYPHS_SMALL = 146,
    UI_GLYPHS_MEDIUM = 172,  // the default of a display 58 pixels high
    UI_GLYPHS_RAISED = 198,  // drawn 5 pixels lower, its unit 5 pixels higher
    UI_GLYPHS_LARGE = 224,
    UI_GLYPH_DOT = 10,
    UI_GLYPH_COLON = 11,
    UI_GLYPH_MINUS = 12,
    UI_GLYPH_PERCENT = 266,
    UI_GLYPH_AMPERE = 267,
    UI_GLYPH_HOUR = 269,
    UI_GLYPH_KCAL = 270,
    UI_GLYPH_KM = 271,
    UI_GLYPH_KM_PER_H = 272,
    UI_GLYPH_METRE = 273,
    UI_GLYPH_PASCAL = 275,
};

// One glyph placed by the display: the picture and its top-left corner.
struct UiGlyphPlace {
    int32_t image;
    int32_t x;
    int32_t y;
};

class CDigitDisplay : public CStaticText {
public:
    // Without text and not enabled; the image set is theMapDecoImages as it
    // is now; glyph family UI_GLYPHS_MEDIUM when h is 58, else UI_GLYPHS_SMALL.
    CDigitDisplay(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h);

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    // The frame, the icon and the glyphs; nothing is cleared.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h);
    // Where Draw puts the glyphs of the text; returns how many (0 when the
    // image set is not open).
    int32_t Layout(int32_t x, int32_t y, int32_t w, int32_t h, UiGlyphPlace (&places)[UI_DIGIT_GLYPHS_MAX]);

    // The pictures of a text, at most 8, ending with the first unit glyph;
    // *unit is 1 when that ended it. A character that is neither a unit nor
    // a separator counts as a digit: glyph base + its code - the code of "0".
    static int32_t TranslateGlyphs(const char16_t* text, int32_t length, int32_t glyphBase,
                                   int32_t (&glyphs)[UI_DIGIT_GLYPHS_MAX], int32_t* unit);

    int32_t frameStyle = UI_DIGIT_FRAME_NONE;
    ImageSetHandle imageSet;
    int32_t icon = -1;
    int32_t glyphBase;
};
