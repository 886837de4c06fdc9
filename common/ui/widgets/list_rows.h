#pragma once
// What the list widget and the box list share: the owning row array, the
// selection and paging arithmetic, and the scroll column's page texts.
// The two lists are separate widgets (the box list is not a list widget),
// but select, page and number their rows by the same rules.

#include <cstdint>

#include "common/ui/widgets/list_item.h"
#include "common/ui/widgets/widget.h"

// Colours of the lists.
constexpr Rgb565 UI_LIST_BACKGROUND = 0xFFFF;
constexpr Rgb565 UI_LIST_TEXT = 0x3186;
constexpr Rgb565 UI_LIST_TEXT_PRESSED = 0xFFFF;
constexpr Rgb565 UI_LIST_COLUMN_FILL = 0xF7BE;
constexpr Rgb565 UI_LIST_COLUMN_EDGE = 0xBDF7;

// An array of row pointers that owns the rows and grows by a fixed step.
class CListRows {
public:
    // Allocates the first growBy entries.
    explicit CListRows(int32_t growBy);
    ~CListRows();  // deletes every row
    CListRows(const CListRows&) = delete;
    CListRows& operator=(const CListRows&) = delete;

    // Appends the row, growing the array when it is full; 0 when there is
    // no memory (the row is not taken).
    int32_t Append(CListItem* row);
    // Takes row i out (the caller owns it now) and closes the gap; null
    // for an index out of range.
    CListItem* TakeAt(int32_t i);
    // Puts the row in place of row i and returns the row it replaces (the
    // caller owns that one now); null, and the row not taken, for an index
    // out of range.
    CListItem* ReplaceAt(int32_t i, CListItem* row);
    // Deletes every row and starts again with a fresh array of growBy entries.
    void DeleteAll();

    CListItem* At(int32_t i) const { return i >= 0 && i < m_count ? m_rows[i] : nullptr; }
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    void Allocate();

    CListItem** m_rows = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growBy;
};

// The rows with the top row and the selection, and the rules both lists
// keep them by. The lists repaint and raise signals around these.
class CListSelection {
public:
    CListSelection(int32_t growBy, int32_t firstTop) : rows(growBy), top(firstTop) {}

    // Appends the row; the first row of an empty list becomes the selection
    // and the top, every other row is marked not selected. A row that
    // cannot be kept for lack of memory is deleted; returns 0 then.
    int32_t Add(CListItem* row);
    // Moves the selection and the rows' flags to row i.
    void Move(int32_t i);
    // Selects row i and moves the top by whole pages until the row lies in
    // the view (viewY, viewHeight); 0 and nothing changes for an index out
    // of range or the selected one.
    int32_t Select(int32_t i, int32_t rowHeight, int32_t viewY, int32_t viewHeight, int32_t rowsPerPage);
    // What a page move does: 0 when the list is left alone (an empty list
    // asked to page, or whose top or selection is not 0); otherwise 1 with
    // *target the row a page up (1) or down (2) selects, -1 for none (0).
    int32_t ScrollTarget(int32_t direction, int32_t rowsPerPage, int32_t* target) const;
    // The row under a pen at y (the view starting at viewY), or -1 when
    // there is no row there.
    int32_t RowUnder(int32_t y, int32_t viewY, int32_t rowHeight) const;
    // 1 when the row under y is the selected row.
    int32_t SelectedUnder(int32_t y, int32_t viewY, int32_t rowHeight) const;
    int32_t Count() const { return rows.Count(); }

    CListRows rows;
    int32_t top;
    int32_t selected = -1;
};

// The page step: rows per page, taken as 1 when an owner gives fewer, so
// paging always moves and page numbers never divide by 0.
inline int32_t uiListPageStep(int32_t rowsPerPage) { return rowsPerPage > 0 ? rowsPerPage : 1; }

// The row under a point at y in a list whose client rectangle starts at
// viewY: top + (y - viewY) / row height, truncated toward zero. *row is
// left alone and 0 returned when the row height gives no rows.
int32_t uiListRowAt(int32_t top, int32_t y, int32_t viewY, int32_t rowHeight, int32_t* row);

// The top row that shows row i, moved from top by whole pages: up while the
// row lies above the view, else down while its bottom lies below the view
// (viewY, viewHeight). Both walks end: up at row 0, down once the top has
// passed the row; a row height below 1 moves nothing.
int32_t uiListTopShowing(int32_t top, int32_t i, int32_t rowHeight, int32_t viewY, int32_t viewHeight,
                         int32_t rowsPerPage);

// The row a page move selects: 1 one page up, 2 one page down, kept to
// 0..count - 1.
int32_t uiListPageTarget(int32_t selected, int32_t direction, int32_t rowsPerPage, int32_t count);

// The number of pages and the page the top row is on (both from 1; an
// empty list has 1 page and 0 pages).
inline int32_t uiListPageCount(int32_t count, int32_t rowsPerPage) {
    const int32_t step = uiListPageStep(rowsPerPage);
    return static_cast<int32_t>((int64_t{count} + step - 1) / step);
}
inline int32_t uiListPageOf(int32_t top, int32_t rowsPerPage) { return top / uiListPageStep(rowsPerPage) + 1; }

// The scroll column's frame: white, a lighter inner band and two edge lines.
void uiDrawListColumnFrame(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h);
// The page texts "n", "/", "m" stacked one text height apart around the
// middle of the column height h, each centred on arrowWidth, in the
// current colour.
void uiDrawListPageTexts(CWidget* widget, int32_t x, int32_t y, int32_t arrowWidth, int32_t h, int32_t page,
                         int32_t pages, FontHandle font);
