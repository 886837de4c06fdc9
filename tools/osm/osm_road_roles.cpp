#include "tools/osm/osm_road_roles.h"

#include <cstring>
#include <vector>

#include "cycling/map/archive/map_roads.h"

namespace {

struct RoadRole {
    const char* highway;
    uint8_t kindByte;
    uint8_t rank;
};

// Through an outage the position is carried along roads a bicycle rides on:
// not motorways (closed to bicycles), nor service roads, tracks, pedestrian
// streets, footways, paths, steps or bridleways, where a rider seldom rides
// on for long and which would lead the estimate into car parks and yards.
// Kinds 2, 4 and 8 stay unused: the drawer shows them in its special road
// colour without casing, which no OSM road class asks for.
constexpr RoadRole kRoles[] = {
    {"trunk", OSM_KIND_MAIN_ROAD, 0},       {"trunk_link", OSM_KIND_MAIN_ROAD, 1},
    {"primary", OSM_KIND_MAIN_ROAD, 2},     {"primary_link", OSM_KIND_MAIN_ROAD, 3},
    {"secondary", OSM_KIND_MAIN_ROAD, 4},   {"secondary_link", OSM_KIND_MAIN_ROAD, 5},
    {"tertiary", OSM_KIND_MAIN_ROAD, 6},    {"tertiary_link", OSM_KIND_MAIN_ROAD, 7},
    {"residential", OSM_KIND_STREET, 8},    {"unclassified", OSM_KIND_STREET, 8},
    {"road", OSM_KIND_STREET, 8},           {"living_street", OSM_KIND_STREET, 9},
    {"cycleway", OSM_KIND_STREET, 10},      {"motorway", 0, 11},
    {"motorway_link", 0, 11},               {"service", 0, 12},
    {"track", 0, 12},                       {"pedestrian", 0, 13},
    {"footway", 0, 14},                     {"path", 0, 14},
    {"steps", 0, 14},                       {"bridleway", 0, 14},
};
constexpr uint8_t kUnlistedRank = 15;

const RoadRole* roleOf(const char* highway) {
    if (!highway) return nullptr;
    for (const RoadRole& r : kRoles)
        if (!std::strcmp(r.highway, highway)) return &r;
    return nullptr;
}

}  // namespace

uint8_t osmRoadKindByte(const char* highway) {
    const RoadRole* r = roleOf(highway);
    return r ? r->kindByte : 0;
}

uint8_t osmRoadJunctionRank(const char* highway) {
    const RoadRole* r = roleOf(highway);
    return r ? r->rank : kUnlistedRank;
}

void osmCloseOneWayEntries(MapDescription* map) {
    std::vector<std::vector<int>> linksAt(map->junctions.size());
    for (size_t i = 0; i < map->links.size(); ++i) {
        const MapDescLink& l = map->links[i];
        linksAt[static_cast<size_t>(l.from)].push_back(static_cast<int>(i));
        if (l.to != l.from) linksAt[static_cast<size_t>(l.to)].push_back(static_cast<int>(i));
    }
    for (size_t i = 0; i < map->links.size(); ++i) {
        const MapDescLink& l = map->links[i];
        // A loop's two ends meet at one junction, where it is also entered at its start.
        if (l.from == l.to) continue;
        int end;
        if (l.directions == MAP_LINK_FORWARD) end = l.to;
        else if (l.directions == MAP_LINK_BACKWARD) end = l.from;
        else continue;
        MapDescJunction& j = map->junctions[static_cast<size_t>(end)];
        for (int other : linksAt[static_cast<size_t>(end)])
            if (other != static_cast<int>(i)) j.turns.push_back(MapDescTurn{other, static_cast<int>(i), 0});
    }
}
