#include "cycling/map/archive/map_link_shape.h"

#include <algorithm>

int mapJunctionPoint(const CLinkTable& table, uint16_t junction, MapTilePoint* point) {
    const CLinkLevelReader* reader = table.ReaderOfJunction(junction);
    return reader ? reader->GetJunctionPosition(junction, point) : -1;
}

const MapPoint* mapLinkShape(CLinkTable& table, uint16_t link, MapTilePoint start, uint16_t* count) {
    *count = 0;
    const CLinkLevelReader* reader = table.ReaderOfLink(link);
    MapPoint* out = table.PointBuffer();
    if (!reader || !out) return nullptr;
    const uint16_t n = reader->GetShapeCount(link);
    const int8_t* deltas = reader->GetShapeDeltas(link);
    // The loaded blocks keep every link's points within the largest count;
    // the buffer holds that many.
    if (n > std::max<uint16_t>(table.MaxRecords(), 1) || (n && !deltas)) return nullptr;
    int32_t x = start.x, y = start.y;
    for (uint16_t i = 0; i < n; ++i) {
        x += deltas[2 * i];
        y += deltas[2 * i + 1];
        out[i] = MapPoint{x, y};
    }
    *count = n;
    return out;
}
