/*
 * Draws the boxes of a cycling screen: value cells composed of digit and unit pictures, and
 * buttons composed of state pictures. A cell keeps its own copy of the text and lays it out at
 * each Paint, where LayoutGlyphs has TranslateGlyphs turn the characters into picture numbers and
 * then centres the run below the icon. A button's state comes from cycTouchArea, which must see
 * the pen-down before the pen-up. Setting a text or a state draws nothing by itself; it shows at
 * the next Paint.
 */
#include "cycling/app/values/data_cell.h"

#include <cstring>
#include <vector>

#include "common/platform/dev_wrappers.h"
#include "common/platform/platform.h"
#include "common/ui/widgets/ui_program_hooks.h"

namespace {

// Unit glyphs, shared by every family.
constexpr int32_t kGlyphPercent = 266;
constexpr int32_t kGlyphAm = 267;
constexpr int32_t kGlyphHpa = 269;
constexpr int32_t kGlyphKcal = 270;
constexpr int32_t kGlyphKm = 271;
constexpr int32_t kGlyphKmPerHour = 272;
constexpr int32_t kGlyphMetre = 273;
constexpr int32_t kGlyphMetreGrey = 274;
constexpr int32_t kGlyphPm = 275;
// Offsets added to a family's base, while the unit glyphs above are whole picture numbers: with
// base 172 a colon is picture 183.
constexpr int32_t kGlyphDot = 10, kGlyphColon = 11, kGlyphMinus = 12;

constexpr int32_t kIconX = 10, kIconY = 6;
constexpr int32_t kRunGap = 3;        // between the icon and the glyph run
constexpr int32_t kRaisedShift = 5;   // base 198 runs lower, its unit higher
constexpr int32_t kUnitGap = 2;       // extra room before the unit
constexpr int32_t kTallUnitDrop = 27;
constexpr int32_t kTextCapacity = 256;

// LayoutGlyphs uses this gap both to measure the run and to advance the pen, so the two stay in
// step.
int32_t glyphSpacing(int32_t base) {
    if (base == CYC_GLYPHS_SMALL || base == CYC_GLYPHS_SMALL_GREY) return 7;
    if (base == CYC_GLYPHS_LARGE) return 6;
    return 3;
}

// The grey families have a grey "m"; so does any base that is not a family.
int32_t metreGlyph(int32_t base) {
    return base == CYC_GLYPHS_SMALL || base == CYC_GLYPHS_MEDIUM || base == CYC_GLYPHS_RAISED ||
                   base == CYC_GLYPHS_LARGE
               ? kGlyphMetre
               : kGlyphMetreGrey;
}

}  // namespace

// The image set handle is read once here, so a set loaded later does not reach the cell by itself.
// While the handle is negative, Paint stops after the border.
CDataCell::CDataCell(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h)
    : CDrawItem(owner, x, y, w, h),
      imageSet(theMapDecoImages),
      glyphBase(h == CYC_PANEL_HEIGHT ? CYC_GLYPHS_MEDIUM : CYC_GLYPHS_SMALL) {}

CDataCell::~CDataCell() { delete[] text; }

void CDataCell::Show() { visible = 1; }

// The old copy is freed before the new text is read, so newText must not point into this cell's
// own text. Length 0 with a non-null text stores an empty string, which paints as no value.
void CDataCell::SetText(const char16_t* newText, int32_t length) {
    delete[] text;
    text = nullptr;
    textLength = 0;
    if (!newText || length < 0) return;
    text = new char16_t[static_cast<size_t>(length) + 1];
    std::memcpy(text, newText, static_cast<size_t>(length) * sizeof(char16_t));
    text[length] = u'\0';
    textLength = length;
}

void CDataCell::SetTextUtf8(const char* utf8) {
    char16_t units[kTextCapacity + 1];
    // A null string gives n = 0, so SetText stores an empty text and reads nothing from the
    // unfilled buffer. A negative count would clear the text.
    const int32_t n = utf8 ? platUtf8ToUtf16(utf8, static_cast<int>(std::strlen(utf8)), units, kTextCapacity + 1) : 0;
    SetText(units, n);
}

// Goes through the text one character at a time and stops after the first unit, because one
// picture stands for the whole unit. With base 172, "12.5km/h" becomes 173, 174, 182, 177 and 272,
// and *unit is 1.
int32_t CDataCell::TranslateGlyphs(const char16_t* chars, int32_t length, int32_t base, int32_t* glyphs,
                                   int32_t capacity, int32_t* unit) {
    int32_t count = 0;
    *unit = 0;
    for (int32_t i = 0; chars && i < length && count < capacity; ++i) {
        const char16_t c = chars[i];
        const char16_t next = i + 1 < length ? chars[i + 1] : u'\0';
        const char16_t afterNext = i + 2 < length ? chars[i + 2] : u'\0';
        // Correct for the digits; the switch below replaces it for the signs and units. Any other
        // character keeps this number, so texts should hold nothing but digits, the listed signs
        // and a unit.
        int32_t glyph = base + (static_cast<int32_t>(c) - u'0');
        int32_t isUnit = 1;
        switch (c) {
            case u'.': glyph = base + kGlyphDot, isUnit = 0; break;
            case u':': glyph = base + kGlyphColon, isUnit = 0; break;
            case u'-': glyph = base + kGlyphMinus, isUnit = 0; break;
            case u'm': glyph = metreGlyph(base); break;
            case u'A': glyph = kGlyphAm; break;
            case u'P': glyph = kGlyphPm; break;
            case u'%': glyph = kGlyphPercent; break;
            case u'h': glyph = kGlyphHpa; break;
            case u'k':
                // "kcal", "km" and "km/h" start alike, so up to two characters ahead decide. Past
                // the end both read as 0, so a short text is never overrun.
                if (next == u'c')
                    glyph = kGlyphKcal;
                else if (next == u'm')
                    glyph = afterNext == u'/' ? kGlyphKmPerHour : kGlyphKm;
                else
                    isUnit = 0;  // a "k" of no unit is drawn as a digit would be
                break;
            default: isUnit = 0; break;
        }
        glyphs[count++] = glyph;
        if (isUnit) {
            *unit = 1;  // whatever follows the unit is not drawn
            break;
        }
    }
    return count;
}

int32_t CDataCell::IconHeight() const {
    int32_t h = 0;
    if (icon >= 0) owner->GetImageSize(imageSet, icon, nullptr, &h);
    return h;
}

// Measures the whole run first, then places it, since centring needs the total width. Returns 0
// when nothing can be drawn; places must have room for the smaller of capacity and textLength.
int32_t CDataCell::LayoutGlyphs(CycGlyphPlace* places, int32_t capacity) const {
    if (imageSet < 0 || glyphBase < 0 || !owner) return 0;
    std::vector<int32_t> glyphs(static_cast<size_t>(textLength > 0 ? textLength : 1));
    int32_t unit = 0;
    const int32_t count = TranslateGlyphs(text, textLength, glyphBase, glyphs.data(),
                                          capacity < textLength ? capacity : textLength, &unit);
    if (count == 0) return 0;
    const int32_t spacing = glyphSpacing(glyphBase);
    std::vector<int32_t> widths(static_cast<size_t>(count));
    // Gaps lie between glyphs, hence count - 1. kUnitGap is not part of this sum; it is added
    // while placing.
    int64_t total = int64_t{spacing} * (count - 1);
    for (int32_t i = 0; i < count; ++i) {
        owner->GetImageSize(imageSet, glyphs[i], &widths[i], nullptr);
        total += widths[i];
    }
    const int32_t top = y + kIconY + IconHeight() + kRunGap + (glyphBase == CYC_GLYPHS_RAISED ? kRaisedShift : 0);
    // In a cell 100 wide, "5m" with pictures 10 and 12 wide and spacing 3 totals 25, so the pen
    // starts at x + 37 and the unit lands at x + 52. A run wider than the cell starts left of it.
    int64_t pen = x + (width - total) / 2;
    for (int32_t i = 0; i < count; ++i) {
        int32_t glyphY = top;
        // The unit is the last glyph whenever unit is set. The tall cell is tested first, so there
        // the drop replaces the raised family's shift. For a raised base elsewhere, the
        // subtraction cancels the shift already in top.
        if (unit && i == count - 1) {
            if (i > 0) pen += kUnitGap;
            if (height == CYC_TALL_CELL_HEIGHT)
                glyphY = top + kTallUnitDrop;
            else if (glyphBase == CYC_GLYPHS_RAISED)
                glyphY = top - kRaisedShift;
        }
        places[i] = {glyphs[i], static_cast<int32_t>(pen), glyphY};
        pen += widths[i] + spacing;
    }
    return count;
}

// Works from back to front: background, border, icon, value. A value picture takes precedence over
// the text, so it must go back to -1 before the text can show.
void CDataCell::Paint() {
    if (!visible || !owner) return;
    if (background == 1) {
        owner->SetColor(0xFFFF);
        owner->BlendRect(x, y, width, height, 90, 100);
    }
    owner->SetColor(CYC_CELL_BORDER_COLOUR);
    // The last column and row that still belong to the cell, so that the border lines stay inside
    // it.
    const int32_t right = x + width - 1, bottom = y + height - 1;
    switch (border) {
        case CYC_CELL_BORDER_TOP: owner->DrawHLine(x, right, y); break;
        case CYC_CELL_BORDER_TOP_RIGHT: owner->DrawHLine(x, right, y), owner->DrawVLine(right, y, bottom); break;
        case CYC_CELL_BORDER_BOTTOM: owner->DrawHLine(x, right, bottom); break;
        case CYC_CELL_BORDER_BOTTOM_RIGHT:
            owner->DrawHLine(x, right, bottom), owner->DrawVLine(right, y, bottom);
            break;
        default: break;
    }
    if (imageSet < 0) return;
    const int32_t iconH = IconHeight();
    if (icon >= 0) owner->DrawImage(x + kIconX, y + kIconY, imageSet, icon);
    if (!valueVisible) return;
    if (valueImage >= 0) {
        int32_t w = 0, h = 0;
        owner->GetImageSize(imageSet, valueImage, &w, &h);
        // Centred across the cell and placed in the space below the icon: in a cell 58 high with
        // an icon 12 high and a picture 20 high, the top is y + 6 + 12 + 8 = y + 26.
        owner->DrawImage(x + (width - w) / 2, y + kIconY + iconH + (height - h - iconH - 9) / 2, imageSet, valueImage);
        return;
    }
    if (textLength <= 0) return;
    std::vector<CycGlyphPlace> places(static_cast<size_t>(textLength));
    const int32_t count = LayoutGlyphs(places.data(), textLength);
    for (int32_t i = 0; i < count; ++i) owner->DrawImage(places[i].x, places[i].y, imageSet, places[i].image);
}

CTextCell::CTextCell(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h) : CDrawItem(owner, x, y, w, h) {}

// Dropping the press means that a pen-up arriving after Show cannot complete a click begun before
// it.
void CTextCell::Show() {
    visible = 1;
    pressed = 0;
    clicked = 0;
}

void CTextCell::Paint() {
    if (!visible || imageSet < 0 || noImage || !owner) return;
    // The normal picture places every state's picture, so a pressed look
    // never shifts the button.
    if (normalImage < 0 || pressedImage < 0) return;
    int32_t w = 0, h = 0;
    owner->GetImageSize(imageSet, normalImage, &w, &h);
    // A picture smaller than the button is centred; a larger one starts at the button's corner and
    // is not scaled.
    const int32_t left = w < width ? x + (width - w) / 2 : x;
    const int32_t top = h < height ? y + (height - h) / 2 : y;
    if (enabled)
        owner->DrawImage(left, top, imageSet, pressed ? pressedImage : normalImage);
    else if (disabledImage >= 0)
        owner->DrawImage(left, top, imageSet, disabledImage);
}

void CTextCell::PlayClick() { cycPlayKeyClick(); }

// A pen-down begins a new gesture and drops the old click; a pen-up completes it. Clicked then
// stays set until the next pen-down or Show, so an owner that polls it can see it more than once.
int32_t cycTouchArea(CTextCell* item, int32_t isPress, int32_t px, int32_t py) {
    if (!item) return 0;
    const int32_t inside = uiPointInRect(item->x, item->y, item->width, item->height, px, py);
    if (isPress) {
        item->clicked = 0;
        item->pressed = inside;
        if (inside && item->enabled) item->PlayClick();
        return item->pressed;
    }
    // Without a press inside, clicked is left alone. Pressing inside and releasing outside gives
    // 0, so sliding off the button cancels the click.
    if (item->pressed) item->clicked = inside;
    item->pressed = 0;
    return 0;
}

void cycPlayKeyClick() { devKeyClickIfEnabled(); }
