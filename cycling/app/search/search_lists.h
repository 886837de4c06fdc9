#pragma once
// The list screens of the search menu's address, genre and typed-name
// searches. Every screen pushes one list page on the search provider, which
// fills it; the screens only tell the provider which row was chosen. Each
// screen hides itself when it opens the next one and shows itself again when
// that closes; its back button undoes its own provider step first, so the
// provider's state is always that of the screen on top.
//
// Titles handed from screen to screen are at most 255 UTF-16 units (the
// length is kept in one byte); longer ones are cut.

#include <cstdint>

#include "common/app/app_screens.h"
#include "common/ui/widgets/list_screen.h"
#include "cycling/map/search/map_search_provider.h"

constexpr int32_t CYC_TITLE_MAX = 255;
constexpr int32_t CYC_KANA_ROWS = 10;
constexpr int32_t CYC_PIC_BUSY = 39;       // of COMMON
constexpr int32_t CYC_PIC_NO_RESULT = 25;  // of COMMON
constexpr int32_t CYC_NOTICE_SECONDS = 2;

// Search modes, passed from screen to screen; they choose the title picture.
enum : int32_t {
    CYC_SEARCH_ADDRESS = 0,
    CYC_SEARCH_GENRE = 1,
    CYC_SEARCH_TYPED = 4,
};

// A title on its way to the next screen.
struct CycTitle {
    char16_t text[CYC_TITLE_MAX];
    int32_t length = 0;

    void Set(const char16_t* s, int32_t n) {
        length = 0;
        Append(s, n);
    }
    void Append(const char16_t* s, int32_t n) {
        for (int32_t i = 0; s && i < n && length < CYC_TITLE_MAX; ++i) text[length++] = s[i];
    }
};

// Hides `self`, shows `child` and shows `self` again when the child closes.
void cycOpenChildScreen(CWidget* self, CScreen* child);

// What the list screens share: the provider, their page and the header.
class CSearchListScreen : public CListScreen {
public:
    ~CSearchListScreen() override;
    // Takes the screen's page off the provider.
    void OnClose(const UiEvent& event) override;

    CSearchProvider* Provider() const { return m_provider; }
    CListPage* Page() const { return m_page; }
    // The header's text (empty while the header shows none).
    int32_t HeaderText(CycTitle* out) const;
    // The selected row's text appended to the title; false without a row.
    bool AppendRow(int32_t row, CycTitle* title) const;

protected:
    CSearchListScreen(CSearchProvider* provider);
    // Build, the page pushed on the provider, back and list signals.
    void Setup(int32_t withIndexBar, int32_t mode, int32_t headerAsButton);
    void SetHeaderText(const char16_t* text, int32_t length);
    // The bar's zone becomes the first row with entries (0 when none).
    void ShowRowCounts(const uint8_t* counts);
    // Lets the list show the entry: top row and selection; nothing for an
    // entry beyond the list.
    void ShowEntry(int32_t entry);
    // Hides this screen and shows the point screen for the point found.
    void OpenDetail(int32_t kind, const CycTitle* title, const MapPoint* point, int32_t split);

    virtual void OnBack() = 0;
    virtual void OnItemSelected(int32_t row) = 0;
    virtual void OnRow(int32_t) {}

    CSearchProvider* m_provider;
    CListPage* m_page = nullptr;
    int32_t m_mode = 0;
    uint8_t m_counts[CYC_KANA_ROWS] = {};

private:
    static void OnBackClicked(void* screen, const char* name, int32_t argument, void* context);
    static void OnListSelected(void* screen, const char* name, int32_t argument, void* context);
    static void OnBarClicked(void* screen, const char* name, int32_t argument, void* context);
};

class CNameSearchScreen : public CSearchListScreen {
public:
    CNameSearchScreen(CWidget* parent, CSearchProvider* provider, CPlaceTree* places, int32_t mode,
                      const char16_t* title, int32_t titleLength, int32_t level, int32_t entry);
    // The keypad without an area (mode 4's picture button).
    void OnTypeName();
    int32_t CurrentNode() const { return m_node; }
    int32_t Level() const { return m_level; }

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;
    void OnRow(int32_t row) override;

private:
    CPlaceTree* m_places;
    int32_t m_level;
    int32_t m_node = -1;
};

class CBrowseListScreen : public CSearchListScreen {
public:
    CBrowseListScreen(CWidget* parent, CSearchProvider* provider, CPlaceTree* places, const char16_t* title,
                      int32_t titleLength, int32_t level, int32_t entry);

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;

private:
    CPlaceTree* m_places;
    int32_t m_level;
};

class CChildListScreen : public CSearchListScreen {
public:
    CChildListScreen(CWidget* parent, CSearchProvider* provider, const char16_t* title, int32_t titleLength,
                     int32_t level, int32_t entry, int32_t split);
    int32_t Result() const { return m_result; }

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;

private:
    int32_t m_level;
    int32_t m_result;
    int32_t m_split;
};

class CMatchListScreen : public CSearchListScreen {
public:
    CMatchListScreen(CWidget* parent, CSearchProvider* provider, int32_t mode, const char16_t* title,
                     int32_t titleLength);

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;
};

class CPlaceIndexDialog : public CSearchListScreen {
public:
    CPlaceIndexDialog(CWidget* parent, CSearchProvider* provider, int32_t mode, const char16_t* title,
                      int32_t titleLength, int32_t level, int32_t entry, int32_t split);
    // Frees the address level at level 0, then as every list screen.
    void OnClose(const UiEvent& event) override;
    int32_t Split() const { return m_split; }

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;
    void OnRow(int32_t row) override;

private:
    int32_t m_level;
    int32_t m_split;
};

class CResultIndexDialog : public CSearchListScreen {
public:
    CResultIndexDialog(CWidget* parent, CSearchProvider* provider, int32_t mode, const char16_t* title,
                       int32_t titleLength);
    // The search: no point gives the no-result notice, then the dialog closes.
    void OnCreate(const UiEvent& event) override;

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;
    void OnRow(int32_t row) override;

private:
    static void OnChildClosed(void* screen, const UiEvent& event, void* context);
    static void OnNoResultClosed(void* screen, const UiEvent& event, void* context);
    int32_t m_row = 0;
    int32_t m_top = 0;
};

class CTypedMatchDialog : public CSearchListScreen {
public:
    CTypedMatchDialog(CWidget* parent, CSearchProvider* provider, const char16_t* text, int32_t length);
    // The search of the typed text; nothing found gives the notice, then the
    // dialog closes.
    void OnCreate(const UiEvent& event) override;

protected:
    void OnBack() override;
    void OnItemSelected(int32_t row) override;

private:
    static void OnNoResultClosed(void* screen, const UiEvent& event, void* context);
    char16_t m_text[CYC_TITLE_MAX];
    int32_t m_length = 0;
};
