#pragma once
// The search menu's two single screens: the phone number search on a
// twelve-key pad, and the list of position memos.

#include <cstdint>

#include "common/ui/widgets/screen.h"
#include "cycling/map/search/map_search_provider.h"

class CImageButton;
class CPagedList;
class CPointDetailScreen;
class CTextBox;

constexpr int32_t CYC_PHONE_KEYS = 12;
constexpr int32_t CYC_PHONE_MAX_DIGITS = 13;
constexpr int32_t CYC_PIC_NO_NUMBER = 23;  // of COMMON
constexpr int32_t CYC_PIC_NOT_FOUND = 24;

// The base of the cycling program's single dialogs.
class CDialogScreen : public CScreen {
public:
    CDialogScreen(CWidget* parent, int32_t hasTitleBar, int32_t hasBackButton, int32_t hasHomeButton,
                  int32_t buttonsInFocusOrder, int32_t enabled);
    ~CDialogScreen() override;
};

class CPhoneSearchScreen : public CDialogScreen {
public:
    CPhoneSearchScreen(CWidget* parent, CSearchProvider* provider);

    void OnKey(int32_t key);
    void OnSearch();
    void OnBack();

    CTextBox* NumberBox() const { return m_box; }
    CImageButton* Key(int32_t i) const { return i >= 0 && i < CYC_PHONE_KEYS ? m_keys[i] : nullptr; }
    CImageButton* SearchButton() const { return m_search; }
    int32_t Length() const { return m_length; }
    const char16_t* Number() const { return m_number; }

private:
    void ShowNotice(int32_t picture);
    void UpdateBox();
    static void OnKeyClicked(void* screen, const char* name, int32_t argument, void* key);

    CSearchProvider* m_provider;
    CTextBox* m_box = nullptr;
    CImageButton* m_search = nullptr;
    CImageButton* m_keys[CYC_PHONE_KEYS] = {};
    char16_t m_number[CYC_PHONE_MAX_DIGITS + 1] = {};
    int32_t m_length = 0;
};

// The row text of a memo name: up to its second line feed, without line
// feeds and NUL units. Returns the length (at most `capacity`).
int32_t cycMemoRowText(const char16_t* name, int32_t length, char16_t* out, int32_t capacity);

class CMemoListScreen : public CDialogScreen {
public:
    explicit CMemoListScreen(CWidget* parent);

    void OnItemSelected();
    CPagedList* List() const { return m_list; }

private:
    static void OnChildClosed(void* screen, const UiEvent& event, void* detail);
    CPagedList* m_list = nullptr;
};
