#include "tools/osm_golf.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/visitor.hpp>

#include "golf/course/hole_frame.h"
#include "tools/course_description.h"
#include "tools/hole_image_writer.h"

namespace {

struct Pt {
    double lat = 0, lon = 0;
};

struct Feature {
    std::string golf, natural, leisure, name, ref, par;
    std::vector<Pt> points;
};

class Collect : public osmium::handler::Handler {
public:
    std::unordered_map<int64_t, Pt> nodes;
    std::vector<std::pair<Feature, std::vector<int64_t>>> ways;
    std::vector<Pt> pins;

    void node(const osmium::Node& n) {
        if (!n.location().valid()) return;
        Pt p{n.location().lat(), n.location().lon()};
        nodes[n.id()] = p;
        const char* g = n.tags()["golf"];
        if (g && std::string(g) == "pin") pins.push_back(p);
    }
    void way(const osmium::Way& w) {
        Feature f;
        auto tag = [&](const char* k) {
            const char* v = w.tags()[k];
            return std::string(v ? v : "");
        };
        f.golf = tag("golf");
        f.natural = tag("natural");
        f.leisure = tag("leisure");
        f.name = tag("name");
        f.ref = tag("ref");
        f.par = tag("par");
        if (f.golf.empty() && f.natural != "water" && f.leisure != "golf_course") return;
        std::vector<int64_t> refs;
        for (const auto& r : w.nodes()) refs.push_back(r.ref());
        ways.emplace_back(std::move(f), std::move(refs));
    }
};

// A local plane in metres around a reference point.
struct Plane {
    double lat0, lon0, kx, ky;
    explicit Plane(Pt o) : lat0(o.lat), lon0(o.lon), kx(111320.0 * std::cos(o.lat * M_PI / 180.0)), ky(110540.0) {}
    void to(Pt p, double* x, double* y) const {
        *x = (p.lon - lon0) * kx;
        *y = (p.lat - lat0) * ky;
    }
    Pt from(double x, double y) const { return {lat0 + y / ky, lon0 + x / kx}; }
};

Pt centroid(const std::vector<Pt>& ring) {
    Pt c;
    size_t n = ring.size() > 1 && ring.front().lat == ring.back().lat && ring.front().lon == ring.back().lon
                   ? ring.size() - 1
                   : ring.size();
    for (size_t k = 0; k < n; ++k) {
        c.lat += ring[k].lat / n;
        c.lon += ring[k].lon / n;
    }
    return c;
}

bool insideRing(const std::vector<Pt>& ring, Pt p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Pt &a = ring[i], &b = ring[j];
        if ((a.lat > p.lat) != (b.lat > p.lat) &&
            p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
            in = !in;
    }
    return in;
}

// Clips a polygon in frame coordinates to the unit square.
std::vector<std::pair<double, double>> clipUnit(std::vector<std::pair<double, double>> poly) {
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto inside = [&](const std::pair<double, double>& p) {
            switch (edge) {
            case 0: return p.first >= 0.0;
            case 1: return p.first <= 1.0;
            case 2: return p.second >= 0.0;
            default: return p.second <= 1.0;
            }
        };
        auto cut = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            double limit = edge == 1 || edge == 3 ? 1.0 : 0.0;
            double t = edge < 2 ? (limit - a.first) / (b.first - a.first) : (limit - a.second) / (b.second - a.second);
            return std::make_pair(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
        };
        std::vector<std::pair<double, double>> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const auto& cur = poly[k];
            const auto& prev = poly[(k + poly.size() - 1) % poly.size()];
            if (inside(cur)) {
                if (!inside(prev)) out.push_back(cut(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cut(prev, cur));
            }
        }
        poly = std::move(out);
    }
    return poly;
}

// The hole picture: filled polygons in half-metre units across the frame.
class Picture {
public:
    Picture(const CHoleFrame& frame, double lengthM, double widthM)
        : m_frame(frame), m_writer(lengthM * 2, widthM * 2, 46, 110, 50) {}
    void Geo(const std::vector<Pt>& ring, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<std::pair<double, double>> uv;
        for (const Pt& p : ring) {
            double u, v;
            m_frame.GeoToFrame(p.lat, p.lon, &u, &v);
            uv.emplace_back(u, v);
        }
        std::vector<HoleImageWriter::Point> points;
        for (const auto& [u, v] : clipUnit(uv)) points.emplace_back(u * m_writer.Width(), v * m_writer.Height());
        m_writer.Polygon(points, r, g, b);
    }
    std::vector<uint8_t> Finish() const { return m_writer.Finish(); }

private:
    const CHoleFrame& m_frame;
    HoleImageWriter m_writer;
};

struct Hole {
    int ref = 0, par = 4;
    std::vector<Pt> line;
};

}  // namespace

bool osmGolfConvert(const std::string& pbfPath, const OsmGolfOptions& options, CourseDescSet* out,
                    std::string* error) {
    Collect c;
    try {
        osmium::io::Reader reader(pbfPath, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
        osmium::apply(reader, c);
        reader.close();
    } catch (const std::exception& e) {
        *error = pbfPath + ": " + e.what();
        return false;
    }
    std::vector<Hole> holes;
    std::vector<std::vector<Pt>> greens, bunkers, water;
    std::string courseName;
    double north = -90, south = 90, east = -180, west = 180;
    for (auto& [f, refs] : c.ways) {
        for (int64_t r : refs) {
            auto it = c.nodes.find(r);
            if (it != c.nodes.end()) f.points.push_back(it->second);
        }
        if (f.points.size() < 2) continue;
        for (const Pt& p : f.points) {
            north = std::max(north, p.lat);
            south = std::min(south, p.lat);
            east = std::max(east, p.lon);
            west = std::min(west, p.lon);
        }
        if (f.leisure == "golf_course" && !f.name.empty()) courseName = f.name;
        if (f.golf == "hole") {
            Hole h;
            h.ref = std::atoi(f.ref.c_str());
            h.par = f.par.empty() ? 4 : std::atoi(f.par.c_str());
            h.line = f.points;
            if (h.ref > 0) holes.push_back(h);
        } else if (f.golf == "green") {
            greens.push_back(f.points);
        } else if (f.golf == "bunker") {
            bunkers.push_back(f.points);
        } else if (f.golf == "water_hazard" || f.golf == "lateral_water_hazard" || f.natural == "water") {
            water.push_back(f.points);
        }
    }
    if (holes.empty()) {
        *error = pbfPath + ": no golf holes (golf=hole ways with a ref)";
        return false;
    }
    std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.ref < b.ref; });

    CourseDescClub club;
    club.id = options.clubId;
    club.prefId = options.prefId;
    club.header = "0000000000";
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
    // The base sits south-west of everything, so every offset is positive.
    club.baseLat = club.south - 0.001;
    club.baseLon = club.west - 0.001;
    Plane plane(Pt{club.baseLat, club.baseLon});

    for (size_t k = 0; k < holes.size(); ++k) {
        const Hole& h = holes[k];
        if (k % 9 == 0) {
            CourseDescCourse course;
            course.id = static_cast<int>(k / 9 + 1);
            course.holeOffset = static_cast<int>(k / 9 * 9);
            course.name = k < 9 ? "OUT" : k < 18 ? "IN" : "EXTRA";
            course.nameE = course.name;
            club.courses.push_back(course);
        }
        CourseDescHole d;
        d.par = h.par;
        Pt tee = h.line.front(), end = h.line.back();
        // The green: the one holding the end of the hole line, else the nearest.
        const std::vector<Pt>* green = nullptr;
        double best = 1e18;
        for (const auto& g : greens) {
            double ex, ey, gx, gy;
            plane.to(end, &ex, &ey);
            plane.to(centroid(g), &gx, &gy);
            double dist = insideRing(g, end) ? -1 : std::hypot(ex - gx, ey - gy);
            if (dist < best) best = dist, green = &g;
        }
        if (best > 60) green = nullptr;
        Pt centre = green ? centroid(*green) : end;
        for (const Pt& pin : c.pins)
            if (green && insideRing(*green, pin)) centre = pin;

        double tx, ty, cx, cy;
        plane.to(tee, &tx, &ty);
        plane.to(centre, &cx, &cy);
        double len = std::max(1.0, std::hypot(cx - tx, cy - ty));
        double dx = (cx - tx) / len, dy = (cy - ty) / len, nx = -dy, ny = dx;
        double half = 45;
        for (const Pt& p : h.line) {
            double px, py;
            plane.to(p, &px, &py);
            half = std::max(half, std::fabs((px - tx) * nx + (py - ty) * ny) + 35);
        }
        const double back = 30, beyond = 45;
        double corners[4][2] = {{tx - back * dx - half * nx, ty - back * dy - half * ny},
                                {cx + beyond * dx - half * nx, cy + beyond * dy - half * ny},
                                {cx + beyond * dx + half * nx, cy + beyond * dy + half * ny},
                                {tx - back * dx + half * nx, ty - back * dy + half * ny}};
        d.hasFrame = true;
        for (int q = 0; q < 4; ++q) {
            Pt p = plane.from(corners[q][0], corners[q][1]);
            d.frame[q][0] = p.lat;
            d.frame[q][1] = p.lon;
        }
        CHoleFrame frame;
        frame.SetCorners(d.frame[0][0], d.frame[0][1], d.frame[1][0], d.frame[1][1], d.frame[2][0], d.frame[2][1],
                         d.frame[3][0], d.frame[3][1]);

        // Green front and back along the line of play, and its centre.
        if (green) {
            const Pt *front = &green->front(), *rear = &green->front();
            double lo = 1e18, hi = -1e18;
            for (const Pt& p : *green) {
                double px, py;
                plane.to(p, &px, &py);
                double along = (px - tx) * dx + (py - ty) * dy;
                if (along < lo) lo = along, front = &p;
                if (along > hi) hi = along, rear = &p;
            }
            d.points.push_back({101, front->lat, front->lon});
            d.points.push_back({102, centre.lat, centre.lon});
            d.points.push_back({103, rear->lat, rear->lon});
        } else {
            d.points.push_back({102, centre.lat, centre.lon});
        }
        auto hazards = [&](const std::vector<std::vector<Pt>>& polys, int type) {
            for (const auto& poly : polys) {
                Pt p = centroid(poly);
                double u, v;
                if (d.points.size() < 20 && frame.GeoToFrame(p.lat, p.lon, &u, &v)) d.points.push_back({type, p.lat, p.lon});
            }
        };
        hazards(water, OSM_GOLF_HAZARD_WATER);
        hazards(bunkers, OSM_GOLF_HAZARD_BUNKER);
        d.entrances.push_back({tee.lat, tee.lon, 30});

        Picture pic(frame, len + back + beyond, 2 * half);
        // The fairway: a 30 m band along the hole line.
        for (size_t s = 0; s + 1 < h.line.size(); ++s) {
            double ax, ay, bx, by;
            plane.to(h.line[s], &ax, &ay);
            plane.to(h.line[s + 1], &bx, &by);
            double l = std::max(1.0, std::hypot(bx - ax, by - ay));
            double ox = -(by - ay) / l * 15, oy = (bx - ax) / l * 15;
            pic.Geo({plane.from(ax + ox, ay + oy), plane.from(bx + ox, by + oy), plane.from(bx - ox, by - oy),
                     plane.from(ax - ox, ay - oy)},
                    96, 170, 80);
        }
        pic.Geo({plane.from(tx - 5 * dx - 5 * nx, ty - 5 * dy - 5 * ny), plane.from(tx + 5 * dx - 5 * nx, ty + 5 * dy - 5 * ny),
                 plane.from(tx + 5 * dx + 5 * nx, ty + 5 * dy + 5 * ny), plane.from(tx - 5 * dx + 5 * nx, ty - 5 * dy + 5 * ny)},
                150, 200, 120);
        for (const auto& w : water) pic.Geo(w, 60, 120, 220);
        for (const auto& b : bunkers) pic.Geo(b, 236, 220, 170);
        for (const auto& g : greens) pic.Geo(g, 150, 215, 120);
        d.hasImage = true;
        d.imageType = 1;
        d.image = pic.Finish();
        club.courses.back().holes.push_back(std::move(d));
    }
    out->indexHeader = "0000000000";
    out->clubs = {club};
    return true;
}
