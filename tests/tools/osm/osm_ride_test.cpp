// A ride over the map converted from the Kyoto extract: the converter marks
// the roads a rider is followed along, and through an outage the program's
// positioner carries the rider's mark along the road he is on instead of
// holding it where the fixes stopped.

#include <cmath>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_transform.h"
#include "tests/support/test_support.h"
#include "tools/osm/osm_map_build.h"
#include "tools/osm/osm_road_roles.h"
#include "tools/track_generator.h"
#include "tools/track_replay.h"

namespace {


struct KyotoMap {
    TempDeviceRoot root;
    CMapArchive archive;
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    bool ok = false;
    KyotoMap() {
        OsmConvertOptions o;
        o.input = testDataDir() + "/osm/kyoto-shimogyo.osm.pbf";
        o.output = root.hostPath("sd card/navimap.zfs");
        o.place = "京都府/京都市/下京区";
        OsmStats stats;
        std::string error;
        ok = osmConvert(o, &stats, &error);
        EXPECT_TRUE(ok) << error;
        ok = ok && archive.Open("\\sd card\\navimap.zfs") == 0 && cache.Init(&archive, 1u << 22, MAP_SECTION_COUNT) == 0 &&
             index.Open(&cache) == 0 && junctions.Open(&cache, &index) == 0 && links.Open(&cache, &index) == 0;
        EXPECT_TRUE(ok);
    }
    uint8_t KindByte(const TrackTruth& t) {
        if (junctions.LoadCellLevels(MapCell{t.tileX, t.tileY}, 1) ||
            links.LoadCellLevels(MapCell{t.tileX, t.tileY}, 1))
            return 0;
        const uint16_t n = t.link & MAP_LINK_NUMBER;
        const CLinkLevelReader* r = links.ReaderOfLink(n);
        return r ? r->GetKindByte(n) : 0;
    }
};

TEST(OsmRide, AnOutageIsCarriedAlongTheRoad) {
    KyotoMap map;
    ASSERT_TRUE(map.ok);
    const MapArchiveHeader* h = map.archive.Header();
    MapPoint start;
    mapDegreesToPoint(h->startLon / 100000.0, h->startLat / 100000.0, &start);
    std::vector<TrackLeg> legs;
    std::string error;
    ASSERT_TRUE(trackRouteFromNetwork(&map.junctions, &map.links, start, 3000, 2, &legs, &error)) << error;
    TrackOptions o;
    o.kmh = 18;
    o.model = TrackNoiseModel::kReceiver;
    o.noiseMetres = 3;
    o.seed = 2;
    o.maxSeconds = 500;
    std::vector<TrackFix> fixes = trackGenerate(legs, o);
    ASSERT_GT(fixes.size(), 300u);

    // The ride's links are marked: streets and main roads.
    int preferred = 0, seconds = 0;
    for (const TrackFix& f : fixes) {
        ++seconds;
        preferred += (map.KindByte(f.truth) & (OSM_KIND_MAIN_ROAD | OSM_KIND_STREET)) != 0;
    }
    EXPECT_GT(preferred, seconds / 2);

    // The outage begins a minute into the ride, where the rider has been on
    // a marked link for 8 seconds and goes on along it for 12 more.
    int from = -1;
    for (size_t i = 60; i + 12 < fixes.size() && from < 0; ++i) {
        bool stays = (map.KindByte(fixes[i].truth) & (OSM_KIND_MAIN_ROAD | OSM_KIND_STREET)) != 0;
        for (size_t k = i - 8; k < i + 12 && stays; ++k) stays = fixes[k].truth == fixes[i].truth;
        if (stays) from = static_cast<int>(i);
    }
    ASSERT_GE(from, 0);
    o.outages = {{from, 20}};
    fixes = trackGenerate(legs, o);  // the same ride, without fixes for 20 s

    const int32_t tokyo = theGpsConfig.tokyoDatum;
    theGpsConfig.tokyoDatum = 1;
    CGpsReceiver receiver;
    CPositioner positioner;
    positioner.Prepare(&map.cache, start);
    std::vector<PositionFix> shown;
    trackReplay(trackToNmea(fixes, true, o.seed), &receiver, &positioner,
                [&](const TrackReplayStep& s) { shown.push_back(s.shown); });
    theGpsConfig.tokyoDatum = tokyo;
    ASSERT_EQ(shown.size(), fixes.size());

    // While the rider is still on the link the outage began on, the mark is
    // estimated on that link, moving with him.
    const TrackTruth first = fixes[static_cast<size_t>(from)].truth;
    int onFirst = 0;
    for (size_t i = static_cast<size_t>(from); i < fixes.size() && fixes[i].truth == first && !fixes[i].valid; ++i) {
        SCOPED_TRACE(i);
        const PositionFix& p = shown[i];
        EXPECT_EQ(p.state, 4);
        EXPECT_EQ(p.cells[0].x, first.tileX);
        EXPECT_EQ(p.cells[0].y, first.tileY);
        EXPECT_EQ(p.links[0], first.link);
        EXPECT_LT(trackMetres(fixes[i].truePosition, MapPoint{p.x, p.y}), 15);
        ++onFirst;
    }
    EXPECT_GE(onFirst, 12);
    const MapPoint held{shown[static_cast<size_t>(from) - 1].x, shown[static_cast<size_t>(from) - 1].y};
    EXPECT_GT(trackMetres(held, MapPoint{shown[static_cast<size_t>(from) + 10].x, shown[static_cast<size_t>(from) + 10].y}),
              30);
}

}  // namespace
