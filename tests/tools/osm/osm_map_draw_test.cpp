// Maps converted from the real extracts, drawn as the main map draws them:
// at every detailed scale and heading a frame shows the road under the
// view's nearest road and names besides route numbers, inside the data and
// at its edge; and so does every frame of the demo's ride.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/device_context.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/render/map_drawer.h"
#include "cycling/map/render/map_style.h"
#include "tests/common/ui/golden.h"
#include "tests/cycling/map/map_fixture.h"
#include "tests/cycling/map/render/render_fixture.h"
#include "tools/map_archive_writer.h"
#include "tools/osm/osm_map_build.h"
#include "tools/track_generator.h"

namespace {

// The main map's image: the display and 50 pixels each way.
constexpr int kWidth = 290, kHeight = 450;
constexpr MapScreenPoint kPlanCentre = {kWidth / 2, kHeight / 2};
constexpr MapScreenPoint kBirdCentre = {kWidth / 2, kHeight * 2 / 3};
constexpr int32_t kDepthRatio = 360;

struct Converted {
    OsmMap map;
    std::vector<uint8_t> archive;
};

// Each extract is converted once for the whole program.
const Converted& converted(const std::string& file, const std::string& place) {
    static std::map<std::string, std::unique_ptr<Converted>> done;
    std::unique_ptr<Converted>& c = done[file];
    if (c) return *c;
    c = std::make_unique<Converted>();
    OsmConvertOptions o;
    o.input = testDataDir() + "/osm/" + file;
    o.place = place;
    OsmStats stats;
    std::string error;
    EXPECT_TRUE(osmBuildMap(o, &c->map, &stats, &error)) << error;
    CMapArchiveWriter writer;
    writer.SetName("OSM");
    // The start position osm2navimap gives the map: tq_track rides from it.
    writer.SetBounds(c->map.minLon, c->map.minLat, c->map.maxLon, c->map.maxLat);
    writer.SetStart((c->map.minLon + c->map.maxLon) / 2, (c->map.minLat + c->map.maxLat) / 2);
    MapBuiltRoads roads;
    EXPECT_TRUE(mapWriteMapSections(c->map.map, &writer, &roads, &error)) << error;
    EXPECT_TRUE(writer.Build(&c->archive, &error)) << error;
    return *c;
}

bool isRoadColour(Rgb565 c) {
    // Surfaces and the road network's lines and casings, by day.
    static const Rgb565 kRoads[] = {0x359F, 0xFCC9, 0x06C8, 0xFFE0, 0xFFFF, 0xE73C, 0xC638, 0xD69A,
                                    0x0399, 0xC363, 0x0625, 0xFD60, 0xAD75, 0x03B7, 0xAD55};
    return std::find(std::begin(kRoads), std::end(kRoads), c) != std::end(kRoads);
}

class OsmMapFrames : public RenderTest {
protected:
    void Open(const std::string& file, const std::string& place = "") {
        map = &converted(file, place);
        ASSERT_FALSE(map->archive.empty());
        mapfixture::install(root, map->archive);
        ASSERT_EQ(archive.Open(mapfixture::kDevicePath), 0);
        ASSERT_EQ(cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT), 0);
        ASSERT_EQ(index.Open(&cache), 0);
        ASSERT_EQ(junctions.Open(&cache, &index), 0);
        ASSERT_EQ(links.Open(&cache, &index), 0);
        ASSERT_EQ(lines.Open(&cache), 0);
        ASSERT_EQ(detailed.Open(&cache, 0), 0);
        ASSERT_EQ(coarse.Open(&cache, 1), 0);
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        context.pixels = pixels.data();
        context.width = kWidth;
        context.height = kHeight;
        context.strideBytes = kWidth * 2;
        surface.Set(&context, pixels.data(), kWidth, kHeight, kWidth * 2, 0, 0);
        painter.Attach(&surface, 1800.0, 1800.0);
        painter.Resize(kWidth, kHeight);
        ASSERT_EQ(style.Load(&surface), 0);
        style.SetScheme(MAP_SCHEME_DAY);
        ASSERT_EQ(drawer.Init(&detailed, &coarse, &junctions, &links, &lines, &painter, &style, 40, 40), 0);
    }

    void Draw(uint32_t scale, MapPoint at, int32_t angle, int32_t view = MAP_VIEW_PLAN, int32_t passes = 0) {
        drawer.Draw(scale, view == MAP_VIEW_BIRDS_EYE ? kBirdCentre : kPlanCentre, at, angle, view, kDepthRatio,
                    passes);
    }
    Rgb565 Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }

    // The point of the description's roads nearest to p.
    MapPoint NearestRoadPoint(MapPoint p) const {
        const MapDescription& d = map->map.map;
        double best = 1e300;
        MapPoint out = p;
        for (const MapDescLink& l : d.links) {
            std::vector<MapPoint> pts{d.junctions[l.from].at};
            pts.insert(pts.end(), l.shape.begin(), l.shape.end());
            pts.push_back(d.junctions[l.to].at);
            for (size_t k = 1; k < pts.size(); ++k) {
                const double ax = pts[k - 1].x, ay = pts[k - 1].y, dx = pts[k].x - ax, dy = pts[k].y - ay;
                const double len = dx * dx + dy * dy;
                const double t = len > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / len, 0.0, 1.0) : 0.0;
                const double qx = ax + dx * t, qy = ay + dy * t;
                const double dist = std::hypot(qx - p.x, qy - p.y);
                if (dist < best) {
                    best = dist;
                    out = MapPoint{static_cast<int32_t>(std::lround(qx)), static_cast<int32_t>(std::lround(qy))};
                }
            }
        }
        return out;
    }

    // Draws the view and checks the road nearest its centre and the names.
    void ExpectRoadAndNames(uint32_t scale, MapPoint at, int32_t angle) {
        const MapPoint road = NearestRoadPoint(at);
        Draw(scale, at, angle, MAP_VIEW_PLAN, MAP_PASSES_LOWER);
        MapScreenPoint s{};
        ASSERT_TRUE(drawer.Transform().MapToScreen(road, &s));
        ASSERT_TRUE(s.x >= 0 && s.x < kWidth && s.y >= 0 && s.y < kHeight) << s.x << "," << s.y;
        EXPECT_TRUE(isRoadColour(Pixel(s.x, s.y))) << "pixel " << std::hex << Pixel(s.x, s.y) << std::dec << " at "
                                                   << s.x << "," << s.y << " under the road; detailed section "
                                                   << drawer.DetailedCovers();
        Draw(scale, at, angle);
        const uint32_t names = drawer.LabelBoxCount() - drawer.ShieldBoxCount();
        EXPECT_GT(names, 0u) << "no names, " << drawer.ShieldBoxCount() << " route numbers";
    }

    void ExpectEveryView(MapPoint inside);
    MapPoint Middle() const {
        return MapPoint{(map->map.coverageMin.x + map->map.coverageMax.x) / 2,
                        (map->map.coverageMin.y + map->map.coverageMax.y) / 2};
    }

    const Converted* map = nullptr;
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    CLineTileReader lines;
    CFeatureTileReader detailed;
    CFeatureTileReader coarse;
    std::vector<Rgb565> pixels;
    UiDeviceContext context;
    CSurface surface;
    CMapPainter painter;
    CSchemedMapStyle style;
    CMapDrawer drawer;
};

struct View {
    const char* name;
    uint32_t scale;
    int32_t angle;
};
constexpr View kViews[] = {
    {"1:1000", 1000, 0},        {"1:2500", 2500, 0},   {"1:5000", 5000, 0}, {"1:10000", 10000, 0},
    {"1:2500 heading 236", 2500, 236}, {"1:5000 heading 236", 5000, 236},
};

// The street name nearest to the middle of the coverage's west edge:
// frames round it reach beyond the data and draw the coarse section, whose
// names must be there too.
MapPoint edgePoint(const OsmMap& m) {
    const MapPoint target{m.coverageMin.x, (m.coverageMin.y + m.coverageMax.y) / 2};
    auto distance = [&](MapPoint p) { return std::hypot(double(p.x - target.x), double(p.y - target.y)); };
    MapPoint best{};
    for (const MapDescName& n : m.map.coarse.names)
        if (n.kind == 1 && (best.x == 0 || distance(n.at) < distance(best))) best = n.at;
    return best;
}

// Every view of the table at a point inside the data, where frames up to
// 1:2500 north up draw the detailed section, and at its edge, where from
// 1:5000 they reach beyond it and draw the coarse one.
void OsmMapFrames::ExpectEveryView(MapPoint inside) {
    for (const View& v : kViews) {
        SCOPED_TRACE(v.name);
        ExpectRoadAndNames(v.scale, inside, v.angle);
        if (v.scale <= 2500 && v.angle == 0) {
            EXPECT_EQ(drawer.DetailedCovers(), 1u);
        }
    }
    const MapPoint edge = edgePoint(map->map);
    for (const View& v : kViews) {
        SCOPED_TRACE(std::string("edge ") + v.name);
        ExpectRoadAndNames(v.scale, edge, v.angle);
        if (v.scale >= 5000) {
            EXPECT_EQ(drawer.DetailedCovers(), 0u);
        }
    }
}

TEST_F(OsmMapFrames, KyotoShowsRoadsAndNamesAtEveryDetailedScale) {
    ASSERT_NO_FATAL_FAILURE(Open("kyoto-shimogyo.osm.pbf", "京都府/京都市/下京区"));
    // 400 m from the data's southern edge.
    ExpectEveryView(osmToMap(135.7647317, 34.9907067));
}

TEST_F(OsmMapFrames, ShibuyaShowsRoadsAndNamesAtEveryDetailedScale) {
    ASSERT_NO_FATAL_FAILURE(Open("shibuya-roads.osm.pbf", "東京都/渋谷区"));
    ExpectEveryView(Middle());
}

// Inside the coverage the section a frame uses does not change with the
// view's angle, however sparse the tiles it turns over (the extract is
// 1.4 km wide: a 1:5000 frame turned reaches beyond it).
TEST_F(OsmMapFrames, TurningTheViewKeepsItsSection) {
    ASSERT_NO_FATAL_FAILURE(Open("kyoto-shimogyo.osm.pbf", "京都府/京都市/下京区"));
    const MapPoint middle = Middle();
    for (uint32_t scale : {1000u, 2500u})
        for (int32_t angle = 0; angle < 360; angle += 15) {
            Draw(scale, middle, angle, MAP_VIEW_PLAN, MAP_PASSES_LOWER);
            EXPECT_EQ(drawer.DetailedCovers(), 1u) << "1:" << scale << " at " << angle << " degrees";
        }
}

// The demo's ride (the route and speed `./run demo` gives its GPS), one
// heading-up frame every five seconds at the main map's scale and the two
// next to it: a frame over the ride's roads always shows roads.
TEST_F(OsmMapFrames, EveryFrameOfTheDemoRideShowsRoads) {
    ASSERT_NO_FATAL_FAILURE(Open("kyoto-shimogyo.osm.pbf", "京都府/京都市/下京区"));
    // The ride tq_track makes for the demo: from the map's start position,
    // 15 minutes at 18 km/h, seed 1, through the receiver model.
    const MapArchiveHeader* header = archive.Header();
    ASSERT_NE(header, nullptr);
    mapSetOrigin(header->originLon / 100000.0, header->originLat / 100000.0);
    MapPoint start;
    mapDegreesToPoint(header->startLon / 100000.0, header->startLat / 100000.0, &start);
    std::vector<TrackLeg> legs;
    std::string error;
    ASSERT_TRUE(trackRouteFromNetwork(&junctions, &links, start, 15 * 60 * 18 / 3.6, 1, &legs, &error)) << error;
    TrackOptions options;
    options.model = TrackNoiseModel::kReceiver;
    options.kmh = 18;
    options.seed = 1;
    options.maxSeconds = 15 * 60;
    options.noiseMetres = 3;
    const std::vector<TrackFix> fixes = trackGenerate(legs, options);
    ASSERT_GT(fixes.size(), 600u);
    int frames = 0;
    for (size_t i = 0; i < fixes.size(); i += 5) {
        const TrackFix& f = fixes[i];
        for (uint32_t scale : {2500u, 5000u, 10000u}) {
            Draw(scale, f.truePosition, f.course, MAP_VIEW_PLAN, MAP_PASSES_LOWER);
            int road = 0;
            for (Rgb565 c : pixels) road += isRoadColour(c) && c != 0xFFFF;
            EXPECT_GT(road, 300) << "second " << f.second << " at 1:" << scale << ", heading " << f.course;
            ++frames;
        }
    }
    EXPECT_GT(frames, 300);
}

// The Kyoto map at 1:2500 and 1:5000 as the main map shows it, north up,
// round Gojo and Kawaramachi: streets, the river, parks, buildings, names.
TEST_F(OsmMapFrames, KyotoGolden) {
    ASSERT_NO_FATAL_FAILURE(Open("kyoto-shimogyo.osm.pbf", "京都府/京都市/下京区"));
    const MapPoint gojo = osmToMap(135.7628, 34.9935);
    std::vector<Rgb565> sheet(2 * kWidth * kHeight);
    const uint32_t scales[2] = {2500, 5000};
    for (int half = 0; half < 2; ++half) {
        Draw(scales[half], gojo, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) sheet[static_cast<size_t>(y) * 2 * kWidth + half * kWidth + x] = Pixel(x, y);
    }
    expectGoldenPixels("osm_kyoto_2500_5000.png", sheet.data(), 2 * kWidth, kHeight, 2 * kWidth);
}

}  // namespace
