// The paged list drawn on the canvas: row frames, texts in one or two
// lines, the scroll column with its arrows and page texts, and the text
// that slides while its row is held.
#include <algorithm>
#include <string>
#include <vector>

#include "common/ui/widgets/paged_list.h"
#include "host/host_clock.h"
#include "tests/common/ui/list_fixture.h"

namespace {

// At the display's corner, 200 x 160 (half the 320-high display: the short
// arrows, 20 x 24); four rows of 35 pixels from y 10. Rows are 180 wide:
// frame ends 6 wide, the right end at 180 - 12 - 3 = 165.
constexpr int kW = 200, kH = 160, kRow = 35, kMargin = 10, kRowsW = 180, kRightEnd = 165;

// Fixture for a list whose repaints the test controls. Helpers build and show a list, turn row
// numbers into drawing and pen positions, and read the canvas back as ink bounds or raw pixels.
// Input and ticks go through the event queue, so a test looks at pixels only after the queue has
// been pumped.
class PagedList : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Timer ticks would repaint at moments of their own: the tests
        // post them.
        hostClockSetSpeed(0.0001);
    }
    // Builds a four-row list, fills it and shows it. The row height is set before the first paint,
    // because the position helpers assume rows of kRow pixels. The background is drawn anew first,
    // so pixels of an earlier list do not count as ink.
    CPagedList* list(const std::vector<std::u16string>& texts, int w = kW, int h = kH) {
        background();
        auto* l = new CPagedList(nullptr, 0, 0, w, h, 4, theMenuImages, 1, 1);
        l->rowHeight = kRow;
        for (const std::u16string& text : texts)
            l->AddItem(new CMarkupListItem(text.data(), static_cast<int32_t>(text.size())));
        l->Show();
        pump();
        return l;
    }
    static int rowTop(int r) { return kMargin + r * kRow; }
    // Differs from rowTop by the margin. Row 1 is drawn from y 45 to 79 but is hit from 35 to 69;
    // the returned 52 lies in both ranges.
    static int penY(int r) { return r * kRow + kRow / 2; }  // hit tests take no margin
    int width(CPagedList* l, const std::u16string& text) {
        int32_t w = 0, h = 0;
        l->MeasureText(text.data(), static_cast<int32_t>(text.size()), l->font, &w, &h);
        return w;
    }
    // The leftmost and rightmost columns and the top and bottom rows of the
    // band's pixels that differ from the background colour, within x < right.
    struct Ink {
        // The start values are an empty box: right and bottom stay -1 when no pixel differs, which
        // a test can check before it trusts the bounds.
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    };
    // The limits bottom and right are exclusive, while the bounds in the result are inclusive, so
    // bottom - top of an Ink is one less than its height in pixels.
    Ink inkIn(int top, int bottom, int right, Rgb565 background) const {
        Ink ink;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < right; ++x)
                if (pixel(x, y) != background) {
                    ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }
    // Pixels are stored row by row, kW to a row, so the pixel at (x, top + y) is found at y * kW +
    // x.
    std::vector<Rgb565> band(int top, int bottom) const {
        std::vector<Rgb565> pixels;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kW; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    }
    // Stands in for the timer, which SetUp slows down: the tick is addressed to the list's handle
    // and handled before this returns.
    void tick(CPagedList* l) {
        uiPostEvent(UiEvent{UI_MSG_SCROLL_TICK, l->GetHandle(), 0, 0, 0, 0, 0});
        pump();
    }
};

// The limit is the list's own height: 160 still takes the short arrows, 161 the tall ones. The
// tall arrows also have picture numbers of their own and set a different column width.
TEST_F(PagedList, TheListHeightChoosesTheArrows) {
    CPagedList* half = list({}, kW, kH);
    EXPECT_EQ(half->tall, 0);
    EXPECT_EQ(half->columnWidth, listpic::kShortW);
    EXPECT_EQ(half->upArrowHeight, listpic::kShortH);
    EXPECT_EQ(half->downArrowHeight, listpic::kShortH);
    EXPECT_EQ(half->columnHeight, kH);
    CPagedList* taller = list({}, kW, kH + 1);
    EXPECT_EQ(taller->tall, 1);
    EXPECT_EQ(taller->columnWidth, listpic::kTallW);
    EXPECT_EQ(taller->upArrowHeight, listpic::kTallH);
    EXPECT_EQ(taller->UpArrowImage(), 143);
    EXPECT_EQ(taller->DownArrowImage(), 140);
}

TEST_F(PagedList, ArrowPicturesFollowPagesAndPresses) {
    // Six rows at four a page make two pages, so selecting row 0 shows the first page and row 5
    // the last.
    CPagedList* l = list({u"a", u"b", u"c", u"d", u"e", u"f"});
    struct Case {
        int select;
        bool pressUp, pressDown;
        int up, down;
    };
    const Case cases[] = {
        {0, false, false, 353, 351},  // first page, a page below
        {0, false, true, 353, 352},
        {0, true, false, 353, 351},   // pressed without a page above: still "none"
        {5, false, false, 354, 350},  // last page
        {5, true, false, 355, 350},
    };
    for (const Case& c : cases) {
        l->Select(c.select);
        // x 180 is the first pixel of the scroll column, where y 5 lies in the up arrow and y 150
        // in the down arrow. Without an arrow press the pen goes down on a row instead.
        penDown(c.pressUp || c.pressDown ? 180 : 40, c.pressDown ? 150 : 5);
        if (c.pressUp || c.pressDown) {
            EXPECT_EQ(l->IsUpArrowPressed(), c.pressUp ? 1 : 0);
            EXPECT_EQ(l->IsDownArrowPressed(), c.pressDown ? 1 : 0);
        }
        EXPECT_EQ(l->UpArrowImage(), c.up) << c.select;
        EXPECT_EQ(l->DownArrowImage(), c.down) << c.select;
        // The pictures on the canvas: up at the column's top, down at its bottom.
        const int upColour = listpic::kArrow[c.up - 350], downColour = listpic::kArrow[c.down - 350];
        EXPECT_EQ(pixel(kRowsW + 10, 2), upColour);
        EXPECT_EQ(pixel(kRowsW + 10, kH - 2), downColour);
        // y 300 is below the 160-high list. Releasing there must not count as a click on the
        // arrow, or the page would turn and upset the next case.
        manager->PostPen(1, 1, 0, 40, 300), pump();  // leave: no page move
        penUp(40, 300);
    }
}

TEST_F(PagedList, RowsSitOnFramesAndTheHeldRowShows) {
    list({u"one", u"two", u"three", u"four", u"five"});
    const Rgb565 normal = listpic::kFrameNormal, held = listpic::kFramePressed;
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(pixel(1, rowTop(r) + 2), normal) << "left end";
        EXPECT_EQ(pixel(100, rowTop(r) + 2), normal) << "middle";
        // The right end starts at 165 and is 6 wide, so its last pixel is x 170 and x 171 already
        // shows the background.
        EXPECT_EQ(pixel(kRightEnd + 5, rowTop(r) + 2), normal) << "right end";
        EXPECT_EQ(pixel(kRightEnd + 6, rowTop(r) + 2), kWhite) << "rows end 2 ends + 3 short of the width";
        EXPECT_EQ(pixel(100, rowTop(r) + listpic::kFrameH), kWhite) << "between frames";
    }
    EXPECT_EQ(pixel(100, kMargin - 1), kWhite) << "the top margin";
    EXPECT_EQ(pixel(1, rowTop(0) + 2), normal) << "the selected row looks like any other";

    // The text colour: 0x3186 on the frame; white while held.
    Ink plain = inkIn(rowTop(1), rowTop(1) + listpic::kFrameH, kRightEnd, normal);
    // An empty scan leaves right at -1. Without this check the loops below would run over a
    // meaningless box.
    ASSERT_GE(plain.right, 0);
    bool sawText = false;
    // One pixel of exactly the text colour is enough; other ink pixels may have different colours.
    for (int x = plain.left; x <= plain.right; ++x)
        for (int y = plain.top; y <= plain.bottom; ++y) sawText |= pixel(x, y) == UI_LIST_TEXT;
    EXPECT_TRUE(sawText);

    penDown(40, penY(1));
    EXPECT_EQ(pixel(1, rowTop(1) + 2), held);
    EXPECT_EQ(pixel(kRightEnd + 5, rowTop(1) + 2), held);
    EXPECT_EQ(pixel(1, rowTop(0) + 2), normal);
    // The scan must now compare with the held frame's colour, since against the normal one the
    // whole frame would count as ink. It stops at the right end, so the white gap beyond the frame
    // is not counted as text either.
    Ink white = inkIn(rowTop(1), rowTop(1) + listpic::kFrameH, kRightEnd, held);
    bool sawWhite = false;
    for (int x = white.left; x <= white.right; ++x)
        for (int y = white.top; y <= white.bottom; ++y) sawWhite |= pixel(x, y) == UI_LIST_TEXT_PRESSED;
    EXPECT_TRUE(sawWhite);
    penUp(40, penY(1));
    EXPECT_EQ(pixel(1, rowTop(1) + 2), normal);
}

TEST_F(PagedList, TheColumnShowsThePageTextsOnlyWithRows) {
    // An empty list still draws its column but no page texts, which lets the whole band between
    // the arrows be checked for one fill colour.
    CPagedList* l = list({});
    // The column: white edges, lines at x + 1 and x + w - 2, a light band.
    EXPECT_EQ(pixel(kRowsW, 80), kWhite);
    EXPECT_EQ(pixel(kRowsW + 1, 80), UI_LIST_COLUMN_EDGE);
    EXPECT_EQ(pixel(kRowsW + 18, 80), UI_LIST_COLUMN_EDGE);
    EXPECT_EQ(pixel(kW - 1, 80), kWhite);
    for (int y = listpic::kShortH; y < kH - listpic::kShortH; ++y)
        for (int x = kRowsW + 2; x < kW - 2; ++x) ASSERT_EQ(pixel(x, y), UI_LIST_COLUMN_FILL) << x << "," << y;

    l->AddItem(new CMarkupListItem(u"row", 3));
    pump();
    // With the fill known to be plain, each differing pixel between the two edge lines belongs to
    // the page texts.
    int text = 0;
    int top = kH, bottom = 0;
    for (int y = listpic::kShortH; y < kH - listpic::kShortH; ++y)
        for (int x = kRowsW + 2; x < kW - 2; ++x)
            if (pixel(x, y) != UI_LIST_COLUMN_FILL) ++text, top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GT(text, 0) << "\"1\", \"/\", \"1\"";
    // The middle of the inked rows is compared with y 80, half the list height. A few pixels of
    // slack allow for glyphs that do not fill their line evenly.
    EXPECT_LT(std::abs((top + bottom) / 2 - kH / 2), 4) << "stacked around the middle";
    // The count rounds up, so 5 rows at 4 a page need 2 pages. Page numbers start at 1 while row
    // indexes start at 0, which puts row 4 on page 2.
    EXPECT_EQ(uiListPageCount(0, 4), 0);
    EXPECT_EQ(uiListPageCount(4, 4), 1);
    EXPECT_EQ(uiListPageCount(5, 4), 2);
    EXPECT_EQ(uiListPageOf(4, 4), 2);
    EXPECT_EQ(uiListPageCount(5, 0), 5) << "rows per page 0 counts one row a page";
    EXPECT_EQ(uiListPageOf(3, 0), 4);
}

TEST_F(PagedList, RowsPerPageZeroDrawsOneRowAPage) {
    CPagedList* l = list({u"one", u"two", u"three"});
    // Zero must act as one row a page in drawing and in paging alike; otherwise the page shown and
    // the selection would drift apart.
    l->rowsPerPage = 0;
    repaint(l);
    EXPECT_EQ(pixel(1, rowTop(0) + 2), listpic::kFrameNormal);
    EXPECT_EQ(pixel(1, rowTop(1) + 2), kWhite);
    penDown(180, 150);  // the down arrow
    // The page turns on a release over the arrow, moving the selection by one page, here from row
    // 0 to row 1.
    penUp(180, 150);
    EXPECT_EQ(l->GetSelected(), 1) << "one row a page";
}

TEST_F(PagedList, ALineFeedBeforeTheEndMakesTwoLines) {
    CPagedList* l = list({u"upper\nlower", u"single\n", u"single"});
    int32_t tw = 0, th = 0;
    l->MeasureText(u"upper", 5, l->font, &tw, &th);
    // Rows high enough for two lines, without frames so the ink shows on white.
    l->rowHeight = 2 * th + 4;
    // A frame picture of -1 draws no frame. The ink scan can then use white as its background.
    l->normalFrame = -1;
    repaint(l);
    const int rh = l->rowHeight;
    // Replaces rowTop, which is fixed to rows of kRow pixels and would be wrong for the new
    // height.
    auto rowAt = [&](int r) { return kMargin + r * rh; };
    auto inkOfRow = [&](int r) { return inkIn(rowAt(r), rowAt(r) + rh, kRowsW, kWhite); };
    const Ink two = inkOfRow(0), withFeed = inkOfRow(1), one = inkOfRow(2);
    EXPECT_GT(two.bottom - two.top, th) << "the second line lies one text height lower";
    EXPECT_LE(one.bottom - one.top, th);
    // Offsets are compared within each row, since the rows lie at different heights. Equal values
    // mean the final line feed neither adds a line nor shifts the text.
    EXPECT_EQ(withFeed.top - rowAt(1), one.top - rowAt(2)) << "a final line feed: one centred line";
    EXPECT_GT(one.top - rowAt(2), 4) << "centred on the row height";
}

TEST_F(PagedList, AHeldLongTextSlidesTwoPixelsAPaintAndTurns) {
    const std::u16string longText = u"A row text far too long for the width of its row";
    CPagedList* l = list({u"short", longText, u"other row"});
    const int tw = width(l, longText);
    // A text starts 8 pixels in, so only one wider than the remaining 172 is certain to be cut off
    // and to slide.
    ASSERT_GT(tw, kRowsW - 8);
    EXPECT_EQ(l->IsAnimating(), 0);

    penDown(40, penY(1));
    EXPECT_EQ(l->IsAnimating(), 1);
    EXPECT_EQ(l->TimerCount(), 1);
    EXPECT_EQ(l->GetAnimatedRow(), 1);
    EXPECT_EQ(l->GetOffsetStep(), -2);
    // A paint draws at the current offset and then steps it. The value read here is therefore the
    // one the next paint will use, not the one on the canvas.
    EXPECT_EQ(l->GetTextOffset(), 6) << "started at 8; the first paint moved it";

    // Each tick repaints; the text moves two pixels left a paint.
    std::vector<Rgb565> before = band(rowTop(1), rowTop(1) + kRow);
    tick(l);
    std::vector<Rgb565> after = band(rowTop(1), rowTop(1) + kRow);
    int compared = 0;
    // Columns 20 to 149 stay clear of the frame ends and of both text edges, so a shift of the
    // text by two pixels is the only difference between the two pictures.
    for (int y = 0; y < kRow; ++y)
        for (int x = 20; x < 150; ++x, ++compared)
            ASSERT_EQ(after[y * kW + x], before[y * kW + x + 2]) << x << "," << y;
    EXPECT_GT(compared, 0);

    // Left until the end shows with 8 pixels to spare, then back to 8.
    std::vector<int> offsets{8, 6, l->GetTextOffset()};
    // Invalidating is enough to move the text, because the step belongs to the paint and not to
    // the tick. The 400 paints cover 800 pixels, meant to take the text to its end and back at
    // least once.
    for (int i = 0; i < 400; ++i) {
        l->Invalidate();
        pump();
        offsets.push_back(l->GetTextOffset());
    }
    const int lowest = *std::min_element(offsets.begin(), offsets.end());
    const int highest = *std::max_element(offsets.begin(), offsets.end());
    // Neighbouring values must differ by exactly 2 even at the turns, so the text neither pauses
    // nor jumps there.
    for (size_t i = 1; i < offsets.size(); ++i) ASSERT_EQ(std::abs(offsets[i] - offsets[i - 1]), 2) << i;
    EXPECT_EQ(highest, 8) << "turns once the offset has reached 8";
    // The paint at the turning point drew the end with more than 8 to spare.
    const int turn = lowest + 2;
    // For a 300 pixel text the limit is 308. At offset -136 the clip is 180 + 136 - 6 = 310, which
    // exceeds it and turns the text; at -134 it is 308, which does not.
    const int clip = turn < 0 ? kRowsW - turn - 6 : kRowsW - turn - 10;
    EXPECT_GT(clip, tw + 8);
    const int before_turn = turn + 2;
    EXPECT_LE(before_turn < 0 ? kRowsW - before_turn - 6 : kRowsW - before_turn - 10, tw + 8);

    // Sliding to another row starts again at 8.
    penMove(40, penY(2));
    EXPECT_EQ(l->GetAnimatedRow(), 2);
    // The added product is zero, so exactly 8 is expected: changing rows resets the offset, and a
    // row that fits never steps it.
    EXPECT_EQ(l->GetTextOffset(), 8 + l->GetOffsetStep() * 0) << "row 2 fits: its paint leaves the offset";
    penMove(40, penY(1));
    EXPECT_EQ(l->GetAnimatedRow(), 1);

    // Release stops the timer and clears the row and offset, so the next press starts afresh.
    penUp(40, penY(1));
    EXPECT_EQ(l->IsAnimating(), 0);
    EXPECT_EQ(l->TimerCount(), 0);
    EXPECT_EQ(l->GetAnimatedRow(), -1);
    EXPECT_EQ(l->GetTextOffset(), 0);
}

TEST_F(PagedList, AHeldTextThatFitsStaysAndANearlyFittingOneIsCentred) {
    const std::u16string text = u"Centred while held";
    background();
    int32_t tw = 0, th = 0;
    {
        // A throwaway list provides the font for measuring, since the width of the real list
        // depends on the result. It is destroyed and pumped away before that list is made.
        CPagedList* probe = list({});
        probe->MeasureText(text.data(), static_cast<int32_t>(text.size()), probe->font, &tw, &th);
        probe->Destroy();
        pump();
    }
    // Rows tw + 12 wide: between w - 16 and w - 8.
    const int rowsW = tw + 12;
    CPagedList* l = list({text, u"fits"}, rowsW + listpic::kShortW, kH);
    // This comes to tw - 3, which is left of where the text ends. The ink's right bound is cut off
    // there, so only the left bounds are compared for this row.
    const int rightEnd = rowsW - 2 * listpic::kFrameEndW - 3;
    const Ink plain = inkIn(rowTop(0), rowTop(0) + listpic::kFrameH, rightEnd, listpic::kFrameNormal);
    penDown(10, penY(0));
    const Ink held = inkIn(rowTop(0), rowTop(0) + listpic::kFrameH, rightEnd, listpic::kFramePressed);
    EXPECT_EQ(held.left, plain.left - 2) << "centred: (w - tw) / 2 = 6 instead of 8";
    tick(l);
    EXPECT_EQ(inkIn(rowTop(0), rowTop(0) + listpic::kFrameH, rightEnd, listpic::kFramePressed).left, held.left);
    penUp(10, penY(0));

    penDown(10, penY(1));
    const Ink fits = inkIn(rowTop(1), rowTop(1) + listpic::kFrameH, rightEnd, listpic::kFramePressed);
    // Two ticks would move a sliding text four pixels, enough to show in the bounds.
    tick(l);
    tick(l);
    const Ink later = inkIn(rowTop(1), rowTop(1) + listpic::kFrameH, rightEnd, listpic::kFramePressed);
    EXPECT_EQ(later.left, fits.left) << "a text that fits does not move";
    EXPECT_EQ(later.right, fits.right);
    penUp(10, penY(1));
}

TEST_F(PagedList, AListThatIsNotAnimatedStartsNoTimer) {
    background();
    // The last argument switches the sliding off. The press is still registered, but no timer is
    // started for it.
    auto* l = new CPagedList(nullptr, 0, 0, kW, kH, 4, theMenuImages, 1, 0);
    l->AddItem(new CMarkupListItem(u"row", 3));
    l->Show();
    pump();
    penDown(40, 10);
    EXPECT_EQ(l->IsPressed(), 1);
    EXPECT_EQ(l->IsAnimating(), 0);
    EXPECT_EQ(l->TimerCount(), 0);
    penUp(40, 10);
}

TEST_F(PagedList, ThePageFontIsUsedOnceOpen) {
    CPagedList* l = list({u"row"});
    // -1 stands for the list's own font. A failed SetFont returns to it instead of keeping the
    // font set before, so a caller cannot count on the previous one after a failure.
    EXPECT_EQ(l->pageFont, -1);
    const FontHandle font = l->SetFont("VL_GOTHIC_B", 14, 14);
    EXPECT_GE(font, 0);
    EXPECT_EQ(l->pageFont, font);
    EXPECT_EQ(l->SetFont("NO_SUCH_FAMILY", 14, 14), -1);
    EXPECT_EQ(l->pageFont, -1) << "the list's own font again";
}

}  // namespace
