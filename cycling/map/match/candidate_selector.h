#pragma once
// The last stage of the road matcher: carries the candidates' scoring over
// from the previous fix, has them scored, decides which link the rider is
// on (or that it cannot be decided), projects the fix onto it and builds
// the result with its candidate list. While nothing can be decided it moves
// the reported fix by the offset recent matches showed between the fixes
// and the roads.

#include <cstdint>
#include <vector>

#include "cycling/map/match/candidate_scorer.h"

// Outcomes of the decision.
constexpr int MAP_DECIDE_NONE = -1;       // no candidate
constexpr int MAP_DECIDE_AMBIGUOUS = 0;
constexpr int MAP_DECIDE_MATCH = 1;
constexpr int MAP_DECIDE_SIMILAR = 2;
constexpr int MAP_DECIDE_JUNCTION = 3;

class CCandidateSelector {
public:
    CCandidateSelector();
    void Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params);

    // The result of the fix from the search's candidates (taken over) and code.
    MatchResultEx Select(const FixState& state, std::vector<LinkCandidate>&& found, int code);

    // Whole-day number since 2001 of a date (-1 before 2001 or out of range)
    // and the seconds from one date and time to another (0 when the first is
    // in a later year or either date is out of range).
    static int32_t DayNumber(int year, int month, int day);
    static int32_t SecondsBetween(const MatchDateTime& from, const MatchDateTime& to);

    const std::vector<ScoredCandidate>& List() const { return m_list; }
    double AverageDX() const { return m_avgDX; }
    double AverageDY() const { return m_avgDY; }

private:
    struct Relation {
        int code;  // 1 nearest to A, 2 to B, 3 inside
        double distance;
        double t;
        double l;
    };
    static Relation Relate(FramePoint p, FramePoint a, FramePoint b);
    static double PointDistance(FramePoint a, FramePoint b);

    void Merge(std::vector<LinkCandidate>&& found);
    int Decide(int code, int* chosen);
    // The foot of the fix on the candidate and the metres from it to the link's end.
    bool Foot(const ScoredCandidate& c, FramePoint p, FramePoint* foot, uint32_t* heading, uint32_t* toEnd) const;
    void Project(const ScoredCandidate& c);
    uint32_t AlongToEnd(const ScoredCandidate& c) const;
    void Prune();
    void Shift();
    void NoRoad();
    bool IsMatched(const ScoredCandidate& c) const;
    uint32_t AngleGap(size_t i, size_t j) const;

    CMatchFrame* m_frame;
    CMatchHistory* m_history;
    const MatchParams* m_params;
    CCandidateScorer m_scorer;
    FixState m_state;
    std::vector<ScoredCandidate> m_list;
    MatchResultEx m_result;
    MatchResultEx m_matched;
    bool m_hasMatched;
    // The shift memory.
    MatchDateTime m_refTime;
    MapPoint m_refPoint;
    double m_sumDX, m_avgDX;
    uint32_t m_countX;
    double m_sumDY, m_avgDY;
    uint32_t m_countY;
    // The offset of this fix's projection, counted only when it is matched.
    double m_pendingDX, m_pendingDY;
};
