// The passes that turn tile data into shapes: land areas, polygons and
// lines of the feature sections, roads (coarse road lines, or the road
// network at the finest level) and route numbers; and the drawing of
// in-tile geometry, which in the bird's-eye view pulls points behind the
// horizon back onto the image and widens roads toward the viewer.

#include <algorithm>
#include <cstdio>

#include "cycling/map/archive/map_link_shape.h"
#include "cycling/map/render/map_drawer.h"

namespace {

// Bird's-eye repairs walk from a point behind the horizon toward a good
// neighbour in this many steps.
constexpr int32_t kRepairSteps = 50;
// Least widths of far road segments worth drawing, 1/256 pixel.
constexpr int32_t kOuterMinimum = 384;
// A quarter of a pixel for the inner line; the 384 above is one and a half pixels for the casing,
// so far away the casing is given up long before the inner line.
constexpr int32_t kInnerMinimum = 64;
// Polygon classes from this one are left out when their ring lies wholly
// in the far part of a bird's-eye image.
constexpr uint32_t kFarTestClass = 85;
// Shape classes from this one (road surfaces, buildings) are dropped at
// level 0 from the network roads' scale.
constexpr uint32_t kSurfaceClass = 15;
// Link kinds drawn in the special road style.
bool specialKind(uint8_t kind) { return kind == 2 || kind == 4 || kind == 8; }
// Either of the top two bits in a link's start word leaves the link without casing and gives it
// inner style 0.
constexpr uint16_t kStartFlags = 0xC000;
// Changes only the style that is asked for. Whether the road is drawn at all still goes by its own
// class, and class 1 keeps its own style.
constexpr uint8_t kDrawAsClass2 = 0x04;  // link byte bit
constexpr uint8_t kLineNoCasing = 0x02;  // section 11 flags
constexpr uint8_t kLineAsClass2 = 0x01;

// The part of the view that falls into a tile, in in-tile units, widened by
// a margin for the outlines, lines and road widths drawn round a shape: a
// record whose points all lie beyond it on one side cannot reach the image.
struct InTileBox {
    // Signed and wider than the 16-bit in-tile points, because the margin can push the box below 0
    // or past the largest coordinate.
    int32_t x0, y0, x1, y1;
    // Compares bounding boxes only, so a record that merely bends round the view is kept, but one
    // that could show is not lost. Touching the box counts as a hit: with x0 = 100, a record
    // ending at x = 100 stays and one ending at 99 misses. An empty record misses, which also
    // guards the read of points[0].
    bool Misses(int32_t count, const MapTilePoint* points) const {
        if (count <= 0) return true;
        int32_t lx = points[0].x, hx = lx, ly = points[0].y, hy = ly;
        for (int32_t i = 1; i < count; ++i) {
            lx = std::min<int32_t>(lx, points[i].x);
            hx = std::max<int32_t>(hx, points[i].x);
            ly = std::min<int32_t>(ly, points[i].y);
            hy = std::max<int32_t>(hy, points[i].y);
        }
        return hx < x0 || lx > x1 || hy < y0 || ly > y1;
    }
};

// A sixteenth of the view's part, and at least 8 units: wider than any
// outline, line or road at every scale of the level.
InTileBox viewBox(const TileRange& tiles, int32_t index) {
    const MapTilePoint lo = tiles.Min(index), hi = tiles.Max(index);
    // The longer side sets the margin for both axes: a part 1600 by 400 units gets 100 on each
    // side, while one 100 by 60 would get 6 and is raised to 8.
    const int32_t margin = std::max<int32_t>(8, std::max(hi.x - lo.x, hi.y - lo.y) / 16);
    return InTileBox{lo.x - margin, lo.y - margin, hi.x + margin, hi.y + margin};
}

// The painter's width callback. The context must be the drawer's CMapTransform; x is ignored
// because the width depends on the row alone.
int32_t widthAt(int32_t /*x*/, int32_t y, int32_t width, void* context) {
    return mapPerspectiveWidth(*static_cast<const CMapTransform*>(context), y, width);
}

// True when both ends lie on the same side of the tile. Such an edge is not outlined, or a shape
// that goes on in the next tile would show a line along the seam. An edge from one side to
// another, such as (0, 50) to (30, 0), is not on the border.
bool onBorder(const MapTilePoint& a, const MapTilePoint& b) {
    return (a.x == 0 && b.x == 0) || (a.x == MAP_TILE_MAX_COORD && b.x == MAP_TILE_MAX_COORD) ||
           (a.y == 0 && b.y == 0) || (a.y == MAP_TILE_MAX_COORD && b.y == MAP_TILE_MAX_COORD);
}

// Point i of a repair walk from own toward good, in in-tile units.
int32_t walk(int32_t own, int32_t good, int32_t k) { return own + (good - own) * k / kRepairSteps; }

}  // namespace

int32_t mapPerspectiveWidth(const CMapTransform& transform, int32_t y, int32_t baseWidth) {
    // Keeps the division below defined when the transform has no horizon value.
    const int64_t horizon = transform.horizon ? transform.horizon : 1;
    // Worked in 64 bits and clamped on return, since rows far off the image can give huge
    // products. With base width 4 and horizon 307, the centre's row gives 1024 (4 pixels), 256
    // rows lower gives 2048 (8 pixels), and 256 rows higher gives 0.
    const int64_t w = (int64_t{y} - transform.screenCenter.y) * baseWidth * 307 / horizon + int64_t{baseWidth} * 256;
    return w < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

// ---- Geometry ----------------------------------------------------------------------------

int CMapDrawer::MapTilePoints(int32_t count, const MapTilePoint* points, UiPoint* screen) {
    // A point that fails does not stop the loop, so the points after it are still mapped. The
    // transform must already be pointed at the tile's cell.
    int all = 1;
    for (int32_t i = 0; i < count; ++i)
        if (!MapOnScreen(TileToMap(points[i].x, points[i].y), &screen[i])) all = 0;
    return all;
}

// Maps the whole ring first, then goes once round it from the first point that mapped and replaces
// the screen position of each one that did not. The flags keep the result of the first mapping, so
// a repaired point is not taken for a good neighbour.
int CMapDrawer::ProjectPolygon(int32_t count, const MapTilePoint* points, uint32_t* flags, UiPoint* screen) {
    int32_t firstGood = -1;
    for (int32_t i = 0; i < count; ++i) {
        flags[i] = MapOnScreen(TileToMap(points[i].x, points[i].y), &screen[i]) ? 1 : 0;
        if (flags[i] && firstGood < 0) firstGood = i;
    }
    if (firstGood < 0) return 0;
    // Starting just after a good point means that the previous point is either good or already
    // repaired when it is needed.
    for (int32_t n = 1; n < count; ++n) {
        const int32_t i = (firstGood + n) % count;
        if (flags[i]) continue;
        const int32_t prev = (i + count - 1) % count, next = (i + 1) % count;
        // Inside a run of hidden points there is no good neighbour to walk toward, so the point
        // collapses onto the one before. In a ring of five with points 2, 3 and 4 hidden, 2 walks
        // toward 1, 3 takes the place of 2, and 4 walks toward 0.
        if (!flags[prev] && !flags[next]) {
            screen[i] = screen[prev];
            continue;
        }
        const MapTilePoint& own = points[i];
        const MapTilePoint& good = flags[prev] ? points[prev] : points[next];
        // The first step that maps is the one nearest the hidden point. Step 50 is the good
        // neighbour itself, so the walk ends with a position.
        for (int32_t k = 1; k <= kRepairSteps; ++k) {
            UiPoint s;
            if (MapOnScreen(TileToMap(walk(own.x, good.x, k), walk(own.y, good.y, k)), &s)) {
                screen[i] = s;
                break;
            }
        }
    }
    return 1;
}

void CMapDrawer::DrawTilePolygon(int32_t count, const MapTilePoint* points, const MapFillStyle* fill,
                                 const MapLineStyle* outline, int useMask, const uint8_t* mask, int farTest) {
    // One entry more than the ring, for the closing point that the outline needs.
    if (count < 3 || !ReservePoints(static_cast<uint32_t>(count) + 1)) return;
    UiPoint* screen = m_screenPoints.Data();
    if (m_transform.perspective == MAP_VIEW_BIRDS_EYE) {
        if (!ProjectPolygon(count, points, m_pointFlags.Data(), screen)) return;
        // Drops a ring whose lowest point on the image is still above a row that moves down as the
        // scale grows: on an image 480 high the row is 96 at scale 5000 and 192 at 10000.
        if (farTest) {
            int32_t lowest = INT32_MIN;
            for (int32_t i = 0; i < count; ++i) lowest = std::max(lowest, screen[i].y);
            if (lowest < static_cast<int64_t>(m_painter->GetHeight()) * m_effectiveScale / 25000) return;
        }
    } else {
        MapTilePoints(count, points, screen);
    }
    m_painter->SetPolygonStyle(fill);
    m_painter->FillPolygon(count, screen);
    if (!outline) return;
    m_painter->SetLineStyle(outline);
    // Closes the ring, so that the last edge can also be drawn as two consecutive points starting
    // at screen + i.
    screen[count] = screen[0];
    for (int32_t i = 0; i < count; ++i) {
        const MapTilePoint& a = points[i];
        const MapTilePoint& b = points[(i + 1) % count];
        if (onBorder(a, b)) continue;
        // Edge i runs from point i to the next one; edge 10 is bit 2 of mask byte 1.
        if (useMask && mask && (mask[i >> 3] >> (i & 7) & 1)) continue;
        m_painter->DrawPolyline(2, screen + i);
    }
}

// Tries steps 1 to 49 and stops at the first that maps, so the segment loses as little as
// possible. Step 50 is left out, as it would shrink the segment to the other end. On a segment
// 1000 units long each step is 20 units.
bool CMapDrawer::RepairEnd(const MapTilePoint& from, const MapTilePoint& toward, UiPoint* screen) const {
    for (int32_t k = 1; k < kRepairSteps; ++k)
        if (MapOnScreen(TileToMap(walk(from.x, toward.x, k), walk(from.y, toward.y, k)), screen)) return true;
    return false;
}

void CMapDrawer::DrawTileSegments(int32_t count, const MapTilePoint* points, int road, int outer, int32_t limitY) {
    // The points may lie in m_tilePoints itself. The callers that use that buffer have already
    // reserved this count, so this call does not grow it under them.
    if (count < 2 || !ReservePoints(static_cast<uint32_t>(count))) return;
    UiPoint* screen = m_screenPoints.Data();
    uint32_t* flags = m_pointFlags.Data();
    if (m_transform.perspective != MAP_VIEW_BIRDS_EYE) {
        // Plan view: one polyline per record.
        MapTilePoints(count, points, screen);
        m_painter->DrawPolyline(count, screen);
        return;
    }
    for (int32_t i = 0; i < count; ++i) flags[i] = MapOnScreen(TileToMap(points[i].x, points[i].y), &screen[i]);
    for (int32_t i = 0; i + 1 < count; ++i) {
        // Works on copies, because a hidden point between two good ones needs two repairs: one
        // toward the point before it for this segment, and one toward the point after it for the
        // next.
        UiPoint segment[2] = {screen[i], screen[i + 1]};
        // With both ends hidden there is no good end to walk toward, so the segment is dropped.
        if (!flags[i] && !flags[i + 1]) continue;
        if (!flags[i] && !RepairEnd(points[i], points[i + 1], &segment[0])) continue;
        if (!flags[i + 1] && !RepairEnd(points[i + 1], points[i], &segment[1])) continue;
        if (road)
            DrawPerspectiveSegment(segment[0], segment[1], outer ? kOuterMinimum : kInnerMinimum, limitY);
        else
            m_painter->DrawPolyline(2, segment);
    }
}

void CMapDrawer::DrawTileLine(int32_t count, const MapTilePoint* points) { DrawTileSegments(count, points, 0, 0, 0); }

void CMapDrawer::DrawTileRoad(int32_t count, const MapTilePoint* points, int outer, int32_t limitY) {
    DrawTileSegments(count, points, 1, outer, limitY);
}

void CMapDrawer::DrawPerspectiveSegment(UiPoint a, UiPoint b, int32_t minimum, int32_t limitY) {
    // A segment is dropped only when both ends are above limitY and both are thinner than the
    // minimum, so a road that reaches nearer the viewer keeps its far part. With limitY 0 the test
    // can only drop segments whose ends both have negative rows. The line style must be set
    // before, as the painter works out the widths here.
    if (a.y < limitY && b.y < limitY && m_painter->ForPoint(a, widthAt, &m_transform) < minimum &&
        m_painter->ForPoint(b, widthAt, &m_transform) < minimum)
        return;
    const UiPoint segment[2] = {a, b};
    m_painter->DrawPatternedPolyline(2, segment, widthAt, &m_transform);
}

// ---- Feature pass -------------------------------------------------------------------------

// Dense tiles hold tens of thousands of records of which a detailed view
// shows a few hundred: those wholly outside the view's part of the tile
// are passed over before any of their points is mapped.
int32_t CMapDrawer::DrawFeatures() {
    if (!m_features) return 0;
    // The level goes in before PointAt sets the cell, since in-tile points are mapped through the
    // transform's key.
    m_transform.SetLevel(m_level);
    const bool areas = m_style->ShowsAreas();
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        if (m_features->LoadTile(cell, m_level) != 0) continue;
        PointAt(cell);
        const InTileBox view = viewBox(m_tiles, index);
        if (areas) {
            FeatureAreaRecord area;
            // A restart of 1 begins the tile's records anew and 0 goes on to the next one. Areas
            // come before the tile's shapes, so the shapes are painted over them.
            for (int restart = 1; m_features->NextAreaRecord(&area, restart); restart = 0) {
                if (view.Misses(area.pointCount, area.points)) continue;
                const MapFillStyle* fill = nullptr;
                // The bits from 5 up choose the area style: flags 0x60 give style 3.
                m_style->GetAreaStyle(area.flags >> 5, &fill);
                DrawTilePolygon(area.pointCount, area.points, fill, nullptr, 0, nullptr, 0);
            }
        }
        FeatureShapeRecord shape;
        for (int restart = 1; m_features->NextShapeRecord(&shape, restart); restart = 0) {
            if (view.Misses(shape.pointCount, shape.points)) continue;
            if (shape.flags & MAP_SHAPE_POLYGON) {
                if (!m_style->ShowsClass(shape.cls)) continue;
                // The limit is the one at which DrawRoads starts to draw the network in any case.
                // Change both together: if they part, the scales between them get their roads
                // twice, or none where the detailed section covers the view.
                if (shape.cls >= kSurfaceClass && m_level == 0 && m_effectiveScale >= MAP_NETWORK_ROADS_SCALE)
                    continue;
                const MapFillStyle* fill = nullptr;
                const MapLineStyle* outline = nullptr;
                m_style->GetShapeStyle(shape.cls, &fill, &outline);
                DrawTilePolygon(shape.pointCount, shape.points, fill, outline, shape.flags & MAP_SHAPE_EDGE_MASK ? 1 : 0,
                                shape.edgeMask, shape.cls >= kFarTestClass);
            } else {
                const MapLineStyle* line = nullptr;
                m_style->GetLineStyle(shape.cls, &line);
                m_painter->SetLineStyle(line);
                DrawTileLine(shape.pointCount, shape.points);
            }
        }
    }
    return 0;
}

// ---- Road pass -----------------------------------------------------------------------------

int32_t CMapDrawer::DrawRoads() {
    // Above level 0 the roads come from the line section. At level 0 and below scale 10000, a view
    // that the detailed section covers already has its roads from the feature pass; otherwise the
    // network is drawn.
    if (m_level > 0) return DrawLineRoads();
    if (m_detailedCovers == 1 && m_effectiveScale < MAP_NETWORK_ROADS_SCALE) return 0;
    return DrawNetworkRoads();
}

void CMapDrawer::SweepLines(bool outer) {
    // Coarser levels draw fewer of the groups, the most important last.
    const int32_t topGroup = std::max(0, 4 - static_cast<int32_t>(m_level));
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        if (m_lines->LoadTile(cell, m_level) != 0) continue;
        PointAt(cell);
        // Level 1 starts at group 3, level 2 at group 2, and level 4 or coarser draws group 0
        // alone. A tile without groups starts at -1 and draws nothing.
        for (int32_t group = std::min<int32_t>(topGroup, m_lines->GroupCount() - 1); group >= 0; --group) {
            const uint16_t records = m_lines->GroupRecordCount(static_cast<uint16_t>(group));
            for (uint16_t r = 0; r < records; ++r) {
                uint8_t flags = 0;
                if (!m_lines->GetRecordFlags(static_cast<uint16_t>(group), r, &flags)) continue;
                // The class is the upper four bits. Flags 0x31 mean class 3 drawn in the style of
                // class 2; 0x33 also has no casing and takes inner style 0; 0x11 stays class 1.
                const uint32_t cls = flags >> 4;
                const uint32_t drawn = (flags & kLineAsClass2) && cls != 1 ? 2 : cls;
                const MapLineStyle* line = nullptr;
                if (outer) {
                    if ((flags & kLineNoCasing) || !m_style->HasRoadOuter(cls)) continue;
                    m_style->GetRoadOuterStyle(drawn, &line);
                } else {
                    if (!m_style->IsRoadClassDrawn(cls)) continue;
                    m_style->GetRoadInnerStyle(flags & kLineNoCasing ? 0 : drawn, &line);
                }
                const uint16_t count = m_lines->GetRecordPointCount(static_cast<uint16_t>(group), r);
                if (!ReservePoints(count)) continue;
                const MapTilePoint* points = m_lines->GetRecordPoints(static_cast<uint16_t>(group), r);
                if (!points) continue;
                // The buffer was reserved for this count above, so DrawTileRoad does not grow it
                // and the copy stays in place while it is drawn.
                MapTilePoint* copy = m_tilePoints.Data();
                std::copy(points, points + count, copy);
                m_painter->SetLineStyle(line);
                DrawTileRoad(count, copy, outer ? 1 : 0, 0);
            }
        }
    }
}

int32_t CMapDrawer::DrawLineRoads() {
    if (!m_lines) return 0;
    m_transform.SetLevel(m_level);
    // All casings of all tiles go down before the first inner line. Drawn tile by tile, the casing
    // of one road would cut across the inner line of another where they meet. The price is that
    // each tile is loaded twice.
    SweepLines(true);
    SweepLines(false);
    return 0;
}

// Builds start junction, inner shape points and end junction in m_tilePoints, so 3 shape points
// return 5. Both road tables must hold the link's cell. The result lasts until the next use of
// that buffer.
int32_t CMapDrawer::LinkShape(uint16_t link, uint16_t startJunction, uint16_t endJunction) {
    MapTilePoint first, last;
    if (mapJunctionPoint(*m_links, startJunction, &first) < 0 || mapJunctionPoint(*m_links, endJunction, &last) < 0)
        return 0;
    uint16_t n = 0;
    const MapPoint* shape = mapLinkShape(*m_links, link, first, &n);
    if (!shape || !ReservePoints(n + 2u)) return 0;
    MapTilePoint* out = m_tilePoints.Data();
    out[0] = first;
    for (uint16_t i = 0; i < n; ++i) {
        // Steps that wander out of the 16-bit range are damage.
        if (shape[i].x < 0 || shape[i].y < 0 || shape[i].x > UINT16_MAX || shape[i].y > UINT16_MAX) return 0;
        // The cast relies on the range check above: a step to 65540 would otherwise wrap to 4 and
        // draw a line across the tile.
        out[i + 1] = MapTilePoint{static_cast<uint16_t>(shape[i].x), static_cast<uint16_t>(shape[i].y)};
    }
    out[n + 1] = last;
    return n + 2;
}

// Links wholly outside the view's part of their tile are passed over, as
// the feature pass passes over records.
void CMapDrawer::SweepNetwork(bool outer, int32_t limitY) {
    for (int32_t index = 0; index < m_tiles.Count(); ++index) {
        if (!m_tiles.Touches(index)) continue;
        const MapCell cell = m_tiles.CellAt(index);
        // One load at the highest level serves all the levels in the loop below, which ends with
        // level 0 so that its roads lie on top within the tile.
        if (m_junctions->LoadCell(cell, MAP_ROAD_LEVELS - 1) != 0 || m_links->LoadCell(cell, MAP_ROAD_LEVELS - 1) != 0)
            continue;
        PointAt(cell);
        const InTileBox view = viewBox(m_tiles, index);
        for (int32_t level = MAP_ROAD_LEVELS - 1; level >= 0; --level) {
            const CLinkLevelReader& part = m_links->Level(level);
            // Only the links of the highest level are thinned out in the distance; the others get
            // limit 0.
            const int32_t limit = level == MAP_ROAD_LEVELS - 1 ? limitY : 0;
            const uint16_t first = m_links->FirstLink(level), count = m_links->LinkCount(level);
            // The counter is 32 bits wide so that a range ending at link 65535 still ends the
            // loop.
            for (uint32_t link = first; link < uint32_t{first} + count; ++link) {
                const uint16_t number = static_cast<uint16_t>(link);
                uint8_t cls = 0;
                if (part.GetLinkClass(number, &cls) < 0) continue;
                const uint16_t startWord = m_junctions->GetLinkStartWord(number);
                const int32_t start = m_junctions->GetLinkStart(number), end = m_junctions->GetLinkEnd(number);
                if (start < 0 || end < 0) continue;
                const bool flagged = (startWord & kStartFlags) != 0;
                const uint8_t kind = part.GetKindByte(number) & 0x0F;
                const uint32_t drawn = (m_junctions->GetLinkByte(number) & kDrawAsClass2) && cls != 1 ? 2 : cls;
                const MapLineStyle* line = nullptr;
                if (outer) {
                    // Special kinds use the same style in both sweeps, and the second puts them
                    // back over the casings of other roads. A flagged link has no casing, and in
                    // the inner sweep its flag goes before its kind.
                    if (flagged || !m_style->HasRoadOuter(cls)) continue;
                    if (specialKind(kind))
                        m_style->GetSpecialRoadStyle(drawn, &line);
                    else
                        m_style->GetRoadOuterStyle(drawn, &line);
                } else {
                    if (!m_style->IsRoadClassDrawn(cls)) continue;
                    if (flagged)
                        m_style->GetRoadInnerStyle(0, &line);
                    else if (specialKind(kind))
                        m_style->GetSpecialRoadStyle(drawn, &line);
                    else
                        m_style->GetRoadInnerStyle(drawn, &line);
                }
                const int32_t n = LinkShape(number, static_cast<uint16_t>(start), static_cast<uint16_t>(end));
                // The shape is built only after the style tests, which are cheaper. The test for 2
                // also catches the 0 of a link that could not be built.
                if (n < 2 || view.Misses(n, m_tilePoints.Data())) continue;
                m_painter->SetLineStyle(line);
                DrawTileRoad(n, m_tilePoints.Data(), outer ? 1 : 0, limit);
            }
        }
    }
}

int32_t CMapDrawer::DrawNetworkRoads() {
    if (!m_junctions || !m_links) return 0;
    m_transform.SetLevel(0);
    const int64_t height = m_painter->GetHeight();
    // The row above which thin far roads are dropped, at most a third of the image: at height 480
    // it is 120 for scale 10000 and 160 from about 13334 on.
    const int32_t limitY = static_cast<int32_t>(std::min<int64_t>(height * m_effectiveScale / 40000, height / 3));
    SweepNetwork(true, limitY);
    SweepNetwork(false, limitY);
    return 0;
}

// ---- Route numbers --------------------------------------------------------------------------

int32_t CMapDrawer::SkyTop() const { return m_style->GetSkyHeight(); }

int32_t CMapDrawer::DrawRoadShields() {
    if (m_level != 0 || !m_junctions || !m_links || !ReservePoints(3) || !m_style->IsDetailedScale()) return 0;
    m_transform.SetLevel(0);
    // Each network level is finished over all tiles before the next begins, so the numbers of
    // level 0 take their room first and later levels fill what is left.
    for (int32_t networkLevel = 0; networkLevel <= 3; ++networkLevel)
        for (int32_t index = 0; index < m_tiles.Count(); ++index)
            if (m_tiles.Touches(index)) DrawTileShields(m_tiles.CellAt(index), networkLevel);
    return 0;
}

void CMapDrawer::DrawTileShields(MapCell cell, int32_t networkLevel) {
    PointAt(cell);
    int32_t top = 0;
    if (m_transform.perspective == MAP_VIEW_BIRDS_EYE) {
        top = SkyTop() + 16;
        const MapTilePoint corners[4] = {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}};
        bool allAbove = true;
        for (const MapTilePoint& c : corners) {
            UiPoint s;
            // A corner that does not map counts as not above, so the tile is skipped only when all
            // four map at or above the limit row. Tiles that are kept still have each number
            // tested below.
            if (!MapOnScreen(TileToMap(c.x, c.y), &s) || s.y > top) allAbove = false;
        }
        if (allAbove) return;
    }
    if (m_junctions->LoadCell(cell, networkLevel) != 0 || m_links->LoadCell(cell, networkLevel) != 0) return;
    const CLinkLevelReader& part = m_links->Level(networkLevel);
    const int32_t width = m_painter->GetWidth(), height = m_painter->GetHeight();
    const uint16_t first = m_links->FirstLink(networkLevel), count = m_links->LinkCount(networkLevel);
    for (uint32_t link = first; link < uint32_t{first} + count; ++link) {
        const uint16_t number = static_cast<uint16_t>(link);
        uint16_t route = 0;
        uint8_t routeClass = 0;
        if (part.GetRouteNumber(number, &route, &routeClass) < 0) continue;
        const int32_t start = m_junctions->GetLinkStart(number), end = m_junctions->GetLinkEnd(number);
        MapTilePoint a, b;
        if (start < 0 || end < 0 || mapJunctionPoint(*m_links, static_cast<uint16_t>(start), &a) < 0 ||
            mapJunctionPoint(*m_links, static_cast<uint16_t>(end), &b) < 0)
            continue;
        uint16_t n = 0;
        // A link without shape points leaves n at 0 and takes the middle of its two junctions.
        // Otherwise the middle shape point is used: index 2 for 4 or 5 points.
        const MapPoint* shape = part.GetShapeCount(number) ? mapLinkShape(*m_links, number, a, &n) : nullptr;
        MapPoint at;
        if (n > 0 && shape)
            at = TileToMap(shape[n / 2].x, shape[n / 2].y);
        else
            at = TileToMap((a.x + b.x) / 2, (a.y + b.y) / 2);
        UiPoint p;
        if (!MapOnScreen(at, &p)) continue;
        if (p.x - 16 < 0 || p.x + 16 > width || p.y - 16 < top || p.y + 16 > height) continue;
        // Rough tests with fixed sizes round the point, made before any text is measured.
        // DrawShield tests again with the real box.
        if (HitsLabelBox(p.x - 16, p.y - 16, 32, 32)) continue;
        if (HitsShieldBox(p.x - 46, p.y - 34, 92, 68)) continue;
        DrawShield(p, route, routeClass);
    }
}

int32_t CMapDrawer::DrawShield(UiPoint point, uint16_t number, uint32_t styleIndex) {
    char digits[8];
    // A 16-bit number has at most five digits, so both buffers have room. The wide text gets no
    // terminator; its length is passed along instead.
    const int length = std::snprintf(digits, sizeof digits, "%d", number);
    char16_t text[8];
    for (int i = 0; i < length; ++i) text[i] = static_cast<char16_t>(digits[i]);
    const MapLabelBoxStyle* frame = nullptr;
    const MapTextStyle* textStyle = nullptr;
    m_style->GetLabelStyle(styleIndex, &frame, &textStyle);
    m_painter->SetTextStyle(textStyle);
    if (frame) {
        m_painter->SetLabelBoxStyle(frame);
        MapBox box;
        m_painter->GetLabelBox(point, text, length, &box);
        const ScreenBox label{box.x, box.y, box.width, box.height};
        // The stored boxes carry this margin of 30 as well, so two framed numbers end up more than
        // 60 pixels apart in x or in y.
        const ScreenBox wide{box.x - 30, box.y - 30, box.width + 60, box.height + 60};
        if (HitsLabelBox(label.x, label.y, label.width, label.height) ||
            HitsShieldBox(wide.x, wide.y, wide.width, wide.height))
            return 0;
        // Both boxes must be recorded before anything is drawn. If the second cannot be, lowering
        // the count takes back exactly the label box added here, as it is the last in the list.
        if (!AddLabelBox(label)) return 0;
        if (!AddShieldBox(wide)) {
            --m_labelBoxCount;  // nothing is left behind for a number not drawn
            return 0;
        }
        m_painter->DrawLabel(point, text, length);
        return length;
    }
    UiPoint start, corners[4];
    m_painter->MeasureText(point, text, length, 0, &start, corners);
    const MapBox box = mapQuadBox(corners);
    // A number without a frame must start at least 16 rows below the sky's height. It records a
    // label box only, so it adds no wide margin against later numbers.
    if (box.y <= SkyTop() + 15 || HitsLabelBox(box.x, box.y, box.width, box.height)) return 0;
    if (!AddLabelBox(ScreenBox{box.x, box.y, box.width, box.height})) return 0;
    m_painter->DrawText(start, text, length, 0);
    return length;
}
