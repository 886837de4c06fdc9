#pragma once
// Geometry of one link of the loaded road tile, in in-tile coordinates:
// the position of a junction and a link's intermediate shape points.

#include <cstdint>
#include <vector>

#include "cycling/map/archive/map_roads.h"

// 0 with the in-tile position of a junction of the loaded tile, or -1 when
// no loaded level of the table holds it.
int mapJunctionPoint(const CLinkTable& table, uint16_t junction, MapTilePoint* point);

// The link's intermediate points as absolute in-tile points, each delta
// added to the previous point from start (the link's first junction) on,
// in the table's point buffer. Null when the loaded tile lacks the link;
// count receives the number of points (0 for a straight link).
const MapPoint* mapLinkShape(CLinkTable& table, uint16_t link, MapTilePoint start, uint16_t* count);

// The link's whole polyline in map units (first junction, shape points,
// second junction) from the loaded tile of both tables, whose cell is given
// (a level-0 cell). False, with out empty, when the tables lack the link.
bool mapLinkPolyline(const CJunctionTable& junctions, CLinkTable& links, MapCell cell, uint16_t link,
                     std::vector<MapPoint>* out);
