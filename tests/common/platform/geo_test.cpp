#include <climits>
#include <cmath>
#include <iterator>

#include "common/platform/geo.h"
#include "host/host_clock.h"
#include "tests/support/test_support.h"

namespace {

// ---- Datum shift -------------------------------------------------------------

struct DatumRow {
    double lon, lat, h;  // input
    double lon2, lat2, h2;  // reference output
};

// Reference values from the proj-bin tools (cct), with the same ellipsoids
// and three-parameter shift:
//   cct -d 12 +proj=pipeline +step +proj=cart +a=6377397.155 +b=6356078.962818189
//       +step +proj=helmert +x=-147 +y=506 +z=687
//       +step +inv +proj=cart +a=6378137 +b=6356752.314245179
// (and the mirror pipeline with the opposite shift for WGS 84 to Tokyo).
const DatumRow kTokyoToWgs84[] = {
    {139.7, 35.7, 0, 139.696786414308, 35.703284687381, 40.477807916701},
    {141.35, 43.06, 100, 141.346275949321, 43.062467324309, 174.951792525128},
    {127.68, 26.21, 0, 127.678069243822, 26.214083310623, 16.439220448025},
    {130.55, 31.6, 500, 130.547710777615, 31.603542812167, 547.229290070944},
    {141.67, 45.41, 0, 141.666093986542, 45.412187947632, 84.342821423896},
    {124.16, 24.34, 20, 124.158398858894, 24.344235850135, 31.276153456420},
    {138.73, 35.36, 3776, 138.726884090912, 35.363295715896, 3818.266149058007},
    {135.5, 34.7, -50, 135.497185319863, 34.703293731738, 0.548678139225},
    {153.98, 24.28, 0, 153.976156345373, 24.284788466985, -123.351213053800},
    {123.0, 20.0, 0, 122.998544557565, 20.004658161812, -23.090250104666},
};
const DatumRow kWgs84ToTokyo[] = {
    {139.7, 35.7, 0, 139.703213746568, 35.696714834666, -40.443665613420},
    {141.35, 43.06, 100, 141.353724288807, 43.057532224162, 25.074419895187},
    {127.68, 26.21, 0, 127.681930859111, 26.205916224621, -16.401143775322},
    {130.55, 31.6, 500, 130.552289354754, 31.596456723326, 452.802397326566},
    {141.67, 45.41, 0, 141.673906287938, 45.407811616809, -84.318900075741},
    {124.16, 24.34, 20, 124.161601228716, 24.335763687884, 8.762671809644},
    {138.73, 35.36, 3776, 138.733116068750, 35.356703809235, 3733.767465375364},
    {135.5, 34.7, -50, 135.502814837277, 34.696705801214, -100.517256195657},
    {153.98, 24.28, 0, 153.983843670164, 24.275211135654, 123.419403456151},
    {123.0, 20.0, 0, 123.001455516803, 19.995341394817, 23.135812415741},
};

TEST(GeoDatum, MatchesIndependentReference) {
    using Shift = void (*)(double, double, double, double*, double*, double*);
    const struct {
        Shift shift;
        const DatumRow* rows;
        size_t count;
    } sets[] = {{geoTokyoToWgs84, kTokyoToWgs84, std::size(kTokyoToWgs84)},
                {geoWgs84ToTokyo, kWgs84ToTokyo, std::size(kWgs84ToTokyo)}};
    for (const auto& set : sets) {
        for (size_t i = 0; i < set.count; ++i) {
            const DatumRow& r = set.rows[i];
            double lon, lat, h;
            set.shift(r.lon, r.lat, r.h, &lon, &lat, &h);
            // The references carry 12 decimals; the two agree to about 5e-13
            // degree and 1e-7 m.
            EXPECT_NEAR(lon, r.lon2, 2e-12) << r.lon << " " << r.lat;
            EXPECT_NEAR(lat, r.lat2, 2e-12) << r.lon << " " << r.lat;
            EXPECT_NEAR(h, r.h2, 1e-6) << r.lon << " " << r.lat;
        }
    }
}

TEST(GeoDatum, RoundTripOverJapan) {
    double worst = 0;
    for (double lat = 20.0; lat <= 46.0; lat += 0.37) {
        for (double lon = 122.0; lon <= 154.0; lon += 0.53) {
            for (double h : {-100.0, 0.0, 4000.0}) {
                double wl, wb, wh, tl, tb, th;
                geoTokyoToWgs84(lon, lat, h, &wl, &wb, &wh);
                geoWgs84ToTokyo(wl, wb, wh, &tl, &tb, &th);
                worst = std::max({worst, std::fabs(tl - lon), std::fabs(tb - lat)});
                EXPECT_NEAR(th, h, 1e-3);
            }
        }
    }
    EXPECT_LT(worst, 1e-7);
    // Outputs may be left out.
    geoTokyoToWgs84(139.7, 35.7, 0, nullptr, nullptr, nullptr);
}

TEST(GeoDatum, EcefRoundTripIncludingThePoles) {
    const double cases[][3] = {{0, 0, 0},     {35.7, 139.7, 50}, {-33.9, -70.6, 2000},
                               {90, 0, 100},  {-90, 45, -20},    {89.9999, 10, 0}};
    for (const auto& c : cases) {
        double x, y, z, lat, lon, h;
        geoToEcef(c[0], c[1], c[2], &x, &y, &z, GEO_WGS84_A, GEO_WGS84_B);
        geoFromEcef(x, y, z, &lat, &lon, &h, GEO_WGS84_A, GEO_WGS84_B);
        EXPECT_NEAR(lat, c[0], 1e-9) << c[0];
        if (std::fabs(c[0]) < 90) {
            EXPECT_NEAR(lon, c[1], 1e-9) << c[0];
        }
        EXPECT_NEAR(h, c[2], 1e-6) << c[0];
    }
    // Exactly on the axis: latitude 90 and the height above the pole.
    double lat, lon, h;
    geoFromEcef(0, 0, GEO_WGS84_B + 100, &lat, &lon, &h, GEO_WGS84_A, GEO_WGS84_B);
    EXPECT_DOUBLE_EQ(lat, 90.0);
    EXPECT_NEAR(h, 100.0, 1e-6);
    geoFromEcef(0, 0, -GEO_WGS84_B, &lat, &lon, &h, GEO_WGS84_A, GEO_WGS84_B);
    EXPECT_DOUBLE_EQ(lat, -90.0);
    EXPECT_NEAR(h, 0.0, 1e-6);
    // The equator and the north pole of the Bessel ellipsoid.
    double x, y, z;
    geoToEcef(0, 90, 0, &x, &y, &z, GEO_BESSEL_A, GEO_BESSEL_B);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_DOUBLE_EQ(y, GEO_BESSEL_A);
    geoToEcef(90, 0, 10, &x, &y, &z, GEO_BESSEL_A, GEO_BESSEL_B);
    EXPECT_NEAR(z, GEO_BESSEL_B + 10, 1e-6);
}

// ---- Transverse Mercator offsets ------------------------------------------

struct TmRow {
    double refLon, refLat, dLon, dLat;
    double east, north;  // reference
};

// Reference values from proj-bin (proj -f %.6f +proj=tmerc +lat_0=<ref lat>
// +lon_0=<ref lon> +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6356752.314245179) for
// the position (ref lon + dLon, ref lat + dLat), both sums in doubles.
const TmRow kTm[] = {
    {139.7, 35.7, 0, 0.001, 0.000000, 110.953458},
    {139.7, 35.7, 0.001, 0, 90.503939, 0.000461},
    {139.7, 35.7, 0.01, 0.01, 904.926372, 1109.581509},
    {139.7, 35.7, -0.1, -0.1, -9061.681836, -11090.649276},
    {139.7, 35.7, 0.5, 0.3, 45082.022377, 33402.490424},
    {139.7, 35.7, -1, 1, -89361.456212, 111428.792054},
    {139.7, 35.7, 2, -1, 183253.394329, -109123.042781},
    {127.68, 26.21, 0, 0.001, 0.000000, 110.791227},
    {127.68, 26.21, 0.001, 0, 99.939039, 0.000385},
    {127.68, 26.21, 0.01, 0.01, 999.304975, 1107.951490},
    {127.68, 26.21, -0.1, -0.1, -10002.432135, -11075.203434},
    {127.68, 26.21, 0.5, 0.3, 49841.114879, 33335.132470},
    {127.68, 26.21, -1, 1, -99072.799596, 111194.347018},
    {127.68, 26.21, 2, -1, 201581.924912, -109284.617658},
    {141.35, 43.06, 0, 0.001, 0.000000, 111.093915},
    {141.35, 43.06, 0.001, 0, 81.461582, 0.000485},
    {141.35, 43.06, 0.01, 0.01, 814.483421, 1110.988565},
    {141.35, 43.06, -0.1, -0.1, -8159.384479, -11104.440634},
    {141.35, 43.06, 0.5, 0.3, 40531.683440, 33450.473925},
    {141.35, 43.06, -1, 1, -80125.461453, 111589.931384},
    {141.35, 43.06, 2, -1, 165549.278364, -109148.135519},
};

TEST(GeoTm, MatchesIndependentProjection) {
    for (const TmRow& r : kTm) {
        double e, n;
        geoTmOffset(r.refLon + r.dLon, r.refLat + r.dLat, r.refLon, r.refLat, &e, &n);
        // East is exact to 0.1 mm out to two degrees; north runs 15 ppm short
        // (the meridian arc's coefficients), and no more than that.
        EXPECT_NEAR(e, r.east, 1e-4) << r.refLat << " " << r.dLon << " " << r.dLat;
        EXPECT_NEAR(n, r.north, 1.6e-5 * std::fabs(r.north) + 1e-5) << r.refLat << " " << r.dLon << " " << r.dLat;
    }
}

TEST(GeoTm, SelfAndSmallOffsets) {
    double e = 1, n = 1;
    geoTmOffset(139.7, 35.7, 139.7, 35.7, &e, &n);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(n, 0.0);
    geoTmOffset(135.0, 35.001, 135.0, 35.0, &e, &n);
    EXPECT_EQ(e, 0.0);
    EXPECT_NEAR(n, 110.9, 0.05);
    EXPECT_EQ(geoMeridianArc(0.0), 0.0);
    EXPECT_NEAR(geoMeridianArc(-0.5), -geoMeridianArc(0.5), 1e-9);
}

// ---- Declination and island areas ------------------------------------------

TEST(GeoDeclination, Polynomial) {
    EXPECT_DOUBLE_EQ(geoMagneticDeclination(138.0, 37.0), 7.619033333333333);
    EXPECT_NEAR(geoMagneticDeclination(127.8, 26.5), 4.1732, 5e-5);
    // Positive all over Japan.
    for (double lat = 24; lat <= 46; lat += 1)
        for (double lon = 123; lon <= 149; lon += 1) EXPECT_GT(geoMagneticDeclination(lon, lat), 0.0);
}

TEST(GeoDeclination, OnlyInsideTheIslandAreas) {
    const struct {
        double lon, lat;
        int in;
    } rows[] = {
        {148.0, 45.0, 1},      // area 1
        {146.5, 44.0, 1},      // area 2
        {145.4, 43.8, 1},      // area 3, its lower part
        {145.75, 44.2, 1},     // area 3, its upper part
        {145.3, 44.2, 0},      // area 3's cut-out corner
        {127.3, 26.1, 1},      // area 4, below its diagonal
        {127.0, 26.6, 0},      // area 4, above its diagonal
        {127.8, 26.5, 1},      // area 5 (Okinawa)
        {129.5, 29.0, 1},      // area 6
        {139.8, 33.5, 1},      // area 7, below its diagonal
        {139.0, 33.9, 0},      // area 7, above its diagonal
        {139.6, 34.1, 1},      // area 8
        {139.4, 34.05, 0},     // area 8, below its slanted edge
        {139.7, 35.7, 0},      // Tokyo
        {141.35, 43.06, 0},    // Sapporo
        {130.4, 33.6, 0},      // Fukuoka
        {0.0, 0.0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(geoIsInIslandAreas(r.lon, r.lat), r.in) << r.lon << " " << r.lat;
        double d = -99;
        EXPECT_EQ(geoDeclinationInIslandAreas(r.lon, r.lat, &d), r.in) << r.lon << " " << r.lat;
        EXPECT_EQ(d, r.in ? geoMagneticDeclination(r.lon, r.lat) : -99) << "untouched outside";
    }
}

TEST(GeoPointInPolygon, HalfOpenUpwardRay) {
    const double square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const struct {
        double x, y;
        int in;
    } rows[] = {
        {5, 5, 1},   {-1, 5, 0},  {11, 5, 0},  {5, 11, 0},  {5, -1, 0},
        {10, 5, 1},  // level with the edges' larger x: takes part
        {0, 5, 0},   // level with their smaller x: does not
        {5, 0, 1},   // on the bottom edge: strictly below the top edge only
        {5, 10, 0},  // on the top edge: below neither
    };
    for (const auto& r : rows) EXPECT_EQ(geoPointInPolygon(4, square, r.x, r.y), r.in) << r.x << "," << r.y;
    EXPECT_EQ(geoPointInPolygon(2, square, 5, 5), -1);
    EXPECT_EQ(geoPointInPolygon(0, square, 5, 5), -1);
    EXPECT_EQ(geoPointInPolygon(4, nullptr, 5, 5), -1);
    // A concave polygon: a U open to the top.
    const double u[] = {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30};
    EXPECT_EQ(geoPointInPolygon(8, u, 15, 20), 0);
    EXPECT_EQ(geoPointInPolygon(8, u, 15, 5), 1);
    EXPECT_EQ(geoPointInPolygon(8, u, 25, 20), 1);
}

// ---- Angle tables ------------------------------------------------------------

TEST(GeoAngles, TablesAndNormalising) {
    geoBuildTrigTables();  // already built; a second call changes nothing
    for (int d = 0; d < 360; ++d) {
        const double r = d * 3.141592653589793 * (1.0 / 180.0);
        EXPECT_EQ(geoSinDeg(d), std::sin(r)) << d;
        EXPECT_EQ(geoCosDeg(d), std::cos(r)) << d;
        EXPECT_EQ(geoSinDeg(d - 720), geoSinDeg(d));
        EXPECT_EQ(geoCosDeg(d + 3600), geoCosDeg(d));
    }
    EXPECT_EQ(geoSinDeg(450), geoSinDeg(90));
    EXPECT_EQ(geoSinDeg(90), 1.0);
    EXPECT_EQ(geoCosDeg(0), 1.0);
    const int norm[][2] = {{-1, 359}, {720, 0}, {0, 0}, {359, 359}, {360, 0}, {-360, 0}, {-361, 359},
                           {INT_MAX, INT_MAX % 360}, {INT_MIN, INT_MIN % 360 + 360}};
    for (const auto& n : norm) EXPECT_EQ(geoNormalizeDeg(n[0]), n[1]) << n[0];
}

TEST(GeoAngles, BearingAxesAndCases) {
    const int rows[][3] = {
        {0, 5, 0},      {5, 0, 90},     {0, -5, 180},   {-5, 0, 270},  {0, 0, 0},
        {10, 10, 45},   {10, -10, 135}, {-10, -10, 225}, {-10, 10, 315},
        {-1, 1000, 360}, {1, 1000, 0},  {1000, -1, 90},  {-1000, -1, 270},
        {INT_MIN, 0, 270}, {0, INT_MIN, 180}, {INT_MIN, INT_MIN, 225}, {INT_MAX, INT_MIN, 135},
    };
    for (const auto& r : rows) EXPECT_EQ(geoBearingDeg(r[0], r[1]), r[2]) << r[0] << "," << r[1];
}

TEST(GeoAngles, BearingIsTheNearestWholeDegree) {
    // Over a sweep of displacements the result is never more than half a
    // degree from the true bearing.
    for (int e = -300; e <= 300; e += 7) {
        for (int n = -300; n <= 300; n += 3) {
            if (e == 0 || n == 0) continue;
            const double truth = std::atan2(static_cast<double>(e), static_cast<double>(n)) * (180.0 / 3.141592653589793);
            const int b = geoBearingDeg(e, n);
            ASSERT_GE(b, 0);
            ASSERT_LE(b, 360);
            double diff = std::remainder(b - truth, 360.0);
            ASSERT_LE(std::fabs(diff), 0.5 + 1e-9) << e << "," << n << " gave " << b;
        }
    }
}

// ---- Calendar ----------------------------------------------------------------

TEST(GeoCalendarTest, LeapYearsAndMonthLengths) {
    EXPECT_EQ(geoIsLeapYear(2000), 1);
    EXPECT_EQ(geoIsLeapYear(1900), 0);
    EXPECT_EQ(geoIsLeapYear(2012), 1);
    EXPECT_EQ(geoIsLeapYear(2011), 0);
    EXPECT_EQ(geoIsLeapYear(2100), 0);
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(geoDaysInMonth(2011, m), days[m - 1]);
    EXPECT_EQ(geoDaysInMonth(2012, 2), 29);
    EXPECT_EQ(geoDaysInMonth(2012, 0), 0);
    EXPECT_EQ(geoDaysInMonth(2012, 13), 0);
}

TEST(GeoCalendarTest, AddHoursRollsOverOnce) {
    const struct {
        int add, y, m, d, h;
        int y2, m2, d2, h2, ret;
    } rows[] = {
        {9, 2011, 12, 31, 20, 2012, 1, 1, 5, 31},
        {9, 2012, 2, 28, 10, 2012, 2, 28, 19, 29},
        {9, 2012, 2, 28, 20, 2012, 2, 29, 5, 29},
        {9, 2012, 2, 29, 20, 2012, 3, 1, 5, 29},
        {9, 2011, 2, 28, 20, 2011, 3, 1, 5, 28},
        {9, 2011, 4, 30, 15, 2011, 5, 1, 0, 30},
        {9, 2011, 4, 30, 14, 2011, 4, 30, 23, 30},
        {0, 2011, 6, 15, 23, 2011, 6, 15, 23, 30},
        {23, 2011, 6, 15, 23, 2011, 6, 16, 22, 30},
        // Out-of-range months do not reach past the table.
        {9, 2011, 0, 31, 20, 2011, 1, 1, 5, 0},
        {9, 2011, 13, 5, 20, 2011, 14, 1, 5, 0},
    };
    for (const auto& r : rows) {
        int y = 0, m = 0, d = 0, h = 0;
        EXPECT_EQ(geoAddHours(r.add, r.y, r.m, r.d, r.h, &y, &m, &d, &h), r.ret);
        EXPECT_EQ(y, r.y2);
        EXPECT_EQ(m, r.m2);
        EXPECT_EQ(d, r.d2);
        EXPECT_EQ(h, r.h2) << r.y << "-" << r.m << "-" << r.d << " " << r.h << " + " << r.add;
    }
}

TEST(GeoCalendarTest, UnixNow) {
    hostClockFreeze(86400000LL);  // 1970-01-02 00:00:00 UTC
    int64_t s = 0;
    EXPECT_EQ(geoUnixNow(&s), 86400);
    EXPECT_EQ(s, 86400);
    EXPECT_EQ(geoUnixNow(nullptr), 86400);
    hostClockFreeze(2208988800123LL);  // 2040-01-01, past the 32-bit end
    EXPECT_EQ(geoUnixNow(nullptr), 2208988800LL);
    hostClockUnfreeze();
    hostClockReset();
}

TEST(GeoCalendarTest, CalendarToUnix) {
    const struct {
        GeoCalendar c;  // second, minute, hour, day, month from 0, year - 1900, weekday
        int64_t expected;
    } rows[] = {
        {{0, 0, 0, 1, 0, 70, 4}, 0},
        {{0, 0, 0, 2, 0, 70, 0}, 86400},
        {{59, 59, 23, 31, 11, 69, 0}, -1},  // valid, and one second before 1970
        {{7, 14, 3, 19, 0, 138, 0}, 2147483647},
        {{8, 14, 3, 19, 0, 138, 0}, 2147483648LL},
        {{0, 0, 0, 1, 0, 140, 0}, 2208988800LL},
        {{0, 0, 12, 29, 1, 112, 99}, 1330516800},  // weekday not read
        // Invalid fields.
        {{0, 0, 0, 1, 12, 112, 0}, -1},
        {{0, 0, 0, 1, -1, 112, 0}, -1},
        {{0, 0, 0, 0, 0, 112, 0}, -1},
        {{0, 0, 0, 32, 0, 112, 0}, -1},
        {{0, 0, 0, 29, 1, 111, 0}, -1},
        {{0, 0, 0, 31, 3, 111, 0}, -1},
        {{0, 0, 24, 1, 0, 112, 0}, -1},
        {{0, 60, 0, 1, 0, 112, 0}, -1},
        {{60, 0, 0, 1, 0, 112, 0}, -1},
        {{-1, 0, 0, 1, 0, 112, 0}, -1},
        {{0, 0, 0, 1, 0, -300, 0}, -1},
        {{0, 0, 0, 1, 0, INT_MAX, 0}, -1},
        {{0, 0, 0, 1, INT_MAX, INT_MIN, 0}, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(geoCalendarToUnix(&r.c), r.expected)
            << r.c.year + 1900LL << "-" << r.c.month + 1LL << "-" << r.c.day << " " << r.c.hour << ":"
            << r.c.minute << ":" << r.c.second;
    EXPECT_EQ(geoCalendarToUnix(nullptr), -1);
}

}  // namespace
