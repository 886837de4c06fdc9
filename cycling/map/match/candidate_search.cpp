/*
 * Finds the road links a position fix may lie on and returns them with their polylines in frame
 * coordinates. Search first tries the link of the last match, then lets the walker spend a travel
 * budget link by link beyond that link's end, and scans the tiles under the box if no candidate
 * came out. The walker reports reached links and border exits; exits go into a queue as work for
 * the neighbour tiles, links become candidates. Both classes read the same junction and link
 * tables, so a tile has to be loaded again after work on another one.
 */
#include "cycling/map/match/candidate_search.h"

#include <algorithm>
#include <cmath>

#include "cycling/map/archive/map_link_shape.h"

namespace {

// A reference with both direction bits or with none also counts as reversed; Scan deals with those
// two cases before it asks.
bool isReversed(uint16_t link) { return (link & MAP_LINK_DIRECTIONS) != MAP_LINK_FORWARD; }

// The differences are taken in 64 bits because two int32 coordinates can lie further apart than an
// int32 holds.
float pointDistance(FramePoint a, FramePoint b) {
    const float dx = static_cast<float>(static_cast<int64_t>(b.x) - a.x);
    const float dy = static_cast<float>(static_cast<int64_t>(b.y) - a.y);
    if (dx == 0) return std::fabs(dy);
    if (dy == 0) return std::fabs(dx);
    return std::sqrt(dx * dx + dy * dy);
}

// The negated test also sends NaN to 0, and the upper test keeps the conversion to uint32_t in
// range, outside which it is undefined. Fractions are dropped: 12.9 gives 12.
uint16_t cutTo16(float v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0f) return 0xFFFF;
    return static_cast<uint16_t>(static_cast<uint32_t>(v));
}

}  // namespace

// ---- CLinkWalker --------------------------------------------------------------------------

CLinkWalker::CLinkWalker()
    : m_frame(nullptr), m_history(nullptr), m_junctions(nullptr), m_links(nullptr), m_tile{}, m_base(0) {}

// The pointers are kept, not owned, and the walk uses them without a check, so this has to run
// first.
void CLinkWalker::Init(CMatchFrame* frame, CMatchHistory* history, CJunctionTable* junctions, CLinkTable* links) {
    m_frame = frame;
    m_history = history;
    m_junctions = junctions;
    m_links = links;
}

// Has to run before each ExpandInside, which takes m_reached[0] for the item it has just pushed.
void CLinkWalker::Clear() {
    m_reached.clear();
    m_exits.clear();
    m_visited.clear();
}

// m_tile changes even when loading fails. Zero from the tables means success.
bool CLinkWalker::LoadTile(MapCell tile) {
    m_tile = tile;
    return m_junctions->LoadCellLevels(tile, 1) == 0 && m_links->LoadCellLevels(tile, 1) == 0;
}

// The source link lies in the tile being walked, so m_tile completes its key; the target may lie
// in a neighbour.
void CLinkWalker::Note(uint16_t from, LinkKey to, bool first) {
    m_history->NoteTransition(LinkKey{m_tile.x, m_tile.y, from}, to, first);
}

// For a junction at the tile border, the record's cell and links[0] name the continuation in the
// neighbour. A full list drops the exit, but the transition is still noted.
void CLinkWalker::AddExit(const JunctionRecord& j, double budget, uint16_t from) {
    if (m_exits.size() < MAP_SEARCH_MAX_REACHED) m_exits.push_back(BorderExit{j.cellX, j.cellY, j.links[0], budget});
    Note(from, LinkKey{j.cellX, j.cellY, j.links[0]}, false);
}

// Gives 0 when an end or the polyline is lacking; such a link then costs the walk nothing.
uint16_t CLinkWalker::LinkLength(uint16_t link) {
    // Callers pass references with direction bits, which the table lookups here do not take.
    link &= MAP_LINK_NUMBER;
    const int32_t start = m_junctions->GetLinkStart(link), end = m_junctions->GetLinkEnd(link);
    if (start < 0 || end < 0) return 0;
    if (m_junctions->GetDegree(static_cast<uint16_t>(start)) != 0 &&
        m_junctions->GetDegree(static_cast<uint16_t>(end)) != 0)
        return m_junctions->GetLinkLength(link);
    // A link cut at the tile border keeps the whole road's length value, so
    // the piece in this tile is measured.
    if (!mapLinkPolyline(*m_junctions, *m_links, m_tile, link, &m_polyline)) return 0;
    float sum = 0;
    for (size_t i = 1; i < m_polyline.size(); ++i)
        sum += pointDistance(m_frame->ToFrame(m_polyline[i - 1]), m_frame->ToFrame(m_polyline[i]));
    return cutTo16(sum);
}

// An item's budget is the travel left at its start. Taking off its length gives what is left at
// its end, and only that goes on through the junction; for the matched link nothing is taken off.
// The result is also true when the tile or junction cannot be read, or when the budget ends on the
// item.
bool CLinkWalker::ExpandInside(ReachItem item, MapCell tile, bool first) {
    if (!LoadTile(tile)) return true;
    double b = item.budget;
    m_reached.push_back(ReachItem{item.link, b, 0});
    if (!first) {
        b -= LinkLength(item.link);
        m_reached[0].ahead = m_base - b;
        if (b <= 0) return true;
    } else {
        m_reached[0].ahead = m_base - b;
    }
    JunctionRecord j;
    if (m_junctions->BuildJunction(item.link, 1, &j) != 0) return true;
    // No links at the junction means the tile border. The exit is written out here because AddExit
    // would note the transition with first as false.
    if (j.linkCount == 0) {
        if (m_exits.size() < MAP_SEARCH_MAX_REACHED) m_exits.push_back(BorderExit{j.cellX, j.cellY, j.links[0], b});
        Note(item.link, LinkKey{j.cellX, j.cellY, j.links[0]}, first);
        return true;
    }
    int counted = 0;
    const int k = std::min<int>(j.linkCount, MAP_JUNCTION_MAX_LINKS);
    for (int i = 0; i < k; ++i) {
        // A turn value of 0 bars the link, and a barred link is not counted as a way on.
        if (j.turns[i] == 0) continue;
        ++counted;
        const uint16_t li = j.links[i];
        size_t at = m_reached.size();
        for (size_t r = 0; r < m_reached.size(); ++r)
            if (m_reached[r].link == li) at = r;
        // A link found by an earlier branch takes b without a comparison: b is what is left at
        // this first junction, and no walk from it has more.
        if (at < m_reached.size()) {
            m_reached[at].budget = b;
        } else {
            if (m_reached.size() >= MAP_SEARCH_MAX_REACHED) continue;
            m_reached.push_back(ReachItem{li, b, 0});
        }
        Note(item.link, LinkKey{tile.x, tile.y, li}, first);
        const uint16_t len = LinkLength(li);
        // Ahead follows from the budget left at the link's end. Say 100 m were travelled, the
        // ratio is 1.2 and the matched link had 50 m to go: the reach is 120, the base 20, the
        // starting budget 70. A next link of 30 m leaves 40, so ahead is 20 - 40 = -20: its end,
        // 80 m along, lies 20 m behind the position.
        m_reached[at].ahead = m_base - (b - len);
        if (len < b) WalkInside(li, b - len, 0);
    }
    return counted <= 1;
}

// A link reached before is walked again only if it is now reached with more budget. An arrival
// with 60 after one with 40 replaces it, 40 after 60 is skipped, so shorter ways win and loops
// end.
void CLinkWalker::WalkInside(uint16_t link, double b, int depth) {
    JunctionRecord j;
    if (m_junctions->BuildJunction(link, 1, &j) != 0) return;
    if (j.linkCount == 0) {
        AddExit(j, b, link);
        return;
    }
    const int k = std::min<int>(j.linkCount, MAP_JUNCTION_MAX_LINKS);
    for (int i = 0; i < k; ++i) {
        if (j.turns[i] == 0) continue;
        const uint16_t li = j.links[i];
        // Noted before the link can be skipped, so the history also learns of transitions into
        // links already reached by a better way.
        Note(link, LinkKey{m_tile.x, m_tile.y, li}, false);
        // An index is kept, not a reference, because pushing to m_reached can move its entries.
        size_t at = m_reached.size();
        for (size_t r = 0; r < m_reached.size(); ++r)
            if (m_reached[r].link == li) at = r;
        if (at < m_reached.size()) {
            if (m_reached[at].budget >= b) continue;
            m_reached[at].budget = b;
        } else {
            if (m_reached.size() >= MAP_SEARCH_MAX_REACHED) continue;
            m_reached.push_back(ReachItem{li, b, 0});
        }
        const uint16_t len = LinkLength(li);
        m_reached[at].ahead = m_base - (b - len);
        // Depth runs from 0 to MAP_SEARCH_WALK_DEPTH - 1, which bounds the recursion even where
        // links measure 0.
        if (len < b && depth + 1 < MAP_SEARCH_WALK_DEPTH) WalkInside(li, b - len, depth + 1);
    }
}

bool CLinkWalker::IsVisited(uint16_t link) const {
    return std::find(m_visited.begin(), m_visited.end(), link) != m_visited.end();
}

// Fills m_visited and not m_reached, so the search gets exits from it but no candidates.
bool CLinkWalker::PassThrough(ReachItem item, MapCell tile, bool first) {
    if (!LoadTile(tile)) return true;
    double b = item.budget;
    if (!first) {
        const uint16_t len = LinkLength(item.link);
        // A link that uses up the whole budget ends the walk before its junction.
        if (len >= b) return true;
        b -= len;
    }
    // The list starts afresh with the item, so WalkThrough does not enter it again.
    m_visited.assign(1, item.link);
    JunctionRecord j;
    if (m_junctions->BuildJunction(item.link, 1, &j) != 0) return true;
    if (j.linkCount == 0) {
        AddExit(j, b, item.link);
        return true;
    }
    int counted = 0;
    const int k = std::min<int>(j.linkCount, MAP_JUNCTION_MAX_LINKS);
    for (int i = 0; i < k; ++i) {
        if (j.turns[i] == 0) continue;
        ++counted;
        const uint16_t li = j.links[i];
        if (m_visited.size() < MAP_SEARCH_MAX_REACHED) m_visited.push_back(li);
        Note(item.link, LinkKey{tile.x, tile.y, li}, first);
        const uint16_t len = LinkLength(li);
        if (len < b) WalkThrough(li, b - len);
    }
    return counted <= 1;
}

// Unlike WalkInside this compares no budgets: a link already in m_visited is not entered again,
// whatever is left on arrival.
void CLinkWalker::WalkThrough(uint16_t link, double budget) {
    // Depth first as a recursion would go, on a stack of its own: a tile's
    // whole network can lie within the budget.
    struct Frame {
        uint16_t link;
        double budget;
        JunctionRecord j;
        int next;
        bool built;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{link, budget, {}, 0, false});
    while (!stack.empty()) {
        Frame& f = stack.back();
        // The junction is read only on a frame's first turn. When the frame comes back to the top
        // after a descent, next already points past the links handled.
        if (!f.built) {
            f.built = true;
            if (m_junctions->BuildJunction(f.link, 1, &f.j) != 0) {
                stack.pop_back();
                continue;
            }
            if (f.j.linkCount == 0) {
                AddExit(f.j, f.budget, f.link);
                stack.pop_back();
                continue;
            }
        }
        const int k = std::min<int>(f.j.linkCount, MAP_JUNCTION_MAX_LINKS);
        bool descended = false;
        while (!descended && f.next < k) {
            const int i = f.next++;
            if (f.j.turns[i] == 0) continue;
            const uint16_t li = f.j.links[i];
            Note(f.link, LinkKey{m_tile.x, m_tile.y, li}, false);
            // The visited list also limits the work: once it is full no further link is entered,
            // though transitions are still noted.
            if (IsVisited(li) || m_visited.size() >= MAP_SEARCH_MAX_REACHED) continue;
            m_visited.push_back(li);
            const uint16_t len = LinkLength(li);
            if (len < f.budget) {
                // Worked out before the push, which may move the stack's storage and leave f
                // dangling.
                const double rest = f.budget - len;
                stack.push_back(Frame{li, rest, {}, 0, false});  // f is not used after this
                descended = true;
            }
        }
        if (!descended) stack.pop_back();
    }
}

// ---- CCandidateSearch ---------------------------------------------------------------------

CCandidateSearch::CCandidateSearch()
    : m_frame(nullptr), m_history(nullptr), m_params(nullptr), m_junctions(nullptr), m_links(nullptr), m_matched{} {}

// The walker gets the same tables, so a walk replaces the tile this class had loaded.
void CCandidateSearch::Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params,
                            CJunctionTable* junctions, CLinkTable* links) {
    m_frame = frame;
    m_history = history;
    m_params = params;
    m_junctions = junctions;
    m_links = links;
    m_walker.Init(frame, history, junctions, links);
}

// With a (0,0), b (10,0) and p (3,4), t is 30, l 100 and q 9, so the result is 25 - 9 = 16. With p
// (13,4) q is 169, beyond l, and the nearer end gives 9 + 16 = 25.
double CCandidateSearch::SegmentDistanceSq(MapPoint p, MapPoint a, MapPoint b) {
    if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y)) return 0;
    const int64_t ax = static_cast<int64_t>(p.x) - a.x, ay = static_cast<int64_t>(p.y) - a.y;
    const int64_t bx = static_cast<int64_t>(p.x) - b.x, by = static_cast<int64_t>(p.y) - b.y;
    const int64_t sx = static_cast<int64_t>(b.x) - a.x, sy = static_cast<int64_t>(b.y) - a.y;
    const double t = static_cast<double>(ay * sy) + static_cast<double>(sx * ax);
    const double l = static_cast<double>(sx * sx) + static_cast<double>(sy * sy);
    const double pa = static_cast<double>(ax * ax) + static_cast<double>(ay * ay);
    const double pb = static_cast<double>(bx * bx) + static_cast<double>(by * by);
    if (l >= 1.0) {
        // q is the squared length of the projection of p onto the line; t >= 0 and q <= l put the
        // foot between a and b. Rounding can lift q slightly above pa, hence the floor at 0.
        const double q = t * t / l;
        if (t >= 0 && q <= l) return pa > q ? pa - q : 0.0;
    }
    return std::min(pa, pb);
}

// Reads the loaded tables, so LoadBoth has to succeed for the tile first.
bool CCandidateSearch::BuildPolyline(MapCell tile, uint16_t link, std::vector<MapPoint>* out) {
    return mapLinkPolyline(*m_junctions, *m_links, tile, link, out);
}

bool CCandidateSearch::LoadBoth(MapCell tile) {
    return m_junctions->LoadCellLevels(tile, 1) == 0 && m_links->LoadCellLevels(tile, 1) == 0;
}

// A cheap test of bounding rectangles in which touching edges count. It also passes a line that
// bends around the box, which is why Scan and the follow step ask Near as well.
bool CCandidateSearch::Overlaps(const std::vector<MapPoint>& line, const Box& box) {
    if (line.empty()) return false;
    int32_t x0 = line[0].x, x1 = line[0].x, y0 = line[0].y, y1 = line[0].y;
    for (const MapPoint& p : line) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return !(x0 > box.e.x || x1 < box.w.x || y0 > box.e.y || y1 < box.w.y);
}

// rr is the squared radius, which saves the root. A line with a single point is near nothing.
bool CCandidateSearch::Near(const std::vector<MapPoint>& line, MapPoint p, double rr) {
    for (size_t i = 1; i < line.size(); ++i) {
        const MapPoint a = line[i - 1], b = line[i];
        if (a.x == b.x && a.y == b.y) continue;
        if (SegmentDistanceSq(p, a, b) <= rr) return true;
    }
    return false;
}

// Candidates beyond the limit are dropped silently. Turning the points round for backward travel
// makes the last point the end the rider heads for.
void CCandidateSearch::AddCandidate(std::vector<LinkCandidate>* out, MapCell tile, uint16_t link,
                                    const std::vector<MapPoint>& line, bool reversed, uint32_t reached,
                                    double ahead) {
    if (out->size() >= MAP_SEARCH_MAX_CANDIDATES) return;
    LinkCandidate c;
    c.tileX = tile.x;
    c.tileY = tile.y;
    c.link = link;
    c.reached = reached;
    c.ahead = ahead;
    c.points.reserve(line.size());
    for (const MapPoint& p : line) c.points.push_back(m_frame->ToFrame(p));
    if (reversed) std::reverse(c.points.begin(), c.points.end());
    out->push_back(std::move(c));
}

// Turns border exits into work for tiles still to come. Only entries after index can take an item,
// since the current one is already being worked through; a tile handled earlier gets a new entry.
void CCandidateSearch::QueueBorderExits(std::vector<TileEntry>& queue, size_t index,
                                        const std::vector<BorderExit>& exits) {
    for (const BorderExit& x : exits) {
        const MapCell tile{x.tileX, x.tileY};
        bool known = false;
        for (const TileEntry& e : queue) {
            if (!(e.tile == tile)) continue;
            // The same link queued before with at least this budget already covers the exit. This
            // also stops a road that weaves across a border, as it comes back with no more budget
            // than it had.
            for (const ReachItem& it : e.items)
                if (it.link == x.link && it.budget >= x.budget) known = true;
        }
        if (known) continue;
        bool added = false;
        for (size_t i = index + 1; i < queue.size() && !added; ++i) {
            if (!(queue[i].tile == tile)) continue;
            // When the entry is full the exit is dropped, and added is still set so that no second
            // entry is made for it.
            if (queue[i].items.size() < MAP_SEARCH_MAX_REACHED) queue[i].items.push_back(ReachItem{x.link, x.budget, 0});
            added = true;
        }
        // The queue is bounded: a walk that reaches beyond it stops at the border.
        if (!added && queue.size() < static_cast<size_t>(MAP_SEARCH_MAX_TILES))
            queue.push_back(TileEntry{tile, {ReachItem{x.link, x.budget, 0}}});
    }
}

void CCandidateSearch::Scan(const Box& box, MapCell cellW, MapCell cellE, MapPoint p, double rr,
                            std::vector<LinkCandidate>* out) {
    // The counters are wider than the cell numbers, so stepping past a cell at 32767 ends the loop
    // instead of wrapping.
    for (int32_t cx = cellW.x; cx <= cellE.x; ++cx) {
        for (int32_t cy = cellW.y; cy <= cellE.y; ++cy) {
            const MapCell cell{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
            if (!LoadBoth(cell)) continue;
            const uint16_t total = m_junctions->TotalLinkCount();
            for (uint16_t link = 0; link < total; ++link) {
                if (!BuildPolyline(cell, link, &m_line) || !Overlaps(m_line, box) || !Near(m_line, p, rr)) continue;
                const uint16_t d = m_junctions->GetLinkFlags(link);
                if (d == 0) continue;
                // A link open both ways gives two candidates with opposite point orders, so the
                // direction of travel is decided by the later choice. A one-way link gives one,
                // and flags of 0 give none.
                if (d == MAP_LINK_DIRECTIONS) {
                    AddCandidate(out, cell, link | MAP_LINK_BACKWARD, m_line, true, 0, 0);
                    AddCandidate(out, cell, link | MAP_LINK_FORWARD, m_line, false, 0, 0);
                } else {
                    AddCandidate(out, cell, link | d, m_line, isReversed(d), 0, 0);
                }
            }
        }
    }
}

int CCandidateSearch::Search(const FixState& state, std::vector<LinkCandidate>* out) {
    out->clear();
    const MatchParams& P = *m_params;
    const MapPoint p{state.x, state.y};
    const FramePoint f = m_frame->ToFrame(p);
    const int32_t range = P.GET_RANGE;
    Box box;
    // The box is built in frame units around the fix and then turned into map units, in which the
    // polylines are stored.
    box.w = m_frame->FromFrame(FramePoint{f.x - range, f.y - range});
    box.e = m_frame->FromFrame(FramePoint{f.x + range, f.y + range});
    // Road tiles are cells of the base grid whatever the frame's level.
    const TileKey grid(0);
    MapCell cellW, cellE;
    uint16_t tx, ty;
    grid.LocatePoint(box.w, &cellW.x, &cellW.y, &tx, &ty);
    grid.LocatePoint(box.e, &cellE.x, &cellE.y, &tx, &ty);
    // The distance to the box's west edge serves as the search radius in map units. Zero means the
    // range vanished in the conversion.
    const int64_t r = static_cast<int64_t>(p.x) - box.w.x;
    if (r <= 0) return MAP_SEARCH_NO_RANGE;
    const double rr = static_cast<double>(r) * static_cast<double>(r);

    bool matched = m_history->GetMatched(&m_matched) != 0;
    double sum = 0;
    if (matched) {
        // The travel since the last match is this fix's move plus what had added up before it.
        // Beyond MAX_RANGE the match is forgotten and the scan takes over.
        sum = state.moved + m_matched.sinceMatch;
        if (sum > P.MAX_RANGE) {
            m_history->ClearMatched();
            matched = false;
        }
    }
    bool nearEnd = false, noChoice = false;
    if (matched) {
        // The reach is the travel stretched by the ratio, and the base is the stretch alone. The
        // walker needs the base to express ahead against the travel without the stretch.
        const double reach = P.PREDICT_RATIO * sum;
        const double base = reach - sum;
        const MapCell tile{m_matched.tileX, m_matched.tileY};
        // With 50 m travelled, a ratio of 1.2 and 80 m to the end, the reach of 60 stays on the
        // link and ahead is 30. If the link misses the box, the match is cleared and the scan
        // follows.
        if (reach <= m_matched.toEnd) {
            if (LoadBoth(tile) && BuildPolyline(tile, m_matched.link, &m_line) && Overlaps(m_line, box)) {
                AddCandidate(out, tile, m_matched.link, m_line, isReversed(m_matched.link), 1,
                             m_matched.toEnd - sum);
                return MAP_SEARCH_FOUND;
            }
            m_history->ClearMatched();
        } else {
            std::vector<TileEntry> queue;
            const double budget = reach - m_matched.toEnd;
            // Entry 0 holds just the matched link and later exits cannot join it, so first is true
            // for exactly this item.
            queue.push_back(TileEntry{tile, {ReachItem{m_matched.link, budget, 0}}});
            nearEnd = budget < P.NEAR_END_LENGTH;
            m_walker.SetBase(base);
            struct Gathered {
                MapCell tile;
                uint16_t link;
                double ahead;
            };
            std::vector<Gathered> gathered;
            for (size_t e = 0; e < queue.size(); ++e) {
                if (queue[e].items.empty()) continue;
                const MapCell t = queue[e].tile;
                if (m_junctions->LoadCellLevels(t, 1) != 0) continue;
                // Only tiles that hold a corner of the box have their links gathered; the others
                // are just passed through.
                const bool inside = (t.x == cellW.x || t.x == cellE.x) && (t.y == cellW.y || t.y == cellE.y);
                // Copied because QueueBorderExits can grow the queue and move its entries during
                // the loop.
                const std::vector<ReachItem> items = queue[e].items;
                for (const ReachItem& item : items) {
                    m_walker.Clear();
                    const bool first = e == 0;
                    bool nc;
                    if (inside) {
                        nc = m_walker.ExpandInside(item, t, first);
                        for (const ReachItem& got : m_walker.Reached()) {
                            bool seen = false;
                            // A link reached from several items of a tile keeps the ahead value of
                            // the first.
                            for (const Gathered& g : gathered) seen = seen || (g.tile == t && g.link == got.link);
                            if (!seen) gathered.push_back(Gathered{t, got.link, got.ahead});
                        }
                    } else {
                        nc = m_walker.PassThrough(item, t, first);
                    }
                    if (first) noChoice = nc;
                    QueueBorderExits(queue, e, m_walker.Exits());
                }
            }
            // Candidates are built after the walk because it goes on loading other tiles; here
            // each link's tile is loaded again for its polyline.
            for (const Gathered& g : gathered) {
                if (out->size() >= MAP_SEARCH_MAX_CANDIDATES) break;
                if (!LoadBoth(g.tile) || !BuildPolyline(g.tile, g.link, &m_line)) continue;
                if (!Overlaps(m_line, box) || !Near(m_line, p, rr)) continue;
                AddCandidate(out, g.tile, g.link, m_line, isReversed(g.link), 1, g.ahead);
            }
            // Following found nothing near the fix: the match is of no more use.
            if (out->empty()) m_history->ClearMatched();
        }
    }
    if (out->empty()) Scan(box, cellW, cellE, p, rr, out);
    if (out->empty()) return MAP_SEARCH_NONE;
    // The near codes rest on nearEnd and noChoice alone, also when the candidates came from the
    // scan.
    if (nearEnd) return noChoice ? MAP_SEARCH_NEAR_ONWARD : MAP_SEARCH_NEAR_CHOICE;
    return MAP_SEARCH_FOUND;
}
