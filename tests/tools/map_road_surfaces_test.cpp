// Road surfaces: together the polygons of a street are the street, outlined
// only where it meets no joined street, and they draw without seams.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/cycling/map/render/drawer_fixture.h"
#include "tools/map_road_surfaces.h"

namespace {

// Streets round (22000, 22000), inside one base cell.
struct Streets {
    MapDescription d;
    int Junction(int32_t x, int32_t y) {
        d.junctions.push_back(MapDescJunction{{22000 + x, 22000 + y}, {}, 1, {}});
        return static_cast<int>(d.junctions.size()) - 1;
    }
    void Link(int from, int to, uint8_t cls, std::vector<MapPoint> shape = {}) {
        MapDescLink l;
        l.from = from;
        l.to = to;
        l.cls = cls;
        for (MapPoint& p : shape) p = MapPoint{22000 + p.x, 22000 + p.y};
        l.shape = std::move(shape);
        d.links.push_back(l);
    }
};

// A street that bends three times (one bend sharp), a side street into a
// main road at a T, a crossing, a dead end, and a main road passing over
// a street on a bridge (no junction).
MapDescription sample() {
    Streets s;
    const int a = s.Junction(-300, -200), b = s.Junction(300, -150);
    s.Link(a, b, 8, {{-100, -190}, {0, -120}, {60, -200}});
    const int m0 = s.Junction(-300, 100), m1 = s.Junction(0, 100), cross = s.Junction(150, 105),
              m2 = s.Junction(300, 110);
    s.Link(m0, m1, 4);
    s.Link(m1, cross, 4);
    s.Link(cross, m2, 4);
    const int side = s.Junction(0, 300);
    s.Link(side, m1, 8);
    s.Link(s.Junction(150, 0), cross, 8);
    s.Link(cross, s.Junction(150, 220), 8);
    s.Link(side, s.Junction(-200, 250), 9);
    // The bridge: a motorway over the bent street, no junction between.
    s.Link(s.Junction(-250, -400), s.Junction(-150, 20), 1);
    return s.d;
}

struct Pt {
    double x, y;
};

double distanceToEdges(const std::vector<MapPoint>& ring, Pt p) {
    double best = 1e300;
    for (size_t i = 0; i < ring.size(); ++i) {
        const MapPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
        const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y));
    }
    return best;
}

bool crossingInside(const std::vector<MapPoint>& ring, Pt p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const MapPoint a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / double(b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Inside by more than a tenth of a unit; inside or within a unit of it
// (the rounding of a split point).
bool strictlyInside(const std::vector<MapPoint>& ring, Pt p) {
    return crossingInside(ring, p) && distanceToEdges(ring, p) > 0.1;
}
bool insideOrOn(const std::vector<MapPoint>& ring, Pt p) {
    return crossingInside(ring, p) || distanceToEdges(ring, p) <= 1.0;
}

TEST(MapRoadSurfaces, TheSurfacesAreTheStreetsOutlinedOnlyOnTheOutside) {
    MapDescription d = sample();
    const size_t links = d.links.size();
    const size_t added = mapAddRoadSurfaces(&d);
    ASSERT_EQ(added, d.detailed.shapes.size());
    const std::vector<MapDescShape>& shapes = d.detailed.shapes;
    const MapDescShape* bridge = nullptr;
    for (const MapDescShape& s : shapes) {
        ASSERT_TRUE(s.polygon);
        EXPECT_EQ(s.level, 0);
        ASSERT_EQ(s.hiddenEdges.size(), s.points.size());
        ASSERT_GE(s.points.size(), 3u);
        if (s.cls == mapRoadSurfaceOf(1).shapeClass) bridge = &s;
    }
    ASSERT_NE(bridge, nullptr);
    // Less important roads first, the motorway last.
    EXPECT_EQ(shapes.front().cls, mapRoadSurfaceOf(9).shapeClass);
    EXPECT_EQ(shapes.back().cls, mapRoadSurfaceOf(1).shapeClass);

    // Every point along every link lies on its road.
    for (size_t i = 0; i < links; ++i) {
        std::vector<MapPoint> line{d.junctions[d.links[i].from].at};
        line.insert(line.end(), d.links[i].shape.begin(), d.links[i].shape.end());
        line.push_back(d.junctions[d.links[i].to].at);
        for (size_t k = 1; k < line.size(); ++k)
            for (double t = 0; t <= 1; t += 0.05) {
                const Pt p{line[k - 1].x + (line[k].x - line[k - 1].x) * t, line[k - 1].y + (line[k].y - line[k - 1].y) * t};
                EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const MapDescShape& s) { return insideOrOn(s.points, p); }))
                    << "link " << i << " at " << p.x << "," << p.y;
            }
    }
    // An outlined edge lies inside no other surface except the bridge's
    // over the street below it; a hidden one lies inside another surface.
    int crossingOutlines = 0;
    for (const MapDescShape& s : shapes)
        for (size_t e = 0; e < s.points.size(); ++e) {
            const MapPoint a = s.points[e], b = s.points[(e + 1) % s.points.size()];
            const Pt middle{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
            bool inOther = false, inBridge = false, onOther = false;
            for (const MapDescShape& o : shapes) {
                if (&o == &s) continue;
                const bool overBridge = (o.cls == bridge->cls) != (s.cls == bridge->cls);
                if (strictlyInside(o.points, middle)) (overBridge ? inBridge : inOther) = true;
                if (!overBridge && insideOrOn(o.points, middle)) onOther = true;
            }
            if (s.hiddenEdges[e]) {
                EXPECT_TRUE(onOther) << "hidden edge " << a.x << "," << a.y << " - " << b.x << "," << b.y;
            } else {
                EXPECT_FALSE(inOther) << "outlined edge inside a joined street: " << a.x << "," << a.y << " - " << b.x
                                      << "," << b.y;
                crossingOutlines += inBridge;
            }
        }
    // Where the motorway passes over the street both keep their outlines.
    EXPECT_GT(crossingOutlines, 0);
}

// Drawn at the scales below the road network's, no outline crosses a road:
// along every link's middle line the pixels are its surface's colour.
class RoadSurfacesDrawn : public DrawerTest {
protected:
    MapDescription Description() override {
        MapDescription d = sample();
        mapAddRoadSurfaces(&d);
        d.detailed.coverage.push_back(MapDescCoverage{0, {16000, 16000}, {27999, 27999}});
        return d;
    }
};

TEST_F(RoadSurfacesDrawn, NoSeamAtBendsOrJunctions) {
    const MapDescription d = sample();
    struct View {
        uint32_t scale;
        MapPoint centre;
    } views[] = {
        {1000, {21950, 21830}},  // the bends
        {1000, {22000, 22100}},  // the T
        {1000, {22150, 22105}},  // the crossing
        {2500, {22000, 22000}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(testing::Message() << "1:" << v.scale << " at " << v.centre.x << "," << v.centre.y);
        ASSERT_EQ(Draw(v.scale, MAP_VIEW_PLAN, v.centre, MAP_PASSES_LOWER), 0);
        ASSERT_EQ(drawer.DetailedCovers(), 1u);
        int checked = 0;
        for (const MapDescLink& l : d.links) {
            if (l.cls == 1) continue;  // the bridge crosses over one of them
            std::vector<MapPoint> line{d.junctions[l.from].at};
            line.insert(line.end(), l.shape.begin(), l.shape.end());
            line.push_back(d.junctions[l.to].at);
            for (size_t k = 1; k < line.size(); ++k)
                for (double t = 0; t <= 1; t += 0.005) {
                    const MapPoint p{static_cast<int32_t>(std::lround(line[k - 1].x + (line[k].x - line[k - 1].x) * t)),
                                     static_cast<int32_t>(std::lround(line[k - 1].y + (line[k].y - line[k - 1].y) * t))};
                    MapScreenPoint s{};
                    if (!drawer.Transform().MapToScreen(p, &s) || s.x < 0 || s.y < 0 || s.x >= kImageW || s.y >= kImageH)
                        continue;
                    // The bridge lies over part of the bent street.
                    const Rgb565 c = Pixel(s.x, s.y);
                    EXPECT_TRUE(c == 0xFFFF || c == 0x06C8 || c == 0x359F)
                        << "pixel " << std::hex << c << std::dec << " at " << s.x << "," << s.y;
                    ++checked;
                }
        }
        EXPECT_GT(checked, 150);
    }
}

}  // namespace
