#pragma once
// The tile grid of the map archive (TileKey) and the projection of map
// points onto the screen in plan or bird's-eye view (CMapTransform).

#include <cstdint>

#include "cycling/map/archive/map_point.h"

constexpr uint16_t MAP_TILE_MAX_LEVEL = 5;
constexpr uint32_t MAP_TILE_CELL_UNITS = 4000;  // in-tile steps per cell side
// In plan view the horizon lies out of reach.
constexpr int32_t MAP_NO_HORIZON = 32767;
// Bird's-eye points beyond this many pixels are not drawn.
constexpr int32_t MAP_SCREEN_LIMIT = 16383;

// A tile level (0 to 5) and a cell of its grid; a cell is 4000 x 5^level
// units wide and its points have in-tile coordinates 0 to 3999 in steps of
// 5^level units.
struct TileKey {
    TileKey();
    explicit TileKey(uint16_t level);

    // Recomputes step, cell size and cell origin from level and cell.
    void Update();
    // A new level resets the cell to 0,0; the same level keeps it. Levels
    // above 5 are taken as 5. Returns 1.
    int SetLevel(uint16_t level);
    // The cell holding the point and the point's in-tile coordinates at
    // this key's level; both divisions truncate toward zero.
    void LocatePoint(MapPoint point, int16_t* cellX, int16_t* cellY, uint16_t* tileX, uint16_t* tileY) const;

    uint16_t level;
    int16_t cellX;
    int16_t cellY;
    uint32_t cellSize;
    uint32_t step;
    int32_t cellOriginX;  // the cell's south-west corner
    int32_t cellOriginY;
};

// The map-to-screen projection and its inverse. A value: copy it with
// Assign, and Recompute after changing any field.
class CMapTransform : public TileKey {
public:
    CMapTransform();
    CMapTransform(int32_t perspective, int32_t horizon, MapScreenPoint screenCenter, MapPoint mapCenter, int32_t angle,
                  uint32_t scale, double pixelFactorX, double pixelFactorY, double a, double b, double c, double d);

    void Recompute();
    // 1 when the point may be drawn. The screen point is written in every case.
    int MapToScreen(MapPoint point, MapScreenPoint* screen) const;
    int PerspectiveToScreen(MapPoint point, MapScreenPoint* screen) const;
    // The flat screen offset of the point from the screen centre.
    double AffineX(MapPoint point) const;
    double AffineY(MapPoint point) const;
    void ScreenToMap(MapScreenPoint screen, MapPoint* point) const;
    void Assign(const CMapTransform& other);

    int32_t perspective;  // 0 plan view, 1 bird's-eye view
    int32_t horizon;      // pixels from the screen centre up to the horizon
    MapScreenPoint screenCenter;
    MapPoint mapCenter;
    int32_t angle;  // bearing pointing up, whole degrees clockwise from north
    uint32_t scale;  // denominator N of 1:N
    double pixelFactorX;  // pixels per metre of the scaled map
    double pixelFactorY;
    double a, b, c, d;  // metres east = a dx + b dy, metres north = c dx + d dy
    double f0, f1, f2, f3;  // forward matrix
    double i0, i1, i2, i3;  // inverse matrix
};

// The perspective parameter of the bird's-eye view: how a plan-view point
// at screen (p.x, y) compares with the screen point p (see the map screen).
double mapViewDepthRatio(MapScreenPoint p, int32_t y, MapScreenPoint screenCenter, MapPoint mapCenter, int32_t angle,
                         uint32_t scale, double pixelFactorX, double pixelFactorY, double a, double b, double c,
                         double d);

// Set by the main map screen from mapViewDepthRatio; the horizon of every
// bird's-eye frame.
extern int32_t theMapDepthRatio;
