/*
 * Draws one page of list rows beside a scroll column and slides a held row's text when it is too
 * long. Draw paints the background, then DrawItems lays down the row pictures and passes each
 * row's text to DrawItem, then DrawScrollColumn adds arrows and page numbers. A press change
 * reaches UpdateScrollTimer, which starts or stops a timer whose ticks only ask for a repaint; the
 * text offset moves inside DrawItem. A negative m_timer means idle, and drawing, starting and
 * stopping all test it.
 */
#include "common/ui/widgets/paged_list.h"

#include <algorithm>

#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget_text.h"

CPagedList::CPagedList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rowsPerPage_,
                       ImageSetHandle imageSet_, int32_t enabled, int32_t animated_)
    : CListWidget(parent, x, y, w, h, enabled),
      imageSet(imageSet_),
      tall(int64_t{h} * 2 > theScreenHeight ? 1 : 0),
      animated(animated_) {
    rowsPerPage = rowsPerPage_;
    int32_t arrowW = 0, arrowH = 0;
    // A tall list reads index 0, so the flag is turned round here and in both arrow functions.
    GetImageSize(imageSet, UI_LIST_DOWN_PRESSED[tall ? 0 : 1], &arrowW, &arrowH);
    columnWidth = arrowW;
    upArrowHeight = downArrowHeight = arrowH;
    columnHeight = h;
}

CPagedList::~CPagedList() {
    // The timer and its handler refer to this object, so they must go before it does.
    StopAnimation();
    if (pageFont >= 0) CloseFont(pageFont);
}

FontHandle CPagedList::SetFont(const char* family, int32_t width, int32_t height) {
    // The old handle is closed first, so a handle returned by an earlier call is dead from here
    // on. If the open fails, pageFont is negative and TextFont falls back to the list's own font.
    if (pageFont >= 0) CloseFont(pageFont);
    pageFont = OpenFont(family);
    if (pageFont >= 0) SetFontSize(pageFont, width, height);
    return pageFont;
}

// ---- Drawing ------------------------------------------------------------------------------

void CPagedList::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(UI_LIST_BACKGROUND);
    FillRect(x, y, w - columnWidth, h);
    // Rows lose the gap as well as the column. With w 240, a column of 40 and a gap of 4, the
    // background is 200 wide and the rows 196.
    DrawItems(x, y, w - columnGap - columnWidth, h);
    DrawScrollColumn(x + w - columnWidth, y, columnWidth, h);
}

void CPagedList::DrawItems(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t count = GetCount();
    if (count == 0 || m_list.top < 0) return;
    if (imageSet >= 0 && normalFrame >= 0) {
        int32_t endW = 0, endH = 0;
        GetImageSize(imageSet, UI_LIST_FRAME_PRESSED, &endW, &endH);
        // An offset from x, not a position. With w 200 and ends 10 wide it is 177: the middle
        // picture is repeated at each pixel from 10 to 176, and the right end starts at 177.
        const int32_t rightX = w - 2 * endW - 3;
        for (int32_t i = 0; i < PageStep() && m_list.top + i < count; ++i) {
            const int32_t rowY = y + rowTopMargin + i * rowHeight;
            const int32_t frame = m_list.top + i == m_list.selected && m_pressed ? pressedFrame : normalFrame;
            DrawImage(x, rowY, imageSet, frame);
            for (int32_t j = endW; j < rightX; ++j) DrawImage(x + j, rowY, imageSet, frame + 1);
            DrawImage(x + rightX, rowY, imageSet, frame + 2);
        }
    }
    int32_t rowY = y + rowTopMargin;
    // A row whose bottom would pass the list's gets no text. With h 200, a margin of 10 and rows
    // 40 high, the fourth ends at 170 and a fifth would end at 210, so four are written.
    for (int32_t i = 0, row = m_list.top; i < PageStep() && row < count && rowY + rowHeight <= y + h; ++i, ++row) {
        const int32_t held = row == m_list.selected && m_pressed;
        SetColor(held ? UI_LIST_TEXT_PRESSED : UI_LIST_TEXT);
        DrawItem(x, rowY, w, rowHeight, m_list.rows.At(row), held);
        rowY += rowHeight;
    }
}

void CPagedList::DrawItem(int32_t x, int32_t y, int32_t w, int32_t h, const CListItem* row, int32_t highlight) {
    const char16_t* text = row ? row->GetText() : nullptr;
    const int32_t length = row ? row->GetLength() : 0;
    if (!text || length < 1) return;
    const FontHandle textFont = TextFont();
    int32_t tw = 0, th = 0;
    MeasureText(text, length, textFont, &tw, &th);
    // A line feed before the last unit splits the row in two lines; one at
    // the very end is drawn as part of a single line.
    const char16_t* lineFeed = std::find(text, text + length - 1, UI_LINE_FEED);
    // The search stops one unit short of the end, so reaching that point means no break was found.
    // Two-line rows return here and therefore never slide.
    if (lineFeed != text + length - 1) {
        const int32_t first = static_cast<int32_t>(lineFeed - text);
        DrawTextClipped(x + 8, y, w, h, text, first, textFont);
        DrawTextClipped(x + 8, y + th, w, h, lineFeed + 1, length - first - 1, textFont);
        return;
    }
    const int32_t textY = y + (h - th) / 2;
    // Rows that are not held, and lists with no timer running, get still text.
    if (!highlight || m_timer < 0) {
        DrawTextClipped(x + 8, textY, w - 18, h, text, length, textFont);
        return;
    }
    // With w 200, a held text up to 184 wide stands at 8, one of 185 to 192 is centred (190 starts
    // at 5), and a wider one slides.
    if (tw <= w - 16) {
        DrawTextClipped(x + 8, textY, w - 8, h, text, length, textFont);
    } else if (tw <= w - 8) {
        const int32_t dx = (w - tw) / 2;
        DrawTextClipped(x + dx, textY, w - dx, h, text, length, textFont);
    } else {
        // Slide left until the end shows with 8 pixels to spare, then back
        // until the start stands 8 pixels in, and so on.
        const int32_t clip = m_textOffset < 0 ? w - m_textOffset - 6 : w - m_textOffset - 10;
        DrawTextClipped(x + m_textOffset, textY, clip, h, text, length, textFont);
        // The offset moves after the draw, so any repaint advances it, not only a tick. With w 200
        // and a text 220 wide, it starts at 8 and falls by 2. The draw at -36 has a clip of 230,
        // above 228, so the step turns positive; the next draw is at -38 and then the text returns
        // to 8.
        m_textOffset += m_offsetStep;
        if (m_textOffset >= UI_LIST_SCROLL_START)
            m_offsetStep = -std::abs(m_offsetStep);
        else if (clip > tw + 8)
            m_offsetStep = std::abs(m_offsetStep);
    }
}

int32_t CPagedList::UpArrowImage() const {
    const int32_t size = tall ? 0 : 1;
    // Having no page to go to wins over being pressed, so an arrow still held on the first page
    // shows the empty picture.
    if (!CanPageUp()) return UI_LIST_UP_NONE[size];
    return m_upPressed ? UI_LIST_UP_PRESSED[size] : UI_LIST_UP[size];
}

int32_t CPagedList::DownArrowImage() const {
    const int32_t size = tall ? 0 : 1;
    if (!CanPageDown()) return UI_LIST_DOWN_NONE[size];
    return m_downPressed ? UI_LIST_DOWN_PRESSED[size] : UI_LIST_DOWN[size];
}

void CPagedList::DrawScrollColumn(int32_t x, int32_t y, int32_t w, int32_t h) {
    uiDrawListColumnFrame(this, x, y, w, h);
    const int32_t up = UpArrowImage();
    int32_t arrowW = 0, arrowH = 0;
    GetImageSize(imageSet, up, &arrowW, &arrowH);
    DrawImage(x, y, imageSet, up);
    // Placed by the up picture's height, so the two pictures must be equally high for this one to
    // end at the column's bottom.
    DrawImage(x, y + h - arrowH, imageSet, DownArrowImage());
    if (GetCount() < 1) return;
    SetColor(UI_LIST_TEXT);
    uiDrawListPageTexts(this, x, y, arrowW, h, uiListPageOf(m_list.top, rowsPerPage),
                        uiListPageCount(GetCount(), rowsPerPage), TextFont());
}

// ---- Sliding text -------------------------------------------------------------------------

void CPagedList::OnPressStateChanged() { UpdateScrollTimer(); }

void CPagedList::UpdateScrollTimer() {
    if (!animated) return;
    if (m_pressed && m_timer < 0) {
        // Registered before the timer starts, and taken off again if it fails to start. A failed
        // start thus leaves m_timer negative and the next press change tries again.
        AddMessageHandler(UI_MSG_SCROLL_TICK, this, uiMessageThunk<CPagedList, &CPagedList::OnScrollTick>,
                          nullptr);
        m_timer = StartTimer(UI_MSG_SCROLL_TICK, UI_LIST_SCROLL_PERIOD_MS);
        if (m_timer < 0) {
            RemoveMessageHandler(UI_MSG_SCROLL_TICK, this,
                                 uiMessageThunk<CPagedList, &CPagedList::OnScrollTick>, nullptr);
            return;
        }
        m_textOffset = UI_LIST_SCROLL_START;
        m_offsetStep = -UI_LIST_SCROLL_STEP;
        m_animatedRow = m_list.selected;
    } else if (m_pressed) {
        // The selection moved during the press, so the new row starts from the beginning. The step
        // keeps its sign: if it was 2, the first draw takes the offset to 10 and the limit check
        // in DrawItem turns it.
        if (m_list.selected != m_animatedRow) {
            m_textOffset = UI_LIST_SCROLL_START;
            m_animatedRow = m_list.selected;
        }
    } else {
        StopAnimation();
    }
}

void CPagedList::StopAnimation() {
    // Makes a second call harmless, as when the destructor follows a release.
    if (m_timer < 0) return;
    StopTimer(m_timer);
    RemoveMessageHandler(UI_MSG_SCROLL_TICK, this, uiMessageThunk<CPagedList, &CPagedList::OnScrollTick>, nullptr);
    m_timer = -1;
    m_animatedRow = -1;
    m_textOffset = 0;
    m_offsetStep = 0;
}

void CPagedList::OnScrollTick(const UiEvent&) { Invalidate(); }
