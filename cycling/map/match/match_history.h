#pragma once
// The matcher's metric frame, in which every stage measures distances and
// bearings, and the history of results it keeps between fixes.

#include <cstdint>
#include <vector>

#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/match/match_params.h"

// A position in the frame: metres east (x) and north (y), whole.
struct FramePoint {
    int32_t x;
    int32_t y;
    bool operator==(const FramePoint&) const = default;
};

// A local metric frame: a 2 x 2 matrix taken from the map's unit scale at
// some reference position turns map units into metres. All stages share
// one frame; whoever measures around a new place sets the matrix there.
class CMatchFrame {
public:
    explicit CMatchFrame(uint16_t level = 0);

    // Stores the matrix and its inverse (all zero when it cannot be inverted).
    void SetMatrix(double a, double b, double c, double d);
    // The matrix of the map's unit scale at the point.
    void SetMatrixAt(MapPoint reference);
    // False until a matrix that can be inverted was set.
    bool HasMatrix() const { return m_hasMatrix; }

    // Metres, each coordinate truncated toward zero.
    FramePoint ToFrame(MapPoint p) const;
    MapPoint FromFrame(FramePoint f) const;
    double Distance(MapPoint p, MapPoint q) const;
    double Distance(FramePoint p, FramePoint q) const;
    // Compass bearing from p to q in whole degrees, 0 when they coincide.
    uint32_t Bearing(MapPoint p, MapPoint q) const;
    uint32_t Bearing(FramePoint p, FramePoint q) const;
    // The grid cell of a point at the frame's level (truncating division).
    MapCell CellOf(MapPoint p) const;

    // Its cell size divides positions into grid cells; stages reading
    // road tiles point its cell at the tile they read.
    TileKey key;
    double a, b, c, d;
    double ia, ib, ic, id;  // the inverse

private:
    bool m_hasMatrix;
};

// A link of a road tile: its cell and its reference with direction bits.
struct LinkKey {
    int16_t tileX;
    int16_t tileY;
    uint16_t link;
    bool operator==(const LinkKey&) const = default;
};

// What the matcher learnt of one link while walking to it and scoring it.
struct LinkStat {
    LinkKey key;
    LinkKey pred;        // the link it was reached from
    uint32_t confirmed;  // 1 once the rider was seen on it
    float average;       // running average of its scores
    uint16_t samples;    // scores in the average
};

// Records one walk of the candidate search can add at most; beyond it new
// transitions are not recorded (the list is cut back to the candidates at
// every selection).
constexpr size_t MAP_MATCH_MAX_LINK_STATS = 4096;

// The last matched result, the last result of any kind and the per-link
// statistics of the scoring.
class CMatchHistory {
public:
    CMatchHistory();

    // Records the seed as matched; its tile (0, 0) keeps GetMatched from
    // reporting it.
    void Init(const MatchResult& seed);
    // Records a matched result: it restarts the travel since the match.
    void PushMatched(const MatchResultEx& record);
    // Records any result and adds its move to the travel since the match.
    void PushLast(const MatchResultEx& record);
    MatchResultEx GetLast() const { return m_last; }
    // 1 with the matched result; 0 when there is none, or when it has no
    // tile (the flag is then cleared).
    int GetMatched(MatchResultEx* out);
    void ClearMatched();

    // The search walked from one link to another (first: from the matched
    // link itself, whose own average is not handed on).
    void NoteTransition(LinkKey from, LinkKey to, bool first);
    // Keeps only the records of these links, in their order.
    void KeepLinks(const LinkKey* keys, size_t count);
    // Adds a score to the link's average and hands it to the links reached
    // from it that were not confirmed; the new average, or 0 without a record.
    float UpdateLinkAverage(LinkKey key, float value);
    void ConfirmLink(LinkKey key);
    const std::vector<LinkStat>& LinkStats() const { return m_stats; }

private:
    LinkStat* FindStat(LinkKey key);

    MatchResultEx m_matched;
    bool m_matchedValid;
    MatchResultEx m_last;
    std::vector<LinkStat> m_stats;
};
