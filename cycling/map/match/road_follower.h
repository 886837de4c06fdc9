#pragma once
// The road-following estimator: while no valid fix arrives, it keeps the
// position moving along the road. It plans a path from the last known link
// through the links the map marks as preferred (tunnels and the like, where
// reception is lost) and then, once per fix without a position, moves the
// estimate on by the distance one second of travel at the last speed covers.

#include <cstdint>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/match/match_history.h"

// One path entry: a tile cell and a link reference (with direction bits).
struct LinkRef {
    int16_t cellX;
    int16_t cellY;
    uint16_t link;
};

// Kind byte bits that mark a link as preferred.
constexpr uint8_t MAP_KIND_PREFERRED = 0x60;
// A path holds at most this many entries, the start link included.
constexpr int MAP_FOLLOW_MAX_PATH = 255;
// Steps of one path search; beyond it the search settles for what it has.
constexpr uint32_t MAP_FOLLOW_MAX_WORK = 2048;

class CRoadFollower {
public:
    CRoadFollower();
    ~CRoadFollower();
    CRoadFollower(const CRoadFollower&) = delete;
    CRoadFollower& operator=(const CRoadFollower&) = delete;

    void Init(CMatchFrame* frame, CMatchHistory* history, CJunctionTable* junctions, CLinkTable* links);
    // Builds a path from the matched link, or else from the last result's
    // candidates: 1 when one was built.
    int Plan();
    // Places the walk at the last result's position on the path and makes
    // the follower active; speed in metres per hour.
    void Start(double speed);
    // 1 with the next estimate (status -5); 0 when not active, at the end of
    // the path, or when a tile cannot be read.
    int Advance(MatchResult* out);
    // Ends the walk and empties the path.
    void Stop();
    bool IsActive();

    static bool IsPreferredLink(uint8_t kindByte) { return (kindByte & MAP_KIND_PREFERRED) != 0; }

    // The planned path, for the tests and the debug view.
    int PathCount() const { return m_count; }
    const LinkRef& PathEntry(int i) const { return m_path[i]; }
    int Marker() const { return m_marker; }
    uint32_t Step() const { return m_step; }
    uint32_t MaxLength() const { return m_maxLength; }
    // FindPath calls of the last search.
    uint32_t SearchWork() const { return m_work; }

private:
    // A link reference reached in the current search and the least distance it was reached at.
    struct Visit {
        uint32_t generation;
        int16_t cellX;
        int16_t cellY;
        uint16_t link;
        int32_t distance;  // 255 links of at most 65535 m fit
    };
    static constexpr uint32_t kVisitSlots = 2 * MAP_FOLLOW_MAX_WORK;

    bool LoadTile(MapCell cell, bool junctions, bool links);
    bool IsPreferred(uint16_t link) const;
    // Makes the path [ (cell, link) ] and sets found from the link's kind; false when the tile cannot be read.
    bool BeginPath(MapCell cell, uint16_t link);
    void Append(MapCell cell, uint16_t link, bool mark);
    void NewSearch();
    // True when (cell, link) was already reached at this distance or less; else notes it.
    bool Visited(MapCell cell, uint16_t link, int64_t reached);
    int FindPath(uint16_t ref, MapCell tile, int64_t distance, int depth);
    uint16_t LinkLength(uint16_t link, MapCell tile);
    void Setup();
    // Builds the polyline of a path entry whose tile is loaded; false when it cannot.
    bool BuildPolyline(const LinkRef& entry);
    double SegmentLength(MapPoint p, MapPoint q) const;
    uint32_t SegmentBearing(MapPoint p, MapPoint q) const;
    bool OnSegment() const { return m_pointCount >= 2 && m_segment >= 0 && m_segment <= m_pointCount - 2; }

    CMatchFrame* m_frame;
    CMatchHistory* m_history;
    CJunctionTable* m_junctions;
    CLinkTable* m_links;
    MatchResultEx m_matched;
    bool m_active;
    LinkRef m_path[MAP_FOLLOW_MAX_PATH];
    int m_count;
    int m_marker;
    bool m_found;
    uint32_t m_maxLength;
    uint32_t m_work;
    uint32_t m_generation;
    Visit m_visits[kVisitSlots];
    MatchResult m_output;
    int m_index;
    int m_pointCount;
    int m_segment;
    MapPoint* m_polyline;
    int m_polylineCapacity;
    double m_segLength;
    double m_offset;
    uint32_t m_step;
    MapPoint m_reference;
    CHostLock m_lock;
};
