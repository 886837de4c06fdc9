#include "cycling/app/logs/track_overlay.h"

#include "common/platform/geometry.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/render/map_style.h"

namespace {

bool inside(MapPoint p, MapPoint lo, MapPoint hi) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }

// Draws a flag picture with the given corner of it on the point: the start
// flag stands right of its pole, the end flag left of it.
void drawFlag(CMapPainter* painter, MapScreenPoint at, int32_t image, bool poleOnLeft) {
    MapIconStyle style{};
    style.imageSet = theMapIconImages;
    style.imageIndex = image;
    if (painter->Surface()) painter->Surface()->GetImageSize(style.imageSet, image, &style.width, &style.height);
    style.anchorX = style.width / 2;
    style.anchorY = style.height / 2;
    painter->SetIconStyle(&style);
    const UiPoint topLeft{poleOnLeft ? at.x : at.x - style.width, at.y - style.height};
    painter->DrawIcon(topLeft, 0, 0);
}

}  // namespace

void CTrackOverlay::Draw(CMapDrawer* drawer, CMapTransform* transform, MapPoint corners[4], int32_t level) {
    if (level != 2 || !drawer || drawer->Scale() > TRACK_OVERLAY_MAX_SCALE) return;
    GeoQuad quad;
    for (int i = 0; i < 4; ++i) quad.points[i] = GeoPoint{corners[i].x, corners[i].y};
    GeoPoint lo, hi;
    geoQuadBounds(&quad, &lo, &hi);
    DrawTrack(MapPoint{lo.x, lo.y}, MapPoint{hi.x, hi.y}, drawer->Painter(), transform, drawer->Scale());
}

void CTrackOverlay::DrawTrack(MapPoint viewMin, MapPoint viewMax, CMapPainter* painter, CMapTransform* transform,
                              uint32_t scale) {
    if (!track || !painter || !transform) return;
    const uint32_t step = scale / TRACK_OVERLAY_SCALE_STEP;
    const int32_t pointSize = blgPointSize(track->Version());
    painter->SetPen(&penColour);

    const int32_t blockCount = track->BlockCount();
    const BlgBlockInfo* blocks = track->Blocks();
    const MapPoint origin = theMapOriginUnits;
    // Flags go only where a dot went. Whether one goes is kept apart from its
    // position: a screen coordinate of 0 is a place like any other.
    MapScreenPoint first{}, last{};
    bool hasFirst = false, hasLast = false;
    for (int32_t b = 0; b < blockCount; ++b) {
        const BlgBlockInfo& block = blocks[b];
        const MapPoint boxMin{block.minLongitude - origin.x, block.minLatitude - origin.y};
        const MapPoint boxMax{block.maxLongitude - origin.x, block.maxLatitude - origin.y};
        if (boxMax.x < viewMin.x || boxMin.x > viewMax.x || boxMax.y < viewMin.y || boxMin.y > viewMax.y) continue;
        if (!block.points) continue;
        MapPoint point{block.longitude - origin.x, block.latitude - origin.y};
        uint32_t counter = step;
        for (uint32_t i = 0; i < block.pointCount; ++i) {
            const uint8_t* record = block.points + static_cast<size_t>(i) * pointSize;
            point.x += static_cast<int8_t>(record[0]);
            point.y += static_cast<int8_t>(record[1]);
            const bool lastOfTrack = b == blockCount - 1 && i + 1 == block.pointCount;
            ++counter;
            if (counter <= step && !lastOfTrack) continue;
            if (counter > step) counter = 0;
            MapScreenPoint screen{};
            if (!inside(point, viewMin, viewMax) || !transform->MapToScreen(point, &screen)) continue;
            painter->FillCircle(UiPoint{screen.x, screen.y}, dotRadius);
            if (b == 0 && i == 0) first = screen, hasFirst = true;
            if (lastOfTrack) last = screen, hasLast = true;
        }
    }
    if (hasFirst) drawFlag(painter, first, TRACK_START_FLAG, true);
    if (hasLast) drawFlag(painter, last, TRACK_END_FLAG, false);
}
