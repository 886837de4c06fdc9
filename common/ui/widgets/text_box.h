#pragma once
// A read-only box that shows one text: a background colour or picture, the
// text aligned left, centred or right and narrowed until it fits, and, when
// even a narrowed font (below 10 pixels) would not do, the text broken at
// its commas into up to three lines (addresses). The list screens' headers
// and the cycling program's value boxes are text boxes.
//
// The owner sets the public fields right after construction; the text and
// the font change through the label's SetText, SetTextA and SetFont. Of the
// label's colours the text box draws textColour and backgroundColour.

#include <cstdint>
#include <vector>

#include "common/ui/widgets/static_text.h"

// Below this cell width a narrowed single line gives way to comma lines,
// drawn at this cell size.
constexpr int32_t UI_COMMA_LINE_CELL = 10;
constexpr int32_t UI_COMMA_LINES_MAX = 3;

// One piece of text placed by the text box: characters of its text, where
// they go, the clip rectangle (when clipped), and the font with the cell
// size to set before drawing (fontWidth 0: the font as it stands).
struct UiTextRun {
    int32_t start;
    int32_t length;
    int32_t x;
    int32_t y;
    int32_t clipped;
    int32_t clipW;
    int32_t clipH;
    FontHandle font;
    int32_t fontWidth;
    int32_t fontHeight;
    Rgb565 colour;
};

// Everything the text box draws over its background, worked out before any
// of it is drawn.
struct UiTextBoxLayout {
    std::vector<UiTextRun> runs;
    FontHandle font = -1;    // the font the text is measured in
    int32_t cellWidth = 0;   // its cell size when the drawing began
    int32_t cellHeight = 0;
    int32_t narrowedWidth = 0;  // the cell width of a single line after narrowing
    int32_t commaLines = 0;     // lines of the comma layout; 0 when it was not used
    int32_t marker = 0;         // 1: the underline marker below
    int32_t markerX1 = 0;
    int32_t markerX2 = 0;
    int32_t markerY = 0;  // the first of its two rows
};

class CTextBox : public CMarkupLabel {
public:
    // A label (never enabled) with the text colour 0x3186 on white.
    CTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length);
    CTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text);

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    // The background, then the text as Layout places it.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;

    // Places the text in the rectangle as Draw does, without drawing; the
    // font's cell size is the same afterwards.
    void Layout(int32_t x, int32_t y, int32_t w, int32_t h, UiTextBoxLayout* layout);
    // The text broken at its commas into up to three lines in the font at
    // cellWidth x cellHeight, each line but the last narrowed until it fits
    // the width, drawn ch + 4 pixels apart from (x, y). Returns the number
    // of lines: 0 (and nothing drawn) for a text without a comma, or whose
    // only comma is its first unit.
    int32_t DrawCommaLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont, int32_t cellWidth,
                           int32_t cellHeight);
    // The background picture centred in the rectangle.
    void DrawCentredImage(int32_t x, int32_t y, int32_t w, int32_t h);

    // Frames around the rectangle, for boxes that ask for one: a sunken
    // two-tone edge, a grey line along the bottom, a black outline with
    // rounded corners, a plain black outline.
    void DrawBevelFrame(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawBottomLine(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawRoundFrame(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawBoxFrame(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t alignment = 0;  // UI_ALIGN_...: 0 centred, 1 from the left (5 pixels in), 2 from the right
    int32_t offsetX = 0;  // added to the text's position
    int32_t offsetY = 0;
    ImageSetHandle imageSet = -1;  // background picture: set, UI_PICTURE_... mode and index
    int32_t imageMode = -1;
    int32_t image = -1;
    int32_t markerPosition = -1;  // units before the underline marker; -1 none
    int32_t shrinkToFit = 1;  // 0: a single line keeps its font however wide it is

private:
    void Init();
    int32_t CommaLayout(int32_t x, int32_t y, int32_t w, FontHandle textFont, int32_t cellWidth, int32_t cellHeight,
                        UiTextBoxLayout* layout);
    void Render(const UiTextBoxLayout& layout);
    int32_t Width(int32_t start, int32_t length, FontHandle textFont);
};
