#pragma once
// The quadrilateral that ties a hole image to the ground: corners P0..P3 in
// order round it; the u axis runs from P0 to P1, the v axis from P0 to P3,
// and (u, v) in 0..1 covers the image's unit square. Latitude and longitude
// are taken as plane coordinates.

#include <cstdint>

#include "golf/course/course_object.h"

class CHoleFrame : public CCourseObject {
public:
    CHoleFrame() = default;
    // Four corners from 16 record bytes (latitude and longitude offsets, u16
    // each) on the base point in units; uses 16 bytes.
    int Read(const uint8_t* bytes, uint32_t baseLatitude, uint32_t baseLongitude);
    void SetCorners(double lat0, double lon0, double lat1, double lon1, double lat2, double lon2, double lat3,
                    double lon3);
    void Clear();
    const CLatLon& GetCorner(int index) const { return m_p[index & 3]; }

    bool Contains(double latitude, double longitude) const;
    // Frame coordinates of a point; gives Contains of it. A frame without
    // area along an axis (unset, a zero-length or parallel axis) gives (0, 0)
    // and false.
    bool GeoToFrame(double latitude, double longitude, double* u, double* v) const;
    // A frame without area gives P0.
    void FrameToGeo(double u, double v, double* latitude, double* longitude) const;

private:
    void Derive();
    bool HasArea() const;

    CLatLon m_p[4];
    double m_k1 = 0, m_k2 = 0, m_l1 = 0, m_l2 = 0;
};

// A point position from base units and unsigned offsets, as the records
// store them.
CLatLon crsPointFromOffsets(uint32_t baseLatitude, uint32_t baseLongitude, uint16_t latOffset, uint16_t lonOffset);
