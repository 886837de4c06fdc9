// The map converter against the Kyoto extract: the archive it writes is
// opened through the map engine's own readers and compared with the OSM
// data read here independently.

#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/platform/geo.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_link_shape.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_poi.h"
#include "tests/cycling/map/map_desc_fixture.h"
#include "tests/support/test_support.h"
#include "tools/osm/osm_map_build.h"
#include "tools/osm/osm_readings.h"
#include "tools/osm/osm_road_roles.h"

namespace {

// Both constants name the same file: this one is turned into a host path through the device root,
// where the converter writes, and the next is the path the archive reader opens. They have to
// change together.
constexpr const char* kArchive = "sd card/navimap.zfs";
constexpr const char* kDevicePath = "\\sd card\\navimap.zfs";

std::string kyoto() { return testDataDir() + "/osm/kyoto-shimogyo.osm.pbf"; }

// The extract as plain nodes and ways.
struct RawOsm : osmium::handler::Handler {
    // Nodes are kept as ids in the way's own order, which the direction test depends on; their
    // positions have to be looked up in locations.
    struct Way {
        int64_t id;
        std::map<std::string, std::string> tags;
        std::vector<int64_t> nodes;
    };
    std::map<int64_t, osmium::Location> locations;
    // A node without tags has no entry here, although it has one in locations.
    std::map<int64_t, std::map<std::string, std::string>> nodeTags;
    std::vector<Way> ways;

    // The whole file is read during construction: osmium::apply calls node() and way() below for
    // each object, and the entity bits leave relations out. Closing the reader explicitly lets a
    // late read error surface as an exception, which its destructor would swallow.
    explicit RawOsm(const std::string& path) {
        osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
        osmium::apply(reader, *this);
        reader.close();
    }
    void node(const osmium::Node& n) {
        locations[n.id()] = n.location();
        for (const osmium::Tag& t : n.tags()) nodeTags[n.id()][t.key()] = t.value();
    }
    void way(const osmium::Way& w) {
        Way way{w.id(), {}, {}};
        for (const osmium::Tag& t : w.tags()) way.tags[t.key()] = t.value();
        for (const osmium::NodeRef& r : w.nodes()) way.nodes.push_back(r.ref());
        ways.push_back(std::move(way));
    }
    // Goes through the nodes in id order, so of several with one name the lowest id is returned.
    // The 0 for an absent name is not checked by the caller, whose lookup with at() then throws if
    // no node has that id.
    int64_t NodeNamed(const std::string& name) const {
        for (const auto& [id, tags] : nodeTags) {
            auto it = tags.find("name");
            if (it != tags.end() && it->second == name) return id;
        }
        return 0;
    }
};

// Metres between two WGS 84 positions (short distances).
double metres(double lon1, double lat1, double lon2, double lat2) {
    double east = 0, north = 0;
    // The two offsets may have either sign; hypot makes a distance of them, so it does not matter
    // to callers which position comes first.
    geoTmOffset(lon2, lat2, lon1, lat1, &east, &north);
    return std::hypot(east, north);
}

// Converts the extract into a fresh device root and opens the archive.
struct KyotoArchive {
    // Members are destroyed in reverse order, so the cache goes before the archive it was set up
    // on, and both go before the device root that holds the file. Keep this order when adding
    // members.
    TempDeviceRoot root;
    CMapArchive archive;
    CMapBlockCache cache;
    OsmStats stats;

    // Reports its own failures and returns false, because the fatal ASSERT macros need a function
    // returning void. Callers wrap it in ASSERT_TRUE so that a test stops before it uses an
    // archive that is not open.
    bool Build() {
        OsmConvertOptions o;
        o.input = kyoto();
        o.output = root.hostPath(kArchive);
        o.place = "京都府/京都市/下京区";
        std::string error;
        if (!osmConvert(o, &stats, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The first test to fail ends the condition, so the cache is not set up on an archive that
        // did not open. Both calls report success as 0.
        if (archive.Open(kDevicePath) != 0 || cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT) != 0) {
            ADD_FAILURE() << "the archive does not open";
            return false;
        }
        return true;
    }
};

// A negative length, as an error result would be, is clamped and gives an empty string. The text
// is taken by length and need not end in a zero.
std::u16string str(const char16_t* s, int n) { return std::u16string(s, s + std::max(n, 0)); }

// Works down from the place tree to the ward's street records, then compares a few of them with
// the extract read separately. The tree, the names and the address details each open on the same
// cache, and node numbers tie the three together.
TEST(OsmMap, StreetsAreFoundBelowTheirWardAtTheirTruePosition) {
    KyotoArchive k;
    ASSERT_TRUE(k.Build());
    CPlaceTree tree;
    CPlaceNames names;
    CAddressDetail details;
    ASSERT_EQ(tree.Open(&k.cache), 0);
    ASSERT_EQ(names.Open(&k.cache), 0);
    ASSERT_EQ(details.Open(&k.cache), 0);

    // Every prefecture at the top, the ward below Kyoto city below Kyoto.
    char16_t text[MAP_SEARCH_TEXT_CAPACITY];
    EXPECT_EQ(tree.ChildCount(tree.RootNode()), 47);
    int32_t ward = -1;
    // Scans every node and does not stop at a match, so the last node with this name would win if
    // there were several.
    for (uint32_t node = 0; node < tree.NodeCount(); ++node)
        if (str(text, names.GetName(node, text)) == u"下京区") ward = static_cast<int32_t>(node);
    // Catches the -1 of a failed search as well. The address details are numbered from
    // MAP_ADDRESS_FIRST_NODE, so for a lower node the unsigned subtraction further down would wrap
    // to a huge index.
    ASSERT_GE(ward, static_cast<int32_t>(MAP_ADDRESS_FIRST_NODE));
    const int32_t city = tree.ParentLink(static_cast<uint32_t>(ward));
    // A link is signed and is checked before the cast, since a negative one would become a very
    // large node number.
    ASSERT_GE(city, 0);
    EXPECT_EQ(str(text, names.GetName(static_cast<uint32_t>(city), text)), u"京都市");
    const int32_t prefecture = tree.ParentLink(static_cast<uint32_t>(city));
    ASSERT_GE(prefecture, 0);
    EXPECT_EQ(str(text, names.GetName(static_cast<uint32_t>(prefecture), text)), u"京都府");

    // The ward's street records: name, reading and a position on the street.
    uint8_t mask[MAP_KANA_MASK_BYTES];
    // GetTopEntry fills these: where the ward's first record starts, and the base coordinates that
    // ReadRecord needs for each record.
    uint32_t position = 0, baseX = 0, baseY = 0;
    const int count = details.GetTopEntry(static_cast<uint32_t>(ward) - MAP_ADDRESS_FIRST_NODE, mask, &position,
                                          &baseX, &baseY);
    ASSERT_GT(count, 10);
    struct Street {
        std::u16string name, reading;
        double lon, lat;
    };
    std::vector<Street> streets;
    for (int i = 0; i < count; ++i) {
        AddressRecord record;
        char16_t reading[MAP_SEARCH_TEXT_CAPACITY];
        uint8_t textLength = 0, readingLength = 0;
        const int length = details.ReadRecord(baseX, baseY, position, &record, text, &textLength, reading, &readingLength);
        // Records vary in length and follow one another, so each one's length leads to the next.
        // With a length of zero the loop would read the same record again, and a negative one
        // would wrap the position.
        ASSERT_GT(length, 0);
        position += static_cast<uint32_t>(length);
        Street s{str(text, textLength), str(reading, readingLength), 0, 0};
        // Records hold millionths of a degree in the Tokyo datum, while the extract is in WGS 84.
        // Without this conversion the distances below would be off by hundreds of metres.
        geoTokyoToWgs84(record.x / 1e6, record.y / 1e6, 0.0, &s.lon, &s.lat, nullptr);
        streets.push_back(s);
    }

    const RawOsm osm(kyoto());
    struct Case {
        const char16_t* name;
        const char16_t* readingStart;  // from MeCab: the extract has no reading tags for these
    };
    for (const Case& c : {Case{u"烏丸通", u"ｶﾗｽﾏ"}, Case{u"五条通", u"ｺﾞｼﾞｮｳ"}, Case{u"高倉通", u"ﾀｶｸﾗ"}}) {
        SCOPED_TRACE(osmUtf8(c.name));
        auto it = std::find_if(streets.begin(), streets.end(), [&](const Street& s) { return s.name == c.name; });
        ASSERT_NE(it, streets.end());
        // rfind with start 0 can match at the very beginning and nowhere else, which makes this a
        // prefix test. The expected text is folded too, because the archive stores readings in the
        // search form.
        EXPECT_EQ(it->reading.rfind(osmFoldReading(c.readingStart), 0), 0u) << osmUtf8(it->reading);
        // The record lies on a node of a way of that name, within the
        // rounding of map units (about a metre).
        double nearest = 1e9;
        // One street is usually split into several ways, so the nodes of all ways with this name
        // compete for the nearest. If no way has the name, the starting 1e9 remains and the check
        // below fails.
        for (const RawOsm::Way& w : osm.ways) {
            auto name = w.tags.find("name");
            if (name == w.tags.end() || osmUtf16(name->second) != c.name) continue;
            for (int64_t id : w.nodes) {
                const osmium::Location& l = osm.locations.at(id);
                nearest = std::min(nearest, metres(l.lon(), l.lat(), it->lon, it->lat));
            }
        }
        EXPECT_LT(nearest, 2.0);
    }
}

// Follows the path of a search: a typed key gives name ids, an id gives a record and the number of
// a name in it, and the record gives texts, phone and position. The readers depend on one another,
// so tiles open before the record index, and that index and the name extension before the table of
// points.
TEST(OsmMap, PointsOfInterestAreFoundByReadingWithPhoneAndPosition) {
    KyotoArchive k;
    ASSERT_TRUE(k.Build());
    CNameIndexExt ext;
    CNameIndex index;
    CTileIndex tiles;
    CTileRecordIndex records;
    CPoiTable poi;
    ASSERT_EQ(index.Open(&k.cache, MAP_KANA_ROWS), 0);
    ASSERT_EQ(ext.Open(&k.cache), 0);
    ASSERT_EQ(index.AttachExt(&ext), 0);
    ASSERT_EQ(tiles.Open(&k.cache), 0);
    ASSERT_EQ(records.Open(&k.cache, &tiles), 0);
    ASSERT_EQ(poi.Open(&k.cache, &records, &ext), 0);
    ASSERT_EQ(index.Prepare(nullptr, 0, MAP_ALL_GENRES), 0);

    const RawOsm osm(kyoto());
    struct Case {
        const char* name;
        const char16_t* key;  // typed as the search screen folds it
        const char16_t* phone;
        const char16_t* address;  // the second name, or null
    };
    const Case cases[] = {
        {"味隆", u"ｱジﾀｶ", u"075-341-3764", nullptr},                        // name:ja_kana
        {"時遊人", u"ジﾕｳジﾝ", u"075-708-5177", u"東洞院通 524 Izumi-cho"},  // +81 made national
        {"フレスコ", u"ﾌﾚｽｺ", u"075-353-9751", nullptr},                     // read by MeCab
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string key = c.key;
        // The search takes one slot per typed character and the length as a single byte, so a key
        // must stay below 256 characters.
        std::vector<KeySlot> slots(key.size());
        for (size_t i = 0; i < key.size(); ++i) slots[i].ch = key[i];
        std::vector<uint32_t> ids(MAP_SEARCH_MAX_IDS);
        const int n = index.Search(&poi, static_cast<uint8_t>(key.size()), slots.data(), MAP_SEARCH_MAX_IDS, ids.data());
        ASSERT_GT(n, 0);
        uint32_t record = 0;
        bool found = false;
        // Other points can match the same key, so the results are tried in turn until one bears
        // the expected name. The loop condition stops at the match and leaves its record number in
        // place for the checks after it.
        for (int i = 0; i < n && !found; ++i) {
            uint8_t number = 0;
            ASSERT_EQ(poi.GetNameEntry(ids[i], &record, &number), 1);
            PoiDetail d{};
            ASSERT_EQ(poi.GetDetail(record, number, &d), 1);
            found = str(d.name, d.nameLength) == osmUtf16(c.name);
        }
        ASSERT_TRUE(found);
        PoiDetail d{};
        // The key may have matched any of the record's names, so the details are read again under
        // name 0, whatever number the search returned.
        ASSERT_EQ(poi.GetDetail(record, 0, &d), 1);
        EXPECT_EQ(str(d.phone, d.phoneLength), c.phone);
        if (c.address) {
            char16_t name[MAP_POI_TEXT_CAPACITY];
            uint8_t groupLength = 0, nameLength = 0, readingLength = 0;
            // Text 1 is the record's second name, here the address. Null is passed for the group
            // and reading texts, which are not compared.
            ASSERT_EQ(poi.GetRecordTexts(record, 1, &groupLength, nullptr, &nameLength, name, &readingLength, nullptr), 1);
            EXPECT_EQ(str(name, nameLength), c.address);
        }
        // Tile key and in-tile point back to WGS 84 degrees.
        const MapPoint at{d.tileKeyX * static_cast<int32_t>(MAP_TILE_CELL_UNITS) + d.x,
                          d.tileKeyY * static_cast<int32_t>(MAP_TILE_CELL_UNITS) + d.y};
        double lon = 0, lat = 0;
        osmFromMap(at, &lon, &lat);
        // The true position comes from the extract by way of the name, so each name in the table
        // has to belong to a node there and not just to a building's way.
        const osmium::Location& truth = osm.locations.at(osm.NodeNamed(c.name));
        EXPECT_LT(metres(truth.lon(), truth.lat(), lon, lat), 2.0);
    }
}

// The link of a road that leaves a node toward the next one, found by its
// polyline in the tile of the node: its direction bits, or -1.
int directionsAlong(CMapBlockCache* cache, MapPoint a, MapPoint b) {
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    // Each call returns 0 on success, so any other value ends the search with -1, the same result
    // as for a road that is not found.
    if (index.Open(cache) || junctions.Open(cache, &index) || links.Open(cache, &index)) return -1;
    // Integer division gives the cell: for a position inside the coverage it drops the part within
    // the tile. The link tables are loaded for this one cell, so b has to lie in it too, which the
    // caller makes sure of.
    const MapCell cell{static_cast<int16_t>(a.x / static_cast<int32_t>(MAP_TILE_CELL_UNITS)),
                       static_cast<int16_t>(a.y / static_cast<int32_t>(MAP_TILE_CELL_UNITS))};
    if (junctions.LoadCell(cell, 4) || links.LoadCell(cell, 4)) return -1;
    const MapPoint origin{cell.x * static_cast<int32_t>(MAP_TILE_CELL_UNITS),
                          cell.y * static_cast<int32_t>(MAP_TILE_CELL_UNITS)};
    // Points read from a tile count from its corner, while a and b are positions on the whole map;
    // the cell's origin bridges the two.
    auto same = [&](MapTilePoint p, MapPoint q) { return origin.x + p.x == q.x && origin.y + p.y == q.y; };
    for (uint16_t link = 0; link < junctions.TotalLinkCount(); ++link) {
        MapTilePoint first{}, second{};
        // A non-zero result means this end has no point to compare, so the link is passed over and
        // the search goes on.
        if (mapJunctionPoint(links, static_cast<uint16_t>(junctions.GetLinkStart(link)), &first) ||
            mapJunctionPoint(links, static_cast<uint16_t>(junctions.GetLinkEnd(link)), &second))
            continue;
        uint16_t count = 0;
        // The shape holds the points between the two junctions and leaves the junctions themselves
        // out. A straight link therefore has a count of 0, and the opposite junction stands in as
        // the neighbouring point below.
        const MapPoint* shape = mapLinkShape(links, link, first, &count);
        const MapTilePoint next = count > 0 ? MapTilePoint{static_cast<uint16_t>(shape[0].x),
                                                           static_cast<uint16_t>(shape[0].y)}
                                            : second;
        // The last point before the second junction, needed when the link is stored from the far
        // end towards a. For a link P, Q, a the point before is Q, and it is Q that must equal b.
        const MapTilePoint before = count > 0 ? MapTilePoint{static_cast<uint16_t>(shape[count - 1].x),
                                                             static_cast<uint16_t>(shape[count - 1].y)}
                                              : first;
        const uint16_t flags = junctions.GetLinkFlags(link);
        // Both the junction and the next point have to agree, since several links can leave a and
        // the junction alone would not tell them apart.
        if (same(first, a) && same(next, b)) return flags;
        // Stored the other way round: swap what each bit means.
        if (same(second, a) && same(before, b))
            return ((flags & MAP_LINK_FORWARD) ? MAP_LINK_BACKWARD : 0) | ((flags & MAP_LINK_BACKWARD) ? MAP_LINK_FORWARD : 0);
    }
    return -1;
}

TEST(OsmMap, OneWayStreetsKeepTheirDirection) {
    KyotoArchive k;
    ASSERT_TRUE(k.Build());
    const RawOsm osm(kyoto());
    // Uses the converter's own projection, so that positions can be compared for exact equality
    // with the points stored in the archive.
    auto mapOf = [&](int64_t node) {
        const osmium::Location& l = osm.locations.at(node);
        return osmToMap(l.lon(), l.lat());
    };
    int oneWays = 0, twoWays = 0;
    for (const RawOsm::Way& w : osm.ways) {
        auto highway = w.tags.find("highway");
        // Keeps roads with at least one step to look at. Footways and areas are left out, as is
        // anything without a highway tag.
        if (highway == w.tags.end() || highway->second == "footway" || w.tags.count("area") || w.nodes.size() < 2)
            continue;
        auto oneway = w.tags.find("oneway");
        auto bicycle = w.tags.find("oneway:bicycle");
        // What is left is either plainly one-way in the order of its nodes or has no oneway tag.
        // Reversed streets and those with a separate rule for bicycles would need other expected
        // bits.
        if (bicycle != w.tags.end() || (oneway != w.tags.end() && oneway->second != "yes")) continue;
        const MapPoint a = mapOf(w.nodes[0]), b = mapOf(w.nodes[1]);
        // A first step across a cell border ends at a border junction.
        const int32_t cell = static_cast<int32_t>(MAP_TILE_CELL_UNITS);
        // Two nodes that round to the same map unit leave no step whose direction could be looked
        // up.
        if ((a.x == b.x && a.y == b.y) || a.x / cell != b.x / cell || a.y / cell != b.y / cell) continue;
        SCOPED_TRACE(w.id);
        const int along = directionsAlong(&k.cache, a, b);
        const bool one = oneway != w.tags.end();
        // The step goes from the way's first node to its second, so a one-way street must be open
        // forward and closed backward. A result of -1 for a link that was not found fails here as
        // well.
        EXPECT_EQ(along, one ? MAP_LINK_FORWARD : MAP_LINK_DIRECTIONS);
        ++(one ? oneWays : twoWays);
    }
    // Guards against a test that passes without checking anything: if the filters above let
    // nothing through, the loop would be silent.
    EXPECT_GT(oneWays, 3);
    EXPECT_GT(twoWays, 3);
}

TEST(OsmMap, DamagedExtractsGiveAClearErrorAndNoArchive) {
    const std::string dir = makeTempDir("osm");
    std::ifstream in(kyoto(), std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string flipped = whole;
    // Changes 64 bytes in a row from one third of the way in. XOR with a non-zero value is certain
    // to alter each byte, and the file keeps its length, so this differs from the truncated case.
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 64; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated.osm.pbf", whole.substr(0, whole.size() / 2), "cannot read"},
        {"damaged.osm.pbf", flipped, "cannot read"},
        {"empty.osm.pbf", "", "cannot read"},
        {"cut.osm", "<?xml version='1.0'?>\n<osm version='0.6'><node id='1' lat='35' lon='135'><tag k=", "cannot read"},
        {"noroads.osm", "<?xml version='1.0'?>\n<osm version='0.6'><node id='1' lat='35' lon='135'/></osm>\n",
         "no roads"},
        {"missing.osm.pbf", "", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir + "/" + c.name;
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the converter opens the file. The missing case must not create one.
        if (std::string(c.name) != "missing.osm.pbf") std::ofstream(input, std::ios::binary) << c.bytes;
        OsmConvertOptions o;
        o.input = input;
        o.output = dir + "/navimap.zfs";
        OsmStats stats;
        std::string error;
        EXPECT_FALSE(osmConvert(o, &stats, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // All cases share one output path, so each of them must leave neither the archive nor its
        // partial file nor the attribution behind.
        EXPECT_FALSE(std::filesystem::exists(o.output));
        EXPECT_FALSE(std::filesystem::exists(o.output + ".part"));
        EXPECT_FALSE(std::filesystem::exists(osmAttributionPath(o.output)));
    }
    // A dictionary that is not there is named, and nothing is written.
    OsmConvertOptions o;
    // The input is the intact extract, so the dictionary is the one thing that can make this
    // conversion fail.
    o.input = kyoto();
    o.output = dir + "/navimap.zfs";
    o.dictionary = dir + "/no-dictionary";
    OsmStats stats;
    std::string error;
    EXPECT_FALSE(osmConvert(o, &stats, &error));
    EXPECT_NE(error.find("MeCab dictionary"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(o.output));
    // The checks above are EXPECT and not ASSERT, so a failed one does not return early and the
    // directory is still removed.
    removeTree(dir);
}

// Runs the converter as far as the description, without writing an archive. The temporary
// directory is gone on return whether the conversion succeeded or not, so the result has to stand
// in m alone. Pass statsOut to see the counts; otherwise they are discarded.
bool describeXml(const std::string& xml, OsmMap* m, std::string* error, OsmStats* statsOut = nullptr) {
    const std::string dir = makeTempDir("osm");
    std::ofstream(dir + "/ways.osm") << xml;
    OsmConvertOptions o;
    o.input = dir + "/ways.osm";
    o.place = "京都府/京都市";
    OsmStats stats;
    const bool ok = osmBuildMap(o, m, statsOut ? statsOut : &stats, error);
    removeTree(dir);
    return ok;
}

// Writes an XML extract of two-node ways side by side, each way's tags
// given, plus points of interest, and describes it.
bool describeWays(const std::vector<std::string>& wayTags, const std::vector<std::string>& poiTags, OsmMap* m,
                  std::string* error) {
    std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n";
    // Ways are gathered apart and appended after the last node, since OSM files list nodes before
    // the ways that refer to them.
    std::string ways;
    // Way i + 1 joins nodes 2i + 1 and 2i + 2 on a parallel of its own: the first way joins 1 and
    // 2 at 34.970, the second 3 and 4 at 34.971. No two ways share a node, so each stays a
    // separate road. Points of interest are numbered from 1000, which leaves room for 499 ways
    // before the ids would clash.
    for (size_t i = 0; i < wayTags.size(); ++i) {
        const double lat = 34.97 + 0.001 * static_cast<double>(i);
        xml += "<node id='" + std::to_string(2 * i + 1) + "' lat='" + std::to_string(lat) + "' lon='135.730'/>\n";
        xml += "<node id='" + std::to_string(2 * i + 2) + "' lat='" + std::to_string(lat) + "' lon='135.731'/>\n";
        ways += "<way id='" + std::to_string(i + 1) + "'><nd ref='" + std::to_string(2 * i + 1) + "'/><nd ref='" +
                std::to_string(2 * i + 2) + "'/>" + wayTags[i] + "</way>\n";
    }
    for (size_t i = 0; i < poiTags.size(); ++i)
        xml += "<node id='" + std::to_string(1000 + i) + "' lat='34.969' lon='" + std::to_string(135.73 + 0.0005 * i) +
               "'>" + poiTags[i] + "</node>\n";
    xml += ways + "</osm>\n";
    return describeXml(xml, m, error);
}

// Keys and values go into the XML as they are, without escaping, so they must not contain an
// apostrophe, an ampersand or an opening angle bracket.
std::string tags(std::initializer_list<std::pair<const char*, const char*>> kv) {
    std::string out;
    for (const auto& [k, v] : kv) out += std::string("<tag k='") + k + "' v='" + v + "'/>";
    return out;
}

TEST(OsmMap, WayTagsGiveClassDirectionRouteNumberAndKind) {
    struct Case {
        std::string tags;
        uint8_t cls, level;
        uint16_t directions;
        bool reversed;  // the link runs from the way's last node to its first
        int route;
        uint8_t kind;  // the kind byte: followed through outages or not
    };
    const uint16_t both = MAP_LINK_DIRECTIONS, one = MAP_LINK_FORWARD;
    const uint8_t main = OSM_KIND_MAIN_ROAD, street = OSM_KIND_STREET;
    // A route of -1 stands for a way without a ref tag. From a ref the first number is taken:
    // "1;9" gives 1, and "E1" gives 1 as well. A motorway without a oneway tag is one-way, and an
    // explicit "no" opens it both ways.
    const std::vector<Case> cases = {
        {tags({{"highway", "residential"}}), 8, 2, both, false, -1, street},
        {tags({{"highway", "residential"}, {"oneway", "yes"}}), 8, 2, one, false, -1, street},
        {tags({{"highway", "residential"}, {"oneway", "-1"}}), 8, 2, one, true, -1, street},
        {tags({{"highway", "secondary"}, {"oneway", "yes"}, {"oneway:bicycle", "no"}}), 6, 1, both, false, -1, main},
        {tags({{"highway", "tertiary"}, {"junction", "roundabout"}}), 7, 1, one, false, -1, main},
        {tags({{"highway", "motorway"}, {"ref", "1;9"}}), 1, 0, one, false, 1, 0},
        {tags({{"highway", "motorway"}, {"oneway", "no"}}), 1, 0, both, false, -1, 0},
        {tags({{"highway", "primary"}, {"ref", "367"}}), 4, 0, both, false, 367, main},
        {tags({{"highway", "primary_link"}}), 5, 0, both, false, -1, main},
        {tags({{"highway", "trunk"}, {"ref", "E1"}}), 3, 0, both, false, 1, main},
        {tags({{"highway", "cycleway"}}), 0, 4, both, false, -1, street},
        {tags({{"highway", "footway"}}), 0, 4, both, false, -1, 0},
        {tags({{"highway", "steps"}}), 0, 4, both, false, -1, 0},
        {tags({{"highway", "service"}}), 9, 3, both, false, -1, 0},
        {tags({{"highway", "pedestrian"}}), 10, 3, both, false, -1, 0},
    };
    std::vector<std::string> wayTags;
    for (const Case& c : cases) wayTags.push_back(c.tags);
    wayTags.push_back(tags({{"highway", "pedestrian"}, {"area", "yes"}}));  // a square, not a road
    wayTags.push_back(tags({{"railway", "rail"}}));
    OsmMap m;
    std::string error;
    ASSERT_TRUE(describeWays(wayTags, {}, &m, &error)) << error;
    // The square and the railway appended above must add no link, and each tagged way must give
    // exactly one; the loop relies on this when it pairs link i with case i.
    ASSERT_EQ(m.map.links.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].tags);
        const MapDescLink& l = m.map.links[i];
        // describeWays numbers its ways from 1, so link i should come from way i + 1.
        EXPECT_EQ(m.linkSources[i].way, static_cast<int64_t>(i + 1));
        EXPECT_EQ(l.cls, cases[i].cls);
        EXPECT_EQ(l.level, cases[i].level);
        EXPECT_EQ(l.directions, cases[i].directions);
        EXPECT_EQ(l.route, cases[i].route);
        EXPECT_EQ(l.kind, cases[i].kind);
        // For oneway=-1 the link itself is turned round and still carries MAP_LINK_FORWARD, so the
        // flag is the sole record that its order differs from the way's.
        EXPECT_EQ(m.linkSources[i].reversed, cases[i].reversed);
        // The way runs west to east: a reversed link starts in the east.
        const bool startsEast = m.map.junctions[l.from].at.x > m.map.junctions[l.to].at.x;
        EXPECT_EQ(startsEast, cases[i].reversed);
    }
}

// A crossing at C of a tertiary road (B south, D north), a footway west to
// A, a one-way street from F in to C and one from C out to E. Listed in the
// extract footway first, the junction still lists the tertiary road first,
// then the streets, then the footway; the street that ends at C cannot be
// turned into there.
TEST(OsmMap, AJunctionListsTheRoadsToFollowFirstAndClosesOneWayEnds) {
    struct Node {
        int id;
        double lat, lon;
    };
    const Node nodes[] = {{1, 34.9700, 135.7300}, {2, 34.9690, 135.7300}, {3, 34.9710, 135.7300},
                          {4, 34.9700, 135.7290}, {5, 34.9700, 135.7310}, {6, 34.9710, 135.7310}};
    // The letters follow the ids in the table above, C = 1 to F = 6, so nodes[id - 1] finds a node
    // by its letter. Reordering one list means reordering the other.
    enum { C = 1, B, D, A, E, F };
    std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n";
    for (const Node& n : nodes)
        xml += "<node id='" + std::to_string(n.id) + "' lat='" + std::to_string(n.lat) + "' lon='" +
               std::to_string(n.lon) + "'/>\n";
    auto way = [&](int id, std::initializer_list<int> refs, const std::string& t) {
        xml += "<way id='" + std::to_string(id) + "'>";
        for (int r : refs) xml += "<nd ref='" + std::to_string(r) + "'/>";
        xml += t + "</way>\n";
    };
    way(1, {C, A}, tags({{"highway", "footway"}}));
    way(2, {F, C}, tags({{"highway", "residential"}, {"oneway", "yes"}}));
    way(3, {C, E}, tags({{"highway", "residential"}, {"oneway", "yes"}}));
    // The tertiary road passes through C, so it counts there as two links, one to B and one to D.
    // With the footway and the two streets that makes the five entries expected below.
    way(4, {B, C, D}, tags({{"highway", "tertiary"}}));
    xml += "</osm>\n";
    OsmMap m;
    std::string error;
    ASSERT_TRUE(describeXml(xml, &m, &error)) << error;
    descfixture::MapFiles files;
    descfixture::RoadTables tables;
    ASSERT_TRUE(files.Describe(m.map));
    ASSERT_EQ(files.Open(), 0);
    ASSERT_EQ(tables.Open(&files.cache), 0);
    // Taken through the same projection as the converter, so that the ends of links can be matched
    // to nodes by exact equality.
    auto at = [&](int id) { return osmToMap(nodes[id - 1].lon, nodes[id - 1].lat); };
    auto same = [](MapPoint a, MapPoint b) { return a.x == b.x && a.y == b.y; };
    const MapCell cell{static_cast<int16_t>(at(C).x / static_cast<int32_t>(MAP_TILE_CELL_UNITS)),
                       static_cast<int16_t>(at(C).y / static_cast<int32_t>(MAP_TILE_CELL_UNITS))};
    ASSERT_EQ(tables.Load(cell), 0);
    // The far end of a link reference as travelled, and the node there.
    auto farNode = [&](uint16_t ref) {
        std::vector<MapPoint> line;
        if (!mapLinkPolyline(tables.junctions, tables.links, cell, ref & MAP_LINK_NUMBER, &line)) return 0;
        // A polyline comes in the link's stored order, so travelling backward ends at its first
        // point. A reference carries the link's number and the direction of travel in the same 16
        // bits, which is why both are masked out here.
        const MapPoint end = (ref & MAP_LINK_DIRECTIONS) == MAP_LINK_BACKWARD ? line.front() : line.back();
        for (const Node& n : nodes)
            if (same(at(n.id), end)) return n.id;
        // Node ids start at 1, so 0 is free to mean that the end belongs to none of the nodes.
        return 0;
    };
    auto kindOf = [&](uint16_t ref) {
        // The direction bits are removed first, since the kind belongs to the link and is looked
        // up by its number.
        const uint16_t n = ref & MAP_LINK_NUMBER;
        return tables.links.ReaderOfLink(n)->GetKindByte(n);
    };
    // Arrive at C from B on the tertiary road.
    uint16_t fromB = 0;
    // Tries each link both ways, keeps the allowed directions that end at C, and picks the one
    // whose other end is B. The stored order of the tertiary road is not assumed.
    for (uint16_t l = 0; l < tables.junctions.TotalLinkCount(); ++l)
        for (uint16_t dir : {MAP_LINK_FORWARD, MAP_LINK_BACKWARD})
            if (farNode(static_cast<uint16_t>(l | dir)) == C && (tables.junctions.GetLinkFlags(l) & dir)) {
                std::vector<MapPoint> line;
                mapLinkPolyline(tables.junctions, tables.links, cell, l, &line);
                const MapPoint start = dir == MAP_LINK_FORWARD ? line.front() : line.back();
                if (same(start, at(B))) fromB = static_cast<uint16_t>(l | dir);
            }
    // A reference that was found has a direction bit set and so cannot be 0, even for link number
    // 0.
    ASSERT_NE(fromB, 0);
    JunctionRecord j;
    ASSERT_EQ(tables.junctions.BuildJunction(fromB, 1, &j), 0);
    // Has to hold before the loop below, which compares five entries with the table.
    ASSERT_EQ(j.linkCount, 5);
    struct Entry {
        int node;  // where the entry leads
        bool open;
        uint8_t kind;
    };
    // The road travelled on comes first and is closed, as there is no turning back into it. F is
    // listed although it cannot be entered, so a reader of the list must look at the turn as well
    // as at the link.
    const Entry expected[] = {{B, false, OSM_KIND_MAIN_ROAD},  // the arrival
                              {D, true, OSM_KIND_MAIN_ROAD},
                              {F, false, OSM_KIND_STREET},  // one-way towards C
                              {E, true, OSM_KIND_STREET},
                              {A, true, 0}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The references lead away from C, so the far end is the neighbouring node; one pointing
        // towards C would give C itself.
        EXPECT_EQ(farNode(j.links[i]), expected[i].node);
        EXPECT_EQ(j.turns[i] != 0, expected[i].open);
        EXPECT_EQ(kindOf(j.links[i]), expected[i].kind);
    }
}

TEST(OsmMap, PointTagsGiveGenrePhoneAndNames) {
    struct Case {
        std::string tags;
        uint16_t genreCode;  // 0: not a point of interest
        std::u16string phone;
        std::vector<std::u16string> names;  // by field 0, 1 (address), 2 (English)
    };
    // The phone loses a country code with or without its plus sign: "+81-75-123-4567" becomes
    // 075-123-4567, with the separators kept. A number with far too many digits gives an empty
    // phone, but the point itself stays.
    const std::vector<Case> cases = {
        {tags({{"amenity", "cafe"}, {"name", "喫茶"}, {"phone", "+81-75-123-4567"}}), 53, u"075-123-4567", {u"喫茶"}},
        {tags({{"amenity", "restaurant"}, {"name", "食堂"}, {"phone", "81 753518228"}}), 52, u"0753518228", {u"食堂"}},
        {tags({{"shop", "bakery"}, {"name", "パン屋"}, {"phone", "075-1234-5678-9999-0000"}}), 64, u"", {u"パン屋"}},
        {tags({{"tourism", "hotel"}, {"name", "宿"}, {"name:en", "Inn"}, {"addr:street", "烏丸通"},
               {"addr:housenumber", "307"}}),
         69, u"", {u"宿", u"烏丸通 307", u"Inn"}},
        {tags({{"amenity", "bench"}, {"name", "ベンチ"}}), 120, u"", {u"ベンチ"}},
        {tags({{"amenity", "cafe"}}), 0, u"", {}},  // no name: no point
        {tags({{"name", "名前だけ"}}), 0, u"", {}},  // no genre
    };
    std::vector<std::string> poiTags;
    for (const Case& c : cases) poiTags.push_back(c.tags);
    OsmMap m;
    std::string error;
    // One ordinary street goes along because the converter refuses an extract without roads.
    ASSERT_TRUE(describeWays({tags({{"highway", "residential"}})}, poiTags, &m, &error)) << error;
    size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        // No point is expected for this case, so next stays where it is and the following case is
        // compared with the following point.
        if (c.genreCode == 0) continue;
        ASSERT_LT(next, m.search.pois.size());
        const MapSearchPoi& p = m.search.pois[next++];
        // A point stores the position of its genre in the genre list, not the code, so the code
        // has to be fetched through the list.
        EXPECT_EQ(m.search.genres[static_cast<size_t>(p.genre)].code, c.genreCode);
        EXPECT_EQ(p.phone, c.phone);
        ASSERT_EQ(p.names.size(), c.names.size());
        for (size_t k = 0; k < p.names.size(); ++k) {
            // Names stand one after another without gaps, so a point without an address has its
            // English name at position 1 and not 2.
            EXPECT_EQ(p.names[k].name, c.names[k]);
            EXPECT_FALSE(p.names[k].reading.empty());
        }
    }
    // Shows that the cases without a name or genre left no extra point behind at the end of the
    // list.
    EXPECT_EQ(next, m.search.pois.size());
}

// A stop of one name on each side of a street is one row in the search
// lists and one symbol on the map, between the two; the same name farther
// off, or of another genre, stays apart.
TEST(OsmMap, PointsOfOneNameAndGenreCloseTogetherAreOne) {
    struct Point {
        double lon, lat;
        std::string tags;
    };
    // The first two stops are about 30 m apart and are to be joined. The other three each differ
    // from them in one respect: distance, genre or name.
    const std::vector<Point> points = {
        {135.73000, 34.97000, tags({{"highway", "bus_stop"}, {"name", "四条烏丸"}})},
        {135.73030, 34.97010, tags({{"highway", "bus_stop"}, {"name", "四条烏丸"}, {"name:en", "Shijo Karasuma"}})},
        {135.73300, 34.97000, tags({{"highway", "bus_stop"}, {"name", "四条烏丸"}})},    // 270 m east
        {135.73010, 34.97005, tags({{"railway", "station"}, {"name", "四条烏丸"}})},      // a station
        {135.73020, 34.97000, tags({{"highway", "bus_stop"}, {"name", "烏丸四条"}})},    // another name
    };
    std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n";
    // Nodes 1 and 2 carry the road that the converter needs; the points are numbered from 10 to
    // stay clear of them.
    xml += "<node id='1' lat='34.9699' lon='135.729'/>\n<node id='2' lat='34.9699' lon='135.735'/>\n";
    for (size_t i = 0; i < points.size(); ++i)
        xml += "<node id='" + std::to_string(10 + i) + "' lat='" + std::to_string(points[i].lat) + "' lon='" +
               std::to_string(points[i].lon) + "'>" + points[i].tags + "</node>\n";
    xml += "<way id='1'><nd ref='1'/><nd ref='2'/>" + tags({{"highway", "secondary"}, {"name", "四条通"}}) + "</way>\n";
    xml += "</osm>\n";
    OsmMap m;
    OsmStats stats;
    std::string error;
    ASSERT_TRUE(describeXml(xml, &m, &error, &stats)) << error;

    EXPECT_EQ(stats.mergedPois, 1u);
    // Five points went in and one pair was joined, so four remain, and the joined stop keeps the
    // place of its first member.
    ASSERT_EQ(m.search.pois.size(), 4u);
    const MapSearchPoi& stop = m.search.pois[0];
    EXPECT_EQ(stop.names[0].name, u"四条烏丸");
    ASSERT_EQ(stop.names.size(), 2u);  // the second stop's English name
    EXPECT_EQ(stop.names[1].name, u"Shijo Karasuma");
    const MapPoint a = osmToMap(135.73000, 34.97000), b = osmToMap(135.73030, 34.97010);
    // The joined stop lies midway between the two. The tolerance of one map unit allows for the
    // rounding of the halved coordinates.
    EXPECT_NEAR(stop.at.x, (a.x + b.x) / 2.0, 1.0);
    EXPECT_NEAR(stop.at.y, (a.y + b.y) / 2.0, 1.0);
    // On the map: one symbol for the two stops.
    int stops = 0;
    for (const MapDescName& n : m.map.detailed.names)
        if (n.level == 0 && n.kind == 3 && n.text == u"四条烏丸") ++stops;
    // Counts the joined stop, the one farther east and the station, which all bear this text;
    // without joining there would be four.
    EXPECT_EQ(stops, 3);
}

TEST(OsmMap, ADenseTileKeepsItsMainRoadsAndDropsPathsBeyondItsRoom) {
    // 12500 separate footways and one primary road in one base tile: more
    // junctions than a tile numbers (two per footway), with room left for
    // the border junctions the writers add.
    std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n";
    int64_t node = 1;
    auto addNode = [&](double lon, double lat) {
        xml += "<node id='" + std::to_string(node) + "' lat='" + std::to_string(lat) + "' lon='" + std::to_string(lon) +
               "'/>\n";
        return node++;
    };
    std::string ways;
    int64_t way = 1;
    for (int i = 0; i < 12500; ++i) {
        // Lays the footways out in 125 columns and 100 rows: number 126 falls in column 1, row 1.
        // Each is 0.0001 degrees long in a column 0.0002 wide, so neighbours do not touch and each
        // footway brings two junctions of its own.
        const double lon = 135.725 + (i % 125) * 0.0002, lat = 34.965 + (i / 125) * 0.0002;
        const int64_t a = addNode(lon, lat), b = addNode(lon + 0.0001, lat);
        ways += "<way id='" + std::to_string(way++) + "'><nd ref='" + std::to_string(a) + "'/><nd ref='" +
                std::to_string(b) + "'/><tag k='highway' v='footway'/></way>\n";
    }
    // The latitude 34.9655 lies between the rows at 34.9654 and 34.9656, so the primary road meets
    // no footway along its length.
    const int64_t a = addNode(135.726, 34.9655), b = addNode(135.749, 34.9655);
    const int64_t primary = way;
    ways += "<way id='" + std::to_string(primary) + "'><nd ref='" + std::to_string(a) + "'/><nd ref='" +
            std::to_string(b) + "'/><tag k='highway' v='primary'/><tag k='name' v='大通'/></way>\n";
    xml += ways + "</osm>\n";
    const std::string dir = makeTempDir("osm");
    std::ofstream(dir + "/dense.osm") << xml;

    OsmConvertOptions o;
    o.input = dir + "/dense.osm";
    o.output = dir + "/navimap.zfs";
    OsmMap m;
    OsmStats stats;
    std::string error;
    ASSERT_TRUE(osmBuildMap(o, &m, &stats, &error)) << error;
    // Of 12501 links about 5500 to 6500 remain, which is some 11000 to 13000 junctions at two per
    // link. The upper bound shows that no more was dropped than the tile needed.
    EXPECT_GT(stats.droppedLinks, 6000u);
    EXPECT_LT(stats.droppedLinks, 7000u);
    // The sources run parallel to the links, so whatever is dropped from one list must be dropped
    // from the other.
    EXPECT_EQ(m.map.links.size(), m.linkSources.size());
    EXPECT_TRUE(std::any_of(m.linkSources.begin(), m.linkSources.end(),
                            [&](const OsmLinkSource& s) { return s.way == primary; }));
    for (const MapDescLink& l : m.map.links) {
        // Dropping links can remove junctions too, so the ends that remain must still be valid
        // positions in the shortened list.
        ASSERT_LT(static_cast<size_t>(l.from), m.map.junctions.size());
        ASSERT_LT(static_cast<size_t>(l.to), m.map.junctions.size());
    }
    // Goes on to a complete archive with the same options, to show that the writers accept what
    // was kept, including the border junctions they add themselves.
    EXPECT_TRUE(osmConvert(o, &stats, &error)) << error;
    removeTree(dir);
}

TEST(OsmMap, AFullCoarseLineTileDropsItsLessImportantRoads) {
    // Ten winding secondary roads of 8000 nodes: more points than a line
    // tile of level 1 holds, even simplified to its 5-unit step; the
    // network at level 0 keeps every link.
    std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n", ways;
    int64_t node = 1;
    for (int w = 0; w < 10; ++w) {
        ways += "<way id='" + std::to_string(w + 1) + "'>";
        for (int i = 0; i < 8000; ++i, ++node) {
            // Every second node lies 0.0002 degrees, about 22 m, farther north, so simplifying
            // cannot flatten the zigzag to a line. The roads are 0.001 degrees apart and do not
            // meet. std::to_string writes six decimals, enough to keep the step of 0.00001 between
            // nodes.
            const double lon = 135.71 + i * 0.00001, lat = 34.97 + w * 0.001 + (i % 2 ? 0.0002 : 0.0);
            xml += "<node id='" + std::to_string(node) + "' lat='" + std::to_string(lat) + "' lon='" +
                   std::to_string(lon) + "'/>\n";
            ways += "<nd ref='" + std::to_string(node) + "'/>";
        }
        ways += "<tag k='highway' v='secondary'/></way>\n";
    }
    xml += ways + "</osm>\n";
    const std::string dir = makeTempDir("osm");
    std::ofstream(dir + "/winding.osm") << xml;
    OsmConvertOptions o;
    o.input = dir + "/winding.osm";
    o.output = dir + "/navimap.zfs";
    o.place = "京都府/京都市";
    OsmStats stats;
    std::string error;
    EXPECT_TRUE(osmConvert(o, &stats, &error)) << error;
    // Some of the ten roads must go, but not all of them: the tile is filled with what fits. The
    // counts after this show that the loss is confined to the simplified lines.
    EXPECT_GT(stats.droppedLines, 0u);
    EXPECT_LT(stats.droppedLines, 10u);
    EXPECT_EQ(stats.droppedLinks, 0u);
    EXPECT_EQ(stats.links, 10u);
    removeTree(dir);
}

TEST(OsmMap, TheAttributionLiesBesideTheArchive) {
    KyotoArchive k;
    ASSERT_TRUE(k.Build());
    std::ifstream in(osmAttributionPath(k.root.hostPath(kArchive)));
    std::string line;
    // Compares the first line alone, so text that follows the notice is free to change.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "(c) OpenStreetMap contributors, ODbL 1.0 (https://www.openstreetmap.org/copyright)");
    EXPECT_GT(k.stats.Objects(), 4000u);
}

TEST(OsmMap, ReadingsFoldToTheSearchForm) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Folding turns kana into half-width katakana, except that a voiced sound becomes one
    // full-width character, even when it came as two: ｶ and ﾞ give ガ. A long mark repeats the kana
    // before it, so ラーメン gives ﾗﾗﾒﾝ. Latin letters become plain capitals, and spaces and kanji are
    // dropped, which leaves 京都 empty.
    const Case cases[] = {
        {u"じゆうじん", u"ジﾕｳジﾝ"}, {u"カラスマ", u"ｶﾗｽﾏ"},     {u"ｶﾞｯｺｳ", u"ガｯｺｳ"},
        {u"Hotel 1", u"HOTEL1"},     {u"ＡＢＣ１２", u"ABC12"},   {u"ラーメン", u"ﾗﾗﾒﾝ"},
        {u"京都", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(osmFoldReading(c.in), c.out) << osmUtf8(c.in);
}

}  // namespace
