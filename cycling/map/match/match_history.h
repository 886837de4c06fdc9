#pragma once
// The matcher's metric frame, in which every stage measures distances and
// bearings, and the history of results it keeps between fixes.

#include <cstdint>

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

// The last matched result and the last result of any kind.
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

private:
    MatchResultEx m_matched;
    bool m_matchedValid;
    MatchResultEx m_last;
};
