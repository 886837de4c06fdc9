/*
 * Converts course data between its stored forms and those the program computes with: integer units
 * and degrees, pairs of positions and metres, code page 932 and UTF-16. The free functions keep no
 * state, and CLatLon only wraps the unit conversions.
 */
#include "golf/course/course_object.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "common/platform/platform.h"
#include "host/host_codepage.h"

void CCourseObject::SetError(const char* reason) { platDebugPrint("course data: %s\n", reason); }

void CLatLon::SetFromUnits(int32_t latitude, int32_t longitude) {
    m_lat = crsUnitsToDegrees(latitude);
    m_lon = crsUnitsToDegrees(longitude);
}

void CLatLon::ToUnits(int32_t* latitude, int32_t* longitude) const {
    *latitude = crsDegreesToUnits(m_lat);
    *longitude = crsDegreesToUnits(m_lon);
}

double crsUnitsToDegrees(int32_t units) { return units * 1.6666666666666667e-6; }

int32_t crsDegreesToUnits(double degrees) {
    // 35.5 degrees give 21,300,000 units.
    double units = degrees * 600000.0;
    // The test is negated so that NaN, for which the comparison is false, lands here and gives 0.
    if (!(units > -2147483648.0)) return units < 0 ? INT32_MIN : 0;  // also NaN
    if (units >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(units);
}

double crsDistance(double lat1, double lon1, double lat2, double lon2) {
    // Two steps, as the device computes it: the last bits of nearby points
    // depend on it.
    const double toRad = 1.7453292519943294e-6;
    double a1 = lat1 * 10000.0 * toRad, o1 = lon1 * 10000.0 * toRad;
    double a2 = lat2 * 10000.0 * toRad, o2 = lon2 * 10000.0 * toRad;
    double c = std::cos(o2 - o1) * std::cos(a2) * std::cos(a1) + std::sin(a2) * std::sin(a1);
    const double radius = 6370000.0;
    // Rounding can carry the cosine for equal points to 1 or just past it, where the formula below
    // would divide by zero or take the root of a negative number.
    if (c >= 1.0) return 0.0;
    if (c <= -1.0) return 3.141592653589793 * radius;
    // Arc cosine by way of atan: c = 0 gives a quarter circle, about 10,006 km.
    return (std::atan(-c / std::sqrt(1.0 - c * c)) + 1.5707963267948966) * radius;
}

double crsDistanceBetween(CLatLon a, CLatLon b) { return crsDistance(a.Lat(), a.Lon(), b.Lat(), b.Lon()); }

double crsMetresToYards(double metres) { return metres * 1.0936; }

int crsCp932ToWide(const char* text, char16_t** out) {
    *out = nullptr;
    std::u16string wide;
    if (!text || !hostCp932ToUtf16(text, std::strlen(text), &wide)) return 0;
    char16_t* copy = new (std::nothrow) char16_t[wide.size() + 1];
    if (!copy) return 0;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    *out = copy;
    // Empty text returns 1 for its terminator, which leaves 0 to mean failure.
    return static_cast<int>(wide.size() + 1);
}
