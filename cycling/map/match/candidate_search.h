#pragma once
// The second stage of the road matcher: the road links the rider may be on.
// While the travel predicted since the last match still ends on the matched
// link that link is the only candidate (stay); beyond it the search follows
// the network from the link's end as far as the prediction reaches (follow);
// without a usable match, or when following finds nothing near the fix, it
// takes every link of the tiles under the search box (scan).

#include <cstdint>
#include <vector>

#include "cycling/map/archive/map_roads.h"
#include "cycling/map/match/fix_filter.h"
#include "cycling/map/match/match_history.h"
#include "cycling/map/match/match_params.h"

// One candidate link, its polyline oriented in the direction of travel.
struct LinkCandidate {
    int16_t tileX;
    int16_t tileY;
    uint16_t link;  // reference with the direction bits of travel
    std::vector<FramePoint> points;
    uint32_t reached;  // 1 when reached from the matched link, 0 from the scan
    // Stay: metres left on the link after the predicted move; follow: metres
    // from the predicted position to the link's end along the road; scan: 0.
    double ahead;

    LinkKey Key() const { return LinkKey{tileX, tileY, link}; }
};

// Bounds of the lists, whatever the network's density: the candidates of
// one fix, the links one walk reaches, and the tiles one search queues.
constexpr size_t MAP_SEARCH_MAX_CANDIDATES = 1024;
constexpr size_t MAP_SEARCH_MAX_REACHED = 4096;
constexpr int MAP_SEARCH_MAX_TILES = 127;
// Junctions deep that the walk inside a tile follows from one item.
constexpr int MAP_SEARCH_WALK_DEPTH = 10;

// Search codes besides the counts.
constexpr int MAP_SEARCH_FOUND = 0;
constexpr int MAP_SEARCH_NEAR_CHOICE = 1;  // just past the matched link's end, a junction with a choice
constexpr int MAP_SEARCH_NEAR_ONWARD = 2;  // ... where the road only goes on
constexpr int MAP_SEARCH_NONE = -3;
constexpr int MAP_SEARCH_NO_RANGE = -106;  // the box is empty in map units

// A link reached by the walk, with the travel left at its start.
struct ReachItem {
    uint16_t link;
    double budget;
    double ahead;
};

// Where the walk left the tile: the link that goes on in the neighbour.
struct BorderExit {
    int16_t tileX;
    int16_t tileY;
    uint16_t link;
    double budget;
};

// Walks the network of one loaded tile from a link's far end.
class CLinkWalker {
public:
    CLinkWalker();
    void Init(CMatchFrame* frame, CMatchHistory* history, CJunctionTable* junctions, CLinkTable* links);

    // The predicted travel beyond the matched position.
    void SetBase(double base) { m_base = base; }
    // Clears the reached links and the border exits.
    void Clear();
    // Gathers the links reachable inside the tile from the item; first: the
    // item is the matched link, whose budget already counts from its end.
    // True when the junction at its end offers at most one way on.
    bool ExpandInside(ReachItem item, MapCell tile, bool first);
    // Follows the item only to find where the road leaves the tile.
    bool PassThrough(ReachItem item, MapCell tile, bool first);
    // The link's length in metres in the loaded tile; a link cut at the
    // tile border is measured along its polyline.
    uint16_t LinkLength(uint16_t link);

    const std::vector<ReachItem>& Reached() const { return m_reached; }
    const std::vector<BorderExit>& Exits() const { return m_exits; }

private:
    bool LoadTile(MapCell tile);
    void Note(uint16_t from, LinkKey to, bool first);
    void AddExit(const JunctionRecord& j, double budget, uint16_t from);
    void WalkInside(uint16_t link, double budget, int depth);
    void WalkThrough(uint16_t link, double budget);
    bool IsVisited(uint16_t link) const;

    CMatchFrame* m_frame;
    CMatchHistory* m_history;
    CJunctionTable* m_junctions;
    CLinkTable* m_links;
    MapCell m_tile;
    std::vector<ReachItem> m_reached;
    std::vector<BorderExit> m_exits;
    std::vector<uint16_t> m_visited;
    std::vector<MapPoint> m_polyline;
    double m_base;
};

class CCandidateSearch {
public:
    CCandidateSearch();
    void Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params, CJunctionTable* junctions,
              CLinkTable* links);

    // Fills out with the candidates of the fix: MAP_SEARCH_FOUND, _NEAR_CHOICE
    // or _NEAR_ONWARD with candidates; MAP_SEARCH_NONE; MAP_SEARCH_NO_RANGE.
    int Search(const FixState& state, std::vector<LinkCandidate>* out);

    // Squared distance (map units) from p to the segment a-b.
    static double SegmentDistanceSq(MapPoint p, MapPoint a, MapPoint b);
    // The link's polyline in map units, in its stored order; false when the
    // loaded tile lacks it.
    bool BuildPolyline(MapCell tile, uint16_t link, std::vector<MapPoint>* out);

private:
    struct Box {
        MapPoint w;  // south-west
        MapPoint e;  // north-east
    };
    struct TileEntry {
        MapCell tile;
        std::vector<ReachItem> items;
    };
    static bool Overlaps(const std::vector<MapPoint>& line, const Box& box);
    // The first non-empty segment within r of p.
    static bool Near(const std::vector<MapPoint>& line, MapPoint p, double rr);
    void AddCandidate(std::vector<LinkCandidate>* out, MapCell tile, uint16_t link, const std::vector<MapPoint>& line,
                      bool reversed, uint32_t reached, double ahead);
    void QueueBorderExits(std::vector<TileEntry>& queue, size_t index, const std::vector<BorderExit>& exits);
    bool LoadBoth(MapCell tile);
    void Scan(const Box& box, MapCell cellW, MapCell cellE, MapPoint p, double rr, std::vector<LinkCandidate>* out);

    CMatchFrame* m_frame;
    CMatchHistory* m_history;
    const MatchParams* m_params;
    CJunctionTable* m_junctions;
    CLinkTable* m_links;
    CLinkWalker m_walker;
    MatchResultEx m_matched;
    std::vector<MapPoint> m_line;
};
