#pragma once
// The base of the toolkit's scrolling lists: an owned array of rows, the top
// row and the selected row, and the rules that turn pen and key input into
// selection changes, page moves and signals. Drawing is the derived list's
// (CPagedList); so are the sizes of the scroll column on the right, whose
// up and down zones page the list.
//
// Signals, all with argument 0 (handlers read the selection):
//   "item_selchanged"      the selection moved by the pen or the keys, or by
//                          RemoveAt when the selection fell off the end
//   "item_selected"        pen released on the held, selected row; select key up
//   "subitem_selected"     such a click on a sub-item (HitSubItem)
//   "list_area_pressed"    every pen release, before anything else
//   "scrollbar_up_clicked" / "scrollbar_dn_clicked"  an arrow released (after the page move)
//   "esc_clicked", "btn_pageup_clicked", "btn_pagedn_clicked"  back, page-up and
//                          page-down keys released; the owner pages the list
//
// Geometry: every handler works in the client rectangle (cx, cy, cw, ch);
// R = cx + cw. The row under a pen is top + (y - cy) / row height. Pen down
// and move look for the arrows ten pixels left of the drawn column, pen enter
// on the column itself. A row height below 1 puts no row under the pen.

#include <cstdint>

#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/list_rows.h"
#include "common/ui/widgets/widget.h"

constexpr int32_t UI_LIST_GROW_BY = 768;
constexpr int32_t UI_LIST_ROW_HEIGHT = 16;
constexpr int32_t UI_LIST_ARROW_MARGIN = 10;  // pen down and move test the arrows this far left of the column

class CListWidget : public CWidget {
public:
    // A paintable window; the row array of 768 entries; "VL_GOTHIC_B" at 16 x 16.
    CListWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);
    // Deletes the rows and releases the font.
    ~CListWidget() override;

    // Draw with the client rectangle, when the window is visible.
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenMove(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;
    void OnPenEnter(const UiEvent& event) override;
    // The program's key click.
    void PlayClick() override;

    // Added operations.
    // The whole list into the client rectangle.
    virtual void Draw(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // A row became or stays pressed, at the pen's window position; 0 here.
    virtual int32_t OnItemPressed(int32_t x, int32_t y);
    // Nonzero when a click at (x, y) is on a sub-item of the selected row; 0 here.
    virtual int32_t HitSubItem(int32_t x, int32_t y);
    // The pressed row changed under a moving pen, or the pen left; nothing here.
    virtual void OnPressMoved();
    // After every change of the pressed flag and every selection move by
    // pen, keys, Select or RemoveAt; nothing here.
    virtual void OnPressStateChanged();

    int32_t GetCount() const { return m_list.Count(); }
    // The list owns the row from here on (one it cannot keep for lack of
    // memory is deleted). The first row of an empty list becomes the
    // selected row and the top; repaints when auto-redraw is on. Returns
    // the row count.
    int32_t AddItem(CListItem* row);
    // Takes row i out without deleting it: the caller, which read it with
    // ItemAt or GetSelectedItem, owns it now. Written for removing the
    // selected row: the row before it becomes the selection. Returns i, or
    // -1 (nothing changes) for an index out of range.
    int32_t RemoveAt(int32_t i);
    // Deletes every row; top and selection -1; no repaint.
    void Clear();
    // Null when no row is selected.
    CListItem* GetSelectedItem() const { return m_list.rows.At(m_list.selected); }
    CListItem* ItemAt(int32_t i) const { return m_list.rows.At(i); }
    // Selects row i and moves the top by whole pages until it is in view;
    // ignored out of range or when already selected. No signal.
    void Select(int32_t i);
    // 0 only repaints; 1 and 2 select one page up or down (kept to the rows).
    void Scroll(int32_t direction);
    int32_t CanPageUp() const { return m_list.top >= 1 ? 1 : 0; }
    int32_t CanPageDown() const;
    // Repaints when the flag is turned on.
    void SetAutoRedraw(int32_t flag);
    int32_t GetAutoRedraw() const { return m_autoRedraw; }

    int32_t GetTop() const { return m_list.top; }
    // Kept to the rows (0 for an empty list).
    void SetTop(int32_t top);
    int32_t GetSelected() const { return m_list.selected; }
    int32_t IsPressed() const { return m_pressed; }
    int32_t IsUpArrowPressed() const { return m_upPressed; }
    int32_t IsDownArrowPressed() const { return m_downPressed; }
    // The page step (rows per page, at least 1).
    int32_t PageStep() const { return uiListPageStep(rowsPerPage); }

    FontHandle font = -1;
    int32_t rowHeight = UI_LIST_ROW_HEIGHT;
    int32_t rowsPerPage = 0;  // set by the derived list; below 1 pages one row at a time
    // The scroll column, set by the derived list.
    int32_t columnWidth = 0;
    int32_t upArrowHeight = 0;
    int32_t downArrowHeight = 0;
    int32_t columnHeight = 0;

protected:
    // The height rows must fit in: the client height, or the window's own
    // height while it has never been visible (its client rectangle is empty).
    int32_t ViewHeight(int32_t clientHeight) const { return clientHeight > 0 ? clientHeight : m_h; }

    CListSelection m_list{UI_LIST_GROW_BY, 0};
    int32_t m_pressed = 0;
    int32_t m_autoRedraw = 1;
    int32_t m_upPressed = 0;
    int32_t m_downPressed = 0;

private:
    struct Zone;
    // Where a point lies: in the arrow band between left and right, and in
    // which of its zones.
    Zone ZoneAt(int32_t x, int32_t y, int32_t bandLeft, int32_t bandRight, int32_t cy) const;
    // Press the row under the pen: the pen-down and pen-enter step after
    // a valid row was found.
    void PressRow(int32_t row, int32_t x, int32_t y, int32_t click);
};
