#pragma once
// The scan-line crossings of a polygon fill: per buffer row a list of the x
// positions where the outline crosses it, kept sorted as they arrive, so that
// pairs of crossings are the spans to fill. A surface keeps one table from
// fill to fill; it only grows, so steady drawing allocates nothing.

#include <cstdint>
#include <vector>

#include "common/ui/draw/surface.h"

struct PolygonEdgeNode {
    int32_t x;
    uint32_t next;  // index of the next node in its row, 0 = end
};

struct PolygonEdgeTable {
    int32_t nodeCapacity = 0;
    int32_t nextFreeNode = 1;  // node 0 stands for "none"
    std::vector<PolygonEdgeNode> nodes;
    int32_t rowCapacity = 0;
    std::vector<uint32_t> rowHeads;  // head of the list of row firstRow + i
    int32_t rowCount = 0;
    int32_t lastRow = -1;
    int32_t firstRow = 0;

    // Prepares the rows the points' bounding box covers in a view of the
    // given size; 0 when the box is outside the view or flat.
    int32_t Reset(int32_t count, const UiPoint* points, int32_t viewWidth, int32_t viewHeight);
    // Adds a crossing at x on row y; rows outside the table are ignored.
    void AddCrossing(int32_t y, int32_t x);
    // Adds the crossings of one closed ring.
    void AddPolygon(int32_t count, const UiPoint* points, int32_t viewHeight);
};

// The bounding box test shared by the table and the ring filter.
bool uiPolygonBoxVisible(int32_t count, const UiPoint* points, int32_t viewWidth, int32_t viewHeight,
                         int32_t* top, int32_t* bottom);
