#pragma once
// A stored track drawn over the map, last (overlay level 2) and only up to
// 1:100000: dots of the pen colour at every (step + 1)-th point, step being
// the scale / 5000, and flags at the track's start and end. It reads the
// reader's blocks without changing them; the owner removes the overlay from
// the renderer before the reader goes away.

#include <cstdint>

#include "cycling/app/logs/track_log_reader.h"
#include "cycling/map/render/map_drawer.h"

// The coarsest scale at which a track is drawn.
constexpr uint32_t TRACK_OVERLAY_MAX_SCALE = 100000;
// Points per step of the dot spacing.
constexpr uint32_t TRACK_OVERLAY_SCALE_STEP = 5000;
// "MAPICON" pictures of the flags.
constexpr int32_t TRACK_START_FLAG = 11;
constexpr int32_t TRACK_END_FLAG = 10;

class CTrackOverlay : public CMapOverlay {
public:
    void Draw(CMapDrawer* drawer, CMapTransform* transform, MapPoint corners[4], int32_t level) override;
    // The view's bounding box in map units; scale the requested one.
    void DrawTrack(MapPoint viewMin, MapPoint viewMax, CMapPainter* painter, CMapTransform* transform, uint32_t scale);

    const CTrackLogReader* track = nullptr;  // not owned
    Rgb565 penColour = 0;
    int32_t dotRadius = 0;
};
