/*
 * Lets a provider fill a screen's controls by index, keeps the pages that bind them in an owning
 * stack, and builds the common list screen. CListPage and CListScreen both point at widgets they
 * may outlive or be outlived by, so each registers a destroy handler that nulls its pointers, and
 * removes the handlers in its destructor. In a page, style comes before text: SetChildStyle on a
 * list child stores the row style that AddText copies into later rows. CListScreen::Build lays out
 * header, index bar and lists once, and its part pointers may be null afterwards.
 */
#include "common/ui/widgets/list_screen.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_button_bar.h"
#include "common/ui/widgets/paged_list.h"
#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/ui_program_hooks.h"

// ---- CListPage ------------------------------------------------------------------------------

CListPage::CListPage() = default;

// The handlers carry this page as their target, so they must go before it does; a control
// destroyed later would otherwise call into a deleted page. Null entries belong to controls that
// have gone or were added as null.
CListPage::~CListPage() {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_controls[i]) m_controls[i]->RemoveMessageHandler(UI_MSG_DESTROY, this, OnControlDestroyed, m_controls[i]);
    delete[] m_controls;
    delete[] m_kinds;
}

// Goes through the whole array because one control may have been added under several indices. The
// control is only compared by address, never used, as it is being destroyed.
void CListPage::OnControlDestroyed(void* target, const UiEvent&, void* control) {
    auto* page = static_cast<CListPage*>(target);
    for (int32_t i = 0; i < page->m_count; ++i)
        if (page->m_controls[i] == control) page->m_controls[i] = nullptr;
}

int32_t CListPage::ResetStyle() {
    std::fill(m_rowStyle, m_rowStyle + UI_ROW_STYLE_WORDS, 0u);
    return 0;
}

// Grows both arrays by one entry per call, so the new child's index is the returned count less 1.
// Both allocations come before any change, so a failure leaves the page as it was. A null control
// is accepted and takes up an index, but the lookups by kind then give null for it.
int32_t CListPage::AddChild(int32_t kind, CWidget* control) {
    const int32_t count = m_count + 1;
    auto* controls = new (std::nothrow) CWidget*[count];
    auto* kinds = new (std::nothrow) int32_t[count];
    if (!controls || !kinds) {
        delete[] controls;
        delete[] kinds;
        platDebugPrint("list page: no memory for %d children\n", count);
        return m_count;
    }
    std::copy(m_controls, m_controls + m_count, controls);
    std::copy(m_kinds, m_kinds + m_count, kinds);
    // Watch each control once, however often it is added.
    if (control && std::find(m_controls, m_controls + m_count, control) == m_controls + m_count)
        control->AddMessageHandler(UI_MSG_DESTROY, this, OnControlDestroyed, control);
    controls[m_count] = control;
    kinds[m_count] = kind;
    delete[] m_controls;
    delete[] m_kinds;
    m_controls = controls;
    m_kinds = kinds;
    m_count = count;
    return m_count;
}

// One null answer covers an index out of range (its kind is -1), another kind, a control that has
// gone and one of the wrong class. The callers below need no checks of their own.
CListWidget* CListPage::ListAt(int32_t index) const {
    return GetChildKind(index) == UI_LISTCHILD_LIST ? dynamic_cast<CListWidget*>(GetChild(index)) : nullptr;
}
CMarkupButton* CListPage::ButtonAt(int32_t index) const {
    return GetChildKind(index) == UI_LISTCHILD_BUTTON ? dynamic_cast<CMarkupButton*>(GetChild(index)) : nullptr;
}
CMarkupLabel* CListPage::LabelAt(int32_t index) const {
    return GetChildKind(index) == UI_LISTCHILD_LABEL ? dynamic_cast<CMarkupLabel*>(GetChild(index)) : nullptr;
}

// The list case touches no row: rows already made keep the copy they got in AddText. The row style
// belongs to the page, not to the child, so styling list 0 also sets what a later AddText puts
// into list 1.
int32_t CListPage::SetChildStyle(int32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    if (ListAt(index)) {
        const uint32_t style[UI_ROW_STYLE_WORDS] = {a, b, c, d, e};
        std::copy(style, style + UI_ROW_STYLE_WORDS, m_rowStyle);
    } else if (CMarkupButton* button = ButtonAt(index)) {
        const uint32_t colours[4] = {a, b, c, d};
        for (int32_t i = 0; i < 4; ++i) button->textColours[i] = static_cast<Rgb565>(colours[i]);
        button->backgroundColour = static_cast<Rgb565>(e);
    } else if (CMarkupLabel* label = LabelAt(index)) {
        label->textColour = static_cast<Rgb565>(a);
        label->styleColour = static_cast<Rgb565>(d);
        label->backgroundColour = static_cast<Rgb565>(e);
    } else {
        return -1;
    }
    return 0;
}

int32_t CListPage::AddText(int32_t index, const char16_t* text, int32_t length) {
    if (CListWidget* list = ListAt(index)) {
        auto* row = new (std::nothrow) CMarkupListItem(text, length);
        if (!row) {
            platDebugPrint("list page: no memory for a row\n");
            return -1;
        }
        // The style has to be in place before AddItem, which takes the row over and may delete it
        // when the list cannot grow. The row must not be used after that call.
        std::copy(m_rowStyle, m_rowStyle + UI_ROW_STYLE_WORDS, row->style);
        list->AddItem(row);
    } else if (CMarkupButton* button = ButtonAt(index)) {
        button->SetText(text, length);
    } else if (CMarkupLabel* label = LabelAt(index)) {
        label->SetText(text, length);
    } else {
        return -1;
    }
    return 0;
}

void CListPage::ClearChild(int32_t index) {
    if (CListWidget* list = ListAt(index)) list->Clear();
}

void CListPage::SetChildRedraw(int32_t index, int32_t flag) {
    if (CListWidget* list = ListAt(index))
        list->SetAutoRedraw(flag);
    else if (CMarkupButton* button = ButtonAt(index))
        button->drawn = flag;
}

// ---- CListPageStack -------------------------------------------------------------------------

namespace {
constexpr int32_t kPageStackGrowBy = 5;
}

CListPageStack::CListPageStack() { Init(); }

CListPageStack::~CListPageStack() { Clear(); }

// Frees nothing, it only forgets the array. Clear therefore deletes the pages and the array before
// calling it.
void CListPageStack::Init() {
    m_pages = nullptr;
    m_count = 0;
    m_capacity = 0;
}

// A page is on the stack at most once. With A, B, C from the bottom, raising A rotates to B, C, A
// and the count stays 3. When there is no memory the count also stays, but the page is not on the
// stack and still belongs to the caller.
int32_t CListPageStack::Raise(CListPage* page) {
    if (!page) return m_count;
    CListPage** end = m_pages + m_count;
    CListPage** found = std::find(m_pages, end, page);
    if (found != end) {
        std::rotate(found, found + 1, end);
        return m_count;
    }
    if (m_count >= m_capacity) {
        auto* grown = new (std::nothrow) CListPage*[m_capacity + kPageStackGrowBy]();
        if (!grown) {
            platDebugPrint("list page stack: no memory for %d pages\n", m_count + 1);
            return m_count;
        }
        // The end pointer refers to the old array, so the copy must come before the delete.
        std::copy(m_pages, end, grown);
        delete[] m_pages;
        m_pages = grown;
        m_capacity += kPageStackGrowBy;
    }
    m_pages[m_count++] = page;
    return m_count;
}

int32_t CListPageStack::Remove(CListPage* page) {
    for (int32_t i = m_count - 1; i >= 0; --i) {
        if (m_pages[i] != page) continue;
        // The gap is closed and the count lowered before the delete, so code run by the page's
        // destructor finds a consistent stack without that page.
        std::copy(m_pages + i + 1, m_pages + m_count, m_pages + i);
        m_pages[--m_count] = nullptr;
        delete page;
        break;
    }
    return m_count;
}

void CListPageStack::Clear() {
    // Pages leave the stack before they are deleted, so a page's destructor
    // never meets itself here.
    while (m_count > 0) {
        CListPage* page = m_pages[--m_count];
        m_pages[m_count] = nullptr;
        delete page;
    }
    delete[] m_pages;
    Init();
}

// ---- CListScreen ----------------------------------------------------------------------------

namespace {
constexpr Rgb565 kHeaderText = 0xFFFF;
constexpr Rgb565 kHeaderBackground = 0x3186;
constexpr int32_t kHeaderTextOffset = 8;
constexpr int32_t kListFontSize = 14;
constexpr int32_t kListGap = 5;     // between the index bar and the list
constexpr int32_t kListInset = 10;  // the list's left edge without an index bar
constexpr int32_t kRowTopMargin = 8;

// The index bar's zones: picture and place; each 31 x 44.
struct IndexZone {
    int32_t image;
    int32_t x;
    int32_t y;
};
// The zones form two staggered columns: x alternates between 41 and 10 while y rises by 27 each
// time. The columns meet at 41 (10 + 31), and within a column the zones are 54 apart, which leaves
// 10 free below each height of 44. Build adds the buttons in this order.
constexpr IndexZone kIndexZones[UI_INDEX_BAR_ZONES] = {
    {556, 41, 5},   {558, 10, 32},  {562, 41, 59},  {563, 10, 86},  {560, 41, 113},
    {557, 10, 140}, {559, 41, 167}, {565, 10, 194}, {561, 41, 221}, {564, 10, 248},
};
constexpr int32_t kIndexZoneW = 31;
constexpr int32_t kIndexZoneH = 44;
}  // namespace

CListScreen::CListScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {}

// Parts still alive here can be destroyed after this body has run, so they must no longer report
// to the screen.
CListScreen::~CListScreen() {
    CWidget* parts[] = {m_header, m_indexBar, m_list, m_secondList, m_headerButton};
    for (CWidget* part : parts)
        if (part) part->RemoveMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, part);
}

void CListScreen::Watch(CWidget* part) {
    if (part) part->AddMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, part);
}

// The part arrives as the handler's own argument, so this one callback serves all five pointers.
void CListScreen::OnPartDestroyed(void* target, const UiEvent&, void* part) {
    auto* screen = static_cast<CListScreen*>(target);
    if (part == screen->m_header) screen->m_header = nullptr;
    if (part == screen->m_indexBar) screen->m_indexBar = nullptr;
    if (part == screen->m_list) screen->m_list = nullptr;
    if (part == screen->m_secondList) screen->m_secondList = nullptr;
    if (part == screen->m_headerButton) screen->m_headerButton = nullptr;
}

void CListScreen::Paint(const UiEvent& event) {
    // The base paints first; the band would be covered if it were drawn before.
    CScreen::Paint(event);
    SetColor(UI_LISTSCREEN_BAND);
    FillRect(0, m_titleHeight + UI_LISTSCREEN_HEADER_H, m_w, UI_LISTSCREEN_BAND_H);
}

// The caller shows the list and adds it to the focus order; neither happens here, because the
// second list starts out not shown.
CPagedList* CListScreen::MakeList(int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* list = new (std::nothrow) CPagedList(this, x, y, w, h, UI_LISTSCREEN_ROWS, theMenuImages, 0, 1);
    if (!list) {
        platDebugPrint("list screen: no memory for a list\n");
        return nullptr;
    }
    // A height of 280 gives 280 / 7 - 1 = 39 for each row.
    list->rowHeight = h / UI_LISTSCREEN_ROWS - 1;
    list->SetFont(UI_WIDGET_FONT, kListFontSize, kListFontSize);
    list->rowTopMargin = kRowTopMargin;
    Watch(list);
    return list;
}

// Builds once: a list or a header of either kind means an earlier call got that far. A part that
// cannot be made does not stop the others, and the parts that were made stay. The order of the
// AddFocusChild calls is header button, index bar, first list, second list.
int32_t CListScreen::Build(int32_t withIndexBar, int32_t mode, int32_t headerAsButton) {
    if (m_list || m_header || m_headerButton) return 0;
    const int32_t x = m_x, y = m_y, w = m_w, h = m_h, titleH = m_titleHeight;

    // Modes without a picture of their own give -1 and leave the title bar untouched.
    if (m_titleBar) {
        const int32_t title = mode == 0   ? UI_LISTSCREEN_TITLE_MODE0
                              : mode == 1 ? UI_LISTSCREEN_TITLE_MODE1
                              : mode == 4 ? UI_LISTSCREEN_TITLE_MODE4
                                          : -1;
        if (title >= 0) {
            m_titleBar->imageSet = theMenuImages;
            m_titleBar->imageIndex = title;
        }
    }

    int32_t made = 1;
    if (mode == 4 && headerAsButton) {
        m_headerButton = new (std::nothrow)
            CImageButton(this, x, y + titleH, w, UI_LISTSCREEN_HEADER_BUTTON_H, theMenuImages, UI_BACKGROUND_SINGLE, 1);
        if (m_headerButton) {
            m_headerButton->SetImages(120, 121, 120, 120);
            std::fill(m_headerButton->textColours, m_headerButton->textColours + 4, Rgb565{0xFFFF});
            m_headerButton->backgroundColour = 0xFFFF;
            m_headerButton->Show();
            AddFocusChild(m_headerButton);
            Watch(m_headerButton);
        }
        made &= m_headerButton != nullptr;
    } else {
        m_header = new (std::nothrow) CTextBox(this, x, y + titleH, w, UI_LISTSCREEN_HEADER_H, nullptr, 0);
        if (m_header) {
            m_header->textColour = kHeaderText;
            m_header->backgroundColour = kHeaderBackground;
            m_header->alignment = UI_ALIGN_LEFT;
            m_header->offsetX = kHeaderTextOffset;
            m_header->offsetY = 0;
            m_header->SetFont(UI_WIDGET_FONT, kListFontSize, kListFontSize);
            m_header->Show();
            Watch(m_header);
        }
        made &= m_header != nullptr;
    }

    int32_t barW = 0, barH = 0;
    // Measured even without an index bar, because the lists take their top and height from the
    // bar's picture too.
    GetImageSize(theMenuImages, UI_INDEX_BAR_IMAGE, &barW, &barH);
    const int32_t top = y + h - barH;
    const int32_t listH = h - top;

    if (withIndexBar) {
        m_indexBar = new (std::nothrow) CMultiButtonBar(this, x, top, barW, barH, theMenuImages, 1);
        if (m_indexBar) {
            for (const IndexZone& zone : kIndexZones)
                m_indexBar->AddButton(zone.image, zone.x, zone.y, kIndexZoneW, kIndexZoneH);
            m_indexBar->Show();
            AddFocusChild(m_indexBar);
            Watch(m_indexBar);
        }
        made &= m_indexBar != nullptr;
        // The list begins 5 past the bar and ends at the screen's right edge: with x 0, w 480 and
        // barW 80 it starts at 85 and is 395 wide.
        m_list = MakeList(x + barW + kListGap, top, w - barW - kListGap, listH);
    } else {
        m_list = MakeList(x + kListInset, top, w - kListInset, listH);
    }
    if (m_list) {
        m_list->Show();
        AddFocusChild(m_list);
    }
    made &= m_list != nullptr;

    if (withIndexBar) {
        // Shown by the screen in place of the first list when it needs it.
        m_secondList = MakeList(x + kListInset, top, w - kListInset, listH);
        // It spans the width from the inset on, so it overlaps both the index bar and the first
        // list. It joins the focus order although it is not shown yet.
        if (m_secondList) AddFocusChild(m_secondList);
        made &= m_secondList != nullptr;
    }
    return made;
}
