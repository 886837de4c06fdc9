#pragma once
// Writers of the map archive's search sections (15 to 22) from a
// description of places, addresses, genres and points of interest with
// readings and phone numbers: the place tree and its names (16, 17), the
// address details (15), the genre tree (21), the tile record index (18),
// the point-of-interest table (20), the name index (19) with its key index
// and the code alphabet and units (22). Layouts come from the readers'
// headers; what the writer chooses where a layout leaves room is written
// down in docs/map_search_tables.md.
//
// Readings are given in the form searches compare: half-width katakana,
// the full-width voiced katakana, digits and Latin letters. They order
// siblings and name entries (by kana row and syllable) and give each entry
// its initial syllable.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_poi.h"
#include "tools/map_archive_writer.h"
#include "tools/map_section_writers.h"

// ---- The description -----------------------------------------------------------

// A place of the address hierarchy; the writer adds the root above the
// places without parent.
struct MapSearchPlace {
    std::u16string name;     // at most 255 units
    std::u16string reading;  // orders siblings; empty: no syllable
    int parent = -1;         // an earlier place, or -1 below the root
    MapPoint at{};           // the base of its address details
};

// An address-detail record: a named place or a house number below a place
// (from node 48 on) or below another record.
struct MapSearchAddress {
    int place = -1;   // the place of a top record (parent -1)
    int parent = -1;  // an earlier record, or -1
    uint8_t kind = 0; // 0-3
    std::u16string name;     // empty: the number is shown
    std::u16string reading;  // stored after the name; orders siblings
    uint32_t number = 0;     // 0 = none; below 2^28
    MapPoint at{};
};

struct MapSearchGenre {
    uint16_t code = 0;  // 0-16383
    std::u16string name;
    int parent = -1;      // an earlier genre, or -1 for a top genre
    uint16_t items = 1;   // items numbered on from the genre before
};

struct MapSearchPoiName {
    std::u16string name;
    std::u16string reading;
    std::u16string group;  // shared by the names of one group (at most 63 units); empty none
    uint8_t field = 0;     // bits 26-27 of the name entry (0-3)
};

struct MapSearchPoi {
    int place = -1;  // the place it belongs to; -1: the root only
    int genre = 0;   // a genre of the description
    uint8_t kind = 0;       // 0-3
    uint8_t attribute = 0;
    uint32_t code = 0;      // per-record code (0x1500 tables)
    uint16_t extra = 0;     // per-record word that no reader reads
    std::u16string phone;   // digits and "- ()", at most 16; empty: none
    MapPoint at{};          // map units; its base cell must have a tile id other than 0
    std::vector<MapSearchPoiName> names;  // 1 to 15
};

struct MapSearchDescription {
    uint16_t addressVersion = MAP_VERSION_1700;    // section 15
    uint16_t poiVersion = MAP_VERSION_1700;        // section 20
    uint16_t nameIndexVersion = MAP_VERSION_1700;  // section 19 (0x1700 adds the key index)
    uint16_t pointsVersion = MAP_VERSION_1600;     // section 18
    bool placeExtraTable = false;  // section 16 with its optional table
    uint8_t keyDepth = 4;          // trie levels of the key index (1 or more)
    // Units of two to seven reading characters besides the single ones.
    std::vector<std::u16string> units;
    std::vector<MapSearchPlace> places;
    std::vector<MapSearchAddress> addresses;
    std::vector<MapSearchGenre> genres;
    std::vector<MapSearchPoi> pois;
};

// ---- What the writer made ----------------------------------------------------------

struct MapBuiltSearch {
    std::vector<uint32_t> placeNodes;      // node of each place (the root is node 0)
    std::vector<uint32_t> addressOffsets;  // section offset of each address record
    std::vector<uint32_t> poiRecords;      // record of each point of interest
    std::vector<std::vector<uint32_t>> nameEntries;  // name entry of each name of each point
    std::vector<int32_t> poiTiles;         // tile id of each point
    uint32_t baseNode = MAP_NO_PARENT;     // first child of the root's first child
};

// The initial syllable (0-47) of a reading: kana by row and syllable,
// digits, Latin letters and everything else 47; -1 for an empty reading.
int mapSearchSyllable(const std::u16string& reading);

// Adds to the map's extra tiles the base cell of every point of interest,
// and cell (0, 0), which then takes tile id 0: the point table's first tile
// slot only bounds its table, so no point may lie in tile 0.
void mapAddSearchTiles(const MapSearchDescription& search, MapDescription* map);

// Sections 15 to 22 (sections[i] is section 15 + i); section 22 stays empty
// when neither the name index nor the point table is 0x1700. The roads
// give the tile ids (mapWriteMapSections), the map its origin. False with
// a reason.
bool mapBuildSearchSections(const MapDescription& map, const MapBuiltRoads& roads, const MapSearchDescription& search,
                            std::vector<uint8_t> (&sections)[8], MapBuiltSearch* built, std::string* error);
// The same into the archive writer.
bool mapWriteSearchSections(const MapDescription& map, const MapBuiltRoads& roads, const MapSearchDescription& search,
                            CMapArchiveWriter* writer, MapBuiltSearch* built, std::string* error);
