#pragma once
// Scores every candidate link of a fix: how close the fix lies to it, how
// well its direction agrees with the rider's heading, whether the rider can
// have turned onto it, how far along it the fix lies against the prediction,
// and the running average of the link's earlier scores.

#include <cstdint>
#include <vector>

#include "cycling/map/match/candidate_search.h"

// A candidate with its scoring, carried from fix to fix while the search
// keeps finding the same link.
struct ScoredCandidate : LinkCandidate {
    float scoreSum = 0;       // scores while it stayed the matched link
    uint32_t scoreCount = 0;  // scorings in scoreSum
    float score = 0;          // -1: too far; ANGLE_OUT_SCORE: wrong direction
    float angleDiff = 0;      // degrees between heading and nearest segment, not folded
    uint32_t distance = 0;    // metres from the fix, truncated
    uint32_t inside = 0;      // 1: the fix projects inside the link
    float linkAverage = 0;
    float alongError = 0;  // metres to the link's end less ahead; 1000 when not computed
};

// Headings differing by more than half a turn are measured the short way.
inline uint32_t mapFoldAngle(uint32_t a) { return a > 180 ? 360 - a : a; }

class CCandidateScorer {
public:
    CCandidateScorer();
    void Init(CMatchFrame* frame, const MatchParams* params, CMatchHistory* history);

    // Fills the scoring fields of every candidate for the fix and the search code.
    void Score(const FixState& state, std::vector<ScoredCandidate>& list, int code);

    // Squared metres from p to a-b; inside set when p projects onto it.
    static float SegmentDistanceSq(FramePoint p, FramePoint a, FramePoint b, bool* inside);
    static bool WithinSpan(FramePoint p, FramePoint first, FramePoint last);
    // The rider went from before the link's start to beyond its end.
    static bool PassedOver(FramePoint o, FramePoint p, FramePoint first, FramePoint last);

private:
    void ScoreOne(ScoredCandidate& c, FramePoint p, FramePoint o, const FixState& state, int code);
    uint32_t Bearing(FramePoint a, FramePoint b) const { return m_frame->Bearing(a, b); }

    CMatchFrame* m_frame;
    const MatchParams* m_params;
    CMatchHistory* m_history;
    MatchResultEx m_matched;
    bool m_hasMatched;
};
