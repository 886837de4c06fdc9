/*
 * Draws a captioned text field and tracks whether the character before the cursor is still
 * pending. KeyEntry hands each key to the base field and starts or ends the pending time; the
 * timer's message ends it too. The timer handle is itself the state: IsPending reads it together
 * with the cursor, and Draw uses that to choose between a cursor and an inverted character. The
 * own font, once set, replaces the base font for measuring and drawing alike.
 */
#include "common/ui/widgets/multi_tap_field.h"

#include <algorithm>

#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/widget_text.h"

namespace {
constexpr Rgb565 kWhite = 0xFFFF;
constexpr Rgb565 kBlack = 0x0000;
constexpr int32_t kDefaultCellWidth = 8;
constexpr int32_t kDefaultCellHeight = 16;
constexpr int32_t kTextInset = 5;    // caption and text start this far right of their box
constexpr int32_t kCaptionGap = 3;   // after the caption's own width
constexpr int32_t kCaptionClip = 2;  // the caption stays this far inside its box
constexpr int32_t kCursorDrop = 2;   // the cursor and the pending box start below the row's top
constexpr char16_t kCellSample[] = u"A";
constexpr char16_t kKanaCellSample[] = u"\u3042";
}  // namespace

CMultiTapField::CMultiTapField(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* caption,
                               int32_t captionLength, int32_t enabled)
    : CTextField(parent, x, y, w, h, enabled) {
    // The caption's length is a byte.
    int32_t length = 0;
    uiReplaceText(&m_caption, &length, caption, std::min(captionLength, UI_FIELD_MAX_UNITS));
    m_captionLength = static_cast<uint8_t>(length);
    if (!m_charMap) m_charMap = new CCharMap;
    AddMessageHandler(UI_MSG_PENDING_CHAR, this, uiMessageThunk<CMultiTapField, &CMultiTapField::OnPendingEvent>,
                      nullptr);
    MeasureCell(font, kCellSample);
}

CMultiTapField::~CMultiTapField() {
    delete[] m_caption;
    if (ownFont >= 0) CloseFont(ownFont);
    RemoveMessageHandler(UI_MSG_PENDING_CHAR, this, uiMessageThunk<CMultiTapField, &CMultiTapField::OnPendingEvent>,
                         nullptr);
}

void CMultiTapField::MeasureCell(FontHandle cellFont, const char16_t* sample) {
    int32_t w = 0, h = 0;
    MeasureText(sample, 1, cellFont, &w, &h);
    // A measurement that yields nothing falls back to 8 x 16, so the cell size stays above 0 for
    // the centring, the cursor and the pending box.
    m_cellWidth = w > 0 ? w : kDefaultCellWidth;
    m_cellHeight = h > 0 ? h : kDefaultCellHeight;
}

void CMultiTapField::SetFont(const char* family, int32_t width, int32_t height) {
    // The old handle is closed before it is overwritten, or it would be lost; the base field's
    // font is left alone.
    if (ownFont >= 0) CloseFont(ownFont);
    ownFont = OpenFont(family);
    SetFontSize(ownFont, width, height);
    MeasureCell(ownFont, kKanaCellSample);
}

int32_t CMultiTapField::KeyEntry(int32_t key) {
    if (key == UI_EDIT_DELETE || key == UI_EDIT_LEFT || key == UI_EDIT_RIGHT) {
        // Pending ends before the key is applied. IsPending looks only at the timer and the
        // cursor, so with the timer still running the highlight would jump to whichever character
        // the cursor lands behind.
        EndPending();
        return ApplyKey(key);
    }
    // A refused key types nothing, so nothing is pending for it: the
    // character before the cursor is one the user has already finished.
    const int32_t applied = ApplyKey(key);
    if (applied) StartPending();
    return applied;
}

void CMultiTapField::StartPending() {
    // Without this stop, the timer of the previous character would keep running and could end the
    // new character's time early.
    if (m_pendingTimer >= 0) StopTimer(m_pendingTimer);
    m_pendingTimer = StartTimer(UI_MSG_PENDING_CHAR, UI_PENDING_CHAR_MS);
}

void CMultiTapField::EndPending() {
    // The timer's own message also leads here, and the handle must go back to -1 then as well,
    // since a handle of 0 or more counts as pending.
    if (m_pendingTimer >= 0) {
        StopTimer(m_pendingTimer);
        m_pendingTimer = -1;
    }
    Invalidate();
}

void CMultiTapField::OnPendingTimer() { EndPending(); }

void CMultiTapField::OnPendingEvent(const UiEvent&) { OnPendingTimer(); }

void CMultiTapField::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

void CMultiTapField::DrawFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!uiDrawBoxPicture(this, x, y, w, h, imageSet, imageMode, image)) {
        SetColor(kWhite);
        FillRect(x, y, w, h);
    }
    if (!frame) return;
    SetColor(kBlack);
    // Each edge is two pixels thick and the outer line is shorter, which cuts the corners. With x
    // = 0 and w = 100 the outer top line runs from 3 to 96, the inner one from 2 to 97, and the
    // sides stand at 1, 2, 97 and 98.
    DrawHLine(x + 3, x + w - 4, y + 1);
    DrawHLine(x + 3, x + w - 4, y + h - 1);
    DrawHLine(x + 2, x + w - 3, y + 2);
    DrawHLine(x + 2, x + w - 3, y + h - 2);
    for (int32_t column : {x + 1, x + 2, x + w - 3, x + w - 2}) DrawVLine(column, y + 3, y + h - 3);
}

void CMultiTapField::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    DrawFrame(x, y, w, h);
    const FontHandle textFont = ownFont >= 0 ? ownFont : font;

    int32_t captionBox = 0;
    if (m_caption && m_captionLength > 0) {
        int32_t captionW = 0, captionH = 0;
        MeasureText(m_caption, m_captionLength, textFont, &captionW, &captionH);
        // The half-width limit is applied last, so it beats the minimum. In a field 200 wide, a
        // caption of 40 gives 43 and is raised to 60; one of 150 gives 153 and is cut to 100.
        captionBox = std::min(std::max(captionW + kCaptionGap, UI_CAPTION_MIN_WIDTH), w / 2);
        SetColor(kWhite);
        DrawTextClipped(x + kTextInset, h > captionH ? y + (h - captionH) / 2 : y, captionBox - kCaptionClip, captionH,
                        m_caption, m_captionLength, textFont);
    }

    // Without a caption the box is 0 wide and the text starts at the plain inset.
    const int32_t tx = x + captionBox + kTextInset;
    const int32_t ty = h > m_cellHeight ? y + (h - m_cellHeight) / 2 : y;
    const int32_t cursorTop = ty + kCursorDrop, cursorBottom = ty + m_cellHeight + kCursorDrop;
    SetColor(kBlack);
    // An empty field shows a cursor only when it can be edited.
    if (m_length == 0) {
        if (editable) DrawVLine(tx, cursorTop, cursorBottom), DrawVLine(tx + 1, cursorTop, cursorBottom);
        return;
    }
    if (!IsPending()) {
        DrawTextClipped(tx, ty, w - tx, h, m_text, m_length, textFont);
        int32_t cursorX = 0;
        MeasureText(m_text, m_cursor, textFont, &cursorX, nullptr);
        DrawVLine(tx + cursorX, cursorTop, cursorBottom);
        DrawVLine(tx + cursorX + 1, cursorTop, cursorBottom);
        return;
    }
    // The pending unit white on a black box, between the units before it and
    // those after the cursor; no cursor lines.
    const int32_t before = m_cursor - 1;
    // IsPending guarantees a cursor above 0, so before is never negative. With 5 units and the
    // cursor at 3, units 0 and 1 come first, unit 2 is in the box, and units 3 and 4 follow.
    int32_t beforeW = 0, unitW = 0;
    MeasureText(m_text, before, textFont, &beforeW, nullptr);
    MeasureText(m_text + before, 1, textFont, &unitW, nullptr);
    if (before > 0) DrawTextClipped(tx, ty, beforeW, h, m_text, before, textFont);
    const int32_t px = tx + beforeW;
    FillRect(px, cursorTop, unitW, m_cellHeight);
    // White serves the boxed unit alone; black must be restored for the text after it.
    SetColor(kWhite);
    DrawTextClipped(px, ty, m_cellWidth, h, m_text + before, 1, textFont);
    SetColor(kBlack);
    if (m_cursor < m_length) DrawText(px + m_cellWidth, ty, m_text + m_cursor, m_length - m_cursor, textFont);
}
