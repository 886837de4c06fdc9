/*
 * Turns the signed byte steps stored for a road link into points, in three forms: raw steps,
 * absolute in-tile points and a polyline in map units. Junction positions and steps come from the
 * link table's level readers, so the tile must already be loaded. mapLinkPolyline takes the link's
 * two ends from the junction table, has mapLinkShape add up the steps from the first end, and then
 * scales everything by the cell's origin and step. The in-tile points live in a buffer of the link
 * table that the next mapLinkShape call overwrites.
 */
#include "cycling/map/archive/map_link_shape.h"

#include <algorithm>

#include "cycling/map/archive/map_transform.h"
namespace {

// The link's stored steps (signed byte pairs) and their count; null when
// the link has steps but the level holds none of them.
const int8_t* linkSteps(const CLinkLevelReader& part, uint16_t link, uint16_t* count) {
    *count = part.GetShapeCount(link);
    return *count ? part.GetShapeDeltas(link) : nullptr;
}

}  // namespace

int mapJunctionPoint(const CLinkTable& table, uint16_t junction, MapTilePoint* point) {
    const CLinkLevelReader* reader = table.ReaderOfJunction(junction);
    return reader ? reader->GetJunctionPosition(junction, point) : -1;
}

int32_t mapLinkDeltas(const CLinkLevelReader& part, uint16_t link, MapTileDelta* out, uint32_t capacity) {
    uint16_t n = 0;
    const int8_t* steps = linkSteps(part, link, &n);
    if (n == 0) return 0;
    // Nothing is cut short: a link with more steps than out holds gives -1 and leaves out
    // untouched.
    if (!steps || n > capacity) return -1;
    for (uint16_t i = 0; i < n; ++i) out[i] = MapTileDelta{steps[2 * i], steps[2 * i + 1]};
    return n;
}

const MapPoint* mapLinkShape(CLinkTable& table, uint16_t link, MapTilePoint start, uint16_t* count) {
    *count = 0;
    const CLinkLevelReader* reader = table.ReaderOfLink(link);
    MapPoint* out = table.PointBuffer();
    if (!reader || !out) return nullptr;
    uint16_t n = 0;
    const int8_t* steps = linkSteps(*reader, link, &n);
    // The loaded blocks keep every link's points within the largest count;
    // the buffer holds that many.
    if (n > std::max<uint16_t>(table.MaxRecords(), 1) || (n && !steps)) return nullptr;
    int32_t x = start.x, y = start.y;
    for (uint16_t i = 0; i < n; ++i) {
        x += steps[2 * i];
        y += steps[2 * i + 1];
        out[i] = MapPoint{x, y};
    }
    *count = n;
    return out;
}

bool mapLinkPolyline(const CJunctionTable& junctions, CLinkTable& links, MapCell cell, uint16_t link,
                     std::vector<MapPoint>* out) {
    out->clear();
    // Callers may pass a link with direction bits set; the points still run from first junction to
    // second.
    link &= MAP_LINK_NUMBER;
    const int32_t start = junctions.GetLinkStart(link), end = junctions.GetLinkEnd(link);
    MapTilePoint first, last;
    if (start < 0 || end < 0 || mapJunctionPoint(links, static_cast<uint16_t>(start), &first) < 0 ||
        mapJunctionPoint(links, static_cast<uint16_t>(end), &last) < 0)
        return false;
    uint16_t n = 0;
    const MapPoint* shape = mapLinkShape(links, link, first, &n);
    if (!shape) return false;
    TileKey key(0);
    key.cellX = cell.x;
    key.cellY = cell.y;
    key.Update();
    auto toMap = [&](int32_t x, int32_t y) {
        // The product is taken in 64 bits, so a large offset cannot wrap before mapTruncToInt32
        // holds it within range.
        return MapPoint{mapTruncToInt32(static_cast<double>(key.cellOriginX + static_cast<int64_t>(x) * key.step)),
                        mapTruncToInt32(static_cast<double>(key.cellOriginY + static_cast<int64_t>(y) * key.step))};
    };
    out->reserve(n + 2u);
    out->push_back(toMap(first.x, first.y));
    for (uint16_t i = 0; i < n; ++i) out->push_back(toMap(shape[i].x, shape[i].y));
    out->push_back(toMap(last.x, last.y));
    return true;
}
