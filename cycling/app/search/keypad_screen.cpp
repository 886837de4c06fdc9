/*
 * Enters a short text with sixteen keys, each translated by kCodes into a code that either acts at
 * once or types a character. In the letter modes a key opens a group, kept in m_groupStart,
 * m_tapCount and m_timer, and the same key pressed again while the timer runs swaps the character
 * for the next of the group. EndGroup resets the three together; the cursor, delete, clear, digit
 * and hyphen entries call it first, so that a later tap cannot replace the wrong character. OnOk
 * passes the field's text on to the match list.
 */
#include "cycling/app/search/keypad_screen.h"

#include <new>

#include "common/ui/widgets/char_map.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_tap_field.h"
#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/search/search_lists.h"

namespace {

// The keys stand four to a row, so the first three columns of the upper rows carry the codes 0 to
// 8 and the fourth column 12, 9 and 10. Key 4, the first of the second row, therefore has code 3.
constexpr int32_t kCodes[CYC_KEYPAD_KEYS] = {0, 1, 2, 12, 3, 4, 5, 9, 6, 7, 8, 10, 13, 14, 11, 15};
constexpr int32_t kFixedPictures[4] = {4, 6, 8, 10};  // keys 12 to 15
constexpr int32_t kTitlePicture = 566;
constexpr int32_t kOkPicture = 433;
constexpr int32_t kFieldFrame = 435;
constexpr int32_t kKeyPicture = 12;
constexpr int32_t kDotY = 312;
constexpr Rgb565 kDotColour = 52857;

// Key pictures of keys 0 to 11 by mode: Latin, digits, hiragana, katakana.
constexpr int32_t kModePictures[4][12] = {
    {34, 36, 38, 54, 40, 42, 44, 2, 46, 48, 50, 52},
    {78, 80, 82, 98, 84, 86, 88, 100, 90, 92, 94, 96},
    {12, 14, 16, 32, 18, 20, 22, 2, 24, 26, 28, 30},
    {56, 58, 60, 76, 62, 64, 66, 2, 68, 70, 72, 74},
};

int32_t modeRow(int32_t mode) {
    switch (mode) {
        case UI_INPUT_UPPER: return 0;
        case UI_INPUT_DIGITS: return 1;
        case UI_INPUT_HIRAGANA: return 2;
        default: return 3;
    }
}

// The cycle is Latin, digits, hiragana, katakana and back to Latin, where an unexpected value also
// ends up.
int32_t nextMode(int32_t mode) {
    switch (mode) {
        case UI_INPUT_UPPER: return UI_INPUT_DIGITS;
        case UI_INPUT_DIGITS: return UI_INPUT_HIRAGANA;
        case UI_INPUT_HIRAGANA: return UI_INPUT_KATAKANA;
        default: return UI_INPUT_UPPER;
    }
}

// The group of a character key in a multi-tap mode: first index and size.
bool groupOf(int32_t mode, int32_t code, int32_t* start, int32_t* count) {
    if (mode == UI_INPUT_UPPER) {
        // Codes 0 to 7 take three letters each and code 8 the last two: code 7 starts at 21, code
        // 8 at 24, which makes 26. The ten key has no group here, and OnKey types a hyphen for it.
        if (code < 0 || code > 8) return false;
        *start = 3 * code;
        *count = code == 8 ? 2 : 3;
        return true;
    }
    // The kana groups follow each other without a hole: codes 0 to 6 cover 0 to 34 in fives, code
    // 7 covers 35 to 37, code 8 covers 38 to 42 and the ten key 43 to 46.
    if (code == CYC_KEY_TEN) {
        *start = 43;
        *count = 4;
    } else if (code == 7) {
        *start = 35;
        *count = 3;
    } else if (code == 8) {
        *start = 38;
        *count = 5;
    } else if (code >= 0 && code < 7) {
        *start = 5 * code;
        *count = 5;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int32_t cycKeypadCode(int32_t k) { return k >= 0 && k < CYC_KEYPAD_KEYS ? kCodes[k] : -1; }

CKeypadScreen::CKeypadScreen(CWidget*, CSearchProvider* provider, int32_t areaFlag)
    : CScreen(nullptr, 1, 1, 1, 1, 1), m_provider(provider), m_areaFlag(areaFlag) {
    if (m_titleBar) {
        m_titleBar->imageSet = theMenuImages;
        m_titleBar->imageIndex = kTitlePicture;
    }
    if (m_backButton)
        m_backButton->ConnectSignal("clicked", this, uiSignalThunk<CKeypadScreen, &CKeypadScreen::OnBack>, nullptr);
    AddMessageHandler(UI_MSG_MULTITAP, this, uiMessageThunk<CKeypadScreen, &CKeypadScreen::OnMultiTapTimer>, nullptr);

    int32_t okW = 0, okH = 0, keyW = 0, keyH = 0;
    GetImageSize(theMenuImages, kOkPicture, &okW, &okH);
    GetImageSize(theMenuImages, kKeyPicture, &keyW, &keyH);
    const int32_t top = m_titleHeight + 10;
    const int32_t fieldW = m_w - okW - 25;
    m_field = new (std::nothrow) CMultiTapField(this, 10, top, fieldW, okH);
    if (m_field) {
        m_field->SetFont("VL_GOTHIC_B", 18, 18);
        m_field->imageSet = theMenuImages;
        m_field->imageMode = UI_PICTURE_THREE_SLICE;
        m_field->image = kFieldFrame;
        // The field and the key pictures must show the same mode; the mode key in OnKey changes
        // both together for that reason.
        m_field->SetMode(static_cast<uint8_t>(m_mode));
        m_field->SetMaxLength(CYC_KEYPAD_MAX_TEXT);
        m_field->Show();
    }
    m_ok = new (std::nothrow) CImageButton(this, 10 + fieldW + 5, top, okW, okH, theMenuImages, UI_BACKGROUND_SINGLE, 1);
    if (m_ok) {
        m_ok->SetImages(kOkPicture, kOkPicture + 1, kOkPicture, kOkPicture);
        m_ok->ConnectSignal("clicked", this, uiSignalThunk<CKeypadScreen, &CKeypadScreen::OnOk>, nullptr);
        m_ok->Show();
        AddFocusChild(m_ok);
    }

    // Five equal gaps surround the four columns. At a width of 240 with keys 50 wide the gap is 8,
    // the columns start at 8, 66, 124 and 182, and 8 is left at the end.
    const int32_t g = (m_w - 4 * keyW) / 5;
    const int32_t row0 = top + okH + 20;
    for (int32_t k = 0; k < CYC_KEYPAD_KEYS; ++k) {
        const int32_t col = k % 4, row = k / 4;
        const int32_t x = (col + 1) * g + col * keyW;
        // The last row is set off from the others. With keys 40 high and a gap of 8 the rows start
        // 0, 48, 96 and 166 below row0, where an even pitch would give 144.
        const int32_t y = row < 3 ? row0 + row * (keyH + g) : row0 + 2 * (keyH + g) + 2 * (keyH - 5);
        auto* key = new (std::nothrow) CImageButton(this, x, y, keyW, keyH, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        m_keys[k] = key;
        if (!key) continue;
        // The bottom row looks the same in every mode and gets its pictures once. The other keys
        // get theirs from SetKeyImages.
        if (k >= 12) key->SetImages(kFixedPictures[k - 12], kFixedPictures[k - 12] + 1, kFixedPictures[k - 12],
                                    kFixedPictures[k - 12]);
        key->ConnectSignal("clicked", this, OnKeyClicked, reinterpret_cast<void*>(static_cast<intptr_t>(k)));
        key->Show();
        AddFocusChild(key);
    }
    // This must follow the loop, because it hides key 7 in the Latin mode and the loop's Show
    // would bring the key back.
    SetKeyImages();
    Show();
}

CKeypadScreen::~CKeypadScreen() {
    // The receiver, function and context are the same as in the constructor's AddMessageHandler
    // call, so this takes off exactly that handler.
    RemoveMessageHandler(UI_MSG_MULTITAP, this, uiMessageThunk<CKeypadScreen, &CKeypadScreen::OnMultiTapTimer>,
                         nullptr);
}

void CKeypadScreen::Paint(const UiEvent& event) {
    CScreen::Paint(event);
    SetColor(kDotColour);
    // Every second pixel is set, which gives a dotted line with a margin of 10 at both sides.
    for (int32_t x = 10; x <= m_w - 11; x += 2) SetPixel(x, kDotY);
}

void CKeypadScreen::SetKeyImages() {
    const int32_t* pictures = kModePictures[modeRow(m_mode)];
    for (int32_t k = 0; k < 12; ++k) {
        if (!m_keys[k]) continue;
        m_keys[k]->SetImages(pictures[k], pictures[k] + 1, pictures[k], pictures[k]);
        // Key 7 is the voiced-mark key. OnKey has nothing for it to do in the Latin mode, so it
        // disappears there and returns with the next mode.
        if (k == 7) {
            if (m_mode == UI_INPUT_UPPER)
                m_keys[k]->Hide();
            else
                m_keys[k]->Show();
        }
    }
}

void CKeypadScreen::OnKeyClicked(void* screen, const char*, int32_t, void* key) {
    static_cast<CKeypadScreen*>(screen)->OnKey(static_cast<int32_t>(reinterpret_cast<intptr_t>(key)));
}

void CKeypadScreen::EndGroup() {
    if (m_timer >= 0) StopTimer(m_timer);
    m_timer = -1;
    // No group starts at -1, so the next letter key begins a new character even if it is the same
    // key.
    m_groupStart = -1;
    m_tapCount = 0;
}

void CKeypadScreen::OnKey(int32_t key) {
    const int32_t code = cycKeypadCode(key);
    if (code < 0 || !m_field) return;
    switch (code) {
        case CYC_KEY_MODE:
            m_mode = nextMode(m_mode);
            SetKeyImages();
            m_field->SetMode(static_cast<uint8_t>(m_mode));
            return;
        case CYC_KEY_LEFT:
        case CYC_KEY_RIGHT:
            EndGroup();
            m_field->KeyEntry(code == CYC_KEY_LEFT ? UI_EDIT_LEFT : UI_EDIT_RIGHT);
            return;
        case CYC_KEY_DELETE:
            // The character before the cursor is no longer the group's: a
            // repeat of the key must start a new character, not replace it.
            EndGroup();
            m_field->KeyEntry(UI_EDIT_DELETE);
            return;
        case CYC_KEY_CLEAR:
            EndGroup();
            m_field->Clear();
            return;
        case CYC_KEY_VOICED:
            if (m_mode == UI_INPUT_DIGITS) {
                EndGroup();
                m_field->KeyEntry(UI_EDIT_HYPHEN);
            } else if (m_mode != UI_INPUT_UPPER) {
                m_field->CycleVoicedMark();
            }
            return;
        default: break;
    }
    // A character key.
    int32_t start = 0, count = 0;
    const bool grouped = m_mode != UI_INPUT_DIGITS && groupOf(m_mode, code, &start, &count);
    // This test comes before the digit and hyphen branches so that a full field turns those away
    // too; neither counts as grouped.
    const bool full = m_field->GetLength() >= m_field->GetMaxLength();
    // A full field takes only the repeat of the pending key, which replaces
    // the last character.
    if (full && (m_timer < 0 || !grouped || start != m_groupStart)) return;
    if (m_mode == UI_INPUT_DIGITS) {
        EndGroup();
        // The ten key has code 10, but the digit it types is entry 9, right after the entries 0 to
        // 8 of the other keys.
        m_field->KeyEntry(code == CYC_KEY_TEN ? 9 : code);
        return;
    }
    if (!grouped) {  // Latin "-"
        EndGroup();
        m_field->KeyEntry(UI_EDIT_HYPHEN);
        return;
    }
    // Each tap replaces the running timer, so the two seconds count from the last tap and not from
    // the first.
    if (m_timer >= 0) StopTimer(m_timer);
    m_timer = StartTimer(UI_MSG_MULTITAP, CYC_MULTITAP_MS);
    if (start != m_groupStart) {
        m_tapCount = 0;
        m_groupStart = start;
        m_field->KeyEntry(start);
    } else {
        // The count wraps round: the Latin key of code 8 gives entries 24, 25 and then 24 again.
        // Deleting before entering keeps the length the same, which is why this also works in a
        // full field.
        m_tapCount = (m_tapCount + 1) % count;
        m_field->KeyEntry(UI_EDIT_DELETE);
        m_field->KeyEntry(m_groupStart + m_tapCount);
    }
}

// Once the time is up, the same key adds a second character instead of changing the first.
void CKeypadScreen::OnMultiTapTimer(const UiEvent&) { EndGroup(); }

void CKeypadScreen::OnOk() {
    if (!m_field) return;
    auto* dialog = new (std::nothrow) CTypedMatchDialog(nullptr, m_provider, m_field->GetText(), m_field->GetLength());
    cycOpenChildScreen(this, dialog);
}

void CKeypadScreen::OnBack() {
    // The provider is called before Destroy, while the screen's members are certainly still there.
    if (m_areaFlag) m_provider->PlaceUp();
    Destroy();
}
