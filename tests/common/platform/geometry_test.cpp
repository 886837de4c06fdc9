/*
 * Checks the integer geometry functions in two ways: tables of hand-picked cases fix the rules for
 * touching, edges and the ends of the 32-bit range, and a run of random scenes checks that moving
 * a scene does not change its answers. The tables carry a text per row where the numbers alone
 * would not tell which case failed. The random test relies on the shifts leaving room for its
 * largest coordinate.
 */
#include <algorithm>
#include <climits>
#include <random>

#include "common/platform/geometry.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

// EXPECT_TRUE on this comparison prints no coordinates when it fails, so the overlap test streams
// them itself.
bool operator==(const GeoPoint& a, const GeoPoint& b) { return a.x == b.x && a.y == b.y; }

// The corners are kept in the order given, which decides the edges: swapping two of them can turn
// a convex shape into a crossed one.
GeoQuad quad(GeoPoint a, GeoPoint b, GeoPoint c, GeoPoint d) { return GeoQuad{{a, b, c, d}}; }

TEST(GeoGeometry, QuadHelpers) {
    GeoQuad q = quad({3, -4}, {-7, 2}, {5, 9}, {0, 0});
    GeoPoint lo{}, hi{};
    // The bounds are taken per axis, so a result need not be a corner: the low point (-7, -4) has
    // its x from the second corner and its y from the first.
    geoQuadBounds(&q, &lo, &hi);
    EXPECT_TRUE(lo == GeoPoint({-7, -4}));
    EXPECT_TRUE(hi == GeoPoint({5, 9}));
    GeoQuad copy;
    geoQuadCopy(&copy, &q);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(copy.points[i] == q.points[i]);
    geoQuadClear(&copy);
    for (const GeoPoint& p : copy.points) EXPECT_TRUE(p == GeoPoint({0, 0}));
}

TEST(GeoGeometry, CrossSignKeepsItsSignAtTheLimits) {
    const struct {
        GeoPoint p0, p1, p2;
        // 1 means that p2 lies left of the direction p0 to p1, with y upward: for (0,0), (10,0),
        // (5,5) the product is 10 * 5 - 0 * 5 = 50. On the line it is 0. For (0, 1) against the
        // full diagonal it is only 4294967295, the difference of two products near 2^63, one of
        // which no longer fits a signed 64-bit value.
        int sign;
    } rows[] = {
        {{0, 0}, {10, 0}, {5, 5}, 1},
        {{0, 0}, {10, 0}, {5, -5}, -1},
        {{0, 0}, {10, 0}, {20, 0}, 0},
        // Differences of 33 bits and products beyond 64 bits.
        {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}, 1},
        {{kMin, kMin}, {kMax, kMax}, {kMax, kMin}, -1},
        {{kMin, kMin}, {kMax, kMax}, {-1, -1}, 0},
        // One unit off a diagonal across the whole range.
        {{kMin, kMin}, {kMax, kMax}, {0, 1}, 1},
        {{kMin, kMin}, {kMax, kMax}, {1, 0}, -1},
        {{kMax, kMin}, {kMin, kMax}, {kMax, kMax}, -1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(geoCrossSign(r.p0, r.p1, r.p2), r.sign) << r.p2.x << "," << r.p2.y;
        // Reversing the base line must flip the sign, and leave 0 as 0.
        EXPECT_EQ(geoCrossSign(r.p1, r.p0, r.p2), -r.sign);
    }
}

TEST(GeoGeometry, SegmentsIntersectTouchingCases) {
    const struct {
        GeoPoint p0, p1, q0, q1;
        // 1 is a crossing inside both segments, 0 any contact at an end or along a shared stretch,
        // -1 no common point. For collinear input the cross products are all 0, so only the
        // extents tell the overlap 5 to 10 from the gap between 10 and 11.
        int result;
        const char* what;
    } rows[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, "X crossing"},
        {{0, 0}, {10, 0}, {10, 0}, {20, 5}, 0, "shared end point"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 8}, 0, "T: end on the other"},
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, 0, "collinear overlap"},
        {{0, 0}, {10, 0}, {0, 0}, {10, 0}, 0, "the same segment"},
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, -1, "collinear apart"},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, -1, "parallel apart"},
        {{0, 0}, {10, 0}, {5, 1}, {5, 8}, -1, "short of the line"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 0}, 0, "a point on the segment"},
        {{0, 0}, {10, 0}, {20, 0}, {20, 0}, -1, "a point on the line, beyond"},
        {{3, 3}, {3, 3}, {7, 7}, {7, 7}, -1, "two points apart"},
        {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, 1, "X across the whole range"},
        {{kMin, 0}, {kMax, 0}, {kMax, 0}, {kMax, kMax}, 0, "ends meeting at the limit"},
        {{kMin, kMin}, {kMax, kMax}, {0, 1}, {kMax, kMax}, 0, "shared end near the limit"},
        {{kMin, kMin}, {kMax - 1, kMax}, {0, 1}, {kMin, kMax}, -1, "near miss across the range"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(geoSegmentsIntersect(r.p0, r.p1, r.q0, r.q1), r.result) << r.what;
        // Exchanges the two segments and also reverses each of them, as neither order may matter.
        EXPECT_EQ(geoSegmentsIntersect(r.q1, r.q0, r.p1, r.p0), r.result) << r.what << " (swapped)";
    }
}

TEST(GeoGeometry, PointInPolygonVertexAndEdgeRules) {
    // Level with a vertex, the ray must count the two edges meeting there consistently. For (2, 5)
    // the left vertex has to count once; counted twice, the point would come out as outside.
    const GeoPoint diamond[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    // Of the four edges, the bottom and right ones belong to the square, the top and left ones do
    // not. Two squares side by side therefore never both claim a point on their common edge.
    const GeoPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The ray to (20, 5) crosses the left side and then the tip. The tip must count once, making
    // two crossings and the answer outside.
    const GeoPoint spike[] = {{0, 0}, {10, 5}, {0, 10}};
    const struct {
        const GeoPoint* poly;
        int count;
        GeoPoint pt;
        int in;
        const char* what;
    } rows[] = {
        {diamond, 4, {2, 5}, 1, "level with the left vertex"},
        {diamond, 4, {20, 5}, 0, "right of the right vertex"},
        {diamond, 4, {5, 5}, 1, "centre"},
        {diamond, 4, {5, 0}, 0, "the bottom vertex: both edges rise from it"},
        {diamond, 4, {5, 10}, 0, "the top vertex"},
        {square, 4, {5, 0}, 1, "on the bottom edge"},
        {square, 4, {10, 5}, 1, "on the right edge"},
        {square, 4, {5, 10}, 0, "on the top edge"},
        {square, 4, {0, 5}, 0, "on the left edge"},
        {square, 4, {-5, 5}, 0, "left of it"},
        {spike, 3, {20, 5}, 0, "ray through the tip"},
        {spike, 3, {5, 5}, 1, "inside the spike"},
        {square, 0, {5, 5}, 0, "no vertices"},
    };
    for (const auto& r : rows) EXPECT_EQ(geoPointInPolygonInt(r.poly, r.count, r.pt), r.in) << r.what;
    // A null polygon is answered with 0 even when the count is not zero.
    EXPECT_EQ(geoPointInPolygonInt(nullptr, 4, {0, 0}), 0);
    // The ray starts 10 units left of the smallest x, which here lies below
    // the 32-bit range.
    const GeoPoint atLimit[] = {{kMin, 0}, {kMin + 100, 0}, {kMin + 100, 100}, {kMin, 100}};
    // In 32 bits the start, kMin - 10, would wrap to kMax - 9, far to the right of the point.
    EXPECT_EQ(geoPointInPolygonInt(atLimit, 4, {kMin + 50, 50}), 1);
    EXPECT_EQ(geoPointInPolygonInt(atLimit, 4, {kMin + 150, 50}), 0);
    const GeoPoint wide[] = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
    EXPECT_EQ(geoPointInPolygonInt(wide, 4, {0, 0}), 1);
    // The point is one unit inside the far corner, so the ray spans almost the whole range.
    EXPECT_EQ(geoPointInPolygonInt(wide, 4, {kMax - 1, kMax - 1}), 1);
}

struct OverlapRow {
    GeoQuad q;
    GeoPoint rmin, rmax;
    int overlaps;
    // Left empty in rows without overlap, where the test does not read them.
    GeoPoint lo, hi;  // when it overlaps
    const char* what;
};

// A single touching corner counts as overlap and gives a box of one point, while a flat quad lying
// along an edge does not count. In the full-range band the upper edge starts at (kMax, 6) and
// falls by 10 over the range. At x = 0 it has fallen by just under 5, which truncates to 4, so the
// high y is 2 although the edge itself is just above 1 there.
const OverlapRow kOverlaps[] = {
    {quad({2, 2}, {8, 3}, {7, 8}, {3, 7}), {0, 0}, {10, 10}, 1, {2, 2}, {8, 8}, "quad inside the rectangle"},
    {quad({-10, 5}, {5, -10}, {20, 5}, {5, 20}), {0, 0}, {10, 10}, 1, {0, 0}, {10, 10}, "rectangle inside the quad"},
    {quad({20, 20}, {30, 20}, {30, 30}, {20, 30}), {0, 0}, {10, 10}, 0, {}, {}, "apart"},
    {quad({0, 5}, {-5, 10}, {-10, 5}, {-5, 0}), {0, 0}, {10, 10}, 1, {0, 5}, {0, 5}, "corner touching the left edge"},
    {quad({5, -1}, {6, -1}, {6, -8}, {5, -8}), {0, 0}, {10, 10}, 0, {}, {}, "just below"},
    {quad({0, 2}, {0, 8}, {0, 8}, {0, 2}), {0, 0}, {10, 10}, 0, {}, {}, "only along an edge"},
    {quad({-5, 3}, {15, 3}, {15, 6}, {-5, 6}), {0, 0}, {10, 10}, 1, {0, 3}, {10, 6}, "band across"},
    // Ten edge crossings where the corners touch.
    {quad({-10, -10}, {0, 10}, {5, 15}, {10, 10}), {0, 0}, {10, 10}, 1, {0, 0}, {10, 10}, "touching corners"},
    // A thin band across the whole x range: the crossing points need 64-bit
    // products and truncate toward each edge's start.
    {quad({kMin, -5}, {kMax, 5}, {kMax, 6}, {kMin, -4}), {0, -100}, {100, 100}, 1, {0, 0}, {100, 2}, "band over the full range"},
    {quad({0, kMin}, {kMax, 0}, {0, kMax}, {kMin, 0}), {-1500000000, -1500000000}, {1500000000, 1500000000}, 1,
     {-1500000000, -1500000000}, {1500000000, 1500000000}, "diamond over the full range"},
};

TEST(GeoGeometry, QuadAgainstRectangle) {
    for (const OverlapRow& r : kOverlaps) {
        EXPECT_EQ(geoQuadOverlapsRect(&r.q, r.rmin, r.rmax), r.overlaps) << r.what;
        // The expected boxes do not contain -777, so a value left over from here shows that the
        // function did not write.
        GeoPoint lo{-777, -777}, hi{-777, -777};
        EXPECT_EQ(geoQuadRectOverlapBounds(&r.q, r.rmin, r.rmax, &lo, &hi), r.overlaps) << r.what;
        if (r.overlaps) {
            EXPECT_TRUE(lo == r.lo) << r.what << ": " << lo.x << "," << lo.y;
            EXPECT_TRUE(hi == r.hi) << r.what << ": " << hi.x << "," << hi.y;
        } else {
            EXPECT_TRUE(lo == GeoPoint({-777, -777})) << r.what << ": untouched";
        }
    }
    // A null quad counts as no overlap.
    EXPECT_EQ(geoQuadOverlapsRect(nullptr, {0, 0}, {1, 1}), 0);
}

// Exact integer geometry does not care where it happens: the same small
// scenes moved next to either end of the 32-bit range give the same answers,
// moved along.
TEST(GeoGeometry, SameAnswersAnywhereInTheRange) {
    // The fixed seed repeats the same scenes on every run with one standard library. The
    // distribution's mapping is left to the library, so another one may draw other scenes, and the
    // checks must hold for whatever comes.
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> coord(-12, 12);
    // The margin of 13 exceeds the largest coordinate, 12, so moved points stay in range: 12 +
    // kMax - 13 = kMax - 1, and -12 + kMin + 13 = kMin + 1. The last row moves x and y to opposite
    // ends.
    const int64_t shifts[][2] = {{0, 0}, {kMax - 13, kMax - 13}, {kMin + 13, kMin + 13}, {kMax - 13, kMin + 13}};
    int overlapping = 0;
    for (int n = 0; n < 3000; ++n) {
        GeoQuad q;
        // The corners are not sorted, so crossed, concave and flat quads occur too. Braces
        // evaluate the two draws from left to right, which keeps x and y in a fixed order.
        for (GeoPoint& p : q.points) p = {coord(rng), coord(rng)};
        GeoPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        // The rectangle needs its low corner first, so the two random points are sorted per axis.
        // It may have no width or height.
        GeoPoint rmin{std::min(a.x, b.x), std::min(a.y, b.y)}, rmax{std::max(a.x, b.x), std::max(a.y, b.y)};
        GeoPoint qlo, qhi;
        geoQuadBounds(&q, &qlo, &qhi);

        const int base = geoQuadOverlapsRect(&q, rmin, rmax);
        GeoPoint lo, hi;
        // lo and hi start uninitialised and are written only on overlap, so they are read only
        // when base is nonzero. ASSERT ends the test at the first failure instead of reporting
        // thousands.
        ASSERT_EQ(geoQuadRectOverlapBounds(&q, rmin, rmax, &lo, &hi), base);
        if (base) {
            ++overlapping;
            // The overlap lies in both boxes.
            ASSERT_GE(lo.x, std::max(rmin.x, qlo.x));
            ASSERT_GE(lo.y, std::max(rmin.y, qlo.y));
            ASSERT_LE(hi.x, std::min(rmax.x, qhi.x));
            ASSERT_LE(hi.y, std::min(rmax.y, qhi.y));
        }
        const GeoPoint pt{coord(rng), coord(rng)};
        const int inside = geoPointInPolygonInt(q.points, 4, pt);
        // The two segments are the quad's diagonals.
        const int meets = geoSegmentsIntersect(q.points[0], q.points[2], q.points[1], q.points[3]);

        for (const auto& s : shifts) {
            // The sum is formed in 64 bits because the shifts are int64_t; the cast back loses
            // nothing thanks to the margin.
            auto mv = [&](GeoPoint p) { return GeoPoint{static_cast<int32_t>(p.x + s[0]), static_cast<int32_t>(p.y + s[1])}; };
            GeoQuad m;
            for (int i = 0; i < 4; ++i) m.points[i] = mv(q.points[i]);
            GeoPoint mlo, mhi;
            ASSERT_EQ(geoQuadRectOverlapBounds(&m, mv(rmin), mv(rmax), &mlo, &mhi), base);
            ASSERT_EQ(geoQuadOverlapsRect(&m, mv(rmin), mv(rmax)), base);
            if (base) {
                // The box has to move by exactly the shift, so rounding of crossing points may not
                // depend on the position.
                ASSERT_TRUE(mlo == mv(lo));
                ASSERT_TRUE(mhi == mv(hi));
            }
            ASSERT_EQ(geoPointInPolygonInt(m.points, 4, mv(pt)), inside);
            ASSERT_EQ(geoSegmentsIntersect(m.points[0], m.points[2], m.points[1], m.points[3]), meets);
        }
    }
    // Guards against a run in which hardly any scene overlaps and the box checks are skipped
    // nearly every time.
    EXPECT_GT(overlapping, 500);  // the scenes exercise both outcomes
}

}  // namespace
