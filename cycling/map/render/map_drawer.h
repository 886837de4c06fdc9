#pragma once
// The map drawer: one map image from the tiled sections, drawn through a
// painter in the look of a style. Each frame builds the view's transform,
// finds the tiles the view touches at the style's detail level, picks the
// detailed or the coarse feature section and runs the passes in a fixed
// order: background, overlays of level 0, feature shapes, roads, route
// numbers, overlays of level 1, (bird's-eye: the sky's top limit) place
// labels and symbols, icons, overlays of level 2. Everything placed with a
// box (labels, symbols, icons, route numbers) is kept so that none of them
// overlap.
//
// The drawer runs on the renderer's thread; overlays are added and removed
// only while no frame is being drawn, so it holds no lock.

#include <cstdint>

#include "common/platform/geometry.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/render/map_painter.h"
#include "cycling/map/render/map_style.h"

// A placed object's screen rectangle. Boxes that only touch overlap.
struct ScreenBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

bool mapBoxesOverlap(const ScreenBox& a, const ScreenBox& b);

// The map archives whose detailed section covers only parts of some cells
// name those parts through this hook: (cell x, cell y, rectangles out,
// their room) -> the count written. Null for other archives.
using MapRegionLookup = int32_t (*)(int16_t cellX, int16_t cellY, MapTileRect* rects, int32_t capacity);
extern MapRegionLookup theRegionLookup;

// A view of more cells than this per side is drawn around the map centre's
// cell only: far bird's-eye corners could otherwise ask for thousands of
// tiles.
constexpr int32_t MAP_TILE_RANGE_MAX_SIDE = 32;

// The cells a view touches at one level, with the in-tile bounding box of
// the view's part in each.
class TileRange {
public:
    TileRange() = default;
    ~TileRange();
    TileRange(const TileRange&) = delete;
    TileRange& operator=(const TileRange&) = delete;

    // 1, or 0 when the arrays cannot grow (the range is then empty). A
    // range beyond MAP_TILE_RANGE_MAX_SIDE is cut around centre's cell and
    // *cut (when given) set.
    int Compute(uint16_t level, const GeoQuad& quad, MapPoint centre, bool* cut = nullptr);
    // The index of a cell, -1 outside the range.
    int32_t Index(int32_t cellX, int32_t cellY) const;
    bool Touches(int32_t index) const {
        return index >= 0 && index < Count() && (m_bits[index >> 3] >> (index & 7) & 1);
    }
    int32_t Count() const { return static_cast<int32_t>(width) * height; }
    // The smallest and largest in-tile point of the view's part in a
    // touched cell.
    MapTilePoint Min(int32_t index) const { return m_min[index]; }
    MapTilePoint Max(int32_t index) const { return m_max[index]; }
    MapCell CellAt(int32_t index) const {
        return MapCell{static_cast<int16_t>(x0 + index % width), static_cast<int16_t>(y0 + index / width)};
    }

    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t width = 0;
    int16_t height = 0;

private:
    uint8_t* m_bits = nullptr;
    uint32_t m_bitCapacity = 0;
    MapTilePoint* m_min = nullptr;
    MapTilePoint* m_max = nullptr;
    uint32_t m_pointCapacity = 0;
};

class CMapDrawer;

// Something drawn on the map image by others, at level 0 (after the
// background), 1 (after roads and route numbers) or 2 (last). The copies
// of the transform and the view's corners are the overlay's to change.
class CMapOverlay {
public:
    virtual ~CMapOverlay();
    virtual void Draw(CMapDrawer* drawer, CMapTransform* transform, MapPoint corners[4], int32_t level) = 0;
};

// Passes of Draw.
constexpr int32_t MAP_PASSES_ALL = 0;
constexpr int32_t MAP_PASSES_LOWER = 1;
constexpr int32_t MAP_PASSES_UPPER = 2;

constexpr uint32_t MAP_DRAWER_POINTS = 10240;
constexpr uint32_t MAP_DRAWER_LABEL_BOXES = 1024;
constexpr uint32_t MAP_DRAWER_SHIELD_BOXES = 50;

// Effective scales from which icons are left out, and from which the
// detailed section no longer carries the roads at level 0.
constexpr uint32_t MAP_ICON_SCALE_LIMIT = 20000;
constexpr uint32_t MAP_NETWORK_ROADS_SCALE = 10000;

// Perspective width of a road at screen row y for a base width in pixels,
// in 1/256 pixel: the base width on the screen centre's row, growing
// toward the bottom, 0 where it would turn negative.
int32_t mapPerspectiveWidth(const CMapTransform& transform, int32_t y, int32_t baseWidth);

class CMapDrawer {
public:
    CMapDrawer();
    ~CMapDrawer();
    CMapDrawer(const CMapDrawer&) = delete;
    CMapDrawer& operator=(const CMapDrawer&) = delete;

    // 0, or MAP_ERR_NOMEM when a buffer cannot be had (the drawer must not
    // draw then). Readers, painter and style stay the caller's; any reader
    // may be null (its passes then draw nothing).
    int32_t Init(CFeatureTileReader* featuresDetailed, CFeatureTileReader* featuresCoarse, CJunctionTable* junctions,
                 CLinkTable* links, CLineTileReader* lines, CMapPainter* painter, CMapStyle* style, uint32_t limitA,
                 uint32_t limitB, uint32_t pointCapacity = MAP_DRAWER_POINTS,
                 uint32_t labelBoxCapacity = MAP_DRAWER_LABEL_BOXES);
    void SetPainter(CMapPainter* painter) { m_painter = painter; }

    // Draws one frame; passes MAP_PASSES_ALL, _LOWER or _UPPER. Returns 0:
    // tiles that cannot be read are left as background.
    int32_t Draw(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle, int32_t viewMode,
                 int32_t depthRatio, int32_t passes);

    // 1, or 0 when the list cannot grow. An overlay may be added more than
    // once; each pair is drawn.
    int AddOverlay(CMapOverlay* overlay, int32_t level);
    // Removes the first pair of the overlay at the level: 1, or 0 for none.
    int RemoveOverlay(CMapOverlay* overlay, int32_t level);
    int32_t OverlayCount() const { return m_overlayCount; }

    // ---- For the passes and the overlays ------------------------------------
    int HitsLabelBox(int32_t x, int32_t y, int32_t width, int32_t height) const;
    int HitsShieldBox(int32_t x, int32_t y, int32_t width, int32_t height) const;
    int AddLabelBox(const ScreenBox& box);
    int AddShieldBox(const ScreenBox& box);
    // 1 when the point buffers hold more than count entries (growing all
    // three when needed), 0 when they cannot.
    int ReservePoints(uint32_t count);

    CMapPainter* Painter() const { return m_painter; }
    CMapStyle* Style() const { return m_style; }
    const CMapTransform& Transform() const { return m_transform; }
    const MapPoint* ViewQuad() const { return m_viewQuad; }
    const TileRange& Tiles() const { return m_tiles; }
    uint32_t Scale() const { return m_scale; }
    uint32_t EffectiveScale() const { return m_effectiveScale; }
    uint8_t Level() const { return m_level; }
    uint32_t DetailedCovers() const { return m_detailedCovers; }
    const CFeatureTileReader* Features() const { return m_features; }
    uint32_t LabelBoxCount() const { return m_labelBoxCount; }
    const ScreenBox* LabelBoxes() const { return m_labelBoxes; }
    uint32_t ShieldBoxCount() const { return m_shieldBoxCount; }
    uint32_t PointCapacity() const { return m_pointCapacity; }
    uint32_t LimitA() const { return m_limitA; }
    uint32_t LimitB() const { return m_limitB; }

    // ---- Passes (map_drawer_passes.cpp) ---------------------------------------
    int32_t DrawFeatures();
    int32_t DrawRoads();
    int32_t DrawRoadShields();
    int32_t DrawLineRoads();
    int32_t DrawNetworkRoads();
    void DrawTileShields(MapCell cell, int32_t networkLevel);
    // Digits drawn, or 0 when the number found no room.
    int32_t DrawShield(UiPoint point, uint16_t number, uint32_t styleIndex);

    // ---- Tile geometry, for the transform's current cell ------------------------
    // 1 when every point mapped.
    int MapTilePoints(int32_t count, const MapTilePoint* points, UiPoint* screen);
    // Bird's-eye view: maps the ring and moves points behind the horizon
    // toward a neighbour that maps. 0 when no point maps.
    int ProjectPolygon(int32_t count, const MapTilePoint* points, uint32_t* flags, UiPoint* screen);
    // mask: one bit per edge, set for an edge that is not outlined.
    void DrawTilePolygon(int32_t count, const MapTilePoint* points, const MapFillStyle* fill,
                         const MapLineStyle* outline, int useMask, const uint8_t* mask, int farTest);
    void DrawTileLine(int32_t count, const MapTilePoint* points);
    void DrawTileRoad(int32_t count, const MapTilePoint* points, int outer, int32_t limitY);
    // minimum in 1/256 pixel.
    void DrawPerspectiveSegment(UiPoint a, UiPoint b, int32_t minimum, int32_t limitY);

private:
    void GatherFeatures(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                        int32_t viewMode, int32_t depthRatio);
    bool DetailedSectionCovers();
    void DrawBackground();
    void DrawOverlays(int32_t level);
    void DrawLabels();
    void DrawIcons();
    int PlaceIcon(UiPoint point);
    // Measures a text at the point and draws it when its box is free: 1
    // placed, 0 no room, -1 the box list is full.
    int PlaceText(UiPoint point, const char16_t* text, int32_t length);
    // Points the transform's key at a cell of the frame's level.
    void PointAt(MapCell cell);
    MapPoint TileToMap(int32_t x, int32_t y) const;
    bool MapOnScreen(MapPoint point, UiPoint* screen) const;
    // The end of a segment behind the horizon walked toward the other end
    // in steps of 1/50: false when no step maps.
    bool RepairEnd(const MapTilePoint& from, const MapTilePoint& toward, UiPoint* screen) const;
    // Maps a line or road and draws each segment: road 0 a line, else a road.
    void DrawTileSegments(int32_t count, const MapTilePoint* points, int road, int outer, int32_t limitY);
    // A link's shape into the in-tile buffer: the point count, or 0 when it
    // cannot be built.
    int32_t LinkShape(uint16_t link, uint16_t startJunction, uint16_t endJunction);
    void SweepNetwork(bool outer, int32_t limitY);
    void SweepLines(bool outer);
    int32_t SkyTop() const;

    CFeatureTileReader* m_features = nullptr;
    CFeatureTileReader* m_featuresDetailed = nullptr;
    CFeatureTileReader* m_featuresCoarse = nullptr;
    CJunctionTable* m_junctions = nullptr;
    CLinkTable* m_links = nullptr;
    CLineTileReader* m_lines = nullptr;
    int32_t m_overlayCount = 0;
    struct OverlayPair {
        int32_t level;
        CMapOverlay* overlay;
    };
    OverlayPair* m_overlays = nullptr;
    CMapPainter* m_painter = nullptr;
    CMapStyle* m_style = nullptr;
    uint32_t m_limitA = 0;
    uint32_t m_limitB = 0;
    uint32_t m_scale = 0;
    uint32_t m_effectiveScale = 0;
    MapPoint m_viewQuad[4] = {};
    CMapTransform m_transform;
    uint32_t m_labelBoxCapacity = 0;
    uint32_t m_labelBoxCount = 0;
    ScreenBox* m_labelBoxes = nullptr;
    uint32_t m_shieldBoxCapacity = 0;
    uint32_t m_shieldBoxCount = 0;
    ScreenBox* m_shieldBoxes = nullptr;
    uint32_t m_pointCapacity = 0;
    CMapBuffer<UiPoint> m_screenPoints;
    CMapBuffer<MapTilePoint> m_tilePoints;
    CMapBuffer<uint32_t> m_pointFlags;
    uint8_t m_level = 0;
    TileRange m_tiles;
    int32_t m_iconWidth = 0;
    int32_t m_iconHeight = 0;
    int32_t m_iconOffsetX = 0;
    int32_t m_iconOffsetY = 0;
    uint32_t m_detailedCovers = 0;
    const MapFillStyle* m_sky = nullptr;
};
