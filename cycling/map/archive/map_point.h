#pragma once
// Positions of the map engine: integer 1e-5-degree units counted from the
// map origin, which the start-up takes from the map archive's header.

#include <cstdint>

// 100000 units are one degree; x east, y north.
struct MapPoint {
    int32_t x;
    int32_t y;
};

// A pixel position on a screen or an off-screen image (y grows downwards).
struct MapScreenPoint {
    int32_t x;
    int32_t y;
};

// A position in degrees.
struct MapPosition {
    double lon;
    double lat;
};

// The origin in degrees: 120 E, 28 N until mapSetOrigin replaces it.
extern MapPosition theMapOrigin;
// The origin in units (degrees x 100000, truncated).
extern MapPoint theMapOriginUnits;

void mapSetOrigin(double longitude, double latitude);
void mapPointToDegrees(MapPoint point, double* longitude, double* latitude);
// Rounds by adding 0.5 and truncating toward zero, as the stored data were
// made; positions beyond the 32-bit range are held at its ends.
void mapDegreesToPoint(double longitude, double latitude, MapPoint* point);
// Metres per unit east-west (a) and north-south (d) around the point,
// measured over 0.04 degree; b and c are 0.
void mapUnitScaleAt(MapPoint point, double* a, double* b, double* c, double* d);

// Truncation toward zero into 32 bits, held at the range's ends (and 0 for
// a value that is not a number), so that far-off or degenerate projections
// give a far-off point rather than undefined behaviour.
int32_t mapTruncToInt32(double value);
