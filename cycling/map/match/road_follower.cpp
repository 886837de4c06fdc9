/*
 * Continues the rider's position along the road when it has to be estimated. Plan searches the
 * links ahead of the last match, or of the last candidates, for a path to a preferred road; Start
 * puts the walk at the last known place on that path, and each Advance reports a point one
 * second's travel further on. Init comes first, and Stop drops the path, so a new plan is needed
 * before the next start. The metric frame is shared with other stages, so its matrix is set again
 * before measuring. The lock covers the walk, not the planning.
 */
#include "cycling/map/match/road_follower.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cycling/map/archive/map_link_shape.h"

namespace {

constexpr double kMatchedSlack = 70.0;     // metres added to the travel since the match
constexpr double kMatchedMargin = 1.3;
constexpr uint32_t kCandidateReach = 90;  // metres from a candidate to a preferred link
// Turn codes that do not lead on: not allowed, back along the arrival link, back at a dead end.
bool leadsOn(uint8_t turn) { return turn != 0 && turn != MAP_TURN_BACK && turn != MAP_TURN_DEAD_END; }

uint32_t toUnsigned32(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// An in-tile point of a level-0 cell in map units.
MapPoint tileToMap(const TileKey& key, int32_t x, int32_t y) {
    const int64_t mx = key.cellOriginX + static_cast<int64_t>(x) * key.step;
    const int64_t my = key.cellOriginY + static_cast<int64_t>(y) * key.step;
    return MapPoint{mapTruncToInt32(static_cast<double>(mx)), mapTruncToInt32(static_cast<double>(my))};
}

TileKey cellKey(MapCell cell) {
    TileKey key(0);
    key.cellX = cell.x;
    key.cellY = cell.y;
    key.Update();
    return key;
}

}  // namespace

CRoadFollower::CRoadFollower()
    : m_frame(nullptr),
      m_history(nullptr),
      m_junctions(nullptr),
      m_links(nullptr),
      m_matched{},
      m_active(false),
      m_path{},
      m_count(0),
      m_marker(0),
      m_found(false),
      m_maxLength(0),
      m_work(0),
      m_generation(0),
      m_visits{},
      m_output{},
      m_index(0),
      m_pointCount(0),
      m_segment(0),
      m_polyline(nullptr),
      m_polylineCapacity(0),
      m_segLength(0),
      m_offset(0),
      m_step(20),
      m_reference{} {}

CRoadFollower::~CRoadFollower() { delete[] m_polyline; }

void CRoadFollower::Init(CMatchFrame* frame, CMatchHistory* history, CJunctionTable* junctions, CLinkTable* links) {
    m_frame = frame;
    m_history = history;
    m_junctions = junctions;
    m_links = links;
}

bool CRoadFollower::IsActive() {
    CHostLockGuard guard(m_lock);
    return m_active;
}

// ---- Measuring ------------------------------------------------------------------------

double CRoadFollower::SegmentLength(MapPoint p, MapPoint q) const {
    const FramePoint a = m_frame->ToFrame(p), b = m_frame->ToFrame(q);
    // Points at the frame's origin stand for positions that were never set.
    if (a.x == 0 || a.y == 0 || b.x == 0 || b.y == 0) return 0;
    return m_frame->Distance(a, b);
}

uint32_t CRoadFollower::SegmentBearing(MapPoint p, MapPoint q) const { return m_frame->Bearing(p, q); }

bool CRoadFollower::LoadTile(MapCell cell, bool junctions, bool links) {
    if (junctions && m_junctions->LoadCellLevels(cell, 1) != 0) return false;
    if (links && m_links->LoadCellLevels(cell, 1) != 0) return false;
    return true;
}

// Reads whichever link tile is loaded, so the link's own tile has to be in place. A link without a
// reader counts as not preferred.
bool CRoadFollower::IsPreferred(uint16_t link) const {
    const uint16_t number = link & MAP_LINK_NUMBER;
    const CLinkLevelReader* reader = m_links->ReaderOfLink(number);
    return reader && IsPreferredLink(reader->GetKindByte(number));
}

uint16_t CRoadFollower::LinkLength(uint16_t link, MapCell tile) {
    link &= MAP_LINK_NUMBER;
    if (!LoadTile(tile, true, false)) return 0;
    const int32_t start = m_junctions->GetLinkStart(link), end = m_junctions->GetLinkEnd(link);
    if (start < 0 || end < 0) return 0;
    if (m_junctions->GetDegree(static_cast<uint16_t>(start)) != 0 &&
        m_junctions->GetDegree(static_cast<uint16_t>(end)) != 0)
        return m_junctions->GetLinkLength(link);
    // A link cut at the tile border: the stored length is the whole road's,
    // so the piece is measured.
    if (!LoadTile(tile, false, true)) return 0;
    m_frame->SetMatrixAt(m_reference);
    MapTilePoint first, last;
    uint16_t n = 0;
    if (mapJunctionPoint(*m_links, static_cast<uint16_t>(start), &first) < 0 ||
        mapJunctionPoint(*m_links, static_cast<uint16_t>(end), &last) < 0)
        return 0;
    const MapPoint* shape = mapLinkShape(*m_links, link, first, &n);
    if (!shape) return 0;
    const TileKey key = cellKey(tile);
    float sum = 0;
    MapPoint prev = tileToMap(key, first.x, first.y);
    for (uint16_t i = 0; i <= n; ++i) {
        const MapPoint next = i < n ? tileToMap(key, shape[i].x, shape[i].y) : tileToMap(key, last.x, last.y);
        sum += static_cast<float>(SegmentLength(prev, next));
        prev = next;
    }
    return static_cast<uint16_t>(toUnsigned32(sum));
}

// The line is both end junctions with the shape points between them: 3 shape points give 5 points
// and 4 segments. Both tables must hold the entry's tile. On false the point count is 0.
bool CRoadFollower::BuildPolyline(const LinkRef& entry) {
    m_pointCount = 0;
    const uint16_t link = entry.link & MAP_LINK_NUMBER;
    const int32_t start = m_junctions->GetLinkStart(link), end = m_junctions->GetLinkEnd(link);
    MapTilePoint first, last;
    if (start < 0 || end < 0 || mapJunctionPoint(*m_links, static_cast<uint16_t>(start), &first) < 0 ||
        mapJunctionPoint(*m_links, static_cast<uint16_t>(end), &last) < 0)
        return false;
    uint16_t n = 0;
    const MapPoint* shape = mapLinkShape(*m_links, link, first, &n);
    if (!shape || n + 2 > m_polylineCapacity) return false;
    const TileKey key = cellKey(MapCell{entry.cellX, entry.cellY});
    m_polyline[0] = tileToMap(key, first.x, first.y);
    for (uint16_t i = 0; i < n; ++i) m_polyline[i + 1] = tileToMap(key, shape[i].x, shape[i].y);
    m_polyline[n + 1] = tileToMap(key, last.x, last.y);
    m_pointCount = n + 2;
    if ((entry.link & MAP_LINK_DIRECTIONS) == MAP_LINK_BACKWARD) std::reverse(m_polyline, m_polyline + m_pointCount);
    return true;
}

// ---- Planning -----------------------------------------------------------------------------

void CRoadFollower::NewSearch() {
    m_work = 0;
    // A new number makes the earlier visits stale without clearing the table. When it wraps to 0
    // the slots are cleared, because old numbers would match again later, and 0 is kept for unused
    // slots.
    if (++m_generation == 0) {
        for (Visit& v : m_visits) v.generation = 0;
        m_generation = 1;
    }
}

// True when the link was already reached at this distance or less. A shorter way is recorded and
// searched again: after 300 m, 250 m returns false and lowers the record, and 280 m then returns
// true. The link counts with its direction bits, so each direction is a visit of its own.
bool CRoadFollower::Visited(MapCell cell, uint16_t link, int64_t reached) {
    const int32_t distance = static_cast<int32_t>(std::clamp<int64_t>(reached, INT32_MIN, INT32_MAX));
    uint32_t h = (static_cast<uint16_t>(cell.x) * 0x9E37u) ^ (static_cast<uint16_t>(cell.y) * 0x85EBu) ^
                 (link * 0x2C1Bu);
    h ^= h >> 7;
    for (uint32_t probe = 0; probe < kVisitSlots; ++probe) {
        // A slot from an earlier search counts as free. Nothing is removed within a search, so the
        // first free slot proves that the link is not stored further on. The mask needs a slot
        // count that is a power of two.
        Visit& v = m_visits[(h + probe) & (kVisitSlots - 1)];
        if (v.generation != m_generation) {
            v = Visit{m_generation, cell.x, cell.y, link, distance};
            return false;
        }
        if (v.cellX == cell.x && v.cellY == cell.y && v.link == link) {
            if (v.distance <= distance) return true;
            v.distance = distance;
            return false;
        }
    }
    return true;  // the table is full: treat as seen, which ends the search
}

bool CRoadFollower::BeginPath(MapCell cell, uint16_t link) {
    m_found = false;
    m_marker = 0;
    m_count = 0;
    if (!LoadTile(cell, false, true)) return false;
    m_path[0] = LinkRef{cell.x, cell.y, link};
    m_count = 1;
    m_found = IsPreferred(link);
    return true;
}

void CRoadFollower::Append(MapCell cell, uint16_t link, bool mark) {
    if (mark) m_marker = m_count;
    // No bound is checked here: the depth limit in FindPath lets at most MAP_FOLLOW_MAX_PATH - 1
    // links follow the first.
    m_path[m_count++] = LinkRef{cell.x, cell.y, link};
}

// Depth-first search for a way to a preferred link and on along preferred links; distance is the
// metres travelled up to the end of ref. It takes the first way that works, not the shortest.
// Links are appended while returning from a success, deepest first, so failed branches leave none
// behind.
int CRoadFollower::FindPath(uint16_t ref, MapCell tile, int64_t distance, int depth) {
    // Once a preferred link is met distance no longer bounds the search: the
    // path length, the visited links and the work bound end it instead.
    // Where the search stops, the path ends when it already has a preferred link.
    const int ends = m_found ? 1 : 0;
    if (depth >= MAP_FOLLOW_MAX_PATH - 1 || m_work >= MAP_FOLLOW_MAX_WORK) return ends;
    ++m_work;
    bool mark = false;
    JunctionRecord j;
    if (!LoadTile(tile, true, false) || m_junctions->BuildJunction(ref, 1, &j) != 0) return ends;

    if (j.linkCount == 0) {
        // The road goes on in the neighbour tile.
        const MapCell next{j.cellX, j.cellY};
        const uint16_t onward = j.links[0];
        if (!LoadTile(next, false, true)) return ends;
        if (IsPreferred(onward)) {
            if (!m_found) m_found = mark = true;
        } else if (m_found) {
            return 1;
        }
        const int64_t e = distance + LinkLength(onward, next);
        if (!m_found && e > m_maxLength) return 0;
        if (Visited(next, onward, e)) return m_found ? 1 : 0;
        if (!FindPath(onward, next, e, depth + 1)) return 0;
        Append(next, onward, mark);
        return 1;
    }

    if (!LoadTile(tile, false, true)) return ends;
    const int k = std::min<int>(j.linkCount, MAP_JUNCTION_MAX_LINKS);
    for (int i = 0; i < k; ++i) {
        if (!leadsOn(j.turns[i])) continue;
        const uint16_t li = j.links[i];
        const uint8_t kind = [&] {
            const CLinkLevelReader* r = m_links->ReaderOfLink(li & MAP_LINK_NUMBER);
            return r ? r->GetKindByte(li & MAP_LINK_NUMBER) : uint8_t{0};
        }();
        if (IsPreferredLink(kind)) {
            if ((kind & 0x0F) == 4) {
                // A kind-4 link gives way to a later preferred link of another kind.
                bool later = false;
                for (int m = i + 1; m < k && !later; ++m) {
                    if (!leadsOn(j.turns[m])) continue;
                    const uint16_t lm = j.links[m] & MAP_LINK_NUMBER;
                    const CLinkLevelReader* r = m_links->ReaderOfLink(lm);
                    const uint8_t km = r ? r->GetKindByte(lm) : 0;
                    later = IsPreferredLink(km) && (km & 0x0F) != 4;
                }
                if (later) continue;
            }
            if (!m_found) m_found = mark = true;
        } else if (m_found) {
            return 1;  // the path ends before this link
        }
        // LinkLength reads the same tile, so both tables still hold it here.
        const int64_t e = distance + LinkLength(li, tile);
        if (!m_found && e > m_maxLength) continue;
        if (Visited(tile, li, e)) {
            if (m_found) return 1;
            continue;
        }
        if (FindPath(li, tile, e, depth + 1)) {
            Append(tile, li, mark);
            return 1;
        }
        // The deeper search may have loaded neighbour tiles, and the next link is read from this
        // tile's tables. The junction itself is a local copy and stays whole.
        if (!LoadTile(tile, true, true)) return 0;
    }
    return 0;
}

int CRoadFollower::Plan() {
    MatchResultEx matched;
    int r = 0;
    NewSearch();
    if (m_history->GetMatched(&matched)) {
        m_matched = matched;
        // With 200 m travelled since the match the reach is (200 + 70) * 1.3 = 351 m.
        m_maxLength = toUnsigned32((matched.sinceMatch + kMatchedSlack) * kMatchedMargin);
        m_reference = MapPoint{matched.x, matched.y};
        const MapCell cell{matched.tileX, matched.tileY};
        if (!BeginPath(cell, matched.link)) return 0;
        const int64_t d = matched.toEnd;
        if (!m_found && d > m_maxLength) {
            m_count = 0;
            return 0;
        }
        Visited(cell, matched.link, d);
        r = FindPath(matched.link, cell, d, 0);
    } else {
        const MatchResultEx last = m_history->GetLast();
        if (last.status == MAP_MATCH_NO_ROAD) return 0;
        m_maxLength = kCandidateReach;
        m_reference = MapPoint{last.x, last.y};
        for (int i = 0; i < last.candidateCount && i < MAP_MATCH_MAX_RESULT_CANDIDATES && !r; ++i) {
            const MatchCandidate& c = last.candidates[i];
            const MapCell cell{c.tileX, c.tileY};
            const uint16_t link = static_cast<uint16_t>(c.link);
            if (!BeginPath(cell, link)) continue;
            // Outside status 2 toEnd is -1, which counts the rider as already at the link's end.
            const int64_t d = c.toEnd;
            if (!m_found && d > kCandidateReach) continue;
            // Each candidate gets an empty table and the full work budget; visits left by a failed
            // one could block its ways.
            NewSearch();
            Visited(cell, link, d);
            r = FindPath(link, cell, d, 0);
        }
    }
    if (!r) {
        m_count = 0;
        return 0;
    }
    // The search appended the deepest link first.
    std::reverse(m_path + 1, m_path + m_count);
    // The reversal moves index i to m_count - i: with 5 entries a marker of 2 becomes 3. A marker
    // of 0 stands for the start link, which stays in place.
    if (m_marker) m_marker = m_count - m_marker;
    return 1;
}

// ---- Walking ------------------------------------------------------------------------------

void CRoadFollower::Start(double speed) {
    CHostLockGuard guard(m_lock);
    m_output = MatchResult{};
    const int capacity = std::max<int>(m_links->MaxRecords(), 1) + 2;
    if (!m_polyline || m_polylineCapacity < capacity) {
        delete[] m_polyline;
        m_polyline = new (std::nothrow) MapPoint[capacity];
        m_polylineCapacity = m_polyline ? capacity : 0;
        if (!m_polyline) {
            m_active = false;
            return;
        }
    }
    // Metres per hour become whole metres per second: 15000 gives 4, and below 3600 the walk
    // stands still.
    m_step = toUnsigned32(speed * (1.0 / 3600));
    m_pointCount = 0;
    m_segment = 0;
    m_offset = -static_cast<double>(m_step);
    // Unless Setup finds a better place, the walk stands before the marked link with one step
    // owed, so the first Advance enters that link and reports a point one step into it.
    m_index = m_marker - 1;
    Setup();
    m_active = true;
}

// Looks for the last result's own link on the path first, then for its candidates in their order.
// With none of them on the path the values set by Start stand.
void CRoadFollower::Setup() {
    const MatchResultEx last = m_history->GetLast();
    if (last.status == MAP_MATCH_NO_ROAD) return;
    int64_t remaining = -1;
    int index = -1;
    for (int i = 0; i < m_count && index < 0; ++i) {
        if (m_path[i].cellX == last.tileX && m_path[i].cellY == last.tileY && m_path[i].link == last.link) {
            index = i;
            remaining = last.toEnd;
        }
    }
    for (int c = 0; c < last.candidateCount && c < MAP_MATCH_MAX_RESULT_CANDIDATES && index < 0; ++c) {
        const MatchCandidate& cand = last.candidates[c];
        for (int i = 0; i < m_count && index < 0; ++i) {
            if (m_path[i].cellX == cand.tileX && m_path[i].cellY == cand.tileY && m_path[i].link == cand.link) {
                index = i;
                remaining = std::max<int32_t>(cand.toEnd, 0);
            }
        }
    }
    if (index < 0) return;
    m_index = index;
    m_frame->SetMatrixAt(m_reference);
    const LinkRef& entry = m_path[m_index];
    if (!LoadTile(MapCell{entry.cellX, entry.cellY}, true, true) || !BuildPolyline(entry)) return;
    m_segment = -1;
    m_offset = 0;
    // Finds the segment holding the point that lies remaining metres before the link's end, going
    // back from the last one. With segments of 30, 40 and 50 m and 70 m remaining, the last leaves
    // 20, which falls in the 40 m segment: m_segment is 1 and m_offset 20.
    for (int s = m_pointCount - 2; s >= 0; --s) {
        const double length = SegmentLength(m_polyline[s], m_polyline[s + 1]);
        if (remaining <= length) {
            m_segment = s;
            m_offset = static_cast<double>(remaining);
            m_segLength = length;
            m_output.heading = SegmentBearing(m_polyline[s], m_polyline[s + 1]);
            break;
        }
        remaining -= static_cast<int64_t>(length);
    }
    // The first step is taken here, since Advance reports before it steps. A distance longer than
    // the line leaves m_segment at -1, and Advance then enters at the line's first segment.
    m_offset -= m_step;
}

// m_offset holds the metres left to the current segment's end; below 0 it is travel still owed to
// the segments that follow. When 0 is returned, out is not written.
int CRoadFollower::Advance(MatchResult* out) {
    CHostLockGuard guard(m_lock);
    if (!m_active) return 0;
    m_frame->SetMatrixAt(m_reference);
    // Also when the walk stands on no segment (a set-up that stopped early
    // with a step of 0): it then begins at the next entry's first point.
    while (m_offset < 0 || !OnSegment()) {
        ++m_segment;
        if (m_segment >= m_pointCount - 1) {
            if (m_index + 1 >= m_count) return 0;  // the end of the path
            ++m_index;
            const LinkRef& entry = m_path[m_index];
            if (!LoadTile(MapCell{entry.cellX, entry.cellY}, true, true) || !BuildPolyline(entry)) return 0;
            m_segment = 0;
        }
        const MapPoint s = m_polyline[m_segment], e = m_polyline[m_segment + 1];
        m_segLength = SegmentLength(s, e);
        // An overshoot carries over: 2 m owed (-2) on a new 40 m segment leaves 38. If the sum is
        // still negative, this segment is passed as well.
        m_offset += m_segLength;
        m_output.heading = SegmentBearing(s, e);
    }
    const MapPoint s = m_polyline[m_segment], e = m_polyline[m_segment + 1];
    MapPoint at = e;
    if (m_segLength > 0) {
        // f is the share of the segment still ahead: 10 m left of 40 gives 0.25, so the point lies
        // a quarter of the way back from e to s.
        const double f = (1.0 / m_segLength) * m_offset;
        at.x = mapTruncToInt32((s.x - static_cast<double>(e.x)) * f + e.x);
        at.y = mapTruncToInt32((s.y - static_cast<double>(e.y)) * f + e.y);
    }
    double toEnd = m_offset;
    for (int i = m_segment + 1; i + 1 < m_pointCount; ++i) {
        const double dx = static_cast<double>(m_polyline[i + 1].x) - m_polyline[i].x;
        const double dy = static_cast<double>(m_polyline[i + 1].y) - m_polyline[i].y;
        const double east = m_frame->a * dx + m_frame->b * dy, north = m_frame->c * dx + m_frame->d * dy;
        toEnd += std::trunc(std::sqrt(north * north + east * east));
    }
    const LinkRef& entry = m_path[m_index];
    m_output.status = MAP_MATCH_ESTIMATED;
    m_output.x = at.x;
    m_output.y = at.y;
    m_output.tileX = entry.cellX;
    m_output.tileY = entry.cellY;
    m_output.link = entry.link;
    m_output.toEnd = static_cast<uint16_t>(std::min<uint32_t>(toUnsigned32(toEnd), 0xFFFF));
    m_output.distance = 0;
    *out = m_output;
    m_offset -= m_step;
    return 1;
}

// Holding the lock keeps the points from being freed under a running Advance. The null pointer and
// the capacity of 0 make the next Start allocate again.
void CRoadFollower::Stop() {
    CHostLockGuard guard(m_lock);
    delete[] m_polyline;
    m_polyline = nullptr;
    m_polylineCapacity = 0;
    m_active = false;
    m_count = 0;
}
