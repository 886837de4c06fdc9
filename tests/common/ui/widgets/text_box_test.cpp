// Text boxes: narrowing a single line, comma lines (their breaks, shrinking,
// the bounds that end both loops in a box nothing fits into), placement,
// segments, the marker and the background; three-slice bars.
#include <string>
#include <vector>

#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/three_slice.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Counts units up to the terminating zero, which is left out, so a text with a zero inside would
// be measured short.
int32_t len(const char16_t* text) { return static_cast<int32_t>(std::char_traits<char16_t>::length(text)); }

// The measuring helpers work on the box's own font and put its size back, so a test can mix them
// with Layout in any order. Widths that depend on the font are measured and not written as
// numbers.
class TextBox : public WidgetTest {
protected:
    // Shows the box and pumps before handing it over, so its first paint is done when a test
    // starts. Layout is given a rectangle of its own, so a test can try many widths on one box.
    CTextBox* makeBox(const char16_t* text, int32_t w = 200, int32_t h = 40) {
        auto* box = new CTextBox(nullptr, 0, 0, w, h, text, len(text));
        box->Show();
        pump();
        return box;
    }
    // The width of a text in the box's font at a square cell of size.
    static int32_t widthAt(CTextBox* box, const char16_t* text, int32_t size) {
        // The cell is saved here and put back below because size changes the box's own font; left
        // changed, it would alter the next Layout and make expectCell fail.
        int32_t fw = 0, fh = 0;
        box->GetFontSize(box->font, &fw, &fh);
        box->SetFontSize(box->font, size, size);
        int32_t width = 0;
        box->MeasureText(text, len(text), box->font, &width, nullptr);
        box->SetFontSize(box->font, fw, fh);
        return width;
    }
    // A run is a start and a length within the box's text and has no terminator of its own: in
    // "Aa, Bb" the run "Aa" is followed by the comma. The copy therefore needs the explicit
    // length.
    static std::u16string textOf(CTextBox* box, const UiTextRun& run) {
        return std::u16string(box->GetText() + run.start, static_cast<size_t>(run.length));
    }
    // Keeps the order of the runs, so it serves for stacked lines as well as for segments that
    // follow one another on one row.
    static std::vector<std::u16string> linesOf(CTextBox* box, const UiTextBoxLayout& layout) {
        std::vector<std::u16string> lines;
        for (const UiTextRun& run : layout.runs) lines.push_back(textOf(box, run));
        return lines;
    }
    // Layout and DrawCommaLines resize the font while they measure. This checks that the expected
    // cell is in place afterwards, which the next draw or measurement depends on.
    static void expectCell(CTextBox* box, int32_t w, int32_t h) {
        int32_t fw = 0, fh = 0;
        box->GetFontSize(box->font, &fw, &fh);
        EXPECT_EQ(fw, w);
        EXPECT_EQ(fh, h);
    }
};

TEST_F(TextBox, DefaultsOfConstruction) {
    CTextBox* box = makeBox(u"Value");
    EXPECT_EQ(box->textColour, 0x3186);
    EXPECT_EQ(box->backgroundColour, 0xFFFF);
    EXPECT_EQ(box->alignment, UI_ALIGN_CENTRE);
    // The marker position counts units of the text from its start, so -1 lies outside it and
    // stands for no marker.
    EXPECT_EQ(box->markerPosition, -1);
    EXPECT_EQ(box->image, -1);
    EXPECT_EQ(box->IsEnabled(), 0) << "a text box never takes the focus";
    auto* narrow = new CTextBox(nullptr, 0, 0, 50, 20, "Tokyo, Japan");
    EXPECT_EQ(narrow->GetLength(), 12);
    // The comma does not count as a line break here: lines are counted from newlines, and comma
    // lines arise only in Layout.
    EXPECT_EQ(narrow->GetLineCount(), 1);
}

TEST_F(TextBox, ASingleLineIsNarrowedUntilItFitsTheWidthLessSix) {
    const char16_t* text = u"Narrow this line";
    CTextBox* box = makeBox(text);
    // The box width is built from the measured text. If the text were 100 wide, a box of 106 would
    // leave exactly 100 and fit, while 105 would leave 99 and start the narrowing.
    const int32_t tw = widthAt(box, text, 16);
    UiTextBoxLayout layout;
    box->Layout(0, 0, tw + 6, 40, &layout);
    EXPECT_EQ(layout.narrowedWidth, 16) << "exactly w - 6 wide fits";
    ASSERT_EQ(layout.runs.size(), 1u);
    // A font width of 0 in a run means that no other cell is set for drawing; a narrowed run
    // carries its width instead.
    EXPECT_EQ(layout.runs[0].fontWidth, 0) << "drawn in the font as it stands";

    box->Layout(0, 0, tw + 5, 40, &layout);
    ASSERT_LT(layout.narrowedWidth, 16) << "one pixel too wide";
    EXPECT_LE(widthAt(box, text, layout.narrowedWidth), tw + 5 - 6);
    // Together with the check above this pins the result to the widest cell that fits: the cell
    // found fits and the next larger one does not.
    EXPECT_GT(widthAt(box, text, layout.narrowedWidth + 1), tw + 5 - 6) << "narrowed no further than needed";
    EXPECT_EQ(layout.runs[0].fontWidth, layout.narrowedWidth);
    EXPECT_EQ(layout.commaLines, 0);
    expectCell(box, 16, 16);
}

// Texts that need a cell below 10 pixels: comma lines at 10 x 10 where the
// text has commas, else one line narrowed below 10. The width is that of a
// reference text at 10 pixels plus one.
TEST_F(TextBox, CommaLinesBreakTheTextWhenNarrowingIsNotEnough) {
    // widthOf names the reference text that sets the box width, so each case says which part just
    // fits at the comma cell.
    struct Case {
        const char16_t* text;
        const char16_t* widthOf;
        std::vector<std::u16string> lines;  // empty: one narrowed line
    };
    // A line takes parts while they fit, and a break drops the comma and a space after it. With
    // the width of "Bb, Cc", "Aa" closes alone, "Bb, Cc" fills the second line and "Dd" is left
    // for the third. With the width of "Bb" the first two lines hold one part each, and the third
    // gets "Cc, Dd" unbroken.
    const Case cases[] = {
        {u"Aaaa Bbbb, Cccc Dddd, Eeee Ffff", u"Cccc Dddd", {u"Aaaa Bbbb", u"Cccc Dddd", u"Eeee Ffff"}},
        {u"Aa, Bb, Cc, Dd", u"Bb, Cc", {u"Aa", u"Bb, Cc", u"Dd"}},
        {u"Aa, Bb, Cc, Dd", u"Bb", {u"Aa", u"Bb", u"Cc, Dd"}},  // the third line takes the rest, too wide or not
        {u"Aa, Bb, Cc, Dd, Ee, Ff", u"Bb", {u"Aa", u"Bb", u"Cc, Dd"}},  // three lines closed: the rest is left out
        {u"Aaaa Bbbb Cccc Dddd,", u"Aaaa", {u"Aaaa Bbbb Cccc Dddd"}},    // nothing is read past a final comma
        {u"Aaaa Bbbb, C", u"Aaaa", {u"Aaaa Bbbb", u"C"}},  // the first line shrinks
        {u"Aaaa Bbbb,Cccc Dddd", u"Cccc Dddd", {u"Aaaa Bbbb", u"Cccc Dddd"}},  // no space: nothing dropped
        {u"Aaaa Bbbb Cccc Dddd", u"Aaaa", {}},
        {u",Aaaa Bbbb Cccc Dddd", u"Aaaa", {}},  // the only comma is the first unit
    };
    for (const Case& c : cases) {
        // Copies unit by unit into a narrow string for the trace message, which works because the
        // case texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + len(c.text)));
        CTextBox* box = makeBox(c.text);
        // The extra pixel is needed because a comma line fits only when it is narrower than the
        // box; at equal width it would already shrink.
        const int32_t w = widthAt(box, c.widthOf, UI_COMMA_LINE_CELL) + 1;
        UiTextBoxLayout layout;
        box->Layout(0, 0, w, 40, &layout);
        expectCell(box, 16, 16);
        if (c.lines.empty()) {
            EXPECT_EQ(layout.commaLines, 0);
            // Stops the test here if there is no run, since the next lines read the first one.
            ASSERT_EQ(layout.runs.size(), 1u);
            EXPECT_LT(layout.narrowedWidth, UI_COMMA_LINE_CELL) << "one line, narrowed below 10";
            EXPECT_EQ(layout.runs[0].fontWidth, layout.narrowedWidth);
        } else {
            EXPECT_EQ(layout.commaLines, static_cast<int32_t>(c.lines.size()));
            EXPECT_EQ(linesOf(box, layout), c.lines);
            // Every line but the last shrinks until it fits, and the next
            // line starts from that cell.
            int32_t size = UI_COMMA_LINE_CELL;
            // Recomputes the expected cell line by line. size is declared outside the loop, so a
            // reduction made for one line holds for those after it: in "Aaaa Bbbb, C" the "C" is
            // drawn in the cell that "Aaaa Bbbb" needed.
            for (size_t k = 0; k < layout.runs.size(); ++k) {
                const UiTextRun& run = layout.runs[k];
                // The last line is not shrunk for its own width; it takes over the cell as it is.
                // Adding to k instead of subtracting from the unsigned size avoids a wrap.
                if (k + 1 < layout.runs.size())
                    while (size > 1 && widthAt(box, textOf(box, run).c_str(), size) >= w) --size;
                EXPECT_EQ(run.fontWidth, size) << k;
                EXPECT_EQ(run.x, 0);
                // The step of 14 comes from the unshrunk cell, so lines start at 0, 14 and 28 even
                // when their font has become smaller.
                EXPECT_EQ(run.y, static_cast<int32_t>(k) * 14) << "10-pixel cells, 4 apart";
                EXPECT_EQ(run.clipW, w);
                EXPECT_EQ(run.clipH, 12);
            }
        }
        box->Destroy();
        pump();
    }
}

TEST_F(TextBox, ATooWideCommaLineShrinksAndTheShrinkingCarriesOn) {
    CTextBox* box = makeBox(u"Aaaa Bbbb Cccc, Dd");
    // The box has room for about a third of the first line at 10 pixels, and there is no comma
    // inside that line to break at, so shrinking is the one way left.
    const int32_t w = widthAt(box, u"Aaaa", 10) + 1;
    UiTextBoxLayout layout;
    box->Layout(0, 0, w, 40, &layout);
    ASSERT_EQ(linesOf(box, layout), (std::vector<std::u16string>{u"Aaaa Bbbb Cccc", u"Dd"}));
    const int32_t size = layout.runs[0].fontWidth;
    EXPECT_LT(size, 10);
    EXPECT_LT(widthAt(box, u"Aaaa Bbbb Cccc", size), w);
    EXPECT_GE(widthAt(box, u"Aaaa Bbbb Cccc", size + 1), w) << "shrunk no further than needed";
    // The height loses as many pixels as the width: a width of 3 would mean 7 steps and a height
    // of 10 - 7 = 3.
    EXPECT_EQ(layout.runs[0].fontHeight, 10 - (10 - size)) << "width and height shrink together";
    EXPECT_EQ(layout.runs[1].fontWidth, size) << "the next line keeps the shrunk cell";
    EXPECT_EQ(layout.runs[1].y, 14) << "lines stay 14 pixels apart";

    // The Part's own entry point draws the same lines and gives the cell back.
    EXPECT_EQ(box->DrawCommaLines(0, 0, w, 40, box->font, 10, 10), 2);
    // The cell is now 10 x 10 and not the 16 x 16 from before the call: DrawCommaLines leaves the
    // font at the cell passed to it.
    expectCell(box, 10, 10);
}

// Boxes nothing fits into end both loops at a one-pixel cell; a font that
// is not open skips them.
TEST_F(TextBox, TooSmallBoxesAndMissingFontsEndTheLoops) {
    // Less the 6 pixels of margin these widths become -6, -5 and -26, so no text can fit and just
    // the lower bound of the cell ends the loops.
    for (int32_t w : {0, 1, -20}) {
        SCOPED_TRACE(w);
        CTextBox* plain = makeBox(u"No commas in this text at all");
        UiTextBoxLayout layout;
        plain->Layout(0, 0, w, 40, &layout);
        EXPECT_EQ(layout.narrowedWidth, 1);
        EXPECT_EQ(layout.commaLines, 0);
        expectCell(plain, 16, 16);

        CTextBox* commas = makeBox(u"Aaaa, Bbbb, Cccc");
        commas->Layout(0, 0, w, 40, &layout);
        // Each part is too wide by itself, so every comma closes a line and the three parts give
        // three lines. The first shrinks to one pixel and the others inherit that.
        ASSERT_EQ(layout.commaLines, 3);
        EXPECT_EQ(layout.runs[0].fontWidth, 1);
        EXPECT_EQ(layout.runs[2].fontWidth, 1);
        expectCell(commas, 16, 16);
        EXPECT_EQ(commas->DrawCommaLines(0, 0, w, 40, commas->font, 10, 10), 3);
        expectCell(commas, 10, 10);
    }
    CTextBox* noFont = makeBox(u"Aaaa, Bbbb, Cccc");
    noFont->CloseFont(noFont->font);
    // The handle is cleared after the closing so that the box does not go on using a closed font.
    noFont->font = -1;
    UiTextBoxLayout layout;
    noFont->Layout(0, 0, 1, 40, &layout);
    EXPECT_EQ(layout.commaLines, 0);
    // With an open font a width of 1 would give 1 here; 0 shows that no cell was read and no loop
    // ran.
    EXPECT_EQ(layout.narrowedWidth, 0);
    noFont->Draw(0, 0, 1, 40);  // nothing to draw the text with, and no harm
}

TEST_F(TextBox, SingleLinePlacementByAlignmentAndOffsets) {
    const char16_t* text = u"Abc";
    CTextBox* box = makeBox(text, 100, 40);
    const int32_t tw = widthAt(box, text, 16);
    int32_t th = 0;
    box->MeasureText(text, 3, box->font, nullptr, &th);
    struct Case {
        int32_t alignment, offsetX, offsetY, h, x, y;
    };
    // The left edge keeps 5 pixels free and the right edge 2; offsets are added last. For a text
    // 30 wide, right alignment gives 100 - 30 - 2 = 68, and an offset of 3 makes it 71, while y
    // goes from 12 to 12 - 4 = 8.
    const Case cases[] = {
        {UI_ALIGN_CENTRE, 0, 0, 40, (100 - tw) / 2, (40 - 16) / 2},
        {UI_ALIGN_LEFT, 0, 0, 40, 5, 12},
        {UI_ALIGN_RIGHT, 0, 0, 40, 100 - tw - 2, 12},
        {UI_ALIGN_RIGHT, 3, -4, 40, 100 - tw - 2 + 3, 8},
        {UI_ALIGN_LEFT, 0, 0, th, 5, 0},  // not higher than the text: at the top
        {7, 2, 0, 40, 2, 12},             // no rule for the alignment: the left edge
    };
    for (const Case& c : cases) {
        box->alignment = c.alignment;
        box->offsetX = c.offsetX;
        box->offsetY = c.offsetY;
        UiTextBoxLayout layout;
        box->Layout(0, 0, 100, c.h, &layout);
        ASSERT_EQ(layout.runs.size(), 1u);
        EXPECT_EQ(layout.runs[0].x, c.x) << c.alignment;
        EXPECT_EQ(layout.runs[0].y, c.y) << c.alignment;
        EXPECT_EQ(layout.runs[0].clipW, 100);
        // The clip height is the measured text height, whereas the vertical centring above works
        // with the 16-pixel cell.
        EXPECT_EQ(layout.runs[0].clipH, th);
    }
}

TEST_F(TextBox, LinesOfAMultiLineTextStackFromTheTop) {
    const char16_t* text = u"A very wide first line\nab\n\ncd";
    CTextBox* box = makeBox(text, 60, 80);
    const int32_t ab = widthAt(box, u"ab", 16);
    int32_t lineH = 0;
    box->MeasureText(u"ab", 2, box->font, nullptr, &lineH);
    int32_t spaceH = 0;
    // An empty line has no text to measure, so it advances by the height of a space, which need
    // not equal that of "ab".
    box->MeasureText(u" ", 1, box->font, nullptr, &spaceH);
    struct Case {
        int32_t alignment, wideX, abX;
    };
    // Several lines have no left margin, unlike a single line with its 5 pixels, but keep the 2
    // pixels on the right. For an "ab" 20 wide the centred line starts at 20 and the right-aligned
    // one at 38.
    for (const Case& c : {Case{UI_ALIGN_CENTRE, 0, (60 - ab) / 2}, Case{UI_ALIGN_LEFT, 0, 0},
                          Case{UI_ALIGN_RIGHT, 0, 60 - ab - 2}}) {
        box->alignment = c.alignment;
        box->offsetY = 3;
        UiTextBoxLayout layout;
        box->Layout(0, 0, 60, 80, &layout);
        ASSERT_EQ(linesOf(box, layout), (std::vector<std::u16string>{u"A very wide first line", u"ab", u"cd"}));
        EXPECT_EQ(layout.narrowedWidth, 16) << "several lines are not narrowed";
        EXPECT_EQ(layout.runs[0].x, c.wideX) << "a line that does not fit starts at the edge";
        EXPECT_EQ(layout.runs[1].x, c.abX);
        // The first line sits at the offset itself: several lines are not centred in the height.
        EXPECT_EQ(layout.runs[0].y, 3);
        EXPECT_EQ(layout.runs[1].y, 3 + lineH);
        EXPECT_EQ(layout.runs[2].y, 3 + 2 * lineH + spaceH) << "an empty line keeps its place";
        EXPECT_EQ(layout.runs[1].clipH, lineH);
    }
}

TEST_F(TextBox, SegmentsFollowOneAnotherInTheirOwnFontsAndColours) {
    const char16_t* text = u"&pNo.&5&skm&";
    CTextBox* box = makeBox(text, 200, 40);
    // The three fonts get different cells, 12, 10 and the box's 16, so a segment measured in the
    // wrong font would shift the ones after it.
    box->pbFont = box->OpenFont("VL_GOTHIC_N");
    box->SetFontSize(box->pbFont, 12, 12);
    box->sFont = box->OpenFont("VERA_SANS_N");
    box->SetFontSize(box->sFont, 10, 10);
    box->pbColour = 0x001F;
    box->sColour = 0xF800;
    // The row starts where the whole text, marks included, would be centred in the box's font.
    // That is why tw measures the raw text and not the sum of the three segments.
    const int32_t tw = widthAt(box, text, 16);
    int32_t noW = 0, fiveW = 0;
    box->MeasureText(u"No.", 3, box->pbFont, &noW, nullptr);
    box->MeasureText(u"5", 1, box->font, &fiveW, nullptr);
    UiTextBoxLayout layout;
    box->Layout(0, 0, 200, 40, &layout);
    ASSERT_EQ(linesOf(box, layout), (std::vector<std::u16string>{u"No.", u"5", u"km"}));
    const int32_t x0 = (200 - tw) / 2;
    EXPECT_EQ(layout.runs[0].x, x0);
    EXPECT_EQ(layout.runs[1].x, x0 + noW);
    EXPECT_EQ(layout.runs[2].x, x0 + noW + fiveW);
    EXPECT_EQ(layout.runs[0].font, box->pbFont);
    EXPECT_EQ(layout.runs[1].font, box->font);
    EXPECT_EQ(layout.runs[2].font, box->sFont);
    EXPECT_EQ(layout.runs[0].colour, 0x001F);
    EXPECT_EQ(layout.runs[1].colour, 0x3186);
    EXPECT_EQ(layout.runs[2].colour, 0xF800);
    for (const UiTextRun& run : layout.runs) EXPECT_EQ(run.clipped, 0);
}

TEST_F(TextBox, DrawingFillsPlacesThePictureAndUnderlinesAtTheMarker) {
    auto* pictured = new CTextBox(nullptr, 150, 200, 60, 30, nullptr, 0);
    // The picture fields are set before Show, so the first paint already uses them.
    pictured->imageSet = testImages;
    pictured->imageMode = UI_PICTURE_CENTRED;
    pictured->image = pic::kIcon;  // 12 x 12
    pictured->Show();
    auto* box = new CTextBox(nullptr, 20, 30, 120, 40, u"Abcd", 4);
    box->backgroundColour = 0x07E0;
    box->textColour = 0xF800;
    box->markerPosition = 2;
    box->Show();
    pump();
    // The picture starts at (60 - 12) / 2 = 24 and (30 - 12) / 2 = 9 and ends at 35 and 20. The
    // pixels just outside two opposite corners must stay white.
    EXPECT_EQ(pixel(150 + 24, 200 + 9), pic::kColour[pic::kIcon]) << "the picture centred";
    EXPECT_EQ(pixel(150 + 35, 200 + 20), pic::kColour[pic::kIcon]);
    EXPECT_EQ(pixel(150 + 23, 200 + 9), kWhite);
    EXPECT_EQ(pixel(150 + 36, 200 + 21), kWhite);
    const int32_t tw = widthAt(box, u"Abcd", 16);
    // Position 2 puts the marker after two units, so its x is the start of the centred text plus
    // the width of "Ab".
    const int32_t markerX = 20 + (120 - tw) / 2 + widthAt(box, u"Ab", 16);
    // The row is 30 + 12 + 16 + 2 = 60: the centred cell, then two pixels below it.
    const int32_t markerY = 30 + (40 - 16) / 2 + 16 + 2;
    EXPECT_EQ(pixel(21, 31), 0x07E0) << "background colour";
    for (int32_t dx : {0, 8 / 2 + 2, 16 / 2 + 2})
        for (int32_t dy : {0, 1}) EXPECT_EQ(pixel(markerX + dx, markerY + dy), 0xF800) << dx << "," << dy;
    EXPECT_EQ(pixel(markerX + 16 / 2 + 3, markerY), 0x07E0) << "the marker is half a cell and two pixels long";
    bool inked = false;
    // Marker and text share one colour, so only rows above the marker count as text.
    for (int y = 30; y < 70 && !inked; ++y)
        for (int x = 20; x < 140; ++x) inked |= pixel(x, y) == 0xF800 && y < markerY;
    EXPECT_TRUE(inked) << "the text in its colour";
    expectCell(box, 16, 16);

    // A three-slice background across the whole box.
    box->imageSet = testImages;
    box->imageMode = UI_PICTURE_THREE_SLICE;
    box->image = pic::kLeftCap;
    box->markerPosition = -1;
    // Assigning the fields asks for no repaint, so the box has to be invalidated before the pump.
    box->Invalidate();
    pump();
    EXPECT_EQ(pixel(20, 30), pic::kColour[pic::kLeftCap]);
    EXPECT_EQ(pixel(20 + 10, 30), pic::kColour[pic::kMiddle]);
    EXPECT_EQ(pixel(20 + 119, 30), pic::kColour[pic::kRightCap]);
    EXPECT_EQ(pixel(20 + 60, 30 + 20), 0x07E0) << "below the 8-pixel bar";
}

// Bars from a 10-pixel left end, a 4-pixel middle and a 10-pixel right end.
TEST_F(TextBox, ThreeSliceBarsRepeatTheMiddleUntilTheRightEnd) {
    // The bars are drawn straight onto this widget, outside its own painting. Pumping first lets
    // its pending paint pass before them.
    auto* canvasWidget = background();
    pump();
    struct Case {
        int32_t w;
        int32_t rightAt;  // where the right end goes
    };
    // The middle repeats from 10 in steps of 4 until it reaches w - 10. For 25 that limit is 15,
    // so it goes 10, 14, 18 and the right end sticks out past the width. For 20 and 5 no middle is
    // drawn.
    for (const Case& c : {Case{40, 30}, Case{25, 18}, Case{20, 10}, Case{5, 10}}) {
        canvasWidget->SetColor(kWhite);
        canvasWidget->FillRect(0, 0, kWidth, 20);
        // Just the left end's index is passed; the middle and the right end are found from it. The
        // 99 is a height that must have no effect on the 8-pixel bar.
        uiDrawThreeSliceImage(canvasWidget, 0, 0, c.w, 99, testImages, pic::kLeftCap);
        EXPECT_EQ(pixel(0, 0), pic::kColour[pic::kLeftCap]) << c.w;
        for (int32_t j = 10; j < c.rightAt; ++j) EXPECT_EQ(pixel(j, 4), pic::kColour[pic::kMiddle]) << c.w << " " << j;
        EXPECT_EQ(pixel(c.rightAt, 7), pic::kColour[pic::kRightCap]) << c.w;
        EXPECT_EQ(pixel(c.rightAt + 9, 0), pic::kColour[pic::kRightCap]) << c.w;
        EXPECT_EQ(pixel(c.rightAt + 10, 0), kWhite) << c.w;
        EXPECT_EQ(pixel(0, 8), kWhite) << "the height is not used";
    }
    canvasWidget->FillRect(0, 0, kWidth, 20);
    uiDrawThreeSliceImage(canvasWidget, 0, 0, 40, 8, testImages, -1);
    EXPECT_EQ(pixel(0, 0), kWhite) << "no picture";
    // The last picture of the set: no middle to repeat, and the loop still ends.
    uiDrawThreeSliceImage(canvasWidget, 0, 0, 200, 8, testImages, pic::kCount - 1);
    // The first picture is still drawn, although the set has none after it to use as middle or
    // right end.
    EXPECT_EQ(pixel(0, 0), pic::kColour[pic::kCount - 1]);
}

}  // namespace
