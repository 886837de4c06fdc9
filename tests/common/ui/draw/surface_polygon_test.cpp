/*
 * Fills polygons on small views and compares the result with drawn pictures, pixel counts or a
 * second view. FillPolygon fills one ring and adds its outline, while FillPolyPolygon takes
 * several rings, stored one after another in a flat point array with a count for each ring, and
 * leaves the outline out. Much of what is checked follows from that difference, above all on
 * horizontal edges. The remaining tests cover unusable input, far points, many crossings and
 * rotated views.
 */
#include <algorithm>
#include <climits>

#include "common/ui/draw/surface.h"
#include "tests/common/ui/surface_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The last point is not a repeat of the first; the fill closes the ring itself.
const UiPoint kSquare[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(SurfacePolygon, SquareWithAndWithoutItsOutline) {
    TestView outlined(12, 12);
    outlined->FillPolygon(4, kSquare, kInk);
    // Both end coordinates are covered, so a side from 0 to 10 is 11 pixels long and column and
    // row 11 stay blank.
    EXPECT_EQ(outlined.inkCount(), 11 * 11);
    EXPECT_EQ(outlined.columnCount(11) + outlined.rowCount(11), 0);

    // Without the outline the top and bottom rows keep only the corners.
    TestView plain(12, 12);
    // One entry per ring, giving the number of its points in the flat array.
    const uint16_t counts[] = {4};
    plain->FillPolyPolygon(1, counts, kSquare, kInk);
    EXPECT_EQ(plain.picture(), rows({"#.........#.", "###########.", "###########.", "###########.",
                                     "###########.", "###########.", "###########.", "###########.",
                                     "###########.", "###########.", "#.........#.", "............"}));
}

TEST(SurfacePolygon, NestedRingsFillEvenOdd) {
    // On row 5 the rings are crossed at x 1, 4, 6, 9, 11 and 14. Taken in pairs these ink 1 to 4,
    // 6 to 9 and 11 to 14, with both crossings of a pair included.
    const UiPoint outer[] = {{1, 1}, {14, 1}, {14, 10}, {1, 10}};
    const UiPoint hole[] = {{4, 3}, {11, 3}, {11, 8}, {4, 8}};
    const UiPoint island[] = {{6, 4}, {9, 4}, {9, 7}, {6, 7}};
    const std::string expected = rows({
        "................",
        ".#............#.",
        ".##############.",
        ".##############.",
        ".####.#..#.####.",
        ".####.####.####.",
        ".####.####.####.",
        ".####.#..#.####.",
        ".##############.",
        ".##############.",
        ".#............#.",
        "................",
    });
    // Neither the order of the rings nor their direction matters.
    auto reversed = [](const UiPoint* ring) {
        // Works for rings of exactly four points, as all three are.
        std::vector<UiPoint> r(ring, ring + 4);
        std::reverse(r.begin(), r.end());
        return r;
    };
    std::vector<std::vector<std::vector<UiPoint>>> orders = {
        {{outer, outer + 4}, {hole, hole + 4}, {island, island + 4}},
        {{island, island + 4}, {outer, outer + 4}, {hole, hole + 4}},
        {reversed(outer), {hole, hole + 4}, reversed(island)},
    };
    for (const auto& order : orders) {
        // Builds the layout the call expects: the points of all rings back to back, and the counts
        // in the same order.
        std::vector<UiPoint> points;
        std::vector<uint16_t> counts;
        for (const auto& ring : order) {
            points.insert(points.end(), ring.begin(), ring.end());
            counts.push_back(static_cast<uint16_t>(ring.size()));
        }
        TestView view(16, 12);
        view->FillPolyPolygon(static_cast<int32_t>(counts.size()), counts.data(), points.data(), kInk);
        EXPECT_EQ(view.picture(), expected);
    }
}

TEST(SurfacePolygon, DegenerateInputs) {
    // All three points lie on one row, so there is no area. The outline still covers x 2 to 12,
    // which is 11 pixels.
    const UiPoint flat[] = {{2, 5}, {8, 5}, {12, 5}};
    const uint16_t one[] = {3};
    TestView outlineOnly(16, 12);
    outlineOnly->FillPolygon(3, flat, kInk);
    EXPECT_EQ(outlineOnly.inkCount(), 11);
    EXPECT_EQ(outlineOnly.rowCount(5), 11);
    TestView nothing(16, 12);
    // Without an outline the flat ring leaves nothing. The next calls have too few points, no
    // point array and no rings.
    nothing->FillPolyPolygon(1, one, flat, kInk);
    nothing->FillPolygon(2, kSquare, kInk);
    nothing->FillPolygon(4, nullptr, kInk);
    nothing->FillPolyPolygon(0, one, kSquare, kInk);
    // A first ring below three points stops the whole call.
    const uint16_t shortFirst[] = {2, 4};
    const UiPoint points[] = {{1, 1}, {5, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    nothing->FillPolyPolygon(2, shortFirst, points, kInk);
    EXPECT_EQ(nothing.inkCount(), 0);
    // Later short rings are only skipped.
    const uint16_t shortLater[] = {4, 2};
    const UiPoint later[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1, 1}, {5, 5}};
    TestView skipped(12, 12);
    skipped->FillPolyPolygon(2, shortLater, later, kInk);
    // The same ink as the square without its outline: 9 full rows of 11 pixels, and two corners
    // each on the top and bottom rows.
    EXPECT_EQ(skipped.inkCount(), 9 * 11 + 4);
}

TEST(SurfacePolygon, FarPointsFillExactlyTheRowsTheyCover) {
    // A band reaching a billion pixels above and below, and a triangle whose
    // long edge is the diagonal y = x: 32-bit edge cuts would overflow.
    const UiPoint band[] = {{3, -1000000000}, {6, -1000000000}, {6, 1000000000}, {3, 1000000000}};
    const UiPoint triangle[] = {{-1000000000, -1000000000}, {1000000000, 1000000000}, {1000000000, -1000000000}};
    const uint16_t four[] = {4}, three[] = {3};
    // Both calls must agree here, because the horizontal edges, where they differ, lie far outside
    // the view.
    for (bool outlined : {false, true}) {
        TestView bandView(16, 12);
        if (outlined)
            bandView->FillPolygon(4, band, kInk);
        else
            bandView->FillPolyPolygon(1, four, band, kInk);
        for (int y = 0; y < 12; ++y) EXPECT_EQ(bandView.rowCount(y), 4) << y;
        for (int x = 3; x <= 6; ++x) EXPECT_EQ(bandView.columnCount(x), 12) << x;

        TestView triangleView(16, 12);
        if (outlined)
            triangleView->FillPolygon(3, triangle, kInk);
        else
            triangleView->FillPolyPolygon(1, three, triangle, kInk);
        for (int y = 0; y < 12; ++y) {
            // Row y runs from the diagonal at x = y to the right edge at 15: 16 pixels on row 0
            // and 5 on row 11.
            EXPECT_EQ(triangleView.rowCount(y), 16 - y) << y;
            EXPECT_EQ(triangleView.at(y, y), kInk) << y;
        }
        EXPECT_TRUE(triangleView.guardIntact());
    }
}

// Many crossings on few rows: the crossing pool grows past its first size,
// and a table grown by one fill serves the next one the same.
TEST(SurfacePolygon, CombWithManyTeeth) {
    std::vector<UiPoint> comb;
    // The tips are at (4i, 2) and the notches at (4i + 2, 12), so a row between them is crossed
    // about 600 times. The two points after the loop close the comb along row 18.
    for (int i = 0; i < 300; ++i) {
        comb.push_back({4 * i, 2});
        comb.push_back({4 * i + 2, 12});
    }
    comb.push_back({1198, 18});
    comb.push_back({0, 18});
    const int32_t n = static_cast<int32_t>(comb.size());

    TestView fresh(1200, 20);
    fresh->FillPolygon(n, comb.data(), kInk);
    // Below each tip the column is inked from row 2 to row 18.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(fresh.columnCount(4 * i), 17) << "tooth " << i;
    // From the notches down the comb is solid from x 0 to 4 * 299 + 2 = 1198.
    for (int y = 12; y <= 18; ++y) EXPECT_EQ(fresh.rowCount(y), 1199) << y;
    EXPECT_EQ(fresh.rowCount(0) + fresh.rowCount(1) + fresh.rowCount(19), 0);

    TestView reused(1200, 20);
    const UiPoint small[] = {{1, 1}, {5, 1}, {3, 4}};
    reused->FillPolygon(3, small, kInk);
    reused->FillPolygon(n, comb.data(), kInk);
    // The small triangle has pixels on row 1, above the comb, so it must be erased before the
    // buffers can match. What this removes from the comb is drawn again by the last fill, which
    // runs after both a large and a small one.
    reused->FillPolygon(3, small, 0);
    reused->FillPolygon(n, comb.data(), kInk);
    EXPECT_EQ(reused.buffer(), fresh.buffer());
}

// On a rotated view the polygon is the upright fill of the exchanged points.
TEST(SurfacePolygon, RotatedViewFillsTheExchangedPoints) {
    const UiPoint star[] = {{8, 0}, {11, 10}, {1, 4}, {15, 4}, {4, 10}};
    const UiPoint rings[] = {{1, 1}, {14, 2}, {12, 11}, {2, 9}, {5, 4}, {9, 5}, {6, 7}};
    const uint16_t counts[] = {4, 3};
    auto exchanged = [](const UiPoint* p, int n) {
        std::vector<UiPoint> out;
        for (int i = 0; i < n; ++i) out.push_back({p[i].y, p[i].x});
        return out;
    };
    // A rotated view of logical size 16 x 12 has a buffer of 12 x 16, so it can be compared word
    // for word with an upright view of that size.
    TestView turned(16, 12, true), upright(12, 16);
    turned->FillPolygon(5, star, kInk);
    upright->FillPolygon(5, exchanged(star, 5).data(), kInk);
    // Guards against two blank buffers being equal.
    EXPECT_GT(upright.inkCount(), 30);
    EXPECT_EQ(turned.buffer(), upright.buffer());

    TestView turnedRings(16, 12, true), uprightRings(12, 16);
    turnedRings->FillPolyPolygon(2, counts, rings, kInk);
    uprightRings->FillPolyPolygon(2, counts, exchanged(rings, 7).data(), kInk);
    EXPECT_GT(uprightRings.inkCount(), 30);
    EXPECT_EQ(turnedRings.buffer(), uprightRings.buffer());
    // The caller's points are left as they were.
    EXPECT_EQ(star[1].x, 11);
}

}  // namespace
