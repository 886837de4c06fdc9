#pragma once
// Exact integer geometry on 32-bit points, for deciding which tiles and
// features a rotated or tilted map view (a general quadrilateral) touches.
// Every difference and product is formed wide enough for any two 32-bit
// points, so the sign tests hold over the whole coordinate range. The unit
// of the coordinates is the caller's. No function allocates.

#include <cstdint>

struct GeoPoint {
    int32_t x;
    int32_t y;
};

// Four points in order; edge i runs from point i to point (i + 1) mod 4.
struct GeoQuad {
    GeoPoint points[4];
};

// An axis-aligned rectangle given by its minimum and maximum corners is,
// as a polygon, (min x, min y), (min x, max y), (max x, max y),
// (max x, min y): edges 0 and 2 vertical, 1 and 3 horizontal.

void geoQuadClear(GeoQuad* quad);
void geoQuadCopy(GeoQuad* destination, const GeoQuad* source);
// The smallest and the largest x and y of the four points.
void geoQuadBounds(const GeoQuad* quad, GeoPoint* min, GeoPoint* max);

// Sign of (p1 - p0) x (p2 - p0): 1 when p2 lies left of the direction p0 to
// p1 (y growing upward), -1 right of it, 0 on its line.
int geoCrossSign(const GeoPoint& p0, const GeoPoint& p1, const GeoPoint& p2);

// 1 when segments p0p1 and q0q1 cross properly, 0 when an end point of one
// lies on the other (shared ends, collinear overlaps), -1 when they do not
// meet. A zero-length segment meets only where it lies.
int geoSegmentsIntersect(const GeoPoint& p0, const GeoPoint& p1, const GeoPoint& q0,
                         const GeoPoint& q1);

// Even-odd test by a ray from the point to the left of every vertex. A vertex
// on the ray counts once, for the edge that rises from it; an edge through
// the point itself counts only that way. So on a square, points of the bottom
// and right edges are inside, points of the top and left edges outside.
// 1 inside, 0 outside (also for no vertices).
int geoPointInPolygonInt(const GeoPoint* vertices, int count, const GeoPoint& point);

// 1 when the quadrilateral and the rectangle overlap or touch at a point
// where edges cross; edges that only run along each other do not count.
int geoQuadOverlapsRect(const GeoQuad* quad, const GeoPoint& rectMin, const GeoPoint& rectMax);

// 0 when they do not overlap; else 1 and the bounding box of the overlap's
// corner points: rectangle corners inside the quadrilateral, quadrilateral
// points inside the rectangle, and every crossing of their edges (crossing
// points truncated toward the crossing edge's start).
int geoQuadRectOverlapBounds(const GeoQuad* quad, const GeoPoint& rectMin, const GeoPoint& rectMax,
                             GeoPoint* outMin, GeoPoint* outMax);
