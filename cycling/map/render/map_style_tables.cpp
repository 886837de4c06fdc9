/*
 * Holds the constant data behind the map's look and works out road widths from it. The class picks
 * a column, and the scheme row from mapSchemeRow or the ladder index picks the row. A line class
 * takes one step more: MAP_LINE_OF_CLASS turns it into a line style, which then indexes width,
 * kind and colour. The header must stay included, because its extern declarations give these const
 * tables external linkage.
 */
#include "cycling/map/render/map_style_tables.h"

// Scales fall from coarse to fine, and a step's position is its ladder index. Both road tables
// have one row per step in this order, and CMapView::CenterOnDefault asks for index 7 to get
// 1:100000, so a step inserted or moved here must be matched there.
const MapLadderStep MAP_LADDER[MAP_LADDER_LENGTH] = {
    {20000000, 4}, {10000000, 4}, {5000000, 4}, {2000000, 3}, {1000000, 3}, {500000, 2}, {250000, 2},
    {100000, 1},   {50000, 1},    {20000, 0},   {10000, 0},   {5000, 0},    {2500, 0},   {1000, 0},
};

// 1-2 boundaries, 3-14 rivers, 15-20 railways, 21-41 other lines.
const uint8_t MAP_LINE_OF_CLASS[MAP_LINE_CLASSES] = {
    0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
};

// ---- Background, land areas and shapes ---------------------------------------------

const Rgb565 MAP_BACKGROUND_COLOUR[MAP_SCHEME_ROWS] = {0xF7DF, 0x4209};

const Rgb565 MAP_AREA_COLOUR[MAP_SCHEME_ROWS][MAP_AREA_CLASSES] = {
    {0xE7DF, 0xFF5D, 0xFF5C, 0xFFFB, 0xF75E},
    {0x10E6, 0x30A3, 0x40E1, 0x39C0, 0x30C7},
};

const uint32_t MAP_SHAPE_MODE[MAP_SHAPE_CLASSES] = {};

// Land use (1-14) changes with the scheme and keeps its day colour as the
// outline; water is 12-14. Road surfaces, platforms and buildings (15 and
// up) look the same day and night, in the road colours.
const MapShapeGroup MAP_SHAPE_GROUPS[] = {
    {0, 0, {0xE73C, 0x4209}, 0xE73C},     // unclassified land
    {1, 1, {0xE7F3, 0x3200}, 0xE7F3},     // parks
    {2, 4, {0xD7B3, 0x2A40}, 0xD7B3},     // woods and fields
    {5, 8, {0xEF3C, 0x31A6}, 0xEF3C},     // built-up land
    {9, 11, {0xF79A, 0x4A45}, 0xF79A},    // sand and bare land
    {12, 14, {0xCF9F, 0x02F1}, 0xCF9F},   // water
    {15, 24, {0x359F, 0x359F}, 0xD69A},   // expressway surfaces
    {25, 34, {0xFCC9, 0xFCC9}, 0xD69A},   // national road surfaces
    {35, 44, {0x06C8, 0x06C8}, 0xD69A},   // main road surfaces
    {45, 54, {0xFFE0, 0xFFE0}, 0xD69A},   // local road surfaces
    {55, 64, {0xFFFF, 0xFFFF}, 0xD69A},   // streets and squares
    {65, 84, {0xC638, 0xC638}, 0x0000},   // platforms and rail yards
    {85, 104, {0xD6BA, 0xD6BA}, 0xE73C},  // buildings
    {105, 114, {0xCE7F, 0xCE7F}, 0xE73C}, // pools and fountains
    {115, 124, {0xE73C, 0xE73C}, 0xD69A}, // grounds and car parks
};
// The header declares the group array without a size, so other files cannot take its sizeof and
// need this count. The groups cover classes 0 to 124 with no gap or overlap.
const int32_t MAP_SHAPE_GROUP_COUNT = sizeof MAP_SHAPE_GROUPS / sizeof MAP_SHAPE_GROUPS[0];

// ---- Lines --------------------------------------------------------------------------

// Line 0 has no width and so draws nothing.
const int32_t MAP_LINE_WIDTH[MAP_LINE_STYLES] = {0, 1, 2, 1, 1};
const uint32_t MAP_LINE_KIND[MAP_LINE_STYLES] = {UI_LINE_SOLID, UI_LINE_SOLID, UI_LINE_DOUBLE, UI_LINE_TICKED,
                                                 UI_LINE_SOLID};
const Rgb565 MAP_LINE_COLOUR[MAP_SCHEME_ROWS][MAP_LINE_STYLES] = {
    {0x8410, 0x857B, 0x39C7, 0x39C7, 0x39C7},
    {0x8410, 0x02F1, 0x39C7, 0x39C7, 0x39C7},
};

// ---- Roads --------------------------------------------------------------------------

const Rgb565 MAP_ROAD_INNER_COLOUR[MAP_SCHEME_ROWS][MAP_ROAD_CLASSES] = {
    {0xE73C, 0x359F, 0x359F, 0xFCC9, 0x06C8, 0x06C8, 0xFFE0, 0xFFE0, 0xFFFF, 0xE73C, 0xC638},
    {0xE73C, 0x6E79, 0x6E79, 0xFCC7, 0x07E7, 0x07E7, 0xFFE0, 0xFFE0, 0xFFFF, 0xE73C, 0xE73C},
};
// No scheme row here, so one colour serves day and night. It also colours roads without a casing,
// which mapRoadWidths leaves with an outer line alone.
const Rgb565 MAP_ROAD_OUTER_COLOUR[MAP_ROAD_CLASSES] = {0xD69A, 0x0399, 0x0399, 0xC363, 0x0625, 0x0625,
                                                      0xFD60, 0xFD60, 0xD69A, 0xD69A, 0xAD75};

// Classes:                                    0  1  2  3  4  5  6  7  8  9  10
const uint8_t MAP_ROAD_WIDTH[MAP_LADDER_LENGTH][MAP_ROAD_CLASSES] = {
    /* 0  1:20000000 */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 1  1:10000000 */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 2  1:5000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 3  1:2000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 4  1:1000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 5  1:500000   */ {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    /* 6  1:250000   */ {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1},
    /* 7  1:100000   */ {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1},
    /* 8  1:50000    */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 9  1:20000    */ {0, 2, 2, 2, 2, 2, 2, 2, 1, 0, 2},
    /* 10 1:10000    */ {1, 3, 3, 3, 3, 3, 3, 3, 1, 1, 3},
    /* 11 1:5000     */ {1, 3, 3, 3, 3, 3, 3, 3, 1, 1, 3},
    /* 12 1:2500     */ {1, 3, 3, 3, 3, 3, 3, 3, 1, 1, 3},
    /* 13 1:1000     */ {1, 3, 3, 3, 3, 3, 3, 3, 1, 1, 3},
};
// Pixels on each side of the road, set only where the width is not 0. A width without a casing
// occurs for class 8 from index 9 and for classes 0 and 9 from index 10.
const uint8_t MAP_ROAD_CASING[MAP_LADDER_LENGTH][MAP_ROAD_CLASSES] = {
    /* 0  1:20000000 */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 1  1:10000000 */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 2  1:5000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 3  1:2000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 4  1:1000000  */ {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 5  1:500000   */ {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    /* 6  1:250000   */ {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1},
    /* 7  1:100000   */ {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1},
    /* 8  1:50000    */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 9  1:20000    */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 10 1:10000    */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 11 1:5000     */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 12 1:2500     */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    /* 13 1:1000     */ {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
};

const Rgb565 MAP_SPECIAL_ROAD_COLOUR[MAP_SCHEME_ROWS][2] = {{0x03B7, 0xAD55}, {0x359F, 0x0399}};

// Neither argument is checked, so both must lie inside the tables. At index 9, class 1 has W 2 and
// E 1 and gives {2, 4}, while class 8 has W 1 and E 0 and gives {0, 1}.
MapRoadWidths mapRoadWidths(int32_t ladderIndex, int32_t roadClass) {
    const int32_t w = MAP_ROAD_WIDTH[ladderIndex][roadClass], e = MAP_ROAD_CASING[ladderIndex][roadClass];
    if (ladderIndex > 0 && w != 0 && e == 0) return {0, w};
    return {w, w + 2 * e};
}

// ---- Pictures -----------------------------------------------------------------------

const int32_t MAP_ICON_IMAGE[MAP_ICON_KINDS] = {0, 12};
// The extra entry lets a label index be used as it is, without subtracting 1. Indexes 4 to 10
// share picture 5.
const int32_t MAP_SHIELD_IMAGE[MAP_SHIELD_STYLES + 1] = {0, 1, 1, 3, 5, 5, 5, 5, 5, 5, 5};
