#pragma once
// What joins the search screens to the search provider:
//
// CListScreen is the screen base of the search and list screens: a title
// picture chosen by mode, a header (a text box, or a picture button in mode
// 4), an optional index bar of ten picture keys (the kana rows) and one or
// two paged lists of seven rows.
//
// CListPage is a window-less binding that a screen fills with its controls,
// each with a kind, so that the provider can clear, style and fill them by
// index without knowing the screen's classes. It does not own its controls;
// one that is destroyed drops out of the page by itself (its entry stays,
// empty, so the indices hold), and the page operations report it as missing.
//
// CListPageStack is the provider's stack of pages; the page on top is the
// one being filled. The stack owns its pages: removing one deletes it.

#include <cstdint>

#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/screen.h"

class CImageButton;
class CListWidget;
class CMarkupButton;
class CMultiButtonBar;
class CPagedList;
class CTextBox;

// Kinds of page children.
enum : int32_t {
    UI_LISTCHILD_LIST = 0,    // a list widget (a CPagedList in practice)
    UI_LISTCHILD_BUTTON = 1,  // a CMarkupButton or a button derived from it
    UI_LISTCHILD_LABEL = 2,   // a CMarkupLabel or a label derived from it (the text box)
};

class CListPage : public CWidget {
public:
    // An empty page without a window; its creator calls ResetStyle at once.
    CListPage();
    // Stops watching the controls that are still there, frees the arrays.
    ~CListPage() override;

    // Clears the row style; returns 0.
    int32_t ResetStyle();
    // Appends the control with its kind; returns the new count (the count
    // as it was when there is no memory).
    int32_t AddChild(int32_t kind, CWidget* control);
    // List child: the page's row style becomes (a..e), carried by the rows
    // AddText makes from now on. Button child: its four text colours and
    // its background. Label child: its text colour, its style colour and
    // its background become a, d and e. 0, or -1 for an index that is not a
    // child or a control that has gone or is not of its kind.
    int32_t SetChildStyle(int32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
    // List child: a new row with the text and the page's row style (the
    // first row of an empty list becomes its selection). Button and label
    // child: the text replaces theirs. 0, or -1 as above.
    int32_t AddText(int32_t index, const char16_t* text, int32_t length);
    // List child: every row goes. Nothing for other children.
    void ClearChild(int32_t index);
    // List child: its auto-redraw. Button child: its drawn flag. Nothing for labels.
    void SetChildRedraw(int32_t index, int32_t flag);

    int32_t GetChildCount() const { return m_count; }
    CWidget* GetChild(int32_t index) const { return index >= 0 && index < m_count ? m_controls[index] : nullptr; }
    int32_t GetChildKind(int32_t index) const { return index >= 0 && index < m_count ? m_kinds[index] : -1; }
    const uint32_t* GetRowStyle() const { return m_rowStyle; }

private:
    static void OnControlDestroyed(void* page, const UiEvent& event, void* control);
    // The child's control as the class its kind promises, or null.
    CListWidget* ListAt(int32_t index) const;
    CMarkupButton* ButtonAt(int32_t index) const;
    CMarkupLabel* LabelAt(int32_t index) const;

    CWidget** m_controls = nullptr;
    int32_t* m_kinds = nullptr;
    int32_t m_count = 0;
    uint32_t m_rowStyle[UI_ROW_STYLE_WORDS] = {};
};

class CListPageStack {
public:
    CListPageStack();
    ~CListPageStack();  // deletes the pages left
    CListPageStack(const CListPageStack&) = delete;
    CListPageStack& operator=(const CListPageStack&) = delete;

    // Empty: no array, count 0, capacity 0 (what construction leaves).
    void Init();
    // A page on the stack moves to the top (the pages above it move down one
    // place); another is pushed, the array growing by 5 entries. The stack
    // owns it from then on. Returns the count.
    int32_t Raise(CListPage* page);
    // Searches from the top down; a page found is deleted and the gap
    // closed. Returns the count (unchanged when the page is not there).
    int32_t Remove(CListPage* page);
    // The page on top; null on an empty stack.
    CListPage* Top() const { return m_count > 0 ? m_pages[m_count - 1] : nullptr; }
    // Removes and deletes every page and frees the array.
    void Clear();

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    CListPage* At(int32_t index) const { return index >= 0 && index < m_count ? m_pages[index] : nullptr; }

private:
    CListPage** m_pages = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Title pictures of the list screens by mode (other modes keep the title bar's).
constexpr int32_t UI_LISTSCREEN_TITLE_MODE0 = 567;
constexpr int32_t UI_LISTSCREEN_TITLE_MODE1 = 595;
constexpr int32_t UI_LISTSCREEN_TITLE_MODE4 = 566;
constexpr int32_t UI_LISTSCREEN_HEADER_H = 36;
constexpr int32_t UI_LISTSCREEN_HEADER_BUTTON_H = 41;
constexpr int32_t UI_LISTSCREEN_BAND_H = 7;
constexpr Rgb565 UI_LISTSCREEN_BAND = 0xD6BA;
constexpr int32_t UI_LISTSCREEN_ROWS = 7;
constexpr int32_t UI_INDEX_BAR_IMAGE = 556;  // zone 0's picture; its size is the bar's
constexpr int32_t UI_INDEX_BAR_ZONES = 10;

class CListScreen : public CScreen {
public:
    // A screen with a title bar, back and home buttons in the focus order,
    // enabled. The derived screen's constructor calls Build.
    explicit CListScreen(CWidget* parent);
    // Stops watching its parts; the parts go with the window.
    ~CListScreen() override;

    // The screen, then the band under the header.
    void Paint(const UiEvent& event) override;

    // Makes the title, the header, the index bar when asked and the lists.
    // Returns 1 when every part was made; 0 also when built before.
    int32_t Build(int32_t withIndexBar, int32_t mode, int32_t headerAsButton);

    // Null when the screen has none (or it has gone).
    CTextBox* GetHeader() const { return m_header; }
    CMultiButtonBar* GetIndexBar() const { return m_indexBar; }
    CPagedList* GetList() const { return m_list; }
    CPagedList* GetSecondList() const { return m_secondList; }
    CImageButton* GetHeaderButton() const { return m_headerButton; }

    // Free for derived screens; 0 at construction.
    int32_t userWord = 0;

protected:
    CTextBox* m_header = nullptr;
    CMultiButtonBar* m_indexBar = nullptr;
    CPagedList* m_list = nullptr;
    CPagedList* m_secondList = nullptr;
    CImageButton* m_headerButton = nullptr;

private:
    // Watches the part's destroy event so the pointer is dropped with it.
    void Watch(CWidget* part);
    CPagedList* MakeList(int32_t x, int32_t y, int32_t w, int32_t h);
    static void OnPartDestroyed(void* screen, const UiEvent& event, void* part);
};
