#pragma once
// The map converter from OpenStreetMap: reads an extract (PBF or XML, plain
// or compressed) and describes it for the map writers -- the road network
// with classes, one-way streets, names and route numbers, and its road
// surfaces; coarse road lines; water, green, building and railway features
// and the names on the map for every scale; what the detailed section
// covers; the place tree with street names below it; genres and points of
// interest with readings, phone numbers and addresses -- then writes
// "navimap.zfs" and the ODbL attribution beside it. What it takes from which tags is written down in
// docs/map_from_osm.md.
//
// Positions go from WGS 84 to the Tokyo datum the cycling program runs in,
// in map units from the country origin (120 E, 28 N).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/map_search_writers.h"
#include "tools/map_section_writers.h"

// The line every file built from OpenStreetMap data carries.
constexpr const char* OSM_ATTRIBUTION = "(c) OpenStreetMap contributors, ODbL 1.0 (https://www.openstreetmap.org/copyright)";

struct OsmConvertOptions {
    std::string input;   // .osm.pbf, .osm, .osm.bz2, .osm.gz
    std::string output;  // the archive to write
    // The archive's name in its header (at most 20 bytes); empty: the
    // input's file name without its extensions.
    std::string name;
    // "prefecture/municipality[/ward]" for an extract without
    // administrative boundaries; empty: the prefecture whose seat lies
    // nearest and its seat (see docs/map_from_osm.md).
    std::string place;
    std::string dictionary;  // MeCab dictionary folder; empty: IPAdic of Debian
    // Called now and then: the stage ("reading", "describing", "writing"),
    // the OSM objects read so far and the part of the input read (0 to 1).
    std::function<void(const char* stage, uint64_t objects, double part)> progress;
};

// What one road link of the description came from, in link order: the
// road matcher's ride generator walks these.
struct OsmLinkSource {
    int64_t way = 0;
    std::string name;  // UTF-8, empty when the way has none
    bool oneWay = false;
    // True when the link runs against the way's node order (oneway=-1).
    bool reversed = false;
};

struct OsmStats {
    uint64_t nodes = 0, ways = 0, relations = 0;
    uint64_t roads = 0, links = 0, junctions = 0, features = 0, pois = 0, streets = 0, places = 0;
    // Points of interest joined with another of their name and genre nearby.
    uint64_t mergedPois = 0;
    // Left out where the format has no room: links at a junction of 14
    // links or in a base tile beyond its budget (paths first), buildings in
    // a feature tile of too many records, coarse road lines of the less
    // important groups in a full line tile.
    uint64_t droppedLinks = 0, droppedFeatures = 0, droppedLines = 0;
    double seconds = 0;         // reading and describing, writing included in osmConvert
    uint64_t Objects() const { return nodes + ways + relations; }
};

struct OsmMap {
    MapDescription map;
    MapSearchDescription search;
    std::vector<OsmLinkSource> linkSources;  // parallel to map.links
    std::string name;
    std::string edition;
    // Absolute map units (1e-5 degree, Tokyo datum) of the data's extent.
    int32_t minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    // What the detailed section covers (the extract's bounding box), in map
    // units from the country origin.
    MapPoint coverageMin{}, coverageMax{};
};

// Reads the extract and describes it; false with a reason (a file that
// cannot be read whole, no roads or nothing to place).
bool osmBuildMap(const OsmConvertOptions& options, OsmMap* out, OsmStats* stats, std::string* error);

// osmBuildMap, then the archive: written whole under a temporary name and
// renamed, so a failure leaves no archive (and an older one untouched);
// then the attribution file beside it (osmAttributionPath).
bool osmConvert(const OsmConvertOptions& options, OsmStats* stats, std::string* error);

// "<archive>.attribution.txt".
std::string osmAttributionPath(const std::string& archive);

// WGS 84 degrees to map units of the country origin, and back.
MapPoint osmToMap(double lon, double lat);
void osmFromMap(MapPoint p, double* lon, double* lat);
