#pragma once
// The list of the settings screens. Each row is a box (CBoxListItem): a
// caption picture with a line after it and, below, either a button picture
// with a small value box ("%02d" and a unit picture) or a level bar. A
// touch selects a row; a touch on the selected row's button picture, or on
// the value box of row 1, is a separate click (a sub-item). The list has its
// own scroll bar with arrows and the page number, pages and selects its rows
// by the list widget's rules, and takes no keys.
//
// Signals, all with argument 0:
//   "boxitem_selected"   a click on the selected row outside its sub-items
//   "subitem_selected"   a click on its button picture
//   "subitem1_selected"  a click on the value box of row 1 while that box is enabled
//   "scrollbar_boxup_clicked" / "scrollbar_boxdn_clicked"  an arrow released (after the page move)

#include <cstdint>

#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/list_rows.h"
#include "common/ui/widgets/widget.h"

constexpr int32_t UI_BOXLIST_GROW_BY = 32;
constexpr int32_t UI_BOXLIST_FONT_SIZE = 14;
// The scroll bar's pictures: the list always uses the tall arrows.
constexpr int32_t UI_BOXLIST_UP_NONE = 143;
constexpr int32_t UI_BOXLIST_UP = 144;
constexpr int32_t UI_BOXLIST_UP_PRESSED = 145;
constexpr int32_t UI_BOXLIST_DOWN_NONE = 140;
constexpr int32_t UI_BOXLIST_DOWN = 141;
constexpr int32_t UI_BOXLIST_DOWN_PRESSED = 142;  // sizes the bar and both arrow zones
// The level bar: track left end, middle, right end; fill left end, middle,
// the end at level 100 and the end below it.
constexpr int32_t UI_LEVEL_TRACK = 520;
constexpr int32_t UI_LEVEL_FILL = 523;
constexpr int32_t UI_LEVEL_FILL_FULL_END = 525;
constexpr int32_t UI_LEVEL_FILL_END = 526;
// Row layout: the caption 10 pixels down, the button, value box or level
// bar 28 pixels down; the value box 5 pixels after the button, 26 wide.
constexpr int32_t UI_BOXROW_CAPTION_Y = 10;
constexpr int32_t UI_BOXROW_PART_Y = 28;
constexpr int32_t UI_BOXROW_VALUE_GAP = 5;
constexpr int32_t UI_BOXROW_VALUE_HIT_WIDTH = 26;

class CBoxList : public CWidget {
public:
    // A paintable window; 32 row entries; "VL_GOTHIC_B" at 14 x 14 for the
    // page texts and values; the bar as wide as the pressed down arrow of
    // the set and its zones as high.
    CBoxList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage,
             ImageSetHandle imageSet, int32_t enabled);
    // Deletes the rows and releases the font.
    ~CBoxList() override;

    // DrawAll with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenMove(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;
    void OnPenEnter(const UiEvent& event) override;
    // The program's key click.
    void PlayClick() override;

    // As the list widget's: the list owns the row (deleting one it cannot
    // keep); the first row is selected and the top; returns the count.
    int32_t AddItem(CBoxListItem* row);
    // Selects row i and moves the top by whole pages until it is in view;
    // ignored out of range or when already selected. No signal.
    void Select(int32_t i);
    // 0 only repaints; 1 and 2 select one page up or down.
    void PageScroll(int32_t direction);
    void SetAutoRedraw(int32_t flag);

    // The button hit flag becomes whether (x, y) is on the selected row's
    // button picture; returns it.
    int32_t HitSubItem(int32_t x, int32_t y);
    // The value box hit flag becomes whether (x, y) is on the value box of
    // row 1, which counts only while row 1 is selected and its box enabled.
    int32_t HitSecondSubItem(int32_t x, int32_t y);

    void DrawAll(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawRows(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawRow(int32_t x, int32_t y, int32_t w, int32_t h, const CBoxListItem* row, int32_t pressed);
    void DrawValueBox(int32_t x, int32_t y, int32_t h, const CBoxListItem* row, int32_t pressed);
    void DrawLevelBar(int32_t x, int32_t y, int32_t w, int32_t h, int32_t level);
    void DrawScrollBar(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t GetCount() const { return m_list.Count(); }
    CBoxListItem* ItemAt(int32_t i) const { return static_cast<CBoxListItem*>(m_list.rows.At(i)); }
    CBoxListItem* GetSelectedItem() const { return ItemAt(m_list.selected); }
    int32_t GetTop() const { return m_list.top; }
    int32_t GetSelected() const { return m_list.selected; }
    int32_t IsPressed() const { return m_pressed; }
    int32_t IsButtonHit() const { return m_buttonHit; }
    int32_t IsValueBoxHit() const { return m_valueBoxHit; }
    int32_t IsUpArrowPressed() const { return m_upPressed; }
    int32_t IsDownArrowPressed() const { return m_downPressed; }
    int32_t CanPageUp() const { return m_list.top >= 1 ? 1 : 0; }
    int32_t CanPageDown() const { return int64_t{m_list.top} + uiListPageStep(rowsPerPage) < GetCount() ? 1 : 0; }

    FontHandle font = -1;
    int32_t rowHeight = 16;
    int32_t rowsPerPage;
    ImageSetHandle imageSet;
    int32_t barWidth = 0;
    int32_t listHeight;  // the bar's height for the arrow zones
    int32_t upZoneHeight = 0;
    int32_t downZoneHeight = 0;

private:
    // Pen down and pen enter on the rows.
    void PressAt(int32_t x, int32_t y, int32_t click);
    // The top-left corner of the selected row.
    void SelectedRowOrigin(int32_t* x, int32_t* y) const;

    CListSelection m_list{UI_BOXLIST_GROW_BY, 0};
    int32_t m_pressed = 0;
    int32_t m_buttonHit = 0;
    int32_t m_autoRedraw = 1;
    int32_t m_upPressed = 0;
    int32_t m_downPressed = 0;
    int32_t m_valueBoxHit = 0;
};
