/*
 * Turns a short text into a centred row of numeral pictures, with a frame line and an icon around
 * it. Paint passes the client rectangle to Draw, which draws the frame line and the icon and then
 * asks Layout for the glyph positions. Layout gets the picture numbers from TranslateGlyphs,
 * measures them and places them from left to right. Nothing is kept between paints, so a changed
 * text, icon or glyph family takes effect at the next one.
 */
#include "common/ui/widgets/digit_display.h"

#include "common/ui/widgets/ui_program_hooks.h"

namespace {
constexpr int32_t kMediumHeight = 58;
constexpr int32_t kTallHeight = 87;  // drops its unit glyph to the digits' foot
constexpr int32_t kTallUnitDrop = 27;
constexpr int32_t kRaisedShift = 5;
constexpr int32_t kIconX = 10;
constexpr int32_t kIconY = 6;
constexpr int32_t kIconGap = 3;
constexpr int32_t kUnitGap = 2;

// The medium and raised families share the default gap of 3.
int32_t glyphSpacing(int32_t glyphBase) {
    switch (glyphBase) {
        case UI_GLYPHS_SMALL: return 7;
        case UI_GLYPHS_LARGE: return 6;
        default: return 3;
    }
}
}  // namespace

CDigitDisplay::CDigitDisplay(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : CStaticText(parent, x, y, w, h, static_cast<const char16_t*>(nullptr), 0, 0),
      imageSet(theMapDecoImages),
      glyphBase(h == kMediumHeight ? UI_GLYPHS_MEDIUM : UI_GLYPHS_SMALL) {}

void CDigitDisplay::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

int32_t CDigitDisplay::TranslateGlyphs(const char16_t* text, int32_t length, int32_t glyphBase,
                                       int32_t (&glyphs)[UI_DIGIT_GLYPHS_MAX], int32_t* unit) {
    int32_t count = 0;
    *unit = 0;
    // A null text gives no glyphs. When eight glyphs are reached before a unit, *unit stays 0 and
    // the last glyph is placed like a digit.
    for (int32_t i = 0; text && i < length && count < UI_DIGIT_GLYPHS_MAX; ++i) {
        const char16_t c = text[i];
        // Looking past the end reads as NUL, so a "k" in last place matches no unit.
        const char16_t next = i + 1 < length ? text[i + 1] : u'\0';
        const char16_t afterNext = i + 2 < length ? text[i + 2] : u'\0';
        // With the medium family "7" becomes 172 + 7 = 179 and "." becomes 172 + 10 = 182. The
        // unit pictures have fixed numbers and ignore the family.
        int32_t glyph = glyphBase + (c - u'0');
        int32_t isUnit = 1;
        switch (c) {
            case u'.': glyph = glyphBase + UI_GLYPH_DOT, isUnit = 0; break;
            case u':': glyph = glyphBase + UI_GLYPH_COLON, isUnit = 0; break;
            case u'-': glyph = glyphBase + UI_GLYPH_MINUS, isUnit = 0; break;
            case u'%': glyph = UI_GLYPH_PERCENT; break;
            case u'A': glyph = UI_GLYPH_AMPERE; break;
            case u'h': glyph = UI_GLYPH_HOUR; break;
            case u'm': glyph = UI_GLYPH_METRE; break;
            case u'P': glyph = UI_GLYPH_PASCAL; break;
            case u'k':
                // One picture stands for the whole unit: "12km/h" gives the glyphs for "1" and "2"
                // and then UI_GLYPH_KM_PER_H, three in all, and the loop ends before "m/h" is
                // read.
                if (next == u'c')
                    glyph = UI_GLYPH_KCAL;
                else if (next == u'm')
                    glyph = afterNext == u'/' ? UI_GLYPH_KM_PER_H : UI_GLYPH_KM;
                else
                    isUnit = 0;  // a "k" of no unit counts as a digit
                break;
            default: isUnit = 0; break;
        }
        glyphs[count++] = glyph;
        if (isUnit) {
            // The unit ends the value; whatever follows it is not drawn.
            *unit = 1;
            break;
        }
    }
    return count;
}

int32_t CDigitDisplay::Layout(int32_t x, int32_t y, int32_t w, int32_t h,
                              UiGlyphPlace (&places)[UI_DIGIT_GLYPHS_MAX]) {
    if (imageSet < 0) return 0;
    int32_t iconH = 0;
    if (icon >= 0) GetImageSize(imageSet, icon, nullptr, &iconH);
    // Without an icon the row starts where it would below an icon of no height.
    const int32_t top = y + kIconY + iconH + kIconGap + (glyphBase == UI_GLYPHS_RAISED ? kRaisedShift : 0);
    int32_t glyphs[UI_DIGIT_GLYPHS_MAX];
    int32_t unit = 0;
    const int32_t count = TranslateGlyphs(m_text, m_length, glyphBase, glyphs, &unit);
    if (count == 0) return 0;
    const int32_t spacing = glyphSpacing(glyphBase);
    int32_t widths[UI_DIGIT_GLYPHS_MAX];
    // The gaps lie between glyphs, hence count - 1. The extra gap before a unit is not part of the
    // total, so it moves the unit but not the digits.
    int32_t total = spacing * (count - 1);
    for (int32_t i = 0; i < count; ++i) {
        GetImageSize(imageSet, glyphs[i], &widths[i], nullptr);
        total += widths[i];
    }
    // Three small glyphs 20 wide total 60 + 2 * 7 = 74; in a width of 100 they start at 13 and 40,
    // and the third at 67, or at 69 if it is a unit.
    int32_t penX = x + (w - total) / 2;
    for (int32_t i = 0; i < count; ++i) {
        int32_t glyphY = top;
        if (unit && i == count - 1) {
            penX += kUnitGap;
            // The height is tested first, so a raised row 87 high has its unit dropped. Otherwise
            // the subtraction cancels the shift already in top, and the unit stands where an
            // unshifted row would begin.
            if (h == kTallHeight)
                glyphY = top + kTallUnitDrop;
            else if (glyphBase == UI_GLYPHS_RAISED)
                glyphY = top - kRaisedShift;
        }
        places[i] = {glyphs[i], penX, glyphY};
        penX += widths[i] + spacing;
    }
    return count;
}

void CDigitDisplay::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(UI_DIGIT_FRAME_COLOUR);
    // Both are the last pixel inside the rectangle: x 0 and w 100 give 99.
    const int32_t right = x + w - 1, bottom = y + h - 1;
    switch (frameStyle) {
        case UI_DIGIT_FRAME_TOP: DrawHLine(x, right, y); break;
        case UI_DIGIT_FRAME_TOP_RIGHT: DrawHLine(x, right, y), DrawVLine(right, y, bottom); break;
        case UI_DIGIT_FRAME_BOTTOM: DrawHLine(x, right, bottom); break;
        case UI_DIGIT_FRAME_BOTTOM_RIGHT: DrawHLine(x, right, bottom), DrawVLine(right, y, bottom); break;
        case UI_DIGIT_FRAME_RIGHT: DrawVLine(right, y + 1, bottom); break;
        default: break;
    }
    // The frame needs no pictures, so it is drawn even when the image set is not open.
    if (imageSet < 0) return;
    if (icon >= 0) DrawImage(x + kIconX, y + kIconY, imageSet, icon);
    UiGlyphPlace places[UI_DIGIT_GLYPHS_MAX];
    const int32_t count = Layout(x, y, w, h, places);
    for (int32_t i = 0; i < count; ++i) DrawImage(places[i].x, places[i].y, imageSet, places[i].image);
}
