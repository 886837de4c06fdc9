#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_transform.h"
#include "tests/support/test_support.h"

namespace {

// Puts the origin back for the other tests.
struct OriginGuard {
    ~OriginGuard() { mapSetOrigin(120.0, 28.0); }
};

TEST(MapPoint, OriginAndDegrees) {
    OriginGuard guard;
    EXPECT_EQ(theMapOriginUnits.x, 12000000);
    EXPECT_EQ(theMapOriginUnits.y, 2800000);
    struct Origin {
        double lon, lat;
        int32_t x, y;
    } origins[] = {{139.0, 35.0, 13900000, 3500000}, {122.999999, 24.000009, 12299999, 2400000},
                   {-0.000019, -10.5, -1, -1050000}};
    for (const Origin& o : origins) {
        mapSetOrigin(o.lon, o.lat);
        EXPECT_EQ(theMapOriginUnits.x, o.x);
        EXPECT_EQ(theMapOriginUnits.y, o.y);
        EXPECT_EQ(theMapOrigin.lon, o.lon);
    }
    mapSetOrigin(122.0, 24.0);
    const double points[][2] = {{122.0, 24.0}, {122.000004, 24.000006}, {139.767125, 35.681236}, {153.98, 45.55}};
    for (const auto& p : points) {
        MapPoint m;
        mapDegreesToPoint(p[0], p[1], &m);
        double lon, lat;
        mapPointToDegrees(m, &lon, &lat);
        EXPECT_NEAR(lon, p[0], 0.5e-5);
        EXPECT_NEAR(lat, p[1], 0.5e-5);
    }
    MapPoint m;
    mapDegreesToPoint(123.000006, 24.00001, &m);
    EXPECT_EQ(m.x, 100001);  // 100000.6 + 0.5, truncated
    EXPECT_EQ(m.y, 1);
    // Nothing beyond the 32-bit range wraps around.
    mapDegreesToPoint(1e30, std::nan(""), &m);
    EXPECT_EQ(m.x, INT32_MAX);
    EXPECT_EQ(m.y, 0);
}

TEST(MapPoint, MetresPerUnit) {
    OriginGuard guard;
    mapSetOrigin(139.0, 35.0);
    double a, b, c, d;
    mapUnitScaleAt(MapPoint{0, 0}, &a, &b, &c, &d);
    // At 35 N a degree of longitude is about 91.29 km, of latitude 110.95 km.
    EXPECT_NEAR(a, 0.9129, 0.001);
    EXPECT_NEAR(d, 1.1095, 0.001);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
    mapUnitScaleAt(MapPoint{0, 1000000}, &a, &b, &c, &d);  // 45 N
    EXPECT_NEAR(a, 0.7885, 0.001);
}

TEST(TileKey, LevelsCellsAndInTilePoints) {
    const uint32_t steps[6] = {1, 5, 25, 125, 625, 3125};
    for (uint16_t level = 0; level <= 5; ++level) {
        TileKey key(level);
        EXPECT_EQ(key.step, steps[level]);
        EXPECT_EQ(key.cellSize, 4000 * steps[level]);
        EXPECT_EQ(key.cellOriginX, 0);
    }
    TileKey key(1);
    key.cellX = 2;
    key.cellY = -1;
    key.Update();
    EXPECT_EQ(key.cellOriginX, 40000);
    EXPECT_EQ(key.cellOriginY, -20000);

    struct Case {
        uint16_t level;
        MapPoint point;
        int16_t cellX, cellY;
        uint16_t u, v;
    } cases[] = {
        {1, {40001, 1}, 2, 0, 0, 0},  // the division by the step truncates
        {1, {40005, 9}, 2, 0, 1, 1},
        {1, {59999, 19999}, 2, 0, 3999, 3999},
        {0, {4000, 7999}, 1, 1, 0, 3999},
        {5, {13900000, 3500000}, 1, 0, 448, 1120},
    };
    for (const Case& c : cases) {
        TileKey k(c.level);
        int16_t cx, cy;
        uint16_t u, v;
        k.LocatePoint(c.point, &cx, &cy, &u, &v);
        EXPECT_EQ(cx, c.cellX);
        EXPECT_EQ(cy, c.cellY);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
        // The in-tile point maps back into the same step.
        k.cellX = cx;
        k.cellY = cy;
        k.Update();
        EXPECT_LE(c.point.x - (k.cellOriginX + u * static_cast<int32_t>(k.step)), static_cast<int32_t>(k.step) - 1);
    }

    // The same level keeps the cell, another resets it; too high a level is 5.
    TileKey t(2);
    t.cellX = 3;
    t.cellY = 4;
    t.Update();
    EXPECT_EQ(t.SetLevel(2), 1);
    EXPECT_EQ(t.cellX, 3);
    EXPECT_EQ(t.cellOriginY, 400000);
    EXPECT_EQ(t.SetLevel(0), 1);
    EXPECT_EQ(t.cellX, 0);
    EXPECT_EQ(t.cellOriginY, 0);
    EXPECT_EQ(t.cellSize, 4000u);
    t.SetLevel(9);
    EXPECT_EQ(t.level, 5);
    EXPECT_EQ(t.step, 3125u);
}

MapScreenPoint toScreen(const CMapTransform& t, MapPoint p, int* result = nullptr) {
    MapScreenPoint s;
    int r = t.MapToScreen(p, &s);
    if (result) *result = r;
    return s;
}

TEST(MapTransform, PlanViewDirections) {
    CMapTransform t;
    EXPECT_EQ(t.horizon, MAP_NO_HORIZON);
    t.screenCenter = {120, 200};
    t.mapCenter = {5000, 7000};
    t.Recompute();
    MapScreenPoint s = toScreen(t, {5040, 7000});
    EXPECT_EQ(s.x, 130);
    EXPECT_EQ(s.y, 200);
    s = toScreen(t, {5000, 7040});
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 190);
    s = toScreen(t, {4999, 6990});  // truncation toward zero
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 202);

    // At 90 degrees a point east of the centre is drawn above it.
    t.angle = 90;
    t.Recompute();
    s = toScreen(t, {5040, 7000});
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 190);
    // The horizon is kept only for the bird's-eye view.
    CMapTransform plan(0, 100, {0, 0}, {0, 0}, 0, 10000, 2500.0, 2500.0, 1, 0, 0, 1);
    EXPECT_EQ(plan.horizon, MAP_NO_HORIZON);
    CMapTransform copy;
    copy.Assign(t);
    EXPECT_EQ(copy.angle, 90);
    EXPECT_EQ(copy.f1, t.f1);
    EXPECT_EQ(copy.i3, t.i3);
}

TEST(MapTransform, BirdsEyeView) {
    // Identity metric, 0.25 pixel per unit: 4 units south are 1 flat pixel down.
    CMapTransform t(1, 100, {0, 0}, {0, 0}, 0, 10000, 2500.0, 2500.0, 1, 0, 0, 1);
    int r;
    MapScreenPoint s = toScreen(t, {0, -200}, &r);  // flat Y = 50
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s.y, 100);
    s = toScreen(t, {0, 400}, &r);  // flat Y = -100: drawn toward the horizon
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s.y, -50);
    toScreen(t, {0, -400}, &r);  // flat Y = 100: on the horizon line's far side
    EXPECT_EQ(r, 0);
    toScreen(t, {0, -4000}, &r);
    EXPECT_EQ(r, 0);
    // Absolute screen coordinates beyond 16383 are not drawn.
    toScreen(t, {65532, 0}, &r);
    EXPECT_EQ(r, 1);
    s = toScreen(t, {65536, 0}, &r);
    EXPECT_EQ(s.x, 16384);
    EXPECT_EQ(r, 0);
    CMapTransform shifted(1, 100, {10, 0}, {0, 0}, 0, 10000, 2500.0, 2500.0, 1, 0, 0, 1);
    toScreen(shifted, {65492, 0}, &r);  // offset 16373, absolute 16383
    EXPECT_EQ(r, 1);
    toScreen(shifted, {65496, 0}, &r);
    EXPECT_EQ(r, 0);
    // A horizon of 0 draws nothing and breaks nothing.
    CMapTransform flat(1, 0, {0, 0}, {0, 0}, 0, 10000, 2500.0, 2500.0, 1, 0, 0, 1);
    toScreen(flat, {10, 10}, &r);
    EXPECT_EQ(r, 0);
    MapPoint back;
    flat.ScreenToMap({5, 5}, &back);
}

// The inverse matrix undoes the forward one for any angle and metric.
TEST(MapTransform, InverseMatrixIsExact) {
    const double metrics[][4] = {{1, 0, 0, 1}, {0.9129, 0, 0, 1.1095}, {0.8, 0.3, -0.2, 1.2}};
    for (const auto& m : metrics)
        for (int angle : {0, 1, 45, 90, 133, 180, 271, 359, -30, 725}) {
            CMapTransform t(0, 0, {0, 0}, {0, 0}, angle, 25000, 1800.0, 1700.0, m[0], m[1], m[2], m[3]);
            EXPECT_NEAR(t.i0 * t.f0 + t.i1 * t.f2, 1.0, 1e-12) << angle;
            EXPECT_NEAR(t.i0 * t.f1 + t.i1 * t.f3, 0.0, 1e-12) << angle;
            EXPECT_NEAR(t.i2 * t.f0 + t.i3 * t.f2, 0.0, 1e-12) << angle;
            EXPECT_NEAR(t.i2 * t.f1 + t.i3 * t.f3, 1.0, 1e-12) << angle;
        }
}

// Screen to map and back, and map to screen and back, in both views at
// several scales and angles; the error stays within what one pixel and one
// map unit of truncation make at that place.
TEST(MapTransform, RoundTripsInBothViews) {
    OriginGuard guard;
    mapSetOrigin(122.0, 24.0);
    const MapPoint centre = {1776712, 1168123};  // about 139.77 E, 35.68 N
    double a, b, c, d;
    mapUnitScaleAt(centre, &a, &b, &c, &d);
    int checked = 0;
    for (int view : {0, 1})
        for (uint32_t scale : {1000u, 10000u, 200000u, 5000000u})
            for (int angle : {0, 37, 90, 181, 300}) {
                SCOPED_TRACE(::testing::Message() << "view " << view << " scale " << scale << " angle " << angle);
                CMapTransform t(view, 295, {120, 266}, centre, angle, scale, 1800.0, 1800.0, a, b, c, d);
                // How far apart in map units the screen neighbours of a point lie.
                auto pixelInUnits = [&](MapScreenPoint s, int* tolX, int* tolY) {
                    MapPoint p0, q;
                    t.ScreenToMap(s, &p0);
                    *tolX = *tolY = 0;
                    for (int du = -1; du <= 1; ++du)
                        for (int dv = -1; dv <= 1; ++dv) {
                            t.ScreenToMap({s.x + du, s.y + dv}, &q);
                            *tolX = std::max(*tolX, std::abs(q.x - p0.x));
                            *tolY = std::max(*tolY, std::abs(q.y - p0.y));
                        }
                };
                for (int sy = -20; sy <= 420; sy += 55)
                    for (int sx = -30; sx <= 270; sx += 60) {
                        const MapScreenPoint s = {sx, sy};
                        if (view == 1 && sy - 266 <= -295 + 5) continue;  // at or above the horizon
                        MapPoint m;
                        t.ScreenToMap(s, &m);
                        int r;
                        MapScreenPoint back = toScreen(t, m, &r);
                        ASSERT_EQ(r, 1) << sx << "," << sy;
                        // One map unit is at most this many pixels here.
                        double unit = std::max(std::abs(t.f0) + std::abs(t.f1), std::abs(t.f2) + std::abs(t.f3));
                        if (view == 1) unit /= std::min(1.0, (295.0 - t.AffineY(m)) / 295.0);
                        EXPECT_LE(std::abs(back.x - s.x), unit + 1.5) << sx << "," << sy;
                        EXPECT_LE(std::abs(back.y - s.y), unit + 1.5) << sx << "," << sy;

                        MapPoint again;
                        t.ScreenToMap(back, &again);
                        int tolX, tolY;
                        pixelInUnits(back, &tolX, &tolY);
                        EXPECT_LE(std::abs(again.x - m.x), tolX + 1) << sx << "," << sy;
                        EXPECT_LE(std::abs(again.y - m.y), tolY + 1) << sx << "," << sy;
                        ++checked;
                    }
            }
    EXPECT_GT(checked, 500);
}

TEST(MapTransform, ViewDepthRatio) {
    OriginGuard guard;
    mapSetOrigin(122.0, 24.0);
    // A 240 x 400 screen as the main map screen uses it: the ratio is
    // (y - centre) / (top - centre) - 1 over the flat depth of the point,
    // which for a plan view is (centre - y) / factor.
    const int w = 240, h = 400, anchor = 2 * h / 3;
    const MapPoint centre = {1776712, 1168123};
    double a, b, c, d;
    mapUnitScaleAt(centre, &a, &b, &c, &d);
    for (int angle : {0, 45, 90, 200}) {
        double r = mapViewDepthRatio({w / 2, 0}, -3 * anchor, {w / 2, anchor}, centre, angle, 10000, 1800.0, 1800.0, a,
                                     b, c, d);
        EXPECT_NEAR(r, 3.0 * 1800.0 / (4 * anchor), 0.01) << angle;
        EXPECT_EQ(static_cast<int>(1800.0 / (r * 1.2)), 295) << angle;
    }
}

}  // namespace
