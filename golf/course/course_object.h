#pragma once
// The base of every golf course database object, golf positions and their
// integer units, distances, and the code page of the course data.

#include <cstdint>

class CCourseObject {
public:
    virtual ~CCourseObject() = default;
    // A reason text from a failed record check; it goes to the debug output
    // and nothing keeps it.
    static void SetError(const char* reason);
};

// Latitude and longitude in degrees (WGS 84); both 0 means "not set".
class CLatLon : public CCourseObject {
public:
    CLatLon() = default;
    CLatLon(double latitude, double longitude) : m_lat(latitude), m_lon(longitude) {}
    void Set(double latitude, double longitude) {
        m_lat = latitude;
        m_lon = longitude;
    }
    void SetFromUnits(int32_t latitude, int32_t longitude);
    void ToUnits(int32_t* latitude, int32_t* longitude) const;
    void Assign(const CLatLon& other) {
        m_lat = other.m_lat;
        m_lon = other.m_lon;
    }
    void Clear() { m_lat = m_lon = 0.0; }
    bool IsSet() const { return m_lat != 0.0 || m_lon != 0.0; }
    double Lat() const { return m_lat; }
    double Lon() const { return m_lon; }

private:
    double m_lat = 0.0;
    double m_lon = 0.0;
};

// One unit of the course files is 1/600000 degree.
double crsUnitsToDegrees(int32_t units);
// Truncates toward zero; values beyond the 32-bit range saturate.
int32_t crsDegreesToUnits(double degrees);
// Great-circle distance in metres on a sphere of 6,370,000 m.
double crsDistance(double lat1, double lon1, double lat2, double lon2);
double crsDistanceBetween(CLatLon a, CLatLon b);
double crsMetresToYards(double metres);

// A UTF-16 copy of NUL-terminated code page 932 text in *out (new[]; the
// caller deletes it). Returns the units written with the terminator, or 0
// and a null *out when the text does not convert or memory runs out.
int crsCp932ToWide(const char* text, char16_t** out);
