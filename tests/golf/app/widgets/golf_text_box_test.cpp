// The golf text box: shrinking, comma lines, multi-line texts, numbers,
// highlight and its frames.

#include <gtest/gtest.h>

#include "golf/app/widgets/golf_text_box.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

using namespace golfpic;

namespace {

class GolfTextBoxTest : public GolfWidgetTest {
protected:
    CGolfTextBox* box(const char16_t* text, int w = 200, int h = 60) {
        auto* b = new CGolfTextBox(nullptr, 0, 0, w, h, text, static_cast<int32_t>(std::u16string(text).size()));
        b->Show();
        pump();
        return b;
    }
    // Rows of the box that hold text pixels (anything but the white ground:
    // small text is mostly grey).
    int inkRows(int w, int h) const {
        int rows = 0;
        for (int y = 0; y < h; ++y) rows += countOther(0, y, w, 1, kWhite) > 0;
        return rows;
    }
};

TEST_F(GolfTextBoxTest, ALineALittleTooWideIsNarrowedToTheWidestThatFits) {
    CGolfTextBox* b = box(u"Golf Course Name", 150);
    int32_t fw = 0, fh = 0;
    b->GetFontSize(b->font, &fw, &fh);
    int32_t full = 0;
    b->MeasureText(b->GetText(), b->GetLength(), b->font, &full, nullptr);
    ASSERT_GT(full, 150 - 6) << "the text must not fit at its size";
    UiTextBoxLayout layout;
    b->Layout(0, 0, 150, 60, &layout);
    ASSERT_EQ(layout.runs.size(), 1u);
    const int32_t narrowed = layout.narrowedWidth;
    EXPECT_LT(narrowed, fw);
    EXPECT_GE(narrowed, 10);
    // The widest cell that fits: one pixel wider does not.
    int32_t w = 0;
    b->SetFontSize(b->font, narrowed, fh);
    b->MeasureText(b->GetText(), b->GetLength(), b->font, &w, nullptr);
    EXPECT_LE(w, 150 - 6);
    b->SetFontSize(b->font, narrowed + 1, fh);
    b->MeasureText(b->GetText(), b->GetLength(), b->font, &w, nullptr);
    EXPECT_GT(w, 150 - 6);
    b->SetFontSize(b->font, fw, fh);
    b->Invalidate();
    pump();
    int32_t after = 0, afterH = 0;
    b->GetFontSize(b->font, &after, &afterH);
    EXPECT_EQ(after, fw) << "the size is restored after drawing";
    EXPECT_GT(countColour(0, 0, 150, 60, kBlack), 0);
}

TEST_F(GolfTextBoxTest, CommaLinesWhenTenPixelsDoNotFitAndLinesAtLineFeeds) {
    struct Case {
        const char16_t* text;
        int32_t shrink;
        int minRows, maxRows;  // ink rows: one line of 16 pixels, or several
    } cases[] = {
        // Far too long for 60 pixels even at 10: three comma lines.
        {u"Tokyo Prefecture, Hachioji City, Minami Osawa", 1, 18, 60},
        // No comma and never fitting: still drawn on one line.
        {u"AVeryLongNameWithoutAnyCommaAtAll", 1, 1, 16},
        // Not shrinking: comma lines at the font's size, or the line as it stands.
        {u"North, South", 0, 17, 60},
        {u"NoCommas", 0, 1, 16},
        // Line feeds break lines whatever the width.
        {u"First\nSecond\nThird", 1, 33, 60},
    };
    for (const Case& c : cases) {
        CGolfTextBox* b = box(c.text, 60, 60);
        b->shrinkToFit = c.shrink;
        clearDisplay(kWhite);
        b->Invalidate();
        pump();
        const int rows = inkRows(60, 60);
        EXPECT_GE(rows, c.minRows) << std::string(c.text, c.text + 8);
        EXPECT_LE(rows, c.maxRows) << std::string(c.text, c.text + 8);
        b->Destroy();
        pump();
    }
}

TEST_F(GolfTextBoxTest, PictureNumbersHighlightEdgesAndTransparency) {
    CGolfTextBox* b = box(u"", 100, 60);
    b->pictureSet = theMenu4444Images;
    b->picture = 100;  // a 4 x 4 dot at the left
    b->SetNumbers(GOLF_NUMBERS_BOTH, kDigitBase, 5, kDigitBase, 120);
    b->edgeTop = b->edgeRight = 1;
    clearDisplay(kBlack);
    b->Invalidate();
    pump();
    // Places at x 35, 45, 55; the upper half's at y 8, the lower half's at y 38.
    EXPECT_EQ(pixel(37, 10), kWhite) << "5: two blanks";
    EXPECT_EQ(pixel(47, 10), kWhite);
    EXPECT_EQ(pixel(57, 10), digitColour(5));
    EXPECT_EQ(pixel(37, 40), digitColour(1)) << "120";
    EXPECT_EQ(pixel(47, 40), digitColour(2));
    EXPECT_EQ(pixel(57, 40), digitColour(0));
    EXPECT_EQ(pixel(50, 0), kBlack) << "top edge";
    EXPECT_EQ(pixel(99, 30), kBlack) << "right edge";
    EXPECT_EQ(pixel(0, 10), kWhite) << "no left edge";
    b->numberMode = 1;
    b->Invalidate();
    pump();
    EXPECT_EQ(pixel(57, 10), kWhite) << "other modes show the second number only";

    b->SetText(u"Hi", 2);
    b->pictureSet = -1;
    b->highlighted = 1;
    b->backgroundColour = kBlack;
    b->SetHighlighted(1);
    pump();
    EXPECT_GT(countColour(1, 1, 97, 58, kWhite), 0) << "highlighted text is white by default";

    auto* clear = new CGolfTextBox(nullptr, 0, 100, 100, 40, "plain");
    clear->Show();
    clearDisplay(0x07E0);
    pump();
    EXPECT_EQ(countColour(0, 100, 100, 40, kWhite), 0) << "the UTF-8 box draws no background";
    EXPECT_GT(countColour(0, 100, 100, 40, kBlack), 0);
}

class GolfTextBoxGoldenTest : public GolfDeviceTest {};

TEST_F(GolfTextBoxGoldenTest, Variants) {
    clearDisplay(0x2945);
    struct Variant {
        const char16_t* text;
        int y, h;
        int32_t alignment, frame, highlight, outlined;
    } variants[] = {
        {u"Centred title", 0, 30, 0, 0, 0, 0},
        {u"Left, box frame", 32, 30, 1, 4, 0, 0},
        {u"Right, round frame", 64, 30, 2, 3, 0, 0},
        {u"Highlighted on bevel", 96, 30, 0, 1, 1, 0},
        {u"&pNo.&12&sholes&", 128, 30, 0, 2, 0, 1},
        {u"A rather long course name that shrinks", 160, 30, 0, 0, 0, 0},
        {u"Chiba Prefecture, Ichihara City, Ushiku 1234", 192, 50, 0, 0, 0, 0},
        {u"Two lines\nof text", 244, 40, 0, 0, 0, 0},
    };
    for (const Variant& v : variants) {
        auto* b = new CGolfTextBox(nullptr, 0, v.y, 200, v.h, v.text,
                                   static_cast<int32_t>(std::u16string(v.text).size()));
        b->alignment = v.alignment;
        b->bevelFrame = v.frame == 1;
        b->bottomLine = v.frame == 2;
        b->roundFrame = v.frame == 3;
        b->boxFrame = v.frame == 4;
        b->highlighted = v.highlight;
        b->backgroundColour = v.highlight ? 0x0210 : 0xFFFF;
        b->outlinedSegments = v.outlined;
        b->segmentBox = v.outlined;
        b->pbColour = 0xF800;
        b->sColour = 0x001F;
        b->Show();
    }
    pump();
    expectGolden("golf_text_boxes.png", 0, 0, 200, 284);
}

}  // namespace
