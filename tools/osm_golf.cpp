#include "tools/osm_golf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <unordered_map>

#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/visitor.hpp>

#include "golf/app/views/hole_view_core.h"
#include "tools/course_description.h"
#include "tools/hole_image_writer.h"

namespace {

// ---- Reading --------------------------------------------------------------------

// What a course picture or its holes use; everything else in an extract
// (roads, houses, a whole town around the course) is left out.
bool wanted(const std::map<std::string, std::string>& tags) {
    auto is = [&](const char* key, std::initializer_list<const char*> values) {
        auto it = tags.find(key);
        if (it == tags.end()) return false;
        for (const char* v : values)
            if (it->second == v) return true;
        return false;
    };
    return tags.count("golf") || is("leisure", {"golf_course"}) ||
           is("natural", {"water", "wood", "scrub", "tree", "tree_row"}) ||
           is("landuse", {"forest", "reservoir", "basin"}) ||
           is("waterway", {"stream", "river", "ditch", "drain", "canal"});
}

std::map<std::string, std::string> tagsOf(const osmium::TagList& list) {
    std::map<std::string, std::string> tags;
    for (const osmium::Tag& t : list) tags[t.key()] = t.value();
    return tags;
}

struct Multipolygon {
    std::map<std::string, std::string> tags;
    std::vector<osmium::object_id_type> outers;
};

class RelationPass : public osmium::handler::Handler {
public:
    std::vector<Multipolygon> polygons;
    std::set<osmium::object_id_type> memberWays;

    void relation(const osmium::Relation& r) {
        const char* type = r.tags()["type"];
        if (!type || std::string(type) != "multipolygon") return;
        Multipolygon m;
        m.tags = tagsOf(r.tags());
        m.tags.erase("type");
        if (!wanted(m.tags)) return;
        // Inner rings (clearings, islands) are left out: the picture fills
        // every path whole, so a hole in an area cannot be drawn as one.
        for (const osmium::RelationMember& member : r.members())
            if (member.type() == osmium::item_type::way && std::string(member.role()) != "inner") {
                m.outers.push_back(member.ref());
                memberWays.insert(member.ref());
            }
        if (!m.outers.empty()) polygons.push_back(std::move(m));
    }
};

class WayPass : public osmium::handler::Handler {
public:
    explicit WayPass(const std::set<osmium::object_id_type>& members) : m_members(members) {}

    std::unordered_map<osmium::object_id_type, OsmGolfPoint> nodes;
    std::vector<OsmGolfFeature> features;
    std::unordered_map<osmium::object_id_type, std::vector<osmium::object_id_type>> memberRefs;

    void node(const osmium::Node& n) {
        if (!n.location().valid()) return;
        const OsmGolfPoint p{n.location().lat(), n.location().lon()};
        nodes[n.id()] = p;
        if (n.tags().empty()) return;
        std::map<std::string, std::string> tags = tagsOf(n.tags());
        if (!wanted(tags)) return;
        OsmGolfFeature f;
        f.tags = std::move(tags);
        f.points = {p};
        features.push_back(std::move(f));
    }

    void way(const osmium::Way& w) {
        std::vector<osmium::object_id_type> refs;
        for (const osmium::NodeRef& r : w.nodes()) refs.push_back(r.ref());
        if (m_members.count(w.id())) memberRefs[w.id()] = refs;
        std::map<std::string, std::string> tags = tagsOf(w.tags());
        if (!wanted(tags)) return;
        OsmGolfFeature f;
        f.tags = std::move(tags);
        f.closed = refs.size() >= 4 && refs.front() == refs.back();
        resolve(refs, &f.points);
        if (!f.points.empty()) features.push_back(std::move(f));
    }

    void resolve(const std::vector<osmium::object_id_type>& refs, std::vector<OsmGolfPoint>* out) const {
        for (osmium::object_id_type r : refs) {
            auto it = nodes.find(r);
            if (it != nodes.end()) out->push_back(it->second);
        }
    }

private:
    const std::set<osmium::object_id_type>& m_members;
};

// Joins a multipolygon's outer ways end to end into closed rings; pieces
// that close nothing are dropped.
std::vector<std::vector<osmium::object_id_type>> joinRings(std::vector<std::vector<osmium::object_id_type>> pieces) {
    std::vector<std::vector<osmium::object_id_type>> rings;
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const auto& p) { return p.size() < 2; }),
                 pieces.end());
    while (!pieces.empty()) {
        std::vector<osmium::object_id_type> ring = std::move(pieces.back());
        pieces.pop_back();
        bool grew = true;
        while (ring.front() != ring.back() && grew) {
            grew = false;
            for (size_t k = 0; k < pieces.size(); ++k) {
                std::vector<osmium::object_id_type>& p = pieces[k];
                if (p.back() == ring.back()) std::reverse(p.begin(), p.end());
                if (p.front() != ring.back()) continue;
                ring.insert(ring.end(), p.begin() + 1, p.end());
                pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(k));
                grew = true;
                break;
            }
        }
        if (ring.size() >= 4 && ring.front() == ring.back()) rings.push_back(std::move(ring));
    }
    return rings;
}

// ---- Plane geometry in metres -----------------------------------------------------

struct V2 {
    double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, double k) { return {a.x * k, a.y * k}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double length(V2 a) { return std::hypot(a.x, a.y); }
V2 leftOf(V2 d) { return {-d.y, d.x}; }

using Ring = std::vector<V2>;

// A local plane in metres (x east, y north) around a reference point: an
// affine map of the degrees, so a rectangle here is the parallelogram the
// hole frame takes in degrees.
struct Plane {
    double lat0, lon0, kx, ky;
    explicit Plane(OsmGolfPoint o)
        : lat0(o.lat), lon0(o.lon), kx(111320.0 * std::cos(o.lat * M_PI / 180.0)), ky(110540.0) {}
    V2 to(OsmGolfPoint p) const { return {(p.lon - lon0) * kx, (p.lat - lat0) * ky}; }
    OsmGolfPoint from(V2 v) const { return {lat0 + v.y / ky, lon0 + v.x / kx}; }
};

V2 centroid(const Ring& ring) {
    V2 c;
    size_t n = ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y ? ring.size() - 1
                                                                                                  : ring.size();
    for (size_t k = 0; k < n; ++k) c = c + ring[k] * (1.0 / static_cast<double>(n));
    return c;
}

bool inside(const Ring& ring, V2 p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const V2 &a = ring[i], &b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double segmentDistance(V2 p, V2 a, V2 b) {
    const V2 ab = b - a;
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}

// An area with its bounding box, for the many nearness tests of the fairway bands.
struct Area {
    Ring ring;
    V2 lo, hi;
    explicit Area(Ring r) : ring(std::move(r)) {
        lo = hi = ring.front();
        for (V2 p : ring) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    // Inside, or closer than gap to its edge.
    bool Near(V2 p, double gap) const {
        if (p.x < lo.x - gap || p.y < lo.y - gap || p.x > hi.x + gap || p.y > hi.y + gap) return false;
        if (inside(ring, p)) return true;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if (segmentDistance(p, ring[j], ring[i]) < gap) return true;
        return false;
    }
};

// A line's length and its point at a distance along it.
struct Polyline {
    std::vector<V2> points;
    std::vector<double> at;  // distance of each point from the first
    explicit Polyline(std::vector<V2> p) : points(std::move(p)) {
        double s = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            if (k) s += length(points[k] - points[k - 1]);
            at.push_back(s);
        }
    }
    double Length() const { return at.empty() ? 0 : at.back(); }
    V2 Point(double s) const {
        if (points.size() == 1 || s <= 0) return points.front();
        for (size_t k = 1; k < points.size(); ++k)
            if (s <= at[k] || k + 1 == points.size()) {
                const double span = at[k] - at[k - 1];
                const double t = span > 0 ? std::clamp((s - at[k - 1]) / span, 0.0, 1.0) : 1.0;
                return points[k - 1] + (points[k] - points[k - 1]) * t;
            }
        return points.back();
    }
    // The way the line runs at s, smoothed over a few metres so that a bend
    // turns a band round instead of folding it.
    V2 Direction(double s) const {
        V2 d = Point(std::min(s + 12, Length())) - Point(std::max(s - 12, 0.0));
        double l = length(d);
        return l > 0 ? d * (1 / l) : V2{0, 1};
    }
};

// A band of the given half-width along a line (a stream, a path): the two
// sides joined at each bend, the joint held within twice the width.
Ring lineBand(const std::vector<V2>& line, double half) {
    Ring left, right;
    for (size_t k = 0; k < line.size(); ++k) {
        V2 n{0, 0};
        int used = 0;
        for (size_t s = k > 0 ? k - 1 : k; s <= k && s + 1 < line.size(); ++s) {
            V2 d = line[s + 1] - line[s];
            double l = length(d);
            if (l <= 0) continue;
            n = n + leftOf(d * (1 / l));
            ++used;
        }
        double l = length(n);
        if (!used || l < 1e-9) continue;
        n = n * (1 / l);
        // The joint of two sides meets at half / cos of half the turn.
        double cosHalf = l / used;
        double reach = half / std::max(cosHalf, 0.5);
        left.push_back(line[k] + n * reach);
        right.push_back(line[k] - n * reach);
    }
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left.size() >= 3 ? left : Ring{};
}

Ring disc(V2 c, double radius, int corners = 10) {
    Ring r;
    for (int k = 0; k < corners; ++k) {
        double a = 2 * M_PI * k / corners;
        r.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return r;
}

// A rectangle centred on c: `along` metres in direction d, `across` metres across it.
Ring box(V2 c, V2 d, double along, double across) {
    const V2 n = leftOf(d);
    const V2 a = d * (along / 2), b = n * (across / 2);
    return {c - a - b, c + a - b, c + a + b, c - a + b};
}

// ---- The course ---------------------------------------------------------------

// Longer hole lines are mapping mistakes (or no golf course at all).
constexpr double kLongestHole = 1500;

struct Hole {
    int ref = 0, par = 4;
    std::vector<V2> line;
};

// The course in metres, sorted by what the pictures draw.
struct Course {
    std::vector<Hole> holes;
    std::vector<Ring> greens, tees, fairways, roughs, bunkers, water, woods, scrub, trees, paths, boundary;
    std::vector<V2> pins;
    std::vector<Area> wet;  // water areas, for the fairway bands to keep clear of
};

double widthOf(const OsmGolfFeature& f, double fallback) {
    const std::string w = f.Tag("width");
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    return end != w.c_str() && v > 0.5 && v < 200 ? v : fallback;
}

void sortFeatures(const std::vector<OsmGolfFeature>& features, const Plane& plane, Course* c) {
    for (const OsmGolfFeature& f : features) {
        std::vector<V2> pts;
        for (const OsmGolfPoint& p : f.points) pts.push_back(plane.to(p));
        if (pts.empty()) continue;
        const std::string golf = f.Tag("golf"), natural = f.Tag("natural"), landuse = f.Tag("landuse"),
                          waterway = f.Tag("waterway");
        const bool area = f.closed && pts.size() >= 4;
        if (golf == "hole") {
            Hole h;
            h.ref = std::atoi(f.Tag("ref").c_str());
            const std::string par = f.Tag("par");
            h.par = par.empty() ? 4 : std::clamp(std::atoi(par.c_str()), 3, 6);
            h.line = pts;
            if (h.ref > 0 && pts.size() >= 2) c->holes.push_back(h);
        } else if (golf == "pin") {
            c->pins.push_back(pts.front());
        } else if (golf == "green" && area) {
            c->greens.push_back(pts);
        } else if (golf == "tee") {
            if (area) c->tees.push_back(pts);
            else if (pts.size() == 1) c->tees.push_back(box(pts.front(), {0, 1}, 12, 12));
        } else if (golf == "fairway" && area) {
            c->fairways.push_back(pts);
        } else if (golf == "rough" && area) {
            c->roughs.push_back(pts);
        } else if (golf == "bunker" && area) {
            c->bunkers.push_back(pts);
        } else if (golf == "cartpath" || golf == "path") {
            if (area) c->paths.push_back(pts);
            else if (pts.size() >= 2) c->paths.push_back(lineBand(pts, widthOf(f, 2.5) / 2));
        } else if (((golf == "water_hazard" || golf == "lateral_water_hazard" || natural == "water" ||
                     landuse == "reservoir" || landuse == "basin") &&
                    area)) {
            c->water.push_back(pts);
        } else if (!waterway.empty() && pts.size() >= 2 && !area) {
            const double width = waterway == "river" ? 12 : waterway == "canal" ? 8 : waterway == "stream" ? 3 : 2;
            c->water.push_back(lineBand(pts, widthOf(f, width) / 2));
        } else if ((natural == "wood" || landuse == "forest") && area) {
            c->woods.push_back(pts);
        } else if (natural == "scrub" && area) {
            c->scrub.push_back(pts);
        } else if (natural == "tree" && pts.size() == 1) {
            c->trees.push_back(disc(pts.front(), 4.5));
        } else if (natural == "tree_row" && pts.size() >= 2) {
            const Polyline row(pts);
            for (double s = 0; s <= row.Length(); s += 8) c->trees.push_back(disc(row.Point(s), 4));
        } else if (f.Tag("leisure") == "golf_course" && area) {
            c->boundary.push_back(pts);
        }
    }
    for (Ring& w : c->water)
        if (w.size() >= 3) c->wet.emplace_back(w);
    c->water.erase(std::remove_if(c->water.begin(), c->water.end(), [](const Ring& r) { return r.size() < 3; }),
                   c->water.end());
    std::sort(c->holes.begin(), c->holes.end(), [](const Hole& a, const Hole& b) { return a.ref < b.ref; });
}

bool nearWater(const Course& c, V2 p, double gap) {
    for (const Area& a : c.wet)
        if (a.Near(p, gap)) return true;
    return false;
}

// Where the map has no fairway along a hole, a band of fairway along its
// line: it starts a way out from the tee (close to the green on a par 3),
// narrows beside water and stops short of it, so that the rough between
// them shows the carry.
std::vector<Ring> fairwayBand(const Course& c, const Hole& h) {
    constexpr double kStep = 4, kGap = 6, kMinHalf = 5;
    const Polyline line(h.line);
    const double total = line.Length();
    if (total < 40) return {};
    const double begin = h.par <= 3 ? 0.6 * total : std::clamp(0.25 * total, 30.0, 110.0);
    const double end = total - 6;
    const double half = h.par <= 3 ? 11 : 16;
    std::vector<Ring> pieces;
    Ring left, right;
    // A stretch shorter than 20 m between two waters is no fairway to play to.
    auto flush = [&] {
        if (left.size() >= 6) {
            Ring piece = left;
            piece.insert(piece.end(), right.rbegin(), right.rend());
            pieces.push_back(std::move(piece));
        }
        left.clear();
        right.clear();
    };
    for (double s = begin; s <= end + 1e-9; s += kStep) {
        const V2 p = line.Point(s), n = leftOf(line.Direction(s));
        double reach[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const double sign = side ? -1 : 1;
            for (double w = 0; w <= half; w += 1) {
                if (nearWater(c, p + n * (sign * w), kGap)) break;
                reach[side] = w;
            }
        }
        if (reach[0] < kMinHalf || reach[1] < kMinHalf) {
            flush();
            continue;
        }
        left.push_back(p + n * reach[0]);
        right.push_back(p - n * reach[1]);
    }
    flush();
    return pieces;
}

// The hole's green: the one holding the end of its line, else the nearest
// within 60 m.
const Ring* greenOf(const Course& c, const Hole& h) {
    const Ring* green = nullptr;
    double best = 1e18;
    for (const Ring& g : c.greens) {
        double dist = inside(g, h.line.back()) ? -1 : length(h.line.back() - centroid(g));
        if (dist < best) best = dist, green = &g;
    }
    return best > 60 ? nullptr : green;
}

// The frame of a hole as a rectangle in metres: P0 beyond the green on the
// left, P1 beyond it on the right, P2 behind the tee on the right, P3 behind
// it on the left; the u axis runs across the hole, the v axis from the green
// down to the tee, so the views show the tee at the bottom and the green at
// the top. Its sides keep the proportions of the views' picture area.
struct Frame {
    V2 corner[4];
    V2 across, down;  // unit vectors of the u and v axes
    double width = 0, height = 0;
    V2 ToUnit(V2 p) const {
        const V2 q = p - corner[0];
        return {dot(q, across) / width, dot(q, down) / height};
    }
};

Frame frameOf(const Hole& h, V2 centre, const Ring* green) {
    constexpr double kBehindTee = 30, kBeyondGreen = 45, kSide = 35, kMinHalf = 45;
    const V2 tee = h.line.front();
    V2 d = centre - tee;
    if (length(d) < 1) d = h.line.back() - tee;  // a pin on the tee: take the line's way
    if (length(d) < 1) d = {0, 1};                // no way at all: north
    d = d * (1 / length(d));
    const V2 n = leftOf(d);
    double from = 0, to = dot(centre - tee, d), half = kMinHalf - kSide;
    std::vector<V2> keep = h.line;
    if (green) keep.insert(keep.end(), green->begin(), green->end());
    for (V2 p : keep) {
        from = std::min(from, dot(p - tee, d));
        to = std::max(to, dot(p - tee, d));
        half = std::max(half, std::fabs(dot(p - tee, n)));
    }
    from -= kBehindTee;
    to += kBeyondGreen;
    half += kSide;
    // Widen a long hole, or lengthen a wide one at both ends, to the views' proportions.
    const double len = to - from;
    if (2 * half < OSM_GOLF_PICTURE_ASPECT * len) {
        half = OSM_GOLF_PICTURE_ASPECT * len / 2;
    } else {
        const double more = 2 * half / OSM_GOLF_PICTURE_ASPECT - len;
        from -= more / 2;
        to += more / 2;
    }
    Frame f;
    f.corner[0] = tee + d * to + n * half;
    f.corner[1] = tee + d * to - n * half;
    f.corner[2] = tee + d * from - n * half;
    f.corner[3] = tee + d * from + n * half;
    f.across = n * -1;
    f.down = d * -1;
    f.width = 2 * half;
    f.height = to - from;
    return f;
}

// Clips a polygon in frame coordinates to the unit square.
std::vector<V2> clipUnit(std::vector<V2> poly) {
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto in = [edge](V2 p) {
            switch (edge) {
                case 0: return p.x >= 0.0;
                case 1: return p.x <= 1.0;
                case 2: return p.y >= 0.0;
                default: return p.y <= 1.0;
            }
        };
        auto cut = [edge](V2 a, V2 b) {
            const double limit = edge == 1 || edge == 3 ? 1.0 : 0.0;
            const double t = edge < 2 ? (limit - a.x) / (b.x - a.x) : (limit - a.y) / (b.y - a.y);
            return a + (b - a) * t;
        };
        std::vector<V2> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const V2 cur = poly[k], prev = poly[(k + poly.size() - 1) % poly.size()];
            if (in(cur)) {
                if (!in(prev)) out.push_back(cut(prev, cur));
                out.push_back(cur);
            } else if (in(prev)) {
                out.push_back(cut(prev, cur));
            }
        }
        poly = std::move(out);
    }
    return poly;
}

// The hole picture: filled polygons in half-metre units across the frame,
// clipped to it, so the drawing's box is the frame.
class Picture {
public:
    Picture(const Frame& frame, OsmGolfColour ground)
        : m_frame(frame), m_writer(frame.width * 2, frame.height * 2, ground.r, ground.g, ground.b) {}
    void Fill(const Ring& ring, OsmGolfColour colour) {
        if (ring.size() < 3) return;
        std::vector<V2> uv;
        for (V2 p : ring) uv.push_back(m_frame.ToUnit(p));
        std::vector<HoleImageWriter::Point> points;
        for (V2 q : clipUnit(uv)) points.emplace_back(q.x * m_writer.Width(), q.y * m_writer.Height());
        m_writer.Polygon(points, colour.r, colour.g, colour.b);
    }
    void Fill(const std::vector<Ring>& rings, OsmGolfColour colour) {
        for (const Ring& r : rings) Fill(r, colour);
    }
    std::vector<uint8_t> Finish() const { return m_writer.Finish(); }

private:
    const Frame& m_frame;
    HoleImageWriter m_writer;
};

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];  // room for any int, so no output is cut
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool validDate(const std::string& d) {
    if (d.size() != 6 || !std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    const int month = std::stoi(d.substr(2, 2)), day = std::stoi(d.substr(4, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

bool osmGolfRead(const std::string& path, std::vector<OsmGolfFeature>* out, std::string* error) {
    out->clear();
    try {
        // Multipolygons name their ways before the ways come: a first pass
        // over the relations says which ways to keep.
        RelationPass relations;
        {
            osmium::io::Reader reader(path, osmium::osm_entity_bits::relation);
            osmium::apply(reader, relations);
            reader.close();
        }
        WayPass ways(relations.memberWays);
        {
            osmium::io::Reader reader(path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
            osmium::apply(reader, ways);
            reader.close();
        }
        *out = std::move(ways.features);
        for (const Multipolygon& m : relations.polygons) {
            std::vector<std::vector<osmium::object_id_type>> pieces;
            for (osmium::object_id_type id : m.outers) {
                auto it = ways.memberRefs.find(id);
                if (it != ways.memberRefs.end()) pieces.push_back(it->second);
            }
            for (const auto& ring : joinRings(std::move(pieces))) {
                OsmGolfFeature f;
                f.tags = m.tags;
                f.closed = true;
                ways.resolve(ring, &f.points);
                if (f.points.size() >= 4) out->push_back(std::move(f));
            }
        }
    } catch (const std::exception& e) {
        *error = path + ": " + e.what();
        return false;
    }
    return true;
}

bool osmGolfBuild(const std::vector<OsmGolfFeature>& features, const OsmGolfOptions& options, CourseDescSet* out,
                  std::string* error) {
    if (!options.date.empty() && !validDate(options.date)) {
        *error = "the date " + options.date + " is not yymmdd";
        return false;
    }
    // The club's rectangle for the search by position: what is mapped as
    // golf, not the woods and water of the land around it.
    double north = -90, south = 90, east = -180, west = 180;
    std::string courseName;
    int holeCount = 0;
    for (const OsmGolfFeature& f : features) {
        const bool golf = !f.Tag("golf").empty() || f.Tag("leisure") == "golf_course";
        if (!golf) continue;
        for (const OsmGolfPoint& p : f.points) {
            north = std::max(north, p.lat);
            south = std::min(south, p.lat);
            east = std::max(east, p.lon);
            west = std::min(west, p.lon);
        }
        if (f.Tag("leisure") == "golf_course" && !f.Tag("name").empty()) courseName = f.Tag("name");
        holeCount += f.Tag("golf") == "hole" && std::atoi(f.Tag("ref").c_str()) > 0 && f.points.size() >= 2;
    }
    if (holeCount == 0) {
        *error = "no golf holes (golf=hole ways with a ref)";
        return false;
    }
    if (holeCount > 45) {
        *error = "more than 45 holes: a club holds five courses of nine";
        return false;
    }
    const Plane plane(OsmGolfPoint{(north + south) / 2, (east + west) / 2});
    Course c;
    sortFeatures(features, plane, &c);
    for (const Hole& h : c.holes)
        if (Polyline(h.line).Length() > kLongestHole) {
            *error = "hole " + std::to_string(h.ref) + " is " + std::to_string(std::lround(Polyline(h.line).Length())) +
                     " m long; no golf hole is longer than " + std::to_string(std::lround(kLongestHole)) + " m";
            return false;
        }

    CourseDescClub club;
    club.id = options.clubId;
    club.prefId = options.prefId;
    // The club shows the first six characters as the date of its data.
    club.header = (options.date.empty() ? today() : options.date) + "0000";
    std::string name = !options.name.empty() ? options.name : !courseName.empty() ? courseName : "Golf Course";
    if (!courseUtf8ToCp932(name, &club.name)) {
        *error = "the club name has no code page 932 form";
        return false;
    }
    club.nameI = club.name;
    club.nameE = club.name;
    club.kana = "\xBA\xDE\xD9\xCC";  // a reading for the index: "ｺﾞﾙﾌ"
    club.north = north + 0.002;
    club.south = south - 0.002;
    club.east = east + 0.002;
    club.west = west - 0.002;

    // Mapped fairways count for a hole when one covers a stretch of its line.
    std::vector<std::vector<Ring>> bands(c.holes.size());
    std::vector<Ring> tees = c.tees;
    for (size_t k = 0; k < c.holes.size(); ++k) {
        const Hole& h = c.holes[k];
        const Polyline line(h.line);
        bool mapped = false;
        for (double s = 0.3 * line.Length(); s <= 0.8 * line.Length() && !mapped; s += 5)
            for (const Ring& f : c.fairways) mapped = mapped || inside(f, line.Point(s));
        if (!mapped) bands[k] = fairwayBand(c, h);
        bool teed = false;
        for (const Ring& t : c.tees)
            teed = teed || inside(t, h.line.front()) || length(centroid(t) - h.line.front()) < 15;
        if (!teed) tees.push_back(box(h.line.front() - line.Direction(0) * 3, line.Direction(0), 16, 11));
    }

    std::vector<CourseDescHole> holes;
    std::vector<V2> corners;
    for (size_t hk = 0; hk < c.holes.size(); ++hk) {
        const Hole& h = c.holes[hk];
        CourseDescHole d;
        d.par = h.par;
        const Ring* green = greenOf(c, h);
        V2 centre = green ? centroid(*green) : h.line.back();
        for (V2 pin : c.pins)
            if (green && inside(*green, pin)) centre = pin;
        const Frame frame = frameOf(h, centre, green);
        d.hasFrame = true;
        for (int q = 0; q < 4; ++q) {
            const OsmGolfPoint p = plane.from(frame.corner[q]);
            d.frame[q][0] = p.lat;
            d.frame[q][1] = p.lon;
            corners.push_back(frame.corner[q]);
        }
        // Green front and back along the line of play, and its centre.
        const V2 tee = h.line.front();
        const V2 way = frame.down * -1;
        auto geo = [&](V2 p, int type) {
            const OsmGolfPoint g = plane.from(p);
            d.points.push_back({type, g.lat, g.lon});
        };
        if (green) {
            V2 front = green->front(), rear = green->front();
            for (V2 p : *green) {
                if (dot(p - tee, way) < dot(front - tee, way)) front = p;
                if (dot(p - tee, way) > dot(rear - tee, way)) rear = p;
            }
            geo(front, 101);
            geo(centre, 102);
            geo(rear, 103);
        } else {
            geo(centre, 102);
        }
        // Hazards in the frame, the ones nearest the hole's line first, as
        // many as a hole record holds.
        std::vector<std::pair<double, std::pair<V2, int>>> hazards;
        const Polyline line(h.line);
        for (const auto& [rings, type] : {std::make_pair(&c.water, OSM_GOLF_HAZARD_WATER),
                                          std::make_pair(&c.bunkers, OSM_GOLF_HAZARD_BUNKER)})
            for (const Ring& r : *rings) {
                const V2 m = centroid(r), u = frame.ToUnit(m);
                if (u.x < 0 || u.x > 1 || u.y < 0 || u.y > 1) continue;
                double best = 1e18;
                for (size_t k = 0; k + 1 < line.points.size(); ++k)
                    best = std::min(best, segmentDistance(m, line.points[k], line.points[k + 1]));
                hazards.push_back({best, {m, type}});
            }
        std::stable_sort(hazards.begin(), hazards.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& hz : hazards)
            if (d.points.size() < 20) geo(hz.second.first, hz.second.second);
        const OsmGolfPoint t = plane.from(tee);
        d.entrances.push_back({t.lat, t.lon, 30});

        // Everything the map holds; where that is more than the program reads
        // of a hole, without the details (trees, paths, scrub, the other
        // holes' bands).
        auto draw = [&](bool details) {
            Picture pic(frame, c.boundary.empty() ? OSM_GOLF_ROUGH : OSM_GOLF_OUTSIDE);
            pic.Fill(c.boundary, OSM_GOLF_ROUGH);
            pic.Fill(c.roughs, OSM_GOLF_ROUGH);
            if (details) pic.Fill(c.scrub, OSM_GOLF_SCRUB);
            pic.Fill(c.woods, OSM_GOLF_WOOD);
            pic.Fill(c.fairways, OSM_GOLF_FAIRWAY);
            for (size_t other = 0; other < bands.size() && details; ++other)
                if (other != hk) pic.Fill(bands[other], OSM_GOLF_OTHER_FAIRWAY);
            pic.Fill(bands[hk], OSM_GOLF_FAIRWAY);
            if (details) pic.Fill(c.trees, OSM_GOLF_TREE);
            if (details) pic.Fill(c.paths, OSM_GOLF_PATH);
            pic.Fill(tees, OSM_GOLF_TEE);
            pic.Fill(c.water, OSM_GOLF_WATER);
            pic.Fill(c.bunkers, OSM_GOLF_BUNKER);
            pic.Fill(c.greens, OSM_GOLF_GREEN);
            return pic.Finish();
        };
        d.hasImage = true;
        d.imageType = 1;
        d.image = draw(true);
        if (d.image.size() >= GOLF_HOLE_BLOCK_SIZE) d.image = draw(false);
        if (d.image.size() >= GOLF_HOLE_BLOCK_SIZE) {
            *error = "hole " + std::to_string(h.ref) + ": its drawing takes " + std::to_string(d.image.size()) +
                     " bytes, more than the " + std::to_string(GOLF_HOLE_BLOCK_SIZE) + " the golf program reads";
            return false;
        }
        holes.push_back(std::move(d));
    }

    // The base sits south-west of the area and of every frame, so every
    // offset from it is positive.
    double baseLat = club.south, baseLon = club.west;
    for (V2 corner : corners) {
        const OsmGolfPoint p = plane.from(corner);
        baseLat = std::min(baseLat, p.lat);
        baseLon = std::min(baseLon, p.lon);
    }
    club.baseLat = baseLat - 0.001;
    club.baseLon = baseLon - 0.001;
    for (size_t k = 0; k < holes.size(); ++k) {
        if (k % 9 == 0) {
            CourseDescCourse course;
            course.id = static_cast<int>(k / 9 + 1);
            course.holeOffset = static_cast<int>(k / 9 * 9);
            course.name = k < 9 ? "OUT" : k < 18 ? "IN" : "EXTRA";
            course.nameE = course.name;
            club.courses.push_back(course);
        }
        club.courses.back().holes.push_back(std::move(holes[k]));
    }
    out->indexHeader = club.header;
    out->clubs = {club};
    return true;
}

bool osmGolfConvert(const std::string& path, const OsmGolfOptions& options, CourseDescSet* out, std::string* error) {
    std::vector<OsmGolfFeature> features;
    if (!osmGolfRead(path, &features, error)) return false;
    if (!osmGolfBuild(features, options, out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
