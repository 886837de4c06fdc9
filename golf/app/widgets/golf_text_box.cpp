/*
 * Draws the box in layers: background, frames and edge lines, then a picture with its numbers,
 * then the text on top. Layout, line breaking and narrowing come from the base box, and RenderRuns
 * paints the runs it hands back. Draw changes the base box's text colour and offset for its own
 * needs and puts both back at the end, so the owner's values survive a paint. Of the setters here
 * only SetHighlighted asks for a repaint; new numbers show at the next Draw.
 */
#include "golf/app/widgets/golf_text_box.h"

#include "common/ui/widgets/text_button.h"
#include "golf/app/widgets/golf_digits.h"

namespace {
constexpr Rgb565 kBlack = 0x0000;
constexpr Rgb565 kWhite = 0xFFFF;
constexpr int32_t kRoundFrameInset = 5;

// Outlines and the segment box stand out from the text in either colour.
Rgb565 contrastOf(Rgb565 colour) { return colour == kBlack ? kWhite : kBlack; }
}  // namespace

CGolfTextBox::CGolfTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                           int32_t length)
    : CTextBox(parent, x, y, w, h, text, length) {
    // InitGolf runs after the base constructor, so its colours replace any set there.
    InitGolf();
}

CGolfTextBox::CGolfTextBox(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
    : CTextBox(parent, x, y, w, h, text) {
    InitGolf();
    transparent = 1;
}

void CGolfTextBox::InitGolf() {
    textColour = kBlack;
    backgroundColour = kWhite;
}

void CGolfTextBox::SetHighlighted(int32_t on) {
    highlighted = on;
    Invalidate();
}

void CGolfTextBox::SetNumbers(int32_t mode, int32_t base1, int32_t value1, int32_t base2, int32_t value2) {
    numberMode = mode;
    numbers[0] = {base1, value1};
    numbers[1] = {base2, value2};
}

// The far lines sit on the last column and row inside the box: at x 10 with width 50 the right
// line is at 59, not 60.
void CGolfTextBox::DrawEdges(int32_t x, int32_t y, int32_t w, int32_t h) {
    SetColor(kBlack);
    if (edgeTop) DrawHLine(x, x + w - 1, y);
    if (edgeLeft) DrawVLine(x, y, y + h - 1);
    if (edgeBottom) DrawHLine(x, x + w - 1, y + h - 1);
    if (edgeRight) DrawVLine(x + w - 1, y, y + h - 1);
}

void CGolfTextBox::DrawPictureAndNumbers(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* pictureWidth) {
    *pictureWidth = 0;
    // The width stays 0 here, so Draw does not move the text; the numbers are left out too, as
    // they need the same picture set.
    if (pictureSet < 0 || picture < 0) return;
    int32_t pw = 0, ph = 0;
    GetImageSize(pictureSet, picture, &pw, &ph);
    DrawImageBlended(x, y + (h - ph) / 2, pictureSet, picture);
    *pictureWidth = pw;
    if (numberMode == GOLF_NUMBERS_OFF) return;
    // An odd height loses its last row: 41 gives two halves of 20, the lower one starting at y +
    // 20.
    const int32_t half = h / 2;
    if (numberMode == GOLF_NUMBERS_BOTH)
        golfDrawNumber(this, pictureSet, numbers[0].digitBase, numbers[0].value, -1, x, y, w, half);
    golfDrawNumber(this, pictureSet, numbers[1].digitBase, numbers[1].value, -1, x, y + half, w, half);
}

void CGolfTextBox::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!transparent) {
        // The fill comes first because it would cover any frame or edge drawn before it.
        SetColor(backgroundColour);
        FillRect(x, y, w, h);
        if (bevelFrame) DrawBevelFrame(x, y, w, h);
        if (bottomLine) DrawBottomLine(x, y, w, h);
        if (roundFrame) DrawRoundFrame(x, y, w, h);
        if (boxFrame) DrawBoxFrame(x, y, w, h);
        DrawEdges(x, y, w, h);
    }
    int32_t pictureWidth = 0;
    DrawPictureAndNumbers(x, y, w, h, &pictureWidth);
    // An empty text still gets its background, picture and numbers.
    if (m_length <= 0) return;

    // The toolkit box lays the text out in its text colour and from its
    // offsets; the golf additions go in for this drawing only.
    const Rgb565 savedColour = textColour;
    const int32_t savedOffsetX = offsetX;
    textColour = highlighted ? highlightColour : textColour;
    // With a round frame and a 24-pixel picture, a left-aligned single line moves 5 + 24 = 29
    // pixels right; several lines or another alignment move by the frame's 5 only. Without the
    // restore at the end each repaint would add the shift again.
    if (roundFrame) offsetX += kRoundFrameInset;
    if (alignment == UI_ALIGN_LEFT && m_lineCount < 2) offsetX += pictureWidth;

    // A line that must not shrink is broken at its commas when it has any;
    // one without commas is drawn as it stands.
    int32_t drawn = 0;
    if (m_lineCount < 2 && !shrinkToFit) {
        const FontHandle textFont = ownFont >= 0 ? ownFont : font;
        int32_t fw = 0, fh = 0;
        GetFontSize(textFont, &fw, &fh);
        drawn = DrawCommaLines(x, y, w, h, textFont, fw, fh);
    }
    if (!drawn) {
        UiTextBoxLayout layout;
        Layout(x, y, w, h, &layout);
        RenderRuns(layout);
    }
    textColour = savedColour;
    offsetX = savedOffsetX;
}

void CGolfTextBox::RenderRuns(const UiTextBoxLayout& layout) {
    const bool marked = m_markup.plainLength != m_length;
    int32_t resized = 0;
    for (const UiTextRun& run : layout.runs) {
        if (run.fontWidth > 0) {
            SetFontSize(run.font, run.fontWidth, run.fontHeight);
            resized = 1;
        }
        const char16_t* text = m_text + run.start;
        if (marked && !run.clipped) {
            // Segments stand one after another on one line, unclipped.
            if (segmentBox && run.start == m_markup.plainStart) {
                int32_t tw = 0, th = 0;
                MeasureText(text, run.length, run.font, &tw, &th);
                SetColor(contrastOf(run.colour));
                FillRect(run.x, run.y, tw, th);
            }
            SetColor(run.colour);
            if (outlinedSegments)
                DrawTextOutlined(run.x, run.y, text, run.length, run.font, contrastOf(run.colour));
            else
                DrawText(run.x, run.y, text, run.length, run.font);
            continue;
        }
        SetColor(run.colour);
        if (run.clipped)
            DrawTextClipped(run.x, run.y, run.clipW, run.clipH, text, run.length, run.font);
        else
            DrawText(run.x, run.y, text, run.length, run.font);
    }
    // A run's size is set on the font itself, so the layout's cell size goes back for whatever is
    // drawn with it next.
    if (resized) SetFontSize(layout.font, layout.cellWidth, layout.cellHeight);
}
