#include "tools/map_town.h"

#include <cmath>
#include <string>

#include "tools/map_road_surfaces.h"

namespace {

// The town's own coordinates shrink by 2/5 into map units (a street block
// is then about 120 m); land, fields and coarse roads are laid out in map
// units (wide, wideBox).
MapPoint at(int32_t dx, int32_t dy) { return MapPoint{MAP_TOWN_CENTRE.x + dx * 2 / 5, MAP_TOWN_CENTRE.y + dy * 2 / 5}; }
MapPoint wide(int32_t dx, int32_t dy) { return MapPoint{MAP_TOWN_CENTRE.x + dx, MAP_TOWN_CENTRE.y + dy}; }

std::vector<MapPoint> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
}
std::vector<MapPoint> wideBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {wide(x0, y0), wide(x1, y0), wide(x1, y1), wide(x0, y1)};
}

struct Roads {
    MapDescription& d;
    int Junction(int32_t dx, int32_t dy) {
        d.junctions.push_back(MapDescJunction{at(dx, dy), {}, 1, {}});
        return static_cast<int>(d.junctions.size()) - 1;
    }
    MapDescLink& Link(int from, int to, uint8_t level, uint8_t cls) {
        MapDescLink l;
        l.from = from;
        l.to = to;
        l.level = level;
        l.cls = cls;
        d.links.push_back(l);
        return d.links.back();
    }
};

void addRoads(MapDescription& d) {
    Roads r{d};
    // A grid of streets, 800 units apart, offset from the cell borders so
    // that every street crossing x = 0 or y = 0 is cut there.
    const int32_t xs[5] = {-1500, -700, 300, 1100, 1900};
    const int32_t ys[5] = {-1700, -900, 100, 900, 1700};
    int grid[5][5];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) grid[j][i] = r.Junction(xs[i], ys[j]);
    // Classes by row and column, so that every class 0-10 shows.
    const uint8_t rowClass[5] = {8, 6, 1, 5, 9};
    const uint8_t colClass[5] = {7, 4, 3, 10, 0};
    const uint8_t rowLevel[5] = {0, 1, 4, 2, 0};
    const uint8_t colLevel[5] = {0, 2, 3, 1, 0};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i + 1 < 5; ++i) {
            MapDescLink& l = r.Link(grid[j][i], grid[j][i + 1], rowLevel[j], rowClass[j]);
            if (j == 1 && i == 2) l.directions = MAP_LINK_FORWARD;   // one-way
            if (j == 3 && i == 0) l.directions = MAP_LINK_BACKWARD;  // one-way the other way
            if (j == 4 && i == 1) l.kind = 2;                        // special kinds
            if (j == 4 && i == 2) l.kind = 8;
            if (j == 0 && i == 3) l.linkByte = 0x04;  // drawn as class 2
            if (j == 0 && i == 0) l.startFlags = 0x4000;
            // The avenue bends in the middle and carries its number.
            if (j == 2) {
                l.route = 25;
                if (i == 1) l.shape = {at(-400, 160), at(-100, 220), at(150, 160)};
            }
            if (j == 3 && i == 2) l.route = 8;
        }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j + 1 < 5; ++j) {
            MapDescLink& l = r.Link(grid[j][i], grid[j + 1][i], colLevel[i], colClass[i]);
            if (i == 2) l.route = 367;
            if (i == 4 && j == 1) l.kind = 4;
            if (i == 4 && j == 2) l.route = 12;  // class 0: a number without a frame
        }
    // A bypass in a long curve outside the grid.
    const int west = r.Junction(-2600, -2600), east = r.Junction(2900, -2300);
    MapDescLink& bypass = r.Link(west, east, 4, 2);
    bypass.shape = {at(-1800, -3000), at(-600, -3200), at(800, -3100), at(2100, -2800)};
    bypass.route = 1;
    r.Link(west, grid[0][0], 3, 2);
    r.Link(east, grid[0][4], 3, 2);
}

void addFeatures(MapDescFeatures& f) {
    // Land over ten by ten cells, with the lake's basin cut out of it.
    f.areas.push_back(MapDescArea{0, 0, wideBox(-20000, -20000, 20000, 20000), {box(2300, 600, 3300, 1500)}});
    // Built-up land and a park with a pond.
    f.areas.push_back(MapDescArea{0, 3, box(-2000, -2200, 2400, 2200), {}});
    f.areas.push_back(MapDescArea{0, 2, box(-1400, 200, -800, 800), {box(-1250, 350, -1000, 600)}});
    f.areas.push_back(MapDescArea{0, 4, box(-1900, -2100, -1600, -1000), {}});

    auto shape = [&f](uint8_t cls, bool polygon, std::vector<MapPoint> points,
                      std::vector<std::vector<MapPoint>> holes = {}) -> MapDescShape& {
        MapDescShape s;
        s.cls = cls;
        s.polygon = polygon;
        s.points = std::move(points);
        s.holes = std::move(holes);
        f.shapes.push_back(std::move(s));
        return f.shapes.back();
    };
    // Fields in every cell of the land, so each tile has shapes of its own.
    for (int32_t cy = -20000; cy < 20000; cy += 4000)
        for (int32_t cx = -20000; cx < 20000; cx += 4000) shape(3, true, wideBox(cx + 300, cy + 300, cx + 900, cy + 800));
    // The lake with an island, across the border x = 0.
    shape(12, true, box(-600, -1500, 600, -1100), {box(-200, -1400, 100, -1200)});
    shape(5, true, box(1200, 1000, 1800, 1600));   // park
    shape(10, true, box(-300, 1000, 200, 1500));   // sand
    shape(40, true, box(-1500, 40, 1900, 160));    // the avenue's surface
    shape(70, true, box(1200, -650, 1800, -550));  // platform
    // Buildings; the second has an edge hidden (a party wall).
    shape(90, true, box(-600, -600, -300, -300));
    MapDescShape& joined = shape(95, true, box(-300, -600, 0, -300));
    joined.hiddenEdges = {false, false, false, true};
    shape(100, true, box(400, 300, 700, 700), {box(500, 400, 600, 600)});  // a courtyard
    shape(110, true, box(1300, -200, 1450, -50));                          // pool
    shape(120, true, box(700, -800, 1000, -450));                          // car park
    // The river crosses the border y = 0 and x = 0.
    shape(5, false, {at(-3000, 1300), at(-1800, 1100), at(-600, 600), at(400, -300), at(2000, -500), at(3500, -400)});
    shape(9, false, {at(2600, -2600), at(2300, -1000), at(2400, 700)});  // a stream into the lake
    shape(16, false, {at(-4000, -600), at(-1000, -600), at(1500, -600), at(4000, -700)});  // railway
    shape(1, false, {at(-3500, -3500), at(-3500, 3500), at(3500, 3500)});                  // boundary
    shape(25, false, {at(-1000, 1900), at(1000, 1950)});                                   // a footpath

    f.points = {MapDescPoint{0, 0, at(-500, -200)}, MapDescPoint{0, 1, at(1000, 500)},
                MapDescPoint{0, 0, at(1600, -900)}, MapDescPoint{0, 1, at(-1200, 1300)}};
    f.names = {
        MapDescName{0, 1, 0, at(-1100, 500), u"Kamo Park"},
        MapDescName{0, 1, 0, at(0, -1300), u"\u6c60"},  // "pond"
        MapDescName{0, 1, 0, at(-900, 1300), u"Shimo River"},
        MapDescName{0, 2, 12, at(1500, -600), u"Station"},
        MapDescName{0, 3, 34, at(500, -700), u"\u99c5\u524d"},  // "station front"
        MapDescName{0, 3, 3, at(-1800, -1500), u"School"},
        MapDescName{0, 1, 0, at(1500, 1300), u"Oka"},
        MapDescName{0, 0, 0, at(0, 0), u"unshown"},
    };
}

void addCoarse(MapDescription& d) {
    // Level 1 of the detailed section, and the coarse section of level 0.
    MapDescFeatures& f = d.detailed;
    f.areas.push_back(MapDescArea{1, 0, wideBox(-20000, -20000, 20000, 20000), {}});
    f.areas.push_back(MapDescArea{1, 3, box(-2000, -2200, 2400, 2200), {}});
    MapDescShape lake;
    lake.level = 1;
    lake.cls = 12;
    lake.polygon = true;
    lake.points = box(-600, -1500, 600, -1100);
    f.shapes.push_back(lake);
    MapDescShape river;
    river.level = 1;
    river.cls = 5;
    river.points = {wide(-9000, 3000), at(-600, 600), at(2000, -500), wide(9000, -2000)};
    f.shapes.push_back(river);
    f.names.push_back(MapDescName{1, 1, 0, at(0, 2500), u"Town"});

    MapDescFeatures& c = d.coarse;
    c.areas.push_back(MapDescArea{0, 0, wideBox(-24000, -24000, 24000, 24000), {}});
    c.areas.push_back(MapDescArea{0, 3, box(-2000, -2200, 2400, 2200), {}});
    lake.level = 0;
    c.shapes.push_back(lake);
    river.level = 0;
    c.shapes.push_back(river);

    // Road lines for levels 1 and 2: groups 0 (most important) to 3.
    auto line = [&d](uint8_t level, uint8_t group, uint8_t flags, std::vector<MapPoint> points) {
        d.lines.push_back(MapDescLine{level, group, flags, std::move(points)});
    };
    for (uint8_t level = 1; level <= 2; ++level) {
        line(level, 0, 2 << 4, {wide(-30000, -2600), at(-2600, -2600), at(2900, -2300), wide(30000, -2000)});
        line(level, 1, 1 << 4, {wide(-20000, 40), wide(20000, 40)});
        line(level, 2, 3 << 4 | 0x01, {wide(120, -20000), wide(120, 20000)});
        line(level, 3, 5 << 4 | 0x02, {wide(-6000, -7000), wide(7600, 6800)});
    }
}

}  // namespace

MapDescription mapDescribeTown() {
    MapDescription d;
    d.originLon = 13560000;
    d.originLat = 3490000;
    addRoads(d);
    addFeatures(d.detailed);
    mapAddRoadSurfaces(&d);
    addCoarse(d);
    return d;
}
