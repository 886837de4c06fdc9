/*
 * Turns a map description into the binary sections of a map archive: the road network, road lines,
 * features and administrative areas. The builders check positions, cut geometry into the grid
 * cells of a level, convert it to in-tile points and lay out one byte block per tile. The blocks
 * go into one of two containers: mapBuildTileLevelFile, addressed by tile id, or
 * mapBuildTiledSection, addressed by level, row and column. Roads depend on a fixed order: pieces
 * first, then tiles and numbers, then the blocks that refer to those numbers. A failing step
 * returns false with a reason, and the archive writer is touched only once every section has been
 * built.
 */
#include "tools/map_section_writers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "common/platform/geo.h"

namespace {

using Bytes = CMapSectionBytes;

// Returns false so that callers can report and leave in one statement. The error pointer may be
// null; the reason is then dropped.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string linkName(size_t i) { return "link " + std::to_string(i); }

// Writes exactly width bytes, low byte first: 0x1234 in three bytes becomes 34 12 00. Higher bytes
// that do not fit are dropped silently, so the caller must pick a width that holds the value.
void putUint(Bytes& b, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) b.PutU8(static_cast<uint8_t>(v >> (8 * i)));
}

// Rounds the size up to the next even number: 5 becomes 6, 6 stays 6. Evenness counts from the
// start of the block; the containers place blocks on multiples of 8, so 16-bit values stay aligned
// in the finished section too.
void padEven(Bytes& b) { b.PadTo((b.Size() + 1) & ~static_cast<size_t>(1)); }
void pad8(Bytes& b) { b.PadTo((b.Size() + 7) & ~static_cast<size_t>(7)); }

// Bytes needed for a value.
int widthFor(uint64_t v) { return v < 0x100 ? 1 : v < 0x10000 ? 2 : v < 0x1000000 ? 3 : 4; }

// Packs two 12-bit coordinates into three bytes: the low bytes of x and y, then their top four
// bits with x in the lower half. The point (3999, 256), or (0xF9F, 0x100), becomes 9F 00 1F. Bits
// above the twelfth are lost.
void putPoint(Bytes& b, MapTilePoint p) {
    b.PutU8(static_cast<uint8_t>(p.x));
    b.PutU8(static_cast<uint8_t>(p.y));
    b.PutU8(static_cast<uint8_t>(((p.x >> 8) & 0x0F) | ((p.y >> 8) & 0x0F) << 4));
}

// Writes bare UTF-16 units with neither length nor terminator. The tile layouts store the length
// elsewhere, so a text written without its length could not be read back.
void putText(Bytes& b, const std::u16string& text) {
    for (char16_t c : text) b.PutU16(static_cast<uint16_t>(c));
}

bool samePoint(MapPoint a, MapPoint b) { return a.x == b.x && a.y == b.y; }
bool sameTilePoint(MapTilePoint a, MapTilePoint b) { return a.x == b.x && a.y == b.y; }

// ---- The grid ---------------------------------------------------------------------

int64_t stepAt(int level) {
    // Five to the power of the level: 1, 5, 25, 125. This is how many map units one in-tile unit
    // stands for, so the in-tile range is the same at every level while the tile's side grows
    // fivefold.
    int64_t s = 1;
    for (int i = 0; i < level; ++i) s *= 5;
    return s;
}

// The side of a cell in map units. With 4000 units at level 0, level 1 has 20000 and level 2 has
// 100000. The 64-bit result keeps products with cell numbers from overflowing.
int64_t cellSizeAt(int level) { return MAP_TILE_CELL_UNITS * stepAt(level); }

// Rounds down, so a position exactly on a border belongs to the cell to the east or north: x =
// 8000 with size 4000 gives cell 2, not 1. The cast to 16 bits does not check its range, so
// positions must have passed checkPoint.
MapCell cellAt(double x, double y, int64_t size) {
    return MapCell{static_cast<int16_t>(std::floor(x / size)), static_cast<int16_t>(std::floor(y / size))};
}

// Must run before a position reaches cellAt or cutRing, which narrow cell numbers to 16 bits and
// count on non-negative values. With 4000 units per cell the largest accepted coordinate is 32767
// * 4000 + 3999 = 131071999. Coarser levels have smaller cell numbers and need no check of their
// own.
bool checkPoint(MapPoint p, std::string* error, const std::string& what) {
    // Cell numbers are 16-bit at level 0, the finest grid.
    if (p.x < 0 || p.y < 0 || p.x / static_cast<int64_t>(MAP_TILE_CELL_UNITS) > INT16_MAX ||
        p.y / static_cast<int64_t>(MAP_TILE_CELL_UNITS) > INT16_MAX)
        return fail(error, what + ": position outside the map grid (x and y must be 0 or more)");
    return true;
}

// In-tile coordinates of a map position, rounded and held inside the tile.
MapTilePoint toTile(double x, double y, MapCell cell, int level) {
    // The offset from the cell's corner is divided by the level's step. At level 1, x = 20013 in
    // cell 1 gives (20013 - 20000) / 5 = 2.6, stored as 3. A cut point on the far border would
    // land one cell width away, so it is held at MAP_TILE_MAX_COORD, while the next cell sees the
    // same point as 0.
    const double step = static_cast<double>(stepAt(level)), size = static_cast<double>(cellSizeAt(level));
    auto axis = [&](double v, int16_t c) {
        const double u = std::llround((v - c * size) / step);
        return static_cast<uint16_t>(std::clamp(u, 0.0, static_cast<double>(MAP_TILE_MAX_COORD)));
    };
    return MapTilePoint{axis(x, cell.x), axis(y, cell.y)};
}

// A run of a polyline inside one cell.
struct Piece {
    // Consecutive pieces share their cut point: it ends one piece and starts the next. A piece can
    // hold a single point when the stretch inside the cell rounds away.
    MapCell cell;
    std::vector<MapPoint> points;
};

// Cuts a polyline at the cell borders of a grid. With adjacentOnly a run
// through a cell corner (a diagonal step) is refused: links can only go on
// east, west, north or south.
bool splitPolyline(const std::vector<MapPoint>& points, int64_t size, bool adjacentOnly, std::vector<Piece>* out) {
    // Each segment is split at the parameters t between 0 and 1 where it meets a border. Going
    // from x = 3000 to 9000 with size 4000, it crosses at 4000 and 8000, so t is 1/6 and 5/6 and
    // the stretches fall in cells 0, 1 and 2. Stretches in the same cell as the last piece extend
    // it, so a piece can span many segments.
    out->clear();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const MapPoint a = points[i], b = points[i + 1];
        // A zero-length segment has to be skipped: if it lay on a border, its midpoint would
        // choose the east or north cell and could open a piece that the line never enters.
        if (samePoint(a, b)) continue;
        std::vector<double> ts{0.0, 1.0};
        auto crossings = [&](double from, double to) {
            if (from == to) return;
            const double lo = std::min(from, to), hi = std::max(from, to);
            // Finds borders strictly between the two ends. A segment that starts or ends on a
            // border gets no crossing there: from 4000 the first candidate is 8000.
            for (int64_t k = static_cast<int64_t>(std::floor(lo / size)) + 1; static_cast<double>(k * size) < hi; ++k)
                ts.push_back((k * size - from) / (to - from));
        };
        crossings(a.x, b.x);
        crossings(a.y, b.y);
        std::sort(ts.begin(), ts.end());
        auto at = [&](double t) {
            if (t <= 0) return a;
            if (t >= 1) return b;
            return MapPoint{static_cast<int32_t>(std::llround(a.x + (b.x - a.x) * t)),
                            static_cast<int32_t>(std::llround(a.y + (b.y - a.y) * t))};
        };
        for (size_t j = 0; j + 1 < ts.size(); ++j) {
            const double t0 = ts[j], t1 = ts[j + 1];
            // Through a cell corner the x and y crossings have the same t, apart from rounding
            // error. Skipping the empty stretch between them leaves a diagonal step from one cell
            // to the next, which the adjacency test below recognises by a distance of 2 instead of
            // 1.
            if (t1 - t0 <= 1e-12) continue;
            // The cell is taken at the middle of the stretch because its ends lie on borders,
            // where cellAt would pick the east or north cell whichever way the line runs.
            const double tm = (t0 + t1) / 2;
            const MapCell cell = cellAt(a.x + (b.x - a.x) * tm, a.y + (b.y - a.y) * tm, size);
            if (out->empty() || !(out->back().cell == cell)) {
                if (!out->empty() && adjacentOnly &&
                    std::abs(out->back().cell.x - cell.x) + std::abs(out->back().cell.y - cell.y) != 1)
                    return false;
                out->push_back(Piece{cell, {at(t0)}});
            }
            const MapPoint end = at(t1);
            if (!samePoint(out->back().points.back(), end)) out->back().points.push_back(end);
        }
    }
    // Reached with pieces still empty only when all points coincide. One piece with two equal
    // points is made, so a link between junctions at the same position still gets a record and
    // both its ends. Empty input gives no piece.
    if (out->empty() && !points.empty())
        out->push_back(Piece{cellAt(points[0].x, points[0].y, size), {points.front(), points.back()}});
    return true;
}

// A polygon vertex and the edge leaving it: the source edge, or -1 for an
// edge that clipping laid along a cell border.
struct LPoint {
    double x, y;
    int label;
};

// Clips a ring against the four borders in turn, each pass feeding the next (Sutherland-Hodgman).
// The ring is closed implicitly: the first vertex's predecessor is the last one. The result is a
// single ring, so where a concave polygon falls apart in the cell, its parts stay joined by edges
// along the border.
std::vector<LPoint> clipRing(std::vector<LPoint> ring, double x0, double y0, double x1, double y1) {
    auto clip = [&ring](auto inside, auto cross) {
        std::vector<LPoint> out;
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const LPoint& e = ring[i];
            const LPoint& s = ring[(i + n - 1) % n];
            if (inside(e)) {
                // Entering the cell, the cut point lies on the edge from s to e, and the rest of
                // that edge leaves it, so it takes over the label of s.
                if (!inside(s)) out.push_back(LPoint{cross(s, e).x, cross(s, e).y, s.label});
                out.push_back(e);
            } else if (inside(s)) {
                const LPoint c = cross(s, e);
                // Leaving the cell, the next edge runs along the border to the point of re-entry.
                // It has no source edge, hence -1; without this a hidden source edge would pass
                // its state on to a border edge.
                out.push_back(LPoint{c.x, c.y, -1});
            }
        }
        ring.swap(out);
    };
    // These are called only when s and e lie on different sides of the border, so their
    // coordinates differ and the division is never by zero. The label 0 is a filler that the clip
    // step replaces.
    auto atX = [](double x) {
        return [x](const LPoint& s, const LPoint& e) {
            return LPoint{x, s.y + (e.y - s.y) * (x - s.x) / (e.x - s.x), 0};
        };
    };
    auto atY = [](double y) {
        return [y](const LPoint& s, const LPoint& e) {
            return LPoint{s.x + (e.x - s.x) * (y - s.y) / (e.y - s.y), y, 0};
        };
    };
    clip([x0](const LPoint& p) { return p.x >= x0; }, atX(x0));
    clip([x1](const LPoint& p) { return p.x <= x1; }, atX(x1));
    clip([y0](const LPoint& p) { return p.y >= y0; }, atY(y0));
    clip([y1](const LPoint& p) { return p.y <= y1; }, atY(y1));
    return ring;
}

// Shoelace sum, made positive so the winding does not matter. A 4000 by 4000 square gives 16000000
// and a ring flattened onto a line gives 0, which is how cutRing drops cells that a polygon merely
// touches.
double ringArea(const std::vector<LPoint>& ring) {
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const LPoint& p = ring[i];
        const LPoint& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::abs(a) / 2;
}

// A polygon cut to one cell in in-tile points, with the source edge of
// each edge (-1 along the border).
struct TileRing {
    std::vector<MapTilePoint> points;
    std::vector<int> labels;
    // Set when the polygon fills the cell. The administrative areas then store a marker in place
    // of a polygon.
    bool wholeCell = false;
};

// The ring cut into every cell of the level it touches.
std::map<std::pair<int, int>, std::vector<TileRing>> cutRing(const std::vector<MapPoint>& ring, int level) {
    // Clips the entire ring once per cell of its bounding box, so the cost is the vertices times
    // those cells. The keys are (x, y), the reverse of the (y, x) order used in the tile tables;
    // callers must swap them.
    std::map<std::pair<int, int>, std::vector<TileRing>> cells;
    if (ring.size() < 3) return cells;
    const int64_t size = cellSizeAt(level);
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    std::vector<LPoint> source;
    for (size_t i = 0; i < ring.size(); ++i) {
        minX = std::min<int64_t>(minX, ring[i].x);
        maxX = std::max<int64_t>(maxX, ring[i].x);
        minY = std::min<int64_t>(minY, ring[i].y);
        maxY = std::max<int64_t>(maxY, ring[i].y);
        source.push_back(LPoint{static_cast<double>(ring[i].x), static_cast<double>(ring[i].y), static_cast<int>(i)});
    }
    // Integer division rounds down here because checkPoint has refused negative positions. A ring
    // that ends exactly at 8000 also visits cell 2, where the clipped area is 0 and the cell is
    // skipped.
    for (int64_t cy = minY / size; cy <= maxY / size; ++cy) {
        for (int64_t cx = minX / size; cx <= maxX / size; ++cx) {
            const double x0 = static_cast<double>(cx * size), y0 = static_cast<double>(cy * size);
            std::vector<LPoint> clipped = clipRing(source, x0, y0, x0 + size, y0 + size);
            if (clipped.size() < 3 || ringArea(clipped) <= 0) continue;
            const MapCell cell{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
            TileRing t;
            // The tolerance of one part in 10^9 absorbs the rounding of the clipped corners; an
            // exact comparison could miss a cell that is really full.
            t.wholeCell = ringArea(clipped) >= static_cast<double>(size) * size * (1 - 1e-9);
            for (const LPoint& p : clipped) {
                const MapTilePoint tp = toTile(p.x, p.y, cell, level);
                // Several vertices can round to one in-tile point, mostly at coarse levels. The
                // edges between them vanish, so the merged point must carry the label of the last
                // one, whose edge is the one that goes on.
                if (!t.points.empty() && sameTilePoint(t.points.back(), tp)) {
                    t.labels.back() = p.label;
                    continue;
                }
                t.points.push_back(tp);
                t.labels.push_back(p.label);
            }
            // The ring closes by itself, so a last point equal to the first would add an edge of
            // no length. The label dropped with it belongs to exactly that edge.
            while (t.points.size() > 1 && sameTilePoint(t.points.back(), t.points.front())) {
                t.points.pop_back();
                t.labels.pop_back();
            }
            // A part that rounds to fewer than three points has no area left at this level and
            // leaves no record.
            if (t.points.size() >= 3) cells[{cx, cy}].push_back(std::move(t));
        }
    }
    return cells;
}

// A polyline cut into the cells of its level, in in-tile points.
bool cutLine(const std::vector<MapPoint>& line, int level, std::vector<std::pair<MapCell, std::vector<MapTilePoint>>>* out) {
    // Without adjacentOnly splitPolyline cannot fail, so its result is not looked at. Points that
    // round together are merged and a run left with one point is dropped; a short line at a coarse
    // level may therefore produce nothing.
    std::vector<Piece> pieces;
    splitPolyline(line, cellSizeAt(level), false, &pieces);
    out->clear();
    for (const Piece& p : pieces) {
        std::vector<MapTilePoint> points;
        for (MapPoint m : p.points) {
            const MapTilePoint t = toTile(m.x, m.y, p.cell, level);
            if (points.empty() || !sameTilePoint(points.back(), t)) points.push_back(t);
        }
        if (points.size() >= 2) out->push_back({p.cell, std::move(points)});
    }
    return true;
}

// Points of an area or shape record: the first packed and byte deltas
// after it when every step fits, else all packed.
std::vector<uint8_t> encodePoints(const std::vector<MapTilePoint>& points, uint8_t* flags) {
    // Byte steps cost two bytes per further point against three: ten points take 3 + 18 = 21 bytes
    // instead of 30. A single step outside -128 to 127 makes the whole record packed. Bits are
    // added to flags here, so the caller must write the flags and the count after this call, not
    // before.
    bool deltas = points.size() >= 2;
    for (size_t i = 1; i < points.size() && deltas; ++i) {
        const int dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        deltas = dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127;
    }
    Bytes b;
    if (deltas) {
        putPoint(b, points[0]);
        for (size_t i = 1; i < points.size(); ++i) {
            b.PutU8(static_cast<uint8_t>(points[i].x - points[i - 1].x));
            b.PutU8(static_cast<uint8_t>(points[i].y - points[i - 1].y));
        }
        *flags |= MAP_RECORD_DELTAS;
    } else {
        for (MapTilePoint p : points) putPoint(b, p);
    }
    if (points.size() > 255) *flags |= MAP_RECORD_WIDE_COUNT;
    return b.Bytes();
}

// Takes the flags as encodePoints left them, since the wide-count bit set there decides between
// one and two bytes.
void putCount(Bytes& b, uint8_t flags, size_t count) { putUint(b, count, flags & MAP_RECORD_WIDE_COUNT ? 2 : 1); }

using CellKey = std::tuple<int, int, int>;  // level, y, x: row order

MapCell cellOfKey(const CellKey& k) {
    return MapCell{static_cast<int16_t>(std::get<2>(k)), static_cast<int16_t>(std::get<1>(k))};
}

// ---- The road network ----------------------------------------------------------------

struct RoadPiece {
    // The link's index in the description. A link that crosses two tile borders has three pieces,
    // and each is written as a separate link of its tile with the attributes of the whole.
    int link;
    uint8_t level;
    MapCell cell;
    std::vector<MapPoint> points;  // from its start node to its end node
    // Nodes and pieces refer to each other by index, because both vectors still grow while the
    // references are made and pointers would not survive that.
    int startNode = -1;
    int endNode = -1;
    double metres = 0;
    // Rounded length held at MAP_LINK_NUMBER, which leaves the bits above it free for the
    // direction flags stored in the same word.
    uint16_t lengthValue = 0;
    int32_t tile = -1;
    // The piece's number within its tile, counted on through the road levels. MakeTiles sets it,
    // so it means nothing before then.
    uint16_t number = 0;
};

// A junction record of one tile, in one of two forms. A described junction lists the link ends
// that meet there, and group is their count. A border junction is half of a pair at a tile
// crossing: it has one piece, names the piece that continues in the next tile and stays in group
// 0.
struct RoadNode {
    MapCell cell;
    MapPoint at;
    int junction = -1;  // description junction; -1 for a border junction
    // Starts one past the last level so that taking the minimum over the links gives the lowest
    // level that meets here. It is not a valid index until a link has lowered it.
    uint8_t level = MAP_ROAD_LEVELS;
    std::vector<std::pair<int, bool>> ends;  // pieces meeting here; true: the piece starts here
    int piece = -1;      // border junction: its piece, the one that goes on and where
    int neighbour = -1;
    uint16_t direction = 0;
    int group = 0;
    int32_t tile = -1;
    uint16_t number = 0;
};

// Indexes into the builder's pieces and nodes. Their order here is the order of the records in the
// blocks and of the numbers given to them, so it must not change after MakeTiles.
struct RoadTileLevel {
    std::vector<int> pieces;
    std::vector<int> nodes;
};

struct RoadTile {
    MapCell cell;
    RoadTileLevel levels[MAP_ROAD_LEVELS];
};

// Only meaningful for cells that share a side, which splitPolyline ensures for links. North is the
// remaining case and is not tested for.
uint16_t borderDirection(MapCell from, MapCell to) {
    if (to.x > from.x) return MAP_BORDER_EAST;
    if (to.x < from.x) return MAP_BORDER_WEST;
    return to.y < from.y ? MAP_BORDER_SOUTH : MAP_BORDER_NORTH;
}

double metresBetween(const MapDescription& d, MapPoint a, MapPoint b) {
    // Map positions are offsets from the origin in units of 1e-5 degree, so the origin is added
    // before scaling to degrees. The distance is the hypotenuse of the east and north offsets
    // between the points.
    const double lonA = (d.originLon + static_cast<double>(a.x)) * 1e-5, latA = (d.originLat + static_cast<double>(a.y)) * 1e-5;
    const double lonB = (d.originLon + static_cast<double>(b.x)) * 1e-5, latB = (d.originLat + static_cast<double>(b.y)) * 1e-5;
    double east, north;
    geoTmOffset(lonB, latB, lonA, latA, &east, &north);
    return std::hypot(east, north);
}

// Builds the road sections in one pass through Build and is meant for a single run: the vectors
// are filled by appending and are not cleared. It keeps a reference to the description, which must
// outlive it.
class CRoadBuilder {
public:
    CRoadBuilder(const MapDescription& desc, std::string* error) : d(desc), m_error(error) {}

    bool Build(std::vector<uint8_t> (&sections)[2 * MAP_ROAD_LEVELS + 1], MapBuiltRoads* built);

private:
    bool MakePieces();
    bool MakeTiles();
    std::vector<uint8_t> JunctionBlock(const RoadTileLevel& tl) const;
    bool LinkBlock(const RoadTileLevel& tl, std::vector<uint8_t>* out, uint16_t* shapeTotal, uint16_t* maxPoints) const;
    std::vector<uint8_t> TileIndex() const;
    uint8_t Nibble(const RoadNode& node, int from, int to) const;
    std::vector<std::pair<int, bool>> SortedEnds(const RoadNode& node) const;
    bool Fail(const std::string& why) const { return fail(m_error, why); }

    const MapDescription& d;
    std::string* m_error;
    std::vector<RoadPiece> m_pieces;
    std::vector<RoadNode> m_nodes;
    // The node of each described junction, or -1 while no link has used it.
    std::vector<int> m_junctionNode;
    // The pieces of each link in order from its start to its end junction, so the first and last
    // are the ones that touch described junctions.
    std::vector<std::vector<int>> m_linkPieces;
    std::vector<RoadTile> m_tiles;
    std::map<std::pair<int, int>, int32_t> m_tileOf;  // (y, x) -> tile id
};

bool CRoadBuilder::MakePieces() {
    m_junctionNode.assign(d.junctions.size(), -1);
    m_linkPieces.assign(d.links.size(), {});
    for (size_t j = 0; j < d.junctions.size(); ++j)
        if (!checkPoint(d.junctions[j].at, m_error, "junction " + std::to_string(j))) return false;
    // Creates a junction's node on first use, so a junction without links never becomes a record.
    // Only an index is handed out because adding border nodes may move the vector.
    auto nodeOf = [this](int j) {
        if (m_junctionNode[j] < 0) {
            RoadNode n;
            n.at = d.junctions[j].at;
            n.cell = cellAt(n.at.x, n.at.y, MAP_TILE_CELL_UNITS);
            n.junction = j;
            m_junctionNode[j] = static_cast<int>(m_nodes.size());
            m_nodes.push_back(n);
        }
        return m_junctionNode[j];
    };
    for (size_t li = 0; li < d.links.size(); ++li) {
        const MapDescLink& link = d.links[li];
        const int junctions = static_cast<int>(d.junctions.size());
        if (link.from < 0 || link.from >= junctions || link.to < 0 || link.to >= junctions)
            return Fail(linkName(li) + ": no such junction");
        // These limits keep packed fields apart: directions and start flags share 16-bit words
        // with numbers up to MAP_LINK_NUMBER, and a class has four bits. Negative lengths and
        // routes pass on purpose: they mean that the length is measured and that there is no route
        // number.
        if (link.level >= MAP_ROAD_LEVELS || link.cls > 15 || (link.directions & ~MAP_LINK_DIRECTIONS) ||
            (link.startFlags & ~MAP_LINK_DIRECTIONS) || link.length > MAP_LINK_NUMBER || link.route > 0xFFFF)
            return Fail(linkName(li) + ": level, class, directions, flags, length or route number out of range");
        std::vector<MapPoint> line{d.junctions[link.from].at};
        for (MapPoint p : link.shape) {
            if (!checkPoint(p, m_error, linkName(li))) return false;
            line.push_back(p);
        }
        line.push_back(d.junctions[link.to].at);
        std::vector<Piece> pieces;
        // A border junction can only point east, west, north or south, so a step through a corner
        // has no way to be written.
        if (!splitPolyline(line, MAP_TILE_CELL_UNITS, true, &pieces))
            return Fail(linkName(li) + " passes through a tile corner");
        const MapCell fromCell = cellAt(line.front().x, line.front().y, MAP_TILE_CELL_UNITS);
        const MapCell toCell = cellAt(line.back().x, line.back().y, MAP_TILE_CELL_UNITS);
        // A junction on a border belongs to the east or north cell, while a piece lies where its
        // line runs. With a junction at x = 4000 and a link going west, the junction is in cell 1
        // and the first piece in cell 0. The link's tile would then lack its junction, so the link
        // is refused.
        if (!(pieces.front().cell == fromCell) || !(pieces.back().cell == toCell))
            return Fail(linkName(li) + " leaves its junction's tile right at the junction (a junction on a tile border)");
        double total = 0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            RoadPiece rp;
            rp.link = static_cast<int>(li);
            rp.level = link.level;
            rp.cell = pieces[k].cell;
            rp.points = pieces[k].points;
            for (size_t i = 0; i + 1 < rp.points.size(); ++i) rp.metres += metresBetween(d, rp.points[i], rp.points[i + 1]);
            total += rp.metres;
            const int index = static_cast<int>(m_pieces.size());
            if (k == 0) {
                rp.startNode = nodeOf(link.from);
            } else {
                // A pair of border junctions at the crossing, one per tile.
                RoadPiece& prev = m_pieces.back();
                RoadNode out, in;
                out.cell = prev.cell;
                in.cell = rp.cell;
                out.at = in.at = rp.points.front();
                // index is the position this piece will get when it is pushed below, so the two
                // border nodes can name each other's piece already. out closes the previous piece
                // in the tile being left, in opens this one in the tile entered.
                out.piece = index - 1;
                out.neighbour = index;
                out.direction = borderDirection(prev.cell, rp.cell);
                in.piece = index;
                in.neighbour = index - 1;
                in.direction = borderDirection(rp.cell, prev.cell);
                out.level = in.level = link.level;
                prev.endNode = static_cast<int>(m_nodes.size());
                m_nodes.push_back(out);
                rp.startNode = static_cast<int>(m_nodes.size());
                m_nodes.push_back(in);
            }
            if (k + 1 == pieces.size()) rp.endNode = nodeOf(link.to);
            m_pieces.push_back(std::move(rp));
            m_linkPieces[li].push_back(index);
        }
        // Runs after the cutting because the shares need the total. A given length is divided by
        // measured metres: 90 over pieces of 100 m and 50 m becomes 60 and 30. Shares are rounded
        // one by one, so their sum may differ slightly from the given length. A link with no
        // extent passes the given length on undivided.
        for (int p : m_linkPieces[li]) {
            RoadPiece& rp = m_pieces[p];
            double value = rp.metres;
            if (link.length >= 0) value = total > 0 ? link.length * rp.metres / total : link.length;
            rp.lengthValue = static_cast<uint16_t>(std::min<double>(std::llround(value), MAP_LINK_NUMBER));
        }
        RoadNode& from = m_nodes[m_pieces[m_linkPieces[li].front()].startNode];
        RoadNode& to = m_nodes[m_pieces[m_linkPieces[li].back()].endNode];
        // A link that starts and ends at the same junction adds two ends there and so counts twice
        // towards the junction's limit. Border nodes get no entry in ends.
        from.ends.push_back({m_linkPieces[li].front(), true});
        to.ends.push_back({m_linkPieces[li].back(), false});
        from.level = std::min(from.level, link.level);
        to.level = std::min(to.level, link.level);
    }
    for (RoadNode& n : m_nodes) {
        if (n.junction < 0) continue;
        n.group = static_cast<int>(n.ends.size());
        if (n.group > MAP_JUNCTION_MAX_LINKS)
            return Fail("junction " + std::to_string(n.junction) + " joins more than 14 links");
    }
    return true;
}

bool CRoadBuilder::MakeTiles() {
    std::set<std::pair<int, int>> cells;
    for (const RoadPiece& p : m_pieces) cells.insert({p.cell.y, p.cell.x});
    for (MapCell c : d.extraTiles) cells.insert({c.y, c.x});
    for (const auto& [y, x] : cells) {
        // The set is sorted by y, then x, and a tile's id is its place in that order. TileIndex
        // relies on it when it takes the lowest and highest row from the first and last tile.
        // Extra tiles get ids too, though they may hold no roads.
        m_tileOf[{y, x}] = static_cast<int32_t>(m_tiles.size());
        m_tiles.push_back(RoadTile{MapCell{static_cast<int16_t>(x), static_cast<int16_t>(y)}, {}});
    }
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        RoadPiece& p = m_pieces[i];
        p.tile = m_tileOf[{p.cell.y, p.cell.x}];
        m_tiles[p.tile].levels[p.level].pieces.push_back(static_cast<int>(i));
    }
    std::vector<int> order(m_nodes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Group after group; junctions by description order, border junctions
    // in the order the links made them.
    auto key = [this](int i) {
        const RoadNode& n = m_nodes[i];
        // Grouping must come first: a block stores only how many junctions each group has, so the
        // group of a record follows from its position. Group 0 leads, which puts border junctions
        // at the front. The index as last key makes the order unique, so the unstable sort still
        // gives the same output each time.
        return std::make_tuple(n.group, n.junction >= 0 ? n.junction : INT32_MAX, i);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (int i : order) {
        RoadNode& n = m_nodes[i];
        if (n.ends.empty() && n.junction >= 0) continue;  // no link: not written
        n.tile = m_tileOf[{n.cell.y, n.cell.x}];
        m_tiles[n.tile].levels[n.level].nodes.push_back(i);
    }
    for (RoadTile& t : m_tiles) {
        uint32_t links = 0, junctions = 0;
        for (RoadTileLevel& tl : t.levels) {
            // Numbers run on through the levels of a tile: after 10 links at level 0, the first
            // link of level 1 is number 10. A link can therefore refer to a junction kept at a
            // lower level of its tile by number alone.
            for (size_t i = 0; i < tl.pieces.size(); ++i) m_pieces[tl.pieces[i]].number = static_cast<uint16_t>(links + i);
            for (size_t i = 0; i < tl.nodes.size(); ++i) m_nodes[tl.nodes[i]].number = static_cast<uint16_t>(junctions + i);
            links += static_cast<uint32_t>(tl.pieces.size());
            junctions += static_cast<uint32_t>(tl.nodes.size());
        }
        // Numbers share their words with flag bits, which limits them to 0 to 16383. The casts
        // above may already have cut a larger number, but the failure here discards the result.
        if (links > MAP_LINK_NUMBER + 1u || junctions > MAP_LINK_NUMBER + 1u)
            return Fail("a tile holds more than 16384 links or junctions");
    }
    return true;
}

std::vector<std::pair<int, bool>> CRoadBuilder::SortedEnds(const RoadNode& node) const {
    std::vector<std::pair<int, bool>> ends = node.ends;
    // Orders the ends by the links' rank, then by link index, and for a link that loops back puts
    // its starting end first. JunctionBlock uses this order both for the entries and for the turn
    // table, which is what ties the two together.
    std::sort(ends.begin(), ends.end(), [this](const auto& a, const auto& b) {
        const int la = m_pieces[a.first].link, lb = m_pieces[b.first].link;
        return std::make_tuple(d.links[la].junctionRank, la, !a.second) <
               std::make_tuple(d.links[lb].junctionRank, lb, !b.second);
    });
    return ends;
}

// The first matching turn wins and pairs that are not described get the junction's default. Links
// are compared by description index, so the two ends of a looping link cannot be told apart here.
uint8_t CRoadBuilder::Nibble(const RoadNode& node, int from, int to) const {
    const MapDescJunction& j = d.junctions[node.junction];
    for (const MapDescTurn& t : j.turns)
        if (t.from == from && t.to == to) return t.nibble & 0x0F;
    return j.defaultTurn & 0x0F;
}

std::vector<uint8_t> CRoadBuilder::JunctionBlock(const RoadTileLevel& tl) const {
    // The block starts with the highest group and a count for each group from 0 up to it, empty
    // ones included. The link data follows as columns rather than records: first a value of every
    // link, then the next value of every link.
    int largest = 0;
    for (int n : tl.nodes) largest = std::max(largest, m_nodes[n].group);
    std::vector<uint16_t> counts(largest + 1, 0);
    for (int n : tl.nodes) ++counts[m_nodes[n].group];
    Bytes b;
    b.PutU16(static_cast<uint16_t>(largest));
    for (uint16_t c : counts) b.PutU16(c);
    for (int p : tl.pieces) b.PutU16(m_pieces[p].lengthValue | d.links[m_pieces[p].link].directions);
    for (int p : tl.pieces)
        b.PutU16(m_nodes[m_pieces[p].startNode].number | d.links[m_pieces[p].link].startFlags);
    for (int p : tl.pieces) b.PutU16(m_nodes[m_pieces[p].endNode].number);
    for (int p : tl.pieces) b.PutU8(d.links[m_pieces[p].link].linkByte);
    // The column before holds one byte per link, so an odd number of links would leave the 16-bit
    // entries that follow on odd offsets.
    padEven(b);
    for (int n : tl.nodes) {
        const RoadNode& node = m_nodes[n];
        // A border junction's entry is the direction of the crossing combined with the number of
        // the continuing piece. That number is valid in the neighbouring tile, not in this one.
        if (node.group == 0) b.PutU16(node.direction | m_pieces[node.neighbour].number);
    }
    // Starts at 2: border junctions were written above, and a junction with a single link has no
    // turns and appears only in the counts. Within a group all entries come first, then all turn
    // tables, so both have a fixed size per junction.
    for (int k = 2; k <= largest; ++k) {
        std::vector<const RoadNode*> group;
        for (int n : tl.nodes)
            if (m_nodes[n].group == k) group.push_back(&m_nodes[n]);
        for (const RoadNode* node : group) {
            const std::vector<int>& flagged = d.junctions[node->junction].flaggedLinks;
            for (const auto& [piece, starts] : SortedEnds(*node)) {
                const bool flag = std::find(flagged.begin(), flagged.end(), m_pieces[piece].link) != flagged.end();
                b.PutU16(m_pieces[piece].number | (flag ? MAP_ENTRY_FLAG : 0));
            }
        }
        for (const RoadNode* node : group) {
            const auto ends = SortedEnds(*node);
            std::vector<uint8_t> nibbles;
            // One nibble for each ordered pair of different ends, row by row from the arriving
            // end. There are k * (k - 1) of them, which is always even, so reading nibbles[q + 1]
            // stays in range: three links give 6 nibbles in 3 bytes, lower half first.
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j)
                    if (j != i) nibbles.push_back(Nibble(*node, m_pieces[ends[i].first].link, m_pieces[ends[j].first].link));
            for (size_t q = 0; q < nibbles.size(); q += 2)
                b.PutU8(static_cast<uint8_t>(nibbles[q] | nibbles[q + 1] << 4));
        }
        padEven(b);
    }
    return b.Bytes();
}

bool CRoadBuilder::LinkBlock(const RoadTileLevel& tl, std::vector<uint8_t>* out, uint16_t* shapeTotal,
                             uint16_t* maxPoints) const {
    const size_t n = tl.pieces.size();
    // Shape points as in-tile steps from the start junction; long steps
    // get points in between so each fits a signed byte.
    std::vector<std::vector<std::pair<int8_t, int8_t>>> deltas(n);
    size_t total = 0;
    bool bits = false;
    std::vector<uint16_t> numbers;
    for (size_t i = 0; i < n; ++i) {
        const RoadPiece& p = m_pieces[tl.pieces[i]];
        MapTilePoint prev = toTile(p.points.front().x, p.points.front().y, p.cell, 0);
        // Leaves out the first and last points, since those are the positions of the junctions and
        // are written once with the nodes below.
        for (size_t k = 1; k + 1 < p.points.size(); ++k) {
            const MapTilePoint next = toTile(p.points[k].x, p.points[k].y, p.cell, 0);
            const int dx = next.x - prev.x, dy = next.y - prev.y;
            // Rounds the division up so that no part exceeds 127: a step of 300 gives (300 + 126)
            // / 127 = 3 parts of 100. Two points that round to the same place still yield one
            // step, of zero.
            const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 126) / 127);
            int x = prev.x, y = prev.y;
            for (int s = 1; s <= steps; ++s) {
                // Each intermediate point is computed from the start of the long step instead of
                // from its predecessor, so rounding errors do not add up and the last part ends
                // exactly on the target.
                const int nx = prev.x + static_cast<int>(std::lround(static_cast<double>(dx) * s / steps));
                const int ny = prev.y + static_cast<int>(std::lround(static_cast<double>(dy) * s / steps));
                deltas[i].push_back({static_cast<int8_t>(nx - x), static_cast<int8_t>(ny - y)});
                x = nx;
                y = ny;
            }
            prev = next;
        }
        if (deltas[i].size() + 2 > 0xFFFF) return Fail(linkName(p.link) + " has too many shape points");
        *maxPoints = std::max<uint16_t>(*maxPoints, static_cast<uint16_t>(deltas[i].size() + 2));
        total += deltas[i].size();
        bits = bits || d.links[p.link].linkBit;
        // Collects each route number once, in order of first use. The position in this list is the
        // index stored per link further down.
        const int route = d.links[p.link].route;
        if (route >= 0 && std::find(numbers.begin(), numbers.end(), route) == numbers.end())
            numbers.push_back(static_cast<uint16_t>(route));
    }
    if (total > 0xFFFF) return Fail("a tile level holds more than 65535 shape points");
    if (numbers.size() > 0x0FFF) return Fail("a tile level holds more than 4095 route numbers");
    *shapeTotal = static_cast<uint16_t>(total);
    // Trailing links of kind 0 are not stored. Kinds 0, 2, 0, 0 give a count of 2, so the first
    // two bytes are written and the rest are understood as 0.
    size_t kinds = 0;
    for (size_t i = 0; i < n; ++i)
        if (d.links[m_pieces[tl.pieces[i]].link].kind) kinds = i + 1;

    Bytes b;
    b.PutU16(static_cast<uint16_t>(kinds));
    b.PutU16(static_cast<uint16_t>(total));
    b.PutU8(static_cast<uint8_t>((bits ? MAP_LINKS_BIT_ARRAY : 0) | (numbers.empty() ? 0 : MAP_LINKS_ROUTE_NUMBERS)));
    for (size_t i = 0; i < kinds; ++i) b.PutU8(d.links[m_pieces[tl.pieces[i]].link].kind);
    // Two classes share a byte, the even link in the lower half. With an odd number of links the
    // last upper half stays 0. MakePieces has limited classes to 15, so they cannot run into each
    // other.
    for (size_t i = 0; i < n; i += 2) {
        uint8_t v = d.links[m_pieces[tl.pieces[i]].link].cls;
        if (i + 1 < n) v |= static_cast<uint8_t>(d.links[m_pieces[tl.pieces[i + 1]].link].cls << 4);
        b.PutU8(v);
    }
    if (bits) {
        std::vector<uint8_t> array((n + 7) / 8, 0);
        for (size_t i = 0; i < n; ++i)
            if (d.links[m_pieces[tl.pieces[i]].link].linkBit) array[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
        b.PutBytes(array.data(), array.size());
    }
    if (total) {
        // Index of each link's first step, in bytes while the tile level has fewer than 256 steps
        // and in 16-bit words from there on. The reader can choose the same width from the total
        // in the head, which also marks the end of the last link's steps.
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (total < 256)
                b.PutU8(static_cast<uint8_t>(start));
            else
                b.PutU16(static_cast<uint16_t>(start));
            start += deltas[i].size();
        }
    }
    for (int node : tl.nodes) putPoint(b, toTile(m_nodes[node].at.x, m_nodes[node].at.y, m_nodes[node].cell, 0));
    for (const auto& run : deltas)
        for (const auto& [dx, dy] : run) {
            b.PutU8(static_cast<uint8_t>(dx));
            b.PutU8(static_cast<uint8_t>(dy));
        }
    if (!numbers.empty()) {
        // If there is one route number and every link has it, the width is 0 and no index array is
        // written.
        bool everyLink = numbers.size() == 1;
        for (int p : tl.pieces) everyLink = everyLink && d.links[m_pieces[p].link].route >= 0;
        // Index N is "none": the width holds 0 to N.
        const uint32_t width = everyLink ? 0 : std::bit_width(static_cast<uint32_t>(numbers.size()));
        padEven(b);
        // The width goes above the 12-bit count, which is why more than 4095 numbers are refused.
        // Four numbers need indexes 0 to 4, so 3 bits, and the word is 0x3004.
        b.PutU16(static_cast<uint16_t>(width << 12 | numbers.size()));
        for (uint16_t v : numbers) b.PutU16(v);
        if (width) {
            std::vector<uint8_t> packed((n * width + 7) / 8, 0);
            // Indexes are packed without gaps from the lowest bit up and may straddle bytes. With
            // a width of 3, link 3 starts at bit 9, which is bit 1 of byte 1.
            for (size_t i = 0; i < n; ++i) {
                const int route = d.links[m_pieces[tl.pieces[i]].link].route;
                const uint32_t index = route < 0 ? static_cast<uint32_t>(numbers.size())
                                                 : static_cast<uint32_t>(std::find(numbers.begin(), numbers.end(), route) - numbers.begin());
                for (uint32_t bit = 0; bit < width; ++bit)
                    if (index >> bit & 1) packed[(i * width + bit) / 8] |= static_cast<uint8_t>(1 << ((i * width + bit) % 8));
            }
            b.PutBytes(packed.data(), packed.size());
        }
    }
    *out = b.Bytes();
    return true;
}

std::vector<uint8_t> CRoadBuilder::TileIndex() const {
    Bytes b;
    // With no tiles the maxima stay at -1, so the row count below becomes 0 and the section has a
    // valid head with empty tables.
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    if (!m_tiles.empty()) {
        minX = maxX = m_tiles[0].cell.x;
        minY = m_tiles.front().cell.y;
        maxY = m_tiles.back().cell.y;
        for (const RoadTile& t : m_tiles) {
            minX = std::min<int>(minX, t.cell.x);
            maxX = std::max<int>(maxX, t.cell.x);
        }
    }
    b.PutHead("TILE INDEX", d.version, 0);
    b.PutU16(static_cast<uint16_t>(minX));
    b.PutU16(static_cast<uint16_t>(maxX));
    b.PutU16(static_cast<uint16_t>(minY));
    b.PutU16(static_cast<uint16_t>(maxY));
    b.PutU32(static_cast<uint32_t>(m_tiles.size()));
    b.PutU32(0);  // the tile table's offset, patched below
    b.PadTo(MAP_TILE_INDEX_ROWS_AT);
    const int rows = maxY - minY + 1;
    b.PadTo(MAP_TILE_INDEX_ROWS_AT + 4 * rows);
    for (int y = minY; y <= maxY; ++y) {
        // Rows differ in length, so the offset of each is filled in when the row is written. Every
        // row between the lowest and highest has an entry, also those without tiles, so a reader
        // can index by y - minY.
        b.PatchU32(MAP_TILE_INDEX_ROWS_AT + 4 * (y - minY), static_cast<uint32_t>(b.Size()));
        int first = INT32_MAX, last = INT32_MIN;
        for (const RoadTile& t : m_tiles)
            if (t.cell.y == y) {
                first = std::min<int>(first, t.cell.x);
                last = std::max<int>(last, t.cell.x);
            }
        // True only when the row has no tile. It still gets a start and a count of 0, because its
        // offset must lead somewhere readable.
        if (first > last) {
            b.PutU16(0);
            b.PutU16(0);
            continue;
        }
        b.PutU16(static_cast<uint16_t>(first));
        b.PutU16(static_cast<uint16_t>(last - first + 1));
        // The row covers every column from its first to its last tile; columns in between without
        // a tile hold MAP_NO_TILE_ID.
        for (int x = first; x <= last; ++x) {
            auto it = m_tileOf.find({y, x});
            b.PutU32(it == m_tileOf.end() ? MAP_NO_TILE_ID : static_cast<uint32_t>(it->second));
        }
    }
    b.PatchU32(32, static_cast<uint32_t>(b.Size()));
    // Written in id order, so a tile id indexes this table directly. The counts per level also
    // give the first link and junction number of a level, by adding up the levels below it.
    for (const RoadTile& t : m_tiles) {
        b.PutU16(static_cast<uint16_t>(t.cell.x));
        b.PutU16(static_cast<uint16_t>(t.cell.y));
        for (const RoadTileLevel& tl : t.levels) b.PutU16(static_cast<uint16_t>(tl.pieces.size()));
        for (const RoadTileLevel& tl : t.levels) b.PutU16(static_cast<uint16_t>(tl.nodes.size()));
    }
    return b.Bytes();
}

bool CRoadBuilder::Build(std::vector<uint8_t> (&sections)[2 * MAP_ROAD_LEVELS + 1], MapBuiltRoads* built) {
    // The blocks need the piece and node numbers that MakeTiles assigns, and MakeTiles needs the
    // finished pieces, so neither step can move.
    if (!MakePieces() || !MakeTiles()) return false;
    sections[MAP_SECTION_TILE_INDEX] = TileIndex();
    for (int l = 0; l < MAP_ROAD_LEVELS; ++l) {
        std::vector<std::vector<uint8_t>> junctionBlocks(m_tiles.size()), linkBlocks(m_tiles.size());
        uint16_t maxLinks = 0, maxJunctions = 0, maxShapes = 0, maxPoints = 0;
        uint8_t maxGroup = 0;
        for (size_t t = 0; t < m_tiles.size(); ++t) {
            const RoadTileLevel& tl = m_tiles[t].levels[l];
            // Skipping on links alone loses no junctions: a node sits at the lowest level of its
            // links and one of their pieces at that level lies in its tile. A level without links
            // is therefore without junctions too. Its block stays empty, which the container
            // stores with size 0.
            if (tl.pieces.empty()) continue;
            junctionBlocks[t] = JunctionBlock(tl);
            uint16_t shapes = 0;
            if (!LinkBlock(tl, &linkBlocks[t], &shapes, &maxPoints)) return false;
            maxLinks = std::max<uint16_t>(maxLinks, static_cast<uint16_t>(tl.pieces.size()));
            maxJunctions = std::max<uint16_t>(maxJunctions, static_cast<uint16_t>(tl.nodes.size()));
            maxShapes = std::max(maxShapes, shapes);
            // The block begins with its highest group as a 16-bit value, low byte first. Groups
            // stop at 14, so the first byte is the whole number.
            maxGroup = std::max(maxGroup, junctionBlocks[t][0]);
        }
        Bytes values;
        values.PutU16(maxLinks);
        values.PutU16(maxJunctions);
        values.PutU8(maxGroup);
        std::vector<std::pair<uint32_t, uint32_t>> placed[2];
        if (!mapBuildTileLevelFile("ROAD JUNCTIONS", d.version, values.Bytes(), junctionBlocks,
                                   &sections[MAP_SECTION_JUNCTIONS + l], &placed[0], m_error))
            return false;
        values = Bytes{};
        values.PutU16(maxLinks);
        values.PutU16(maxShapes);
        values.PutU16(maxPoints);
        if (!mapBuildTileLevelFile("ROAD LINKS", d.version, values.Bytes(), linkBlocks,
                                   &sections[MAP_SECTION_LINKS + l], &placed[1], m_error))
            return false;
        // The reported block positions are indexed by section number less one, because the tile
        // index in front has no blocks. The caller may pass null when it does not need them.
        if (built) {
            built->blocks[MAP_SECTION_JUNCTIONS + l - 1] = placed[0];
            built->blocks[MAP_SECTION_LINKS + l - 1] = placed[1];
        }
    }
    if (built) {
        built->tiles.clear();
        for (const RoadTile& t : m_tiles) built->tiles.push_back(t.cell);
        built->links.assign(d.links.size(), {});
        for (size_t li = 0; li < d.links.size(); ++li)
            for (int p : m_linkPieces[li])
                built->links[li].push_back(MapBuiltItem{m_pieces[p].tile, m_pieces[p].cell, m_pieces[p].number});
        built->junctions.assign(d.junctions.size(), MapBuiltItem{});
        for (size_t j = 0; j < d.junctions.size(); ++j) {
            const int n = m_junctionNode[j];
            // A junction without links has no node and keeps the default item set above.
            if (n >= 0 && m_nodes[n].tile >= 0)
                built->junctions[j] = MapBuiltItem{m_nodes[n].tile, m_nodes[n].cell, m_nodes[n].number};
        }
    }
    return true;
}

}  // namespace

// ---- Containers ------------------------------------------------------------------------

bool mapBuildTileLevelFile(const char* tag, uint16_t version, const std::vector<uint8_t>& values,
                           const std::vector<std::vector<uint8_t>>& blocks, std::vector<uint8_t>* section,
                           std::vector<std::pair<uint32_t, uint32_t>>* placed, std::string* error) {
    // After the head and values comes a directory with 8 bytes per 256 tiles, and then, group by
    // group, an offset array followed by the blocks. Tile 299 is entry 43 of group 1. Positions
    // within a group count in units of 8 bytes, so a narrower width is often enough.
    Bytes b;
    b.PutHead(tag, MAP_TILE_LEVEL_FORMAT, version);
    b.PutU32(0);  // the largest block, patched below
    b.PutU32(static_cast<uint32_t>(blocks.size()));
    b.PadTo(MAP_SECTION_VALUES_AT);
    b.PutBytes(values.data(), values.size());
    const size_t groups = (blocks.size() + 255) / 256;
    b.PadTo(MAP_TILE_DIRECTORY_AT + 8 * groups);
    if (placed) placed->assign(blocks.size(), {0, 0});
    size_t largest = 0;
    for (size_t g = 0; g < groups; ++g) {
        const size_t first = g * 256, count = std::min<size_t>(256, blocks.size() - first);
        size_t units = 0;
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            units += (blocks[first + i].size() + 7) / 8;
            any = any || !blocks[first + i].empty();
        }
        if (!any) {
            b.PatchU32(MAP_TILE_DIRECTORY_AT + 8 * g, 0);
            b.PatchU32(MAP_TILE_DIRECTORY_AT + 8 * g + 4, MAP_NO_GROUP);
            continue;
        }
        // Chosen from the total of the group, which is also the last offset stored, so every entry
        // fits: 70000 units need 3 bytes.
        const int width = widthFor(units);
        const size_t arrayAt = b.Size();
        // The position of the array shares a 32-bit word with the width, which takes the top two
        // bits, so the position itself has to stay within the mask.
        if (arrayAt > MAP_ROW_OFFSET_MASK) return fail(error, "a tile level file beyond 256 MB");
        b.PadTo(arrayAt + width * (count + 1));
        pad8(b);
        const size_t base = b.Size();
        if (base > UINT32_MAX - 1) return fail(error, "a tile level file beyond 4 GB");
        b.PatchU32(MAP_TILE_DIRECTORY_AT + 8 * g, static_cast<uint32_t>(width - 1) << 30 | static_cast<uint32_t>(arrayAt));
        b.PatchU32(MAP_TILE_DIRECTORY_AT + 8 * g + 4, static_cast<uint32_t>(base));
        size_t offset = 0;
        // Writes one entry more than there are tiles. A block's size is the difference between
        // neighbouring offsets, so the last block needs a closing one. An empty block repeats its
        // offset and comes out with size 0.
        for (size_t i = 0; i <= count; ++i) {
            for (int k = 0; k < width; ++k) b.Bytes()[arrayAt + width * i + k] = static_cast<uint8_t>(offset >> (8 * k));
            if (i == count) break;
            const std::vector<uint8_t>& block = blocks[first + i];
            // Reports the position from the start of the section and the size before padding,
            // whereas the offsets in the file only give sizes rounded up to 8 bytes.
            if (placed && !block.empty())
                (*placed)[first + i] = {static_cast<uint32_t>(b.Size()), static_cast<uint32_t>(block.size())};
            b.PutBytes(block.data(), block.size());
            pad8(b);
            largest = std::max(largest, (block.size() + 7) & ~static_cast<size_t>(7));
            offset = (b.Size() - base) / 8;
        }
    }
    b.PatchU32(20, static_cast<uint32_t>(largest));
    *section = b.Bytes();
    return true;
}

bool mapBuildTiledSection(const char* tag, uint16_t contentVersion, const std::vector<uint8_t>& values,
                          std::vector<MapTiledSectionTile> tiles, std::vector<uint8_t>* section, std::string* error) {
    // The steps below read the lowest and highest row of a level, and the first and last column of
    // a row, from the ends of the lists, so the order is needed. Level and cell must be unique: a
    // second tile for the same cell would overwrite the first one's entry. The builders here
    // collect tiles in maps, which ensures that.
    std::sort(tiles.begin(), tiles.end(), [](const MapTiledSectionTile& a, const MapTiledSectionTile& b) {
        return std::make_tuple(a.level, a.cell.y, a.cell.x) < std::make_tuple(b.level, b.cell.y, b.cell.x);
    });
    Bytes b;
    b.PutHead(tag, contentVersion == MAP_VERSION_1500 ? MAP_VERSION_1500 : MAP_VERSION_1600, contentVersion);
    b.PutU32(0);  // largest tile, patched below
    b.PutU32(static_cast<uint32_t>(tiles.size()));
    const size_t descriptorsAt = b.Size();
    b.PadTo(MAP_SECTION_VALUES_AT);
    b.PutBytes(values.data(), values.size());
    b.PadTo(512);
    size_t largest = 0;
    for (int level = 0; level < MAP_TILE_LEVELS; ++level) {
        std::vector<const MapTiledSectionTile*> at;
        for (const MapTiledSectionTile& t : tiles)
            if (t.level == level) at.push_back(&t);
        // Each level has 12 bytes: the cell bounds as four 16-bit values and the offset of its row
        // table. An unused level is marked in the offset alone.
        const size_t d = descriptorsAt + 12 * level;
        if (at.empty()) {
            b.PatchU32(d + 8, MAP_NO_ROWS);
            continue;
        }
        int minX = at[0]->cell.x, maxX = minX, minY = at.front()->cell.y, maxY = at.back()->cell.y;
        for (const MapTiledSectionTile* t : at) {
            minX = std::min<int>(minX, t->cell.x);
            maxX = std::max<int>(maxX, t->cell.x);
        }
        b.PatchU16(d, static_cast<uint16_t>(minX));
        b.PatchU16(d + 2, static_cast<uint16_t>(maxX));
        b.PatchU16(d + 4, static_cast<uint16_t>(minY));
        b.PatchU16(d + 6, static_cast<uint16_t>(maxY));
        const size_t rowTable = b.Size();
        b.PatchU32(d + 8, static_cast<uint32_t>(rowTable));
        // Reserves 12 bytes for every row between the bounds so that y - minY finds a row
        // directly. They are filled in below, once the row's entries have a position.
        b.PadTo(rowTable + 12 * static_cast<size_t>(maxY - minY + 1));
        for (int y = minY; y <= maxY; ++y) {
            std::vector<const MapTiledSectionTile*> row;
            for (const MapTiledSectionTile* t : at)
                if (t->cell.y == y) row.push_back(t);
            const size_t r = rowTable + 12 * static_cast<size_t>(y - minY);
            if (row.empty()) continue;  // count 0
            const int first = row.front()->cell.x, last = row.back()->cell.x;
            size_t units = 0, maxUnits = 0;
            for (const MapTiledSectionTile* t : row) {
                units += (t->bytes.size() + 7) / 8;
                maxUnits = std::max(maxUnits, (t->bytes.size() + 7) / 8);
            }
            // Positions and sizes get separate widths, since a row can be long while its tiles are
            // small. A row of 300 units whose largest tile has 20 needs 2 + 1 bytes per entry.
            const int positionWidth = widthFor(units), sizeWidth = widthFor(maxUnits);
            const size_t entriesAt = b.Size();
            if (entriesAt > MAP_ROW_OFFSET_MASK) return fail(error, "a tiled section beyond 256 MB");
            b.PadTo(entriesAt + static_cast<size_t>(positionWidth + sizeWidth) * (last - first + 1));
            pad8(b);
            const size_t base = b.Size();
            if (base > UINT32_MAX - 1) return fail(error, "a tiled section beyond 4 GB");
            b.PatchU16(r, static_cast<uint16_t>(first));
            b.PatchU16(r + 2, static_cast<uint16_t>(last - first + 1));
            // One word carries both widths, each less one, in the top four bits and the offset in
            // the lower 28. That is the reason for the 256 MB limit checked above.
            b.PatchU32(r + 4, static_cast<uint32_t>(positionWidth - 1) << 30 | static_cast<uint32_t>(sizeWidth - 1) << 28 |
                                static_cast<uint32_t>(entriesAt));
            b.PatchU32(r + 8, static_cast<uint32_t>(base));
            for (const MapTiledSectionTile* t : row) {
                const size_t entry = entriesAt + static_cast<size_t>(positionWidth + sizeWidth) * (t->cell.x - first);
                // Each entry stores its own size, so no closing entry is needed, and a column
                // without a tile simply keeps size 0.
                const size_t position = (b.Size() - base) / 8, size = (t->bytes.size() + 7) / 8;
                for (int k = 0; k < positionWidth; ++k) b.Bytes()[entry + k] = static_cast<uint8_t>(position >> (8 * k));
                for (int k = 0; k < sizeWidth; ++k)
                    b.Bytes()[entry + positionWidth + k] = static_cast<uint8_t>(size >> (8 * k));
                b.PutBytes(t->bytes.data(), t->bytes.size());
                pad8(b);
                largest = std::max(largest, 8 * size);
            }
        }
    }
    b.PatchU32(20, static_cast<uint32_t>(largest));
    *section = b.Bytes();
    return true;
}

// ---- Sections ---------------------------------------------------------------------------

bool mapBuildRoadSections(const MapDescription& desc, std::vector<uint8_t> (&sections)[2 * MAP_ROAD_LEVELS + 1],
                          MapBuiltRoads* built, std::string* error) {
    CRoadBuilder builder(desc, error);
    return builder.Build(sections, built);
}

bool mapBuildLineSection(const MapDescription& desc, std::vector<uint8_t>* section, std::string* error) {
    struct Record {
        uint8_t group;
        uint8_t flags;
        std::vector<MapTilePoint> points;
    };
    std::map<CellKey, std::vector<Record>> cells;
    uint8_t maxPoints = 0;
    for (size_t i = 0; i < desc.lines.size(); ++i) {
        const MapDescLine& line = desc.lines[i];
        if (line.level >= MAP_TILE_LEVELS) return fail(error, "line " + std::to_string(i) + ": no such level");
        for (MapPoint p : line.points)
            if (!checkPoint(p, error, "line " + std::to_string(i))) return false;
        std::vector<std::pair<MapCell, std::vector<MapTilePoint>>> pieces;
        cutLine(line.points, line.level, &pieces);
        for (const auto& [cell, points] : pieces) {
            // A record holds at most 255 points; longer runs go on in the
            // next record from the same point.
            for (size_t start = 0; start + 1 < points.size(); start += 254) {
                // Moving on by 254 while taking up to 255 points repeats one point between
                // records. A run of 600 becomes points 0 to 254, 254 to 508 and 508 to 599, so no
                // gap shows between them.
                const size_t end = std::min(points.size(), start + 255);
                cells[{line.level, cell.y, cell.x}].push_back(
                    Record{line.group, line.flags, {points.begin() + start, points.begin() + end}});
                maxPoints = std::max<uint8_t>(maxPoints, static_cast<uint8_t>(end - start));
            }
        }
    }
    std::vector<MapTiledSectionTile> tiles;
    for (auto& [key, records] : cells) {
        // Records are stored group after group and only counts are written, so they must be
        // sorted. The stable sort keeps the order of the description within a group.
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.group < b.group; });
        // Counts run from group 0 to the highest one used, with zeros for unused groups in
        // between, so a group number can serve as an index.
        const int groups = records.back().group + 1;
        size_t points = 0;
        for (const Record& r : records) points += r.points.size();
        if (points > 0xFFFF || records.size() > 0xFFFF) return fail(error, "a line tile holds more than 65535 points");
        Bytes b;
        b.PutU16(static_cast<uint16_t>(groups));
        b.PutU16(static_cast<uint16_t>(points));
        for (int g = 0; g < groups; ++g)
            b.PutU16(static_cast<uint16_t>(std::count_if(records.begin(), records.end(), [g](const Record& r) { return r.group == g; })));
        size_t first = 0;
        for (const Record& r : records) {
            // Index of the record's first point. There is no closing value: the last record ends
            // at the total point count in the tile's head.
            b.PutU16(static_cast<uint16_t>(first));
            first += r.points.size();
        }
        for (const Record& r : records) b.PutU8(r.flags);
        for (const Record& r : records)
            for (MapTilePoint p : r.points) putPoint(b, p);
        tiles.push_back(MapTiledSectionTile{static_cast<uint8_t>(std::get<0>(key)), cellOfKey(key), b.Bytes()});
    }
    return mapBuildTiledSection("ROAD LINES", desc.version, {maxPoints}, std::move(tiles), section, error);
}

namespace {

// Everything that falls into one cell, gathered across the whole description before the widths of
// its layout can be chosen.
struct FeatureTile {
    struct Area {
        uint8_t flags;
        std::vector<MapTilePoint> points;
    };
    struct Shape {
        uint8_t flags;
        uint8_t cls;
        std::vector<MapTilePoint> points;
        // One bit per edge, lowest bit first, where edge e leaves point e. It stays empty if no
        // edge is hidden, and the record's flag is then not set.
        std::vector<uint8_t> mask;
    };
    std::vector<Area> areas;
    std::vector<Shape> shapes;
    std::vector<FeaturePointRecord> points;
    std::vector<std::pair<FeatureNameRecord, std::u16string>> names;
    std::vector<MapTileRect> coverage;
};

// One feature tile laid out with the given count and offset widths; the
// largest offset written comes back so the caller can widen them.
std::vector<uint8_t> layFeatureTile(const FeatureTile& t, bool separate, int countWidth, int offsetWidth,
                                    uint64_t* largestOffset) {
    // The lists are areas, shapes, points and names in this order, and the position in the array
    // is also the bit in the tile's flags that marks the list as present.
    struct List {
        bool present;
        size_t count;
        Bytes records;  // from the list's start, after the point-area offset
        Bytes area;     // 0x1700: points or texts
    } lists[4] = {};
    for (const FeatureTile::Area& a : t.areas) {
        uint8_t flags = a.flags;
        std::vector<uint8_t> points = encodePoints(a.points, &flags);
        lists[0].records.PutU8(flags);
        putCount(lists[0].records, flags, a.points.size());
        (separate ? lists[0].area : lists[0].records).PutBytes(points.data(), points.size());
    }
    for (const FeatureTile::Shape& s : t.shapes) {
        uint8_t flags = s.flags;
        std::vector<uint8_t> points = encodePoints(s.points, &flags);
        lists[1].records.PutU8(flags);
        lists[1].records.PutU8(s.cls);
        putCount(lists[1].records, flags, s.points.size());
        (separate ? lists[1].area : lists[1].records).PutBytes(points.data(), points.size());
        // The mask stays with the record even when the points move to the separate area, so the
        // record's length depends on its point count.
        if (flags & MAP_SHAPE_EDGE_MASK) lists[1].records.PutBytes(s.mask.data(), s.mask.size());
    }
    for (const FeaturePointRecord& p : t.points) {
        lists[2].records.PutU8(p.kind);
        putPoint(lists[2].records, MapTilePoint{p.x, p.y});
    }
    for (const auto& [n, text] : t.names) {
        // The kind takes the top two bits and the symbol class the low twelve: kind 2 with class 5
        // is 0x8005. mapBuildFeatureSection has checked both ranges.
        lists[3].records.PutU16(static_cast<uint16_t>(n.kind << 14 | n.symbolClass));
        putPoint(lists[3].records, MapTilePoint{n.x, n.y});
        lists[3].records.PutU8(static_cast<uint8_t>(text.size()));
        putText(separate ? lists[3].area : lists[3].records, text);
    }
    const size_t counts[4] = {t.areas.size(), t.shapes.size(), t.points.size(), t.names.size()};
    uint8_t flags = static_cast<uint8_t>((offsetWidth - 1) << 6 | (countWidth == 2 ? MAP_FEATURE_WIDE_COUNTS : 0));
    for (int i = 0; i < 4; ++i) {
        lists[i].count = counts[i];
        lists[i].present = counts[i] > 0;
        if (lists[i].present) flags |= static_cast<uint8_t>(1 << i);
    }
    if (!t.coverage.empty()) flags |= MAP_FEATURE_COVERAGE;
    Bytes b;
    b.PutU8(flags);
    if (!t.coverage.empty()) {
        b.PutU8(static_cast<uint8_t>(t.coverage.size()));
        for (const MapTileRect& r : t.coverage) {
            putPoint(b, MapTilePoint{r.x0, r.y0});
            putPoint(b, MapTilePoint{r.x1, r.y1});
        }
    }
    // Room for a count and an offset is set aside for the lists that are present. The offsets are
    // only known as each list is appended, so the heads are filled in afterwards at this position.
    size_t headsAt = b.Size();
    for (const List& l : lists)
        if (l.present) b.PadTo(b.Size() + countWidth + offsetWidth);
    *largestOffset = 0;
    for (int i = 0; i < 4; ++i) {
        const List& l = lists[i];
        if (!l.present) continue;
        const size_t start = b.Size();
        Bytes head;
        putUint(head, l.count, countWidth);
        putUint(head, start, offsetWidth);
        std::copy(head.Bytes().begin(), head.Bytes().end(), b.Bytes().begin() + headsAt);
        headsAt += countWidth + offsetWidth;
        *largestOffset = std::max<uint64_t>(*largestOffset, start);
        // With separate areas, the area and shape lists begin with the offset of their points. For
        // a list at 20 with 2-byte offsets and 6 bytes of records that is 28. Name texts also
        // follow their records but get no such offset.
        if (separate && i < 2) {
            const size_t areaAt = start + offsetWidth + l.records.Size();
            putUint(b, areaAt, offsetWidth);
            *largestOffset = std::max<uint64_t>(*largestOffset, areaAt);
        }
        b.PutBytes(l.records.Bytes().data(), l.records.Size());
        b.PutBytes(l.area.Bytes().data(), l.area.Size());
    }
    return b.Bytes();
}

bool checkLevel(uint8_t level, const std::string& what, std::string* error) {
    return level < MAP_TILE_LEVELS || fail(error, what + ": no such level");
}

}  // namespace

std::vector<MapPoint> mapJoinHoles(const std::vector<MapPoint>& ring, const std::vector<std::vector<MapPoint>>& holes,
                                   std::vector<bool>* hidden) {
    std::vector<MapPoint> out = ring;
    // hidden has one flag per edge of the result, edge i leaving point i. Extending it to the
    // outer ring first is essential: the flags pushed below would otherwise belong to the wrong
    // edges.
    if (hidden) hidden->resize(ring.size(), false);
    if (ring.empty()) return out;
    for (const std::vector<MapPoint>& hole : holes) {
        if (hole.size() < 3) continue;
        // The hole's point nearest the first point keeps the bridge short.
        size_t near = 0;
        auto dist = [&ring](MapPoint p) {
            // Squares are taken in 64 bits, since differences on the map grid can exceed 100
            // million.
            const int64_t dx = int64_t{p.x} - ring[0].x, dy = int64_t{p.y} - ring[0].y;
            return dx * dx + dy * dy;
        };
        for (size_t i = 1; i < hole.size(); ++i)
            if (dist(hole[i]) < dist(hole[near])) near = i;
        // Edge into the bridge: the outer's closing edge comes first.
        out.push_back(ring[0]);
        if (hidden) hidden->push_back(true);  // out: first point -> hole
        // Goes once round the hole and back to its first point, then returns to the ring's first
        // point. A ring A B C D with a hole P Q R becomes A B C D A P Q R P. The edges A to P and
        // the last P to A are the bridge and are flagged hidden. The next hole starts again from
        // A.
        for (size_t k = 0; k <= hole.size(); ++k) {
            out.push_back(hole[(near + k) % hole.size()]);
            if (hidden) hidden->push_back(k == hole.size());  // the last goes back over the bridge
        }
    }
    return out;
}

std::vector<MapPoint> mapSimplifyLine(const std::vector<MapPoint>& in, double tolerance) {
    if (in.size() < 3) return in;
    std::vector<bool> keep(in.size(), false);
    keep.front() = keep.back() = true;
    // Douglas-Peucker with an explicit stack instead of recursion, so long lines cannot exhaust
    // the call stack. Each span keeps its point farthest from the chord if that exceeds the
    // tolerance, and is split there. The first and last points are kept in all cases.
    std::vector<std::pair<size_t, size_t>> spans = {{0, in.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        const double dx = in[b].x - in[a].x, dy = in[b].y - in[a].y, length = std::hypot(dx, dy);
        // Starts below zero, so a span without inner points ends there for any tolerance of 0 or
        // more. With tolerance 0, only points lying exactly on the chord are removed.
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double px = in[i].x - in[a].x, py = in[i].y - in[a].y;
            // Distance to the line through both ends. On a closed line the ends coincide and there
            // is no direction, so the distance to that common point is used.
            const double d = length > 0 ? std::fabs(px * dy - py * dx) / length : std::hypot(px, py);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > tolerance) {
            keep[at] = true;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    std::vector<MapPoint> out;
    for (size_t i = 0; i < in.size(); ++i)
        if (keep[i]) out.push_back(in[i]);
    return out;
}

bool mapBuildFeatureSection(const MapDescFeatures& f, std::vector<uint8_t>* section, std::string* error) {
    if (f.version != MAP_VERSION_1500 && f.version != MAP_VERSION_1600 && f.version != MAP_VERSION_1700)
        return fail(error, "feature version must be 0x1500, 0x1600 or 0x1700");
    std::map<CellKey, FeatureTile> cells;
    uint32_t maxPoints = 0;
    auto checkAll = [error](const std::vector<MapPoint>& points, const std::string& what) {
        for (MapPoint p : points)
            if (!checkPoint(p, error, what)) return false;
        return true;
    };
    for (size_t i = 0; i < f.areas.size(); ++i) {
        const MapDescArea& a = f.areas[i];
        const std::string what = "area " + std::to_string(i);
        if (!checkLevel(a.level, what, error) || !checkAll(a.ring, what)) return false;
        for (const auto& hole : a.holes)
            if (!checkAll(hole, what)) return false;
        // The class is stored in the top three bits of the record's flags, below which
        // encodePoints adds its own.
        if (a.cls > 7) return fail(error, what + ": class above 7");
        for (auto& [cell, rings] : cutRing(mapJoinHoles(a.ring, a.holes), a.level))
            for (TileRing& r : rings) {
                if (r.points.size() > 0xFFFF) return fail(error, what + ": too many points");
                maxPoints = std::max<uint32_t>(maxPoints, static_cast<uint32_t>(r.points.size()));
                cells[{a.level, cell.second, cell.first}].areas.push_back({static_cast<uint8_t>(a.cls << 5), r.points});
            }
    }
    for (size_t i = 0; i < f.shapes.size(); ++i) {
        const MapDescShape& s = f.shapes[i];
        const std::string what = "shape " + std::to_string(i);
        if (!checkLevel(s.level, what, error) || !checkAll(s.points, what)) return false;
        for (const auto& hole : s.holes)
            if (!checkAll(hole, what)) return false;
        std::vector<bool> hiddenEdges = s.hiddenEdges;
        // Only polygons have holes joined in. For an open line the holes are ignored once checked,
        // and the hidden edges play no part because no labels are passed on.
        const std::vector<MapPoint> ring = s.polygon ? mapJoinHoles(s.points, s.holes, &hiddenEdges) : s.points;
        auto add = [&](MapCell cell, std::vector<MapTilePoint> points, const std::vector<int>* labels) {
            FeatureTile::Shape rec{static_cast<uint8_t>(s.polygon ? MAP_SHAPE_POLYGON : 0), s.cls, std::move(points), {}};
            if (labels) {
                // Hidden edges stay hidden after clipping; edges laid along
                // the cell border are left to the drawer's border rule.
                std::vector<uint8_t> mask((rec.points.size() + 7) / 8, 0);
                bool any = false;
                for (size_t e = 0; e < labels->size(); ++e) {
                    const int source = (*labels)[e];
                    // The list of hidden edges may be shorter than the number of edges; edges
                    // beyond its end count as visible.
                    if (source >= 0 && static_cast<size_t>(source) < hiddenEdges.size() && hiddenEdges[source]) {
                        mask[e / 8] |= static_cast<uint8_t>(1 << (e % 8));
                        any = true;
                    }
                }
                // The mask is attached only if an edge in this very cell is hidden, so one shape
                // can have it in some tiles and not in others.
                if (any) {
                    rec.flags |= MAP_SHAPE_EDGE_MASK;
                    rec.mask = std::move(mask);
                }
            }
            if (rec.points.size() > 0xFFFF) return false;
            maxPoints = std::max<uint32_t>(maxPoints, static_cast<uint32_t>(rec.points.size()));
            cells[{s.level, cell.y, cell.x}].shapes.push_back(std::move(rec));
            return true;
        };
        if (s.polygon) {
            for (auto& [cell, rings] : cutRing(ring, s.level))
                for (TileRing& r : rings)
                    if (!add(MapCell{static_cast<int16_t>(cell.first), static_cast<int16_t>(cell.second)},
                             std::move(r.points), &r.labels))
                        return fail(error, what + ": too many points");
        } else {
            std::vector<std::pair<MapCell, std::vector<MapTilePoint>>> pieces;
            cutLine(s.points, s.level, &pieces);
            for (auto& [cell, points] : pieces)
                if (!add(cell, std::move(points), nullptr)) return fail(error, what + ": too many points");
        }
    }
    for (size_t i = 0; i < f.points.size(); ++i) {
        const MapDescPoint& p = f.points[i];
        const std::string what = "point " + std::to_string(i);
        if (!checkLevel(p.level, what, error) || !checkPoint(p.at, error, what)) return false;
        const MapCell cell = cellAt(p.at.x, p.at.y, cellSizeAt(p.level));
        const MapTilePoint t = toTile(p.at.x, p.at.y, cell, p.level);
        cells[{p.level, cell.y, cell.x}].points.push_back(FeaturePointRecord{p.kind, t.x, t.y});
    }
    for (size_t i = 0; i < f.names.size(); ++i) {
        const MapDescName& n = f.names[i];
        const std::string what = "name " + std::to_string(i);
        if (!checkLevel(n.level, what, error) || !checkPoint(n.at, error, what)) return false;
        if (n.kind > 3 || n.symbolClass > 0x0FFF || n.text.size() > MAP_NAME_MAX_LENGTH)
            return fail(error, what + ": kind, symbol class or text length out of range");
        const MapCell cell = cellAt(n.at.x, n.at.y, cellSizeAt(n.level));
        const MapTilePoint t = toTile(n.at.x, n.at.y, cell, n.level);
        cells[{n.level, cell.y, cell.x}].names.push_back(
            {FeatureNameRecord{n.kind, n.symbolClass, t.x, t.y, static_cast<uint8_t>(n.text.size()), nullptr}, n.text});
    }
    for (size_t i = 0; i < f.coverage.size(); ++i) {
        const MapDescCoverage& c = f.coverage[i];
        const std::string what = "coverage " + std::to_string(i);
        if (!checkLevel(c.level, what, error) || !checkPoint(c.min, error, what) || !checkPoint(c.max, error, what))
            return false;
        const int64_t size = cellSizeAt(c.level);
        // The rectangle is cut at the cell borders. At level 0, x from 3000 to 9000 gives 3000 to
        // 4000, 0 to 4000 and 0 to 1000 in three cells.
        for (int64_t cy = c.min.y / size; cy <= c.max.y / size; ++cy)
            for (int64_t cx = c.min.x / size; cx <= c.max.x / size; ++cx) {
                const MapCell cell{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
                const double x0 = std::max<double>(c.min.x, cx * size), y0 = std::max<double>(c.min.y, cy * size);
                const double x1 = std::min<double>(c.max.x, (cx + 1) * size), y1 = std::min<double>(c.max.y, (cy + 1) * size);
                // Drops the empty strip in the next cell when the rectangle ends exactly on a
                // border, and also rectangles without extent.
                if (x1 <= x0 || y1 <= y0) continue;
                // A rectangle that reaches the cell's far border ends at 4000
                // (the next cell's 0), where the drawer's view of the tile ends.
                auto unit = [&](double v, int16_t origin) {
                    const double u = std::llround((v - origin * size) / static_cast<double>(stepAt(c.level)));
                    return static_cast<uint16_t>(std::clamp(u, 0.0, static_cast<double>(MAP_TILE_CELL_UNITS)));
                };
                cells[{c.level, cell.y, cell.x}].coverage.push_back(
                    MapTileRect{unit(x0, cell.x), unit(y0, cell.y), unit(x1, cell.x), unit(y1, cell.y)});
            }
    }
    std::vector<MapTiledSectionTile> tiles;
    const bool separate = f.version == MAP_VERSION_1700;
    for (const auto& [key, t] : cells) {
        if (t.coverage.size() > MAP_MAX_COVERAGE_RECTS) return fail(error, "a feature tile with more than 255 coverage rectangles");
        const size_t most = std::max({t.areas.size(), t.shapes.size(), t.points.size(), t.names.size()});
        if (most > 0xFFFF) return fail(error, "a feature tile with more than 65535 records in a list");
        // The description may ask for wide counts, but it cannot force narrow ones on a tile with
        // more than 255 records in a list.
        const int countWidth = std::max(most > 255 ? 2 : 1, std::clamp(f.countWidth, 1, 2));
        std::vector<uint8_t> bytes;
        // Wider offsets enlarge the heads and push the lists further back, so the tile is laid out
        // anew with each width until its largest offset fits. A tile that places a list at 300
        // fails with one byte and succeeds with two.
        for (int width = std::clamp(f.offsetWidth, 1, 4);; ++width) {
            uint64_t largest;
            bytes = layFeatureTile(t, separate, countWidth, width, &largest);
            if (width == 4 || largest < (1ull << (8 * width))) break;
        }
        tiles.push_back(MapTiledSectionTile{static_cast<uint8_t>(std::get<0>(key)), cellOfKey(key), std::move(bytes)});
    }
    Bytes values;
    values.PutU32(maxPoints);
    return mapBuildTiledSection("FEATURES", f.version, values.Bytes(), std::move(tiles), section, error);
}

bool mapBuildAreaSection(const MapDescription& desc, std::vector<uint8_t>* section, std::string* error) {
    const std::vector<MapDescAdminArea>& areas = desc.adminAreas;
    std::vector<std::vector<int>> children(areas.size());
    std::vector<int> depth(areas.size(), 0);
    for (size_t i = 0; i < areas.size(); ++i) {
        const std::string what = "admin area " + std::to_string(i);
        if (areas[i].name.size() > MAP_NAME_MAX_LENGTH) return fail(error, what + ": name longer than 255");
        int p = areas[i].parent;
        // Walks up the parents to find the depth, 0 for a top area. The step limit allows four
        // ancestors, hence five levels, and also ends the walk if parents form a circle. Each
        // parent index is checked before it is used.
        for (int steps = 0; p >= 0; ++steps) {
            if (p >= static_cast<int>(areas.size()) || steps >= MAP_AREA_DEPTH - 1)
                return fail(error, what + ": no such parent, or more than five levels");
            ++depth[i];
            p = areas[p].parent;
        }
        if (areas[i].parent >= 0) children[areas[i].parent].push_back(static_cast<int>(i));
        for (const auto& ring : areas[i].rings)
            for (MapPoint pt : ring)
                if (!checkPoint(pt, error, what)) return false;
    }
    std::vector<MapTiledSectionTile> tiles;
    for (int level = 0; level < MAP_TILE_LEVELS; ++level) {
        // Bit n of adminLevels switches level n on: a value of 5 writes levels 0 and 2.
        if (!(desc.adminLevels >> level & 1)) continue;
        // Per cell: the areas there, their rings cut to it, whether one covers it all.
        struct Presence {
            std::vector<TileRing> rings;
            bool whole = false;
        };
        std::map<std::pair<int, int>, std::map<int, Presence>> cells;  // (y, x)
        for (size_t i = 0; i < areas.size(); ++i)
            for (const auto& ring : areas[i].rings)
                for (auto& [cell, rings] : cutRing(ring, level)) {
                    Presence& p = cells[{cell.second, cell.first}][static_cast<int>(i)];
                    for (TileRing& r : rings) {
                        p.whole = p.whole || r.wholeCell;
                        p.rings.push_back(std::move(r));
                    }
                }
        for (auto& [yx, present] : cells) {
            // Parents of every area there, so the hierarchy holds.
            std::vector<int> found;
            // Copied first because adding parents changes the map while it is being read. A parent
            // added here without a polygon of its own in the cell gets an entry with an empty
            // polygon group.
            for (const auto& entry : present) found.push_back(entry.first);
            for (int a : found)
                for (int p = areas[a].parent; p >= 0; p = areas[p].parent) present[p];
            // Top-level areas first, then each entry's children together.
            std::vector<int> order;
            for (const auto& [a, p] : present)
                if (areas[a].parent < 0) order.push_back(a);
            const size_t top = order.size();
            if (top > 255) return fail(error, "a tile with more than 255 top-level areas");
            std::vector<std::pair<size_t, size_t>> kids;  // first child entry, count
            // order grows while the loop walks it, which is why it is indexed rather than
            // iterated. With top areas A and B, children C and D of A, and E of B, it becomes A B
            // C D E. A's children start at 2 with count 2, B's at 4 with count 1.
            for (size_t e = 0; e < order.size(); ++e) {
                const size_t first = order.size();
                for (int c : children[order[e]])
                    if (present.count(c)) order.push_back(c);
                kids.push_back({first, order.size() - first});
            }
            if (order.size() > 1024 || order.size() > 0xFFFF) return fail(error, "a tile with more than 1024 areas");
            Bytes groups, points;
            size_t groupWords = 0, pointCount = 0;
            Bytes entries;
            for (size_t e = 0; e < order.size(); ++e) {
                const int a = order[e];
                const Presence& p = present[a];
                // The entry's own position also serves as its index into the name tables, which
                // are written in the same order below. The depth goes into the top two bits and is
                // capped at 3, so the fifth level is stored like the fourth.
                uint16_t flags = static_cast<uint16_t>(e << 1);
                if (depth[a] > 0) flags |= static_cast<uint16_t>(std::min(depth[a], 3) << 14);
                uint16_t group = MAP_AREA_GROUP_NONE;
                // An area that fills the tile needs no polygon, so the marker replaces the group.
                if (!p.whole) {
                    if (groupWords >= MAP_AREA_GROUP_NONE) return fail(error, "a tile with too many area polygons");
                    group = static_cast<uint16_t>(groupWords);
                    groups.PutU32(static_cast<uint32_t>(p.rings.size()));
                    for (const TileRing& r : p.rings) {
                        if (pointCount > 0xFFFF || r.points.size() > 0x7FFF)
                            return fail(error, "a tile with too many area polygon points");
                        // The first point's index takes the lower 16 bits and the number of points
                        // the upper ones. A group's position counts 32-bit words, so a group with
                        // two rings moves the next one on by three.
                        groups.PutU32(static_cast<uint32_t>(pointCount | r.points.size() << 16));
                        for (MapTilePoint pt : r.points) putPoint(points, pt);
                        pointCount += r.points.size();
                    }
                    groupWords += 1 + p.rings.size();
                }
                if (kids[e].second > 1023) return fail(error, "an area with more than 1023 children in a tile");
                entries.PutU16(flags);
                entries.PutU16(group);
                // The child count takes the top 10 bits, which gives the limit of 1023, and the
                // first child's position the lower 22. Without children the word is 0.
                entries.PutU32(static_cast<uint32_t>(kids[e].second << 22 | (kids[e].second ? kids[e].first : 0)));
            }
            Bytes t;
            t.PutU16(0);
            t.PutU16(static_cast<uint16_t>(order.size()));
            t.PutU32(0);  // name tables, patched
            t.PutU32(0);  // point data, patched
            t.PutU32(static_cast<uint32_t>(order.size()));
            t.PutBytes(entries.Bytes().data(), entries.Size());
            t.PutBytes(groups.Bytes().data(), groups.Size());
            t.PatchU32(8, static_cast<uint32_t>(t.Size()));
            t.PutBytes(points.Bytes().data(), points.Size());
            padEven(t);
            if (t.Size() > 0x00FFFFFF) return fail(error, "an area tile beyond 16 MB");
            t.PatchU32(4, static_cast<uint32_t>(t.Size()));
            size_t offset = 0;
            for (int a : order) {
                if (offset > 0xFFFF) return fail(error, "an area tile with too much name text");
                // Offsets and lengths count UTF-16 units from the start of the text, not bytes.
                // Names are stored anew in each tile where the area appears.
                t.PutU16(static_cast<uint16_t>(offset));
                offset += areas[a].name.size();
            }
            for (int a : order) t.PutU8(static_cast<uint8_t>(areas[a].name.size()));
            padEven(t);
            for (int a : order) putText(t, areas[a].name);
            tiles.push_back(MapTiledSectionTile{static_cast<uint8_t>(level),
                                                MapCell{static_cast<int16_t>(yx.second), static_cast<int16_t>(yx.first)},
                                                t.Bytes()});
        }
    }
    return mapBuildTiledSection("ADMIN AREAS", desc.version, {}, std::move(tiles), section, error);
}

bool mapWriteMapSections(const MapDescription& desc, CMapArchiveWriter* writer, MapBuiltRoads* built,
                         std::string* error) {
    std::vector<uint8_t> roads[2 * MAP_ROAD_LEVELS + 1];
    std::vector<uint8_t> lines, detailed, coarse, areas;
    // built is filled by the road step, so it can hold data even when a later section fails. It
    // counts only if this function returns true.
    if (!mapBuildRoadSections(desc, roads, built, error) || !mapBuildLineSection(desc, &lines, error) ||
        !mapBuildFeatureSection(desc.detailed, &detailed, error) ||
        !mapBuildFeatureSection(desc.coarse, &coarse, error) || !mapBuildAreaSection(desc, &areas, error))
        return false;
    writer->SetOrigin(desc.originLon, desc.originLat);
    // The array position is the section number: the tile index first, then the junction and link
    // sections of the road levels. The upper bound is therefore included.
    for (uint32_t s = 0; s <= 2 * MAP_ROAD_LEVELS; ++s) writer->SetSection(s, std::move(roads[s]));
    writer->SetSection(MAP_SECTION_LINES, std::move(lines));
    writer->SetSection(MAP_SECTION_FEATURES, std::move(detailed));
    writer->SetSection(MAP_SECTION_FEATURES_COARSE, std::move(coarse));
    writer->SetSection(MAP_SECTION_AREAS, std::move(areas));
    return true;
}
