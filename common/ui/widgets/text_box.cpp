#include "common/ui/widgets/text_box.h"

#include <algorithm>

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/three_slice.h"
#include "common/ui/widgets/widget_text.h"

namespace {
constexpr Rgb565 kTextColour = 0x3186;
constexpr Rgb565 kBackgroundColour = 0xFFFF;
// A single line may use the box's width less this margin.
constexpr int32_t kLineMargin = 6;
constexpr int32_t kLeftInset = 5;
constexpr int32_t kRightInset = 2;
constexpr int32_t kCommaLineGap = 4;   // between the cells of comma lines
constexpr int32_t kCommaLineClip = 2;  // below a comma line's cell
constexpr Rgb565 kFrame = 0x0000;
constexpr Rgb565 kBevelDark = 0x8410;
constexpr Rgb565 kBevelShadow = 0x4208;
constexpr Rgb565 kBevelLight = 0xDEFB;

// Where the line goes across the box; x itself when it does not fit
// (centred and right-aligned) or for an alignment without a rule.
int32_t alignLine(int32_t alignment, int32_t x, int32_t w, int32_t lineWidth, int32_t leftInset) {
    switch (alignment) {
        case UI_ALIGN_CENTRE: return lineWidth >= w ? x : x + (w - lineWidth) / 2;
        case UI_ALIGN_LEFT: return x + leftInset;
        case UI_ALIGN_RIGHT: return lineWidth >= w ? x : x + w - lineWidth - kRightInset;
        default: return x;
    }
}
}  // namespace

CTextBox::CTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length)
    : CMarkupLabel(parent, x, y, w, h, text, length) {
    Init();
}

CTextBox::CTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
    : CMarkupLabel(parent, x, y, w, h, text) {
    Init();
}

void CTextBox::Init() {
    alignment = UI_ALIGN_CENTRE;
    textColour = kTextColour;
    backgroundColour = kBackgroundColour;
}

void CTextBox::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (GetVisibleClientRect(&x, &y, &w, &h)) Draw(x, y, w, h);
}

void CTextBox::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(backgroundColour);
    FillRect(x, y, w, h);
    uiDrawBoxPicture(this, x, y, w, h, imageSet, imageMode, image);
    UiTextBoxLayout layout;
    Layout(x, y, w, h, &layout);
    Render(layout);
}

void CTextBox::DrawCentredImage(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (imageSet >= 0) uiDrawCentredImage(this, x, y, w, h, imageSet, image);
}

void CTextBox::DrawBevelFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 2 || h < 2) return;
    SetColor(kBevelDark);
    DrawHLine(x, x + w - 1, y);
    DrawVLine(x, y, y + h - 1);
    SetColor(kBevelLight);
    DrawHLine(x + 1, x + w - 1, y + h - 1);
    DrawVLine(x + w - 1, y + 1, y + h - 1);
    SetColor(kBevelShadow);
    DrawHLine(x + 1, x + w - 2, y + 1);
    DrawVLine(x + 1, y + 1, y + h - 2);
}

void CTextBox::DrawBottomLine(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(kBevelDark);
    DrawHLine(x, x + w - 1, y + h - 1);
}

void CTextBox::DrawRoundFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 4 || h < 4) return DrawBoxFrame(x, y, w, h);
    SetColor(kFrame);
    DrawHLine(x + 2, x + w - 3, y);
    DrawHLine(x + 2, x + w - 3, y + h - 1);
    DrawVLine(x, y + 2, y + h - 3);
    DrawVLine(x + w - 1, y + 2, y + h - 3);
    SetPixel(x + 1, y + 1);
    SetPixel(x + w - 2, y + 1);
    SetPixel(x + 1, y + h - 2);
    SetPixel(x + w - 2, y + h - 2);
}

void CTextBox::DrawBoxFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(kFrame);
    DrawRect(x, y, w, h);
}

int32_t CTextBox::Width(int32_t start, int32_t length, FontHandle textFont) {
    int32_t width = 0;
    if (length > 0) MeasureText(m_text + start, length, textFont, &width, nullptr);
    return width;
}

void CTextBox::Layout(int32_t x, int32_t y, int32_t w, int32_t h, UiTextBoxLayout* layout) {
    UiTextBoxLayout& out = *layout;
    out = UiTextBoxLayout{};
    const FontHandle textFont = ownFont >= 0 ? ownFont : font;
    int32_t fw = 0, fh = 0;
    GetFontSize(textFont, &fw, &fh);
    out.font = textFont;
    out.cellWidth = fw;
    out.cellHeight = fh;
    int32_t tw = 0, th = 0;
    MeasureText(m_text, m_length, textFont, &tw, &th);

    // Narrow a single line until it fits. A font that is not open has no
    // cell to narrow. The loop stops at a one-pixel cell, so a box nothing
    // fits into still ends it; below 10 pixels the comma lines get a try
    // first (their result does not depend on the narrowing, so once is
    // enough).
    int32_t steps = 0;
    if (m_lineCount == 1 && fw > 0 && shrinkToFit) {
        int32_t commaTried = 0;
        while (tw > w - kLineMargin && fw - steps > 1) {
            ++steps;
            if (fw - steps < UI_COMMA_LINE_CELL && !commaTried) {
                commaTried = 1;
                if (CommaLayout(x, y, w, textFont, UI_COMMA_LINE_CELL, UI_COMMA_LINE_CELL, &out) > 0) {
                    SetFontSize(textFont, fw, fh);
                    return;
                }
            }
            SetFontSize(textFont, fw - steps, fh);
            MeasureText(m_text, m_length, textFont, &tw, &th);
        }
    }
    out.narrowedWidth = fw - steps;
    const int32_t runWidth = steps > 0 ? fw - steps : 0;

    const int32_t x0 = alignLine(alignment, x, w, tw, kLeftInset) + offsetX;
    const int32_t y0 = (h > th ? y + (h - fh) / 2 : y) + offsetY;

    if (m_lineCount > 1) {
        int32_t lineY = y + offsetY;
        for (int32_t start = 0; start <= m_length;) {
            int32_t end = start;
            while (end < m_length && m_text[end] != UI_LINE_FEED) ++end;
            int32_t lineW = 0, lineH = 0;
            if (end > start) MeasureText(m_text + start, end - start, textFont, &lineW, &lineH);
            if (end == start) MeasureText(u" ", 1, textFont, nullptr, &lineH);  // an empty line keeps its place
            if (end > start)
                out.runs.push_back({start, end - start, alignLine(alignment, x, w, lineW, 0) + offsetX, lineY, 1, w,
                                    lineH, textFont, 0, 0, textColour});
            lineY += lineH;
            start = end + 1;
        }
    } else if (m_markup.plainLength == m_length) {
        if (m_length > 0)
            out.runs.push_back({0, m_length, x0, y0, 1, w, th, textFont, runWidth, fh, textColour});
    } else {
        // Segments one after another from the line's start, each in its own
        // font and colour, unclipped.
        int32_t penX = x0;
        auto segment = [&](int32_t start, int32_t length, FontHandle segmentFont, int32_t cellW, Rgb565 colour) {
            const char16_t* part = nullptr;
            const int32_t units = uiMarkupSlice(m_text, m_length, start, length, &part);
            if (units <= 0) return;
            const int32_t partStart = static_cast<int32_t>(part - m_text);
            out.runs.push_back({partStart, units, penX, y0, 0, 0, 0, segmentFont, cellW, fh, colour});
            penX += Width(partStart, units, segmentFont);
        };
        segment(m_markup.pStart, m_markup.pLength, pbFont, 0, pbColour);
        segment(m_markup.bStart, m_markup.bLength, pbFont, 0, pbColour);
        segment(m_markup.plainStart, m_markup.plainLength, textFont, runWidth, textColour);
        segment(m_markup.sStart, m_markup.sLength, sFont, 0, sColour);
    }

    if (markerPosition >= 0) {
        const int32_t markerX = x0 + Width(0, std::min(markerPosition, m_length), textFont);
        out.marker = 1;
        out.markerX1 = markerX;
        out.markerX2 = markerX + fw / 2 + 2;
        out.markerY = y0 + fh + 2;
    }
    if (steps > 0) SetFontSize(textFont, fw, fh);
}

int32_t CTextBox::DrawCommaLines(int32_t x, int32_t y, int32_t w, int32_t, FontHandle textFont, int32_t cellWidth,
                                 int32_t cellHeight) {
    UiTextBoxLayout layout;
    layout.font = textFont;
    layout.cellWidth = cellWidth;
    layout.cellHeight = cellHeight;
    const int32_t lines = CommaLayout(x, y, w, textFont, cellWidth, cellHeight, &layout);
    Render(layout);
    return lines;
}

// Breaks the text at ", " into up to three lines: the part before the first
// comma is a line of its own; after it, each line runs to the last comma
// that still keeps it narrower than the width (or to the first comma at all
// when none does). Whatever follows the third line is left out.
int32_t CTextBox::CommaLayout(int32_t x, int32_t y, int32_t w, FontHandle textFont, int32_t cellWidth,
                              int32_t cellHeight, UiTextBoxLayout* layout) {
    SetFontSize(textFont, cellWidth, cellHeight);
    const int32_t n = m_length;
    int32_t first = 0;
    while (first < n && m_text[first] != u',') ++first;
    if (first >= n) return 0;
    // A line starts after the comma and the space behind it. A comma at the
    // end of the text leaves nothing after it to read, and a unit that is
    // not a space is kept.
    auto after = [this, n](int32_t comma) {
        int32_t next = comma + 1;
        if (next < n && m_text[next] == u' ') ++next;
        return next;
    };
    struct Piece {
        int32_t start;
        int32_t end;
    } lines[UI_COMMA_LINES_MAX];
    int32_t closed = 0;
    if (first > 0) lines[closed++] = {0, first};
    int32_t start = after(first);
    int32_t candidate = -1;
    int32_t laterComma = 0;
    for (int32_t i = first + 1; i < n && closed < UI_COMMA_LINES_MAX; ++i) {
        if (m_text[i] != u',') continue;
        laterComma = 1;
        if (Width(start, i - start, textFont) < w) {
            candidate = i;
        } else if (candidate > start) {
            lines[closed++] = {start, candidate};
            start = after(candidate);
        } else {
            candidate = i;
        }
    }
    if (first == 0 && !laterComma) return 0;
    if (closed < UI_COMMA_LINES_MAX && start < n) {
        if (Width(start, n - start, textFont) < w) {
            lines[closed++] = {start, n};
        } else if (closed < UI_COMMA_LINES_MAX - 1 && candidate > start) {
            lines[closed++] = {start, candidate};
            const int32_t tail = after(candidate);
            if (tail < n) lines[closed++] = {tail, n};
        } else {
            lines[closed++] = {start, n};
        }
    }

    // Every line but the last shrinks until it fits; the shrinking carries
    // on to the following lines and stops at a one-pixel cell.
    int32_t shrink = 0;
    const int32_t smallest = std::min(cellWidth, cellHeight);
    for (int32_t k = 0; k < closed; ++k) {
        const Piece& line = lines[k];
        if (k + 1 < closed)
            while (Width(line.start, line.end - line.start, textFont) >= w && smallest - shrink > 1) {
                ++shrink;
                SetFontSize(textFont, cellWidth - shrink, cellHeight - shrink);
            }
        layout->runs.push_back({line.start, line.end - line.start, x, y + k * (cellHeight + kCommaLineGap), 1, w,
                                cellHeight + kCommaLineClip, textFont, cellWidth - shrink, cellHeight - shrink,
                                textColour});
    }
    if (shrink > 0) SetFontSize(textFont, cellWidth, cellHeight);
    layout->commaLines = closed;
    return closed;
}

void CTextBox::Render(const UiTextBoxLayout& layout) {
    int32_t resized = 0;
    for (const UiTextRun& run : layout.runs) {
        if (run.fontWidth > 0) {
            SetFontSize(run.font, run.fontWidth, run.fontHeight);
            resized = 1;
        }
        SetColor(run.colour);
        if (run.clipped)
            DrawTextClipped(run.x, run.y, run.clipW, run.clipH, m_text + run.start, run.length, run.font);
        else
            DrawText(run.x, run.y, m_text + run.start, run.length, run.font);
    }
    if (layout.marker) {
        SetColor(textColour);
        DrawHLine(layout.markerX1, layout.markerX2, layout.markerY);
        DrawHLine(layout.markerX1, layout.markerX2, layout.markerY + 1);
    }
    if (resized) SetFontSize(layout.font, layout.cellWidth, layout.cellHeight);
}
