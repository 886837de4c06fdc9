#pragma once
// The golf main menu's foundation: the root screen and its five background
// workers. For the root screen's whole life they copy each new fix into a
// shared record, watch the power supply and the battery, read the step
// counter, watch the touch lock and tick once a second; the events they post
// are handled here, on the application thread: the battery power-off and the
// low-battery notice, the walk statistics, the USB function kept off, the
// idle power-off and the touch-lock overlay.
//
// Workers only post events and write the words noted below. They are never
// killed: a stop flag, a wake of their timed waits, then a join.

#include <atomic>
#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "golf/app/widgets/golf_screen.h"
#include "host/host_clock.h"
#include "host/host_thread.h"

class CGolfPopupBox;
class CGolfKeyLockOverlay;

// The walk statistics, copied whole by golfGetWalkStats.
struct WalkStats {
    int32_t valid;             // 1 from the first step update
    HostSystemTime startTime;  // UTC, taken at the first step update
    uint32_t totalSteps;       // theStepBase + theStepCount
    double totalCalories;
    uint32_t stepAux;          // the counter's second value
    uint32_t reserved;
};
static_assert(sizeof(WalkStats) == 40, "WalkStats is a 40-byte record");

// Written by the power worker: 0 on battery, 1 external power (5 at load);
// the battery percent (100 at load).
extern std::atomic<int32_t> thePowerStatus;
extern std::atomic<int32_t> theBatteryLevel;
// Battery at 1-5 percent on battery power; the notice was closed (no other
// until external power).
extern std::atomic<int32_t> theLowBattery;
extern std::atomic<int32_t> theBatteryNoticeDone;
extern CGolfPopupBox* theBatteryNotice;
extern WalkStats theWalkStats;
// Written by the step worker: the counter's two values.
extern std::atomic<uint32_t> theStepCount;
extern std::atomic<uint32_t> theStepAux;
extern uint32_t theStepBase;  // steps carried over from the settings
extern uint32_t theStepLast;  // the count at the last kilocalorie update
extern int32_t theStepCountStarted;
// 1 while the front screen shows the touch lock itself; 2 while the
// low-battery notice covers such a screen.
extern std::atomic<int32_t> theLiveScreenShown;
// 1 while the settings screen's USB storage mode holds the display.
extern std::atomic<int32_t> theLockDisplayTaken;
extern int32_t theKeyLockShown;
extern int32_t theIdleQuitArmed;  // 1 at load; the idle power-off fires once

// The latest fix as one consistent copy (taken under the workers' lock), for
// the application thread. The pointer stays valid until the same thread's
// next call.
const GpsFix* golfGetSharedFix();
// The GPS worker's publication of a fix (whole, under the lock).
void golfPublishSharedFix(const GpsFix& fix);
void golfGetWalkStats(WalkStats* out);
// Resets the counter, the walk statistics and the settings' totals, saved.
void golfResetWalkTotals();
// The walk totals into the settings, in memory only; the caller saves.
void golfStoreWalkTotals();

// The kilocalories of one step update (the steps of about one second).
double golfWalkCalories(uint32_t newSteps, uint32_t strideCm, uint32_t weightKg);
// True when the idle time has run past the power-off limit for this USB
// state and backlight time-out (seconds).
bool golfIdleExpired(uint32_t usbStatus, uint32_t idleMs, int32_t timeoutSeconds);

enum : int32_t {
    GOLF_WORKER_GPS,
    GOLF_WORKER_POWER,
    GOLF_WORKER_STEPS,
    GOLF_WORKER_LOCK,
    GOLF_WORKER_TICK,
    GOLF_WORKER_COUNT,
};

class CGolfRootScreen : public CGolfScreen {
public:
    CGolfRootScreen(CWidget* parent, int32_t enabled);
    // A root screen deleted without its destroy event stops its workers here.
    ~CGolfRootScreen() override;

    void OnCreate(const UiEvent& event) override;
    void OnClose(const UiEvent& event) override;

    // Event handlers on the application thread.
    void HandlePower();
    void UpdateWalkStats();
    void HandleTick();
    void ShowKeyLock();
    static void OnBatteryNoticeClosed(void* target, const UiEvent& event, void* context);
    static void OnKeyLockClosed(void* target, const UiEvent& event, void* context);

    static uint32_t GpsPollThread(void* self);
    static uint32_t PowerPollThread(void* self);
    static uint32_t StepPollThread(void* self);
    static uint32_t LockPollThread(void* self);
    static uint32_t TickThread(void* self);

    bool WorkersRunning() const { return m_workersRunning; }
    CGolfKeyLockOverlay* KeyLock() const { return m_keyLock; }

private:
    void StartWorkers();
    void StopWorkers();
    void OnPowerMsg(const UiEvent&) { HandlePower(); }
    void OnStepsMsg(const UiEvent&) { UpdateWalkStats(); }
    void OnLockMsg(const UiEvent&) { ShowKeyLock(); }
    void OnTickMsg(const UiEvent&) { HandleTick(); }
    void OnGpsMsg(const UiEvent&) {}
    // Posts code to the screen's window.
    void Post(uint32_t code);
    // Waits up to ms; false once the workers are to stop.
    bool Rest(uint32_t ms);

    ThreadRecord m_workers[GOLF_WORKER_COUNT] = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
    bool m_workersRunning = false;
    CGolfKeyLockOverlay* m_keyLock = nullptr;  // while the touch lock's overlay is open
};

// The touch lock's cover over the golf screen area: the screen as it was,
// the small lock while input is on, and the big lock for about four seconds
// after a tap. A short release of the right key ends the lock.
class CGolfKeyLockOverlay : public CFocusContainer {
public:
    CGolfKeyLockOverlay();
    ~CGolfKeyLockOverlay() override;

    void OnCreate(const UiEvent& event) override { IgnoreEvent(event); }
    void OnClose(const UiEvent& event) override { IgnoreEvent(event); }
    void OnShow(const UiEvent& event) override { IgnoreEvent(event); }
    void OnHide(const UiEvent& event) override { IgnoreEvent(event); }
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override { IgnoreEvent(event); }
    void OnPenMove(const UiEvent& event) override { IgnoreEvent(event); }
    void OnPenLeave(const UiEvent& event) override { IgnoreEvent(event); }
    void OnPenEnter(const UiEvent& event) override { IgnoreEvent(event); }
    void OnSecond(const UiEvent& event);

    int32_t bigIcon = 0;
    int32_t ticks = 0;

private:
    static uint32_t SecondThread(void* self);

    Rgb565* m_snapshot = nullptr;  // the canvas as it was, canvas-sized
    int32_t m_snapshotW = 0, m_snapshotH = 0;
    ThreadRecord m_thread = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
};

// Pictures of the touch lock in MENU4444.
constexpr int32_t GOLF_PIC_SMALL_LOCK = 194;
constexpr int32_t GOLF_PIC_BIG_LOCK = 193;
constexpr int32_t GOLF_PIC_LOCK_SPACER = 128;
