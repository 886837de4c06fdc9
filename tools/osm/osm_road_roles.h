#pragma once
// What a road link tells the road matcher beyond its drawing class: its
// kind byte, whose preference marks say which roads a rider is followed
// along while the receiver has no position; its rank among the links of a
// junction, since the follower goes on along the first preferred link a
// junction lists; and the turns that keep the matcher, the follower and
// generated rides out of one-way streets entered from their far end.
// docs/map_from_osm.md lists the classes and their marks.

#include <cstdint>

#include "tools/map_section_writers.h"

// Preference marks of the kind byte (bits 5 and 6); the kind itself (bits
// 0-3) is 0, an ordinary road, for every road the converter writes.
constexpr uint8_t OSM_KIND_MAIN_ROAD = 0x40;  // trunk to tertiary roads and their slip roads
constexpr uint8_t OSM_KIND_STREET = 0x20;     // streets and cycle tracks

// The kind byte of a link of a highway=<value> way (0 for a value not listed).
uint8_t osmRoadKindByte(const char* highway);
// Its rank at a junction: main roads by importance, each before its slip
// roads, then streets, cycle tracks, and last the roads not followed.
uint8_t osmRoadJunctionRank(const char* highway);

// A link that may be ridden one way only cannot be turned into at the
// junction where that way ends: those turns get code 0.
// Junctions keep their other turns. Call once the links are final.
void osmCloseOneWayEntries(MapDescription* map);
