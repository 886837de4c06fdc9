#pragma once
// The golf program's text display (titles, messages, the texts of the golf
// message boxes, score-card cells): the toolkit's text box, whose narrowing
// of a line that is too wide and whose comma lines it draws through, with
// the golf additions: a highlight colour, black edge lines on chosen sides,
// frames by flags, a transparent mode, a picture at the left with up to two
// three-digit numbers, and outlined marked segments.
//
// The owner sets the public fields right after construction. Of the
// toolkit box it uses alignment, offsetX, offsetY and shrinkToFit; of the
// label textColour, backgroundColour and the segment fonts and colours.

#include <cstdint>

#include "common/ui/widgets/text_box.h"

enum : int32_t {
    GOLF_NUMBERS_OFF = -1,
    GOLF_NUMBERS_BOTH = 0,  // first number in the upper half, second in the lower
    // any other value: the second number only
};

class CGolfTextBox : public CTextBox {
public:
    // Black text on white.
    CGolfTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length);
    // The same from UTF-8 (at most 255 units kept), transparent.
    CGolfTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text);

    // Background, frames and edges (unless transparent), the picture and
    // its numbers, then the text: one line narrowed until it fits (or, when
    // even a 10-pixel cell does not do, broken at its commas), or lines
    // broken at line feeds.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;

    // Stores the flag and repaints.
    void SetHighlighted(int32_t on);
    // The black edge lines whose flags are set.
    void DrawEdges(int32_t x, int32_t y, int32_t w, int32_t h);
    // Numbers: GOLF_NUMBERS_... mode and the digit base picture and value of
    // each (index 0 upper, 1 lower).
    void SetNumbers(int32_t mode, int32_t base1, int32_t value1, int32_t base2, int32_t value2);

    Rgb565 highlightColour = 0xFFFF;
    int32_t highlighted = 0;
    int32_t bevelFrame = 0;
    int32_t bottomLine = 0;
    int32_t roundFrame = 0;  // also moves the text 5 pixels right
    int32_t boxFrame = 0;
    int32_t edgeTop = 0;
    int32_t edgeLeft = 0;
    int32_t edgeBottom = 0;
    int32_t edgeRight = 0;
    int32_t transparent = 0;  // 1: no background and no frames
    ImageSetHandle pictureSet = -1;
    int32_t picture = -1;
    int32_t outlinedSegments = 0;  // 1: marked texts drawn outlined
    int32_t segmentBox = 0;        // 1: a filled box under the plain part of a marked text
    int32_t numberMode = GOLF_NUMBERS_OFF;
    struct Number {
        int32_t digitBase;
        int32_t value;
    };
    Number numbers[2] = {{-1, -1}, {-1, -1}};

private:
    void InitGolf();
    void DrawPictureAndNumbers(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* pictureWidth);
    void RenderRuns(const UiTextBoxLayout& layout);
};
