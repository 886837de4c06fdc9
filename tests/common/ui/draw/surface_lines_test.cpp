/*
 * Draws lines on small in-memory views and checks afterwards which pixels are inked. Drawing goes
 * to the surface through -> or surface(), while at, rowCount, columnCount, inkCount and picture
 * ask the view for the result. The helpers turn a view into lists of inked positions, so one
 * comparison covers both where ink is and where it is missing. Table cases get a new view each
 * time, because ink stays on a view between calls; several other tests rely on that and draw
 * repeatedly on one view.
 */
#include <climits>
#include <functional>

#include "common/ui/draw/surface.h"
#include "tests/common/ui/surface_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Rows (or columns) holding ink, as a list, for width tables.
std::vector<int> inkedRows(TestView& v) {
    // A row is listed once however many inked pixels it has, and rows come out in ascending order.
    // Comparing the list with range() therefore also finds gaps inside a band.
    std::vector<int> out;
    for (int y = 0; y < v.height(); ++y)
        if (v.rowCount(y)) out.push_back(y);
    return out;
}
std::vector<int> inkedColumns(TestView& v) {
    std::vector<int> out;
    for (int x = 0; x < v.width(); ++x)
        if (v.columnCount(x)) out.push_back(x);
    return out;
}
std::vector<int> range(int from, int to) {
    std::vector<int> out;
    // Both ends are included, so range(9, 12) is {9, 10, 11, 12}. A from above to gives an empty
    // list.
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}
// The x positions of ink on one row.
std::vector<int> inkOnRow(TestView& v, int y) {
    // Lists the exact x positions, which matters for stipple patterns, where a mere count would
    // miss a shifted pattern.
    std::vector<int> out;
    for (int x = 0; x < v.width(); ++x)
        if (v.at(x, y) == kInk) out.push_back(x);
    return out;
}

TEST(SurfaceThickLine, WidthCoversExactlyThatManyRowsWithTheExtraPixelBelow) {
    // For a line at 10, (width - 1) / 2 rows lie above it and width / 2 below: width 4 gives 9 to
    // 12, width 2 gives 10 and 11. Widths 0 and -3 behave like 1.
    struct Row {
        int width;
        std::vector<int> rows;
    } table[] = {
        {4, range(9, 12)}, {3, range(9, 11)}, {2, range(10, 11)}, {1, {10}}, {0, {10}}, {-3, {10}},
    };
    for (const Row& r : table) {
        TestView view(24, 16);
        view->DrawThickLine(2, 10, 20, 10, kInk, r.width);
        EXPECT_EQ(inkedRows(view), r.rows) << "width " << r.width;
        // The thickness must not lengthen the line: the columns stay 2 to 20 at all the widths in
        // the table.
        EXPECT_EQ(inkedColumns(view), range(2, 20)) << "ends cut straight, width " << r.width;
        // Steep lines grow the same way to the right.
        TestView steep(16, 24);
        // This line runs from bottom to top, so the extra pixel of an even width must stay on the
        // right although the direction is reversed. The fixed coordinate is 10 again, which lets
        // the table's rows serve as columns.
        steep->DrawThickLine(10, 20, 10, 2, kInk, r.width);
        EXPECT_EQ(inkedColumns(steep), r.rows) << "width " << r.width;
        EXPECT_EQ(inkedRows(steep), range(2, 20));
    }
}

TEST(SurfaceThickLine, DiagonalIsMadeOfHorizontalSpans) {
    TestView view(12, 12);
    view->DrawThickLine(2, 2, 8, 8, kInk, 3);
    // Each row holds three pixels centred on x = y, for example 1, 2 and 3 on row 2. The thickness
    // is measured along the row, not at right angles to the line.
    for (int y = 2; y <= 8; ++y) EXPECT_EQ(inkOnRow(view, y), range(y - 1, y + 1)) << "row " << y;
    // The total of 21 rules out ink above row 2 or below row 8, which the loop does not visit.
    EXPECT_EQ(view.inkCount(), 7 * 3);
}

TEST(SurfaceThickLine, ClippedAtTheViewAndSafeWithFarEndsAndHugeWidths) {
    TestView edge(24, 16);
    // Width 3 around y 0 would cover rows -1 to 1. Row -1 is cut off, and the ends at -5 and 30
    // leave a full row of 24 pixels.
    edge->DrawThickLine(-5, 0, 30, 0, kInk, 3);
    EXPECT_EQ(inkedRows(edge), range(0, 1));
    EXPECT_EQ(edge.rowCount(0), 24);

    TestView far(24, 16);
    // The ends are 4000000000 apart, more than a 32-bit int can hold, so the difference must be
    // taken in a wider type.
    far->DrawThickLine(-2000000000, 5, 2000000000, 5, kInk, 3);
    EXPECT_EQ(inkedRows(far), range(4, 6));
    EXPECT_EQ(far.inkCount(), 3 * 24);

    TestView huge(24, 16);
    // Adding half of INT_MAX to a coordinate must neither overflow nor lead to rows outside the
    // view. The ink count sees just the view's own pixels, so the guard is checked as well.
    huge->DrawThickLine(0, 5, 23, 5, kInk, INT_MAX);
    EXPECT_EQ(huge.inkCount(), 24 * 16);
    EXPECT_TRUE(huge.guardIntact());
}

TEST(SurfaceStipple, PatternBitsFollowThePixels) {
    // Pattern bits are used from the lowest up and repeat after 16 pixels. In 0xFCFC bits 0 and 1
    // are clear, so x 0, 1, 16 and 17 stay blank. Drawing from 19 to 0 gives the same picture, so
    // the pattern starts at the smaller x and not at the first point given. With 0x0003 from -7 to
    // 9, counting from -7 would ink x 9; counting from the clipped start inks 0 and 1.
    struct Row {
        const char* name;
        std::function<void(CSurface&)> draw;
        std::vector<int> x;  // ink on row 3
    } table[] = {
        {"dashes", [](CSurface& s) { s.DrawStippledLine(0, 3, 19, 3, kInk, 0xFCFC); },
         {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19}},
        {"dashes from the other end", [](CSurface& s) { s.DrawStippledLine(19, 3, 0, 3, kInk, 0xFCFC); },
         {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19}},
        {"dashed line of width 1", [](CSurface& s) { s.DrawDashedWideLine(0, 3, 15, 3, kInk, 1); },
         {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15}},
        {"dotted line of width 0 counts as 1", [](CSurface& s) { s.DrawDottedWideLine(0, 3, 15, 3, kInk, 0); },
         {0, 1, 4, 5, 8, 9, 12, 13}},
        {"pattern restarts at the clipped start", [](CSurface& s) { s.DrawStippledLine(-7, 3, 9, 3, kInk, 0x0003); },
         {0, 1}},
        {"a point keeps bit 0", [](CSurface& s) { s.DrawStippledLine(4, 3, 4, 3, kInk, 0x0001); }, {4}},
        {"clipped down to one point", [](CSurface& s) { s.DrawStippledLine(-9, 3, 0, 3, kInk, 0x0001); }, {0}},
    };
    for (const Row& r : table) {
        // The expected positions are logical, so the same list must hold when the view is rotated.
        for (bool rotated : {false, true}) {
            TestView view(24, 8, rotated);
            r.draw(view.surface());
            EXPECT_EQ(inkOnRow(view, 3), r.x) << r.name << (rotated ? " rotated" : "");
            // Row 3 already matched, so an equal total means that no other row has ink.
            EXPECT_EQ(view.inkCount(), static_cast<int>(r.x.size())) << r.name;
        }
    }
}

TEST(SurfaceStipple, SteepAndSlopedLines) {
    TestView steep(8, 20);
    // A vertical line takes its bits by y: 0x3333 has two set and two clear bits in turn, which
    // gives rows 0, 1, 4, 5 and so on.
    steep->DrawStippledLine(4, 0, 4, 15, kInk, 0x3333);
    EXPECT_EQ(inkedRows(steep), (std::vector<int>{0, 1, 4, 5, 8, 9, 12, 13}));

    // A solid pattern on a slope: one pixel per column, moving one row at a time.
    TestView sloped(20, 8);
    sloped->DrawStippledLine(0, 0, 15, 4, kInk, 0xFFFF);
    EXPECT_EQ(sloped.inkCount(), 16);
    int lastRow = 0;
    for (int x = 0; x <= 15; ++x) {
        // The search below has no upper bound and ends only at an inked pixel, so the test must
        // stop here if the column has none.
        ASSERT_EQ(sloped.columnCount(x), 1) << x;
        int y = 0;
        while (sloped.at(x, y) != kInk) ++y;
        EXPECT_TRUE(y == lastRow || y == lastRow + 1) << x;
        lastRow = y;
    }
    // The step check would also accept a line that starts on row 1, so both ends are pinned
    // separately.
    EXPECT_EQ(sloped.at(0, 0), kInk);
    EXPECT_EQ(sloped.at(15, 4), kInk);
}

TEST(SurfaceStipple, WideStippledAndDoubleLinesStackTheirCopies) {
    // Each case: the rows (horizontal line at y 8) or columns (vertical at x 8)
    // and the pattern on the first copy.
    const std::vector<int> dashes = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    // The inner copies of a double line are not blank: they carry ink on the first 8 of the 16
    // pixels.
    const std::vector<int> band = range(0, 7);
    const std::vector<int> solid = range(0, 15);
    // The copies lie side by side as in a thick line: dashed width 3 at 8 covers 7 to 9, width 2
    // covers 8 and 9, double width 5 covers 6 to 10. A double line of width 2 still has three
    // copies, 7 to 9, since two solid edges need a band between them.
    struct Row {
        const char* name;
        std::function<void(CSurface&, bool vertical)> draw;
        std::vector<std::vector<int>> copies;  // per row or column from the first inked one
        int first;
    } table[] = {
        {"dashed 3", [](CSurface& s, bool v) { v ? s.DrawDashedWideLine(8, 0, 8, 15, kInk, 3)
                                                 : s.DrawDashedWideLine(0, 8, 15, 8, kInk, 3); },
         {dashes, dashes, dashes}, 7},
        {"dashed 2", [](CSurface& s, bool v) { v ? s.DrawDashedWideLine(8, 0, 8, 15, kInk, 2)
                                                 : s.DrawDashedWideLine(0, 8, 15, 8, kInk, 2); },
         {dashes, dashes}, 8},
        {"double 5", [](CSurface& s, bool v) { v ? s.DrawDoubleLine(8, 0, 8, 15, kInk, 5)
                                                 : s.DrawDoubleLine(0, 8, 15, 8, kInk, 5); },
         {solid, band, band, band, solid}, 6},
        {"double 4", [](CSurface& s, bool v) { v ? s.DrawDoubleLine(8, 0, 8, 15, kInk, 4)
                                                 : s.DrawDoubleLine(0, 8, 15, 8, kInk, 4); },
         {solid, band, band, solid}, 7},
        {"double 2", [](CSurface& s, bool v) { v ? s.DrawDoubleLine(8, 0, 8, 15, kInk, 2)
                                                 : s.DrawDoubleLine(0, 8, 15, 8, kInk, 2); },
         {solid, band, solid}, 7},
    };
    for (const Row& r : table) {
        for (bool vertical : {false, true}) {
            TestView view(20, 20);
            r.draw(view.surface(), vertical);
            for (int i = 0; i < 20; ++i) {
                std::vector<int> got;
                // The index k runs along the line and i across it, so horizontal and vertical
                // drawings can share one expected table.
                for (int k = 0; k < 20; ++k)
                    if ((vertical ? view.at(i, k) : view.at(k, i)) == kInk) got.push_back(k);
                // Rows or columns before the first copy or after the last one get an empty
                // expectation, so the loop also proves that nothing is drawn beside the line.
                int copy = i - r.first;
                std::vector<int> expected =
                    copy >= 0 && copy < static_cast<int>(r.copies.size()) ? r.copies[copy] : std::vector<int>{};
                EXPECT_EQ(got, expected) << r.name << (vertical ? " column " : " row ") << i;
            }
        }
    }
}

TEST(SurfaceStipple, SegmentsWhoseEndsCoincideDrawNothing) {
    TestView view(12, 12);
    // A wide or double line without length has no direction to stack its copies in.
    // DrawStippledLine differs: for a single point it still draws bit 0, as its table shows.
    view->DrawDashedWideLine(5, 5, 5, 5, kInk, 3);
    view->DrawDottedWideLine(5, 5, 5, 5, kInk, 3);
    view->DrawDoubleLine(5, 5, 5, 5, kInk, 5);
    EXPECT_EQ(view.inkCount(), 0);
}

TEST(SurfaceTickedLine, TicksEveryIntervalAlongThePolyline) {
    // Segments of 10 and 20 pixels: one tick, 15 pixels from the start.
    TestView view(40, 24);
    const UiPoint points[] = {{2, 10}, {12, 10}, {32, 10}};
    view->DrawPolyline(3, points, kInk, 1, UI_LINE_TICKED);
    // The tick falls at x 2 + 15 = 17 and covers rows 8 to 12.
    EXPECT_EQ(view.columnCount(17), 5);  // half-length width + 1 = 2 each way
    EXPECT_EQ(view.at(17, 8), kInk);
    EXPECT_EQ(view.at(17, 12), kInk);
    // The line has 31 pixels, x 2 to 32, and the tick adds 4 because its middle pixel lies on the
    // line. A second tick would be due 30 pixels from the start, exactly on the last point, and is
    // not drawn.
    EXPECT_EQ(view.inkCount(), 31 + 4);

    // The phase carries on: after those two segments a third one gets its
    // tick on its first point.
    TestView direct(40, 30);
    // The caller owns the phase, which holds the distance walked since the last tick. It must
    // start at 0 and be passed on unchanged from segment to segment.
    int32_t phase = 0;
    direct->DrawTickedLine(2, 10, 12, 10, kInk, 1, 15, 2, &phase);
    EXPECT_EQ(phase, 10);
    direct->DrawTickedLine(12, 10, 32, 10, kInk, 1, 15, 2, &phase);
    // Starting at phase 10, the tick comes after 5 more pixels, at x 17, and 15 pixels remain up
    // to x 32. That makes a tick due at the end point, which is left to the next segment.
    EXPECT_EQ(phase, 15);
    direct->DrawTickedLine(-50, -50, -40, -50, kInk, 1, 15, 2, &phase);  // outside: phase stays
    EXPECT_EQ(phase, 15);
    direct->DrawTickedLine(32, 10, 32, 25, kInk, 1, 15, 2, &phase);
    // The phase already equals the interval, so the vertical segment starts with a horizontal tick
    // from x 30 to 34 on row 10. Its 15 pixels then bring the phase back to 15.
    EXPECT_EQ(inkOnRow(direct, 10).back(), 34);
    EXPECT_EQ(phase, 15);
    // An interval that never advances draws the line alone.
    direct->DrawTickedLine(2, 28, 20, 28, kInk, 1, 0, 2, &phase);
    EXPECT_EQ(direct.rowCount(28), 19);
}

TEST(SurfacePolyline, RoundJoinsFollowTheWidth) {
    // One point: only the join circle of style 0, radius width / 2 - 2
    // (width / 2 - 3 above 20); the centre row shows 2 x radius + 1.
    struct Row {
        // Widths 1 to 3 give a negative radius and no circle. Width 20 gives 10 - 2 = 8 and so 17
        // pixels, while width 21 gives 10 - 3 = 7 and 15, so the circle shrinks at that step.
        int width, centreRow;
    } table[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 3}, {20, 17}, {21, 15}, {22, 17}, {40, 35}};
    const UiPoint point[] = {{24, 24}};
    for (const Row& r : table) {
        TestView view(48, 48);
        view->DrawPolyline(1, point, kInk, r.width, UI_LINE_SOLID);
        EXPECT_EQ(view.rowCount(24), r.centreRow) << "width " << r.width;
    }
    for (uint32_t style : {1u, 2u, 3u, 4u, 7u}) {
        TestView view(48, 48);
        // These styles have no join circle, so a single point leaves nothing. Style 7 draws
        // nothing even with two points.
        view->DrawPolyline(1, point, kInk, 8, style);
        const UiPoint two[] = {{2, 2}, {40, 30}};
        if (style == 7) view->DrawPolyline(2, two, kInk, 8, style);
        EXPECT_EQ(view.inkCount(), 0) << "style " << style;
    }
    // Zero points draw nothing although the array is valid, and a null array draws nothing
    // although the count is 3.
    TestView none(8, 8);
    none->DrawPolyline(0, point, kInk, 8, UI_LINE_SOLID);
    none->DrawPolyline(3, nullptr, kInk, 8, UI_LINE_SOLID);
    EXPECT_EQ(none.inkCount(), 0);
}

struct WidthCall {
    int x, y, styleA;
    void* context;
};
// Serves as both input and output of the callback: it supplies the width to return and collects
// the arguments of each call.
struct WidthRecorder {
    int32_t width;
    std::vector<WidthCall> calls;
};
int32_t recordedWidth(int32_t x, int32_t y, int32_t styleA, void* context) {
    auto* recorder = static_cast<WidthRecorder*>(context);
    // The context is stored as received, so the test can check that the pointer reaches the
    // callback unchanged.
    recorder->calls.push_back({x, y, styleA, context});
    return recorder->width;
}
// Widths are in 1/256 pixel, so row y asks for y whole pixels.
int32_t widthGrowingDown(int32_t, int32_t y, int32_t, void*) { return y * 256; }
// Returns the caller's style argument as the width, so a test can choose a width without a context
// object.
int32_t constantWidth(int32_t, int32_t, int32_t styleA, void*) { return styleA; }

TEST(SurfaceVariableWidth, ThicknessComesFromTheWidthFunction) {
    // Width in 1/256 pixel -> rows across a horizontal segment. The walk
    // draws an odd number of rows, rounding even widths up.
    struct Row {
        // The rows equal 2 x (width / 512) + 1 in integer division: 2 * 256 gives 3, 5 * 256 gives
        // 5, and width 0 still leaves the centre row.
        int width;
        int rows;
    } table[] = {{256, 1}, {2 * 256, 3}, {3 * 256, 3}, {5 * 256, 5}, {9 * 256, 9}, {0, 1}};
    for (const Row& r : table) {
        TestView view(24, 20);
        WidthRecorder recorder{r.width, {}};
        view->DrawVariableWidthSegment(2, 10, 20, 10, kInk, 77, recordedWidth, &recorder);
        EXPECT_EQ(view.columnCount(11), r.rows) << r.width;
        EXPECT_EQ(inkedColumns(view), range(2, 20)) << r.width;
        // With no recorded calls the loop below would pass without checking anything.
        ASSERT_FALSE(recorder.calls.empty());
        for (const WidthCall& c : recorder.calls) {
            EXPECT_EQ(c.styleA, 77);
            EXPECT_EQ(c.context, &recorder);
            // The callback is asked about points on the centre line, not about the rows added
            // beside it.
            EXPECT_EQ(c.y, 10);
            EXPECT_TRUE(c.x >= 2 && c.x <= 20) << c.x;
        }
    }
    TestView growing(24, 24);
    growing->DrawVariableWidthSegment(12, 0, 12, 23, kInk, 0, widthGrowingDown, nullptr);
    // Neighbouring rows may be equally wide, because widths of 2 and 3 pixels both draw 3. The
    // comparison of rows 4 and 20 then rules out a constant width.
    for (int y = 1; y < 24; ++y) EXPECT_GE(growing.rowCount(y), growing.rowCount(y - 1)) << y;
    EXPECT_GT(growing.rowCount(20), growing.rowCount(4));
}

// A wide line is solid: no pixel inside it is left out, whatever the slope,
// width or direction.
TEST(SurfaceVariableWidth, WideSegmentsHaveNoHoles) {
    int drawn = 0;
    for (int width : {3, 4, 6, 9, 14}) {
        for (int dx = 1; dx <= 24; ++dx) {
            for (int dy = 0; dy <= dx; ++dy) {
                // The signs depend on the parity of dx + dy and on whether 3 divides dx, which
                // spreads the segments over the quadrants without multiplying the number of cases.
                const int sx = (dx + dy) % 2 ? 1 : -1, sy = dx % 3 ? 1 : -1;  // every quadrant now and then
                // An odd dy exchanges the two lengths, so y becomes the longer direction.
                const bool steep = dy % 2 == 1;
                // Segments reach at most 24 pixels from 32, to 8 or 56, and half of the greatest
                // width is 7, which leaves room in 64 pixels.
                TestView view(64, 64);
                int ex = steep ? dy : dx, ey = steep ? dx : dy;
                view->DrawVariableWidthSegment(32, 32, 32 + sx * ex, 32 + sy * ey, kInk, width * 256, constantWidth,
                                               nullptr);
                // A hole is a blank pixel whose four direct neighbours are inked. The border is
                // left out so that those neighbours exist.
                for (int y = 1; y < 63; ++y)
                    for (int x = 1; x < 63; ++x)
                        if (view.at(x, y) != kInk && view.at(x - 1, y) == kInk && view.at(x + 1, y) == kInk &&
                            view.at(x, y - 1) == kInk && view.at(x, y + 1) == kInk)
                            ADD_FAILURE() << "hole at " << x << "," << y << " width " << width << " to "
                                          << sx * ex << "," << sy * ey;
                ++drawn;
            }
        }
    }
    // For dx 1 to 24 there are dx + 1 values of dy, 324 in all, for each of 5 widths. The count
    // shows that the loops really ran.
    EXPECT_EQ(drawn, 5 * 324);
}

TEST(SurfaceVariableWidth, PolylineJoinsAndLimits) {
    // Joins: a circle of radius width / 512 on every point.
    TestView joined(24, 20);
    const UiPoint points[] = {{6, 10}, {18, 10}};
    joined->DrawVariableWidthPolyline(2, points, kInk, 9 * 256, constantWidth, nullptr);
    // The radius is 2304 / 512 = 4, so the circles reach from 6 back to x 2 and from 18 on to x
    // 22.
    EXPECT_EQ(joined.at(2, 10), kInk);
    EXPECT_EQ(joined.at(1, 10), 0);
    EXPECT_EQ(joined.at(22, 10), kInk);

    // A huge width fills the view and stops there.
    TestView huge(24, 16);
    huge->DrawVariableWidthSegment(0, 5, 23, 5, kInk, INT_MAX, constantWidth, nullptr);
    EXPECT_EQ(huge.inkCount(), 24 * 16);
    EXPECT_TRUE(huge.guardIntact());

    // Far ends, a point, no function: as expected, or nothing.
    TestView far(24, 16);
    far->DrawVariableWidthSegment(-2000000000, 10, 2000000000, 10, kInk, 3 * 256, constantWidth, nullptr);
    EXPECT_EQ(inkedRows(far), range(9, 11));
    EXPECT_EQ(far.inkCount(), 3 * 24);
    TestView nothing(24, 16);
    // A segment without length draws nothing even with a valid width, and a polyline without a
    // width function does not even draw its joins.
    nothing->DrawVariableWidthSegment(5, 5, 5, 5, kInk, 3 * 256, constantWidth, nullptr);
    nothing->DrawVariableWidthPolyline(2, points, kInk, 3 * 256, nullptr, nullptr);
    EXPECT_EQ(nothing.inkCount(), 0);
}

// Every style of line gives the same logical picture on a rotated view. The
// one exception is a thick line at exactly 45 degrees, whose spans run along
// the buffer's rows (ticks across a slanted line can be such lines).
TEST(SurfaceLines, RotatedViewsDrawTheSameLogicalPicture) {
    const UiPoint zigzag[] = {{2, 2}, {10, 12}, {20, 4}, {22, 14}};
    // Only level and upright sides, so the ticks across them are level or upright too and stay
    // clear of the 45 degree exception.
    const UiPoint square[] = {{2, 3}, {21, 3}, {21, 14}, {4, 14}};
    const std::function<void(CSurface&)> drawings[] = {
        [](CSurface& s) { s.DrawThickLine(2, 3, 20, 9, kInk, 4); },
        [](CSurface& s) { s.DrawThickLine(3, 2, 9, 14, kInk, 5); },
        [&](CSurface& s) { s.DrawPolyline(4, zigzag, kInk, 6, UI_LINE_SOLID); },
        [&](CSurface& s) { s.DrawPolyline(4, zigzag, kInk, 3, UI_LINE_DASHED); },
        [&](CSurface& s) { s.DrawPolyline(4, zigzag, kInk, 2, UI_LINE_DOTTED); },
        [&](CSurface& s) { s.DrawPolyline(4, zigzag, kInk, 5, UI_LINE_DOUBLE); },
        [&](CSurface& s) { s.DrawPolyline(4, square, kInk, 2, UI_LINE_TICKED); },
        [&](CSurface& s) { s.DrawVariableWidthPolyline(4, zigzag, kInk, 0, widthGrowingDown, nullptr); },
        [](CSurface& s) { s.DrawVariableWidthSegment(1, 1, 14, 14, kInk, 5 * 256, constantWidth, nullptr); },
    };
    int index = 0;
    for (const auto& draw : drawings) {
        TestView upright(24, 16), turned(24, 16, true);
        draw(upright.surface());
        draw(turned.surface());
        // Two blank views would also match, so each drawing must leave some ink.
        EXPECT_GT(upright.inkCount(), 0) << index;
        EXPECT_EQ(turned.picture(), upright.picture()) << "drawing " << index;
        EXPECT_TRUE(turned.guardIntact());
        ++index;
    }
}

// A segment whose ends lie far outside draws what its part inside the view
// would: the clipping works in 64 bits.
TEST(SurfaceLines, FarEndsDrawLikeTheVisiblePart) {
    struct Row {
        // Solid width 2 has no join circles, since 2 / 2 - 2 is negative, so the segments alone
        // are compared.
        uint32_t style;
        int width;
    } styles[] = {{UI_LINE_SOLID, 2}, {UI_LINE_DASHED, 3}, {UI_LINE_DOTTED, 2}, {UI_LINE_DOUBLE, 5},
                  {UI_LINE_TICKED, 2}};
    // The near points are where the far segment enters and leaves the 24 x 16 view; the diagonal
    // leaves at (15, 15) because the height ends first.
    struct Segment {
        UiPoint far[2];
        UiPoint near[2];
    } segments[] = {
        {{{-2000000000, 7}, {2000000000, 7}}, {{0, 7}, {23, 7}}},
        {{{9, INT_MIN}, {9, INT_MAX}}, {{9, 0}, {9, 15}}},
        {{{-1000000000, -1000000000}, {1000000000, 1000000000}}, {{0, 0}, {15, 15}}},
    };
    for (const Row& r : styles) {
        for (const Segment& s : segments) {
            TestView far(24, 16), near(24, 16);
            far->DrawPolyline(2, s.far, kInk, r.width, r.style);
            near->DrawPolyline(2, s.near, kInk, r.width, r.style);
            EXPECT_GT(near.inkCount(), 0);
            // For the stippled styles this also needs the pattern to start at the clipped point,
            // not at the far end.
            EXPECT_EQ(far.picture(), near.picture()) << "style " << r.style << " near " << s.near[1].x;
            // The plain one-pixel line is compared on new views, since the first pair already
            // holds ink.
            TestView farLine(24, 16), nearLine(24, 16);
            farLine->LineRaw(s.far[0].x, s.far[0].y, s.far[1].x, s.far[1].y, kInk);
            nearLine->LineRaw(s.near[0].x, s.near[0].y, s.near[1].x, s.near[1].y, kInk);
            EXPECT_EQ(farLine.picture(), nearLine.picture());
        }
    }
}

}  // namespace
