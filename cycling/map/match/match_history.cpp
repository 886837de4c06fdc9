/*
 * Provides the flat frame in which the matcher measures, and its memory of results and links.
 * CMatchFrame turns map points into frame points with a 2x2 matrix before it takes a distance or
 * bearing between them, so the matrix has to be set first. CMatchHistory keeps the last result and
 * the last matched one, and a list of link averages in which a new link starts unconfirmed and can
 * borrow the average of the link before it.
 */
#include "cycling/map/match/match_history.h"

#include <cmath>
#include <cstdlib>

#include "common/platform/geo.h"

// ---- CMatchFrame -----------------------------------------------------------------------

CMatchFrame::CMatchFrame(uint16_t level)
    : key(level), a(0), b(0), c(0), d(0), ia(0), ib(0), ic(0), id(0), m_hasMatrix(false) {}

void CMatchFrame::SetMatrix(double ma, double mb, double mc, double md) {
    a = ma;
    b = mb;
    c = mc;
    d = md;
    const double det = a * d - b * c;
    // Without a usable determinant the inverse is all zeros, and FromFrame gives (0, 0) for any
    // point. With a = 2, d = 4 and b = c = 0, det is 8, ia 0.5 and id 0.25.
    m_hasMatrix = det != 0 && std::isfinite(det);
    if (!m_hasMatrix) {
        ia = ib = ic = id = 0;
        return;
    }
    ia = d / det;
    ib = -b / det;
    ic = -c / det;
    id = a / det;
}

void CMatchFrame::SetMatrixAt(MapPoint reference) {
    double ma, mb, mc, md;
    mapUnitScaleAt(reference, &ma, &mb, &mc, &md);
    SetMatrix(ma, mb, mc, md);
}

FramePoint CMatchFrame::ToFrame(MapPoint p) const {
    return FramePoint{mapTruncToInt32(a * p.x + b * p.y), mapTruncToInt32(c * p.x + d * p.y)};
}

MapPoint CMatchFrame::FromFrame(FramePoint f) const {
    return MapPoint{mapTruncToInt32(ia * f.x + ib * f.y), mapTruncToInt32(ic * f.x + id * f.y)};
}

double CMatchFrame::Distance(FramePoint p, FramePoint q) const {
    const int64_t dx = static_cast<int64_t>(q.x) - p.x;
    const int64_t dy = static_cast<int64_t>(q.y) - p.y;
    if (dx == 0) return static_cast<double>(std::llabs(dy));
    if (dy == 0) return static_cast<double>(std::llabs(dx));
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

double CMatchFrame::Distance(MapPoint p, MapPoint q) const { return Distance(ToFrame(p), ToFrame(q)); }

namespace {
int32_t clampToInt32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }
}  // namespace

uint32_t CMatchFrame::Bearing(FramePoint p, FramePoint q) const {
    // Equal points have no direction and give 0, which also means north. A move along +x has the
    // angle 0, and 450 - 0 comes down to 90, east.
    if (p == q) return 0;
    const int32_t dx = clampToInt32(static_cast<int64_t>(q.x) - p.x);
    const int32_t dy = clampToInt32(static_cast<int64_t>(q.y) - p.y);
    // The angle from the x axis toward y, turned into a compass bearing.
    return static_cast<uint32_t>(geoNormalizeDeg(450 - geoBearingDeg(dy, dx)));
}

uint32_t CMatchFrame::Bearing(MapPoint p, MapPoint q) const { return Bearing(ToFrame(p), ToFrame(q)); }

MapCell CMatchFrame::CellOf(MapPoint p) const {
    const int64_t size = key.cellSize;
    return MapCell{static_cast<int16_t>(p.x / size), static_cast<int16_t>(p.y / size)};
}

// ---- CMatchHistory ---------------------------------------------------------------------

CMatchHistory::CMatchHistory() : m_matched{}, m_matchedValid(false), m_last{} {}

void CMatchHistory::Init(const MatchResult& seed) {
    m_matchedValid = false;
    m_stats.clear();
    MatchResultEx record{};
    static_cast<MatchResult&>(record) = seed;
    record.moved = 0;
    record.sinceMatch = 0;
    PushMatched(record);
}

void CMatchHistory::PushMatched(const MatchResultEx& record) {
    m_matched = record;
    m_matched.sinceMatch = 0;
    m_matchedValid = true;
    PushLast(m_matched);
}

void CMatchHistory::PushLast(const MatchResultEx& record) {
    m_last = record;
    // The running total lives in m_matched and is copied into each last record: after a match with
    // moved 0, records of 10 and 15 metres get 10 and 25.
    m_matched.sinceMatch += record.moved;
    m_last.sinceMatch = m_matched.sinceMatch;
}

int CMatchHistory::GetMatched(MatchResultEx* out) {
    if (!m_matchedValid) return 0;
    // A matched record with tile (0, 0) counts as none, and stays so until the next PushMatched.
    if (m_matched.tileX == 0 && m_matched.tileY == 0) {
        m_matchedValid = false;
        return 0;
    }
    *out = m_matched;
    return 1;
}

void CMatchHistory::ClearMatched() {
    m_matched.sinceMatch = 0;
    m_matchedValid = false;
}

// ---- Link statistics ---------------------------------------------------------------------

LinkStat* CMatchHistory::FindStat(LinkKey key) {
    for (LinkStat& s : m_stats)
        if (s.key == key) return &s;
    return nullptr;
}

// A confirmed link is left as it is. An unconfirmed one takes its values from the link before it,
// and of several such links the one with the highest average wins: 5 and then 7 gives 7, and a
// later 6 changes nothing.
void CMatchHistory::NoteTransition(LinkKey from, LinkKey to, bool first) {
    LinkStat* target = FindStat(to);
    bool existed = false;
    if (target) {
        if (target->confirmed) return;
        existed = true;
    } else {
        if (m_stats.size() >= MAP_MATCH_MAX_LINK_STATS) return;
        m_stats.push_back(LinkStat{to, from, 0, 0.0f, 0});
        target = &m_stats.back();
    }
    if (first) return;
    // Looked up only now, because push_back can move the list and leave earlier pointers dangling.
    const LinkStat* source = FindStat(from);
    if (!source) return;
    if (existed && !(source->average > target->average)) return;
    target->average = source->average;
    target->samples = source->samples;
    target->pred = from;
}

void CMatchHistory::KeepLinks(const LinkKey* keys, size_t count) {
    std::vector<LinkStat> kept;
    for (const LinkStat& s : m_stats)
        for (size_t i = 0; i < count; ++i)
            if (keys[i] == s.key) {
                kept.push_back(s);
                break;
            }
    m_stats.swap(kept);
}

float CMatchHistory::UpdateLinkAverage(LinkKey key, float value) {
    LinkStat* s = FindStat(key);
    if (!s) return 0;
    if (!s->confirmed) {
        LinkStat* pred = FindStat(s->pred);
        if (pred && !pred->confirmed) pred->confirmed = 1;
    }
    // The count stops at 65535, since a wrap to 0 would make the division below one by zero. An
    // average of 4 from one sample and a new value of 8 give (1 * 4 + 8) / 2 = 6.
    if (s->samples < 0xFFFF) ++s->samples;
    const float n = s->samples;
    s->average = ((n - 1) * s->average + value) / n;
    s->confirmed = 1;
    for (LinkStat& other : m_stats)
        if (other.pred == key && !other.confirmed) {
            other.average = s->average;
            other.samples = s->samples;
        }
    return s->average;
}

// Confirms without adding a sample; from then on NoteTransition and the averages of other links no
// longer overwrite this one.
void CMatchHistory::ConfirmLink(LinkKey key) {
    for (LinkStat& s : m_stats)
        if (s.key == key) s.confirmed = 1;
}
