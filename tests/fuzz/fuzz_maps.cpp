/*
 * Builds one small map in memory and lets a target swap a single section of it for its own bytes.
 * The map and search descriptions are fixed data; the build step turns them into section bytes
 * once, and the result is kept for the life of the process. FuzzMap::Open keeps one writer filled
 * from those bytes across calls: it exchanges a section, builds the archive, puts the section
 * back, and then writes and opens the file. Apart from that one section, each call therefore
 * starts from the same map.
 */
#include "tests/fuzz/fuzz_maps.h"

#include "tests/fuzz/fuzz_support.h"
#include "tools/map_section_writers.h"

namespace {

MapDescription describeMap() {
    MapDescription d;
    d.originLon = 13900000;
    d.originLat = 3500000;
    // Gives back the index of the junction just added, so a is 0, b 1, c 2, e 3, f 4 and g 5;
    // links name their ends by these numbers.
    auto junction = [&d](int32_t x, int32_t y) {
        d.junctions.push_back(MapDescJunction{MapPoint{x, y}, {}, 1, {}});
        return static_cast<int>(d.junctions.size()) - 1;
    };
    auto link = [&d](int from, int to, uint8_t level) -> MapDescLink& {
        MapDescLink l;
        l.from = from;
        l.to = to;
        l.level = level;
        d.links.push_back(l);
        return d.links.back();
    };
    const int a = junction(1000, 1000), b = junction(5200, 1400), c = junction(6100, 5300),
              e = junction(2100, 3000), f = junction(3000, 6500), g = junction(9500, 2500);
    link(a, b, 0).cls = 3;
    // The reference is used up before the next link() call, because adding another link may move
    // the stored ones.
    MapDescLink& bc = link(b, c, 1);
    bc.shape = {{5600, 2500}, {5900, 4100}};
    bc.route = 12;
    link(c, e, 2).directions = MAP_LINK_FORWARD;
    link(e, a, 0).kind = 0x25;
    link(e, f, 3).linkBit = true;
    link(b, g, 4).length = 900;
    link(g, c, 0).startFlags = 0x4000;
    // Link numbers follow the order of the link() calls: 0 is a-b, 1 is b-c and 5 is b-g, which
    // all meet at b, while 3 is e-a and ends at e. A link inserted above shifts them.
    d.junctions[b].turns = {{0, 1, 3}, {1, 0, 0}, {5, 1, 0x0A}};
    d.junctions[e].flaggedLinks = {3};

    d.lines.push_back(MapDescLine{1, 0, 0x31, {{500, 500}, {15000, 1000}, {25000, 6000}}});
    d.lines.push_back(MapDescLine{2, 1, 0x52, {{800, 700}, {800, 9000}}});

    auto features = [](uint16_t version, uint8_t level) {
        MapDescFeatures f;
        f.version = version;
        f.areas.push_back(MapDescArea{level, 2, {{100, 100}, {3000, 200}, {2500, 2600}, {300, 2000}}, {}});
        MapDescShape river{level, 5, false, {{100, 3900}, {2000, 3000}, {5000, 3500}}, {}, {}};
        MapDescShape pond{level, 1, true, {{1200, 1200}, {1600, 1200}, {1600, 1500}}, {false, true, false}, {}};
        f.shapes = {river, pond};
        f.points = {MapDescPoint{level, 4, {2000, 2000}}, MapDescPoint{level, 9, {6000, 500}}};
        f.names = {MapDescName{level, 1, 300, {1500, 1700}, u"駅前"}, MapDescName{level, 3, 7, {4500, 800}, u"Ab"}};
        f.coverage = {MapDescCoverage{level, {0, 0}, {3999, 3999}}};
        return f;
    };
    d.detailed = features(MAP_VERSION_1700, 0);
    d.coarse = features(MAP_VERSION_1600, 1);

    // The number after the name is the index of the enclosing area, -1 for none, so these lines
    // depend on their order: the third area lies in 1, which lies in 0.
    d.adminAreas.push_back(MapDescAdminArea{u"東京都", -1, {{{0, 0}, {8000, 0}, {8000, 7000}, {0, 7000}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"千代田区", 0, {{{0, 0}, {3000, 0}, {3000, 4000}, {0, 4000}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"丸の内", 1, {{{500, 500}, {1500, 500}, {1500, 1500}}}});
    d.adminAreas.push_back(MapDescAdminArea{u"島", -1, {{{9000, 1000}, {11000, 1000}, {11000, 3000}}}});
    d.adminLevels = 0x03;
    return d;
}

// Places fill the tree up to node 48, where address details begin.
MapSearchDescription describeSearch() {
    MapSearchDescription s;
    s.places = {{u"東京都", u"ﾄｳｷｮｳﾄ", -1, {}}, {u"大阪府", u"ｵｵｻｶﾌ", -1, {}}};
    // Fills indices 2 to 46, which makes the next place 47. The letters start again after 26, so
    // the last 19 names repeat earlier ones.
    for (int i = 0; i < 45; ++i) s.places.push_back({u"県" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"", -1, {}});
    const int shinjuku = static_cast<int>(s.places.size());
    s.places.push_back({u"新宿区", u"ｼﾝジｭｸｸ", 0, {5000, 5000}});
    // Has to stay right after the place before it, since a POI below refers to it as shinjuku + 1.
    s.places.push_back({u"港区", u"ﾐﾅﾄｸ", 0, {6000, 4000}});
    const int osakaCity = static_cast<int>(s.places.size());
    s.places.push_back({u"大阪市", u"ｵｵｻｶｼ", 1, {9000, 9000}});

    s.addresses = {
        {shinjuku, -1, 0, u"西新宿", u"ﾆｼｼﾝジｭｸ", 0, {4990, 5010}},
        {-1, 0, 2, u"", u"", 1, {4991, 5011}},
        {-1, 0, 2, u"", u"", 150, {6000, 5012}},
        {osakaCity, -1, 1, u"梅田", u"ｳﾒダ", 0, {9005, 9020}},
    };
    // The third value is the index of the parent genre. POIs also name a genre by index, not by
    // its leading number: 1 is the entry with 52, 3 the one with 70.
    s.genres = {{100, u"食べる", -1, 1}, {52, u"ラーメン", 0, 2}, {69, u"泊まる", -1, 1}, {70, u"ホテル", 2, 1}};

    auto poi = [](int place, int genre, const char16_t* phone, MapPoint at, std::vector<MapSearchPoiName> names) {
        MapSearchPoi p;
        p.place = place;
        p.genre = genre;
        p.phone = phone;
        p.at = at;
        p.names = std::move(names);
        return p;
    };
    s.pois = {
        poi(shinjuku, 1, u"03-1234-5678", {4100, 4200}, {{u"ラーメン一番", u"ﾗｰﾒﾝｲﾁバﾝ", u"", 0}}),
        poi(shinjuku, 1, u"", {4150, 4250}, {{u"麺屋 新宿店", u"ﾒﾝﾔｼﾝジｭｸﾃﾝ", u"麺屋 ", 1}}),
        poi(shinjuku + 1, 3, u"(03) 5555-0000", {8200, 4200},
            {{u"ホテル東京", u"ﾎﾃﾙﾄｳｷｮｳ", u"", 0}, {u"Hotel Tokyo", u"HOTELTOKYO", u"", 2}}),
        poi(osakaCity, 1, u"06-6000-1111", {9100, 9100}, {{u"大阪ラーメン", u"ｵｵｻｶﾗｰﾒﾝ", u"", 0}}),
    };
    s.pois[2].kind = 2;
    s.pois[2].attribute = 7;
    s.pois[2].code = 0xC0DE;
    s.units = {u"ﾒﾝ", u"ﾒﾝﾔ", u"ﾄｳｷｮｳ"};
    return s;
}

FuzzMapBase* build() {
    auto* base = new FuzzMapBase;
    base->map = describeMap();
    base->search = describeSearch();
    // Changes the map description itself, so it has to run before the map sections are written
    // from it.
    mapAddSearchTiles(base->search, &base->map);
    CMapArchiveWriter writer;
    std::string error;
    // The order matters: the first call fills base->roads, which the second one reads, and ||
    // skips the second when the first fails.
    if (!mapWriteMapSections(base->map, &writer, &base->roads, &error) ||
        !mapWriteSearchSections(base->map, base->roads, base->search, &writer, &base->built, &error))
        fuzzFail(__FILE__, __LINE__, ("the base map cannot be written: " + error).c_str());
    for (uint32_t s = 0; s < MAP_SECTION_COUNT; ++s) base->sections[s] = writer.Section(s);
    return base;
}

}  // namespace

const FuzzMapBase& fuzzMapBase() {
    static const FuzzMapBase* base = build();
    return *base;
}

CMapArchiveWriter fuzzMapWriter() {
    const FuzzMapBase& base = fuzzMapBase();
    CMapArchiveWriter w;
    w.SetStorage(CMapArchiveWriter::MAP_STORE_PLAIN);
    w.SetBlockShift(kFuzzMapBlockShift);
    w.SetName("Fuzz map");
    w.SetEdition("FUZZ0001");
    w.SetOrigin(base.map.originLon, base.map.originLat);
    w.SetBounds(13800000, 3400000, 14000000, 3600000);
    w.SetStart(13950000, 3550000);
    for (uint32_t s = 0; s < MAP_SECTION_COUNT; ++s) w.SetSection(s, base.sections[s]);
    return w;
}

int FuzzMap::Open(uint32_t section, const uint8_t* data, size_t size) {
    static CMapArchiveWriter writer = fuzzMapWriter();
    // A copy, because the next line overwrites the section in the writer that later calls share.
    const std::vector<uint8_t> kept = writer.Section(section);
    writer.SetSection(section, std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> bytes;
    std::string error;
    const bool built = writer.Build(&bytes, &error);
    // Put back before the result is looked at, so the shared writer holds the base map again
    // whatever Build returned.
    writer.SetSection(section, kept);
    if (!built) fuzzFail(__FILE__, __LINE__, ("the archive cannot be written: " + error).c_str());
    fuzzWriteFile(kFile, bytes.data(), bytes.size());
    const int r = archive.Open(kPath);
    return r ? r : cache.Init(&archive, kFuzzMapCacheBytes, MAP_SECTION_COUNT);
}
