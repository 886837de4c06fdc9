#pragma once
// Converter from a golf course mapped in OpenStreetMap into a course
// description: one club, nine holes a course, each hole with a frame laid
// along it (tee at the bottom, green at the top), green and hazard points,
// its tee as the entrance and a picture of what the map holds around it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/course_writer.h"

// Carried by everything built from OpenStreetMap data.
constexpr char kOsmAttribution[] = "(c) OpenStreetMap contributors, ODbL 1.0 (https://www.openstreetmap.org/copyright)";

// Hazard point types of the converted holes (green points use 101-103).
constexpr int OSM_GOLF_HAZARD_BUNKER = 1;
constexpr int OSM_GOLF_HAZARD_WATER = 2;

// The share of width to height of the hole pictures: the area the hole
// views fit a whole hole into (the golf screen less its bottom bar).
constexpr double OSM_GOLF_PICTURE_ASPECT = 240.0 / 308.0;

// Colours of the hole pictures, from the ground up.
struct OsmGolfColour {
    uint8_t r, g, b;
};
constexpr OsmGolfColour OSM_GOLF_OUTSIDE = {92, 100, 84};  // beyond the course boundary
constexpr OsmGolfColour OSM_GOLF_ROUGH = {38, 104, 46};
constexpr OsmGolfColour OSM_GOLF_WOOD = {18, 70, 32};
constexpr OsmGolfColour OSM_GOLF_SCRUB = {56, 92, 44};
constexpr OsmGolfColour OSM_GOLF_FAIRWAY = {92, 172, 72};
// The fairway band made up for a neighbouring hole: quieter than the hole's own.
constexpr OsmGolfColour OSM_GOLF_OTHER_FAIRWAY = {62, 134, 56};
constexpr OsmGolfColour OSM_GOLF_TREE = {24, 82, 36};
constexpr OsmGolfColour OSM_GOLF_PATH = {176, 176, 166};
constexpr OsmGolfColour OSM_GOLF_TEE = {132, 200, 100};
constexpr OsmGolfColour OSM_GOLF_WATER = {48, 116, 216};
constexpr OsmGolfColour OSM_GOLF_BUNKER = {238, 222, 172};
constexpr OsmGolfColour OSM_GOLF_GREEN = {150, 226, 124};

struct OsmGolfPoint {
    double lat = 0, lon = 0;
};

// One mapped thing: a node (one point), a way, or a ring of a multipolygon.
struct OsmGolfFeature {
    std::map<std::string, std::string> tags;
    std::vector<OsmGolfPoint> points;
    bool closed = false;  // an area rather than a line
    std::string Tag(const char* key) const {
        auto it = tags.find(key);
        return it == tags.end() ? std::string() : it->second;
    }
};

struct OsmGolfOptions {
    int clubId = 1;
    int prefId = 38;
    std::string name;  // UTF-8; the mapped course's name when empty
    std::string date;  // "yymmdd", the data date the club shows; today when empty
};

// Reads what a course needs from an extract (PBF or XML): holes, greens,
// pins, tees, fairways, bunkers, water, woods and trees, paths and the
// course boundary, with multipolygon rings joined.
bool osmGolfRead(const std::string& path, std::vector<OsmGolfFeature>* out, std::string* error);
// The club from features, as read or made up by a test.
bool osmGolfBuild(const std::vector<OsmGolfFeature>& features, const OsmGolfOptions& options, CourseDescSet* out,
                  std::string* error);
bool osmGolfConvert(const std::string& path, const OsmGolfOptions& options, CourseDescSet* out, std::string* error);
