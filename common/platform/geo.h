#pragma once
// Geodesy, whole-degree angle tables and calendar arithmetic of both
// navigation programs: the datum shift between WGS 84 and the Tokyo datum,
// local transverse Mercator offsets, the magnetic declination around the
// outlying islands, bearings, and the step from GPS UTC to other times.
//
// Angles are degrees unless a name says otherwise. Output pointers may be
// null; nothing is stored through them then. Nothing here keeps state except
// the angle tables, which are filled once before main runs.

#include <cstdint>

// ---- Ellipsoids and the datum shift -----------------------------------------

constexpr double GEO_WGS84_A = 6378137.0;
constexpr double GEO_WGS84_B = 6356752.314245179;
constexpr double GEO_BESSEL_A = 6377397.155;
constexpr double GEO_BESSEL_B = 6356078.962818189;

// Tokyo datum to WGS 84 in earth-centred metres; the reverse shift subtracts it.
constexpr double GEO_TOKYO_SHIFT_X = -147.0;
constexpr double GEO_TOKYO_SHIFT_Y = 506.0;
constexpr double GEO_TOKYO_SHIFT_Z = 687.0;

// Geodetic position (height above the ellipsoid) to earth-centred metres on
// the ellipsoid with semi-axes a and b, and back.
void geoToEcef(double latitude, double longitude, double height, double* x, double* y, double* z,
               double a, double b);
void geoFromEcef(double x, double y, double z, double* latitude, double* longitude, double* height,
                 double a, double b);

// The given height is taken as the ellipsoidal height of the source datum.
void geoTokyoToWgs84(double longitude, double latitude, double height, double* outLongitude,
                     double* outLatitude, double* outHeight);
void geoWgs84ToTokyo(double longitude, double latitude, double height, double* outLongitude,
                     double* outLatitude, double* outHeight);

// ---- Local offsets -----------------------------------------------------------

// Metres along the WGS 84 meridian from the equator to the latitude (radians).
// The series' coefficients are those of the Bessel ellipsoid under WGS 84's
// a(1 - e^2), so differences of it run 15 ppm short (1.5 cm per km), far
// below what a fix resolves.
double geoMeridianArc(double latitudeRadians);

// Metres east and north of a position from a reference position on a
// transverse Mercator projection of WGS 84 whose central meridian is the
// reference longitude, scale factor 1. A series: within two degrees of the
// reference the east offset is exact to a tenth of a millimetre; the north
// offset carries the meridian arc's 15 ppm.
void geoTmOffset(double longitude, double latitude, double refLongitude, double refLatitude,
                 double* east, double* north);

// ---- Magnetic declination ----------------------------------------------------

// Degrees east of true north by a second-order fit over Japan.
double geoMagneticDeclination(double longitude, double latitude);
// 1 inside one of the eight areas around the outlying islands in which the
// receiver corrects the compass by the declination; the main islands lie in
// none of them.
int geoIsInIslandAreas(double longitude, double latitude);
// 1 and the declination inside the island areas; else 0, output untouched.
// The compass of both programs goes through this one test.
int geoDeclinationInIslandAreas(double longitude, double latitude, double* declination);

// Even-odd test by an upward ray; vertices are count pairs (x, y). 1 inside,
// 0 outside, -1 for fewer than 3 vertices. A point level with an edge's
// larger x takes part in that edge's test, one level with its smaller x not.
int geoPointInPolygon(int count, const double* vertices, double x, double y);

// ---- Whole-degree angles -----------------------------------------------------

// Fills the sine, cosine and half-degree tangent tables. They are already
// filled before main; calling it again changes nothing and is safe from any
// thread.
void geoBuildTrigTables();
// d reduced to 0..359.
int geoNormalizeDeg(int degrees);
double geoSinDeg(int degrees);
double geoCosDeg(int degrees);
// Whole-degree bearing of a displacement, 0 north, clockwise, in 0..360:
// 360 occurs in the north-west within half a degree of north; callers that
// need 0..359 reduce with geoNormalizeDeg.
int geoBearingDeg(int32_t east, int32_t north);

// ---- Calendar ----------------------------------------------------------------

int geoIsLeapYear(int year);
// Days of the month (1..12) of the year; 0 for a month outside 1..12.
int geoDaysInMonth(int year, int month);
// Adds a forward shift of fewer than 24 hours: the hour wraps into the next
// day, a day past the month's end into the next month, month 13 into the
// next year, each at most once. Returns the days of the starting month.
int geoAddHours(int hours, int year, int month, int day, int hour, int* outYear, int* outMonth,
                int* outDay, int* outHour);

// A calendar record in the layout that the log readers fill: every field
// 32 bits, taken as UTC.
struct GeoCalendar {
    int32_t second;     // 0..59
    int32_t minute;     // 0..59
    int32_t hour;       // 0..23
    int32_t day;        // 1..31
    int32_t month;      // counted from 0
    int32_t year;       // year - 1900
    int32_t dayOfWeek;  // not read
};

// Seconds since 1970-01-01 00:00:00 UTC, in 64 bits so that times after
// January 2038 keep counting.
int64_t geoUnixNow(int64_t* seconds);
// The record's seconds since 1970; -1 for fields that are not a date and time
// between the years 1601 and 30827 (or a null record). Times before 1970 are
// negative, so 1969-12-31 23:59:59 reads as -1 too; GPS time never goes there.
int64_t geoCalendarToUnix(const GeoCalendar* calendar);
