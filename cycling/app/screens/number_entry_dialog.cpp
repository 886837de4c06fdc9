/*
 * Edits a fixed-length number in place on a pad of picture keys. Static handlers turn the buttons'
 * "clicked" signals into OnKey, OnOk and OnCancel, edits change `text` and `cursor`, and ShowText
 * hands both to the text box. The length is settled in the constructor and no edit changes it, so
 * separators keep the places they had in the caller's text. OnClose looks at what OnOk left in
 * m_accepted and turns every other way of closing into a cancelled result.
 */
#include "cycling/app/screens/number_entry_dialog.h"

#include <new>

#include "common/app/app_screens.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/screens/message_box.h"

namespace {

// Pictures of theMenuImages: normal, pressed and disabled of each key.
constexpr int32_t kKeyImages[CYC_NUMBER_KEYS][3] = {
    {407, 408, 407}, {409, 410, 409}, {411, 412, 411}, {413, 414, 413}, {415, 416, 415}, {418, 419, 417},
    {421, 422, 420}, {424, 425, 423}, {427, 428, 426}, {431, 432, 431}, {405, 406, 405}, {429, 430, 429},
};
constexpr int32_t kOkImage = 433, kOkPressed = 434;
constexpr int32_t kTextBackground = 435;
// Pictures of theCommonImages.
constexpr int32_t kBusyImage = 39;
constexpr int32_t kZeroRefused = 18;
constexpr int32_t kNoticeSeconds = 2;

constexpr Rgb565 kTextColour = 12678;
constexpr Rgb565 kStyleColour = 52857;
constexpr Rgb565 kBackgroundColour = 65535;

bool isSeparator(char c) { return c == '.' || c == ':'; }

}  // namespace

CNumberEntryDialog::CNumberEntryDialog(CWidget* parent, ImageSetHandle titleSet, int32_t titleImage,
                                       const char* source, int32_t sourceLength, int32_t mode)
    : CScreen(parent, 1, 1, 1, 1, 1), mode(mode) {
    SetBusyImage(theCommonImages, kBusyImage, 0);
    ShowBusy(1, -1, -1);
    // The caller's text may be longer than the field; what fits is edited.
    if (source)
        while (length < sourceLength && length < CYC_NUMBER_TEXT_MAX && source[length] != '\0') {
            text[length] = source[length];
            ++length;
        }
    // The buffer is one longer than CYC_NUMBER_TEXT_MAX, so the terminator fits after 16
    // characters too. A null source leaves the length 0.
    text[length] = '\0';
    // The text has to be in place by now, because LayOut builds the text box from it.
    LayOut();
    if (m_titleBar) {
        m_titleBar->imageSet = titleSet;
        m_titleBar->imageIndex = titleImage;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, OnBackClicked, nullptr);
    ShowBusy(0, 0, 0);
}

void CNumberEntryDialog::LayOut() {
    int32_t okW = 0, okH = 0, kw = 0, kh = 0;
    GetImageSize(theMenuImages, kOkImage, &okW, &okH);
    GetImageSize(theMenuImages, kKeyImages[0][0], &kw, &kh);
    // The 25 is a margin of 10 on each side and 5 between box and button. At a width of 240 with
    // an OK picture 50 wide, the box gets 165 and the button runs from 180 to 230.
    const int32_t boxW = m_w - okW - 25;
    const int32_t top = m_y + m_titleHeight + 10;

    m_textBox = new (std::nothrow) CTextBox(this, m_x + 10, top, boxW, okH, text);
    if (m_textBox) {
        m_textBox->textColour = kTextColour;
        m_textBox->styleColour = kStyleColour;
        m_textBox->backgroundColour = kBackgroundColour;
        m_textBox->imageSet = theMenuImages;
        m_textBox->imageMode = UI_PICTURE_THREE_SLICE;
        m_textBox->image = kTextBackground;
        m_textBox->alignment = UI_ALIGN_LEFT;
        m_textBox->offsetY = -3;
        m_textBox->SetFont("VL_GOTHIC_B", 20, 20);
        m_textBox->markerPosition = cursor;
        m_textBox->Show();
        AddFocusChild(m_textBox);
    }

    m_ok = new (std::nothrow)
        CImageButton(this, m_x + 10 + boxW + 5, top, okW, okH, theMenuImages, UI_BACKGROUND_SINGLE, 1);
    if (m_ok) {
        m_ok->SetImages(kOkImage, kOkPressed, kOkImage, kOkImage);
        m_ok->ConnectSignal("clicked", this, OnOkClicked, nullptr);
        m_ok->Show();
    }

    // The 30 taken off before the division comes back as 15 at each side. At a width of 240 with
    // keys 58 wide the gap is 9, the columns start at 24, 91 and 158, and 24 is left on the right.
    const int32_t gap = (m_w - 3 * (kw + 10)) / 4;
    int32_t x = m_x + gap + 15;
    int32_t y = top + okH + 20;
    for (int32_t i = 0; i < CYC_NUMBER_KEYS; ++i) {
        auto* key = new (std::nothrow) CImageButton(this, x, y, kw, kh, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        m_keys[i] = key;
        if (key) {
            key->SetImages(kKeyImages[i][0], kKeyImages[i][1], kKeyImages[i][0], kKeyImages[i][2]);
            // The key index travels as the context pointer and OnKeyClicked casts it back, so one
            // handler serves the whole pad.
            key->ConnectSignal("clicked", this, OnKeyClicked, reinterpret_cast<void*>(intptr_t{i}));
            key->Show();
            AddFocusChild(key);
        }
        if (i % 3 == 2) {
            x = m_x + gap + 15;
            y += gap + kh;
        } else {
            x += kw + gap;
        }
    }
}

void CNumberEntryDialog::ShowText() {
    if (!m_textBox) return;
    m_textBox->markerPosition = cursor;
    m_textBox->SetTextA(text);
    m_textBox->Invalidate();
}

void CNumberEntryDialog::OnKey(int32_t key) {
    if (key == CYC_KEY_CLEAR) {
        Clear();
        return;
    }
    // An empty text has no character to overwrite; a digit written there would replace the
    // terminator.
    if (key < 0 || key >= CYC_NUMBER_KEYS || length == 0) return;
    if (key == CYC_KEY_BACK_SPACE) {
        if (cursor > 0) {
            // In "12:30" with the cursor on the 3, one step back lands on ':' and a second on the
            // 2, which gives "10:30" with the cursor on the new 0.
            int32_t back = cursor - 1;
            if (isSeparator(text[back]) && back > 0) --back;
            // A separator in the first place is kept; there is no digit
            // before it to erase.
            if (!isSeparator(text[back])) {
                cursor = back;
                text[cursor] = '0';
            }
        }
        ShowText();
        return;
    }
    // Key 4 gives '5'. In "12:30" with the cursor on the 2 that makes "15:30", and the cursor
    // jumps over ':' to the 3. On the last character it stays, so a further digit overwrites the
    // same place.
    text[cursor] = key == CYC_KEY_DIGIT_0 ? '0' : static_cast<char>('1' + key);
    if (cursor < length - 1) {
        int32_t next = cursor + 1;
        if (isSeparator(text[next])) ++next;
        // A separator in the last place is never overwritten: the cursor
        // stays on the last digit.
        if (next <= length - 1) cursor = next;
    }
    ShowText();
}

void CNumberEntryDialog::Clear() {
    // Separators are left alone, so "12:30" becomes "00:00".
    for (int32_t i = 0; i < length; ++i)
        if (text[i] >= '1' && text[i] <= '9') text[i] = '0';
    cursor = 0;
    ShowText();
}

void CNumberEntryDialog::OnOk() {
    // One character that makes the number non-zero is enough: "0.50" is accepted, "0.00" is
    // refused. An empty text finds none and gets the notice as well.
    for (int32_t i = 0; i < length; ++i)
        if (text[i] != '0' && text[i] != '.') {
            // This has to be set before Destroy, since OnClose reads it to tell an accepted number
            // from a cancelled one.
            m_accepted = 1;
            Destroy();
            return;
        }
    Hide();
    cycShowMessage(theCommonImages, kZeroRefused, kNoticeSeconds, 1, UI_MSG_DESTROY, this, cycShowParentOnChildClose,
                   nullptr);
    Clear();
}

void CNumberEntryDialog::OnCancel() {
    cancelled = 1;
    Destroy();
}

void CNumberEntryDialog::OnClose(const UiEvent& event) {
    // The result is settled before the base class carries on with the close.
    if (!m_accepted) cancelled = 1;
    CScreen::OnClose(event);
}

void CNumberEntryDialog::OnKeyClicked(void* dialog, const char*, int32_t, void* context) {
    static_cast<CNumberEntryDialog*>(dialog)->OnKey(static_cast<int32_t>(reinterpret_cast<intptr_t>(context)));
}

void CNumberEntryDialog::OnOkClicked(void* dialog, const char*, int32_t, void*) {
    static_cast<CNumberEntryDialog*>(dialog)->OnOk();
}

void CNumberEntryDialog::OnBackClicked(void* dialog, const char*, int32_t, void*) {
    static_cast<CNumberEntryDialog*>(dialog)->OnCancel();
}
