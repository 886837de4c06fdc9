/*
 * Runs a number pad that keeps its entry both as text and as a number. Pen down only marks the key
 * under the pen; pen up decides which key was released and passes it to OnKey, which appends a
 * digit, clears the entry or closes the pad. The text in digits is what gets edited and drawn, and
 * value is parsed from it again after each accepted digit. The typing flag tells whether the next
 * digit continues an entry or starts a new one, so value, digits and typing must change together.
 */
#include "golf/app/settings/golf_keypad_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/widget_text.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_button.h"
#include "golf/app/widgets/golf_text_box.h"

namespace {
constexpr Rgb565 kBlack = 0x0000;
constexpr int32_t kTitleX = 6, kTitleY = 4, kTitleW = 230, kTitleH = 28;
constexpr int32_t kTitleFontSize = 20;
constexpr int32_t kScoreFontSize = 20;
constexpr int32_t kLabelX = 5, kLabelY = 4;
// Group 0 texts naming the settings form's number.
constexpr int32_t kWeightText = 116, kStrideText = 117;
// The largest value to which each form still appends a digit.
constexpr int32_t kSettingsAppendMax = 99;
// Compared with the value before the new digit: 9 may still grow to 99, but 10 takes no more. In
// the settings form 99 may grow to 999 in the same way.
constexpr int32_t kScoreAppendMax = 9;
}  // namespace

CGolfKeypadScreen::CGolfKeypadScreen(CWidget* parent, int32_t, int32_t row)
    : CGolfScreen(parent, 1), mode(GOLF_KEYPAD_SETTINGS), labelRow(row == GOLF_KEYPAD_STRIDE ? 1 : 0) {
    // The mode argument is ignored; the choice of constructor fixes the form. Any row other than
    // GOLF_KEYPAD_STRIDE counts as weight.
    MakeKeys();
    title = new CGolfTextBox(this, kTitleX, kTitleY, kTitleW, kTitleH,
                             storeGetGroup0String(labelRow == GOLF_KEYPAD_STRIDE ? kStrideText : kWeightText));
    title->textColour = kBlack;
    title->SetFont(UI_WIDGET_FONT, kTitleFontSize, kTitleFontSize);
    title->Show();
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
}

CGolfKeypadScreen::CGolfKeypadScreen(CWidget* parent, int32_t, int32_t puttsEntry, const char16_t* caption,
                                     int32_t captionLength, int32_t holeNumber)
    : CGolfScreen(parent, 1), mode(GOLF_KEYPAD_SCORE), putts(puttsEntry ? 1 : 0),
      hole(static_cast<uint8_t>(holeNumber)) {
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, kScoreFontSize, kScoreFontSize);
    MakeKeys();
    // The caller's text may not outlive the pad.
    if (caption && captionLength > 0) uiReplaceText(&m_caption, &m_captionLength, caption, captionLength);
}

CGolfKeypadScreen::~CGolfKeypadScreen() {
    for (CGolfButton*& button : digitButtons) {
        delete button;
        button = nullptr;
    }
    delete[] m_caption;
    // A negative handle means that no font was opened.
    if (font >= 0) CloseFont(font);
}

// All keys take their size from the zero picture and fill the grid row by row. For k = 4, the
// digit 5, the column and row are both 1, so the key stands at (w, 128 + h) with picture 89 + 8 =
// 97, and 98 while pressed.
void CGolfKeypadScreen::MakeKeys() {
    int32_t w = 0, h = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_KEYPAD_ZERO, &w, &h);
    for (int32_t k = 0; k < GOLF_KEYPAD_DIGIT_KEYS; ++k) {
        auto* button = new CGolfButton(this, (k % 3) * w, GOLF_KEYPAD_GRID_TOP + (k / 3) * h, w, h);
        button->imageSet = theMenu565Images;
        button->normalImage = GOLF_PIC_KEYPAD_FIRST_DIGIT + 2 * k;
        button->pressedImage = GOLF_PIC_KEYPAD_FIRST_DIGIT + 2 * k + 1;
        button->Show();
        digitButtons[k] = button;
    }
    // In title button order: left, middle, right. OnPenUp gives the same buttons their meaning, so
    // the two must agree.
    const int32_t pictures[GOLF_TITLE_COUNT] = {GOLF_PIC_KEYPAD_CLEAR, GOLF_PIC_KEYPAD_ZERO, GOLF_PIC_KEYPAD_CLOSE};
    for (int32_t i = 0; i < GOLF_TITLE_COUNT; ++i) {
        titleButtons[i]->normalImage = pictures[i];
        titleButtons[i]->pressedImage = pictures[i] + 1;
    }
}

// Empty before the first digit and after a clear, when value is 1100 and typing is 0.
const char* CGolfKeypadScreen::ShownDigits() const {
    return value <= 1000 || typing ? digits : "";
}

// Settings form: 7, 2, 5 gives 725 and a further digit is dropped. Score form: 1, 8 gives 18,
// while a typed 0 is replaced by the next digit, so 0, 8 gives 8 and not 08. With three digits at
// most, the text and its terminator fit the buffer.
void CGolfKeypadScreen::EnterDigit(int32_t digit) {
    const size_t length = std::strlen(digits);
    const char d = static_cast<char>('0' + digit);
    if (mode == GOLF_KEYPAD_SETTINGS) {
        if (typing) {
            if (value > kSettingsAppendMax) return;
            digits[length] = d;
            digits[length + 1] = '\0';
        } else {
            // A weight or step length never starts with 0.
            if (digit == 0) return;
            digits[0] = d;
            digits[1] = '\0';
        }
    } else if (typing && value > kScoreAppendMax) {
        return;
    } else if (typing && value != 0) {
        digits[length] = d;
        digits[length + 1] = '\0';
    } else {
        digits[0] = d;
        digits[1] = '\0';
    }
    value = std::atoi(digits);
    typing = 1;
}

void CGolfKeypadScreen::OnKey(int32_t key) {
    pressedKey = key;
    if (key == GOLF_KEYPAD_CLOSE) {
        Destroy();
    } else if (key == GOLF_KEYPAD_CLEAR) {
        // All three are reset together; with typing left at 1, the next digit would be appended to
        // the blank.
        value = GOLF_KEYPAD_NOTHING;
        std::strcpy(digits, " ");
        typing = 0;
    } else if (key >= 0 && key <= 9) {
        EnterDigit(key);
    }
}

void CGolfKeypadScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    pressedKey = -1;
    // HitTest stands first in the condition so that each button sees the pen, even after a key has
    // been found. Key k enters the digit k + 1.
    for (int32_t k = 0; k < GOLF_KEYPAD_DIGIT_KEYS; ++k)
        if (digitButtons[k]->HitTest(1, event.p3, event.p4) && pressedKey < 0) pressedKey = k + 1;
    Invalidate();
}

void CGolfKeypadScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    int32_t key = -1;
    switch (pressedTitleButton) {
        case GOLF_TITLE_LEFT: key = GOLF_KEYPAD_CLEAR; break;
        case GOLF_TITLE_MIDDLE: key = 0; break;
        case GOLF_TITLE_RIGHT: key = GOLF_KEYPAD_CLOSE; break;
        default: break;
    }
    // The loop runs to its end even when a title button already gave the key, so that each digit
    // button sees the release.
    for (int32_t k = 0; k < GOLF_KEYPAD_DIGIT_KEYS; ++k) {
        CGolfButton* button = digitButtons[k];
        button->HitTest(0, event.p3, event.p4);
        if (key < 0 && button->clicked) {
            golfKeyClickIfEnabled();
            key = k + 1;
        }
    }
    pressedKey = -1;
    if (key >= 0) OnKey(key);
    // OnKey may have destroyed the pad through the close key.
    if (!IsDestroyed()) Invalidate();
}

// Works in two passes, because the start position depends on the width of the whole number. Two
// digits 30 pixels wide give a total of 62 and start at 203 - 62 + 1 = 142; the second starts at
// 173 and ends at 203. Characters that are not digits, such as the blank, are skipped in both
// passes.
void CGolfKeypadScreen::DrawValue() {
    const char* text = ShownDigits();
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t widths[GOLF_KEYPAD_TEXT_SIZE] = {};
    int32_t total = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        int32_t h = 0;
        GetImageSize(theMenu4444Images, GOLF_PIC_KEYPAD_VALUE_ZERO + text[i] - '0', &widths[i], &h);
        total += widths[i] + 1;
    }
    // Each picture advances by its width and one pixel; the last one ends at the right edge.
    int32_t x = GOLF_KEYPAD_VALUE_RIGHT - total + 1;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        DrawImageBlended(x, GOLF_KEYPAD_VALUE_Y, theMenu4444Images, GOLF_PIC_KEYPAD_VALUE_ZERO + text[i] - '0');
        x += widths[i] + 1;
    }
}

void CGolfKeypadScreen::DrawLabel() {
    // The settings form's label is its title box, a child window of its own.
    if (mode != GOLF_KEYPAD_SCORE) return;
    SetColor(kBlack);
    int32_t captionW = 0, captionH = 0;
    if (m_captionLength > 0) {
        MeasureText(m_caption, m_captionLength, font, &captionW, &captionH);
        DrawText(kLabelX, kLabelY, m_caption, m_captionLength, font);
    }
    // Without a caption captionH is 0 and this line moves up to the top position; a caption 24
    // pixels high puts it at 28. Hole 7 reads "7H Putt" or "7H Score".
    char line[32];
    std::snprintf(line, sizeof line, putts ? "%dH Putt" : "%dH Score", hole);
    DrawTextA(kLabelX, captionH + kLabelY, line, static_cast<int32_t>(std::strlen(line)), font);
}

void CGolfKeypadScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    // The background covers the whole pad, so it has to be drawn before the keys, value and label.
    DrawImage(0, 0, theMenu565Images,
              mode == GOLF_KEYPAD_SCORE ? GOLF_PIC_KEYPAD_SCORE_BACKGROUND : GOLF_PIC_KEYPAD_SETTINGS_BACKGROUND);
    for (CGolfButton* button : digitButtons) button->Draw();
    DrawValue();
    DrawLabel();
    DrawTitleButtons();
}
