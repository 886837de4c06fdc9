#pragma once
// Converter from a golf course mapped in OpenStreetMap (holes with ref and
// par, greens, pins, bunkers, water) into a course description: one club,
// nine holes a course, each hole with a frame along its line, green and
// hazard points, its tee as the entrance and a hole picture.

#include <string>

#include "tools/course_writer.h"

// Carried by everything built from OpenStreetMap data.
constexpr char kOsmAttribution[] = "(c) OpenStreetMap contributors, ODbL 1.0 (https://www.openstreetmap.org/copyright)";

// Hazard point types of the converted holes (green points use 101-103).
constexpr int OSM_GOLF_HAZARD_BUNKER = 1;
constexpr int OSM_GOLF_HAZARD_WATER = 2;

struct OsmGolfOptions {
    int clubId = 1;
    int prefId = 38;
    std::string name;  // UTF-8; the mapped course's name when empty
};

bool osmGolfConvert(const std::string& pbfPath, const OsmGolfOptions& options, CourseDescSet* out,
                    std::string* error);
