#pragma once
// Writers of the map archive's tile index, road network and drawing
// sections (0 to 14) from a description in map units: a road graph of
// junctions and links, coarse road lines, map features and administrative
// areas. The writers cut everything into tiles themselves: links that cross
// a base-grid border are split there into one link per tile, joined by a
// pair of border junctions; lines and polygons are clipped to the cells of
// their level. Layouts come from the readers' headers.
//
// Positions must lie east and north of the map origin (x, y >= 0): cells
// are found by truncating division, as the readers locate points.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"
#include "tools/map_archive_writer.h"

// ---- The description --------------------------------------------------------

// The turn nibble from one link of a junction onto another: bits 0-2 the
// turn code (0: not allowed), bit 3 a flag. Links are description indices.
struct MapDescTurn {
    int from;
    int to;
    uint8_t nibble;
};

struct MapDescJunction {
    MapPoint at;
    // Pairs not listed here take defaultTurn.
    std::vector<MapDescTurn> turns;
    uint8_t defaultTurn = 1;
    // Links whose entry at this junction carries the entry flag (bit 15).
    std::vector<int> flaggedLinks;
};

struct MapDescLink {
    int from = 0;  // junction indices
    int to = 0;
    uint8_t level = 0;  // road level 0-4
    uint8_t cls = 0;    // 4-bit class
    uint8_t kind = 0;   // kind byte: bits 0-3 the kind, bits 5 and 6 preference marks
    uint8_t linkByte = 0;
    uint16_t startFlags = 0;  // bits 14-15 of the first-junction word
    uint16_t directions = MAP_LINK_DIRECTIONS;  // MAP_LINK_FORWARD and/or MAP_LINK_BACKWARD
    // Length value in metres (at most 16383); -1: measured along the shape.
    // A link split at tile borders shares it out by the pieces' lengths.
    int length = -1;
    bool linkBit = false;
    int route = -1;  // route number 0-65535, or -1 for none
    // Where the link stands among the links of its junctions: lower first,
    // then in description order. The road follower takes the first
    // preferred way on that a junction lists.
    uint8_t junctionRank = 0;
    // Intermediate points from the first junction on; the writer adds
    // points on straight stretches where a step would not fit a byte.
    std::vector<MapPoint> shape;
};

// A road line of section 11, drawn at coarse levels.
struct MapDescLine {
    uint8_t level = 1;  // tile level 0-5
    uint8_t group = 0;
    uint8_t flags = 0;  // class in bits 4-7
    std::vector<MapPoint> points;
};

// Records of the feature sections (12, 13); each at one tile level.
struct MapDescArea {
    uint8_t level = 0;
    uint8_t cls = 0;  // 0-7
    std::vector<MapPoint> ring;
    // Rings cut out of the area (islands, courtyards).
    std::vector<std::vector<MapPoint>> holes;
};

struct MapDescShape {
    uint8_t level = 0;
    uint8_t cls = 0;
    bool polygon = false;
    std::vector<MapPoint> points;
    // Per polygon edge (point i to i + 1, the last to point 0): not outlined.
    std::vector<bool> hiddenEdges;
    // Polygons only: rings cut out of it; their edges are outlined.
    std::vector<std::vector<MapPoint>> holes;
};

// A ring with holes as the one ring a record holds: each hole is reached
// from the ring's first point and left back to it along the same bridge,
// which the even-odd fill cancels; hidden (when given) receives the
// outer's and holes' edges as false and the bridges as true, after the
// outer's own flags.
std::vector<MapPoint> mapJoinHoles(const std::vector<MapPoint>& ring, const std::vector<std::vector<MapPoint>>& holes,
                                   std::vector<bool>* hidden = nullptr);

// The points of a polyline that keep it within tolerance units of the
// original (Douglas-Peucker); the ends always stay.
std::vector<MapPoint> mapSimplifyLine(const std::vector<MapPoint>& points, double tolerance);

struct MapDescPoint {
    uint8_t level = 0;
    uint8_t kind = 0;
    MapPoint at;
};

struct MapDescName {
    uint8_t level = 0;
    uint8_t kind = 0;           // 0-3
    uint16_t symbolClass = 0;   // 0-4095
    MapPoint at;
    std::u16string text;        // at most 255 units
};

// A rectangle inside which a detailed feature section has data.
struct MapDescCoverage {
    uint8_t level = 0;
    MapPoint min;
    MapPoint max;
};

struct MapDescFeatures {
    uint16_t version = MAP_VERSION_1600;  // 0x1700 keeps points and texts in areas of their own
    int countWidth = 0;   // bytes of the list counts: 0 as needed, else 1 or 2 at least
    int offsetWidth = 0;  // bytes of the list offsets: 0 as needed, else 1 to 4 at least
    std::vector<MapDescArea> areas;
    std::vector<MapDescShape> shapes;
    std::vector<MapDescPoint> points;
    std::vector<MapDescName> names;
    std::vector<MapDescCoverage> coverage;
};

// An administrative area of section 14: a name, a parent (-1 for a top
// level area) and polygon rings. Children should lie inside their parent;
// at most five levels.
struct MapDescAdminArea {
    std::u16string name;
    int parent = -1;
    std::vector<std::vector<MapPoint>> rings;
};

struct MapDescription {
    // Absolute 1e-5 degree; measured link lengths are taken there.
    int32_t originLon = 12000000;
    int32_t originLat = 2800000;
    // Version word of sections 0 to 11 and 14.
    uint16_t version = MAP_VERSION_1600;
    std::vector<MapDescJunction> junctions;
    std::vector<MapDescLink> links;
    // Base cells that get a tile id although no road lies in them.
    std::vector<MapCell> extraTiles;
    std::vector<MapDescLine> lines;
    MapDescFeatures detailed;  // section 12
    MapDescFeatures coarse;    // section 13
    std::vector<MapDescAdminArea> adminAreas;
    uint8_t adminLevels = 1;  // bit l set: section 14 has tiles at level l
};

// ---- What the writers made ----------------------------------------------------

// A link piece or junction as it lies in a tile.
struct MapBuiltItem {
    int32_t tileId = -1;  // -1: not written
    MapCell cell{};
    uint16_t number = 0;  // tile link or junction number
};

struct MapBuiltRoads {
    std::vector<MapCell> tiles;  // cell of each tile id
    // Per description link its pieces, from its first junction on.
    std::vector<std::vector<MapBuiltItem>> links;
    std::vector<MapBuiltItem> junctions;
    // Section offset and size of each tile's block, per section 1-10 (index
    // section - 1) and tile id; size 0 for none.
    std::vector<std::pair<uint32_t, uint32_t>> blocks[2 * MAP_ROAD_LEVELS];
};

// ---- Writers --------------------------------------------------------------------

// Sections 0 to 10 (sections[i] is section i). False with a reason.
bool mapBuildRoadSections(const MapDescription& desc, std::vector<uint8_t> (&sections)[2 * MAP_ROAD_LEVELS + 1],
                          MapBuiltRoads* built, std::string* error);
bool mapBuildLineSection(const MapDescription& desc, std::vector<uint8_t>* section, std::string* error);
bool mapBuildFeatureSection(const MapDescFeatures& features, std::vector<uint8_t>* section, std::string* error);
bool mapBuildAreaSection(const MapDescription& desc, std::vector<uint8_t>* section, std::string* error);
// All of sections 0 to 14 into the archive writer, and its origin.
bool mapWriteMapSections(const MapDescription& desc, CMapArchiveWriter* writer, MapBuiltRoads* built,
                         std::string* error);

// ---- Containers, for the writers of other tiled sections -------------------------

// A tile of a section read by CTileFile (11 to 14).
struct MapTiledSectionTile {
    uint8_t level;
    MapCell cell;
    std::vector<uint8_t> bytes;
};

// Header, row tables and tiles; values go to section offset 256.
bool mapBuildTiledSection(const char* tag, uint16_t contentVersion, const std::vector<uint8_t>& values,
                          std::vector<MapTiledSectionTile> tiles, std::vector<uint8_t>* section,
                          std::string* error);
// A tile level file (sections 1-10 and 18): blocks by tile id, empty for
// none; the section offset and size of each block come back in placed.
bool mapBuildTileLevelFile(const char* tag, uint16_t version, const std::vector<uint8_t>& values,
                           const std::vector<std::vector<uint8_t>>& blocks, std::vector<uint8_t>* section,
                           std::vector<std::pair<uint32_t, uint32_t>>* placed, std::string* error);
