#pragma once
// The two drawable items of every cycling screen: the value cell of the trip
// computer (a translucent panel with a border line, an icon and the value as
// glyph pictures or one picture) and the touch button that its owner screen
// draws and hit-tests itself. Both are made with new by their owner screen,
// painted from its paint operation and deleted in its destructor.

#include <cstdint>

#include "common/ui/widgets/widget.h"

// Border lines of a data cell, in CYC_CELL_BORDER_COLOUR.
enum : int32_t {
    CYC_CELL_BORDER_NONE = 0,
    CYC_CELL_BORDER_TOP = 1,
    CYC_CELL_BORDER_TOP_RIGHT = 2,
    CYC_CELL_BORDER_BOTTOM = 3,
    CYC_CELL_BORDER_BOTTOM_RIGHT = 4,
};
constexpr Rgb565 CYC_CELL_BORDER_COLOUR = 0x9CD3;

// Glyph families of "MAPDECO": the picture of "0", then "1" to "9", ".",
// ":" and "-". The grey families are the uncalibrated barometer's.
enum : int32_t {
    CYC_GLYPHS_SMALL = 146,
    CYC_GLYPHS_SMALL_GREY = 159,
    CYC_GLYPHS_MEDIUM = 172,  // a cell 58 high
    CYC_GLYPHS_MEDIUM_GREY = 185,
    CYC_GLYPHS_RAISED = 198,  // 5 pixels lower, its unit 5 pixels higher
    CYC_GLYPHS_LARGE = 224,
};
constexpr int32_t CYC_PANEL_HEIGHT = 58;
constexpr int32_t CYC_TALL_CELL_HEIGHT = 87;  // its unit sits on the lower line

// One glyph of a cell's value: the picture and its top-left corner.
struct CycGlyphPlace {
    int32_t image;
    int32_t x;
    int32_t y;
};

class CDataCell : public CDrawItem {
public:
    // Hidden; glyph base CYC_GLYPHS_MEDIUM for a cell 58 high, else
    // CYC_GLYPHS_SMALL; the image set is theMapDecoImages as it is now.
    CDataCell(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h);
    ~CDataCell() override;

    void Show() override;
    // Background, border, icon, then the value picture or the glyph run.
    void Paint() override;

    // A copy of the text replaces the old one (a null text or a negative
    // length clears it).
    void SetText(const char16_t* text, int32_t length);
    // At most 256 UTF-16 units of the UTF-8 text.
    void SetTextUtf8(const char* text);

    // The pictures of the text (ending with the first unit) and where they
    // go; what Paint draws when no value picture is set.
    int32_t LayoutGlyphs(CycGlyphPlace* places, int32_t capacity) const;
    // The pictures of a text for a glyph base, the unit (if any) last;
    // *unit is 1 when a unit ended the text. Writes at most capacity.
    static int32_t TranslateGlyphs(const char16_t* text, int32_t length, int32_t glyphBase, int32_t* glyphs,
                                   int32_t capacity, int32_t* unit);

    const char16_t* Text() const { return text; }
    int32_t TextLength() const { return textLength; }

    int32_t border = CYC_CELL_BORDER_NONE;
    ImageSetHandle imageSet;
    int32_t icon = -1;
    int32_t glyphBase;
    int32_t valueImage = -1;  // 0 or more: the value is this picture
    int32_t background = 1;   // 90 % white under everything
    int32_t valueVisible = 1;

private:
    int32_t IconHeight() const;

    char16_t* text = nullptr;
    int32_t textLength = 0;
};

// A touch button drawn from state pictures; the owner screen passes its pen
// events through cycTouchArea and acts on the clicked flag.
class CTextCell : public CDrawItem {
public:
    CTextCell(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h);

    // Visible, and neither pressed nor clicked.
    void Show() override;
    void Paint() override;
    // The click a press inside plays (cycPlayKeyClick).
    virtual void PlayClick();

    int32_t pressed = 0;
    int32_t clicked = 0;
    int32_t enabled = 1;
    int32_t noImage = 0;  // 1: the state pictures are not drawn
    ImageSetHandle imageSet = -1;
    int32_t normalImage = -1;
    int32_t pressedImage = -1;
    int32_t disabledImage = -1;
};

// The pen handler of every cycling screen calls it for each of its items:
// a pen-down (isPress 1) returns whether it went down inside (and an enabled
// item clicks); a pen-up (0) sets clicked when it ends inside after a press
// inside, and returns 0. Callers check the enabled flag themselves.
int32_t cycTouchArea(CTextCell* item, int32_t isPress, int32_t x, int32_t y);

// The cycling program's key click: sounds only with the key-click option on.
void cycPlayKeyClick();
