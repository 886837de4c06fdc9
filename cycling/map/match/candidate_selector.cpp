/*
 * Picks one link from the candidates of a fix and builds the match result from it. Select is the
 * entry: it merges the new candidates with the scores kept from the fix before, has the scorer
 * update them, lets Decide rank them and name an outcome, projects the fix onto the chosen link
 * and prunes weak candidates. The surviving list stays in m_list for the next call. Clear matches
 * also feed an average offset between fix and road, which Shift applies for a limited time and
 * distance to fixes whose match is ambiguous.
 */
#include "cycling/map/match/candidate_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The link reference includes the direction bits, so the two directions of one road are different
// candidates.
bool sameLink(const ScoredCandidate& c, int16_t tileX, int16_t tileY, uint16_t link) {
    return c.tileX == tileX && c.tileY == tileY && c.link == link;
}

// An all-zero time together with a zero point marks the reference of Shift as unset.
bool isZero(const MatchDateTime& t) {
    return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0;
}

}  // namespace

CCandidateSelector::CCandidateSelector()
    : m_frame(nullptr),
      m_history(nullptr),
      m_params(nullptr),
      m_state{},
      m_result{},
      m_matched{},
      m_hasMatched(false),
      m_refTime{},
      m_refPoint{},
      m_sumDX(0),
      m_avgDX(0),
      m_countX(0),
      m_sumDY(0),
      m_avgDY(0),
      m_countY(0),
      m_pendingDX(0),
      m_pendingDY(0) {}

void CCandidateSelector::Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params) {
    m_frame = frame;
    m_history = history;
    m_params = params;
    m_scorer.Init(frame, params, history);
}

// ---- Geometry ----------------------------------------------------------------------------

CCandidateSelector::Relation CCandidateSelector::Relate(FramePoint p, FramePoint a, FramePoint b) {
    // Codes: 1 means a is nearest, 2 means b, 3 a foot between them. The distance is squared, and
    // t / l is the foot's fraction of the way. For a (0,0), b (10,0) and p (3,4) this gives code
    // 3, distance 16, t 30 and l 100, so the foot is at 0.3.
    if (p == a) return Relation{1, 0, 0, 0};
    const int64_t sx = static_cast<int64_t>(b.x) - a.x, sy = static_cast<int64_t>(b.y) - a.y;
    const int64_t ax = static_cast<int64_t>(p.x) - a.x, ay = static_cast<int64_t>(p.y) - a.y;
    const double l = static_cast<double>(sx * sx + sy * sy);
    if (p == b) return Relation{2, 0, l, l};
    const double t = static_cast<double>(ay * sy + sx * ax);
    const double pa = static_cast<double>(ax * ax + ay * ay);
    if (l >= 1.0) {
        // The foot lies on the segment when t is not negative and the squared projection is at
        // most l. Rounding may put q just above pa, so the difference is held at 0.
        const double q = t * t / l;
        if (t >= 0 && q <= l) return Relation{3, pa > q ? pa - q : 0.0, t, l};
    }
    const int64_t bx = static_cast<int64_t>(p.x) - b.x, by = static_cast<int64_t>(p.y) - b.y;
    const double pb = static_cast<double>(bx * bx + by * by);
    if (pa < pb) return Relation{1, pa, t, l};
    return Relation{2, pb, t, l};
}

double CCandidateSelector::PointDistance(FramePoint a, FramePoint b) {
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    if (dx == 0) return static_cast<double>(std::llabs(dy));
    if (dy == 0) return static_cast<double>(std::llabs(dx));
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

bool CCandidateSelector::Foot(const ScoredCandidate& c, FramePoint p, FramePoint* foot, uint32_t* heading,
                              uint32_t* toEnd) const {
    const std::vector<FramePoint>& pts = c.points;
    int best = -1;
    Relation rel{};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // Repeated points have no direction to take a heading from, so they are skipped. If
        // nothing else is left, Foot returns false and leaves its outputs untouched.
        if (pts[i] == pts[i + 1]) continue;
        const Relation r = Relate(p, pts[i], pts[i + 1]);
        // The later of equally near segments wins.
        if (best < 0 || r.distance <= rel.distance) {
            // At a bend shared by two segments this takes the one after it, so the heading is that
            // of the road ahead.
            best = static_cast<int>(i);
            rel = r;
        }
    }
    if (best < 0) return false;
    const FramePoint a = pts[best], b = pts[best + 1];
    if (rel.code == 1) {
        *foot = a;
    } else if (rel.code == 2) {
        *foot = b;
    } else {
        *foot = FramePoint{static_cast<int32_t>(a.x + (static_cast<double>(b.x) - a.x) * rel.t / rel.l),
                           static_cast<int32_t>(a.y + (static_cast<double>(b.y) - a.y) * rel.t / rel.l)};
    }
    *heading = m_frame->Bearing(a, b);
    // Each piece is cut to whole units before adding: two pieces of 10.7 give 20, not 21.
    uint32_t sum = static_cast<uint32_t>(PointDistance(*foot, b));
    for (size_t i = static_cast<size_t>(best) + 1; i + 1 < pts.size(); ++i)
        sum += static_cast<uint32_t>(PointDistance(pts[i], pts[i + 1]));
    *toEnd = sum;
    return true;
}

// m_result.status has to be set before the call, as it decides where the point goes: an ambiguous
// match keeps the fix as its position and gets the projection as the alternative. If the line has
// no usable segment, nothing is changed.
void CCandidateSelector::Project(const ScoredCandidate& c) {
    const FramePoint p = m_frame->ToFrame(MapPoint{m_state.x, m_state.y});
    FramePoint f;
    uint32_t heading, toEnd;
    if (!Foot(c, p, &f, &heading, &toEnd)) return;
    const MapPoint at = m_frame->FromFrame(f);
    if (m_result.status == MAP_MATCH_AMBIGUOUS) {
        m_result.altX = at.x;
        m_result.altY = at.y;
        m_result.altHeading = heading;
    } else {
        m_result.x = at.x;
        m_result.y = at.y;
        m_result.heading = heading;
    }
    // Counted into the average offset only if the fix ends up matched.
    m_pendingDX = static_cast<double>(f.x) - p.x;
    m_pendingDY = static_cast<double>(f.y) - p.y;
    m_result.toEnd = static_cast<uint16_t>(toEnd);
}

// Gives 0 when the line has no usable segment, since Foot then leaves toEnd as it was set here.
uint32_t CCandidateSelector::AlongToEnd(const ScoredCandidate& c) const {
    const FramePoint p = m_frame->ToFrame(MapPoint{m_state.x, m_state.y});
    FramePoint f;
    uint32_t heading, toEnd = 0;
    Foot(c, p, &f, &heading, &toEnd);
    return toEnd;
}

// ---- Selection ---------------------------------------------------------------------------

void CCandidateSelector::Merge(std::vector<LinkCandidate>&& found) {
    // The result has the order and size of the new list. Old candidates that were not found again
    // drop out with their scores.
    std::vector<ScoredCandidate> merged;
    merged.reserve(found.size());
    for (LinkCandidate& c : found) {
        ScoredCandidate s;
        for (const ScoredCandidate& old : m_list)
            if (sameLink(old, c.tileX, c.tileY, c.link)) {
                // The copy brings the scores along; the assignment below then replaces only the
                // LinkCandidate part and leaves them in place.
                s = old;
                break;
            }
        // The new polyline with its own point count.
        static_cast<LinkCandidate&>(s) = std::move(c);
        merged.push_back(std::move(s));
    }
    m_list.swap(merged);
    found.clear();
}

// Relies on m_hasMatched and m_matched, which Decide refreshes at its start.
bool CCandidateSelector::IsMatched(const ScoredCandidate& c) const {
    return m_hasMatched && sameLink(c, m_matched.tileX, m_matched.tileY, m_matched.link);
}

uint32_t CCandidateSelector::AngleGap(size_t i, size_t j) const {
    // The gap is cut to a whole number before folding, so 29.9 passes a limit of 30 as 29.
    const uint32_t gap = static_cast<uint32_t>(std::fabs(m_list[i].angleDiff - m_list[j].angleDiff));
    return mapFoldAngle(gap);
}

// The index written to chosenOut refers to m_list as sorted here and holds only until the list
// changes.
int CCandidateSelector::Decide(int code, int* chosenOut) {
    const MatchParams& P = *m_params;
    m_hasMatched = m_history->GetMatched(&m_matched) != 0;
    if (!m_hasMatched) m_matched.link = 0;
    const size_t n = m_list.size();
    *chosenOut = 0;
    if (n == 0) return MAP_DECIDE_NONE;
    // The stable sort keeps equal scores in the order the search found them.
    std::stable_sort(m_list.begin(), m_list.end(),
                     [](const ScoredCandidate& a, const ScoredCandidate& b) { return a.score > b.score; });
    auto score = [&](size_t i) { return static_cast<double>(m_list[i].score); };
    const double maxAvg = P.ABSOLUTE_MAX_AVG, minAvg = P.ABSOLUTE_MIN_AVG;
    const float alongSimilar = static_cast<float>(P.ALONG_SIMILAR_TH);

    size_t chosen = 0, rival = 0;
    bool preferRival = false, similar = false;
    double best = 0, gap = 0;
    int insideCount = 0;
    // Just past a junction with a choice the top score is taken and set against a rival. The rival
    // is the next candidate off the matched link, or the one with the highest linkAverage if that
    // beats the top candidate's; preferRival marks the second case.
    if (code == MAP_SEARCH_NEAR_CHOICE) {
        best = score(0);
        gap = best;
        float highest = m_list[0].linkAverage;
        bool hasRival = false;
        for (size_t k = 1; k < n; ++k) {
            if (IsMatched(m_list[k])) continue;
            if (!hasRival) {
                rival = k;
                hasRival = true;
            }
            if (m_list[k].linkAverage > highest) {
                highest = m_list[k].linkAverage;
                rival = k;
                preferRival = true;
            }
        }
        if (hasRival) {
            // With no rival the gap stays at the full score, as if the runner-up had 0.
            gap = best - score(rival);
            similar = best > maxAvg && score(rival) > maxAvg && AngleGap(0, rival) < P.SIMILAR_ANGLE;
        }
    } else {
        bool hasFirst = false;
        size_t first = 0;
        float bestLinkAvg = 0, bestAlong = 0;
        bool done = false;
        for (size_t k = 0; k < n && !done; ++k) {
            const ScoredCandidate& c = m_list[k];
            // Only candidates with inside set and a score above the lower limit compete here. The
            // first in score order becomes the choice, and later ones can only become its rival.
            if (c.inside != 1 || !(score(k) > minAvg)) continue;
            ++insideCount;
            if (!hasFirst) {
                hasFirst = true;
                first = k;
                best = score(k);
                gap = best;
                bestLinkAvg = c.linkAverage;
                bestAlong = c.alongError;
                if (code == MAP_SEARCH_NEAR_ONWARD) done = true;
            } else if (std::fabs(c.alongError - bestAlong) < alongSimilar) {
                if (std::fabs(score(k) - best) < P.MID_RELATIVE) {
                    rival = k;
                } else if (c.linkAverage > bestLinkAvg) {
                    // Later candidates are measured against the preferred rival from here on,
                    // while best stays the score of the first.
                    bestLinkAvg = c.linkAverage;
                    bestAlong = c.alongError;
                    rival = k;
                    preferRival = true;
                }
            } else if (std::fabs(c.alongError) < std::fabs(bestAlong)) {
                bestLinkAvg = c.linkAverage;
                bestAlong = c.alongError;
                rival = k;
                preferRival = true;
            }
        }
        chosen = hasFirst ? first : 0;
        if (!done) {
            // A rival of 0 means none was found: a real one comes after the first candidate, so
            // its index is at least 1.
            if (code != MAP_SEARCH_NEAR_ONWARD && insideCount >= 2 && rival != 0) {
                gap = best - score(rival);
                similar = best > maxAvg && score(rival) > maxAvg && AngleGap(first, rival) < P.SIMILAR_ANGLE;
            }
            // Nothing qualified, so the two best scores are compared directly, whether inside is
            // set or not.
            if (insideCount == 0) {
                chosen = 0;
                best = score(0);
                if (n < 2 || code == MAP_SEARCH_NEAR_ONWARD) {
                    gap = best;
                } else {
                    gap = score(0) - score(1);
                    if (score(0) > maxAvg && score(1) > maxAvg && AngleGap(0, 1) < P.SIMILAR_ANGLE) {
                        similar = true;
                        if (m_list[1].linkAverage > m_list[0].linkAverage) {
                            rival = 1;
                            preferRival = true;
                        }
                    }
                }
            }
        }
    }

    const ScoredCandidate& K = m_list[chosen];
    *chosenOut = static_cast<int>(chosen);
    // The link already matched needs only the lower limit, which keeps the result from jumping
    // between roads. With limits of 50 and 80, a score of 60 holds the matched link but is
    // ambiguous on another.
    if (IsMatched(K) && best >= minAvg) {
        // A large alongError means the fix does not fit the travel along the link, so even the
        // matched link is doubted.
        if (K.inside == 1 && std::fabs(K.alongError) > static_cast<float>(P.ALONG_KEEP_TH)) return MAP_DECIDE_AMBIGUOUS;
        return MAP_DECIDE_MATCH;
    }
    if (code == MAP_SEARCH_NEAR_CHOICE && !similar && best >= maxAvg) return MAP_DECIDE_JUNCTION;
    // A clear winner: a big lead, no other candidate, or a single one that qualified. Without a
    // qualified candidate it still counts as ambiguous.
    if (best >= maxAvg && (gap >= P.BIG_RELATIVE || n == 1 || insideCount == 1))
        return insideCount > 0 ? MAP_DECIDE_MATCH : MAP_DECIDE_AMBIGUOUS;
    if (similar) {
        // The rival replaces the choice only among similar candidates; elsewhere preferRival has
        // no effect.
        if (preferRival) *chosenOut = static_cast<int>(rival);
        return MAP_DECIDE_SIMILAR;
    }
    return best >= maxAvg && gap >= P.MID_RELATIVE ? MAP_DECIDE_MATCH : MAP_DECIDE_AMBIGUOUS;
}

// The survivors are what Merge finds at the next fix. A score of exactly -1 is dropped whatever
// the limit.
void CCandidateSelector::Prune() {
    const double minAvg = m_params->ABSOLUTE_MIN_AVG;
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&](const ScoredCandidate& c) {
                                    return static_cast<double>(c.score) < minAvg || c.score == -1.0f;
                                }),
                 m_list.end());
}

MatchResultEx CCandidateSelector::Select(const FixState& state, std::vector<LinkCandidate>&& found, int code) {
    m_state = state;
    m_result = MatchResultEx{};
    m_pendingDX = m_pendingDY = 0;
    {
        // The keys are collected before Merge, which moves the candidates out of found and empties
        // it.
        std::vector<LinkKey> keys;
        keys.reserve(found.size());
        for (const LinkCandidate& c : found) keys.push_back(c.Key());
        m_history->KeepLinks(keys.data(), keys.size());
    }
    Merge(std::move(found));
    m_scorer.Score(m_state, m_list, code);
    int k = 0;
    const int outcome = Decide(code, &k);
    if (outcome == MAP_DECIDE_NONE) {
        NoRoad();
        return m_result;
    }
    // K refers into m_list, so everything needed from it is copied before Prune shifts the
    // elements.
    const ScoredCandidate& K = m_list[static_cast<size_t>(k)];
    switch (outcome) {
        case MAP_DECIDE_MATCH:
            m_result.status = MAP_MATCH_OK;
            m_result.distance = K.distance;
            break;
        // The raw fix stands in as the position here; Shift may move it afterwards.
        case MAP_DECIDE_AMBIGUOUS:
            m_result.status = MAP_MATCH_AMBIGUOUS;
            m_result.x = state.x;
            m_result.y = state.y;
            m_result.heading = state.heading;
            m_result.moved = state.moved;
            break;
        default:
            m_result.status = outcome == MAP_DECIDE_SIMILAR ? MAP_MATCH_SIMILAR : MAP_MATCH_JUNCTION;
            m_result.moved = state.moved;
            break;
    }
    m_result.tileX = K.tileX;
    m_result.tileY = K.tileY;
    m_result.link = K.link;
    m_result.time = state.time;
    // Runs after the status is set and before Shift, which needs the offset it leaves behind.
    Project(K);

    Prune();
    // If even the chosen link fell below the limit and nothing is left, the outcome becomes no
    // road after all.
    if (m_list.empty()) {
        NoRoad();
        return m_result;
    }
    Shift();
    // The list is still in score order, so the result array receives the best candidates.
    const size_t count = std::min<size_t>(m_list.size(), MAP_MATCH_MAX_RESULT_CANDIDATES);
    for (size_t i = 0; i < count; ++i) {
        const ScoredCandidate& c = m_list[i];
        MatchCandidate& out = m_result.candidates[i];
        out.tileX = c.tileX;
        out.tileY = c.tileY;
        out.link = c.link;
        out.score = c.score;
        out.distance = c.distance;
        // -1 marks a distance that was not worked out. Only similar matches get one for each
        // listed candidate, and the chosen link reuses the value from Project.
        out.toEnd = -1;
        if (m_result.status == MAP_MATCH_SIMILAR)
            out.toEnd = sameLink(c, m_result.tileX, m_result.tileY, m_result.link)
                            ? m_result.toEnd
                            : static_cast<int32_t>(AlongToEnd(c));
    }
    m_result.candidateCount = static_cast<uint16_t>(count);
    return m_result;
}

// Shift leaves the averages and the reference alone for this status, so a gap in the road network
// does not lose a learned offset.
void CCandidateSelector::NoRoad() {
    m_result.status = MAP_MATCH_NO_ROAD;
    m_result.x = m_state.x;
    m_result.y = m_state.y;
    m_result.heading = m_state.heading;
    m_result.time = m_state.time;
    Shift();
}

// ---- Shift -------------------------------------------------------------------------------

void CCandidateSelector::Shift() {
    const MatchParams& P = *m_params;
    if (m_result.status == MAP_MATCH_OK) {
        // A match ends any run of ambiguous fixes, so the next one sets a new reference.
        m_refPoint = MapPoint{0, 0};
        m_refTime = MatchDateTime{};
        m_sumDX += m_pendingDX;
        m_sumDY += m_pendingDY;
        ++m_countX;
        ++m_countY;
        // A counter that has come round to 0 would divide by zero below, so everything starts
        // again.
        if (m_countX == 0 || m_countY == 0) {
            m_sumDX = m_sumDY = m_avgDX = m_avgDY = 0;
            m_countX = m_countY = 0;
        } else if (m_countX == P.MAX_SHIFT_SAVE || m_countY == P.MAX_SHIFT_SAVE) {
            m_sumDX = m_sumDY = 0;
            m_countX = m_countY = 0;
        } else {
            // The mean offset from fix to road: offsets of 4 and 6 give 5.
            m_avgDX = m_sumDX / m_countX;
            m_avgDY = m_sumDY / m_countY;
        }
        return;
    }
    if (m_result.status != MAP_MATCH_AMBIGUOUS) return;
    // The sums start over at an ambiguous fix, but the averages stay, as they are applied below.
    m_sumDX = m_sumDY = 0;
    m_countX = m_countY = 0;
    // The first ambiguous fix after a match becomes the reference for the time and distance
    // limits.
    if (m_refPoint.x == 0 && m_refPoint.y == 0 && isZero(m_refTime)) {
        m_refPoint = MapPoint{m_state.x, m_state.y};
        m_refTime = m_state.time;
    } else {
        const int32_t t = SecondsBetween(m_refTime, m_state.time);
        // SecondsBetween gives 0 for unusable dates, so these end the shifting just as a time that
        // is too long does. The averages stay 0 until another match.
        if (t <= 0 || static_cast<uint32_t>(t) > P.SHIFT_MAX_TIME) {
            m_avgDX = m_avgDY = 0;
            return;
        }
    }
    if (m_frame->Distance(m_refPoint, MapPoint{m_state.x, m_state.y}) > P.SHIFT_MAX_LENGTH) {
        m_avgDX = m_avgDY = 0;
        return;
    }
    // The offset was taken as road minus fix in frame units, so adding it to the fix there moves
    // it towards the road.
    const FramePoint f = m_frame->ToFrame(MapPoint{m_result.x, m_result.y});
    const MapPoint moved = m_frame->FromFrame(
        FramePoint{f.x + static_cast<int32_t>(m_avgDX), f.y + static_cast<int32_t>(m_avgDY)});
    m_result.x = moved.x;
    m_result.y = moved.y;
}

// ---- Dates -------------------------------------------------------------------------------

int32_t CCandidateSelector::DayNumber(int year, int month, int day) {
    // Returns -1 for values out of range. The count starts with 1 for 1 January 2001. Day 31
    // passes in any month.
    if (year < 2001 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int y = year - 2001;
    // Counts the leap days of completed years only; the current year's is added in the loop. 1
    // March 2004 gives 1095 + 31 + 29 + 1 = 1156.
    int32_t n = 365 * y + y / 4 - y / 100 + y / 400;
    const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
    for (int m = 1; m < month; ++m) n += m == 2 && leap ? 29 : kDays[m - 1];
    return n + day;
}

// Dates that DayNumber refuses give 0, as does an earlier year in to. Within one year the result
// can be negative.
int32_t CCandidateSelector::SecondsBetween(const MatchDateTime& from, const MatchDateTime& to) {
    if (from.year > to.year) return 0;
    const int64_t d1 = DayNumber(from.year, from.month, from.day);
    const int64_t d2 = DayNumber(to.year, to.month, to.day);
    if (d1 * 86400 < 0 || d2 * 86400 < 0) return 0;
    // The day difference makes up for a negative time of day: from 23:59:50 to 00:00:05 gives
    // -86385 + 86400 = 15.
    const int64_t s = ((static_cast<int64_t>(to.hour) - from.hour) * 60 + (to.minute - from.minute)) * 60 +
                      (to.second - from.second) + (d2 - d1) * 86400;
    // Dates far apart exceed 32 bits, so the result is held at the limits instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}
