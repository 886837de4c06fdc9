#pragma once
// Push buttons drawn from pictures of the bitmap archive: a background
// picture chosen by the button's state, an optional icon, an optional row of
// text pictures (numbered pictures of words), optional text with the segment
// markup, and an optional highlight frame. Pressing, "clicked" and the key
// click come from CMarkupButton.
//
// The owner sets the public fields right after construction. Picture
// indices of -1 skip their drawing step; a set that is not loaded draws
// nothing.

#include <cstdint>

#include "common/ui/widgets/text_button.h"

// How the background picture is laid out.
enum : int32_t {
    UI_BACKGROUND_SINGLE = 0,  // one picture, placed by the image alignment
    UI_BACKGROUND_SLICED = 1,  // left cap, repeated middle and right cap (three pictures in a row)
};

constexpr int32_t UI_MAX_TEXT_IMAGES = 16;
constexpr Rgb565 UI_FRAME_COLOUR = 0xF800;

class CImageButton : public CMarkupButton {
public:
    CImageButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle imageSet,
                 int32_t backgroundMode, int32_t enabled);

    // Stores the four state pictures and repaints.
    void SetImages(int32_t normal, int32_t pressed, int32_t focused, int32_t disabled);
    // The whole button in the rectangle (the client rectangle, at 0, 0).
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;
    // One background picture placed by the image alignment and margins.
    void DrawBackgroundImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t image);
    // Pictures first, first + 1 (repeated) and first + 2 across the width;
    // the right cap may reach past the right edge, where the view clips it.
    void DrawStretchedBackground(int32_t x, int32_t y, int32_t w, int32_t h, int32_t first);
    // The look the button shows now (UI_STATE_...).
    int32_t CurrentState() const;

    ImageSetHandle imageSet;
    int32_t backgroundMode;
    int32_t stateImages[4] = {-1, -1, -1, -1};  // by UI_STATE_...
    int32_t icon = -1;
    int32_t pressedIcon = -1;
    int32_t frame = 0;         // draw the highlight frame while not pressed
    int32_t frameImage = -1;   // -1: a double red rectangle
    int32_t frameX = -1;       // where the frame picture goes; -1: centred
    int32_t frameY = -1;
    int32_t noBackgroundFill = 0;
    int32_t textInset = 0;     // lay the text out in the rectangle shrunk by the insets
    int32_t insetX = 0;
    int32_t insetY = 0;
    int32_t textImageCount = -1;
    int32_t textImagePressedOffset = -1;  // added to each text picture while pressed
    ImageSetHandle textImageSet = -1;
    int32_t textImages[UI_MAX_TEXT_IMAGES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t imageAlignment = UI_ALIGN_CENTRE;  // of the single background picture
    int32_t marginX = 0;                       // alignments left and right; 0 centres on that axis
    int32_t marginY = 0;

private:
    void DrawMarkedText(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont, Rgb565 colour);
};
