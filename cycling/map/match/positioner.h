#pragma once
// The positioning worker: a thread of its own waits for each GPS fix, hands
// it to the road matcher, turns the result into a PositionFix (the fix with
// the matched position, heading and candidate roads), keeps it under a lock
// and posts the notification event so that the UI thread fetches it. Also
// the navigation record the map screens share.
//
// Lock: held only while a PositionFix is stored or copied, never while
// waiting for a fix or matching.

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "common/ui/window/ui_event.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/match/map_matcher.h"

// States of a PositionFix.
constexpr int8_t MAP_POS_NONE = 0;  // before the first result
constexpr int8_t MAP_POS_ON_ROAD = 1;
constexpr int8_t MAP_POS_SIMILAR = 2;
constexpr int8_t MAP_POS_JUNCTION = 3;
constexpr int8_t MAP_POS_ESTIMATED = 4;
constexpr int8_t MAP_POS_OFF_ROAD = -1;

constexpr int MAP_POS_MAX_CANDIDATES = 7;

struct PositionCell {
    int16_t x;
    int16_t y;
};

// A fix with its road match, as the cycling program's screens read it.
struct PositionFix {
    GpsFix fix;  // as received; valid set to 1 in the estimated state
    int8_t state;
    int32_t x;  // the position to show: on the matched link, else the fix's
    int32_t y;
    uint8_t headingSteady;  // 2: the heading may be trusted
    uint32_t heading;
    uint8_t candidateCount;
    uint16_t links[MAP_POS_MAX_CANDIDATES];
    PositionCell cells[MAP_POS_MAX_CANDIDATES];
    int32_t toEnd[MAP_POS_MAX_CANDIDATES];
    uint32_t distance[MAP_POS_MAX_CANDIDATES];
};

void mapCopyPositionFix(PositionFix* out, const PositionFix& in);

// Told of every new position on the positioning thread.
class CPositionListener {
public:
    virtual ~CPositionListener();
    virtual void OnPositionFix(const PositionFix& position) = 0;
};

class CPositioner {
public:
    CPositioner();
    // Stops the thread when it still runs.
    virtual ~CPositioner();
    CPositioner(const CPositioner&) = delete;
    CPositioner& operator=(const CPositioner&) = delete;

    // Builds the matcher over road tables of its own and starts the thread;
    // the thread handle (null when it was started already).
    virtual HostThread* Start(CMapBlockCache* cache, const MapPoint& start);
    // Builds the matcher as Start does, without the thread: a recording is
    // then replayed through ProcessFix at its own pace (tools, benchmarks).
    void Prepare(CMapBlockCache* cache, const MapPoint& start);
    // One fix through the matcher into the current record, as the thread
    // handles each fix (the notification event is posted when set).
    void ProcessFix(const GpsFix& fix);
    // The event posted after every fix (nothing is posted until it is set).
    virtual void SetNotifyEvent(const UiEvent& event);
    virtual void SetListener(CPositionListener* listener);
    virtual void SetGpsSource(CGpsReceiver* receiver);
    // 1 with a copy of the current record.
    virtual int GetPositionFix(PositionFix* out);

    // Ends the thread: it notices within one short wait and is joined.
    void Stop();
    bool IsRunning() const { return m_thread.running != 0; }

    // 1 or 2 (trusted) for an unmatched heading; see the .cpp.
    uint8_t CountSteadyHeading(uint32_t heading);
    // Takes the matcher's result into the current record (under the lock).
    void ApplyMatchResult();
    // The same for a given result.
    void ApplyResult(const MatchResult& result);
    // Fixes handled by the thread so far.
    uint32_t FixCount() const { return m_fixCount.load(); }
    CMapMatcher* Matcher() { return m_matcher.get(); }

private:
    static uint32_t ThreadMain(void* self);
    void Run();

    std::atomic<CGpsReceiver*> m_source;
    CPositionListener* m_listener;
    CMapBlockCache* m_cache;
    std::unique_ptr<CJunctionTable> m_junctions;
    std::unique_ptr<CLinkTable> m_links;
    std::unique_ptr<CMapMatcher> m_matcher;
    std::unique_ptr<MatchParams> m_params;
    MatchResult m_seed;
    PositionFix m_current;
    PositionFix m_previous;
    uint32_t m_lastHeading;
    uint8_t m_steadyCount;
    UiEvent m_event;
    bool m_hasEvent;
    ThreadRecord m_thread;
    CHostLock m_lock;
    std::atomic<bool> m_stop;
    std::atomic<uint32_t> m_fixCount;
};

extern CPositioner* thePositioner;

// The navigation record the cycling program's map screens share. The map
// engine fills only the start state; the meaning of the other words belongs
// to the program.
struct NavState {
    int32_t stateWord;  // above 0 while a state that mutes sounds is active
    uint32_t modeWord;
    PositionFix position;
    MapPoint current;  // where the map is centred; the positioner's start
    uint32_t schemeWord;  // the map's colour scheme (0 day, 1 night)
    uint32_t counters[2];
    int32_t selections[4];
};

// Created by the program before the first sound is played.
extern NavState* theNavState;

void mapInitNavState(NavState* state);
