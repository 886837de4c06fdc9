/*
 * Turns pen and key events into row selection, paging and signals for a scrolling list with an
 * arrow column at its right. A press sets m_pressed or one of the arrow flags, moves and leaves
 * adjust them, and the release reads and clears them to decide which signal to raise. Rows, top
 * and selection live in m_list; this class adds the repaints, sounds, signals and the OnPress
 * hooks around it. Select itself raises no signal, so the handlers emit the selection change where
 * they want one.
 */
#include "common/ui/widgets/list_widget.h"

#include <algorithm>

#include "common/platform/platform.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/ui_program_hooks.h"

namespace {
constexpr char kSelChanged[] = "item_selchanged";
constexpr char kSelected[] = "item_selected";
constexpr char kSubSelected[] = "subitem_selected";
constexpr char kAreaPressed[] = "list_area_pressed";
constexpr char kUpClicked[] = "scrollbar_up_clicked";
constexpr char kDownClicked[] = "scrollbar_dn_clicked";
constexpr char kEscClicked[] = "esc_clicked";
constexpr char kPageUpClicked[] = "btn_pageup_clicked";
constexpr char kPageDownClicked[] = "btn_pagedn_clicked";

// Every range here excludes both ends.
bool between(int32_t low, int32_t value, int32_t high) { return low < value && value < high; }
}  // namespace

// Where the pen is in the arrow column; up and down are both false whenever inBand is.
struct CListWidget::Zone {
    bool inBand;
    bool up;
    bool down;
};

CListWidget::CListWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
}

CListWidget::~CListWidget() {
    if (font >= 0) CloseFont(font);
}

void CListWidget::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

void CListWidget::PlayClick() { uiPlayProgramKeyClick(); }

int32_t CListWidget::OnItemPressed(int32_t, int32_t) { return 0; }
// With this default a release on the selected row raises kSelected; a non-zero result makes it
// kSubSelected instead.
int32_t CListWidget::HitSubItem(int32_t, int32_t) { return 0; }
void CListWidget::OnPressMoved() {}
void CListWidget::OnPressStateChanged() {}

// ---- Rows -------------------------------------------------------------------------------

int32_t CListWidget::AddItem(CListItem* row) {
    // The row is handed over even when it cannot be kept, and the count returned is then
    // unchanged.
    if (m_list.Add(row) && m_autoRedraw) Invalidate();
    return GetCount();
}

int32_t CListWidget::RemoveAt(int32_t i) {
    // Fetched before TakeAt, which shifts the rows behind i and would make the index name another
    // row.
    CListItem* previous = m_list.rows.At(m_list.selected);
    CListItem* removed = m_list.rows.TakeAt(i);
    if (!removed) return -1;
    removed->SetSelected(0);
    // A row other than the selected one may go: the flag follows the
    // selection index, so the row that held it gives it up.
    if (previous) previous->SetSelected(0);
    const int32_t count = GetCount();
    // Keeps the top on a row: with 7 to a page and top 7, going from 8 rows to 7 moves the top to
    // 0.
    if (count == m_list.top) m_list.top = std::max(m_list.top - PageStep(), 0);
    // The selection goes back by one whichever row went, so it can equal the new count only when
    // the list has become empty. Top and selection are then both 0, which makes Scroll(0) repaint.
    m_list.selected = std::max(m_list.selected - 1, 0);
    if (m_list.selected == count) {
        m_list.selected = std::max(m_list.selected - 1, 0);
        Scroll(0);
        EmitSignal(kSelChanged, 0);
        OnPressStateChanged();
    }
    if (CListItem* selected = m_list.rows.At(m_list.selected)) selected->SetSelected(1);
    if (m_autoRedraw) Invalidate();
    return i;
}

// Does not repaint or signal. With top and selection at -1 instead of 0, Scroll on the empty list
// does nothing either.
void CListWidget::Clear() {
    m_list.rows.DeleteAll();
    m_list.top = -1;
    m_list.selected = -1;
}

void CListWidget::Select(int32_t i) {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    if (!m_list.Select(i, rowHeight, cy, ViewHeight(ch), rowsPerPage)) return;
    Invalidate();
    OnPressStateChanged();
}

// Direction 0 is a plain repaint: the target stays -1 and Select ignores it. The repaint also
// comes when paging ends on the row already selected.
void CListWidget::Scroll(int32_t direction) {
    int32_t target = -1;
    if (!m_list.ScrollTarget(direction, rowsPerPage, &target)) return;
    Select(target);
    Invalidate();
}

// With 15 rows and 7 to a page, top 7 can page down (14 < 15) and top 14 cannot (21).
int32_t CListWidget::CanPageDown() const { return int64_t{m_list.top} + PageStep() < GetCount() ? 1 : 0; }

void CListWidget::SetAutoRedraw(int32_t flag) {
    m_autoRedraw = flag;
    if (flag) Invalidate();
}

void CListWidget::SetTop(int32_t top) { m_list.top = std::clamp(top, 0, std::max(GetCount() - 1, 0)); }

// ---- Pen ----------------------------------------------------------------------------------

CListWidget::Zone CListWidget::ZoneAt(int32_t x, int32_t y, int32_t bandLeft, int32_t bandRight, int32_t cy) const {
    Zone zone{between(bandLeft, x, bandRight), false, false};
    if (!zone.inBand) return zone;
    // Both ends are excluded: cy 10 and an arrow height of 40 accept y from 11 to 49.
    zone.up = between(cy, y, cy + upArrowHeight);
    zone.down = between(cy + columnHeight - downArrowHeight, y, cy + columnHeight);
    return zone;
}

// Uses Move rather than Select, so the top stays put and the rows do not shift under the pen. The
// selection is settled before OnItemPressed and the signal run.
void CListWidget::PressRow(int32_t row, int32_t x, int32_t y, int32_t click) {
    if (row != m_list.selected) {
        m_list.Move(row);
        Scroll(0);
        EmitSignal(kSelChanged, 0);
    }
    SetFocus();
    m_pressed = 1;
    if (click) PlayClick();
    OnItemPressed(x, y);
    Invalidate();
    OnPressStateChanged();
}

void CListWidget::OnPenDown(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    const Zone zone = ZoneAt(x, y, right - UI_LIST_ARROW_MARGIN - columnWidth, right - UI_LIST_ARROW_MARGIN, cy);
    if (zone.inBand) {
        // The arrow counts as pressed even when there is no page to go to; only the click sound
        // depends on that.
        if (zone.up) {
            m_upPressed = 1;
            if (CanPageUp()) PlayClick();
        }
        if (zone.down) {
            m_downPressed = 1;
            if (CanPageDown()) PlayClick();
        }
        if (zone.up || zone.down) Invalidate();
        return;
    }
    if (x > right - UI_LIST_ARROW_MARGIN) return;
    const int32_t dy = y - cy;
    // RowUnder truncates toward zero and would give the top row for a pen just above the view, so
    // such a dy is turned away first.
    const int32_t row = dy <= 0 || dy >= cy + ch ? -1 : m_list.RowUnder(y, cy, rowHeight);
    if (row < 0) {
        SetFocus();
        return;
    }
    PressRow(row, x, y, 1);
}

void CListWidget::OnPenMove(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    const Zone zone = ZoneAt(x, y, right - UI_LIST_ARROW_MARGIN - columnWidth, right - UI_LIST_ARROW_MARGIN, cy);
    if (zone.inBand) {
        // Only a press that began on an arrow is followed. Sliding to the other arrow switches the
        // flags; between the arrows both drop to 0, and later moves in the column are then ignored
        // here.
        if (!m_upPressed && !m_downPressed) return;
        m_upPressed = m_downPressed = 0;
        if (zone.up) {
            m_upPressed = 1;
            Invalidate();
        } else if (zone.down) {
            m_downPressed = 1;
            Invalidate();
        }
        return;
    }
    if (x > right - UI_LIST_ARROW_MARGIN || !m_pressed) return;
    const int32_t row = m_list.RowUnder(y, cy, rowHeight);
    if (row < 0) {
        SetFocus();
        return;
    }
    if (row != m_list.selected) {
        // Called before Move, while the old row is still the selected one. Dragging raises no
        // kSelChanged, unlike PressRow.
        OnPressMoved();
        m_list.Move(row);
    }
    OnItemPressed(x, y);
    Invalidate();
    OnPressStateChanged();
}

void CListWidget::OnPenEnter(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    const Zone zone = ZoneAt(x, y, right - columnWidth, right, cy);
    if (zone.inBand) {
        if (zone.up) {
            m_upPressed = 1;
            Invalidate();
        }
        if (zone.down) {
            m_downPressed = 1;
            Invalidate();
        }
        return;
    }
    const int32_t row = m_list.RowUnder(y, cy, rowHeight);
    if (row < 0) {
        SetFocus();
        return;
    }
    PressRow(row, x, y, 0);
}

// Drops the press but keeps the selection, so a release that follows raises only kAreaPressed.
void CListWidget::OnPenLeave(const UiEvent&) {
    m_pressed = 0;
    m_upPressed = m_downPressed = 0;
    OnPressMoved();
    Invalidate();
    OnPressStateChanged();
}

void CListWidget::OnPenUp(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    EmitSignal(kAreaPressed, 0);
    if (m_upPressed || m_downPressed) {
        // Remembered because the flags are cleared before Scroll. The signal comes after it, so
        // the receiver finds the new page in place.
        const int32_t up = m_upPressed;
        m_upPressed = m_downPressed = 0;
        Invalidate();
        Scroll(up ? 1 : 2);
        EmitSignal(up ? kUpClicked : kDownClicked, 0);
        return;
    }
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    // Taken before m_pressed is cleared; the release counts only over the selected row.
    const int32_t click = m_pressed && m_list.SelectedUnder(y, cy, rowHeight);
    m_pressed = 0;
    Invalidate();
    OnPressStateChanged();
    if (click) EmitSignal(HitSubItem(x, y) ? kSubSelected : kSelected, 0);
}

// ---- Keys ---------------------------------------------------------------------------------

void CListWidget::OnKeyDown(const UiEvent& event) {
    const int32_t key = event.p2;
    const int32_t count = GetCount();
    if (count == 0) {
        // On an empty list only the back key arms a press, which lets OnKeyUp raise kEscClicked.
        if (key == UI_KEY_BACK) {
            m_pressed = 1;
            OnPressStateChanged();
        }
        return;
    }
    const int32_t selected = m_list.selected;
    // At either end the key is dropped before m_pressed is set, so nothing is signalled.
    if ((key == UI_KEY_NEXT_ALT && selected == count - 1) || (key == UI_KEY_PREV && selected == 0)) return;
    if (key == UI_KEY_PREV && m_list.selected > 0) {
        if (m_list.selected == m_list.top) --m_list.top;
        m_list.Move(m_list.selected - 1);
    } else if (key == UI_KEY_NEXT_ALT && m_list.selected < count - 1) {
        int32_t cx = 0, cy = 0, cw = 0, ch = 0;
        GetClientRect(&cx, &cy, &cw, &ch);
        // The + 2 gives the bottom of the next row. With rows 20 high, ch 140 and top 0, selection
        // 5 gives 140 and fits; selection 6 gives 160 and moves the top by one row, not a page.
        if (int64_t{cy} + (int64_t{m_list.selected} - m_list.top + 2) * rowHeight > int64_t{cy} + ch) ++m_list.top;
        m_list.Move(m_list.selected + 1);
    }
    switch (key) {
        case UI_KEY_SELECT:
        case UI_KEY_PREV:
        case UI_KEY_NEXT:
        case UI_KEY_NEXT_ALT:
        case UI_KEY_PREV_ALT:
        case UI_KEY_PAGE_UP:
        case UI_KEY_PAGE_DOWN:
            // The keys that moved nothing above also raise the signal here.
            Scroll(0);
            EmitSignal(kSelChanged, 0);
            break;
        default: break;
    }
    m_pressed = 1;
    Invalidate();
    OnPressStateChanged();
}

void CListWidget::OnKeyUp(const UiEvent& event) {
    const int32_t key = event.p2;
    Invalidate();
    if (GetCount() > 0) {
        // Without a key press seen before, a release only repaints. The page keys do not scroll
        // here; they sound and signal, and the move is left to the receiver.
        if (m_pressed) {
            switch (key) {
                case UI_KEY_SELECT:
                    PlayClick();
                    EmitSignal(kSelected, 0);
                    break;
                case UI_KEY_BACK:
                    PlayClick();
                    EmitSignal(kEscClicked, 0);
                    break;
                case UI_KEY_PAGE_UP:
                    if (CanPageUp()) PlayClick();
                    EmitSignal(kPageUpClicked, 0);
                    break;
                case UI_KEY_PAGE_DOWN:
                    if (CanPageDown()) PlayClick();
                    EmitSignal(kPageDownClicked, 0);
                    break;
                default: break;
            }
        }
    } else if (key == UI_KEY_BACK && m_pressed == 1) {
        PlayClick();
        EmitSignal(kEscClicked, 0);
    }
    // Cleared after the signals, so a receiver still sees the press, unlike in OnPenUp.
    m_pressed = 0;
    OnPressStateChanged();
}
