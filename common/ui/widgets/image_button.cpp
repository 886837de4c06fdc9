/*
 * Paints a button in layers, each over the one before: background colour, background picture,
 * icon, row of word pictures, text and highlight frame. CurrentState reduces the enabled, focused
 * and pressed flags to one state, and Draw uses it to choose the background picture, the icon and
 * the text colour. Text with markup goes through DrawMarkedText, other text through DrawLines. The
 * layers are independent, so one that is switched off leaves the others as they are.
 */
#include "common/ui/widgets/image_button.h"

#include <algorithm>

#include "common/ui/widgets/three_slice.h"

CImageButton::CImageButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle imageSet_,
                           int32_t backgroundMode_, int32_t enabled)
    : CMarkupButton(parent, x, y, w, h, nullptr, 0, enabled), imageSet(imageSet_), backgroundMode(backgroundMode_) {}

void CImageButton::SetImages(int32_t normal, int32_t pressed, int32_t focused, int32_t disabled) {
    stateImages[UI_STATE_NORMAL] = normal;
    stateImages[UI_STATE_PRESSED] = pressed;
    stateImages[UI_STATE_FOCUSED] = focused;
    stateImages[UI_STATE_DISABLED] = disabled;
    Invalidate();
}

// Disabled outranks the other flags, and pressed shows only together with the focus: a button that
// is pressed but not focused looks normal.
int32_t CImageButton::CurrentState() const {
    if (!m_enabled) return UI_STATE_DISABLED;
    if (!m_focused) return UI_STATE_NORMAL;
    return m_pressed ? UI_STATE_PRESSED : UI_STATE_FOCUSED;
}

void CImageButton::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!drawn) return;
    if (!noBackgroundFill) {
        SetColor(backgroundColour);
        FillRect(x, y, w, h);
    }
    const int32_t state = CurrentState();
    const bool pressedLook = state == UI_STATE_PRESSED;
    const int32_t background = stateImages[state];
    if (background != -1) {
        if (backgroundMode == UI_BACKGROUND_SINGLE)
            DrawBackgroundImage(x, y, w, h, background);
        else if (backgroundMode == UI_BACKGROUND_SLICED)
            DrawStretchedBackground(x, y, w, h, background);
    }

    // There is no fallback to the normal icon: with pressedIcon at -1 the icon disappears while
    // the button looks pressed.
    const int32_t shownIcon = pressedLook ? pressedIcon : icon;
    if (shownIcon != -1) {
        int32_t iconW = 0, iconH = 0;
        GetImageSize(imageSet, shownIcon, &iconW, &iconH);
        // The centred position counts from 0 and not from x or y, which relies on the rectangle
        // starting at 0, 0. An icon 40 wide in a width of 100 goes to 30; one as wide as the
        // button or wider starts at x.
        DrawImage(iconW < w ? (w - iconW) / 2 : x, iconH < h ? (h - iconH) / 2 : y, imageSet, shownIcon);
    }

    // The limit keeps the loops inside textImages, and the default count of -1 draws no words.
    const int32_t wordCount = std::min(textImageCount, UI_MAX_TEXT_IMAGES);
    if (wordCount > 0) {
        int32_t total = 0, wordH = 0;
        for (int32_t i = 0; i < wordCount; ++i) {
            int32_t wordW = 0;
            GetImageSize(textImageSet, textImages[i], &wordW, &wordH);  // the last one's height counts
            total += wordW;
        }
        int32_t wordX = (w - total) / 2;
        const int32_t wordY = (h - wordH) / 2;
        for (int32_t i = 0; i < wordCount; ++i) {
            int32_t wordW = 0;
            GetImageSize(textImageSet, textImages[i], &wordW, nullptr);
            // The normal pictures supply the widths in both looks, so a word keeps its place when
            // pressed. With the default offset of -1, picture 20 is replaced by 19.
            DrawImage(wordX, wordY, textImageSet, pressedLook ? textImages[i] + textImagePressedOffset : textImages[i]);
            wordX += wordW;
        }
    }

    if (m_length > 0) {
        const FontHandle textFont = ownFont >= 0 ? ownFont : font;
        const Rgb565 colour = textColours[state];
        // Plain text as long as the whole text means that there is no markup to take out.
        if (m_markup.plainLength != m_length) {
            DrawMarkedText(x, y, w, h, textFont, colour);
        } else {
            SetColor(colour);
            // The insets apply on both sides: w 100 with insetX 8 leaves 84, starting at x + 8.
            if (textInset)
                DrawLines(x + insetX, y + insetY, w - 2 * insetX, h - 2 * insetY, textFont);
            else
                DrawLines(x, y, w, h, textFont);
        }
    }

    // This tests the pressed flag itself and not the state, so the frame also goes when a button
    // without the focus is pressed.
    if (!frame || m_pressed) return;
    if (frameImage == -1) {
        SetColor(UI_FRAME_COLOUR);
        // The two outlines touch, giving a line two pixels thick that starts one pixel inside the
        // edge.
        DrawRect(x + 1, y + 1, w - 2, h - 2);
        DrawRect(x + 2, y + 2, w - 4, h - 4);
    } else if (frameX != -1 && frameY != -1) {
        DrawImage(frameX, frameY, imageSet, frameImage);
    } else {
        int32_t frameW = 0, frameH = 0;
        GetImageSize(imageSet, frameImage, &frameW, &frameH);
        DrawImage(x + (frameW < w ? (w - frameW) / 2 : 0), y + (frameH < h ? (h - frameH) / 2 : 0), imageSet,
                  frameImage);
    }
}

// The text measured whole, markup included, places the line; the segments
// then follow one another from its left end: p, b, the plain text, s.
void CImageButton::DrawMarkedText(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont, Rgb565 colour) {
    int32_t textW = 0, textH = 0;
    MeasureText(m_text, m_length, textFont, &textW, &textH);
    int32_t penX = AlignX(x, w, textW);
    const int32_t penY = CentreY(y, h, textH);
    // Each call draws at penX and moves it on by the width in the segment's own font, so the order
    // of the calls is the order on screen. A p segment 30 wide drawn at 10 puts the next one at
    // 40. An empty segment leaves the pen where it was.
    auto segment = [&](int32_t start, int32_t length, FontHandle segmentFont, Rgb565 segmentColour) {
        const char16_t* part = nullptr;
        const int32_t units = uiMarkupSlice(m_text, m_length, start, length, &part);
        if (units <= 0) return;
        SetColor(segmentColour);
        DrawText(penX, penY, part, units, segmentFont);
        int32_t partW = 0;
        MeasureText(part, units, segmentFont, &partW, nullptr);
        penX += partW;
    };
    segment(m_markup.pStart, m_markup.pLength, pbFont, pbColour);
    segment(m_markup.bStart, m_markup.bLength, pbFont, pbColour);
    // Only the plain segment takes the colour of the button's state; the others keep their own
    // colours in every state.
    segment(m_markup.plainStart, m_markup.plainLength, textFont, colour);
    segment(m_markup.sStart, m_markup.sLength, sFont, sColour);
}

void CImageButton::DrawBackgroundImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t image) {
    int32_t imageW = 0, imageH = 0;
    GetImageSize(imageSet, image, &imageW, &imageH);
    int32_t left = 0, top = 0;
    switch (imageAlignment) {
        // A margin of 0 means centred, not flush with the edge. For right alignment, w 100, a
        // picture 20 wide and a margin of 5 give 75. A picture wider than the button hangs over
        // both sides when centred here, while the default case starts it at x.
        case UI_ALIGN_LEFT: left = marginX ? marginX : (w - imageW) / 2; break;
        case UI_ALIGN_RIGHT: left = marginX ? w - marginX - imageW : (w - imageW) / 2; break;
        default:
            left = w > imageW ? (w - imageW) / 2 : x;
            top = h > imageH ? (h - imageH) / 2 : y;
            break;
    }
    if (imageAlignment == UI_ALIGN_LEFT || imageAlignment == UI_ALIGN_RIGHT) top = marginY ? marginY : (h - imageH) / 2;
    DrawImage(left, top, imageSet, image);
}

void CImageButton::DrawStretchedBackground(int32_t x, int32_t y, int32_t w, int32_t h, int32_t first) {
    uiDrawThreeSliceImage(this, x, y, w, h, imageSet, first);
}
