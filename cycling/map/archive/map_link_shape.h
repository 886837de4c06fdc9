#pragma once
// Geometry of one link of the loaded road tile, in in-tile coordinates:
// the position of a junction and a link's intermediate shape points. The
// road matcher and the map drawer both build link shapes through these.

#include <cstdint>
#include <vector>

#include "cycling/map/archive/map_roads.h"

// One step of a link's shape, widened from the stored signed bytes.
struct MapTileDelta {
    int16_t dx;
    int16_t dy;
};

// 0 with the in-tile position of a junction of the loaded tile, or -1 when
// no loaded level of the table holds it.
int mapJunctionPoint(const CLinkTable& table, uint16_t junction, MapTilePoint* point);

// The link's intermediate steps, each from the previous point (the first
// from the link's first junction), widened into out: their count (0 for a
// straight link or one the level lacks), or -1 when there are more than
// capacity of them.
int32_t mapLinkDeltas(const CLinkLevelReader& part, uint16_t link, MapTileDelta* out, uint32_t capacity);

// The link's intermediate points as absolute in-tile points, each delta
// added to the previous point from start (the link's first junction) on,
// in the table's point buffer. Null when the loaded tile lacks the link or
// its points do not fit the buffer; count receives the number of points
// (0 for a straight link).
const MapPoint* mapLinkShape(CLinkTable& table, uint16_t link, MapTilePoint start, uint16_t* count);

// The link's whole polyline in map units (first junction, shape points,
// second junction) from the loaded tile of both tables, whose cell is given
// (a level-0 cell). False, with out empty, when the tables lack the link.
bool mapLinkPolyline(const CJunctionTable& junctions, CLinkTable& links, MapCell cell, uint16_t link,
                     std::vector<MapPoint>* out);
