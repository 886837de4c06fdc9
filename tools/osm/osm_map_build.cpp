/*
 * Turns an OpenStreetMap extract into a map archive on disk. osmConvert calls osmBuildMap, where
 * readExtract goes through the extract twice and hands its objects to CCollector, which moves
 * positions into map units and keeps raw roads, lines, polygons, points and boundaries.
 * CDescriber::Run then makes the map and search descriptions from them in a fixed order, because
 * later steps use members that earlier ones fill, and trims what a tile cannot hold. The section
 * writers and the archive writer turn the result into bytes, which are saved under a temporary
 * name and renamed, with the licence line beside them.
 */
#include "tools/osm/osm_map_build.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/relations/manager_util.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <unordered_map>

#include "common/platform/geo.h"
#include "tools/map_road_surfaces.h"
#include "tools/osm/osm_prefectures.h"
#include "tools/osm/osm_readings.h"
#include "tools/osm/osm_road_roles.h"
#include "tools/tool_file.h"

// ---- Positions ------------------------------------------------------------------

namespace {

// Absolute units are 1e-5 degree, so the origin is 120.0 E, 28.0 N. Map units are the same size,
// counted from here: a Tokyo-datum longitude of 135.75 becomes 13575000 - 12000000 = 1575000.
constexpr int32_t kOriginLon = 12000000;  // the country origin, absolute units
constexpr int32_t kOriginLat = 2800000;

}  // namespace

// The datum shift comes first and the rounding after it, so the result is the nearest unit in the
// Tokyo datum. Positions west or south of the origin come out negative.
MapPoint osmToMap(double lon, double lat) {
    double tlon = 0, tlat = 0;
    geoWgs84ToTokyo(lon, lat, 0.0, &tlon, &tlat, nullptr);
    return MapPoint{static_cast<int32_t>(std::lround(tlon * 100000.0)) - kOriginLon,
                    static_cast<int32_t>(std::lround(tlat * 100000.0)) - kOriginLat};
}

// The way back from osmToMap, exact only to the rounding done there. The origin is added before
// the division, since map units alone are not degrees.
void osmFromMap(MapPoint p, double* lon, double* lat) {
    geoTokyoToWgs84((p.x + kOriginLon) / 100000.0, (p.y + kOriginLat) / 100000.0, 0.0, lon, lat, nullptr);
}

std::string osmAttributionPath(const std::string& archive) { return archive + ".attribution.txt"; }

namespace {

// ---- What the tags say ---------------------------------------------------------------

struct RoadClass {
    const char* highway;
    uint8_t cls;    // drawing class 0-10
    uint8_t level;  // network level: 0 the main roads, 4 paths
    // Group g gets coarse lines at levels 1 to 4 - g: group 0 reaches level 4, group 3 only level
    // 1. The group also indexes the rank tables in StreetLabels, so a new group needs an entry
    // there.
    int group;      // coarse line group (0 the most important), -1 none
    bool oneWay;    // one-way unless tagged otherwise
};

// Drawing classes follow the style's road colours: 1-2 motorways, 3
// trunk roads, 4-5 primary, 6-7 secondary and tertiary, 8 streets, 9
// service roads, 10 pedestrian streets, 0 paths.
constexpr RoadClass kRoads[] = {
    {"motorway", 1, 0, 0, true},        {"motorway_link", 2, 0, 0, true}, {"trunk", 3, 0, 0, false},
    {"trunk_link", 3, 0, 1, false},     {"primary", 4, 0, 1, false},      {"primary_link", 5, 0, 1, false},
    {"secondary", 6, 1, 2, false},      {"secondary_link", 6, 1, 2, false}, {"tertiary", 7, 1, 3, false},
    {"tertiary_link", 7, 1, 3, false},  {"residential", 8, 2, -1, false}, {"unclassified", 8, 2, -1, false},
    {"living_street", 8, 2, -1, false}, {"road", 8, 2, -1, false},        {"service", 9, 3, -1, false},
    {"track", 9, 3, -1, false},         {"pedestrian", 10, 3, -1, false}, {"cycleway", 0, 4, -1, false},
    {"footway", 0, 4, -1, false},       {"path", 0, 4, -1, false},        {"steps", 0, 4, -1, false},
    {"bridleway", 0, 4, -1, false},
};

// Returns a pointer into the constant table, which is why a RawRoad can keep it for the whole run.
// A missing tag and an unlisted value both give null, and the way is then not treated as a road.
const RoadClass* roadClassOf(const char* highway) {
    if (!highway) return nullptr;
    for (const RoadClass& r : kRoads)
        if (!std::strcmp(r.highway, highway)) return &r;
    return nullptr;
}

// Shape classes of the feature sections (see docs/map_from_osm.md).
constexpr uint8_t kShapeGreen = 1;
// The one class FitFeaturesToTiles may drop. Features also keeps it out of the coarse section and
// the overview levels.
constexpr uint8_t kShapeBuilding = 90;  // the buildings of the style, left out from 1:10000
constexpr uint8_t kShapeRailwayLand = 8;
constexpr uint8_t kShapeWater = 12;
constexpr uint8_t kLineRiver = 1;
constexpr uint8_t kLineRailway = 15;
// The detailed section's overview levels (1:50000 to 1:500000) and the
// side (map units) of the smallest polygon worth showing at level 1.
constexpr uint8_t kOverviewLevels = 2;
constexpr double kOverviewSide = 80;

// The polygon class of an area's tags, or -1.
int polygonClass(const osmium::TagList& tags) {
    // The first match wins, so an area tagged both natural=water and building=yes is water. A
    // missing key matches nothing.
    auto is = [&](const char* key, std::initializer_list<const char*> values) {
        const char* v = tags.get_value_by_key(key);
        if (!v) return false;
        for (const char* w : values)
            if (!std::strcmp(v, w)) return true;
        return false;
    };
    // Any value of the water key is enough; the other keys need one of the listed values.
    if (tags.has_key("water") || is("natural", {"water", "bay"}) || is("waterway", {"riverbank", "dock"}) ||
        is("landuse", {"reservoir", "basin"}))
        return kShapeWater;
    if (is("leisure", {"park", "garden", "playground", "pitch", "nature_reserve"}) ||
        is("landuse", {"grass", "recreation_ground", "village_green", "forest", "meadow", "cemetery"}) ||
        is("natural", {"wood", "scrub", "grassland"}))
        return kShapeGreen;
    if (is("landuse", {"railway"})) return kShapeRailwayLand;
    const char* b = tags.get_value_by_key("building");
    // Any building value counts except an explicit "no".
    if (b && std::strcmp(b, "no") != 0) return kShapeBuilding;
    return -1;
}

// Land areas (section 12's first list): classes 0-4 of the style.
int landClass(const osmium::TagList& tags) {
    // Independent of polygonClass: an area with landuse=residential and building=yes becomes both
    // land class 0 and a building shape.
    const char* v = tags.get_value_by_key("landuse");
    if (!v) return -1;
    if (!std::strcmp(v, "residential")) return 0;
    if (!std::strcmp(v, "commercial") || !std::strcmp(v, "retail")) return 1;
    if (!std::strcmp(v, "industrial")) return 2;
    return -1;
}

// Genres: description index order, parents before children. Codes are the
// symbol classes of the map's names; a child's code picks its map symbol.
struct GenreDef {
    // The parent is an index into kGenres, or -1 for the top groups; the code is a separate number
    // and is not used for lookup.
    uint16_t code;
    const char* name;
    int parent;
};
// These values are indexes into kGenres and must keep its order: kRestaurant is 6, and entry 6 of
// the table is the restaurant genre. A genre added to one list has to be added at the same place
// in the other.
enum {
    kEat, kBuy, kStay, kSee, kLife, kMove,
    kRestaurant, kCafe, kFastFood, kBar, kConvenience, kSupermarket, kShop, kHotel, kWorship, kSights,
    kPark, kPost, kBank, kMedical, kSchool, kPolice, kOffice, kToilets, kStation, kParking, kBicycleParking,
    kBusStop, kFuel, kLibrary, kOther,
};
constexpr GenreDef kGenres[] = {
    {1, "食べる", -1},       {2, "買う", -1},         {3, "泊まる", -1},       {4, "観る・遊ぶ", -1},
    {5, "暮らす", -1},       {6, "交通", -1},         {52, "レストラン", kEat}, {53, "カフェ", kEat},
    {54, "ファストフード", kEat}, {55, "居酒屋・バー", kEat}, {59, "コンビニ", kBuy}, {63, "スーパー", kBuy},
    {64, "お店", kBuy},      {69, "ホテル・旅館", kStay}, {71, "寺社", kSee},    {65, "名所・博物館", kSee},
    {66, "公園", kSee},      {79, "郵便局", kLife},    {81, "銀行・ATM", kLife}, {83, "病院・薬局", kLife},
    {85, "学校", kLife},     {88, "警察・交番", kLife}, {90, "役所", kLife},     {93, "トイレ", kLife},
    {95, "駅", kMove},       {97, "駐車場", kMove},    {98, "駐輪場", kMove},    {100, "バス停", kMove},
    {67, "ガソリンスタンド", kMove}, {68, "図書館", kLife}, {120, "その他", kLife},
};

struct TagGenre {
    const char* key;
    const char* value;  // null: any value
    int genre;
};
// Searched from the top, so specific values must stand before the entries that take any value. A
// shop=convenience is found before the general shop entry, and a temple that also has a historic
// tag stays a place of worship because that line comes first.
constexpr TagGenre kTagGenres[] = {
    {"amenity", "restaurant", kRestaurant}, {"amenity", "cafe", kCafe}, {"amenity", "fast_food", kFastFood},
    {"amenity", "bar", kBar}, {"amenity", "pub", kBar}, {"amenity", "biergarten", kBar},
    {"shop", "convenience", kConvenience}, {"shop", "supermarket", kSupermarket}, {"tourism", "hotel", kHotel},
    {"tourism", "hostel", kHotel}, {"tourism", "guest_house", kHotel}, {"tourism", "motel", kHotel},
    {"amenity", "place_of_worship", kWorship}, {"tourism", "museum", kSights}, {"tourism", "attraction", kSights},
    {"tourism", "viewpoint", kSights}, {"tourism", "gallery", kSights}, {"historic", nullptr, kSights},
    {"leisure", "park", kPark}, {"amenity", "post_office", kPost}, {"amenity", "bank", kBank},
    {"amenity", "atm", kBank}, {"amenity", "hospital", kMedical}, {"amenity", "clinic", kMedical},
    {"amenity", "doctors", kMedical}, {"amenity", "dentist", kMedical}, {"amenity", "pharmacy", kMedical},
    {"amenity", "school", kSchool}, {"amenity", "university", kSchool}, {"amenity", "college", kSchool},
    {"amenity", "kindergarten", kSchool}, {"amenity", "police", kPolice}, {"amenity", "townhall", kOffice},
    {"office", "government", kOffice}, {"amenity", "toilets", kToilets}, {"railway", "station", kStation},
    {"public_transport", "station", kStation}, {"amenity", "parking", kParking},
    {"amenity", "bicycle_parking", kBicycleParking}, {"highway", "bus_stop", kBusStop},
    {"amenity", "fuel", kFuel}, {"amenity", "library", kLibrary}, {"shop", nullptr, kShop},
    {"tourism", nullptr, kSights}, {"amenity", nullptr, kOther},
};

// The table's order decides, not the order of the tags on the object. With -1 the object does not
// become a point of interest.
int genreOf(const osmium::TagList& tags) {
    for (const TagGenre& g : kTagGenres) {
        const char* v = tags.get_value_by_key(g.key);
        if (v && (!g.value || !std::strcmp(v, g.value))) return g.genre;
    }
    return -1;
}

std::string tag(const osmium::TagList& tags, const char* key) {
    const char* v = tags.get_value_by_key(key);
    return v ? v : "";
}

// The first reading tag present.
std::string readingTag(const osmium::TagList& tags) {
    for (const char* k : {"name:ja_kana", "name:ja-Hira", "name:ja-Kana", "name:ja-Hrkt"}) {
        const char* v = tags.get_value_by_key(k);
        if (v && *v) return v;
    }
    return "";
}

// Phone numbers as the device stores them: digits and "- ()", at most 16,
// the country code +81 written as the leading 0 of a national number.
std::u16string phoneOf(const osmium::TagList& tags) {
    std::string p = tag(tags, "phone");
    if (p.empty()) p = tag(tags, "contact:phone");
    // Keeps the first number of a list separated by semicolons.
    p = p.substr(0, p.find(';'));
    size_t start = p.find_first_not_of(" ");
    if (start == std::string::npos) return u"";
    p = p.substr(start);
    // "+81-75-123-4567" becomes "0-75-123-4567" here, and the step after the next removes the
    // separator behind the 0, which gives "075-123-4567".
    if (p.rfind("+81", 0) == 0) p = "0" + p.substr(3);
    else if (p.rfind("81 ", 0) == 0 || p.rfind("81-", 0) == 0) p = "0" + p.substr(2);
    if (p.size() > 1 && p[0] == '0' && (p[1] == ' ' || p[1] == '-')) p = "0" + p.substr(2);
    std::u16string out;
    for (char c : p) {
        if ((c >= '0' && c <= '9') || c == '-' || c == ' ' || c == '(' || c == ')') out += static_cast<char16_t>(c);
    }
    while (!out.empty() && out.back() == u' ') out.pop_back();
    const bool digits = std::any_of(out.begin(), out.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    // A number that is too long is left out altogether, since a shortened one would be a different
    // number. Text without a digit is left out too.
    if (!digits || out.size() > MAP_PHONE_MAX_LENGTH) return u"";
    return out;
}

// A written address from the addr:* tags, in Japanese order.
std::string addressOf(const osmium::TagList& tags) {
    // A complete address wins over the single parts, which are then not read.
    std::string full = tag(tags, "addr:full");
    if (!full.empty()) return full;
    std::string a;
    for (const char* k : {"addr:province", "addr:city", "addr:quarter", "addr:neighbourhood", "addr:street",
                          "addr:block_number", "addr:housenumber"}) {
        std::string v = tag(tags, k);
        if (v.empty()) continue;
        // The space keeps a block number and a house number apart: 5 and 12 give "5 12", not
        // "512".
        if (!a.empty() && !std::strcmp(k, "addr:housenumber")) a += " ";
        a += v;
    }
    return a;
}

// The leading number of a route reference ("1;9" -> 1), or -1.
int routeOf(const std::string& ref) {
    // Skips letters before the number, so "E9" gives 9. A semicolon met before a digit ends the
    // search, so only the first reference of a list counts.
    size_t i = 0;
    while (i < ref.size() && !(ref[i] >= '0' && ref[i] <= '9')) {
        if (ref[i] == ';') return -1;
        ++i;
    }
    int n = 0;
    bool any = false;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
        n = n * 10 + (ref[i] - '0');
        any = true;
        // Checked after each digit, so n is at most 65535 before the next multiplication and
        // cannot overflow however long the digits run.
        if (n > 65535) return -1;
    }
    return any ? n : -1;
}

// ---- What the reading keeps --------------------------------------------------------

struct RawRoad {
    int64_t way;
    const RoadClass* cls;
    int oneWay;  // 1 along the nodes, -1 against them, 0 both ways
    std::string name, reading, ref;
    // Runs parallel to points: nodes[i] is the id of points[i]. Roads() relies on this when it
    // cuts a road at shared nodes.
    std::vector<int64_t> nodes;
    std::vector<MapPoint> points;
};

// May hold fewer than two points when nodes lie outside the extract; Features leaves such lines
// out.
struct RawLine {
    uint8_t cls;
    std::vector<MapPoint> points;
};

// The ring has at least three points and does not repeat its first point at the end. The two
// classes are independent, and at least one of them is set.
struct RawPolygon {
    int cls;       // shape class, or -1
    int land;      // land area class, or -1
    std::vector<MapPoint> ring;
};

// The genre is an index into kGenres. The strings stay as the tags give them and are converted and
// shortened only when the description is written.
struct RawPoi {
    int genre;
    MapPoint at;
    std::string name, reading, nameEn, address;
    std::u16string phone;
};

// A named place node (place=*): its importance, 0 for a city.
struct RawPlace {
    // The index in AddPlace's list, 0 to 4; Labels uses it both as the rank and as an index into
    // its table of levels.
    int rank;
    std::string name;
    MapPoint at;
};

// There is at least one ring, and none is empty; CentreOf divides by the size of the first.
struct RawAdmin {
    int level;  // admin_level
    std::string name, reading;
    std::vector<std::vector<MapPoint>> rings;
};

// Nodes without a valid location are skipped, and their ids with them, so points and ids keep the
// same length. The neighbours of a skipped node become neighbours of each other.
std::vector<MapPoint> pointsOf(const osmium::NodeRefList& nodes, std::vector<int64_t>* ids = nullptr) {
    std::vector<MapPoint> out;
    out.reserve(nodes.size());
    for (const osmium::NodeRef& n : nodes) {
        if (!n.location().valid()) continue;
        out.push_back(osmToMap(n.location().lon(), n.location().lat()));
        if (ids) ids->push_back(n.ref());
    }
    return out;
}

// The handler that receives the extract's objects and keeps what the description needs, already in
// map units. Nodes, ways and relations arrive from the reader; areas arrive from the multipolygon
// manager once their ways are complete. The public lists are its result, and CDescriber reads them
// and empties some as it goes.
class CCollector : public osmium::handler::Handler {
public:
    explicit CCollector(OsmStats* stats) : m_stats(stats) {}

    void node(const osmium::Node& n) {
        ++m_stats->nodes;
        if (!n.location().valid()) return;
        // Done before the test for tags, because bare nodes count towards the covered area as
        // well.
        nodeBox.extend(n.location());
        if (n.tags().empty()) return;
        const MapPoint at = osmToMap(n.location().lon(), n.location().lat());
        AddPoi(n.tags(), at);
        AddPlace(n.tags(), at);
    }

    void way(const osmium::Way& w) {
        ++m_stats->ways;
        const osmium::TagList& tags = w.tags();
        // A road ends the method, so a way tagged as both road and railway gives only the road.
        // With area=yes the way is no road and goes on to the railway and waterway tests.
        if (const RoadClass* rc = roadClassOf(tags.get_value_by_key("highway"));
            rc && !tags.has_tag("area", "yes")) {
            RawRoad r;
            r.way = w.id();
            r.cls = rc;
            r.points = pointsOf(w.nodes(), &r.nodes);
            // With fewer than two located nodes there is nothing to draw or to link.
            if (r.points.size() < 2) return;
            // The bicycle tag wins over the general one: oneway=yes with oneway:bicycle=no gives a
            // road open both ways.
            std::string oneway = tag(tags, "oneway:bicycle");
            if (oneway.empty()) oneway = tag(tags, "oneway");
            // Values outside these lists, and a missing tag, fall to the last branch: the class
            // default, or one-way for a roundabout.
            if (oneway == "yes" || oneway == "true" || oneway == "1") r.oneWay = 1;
            else if (oneway == "-1" || oneway == "reverse") r.oneWay = -1;
            else if (oneway == "no" || oneway == "false" || oneway == "0") r.oneWay = 0;
            else r.oneWay = rc->oneWay || tags.has_tag("junction", "roundabout") ? 1 : 0;
            r.name = tag(tags, "name");
            r.reading = readingTag(tags);
            r.ref = tag(tags, "ref");
            roads.push_back(std::move(r));
            return;
        }
        const char* railway = tags.get_value_by_key("railway");
        if (railway && (!std::strcmp(railway, "rail") || !std::strcmp(railway, "light_rail") ||
                        !std::strcmp(railway, "subway") || !std::strcmp(railway, "tram") ||
                        !std::strcmp(railway, "narrow_gauge") || !std::strcmp(railway, "monorail"))) {
            lines.push_back({kLineRailway, pointsOf(w.nodes())});
            return;
        }
        const char* waterway = tags.get_value_by_key("waterway");
        if (waterway && (!std::strcmp(waterway, "river") || !std::strcmp(waterway, "stream") ||
                         !std::strcmp(waterway, "canal") || !std::strcmp(waterway, "drain")))
            lines.push_back({kLineRiver, pointsOf(w.nodes())});
    }

    // Only counted here. The outlines of relations come back through area().
    void relation(const osmium::Relation&) { ++m_stats->relations; }

    // Closed ways and multipolygon or boundary relations, assembled.
    void area(const osmium::Area& a) {
        const osmium::TagList& tags = a.tags();
        // Called for closed ways and for assembled relations. One object can leave several things
        // behind: a polygon for each outer ring, an administrative boundary and a point of
        // interest.
        const int cls = polygonClass(tags);
        const int land = landClass(tags);
        std::vector<std::vector<MapPoint>> rings;
        for (const osmium::OuterRing& ring : a.outer_rings()) {
            std::vector<MapPoint> pts = pointsOf(ring);
            // The closing point repeats the first one. Left in, it would count twice in the
            // averages that serve as centres.
            if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
            if (pts.size() >= 3) rings.push_back(std::move(pts));
        }
        if (rings.empty()) return;
        if (cls >= 0 || land >= 0)
            for (auto& r : rings) polygons.push_back({cls, land, r});
        // Boundaries are taken from relations only, not from closed ways.
        if (tags.has_tag("boundary", "administrative") && !a.from_way()) {
            const char* level = tags.get_value_by_key("admin_level");
            const std::string name = tag(tags, "name");
            // Text that is not a number gives level 0, which matches none of the levels Places()
            // looks for.
            if (level && !name.empty()) admins.push_back({std::atoi(level), name, readingTag(tags), rings});
        }
        // Named places drawn as areas (a temple's grounds) are points too.
        if (!a.from_way() || tags.has_key("highway")) return;
        // Summed in 64 bits: coordinates in the millions over a few thousand points would not fit
        // in 32.
        int64_t sx = 0, sy = 0;
        for (const MapPoint& p : rings[0]) {
            sx += p.x;
            sy += p.y;
        }
        const auto n = static_cast<int64_t>(rings[0].size());
        AddPoi(tags, MapPoint{static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)});
    }

    std::vector<RawRoad> roads;
    std::vector<RawLine> lines;
    // Emptied by Features() while it describes them, so nothing after that step can read them.
    std::vector<RawPolygon> polygons;
    std::vector<RawPoi> pois;
    std::vector<RawPlace> places;
    std::vector<RawAdmin> admins;
    // What the extract covers: the bounding box its header gives and that
    // of its nodes.
    osmium::Box headerBox, nodeBox;

private:
    void AddPlace(const osmium::TagList& tags, MapPoint at) {
        const char* place = tags.get_value_by_key("place");
        const std::string name = tag(tags, "name");
        if (!place || name.empty()) return;
        static const char* const kRanks[] = {"city", "town", "suburb|village|borough", "quarter",
                                             "neighbourhood|hamlet|city_block|locality"};
        // The bars on both sides make this a test for whole words: "village" is found in
        // "|suburb|village|borough|" and gets rank 2, while a fragment such as "villa" is not
        // found.
        for (int rank = 0; rank < 5; ++rank) {
            const std::string values = std::string("|") + kRanks[rank] + "|";
            if (values.find(std::string("|") + place + "|") != std::string::npos) {
                places.push_back({rank, name, at});
                return;
            }
        }
    }

    // Needs both a name and a genre; anything else is dropped without being counted. Nodes and
    // closed ways share this path, so a shop mapped as both arrives twice, and MergedPois deals
    // with that.
    void AddPoi(const osmium::TagList& tags, MapPoint at) {
        const std::string name = tag(tags, "name");
        if (name.empty()) return;
        const int genre = genreOf(tags);
        if (genre < 0) return;
        RawPoi p;
        p.genre = genre;
        p.at = at;
        p.name = name;
        p.reading = readingTag(tags);
        p.nameEn = tag(tags, "name:en");
        p.address = addressOf(tags);
        p.phone = phoneOf(tags);
        pois.push_back(std::move(p));
    }

    OsmStats* m_stats;
};

// Wraps the collector to report progress from the reader's position.
class CProgress : public osmium::handler::Handler {
public:
    // The part of the file read is scaled into this pass's share: with from 0.2 and share 0.8,
    // half the file is reported as 0.6. The options, stats and reader are only referred to and
    // must outlive this object.
    CProgress(const OsmConvertOptions& o, const OsmStats* s, const osmium::io::Reader* r, double from, double share)
        : m_options(o), m_stats(s), m_reader(r), m_from(from), m_share(share) {}
    void osm_object(const osmium::OSMObject&) {
        // Reports once in 65536 objects, so the callback costs little on a large extract.
        if (!m_options.progress || (++m_count & 0xFFFF) != 0) return;
        Report();
    }
    void Report() const {
        if (!m_options.progress) return;
        const double size = static_cast<double>(m_reader->file_size());
        // A size of 0 reports the start of the pass instead of dividing by zero; the minimum below
        // keeps the value inside the pass's share.
        const double part = size > 0 ? static_cast<double>(m_reader->offset()) / size : 0.0;
        m_options.progress("reading", m_stats->Objects(), m_from + m_share * std::min(part, 1.0));
    }

private:
    const OsmConvertOptions& m_options;
    const OsmStats* m_stats;
    const osmium::io::Reader* m_reader;
    double m_from, m_share;
    uint64_t m_count = 0;
};

using LocationIndex = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;

// Reads the extract: relations first (for the areas they make), then nodes
// and ways with their locations.
void readExtract(const OsmConvertOptions& options, CCollector* collector, OsmStats* stats, std::string* edition) {
    osmium::io::File file{options.input};
    osmium::area::Assembler::config_type config;
    osmium::TagsFilter filter{false};
    // Objects with none of these keys are not assembled into areas. A class or genre that should
    // come from outlines with some other key needs that key here as well.
    for (const char* key : {"building", "landuse", "leisure", "natural", "water", "waterway", "boundary", "amenity",
                            "tourism", "shop", "historic"})
        filter.add_rule(true, osmium::TagMatcher{key});
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas{config, filter};
    {
        // The relations are read alone first, so that the manager knows which member ways to
        // collect when the ways come by in the second pass.
        osmium::io::Reader reader{file, osmium::osm_entity_bits::relation};
        CProgress progress(options, stats, &reader, 0.0, 0.2);
        while (osmium::memory::Buffer buffer = reader.read()) {
            osmium::apply(buffer, areas, *collector, progress);
        }
        *edition = reader.header().get("osmosis_replication_timestamp", reader.header().get("timestamp"));
        // Available once the header has been read; Coverage() joins it with the box of the nodes.
        collector->headerBox = reader.header().joined_boxes();
        reader.close();
    }
    // Has to stand between the passes: the manager sorts its member lists here, and the lookups in
    // the second pass depend on that.
    areas.prepare_for_lookup();

    // One index for positive ids and one for negative ids, which editors give to objects not yet
    // uploaded.
    LocationIndex positive, negative;
    osmium::handler::NodeLocationsForWays<LocationIndex, LocationIndex> locations{positive, negative};
    locations.ignore_errors();  // ways with nodes outside the extract keep what is there
    osmium::io::Reader reader{file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
    CProgress progress(options, stats, &reader, 0.2, 0.8);
    // The handlers run in this order for each object. The locations handler must come first,
    // because it writes the node positions into a way before the collector and the area assembler
    // read them. Finished areas go to the same collector, so they land beside the roads and lines.
    osmium::apply(reader, locations, *collector,
                  areas.handler([collector](osmium::memory::Buffer&& buffer) { osmium::apply(buffer, *collector); }),
                  progress);
    reader.close();
    progress.Report();
}

// ---- The description ----------------------------------------------------------------

std::vector<MapPoint> withoutRepeats(const std::vector<MapPoint>& in) {
    // Only neighbours are compared: A A B A becomes A B A. Repeats arise when two nodes round to
    // the same map unit.
    std::vector<MapPoint> out;
    for (const MapPoint& p : in)
        if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
    return out;
}

// The limit counts UTF-16 units. The name and reading fields pass through here before they go into
// a record.
std::u16string cut(std::u16string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Builds the map and search descriptions from the collected data. It works once, through Run():
// the private steps hand results to each other in members (the extent, the lowest places, the
// merged points, the place labels) and consume parts of the raw data on the way.
class CDescriber {
public:
    CDescriber(const OsmConvertOptions& options, CCollector& raw, COsmReadings& readings, OsmMap* out,
               OsmStats* stats)
        : m_options(options), m_raw(raw), m_readings(readings), m_out(out), m_stats(stats) {}

    // The order matters. Extent supplies the box that Coverage and Places use; the roads are
    // trimmed before the steps that work on the finished links; Places fills the list PlaceOf
    // needs in Streets and Pois; Labels needs the labels from Places and the points from Pois.
    // False with a message means that there are no roads or that the place option is wrong.
    bool Run(std::string* error) {
        MapDescription& map = m_out->map;
        map.originLon = kOriginLon;
        map.originLat = kOriginLat;
        map.version = MAP_VERSION_1600;
        // The extent is taken from the roads alone, so without one it would keep its starting
        // values, which overflow when the origin is added.
        if (m_raw.roads.empty()) {
            *error = "no roads in " + m_options.input + " (highway=* ways)";
            return false;
        }
        Extent();
        Roads();
        FitRoadsToTiles();
        osmCloseOneWayEntries(&map);
        Features();
        // After the other shapes, so roads lie over parks, water and rails.
        mapAddRoadSurfaces(&map);
        FitFeaturesToTiles();
        FitLinesToTiles();
        Coverage();
        if (!Places(error)) return false;
        Streets();
        Pois();
        Labels();
        // Comes after the search description is complete, since it works from that.
        mapAddSearchTiles(m_out->search, &map);
        // Counted at the end, so links and junctions taken out by FitRoadsToTiles are not
        // included.
        m_stats->junctions = map.junctions.size();
        m_stats->links = map.links.size();
        m_stats->pois = m_out->search.pois.size();
        m_stats->places = m_out->search.places.size();
        return true;
    }

private:
    // Takes the box of all road points, not of every node. It is kept in map units for the later
    // steps and given out in absolute units.
    void Extent() {
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (const RawRoad& r : m_raw.roads)
            for (const MapPoint& p : r.points) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        m_min = {minX, minY};
        m_max = {maxX, maxY};
        m_out->minLon = minX + kOriginLon;
        m_out->minLat = minY + kOriginLat;
        m_out->maxLon = maxX + kOriginLon;
        m_out->maxLat = maxY + kOriginLat;
    }

    // Roads are cut into links at every node two roads share (and at their
    // ends); a way that meets itself is cut there too.
    void Roads() {
        MapDescription& map = m_out->map;
        std::vector<int64_t> refs;
        // The node ids of all roads in one sorted list, so that the number of times an id occurs
        // can be found by binary search.
        for (const RawRoad& r : m_raw.roads) refs.insert(refs.end(), r.nodes.begin(), r.nodes.end());
        std::sort(refs.begin(), refs.end());
        auto shared = [&](int64_t id) {
            auto range = std::equal_range(refs.begin(), refs.end(), id);
            // Two uses are enough, whether by two roads or twice by one. A closed road's first
            // node therefore counts as shared.
            return range.second - range.first >= 2;
        };
        // One junction for each node id, made at its first use, so roads that meet at a node get
        // the same index. linkCount grows in step with the junction list.
        std::unordered_map<int64_t, int> junctionOf;
        std::vector<int> linkCount;
        auto junction = [&](int64_t id, MapPoint at) {
            auto [it, added] = junctionOf.emplace(id, static_cast<int>(map.junctions.size()));
            if (added) {
                map.junctions.push_back(MapDescJunction{at, {}, 1, {}});
                linkCount.push_back(0);
            }
            return it->second;
        };
        for (const RawRoad& r : m_raw.roads) {
            ++m_stats->roads;
            size_t start = 0;
            for (size_t i = 1; i < r.points.size(); ++i) {
                // Cuts at shared nodes and always at the last one. A road with nodes A B C D of
                // which only C is shared gives the links A-C, with B as its shape, and C-D.
                if (i + 1 < r.points.size() && !shared(r.nodes[i])) continue;
                MapDescLink link;
                link.from = junction(r.nodes[start], r.points[start]);
                link.to = junction(r.nodes[i], r.points[i]);
                // Only the points strictly between the ends; the ends are held by the junctions.
                std::vector<MapPoint> shape(r.points.begin() + static_cast<long>(start) + 1,
                                            r.points.begin() + static_cast<long>(i));
                link.shape = withoutRepeats(shape);
                // Moved on before the tests below, so when a link is skipped the next one still
                // starts at the right node.
                start = i;
                // A loop needs two points besides its junction to enclose anything; with fewer it
                // only runs out and back.
                if (link.from == link.to && link.shape.size() < 2) continue;
                // A loop uses two places at its one junction, hence the separate test. Links that
                // come later in the extract are the ones left out.
                if (linkCount[link.from] >= MAP_JUNCTION_MAX_LINKS || linkCount[link.to] >= MAP_JUNCTION_MAX_LINKS ||
                    (link.from == link.to && linkCount[link.from] + 2 > MAP_JUNCTION_MAX_LINKS)) {
                    ++m_stats->droppedLinks;
                    continue;
                }
                ++linkCount[link.from];
                ++linkCount[link.to];
                link.level = r.cls->level;
                link.cls = r.cls->cls;
                link.kind = osmRoadKindByte(r.cls->highway);
                link.junctionRank = osmRoadJunctionRank(r.cls->highway);
                link.route = routeOf(r.ref);
                OsmLinkSource source{r.way, r.name, r.oneWay != 0, r.oneWay < 0};
                if (r.oneWay != 0) {
                    link.directions = MAP_LINK_FORWARD;
                    // One-way links always run forward. A road tagged against its node order has
                    // its ends and its shape turned round together, and the source records that it
                    // was turned.
                    if (r.oneWay < 0) {
                        std::swap(link.from, link.to);
                        std::reverse(link.shape.begin(), link.shape.end());
                    }
                }
                map.links.push_back(std::move(link));
                // linkSources[i] belongs to links[i], so both lists must grow, shrink and be
                // reordered together.
                m_out->linkSources.push_back(std::move(source));
            }
            // Coarse road lines for the scales above the network.
            if (r.cls->group >= 0) {
                // The coarse line follows the whole road rather than its links, so junctions do
                // not break it up.
                const std::vector<MapPoint> pts = withoutRepeats(r.points);
                // A level's points are rounded to its step (5^level units)
                // anyway: finer detail would only fill its tiles.
                double step = 1;
                // Group 0 gets levels 1 to 4 with steps 5, 25, 125 and 625; group 3 gets level 1
                // with step 5.
                for (int level = 1; level <= 4 - r.cls->group && pts.size() >= 2; ++level) {
                    step *= 5;
                    map.lines.push_back(MapDescLine{static_cast<uint8_t>(level), static_cast<uint8_t>(r.cls->group),
                                                    static_cast<uint8_t>(r.cls->cls << 4), mapSimplifyLine(pts, step)});
                }
            }
        }
    }

    // Puts the x cell in the upper 32 bits and the y cell in the lower, so a pair of cell numbers
    // can serve as one key.
    static int64_t CellKey(MapPoint p) {
        const auto size = static_cast<int32_t>(MAP_TILE_CELL_UNITS);
        return static_cast<int64_t>(p.x / size) << 32 | static_cast<uint32_t>(p.y / size);
    }

    // The base cells a polyline's points lie in, each once.
    static std::vector<int64_t> CellsOf(const std::vector<MapPoint>& points) {
        std::vector<int64_t> cells;
        for (const MapPoint& p : points) cells.push_back(CellKey(p));
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        return cells;
    }

    // A base tile numbers its links in 14 bits and counts a level's shape
    // points in 16; dense city centres of a large extract can hold more.
    // There the least important levels (paths first) give way, so the map
    // is still written. The budgets leave room for the pieces and border
    // junctions that cutting at tile borders adds.
    void FitRoadsToTiles() {
        // The limits stay below 16383 links and 65535 shape points, the largest numbers that 14
        // and 16 bits hold.
        constexpr int64_t kRoom = 12000, kShapePoints = 50000;
        // Positions in each cell's count array: the first MAP_ROAD_LEVELS entries hold shape
        // points for each level, then come the links and the junctions.
        constexpr int kLinks = MAP_ROAD_LEVELS, kJunctions = MAP_ROAD_LEVELS + 1;
        MapDescription& map = m_out->map;
        // Per link the cells its points lie in, with the points in each.
        std::vector<std::vector<std::pair<int64_t, int64_t>>> cellsOf(map.links.size());
        std::unordered_map<int64_t, std::vector<int>> linksIn;
        // Per cell: shape points per level, links, junctions.
        std::unordered_map<int64_t, std::array<int64_t, MAP_ROAD_LEVELS + 2>> count;
        // How many kept links end at each junction. A junction counts in its cell only while this
        // is above zero.
        std::vector<int> uses(map.junctions.size(), 0);
        auto points = [&](int i) {
            std::vector<MapPoint> p = {map.junctions[map.links[i].from].at};
            p.insert(p.end(), map.links[i].shape.begin(), map.links[i].shape.end());
            p.push_back(map.junctions[map.links[i].to].at);
            return p;
        };
        // Adds a link to the counts with sign 1 or takes it out with -1, in every cell it has
        // points in. Both directions must do the same sums, or dropping links would leave the
        // counts wrong. A link with three points in a cell adds 1 link and 5 shape points there.
        auto add = [&](int i, int sign) {
            const MapDescLink& l = map.links[i];
            for (const auto& [c, points] : cellsOf[i]) {
                auto& n = count[c];
                n[kLinks] += sign;
                n[l.level] += sign * (points + 2);  // a piece's ends
            }
            for (int j : {l.from, l.to}) {
                // Only the first use adds the junction and only the last removal takes it away. A
                // loop passes here twice, which balances out.
                if (sign > 0 && uses[j]++ == 0) ++count[CellKey(map.junctions[j].at)][kJunctions];
                if (sign < 0 && --uses[j] == 0) --count[CellKey(map.junctions[j].at)][kJunctions];
            }
        };
        for (size_t i = 0; i < map.links.size(); ++i) {
            std::vector<int64_t> keys;
            // The keys include both ends. After sorting, equal keys stand together, and the length
            // of each run is the number of points in that cell.
            for (const MapPoint& p : points(static_cast<int>(i))) keys.push_back(CellKey(p));
            std::sort(keys.begin(), keys.end());
            for (size_t k = 0; k < keys.size();) {
                size_t e = k;
                while (e < keys.size() && keys[e] == keys[k]) ++e;
                cellsOf[i].push_back({keys[k], static_cast<int64_t>(e - k)});
                linksIn[keys[k]].push_back(static_cast<int>(i));
                k = e;
            }
            add(static_cast<int>(i), 1);
        }
        // Links and junctions are tested against one limit, shape points for each level against
        // another. Reaching a limit is still allowed; only going past it counts.
        auto over = [&](int64_t c) {
            const auto& n = count[c];
            if (n[kLinks] > kRoom || n[kJunctions] > kRoom) return true;
            for (int l = 0; l < MAP_ROAD_LEVELS; ++l)
                if (n[l] > kShapePoints) return true;
            return false;
        };
        std::vector<bool> dropped(map.links.size(), false);
        for (auto& [cell, members] : linksIn) {
            // Works from the highest level number down and stops above 0, so links of level 0 are
            // never dropped. The test is repeated before each level, and a level is started only
            // while the cell is still too full.
            for (int level = MAP_ROAD_LEVELS - 1; level > 0 && over(cell); --level)
                for (int i : members) {
                    if (dropped[i] || map.links[i].level != level) continue;
                    dropped[i] = true;
                    // Relieves every cell the link touches, so a neighbouring cell handled later
                    // may already fit.
                    add(i, -1);
                    ++m_stats->droppedLinks;
                    // Stops in the middle of a level as soon as the cell fits, so no more links go
                    // than needed.
                    if (!over(cell)) break;
                }
        }
        // Nothing was dropped, so the lists and their indexes stay as they are.
        if (std::find(dropped.begin(), dropped.end(), true) == dropped.end()) return;
        // Keep the links left and the junctions they use, in order.
        std::vector<int> junctionOf(map.junctions.size(), -1);
        std::vector<MapDescJunction> junctions;
        std::vector<MapDescLink> links;
        std::vector<OsmLinkSource> sources;
        // Gives a junction its new index at first use. Junctions that no kept link uses are never
        // asked for and so disappear.
        auto keep = [&](int j) {
            if (junctionOf[j] < 0) {
                junctionOf[j] = static_cast<int>(junctions.size());
                junctions.push_back(map.junctions[j]);
            }
            return junctionOf[j];
        };
        for (size_t i = 0; i < map.links.size(); ++i) {
            if (dropped[i]) continue;
            MapDescLink l = std::move(map.links[i]);
            l.from = keep(l.from);
            l.to = keep(l.to);
            links.push_back(std::move(l));
            // Moved along with its link, which keeps the two lists parallel.
            sources.push_back(std::move(m_out->linkSources[i]));
        }
        map.junctions = std::move(junctions);
        map.links = std::move(links);
        m_out->linkSources = std::move(sources);
    }

    // A feature tile lists at most 65535 records of a kind: buildings give
    // way first where a dense centre holds more.
    void FitFeaturesToTiles() {
        constexpr int64_t kRecords = 60000;
        std::vector<MapDescShape>& shapes = m_out->map.detailed.shapes;
        std::unordered_map<int64_t, int64_t> count;
        for (const MapDescShape& shape : shapes)
            for (int64_t c : CellsOf(shape.points)) ++count[c];
        // The usual case: no cell is over the limit and the shapes are not touched.
        if (std::none_of(count.begin(), count.end(), [](const auto& c) { return c.second > kRecords; })) return;
        std::vector<MapDescShape> kept;
        for (MapDescShape& shape : shapes) {
            const std::vector<int64_t> cells = CellsOf(shape.points);
            // The counts go down with each building dropped, so dropping ends once the cell fits:
            // with 60010 shapes in a cell, the first ten buildings there go and the rest stay.
            // Other shapes stay even in a full cell.
            const bool full = std::any_of(cells.begin(), cells.end(), [&](int64_t c) { return count[c] > kRecords; });
            if (full && shape.cls == kShapeBuilding) {
                for (int64_t c : cells) --count[c];
                ++m_stats->droppedFeatures;
                continue;
            }
            kept.push_back(std::move(shape));
        }
        shapes = std::move(kept);
    }

    // A line tile holds at most 65535 points: where the major roads of a
    // large city fill one at a coarse level, the less important groups
    // give way at that level (the network still has them at level 0).
    void FitLinesToTiles() {
        constexpr int64_t kPoints = 60000;
        std::vector<MapDescLine>& lines = m_out->map.lines;
        std::vector<bool> dropped(lines.size(), false);
        // Kept in 64 bits, as are the cell numbers made from it, because it grows fivefold with
        // each level.
        int64_t size = MAP_TILE_CELL_UNITS;
        for (int level = 1; level < MAP_TILE_LEVELS; ++level) {
            size *= 5;
            auto cellsOf = [&](const MapDescLine& l) {
                std::vector<int64_t> cells;
                for (const MapPoint& p : l.points) cells.push_back((p.x / size) << 32 | (p.y / size));
                std::sort(cells.begin(), cells.end());
                cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
                return cells;
            };
            std::unordered_map<int64_t, int64_t> count;
            // A line counts with all its points in every cell it touches, although cutting would
            // give each cell only a part. The estimate is therefore on the high side: a line of
            // 100 points in two cells adds 101 to both.
            for (const MapDescLine& l : lines)
                if (l.level == level)
                    for (int64_t c : cellsOf(l)) count[c] += static_cast<int64_t>(l.points.size()) + 1;
            // Takes group 3 first and stops before group 0, whose lines are never dropped.
            for (int group = 3; group > 0; --group)
                for (size_t i = 0; i < lines.size(); ++i) {
                    if (lines[i].level != level || lines[i].group != group) continue;
                    const std::vector<int64_t> cells = cellsOf(lines[i]);
                    // A line goes only if one of its cells is still too full, so after enough have
                    // been dropped the rest of the group stays.
                    if (std::none_of(cells.begin(), cells.end(), [&](int64_t c) { return count[c] > kPoints; }))
                        continue;
                    dropped[i] = true;
                    ++m_stats->droppedLines;
                    // Must take away exactly what was added above, or cells would look fuller or
                    // emptier than they are.
                    for (int64_t c : cells) count[c] -= static_cast<int64_t>(lines[i].points.size()) + 1;
                }
        }
        std::vector<MapDescLine> kept;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!dropped[i]) kept.push_back(std::move(lines[i]));
        lines = std::move(kept);
    }

    // Land areas, water, green, buildings and lines at level 0 of the
    // detailed section; the same without buildings in the coarse section
    // (level 0 frames beyond the data's coverage); water, green and lines
    // simplified at levels 1 and 2 of the detailed section for the
    // overview scales, where only the larger polygons stay.
    void Features() {
        // The raw outlines are let go as they are described: on a large
        // extract they are most of what the reading kept.
        MapDescription& map = m_out->map;
        for (RawPolygon& p : m_raw.polygons) {
            std::vector<MapPoint> ring = withoutRepeats(p.ring);
            // The swap gives the memory back; clear() would keep the capacity.
            std::vector<MapPoint>().swap(p.ring);
            // Rounding to map units can fold a tiny outline to fewer than three distinct points.
            if (ring.size() < 3) continue;
            ++m_stats->features;
            if (p.land >= 0) {
                map.detailed.areas.push_back(MapDescArea{0, static_cast<uint8_t>(p.land), ring, {}});
                map.coarse.areas.push_back(MapDescArea{0, static_cast<uint8_t>(p.land), ring, {}});
                // Land has no size limit at level 0, but an overview level gets it only if
                // OverviewRing finds it large enough.
                for (uint8_t level = 1; level <= kOverviewLevels; ++level)
                    if (std::vector<MapPoint> r = OverviewRing(ring, level); !r.empty())
                        map.detailed.areas.push_back(MapDescArea{level, static_cast<uint8_t>(p.land), std::move(r), {}});
            }
            if (p.cls < 0) continue;
            MapDescShape s;
            s.level = 0;
            s.cls = static_cast<uint8_t>(p.cls);
            s.polygon = true;
            // Water and green stay on the overview; buildings do not.
            if (p.cls == kShapeWater || p.cls == kShapeGreen) {
                for (uint8_t level = 1; level <= kOverviewLevels; ++level) {
                    MapDescShape o = s;
                    o.level = level;
                    o.points = OverviewRing(ring, level);
                    if (!o.points.empty()) map.detailed.shapes.push_back(std::move(o));
                }
                // The coarse section takes the full outline, not a simplified one, since it is
                // drawn at level 0 too.
                MapDescShape coarse = s;
                coarse.points = ring;
                map.coarse.shapes.push_back(std::move(coarse));
            }
            // The last use of the ring: every copy above must be made before it is moved away.
            s.points = std::move(ring);
            map.detailed.shapes.push_back(std::move(s));
        }
        std::vector<RawPolygon>().swap(m_raw.polygons);
        for (const RawLine& l : m_raw.lines) {
            std::vector<MapPoint> pts = withoutRepeats(l.points);
            if (pts.size() < 2) continue;
            ++m_stats->features;
            MapDescShape s;
            s.cls = l.cls;
            // The step starts at 1 and is multiplied before use, so level 1 is simplified to 5
            // units and level 2 to 25.
            double step = 1;
            for (uint8_t level = 1; level <= kOverviewLevels; ++level) {
                step *= 5;
                s.level = level;
                s.points = mapSimplifyLine(pts, step);
                map.detailed.shapes.push_back(s);
            }
            s.level = 0;
            // Copied for the coarse section first, then moved into the detailed one.
            s.points = pts;
            map.coarse.shapes.push_back(s);
            s.points = std::move(pts);
            map.detailed.shapes.push_back(std::move(s));
        }
    }

    // A polygon as the overview level shows it: simplified to the level's
    // step, or nothing when it would be smaller than a few pixels there.
    static std::vector<MapPoint> OverviewRing(const std::vector<MapPoint>& ring, int level) {
        // The side is 80 units at level 1 and 400 at level 2, so the smallest areas kept are 6400
        // and 160000 square units. Dividing by 16 gives the steps 5 and 25, the same as for lines.
        double side = kOverviewSide;
        for (int l = 1; l < level; ++l) side *= 5;
        // Twice the signed area by the shoelace formula. It is summed in doubles, because products
        // of coordinates in the millions do not fit in 32 bits, and the sign depends only on the
        // ring's direction.
        double area = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const MapPoint& a = ring[i];
            // The remainder joins the last point back to the first, as the ring does not repeat
            // it.
            const MapPoint& b = ring[(i + 1) % ring.size()];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (std::fabs(area) / 2 < side * side) return {};
        std::vector<MapPoint> out = mapSimplifyLine(ring, side / 16);
        // Callers take an empty result as "not shown at this level", so a ring that simplifies to
        // a line is dropped the same way.
        return out.size() >= 3 ? out : std::vector<MapPoint>{};
    }

    // The detailed section covers what the extract covers, so a frame
    // inside it draws the detailed section's roads and names whatever the
    // data in its tiles, and a frame that reaches beyond it the coarse one.
    void Coverage() {
        // Extracts cut by a box keep the whole of every way that reaches
        // into it, so their nodes reach beyond the box their header names:
        // the data covers both.
        osmium::Box box = m_raw.nodeBox;
        if (m_raw.headerBox.valid()) box.extend(m_raw.headerBox);
        // The extent of the roads serves only when neither the header nor the nodes give a valid
        // box.
        MapPoint lo = m_min, hi = m_max;
        if (box.valid()) {
            const MapPoint a = osmToMap(box.bottom_left().lon(), box.bottom_left().lat());
            const MapPoint b = osmToMap(box.top_right().lon(), box.top_right().lat());
            // Sorts the two corners again after the datum conversion, so lo never exceeds hi.
            lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
            hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        // Cuts the box at the origin, where the map's units begin; the next line keeps a box that
        // lay wholly below it from turning inside out.
        lo = {std::max(lo.x, 0), std::max(lo.y, 0)};
        hi = {std::max(hi.x, lo.x), std::max(hi.y, lo.y)};
        m_out->map.detailed.coverage.push_back(MapDescCoverage{0, lo, hi});
        m_out->coverageMin = lo;
        m_out->coverageMax = hi;
    }

    // The place tree: every prefecture at the top; below the extract's
    // prefecture its municipalities and wards from the boundaries in the
    // extract, or from the place option, or the prefecture's seat.
    bool Places(std::string* error) {
        MapSearchDescription& s = m_out->search;
        // The prefectures go in first and in table order, so a prefecture's index in the table is
        // also its index in the place list. The code below uses the one for the other, so nothing
        // may be added before them.
        for (int i = 0; i < OSM_PREFECTURE_COUNT; ++i)
            s.places.push_back({osmUtf16(theOsmPrefectures[i].name), osmFoldReading(osmUtf16(theOsmPrefectures[i].reading)),
                                -1, Centre()});
        std::vector<std::string> path;
        // Splits at the slashes. "a/b" gives two parts, and a trailing slash gives an empty last
        // part, which the check below rejects.
        for (size_t start = 0; start <= m_options.place.size() && !m_options.place.empty();) {
            size_t slash = m_options.place.find('/', start);
            if (slash == std::string::npos) slash = m_options.place.size();
            path.push_back(m_options.place.substr(start, slash - start));
            start = slash + 1;
        }
        if (!path.empty() && (path.size() < 2 || path.size() > 3 ||
                              std::any_of(path.begin(), path.end(), [](const std::string& p) { return p.empty(); }))) {
            *error = "--place wants prefecture/municipality or prefecture/municipality/ward, not \"" + m_options.place + "\"";
            return false;
        }
        double lon = 0, lat = 0;
        osmFromMap(Centre(), &lon, &lat);
        // A first guess from the centre of the roads; a name in the place option or a boundary in
        // the extract replaces it.
        int prefecture = osmNearestPrefecture(lon, lat);
        if (!path.empty()) {
            // The option must name a prefecture exactly as the table writes it. Without the reset,
            // a wrong name would quietly keep the guess.
            prefecture = -1;
            for (int i = 0; i < OSM_PREFECTURE_COUNT; ++i)
                if (path[0] == theOsmPrefectures[i].name) prefecture = i;
            if (prefecture < 0) {
                *error = "--place: \"" + path[0] + "\" is not a prefecture (say 京都府, 東京都, 北海道)";
                return false;
            }
        }
        // Boundaries in the extract: municipalities (7) and wards (8).
        std::vector<const RawAdmin*> cities, wards;
        // The lists hold pointers into m_raw.admins, which must not change until this method is
        // done.
        for (const RawAdmin& a : m_raw.admins) {
            if (a.level == 4) {
                // A prefecture boundary corrects the guess unless the option named one. If several
                // match, the last in the extract decides.
                for (int i = 0; i < OSM_PREFECTURE_COUNT; ++i)
                    if (a.name == theOsmPrefectures[i].name && path.empty()) prefecture = i;
            }
            if (a.level == 7) cities.push_back(&a);
            if (a.level == 8) wards.push_back(&a);
        }
        // Stands in for a boundary wherever the extract has none.
        const std::vector<MapPoint> box = {m_min, {m_max.x, m_min.y}, m_max, {m_min.x, m_max.y}};
        // Section 14 names where a point lies, prefecture first.
        std::vector<std::vector<MapPoint>> prefectureRings = {box};
        for (const RawAdmin& a : m_raw.admins)
            if (a.level == 4 && a.name == theOsmPrefectures[prefecture].name) prefectureRings = a.rings;
        // Becomes admin area 0, which the municipalities and stray wards below use as their
        // parent.
        AddAdmin(theOsmPrefectures[prefecture].name, -1, prefectureRings);
        AddPlaceLabel(theOsmPrefectures[prefecture].name, CentreOf(prefectureRings), 3, 4);
        if (cities.empty() && wards.empty()) {
            // The first part is the prefecture, already in the tree, so the loop starts at 1. The
            // option's municipality and ward are used only on this branch, when the extract has no
            // boundaries of its own.
            if (path.empty()) path = {theOsmPrefectures[prefecture].name, theOsmPrefectures[prefecture].seat};
            int parent = prefecture;
            for (size_t k = 1; k < path.size(); ++k) {
                // A municipality over the overview, a ward (the lowest) down to the streets.
                const bool lowest = k + 1 == path.size();
                // With prefecture/municipality/ward, the municipality is labelled at levels 1 to 3
                // and the ward at 0 to 2. Without a ward, the municipality covers 0 to 3.
                AddPlaceLabel(path[k], Centre(), lowest ? 0 : 1, k == 1 ? 3 : 2);
                const bool seat = path[k] == theOsmPrefectures[prefecture].seat;
                s.places.push_back({cut(osmUtf16(path[k]), 255),
                                    seat ? osmFoldReading(osmUtf16(theOsmPrefectures[prefecture].seatReading))
                                         : m_readings.Read(path[k]),
                                    parent, Centre()});
                parent = static_cast<int>(s.places.size()) - 1;
                // The parent is the area added last, so each part lies below the one before it.
                AddAdmin(path[k], static_cast<int>(m_out->map.adminAreas.size()) - 1, {box});
            }
            // The only entry on this branch, so PlaceOf gives this place for every point.
            m_lowest.push_back({parent, {box}});
        } else {
            // A ward lies below the municipality whose area holds its centre.
            std::vector<int> cityPlace;
            for (const RawAdmin* c : cities) {
                s.places.push_back({cut(osmUtf16(c->name), 255), m_readings.Read(c->name, c->reading), prefecture,
                                    CentreOf(c->rings)});
                // A ward belongs where its centre lies. The same test is used again below, so a
                // municipality judged to have wards here does not also become a lowest place.
                const bool hasWard = std::any_of(wards.begin(), wards.end(), [&](const RawAdmin* w) {
                    return Inside(c->rings, CentreOf(w->rings));
                });
                AddPlaceLabel(c->name, CentreOf(c->rings), hasWard ? 1 : 0, 3);
                cityPlace.push_back(static_cast<int>(s.places.size()) - 1);
                AddAdmin(c->name, 0, c->rings);
                // cityPlace and m_cityAdmin run parallel to cities: one holds indexes in the place
                // list, the other in the admin areas.
                m_cityAdmin.push_back(static_cast<int>(m_out->map.adminAreas.size()) - 1);
            }
            for (const RawAdmin* w : wards) {
                // A ward that lies in none of the municipalities hangs directly below the
                // prefecture in both trees.
                int parent = prefecture, admin = 0;
                for (size_t c = 0; c < cities.size(); ++c)
                    if (Inside(cities[c]->rings, CentreOf(w->rings))) {
                        parent = cityPlace[c];
                        admin = m_cityAdmin[c];
                    }
                s.places.push_back({cut(osmUtf16(w->name), 255), m_readings.Read(w->name, w->reading), parent,
                                    CentreOf(w->rings)});
                AddPlaceLabel(w->name, CentreOf(w->rings), 0, 2);
                AddAdmin(w->name, admin, w->rings);
                // Every ward is a lowest place. Together with the municipalities that have none,
                // added below, this leaves at least one entry, as PlaceOf requires.
                m_lowest.push_back({static_cast<int>(s.places.size()) - 1, w->rings});
            }
            // Municipalities without wards hold their streets themselves.
            for (size_t c = 0; c < cities.size(); ++c) {
                bool hasWard = false;
                for (const RawAdmin* w : wards) hasWard = hasWard || Inside(cities[c]->rings, CentreOf(w->rings));
                if (!hasWard) m_lowest.push_back({cityPlace[c], cities[c]->rings});
            }
        }
        return true;
    }

    void AddAdmin(const std::string& name, int parent, const std::vector<std::vector<MapPoint>>& rings) {
        MapDescAdminArea a;
        a.name = cut(osmUtf16(name), 255);
        a.parent = parent;
        a.rings = rings;
        m_out->map.adminAreas.push_back(std::move(a));
    }

    MapPoint Centre() const { return MapPoint{(m_min.x + m_max.x) / 2, (m_min.y + m_max.y) / 2}; }

    // The average of the first ring's points, so a stretch drawn with many points pulls it that
    // way, and in a bent outline it may lie outside. The ring must not be empty.
    static MapPoint CentreOf(const std::vector<std::vector<MapPoint>>& rings) {
        int64_t sx = 0, sy = 0, n = 0;
        for (const MapPoint& p : rings[0]) {
            sx += p.x;
            sy += p.y;
            ++n;
        }
        return MapPoint{static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)};
    }

    // True if any one ring holds the point. Only a result of 1 counts as inside, so every other
    // answer of the polygon test is treated as outside.
    static bool Inside(const std::vector<std::vector<MapPoint>>& rings, MapPoint p) {
        for (const auto& ring : rings) {
            std::vector<double> v;
            for (const MapPoint& q : ring) {
                v.push_back(q.x);
                v.push_back(q.y);
            }
            if (geoPointInPolygon(static_cast<int>(ring.size()), v.data(), p.x, p.y) == 1) return true;
        }
        return false;
    }

    // The lowest place holding a point (the nearest when none does).
    int PlaceOf(MapPoint p) const {
        // With a single place the outline is not tested, so points beyond it belong there too. The
        // list must not be empty here.
        if (m_lowest.size() == 1) return m_lowest[0].place;
        int best = m_lowest[0].place;
        double bestDistance = 1e300;
        for (const Lowest& l : m_lowest) {
            // The first place that contains the point wins. The distances to the centres matter
            // only when no outline holds it.
            if (Inside(l.rings, p)) return l.place;
            const MapPoint c = CentreOf(l.rings);
            const double d = std::hypot(double(c.x - p.x), double(c.y - p.y));
            if (d < bestDistance) {
                bestDistance = d;
                best = l.place;
            }
        }
        return best;
    }

    // Street names below their place: one record per name and place, at
    // the middle node of the name's longest way there.
    void Streets() {
        // The pointers refer to m_raw.roads, which stays unchanged. The map also fixes the order
        // of the records: by place, then by name.
        std::map<std::pair<int, std::string>, const RawRoad*> longest;
        auto length = [](const RawRoad& r) {
            double m = 0;
            for (size_t i = 1; i < r.points.size(); ++i)
                m += std::hypot(double(r.points[i].x - r.points[i - 1].x), double(r.points[i].y - r.points[i - 1].y));
            return m;
        };
        for (const RawRoad& r : m_raw.roads) {
            if (r.name.empty()) continue;
            // The middle node decides the place, and the same node becomes the record's position.
            // A street through two places has its own record in each if it has ways with their
            // middle there.
            const int place = PlaceOf(r.points[r.points.size() / 2]);
            // A new key starts with a null pointer, so the first way is always taken. Ways of
            // equal length keep the earlier one.
            const RawRoad*& best = longest[{place, r.name}];
            if (!best || length(r) > length(*best)) best = &r;
        }
        for (const auto& [key, r] : longest) {
            MapSearchAddress a;
            a.place = key.first;
            a.kind = 0;
            a.name = cut(osmUtf16(r->name), 254);
            a.reading = cut(m_readings.Read(r->name, r->reading), 254);
            a.at = r->points[r->points.size() / 2];
            m_out->search.addresses.push_back(std::move(a));
            ++m_stats->streets;
        }
    }

    // Points of one name and genre a few tens of metres apart (a stop on
    // each side of a street, a shop drawn as a node and as an outline) are
    // one point: one row in the search lists, one symbol on the map, in
    // their middle, with what any of them tells (phone, address, English).
    std::vector<RawPoi> MergedPois() const {
        constexpr double kMergeMetres = 50;
        std::vector<RawPoi> out;
        // How many raw points each entry of the result stands for, as needed for the running
        // average.
        std::vector<int> count;
        std::map<std::pair<int, std::string>, std::vector<size_t>> byKey;
        for (const RawPoi& p : m_raw.pois) {
            std::vector<size_t>& same = byKey[{p.genre, p.name}];
            size_t into = out.size();
            for (size_t k : same)
                if (metresBetween(m_raw.pois[k], p) < kMergeMetres) into = k;
            if (into == out.size()) {
                same.push_back(out.size());
                out.push_back(p);
                count.push_back(1);
                continue;
            }
            RawPoi& m = out[into];
            // The middle of the group, from its first point's position on.
            const int n = ++count[into];
            m.at = MapPoint{static_cast<int32_t>(m.at.x + std::lround(double(p.at.x - m.at.x) / n)),
                            static_cast<int32_t>(m.at.y + std::lround(double(p.at.y - m.at.y) / n))};
            // The first value found stays; later points only fill what is still empty.
            if (m.phone.empty()) m.phone = p.phone;
            if (m.address.empty()) m.address = p.address;
            if (m.nameEn.empty()) m.nameEn = p.nameEn;
            if (m.reading.empty()) m.reading = p.reading;
        }
        return out;
    }

    // Metres between two points, near enough for a few hundred.
    static double metresBetween(const RawPoi& a, const RawPoi& b) {
        double lon = 0, lat = 0;
        osmFromMap(a.at, &lon, &lat);
        const double unit = 1.1132;  // metres per 1e-5 degree of latitude
        // A degree of longitude shrinks with the cosine of the latitude: at 35 degrees, 50 units
        // east are about 46 m, while 50 units north are about 56 m.
        return std::hypot((b.at.x - a.at.x) * unit * std::cos(lat * std::numbers::pi / 180), (b.at.y - a.at.y) * unit);
    }

    // Writes the genres and the merged points into the search description. Each point has one to
    // three name records: kind 0 its name, 1 the address and 2 the English name. The merged list
    // is kept in m_pois, because Labels draws its symbols from it.
    void Pois() {
        MapSearchDescription& s = m_out->search;
        // Written in the order of kGenres, so a point's genre index is valid in the description as
        // it stands.
        for (const GenreDef& g : kGenres) s.genres.push_back({g.code, osmUtf16(g.name), g.parent, 1});
        m_pois = MergedPois();
        m_stats->mergedPois = m_raw.pois.size() - m_pois.size();
        for (const RawPoi& p : m_pois) {
            MapSearchPoi poi;
            poi.place = PlaceOf(p.at);
            poi.genre = p.genre;
            poi.phone = p.phone;
            poi.at = p.at;
            poi.names.push_back({cut(osmUtf16(p.name), 254), cut(m_readings.Read(p.name, p.reading), 254), u"", 0});
            if (!p.address.empty()) {
                poi.names.push_back(
                    {cut(osmUtf16(p.address), 254), cut(m_readings.Read(p.address), 254), u"", 1});
            }
            // An English name equal to the main one would only list the point twice.
            if (!p.nameEn.empty() && p.nameEn != p.name) {
                poi.names.push_back({cut(osmUtf16(p.nameEn), 254), cut(osmFoldReading(osmUtf16(p.nameEn)), 254), u"", 2});
            }
            s.pois.push_back(std::move(poi));
        }
    }

    // ---- Names on the map ----

    // A name record for the tile levels finest to coarsest; rank orders
    // them inside a tile, the most important first, since the drawer
    // places names in record order until they collide.
    struct Label {
        // Smaller comes first. Places have 0 to 4, streets 10 to 12 or 14, stations 13 and other
        // points 20.
        int rank;
        uint8_t finest, coarsest;
        uint8_t kind;
        uint16_t symbol;
        MapPoint at;
        std::u16string text;
    };

    // Remembers a label for a place made in Places(); Labels later decides whether it is used.
    // Places shown at level 0 get rank 2, those that start at a coarser level rank 0.
    void AddPlaceLabel(const std::string& name, MapPoint at, int finest, int coarsest) {
        m_placeLabels.push_back(Label{finest == 0 ? 2 : 0, static_cast<uint8_t>(finest), static_cast<uint8_t>(coarsest),
                                      1, 0, at, cut(osmUtf16(name), 255)});
    }

    // Names for every level the drawer labels: place names (coarser the
    // more important), street names along their streets (major streets
    // also on the overview, once per stretch of a level's size), points of
    // interest with their genre's symbol (stations also on the overview).
    // Each goes to the detailed section at its levels and, at level 0, to
    // the coarse one as well, which frames beyond the coverage draw.
    void Labels() {
        std::vector<Label> labels;
        // Place nodes of the extract; a made-up place of the same name gives way.
        static const uint8_t kPlaceCoarsest[] = {3, 2, 1, 0, 0};
        // Indexed by the place's rank: a city is labelled at levels 0 to 3, a town to 2, a suburb
        // to 1, and the smaller places at level 0 only.
        for (const RawPlace& p : m_raw.places)
            labels.push_back(Label{p.rank, 0, kPlaceCoarsest[p.rank], 1, 0, p.at, cut(osmUtf16(p.name), 255)});
        // Both names are cut to the same length before they are compared, so a very long name
        // still matches.
        for (const Label& l : m_placeLabels)
            if (std::none_of(m_raw.places.begin(), m_raw.places.end(),
                             [&](const RawPlace& p) { return cut(osmUtf16(p.name), 255) == l.text; }))
                labels.push_back(l);
        StreetLabels(&labels);
        for (const RawPoi& p : m_pois) {
            const bool station = p.genre == kStation;
            labels.push_back(Label{station ? 13 : 20, 0, static_cast<uint8_t>(station ? 1 : 0), 3,
                                   kGenres[p.genre].code, p.at, cut(osmUtf16(p.name), 255)});
        }
        // A stable sort keeps labels of equal rank in the order they were added, which for streets
        // means the longest way first.
        std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.rank < b.rank; });
        MapDescription& map = m_out->map;
        for (const Label& l : labels) {
            // One record for each level in the range, so a city label gives four in the detailed
            // section.
            for (uint8_t level = l.finest; level <= l.coarsest; ++level)
                map.detailed.names.push_back(MapDescName{level, l.kind, l.symbol, l.at, l.text});
            if (l.finest == 0) map.coarse.names.push_back(MapDescName{0, l.kind, 0, l.at, l.text});
            if (l.finest == 0 && l.kind == 3) map.coarse.names.back().symbolClass = l.symbol;
        }
    }

    void StreetLabels(std::vector<Label>* labels) const {
        // A street's name about every kSpacing units along it at level 0;
        // on the overview levels once per kOverviewSpacing x 5^(level - 1).
        constexpr double kSpacing = 300, kOverviewSpacing = 800;
        // Both tables are indexed by the coarse line group. Roads without a group get rank 14 and
        // a name at level 0 only.
        static const int kRank[] = {10, 11, 12, 12};
        static const uint8_t kCoarsest[] = {2, 1, 1, 1};
        // The positions already used, by name, for each level. They are shared by all ways of one
        // name, since a street is often split into many.
        std::map<std::string, std::vector<MapPoint>> placed[MAP_TILE_LEVELS];
        // Tests and records in one step: when it returns true the position is taken, so the caller
        // must then add the label.
        auto far = [&](int level, const std::string& name, MapPoint p, double gap) {
            for (const MapPoint& q : placed[level][name])
                if (std::hypot(double(q.x - p.x), double(q.y - p.y)) < gap) return false;
            placed[level][name].push_back(p);
            return true;
        };
        std::vector<const RawRoad*> named;
        for (const RawRoad& r : m_raw.roads)
            if (!r.name.empty()) named.push_back(&r);
        // Longest first, so a name sits on the main stretch of its street.
        std::vector<double> length(named.size(), 0.0);
        for (size_t i = 0; i < named.size(); ++i)
            for (size_t k = 1; k < named[i]->points.size(); ++k)
                length[i] += std::hypot(double(named[i]->points[k].x - named[i]->points[k - 1].x),
                                        double(named[i]->points[k].y - named[i]->points[k - 1].y));
        // The roads are sorted through indexes, so that named and length still match each other.
        std::vector<size_t> order(named.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return length[a] > length[b]; });
        for (size_t i : order) {
            const RawRoad& r = *named[i];
            const int group = r.cls->group;
            const int rank = group >= 0 ? kRank[group] : 14;
            const int coarsest = group >= 0 ? kCoarsest[group] : 0;
            // At least one label, however short the way. A length of 1000 gives 3, at 167, 500 and
            // 833 units, which centres each in its third.
            const int count = std::max(1, static_cast<int>(std::lround(length[i] / kSpacing)));
            for (int k = 0; k < count; ++k) {
                const MapPoint at = PointAlong(r.points, length[i] * (k + 0.5) / count);
                // The limit of 225 units is below the usual spacing, so labels along one way do
                // not push each other out, while those of a parallel carriageway or the next short
                // piece do.
                if (far(0, r.name, at, kSpacing * 3 / 4))
                    labels->push_back(Label{rank, 0, 0, 1, 0, at, cut(osmUtf16(r.name), 255)});
            }
            // The gap grows with the level: 800 units at level 1, 4000 at level 2. Each way offers
            // only its middle there.
            double gap = kOverviewSpacing;
            for (int level = 1; level <= coarsest; ++level, gap *= 5) {
                const MapPoint at = PointAlong(r.points, length[i] / 2);
                if (far(level, r.name, at, gap))
                    labels->push_back(Label{rank, static_cast<uint8_t>(level), static_cast<uint8_t>(level), 1, 0, at,
                                            cut(osmUtf16(r.name), 255)});
            }
        }
    }

    // The point `distance` units along a polyline from its start.
    static MapPoint PointAlong(const std::vector<MapPoint>& points, double distance) {
        // Walks along the segments, taking each length off the distance until the rest falls
        // within one. At 30 units along segments of 20 and 40, the point is 10 units, a quarter,
        // into the second.
        for (size_t k = 1; k < points.size(); ++k) {
            const double dx = points[k].x - points[k - 1].x, dy = points[k].y - points[k - 1].y;
            const double step = std::hypot(dx, dy);
            // Repeated points give segments of length zero, which must be passed over to avoid
            // dividing by zero.
            if (distance <= step && step > 0) {
                const double t = distance / step;
                return MapPoint{static_cast<int32_t>(std::lround(points[k - 1].x + dx * t)),
                                static_cast<int32_t>(std::lround(points[k - 1].y + dy * t))};
            }
            distance -= step;
        }
        // Reached when the distance is as long as the line or rounding leaves a small rest.
        return points.back();
    }

    // A place without others below it, and the outline used to find which points belong to it. The
    // number is an index in the search description's place list.
    struct Lowest {
        int place;
        std::vector<std::vector<MapPoint>> rings;
    };

    const OsmConvertOptions& m_options;
    CCollector& m_raw;
    COsmReadings& m_readings;
    OsmMap* m_out;
    OsmStats* m_stats;
    MapPoint m_min{}, m_max{};
    std::vector<RawPoi> m_pois;  // merged
    std::vector<Label> m_placeLabels;
    std::vector<Lowest> m_lowest;
    std::vector<int> m_cityAdmin;
};

// Cuts at the first dot, not the last, so "kyoto.osm.pbf" gives "kyoto".
std::string stemOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Reads and describes an extract without writing anything. Both results are reset at the start, so
// nothing of an earlier run remains, and after a failure they may be partly filled. The cheap
// checks for the input and the dictionary come before the long reading.
bool osmBuildMap(const OsmConvertOptions& options, OsmMap* out, OsmStats* stats, std::string* error) {
    const auto start = std::chrono::steady_clock::now();
    *out = OsmMap{};
    *stats = OsmStats{};
    // Passing an error code makes the test return false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.input, ec)) {
        *error = "cannot read " + options.input + ": no such file";
        return false;
    }
    COsmReadings readings;
    if (!readings.Open(options.dictionary.empty() ? OSM_MECAB_DICTIONARY : options.dictionary, error)) return false;
    CCollector raw(stats);
    try {
        // The reader reports broken or unreadable input by exceptions; they end here and become
        // the error text.
        readExtract(options, &raw, stats, &out->edition);
    } catch (const std::exception& e) {
        *error = "cannot read " + options.input + ": " + e.what();
        return false;
    }
    out->name = options.name.empty() ? stemOf(options.input) : options.name;
    // The limit is in bytes while the name is UTF-8. Seven characters of three bytes are 21; cut
    // to 20, the last has only two of its bytes left, so the code below removes it and leaves 18.
    if (out->name.size() > 20) {
        out->name.resize(20);
        // Not half a character at the end.
        size_t start = out->name.size();
        while (start > 0 && (static_cast<uint8_t>(out->name[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0 && static_cast<uint8_t>(out->name[start - 1]) >= 0xC0) {
            const auto lead = static_cast<uint8_t>(out->name[start - 1]);
            // The lead byte tells how many bytes the character needs. A last character that is
            // complete stays.
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (out->name.size() - (start - 1) < need) out->name.resize(start - 1);
        }
    }
    if (options.progress) options.progress("describing", stats->Objects(), 1.0);
    // The collected data is handed over to be used up, so it cannot be described a second time.
    CDescriber describer(options, raw, readings, out, stats);
    if (!describer.Run(error)) return false;
    stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

// The whole conversion: build the description, write its sections, build the archive in memory and
// save it. Each step stops the run with a message of its own, and no file is touched until the
// archive is complete in memory.
bool osmConvert(const OsmConvertOptions& options, OsmStats* stats, std::string* error) {
    const auto start = std::chrono::steady_clock::now();
    OsmMap m;
    if (!osmBuildMap(options, &m, stats, error)) return false;
    if (options.progress) options.progress("writing", stats->Objects(), 1.0);
    CMapArchiveWriter writer;
    writer.SetName(m.name);
    writer.SetEdition(m.edition.empty() ? "OpenStreetMap" : m.edition);
    writer.SetBounds(m.minLon, m.minLat, m.maxLon, m.maxLat);
    // The map opens at the middle of the roads' extent.
    writer.SetStart((m.minLon + m.maxLon) / 2, (m.minLat + m.maxLat) / 2);
    // Filled by the map sections and read by the search sections, so the two calls must stay in
    // this order. The || also skips the second when the first fails.
    MapBuiltRoads roads;
    std::string why;
    if (!mapWriteMapSections(m.map, &writer, &roads, &why) ||
        !mapWriteSearchSections(m.map, roads, m.search, &writer, nullptr, &why)) {
        *error = "cannot describe " + options.input + " as a map: " + why;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!writer.Build(&bytes, &why)) {
        *error = "cannot build the archive: " + why;
        return false;
    }
    // Saved beside the target, so the rename stays within one file system. An existing archive
    // remains as it was until the new one is complete.
    const std::string part = options.output + ".part";
    std::error_code ec;
    if (!toolSaveFile(part, bytes)) {
        // Removes what a failed save may have left behind. The error code is ignored, since the
        // failed write is what gets reported.
        std::filesystem::remove(part, ec);
        *error = "cannot write " + part;
        return false;
    }
    // Replaces an archive that is already there.
    std::filesystem::rename(part, options.output, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        *error = "cannot write " + options.output;
        return false;
    }
    const std::string line = std::string(OSM_ATTRIBUTION) + "\n";
    if (!toolSaveFile(osmAttributionPath(options.output), std::vector<uint8_t>(line.begin(), line.end()))) {
        *error = "cannot write " + osmAttributionPath(options.output);
        return false;
    }
    // Overwrites the time osmBuildMap stored, so the figure includes building and saving the
    // archive.
    stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}
