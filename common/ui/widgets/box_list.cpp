/*
 * Turns pen events into a selection, pressed and hit flags and signals, and paints rows and scroll
 * bar from that same state. The pen handlers first decide by x whether the pen is on the bar or on
 * the rows; arrows act through PageScroll, rows through the selection in m_list. The sub-item
 * tests measure from the selected row, so the selection has to be moved before they run. Pen down,
 * enter and move only set flags, and the signals go out on pen up.
 */
#include "common/ui/widgets/box_list.h"

#include <algorithm>
#include <cstdio>

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/ui_program_hooks.h"

namespace {
constexpr char kBoxSelected[] = "boxitem_selected";
constexpr char kSubSelected[] = "subitem_selected";
constexpr char kSub1Selected[] = "subitem1_selected";
constexpr char kUpClicked[] = "scrollbar_boxup_clicked";
constexpr char kDownClicked[] = "scrollbar_boxdn_clicked";
constexpr Rgb565 kCaptionLine = 0xBDF7;
constexpr Rgb565 kValueHit = 0xFFFF;
constexpr Rgb565 kValue = 0x3186;
constexpr Rgb565 kValueDisabled = 0xCE79;
constexpr int32_t kValueHitOffset = 3;  // the value box's frame pictures while hit

// Both ends are excluded: with low 0 and high 30, only 1 to 29 pass.
bool between(int32_t low, int32_t value, int32_t high) { return low < value && value < high; }

// Draws the picture at x + j, y for j = start, start + step, ... while
// j < limit and returns the j after the last one. A picture without width
// would never get there: the walk then ends at the limit at once.
int32_t drawRepeated(CWidget* widget, ImageSetHandle set, int32_t image, int32_t x, int32_t y, int32_t start,
                     int32_t limit, int32_t step) {
    // Taking the larger value keeps the result from falling before start when the limit is already
    // behind it.
    if (step < 1) return std::max(start, limit);
    int32_t j = start;
    // The last picture may reach past the limit: from 0 to 18 in steps of 5 it draws at 0, 5, 10
    // and 15 and returns 20.
    for (; j < limit; j += step) widget->DrawImage(x + j, y, set, image);
    return j;
}

int32_t imageWidth(CWidget* widget, ImageSetHandle set, int32_t image) {
    int32_t w = 0, h = 0;
    widget->GetImageSize(set, image, &w, &h);
    return w;
}
}  // namespace

CBoxList::CBoxList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage_,
                   ImageSetHandle imageSet_, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled), rowsPerPage(rowsPerPage_), imageSet(imageSet_), listHeight(h) {
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_BOXLIST_FONT_SIZE, UI_BOXLIST_FONT_SIZE);
    int32_t arrowH = 0;
    // The pressed down arrow sizes the bar and both zones. If the height stays 0, the zones are
    // empty and no touch counts as an arrow.
    GetImageSize(imageSet, UI_BOXLIST_DOWN_PRESSED, &barWidth, &arrowH);
    upZoneHeight = downZoneHeight = arrowH;
}

CBoxList::~CBoxList() {
    // Only a negative handle means that no font is held; 0 is closed like the others.
    if (font >= 0) CloseFont(font);
}

void CBoxList::PlayClick() { uiPlayProgramKeyClick(); }

// ---- Rows and selection ---------------------------------------------------------------

int32_t CBoxList::AddItem(CBoxListItem* row) {
    // A row that was not kept causes no repaint, and the count returned below is then simply the
    // unchanged one.
    if (m_list.Add(row) && m_autoRedraw) Invalidate();
    return GetCount();
}

void CBoxList::Select(int32_t i) {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    // The widget's own height stands in when the client rectangle has none, so the paging has a
    // height to work with.
    if (m_list.Select(i, rowHeight, cy, ch > 0 ? ch : m_h, rowsPerPage)) Invalidate();
}

void CBoxList::PageScroll(int32_t direction) {
    int32_t target = -1;
    if (!m_list.ScrollTarget(direction, rowsPerPage, &target)) return;
    Select(target);
    // Select ignores a row that is already selected, so the repaint is asked for here as well.
    Invalidate();
}

void CBoxList::SetAutoRedraw(int32_t flag) {
    m_autoRedraw = flag;
    // Switching it on repaints at once, which brings up rows added while it was off.
    if (flag) Invalidate();
}

// ---- Hit tests ----------------------------------------------------------------------------

void CBoxList::SelectedRowOrigin(int32_t* x, int32_t* y) const {
    // The row's distance from the top row is multiplied in 64 bits: with cy 10, top 4, row 6
    // selected and rows 60 high, y is 10 + 2 * 60 = 130.
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    *x = cx;
    *y = static_cast<int32_t>(cy + (int64_t{m_list.selected} - m_list.top) * rowHeight);
}

int32_t CBoxList::HitSubItem(int32_t x, int32_t y) {
    // Cleared first, so that the early return also leaves the flag at 0 and no earlier hit
    // survives.
    m_buttonHit = 0;
    const CBoxListItem* row = GetSelectedItem();
    if (!row || row->buttonSet < 0 || row->buttonImage < 0) return 0;
    int32_t rx = 0, ry = 0, bw = 0, bh = 0;
    SelectedRowOrigin(&rx, &ry);
    GetImageSize(row->buttonSet, row->buttonImage, &bw, &bh);
    const int32_t top = ry + UI_BOXROW_PART_Y;
    m_buttonHit = rx <= x && x <= rx + bw && top <= y && y <= top + bh ? 1 : 0;
    return m_buttonHit;
}

int32_t CBoxList::HitSecondSubItem(int32_t x, int32_t y) {
    m_valueBoxHit = 0;
    const CBoxListItem* row = ItemAt(1);
    if (m_list.selected != 1 || !row || !row->valueEnabled) return 0;
    int32_t rx = 0, ry = 0, bw = 0, bh = 0;
    SelectedRowOrigin(&rx, &ry);
    GetImageSize(row->buttonSet, row->buttonImage, &bw, &bh);
    // The box starts after the button and the gap: with rx 0 and a button 40 wide, x from 45 to 71
    // hits, both ends included.
    const int32_t left = rx + bw + UI_BOXROW_VALUE_GAP, top = ry + UI_BOXROW_PART_Y;
    m_valueBoxHit =
        left <= x && x <= left + UI_BOXROW_VALUE_HIT_WIDTH && top <= y && y <= top + bh ? 1 : 0;
    return m_valueBoxHit;
}

// ---- Pen ----------------------------------------------------------------------------------

void CBoxList::PressAt(int32_t x, int32_t y, int32_t click) {
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t row = between(0, y - cy, ch + cy) ? m_list.RowUnder(y, cy, rowHeight) : -1;
    // A touch off the rows takes the focus but starts no press, so it can't become a click by
    // itself.
    if (row < 0) {
        SetFocus();
        return;
    }
    // The selection moves before the hit tests below, which look at the selected row's pictures
    // and position.
    if (row != m_list.selected) {
        m_list.Move(row);
        PageScroll(0);
    }
    SetFocus();
    m_pressed = 1;
    // Both tests run unconditionally because each refreshes its own flag; joining them with ||
    // would leave the second one stale after a hit on the first.
    const int32_t onButton = HitSubItem(x, y);
    const int32_t onValue = HitSecondSubItem(x, y);
    if (click && (onButton || onValue)) PlayClick();
    Invalidate();
}

void CBoxList::OnPenDown(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    // The bar's edge columns count as rows: with right 240 and a bar 20 wide, only x 221 to 239 is
    // on the bar.
    if (!between(right - barWidth, x, right)) {
        PressAt(x, y, 1);
        return;
    }
    const bool up = between(cy, y, cy + upZoneHeight);
    const bool down = between(cy + listHeight - downZoneHeight, y, cy + listHeight);
    if (up) {
        m_upPressed = 1;
        // The sound needs a page to move to, but the arrow counts as pressed either way, and its
        // release still sends the signal.
        if (CanPageUp()) PlayClick();
    }
    if (down) {
        m_downPressed = 1;
        if (CanPageDown()) PlayClick();
    }
    if (up || down) Invalidate();
}

void CBoxList::OnPenMove(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    if (between(right - barWidth, x, right)) {
        // A drag that comes from the rows presses no arrow. Likewise, once the pen has slid off
        // both arrows within the bar, moving back does not press them again.
        if (!m_upPressed && !m_downPressed) return;
        m_upPressed = between(cy, y, cy + upZoneHeight) ? 1 : 0;
        m_downPressed = !m_upPressed && between(cy + listHeight - downZoneHeight, y, cy + listHeight) ? 1 : 0;
        Invalidate();
        return;
    }
    if (!m_pressed) return;
    const int32_t row = m_list.RowUnder(y, cy, rowHeight);
    if (row < 0) {
        SetFocus();
        return;
    }
    // The selection follows the pen while it is held down, and the sub-item flags are then taken
    // afresh for the new row.
    m_list.Move(row);
    HitSubItem(x, y);
    HitSecondSubItem(x, y);
    Invalidate();
}

void CBoxList::OnPenEnter(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    const int32_t right = cx + cw;
    // Works like pen down, but silently: the rows get click 0 and the arrows play no sound.
    if (!between(right - barWidth, x, right)) {
        PressAt(x, y, 0);
        return;
    }
    if (between(cy, y, cy + upZoneHeight)) {
        m_upPressed = 1;
        Invalidate();
    }
    if (between(cy + listHeight - downZoneHeight, y, cy + listHeight)) {
        m_downPressed = 1;
        Invalidate();
    }
}

void CBoxList::OnPenLeave(const UiEvent&) {
    // With the presses dropped, a later pen up without a new press neither pages nor clicks.
    m_pressed = 0;
    m_upPressed = m_downPressed = 0;
    m_buttonHit = m_valueBoxHit = 0;
    if (m_autoRedraw) Invalidate();
}

void CBoxList::OnPenUp(const UiEvent& event) {
    const int32_t x = event.p3, y = event.p4;
    if (m_upPressed || m_downPressed) {
        // The direction is saved before the flags are cleared; the page then moves before the
        // signal, so a receiver already sees the new selection.
        const int32_t up = m_upPressed;
        m_upPressed = m_downPressed = 0;
        Invalidate();
        PageScroll(up ? 1 : 2);
        EmitSignal(up ? kUpClicked : kDownClicked, 0);
        return;
    }
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    GetClientRect(&cx, &cy, &cw, &ch);
    // A click needs a press that began earlier and a pen still over the selected row, so this is
    // worked out before m_pressed is cleared.
    const int32_t click = m_pressed && m_list.SelectedUnder(y, cy, rowHeight);
    m_pressed = 0;
    HitSecondSubItem(x, y);
    Invalidate();
    HitSubItem(x, y);
    if (!click) return;
    if (m_buttonHit) {
        EmitSignal(kSubSelected, 0);
    } else if (m_valueBoxHit) {
        // Cleared before the signal, so the receiver no longer finds the value box marked as hit.
        m_valueBoxHit = 0;
        EmitSignal(kSub1Selected, 0);
    } else {
        EmitSignal(kBoxSelected, 0);
    }
}

// ---- Drawing ------------------------------------------------------------------------------

void CBoxList::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) DrawAll(x, y, w, h);
}

void CBoxList::DrawAll(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(UI_LIST_BACKGROUND);
    FillRect(x, y, w - barWidth, h);
    DrawRows(x, y, w - barWidth, h);
    DrawScrollBar(x + w - barWidth, y, barWidth, h);
}

void CBoxList::DrawRows(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t rowY = y;
    const int32_t step = uiListPageStep(rowsPerPage);
    // Stops at the page size, the last row or the first row that would not fit whole: with h 200
    // and rows 60 high, three are drawn, as a fourth would end at 240.
    for (int32_t i = 0, row = std::max(m_list.top, 0); i < step && row < GetCount() && rowY + rowHeight <= y + h;
         ++i, ++row) {
        // Only the selected row can look pressed; the others get 0 whatever the pen does.
        DrawRow(x, rowY, w - 5, rowHeight, ItemAt(row), row == m_list.selected ? m_pressed : 0);
        rowY += rowHeight;
    }
}

void CBoxList::DrawRow(int32_t x, int32_t y, int32_t w, int32_t h, const CBoxListItem* row, int32_t pressed) {
    if (!row) return;
    // Set handle 0 is a set like any other; picture 0 means no caption.
    if (row->captionSet >= 0 && row->captionImage >= 1) {
        int32_t capW = 0, capH = 0;
        GetImageSize(row->captionSet, row->captionImage, &capW, &capH);
        DrawImage(x, y + UI_BOXROW_CAPTION_Y, row->captionSet, row->captionImage);
        SetColor(kCaptionLine);
        DrawHLine(x + capW + 5, w - 5, y + UI_BOXROW_CAPTION_Y + capH / 2);
    }
    if (row->kind == UI_BOXROW_VALUE) DrawValueBox(x, y + UI_BOXROW_PART_Y, h - 20, row, pressed);
    if (row->kind == UI_BOXROW_LEVEL) DrawLevelBar(x, y + UI_BOXROW_PART_Y, w, h - 20, row->level);
}

void CBoxList::DrawValueBox(int32_t x, int32_t y, int32_t, const CBoxListItem* row, int32_t pressed) {
    // Without a button picture the value box is left out too, since its place is counted from the
    // button's width.
    if (row->buttonSet < 0 || row->buttonImage < 0) return;
    const int32_t bw = imageWidth(this, row->buttonSet, row->buttonImage);
    // The pressed look is the next picture in the set, and needs the pen both down and on the
    // button.
    DrawImage(x, y, row->buttonSet, row->buttonImage + (pressed && m_buttonHit ? 1 : 0));
    const ImageSetHandle set = row->valueBoxSet;
    if (set < 0 || row->valueBoxFirst < 0) return;
    const int32_t hit = m_valueBoxHit && row->valueEnabled;
    SetColor(!row->valueEnabled ? kValueDisabled : hit ? kValueHit : kValue);
    // Three frame pictures follow one another in each state: with first 100, the plain box uses
    // 100 to 102 and the hit one 103 to 105.
    const int32_t first = row->valueBoxFirst + (hit ? kValueHitOffset : 0);
    const int32_t lw = imageWidth(this, set, first);
    const int32_t mw = imageWidth(this, set, first + 1);
    const int32_t rw = imageWidth(this, set, first + 2);
    const int32_t gx = x + bw + UI_BOXROW_VALUE_GAP;
    DrawImage(gx, y, set, first);
    // The middle fills what the two ends leave: width 26 with ends of 4 gives a limit of 18, and a
    // middle 5 wide then returns 20, so the right end lands at gx + 24 and the box comes out 28
    // wide.
    const int32_t j = drawRepeated(this, set, first + 1, gx + lw, y, 0, row->valueBoxWidth - rw - lw, mw);
    DrawImage(gx + lw + j, y, set, first + 2);
    char text[16];
    // Even the longest 32-bit value takes 11 characters, so the text fits and length is exactly
    // what was written; 7 becomes "07".
    const int32_t length = std::snprintf(text, sizeof text, "%02d", row->value);
    DrawTextA(gx + 4, y + 8, text, length, font);
    DrawImage(gx + lw + j + rw + 3, y + 8, set, row->unitImage);
}

void CBoxList::DrawLevelBar(int32_t x, int32_t y, int32_t w, int32_t, int32_t level) {
    const int32_t trackEnd = imageWidth(this, imageSet, UI_LEVEL_TRACK);
    DrawImage(x, y, imageSet, UI_LEVEL_TRACK);
    int32_t j = drawRepeated(this, imageSet, UI_LEVEL_TRACK + 1, x, y, trackEnd, w - 2 * trackEnd,
                             imageWidth(this, imageSet, UI_LEVEL_TRACK + 1));
    DrawImage(x + j, y, imageSet, UI_LEVEL_TRACK + 2);
    level = std::clamp(level, 0, 100);
    if (level == 0) return;
    // The product is taken in 64 bits so that a wide bar can't overflow it; level 50 of width 200
    // fills 100.
    const int32_t filled = static_cast<int32_t>(std::min<int64_t>(int64_t{level} * w / 100, w));
    const int32_t fillStart = imageWidth(this, imageSet, UI_LEVEL_FILL);
    const int32_t end = level == 100 ? UI_LEVEL_FILL_FULL_END : UI_LEVEL_FILL_END;
    // Room is kept for the end picture. At a low level the limit falls below fillStart, no middle
    // is drawn and the two ends alone show, so a level of 1 is still visible.
    const int32_t limit = (level == 100 ? w : filled) - imageWidth(this, imageSet, end) - fillStart;
    DrawImage(x, y, imageSet, UI_LEVEL_FILL);
    j = drawRepeated(this, imageSet, UI_LEVEL_FILL + 1, x, y, fillStart, limit,
                     imageWidth(this, imageSet, UI_LEVEL_FILL + 1));
    DrawImage(x + j, y, imageSet, end);
}

void CBoxList::DrawScrollBar(int32_t x, int32_t y, int32_t w, int32_t h) {
    uiDrawListColumnFrame(this, x, y, w, h);
    // Having no page to go to outranks being pressed, so such an arrow keeps its inactive picture
    // under the pen.
    const int32_t up = !CanPageUp() ? UI_BOXLIST_UP_NONE : m_upPressed ? UI_BOXLIST_UP_PRESSED : UI_BOXLIST_UP;
    const int32_t down =
        !CanPageDown() ? UI_BOXLIST_DOWN_NONE : m_downPressed ? UI_BOXLIST_DOWN_PRESSED : UI_BOXLIST_DOWN;
    int32_t arrowW = 0, arrowH = 0;
    GetImageSize(imageSet, up, &arrowW, &arrowH);
    DrawImage(x, y, imageSet, up);
    // Placed with the up arrow's height, so the two arrows must be equally high for this one to
    // end at the bar's bottom edge.
    DrawImage(x, y + h - arrowH, imageSet, down);
    SetColor(UI_LIST_TEXT);
    uiDrawListPageTexts(this, x, y, arrowW, h, uiListPageOf(m_list.top, rowsPerPage),
                        uiListPageCount(GetCount(), rowsPerPage), font);
}
