// Scan-line polygon fill: one ring with its outline, or several rings filled
// together by the even-odd rule.

#include <algorithm>
#include <cstdlib>

#include "common/ui/draw/polygon_edges.h"
#include "common/ui/draw/surface.h"

// A polygon with no width or no height counts as invisible, even inside the view. top and bottom
// are written only on true, and hold the box's rows cut to the view: y from -5 to 300 in a view
// 240 high gives 0 and 239.
bool uiPolygonBoxVisible(int32_t count, const UiPoint* points, int32_t viewWidth, int32_t viewHeight,
                         int32_t* top, int32_t* bottom) {
    if (count < 1 || !points || viewWidth < 1 || viewHeight < 1) return false;
    int32_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    if (maxX < 0 || minX >= viewWidth || maxY < 0 || minY >= viewHeight) return false;
    if (maxX == minX || maxY == minY) return false;
    if (top) *top = std::max(minY, 0);
    if (bottom) *bottom = std::min(maxY, viewHeight - 1);
    return true;
}

// Readies the table for one fill. On 0 the rows and lists of the previous fill stay in place, so
// the caller must not go on to fill. Index 0 marks the end of a row's list, which is why node 0 is
// never handed out and nextFreeNode starts at 1.
int32_t PolygonEdgeTable::Reset(int32_t count, const UiPoint* points, int32_t viewWidth, int32_t viewHeight) {
    int32_t top = 0, bottom = 0;
    if (!uiPolygonBoxVisible(count, points, viewWidth, viewHeight, &top, &bottom)) return 0;
    firstRow = top;
    lastRow = bottom;
    rowCount = bottom - top + 1;
    // The box is already cut to the view, so this gives one whole view height: 50 rows in a view
    // 240 high make (50 + 239) / 240 * 240 = 240.
    const int32_t rounded = (rowCount + viewHeight - 1) / viewHeight * viewHeight;
    if (rowCapacity < rowCount) {
        rowCapacity = rounded;
        rowHeads.resize(static_cast<size_t>(rowCapacity));
    }
    if (nodeCapacity < 2 * rowCount) {
        nodeCapacity = 2 * rounded;
        nodes.resize(static_cast<size_t>(nodeCapacity));
    }
    // Nodes are written when they are handed out; only the heads need clearing.
    std::fill_n(rowHeads.begin(), rowCount, 0u);
    nextFreeNode = 1;
    return 1;
}

void PolygonEdgeTable::AddCrossing(int32_t y, int32_t x) {
    if (y < firstRow || y > lastRow) return;
    if (nextFreeNode >= nodeCapacity) {
        // Lists link by index and so survive the vector's move; link is a pointer into it, and
        // must be taken after this growth.
        nodeCapacity += 960;
        nodes.resize(static_cast<size_t>(nodeCapacity));
    }
    const uint32_t added = static_cast<uint32_t>(nextFreeNode++);
    nodes[added].x = x;
    // Before the first greater x, so equal crossings keep their order of arrival.
    uint32_t* link = &rowHeads[static_cast<size_t>(y - firstRow)];
    while (*link && nodes[*link].x <= x) link = &nodes[*link].next;
    nodes[added].next = *link;
    *link = added;
}

void PolygonEdgeTable::AddPolygon(int32_t count, const UiPoint* points, int32_t viewHeight) {
    if (count < 2 || !points) return;
    int32_t start = 0;
    for (int32_t i = 1; i < count; ++i)
        if (points[i].y < points[start].y) start = i;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t i = (start + j) % count, n = (i + 1) % count;
        const UiPoint& here = points[i];
        const UiPoint& next = points[n];
        // The top end is the one with the smaller y; on equal y, the later vertex.
        const bool hereOnTop = here.y < next.y;
        int64_t xt = hereOnTop ? here.x : next.x, yt = hereOnTop ? here.y : next.y;
        int64_t xb = hereOnTop ? next.x : here.x, yb = hereOnTop ? next.y : here.y;
        // Both ends lie beyond the same side of the view, so neither the edge nor its vertex can
        // touch a visible row.
        if (yb < 0 || yt >= viewHeight) continue;

        // Cut the edge just outside the view. In 64 bits: far-off points
        // (map coordinates) would overflow the products in 32.
        int64_t dx = xb - xt, dy = yb - yt;
        // An edge from (0, -11) to (22, 11) starts at (10, -1) after this cut. The loops below
        // leave out both ends, so the cut row must lie outside the view for row 0 to keep its
        // crossing.
        if (yt < 0) {
            xt -= (yt + 1) * dx / dy;
            yt = -1;
        }
        if (yb > viewHeight) {
            xb = xt + (viewHeight - yt) * dx / dy;
            yb = viewHeight;
        }
        dx = xb - xt;
        dy = yb - yt;
        // One crossing on every row strictly between the ends. The cut ends
        // lie between the original ones, so every x fits in 32 bits.
        if (std::llabs(dx) > dy) {
            // x moves more than one pixel per row, so it is worked out afresh each time: (0, 0) to
            // (10, 4) gives 2, 5, 7. A horizontal edge has dy 0 and never reaches the division.
            for (int64_t k = 1; k < dy; ++k)
                AddCrossing(static_cast<int32_t>(yt + k), static_cast<int32_t>(xt + k * dx / dy));
        } else {
            const int64_t step = dx > 0 ? 1 : -1, adx = std::llabs(dx);
            // x moves at most one pixel per row, when the error is positive: (0, 0) to (2, 5)
            // starts at error -1 and gives 0, 1, 1, 2 on rows 1 to 4.
            int64_t x = xt, error = 2 * adx - dy;
            for (int64_t y = yt + 1; y < yb; ++y) {
                if (error > 0) {
                    x += step;
                    error += 2 * (adx - dy);
                } else {
                    error += 2 * adx;
                }
                AddCrossing(static_cast<int32_t>(y), static_cast<int32_t>(x));
            }
        }

        // The vertex itself: twice at a peak or a valley, so the pairs stay
        // in step; once where the outline passes through, and once more
        // where a horizontal edge leaves it.
        int32_t before = here.y, after = here.y;
        // Neighbours on the same row show no direction, so the search goes past them. A ledge from
        // (0, 5) to (5, 5) on a descending outline adds 0, 0 and 5: an odd number, like a plain
        // pass.
        for (int32_t k = 1; k < count && before == here.y; ++k) before = points[(i - k + count) % count].y;
        for (int32_t k = 1; k < count && after == here.y; ++k) after = points[(i + k) % count].y;
        const bool turn = (before > here.y && after > here.y) || (before < here.y && after < here.y);
        AddCrossing(here.y, here.x);
        if (turn || next.y == here.y) AddCrossing(here.y, here.x);
    }
}

int32_t CSurface::PrepareEdgeTable(int32_t count, const UiPoint* points) {
    if (!m_edges) m_edges = std::make_unique<PolygonEdgeTable>();
    return m_edges->Reset(count, points, m_width, m_height);
}

int32_t CSurface::PolygonVisible(int32_t count, const UiPoint* points) const {
    return uiPolygonBoxVisible(count, points, m_width, m_height, nullptr, nullptr) ? 1 : 0;
}

// Takes each row's crossings in pairs: 3, 8, 12, 20 fills 3 to 8 and 12 to 20. A last crossing
// without a partner is dropped.
void CSurface::FillEdgeSpans(Rgb565 colour) {
    const PolygonEdgeTable& table = *m_edges;
    for (int32_t i = 0; i < table.rowCount; ++i) {
        const int32_t y = table.firstRow + i;
        uint32_t node = table.rowHeads[static_cast<size_t>(i)];
        while (node) {
            const uint32_t second = table.nodes[node].next;
            if (!second) break;
            const int32_t x1 = table.nodes[node].x, x2 = table.nodes[second].x;
            // The list ascends, so the later pairs are off the right edge too.
            if (x1 >= m_width) break;
            if (x2 >= 0) HLineRaw(std::max(x1, 0), std::min(x2, m_width - 1), y, colour);
            node = table.nodes[second].next;
        }
    }
}

// The outline is drawn even if the box test then refuses the fill, so a polygon flattened to a
// line still shows. It also covers flat tops, where a rectangle's corners pair up as 0, 0 and 10,
// 10 and fill only single pixels.
void CSurface::FillPolygonRaw(int32_t count, const UiPoint* points, Rgb565 colour) {
    if (!points || count < 3) return;
    for (int32_t i = 0; i < count; ++i) {
        const UiPoint& a = points[i];
        const UiPoint& b = points[(i + 1) % count];
        LineRaw(a.x, a.y, b.x, b.y, colour);
    }
    if (!PrepareEdgeTable(count, points)) return;
    m_edges->AddPolygon(count, points, m_height);
    FillEdgeSpans(colour);
}

// The rings must share one table before the spans are filled: an outer ring crossing at 0 and 20
// and an inner one at 5 and 10 fill 0 to 5 and 10 to 20.
void CSurface::FillPolyPolygonRaw(int32_t ringCount, const uint16_t* counts, const UiPoint* points,
                                  Rgb565 colour) {
    if (ringCount < 1 || !counts || !points || counts[0] < 3) return;
    int64_t total = 0;
    for (int32_t r = 0; r < ringCount; ++r) total += counts[r];
    if (total > INT32_MAX || !PrepareEdgeTable(static_cast<int32_t>(total), points)) return;
    const UiPoint* ring = points;
    // ring must advance before r changes, and for skipped rings too, as the points lie back to
    // back.
    for (int32_t r = 0; r < ringCount; ring += counts[r], ++r)
        if (counts[r] >= 3 && PolygonVisible(counts[r], ring)) m_edges->AddPolygon(counts[r], ring, m_height);
    FillEdgeSpans(colour);
}

// The swapped points live in m_pointBuffer until the next call overwrites them; an unrotated
// surface gets the caller's own array back.
const UiPoint* CSurface::BufferPoints(int32_t count, const UiPoint* points) {
    if (!IsRotated()) return points;
    if (m_pointBuffer.size() < static_cast<size_t>(count)) m_pointBuffer.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) m_pointBuffer[static_cast<size_t>(i)] = {points[i].y, points[i].x};
    return m_pointBuffer.data();
}

void CSurface::FillPolygon(int32_t count, const UiPoint* points, Rgb565 colour) {
    // Must come before BufferPoints, where a negative count would become a huge size.
    if (!points || count < 3) return;
    FillPolygonRaw(count, BufferPoints(count, points), colour);
}

void CSurface::FillPolyPolygon(int32_t ringCount, const uint16_t* counts, const UiPoint* points, Rgb565 colour) {
    if (ringCount < 1 || !counts || !points) return;
    int64_t total = 0;
    for (int32_t r = 0; r < ringCount; ++r) total += counts[r];
    if (total > INT32_MAX) return;
    FillPolyPolygonRaw(ringCount, counts, BufferPoints(static_cast<int32_t>(total), points), colour);
}
