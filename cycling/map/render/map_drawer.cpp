/*
 * Draws one frame of the map by working out which tiles the view touches and then painting layer
 * after layer through a painter. Init has to run first, as it supplies the readers, the style and
 * the buffers. GatherFeatures leaves the view corners, the level, the touched tiles and the chosen
 * feature reader in members that the later steps of Draw read. The label and icon passes load each
 * touched tile, point the shared transform at its cell and convert its records to screen points.
 * Both reserve space in one list of occupied boxes, emptied each frame, so whatever is placed
 * first keeps its spot.
 */
#include "cycling/map/render/map_drawer.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_archive.h"

// May stay null: DetailedSectionCovers then takes the coverage rectangles from the tile itself.
MapRegionLookup theRegionLookup = nullptr;

// Boxes that merely touch count as overlapping: x 0 with width 10 against x 10 gives right = 10
// and a larger left edge of 10, which passes the test.
bool mapBoxesOverlap(const ScreenBox& a, const ScreenBox& b) {
    // Sums in 64 bits: boxes come from overlays as well as from measured texts.
    const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    return right >= std::max(a.x, b.x) && bottom >= std::max(a.y, b.y);
}

CMapOverlay::~CMapOverlay() = default;

// ---- TileRange ---------------------------------------------------------------------

TileRange::~TileRange() {
    delete[] m_bits;
    delete[] m_min;
    delete[] m_max;
}

namespace {

// Saturates instead of wrapping, so a value too large stays at the edge of the range and does not
// turn up on the opposite side of the map.
int16_t toCell(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
int32_t toInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Buffers are sized in 32-bit byte counts.
constexpr uint64_t kMostPoints = UINT32_MAX / sizeof(UiPoint);
constexpr uint64_t kMostBoxes = UINT32_MAX / sizeof(ScreenBox);

}  // namespace

// Takes the bounding box of the quad in whole cells, trims it round the centre, then tests each
// cell against the quad itself, because a rotated or tilted view leaves corners of that box
// untouched. Returns 0 only when memory runs out. cut may be null.
int TileRange::Compute(uint16_t level, const GeoQuad& quad, MapPoint centre, bool* cut) {
    const TileKey key(level);
    const int64_t cellSize = key.cellSize, step = key.step;
    GeoPoint lo, hi;
    geoQuadBounds(&quad, &lo, &hi);
    int64_t cx0 = lo.x / cellSize, cy0 = lo.y / cellSize;
    int64_t cx1 = std::max<int64_t>(hi.x / cellSize, cx0), cy1 = std::max<int64_t>(hi.y / cellSize, cy0);
    // Far corners of a tilted view reach out of all proportion: keep the
    // cells round the centre's.
    bool shrunk = false;
    // Shortens a span that is too long to exactly the allowed side, centred on middle where the
    // span permits. Were the side 10, a span of 0 to 99 with middle 97 would start at 92, be
    // pulled back to 90 and end at 99.
    auto keep = [&shrunk](int64_t* from, int64_t* to, int64_t middle) {
        if (*to - *from + 1 <= MAP_TILE_RANGE_MAX_SIDE) return;
        shrunk = true;
        // A centre outside the span is first moved to its nearer end, so the window never leaves
        // the cells the quad reaches.
        middle = std::clamp(middle, *from, *to);
        const int64_t first = std::clamp<int64_t>(middle - MAP_TILE_RANGE_MAX_SIDE / 2, *from,
                                                  *to - MAP_TILE_RANGE_MAX_SIDE + 1);
        *from = first;
        *to = first + MAP_TILE_RANGE_MAX_SIDE - 1;
    };
    keep(&cx0, &cx1, centre.x / cellSize);
    keep(&cy0, &cy1, centre.y / cellSize);
    cx0 = std::clamp<int64_t>(cx0, INT16_MIN, INT16_MAX);
    cy0 = std::clamp<int64_t>(cy0, INT16_MIN, INT16_MAX);
    // The lower bound is cx0 and not INT16_MIN, so the span keeps at least one cell and the count
    // below cannot be zero or negative.
    cx1 = std::clamp<int64_t>(cx1, cx0, INT16_MAX);
    cy1 = std::clamp<int64_t>(cy1, cy0, INT16_MAX);
    if (cut) *cut = shrunk;

    const uint32_t count = static_cast<uint32_t>((cx1 - cx0 + 1) * (cy1 - cy0 + 1));
    // One bit per cell; the extra byte covers the remainder, so 10 cells take 2 bytes and 16 cells
    // take 3.
    const uint32_t bytes = count / 8 + 1;
    // Emptied before the allocations: if one fails, Index answers -1 for every cell and no stale
    // range from the last view remains.
    width = height = 0;
    // The buffers only grow and are reused from frame to frame. The old one is released after the
    // new one is there, so its pointer and recorded capacity always agree.
    if (bytes > m_bitCapacity) {
        uint8_t* fresh = new (std::nothrow) uint8_t[bytes];
        if (!fresh) return 0;
        delete[] m_bits;
        m_bits = fresh;
        m_bitCapacity = bytes;
    }
    // Both arrays share one capacity, so they are replaced together or not at all.
    if (count > m_pointCapacity) {
        MapTilePoint* lows = new (std::nothrow) MapTilePoint[count];
        MapTilePoint* highs = new (std::nothrow) MapTilePoint[count];
        if (!lows || !highs) {
            delete[] lows;
            delete[] highs;
            return 0;
        }
        delete[] m_min;
        delete[] m_max;
        m_min = lows;
        m_max = highs;
        m_pointCapacity = count;
    }
    // The reused buffer still holds the last view's bits. The corner arrays need no clearing,
    // since they are written for each cell whose bit gets set.
    std::fill(m_bits, m_bits + bytes, 0);
    x0 = toCell(cx0);
    y0 = toCell(cy0);
    width = static_cast<int16_t>(cx1 - cx0 + 1);
    height = static_cast<int16_t>(cy1 - cy0 + 1);

    const GeoPoint square0{0, 0}, square1{static_cast<int32_t>(MAP_TILE_CELL_UNITS),
                                          static_cast<int32_t>(MAP_TILE_CELL_UNITS)};
    for (int32_t index = 0; index < Count(); ++index) {
        const MapCell cell = CellAt(index);
        // The quad is moved into the tile's own units, with the cell's corner as origin, so that
        // one fixed square serves for every cell.
        const int64_t ox = cell.x * cellSize, oy = cell.y * cellSize;
        GeoQuad local;
        for (int i = 0; i < 4; ++i)
            local.points[i] = GeoPoint{toInt32((quad.points[i].x - ox) / step), toInt32((quad.points[i].y - oy) / step)};
        if (!geoQuadOverlapsRect(&local, square0, square1)) continue;
        // Cell 10 sets bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2.
        m_bits[index >> 3] |= static_cast<uint8_t>(1 << (index & 7));
        GeoPoint a, b;
        // Notes which part of the tile the view covers; DetailedSectionCovers checks these
        // corners. Without usable bounds the whole tile is assumed, which makes that check
        // stricter.
        if (geoQuadRectOverlapBounds(&local, square0, square1, &a, &b)) {
            m_min[index] = MapTilePoint{static_cast<uint16_t>(std::clamp(a.x, 0, 4000)),
                                        static_cast<uint16_t>(std::clamp(a.y, 0, 4000))};
            m_max[index] = MapTilePoint{static_cast<uint16_t>(std::clamp(b.x, 0, 4000)),
                                        static_cast<uint16_t>(std::clamp(b.y, 0, 4000))};
        } else {
            m_min[index] = MapTilePoint{0, 0};
            m_max[index] = MapTilePoint{4000, 4000};
        }
    }
    return 1;
}

// Cells are numbered row by row from (x0, y0): with width 5, the cell 2 across and 1 down is 1 * 5
// + 2 = 7. Cells outside the range give -1.
int32_t TileRange::Index(int32_t cellX, int32_t cellY) const {
    const int32_t dx = cellX - x0, dy = cellY - y0;
    if (dx < 0 || dy < 0 || dx >= width || dy >= height) return -1;
    return dy * width + dx;
}

// ---- CMapDrawer: set-up, boxes and overlays -------------------------------------------

CMapDrawer::CMapDrawer() = default;

// Frees the arrays only. The overlays, readers, painter and style are borrowed and must be
// released by whoever made them.
CMapDrawer::~CMapDrawer() {
    delete[] m_overlays;
    delete[] m_labelBoxes;
    delete[] m_shieldBoxes;
}

// Can be called again: it replaces the buffers, while the registered overlays stay. Returns 0, or
// MAP_ERR_NOMEM when a buffer cannot be had.
int32_t CMapDrawer::Init(CFeatureTileReader* featuresDetailed, CFeatureTileReader* featuresCoarse,
                         CJunctionTable* junctions, CLinkTable* links, CLineTileReader* lines, CMapPainter* painter,
                         CMapStyle* style, uint32_t limitA, uint32_t limitB, uint32_t pointCapacity,
                         uint32_t labelBoxCapacity) {
    m_featuresDetailed = featuresDetailed;
    m_featuresCoarse = featuresCoarse;
    // Only a starting value; GatherFeatures chooses the reader anew for each frame.
    m_features = featuresDetailed;
    m_junctions = junctions;
    m_links = links;
    m_lines = lines;
    m_painter = painter;
    m_style = style;
    m_limitA = limitA;
    m_limitB = limitB;

    m_screenPoints.Free();
    m_tilePoints.Free();
    m_pointFlags.Free();
    // Zeroed with the buffers, so that an early return never leaves a capacity the freed buffers
    // no longer have.
    m_pointCapacity = 0;
    // Capacities the buffers could never grow to are refused before any
    // attempt to allocate them.
    if (pointCapacity > kMostPoints || labelBoxCapacity > kMostBoxes) return MAP_ERR_NOMEM;
    if (!m_screenPoints.Reserve(pointCapacity) || !m_tilePoints.Reserve(pointCapacity) ||
        !m_pointFlags.Reserve(pointCapacity))
        return MAP_ERR_NOMEM;
    m_pointCapacity = pointCapacity;

    delete[] m_labelBoxes;
    m_labelBoxes = new (std::nothrow) ScreenBox[labelBoxCapacity];
    // A null array with capacity 0 is a valid empty list: AddLabelBox would grow it from nothing.
    m_labelBoxCapacity = m_labelBoxes ? labelBoxCapacity : 0;
    m_labelBoxCount = 0;
    delete[] m_shieldBoxes;
    m_shieldBoxes = new (std::nothrow) ScreenBox[MAP_DRAWER_SHIELD_BOXES];
    m_shieldBoxCapacity = m_shieldBoxes ? MAP_DRAWER_SHIELD_BOXES : 0;
    m_shieldBoxCount = 0;
    if (!m_labelBoxes || !m_shieldBoxes) return MAP_ERR_NOMEM;
    // A whole link (its junctions and every shape point) must fit.
    const uint32_t most = (links ? links->MaxRecords() : 0) + 16u;
    if (m_pointCapacity < most && !ReservePoints(most)) return MAP_ERR_NOMEM;
    return 0;
}

// Returns 1 once there is room for more than count points. Growth adds count to the present
// capacity and goes to the next multiple of 1024 above the sum: 1000 and 1500 make 2500, which
// becomes 2048 + 1024 = 3072.
int CMapDrawer::ReservePoints(uint32_t count) {
    if (m_pointCapacity > count) return 1;
    const uint64_t wanted = ((uint64_t{m_pointCapacity} + count) & ~uint64_t{1023}) + 1024;
    if (wanted > kMostPoints) return 0;
    const size_t n = static_cast<size_t>(wanted);
    // A buffer that grew keeps its size when a later one fails; the
    // recorded capacity only moves once all three have it.
    if (!m_screenPoints.Reserve(n) || !m_tilePoints.Reserve(n) || !m_pointFlags.Reserve(n)) return 0;
    m_pointCapacity = static_cast<uint32_t>(n);
    return 1;
}

namespace {

// Grows an array of boxes by step; false when the memory cannot be had.
bool growBoxes(ScreenBox** boxes, uint32_t* capacity, uint32_t count, uint32_t step) {
    // Added in 64 bits, so the sum cannot wrap before it is compared with the limit. On either
    // failure the old array, its contents and its capacity are left as they were.
    const uint64_t wanted = uint64_t{*capacity} + step;
    if (wanted > kMostBoxes) return false;
    ScreenBox* fresh = new (std::nothrow) ScreenBox[wanted];
    if (!fresh) return false;
    std::copy(*boxes, *boxes + count, fresh);
    delete[] *boxes;
    *boxes = fresh;
    *capacity = static_cast<uint32_t>(wanted);
    return true;
}

// Tests the boxes one by one from the last to the first; an empty list hits nothing.
int hitsAny(const ScreenBox* boxes, uint32_t count, const ScreenBox& box) {
    // The newest boxes are the likeliest neighbours.
    for (uint32_t i = count; i-- > 0;)
        if (mapBoxesOverlap(boxes[i], box)) return 1;
    return 0;
}

}  // namespace

// Looks at label boxes only; shields are kept in a list of their own.
int CMapDrawer::HitsLabelBox(int32_t x, int32_t y, int32_t width, int32_t height) const {
    return hitsAny(m_labelBoxes, m_labelBoxCount, ScreenBox{x, y, width, height});
}

int CMapDrawer::HitsShieldBox(int32_t x, int32_t y, int32_t width, int32_t height) const {
    return hitsAny(m_shieldBoxes, m_shieldBoxCount, ScreenBox{x, y, width, height});
}

// Does not test for overlap, so callers ask HitsLabelBox first. Returns 0 when the list cannot
// grow; the box is then not noted and the earlier ones remain.
int CMapDrawer::AddLabelBox(const ScreenBox& box) {
    if (m_labelBoxCount == m_labelBoxCapacity &&
        !growBoxes(&m_labelBoxes, &m_labelBoxCapacity, m_labelBoxCount, MAP_DRAWER_LABEL_BOXES))
        return 0;
    m_labelBoxes[m_labelBoxCount++] = box;
    return 1;
}

int CMapDrawer::AddShieldBox(const ScreenBox& box) {
    if (m_shieldBoxCount == m_shieldBoxCapacity &&
        !growBoxes(&m_shieldBoxes, &m_shieldBoxCapacity, m_shieldBoxCount, MAP_DRAWER_SHIELD_BOXES))
        return 0;
    m_shieldBoxes[m_shieldBoxCount++] = box;
    return 1;
}

// Keeps the pointer without owning it, so the overlay must outlive its entry. Within a level,
// overlays are drawn in the order they were added, and a pair added twice is drawn twice.
int CMapDrawer::AddOverlay(CMapOverlay* overlay, int32_t level) {
    OverlayPair* fresh = new (std::nothrow) OverlayPair[m_overlayCount + 1];
    if (!fresh) return 0;
    std::copy(m_overlays, m_overlays + m_overlayCount, fresh);
    fresh[m_overlayCount] = OverlayPair{level, overlay};
    delete[] m_overlays;
    m_overlays = fresh;
    ++m_overlayCount;
    return 1;
}

// Removes the first matching pair only; overlay and level must both match. Returns 0 when there is
// none.
int CMapDrawer::RemoveOverlay(CMapOverlay* overlay, int32_t level) {
    for (int32_t i = 0; i < m_overlayCount; ++i) {
        if (m_overlays[i].overlay != overlay || m_overlays[i].level != level) continue;
        // The later pairs move down one place, which keeps the drawing order. The array itself
        // does not shrink.
        std::copy(m_overlays + i + 1, m_overlays + m_overlayCount, m_overlays + i);
        --m_overlayCount;
        return 1;
    }
    return 0;
}

// ---- CMapDrawer: the frame ----------------------------------------------------------

int32_t CMapDrawer::Draw(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                         int32_t viewMode, int32_t depthRatio, int32_t passes) {
    // The scale is set first because GatherFeatures asks the style for the sky height and the
    // detail level.
    m_style->SetScale(scale, viewMode);
    m_painter->BeginFrame();
    // Runs whichever passes are asked for. It also empties the box lists, so an upper pass drawn
    // by itself starts with no space taken.
    GatherFeatures(scale, screenCentre, mapCentre, angle, viewMode, depthRatio);
    const bool lower = passes == MAP_PASSES_ALL || passes == MAP_PASSES_LOWER;
    const bool upper = passes == MAP_PASSES_ALL || passes == MAP_PASSES_UPPER;
    if (lower) {
        // Later layers cover earlier ones: level 0 overlays lie over the background but under the
        // areas and roads.
        DrawBackground();
        DrawOverlays(0);
        DrawFeatures();
        DrawRoads();
    }
    if (upper) {
        DrawRoadShields();
        DrawOverlays(1);
    }
    // Done for either pass, with the same sky height that GatherFeatures used as the top edge of
    // the view.
    if (viewMode == MAP_VIEW_BIRDS_EYE) {
        m_style->GetSkyStyle(&m_sky);
        m_painter->SetSkyStyle(m_sky);
        m_painter->SetTopLimit(m_style->GetSkyHeight());
    }
    if (upper) {
        // Labels go before icons because they share the box list: where both want the same spot,
        // the icon gives way. Level 2 overlays come last and lie over both.
        DrawLabels();
        DrawIcons();
        DrawOverlays(2);
    }
    m_painter->EndFrame();
    return 0;
}

void CMapDrawer::GatherFeatures(uint32_t scale, MapScreenPoint screenCentre, MapPoint mapCentre, int32_t angle,
                                int32_t viewMode, int32_t depthRatio) {
    double a, b, c, d;
    mapUnitScaleAt(mapCentre, &a, &b, &c, &d);
    CMapTransform view(viewMode, depthRatio, screenCentre, mapCentre, angle, scale, m_painter->GetFactorX(),
                       m_painter->GetFactorY(), a, b, c, d);
    const int32_t width = m_painter->GetWidth(), height = m_painter->GetHeight();
    // In the bird's-eye view the strip of sky shows no ground, so the corners are taken from below
    // it.
    const int32_t top = viewMode == MAP_VIEW_BIRDS_EYE ? m_style->GetSkyHeight() : 0;
    const MapScreenPoint corners[4] = {{0, top}, {width, top}, {width, height}, {0, height}};
    for (int i = 0; i < 4; ++i) view.ScreenToMap(corners[i], &m_viewQuad[i]);

    // Kept within the road levels, whatever the style answers.
    m_level = static_cast<uint8_t>(std::min<uint32_t>(m_style->GetDetailLevel(), MAP_ROAD_LEVELS - 1));
    m_scale = scale;
    // The bird's-eye view counts as twice the scale, so 5000 becomes 10000 and DrawIcons reaches
    // its limit sooner. Doubling stops at UINT32_MAX where it would wrap.
    m_effectiveScale = viewMode == MAP_VIEW_BIRDS_EYE ? (scale > UINT32_MAX / 2 ? UINT32_MAX : scale * 2) : scale;
    m_transform.Assign(view);
    m_transform.SetLevel(m_level);

    GeoQuad quad;
    for (int i = 0; i < 4; ++i) quad.points[i] = GeoPoint{m_viewQuad[i].x, m_viewQuad[i].y};
    bool cut = false;
    if (!m_tiles.Compute(m_level, quad, mapCentre, &cut))
        platDebugPrint("map drawer: no memory for the tiles of the view; drawing none\n");
    else if (cut)
        platDebugPrint("map drawer: the view touches more than %d x %d tiles; drawing those round the centre\n",
                       MAP_TILE_RANGE_MAX_SIDE, MAP_TILE_RANGE_MAX_SIDE);

    // Must follow Compute, since the coverage check walks the touched tiles. Above level 0 the
    // detailed reader is taken without that check.
    m_detailedCovers = m_level > 0 || DetailedSectionCovers() ? 1 : 0;
    m_features = m_detailedCovers ? m_featuresDetailed : m_featuresCoarse;
    m_labelBoxCount = 0;
    m_shieldBoxCount = 0;
}

// True when the detailed reader can serve the whole view. A single touched tile that fails to load
// or is not covered sends the entire frame to the coarse reader, so the two are never mixed in one
// picture.
bool CMapDrawer::DetailedSectionCovers() {
    if (!m_featuresDetailed) return false;
    MapTileRect rects[MAP_MAX_COVERAGE_RECTS];
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        if (m_featuresDetailed->LoadTile(cell, 0) != 0) return false;
        // The lookup takes precedence; the tile's own rectangles are asked for only when it is
        // absent or gives none.
        int32_t n = theRegionLookup ? theRegionLookup(cell.x, cell.y, rects, MAP_MAX_COVERAGE_RECTS) : 0;
        n = std::clamp<int32_t>(n, 0, MAP_MAX_COVERAGE_RECTS);
        if (n == 0) n = m_featuresDetailed->GetCoverageRects(rects, MAP_MAX_COVERAGE_RECTS);
        if (n <= 0) {
            // With no rectangles from either source, the tile counts as covered if it holds both
            // areas and shapes.
            if (m_featuresDetailed->AreaCount() == 0 || m_featuresDetailed->ShapeCount() == 0) return false;
            continue;
        }
        const MapTilePoint lo = m_tiles.Min(index), hi = m_tiles.Max(index);
        const MapTilePoint corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
        // Each corner of the visible part must lie in some rectangle, edges included, though not
        // all in the same one. With one rectangle from x 0 to 2000, a visible part from 1500 to
        // 2500 fails at its right-hand corners.
        for (const MapTilePoint& p : corners) {
            bool inside = false;
            for (int32_t r = 0; r < n && !inside; ++r)
                inside = p.x >= rects[r].x0 && p.x <= rects[r].x1 && p.y >= rects[r].y0 && p.y <= rects[r].y1;
            if (!inside) return false;
        }
    }
    return true;
}

void CMapDrawer::DrawBackground() {
    const MapFillStyle* fill = nullptr;
    m_style->GetBackgroundStyle(&fill);
    m_painter->SetBackgroundStyle(fill);
    m_painter->FillBackground();
}

void CMapDrawer::DrawOverlays(int32_t level) {
    for (int32_t i = 0; i < m_overlayCount; ++i) {
        if (m_overlays[i].level != level) continue;
        // Each overlay gets a fresh transform and fresh corners, so what it does to them does not
        // carry over to the next one.
        CMapTransform transform;
        transform.Assign(m_transform);
        MapPoint corners[4];
        std::copy(m_viewQuad, m_viewQuad + 4, corners);
        m_overlays[i].overlay->Draw(this, &transform, corners, level);
    }
    // Puts the shared transform back on the frame's level for the passes that follow.
    m_transform.SetLevel(m_level);
}

// Has to be called for a tile before its records go through TileToMap, which takes the origin from
// this cell. Update follows the new cell so that the derived values match it.
void CMapDrawer::PointAt(MapCell cell) {
    m_transform.cellX = cell.x;
    m_transform.cellY = cell.y;
    m_transform.Update();
}

// The reverse of the conversion in TileRange::Compute: with cellSize 8000 and step 2, x 100 in
// cell 3 becomes 3 * 8000 + 100 * 2 = 24200.
MapPoint CMapDrawer::TileToMap(int32_t x, int32_t y) const {
    const int64_t step = m_transform.step;
    const int64_t ox = int64_t{m_transform.cellX} * m_transform.cellSize;
    const int64_t oy = int64_t{m_transform.cellY} * m_transform.cellSize;
    return MapPoint{toInt32(ox + x * step), toInt32(oy + y * step)};
}

// The screen point is meant for use only when this returns true.
bool CMapDrawer::MapOnScreen(MapPoint point, UiPoint* screen) const {
    MapScreenPoint s;
    const int ok = m_transform.MapToScreen(point, &s);
    *screen = UiPoint{s.x, s.y};
    return ok != 0;
}

// ---- Place labels, symbols and icons -------------------------------------------------------

int CMapDrawer::PlaceText(UiPoint point, const char16_t* text, int32_t length) {
    // The result is 1 for drawn, 0 when the space is taken and -1 when the box could not be noted;
    // DrawLabels gives up on the tile only for -1.
    UiPoint start, corners[4];
    m_painter->MeasureText(point, text, length, 0, &start, corners);
    // An upright box round the four measured corners, so slanted text reserves more than it fills.
    const MapBox box = mapQuadBox(corners);
    if (HitsLabelBox(box.x, box.y, box.width, box.height)) return 0;
    // Noted before drawing, so no text appears without its space being reserved.
    if (!AddLabelBox(ScreenBox{box.x, box.y, box.width, box.height})) return -1;
    m_painter->DrawText(start, text, length, 0);
    return 1;
}

// Uses the offsets and size the caller has just stored for the current icon style. A point at
// (100, 50) with offsets 8 and 16 puts the top left corner at (92, 34). Returns 0 both for taken
// space and for lack of memory.
int CMapDrawer::PlaceIcon(UiPoint point) {
    const ScreenBox box{point.x - m_iconOffsetX, point.y - m_iconOffsetY, m_iconWidth, m_iconHeight};
    if (HitsLabelBox(box.x, box.y, box.width, box.height)) return 0;
    if (!AddLabelBox(box)) return 0;
    m_painter->DrawIcon(UiPoint{box.x, box.y}, 0, 0);
    return 1;
}

void CMapDrawer::DrawLabels() {
    if (!m_features) return;
    m_transform.SetLevel(m_level);
    const MapTextStyle* text = nullptr;
    m_style->GetTextStyle(0, &text);
    m_painter->SetTextStyle(text);
    const int32_t width = m_painter->GetWidth(), height = m_painter->GetHeight();
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        // A tile that cannot be loaded is left out and the others are still labelled.
        if (m_features->LoadTile(cell, m_level) != 0) continue;
        PointAt(cell);
        FeatureNameRecord name;
        // The first call restarts the reader at the tile's first name. The step to 0 also runs
        // after each continue, so a skipped record does not start the walk over.
        for (int restart = 1; m_features->NextNameRecord(&name, restart); restart = 0) {
            if (name.kind == 0) continue;
            UiPoint p;
            if (!MapOnScreen(TileToMap(name.x, name.y), &p)) continue;
            // The 32 by 32 square round the point must lie wholly on the screen: at a width of
            // 320, x may run from 16 to 304.
            if (p.x - 16 < 0 || p.x + 16 > width || p.y - 16 < 0 || p.y + 16 > height) continue;
            // Rejects crowded points before the text is measured.
            if (HitsLabelBox(p.x - 16, p.y - 16, 32, 32)) continue;
            const int32_t length = std::min<int32_t>(name.length, MAP_TEXT_MAX_LENGTH);
            // Kind 1 is text alone. The remaining kinds get a symbol, and kind 3 gets text as
            // well.
            if (name.kind == 1) {
                if (m_style->ShowsTexts() && PlaceText(p, name.text, length) < 0) break;
                continue;
            }
            const MapIconStyle* symbol = nullptr;
            // Only the low byte selects the symbol: 0x0105 asks for 5.
            m_style->GetSymbolStyle(name.symbolClass & 0xFF, &symbol);
            m_painter->SetIconStyle(symbol);
            UiPoint anchor, size;
            // Read after SetIconStyle, as the box belongs to the style just set; PlaceIcon depends
            // on these four members.
            m_painter->GetIconBox(&anchor, &size);
            m_iconOffsetX = anchor.x;
            m_iconOffsetY = anchor.y;
            m_iconWidth = size.x;
            m_iconHeight = size.y;
            PlaceIcon(p);
            // The text is tried even when the symbol found no room. Its point lies 10 below the
            // icon's vertical offset: y 100 with offset 16 gives 126.
            if (name.kind == 3 && m_style->ShowsTexts() &&
                PlaceText(UiPoint{p.x, p.y + m_iconOffsetY + 10}, name.text, length) < 0)
                break;
        }
    }
}

void CMapDrawer::DrawIcons() {
    // Compares the effective scale, so the bird's-eye view loses its icons at half the scale of
    // the flat one.
    if (!m_features || m_effectiveScale >= MAP_ICON_SCALE_LIMIT) return;
    m_transform.SetLevel(m_level);
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        if (m_features->LoadTile(cell, m_level) != 0) continue;
        PointAt(cell);
        FeaturePointRecord point;
        for (int restart = 1; m_features->NextPointRecord(&point, restart); restart = 0) {
            // Switched-off classes are dropped before any style is fetched or space reserved.
            if (!m_style->IsClassEnabled(point.kind)) continue;
            const MapIconStyle* icon = nullptr;
            m_style->GetIconStyle(point.kind, &icon);
            m_painter->SetIconStyle(icon);
            UiPoint anchor, size;
            m_painter->GetIconBox(&anchor, &size);
            m_iconOffsetX = anchor.x;
            m_iconOffsetY = anchor.y;
            m_iconWidth = size.x;
            m_iconHeight = size.y;
            UiPoint p;
            // There is no margin test as for labels; MapOnScreen alone decides, and an icon whose
            // space is taken is silently left out.
            if (MapOnScreen(TileToMap(point.x, point.y), &p)) PlaceIcon(p);
        }
    }
}
