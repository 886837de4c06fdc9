/*
 * A worker thread loops over GPS fixes: each one is packed into the matcher's input, matched, and
 * merged with the result into the current record, which readers copy under the lock. A second copy
 * is kept after each result, so that a held position can be restored from it. The matcher has to
 * be built before the first fix goes through; starting the thread does that itself. Matching runs
 * outside the lock, merging and the listener call inside it, and the event is posted after its
 * release.
 */
#include "cycling/map/match/positioner.h"

#include <cstring>

#include "common/ui/window/ui_api.h"

CPositioner* thePositioner = nullptr;

namespace {

// How long one wait for a fix lasts before the stop flag is looked at again.
constexpr uint32_t kWaitMs = 200;

int8_t stateOf(int8_t status) {
    switch (status) {
        case MAP_MATCH_OK: return MAP_POS_ON_ROAD;
        case MAP_MATCH_ESTIMATED: return MAP_POS_ESTIMATED;
        case MAP_MATCH_SIMILAR: return MAP_POS_SIMILAR;
        case MAP_MATCH_JUNCTION: return MAP_POS_JUNCTION;
        default: return MAP_POS_OFF_ROAD;
    }
}

}  // namespace

void mapCopyPositionFix(PositionFix* out, const PositionFix& in) { *out = in; }

CPositionListener::~CPositionListener() = default;

CPositioner::CPositioner()
    : m_source(nullptr),
      m_listener(nullptr),
      m_cache(nullptr),
      m_seed{},
      m_current{},
      m_previous{},
      m_lastHeading(0),
      m_steadyCount(0),
      m_event{},
      m_hasEvent(false),
      m_thread{},
      m_stop(false),
      m_fixCount(0) {}

CPositioner::~CPositioner() { Stop(); }

// No lock is needed since the pointer is atomic. The worker reads it once per round and may still
// use the former receiver for the rest of that round, so that one has to outlive it.
void CPositioner::SetGpsSource(CGpsReceiver* receiver) { m_source = receiver; }

void CPositioner::SetNotifyEvent(const UiEvent& event) {
    CHostLockGuard guard(m_lock);
    m_event = event;
    m_hasEvent = true;
}

void CPositioner::SetListener(CPositionListener* listener) {
    CHostLockGuard guard(m_lock);
    m_listener = listener;
}

int CPositioner::GetPositionFix(PositionFix* out) {
    CHostLockGuard guard(m_lock);
    mapCopyPositionFix(out, m_current);
    return 1;
}

HostThread* CPositioner::Start(CMapBlockCache* cache, const MapPoint& start) {
    if (m_thread.running) return nullptr;
    // The matcher is built before the thread exists, because the thread uses it without a lock.
    // The stop flag is cleared as well, or a start after Stop would end at once.
    Prepare(cache, start);
    m_stop = false;
    return platThreadStart(&m_thread, &CPositioner::ThreadMain, this);
}

void CPositioner::Prepare(CMapBlockCache* cache, const MapPoint& start) {
    m_params = std::make_unique<MatchParams>();
    m_seed = MatchResult{};
    m_seed.status = MAP_MATCH_NO_ROAD;
    m_seed.x = start.x;
    m_seed.y = start.y;
    m_seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
    m_cache = cache;
    // Tables that cannot be opened load no tile: every fix is then off road.
    m_junctions = std::make_unique<CJunctionTable>();
    m_links = std::make_unique<CLinkTable>();
    if (cache) {
        m_junctions->Open(cache);
        m_links->Open(cache);
    }
    mapCreateMatcher(&m_matcher, m_params.get(), m_seed, m_junctions.get(), m_links.get());
}

void CPositioner::Stop() {
    if (!m_thread.running) return;
    // Set before the join, which would otherwise wait for a loop that does not end. The worker
    // sees it after its current wait and the fix in hand.
    m_stop = true;
    platThreadJoin(&m_thread);
}

uint32_t CPositioner::ThreadMain(void* self) {
    static_cast<CPositioner*>(self)->Run();
    return 0;
}

void CPositioner::Run() {
    uint32_t sequence = 0;
    GpsFix fix{};
    while (!m_stop) {
        CGpsReceiver* source = m_source;
        if (!source) {
            platSleep(kWaitMs);
            continue;
        }
        // While the receiver's reader is not running (not yet, or restarted)
        // the wait returns 0 after a short sleep; the thread keeps waiting.
        if (source->WaitNextFixTimeout(0, &fix, &sequence, kWaitMs) != 1) continue;
        ProcessFix(fix);
    }
}

void CPositioner::ProcessFix(const GpsFix& fix) {
    if (!m_matcher) return;  // neither started nor prepared
    // The matcher takes the position as 32-bit floats (steps of about 1.4 m
    // in longitude), as its input record is laid out.
    MatchInput input{};
    input.longitude = static_cast<float>(fix.longitude);
    input.latitude = static_cast<float>(fix.latitude);
    input.course = fix.course;
    input.speed = fix.speed;
    input.valid = static_cast<uint8_t>(fix.valid);
    input.time = MatchDateTime{static_cast<uint16_t>(fix.year), static_cast<uint8_t>(fix.month),
                               static_cast<uint8_t>(fix.day),  static_cast<uint8_t>(fix.hour),
                               static_cast<uint8_t>(fix.minute), static_cast<uint8_t>(fix.second), 0};
    mapMatchFix(m_matcher.get(), input);

    UiEvent event{};
    bool post;
    {
        CHostLockGuard guard(m_lock);
        // The fix goes in first: an estimated result then overrides its valid flag, and a held one
        // carries it over into the restored record.
        m_current.fix = fix;
        ApplyMatchResult();
        event = m_event;
        post = m_hasEvent;
    }
    ++m_fixCount;
    if (post) uiPostEvent(event);
}

void CPositioner::ApplyMatchResult() {
    MatchResult result;
    mapGetMatchResult(m_matcher.get(), &result);
    ApplyResult(result);
}

void CPositioner::ApplyResult(const MatchResult& r) {
    PositionFix& c = m_current;
    switch (r.status) {
        case MAP_MATCH_OK:
        case MAP_MATCH_ESTIMATED:
            c.state = stateOf(r.status);
            if (r.status == MAP_MATCH_ESTIMATED) c.fix.valid = 1;
            c.x = r.x;
            c.y = r.y;
            c.headingSteady = 2;
            c.heading = r.heading;
            c.candidateCount = 1;
            c.links[0] = r.link;
            c.cells[0] = PositionCell{r.tileX, r.tileY};
            c.toEnd[0] = r.toEnd;
            c.distance[0] = r.distance;
            m_steadyCount = 0;
            break;
        case MAP_MATCH_SIMILAR:
        case MAP_MATCH_JUNCTION:
        case MAP_MATCH_AMBIGUOUS:
        case MAP_MATCH_NO_ROAD: {
            c.state = stateOf(r.status);
            c.x = r.x;
            c.y = r.y;
            c.heading = r.heading;
            const bool counted = r.status == MAP_MATCH_AMBIGUOUS || r.status == MAP_MATCH_NO_ROAD;
            if (counted) {
                c.headingSteady = CountSteadyHeading(r.heading);
            } else {
                c.headingSteady = 2;
                m_steadyCount = 0;
            }
            int n = 0;
            if (r.status != MAP_MATCH_NO_ROAD) {
                // Extra candidates are dropped from the end of the list: of 16 listed, the first 7
                // are taken.
                n = r.candidateCount < MAP_POS_MAX_CANDIDATES ? r.candidateCount : MAP_POS_MAX_CANDIDATES;
                if (n > MAP_MATCH_MAX_RESULT_CANDIDATES) n = MAP_MATCH_MAX_RESULT_CANDIDATES;
            }
            c.candidateCount = static_cast<uint8_t>(n);
            for (int i = 0; i < n; ++i) {
                const MatchCandidate& m = r.candidates[i];
                c.links[i] = static_cast<uint16_t>(m.link);
                c.cells[i] = PositionCell{m.tileX, m.tileY};
                c.toEnd[i] = m.toEnd;
                c.distance[i] = m.distance;
            }
            break;
        }
        case MAP_MATCH_HOLD: {
            // Everything but the fix is restored: position, heading and roads stay as they were,
            // while time and speed are those of the new fix. The result's own position is not
            // read.
            const GpsFix fix = c.fix;
            c = m_previous;
            c.fix = fix;
            break;
        }
        default:
            break;
    }
    mapCopyPositionFix(&m_previous, c);
    // A held position is not reported. Through ProcessFix this call runs with the lock held, so a
    // slow listener delays the readers of the record.
    if (r.status != MAP_MATCH_HOLD && m_listener) m_listener->OnPositionFix(c);
}

// The heading counts as steady when it moved less than 20 degrees either
// way since the last one; every fourth steady heading in a row is trusted.
uint8_t CPositioner::CountSteadyHeading(uint32_t heading) {
    const uint32_t d = heading > m_lastHeading ? heading - m_lastHeading : m_lastHeading - heading;
    // The subtraction is unsigned, so differences below 20 wrap to huge values and pass; those
    // above 340 pass as turns across north: 350 to 5 gives 345, less 20 is 325. From 20 to 340 the
    // series restarts. A count of 0 means there is no earlier heading to compare.
    if (m_steadyCount != 0 && d - 20u > 320u)
        ++m_steadyCount;
    else
        m_steadyCount = 1;
    m_lastHeading = heading;
    if (m_steadyCount > 3) {
        // Going back to 1 lets this heading open the next series: in an unbroken run the 4th, 7th
        // and 10th headings return 2.
        m_steadyCount = 1;
        return 2;
    }
    return 1;
}

void mapInitNavState(NavState* state) {
    std::memset(state, 0, sizeof *state);
    // Set after the clearing, which would wipe it. The position's state is then MAP_POS_NONE.
    for (int32_t& s : state->selections) s = -1;
}
