/*
 * Rates each candidate link of a fix by distance and direction, in the metre frame that
 * CMatchFrame provides. Init has to supply the frame, parameters and history before Score runs.
 * Score reads the currently matched link once, converts the fix and the previous position, and
 * passes them to ScoreOne for each candidate. ScoreOne finds the nearest segment, rejects links
 * that are too far, and then either blends the score with the matched link's earlier ones or
 * starts afresh. It also writes back to the history, so scoring has effects beyond the list.
 */
#include "cycling/map/match/candidate_scorer.h"

#include <cmath>
#include <cstdlib>

namespace {

int64_t dot(FramePoint p, FramePoint a, FramePoint b) {
    // (p - a) . (b - a) with a direction b - a
    return (static_cast<int64_t>(p.x) - a.x) * (static_cast<int64_t>(b.x) - a.x) +
           (static_cast<int64_t>(p.y) - a.y) * (static_cast<int64_t>(b.y) - a.y);
}

// The sign tells whether p lies behind (negative) or past (positive) the point from, seen along
// the direction a to b.
int64_t dotDir(FramePoint p, FramePoint from, FramePoint a, FramePoint b) {
    return (static_cast<int64_t>(p.x) - from.x) * (static_cast<int64_t>(b.x) - a.x) +
           (static_cast<int64_t>(p.y) - from.y) * (static_cast<int64_t>(b.y) - a.y);
}

float segLength(FramePoint a, FramePoint b) {
    const float dx = static_cast<float>(static_cast<int64_t>(b.x) - a.x);
    const float dy = static_cast<float>(static_cast<int64_t>(b.y) - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

CCandidateScorer::CCandidateScorer()
    : m_frame(nullptr), m_params(nullptr), m_history(nullptr), m_matched{}, m_hasMatched(false) {}

// The pointers are kept and used by later Score calls, so the objects must outlive them.
void CCandidateScorer::Init(CMatchFrame* frame, const MatchParams* params, CMatchHistory* history) {
    m_frame = frame;
    m_params = params;
    m_history = history;
}

float CCandidateScorer::SegmentDistanceSq(FramePoint p, FramePoint a, FramePoint b, bool* inside) {
    if (p == a || p == b) {
        *inside = true;
        return 0;
    }
    const int64_t t = dot(p, a, b);
    const float ft = static_cast<float>(t);
    const float l = static_cast<float>(dot(b, a, b));
    const float pa = static_cast<float>(dot(p, a, p));
    // q is the squared length of the projection, so Pythagoras gives the distance as pa - q. For a
    // (0,0), b (10,0), p (4,3): t 40, l 100, q 16, pa 25, result 9.
    const float q = ft * ft / l;
    if (t >= 0 && q <= l) {
        *inside = true;
        // Rounding can take a point on the line just below zero.
        return pa > q ? pa - q : 0.0f;
    }
    *inside = false;
    // Past an end the nearer endpoint counts: p (13,4) on the same segment has q 169 > 100, and
    // the result is 25.
    const float pb = static_cast<float>((static_cast<int64_t>(p.x) - b.x) * (static_cast<int64_t>(p.x) - b.x) +
                                        (static_cast<int64_t>(p.y) - b.y) * (static_cast<int64_t>(p.y) - b.y));
    return pa < pb ? pa : pb;
}

bool CCandidateScorer::WithinSpan(FramePoint p, FramePoint first, FramePoint last) {
    if (p.x == 0 || p.y == 0 || first == last) return false;
    if (p == first || p == last) return true;
    return dot(p, first, last) >= 0 && dotDir(p, last, first, last) <= 0;
}

// Catches a link skipped between two fixes. On a link from x 0 to 10, moving from -3 to 14 passes;
// the reverse ride does not, as only the stored point order counts.
bool CCandidateScorer::PassedOver(FramePoint o, FramePoint p, FramePoint first, FramePoint last) {
    return dotDir(o, first, first, last) <= 0 && dotDir(o, last, first, last) <= 0 &&
           dotDir(p, first, first, last) >= 0 && dotDir(p, last, first, last) >= 0;
}

void CCandidateScorer::Score(const FixState& state, std::vector<ScoredCandidate>& list, int code) {
    m_hasMatched = m_history->GetMatched(&m_matched) != 0;
    if (!m_hasMatched) m_matched.link = 0;
    if (list.empty()) return;
    const FramePoint p = m_frame->ToFrame(MapPoint{state.x, state.y});
    const FramePoint o = m_frame->ToFrame(MapPoint{state.prevX, state.prevY});
    for (ScoredCandidate& c : list) ScoreOne(c, p, o, state, code);
}

void CCandidateScorer::ScoreOne(ScoredCandidate& c, FramePoint p, FramePoint o, const FixState& state, int code) {
    const MatchParams& P = *m_params;
    const std::vector<FramePoint>& pts = c.points;
    const size_t n = pts.size();

    // The nearest segment.
    int k = -1;
    float s = 0;
    uint32_t beta = 0;
    bool anyInside = false;
    for (size_t i = 0; i + 1 < n; ++i) {
        // A zero-length segment has no bearing, and skipping it also keeps l above zero further
        // down.
        if (pts[i] == pts[i + 1]) continue;
        bool in = false;
        const float d = SegmentDistanceSq(p, pts[i], pts[i + 1], &in);
        anyInside = anyInside || in;
        if (k < 0 || d < s) {
            k = static_cast<int>(i);
            s = d;
            beta = Bearing(pts[i], pts[i + 1]);
        }
    }
    bool inside = anyInside;
    // On the outer side of a bend a fix can project onto no segment, so the line between the
    // link's ends decides. With points (10,10), (20,10), (20,20), the fix (22,8) misses both
    // segments but lies within the span.
    if (!anyInside && n >= 3) inside = WithinSpan(p, pts[0], pts[n - 1]);

    const bool isMatched = m_hasMatched && c.tileX == m_matched.tileX && c.tileY == m_matched.tileY &&
                           c.link == m_matched.link;
    // A bend between the previous position and the fix that the heading does
    // not follow: the rider cannot have turned onto this link.
    bool bend = false;
    if (inside && k > 0) {
        const MatchResultEx last = m_history->GetLast();
        const bool walkAll = last.status == MAP_MATCH_OK && !isMatched;
        // Walks back from the nearest segment towards the link's start. That segment itself is
        // left to the angle score, and pieces of 3 metres or less are not judged.
        for (int j = k; j >= 0; --j) {
            if (j != k && segLength(pts[j], pts[j + 1]) > 3.0f) {
                const uint32_t b = Bearing(pts[j], pts[j + 1]);
                // The subtraction is signed because an unsigned one would wrap. Bearing 10 against
                // heading 350 gives 340, folded to 20.
                const uint32_t diff = mapFoldAngle(static_cast<uint32_t>(std::abs(static_cast<int32_t>(b) -
                                                                                  static_cast<int32_t>(state.heading))) %
                                                   360);
                if (diff > P.IDEN_ANGLE_TH) {
                    bend = true;
                    break;
                }
            }
            // Stops once the previous position lies at or past this segment's start, as earlier
            // segments were not ridden since then. An unmatched link is walked to its start if the
            // last match succeeded.
            if (!walkAll && dotDir(o, pts[j], pts[j], pts[j + 1]) >= 0) break;
        }
    }
    c.inside = inside ? 1 : 0;
    c.alongError = 1000.0f;
    // No segment of non-zero length was found. This exit and the next leave scoreSum and
    // scoreCount untouched, so a running mean survives.
    if (k < 0) {
        c.score = -1.0f;
        return;
    }
    const float d = std::sqrt(s);
    // Falls linearly from 100 on the link to 0 at the threshold: with a threshold of 50, 10 metres
    // score 80.
    const float distScore = (1.0f - d / static_cast<float>(P.IDEN_DIST_TH)) * 100.0f;
    if (distScore < 0) {
        c.score = -1.0f;
        return;
    }
    c.distance = static_cast<uint32_t>(d);

    if (inside && c.reached == 1) {
        const FramePoint a = pts[k], b = pts[k + 1];
        const double t = static_cast<double>(dot(p, a, b));
        const double l = static_cast<double>(dot(b, a, b));
        // Metres from the fix's projection to the end of the segment; a fix
        // before the segment's start projects onto the start.
        double u;
        if (t <= 0)
            u = std::sqrt(l);
        else if (t * t / l >= l)
            u = 0;
        else
            u = std::sqrt(l) - t / std::sqrt(l);
        // With 6 metres left on this segment, 20 on later ones and ahead 25, alongError becomes 1.
        for (size_t i = static_cast<size_t>(k) + 1; i + 1 < n; ++i) u += segLength(pts[i], pts[i + 1]);
        c.alongError = static_cast<float>(u - c.ahead);
    }

    const uint32_t rawDiff = static_cast<uint32_t>(std::abs(static_cast<int32_t>(beta) - static_cast<int32_t>(state.heading)));
    c.angleDiff = static_cast<float>(rawDiff);
    const float angleScore =
        bend ? -1.0f
             : (1.0f - static_cast<float>(mapFoldAngle(rawDiff % 360)) / static_cast<float>(P.IDEN_ANGLE_TH)) * 100.0f;
    // A negative angle score, including the -1 for a bend, replaces the whole total, so closeness
    // cannot make up for a wrong direction.
    const float total = angleScore >= 0 ? static_cast<float>(P.DIST_RATIO) * distScore +
                                               static_cast<float>(P.ANGLE_RATIO) * angleScore
                                         : static_cast<float>(P.ANGLE_OUT_SCORE);

    // Counted before the division, so the divisor is at least 1. A first score of 80 leaves sum 80
    // and count 0; once matched, a total of 60 is blended with mean 80 / 1, and the next with 140
    // / 2 = 70.
    ++c.scoreCount;
    if (isMatched) {
        c.score = static_cast<float>(P.OLD_RATIO_HEAD * (c.scoreSum / static_cast<float>(c.scoreCount)) +
                                     P.NEW_RATIO_HEAD * total);
        c.scoreSum += total;
        c.linkAverage = 0;
        m_history->ConfirmLink(c.Key());
        return;
    }
    // Restarts the mean from this total alone, ready in case the link becomes the matched one.
    c.scoreCount = 0;
    c.scoreSum = total;
    c.score = total;
    if (!inside) {
        if (n >= 2 && PassedOver(o, p, pts[0], pts[n - 1])) m_history->ConfirmLink(c.Key());
        c.linkAverage = 0;
    } else {
        // A near-choice search leaves the stored average in the history untouched.
        c.linkAverage = code == MAP_SEARCH_NEAR_CHOICE ? 0.0f : m_history->UpdateLinkAverage(c.Key(), total);
    }
}
