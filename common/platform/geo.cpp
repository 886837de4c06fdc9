/*
 * Converts positions between datums, projects them to local metres, answers whole-degree angle
 * questions and does calendar steps. A datum shift goes to earth-centred metres on the source
 * ellipsoid, moves by a fixed vector and returns on the target ellipsoid. Sine, cosine and bearing
 * lookups read tables that a static initialiser fills through geoBuildTrigTables; a static
 * initialiser in another file that needs them must call that function itself first. Clock access
 * and civil date conversion are left to the host clock.
 */
#include "common/platform/geo.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/host_clock.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

template <typename T>
inline void put(T* out, T value) {
    if (out) *out = value;
}

// ---- Angle tables ------------------------------------------------------------

double gSin[360];
double gCos[360];
double gTanHalf[45];  // tan(i + 0.5 degrees): the rounding bounds of the bearing
// Constant-initialised, so geoBuildTrigTables works even when another file's static initialiser
// calls it before those of this file have run.
std::once_flag gTablesOnce;

void fillTables() {
    const double pi = 3.141592653589793;
    for (int i = 0; i < 360; ++i) {
        double r = i * pi * (1.0 / 180.0);
        gSin[i] = std::sin(r);
        gCos[i] = std::cos(r);
    }
    for (int i = 0; i < 45; ++i) gTanHalf[i] = std::tan((i + 0.5) * pi * (1.0 / 180.0));
}

// The tables must exist before any thread reads them; filling them during
// static initialisation of the file that reads them guarantees that.
const bool gTablesReady = (geoBuildTrigTables(), true);

// ---- Island areas ------------------------------------------------------------

struct IslandArea {
    int count;
    // Longitude and latitude in turn. There is room for six pairs; with a count of 4 the last two
    // pairs stay zero and are not read.
    double vertices[12];
};

// Tested in this order. Areas 4, 7 and 8 repeat a vertex and are triangles.
constexpr IslandArea kIslandAreas[8] = {
    {4, {147.0, 44.5, 149.0, 44.5, 149.0, 45.667, 147.0, 45.667}},
    {4, {146.0, 43.333, 147.0, 43.333, 147.0, 44.667, 146.0, 44.667}},
    {6, {145.25, 43.667, 146.0, 43.667, 146.0, 44.333, 145.5, 44.333, 145.5, 44.0, 145.25, 44.0}},
    {4, {126.5, 26.0, 127.5, 26.0, 127.5, 26.667, 127.5, 26.667}},
    {4, {127.5, 26.0, 129.0, 26.0, 129.0, 28.0, 127.5, 28.0}},
    {4, {129.0, 28.0, 130.0, 28.0, 130.0, 30.0, 129.0, 30.0}},
    {4, {138.75, 33.0, 140.0, 33.0, 140.0, 34.0, 138.75, 33.0}},
    {4, {139.375, 34.167, 139.625, 34.0, 139.625, 34.167, 139.375, 34.167}},
};

constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The sign is 1 to add the Tokyo shift and -1 to subtract it; the two ellipsoids must be swapped
// along with it. To undo a shift, pass the resulting height back too, since it changes with the
// ellipsoid.
void shiftDatum(double longitude, double latitude, double height, double fromA, double fromB,
                double toA, double toB, double sign, double* outLongitude, double* outLatitude,
                double* outHeight) {
    double x, y, z;
    geoToEcef(latitude, longitude, height, &x, &y, &z, fromA, fromB);
    x += sign * GEO_TOKYO_SHIFT_X;
    y += sign * GEO_TOKYO_SHIFT_Y;
    z += sign * GEO_TOKYO_SHIFT_Z;
    double lat, lon, h;
    geoFromEcef(x, y, z, &lat, &lon, &h, toA, toB);
    put(outLongitude, lon);
    put(outLatitude, lat);
    put(outHeight, h);
}

}  // namespace

// ---- Earth-centred coordinates and the datum shift -------------------------

void geoToEcef(double latitude, double longitude, double height, double* x, double* y, double* z,
               double a, double b) {
    const double f = (a - b) / a;
    const double e2 = 2 * f - f * f;
    const double phi = latitude * kDegToRad;
    const double lambda = longitude * kDegToRad;
    const double s = std::sin(phi);
    // The radius of curvature across the meridian: a at the equator, where s is 0, and growing
    // towards the poles. The z line scales it by 1 - e2 because the surface normal does not pass
    // through the earth's centre.
    const double n = a / std::sqrt(1 - e2 * s * s);
    put(x, (n + height) * std::cos(phi) * std::cos(lambda));
    put(y, (n + height) * std::cos(phi) * std::sin(lambda));
    put(z, (n * (1 - e2) + height) * s);
}

void geoFromEcef(double x, double y, double z, double* latitude, double* longitude, double* height,
                 double a, double b) {
    const double f = (a - b) / a;
    const double e2 = 2 * f - f * f;
    const double ep2 = (a * a - b * b) / (b * b);
    const double p = std::sqrt(x * x + y * y);
    // Bowring's closed form: theta is a first estimate, the latitude on the auxiliary circle, and
    // one correction from it gives phi without iterating. Using atan2 keeps both steps defined on
    // the axis, where p is 0.
    const double theta = std::atan2(z * a, p * b);
    const double st = std::sin(theta), ct = std::cos(theta);
    const double phi = std::atan2(z + ep2 * b * st * st * st, p - e2 * a * ct * ct * ct);
    const double sp = std::sin(phi);
    put(latitude, phi * kRadToDeg);
    put(longitude, std::atan2(y, x) * kRadToDeg);
    // p / cos(phi) - N loses everything near the poles; this form is the same
    // height everywhere else and stays exact there.
    put(height, p * std::cos(phi) + z * sp - a * std::sqrt(1 - e2 * sp * sp));
}

void geoTokyoToWgs84(double longitude, double latitude, double height, double* outLongitude,
                     double* outLatitude, double* outHeight) {
    shiftDatum(longitude, latitude, height, GEO_BESSEL_A, GEO_BESSEL_B, GEO_WGS84_A, GEO_WGS84_B, 1.0,
               outLongitude, outLatitude, outHeight);
}

void geoWgs84ToTokyo(double longitude, double latitude, double height, double* outLongitude,
                     double* outLatitude, double* outHeight) {
    shiftDatum(longitude, latitude, height, GEO_WGS84_A, GEO_WGS84_B, GEO_BESSEL_A, GEO_BESSEL_B, -1.0,
               outLongitude, outLatitude, outHeight);
}

// ---- Transverse Mercator -----------------------------------------------------

double geoMeridianArc(double phi) {
    // An odd function of the latitude: 0 at the equator and negative to the south, so differences
    // work across it.
    return 6335439.3272928195 *
           (1.0050373060489604 * phi - 0.0025239246206488846 * std::sin(2 * phi) +
            2.6409467241183327e-6 * std::sin(4 * phi) - 3.4388916267366665e-9 * std::sin(6 * phi));
}

void geoTmOffset(double longitude, double latitude, double refLongitude, double refLatitude,
                 double* east, double* north) {
    const double phi = latitude * kDegToRad;
    // The difference is not wrapped, so both longitudes must be counted in the same range, without
    // a jump at 180 degrees between them.
    const double l = (longitude - refLongitude) * kDegToRad;
    const double c = std::cos(phi), s = std::sin(phi), t = std::tan(phi);
    const double n = 6378137.0 / std::sqrt(1 - 0.0066943799901413165 * s * s);
    const double eta2 = 0.006739496742276434 * c * c;
    const double t2 = t * t, l2 = l * l, c3 = c * c * c;
    // East takes the odd powers of l and north the even ones, so on the reference meridian east is
    // 0 and north is just the difference of the arcs. One degree east along the equator gives
    // 111319.5 m from the first term and about 5.7 m more from the second.
    put(east, n * (c * l + l * l2 * ((1 - t2 + eta2) * c3 / 6 + (5 - 18 * t2 + t2 * t2) * c3 * c * c * l2 / 120)));
    put(north, geoMeridianArc(phi) - geoMeridianArc(refLatitude * kDegToRad) +
                   n * s * l2 * (c / 2 + (5 - t2 + 9 * eta2) * c3 * l2 / 24));
}

// ---- Magnetic declination and the island areas -------------------------------

double geoMagneticDeclination(double longitude, double latitude) {
    // The fit is centred on 37 north, 138 east, where it gives its constant, about 7.62. One
    // degree further north it gives 7.619 + 0.360 + 0.007, about 7.99. The squared terms take over
    // far from the centre, so it holds only around there.
    const double dp = latitude - 37.0;
    const double dl = longitude - 138.0;
    return 7.619033333333333 + 0.36036666666666667 * dp - 0.12786666666666666 * dl +
           0.007033333333333333 * dp * dp - 0.005333333333333333 * dp * dl - 0.011250000000000001 * dl * dl;
}

int geoIsInIslandAreas(double longitude, double latitude) {
    // The counts in the table are 4 or 6, so the -1 for too few vertices, which would pass this
    // test as inside, cannot come back.
    for (const IslandArea& area : kIslandAreas)
        if (geoPointInPolygon(area.count, area.vertices, longitude, latitude) != 0) return 1;
    return 0;
}

int geoDeclinationInIslandAreas(double longitude, double latitude, double* declination) {
    if (!geoIsInIslandAreas(longitude, latitude)) return 0;
    put(declination, geoMagneticDeclination(longitude, latitude));
    return 1;
}

int geoPointInPolygon(int count, const double* v, double x, double y) {
    if (count < 3 || !v) return -1;
    int inside = 0;
    // Starting from the last vertex closes the outline, so callers need not repeat the first one.
    const double* prev = v + 2 * (count - 1);
    for (int i = 0; i < count; ++i) {
        const double* cur = v + 2 * i;
        const double* hi = cur[0] > prev[0] ? cur : prev;  // the end with the larger x
        const double* lo = hi == cur ? prev : cur;
        const double x1 = hi[0], y1 = hi[1], x2 = lo[0], y2 = lo[1];
        // Flips the result for each edge above the point. The comparison is the line equation
        // multiplied out by x1 - x2, which is positive here, so nothing is divided. Vertical edges
        // and repeated vertices have x1 equal to x2 and drop out. For (148, 45) in the first area,
        // the lower edge gives 1 < 0, no flip, and the upper one -1.334 < 0, a flip: inside.
        if (x2 < x && x <= x1 && (x1 - x2) * (y - y2) < (y1 - y2) * (x - x2)) inside ^= 1;
        prev = cur;
    }
    return inside;
}

// ---- Whole-degree angles -----------------------------------------------------

void geoBuildTrigTables() { std::call_once(gTablesOnce, fillTables); }

int geoNormalizeDeg(int degrees) {
    // The remainder keeps the sign of the dividend: -30 stays -30 and becomes 330 below.
    int d = degrees % 360;
    return d < 0 ? d + 360 : d;
}

double geoSinDeg(int degrees) { return gSin[geoNormalizeDeg(degrees)]; }

double geoCosDeg(int degrees) { return gCos[geoNormalizeDeg(degrees)]; }

int geoBearingDeg(int32_t east, int32_t north) {
    // The axes are answered first, which also keeps a zero displacement, bearing 0, from dividing
    // 0 by 0 below.
    if (east == 0) return north < 0 ? 180 : 0;
    if (north == 0) return east < 0 ? 270 : 90;
    // Converted before taking the magnitude, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const double e = std::fabs(static_cast<double>(east));
    const double n = std::fabs(static_cast<double>(north));
    const double r = std::min(e, n) / std::max(e, n);
    // The first bound above r; the table rises, so a binary search finds the
    // same index as a scan from the start.
    const int i = static_cast<int>(std::upper_bound(gTanHalf, gTanHalf + 45, r) - gTanHalf);
    // The ratio of the shorter to the longer side gives 0..45 degrees from the nearer axis. For
    // east 3, north -1, r is 0.333, between tan 17.5 and tan 18.5, so i is 18, a is 72 and the
    // bearing is 180 - 72 = 108.
    const int a = e > n ? 90 - i : i;
    if (east > 0) return north > 0 ? a : 180 - a;
    return north < 0 ? 180 + a : 360 - a;
}

// ---- Calendar ----------------------------------------------------------------

int geoIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int geoDaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kDaysInMonth[month - 1] + (month == 2 ? geoIsLeapYear(year) : 0);
}

int geoAddHours(int hours, int year, int month, int day, int hour, int* outYear, int* outMonth,
                int* outDay, int* outHour) {
    const int days = geoDaysInMonth(year, month);
    // Wide enough that no field of a bad record can overflow on the way.
    int64_t h = static_cast<int64_t>(hour) + hours, d = day, m = month, y = year;
    // The carries must run from hour to day to month to year, as each step may trigger the next.
    // Adding 9 hours to 20:00 on 31 December 2023 makes hour 29, then 5; day 32, then 1; month 13,
    // then 1; and year 2024.
    if (h > 23) {
        h %= 24;
        ++d;
    }
    if (d > days) {
        d = 1;
        ++m;
    }
    if (m == 13) {
        m = 1;
        ++y;
    }
    put(outYear, static_cast<int>(y));
    put(outMonth, static_cast<int>(m));
    put(outDay, static_cast<int>(d));
    put(outHour, static_cast<int>(h));
    return days;
}

int64_t geoUnixNow(int64_t* seconds) {
    const int64_t ms = hostUnixTimeMs();
    // Rounds down before 1970 too: -1 ms gives -1, where plain division would give 0.
    const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    put(seconds, s);
    return s;
}

int64_t geoCalendarToUnix(const GeoCalendar* c) {
    if (!c) return -1;
    // Range-check before narrowing into the clock's 16-bit fields.
    const int64_t year = static_cast<int64_t>(c->year) + 1900;
    const int64_t month = static_cast<int64_t>(c->month) + 1;
    // Without the year check, a stored year of 65659 would become 67559 and narrow to a plausible
    // 2023.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || c->day < 1 || c->day > 31 ||
        c->hour < 0 || c->hour > 23 || c->minute < 0 || c->minute > 59 || c->second < 0 || c->second > 59)
        return -1;
    HostSystemTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(c->day);
    t.hour = static_cast<uint16_t>(c->hour);
    t.minute = static_cast<uint16_t>(c->minute);
    t.second = static_cast<uint16_t>(c->second);
    int64_t ms;
    if (!hostCivilToUnixMs(t, &ms)) return -1;  // day past the month's end
    // The record holds whole seconds, so this division is exact and negative times need no
    // rounding.
    return ms / 1000;
}
