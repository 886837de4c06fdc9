/*
 * Converts positions between degrees, map units of 1e-5 degree counted from a movable origin,
 * archive tile cells and screen pixels. The origin is shared global state, so points made under
 * one origin no longer fit once mapSetOrigin changes it. A transform turns map offsets into
 * metres, rotates them to the bearing and scales them to pixels through matrices that Recompute
 * derives from its fields. Bird's-eye view then divides the flat result by a depth factor.
 */
#include "cycling/map/archive/map_transform.h"

#include <cmath>

#include "common/platform/geo.h"

// ---- Origin and units ----------------------------------------------------------

MapPosition theMapOrigin = {120.0, 28.0};
MapPoint theMapOriginUnits = {12000000, 2800000};

// Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast.
int32_t mapTruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {
int32_t saturate(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
}  // namespace

void mapSetOrigin(double longitude, double latitude) {
    theMapOrigin = MapPosition{longitude, latitude};
    theMapOriginUnits = MapPoint{mapTruncToInt32(longitude * 100000), mapTruncToInt32(latitude * 100000)};
}

void mapPointToDegrees(MapPoint point, double* longitude, double* latitude) {
    *longitude = point.x * 1e-5 + theMapOrigin.lon;
    *latitude = point.y * 1e-5 + theMapOrigin.lat;
}

void mapDegreesToPoint(double longitude, double latitude, MapPoint* point) {
    point->x = mapTruncToInt32((longitude - theMapOrigin.lon) * 100000 + 0.5);
    point->y = mapTruncToInt32((latitude - theMapOrigin.lat) * 100000 + 0.5);
}

// Takes central differences over 0.02 degree to each side of the point, so the scale holds for its
// latitude. The cross terms are set to zero, which leaves a purely diagonal matrix.
void mapUnitScaleAt(MapPoint point, double* a, double* b, double* c, double* d) {
    double lon, lat;
    mapPointToDegrees(point, &lon, &lat);
    double eastPlus, eastMinus, northPlus, northMinus, unused;
    geoTmOffset(lon + 0.02, lat, lon, lat, &eastPlus, &unused);
    geoTmOffset(lon - 0.02, lat, lon, lat, &eastMinus, &unused);
    geoTmOffset(lon, lat + 0.02, lon, lat, &unused, &northPlus);
    geoTmOffset(lon, lat - 0.02, lon, lat, &unused, &northMinus);
    // 0.04 degree are 4000 units.
    *a = (eastPlus - eastMinus) * 0.00025;
    *d = (northPlus - northMinus) * 0.00025;
    *b = 0;
    *c = 0;
}

// ---- TileKey -----------------------------------------------------------------

TileKey::TileKey() : TileKey(0) {}

TileKey::TileKey(uint16_t tileLevel) : level(tileLevel), cellX(0), cellY(0) { Update(); }

void TileKey::Update() {
    // Clamping first keeps step at 3125 or less. Level 2 gives step 25 and cell size 100000, so
    // cellX 3 starts at 300000.
    if (level > MAP_TILE_MAX_LEVEL) level = MAP_TILE_MAX_LEVEL;
    step = 1;
    for (uint16_t i = 0; i < level; ++i) step *= 5;
    cellSize = MAP_TILE_CELL_UNITS * step;
    cellOriginX = saturate(static_cast<int64_t>(cellX) * cellSize);
    cellOriginY = saturate(static_cast<int64_t>(cellY) * cellSize);
}

int TileKey::SetLevel(uint16_t newLevel) {
    // Clamped before the comparison, so asking for level 9 while at level 5 counts as no change
    // and keeps the cell.
    if (newLevel > MAP_TILE_MAX_LEVEL) newLevel = MAP_TILE_MAX_LEVEL;
    if (newLevel != level) {
        level = newLevel;
        cellX = cellY = 0;
        Update();
    }
    return 1;
}

void TileKey::LocatePoint(MapPoint point, int16_t* outCellX, int16_t* outCellY, uint16_t* tileX,
                          uint16_t* tileY) const {
    // Signed 64-bit copies keep a negative coordinate from turning unsigned in the division. At
    // level 1, x 47013 gives cell 2, and the remainder 7013 / 5 gives in-tile 1402.
    const int64_t size = cellSize, unit = step;
    const int64_t cx = point.x / size, cy = point.y / size;
    *outCellX = static_cast<int16_t>(cx);
    *outCellY = static_cast<int16_t>(cy);
    *tileX = static_cast<uint16_t>((point.x - cx * size) / unit);
    *tileY = static_cast<uint16_t>((point.y - cy * size) / unit);
}

// ---- CMapTransform -----------------------------------------------------------

int32_t theMapDepthRatio;

CMapTransform::CMapTransform()
    : CMapTransform(0, MAP_NO_HORIZON, MapScreenPoint{0, 0}, MapPoint{0, 0}, 0, 10000, 2500.0, 2500.0, 1, 0, 0, 1) {}

CMapTransform::CMapTransform(int32_t perspectiveFlag, int32_t horizonPixels, MapScreenPoint screenCentre,
                             MapPoint mapCentre, int32_t angleDeg, uint32_t scaleDenominator, double factorX,
                             double factorY, double ma, double mb, double mc, double md)
    : TileKey(0),
      perspective(perspectiveFlag),
      horizon(perspectiveFlag ? horizonPixels : MAP_NO_HORIZON),
      screenCenter(screenCentre),
      mapCenter(mapCentre),
      angle(angleDeg),
      scale(scaleDenominator),
      pixelFactorX(factorX),
      pixelFactorY(factorY),
      a(ma),
      b(mb),
      c(mc),
      d(md) {
    // Must come last, as the matrices are derived from the fields set above.
    Recompute();
}

// With the default fields f0 is 2500 / 10000 = 0.25 and f3 is -0.25, so 100 units north land 25
// pixels higher; the minus sign is there because screen y grows downward. Scale and both pixel
// factors must not be zero.
void CMapTransform::Recompute() {
    Update();
    const double cs = geoCosDeg(angle), sn = geoSinDeg(angle);
    const double s = scale, fx = pixelFactorX, fy = pixelFactorY;
    f0 = (a * cs - c * sn) * fx / s;
    f1 = (b * cs - d * sn) * fx / s;
    f2 = -(c * cs + a * sn) * fy / s;
    f3 = -(d * cs + b * sn) * fy / s;
    // The inverse is written out in closed form and needs a non-zero determinant. The defaults
    // give i3 = -4, which undoes f3 = -0.25.
    const double det = a * d - b * c;
    i0 = (d * cs + b * sn) * s / (fx * det);
    i1 = (b * cs - d * sn) * s / (fy * det);
    i2 = -(c * cs + a * sn) * s / (fx * det);
    i3 = (c * sn - a * cs) * s / (fy * det);
}

double CMapTransform::AffineX(MapPoint p) const {
    // Widened to double before subtracting, since the difference of two int32 values can overflow.
    const double dx = static_cast<double>(p.x) - mapCenter.x, dy = static_cast<double>(p.y) - mapCenter.y;
    return f0 * dx + f1 * dy;
}

double CMapTransform::AffineY(MapPoint p) const {
    const double dx = static_cast<double>(p.x) - mapCenter.x, dy = static_cast<double>(p.y) - mapCenter.y;
    return f2 * dx + f3 * dy;
}

int CMapTransform::MapToScreen(MapPoint point, MapScreenPoint* screen) const {
    if (perspective == 1) return PerspectiveToScreen(point, screen);
    screen->x = saturate(static_cast<int64_t>(screenCenter.x) + mapTruncToInt32(AffineX(point)));
    screen->y = saturate(static_cast<int64_t>(screenCenter.y) + mapTruncToInt32(AffineY(point)));
    return 1;
}

// Up the screen y is negative, so k grows with distance and shrinks the offset. With horizon 300,
// y -100 gives k 4/3 and lands at -75, and far points approach -300. Downward k falls, reaching
// zero at y = 300.
int CMapTransform::PerspectiveToScreen(MapPoint point, MapScreenPoint* screen) const {
    const double x = AffineX(point), y = AffineY(point);
    const double h = horizon;
    // Without a horizon distance every point lies on the horizon.
    double k = h != 0 ? (h - y) / h : 0;
    bool beyond = false;
    // Written as a negated test so that NaN is caught too. The clamp keeps the divisions below
    // finite.
    if (!(k >= 1e-6)) {
        k = 1e-6;
        beyond = true;
    }
    const int64_t sx = static_cast<int64_t>(screenCenter.x) + mapTruncToInt32(x / k);
    const int64_t sy = static_cast<int64_t>(screenCenter.y) + mapTruncToInt32(y / k);
    screen->x = saturate(sx);
    screen->y = saturate(sy);
    // The limits apply to the final screen coordinates, centre included, and before saturation.
    if (beyond || sx > MAP_SCREEN_LIMIT || sx < -MAP_SCREEN_LIMIT || sy > MAP_SCREEN_LIMIT || sy < -MAP_SCREEN_LIMIT)
        return 0;
    return 1;
}

void CMapTransform::ScreenToMap(MapScreenPoint screen, MapPoint* point) const {
    const double u = static_cast<double>(screen.x) - screenCenter.x;
    const double v = static_cast<double>(screen.y) - screenCenter.y;
    double x = i0 * u + i1 * v, y = i2 * u + i3 * v;
    if (perspective != 0) {
        // This k is the reciprocal of the one in PerspectiveToScreen: v -75 with horizon 300 gives
        // 0.75, which takes -75 back to -100. At or above the horizon the clamp yields a very
        // distant point instead of a flipped sign.
        double k = horizon != 0 ? v / horizon + 1 : 1e-6;
        if (!(k >= 1e-6)) k = 1e-6;
        x /= k;
        y /= k;
    }
    point->x = saturate(static_cast<int64_t>(mapCenter.x) + mapTruncToInt32(x));
    point->y = saturate(static_cast<int64_t>(mapCenter.y) + mapTruncToInt32(y));
}

void CMapTransform::Assign(const CMapTransform& other) { *this = other; }

// Relates the magnification between two screen rows to the forward distance on the scaled map.
// With centre y 400, p.y 300, y 200 and factor 2500, near is 2 and the distance 200 / 2500 = 0.08,
// giving about 12.5. Neither p.y nor y may equal the centre's y, as both differences end up in
// divisors.
double mapViewDepthRatio(MapScreenPoint p, int32_t y, MapScreenPoint screenCenter, MapPoint mapCenter, int32_t angle,
                         uint32_t scale, double pixelFactorX, double pixelFactorY, double a, double b, double c,
                         double d) {
    CMapTransform plan(0, 0, screenCenter, mapCenter, angle, scale, pixelFactorX, pixelFactorY, a, b, c, d);
    MapPoint q;
    plan.ScreenToMap(MapScreenPoint{p.x, y}, &q);
    const double dx = static_cast<double>(q.x) - mapCenter.x, dy = static_cast<double>(q.y) - mapCenter.y;
    const double cs = geoCosDeg(angle), sn = geoSinDeg(angle);
    const double near = (static_cast<double>(y) - screenCenter.y) / (static_cast<double>(p.y) - screenCenter.y);
    return (near - 1) / (((a * sn + c * cs) * dx + (b * sn + d * cs) * dy) / scale);
}
