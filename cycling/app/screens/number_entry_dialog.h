#pragma once
// A short number edited on a twelve-key pad by overwriting: each digit
// replaces the character under the cursor, which then moves on and skips
// '.' and ':'. The caller hides itself, shows the dialog and reads `text`,
// `length` and `cancelled` in its UI_MSG_DESTROY handler. A zero is refused
// with a notice and the dialog stays open.

#include <cstdint>

#include "common/ui/widgets/screen.h"

class CImageButton;
class CTextBox;

constexpr int32_t CYC_NUMBER_TEXT_MAX = 16;
constexpr int32_t CYC_NUMBER_KEYS = 12;

// Key indexes of the pad.
enum : int32_t {
    CYC_KEY_DIGIT_1 = 0,  // 0 to 8: digits 1 to 9
    CYC_KEY_BACK_SPACE = 9,
    CYC_KEY_DIGIT_0 = 10,
    CYC_KEY_CLEAR = 11,
};

class CNumberEntryDialog : public CScreen {
public:
    // The text is copied, at most 16 characters.
    CNumberEntryDialog(CWidget* parent, ImageSetHandle titleSet, int32_t titleImage, const char* text,
                       int32_t length, int32_t mode);

    void OnKey(int32_t key);
    // Every digit 1 to 9 becomes '0', the cursor goes to the start.
    void Clear();
    // Closes on a number other than zero, else shows the notice and clears.
    void OnOk();
    void OnCancel();
    // However the dialog goes (back key, home, closing every screen), only
    // OK keeps the number: anything else reads as cancelled.
    void OnClose(const UiEvent& event) override;

    CImageButton* Key(int32_t i) const { return m_keys[i]; }
    CImageButton* OkButton() const { return m_ok; }
    CTextBox* TextBox() const { return m_textBox; }

    int32_t mode;
    int32_t cursor = 0;
    char text[CYC_NUMBER_TEXT_MAX + 1] = {};
    int32_t length = 0;
    int32_t cancelled = 0;

private:
    void LayOut();
    void ShowText();
    static void OnKeyClicked(void* dialog, const char* name, int32_t argument, void* context);
    static void OnOkClicked(void* dialog, const char* name, int32_t argument, void* context);
    static void OnBackClicked(void* dialog, const char* name, int32_t argument, void* context);

    CImageButton* m_keys[CYC_NUMBER_KEYS] = {};
    CImageButton* m_ok = nullptr;
    CTextBox* m_textBox = nullptr;
    int32_t m_accepted = 0;
};
