#include "tools/map_road_surfaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <queue>
#include <unordered_map>

namespace {

// Surfaces by road class (0-10): the shape class whose colour matches the
// road's and a width that reads at 1:5000 and is about the street's own at
// 1:1000 (a unit is about a metre).
constexpr MapRoadSurface kSurfaces[] = {
    {55, 2},  // paths
    {15, 9},  // motorways
    {15, 6},  // motorway links
    {25, 8},  // trunk roads
    {35, 7},  // primary roads
    {35, 5},  // their links
    {45, 6},  // secondary
    {45, 5},  // tertiary
    {55, 4},  // streets
    {55, 3},  // service roads
    {55, 4},  // pedestrian streets
};
constexpr int kRoadClasses = sizeof kSurfaces / sizeof kSurfaces[0];
// Drawing order by road class: paths first, motorways last (on top).
constexpr int kRank[kRoadClasses] = {0, 10, 8, 9, 7, 6, 5, 4, 3, 1, 2};
constexpr int32_t kWidest = 9;

// Corners of a round end; fixed angles, so ends at one point coincide.
constexpr int kCorners = 16;
// How far inside another surface a point must lie to count as inside, so
// that edges lying on one another stay outlined.
constexpr double kInside = 0.01;

struct P {
    double x, y;
};

double cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// One straight stretch of a link: a convex polygon, counter-clockwise.
struct Stretch {
    int link;
    int rank;
    uint8_t cls;
    std::vector<P> ring;
    double minX, minY, maxX, maxY;
};

// Convex hull, counter-clockwise, without collinear or repeated points.
std::vector<P> hull(std::vector<P> pts) {
    std::sort(pts.begin(), pts.end(), [](P a, P b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(), [](P a, P b) { return a.x == b.x && a.y == b.y; }), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<P> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

// A stretch from a to b: round at b, and at a too unless the stretch
// before it ends there (its round end then makes the join, and a flat start
// keeps this stretch's fill off that stretch's outline).
Stretch stretchOf(MapPoint a, MapPoint b, int32_t half, bool roundStart) {
    P corner[kCorners];
    for (int k = 0; k < kCorners; ++k) {
        const double angle = 2 * std::numbers::pi * k / kCorners;
        corner[k] = P{static_cast<double>(std::lround(half * std::cos(angle))),
                      static_cast<double>(std::lround(half * std::sin(angle)))};
    }
    std::vector<P> pts;
    for (const P& c : corner) pts.push_back(P{b.x + c.x, b.y + c.y});
    if (roundStart || (a.x == b.x && a.y == b.y)) {
        for (const P& c : corner) pts.push_back(P{a.x + c.x, a.y + c.y});
    } else {
        // The corners of the round end at a nearest to the two sides.
        const double along = std::atan2(double(b.y - a.y), double(b.x - a.x));
        for (double side : {along + std::numbers::pi / 2, along - std::numbers::pi / 2}) {
            const long k = std::lround(side / (2 * std::numbers::pi) * kCorners);
            const P& c = corner[((k % kCorners) + kCorners) % kCorners];
            pts.push_back(P{a.x + c.x, a.y + c.y});
        }
    }
    Stretch s{};
    s.ring = hull(std::move(pts));
    s.minX = s.maxX = s.ring[0].x;
    s.minY = s.maxY = s.ring[0].y;
    for (const P& p : s.ring) {
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
        s.minY = std::min(s.minY, p.y);
        s.maxY = std::max(s.maxY, p.y);
    }
    return s;
}

// The part (t0, t1) of the segment a-b strictly inside the convex ring;
// false when none.
bool insidePart(P a, P b, const std::vector<P>& ring, double* t0, double* t1) {
    double lo = 0, hi = 1;
    const P d{b.x - a.x, b.y - a.y};
    for (size_t j = 0; j < ring.size(); ++j) {
        const P v = ring[j], w = ring[(j + 1) % ring.size()];
        const P e{w.x - v.x, w.y - v.y};
        const double length = std::hypot(e.x, e.y);
        // Inside: left of every edge by more than kInside.
        const double start = e.x * (a.y - v.y) - e.y * (a.x - v.x) - kInside * length;
        const double slope = e.x * d.y - e.y * d.x;
        if (slope == 0) {
            if (start <= 0) return false;
            continue;
        }
        const double t = -start / slope;
        if (slope > 0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        if (lo >= hi) return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

// The points that keep a link within half a unit of its shape: the points
// of a straight run only add stretches. In one pass, as a winding link can
// have thousands of points; a run is checked whole against its chord and
// ends after kLongestRun points.
std::vector<MapPoint> withoutStraightPoints(const std::vector<MapPoint>& in) {
    constexpr size_t kLongestRun = 64;
    std::vector<MapPoint> out;
    size_t runStart = 0;  // in[runStart] is the last point kept
    for (size_t i = 0; i < in.size(); ++i) {
        if (!out.empty() && out.back().x == in[i].x && out.back().y == in[i].y) continue;
        if (out.empty()) {
            out.push_back(in[i]);
            runStart = i;
            continue;
        }
        // Can the chord from the last kept point to in[i] stand for every
        // point between them?
        const MapPoint a = in[runStart], c = in[i];
        const double dx = c.x - a.x, dy = c.y - a.y, length = std::hypot(dx, dy);
        bool straight = i - runStart <= kLongestRun && length > 0;
        for (size_t k = runStart + 1; k < i && straight; ++k) {
            const double px = in[k].x - a.x, py = in[k].y - a.y;
            const double along = (px * dx + py * dy) / length;
            straight = std::fabs(px * dy - py * dx) / length <= 0.5 && along >= 0 && along <= length;
        }
        if (!straight) {
            out.push_back(in[i - 1]);
            runStart = i - 1;
        }
        if (i + 1 == in.size() && !(out.back().x == c.x && out.back().y == c.y)) out.push_back(c);
    }
    return out;
}

bool overlaps(const Stretch& s, double minX, double minY, double maxX, double maxY) {
    return s.minX < maxX && minX < s.maxX && s.minY < maxY && minY < s.maxY;
}

// The links whose surfaces may meet each link's: those at its junctions
// and those a short way on, where links shorter than two road widths lie.
std::vector<std::vector<int>> joinedLinks(const MapDescription& d, const std::vector<double>& lengths) {
    std::vector<std::vector<int>> at(d.junctions.size());
    for (size_t i = 0; i < d.links.size(); ++i) {
        at[d.links[i].from].push_back(static_cast<int>(i));
        if (d.links[i].to != d.links[i].from) at[d.links[i].to].push_back(static_cast<int>(i));
    }
    // Per junction the junctions within reach along the links.
    const double reach = 2.0 * kWidest;
    std::vector<std::vector<int>> near(d.junctions.size());
    for (size_t j = 0; j < d.junctions.size(); ++j) {
        std::unordered_map<int, double> best{{static_cast<int>(j), 0.0}};
        using Item = std::pair<double, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        queue.push({0.0, static_cast<int>(j)});
        while (!queue.empty()) {
            const auto [dist, k] = queue.top();
            queue.pop();
            if (dist > best[k]) continue;
            near[j].push_back(k);
            for (int l : at[k]) {
                const int other = d.links[l].from == k ? d.links[l].to : d.links[l].from;
                const double next = dist + lengths[l];
                if (next > reach) continue;
                auto it = best.find(other);
                if (it != best.end() && it->second <= next) continue;
                best[other] = next;
                queue.push({next, other});
            }
        }
    }
    std::vector<std::vector<int>> joined(d.links.size());
    for (size_t i = 0; i < d.links.size(); ++i) {
        std::vector<int>& out = joined[i];
        for (int end : {d.links[i].from, d.links[i].to})
            for (int k : near[end]) out.insert(out.end(), at[k].begin(), at[k].end());
        out.push_back(static_cast<int>(i));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return joined;
}

// The stretch's ring with every edge cut where it enters or leaves one of
// the others, and a hidden flag for each piece inside one.
MapDescShape outlined(const Stretch& s, const std::vector<const Stretch*>& others) {
    MapDescShape shape;
    shape.level = 0;
    shape.cls = s.cls;
    shape.polygon = true;
    auto add = [&shape](P p, bool hidden) {
        const MapPoint m{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
        if (!shape.points.empty() && shape.points.back().x == m.x && shape.points.back().y == m.y) {
            shape.hiddenEdges.back() = hidden;  // the edge from here is the later one
            return;
        }
        shape.points.push_back(m);
        shape.hiddenEdges.push_back(hidden);
    };
    const size_t n = s.ring.size();
    for (size_t i = 0; i < n; ++i) {
        const P a = s.ring[i], b = s.ring[(i + 1) % n];
        std::vector<std::pair<double, double>> inside;
        for (const Stretch* o : others) {
            if (!overlaps(*o, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1e-9,
                          std::max(a.y, b.y) + 1e-9))
                continue;
            double t0, t1;
            if (insidePart(a, b, o->ring, &t0, &t1)) inside.push_back({t0, t1});
        }
        std::sort(inside.begin(), inside.end());
        // Pieces along the edge from where each starts: outside, inside
        // one of the others (hidden), outside again.
        std::vector<std::pair<double, bool>> pieces;
        double at = 0;
        for (size_t k = 0; k < inside.size();) {
            const double from = inside[k].first;
            double to = inside[k].second;
            for (++k; k < inside.size() && inside[k].first <= to; ++k) to = std::max(to, inside[k].second);
            if (to <= at) continue;
            if (from > at) pieces.push_back({at, false});
            pieces.push_back({std::max(from, at), true});
            at = to;
        }
        if (at < 1) pieces.push_back({at, false});
        for (const auto& [t, hidden] : pieces) add(P{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, hidden);
    }
    while (shape.points.size() > 1 && shape.points.back().x == shape.points.front().x &&
           shape.points.back().y == shape.points.front().y) {
        shape.points.pop_back();
        shape.hiddenEdges.pop_back();
    }
    return shape;
}

}  // namespace

MapRoadSurface mapRoadSurfaceOf(uint8_t roadClass) {
    return roadClass < kRoadClasses ? kSurfaces[roadClass] : kSurfaces[8];
}

size_t mapAddRoadSurfaces(MapDescription* desc) {
    const MapDescription& d = *desc;
    std::vector<Stretch> stretches;
    std::vector<double> lengths(d.links.size(), 0.0);
    for (size_t i = 0; i < d.links.size(); ++i) {
        const MapDescLink& l = d.links[i];
        if (l.from < 0 || l.to < 0 || static_cast<size_t>(l.from) >= d.junctions.size() ||
            static_cast<size_t>(l.to) >= d.junctions.size())
            continue;
        std::vector<MapPoint> points{d.junctions[l.from].at};
        points.insert(points.end(), l.shape.begin(), l.shape.end());
        points.push_back(d.junctions[l.to].at);
        for (size_t k = 1; k < points.size(); ++k)
            lengths[i] += std::hypot(double(points[k].x - points[k - 1].x), double(points[k].y - points[k - 1].y));
        points = withoutStraightPoints(points);
        const MapRoadSurface surface = mapRoadSurfaceOf(l.cls);
        const int rank = l.cls < kRoadClasses ? kRank[l.cls] : kRank[8];
        for (size_t k = 0; k + 1 < points.size() || (k == 0 && points.size() == 1); ++k) {
            Stretch s = stretchOf(points[k], points[std::min(k + 1, points.size() - 1)], surface.halfWidth, k == 0);
            if (s.ring.size() < 3) continue;
            s.link = static_cast<int>(i);
            s.rank = rank;
            s.cls = surface.shapeClass;
            stretches.push_back(std::move(s));
        }
    }
    const std::vector<std::vector<int>> joined = joinedLinks(d, lengths);
    // The stretches by the grid cells their boxes touch, so a long winding
    // link does not test each of its stretches against every other.
    constexpr double kGrid = 64;
    auto cellsOf = [](const Stretch& s, auto&& visit) {
        for (int64_t y = static_cast<int64_t>(std::floor(s.minY / kGrid)); y <= std::floor(s.maxY / kGrid); ++y)
            for (int64_t x = static_cast<int64_t>(std::floor(s.minX / kGrid)); x <= std::floor(s.maxX / kGrid); ++x)
                visit(x << 32 ^ (y & 0xFFFFFFFF));
    };
    std::unordered_map<int64_t, std::vector<int>> grid;
    for (size_t i = 0; i < stretches.size(); ++i)
        cellsOf(stretches[i], [&](int64_t key) { grid[key].push_back(static_cast<int>(i)); });
    std::vector<MapDescShape> shapes(stretches.size());
    std::vector<const Stretch*> others;
    std::vector<size_t> seen(stretches.size(), SIZE_MAX);
    for (size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& s = stretches[i];
        const std::vector<int>& near = joined[s.link];
        others.clear();
        cellsOf(s, [&](int64_t key) {
            for (int k : grid[key]) {
                if (static_cast<size_t>(k) == i || seen[k] == i) continue;
                seen[k] = i;
                if (overlaps(stretches[k], s.minX, s.minY, s.maxX, s.maxY) &&
                    std::binary_search(near.begin(), near.end(), stretches[k].link))
                    others.push_back(&stretches[k]);
            }
        });
        shapes[i] = outlined(s, others);
    }
    std::vector<size_t> order(stretches.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return stretches[a].rank < stretches[b].rank; });
    size_t added = 0;
    for (size_t i : order) {
        if (shapes[i].points.size() < 3) continue;
        desc->detailed.shapes.push_back(std::move(shapes[i]));
        ++added;
    }
    return added;
}
