#pragma once
// The whole look of the map in one place: the scale ladder, and for each
// colour scheme (row 0 day, row 1 night) the colours, widths and line kinds
// of every class at every scale. The styles only copy from here.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "cycling/map/render/map_style.h"

constexpr int32_t MAP_SCHEME_ROWS = 2;
constexpr int32_t MAP_AREA_CLASSES = 5;
constexpr int32_t MAP_SHAPE_CLASSES = 125;
constexpr int32_t MAP_LINE_STYLES = 5;
constexpr int32_t MAP_ROAD_CLASSES = 11;
constexpr int32_t MAP_LABEL_STYLES = 7;
constexpr int32_t MAP_ICON_KINDS = 2;
// Label indexes 1 to this are route-number shields.
constexpr uint32_t MAP_SHIELD_STYLES = 10;
// Line classes from this on draw with line 0.
constexpr uint32_t MAP_LINE_CLASSES = 42;

struct MapLadderStep {
    uint32_t scale;        // 1:scale
    uint8_t detailLevel;   // tile level of the map data
};
extern const MapLadderStep MAP_LADDER[MAP_LADDER_LENGTH];

// Line style of each line class below MAP_LINE_CLASSES.
extern const uint8_t MAP_LINE_OF_CLASS[MAP_LINE_CLASSES];

extern const Rgb565 MAP_BACKGROUND_COLOUR[MAP_SCHEME_ROWS];
extern const Rgb565 MAP_AREA_COLOUR[MAP_SCHEME_ROWS][MAP_AREA_CLASSES];
// Fill modes of areas and shapes; MAP_FILL_TILED keeps the default colour.
extern const uint32_t MAP_SHAPE_MODE[MAP_SHAPE_CLASSES];

// Shape classes first .. last share a fill (by scheme) and an outline.
struct MapShapeGroup {
    uint8_t first;
    uint8_t last;
    Rgb565 fill[MAP_SCHEME_ROWS];
    Rgb565 outline;
};
extern const MapShapeGroup MAP_SHAPE_GROUPS[];
extern const int32_t MAP_SHAPE_GROUP_COUNT;

extern const int32_t MAP_LINE_WIDTH[MAP_LINE_STYLES];
extern const uint32_t MAP_LINE_KIND[MAP_LINE_STYLES];
extern const Rgb565 MAP_LINE_COLOUR[MAP_SCHEME_ROWS][MAP_LINE_STYLES];

extern const Rgb565 MAP_ROAD_INNER_COLOUR[MAP_SCHEME_ROWS][MAP_ROAD_CLASSES];
extern const Rgb565 MAP_ROAD_OUTER_COLOUR[MAP_ROAD_CLASSES];
// Road width W and casing E in pixels by ladder index and road class.
extern const uint8_t MAP_ROAD_WIDTH[MAP_LADDER_LENGTH][MAP_ROAD_CLASSES];
extern const uint8_t MAP_ROAD_CASING[MAP_LADDER_LENGTH][MAP_ROAD_CLASSES];
// The two special road records: [row][0] the road, [row][1] its casing.
extern const Rgb565 MAP_SPECIAL_ROAD_COLOUR[MAP_SCHEME_ROWS][2];

// "MAPICON" pictures: the icon of each kind, and the one-character
// route-number frame of each label index 1 to 10 (0 unused).
extern const int32_t MAP_ICON_IMAGE[MAP_ICON_KINDS];
extern const int32_t MAP_SHIELD_IMAGE[MAP_SHIELD_STYLES + 1];

// The row of the colour tables a scheme reads: day for 0, night for any
// other value, so that no scheme reads past the two rows.
inline int32_t mapSchemeRow(int32_t scheme) { return scheme == MAP_SCHEME_DAY ? 0 : 1; }

// Inner and outer width of a road at a ladder index: a road with a width
// but no casing is drawn as one line in its outer colour, except on the
// coarsest step, where it keeps its inner line.
struct MapRoadWidths {
    int32_t inner;
    int32_t outer;
};
MapRoadWidths mapRoadWidths(int32_t ladderIndex, int32_t roadClass);
