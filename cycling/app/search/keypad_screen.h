#pragma once
// Name entry on a phone-style keypad: twelve character keys, multi-tap (the
// same key again within two seconds replaces the character just typed by
// the next of its group), a mode key (Latin, digits, hiragana, katakana) and
// the cursor, delete and clear keys. OK hands the text to the typed-match
// list.

#include <cstdint>

#include "common/ui/widgets/screen.h"
#include "cycling/map/search/map_search_provider.h"

class CImageButton;
class CMultiTapField;

constexpr int32_t CYC_KEYPAD_KEYS = 16;
constexpr int32_t CYC_KEYPAD_MAX_TEXT = 10;
constexpr int32_t CYC_MULTITAP_MS = 2000;

// Key codes of the keypad (by key index through cycKeypadCode).
enum : int32_t {
    CYC_KEY_VOICED = 9,
    CYC_KEY_TEN = 10,
    CYC_KEY_DELETE = 11,
    CYC_KEY_MODE = 12,
    CYC_KEY_LEFT = 13,
    CYC_KEY_RIGHT = 14,
    CYC_KEY_CLEAR = 15,
};

// The code of key index k (0-15), -1 outside.
int32_t cycKeypadCode(int32_t k);

class CKeypadScreen : public CScreen {
public:
    CKeypadScreen(CWidget* parent, CSearchProvider* provider, int32_t areaFlag);
    ~CKeypadScreen() override;

    void Paint(const UiEvent& event) override;

    void OnKey(int32_t key);
    void OnOk();
    void OnBack();
    void OnMultiTapTimer(const UiEvent& event);

    CMultiTapField* Field() const { return m_field; }
    CImageButton* Key(int32_t i) const { return i >= 0 && i < CYC_KEYPAD_KEYS ? m_keys[i] : nullptr; }
    CImageButton* OkButton() const { return m_ok; }
    int32_t InputMode() const { return m_mode; }
    int32_t GroupStart() const { return m_groupStart; }
    int32_t TapCount() const { return m_tapCount; }
    int32_t TimerSlot() const { return m_timer; }

private:
    void SetKeyImages();
    // The pending group ends: the character typed stays.
    void EndGroup();
    static void OnKeyClicked(void* screen, const char* name, int32_t argument, void* key);

    CSearchProvider* m_provider;
    CMultiTapField* m_field = nullptr;
    CImageButton* m_keys[CYC_KEYPAD_KEYS] = {};
    CImageButton* m_ok = nullptr;
    int32_t m_mode = 10;
    int32_t m_groupStart = -1;
    int32_t m_tapCount = 0;
    int32_t m_timer = -1;
    int32_t m_areaFlag;
};
