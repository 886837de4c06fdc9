/*
 * Converts between ground positions and the (u, v) coordinates of a hole image. The corners come
 * from record bytes or from doubles, and each change of them ends in Derive, which caches the
 * slope and length of the two axes leaving P0. GeoToFrame and FrameToGeo work from those cached
 * values and ask HasArea first, so that they do not divide by a vanishing axis. P2 takes part only
 * in Contains.
 */
#include "golf/course/hole_frame.h"

#include <cmath>

// The offsets are unsigned, so a point lies at or above its base on both axes unless the sum
// wraps: base 2147483647 plus 1 gives -2147483648.
CLatLon crsPointFromOffsets(uint32_t baseLatitude, uint32_t baseLongitude, uint16_t latOffset, uint16_t lonOffset) {
    CLatLon p;
    // A damaged base beyond the signed range wraps instead of overflowing.
    p.SetFromUnits(static_cast<int32_t>(static_cast<uint32_t>(baseLatitude + latOffset)),
                   static_cast<int32_t>(static_cast<uint32_t>(baseLongitude + lonOffset)));
    return p;
}

int CHoleFrame::Read(const uint8_t* bytes, uint32_t baseLatitude, uint32_t baseLongitude) {
    for (int k = 0; k < 4; ++k) {
        const uint8_t* c = bytes + 4 * k;
        // Two little-endian u16 per corner, latitude first: the bytes 10 27 hex are an offset of
        // 10000 units.
        m_p[k] = crsPointFromOffsets(baseLatitude, baseLongitude, static_cast<uint16_t>(c[0] | (c[1] << 8)),
                                     static_cast<uint16_t>(c[2] | (c[3] << 8)));
    }
    Derive();
    return 16;
}

void CHoleFrame::SetCorners(double lat0, double lon0, double lat1, double lon1, double lat2, double lon2,
                            double lat3, double lon3) {
    m_p[0].Set(lat0, lon0);
    m_p[1].Set(lat1, lon1);
    m_p[2].Set(lat2, lon2);
    m_p[3].Set(lat3, lon3);
    Derive();
}

void CHoleFrame::Clear() {
    for (CLatLon& p : m_p) p.Clear();
    Derive();
}

void CHoleFrame::Derive() {
    const CLatLon &p0 = m_p[0], &p1 = m_p[1], &p3 = m_p[3];
    // Longitude gained per unit of latitude; an axis at constant latitude stores 0 in place of a
    // division by zero.
    auto slope = [&](const CLatLon& p) { return p.Lat() == p0.Lat() ? 0.0 : (p.Lon() - p0.Lon()) / (p.Lat() - p0.Lat()); };
    auto length = [&](const CLatLon& p) {
        if (p.Lat() == p0.Lat()) return std::fabs(p.Lon() - p0.Lon());
        double dl = p.Lat() - p0.Lat(), dn = p.Lon() - p0.Lon();
        return std::sqrt(dl * dl + dn * dn);
    };
    m_k1 = slope(p1);
    m_k2 = slope(p3);
    m_l1 = length(p1);
    m_l2 = length(p3);
}

bool CHoleFrame::HasArea() const {
    const CLatLon &p0 = m_p[0], &p1 = m_p[1], &p3 = m_p[3];
    // Divided by both lengths this is the sine of the angle between the axes, which is why the
    // limit below scales with m_l1 * m_l2.
    double cross = (p1.Lat() - p0.Lat()) * (p3.Lon() - p0.Lon()) - (p1.Lon() - p0.Lon()) * (p3.Lat() - p0.Lat());
    // Parallel within rounding: the conversions would divide by almost 0.
    return m_l1 > 0.0 && m_l2 > 0.0 && std::isfinite(cross) && std::fabs(cross) > 1e-12 * m_l1 * m_l2;
}

// Each e[k] tells on which side of edge k the point lies. Either sign will do as long as all four
// agree, so the corners may run round in either direction.
bool CHoleFrame::Contains(double a, double b) const {
    double e[4];
    for (int k = 0; k < 4; ++k) {
        const CLatLon &p = m_p[k], &q = m_p[(k + 1) & 3];
        e[k] = (q.Lat() - p.Lat()) * (b - p.Lon()) - (q.Lon() - p.Lon()) * (a - p.Lat());
    }
    for (int k = 0; k < 4; ++k) {
        if (e[k] != 0.0) continue;
        // On the line of this edge: inside only between its corners.
        const CLatLon &p = m_p[k], &q = m_p[(k + 1) & 3];
        // Between the corners the vectors to them point apart, so their dot product is negative;
        // at a corner it is 0.
        return (p.Lat() - a) * (q.Lat() - a) + (p.Lon() - b) * (q.Lon() - b) <= 0.0;
    }
    return (e[0] > 0 && e[1] > 0 && e[2] > 0 && e[3] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0 && e[3] < 0);
}

bool CHoleFrame::GeoToFrame(double a, double b, double* u, double* v) const {
    *u = *v = 0.0;
    if (!HasArea()) return false;
    const CLatLon &p0 = m_p[0], &p1 = m_p[1], &p3 = m_p[3];
    double fLat, fLon;
    if (p1.Lat() == p0.Lat()) {
        fLat = p0.Lat();
        fLon = b;
    } else if (p3.Lat() == p0.Lat()) {
        fLat = a;
        fLon = p0.Lon();
    } else {
        // The line through the point along the v axis meets the u axis at (fLat, fLon). With P0
        // (0, 0), P1 (1, 1), P3 (1, -1) and the point (1, 0), the slopes are 1 and -1, c is 1, the
        // foot is (0.5, 0.5) and u = v = 0.5.
        double c = b - m_k2 * a;
        fLat = (c - (p0.Lon() - m_k1 * p0.Lat())) / (m_k1 - m_k2);
        fLon = m_k2 * fLat + c;
    }
    double uu = std::sqrt((fLon - p0.Lon()) * (fLon - p0.Lon()) + (fLat - p0.Lat()) * (fLat - p0.Lat())) / m_l1;
    double vv = std::sqrt((fLon - b) * (fLon - b) + (fLat - a) * (fLat - a)) / m_l2;
    double c1 = p0.Lon() - m_k1 * p0.Lat();
    // Lengths have no sign. With two sloped axes, v turns negative when the point and P3 lie on
    // opposite sides of the u axis: (0, 1) in the example frame gives v = -0.5.
    if ((b - (m_k1 * a + c1)) * (p3.Lon() - (m_k1 * p3.Lat() + c1)) < 0) vv = -vv;
    double c2 = p0.Lon() - m_k2 * p0.Lat();
    if ((p1.Lon() - (m_k2 * p1.Lat() + c2)) * (b - (m_k2 * a + c2)) < 0) uu = -uu;
    if (!std::isfinite(uu) || !std::isfinite(vv)) return false;
    *u = uu;
    *v = vv;
    // A point outside still gets its u and v; only the result is false.
    return Contains(a, b);
}

void CHoleFrame::FrameToGeo(double u, double v, double* latitude, double* longitude) const {
    const CLatLon &p0 = m_p[0], &p1 = m_p[1], &p3 = m_p[3];
    *latitude = p0.Lat();
    *longitude = p0.Lon();
    if (!HasArea()) return;
    double aLat = p0.Lat() + u * (p1.Lat() - p0.Lat()), aLon = p0.Lon() + u * (p1.Lon() - p0.Lon());
    double bLat = p0.Lat() + v * (p3.Lat() - p0.Lat()), bLon = p0.Lon() + v * (p3.Lon() - p0.Lon());
    if (p1.Lat() == p0.Lat()) {
        *latitude = bLat;
        *longitude = aLon;
    } else if (p3.Lat() == p0.Lat()) {
        *latitude = aLat;
        *longitude = bLon;
    } else {
        // The line through A along v crosses the line through B along u. In GeoToFrame's example
        // frame u = v = 0.5 gives A (0.5, 0.5), B (0.5, -0.5) and back the point (1, 0).
        double lat = (m_k2 * aLat + (bLon - aLon) - m_k1 * bLat) / (m_k2 - m_k1);
        *latitude = lat;
        *longitude = aLon - m_k2 * aLat + m_k2 * lat;
    }
}
