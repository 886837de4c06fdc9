#pragma once
// A small generated town for the map writers: roads of every class and
// level (one-way streets, special kinds, route numbers), land areas with
// holes, parks, a lake with an island, buildings, a river across a tile
// border, railways, names, symbols and icons; coarse road lines and
// features for the coarser scales. The drawer's tests and benchmark and the
// demo data are all written from it.

#include "tools/map_section_writers.h"

// The town lies round the corner of four level-0 cells at this point, so
// every view of it crosses tile borders.
constexpr MapPoint MAP_TOWN_CENTRE = {40000, 40000};

// The description; origin 135.6 E, 34.9 N.
MapDescription mapDescribeTown();
