/*
 * Judges position fixes before the search for roads, and fills gaps between them with estimates.
 * Filter sends a valid fix to Judge, which compares it with m_current, the last position taken,
 * and either holds that position or hands on a filled FixState. Any other fix goes to NoFix, which
 * steps the road follower and moves m_current along with its estimates. Estimate and Held give out
 * what belongs to the code just returned, so they are read before the next Filter call.
 */
#include "cycling/map/match/fix_filter.h"

namespace {

// When fixes come back after an estimate, a fix this close to the estimate
// or to the last accepted fix counts as one of the first fixes near the old
// position; three of them end the waiting.
constexpr double kBackNearEstimate = 10.0;
constexpr double kBackNearAccepted = 60.0;
constexpr int kBackFixes = 3;
constexpr uint16_t kStayCountLimit = 65530;

MapPoint positionOf(const FixState& s) { return MapPoint{s.x, s.y}; }

}  // namespace

CFixFilter::CFixFilter()
    : m_frame(nullptr),
      m_history(nullptr),
      m_params(nullptr),
      m_started(false),
      m_current{},
      m_accepted{},
      m_held{},
      m_shortMoves(0),
      m_estimatePending(false),
      m_pendingCount(0),
      m_idle(false),
      m_hasEstimate(false),
      m_estimate{} {}

void CFixFilter::Init(CMatchFrame* frame, CMatchHistory* history, const MatchParams* params,
                      CJunctionTable* junctions, CLinkTable* links) {
    m_frame = frame;
    m_history = history;
    m_params = params;
    m_started = false;
    m_shortMoves = 0;
    m_current = FixState{};
    m_accepted = FixState{};
    m_follower.Init(frame, history, junctions, links);
}

int CFixFilter::Filter(MatchInput input, FixState* out) {
    m_hasEstimate = false;
    if (input.valid != 1) return NoFix(input);
    if (m_follower.IsActive()) m_follower.Stop();
    m_idle = false;
    if (m_estimatePending) {
        MapPoint p;
        mapDegreesToPoint(input.longitude, input.latitude, &p);
        const double d1 = m_frame->Distance(positionOf(m_current), p);
        const double d2 = m_frame->Distance(positionOf(m_accepted), p);
        // Near means within 10 of the estimate or within 60 of the last accepted fix, so 40 from
        // the one and 50 from the other still counts. Near fixes 1 and 2 return here with no new
        // estimate to fetch; the third goes on to Judge, and a fix far from both does so at once.
        if (!(d1 > kBackNearEstimate && d2 > kBackNearAccepted) && ++m_pendingCount < kBackFixes)
            return MAP_FILTER_ESTIMATE;
        m_estimatePending = false;
    }
    return Judge(input, out);
}

bool CFixFilter::NextEstimate() {
    if (!m_follower.Advance(&m_estimate)) return false;
    // Only the position and cell of m_current move. Its speed stays that of the last fix, and
    // m_accepted stays put, so a returning fix can be measured against both places.
    m_current.x = m_estimate.x;
    m_current.y = m_estimate.y;
    m_current.cellX = m_estimate.tileX;
    m_current.cellY = m_estimate.tileY;
    m_hasEstimate = true;
    return true;
}

int CFixFilter::EndEstimate(const MatchInput& input) {
    m_follower.Stop();
    m_estimatePending = false;
    m_idle = true;
    m_held = m_history->GetLast();
    m_held.status = MAP_MATCH_NO_ROAD;
    m_held.moved = 0;
    m_held.time = input.time;
    return MAP_MATCH_KEEP;
}

int CFixFilter::NoFix(const MatchInput& input) {
    if (!m_started) {
        m_held = m_history->GetLast();
        return MAP_MATCH_KEEP;
    }
    // The next estimate is taken now, so that the end of the path is known
    // before this fix is reported as estimated.
    if (m_follower.IsActive()) return NextEstimate() ? MAP_FILTER_ESTIMATE : EndEstimate(input);
    // Fixes came back and were lost again before the waiting ended: the
    // estimate goes on from where it stood.
    m_estimatePending = false;
    // Once no path could be planned or the path has run out, no new plan is tried until a valid
    // fix clears m_idle.
    if (m_idle) return MAP_MATCH_IDLE;
    if (!m_follower.Plan()) {
        m_idle = true;
        return MAP_MATCH_IDLE;
    }
    m_follower.Start(m_current.speed);
    if (!NextEstimate()) {
        m_follower.Stop();
        m_idle = true;
        return MAP_MATCH_IDLE;
    }
    m_estimatePending = true;
    m_pendingCount = 0;
    return MAP_FILTER_ESTIMATE;
}

int CFixFilter::Estimate(MatchResult* out) {
    if (m_hasEstimate) {
        m_hasEstimate = false;
        *out = m_estimate;
        return 1;
    }
    if (m_follower.IsActive()) m_follower.Stop();
    return 0;
}

void CFixFilter::RestartAt(const FixState& s, double moved) {
    m_held = MatchResultEx{};
    m_held.status = MAP_MATCH_NO_ROAD;
    m_held.x = s.x;
    m_held.y = s.y;
    m_held.heading = s.heading;
    m_held.time = s.time;
    m_held.moved = moved;
    m_history->PushLast(m_held);
}

int CFixFilter::Judge(const MatchInput& input, FixState* out) {
    const MatchParams& P = *m_params;
    MapPoint p;
    mapDegreesToPoint(input.longitude, input.latitude, &p);
    const MapCell cell = m_frame->CellOf(p);
    // The first fix always sets the matrix: the frame starts without one,
    // and a first fix in cell (0, 0) would not look like a change of cell.
    if (!m_started || !m_frame->HasMatrix() || cell.x != m_current.cellX || cell.y != m_current.cellY)
        m_frame->SetMatrixAt(p);

    FixState s{};
    s.valid = 1;
    s.x = p.x;
    s.y = p.y;
    s.cellX = cell.x;
    s.cellY = cell.y;
    s.heading = static_cast<uint32_t>(input.course);
    s.speed = input.speed;
    s.time = input.time;

    if (!m_started) {
        m_history->ClearMatched();
        RestartAt(s, 0);
        m_current = s;
        m_started = true;
        return MAP_MATCH_KEEP;
    }

    enum { Hold, Stay, Jump, Accept } action;
    const double d = m_frame->Distance(positionOf(m_current), p);
    const double speed = input.speed;
    // Above FAST_SPEED the jump limit is not tested. At lower speeds, m_shortMoves reaching
    // STOP_JUDGE means a stop, and a move up to STOP_RELEASE_LENGTH then counts only with a speed
    // above STOP_RELEASE_SPEED.
    if (speed > P.FAST_SPEED) {
        action = d < P.STOP_LENGTH ? Hold : Accept;
    } else if (d <= P.PASS_LENGTH) {
        action = Hold;
    } else if (m_shortMoves >= P.STOP_JUDGE && d <= P.STOP_RELEASE_LENGTH) {
        action = speed > P.STOP_RELEASE_SPEED ? Accept : Stay;
    } else {
        action = d > P.MAX_LENGTH ? Jump : Accept;
    }

    switch (action) {
        case Hold:
        case Stay:
            // m_current is left alone, so small moves add up: with a PASS_LENGTH of 5, a slow fix
            // 3 away is held, but the next, 6 away from the same point, is past that limit.
            m_held = m_history->GetLast();
            m_held.time = input.time;
            m_held.moved = 0;
            if (action == Hold)
                ++m_shortMoves;
            else if (m_shortMoves > kStayCountLimit)
                m_shortMoves = 0;
            return MAP_FILTER_HOLD;
        case Jump:
            // The length of a jump enters the history here, while s.moved stays 0, so the metres
            // are not handed on a second time.
            RestartAt(s, d);
            break;
        case Accept:
            m_shortMoves = 0;
            s.heading = m_frame->Bearing(positionOf(m_current), p);
            s.moved = d;
            break;
    }
    s.prevX = m_current.x;
    s.prevY = m_current.y;
    *out = s;
    m_current = s;
    m_accepted = s;
    return MAP_FILTER_SEARCH;
}
