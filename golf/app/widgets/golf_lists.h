#pragma once
// The golf program's lists. Both families keep the toolkit's row model (an
// owned array of rows growing by 768, a top row, a selected row whose row
// object carries the selected flag, paging by whole pages) and raise the
// toolkit's list signals to their owner, all with argument 0:
//   "item_selchanged"       a press (or key) moved the selection
//   "list_area_pressed"     every pen release, before anything else
//   "scrollbar_up_clicked"  / "scrollbar_dn_clicked"  a scroll zone released, after paging
//   "item_selected"         released on the pressed, selected row (select key up)
//   "subitem_selected"      the same on a sub-item (HitSubItem)
//   "esc_clicked", "btn_pageup_clicked", "btn_pagedn_clicked"  (menu lists) keys released
// They draw golf pictures with white text, put a highlight under the
// pressed selected row, play the golf key click, and draw nothing while
// theInputEnabled is 0.
//
// CGolfIconList (clubs, courses, score cards) has a strip with two scroll
// zones that its owner lays out; CGolfMenuList (menus and settings) has a
// scroll column at its right edge, margins, the list keys and up to three
// text columns per row.

#include <cstdint>

#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/list_rows.h"
#include "common/ui/widgets/widget.h"

constexpr int32_t GOLF_LIST_GROW_BY = 768;
constexpr int32_t GOLF_LIST_ROW_HEIGHT = 16;
// Icon-list rows show at most this many characters.
constexpr int32_t GOLF_ICON_ROW_CHARS = 19;
// MENU565 background of the menu lists; MENU4444 highlight under the pressed row.
constexpr int32_t GOLF_PIC_MENU_LIST_BACKGROUND = 17;
// MENU565: the page buttons beside the golf lists, normal and pressed.
enum : int32_t {
    GOLF_PIC_PAGE_DOWN = 52,
    GOLF_PIC_PAGE_DOWN_PRESSED = 53,
    GOLF_PIC_PAGE_UP = 70,
    GOLF_PIC_PAGE_UP_PRESSED = 71,
};
constexpr int32_t GOLF_PIC_ROW_HIGHLIGHT = 0;

// A row of an icon list: its text and the selected flag, with colour and
// field slots its owner may fill (the list's drawing does not read them).
class CGolfListItem : public CListItem {
public:
    CGolfListItem(const char16_t* text, int32_t length) : CListItem(text, length) {}
    // The UTF-8 text brought to at most 255 units.
    explicit CGolfListItem(const char* text);

    int32_t field = 0;
    uint32_t colours[5] = {};
};

constexpr int32_t GOLF_LISTB_COLUMNS = 4;

// A row of a menu list: four text columns (column 0 is the row's text) and
// the selected flag.
class CGolfListBItem : public CListItem {
public:
    CGolfListBItem(const char16_t* text, int32_t length) : CListItem(text, length) {}
    explicit CGolfListBItem(const char* text);
    ~CGolfListBItem() override;

    using CListItem::GetLength;
    using CListItem::GetText;
    using CListItem::SetText;
    // A copy of the text in the column; another column number is ignored.
    void SetText(int32_t column, const char16_t* text, int32_t length);
    void SetTextA(int32_t column, const char* text);
    const char16_t* GetText(int32_t column) const;  // null when the column is empty
    int32_t GetLength(int32_t column) const;

private:
    char16_t* m_columns[GOLF_LISTB_COLUMNS - 1] = {};
    int32_t m_columnLengths[GOLF_LISTB_COLUMNS - 1] = {};
};

// What both families share: the rows, selection and paging, and the pen
// rules over rows and two scroll zones. The families place the zones and
// the rows; the concrete lists draw.
class CGolfListBase : public CWidget {
public:
    // Deletes every row and releases the fonts.
    ~CGolfListBase() override;

    // Draw with the client rectangle while input is enabled and the window visible.
    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenMove(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;
    // The golf key click.
    void PlayClick() override;

    virtual void Draw(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual int32_t OnItemPressed(int32_t x, int32_t y);  // 0
    virtual int32_t HitSubItem(int32_t x, int32_t y);     // 0
    virtual void OnPressMoved(int32_t x, int32_t y);      // nothing
    virtual void OnPressStateChanged();                   // nothing

    int32_t GetCount() const { return m_list.Count(); }
    // The list owns the row from here on. The first row becomes top and
    // selection; repaints when auto-redraw is on; returns the row count.
    int32_t AddItem(CListItem* row);
    // Deletes every row; top and selection -1, scroll percent 0; no repaint.
    void Clear();
    // Selects row i and moves the top by whole pages (one row when the page
    // is empty) until the row is in view, never past the first or last row;
    // nothing for an index out of range or the selected one.
    void Select(int32_t i);
    // 1 a page up, 2 a page down, 0 none; then the scroll percent follows
    // the selection. Nothing on an empty list.
    void Scroll(int32_t direction);
    // Kept to 0..100; repaints.
    void SetScrollPercent(int32_t percent);
    void SetAutoRedraw(int32_t on);
    int32_t CanPageUp() const { return m_list.top >= 1 ? 1 : 0; }
    int32_t CanPageDown() const { return int64_t{m_list.top} + rowsPerPage < GetCount() ? 1 : 0; }

    CListItem* ItemAt(int32_t i) const { return m_list.rows.At(i); }
    CListItem* GetSelectedItem() const { return m_list.rows.At(m_list.selected); }
    int32_t GetTop() const { return m_list.top; }
    int32_t GetSelected() const { return m_list.selected; }
    int32_t GetScrollPercent() const { return m_scrollPercent; }
    int32_t IsPressed() const { return m_pressed; }
    int32_t IsUpPressed() const { return m_upPressed; }
    int32_t IsDownPressed() const { return m_downPressed; }

    FontHandle font = -1;  // the rows' text: "VL_GOTHIC_B" 16 x 16
    int32_t rowHeight = GOLF_LIST_ROW_HEIGHT;
    int32_t rowsPerPage = 0;
    int32_t autoRedraw = 1;

protected:
    enum Zone : int32_t { kNoZone = 0, kUpZone = 1, kDownZone = 2, kBetweenZones = 3 };

    CGolfListBase(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);

    // Where the pen is among the scroll controls: kNoZone outside them.
    virtual Zone ZoneAt(int32_t x, int32_t y) const = 0;
    // The window y of the first row's top.
    virtual int32_t RowsTop() const;
    // Whether pressing a scroll zone clicks (when it can page).
    virtual bool ZonesClick() const = 0;

    // The row under window y, or -1.
    int32_t RowAt(int32_t y) const;
    // The pen takes a row: selects it (raising "item_selchanged" when it
    // moved), holds it, clicks when asked and repaints.
    void PressRow(int32_t row, int32_t x, int32_t y, bool click);
    // A pen-down or pen-enter on the scroll controls; false when not on them.
    bool PressZone(int32_t x, int32_t y, bool click);
    // The rows of a page from the top that fit in h, at most a page and the rest of the list.
    int32_t VisibleRows(int32_t h) const;

    CListSelection m_list{GOLF_LIST_GROW_BY, 0};
    int32_t m_pressed = 0;
    int32_t m_upPressed = 0;
    int32_t m_downPressed = 0;
    int32_t m_scrollPercent = 0;
};

// The abstract icon-list family: scroll zones in a strip its concrete form
// lays out, and a second font.
class CGolfListA : public CGolfListBase {
public:
    CGolfListA(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);
    ~CGolfListA() override;

    // The zone rectangles (in the list's window) and the background picture.
    virtual void SetLayout(int32_t stripX, int32_t stripY, int32_t stripW, int32_t stripH, int32_t upX, int32_t upY,
                           int32_t upW, int32_t upH, int32_t downX, int32_t downY, int32_t downW, int32_t downH,
                           int32_t backgroundPicture) = 0;

    FontHandle numberFont = -1;  // "VERA_SANS_B" 18 x 18
    struct Rect {
        int32_t x, y, w, h;
    };
    Rect strip{0, 0, 0, 0};
    Rect upZone{-1, -1, -1, -1};
    Rect downZone{-1, -1, -1, -1};

protected:
    Zone ZoneAt(int32_t x, int32_t y) const override;
    bool ZonesClick() const override { return true; }
};

class CGolfIconList : public CGolfListA {
public:
    CGolfIconList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage, int32_t enabled);

    // The background picture at the corner, then a page of rows: the
    // highlight under the pressed selected row, the text in white cut to
    // 19 characters.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void SetLayout(int32_t stripX, int32_t stripY, int32_t stripW, int32_t stripH, int32_t upX, int32_t upY,
                   int32_t upW, int32_t upH, int32_t downX, int32_t downY, int32_t downW, int32_t downH,
                   int32_t backgroundPicture) override;

    int32_t backgroundPicture = -1;  // MENU565 picture, -1 none
};

// The abstract menu-list family: a scroll column at the right edge whose
// top and bottom are the up and down zones, margins, and the list keys.
class CGolfListB : public CGolfListBase {
public:
    CGolfListB(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);

    // Keys 10 and 12 move the selection one row (the top follows by one);
    // 1, 10 to 13, 20 and 21 raise "item_selchanged" and hold the list.
    void OnKeyDown(const UiEvent& event) override;
    // Repaints; on a held list raises the key's signal (1, 2, 20, 21).
    void OnKeyUp(const UiEvent& event) override;
    // A pen entering presses as a pen-down does, without the click.
    void OnPenEnter(const UiEvent& event) override;

    // Replaces row index (deleting the old one); returns index, or -1 (and
    // the row deleted) for an index outside the rows.
    int32_t SetItem(int32_t index, CListItem* row);

    int32_t rightMargin = 0;
    int32_t topMargin = 0;
    int32_t columnWidth = 0;
    int32_t listHeight = 0;
    int32_t upZoneBottom = -1;
    int32_t downZoneHeight = -1;

protected:
    Zone ZoneAt(int32_t x, int32_t y) const override;
    int32_t RowsTop() const override;
    bool ZonesClick() const override { return false; }
};

class CGolfMenuList : public CGolfListB {
public:
    CGolfMenuList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage,
                  int32_t underline, int32_t enabled);

    // With rows: the list background, then a page of rows with up to three
    // text columns, the highlight under the pressed selected row, and the
    // selected row's text underlined in underline mode.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;

    int32_t underline = 0;
};
