#pragma once
// The golf program's button: not a window but an item drawn into its
// owner's window and hit-tested by the owner's pen handlers. It shows a
// picture by state (MENU565 pictures drawn plain, MENU4444 pictures
// blended), an optional second picture over it, a caption of one or two
// lines and up to two three-digit numbers made of digit pictures.
//
// The owner sets the public fields right after construction, calls HitTest
// from its pen-down and pen-up, repaints itself and draws the button from
// its paint; Show and Hide repaint nothing.

#include <cstdint>

#include "common/ui/widgets/widget.h"

enum : int32_t {
    GOLF_BUTTON_PICTURE = 0,         // the state's picture
    GOLF_BUTTON_CAPTION = 1,         // the caption alone, in white
    GOLF_BUTTON_RECTANGLE = 2,       // a plain rectangle with a black or (pressed) white caption
    GOLF_BUTTON_PICTURE_DARK = 3,    // the state's picture; the caption black until pressed
};

enum : int32_t {
    GOLF_NUMBERS_NONE = -1,
    GOLF_NUMBERS_TWO = 0,       // number 2 in the upper half, number 1 in the lower
    GOLF_NUMBERS_LOWER = 1,     // number 1 in the lower half
    GOLF_NUMBERS_CENTRED = 2,   // number 1 in the middle
};

enum : int32_t {
    GOLF_IMAGE_NORMAL = 0,
    GOLF_IMAGE_PRESSED = 1,
    GOLF_IMAGE_DISABLED = 2,
};

class CGolfButton : public CDrawItem {
public:
    // Enabled, picture mode, no pictures, no caption, no numbers; hidden.
    CGolfButton(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h);
    ~CGolfButton() override;  // frees the caption and releases its font

    // Visible, with pressed and clicked cleared.
    void Show() override;
    void Paint() override { Draw(); }
    // Into the owner's window: nothing while hidden or without an image set.
    void Draw();

    // Copies the text, opens "VL_GOTHIC_B" at 16 x 16 (releasing an earlier
    // font) and counts the lines.
    void SetCaption(const char16_t* text, int32_t length);
    // The UTF-8 text brought to at most 255 units first.
    void SetCaptionA(const char* text);
    void SetNumbers(int32_t kind, int32_t value1, int32_t base1, int32_t value2, int32_t base2, int32_t blank);
    // The picture index of a state (GOLF_IMAGE_...); -1 for another state.
    void GetImage(int32_t* index, int32_t state) const;
    // Pen down (down = 1): clicked cleared, pressed when (px, py) lies in
    // the button; returns pressed. Pen up: clicked when it was pressed and
    // is released inside; pressed cleared; returns 0. A disabled button
    // returns 0 and changes nothing.
    int32_t HitTest(int32_t down, int32_t px, int32_t py);

    int32_t pressed = 0;
    int32_t clicked = 0;
    int32_t enabled = 1;
    int32_t mode = GOLF_BUTTON_PICTURE;
    ImageSetHandle imageSet = -1;
    int32_t normalImage = -1;
    int32_t pressedImage = -1;
    int32_t disabledImage = -1;
    int32_t secondImage = -1;
    const char16_t* GetCaption() const { return m_caption; }
    int32_t GetCaptionLength() const { return m_captionLength; }
    FontHandle captionFont = -1;
    int32_t noFill = 0;  // rectangle mode: leave the inside as it is
    int32_t frame = 0;   // rectangle mode: a black outline
    int32_t captionAlignment = 0;  // UI_ALIGN_...; right-aligned captions end 2 pixels inside the button
    int32_t captionOffsetX = 0;
    int32_t captionOffsetY = 0;
    int32_t captionLines = 0;
    int32_t numberKind = GOLF_NUMBERS_NONE;
    int32_t number1 = -1;
    int32_t digitBase1 = -1;
    int32_t number2 = -1;
    int32_t digitBase2 = -1;
    int32_t blankDigits = -1;  // 1: the blank-digit picture in every place
    int32_t secondOffsetOn = 0;
    int32_t secondOffsetX = 0;
    int32_t secondOffsetY = 0;
    int32_t noCentring = 0;  // 1: pictures at the button's corner
    int32_t pressedSecondOffsetOn = 0;
    int32_t pressedSecondOffsetX = 0;
    int32_t pressedSecondOffsetY = 0;
    int32_t pressedCaptionOffsetX = 0;  // one-line captions only
    int32_t pressedCaptionOffsetY = 0;

    void DrawPicture();
    void DrawNumbers();

private:
    // Draws the picture of the button's set at the place pictures go
    // (centred unless told otherwise), moved by (dx, dy).
    void DrawSetPicture(int32_t index, int32_t dx, int32_t dy);
    void DrawCaption();

    char16_t* m_caption = nullptr;
    int32_t m_captionLength = 0;
};
