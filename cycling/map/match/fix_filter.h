#pragma once
// The first stage of the road matcher: judges each fix before the candidate
// search. A fix that moved too little is held, a rider who stopped stays
// where he stopped until he clearly moves on, a fix far from the last one
// is a jump, and a good fix goes on with its move and a bearing taken from
// the positions. Without valid fixes it drives the road-following
// estimator, and when fixes come back it returns to judging with care.

#include <cstdint>

#include "cycling/map/match/match_history.h"
#include "cycling/map/match/match_params.h"
#include "cycling/map/match/road_follower.h"

// A fix as the filter hands it to the candidate search.
struct FixState {
    int8_t valid;
    int32_t x;  // the fix position
    int32_t y;
    int32_t prevX;  // the position the move was measured from
    int32_t prevY;
    double moved;  // metres from the previous position (0 after a jump)
    int16_t cellX;  // grid cell of the position at the frame's level
    int16_t cellY;
    uint32_t heading;  // bearing from the previous position, or the GPS course
    double speed;      // metres per hour
    MatchDateTime time;
};

// Codes of CFixFilter::Filter besides 0 (search on) and the MAP_MATCH codes
// -1 (keep the held result) and -100 (nothing changes).
constexpr int MAP_FILTER_SEARCH = 0;
constexpr int MAP_FILTER_HOLD = -2;
constexpr int MAP_FILTER_ESTIMATE = -5;

class CFixFilter {
public:
    CFixFilter();
    CFixFilter(const CFixFilter&) = delete;
    CFixFilter& operator=(const CFixFilter&) = delete;

    void Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params, CJunctionTable* junctions,
              CLinkTable* links);
    // 0 (out filled: search on), -1 keep the held result, -2 hold, -5 take
    // the estimate, -100 nothing changes.
    int Filter(MatchInput input, FixState* out);
    // 1 with the estimate for the last code -5; 0 when there is none.
    int Estimate(MatchResult* out);
    // The filter's own result for codes -1 and -2.
    const MatchResultEx& Held() const { return m_held; }

    uint16_t ShortMoves() const { return m_shortMoves; }
    bool IsEstimatePending() const { return m_estimatePending; }
    bool IsIdle() const { return m_idle; }
    const FixState& Current() const { return m_current; }
    CRoadFollower& Follower() { return m_follower; }

private:
    int NoFix(const MatchInput& input);
    int Judge(const MatchInput& input, FixState* out);
    // Takes the follower's next estimate as the current position; false at the end of its path.
    bool NextEstimate();
    // An unmatched result at the fix, with its course and time, recorded as the last.
    void RestartAt(const FixState& s, double moved);
    // The estimated path ended: the position stays where it ended, no longer on a road.
    int EndEstimate(const MatchInput& input);

    CMatchFrame* m_frame;
    CMatchHistory* m_history;
    const MatchParams* m_params;
    bool m_started;
    FixState m_current;
    FixState m_accepted;
    MatchResultEx m_held;
    uint16_t m_shortMoves;
    CRoadFollower m_follower;
    bool m_estimatePending;
    int m_pendingCount;
    bool m_idle;
    bool m_hasEstimate;
    MatchResult m_estimate;
};
