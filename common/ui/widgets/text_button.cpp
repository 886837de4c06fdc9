/*
 * Draws a push button, turns pen and select-key input into the clicked signal, and lays the
 * button's text out over one or more lines. The input handlers share one pressed flag, which a
 * press sets and a release or leaving pen clears, and they call Invalidate so that Paint shows the
 * new state. The layout runs through WalkLines, which asks ShrinkToFit how far to narrow the font,
 * hands every placed line to a callback and then restores the cell size. Drawing and plain
 * measuring differ only in that callback. The markup button parses its text again after each
 * change.
 */
#include "common/ui/widgets/text_button.h"

#include "common/platform/dev_wrappers.h"
#include "common/ui/widgets/widget_text.h"

namespace {
constexpr Rgb565 kWhite = 0xFFFF;
constexpr Rgb565 kBlack = 0x0000;
constexpr char kClicked[] = "clicked";
}  // namespace

// ---- CTextButton ------------------------------------------------------------------------

CTextButton::CTextButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                         int32_t length, int32_t enabled) {
    capitalCentring = 1;
    Init(parent, x, y, w, h, text, length, enabled);
}

CTextButton::~CTextButton() {
    delete[] m_text;
    if (font >= 0) CloseFont(font);
}

void CTextButton::Init(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                       int32_t length, int32_t enabled) {
    // The text is stored first because the multi-line flag below is worked out from the stored
    // copy. The destructor releases that copy with delete[].
    uiReplaceText(&m_text, &m_length, text, length);
    Create(parent, x, y, w, h, enabled, 1);
    SetEnabled(enabled);
    // This opens a font without closing an earlier one, so Init must run only once per object; the
    // constructor already calls it.
    font = OpenFont(UI_WIDGET_FONT);
    SetFontSize(font, UI_WIDGET_FONT_SIZE, UI_WIDGET_FONT_SIZE);
    drawn = 1;
    alignment = UI_ALIGN_CENTRE;
    m_multiLine = uiHasLineFeed(m_text, m_length);
}

void CTextButton::SetText(const char16_t* text, int32_t length) {
    uiReplaceText(&m_text, &m_length, text, length);
    m_multiLine = uiHasLineFeed(m_text, m_length);
    Invalidate();
}

void CTextButton::OnPenDown(const UiEvent&) {
    if (!m_enabled) return;
    m_pressed = 1;
    SetFocus();
    PlayClick();
    Invalidate();
}

void CTextButton::OnPenUp(const UiEvent&) {
    if (!m_enabled) return;
    const int32_t wasPressed = m_pressed;
    // The flag is cleared before the signal goes out, so a receiver that asks IsPressed already
    // gets 0. A pen that has left the button cleared it earlier, and lifting it then raises
    // nothing.
    m_pressed = 0;
    Invalidate();
    if (wasPressed) EmitSignal(kClicked, 0);
}

void CTextButton::OnPenLeave(const UiEvent&) {
    if (!m_enabled) return;
    m_pressed = 0;
    Invalidate();
}

// A pen that slides onto the button presses it just as pen down does, but without the click sound;
// lifting it there still raises the signal.
void CTextButton::OnPenEnter(const UiEvent&) {
    if (!m_enabled) return;
    m_pressed = 1;
    SetFocus();
    Invalidate();
}

void CTextButton::OnKeyDown(const UiEvent& event) {
    if (event.p2 == UI_KEY_SELECT) m_pressed = 1;
    Invalidate();
}

void CTextButton::OnKeyUp(const UiEvent& event) {
    // Read before the flag is cleared. A select release whose key down never reached this button
    // finds 0 and fires nothing, while the release of any other key cancels a press.
    const bool fires = event.p2 == UI_KEY_SELECT && m_pressed;
    m_pressed = 0;
    Invalidate();
    if (!fires) return;
    PlayClick();
    EmitSignal(kClicked, 0);
}

void CTextButton::OnSetFocus(const UiEvent&) {
    m_focused = 1;
    Invalidate();
}

void CTextButton::OnKillFocus(const UiEvent&) {
    m_focused = 0;
    Invalidate();
}

void CTextButton::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientRect(&x, &y, &w, &h);
    SetColor(m_enabled ? kWhite : kBlack);
    FillRect(x, y, w, h);
    // A two-pixel bevel, lit from the top left, sunk while pressed.
    SetColor(m_pressed ? kBlack : kWhite);
    DrawHLine(x + 1, x + w - 1, y + 1);
    DrawHLine(x + 2, x + w - 2, y + 2);
    DrawVLine(x + 1, y + 1, y + h - 1);
    DrawVLine(x + 2, y + 2, y + h - 2);
    SetColor(m_pressed ? kWhite : kBlack);
    DrawHLine(x + 1, x + w - 1, y + h - 1);
    DrawHLine(x + 2, x + w - 2, y + h - 2);
    DrawVLine(x + w - 1, y + 1, y + h - 1);
    DrawVLine(x + w - 2, y + 2, y + h - 2);
    SetColor(m_enabled ? kBlack : kWhite);
    // The text is drawn at a fixed inset, not through DrawLines, so alignment, narrowing and line
    // spacing have no effect here.
    DrawText(x + 5, y + 5, m_text, m_length, font);
    if (!m_focused) return;
    SetColor(kBlack);
    // The focus frame sits 4 pixels in, between the bevel at 1 and 2 pixels and the text that
    // starts at 5.
    DrawHLine(x + 4, x + w - 4, y + 4);
    DrawHLine(x + 4, x + w - 4, y + h - 4);
    DrawVLine(x + 4, y + 4, y + h - 4);
    DrawVLine(x + w - 4, y + 4, y + h - 4);
}

int32_t CTextButton::AlignX(int32_t x, int32_t w, int32_t lineWidth) const {
    switch (alignment) {
        case UI_ALIGN_CENTRE: return w > lineWidth ? x + (w - lineWidth) / 2 : x;
        case UI_ALIGN_LEFT: return x + 2;
        case UI_ALIGN_RIGHT: return w > lineWidth ? x + w - lineWidth - 2 : x;
        default: return x;
    }
}

int32_t CTextButton::CentreY(int32_t y, int32_t h, int32_t height) { return h > height ? y + (h - height) / 2 : y; }

int32_t CTextButton::ShrinkToFit(int32_t width, int32_t, FontHandle textFont, int32_t fontWidth, int32_t fontHeight,
                                 int32_t* lineCount) {
    int32_t steps = 0;
    int32_t start = 0;
    // Written before the early return, so the caller gets a count for an empty text too.
    if (lineCount) *lineCount = uiCountLines(m_text, m_length);
    if (!m_text) return 0;  // an empty text fits anywhere
    // Line by line (the whole text when it is a single line); the last line
    // is the part after the last line feed.
    for (;;) {
        int32_t end = start;
        if (m_multiLine)
            while (end < m_length && m_text[end] != UI_LINE_FEED) ++end;
        else
            end = m_length;
        int32_t lineWidth = 0;
        MeasureText(m_text + start, end - start, textFont, &lineWidth, nullptr);
        // Narrower fonts until the line fits, but never below one pixel:
        // a width that nothing fits into must still end the loop.
        while (lineWidth >= width && fontWidth - steps > 1) {
            // The count is not reset between lines: each line is measured in the font the earlier
            // ones left, so the final value suits the widest. From a cell width of 16, three steps
            // mean 13 for the whole text.
            ++steps;
            SetFontSize(textFont, fontWidth - steps, fontHeight);
            MeasureText(m_text + start, end - start, textFont, &lineWidth, nullptr);
        }
        if (end >= m_length) break;
        start = end + 1;
    }
    // Only the count is handed back; the caller applies the narrowing itself.
    if (steps > 0) SetFontSize(textFont, fontWidth, fontHeight);
    return steps;
}

template <class Place>
int32_t CTextButton::WalkLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont, Place place) {
    int32_t fontWidth = 0, fontHeight = 0;
    GetFontSize(textFont, &fontWidth, &fontHeight);
    int32_t lines = 1;
    // ShrinkToFit leaves the font at its full width, so it is narrowed again here for measuring
    // and placing, and put back before the return.
    const int32_t steps = ShrinkToFit(w, h, textFont, fontWidth, fontHeight, &lines);
    if (steps > 0) SetFontSize(textFont, fontWidth - steps, fontHeight);
    int32_t lastY = y;
    if (m_multiLine) {
        int32_t lineY = y, advance = fontHeight;
        const int64_t needed = int64_t{lines} * fontHeight;
        if (needed <= h) {
            // Spare height is shared out per line. Two lines of 16 in a height of 60 leave a gap
            // of 14 and go to y + 7 and y + 30; three lines leave 4 and go to y + 4, y + 22 and y
            // + 40. When the lines need more than h, they start at y and follow each other without
            // a gap.
            const int32_t gap = static_cast<int32_t>((h - needed) / lines);
            lineY = lines == 2 ? y + gap / 2 : y + gap;
            advance = fontHeight + gap / 2;
        }
        for (int32_t start = 0; start <= m_length;) {
            int32_t end = start;
            while (end < m_length && m_text[end] != UI_LINE_FEED) ++end;
            // An empty line in the middle is still placed and takes up its height; only the empty
            // rest at the end is dropped, although the line count included it.
            if (end == start && end == m_length) break;  // nothing after a final line feed
            int32_t lineWidth = 0;
            MeasureText(m_text + start, end - start, textFont, &lineWidth, nullptr);
            place(UiTextLine{start, end - start, AlignX(x, w, lineWidth), lineY});
            lastY = lineY;
            lineY += advance;
            start = end + 1;
        }
    } else {
        int32_t textWidth = 0, textHeight = 0;
        MeasureText(m_text, m_length, textFont, &textWidth, &textHeight);
        int32_t height = textHeight;
        if (capitalCentring && m_length > 0) {
            // Without a capital A to Z the index stays 0, and the first unit supplies the height.
            int32_t capital = 0;
            for (int32_t i = 0; i < m_length; ++i)
                if (m_text[i] >= u'A' && m_text[i] <= u'Z') {
                    capital = i;
                    break;
                }
            MeasureText(m_text + capital, 1, textFont, nullptr, &height);
        }
        lastY = CentreY(y, h, height);
        place(UiTextLine{0, m_length, AlignX(x, w, textWidth), lastY});
    }
    if (steps > 0) SetFontSize(textFont, fontWidth, fontHeight);
    return lastY;
}

int32_t CTextButton::DrawLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont) {
    return WalkLines(x, y, w, h, textFont, [this, textFont](const UiTextLine& line) {
        DrawText(line.x, line.y, m_text + line.start, line.length, textFont);
    });
}

std::vector<UiTextLine> CTextButton::LayoutLines(int32_t x, int32_t y, int32_t w, int32_t h, FontHandle textFont) {
    std::vector<UiTextLine> lines;
    // The x values belong to the narrowed font, which is already set back on return, so drawing at
    // them in the full-width font would not match.
    WalkLines(x, y, w, h, textFont, [&lines](const UiTextLine& line) { lines.push_back(line); });
    return lines;
}

// ---- CMarkupButton ------------------------------------------------------------------------

CMarkupButton::CMarkupButton(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                             int32_t length, int32_t enabled)
    : CTextButton(parent, x, y, w, h, text, length, enabled) {
    // The base constructor has stored the text by now, so there is something to parse.
    ParseMarkup();
}

CMarkupButton::~CMarkupButton() {
    // Each handle that is set gets closed here, so the three fields must not share one or repeat
    // the base's font, which the base destructor closes afterwards.
    for (FontHandle segmentFont : {ownFont, pbFont, sFont})
        if (segmentFont >= 0) CloseFont(segmentFont);
}

void CMarkupButton::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

void CMarkupButton::PlayClick() {
    if (click) devKeyClickIfEnabled();
}

void CMarkupButton::SetText(const char16_t* text, int32_t length) {
    CTextButton::SetText(text, length);
    ParseMarkup();
}

void CMarkupButton::ParseMarkup() { uiParseMarkup(m_text, m_length, &m_markup); }
