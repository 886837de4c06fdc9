/*
 * Runs scrolling lists of text rows worked by pen and keys. A pen press is tried first against the
 * paging zones that each kind of list defines in ZoneAt, and only then against the rows. The press
 * is remembered in m_pressed, m_upPressed or m_downPressed until the release, which pages or
 * reports the chosen row by a signal. Rows, top row and selection live in m_list; painting and
 * hit-testing both work from its top row, so changes to it must keep top and selection in step.
 */
#include "golf/app/widgets/golf_lists.h"

#include <algorithm>

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/widget_text.h"
#include "golf/app/golf_globals.h"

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

constexpr Rgb565 kRowText = 0xFFFF;
constexpr char kNumberFont[] = "VERA_SANS_B";
constexpr int32_t kNumberFontSize = 18;
// Icon-list rows: the row, its highlight and its text start this far in.
constexpr int32_t kIconRowInset = 10;
constexpr int32_t kIconHighlightInset = 5;
constexpr int32_t kIconTextInset = 14;
// Menu-list rows: text inset, and the gaps before the second and third columns.
constexpr int32_t kMenuRowInset = 14;
constexpr int32_t kColumn1Gap = 100;
constexpr int32_t kColumn2Gap = 10;

// Both ends excluded.
bool between(int32_t low, int32_t value, int32_t high) { return low < value && value < high; }

}  // namespace

// ---- Rows -----------------------------------------------------------------------------------

CGolfListItem::CGolfListItem(const char* text) {
    char16_t buffer[UI_TEXT_BUFFER_UNITS];
    const int32_t length = uiUtf8ToText(text, buffer);
    SetText(buffer, length);
}

CGolfListBItem::CGolfListBItem(const char* text) { SetTextA(0, text); }

CGolfListBItem::~CGolfListBItem() {
    for (char16_t* column : m_columns) delete[] column;
}

void CGolfListBItem::SetText(int32_t column, const char16_t* text, int32_t length) {
    if (column == 0) {
        CListItem::SetText(text, length);
    } else if (column > 0 && column < GOLF_LISTB_COLUMNS) {
        // Column 0 is the base row's own text, so m_columns starts with column 1 at index 0.
        uiReplaceText(&m_columns[column - 1], &m_columnLengths[column - 1], text, length);
    }
}

void CGolfListBItem::SetTextA(int32_t column, const char* text) {
    char16_t buffer[UI_TEXT_BUFFER_UNITS];
    const int32_t length = uiUtf8ToText(text, buffer);
    SetText(column, buffer, length);
}

const char16_t* CGolfListBItem::GetText(int32_t column) const {
    if (column == 0) return CListItem::GetText();
    return column > 0 && column < GOLF_LISTB_COLUMNS ? m_columns[column - 1] : nullptr;
}

int32_t CGolfListBItem::GetLength(int32_t column) const {
    if (column == 0) return CListItem::GetLength();
    return column > 0 && column < GOLF_LISTB_COLUMNS ? m_columnLengths[column - 1] : 0;
}

// ---- Shared list ------------------------------------------------------------------------------

CGolfListBase::CGolfListBase(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
}

CGolfListBase::~CGolfListBase() {
    if (font >= 0) CloseFont(font);
}

void CGolfListBase::Paint(const UiEvent&) {
    if (!theInputEnabled) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

void CGolfListBase::PlayClick() { golfKeyClickIfEnabled(); }
int32_t CGolfListBase::OnItemPressed(int32_t, int32_t) { return 0; }
// The 0 makes OnPenUp report item_selected; a list with touchable parts inside its rows returns
// non-zero to get subitem_selected instead.
int32_t CGolfListBase::HitSubItem(int32_t, int32_t) { return 0; }
void CGolfListBase::OnPressMoved(int32_t, int32_t) {}
void CGolfListBase::OnPressStateChanged() {}

int32_t CGolfListBase::AddItem(CListItem* row) {
    if (m_list.Add(row) && autoRedraw) Invalidate();
    // The count comes back whether or not the row was added, so it is not the new row's index.
    return GetCount();
}

void CGolfListBase::Clear() {
    m_list.rows.DeleteAll();
    // Both indices would point at deleted rows. With top at -1, VisibleRows gives 0 and no row is
    // drawn until a top row is set again. Nothing is invalidated here.
    m_list.top = -1;
    m_list.selected = -1;
    m_scrollPercent = 0;
}

void CGolfListBase::Select(int32_t i) {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    // A list that has never been shown has no client area yet; its own
    // height is what it will show.
    if (ch <= 0) ch = GetHeight();
    if (!m_list.Select(i, rowHeight, cy, ch, rowsPerPage)) return;
    // A page taller than the list would walk the top past the last row.
    m_list.top = std::min(m_list.top, i);
    Invalidate();
    OnPressStateChanged();
}

void CGolfListBase::Scroll(int32_t direction) {
    const int32_t count = GetCount();
    if (count <= 0) return;
    // Direction 1 pages up and 2 pages down; 0, as PressRow and OnKeyDown pass it, leaves the
    // selection alone and only brings the percentage up to date.
    if (direction == 1 || direction == 2)
        Select(uiListPageTarget(m_list.selected, direction, rowsPerPage, count));
    const int32_t selected = m_list.selected;
    // Selecting row 4 of 20 gives 5 * 100 / 20 = 25. The first row would give 5, so it is set to 0
    // while it is also the top one. The 64-bit product cannot overflow.
    SetScrollPercent(selected == 0 && m_list.top == 0 ? 0
                                                      : static_cast<int32_t>((int64_t{selected} + 1) * 100 / count));
}

void CGolfListBase::SetScrollPercent(int32_t percent) {
    m_scrollPercent = std::clamp(percent, 0, 100);
    Invalidate();
}

void CGolfListBase::SetAutoRedraw(int32_t on) {
    autoRedraw = on;
    if (on) Invalidate();
}

int32_t CGolfListBase::RowsTop() const {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    return cy;
}

int32_t CGolfListBase::RowAt(int32_t y) const {
    const int32_t top = RowsTop();
    if (y < top) return -1;
    return m_list.RowUnder(y, top, rowHeight);
}

int32_t CGolfListBase::VisibleRows(int32_t h) const {
    if (rowHeight < 1 || m_list.top < 0) return 0;
    const int32_t fit = h / rowHeight;
    // Only whole rows count: a height of 130 with rows of 30 fits 4, but with 3 rows left from the
    // top on the result is 3. The outer limit of 0 covers a top beyond the last row.
    return std::max(0, std::min({fit, rowsPerPage, GetCount() - m_list.top}));
}

void CGolfListBase::PressRow(int32_t row, int32_t x, int32_t y, bool click) {
    // Pressing the row already selected sends no item_selchanged. For another row the selection
    // has moved by the time the signal goes out, so a handler can read the new one.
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

bool CGolfListBase::PressZone(int32_t x, int32_t y, bool click) {
    const Zone zone = ZoneAt(x, y);
    if (zone == kNoZone) return false;
    if (zone == kUpZone) {
        m_upPressed = 1;
        // The click is heard only if there is a page to go to, but the zone counts as pressed
        // regardless, and its signal still follows on release.
        if (click && CanPageUp()) PlayClick();
    } else if (zone == kDownZone) {
        m_downPressed = 1;
        if (click && CanPageDown()) PlayClick();
    }
    if (zone != kBetweenZones) Invalidate();
    // A press between the zones is used up as well, so it never reaches a row lying beneath.
    return true;
}

void CGolfListBase::OnPenDown(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    if (PressZone(x, y, ZonesClick())) return;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    if (x < cx || x >= cx + cw) return;
    const int32_t row = RowAt(y);
    if (row >= 0) PressRow(row, x, y, true);
}

void CGolfListBase::OnPenMove(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    const Zone zone = ZoneAt(x, y);
    if (zone != kNoZone) {
        // Only a press that began on a zone is followed here; a pen sliding in from a row changes
        // nothing. Crossing from one zone to the other takes the press along, and the space
        // between them drops it.
        if (!m_upPressed && !m_downPressed) return;
        // Leaving a zone and coming back keeps it pressed.
        m_upPressed = zone == kUpZone ? 1 : 0;
        m_downPressed = zone == kDownZone ? 1 : 0;
        Invalidate();
        return;
    }
    if (!m_pressed) return;
    const int32_t row = RowAt(y);
    const int32_t top = m_list.top;
    // A drag stays on the page shown: with top 10 and 5 rows per page it reaches rows 10 to 14 and
    // never scrolls. The sum is 64-bit so that it cannot overflow.
    if (row < 0 || row < top || row >= int64_t{top} + std::max(rowsPerPage, 1)) return;
    // The selection follows the pen without item_selchanged; the row finally chosen is reported on
    // release.
    if (row != m_list.selected) m_list.Move(row);
    OnPressMoved(x, y);
    Invalidate();
}

void CGolfListBase::OnPenLeave(const UiEvent&) {
    // With all three flags cleared, a later pen up sends list_area_pressed and nothing more.
    m_pressed = 0;
    m_upPressed = 0;
    m_downPressed = 0;
    OnPressMoved(0, 0);
    Invalidate();
    OnPressStateChanged();
}

void CGolfListBase::OnPenUp(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    EmitSignal(kAreaPressed, 0);
    if (m_upPressed || m_downPressed) {
        // Kept in a local because the flags are cleared before paging and signalling, so a handler
        // already finds the zone released.
        const int32_t up = m_upPressed;
        m_upPressed = m_downPressed = 0;
        Invalidate();
        Scroll(up ? 1 : 2);
        EmitSignal(up ? kUpClicked : kDownClicked, 0);
        return;
    }
    // The release must be on the row still selected; a pen lifted above the rows gives -1 and
    // chooses nothing. This has to be worked out before m_pressed is cleared.
    const int32_t counts = m_pressed && m_list.selected >= 0 && RowAt(y) == m_list.selected;
    m_pressed = 0;
    Invalidate();
    OnPressStateChanged();
    if (counts) EmitSignal(HitSubItem(x, y) ? kSubSelected : kSelected, 0);
}

// ---- Icon lists -----------------------------------------------------------------------------------

CGolfListA::CGolfListA(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CGolfListBase(parent, x, y, w, h, enabled) {
    numberFont = OpenFont(kNumberFont);
    SetFontSize(numberFont, kNumberFontSize, kNumberFontSize);
}

CGolfListA::~CGolfListA() {
    if (numberFont >= 0) CloseFont(numberFont);
}

CGolfListBase::Zone CGolfListA::ZoneAt(int32_t x, int32_t y) const {
    // The strip alone decides the vertical range: with y 200 and height 40, touches at 201 to 239
    // count. The two zones contribute only their x and width.
    if (!between(strip.y, y, strip.y + strip.h)) return kNoZone;
    if (between(upZone.x, x, upZone.x + upZone.w)) return kUpZone;
    if (between(downZone.x, x, downZone.x + downZone.w)) return kDownZone;
    return kBetweenZones;
}

CGolfIconList::CGolfIconList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rows,
                             int32_t enabled)
    : CGolfListA(parent, x, y, w, h, enabled) {
    rowsPerPage = rows;
}

void CGolfIconList::SetLayout(int32_t stripX, int32_t stripY, int32_t stripW, int32_t stripH, int32_t upX,
                              int32_t upY, int32_t upW, int32_t upH, int32_t downX, int32_t downY, int32_t downW,
                              int32_t downH, int32_t background) {
    strip = {stripX, stripY, stripW, stripH};
    upZone = {upX, upY, upW, upH};
    downZone = {downX, downY, downW, downH};
    backgroundPicture = background;
}

void CGolfIconList::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (backgroundPicture >= 0) DrawImage(0, 0, theMenu565Images, backgroundPicture);
    const int32_t rows = VisibleRows(h);
    for (int32_t k = 0; k < rows; ++k) {
        // VisibleRows has limited k so that top + k stays below the row count.
        const CListItem* row = m_list.rows.At(m_list.top + k);
        const int32_t rowY = y + k * rowHeight;
        // The highlight shows only while the press lasts; after the release the selected row looks
        // like the others. It is drawn before the length test, so an empty row gets it too.
        if (row->IsSelected() && m_pressed)
            DrawImageBlended(x + kIconHighlightInset, rowY, theMenu4444Images, GOLF_PIC_ROW_HIGHLIGHT);
        const int32_t length = std::min(row->GetLength(), GOLF_ICON_ROW_CHARS);
        if (length <= 0) continue;
        int32_t tw = 0, th = 0;
        MeasureText(row->GetText(), length, font, &tw, &th);
        SetColor(kRowText);
        DrawTextClipped(x + kIconTextInset, rowY + (rowHeight - th) / 2, w - kIconRowInset, rowHeight,
                        row->GetText(), length, font);
    }
}

// ---- Menu lists -----------------------------------------------------------------------------------

CGolfListB::CGolfListB(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CGolfListBase(parent, x, y, w, h, enabled) {}

CGolfListBase::Zone CGolfListB::ZoneAt(int32_t x, int32_t y) const {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    // The zones share a column at the right edge: with a width of 320, a column of 40 and a margin
    // of 5, x from 276 to 319 belongs to it.
    if (!between(cw - columnWidth - rightMargin, x, cw)) return kNoZone;
    const int32_t dy = y - cy;
    if (between(topMargin, dy, upZoneBottom)) return kUpZone;
    // With a list height of 200, a zone height of 50 and a top margin of 4, dy from 155 to 199 is
    // the down zone.
    if (between(listHeight - downZoneHeight + topMargin, dy, listHeight)) return kDownZone;
    return kBetweenZones;
}

int32_t CGolfListB::RowsTop() const { return CGolfListBase::RowsTop() + topMargin; }

void CGolfListB::OnPenEnter(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    // A pen that slides into the list presses just as a pen down does, but without the click
    // sound.
    if (PressZone(x, y, false)) return;
    const int32_t row = RowAt(y);
    if (row >= 0) PressRow(row, x, y, false);
}

int32_t CGolfListB::SetItem(int32_t index, CListItem* row) {
    if (!row) return -1;
    if (index < 0 || index >= GetCount()) {
        delete row;  // the list takes every row it is given
        return -1;
    }
    // ReplaceAt hands back the old row, which is freed here; pointers to it are dead afterwards.
    delete m_list.rows.ReplaceAt(index, row);
    // Draw looks at the row's own flag, not at m_list.selected, so a row put in the selected place
    // must take the flag over.
    row->SetSelected(index == m_list.selected ? 1 : 0);
    if (autoRedraw) Invalidate();
    return index;
}

void CGolfListB::OnKeyDown(const UiEvent& event) {
    const int32_t key = event.p2;
    const int32_t count = GetCount();
    if (count <= 0) return;
    const int32_t selected = m_list.selected;
    // The selection does not wrap round. At either end the key is dropped before any signal or
    // press is recorded.
    if ((key == UI_KEY_NEXT_ALT && selected >= count - 1) || (key == UI_KEY_PREV && selected <= 0)) return;
    if (key == UI_KEY_PREV) {
        if (selected == m_list.top) m_list.top = std::max(m_list.top - 1, 0);
        m_list.Move(selected - 1);
    } else if (key == UI_KEY_NEXT_ALT) {
        // The top moves on only when the new row would fall off the page: with top 3 and 5 rows
        // per page, going from row 7 to 8 makes the top 4.
        if (selected + 1 >= int64_t{m_list.top} + std::max(rowsPerPage, 1)) ++m_list.top;
        m_list.Move(selected + 1);
    }
    switch (key) {
        case UI_KEY_SELECT:
        case UI_KEY_PREV:
        case UI_KEY_NEXT:
        case UI_KEY_NEXT_ALT:
        case UI_KEY_PREV_ALT:
        case UI_KEY_PAGE_UP:
        case UI_KEY_PAGE_DOWN:
            Scroll(0);
            EmitSignal(kSelChanged, 0);
            // OnKeyUp sends its signals only while this is set, so a key released without such a
            // press before it reports nothing.
            m_pressed = 1;
            break;
        default: break;
    }
}

void CGolfListB::OnKeyUp(const UiEvent& event) {
    Invalidate();
    const int32_t key = event.p2;
    if (m_pressed) {
        const bool rows = GetCount() > 0;
        if (key == UI_KEY_BACK) EmitSignal(kEscClicked, 0);
        if (rows && key == UI_KEY_SELECT) EmitSignal(kSelected, 0);
        // The page keys only send signals; neither key handler turns the page, which is left to
        // whoever receives them.
        if (rows && key == UI_KEY_PAGE_UP) EmitSignal(kPageUpClicked, 0);
        if (rows && key == UI_KEY_PAGE_DOWN) EmitSignal(kPageDownClicked, 0);
    }
    m_pressed = 0;
}

CGolfMenuList::CGolfMenuList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rows,
                             int32_t underlineMode, int32_t enabled)
    : CGolfListB(parent, x, y, w, h, enabled), underline(underlineMode) {
    rowsPerPage = rows;
}

void CGolfMenuList::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    // An empty list leaves its window untouched, without even the background.
    if (GetCount() < 1) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_MENU_LIST_BACKGROUND);
    const int32_t rowX = x + kMenuRowInset;
    const int32_t rowW = w - columnWidth;
    const int32_t rows = VisibleRows(h);
    SetColor(kRowText);
    for (int32_t k = 0; k < rows; ++k) {
        // The cast is unchecked, so every row put into a menu list must be a CGolfListBItem.
        const auto* row = static_cast<const CGolfListBItem*>(m_list.rows.At(m_list.top + k));
        const int32_t rowY = y + k * rowHeight;
        if (row->IsSelected() && m_pressed)
            DrawImageBlended(rowX / 2 - 2, rowY, theMenu4444Images, GOLF_PIC_ROW_HIGHLIGHT);
        SetColor(kRowText);
        int32_t w0 = 0, th = 0;
        // Measured even when the text is empty, since the width places the second column and the
        // height centres the whole row.
        MeasureText(row->GetText(0), row->GetLength(0), font, &w0, &th);
        const int32_t textY = rowY + (rowHeight - th) / 2;
        if (row->GetLength(0) > 0)
            DrawTextClipped(rowX, textY, rowW - kMenuRowInset, th, row->GetText(0), row->GetLength(0), font);
        if (row->GetLength(1) > 0) {
            // Columns follow the text before them and so do not line up between rows. With x 0, a
            // first text 60 wide puts the second column at 14 + 60 + 100 = 174; if that is 30
            // wide, the third starts at 214. A third text is skipped when the second is empty.
            const int32_t x1 = rowX + w0 + kColumn1Gap;
            int32_t w1 = 0;
            MeasureText(row->GetText(1), row->GetLength(1), font, &w1, nullptr);
            DrawText(x1, textY, row->GetText(1), row->GetLength(1), font);
            if (row->GetLength(2) > 0)
                DrawText(x1 + w1 + kColumn2Gap, textY, row->GetText(2), row->GetLength(2), font);
        } else if (underline == 1 && row->IsSelected()) {
            // Underlining is for rows without a second column and spans just the first text.
            DrawHLine(rowX, rowX + w0, textY + th - 1);
        }
    }
}
