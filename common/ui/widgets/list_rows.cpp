/*
 * Keeps a list's rows and works out its selection, top row and paging. CListSelection sits on
 * CListRows: Add, Move and Select change the row array, the indices and the rows' selected flags
 * together, and take the arithmetic from free functions that hold no state. Row pointers below
 * m_count are non-null and belong to the array until TakeAt or ReplaceAt hands them out. The two
 * drawing functions at the end only paint through the widget they are given.
 */
#include "common/ui/widgets/list_rows.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/platform/platform.h"

// A step below 1 becomes 1, since Append could never make room by growing by 0.
CListRows::CListRows(int32_t growBy) : m_growBy(growBy > 0 ? growBy : 1) { Allocate(); }

CListRows::~CListRows() {
    for (int32_t i = 0; i < m_count; ++i) delete m_rows[i];
    delete[] m_rows;
}

void CListRows::Allocate() {
    m_rows = new (std::nothrow) CListItem*[m_growBy]();
    // After a failure the capacity is 0, so the next Append finds the array full and tries to
    // allocate again.
    m_capacity = m_rows ? m_growBy : 0;
    if (!m_rows) platDebugPrint("list: no memory for %d rows\n", m_growBy);
}

int32_t CListRows::Append(CListItem* row) {
    if (!row) return 0;
    if (m_count >= m_capacity) {
        // Summed in 64 bits so the range test can see an overflow. With a step of 5, the sixth row
        // takes the capacity from 5 to 10.
        const int64_t capacity = int64_t{m_capacity} + m_growBy;
        if (capacity > INT32_MAX) return 0;
        CListItem** grown = new (std::nothrow) CListItem*[capacity]();
        if (!grown) {
            platDebugPrint("list: no memory for %lld rows\n", static_cast<long long>(capacity));
            return 0;
        }
        std::copy(m_rows, m_rows + m_count, grown);
        delete[] m_rows;
        m_rows = grown;
        m_capacity = static_cast<int32_t>(capacity);
    }
    m_rows[m_count++] = row;
    return 1;
}

CListItem* CListRows::TakeAt(int32_t i) {
    if (i < 0 || i >= m_count) return nullptr;
    CListItem* row = m_rows[i];
    std::copy(m_rows + i + 1, m_rows + m_count, m_rows + i);
    m_rows[--m_count] = nullptr;
    return row;
}

CListItem* CListRows::ReplaceAt(int32_t i, CListItem* row) {
    if (i < 0 || i >= m_count || !row) return nullptr;
    CListItem* old = m_rows[i];
    m_rows[i] = row;
    return old;
}

void CListRows::DeleteAll() {
    for (int32_t i = 0; i < m_count; ++i) delete m_rows[i];
    delete[] m_rows;
    m_rows = nullptr;
    m_count = 0;
    Allocate();
}

// A non-null row is taken over whatever the result, so the caller must not touch it after a 0.
int32_t CListSelection::Add(CListItem* row) {
    if (!row) return 0;
    const int32_t wasEmpty = rows.Count() == 0;
    if (!rows.Append(row)) {
        delete row;
        return 0;
    }
    row->SetSelected(wasEmpty);
    if (wasEmpty) top = selected = 0;
    return 1;
}

void CListSelection::Move(int32_t i) {
    // The old flag is cleared before the new one is set, so a Move to the same row leaves it
    // selected. At gives null for -1, which covers a list without a selection.
    if (CListItem* old = rows.At(selected)) old->SetSelected(0);
    selected = i;
    if (CListItem* row = rows.At(i)) row->SetSelected(1);
}

int32_t CListSelection::Select(int32_t i, int32_t rowHeight, int32_t viewY, int32_t viewHeight,
                               int32_t rowsPerPage) {
    if (i < 0 || i >= rows.Count() || i == selected) return 0;
    Move(i);
    top = uiListTopShowing(top, i, rowHeight, viewY, viewHeight, rowsPerPage);
    return 1;
}

int32_t CListSelection::ScrollTarget(int32_t direction, int32_t rowsPerPage, int32_t* target) const {
    *target = -1;
    const bool paging = direction == 1 || direction == 2;
    if (rows.Count() == 0) return paging || top != 0 || selected != 0 ? 0 : 1;
    if (paging) *target = uiListPageTarget(selected, direction, rowsPerPage, rows.Count());
    return 1;
}

int32_t CListSelection::RowUnder(int32_t y, int32_t viewY, int32_t rowHeight) const {
    int32_t row = -1;
    if (!uiListRowAt(top, y, viewY, rowHeight, &row)) return -1;
    return row >= 0 && row < rows.Count() ? row : -1;
}

int32_t CListSelection::SelectedUnder(int32_t y, int32_t viewY, int32_t rowHeight) const {
    return selected >= 0 && RowUnder(y, viewY, rowHeight) == selected ? 1 : 0;
}

int32_t uiListRowAt(int32_t top, int32_t y, int32_t viewY, int32_t rowHeight, int32_t* row) {
    // Division truncates, so a y 5 above viewY with rows 20 high gives -5 / 20 = 0, the top row.
    if (rowHeight < 1) return 0;
    *row = static_cast<int32_t>(int64_t{top} + (int64_t{y} - viewY) / rowHeight);
    return 1;
}

int32_t uiListTopShowing(int32_t top, int32_t i, int32_t rowHeight, int32_t viewY, int32_t viewHeight,
                         int32_t rowsPerPage) {
    if (rowHeight < 1) return top;
    const int32_t step = uiListPageStep(rowsPerPage);
    // With top 0, i 9, rows 20 high, 7 to a page and a view of 140 at 0, the row's bottom is at
    // 200; top becomes 7 and the bottom 60. The top <= i bound ends the walk when the view is
    // shorter than a row.
    auto rowTop = [&](int32_t t) { return int64_t{viewY} + (int64_t{i} - t) * rowHeight; };
    if (rowTop(top) < 0) {
        while (top > 0 && rowTop(top) < 0) top = std::max(top - step, 0);
    } else {
        while (top <= i && rowTop(top) + rowHeight > int64_t{viewY} + viewHeight) top += step;
    }
    return top;
}

int32_t uiListPageTarget(int32_t selected, int32_t direction, int32_t rowsPerPage, int32_t count) {
    const int64_t step = uiListPageStep(rowsPerPage);
    int64_t target = selected;
    if (direction == 1) target -= step;
    if (direction == 2) target += step;
    // From row 12 of 15 with 7 to a page, down gives 19, kept to 14; from row 3, up gives -4, kept
    // to 0.
    return static_cast<int32_t>(std::clamp<int64_t>(target, 0, std::max(count - 1, 0)));
}

void uiDrawListColumnFrame(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
    widget->SetColor(UI_LIST_BACKGROUND);
    widget->FillRect(x, y, w, h);
    widget->SetColor(UI_LIST_COLUMN_FILL);
    widget->FillRect(x + 1, y, w - 2, h);
    widget->SetColor(UI_LIST_COLUMN_EDGE);
    widget->DrawVLine(x + 1, y, y + h);
    widget->DrawVLine(x + w - 2, y, y + h);
}

void uiDrawListPageTexts(CWidget* widget, int32_t x, int32_t y, int32_t arrowWidth, int32_t h, int32_t page,
                         int32_t pages, FontHandle font) {
    char texts[3][16];
    std::snprintf(texts[0], sizeof texts[0], "%d", page);
    std::snprintf(texts[1], sizeof texts[1], "/");
    std::snprintf(texts[2], sizeof texts[2], "%d", pages);
    int32_t tw = 0, th = 0;
    widget->MeasureTextA(texts[0], static_cast<int32_t>(std::strlen(texts[0])), font, &tw, &th);
    // The first text's height serves all three lines: h 90 and th 14 give (90 - 42) / 2 = 24. The
    // loop passes null for the height, so th stays fixed.
    int32_t textY = y + (h - 3 * th) / 2;
    for (const char* text : texts) {
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        widget->MeasureTextA(text, length, font, &tw, nullptr);
        widget->DrawTextA(x + (arrowWidth - tw) / 2, textY, text, length, font);
        textY += th;
    }
}
