#pragma once
// The choice of the value a map panel (or a data-screen cell) shows, from
// five value kinds, written straight into the caller's 16-byte display
// settings. The caller hides itself, shows the dialog and reads `cancelled`
// in its UI_MSG_DESTROY handler: 1 means the close button, which asks the
// caller to close every screen; the back button writes nothing.

#include <cstdint>

#include "common/ui/widgets/screen.h"

class CImageButton;

// What the index names.
enum : int32_t {
    CYC_KIND_TARGET_MAP_PANEL = 0,  // panel index: 0 and 1 the two panels, 2 the wide one
    CYC_KIND_TARGET_DATA_CELL = 1,  // data-screen cell index
};
constexpr int32_t CYC_KIND_CHOICES = 5;

// The kind stored by each choice.
int32_t cycValueKindChoice(int32_t choice);
// The settings byte a target and index write; -1 outside the 16 bytes.
int32_t cycValueKindByte(int32_t target, int32_t index);

class CValueKindDialog : public CScreen {
public:
    CValueKindDialog(CWidget* parent, int32_t mode, int32_t index, uint8_t* target);

    // Stores the choice's kind and closes.
    void OnChoice(int32_t choice);
    // The close button: cancelled, closed.
    void OnClose();
    using CScreen::OnClose;  // the destroy handler keeps its own name

    CImageButton* ChoiceButton(int32_t i) const { return m_choices[i]; }
    CImageButton* CloseButton() const { return m_close; }

    int32_t cancelled = 0;
    int32_t mode;
    int32_t index;
    uint8_t* target;

private:
    void LayOut();
    static void OnChoiceClicked(void* dialog, const char* name, int32_t argument, void* context);
    static void OnCloseClicked(void* dialog, const char* name, int32_t argument, void* context);

    CImageButton* m_choices[CYC_KIND_CHOICES] = {};
    CImageButton* m_close = nullptr;
};
