/*
 * Keeps the pressed and clicked state of a button and paints it into the owner's window. The
 * owner's pen handlers feed HitTest, and Draw reads the same state to choose pictures, colours and
 * offsets. Drawing goes from back to front: picture or rectangle, numbers, second picture, then
 * caption. Caption text and font belong to the button, but the font is opened and closed through
 * the owner, so the button must be destroyed while its owner still exists.
 */
#include "golf/app/widgets/golf_button.h"

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/widget_text.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_digits.h"

namespace {
constexpr Rgb565 kWhite = 0xFFFF;
constexpr Rgb565 kBlack = 0x0000;
constexpr Rgb565 kPressedFill = 0x8410;
constexpr int32_t kRightInset = 2;
}  // namespace

CGolfButton::CGolfButton(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h) : CDrawItem(owner, x, y, w, h) {}

CGolfButton::~CGolfButton() {
    delete[] m_caption;
    if (captionFont >= 0 && owner) owner->CloseFont(captionFont);
}

void CGolfButton::Show() {
    CDrawItem::Show();
    // A press or click left from before the button was hidden would otherwise be taken for a new
    // one.
    pressed = 0;
    clicked = 0;
}

void CGolfButton::SetCaption(const char16_t* text, int32_t length) {
    uiReplaceText(&m_caption, &m_captionLength, text, length);
    // Every call opens a font anew, so without this close each change of caption would leak a
    // handle.
    if (captionFont >= 0) owner->CloseFont(captionFont);
    captionFont = owner->OpenFont(UI_WIDGET_FONT);
    owner->SetFontSize(captionFont, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
    captionLines = uiCountLines(m_caption, m_captionLength);
}

void CGolfButton::SetCaptionA(const char* text) {
    char16_t buffer[UI_TEXT_BUFFER_UNITS];
    const int32_t length = uiUtf8ToText(text, buffer);
    SetCaption(buffer, length);
}

void CGolfButton::SetNumbers(int32_t kind, int32_t value1, int32_t base1, int32_t value2, int32_t base2,
                             int32_t blank) {
    // The values are stored as given; golfNumberPlaces limits them to 0..999 when they are drawn.
    numberKind = kind;
    number1 = value1;
    digitBase1 = base1;
    number2 = value2;
    digitBase2 = base2;
    blankDigits = blank;
}

void CGolfButton::GetImage(int32_t* index, int32_t state) const {
    switch (state) {
        case GOLF_IMAGE_NORMAL: *index = normalImage; break;
        case GOLF_IMAGE_PRESSED: *index = pressedImage; break;
        case GOLF_IMAGE_DISABLED: *index = disabledImage; break;
        default: *index = -1; break;
    }
}

int32_t CGolfButton::HitTest(int32_t down, int32_t px, int32_t py) {
    if (!enabled) return 0;
    const int32_t inside = uiPointInRect(x, y, width, height, px, py) ? 1 : 0;
    if (down) {
        clicked = 0;
        pressed = inside;
        return pressed;
    }
    // Both ends of the tap must lie inside: pressing outside and sliding in leaves clicked at 0,
    // as does sliding out before the release. The return value is 0 either way, so the owner has
    // to read clicked.
    clicked = pressed && inside ? 1 : 0;
    pressed = 0;
    return 0;
}

void CGolfButton::Draw() {
    // The image set is required even in the caption and rectangle modes, which draw no picture of
    // their own.
    if (!visible || imageSet < 0 || !owner) return;
    if (mode == GOLF_BUTTON_PICTURE || mode == GOLF_BUTTON_PICTURE_DARK) {
        DrawPicture();
    } else if (mode == GOLF_BUTTON_RECTANGLE) {
        if (!noFill) {
            owner->SetColor(pressed ? kPressedFill : kWhite);
            owner->FillRect(x, y, width, height);
        }
        if (frame) {
            owner->SetColor(kBlack);
            owner->DrawRect(x, y, width, height);
        }
    }
    if (m_captionLength > 0) DrawCaption();
}

void CGolfButton::DrawSetPicture(int32_t index, int32_t dx, int32_t dy) {
    if (index < 0) return;
    int32_t pw = 0, ph = 0;
    owner->GetImageSize(imageSet, index, &pw, &ph);
    int32_t px = x, py = y;
    // A 20 x 20 picture on a 50 x 30 button at (100, 40) lands at (115, 45). A picture larger than
    // the button in either direction starts at the button's corner instead.
    if (!noCentring && pw <= width && ph <= height) {
        px = x + (width - pw) / 2;
        py = y + (height - ph) / 2;
    }
    // The two sets differ in kind: MENU4444 pictures carry alpha, MENU565
    // pictures a mask. Other sets have no golf button pictures.
    if (imageSet == theMenu4444Images)
        owner->DrawImageBlended(px + dx, py + dy, imageSet, index);
    else if (imageSet == theMenu565Images)
        owner->DrawImage(px + dx, py + dy, imageSet, index);
}

void CGolfButton::DrawPicture() {
    // Both pictures must be set even though one is drawn at a time. Leaving here, or below for a
    // disabled button without its picture, also drops the second picture, but Draw still adds the
    // caption.
    if (normalImage < 0 || pressedImage < 0) return;
    if (!enabled) {
        if (disabledImage < 0) return;
        DrawSetPicture(disabledImage, 0, 0);
    } else {
        DrawSetPicture(pressed ? pressedImage : normalImage, 0, 0);
        if (!pressed && numberKind != GOLF_NUMBERS_NONE) DrawNumbers();
    }
    int32_t dx = 0, dy = 0;
    // The offsets add up while pressed: (2, 0) and (1, 1) move the second picture by (3, 1).
    if (secondOffsetOn) dx += secondOffsetX, dy += secondOffsetY;
    if (pressed && pressedSecondOffsetOn) dx += pressedSecondOffsetX, dy += pressedSecondOffsetY;
    DrawSetPicture(secondImage, dx, dy);
}

void CGolfButton::DrawNumbers() {
    const int32_t blank = blankDigits == 1 ? GOLF_BLANK_DIGIT_PICTURE : -1;
    // An odd height rounds down: 31 gives two halves of 15 and leaves the last pixel row unused.
    const int32_t half = height / 2;
    switch (numberKind) {
        case GOLF_NUMBERS_TWO:
            golfDrawNumber(owner, imageSet, digitBase2, number2, blank, x, y, width, half);
            golfDrawNumber(owner, imageSet, digitBase1, number1, blank, x, y + half, width, half);
            break;
        case GOLF_NUMBERS_LOWER:
            golfDrawNumber(owner, imageSet, digitBase1, number1, blank, x, y + half, width, half);
            break;
        case GOLF_NUMBERS_CENTRED:
            golfDrawNumber(owner, imageSet, digitBase1, number1, blank, x, y, width, height);
            break;
        default: break;
    }
}

void CGolfButton::DrawCaption() {
    Rgb565 colour = kWhite;
    if (mode == GOLF_BUTTON_RECTANGLE) colour = pressed ? kWhite : kBlack;
    if (mode == GOLF_BUTTON_PICTURE_DARK) colour = pressed ? kWhite : kBlack;
    owner->SetColor(colour);

    // Up to two lines: the text before the first line feed and the rest.
    int32_t firstLength = 0;
    while (firstLength < m_captionLength && m_caption[firstLength] != UI_LINE_FEED) ++firstLength;
    const bool twoLines = firstLength < m_captionLength;
    // Meaningful only with twoLines. For "ab", a line feed and "cd", firstLength is 2, second
    // starts at index 3 and secondLength is 5 - 2 - 1 = 2.
    const char16_t* second = m_caption + firstLength + 1;
    const int32_t secondLength = twoLines ? m_captionLength - firstLength - 1 : 0;

    auto lineX = [this](int32_t lineWidth) {
        switch (captionAlignment) {
            case UI_ALIGN_LEFT: return x;
            case UI_ALIGN_RIGHT: return x + width - lineWidth - kRightInset;
            // A line wider than the button starts at its left edge, so the beginning of the text
            // is kept; on a width of 80, a line of 30 starts 25 pixels in.
            default: return lineWidth > width ? x : x + (width - lineWidth) / 2;
        }
    };
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    owner->MeasureText(m_caption, firstLength, captionFont, &w1, &h1);
    if (twoLines) {
        owner->MeasureText(second, secondLength, captionFont, &w2, &h2);
        const int32_t y1 = y + (height - h1 - h2) / 2 + captionOffsetY;
        owner->DrawText(lineX(w1) + captionOffsetX, y1, m_caption, firstLength, captionFont);
        owner->DrawText(lineX(w2) + captionOffsetX, y1 + h1 + captionOffsetY, second, secondLength, captionFont);
        return;
    }
    int32_t tx = lineX(w1) + captionOffsetX;
    int32_t ty = y + (height - h1) / 2 + captionOffsetY;
    if (pressed) tx += pressedCaptionOffsetX, ty += pressedCaptionOffsetY;
    owner->DrawText(tx, ty, m_caption, firstLength, captionFont);
}
