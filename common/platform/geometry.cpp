#include "common/platform/geometry.h"

#include <algorithm>

namespace {

// Points here may lie just beyond the 32-bit range (the ray end of the
// point-in-polygon test). Differences then need 35 bits and products 70,
// so products are formed in 128 bits.
struct P {
    int64_t x;
    int64_t y;
};
using Wide = __int128;

inline P wide(const GeoPoint& p) { return {p.x, p.y}; }

inline int signOf(Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int crossSign(const P& p0, const P& p1, const P& p2) {
    return signOf(static_cast<Wide>(p1.x - p0.x) * (p2.y - p0.y) -
                  static_cast<Wide>(p2.x - p0.x) * (p1.y - p0.y));
}

// pt is known to lie on the line through near and far.
bool onSegment(const P& pt, const P& near, const P& far) {
    if (near.x == far.x && near.y == far.y) return pt.x == near.x && pt.y == near.y;
    Wide toPoint = static_cast<Wide>(far.x - near.x) * (pt.x - near.x) +
                   static_cast<Wide>(far.y - near.y) * (pt.y - near.y);
    Wide fromFar = static_cast<Wide>(near.x - far.x) * (pt.x - far.x) +
                   static_cast<Wide>(near.y - far.y) * (pt.y - far.y);
    return toPoint >= 0 && fromFar >= 0;
}

int segmentsIntersect(const P& p0, const P& p1, const P& q0, const P& q1) {
    // Segments whose boxes are apart cannot meet; most pairs end here.
    if (std::max(p0.x, p1.x) < std::min(q0.x, q1.x) || std::max(q0.x, q1.x) < std::min(p0.x, p1.x) ||
        std::max(p0.y, p1.y) < std::min(q0.y, q1.y) || std::max(q0.y, q1.y) < std::min(p0.y, p1.y))
        return -1;
    const int d1 = crossSign(p0, p1, q0);
    const int d2 = crossSign(p0, p1, q1);
    const int d3 = crossSign(q0, q1, p0);
    const int d4 = crossSign(q0, q1, p1);
    if (d1 * d2 < 0 && d3 * d4 < 0) return 1;
    if (d1 == 0 && onSegment(q0, p0, p1)) return 0;
    if (d2 == 0 && onSegment(q1, p0, p1)) return 0;
    if (d3 == 0 && onSegment(p0, q0, q1)) return 0;
    if (d4 == 0 && onSegment(p1, q0, q1)) return 0;
    return -1;
}

// Edges of the rectangle and the quadrilateral that meet at one point.
bool edgesCross(const P& r0, const P& r1, const P& q0, const P& q1) {
    if (segmentsIntersect(r0, r1, q0, q1) == -1) return false;
    const Wide qdx = q1.x - q0.x, qdy = q1.y - q0.y;
    const Wide rdx = r1.x - r0.x, rdy = r1.y - r0.y;
    return qdy * rdx != rdy * qdx;
}

struct Rect {
    GeoPoint corners[4];
    Rect(const GeoPoint& mn, const GeoPoint& mx)
        : corners{{mn.x, mn.y}, {mn.x, mx.y}, {mx.x, mx.y}, {mx.x, mn.y}} {}
};

// Walks the corner points of the overlap and the crossings of the edges;
// with stopAtFirst it only answers whether there is any. The crossings
// are not gathered in a list: where corners touch there can be more than
// the eight that a square and a quadrilateral cross at most in general.
template <bool stopAtFirst>
int overlap(const GeoQuad* quad, const GeoPoint& rectMin, const GeoPoint& rectMax, GeoPoint* outMin,
            GeoPoint* outMax) {
    if (!quad) return 0;
    const Rect rect(rectMin, rectMax);
    bool found = false;
    GeoPoint lo = rectMax, hi = rectMin;
    auto add = [&](int32_t x, int32_t y) {
        found = true;
        lo.x = std::min(lo.x, x), lo.y = std::min(lo.y, y);
        hi.x = std::max(hi.x, x), hi.y = std::max(hi.y, y);
    };
    for (const GeoPoint& c : rect.corners) {
        if (geoPointInPolygonInt(quad->points, 4, c)) {
            if (stopAtFirst) return 1;
            add(c.x, c.y);
        }
    }
    for (const GeoPoint& q : quad->points) {
        if (geoPointInPolygonInt(rect.corners, 4, q)) {
            if (stopAtFirst) return 1;
            add(q.x, q.y);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const P r0 = wide(rect.corners[i]), r1 = wide(rect.corners[(i + 1) % 4]);
        for (int j = 0; j < 4; ++j) {
            const P q0 = wide(quad->points[j]), q1 = wide(quad->points[(j + 1) % 4]);
            if (!edgesCross(r0, r1, q0, q1)) continue;
            if (stopAtFirst) return 1;
            // The meeting point lies on the quadrilateral's edge, so the
            // offset from its start is no longer than the edge and the
            // result fits in 32 bits again.
            const Wide qdx = q1.x - q0.x, qdy = q1.y - q0.y;
            if (i % 2 == 0) {
                const int64_t x = r0.x;
                add(static_cast<int32_t>(x), static_cast<int32_t>(q0.y + qdy * (x - q0.x) / qdx));
            } else {
                const int64_t y = r0.y;
                add(static_cast<int32_t>(q0.x + qdx * (y - q0.y) / qdy), static_cast<int32_t>(y));
            }
        }
    }
    if (!found) return 0;
    if (outMin) *outMin = lo;
    if (outMax) *outMax = hi;
    return 1;
}

}  // namespace

void geoQuadClear(GeoQuad* quad) {
    if (quad) *quad = GeoQuad{};
}

void geoQuadCopy(GeoQuad* destination, const GeoQuad* source) {
    if (destination && source) *destination = *source;
}

void geoQuadBounds(const GeoQuad* quad, GeoPoint* min, GeoPoint* max) {
    if (!quad) return;
    GeoPoint lo = quad->points[0], hi = quad->points[0];
    for (const GeoPoint& p : quad->points) {
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

int geoCrossSign(const GeoPoint& p0, const GeoPoint& p1, const GeoPoint& p2) {
    return crossSign(wide(p0), wide(p1), wide(p2));
}

int geoSegmentsIntersect(const GeoPoint& p0, const GeoPoint& p1, const GeoPoint& q0,
                         const GeoPoint& q1) {
    return segmentsIntersect(wide(p0), wide(p1), wide(q0), wide(q1));
}

int geoPointInPolygonInt(const GeoPoint* vertices, int count, const GeoPoint& point) {
    if (!vertices || count <= 0) return 0;
    int64_t minX = vertices[0].x;
    for (int i = 1; i < count; ++i) minX = std::min<int64_t>(minX, vertices[i].x);
    const P from = wide(point);
    const P rayEnd = {minX - 10, point.y};  // may lie below the 32-bit range
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const GeoPoint& a = vertices[i];
        const GeoPoint& b = vertices[(i + 1) % count];
        const int r = segmentsIntersect(from, rayEnd, wide(a), wide(b));
        if (r == 1 || (r == 0 && a.y != b.y && point.y == std::min(a.y, b.y))) ++crossings;
    }
    return crossings & 1;
}

int geoQuadOverlapsRect(const GeoQuad* quad, const GeoPoint& rectMin, const GeoPoint& rectMax) {
    return overlap<true>(quad, rectMin, rectMax, nullptr, nullptr);
}

int geoQuadRectOverlapBounds(const GeoQuad* quad, const GeoPoint& rectMin, const GeoPoint& rectMax,
                             GeoPoint* outMin, GeoPoint* outMax) {
    return overlap<false>(quad, rectMin, rectMax, outMin, outMax);
}
