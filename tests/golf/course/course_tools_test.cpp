// The description the course tool reads, and the converter from a mapped
// golf course (the demo's extract and made-up ones), down to the club the
// reader loads and the drawings the views show.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <numeric>

#include <gtest/gtest.h>

#include "golf/app/holes/hole_image.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/course/course_data_file.h"
#include "golf/course/golf_club.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/course_description.h"
#include "tools/hole_sheet.h"
#include "tools/osm_golf.h"

namespace {

const char kDescription[] = R"(# two clubs
index-header 2406150000
club 12345
  header 2406150042
  name 表ソ倶楽部
  name-e Hyoso Club
  kana ﾋｮｳｿ
  pref 38 東京都
  zip 1000001
  base 35.5 139.5
  area 35.6 139.6 35.5 139.5
  action 35.5001 139.5002 1 2 3 4 5
  course 10 0 東コース
    name-e East
    hole 4
      hdcp 3
      info 右ドッグレッグ
      point 102 35.501 139.501
      entrance 35.5002 139.5003 30
      image-hex 7 00010203 ff
    hole 3
club 8
  name Plain
)";

TEST(CourseDescription, ParsesIntoAClubTheReaderLoads) {
    CourseDescSet set;
    std::string error;
    ASSERT_TRUE(courseParseDescription(kDescription, "", &set, &error)) << error;
    ASSERT_EQ(set.clubs.size(), 2u);
    // The formatted description reads back the same.
    CourseDescSet again;
    ASSERT_TRUE(courseParseDescription(courseFormatDescription(set), "", &again, &error)) << error;
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(courseBuildClubFile(set.clubs[0], &a, &error));
    ASSERT_TRUE(courseBuildClubFile(again.clubs[0], &b, &error));
    EXPECT_EQ(a, b);

    TempDeviceRoot root;
    ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 12345), 1);
    // Code page 932 with 0x5C trail bytes, unchanged.
    EXPECT_STREQ(club.GetName(), "\x95\x5C\x83\x5C\x8B\xE4\x8A\x79\x95\x94");
    EXPECT_EQ(club.GetActionPointCount(), 1);
    const CHole* h = club.GetCourse(0)->GetHole(1);
    EXPECT_EQ(h->GetHdcp(), 3);
    EXPECT_EQ(h->GetImageSize(), 5u);
    EXPECT_EQ(club.GetCourse(0)->GetHole(2)->GetPar(), 3);
    ASSERT_EQ(club.Load(kCourseRoot, 8), 1);
    EXPECT_STREQ(club.GetName(), "Plain");
    EXPECT_EQ(club.GetCourseCount(), 0);
    CCourseDataFile index;
    EXPECT_EQ(index.OpenIndex(kCourseRoot), 1);
}

TEST(CourseDescription, ErrorsNameTheLine) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"name x\n", "line 1: name outside its club"},
        {"club 1\nhole 4\n", "line 2: hole outside its course"},
        {"club 70000\n", "line 1: club takes an id 0-65535"},
        {"club 1\n\n base 35\n", "line 3: base takes 2 numbers"},
        {"club 1\ncourse 1 0 A\nhole 4\npoint 102 x 1\n", "line 4: not a position"},
        {"club 1\nfoo\n", "line 2: unknown keyword foo"},
        {"club 1\nname \xF0\x9F\x98\x80\n", "line 2: text without a code page 932 form: \xF0\x9F\x98\x80"},
        // A word with blanks after it is the word alone.
        {"x \n", "line 1: unknown keyword x"},
        {"club 1\t\r\nname A\x01" "B\n", "line 2: a control character (byte 1)"},
        {"club 1\nbase nan 139.5\n", "line 2: not a number: nan"},
        {"club 1\ncourse 1 0 A\nhole 4\nimage /dev/zero 1\n", "line 4: no picture file /dev/zero"},
    };
    for (const Row& r : rows) {
        CourseDescSet set;
        std::string error;
        EXPECT_FALSE(courseParseDescription(r.text, "", &set, &error)) << r.text;
        EXPECT_EQ(error, r.error);
    }
}

// A made-up extract, in metres east and north of a point, written as OSM XML.
class MadeUpExtract {
public:
    using Tags = std::vector<std::pair<std::string, std::string>>;
    static constexpr double kLat = 47.0, kLon = 8.0;
    static double Lat(double north) { return kLat + north / 110540.0; }
    static double Lon(double east) { return kLon + east / (111320.0 * std::cos(kLat * M_PI / 180.0)); }

    int Node(double east, double north, const Tags& tags = {}) {
        const int id = ++m_ids;
        char at[96];
        std::snprintf(at, sizeof at, "  <node id='%d' lat='%.8f' lon='%.8f'", id, Lat(north), Lon(east));
        m_nodes += at + closeWith(tags, "node");
        return id;
    }
    int Way(const std::vector<int>& nodes, const Tags& tags) {
        const int id = ++m_ids;
        m_ways += "  <way id='" + std::to_string(id) + "'>\n";
        for (int n : nodes) m_ways += "    <nd ref='" + std::to_string(n) + "'/>\n";
        m_ways += tagLines(tags) + "  </way>\n";
        return id;
    }
    // A closed ring of corners round (east, north).
    int Area(double east, double north, double radius, const Tags& tags, int corners = 8) {
        std::vector<int> ring;
        for (int k = 0; k < corners; ++k)
            ring.push_back(Node(east + radius * std::cos(2 * M_PI * k / corners),
                                north + radius * std::sin(2 * M_PI * k / corners)));
        ring.push_back(ring.front());
        return Way(ring, tags);
    }
    void Multipolygon(const std::vector<int>& outerWays, const Tags& tags) {
        m_relations += "  <relation id='" + std::to_string(++m_ids) + "'>\n";
        for (int w : outerWays)
            m_relations += "    <member type='way' ref='" + std::to_string(w) + "' role='outer'/>\n";
        m_relations += tagLines(tags) + "    <tag k='type' v='multipolygon'/>\n  </relation>\n";
    }
    // A hole from its tee through its corners to a green (with a pin) at the end.
    void Hole(int ref, int par, const std::vector<std::pair<double, double>>& line) {
        std::vector<int> nodes;
        for (const auto& [e, n] : line) nodes.push_back(Node(e, n));
        Way(nodes, {{"golf", "hole"}, {"ref", std::to_string(ref)}, {"par", std::to_string(par)}});
        Area(line.back().first, line.back().second, 15, {{"golf", "green"}});
        Node(line.back().first, line.back().second, {{"golf", "pin"}});
    }
    std::string Write(const std::string& dir) const {
        const std::string path = dir + "/course.osm";
        std::ofstream(path) << "<?xml version='1.0'?>\n<osm version='0.6'>\n"
                            << m_nodes << m_ways << m_relations << "</osm>\n";
        return path;
    }

private:
    static std::string tagLines(const Tags& tags) {
        std::string out;
        for (const auto& [k, v] : tags) out += "    <tag k='" + k + "' v='" + v + "'/>\n";
        return out;
    }
    static std::string closeWith(const Tags& tags, const char* element) {
        if (tags.empty()) return "/>\n";
        return ">\n" + tagLines(tags) + "  </" + element + ">\n";
    }
    int m_ids = 0;
    std::string m_nodes, m_ways, m_relations;
};

// The filled paths of a hole drawing as the converter writes them ('Z'
// colour, then 'M' and 'L' points), in frame units (0..1 across, 0..1 from
// the green end down to the tee end).
struct DrawnPath {
    OsmGolfColour colour;
    std::vector<std::pair<double, double>> points;
};
std::vector<DrawnPath> drawnPaths(const std::vector<uint8_t>& image, double* width, double* height) {
    std::vector<DrawnPath> paths;
    auto s16 = [&](size_t at) { return static_cast<int16_t>(image[at] << 8 | image[at + 1]); };
    for (size_t at = 24; at < image.size();) {
        const uint8_t c = image[at++];
        if (c == 'B') {
            at += 8;
        } else if (c == 'Z') {
            paths.push_back({{image[at], image[at + 1], image[at + 2]}, {}});
            at += 3;
        } else if (c == 'M' || c == 'L') {
            paths.back().points.emplace_back(s16(at), s16(at + 2));
            at += 4;
        } else {
            ++at;  // 'E'
        }
    }
    // The first path is the ground over the whole frame: its corners give the size.
    *width = *height = 0;
    for (const auto& [x, y] : paths.front().points) *width = std::max(*width, x), *height = std::max(*height, y);
    for (DrawnPath& p : paths)
        for (auto& [x, y] : p.points) x /= *width, y = 1 - y / *height;  // stored with y flipped
    return paths;
}
bool sameColour(OsmGolfColour a, OsmGolfColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct Converted {
    CourseDescSet set;
    TempDeviceRoot root;
    CGolfClub club;
};
// Converts an extract and loads the club back as the golf program does.
void convertAndLoad(const std::string& extract, Converted* out, const OsmGolfOptions& options = {}) {
    std::string error;
    OsmGolfOptions o = options;
    o.clubId = 7;
    ASSERT_TRUE(osmGolfConvert(extract, o, &out->set, &error)) << error;
    ASSERT_TRUE(courseWriteSet(out->set, courseDataPath(out->root, ""), &error)) << error;
    ASSERT_EQ(out->club.Load(kCourseRoot, 7), 1);
}

// Every hole upright: its tee near the bottom centre of its drawing and its
// green near the top centre, the sides of the drawing in the views'
// proportions, and the right of the hole on the right of the drawing.
void expectUpright(const CHole& h, const std::vector<uint8_t>& image, CLatLon rightHand, const std::string& what) {
    SCOPED_TRACE(what);
    double u = 0, v = 0;
    const CLatLon tee = h.GetEntrance(0)->GetPos(), green = h.GetGreenPoint(102);
    ASSERT_TRUE(h.GetFrame().GeoToFrame(tee.Lat(), tee.Lon(), &u, &v));
    EXPECT_NEAR(u, 0.5, 0.01);
    EXPECT_GT(v, 0.85);
    EXPECT_LT(v, 0.97);
    ASSERT_TRUE(h.GetFrame().GeoToFrame(green.Lat(), green.Lon(), &u, &v));
    EXPECT_NEAR(u, 0.5, 0.01);
    EXPECT_GT(v, 0.03);
    EXPECT_LT(v, 0.33);  // a short hole's green sits lower: 45 m beyond it are a larger share
    if (rightHand.IsSet()) {
        ASSERT_TRUE(h.GetFrame().GeoToFrame(rightHand.Lat(), rightHand.Lon(), &u, &v));
        EXPECT_GT(u, 0.55);
    }
    CHoleImage drawing;
    ASSERT_EQ(drawing.Load(image.data(), static_cast<uint32_t>(image.size())), 1);
    EXPECT_NEAR((drawing.MaxX() - drawing.MinX()) / (drawing.MaxY() - drawing.MinY()), OSM_GOLF_PICTURE_ASPECT, 0.005);
}

TEST(OsmGolf, HolesStandUprightWhicheverWayTheyRun) {
    MadeUpExtract x;
    struct Way {
        const char* name;
        std::vector<std::pair<double, double>> line;
        std::pair<double, double> rightBunker;  // on the right of the tee-to-green line
    } ways[] = {
        {"north", {{0, 0}, {0, 350}}, {25, 250}},
        {"east", {{1000, 0}, {1350, 0}}, {1250, -25}},
        {"south", {{0, -1000}, {0, -1350}}, {-25, -1250}},
        {"west", {{-1000, 0}, {-1350, 0}}, {-1250, 25}},
        {"north-east", {{1000, 1000}, {1250, 1250}}, {1000 + 177 + 18, 1000 + 177 - 18}},
        {"dog-leg right", {{2000, 0}, {2000, 220}, {2140, 330}}, {2150, 290}},
    };
    int ref = 0;
    for (const Way& w : ways) {
        x.Hole(++ref, 4, w.line);
        x.Area(w.rightBunker.first, w.rightBunker.second, 6, {{"golf", "bunker"}});
    }
    const std::string dir = makeTempDir("osm-golf");
    Converted c;
    convertAndLoad(x.Write(dir), &c);
    ASSERT_EQ(c.club.GetCourseCount(), 1);
    for (int k = 0; k < ref; ++k) {
        const Way& w = ways[k];
        const CLatLon bunker(MadeUpExtract::Lat(w.rightBunker.second), MadeUpExtract::Lon(w.rightBunker.first));
        expectUpright(*c.club.GetCourse(0)->GetHole(k + 1), c.set.clubs[0].courses[0].holes[k].image, bunker, w.name);
    }
    // The dog-leg's corner lies inside its frame, well clear of the side.
    double u = 0, v = 0;
    const CHoleFrame& dogLeg = c.club.GetCourse(0)->GetHole(6)->GetFrame();
    EXPECT_TRUE(dogLeg.GeoToFrame(MadeUpExtract::Lat(220), MadeUpExtract::Lon(2000), &u, &v));
    EXPECT_GT(u, 0.1);
    EXPECT_LT(u, 0.9);
    removeTree(dir);
}

TEST(OsmGolf, DrawsWhatTheMapHolds) {
    MadeUpExtract x;
    x.Hole(1, 4, {{0, 0}, {0, 380}});
    // Hole 2 has its fairway and tee mapped; it gets no band and no made-up tee box.
    x.Hole(2, 4, {{600, 0}, {600, 380}});
    x.Area(600, 200, 18, {{"golf", "fairway"}}, 12);
    x.Area(600, 0, 6, {{"golf", "tee"}});
    // A wood as a multipolygon of two open ways, a lone tree, a stream across
    // hole 1 and a cart path beside it, inside the course's boundary.
    const int a = x.Node(-120, 50), b = x.Node(-60, 50), c = x.Node(-60, 250), d = x.Node(-120, 250);
    const int w1 = x.Way({a, b, c}, {}), w2 = x.Way({c, d, a}, {});
    x.Multipolygon({w1, w2}, {{"natural", "wood"}});
    x.Node(50, 300, {{"natural", "tree"}});
    x.Way({x.Node(-200, 160), x.Node(200, 170)}, {{"waterway", "stream"}});
    x.Way({x.Node(30, 0), x.Node(30, 380)}, {{"golf", "cartpath"}});
    const int ring[] = {x.Node(-400, -200), x.Node(900, -200), x.Node(900, 700), x.Node(-400, 700)};
    x.Way({ring[0], ring[1], ring[2], ring[3], ring[0]}, {{"leisure", "golf_course"}, {"name", "Made-up Links"}});
    const std::string dir = makeTempDir("osm-golf");
    Converted conv;
    convertAndLoad(x.Write(dir), &conv);
    EXPECT_STREQ(conv.club.GetName(), "Made-up Links");
    double width = 0, height = 0;
    const std::vector<DrawnPath> hole1 = drawnPaths(conv.set.clubs[0].courses[0].holes[0].image, &width, &height);
    auto count = [](const std::vector<DrawnPath>& paths, OsmGolfColour colour) {
        return std::count_if(paths.begin(), paths.end(),
                             [&](const DrawnPath& p) { return sameColour(p.colour, colour); });
    };
    struct Kind {
        const char* name;
        OsmGolfColour colour;
        int least;
    } kinds[] = {{"outside the boundary", OSM_GOLF_OUTSIDE, 1}, {"rough inside it", OSM_GOLF_ROUGH, 1},
                 {"wood", OSM_GOLF_WOOD, 1},   {"tree", OSM_GOLF_TREE, 1},     {"stream", OSM_GOLF_WATER, 1},
                 {"cart path", OSM_GOLF_PATH, 1}, {"fairway band, cut by the stream", OSM_GOLF_FAIRWAY, 2},
                 {"made-up tee box", OSM_GOLF_TEE, 1}, {"green", OSM_GOLF_GREEN, 1}};
    for (const Kind& k : kinds) EXPECT_GE(count(hole1, k.colour), k.least) << k.name;
    EXPECT_TRUE(sameColour(hole1.front().colour, OSM_GOLF_OUTSIDE)) << "the ground beyond the boundary";

    // Hole 2 draws the mapped fairway (12 corners) and tee (8), and nothing
    // made up for itself (a band would have 4 corners or more, a box 4).
    const std::vector<DrawnPath> hole2 = drawnPaths(conv.set.clubs[0].courses[0].holes[1].image, &width, &height);
    std::vector<size_t> fairwayCorners, teeCorners;
    for (const DrawnPath& p : hole2) {
        if (sameColour(p.colour, OSM_GOLF_FAIRWAY)) fairwayCorners.push_back(p.points.size());
        if (sameColour(p.colour, OSM_GOLF_TEE)) teeCorners.push_back(p.points.size());
    }
    EXPECT_NE(std::find(fairwayCorners.begin(), fairwayCorners.end(), 13u), fairwayCorners.end());
    EXPECT_NE(std::find(teeCorners.begin(), teeCorners.end(), 9u), teeCorners.end());
    EXPECT_EQ(teeCorners.size(), 1u);
    EXPECT_EQ(fairwayCorners.size(), 1u);
    removeTree(dir);
}

// Where the map has no fairway the band along the hole stops short of water
// across the line and narrows beside water along it.
TEST(OsmGolf, TheFairwayBandKeepsClearOfWater) {
    MadeUpExtract x;
    x.Hole(1, 5, {{0, 0}, {0, 480}});
    x.Area(0, 250, 30, {{"natural", "water"}}, 16);                 // a pond across the line
    x.Area(-30, 380, 12, {{"golf", "lateral_water_hazard"}}, 12);   // a ditch beside it
    const std::string dir = makeTempDir("osm-golf");
    Converted c;
    convertAndLoad(x.Write(dir), &c);
    double width = 0, height = 0;
    const std::vector<DrawnPath> paths = drawnPaths(c.set.clubs[0].courses[0].holes[0].image, &width, &height);
    // Back to metres in the frame: half-metre units across and down.
    const CHoleFrame& frame = c.club.GetCourse(0)->GetHole(1)->GetFrame();
    auto metres = [&](std::pair<double, double> uv, double* east, double* north) {
        double lat = 0, lon = 0;
        frame.FrameToGeo(uv.first, uv.second, &lat, &lon);
        *north = (lat - MadeUpExtract::kLat) * 110540.0;
        *east = (lon - MadeUpExtract::kLon) * 111320.0 * std::cos(MadeUpExtract::kLat * M_PI / 180.0);
    };
    int pieces = 0;
    double nearest = 1e9, narrowest = 1e9;
    for (const DrawnPath& p : paths) {
        if (!sameColour(p.colour, OSM_GOLF_FAIRWAY)) continue;
        ++pieces;
        for (const auto& uv : p.points) {
            double e = 0, n = 0;
            metres(uv, &e, &n);
            nearest = std::min({nearest, std::hypot(e, n - 250) - 30, std::hypot(e + 30, n - 380) - 12});
            if (n > 370 && n < 390 && e < 0) narrowest = std::min(narrowest, -e);
        }
    }
    EXPECT_EQ(pieces, 2) << "before and after the pond";
    EXPECT_GT(nearest, 4.0) << "metres of rough between fairway and water";
    EXPECT_LT(narrowest, 14.0) << "the band narrows beside the ditch";
    removeTree(dir);
}

// What a hole can hold: a drawing the golf program reads whole (details
// give way first), and a line of golf length.
TEST(OsmGolf, AHoleHoldsWhatTheProgramReads) {
    MadeUpExtract x;
    x.Hole(1, 4, {{0, 0}, {0, 380}});
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 46; ++col) x.Node(-170 + col * 7.5, -20 + row * 9, {{"natural", "tree"}});
    const std::string dir = makeTempDir("osm-golf");
    Converted c;
    convertAndLoad(x.Write(dir), &c);
    const std::vector<uint8_t>& image = c.set.clubs[0].courses[0].holes[0].image;
    EXPECT_LT(image.size(), GOLF_HOLE_BLOCK_SIZE);
    double width = 0, height = 0;
    const std::vector<DrawnPath> paths = drawnPaths(image, &width, &height);
    auto any = [&](OsmGolfColour colour) {
        return std::any_of(paths.begin(), paths.end(),
                           [&](const DrawnPath& p) { return sameColour(p.colour, colour); });
    };
    EXPECT_FALSE(any(OSM_GOLF_TREE)) << "2300 trees do not fit";
    EXPECT_TRUE(any(OSM_GOLF_GREEN));
    EXPECT_TRUE(any(OSM_GOLF_FAIRWAY));

    MadeUpExtract far;
    far.Hole(1, 5, {{0, 0}, {0, 1600}});
    CourseDescSet set;
    std::string error;
    EXPECT_FALSE(osmGolfConvert(far.Write(dir), {}, &set, &error));
    EXPECT_NE(error.find("hole 1 is 1600 m long"), std::string::npos) << error;
    removeTree(dir);
}

// Whatever the tool writes it reads back: the same club file and index
// from the description as from the set it was written from.
TEST(CourseDescription, WhatIsWrittenReadsBackToTheSameCourse) {
    CourseDescClub nameless;
    nameless.id = 8;
    CourseDescClub full;
    full.id = 12345;
    full.header = "2406150042";
    full.prefId = 13;
    full.prefName = "\x93\x8C\x8B\x9E\x93\x73";  // code page 932, as the set holds it
    full.name = "\x95\x5C\x83\x5C Club";
    full.nameE = "Hyoso";
    full.nameI = "Hyoso GC";
    full.kana = "\xCB\xAE\xB3";
    full.address = "1-2-3";
    full.zip = "\x82\x50\x82\x4F\x82\x4F";  // full-width digits
    full.tel = "03-1234-5678";
    full.baseLat = 35.5;
    full.baseLon = -0.2123457;  // west of the Greenwich meridian, to the last written decimal
    full.north = 35.6;
    full.east = -0.1;
    full.south = 35.5;
    full.west = -0.2123457;
    full.extra6 = full.hasActions = true;
    full.actions.push_back({35.5001, -0.15, {1, 2, 3, 4, 65535}});
    CourseDescCourse course;
    course.id = 10;
    course.name = "East";
    CourseDescHole hole;
    hole.hasHdcp = hole.hasInfo = hole.hasFrame = hole.hasImage = true;
    hole.hdcp = 3;
    hole.info = "dogleg";
    const double frame[4][2] = {{35.5, -0.2}, {35.5, -0.19}, {35.51, -0.19}, {35.51, -0.2}};
    std::copy(&frame[0][0], &frame[0][0] + 8, &hole.frame[0][0]);
    hole.image = {0, 1, 2, 0xFF};
    hole.imageType = 7;
    hole.points.push_back({102, 35.501, -0.1501});
    hole.entrances.push_back({35.5002, -0.1503, 30});
    course.holes = {hole, CourseDescHole{}};
    full.courses = {course};
    // Texts as a mapped course may carry them: line breaks and blanks at
    // the ends, written on one line without them.
    CourseDescClub mapped = nameless;
    mapped.id = 9;
    mapped.name = " Two\nLines \r";
    mapped.nameI = "Two Lines";
    CourseDescClub expectedMapped = mapped;
    expectedMapped.name = "Two Lines";

    const struct {
        const char* what;
        CourseDescClub club, expected;
    } rows[] = {{"nameless", nameless, nameless}, {"full", full, full}, {"mapped", mapped, expectedMapped}};
    for (const auto& row : rows) {
        CourseDescSet set, expected, again;
        set.clubs = {row.club};
        expected.clubs = {row.expected};
        std::string error;
        const std::string text = courseFormatDescription(set);
        ASSERT_TRUE(courseParseDescription(text, "", &again, &error)) << row.what << ": " << error << "\n" << text;
        std::vector<uint8_t> want, got;
        ASSERT_TRUE(courseBuildClubFile(expected.clubs[0], &want, &error)) << row.what << ": " << error;
        ASSERT_TRUE(courseBuildClubFile(again.clubs[0], &got, &error)) << row.what << ": " << error;
        EXPECT_EQ(got, want) << row.what << "\n" << text;
        ASSERT_TRUE(courseBuildIndexFile(expected, &want, &error)) << error;
        ASSERT_TRUE(courseBuildIndexFile(again, &got, &error)) << error;
        EXPECT_EQ(got, want) << row.what;
        EXPECT_EQ(courseFormatDescription(again), text) << row.what;
    }
}

TEST(OsmGolf, MappedCourseBecomesAClub) {
    CourseDescSet set;
    std::string error;
    OsmGolfOptions options;
    options.clubId = 7;
    options.name = "Allenmore";
    options.date = "240615";
    ASSERT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &set, &error)) << error;
    TempDeviceRoot root;
    ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 7), 1);
    EXPECT_STREQ(club.GetName(), "Allenmore");
    CCourseDataFile header;
    char text[11] = {};
    ASSERT_EQ(header.ReadHeader(kCourseRoot, 1, 7, text), 1);
    EXPECT_EQ(std::string(text).substr(0, 6), "240615") << "the data date the club info shows";
    ASSERT_EQ(club.GetCourseCount(), 2);
    int par = 0, hazards = 0;
    CCourseDataFile file;
    for (int c = 0; c < 2; ++c) {
        const CCourse* course = club.GetCourse(c);
        ASSERT_EQ(course->GetHoleCount(), 9);
        for (int k = 1; k <= 9; ++k) {
            const CHole* h = course->GetHole(k);
            par += h->GetPar();
            EXPECT_EQ(h->GetNumber(1), 9 * c + k);
            EXPECT_EQ(h->GetEntranceCount(), 1);
            for (int p = 0; p < h->GetHazardCount(); ++p)
                hazards += h->GetHazard(p)->GetType() < 100;
            std::vector<uint8_t> image(h->GetImageSize());
            ASSERT_EQ(file.ReadImageBlock(kCourseRoot, 7, h->GetImageOffset(), h->GetImageSize(), image.data()), 1);
            EXPECT_EQ(image, set.clubs[0].courses[c].holes[k - 1].image);
            expectUpright(*h, image, CLatLon(), "hole " + std::to_string(9 * c + k));
            // Drawn as the whole-hole view shows it, the hole fills the view.
            std::vector<uint16_t> pixels;
            ASSERT_TRUE(toolRenderHoleDrawing(image, HOLE_SHEET_VIEW_WIDTH, HOLE_SHEET_VIEW_HEIGHT, &pixels));
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint16_t p) { return p != 0; }),
                      static_cast<long>(pixels.size() * 97 / 100));
        }
    }
    EXPECT_EQ(par, 71);
    EXPECT_GT(hazards, 18);
    // The index finds the club's rectangle around the course.
    EXPECT_LT(set.clubs[0].south, 47.2356);
    EXPECT_GT(set.clubs[0].north, 47.2426);

    // Without a date the club is dated today; a date that is none is refused.
    options.date.clear();
    ASSERT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &set, &error)) << error;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[40];
    std::snprintf(today, sizeof today, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
    EXPECT_EQ(set.clubs[0].header.substr(0, 6), today);
    for (const char* bad : {"2406", "241315", "24061x", "240600"}) {
        options.date = bad;
        EXPECT_FALSE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &set, &error)) << bad;
        EXPECT_NE(error.find("yymmdd"), std::string::npos) << error;
    }
}

TEST(OsmGolf, RefusesWhatIsNoGolfCourse) {
    CourseDescSet set;
    std::string error;
    EXPECT_FALSE(osmGolfConvert(testDataDir() + "/osm/missing.osm.pbf", {}, &set, &error));
    EXPECT_NE(error.find("missing.osm.pbf"), std::string::npos);
}

}  // namespace

#ifdef TQ_COURSE_TOOL
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CourseTool, CourseFilesFromMapDataCarryTheAttribution) {
    const std::string dir = makeTempDir("course-tool");
    const std::string tool = TQ_COURSE_TOOL;
    const std::string pbf = testDataDir() + "/osm/allenmore-golf.osm.pbf";
    ASSERT_EQ(std::system((tool + " from-osm '" + pbf + "' '" + dir + "/club.txt' --club-id 7 --name Allenmore >/dev/null")
                              .c_str()),
              0);
    std::filesystem::create_directories(dir + "/data");
    ASSERT_EQ(std::system((tool + " write '" + dir + "/club.txt' '" + dir + "/data' >/dev/null").c_str()), 0);
    for (const char* name : {"gcindex.sna", "7.sny"}) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/data/" + name)) << name;
        EXPECT_EQ(fileText(dir + "/data/" + name + ".attribution.txt"), std::string(kOsmAttribution) + "\n") << name;
    }

    // A course described by hand is ours: nothing is written beside it.
    std::ofstream(dir + "/own.txt") << "club 8\n  name Plain\n";
    std::filesystem::create_directories(dir + "/own");
    ASSERT_EQ(std::system((tool + " write '" + dir + "/own.txt' '" + dir + "/own' >/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/own/8.sny"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/own/8.sny.attribution.txt"));
    removeTree(dir);
}

}  // namespace
#endif
