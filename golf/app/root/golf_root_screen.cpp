/*
 * Runs the background work behind the root screen and the overlay that covers the display while
 * touch is locked. StartWorkers starts five threads that read GPS, power, steps and the lock or
 * just keep time; they leave their readings in shared atomics, or in a fix guarded by a mutex, and
 * post a message to the screen. Windows are shown and closed by the screen's own methods, not by
 * the threads. StopWorkers sets one flag, wakes the threads and joins them. The walk totals come
 * from the settings at the start and go back through golfStoreWalkTotals.
 */
#include "golf/app/root/golf_root_screen.h"

#include <cstring>
#include <mutex>
#include <new>

#include "common/ui/draw/canvas.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_message_box.h"
#include "hwlib/tq880api.h"

// The starting value matches neither 0 nor 1, the two values acted on below, so no power rule
// applies before the first reading.
std::atomic<int32_t> thePowerStatus{5};
std::atomic<int32_t> theBatteryLevel{100};
std::atomic<int32_t> theLowBattery{0};
std::atomic<int32_t> theBatteryNoticeDone{0};
CGolfPopupBox* theBatteryNotice = nullptr;
WalkStats theWalkStats = {};
std::atomic<uint32_t> theStepCount{0};
std::atomic<uint32_t> theStepAux{0};
uint32_t theStepBase = 0;
uint32_t theStepLast = 0;
int32_t theStepCountStarted = 0;
// Goes from 1 to 2 when the battery notice covers the live screen, and back to 1 when the user
// closes the notice.
std::atomic<int32_t> theLiveScreenShown{0};
std::atomic<int32_t> theLockDisplayTaken{0};
int32_t theKeyLockShown = 0;
int32_t theIdleQuitArmed = 1;

namespace {

std::mutex theSharedFixLock;
GpsFix theSharedGpsFix = {};

constexpr uint32_t kWorkerPeriodMs = 1000;
constexpr uint32_t kLockPeriodMs = 500;
constexpr uint32_t kGpsWaitMs = 1000;
// Kilocalories above this speed use the rate at the speed itself.
constexpr float kRunningSpeedKmh = 15.0f;
constexpr float kWalkingSpeedKmh = 5.0f;
constexpr double kWalkRateShare = 0.2;
constexpr uint32_t kUsbFunctionBit = 4;
constexpr uint32_t kUsbAttachedBit = 1, kUsbConfiguredBit = 2;
constexpr uint64_t kIdleShortMs = 300000, kIdleLongMs = 10800000;
constexpr int32_t kLowBatteryPercent = 5, kEmptyBatteryPercent = 1, kWatchBatteryBelow = 10;
constexpr int32_t kBigLockTicks = 4;

void showFrontScreen() {
    if (CGolfScreen* front = golfFrontScreen()) front->Show();
}

}  // namespace

const GpsFix* golfGetSharedFix() {
    // Each thread gets its own copy, so the pointer stays good after the lock is released, but the
    // next call on the same thread overwrites what it points to.
    thread_local GpsFix copy;
    std::lock_guard<std::mutex> lock(theSharedFixLock);
    copy = theSharedGpsFix;
    return &copy;
}

void golfPublishSharedFix(const GpsFix& fix) {
    std::lock_guard<std::mutex> lock(theSharedFixLock);
    theSharedGpsFix = fix;
}

void golfGetWalkStats(WalkStats* out) {
    if (out) *out = theWalkStats;
}

void golfResetWalkTotals() {
    compResetStepCount();
    theWalkStats = {};
    theStepBase = 0;
    theStepCount = 0;
    // The counter restarts from 0; with the old value left here, new steps would earn no calories
    // until they passed it.
    theStepLast = 0;
    theStepCountStarted = 0;
    if (theGolfSettings) {
        theGolfSettings->ClearWalkTotals();
        theGolfSettings->Save();
    }
}

void golfStoreWalkTotals() {
    if (!theGolfSettings) return;
    theGolfSettings->options_.totalCalories = theWalkStats.totalCalories;
    // Takes the latest reading instead of theWalkStats.totalSteps, which may lag behind it until
    // the next update. This only fills the options; the caller saves them.
    theGolfSettings->options_.totalSteps = theStepBase + theStepCount.load();
}

double golfWalkCalories(uint32_t newSteps, uint32_t strideCm, uint32_t weightKg) {
    // Takes newSteps as the steps of one second: centimetres to metres, then metres per second to
    // km/h. Two steps of 70 cm give 0.7 * 2 * 3.6 = 5.04 km/h; six give 15.12 and take the running
    // branch.
    const float speed = static_cast<float>(strideCm) * 0.01f * static_cast<float>(newSteps) * 3.6f;
    const int weight = static_cast<int>(weightKg);
    if (speed > kRunningSpeedKmh) return platCalorieRate(0, weight, speed);
    // The share of 0.2 is 1 / 5, so the rate at 5 km/h is scaled in proportion to the speed: 2.5
    // km/h gives half of it.
    return static_cast<double>(platCalorieRate(0, weight, kWalkingSpeedKmh) * speed) * kWalkRateShare;
}

bool golfIdleExpired(uint32_t usbStatus, uint32_t idleMs, int32_t timeoutSeconds) {
    // A negative timeout counts as 0, and 64 bits keep the product and the sums from overflowing.
    // With a timeout of 60 s, a port attached but not configured expires after 360000 ms, any
    // other state after 10860000 ms.
    const uint64_t base = static_cast<uint64_t>(timeoutSeconds > 0 ? timeoutSeconds : 0) * 1000;
    const bool attachedOnly = (usbStatus & kUsbAttachedBit) && !(usbStatus & kUsbConfiguredBit);
    if (attachedOnly && idleMs > base + kIdleShortMs) return true;
    return idleMs > base + kIdleLongMs;
}

// ---- Root screen -----------------------------------------------------------

CGolfRootScreen::CGolfRootScreen(CWidget* parent, int32_t enabled) : CGolfScreen(parent, enabled) {}

CGolfRootScreen::~CGolfRootScreen() { StopWorkers(); }

void CGolfRootScreen::OnCreate(const UiEvent&) { StartWorkers(); }

void CGolfRootScreen::OnClose(const UiEvent&) {
    StopWorkers();
    if (theBatteryNotice) {
        CGolfPopupBox* notice = theBatteryNotice;
        theBatteryNotice = nullptr;
        notice->Destroy();
    }
}

void CGolfRootScreen::Post(uint32_t code) { uiPostEvent(UiEvent{code, GetHandle(), 0, 0, 0, 0, 0}); }

// Waits up to ms or until StopWorkers sets m_wake; false tells the worker to leave its loop.
bool CGolfRootScreen::Rest(uint32_t ms) {
    m_wake.Wait(ms);
    return !m_stop.load();
}

void CGolfRootScreen::StartWorkers() {
    if (m_workersRunning) return;
    golfPublishSharedFix(GpsFix{});
    // Flag and event are both reset before a thread starts: either one left from the last stop
    // would end or hurry the new workers.
    m_stop = false;
    m_wake.Reset();
    AddMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnGpsMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_POWER, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnPowerMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_STEPS, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnStepsMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_LOCK, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnLockMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_TICK, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnTickMsg>, nullptr);
    platThreadStart(&m_workers[GOLF_WORKER_GPS], GpsPollThread, this);
    platThreadStart(&m_workers[GOLF_WORKER_POWER], PowerPollThread, this);
    // The walk starts from the totals carried in the settings.
    theWalkStats = {};
    theWalkStats.totalCalories = theGolfSettings ? theGolfSettings->options_.totalCalories : 0.0;
    theStepBase = theGolfSettings ? theGolfSettings->options_.totalSteps : 0;
    theStepCount = 0;
    theStepAux = 0;
    theStepLast = 0;
    if (!theStepCountStarted) {
        compResetStepCount();
        compStartStepCount();
    }
    platThreadStart(&m_workers[GOLF_WORKER_STEPS], StepPollThread, this);
    platThreadStart(&m_workers[GOLF_WORKER_LOCK], LockPollThread, this);
    platThreadStart(&m_workers[GOLF_WORKER_TICK], TickThread, this);
    theLowBattery = 0;
    theBatteryNoticeDone = 0;
    theBatteryNotice = nullptr;
    m_workersRunning = true;
}

void CGolfRootScreen::StopWorkers() {
    if (!m_workersRunning) return;
    // Flag first, then event: a worker that wakes must already see m_stop. The handlers go only
    // after the joins, when no worker can post any more.
    m_stop = true;
    m_wake.Set();
    for (ThreadRecord& worker : m_workers) platThreadJoinIfRunning(&worker);
    RemoveMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnGpsMsg>, nullptr);
    RemoveMessageHandler(GOLF_MSG_POWER, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnPowerMsg>,
                         nullptr);
    RemoveMessageHandler(GOLF_MSG_STEPS, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnStepsMsg>,
                         nullptr);
    RemoveMessageHandler(GOLF_MSG_LOCK, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnLockMsg>, nullptr);
    RemoveMessageHandler(GOLF_MSG_TICK, this, uiMessageThunk<CGolfRootScreen, &CGolfRootScreen::OnTickMsg>, nullptr);
    m_workersRunning = false;
}

uint32_t CGolfRootScreen::GpsPollThread(void* self) {
    auto* screen = static_cast<CGolfRootScreen*>(self);
    GpsFix fix = {};
    uint32_t sequence = 0;
    while (!screen->m_stop.load()) {
        // Timed, so that a stop is seen while no fix comes.
        CGpsReceiver* receiver = theGpsReceiver;
        if (receiver && receiver->WaitNextFixTimeout(0, &fix, &sequence, kGpsWaitMs) == 1) {
            // Published before the message is posted, so its handler reads this fix or a newer
            // one.
            golfPublishSharedFix(fix);
            screen->Post(GOLF_MSG_GPS);
        }
        if (!screen->Rest(kWorkerPeriodMs)) break;
    }
    return 0;
}

uint32_t CGolfRootScreen::PowerPollThread(void* self) {
    auto* screen = static_cast<CGolfRootScreen*>(self);
    while (screen->Rest(kWorkerPeriodMs)) {
        // A battery driver that is not open answers an empty battery on
        // battery power; that would switch the device off.
        if (!theBatteryDriverOpen.load()) continue;
        const int32_t status = pwrGetStatus();
        if (status != thePowerStatus.load()) {
            thePowerStatus = status;
            screen->Post(GOLF_MSG_POWER);
        } else if (status == 0) {
            // The level matters only on battery power and is read only when the status has not
            // changed since the last pass, so one pass reports either a new status or a new level.
            const int32_t level = pwrGetLevel();
            if (level != theBatteryLevel.load()) {
                theBatteryLevel = level;
                screen->Post(GOLF_MSG_POWER);
            }
        }
    }
    return 0;
}

uint32_t CGolfRootScreen::StepPollThread(void* self) {
    auto* screen = static_cast<CGolfRootScreen*>(self);
    while (screen->Rest(kWorkerPeriodMs)) {
        int32_t first = 0, second = 0;
        // A failed reading keeps the last count. A good one is posted even if the count is
        // unchanged.
        if (!compGetStepStatus(&first, &second)) continue;
        theStepCount = static_cast<uint32_t>(first);
        theStepAux = static_cast<uint32_t>(second);
        screen->Post(GOLF_MSG_STEPS);
    }
    return 0;
}

uint32_t CGolfRootScreen::LockPollThread(void* self) {
    auto* screen = static_cast<CGolfRootScreen*>(self);
    // The message repeats every half second while the lock holds; ShowKeyLock ignores calls while
    // its overlay is up.
    while (screen->Rest(kLockPeriodMs))
        if (theTouchLock.load() && theLockDisplayTaken.load() != 1) screen->Post(GOLF_MSG_LOCK);
    return 0;
}

uint32_t CGolfRootScreen::TickThread(void* self) {
    auto* screen = static_cast<CGolfRootScreen*>(self);
    do screen->Post(GOLF_MSG_TICK);
    while (screen->Rest(kWorkerPeriodMs));
    return 0;
}

void CGolfRootScreen::HandlePower() {
    // A reading taken while the program closes its drivers says "empty on
    // battery"; the flag goes before the driver, so such a reading is always
    // handled after it and switches nothing off.
    if (!theBatteryDriverOpen.load()) return;
    if (thePowerStatus.load() != 0) return;
    const int32_t level = theBatteryLevel.load();
    // On battery power a level of 6 or more changes nothing, 2 to 5 raises the low-battery flag
    // for UpdateWalkStats to act on, and 1 or below powers the device down.
    if (level >= kWatchBatteryBelow) return;
    // Nothing is saved: an empty battery may not last through a write.
    if (level <= kEmptyBatteryPercent) {
        TQ880PowerDown();
        return;
    }
    if (level <= kLowBatteryPercent) theLowBattery = 1;
}

void CGolfRootScreen::UpdateWalkStats() {
    if (!theStepCountStarted) {
        theStepCountStarted = 1;
        theWalkStats.valid = 1;
        hostGetSystemTime(&theWalkStats.startTime);
    }
    const uint32_t count = theStepCount.load();
    // Only growth counts. From 12 to 14, the calories of two steps are added and theStepLast
    // becomes 14; a count that has not grown leaves both alone.
    if (count > theStepLast) {
        const uint32_t stride = theGolfSettings ? theGolfSettings->options_.strideCm : 0;
        const uint32_t weight = theGolfSettings ? theGolfSettings->options_.weightKg : 0;
        theWalkStats.totalCalories += golfWalkCalories(count - theStepLast, stride, weight);
        theStepLast = count;
    }
    theWalkStats.totalSteps = theStepBase + count;
    theWalkStats.stepAux = theStepAux.load();

    // Shown once per spell of battery power: not again after the user has closed it, not while one
    // is open, and not over the touch lock, in which case a later call shows it.
    if (theLowBattery.load() && !theBatteryNoticeDone.load() && !theBatteryNotice && !theTouchLock.load()) {
        if (theLiveScreenShown.load() == 1) theLiveScreenShown = 2;
        if (CGolfScreen* front = golfFrontScreen()) front->Hide();
        theBatteryNotice = CGolfPopupBox::ShowText(storeGetGroup3String(1), GOLF_BOX_OK, 0, 0, 0, 20, 20);
        theBatteryNotice->Show();
        theBatteryNotice->AddMessageHandler(UI_MSG_DESTROY, this, OnBatteryNoticeClosed, nullptr);
    }
    if (thePowerStatus.load() == 1) {
        if (theBatteryNotice) {
            CGolfPopupBox* notice = theBatteryNotice;
            // Cleared before Destroy so that the closing handler returns early and does not record
            // the notice as dismissed by the user.
            theBatteryNotice = nullptr;
            notice->Destroy();
            showFrontScreen();
        }
        if (theLowBattery.load() || theBatteryNoticeDone.load()) {
            theLowBattery = 0;
            theBatteryNoticeDone = 0;
        }
    }
}

void CGolfRootScreen::OnBatteryNoticeClosed(void*, const UiEvent&, void*) {
    if (!theBatteryNotice) return;  // closed by external power
    theBatteryNoticeDone = 1;
    theBatteryNotice = nullptr;
    showFrontScreen();
    if (theLiveScreenShown.load() == 2) theLiveScreenShown = 1;
}

void CGolfRootScreen::HandleTick() {
    const uint32_t status = usbGetStatus();
    if ((status & kUsbFunctionBit) && theInputEnabled.load() == 1) usbDisableFunction();
    if (golfIdleExpired(status, GetTQ880IdleTime(), blGetTimeout()) && theIdleQuitArmed) {
        // Disarmed first: the tick comes every second, and the destroy message is to be posted
        // only once.
        theIdleQuitArmed = 0;
        uiPostEvent(UiEvent{UI_MSG_DESTROY, GetHandle(), 0, 0, 0, 0, 0});
    }
}

void CGolfRootScreen::ShowKeyLock() {
    if (theKeyLockShown || theLiveScreenShown.load() == 1 || theLockDisplayTaken.load()) return;
    theKeyLockShown = 1;
    // The front screen is hidden before the overlay is made, since the overlay's constructor
    // copies the canvas as it stands.
    if (CGolfScreen* front = golfFrontScreen()) front->Hide();
    auto* overlay = new CGolfKeyLockOverlay();
    m_keyLock = overlay;
    overlay->Show();
    overlay->AddMessageHandler(UI_MSG_DESTROY, this, OnKeyLockClosed, nullptr);
}

void CGolfRootScreen::OnKeyLockClosed(void* target, const UiEvent&, void*) {
    static_cast<CGolfRootScreen*>(target)->m_keyLock = nullptr;
    theKeyLockShown = 0;
    // An open battery notice comes back ahead of the front screen, which stays hidden beneath it.
    if (theBatteryNotice)
        theBatteryNotice->Show();
    else
        showFrontScreen();
}

// ---- Touch-lock overlay ------------------------------------------------------

CGolfKeyLockOverlay::CGolfKeyLockOverlay()
    : CFocusContainer(nullptr, 0, GOLF_STATUS_HEIGHT, theScreenWidth, theScreenHeight - GOLF_STATUS_HEIGHT, 1) {
    if (CCanvas* canvas = theCanvas) {
        // The stride, not the visible width, so that the whole pixel buffer can be copied as one
        // block.
        m_snapshotW = canvas->Stride();
        m_snapshotH = canvas->Height();
        const size_t count = static_cast<size_t>(m_snapshotW) * static_cast<size_t>(m_snapshotH);
        // Without memory the pointer is null, and the overlay carries on without a background
        // copy.
        m_snapshot = new (std::nothrow) Rgb565[count];
        if (m_snapshot) std::memcpy(m_snapshot, canvas->Pixels(), count * sizeof(Rgb565));
    }
    AddMessageHandler(GOLF_MSG_SECOND, this, uiMessageThunk<CGolfKeyLockOverlay, &CGolfKeyLockOverlay::OnSecond>,
                      nullptr);
    platThreadStart(&m_thread, SecondThread, this);
}

CGolfKeyLockOverlay::~CGolfKeyLockOverlay() {
    // The saved picture goes back only if the canvas still has the same stride and height; with
    // other sizes the copy could run past the end of a buffer.
    if (CCanvas* canvas = theCanvas; canvas && m_snapshot && canvas->Stride() == m_snapshotW &&
                                     canvas->Height() == m_snapshotH)
        std::memcpy(canvas->Pixels(), m_snapshot,
                    static_cast<size_t>(m_snapshotW) * static_cast<size_t>(m_snapshotH) * sizeof(Rgb565));
    delete[] m_snapshot;
    m_stop = true;
    m_wake.Set();
    platThreadJoinIfRunning(&m_thread);
    RemoveMessageHandler(GOLF_MSG_SECOND, this,
                         uiMessageThunk<CGolfKeyLockOverlay, &CGolfKeyLockOverlay::OnSecond>, nullptr);
}

uint32_t CGolfKeyLockOverlay::SecondThread(void* self) {
    auto* overlay = static_cast<CGolfKeyLockOverlay*>(self);
    const UiHandle handle = overlay->GetHandle();
    for (;;) {
        overlay->m_wake.Wait(1000);
        if (overlay->m_stop.load()) break;
        uiPostEvent(UiEvent{GOLF_MSG_SECOND, handle, 0, 0, 0, 0, 0});
    }
    return 0;
}

void CGolfKeyLockOverlay::Paint(const UiEvent&) {
    // The background is restored before each drawing because the icons are blended: drawn over
    // their own last copy they would grow denser.
    if (CCanvas* canvas = theCanvas; canvas && m_snapshot && canvas->Stride() == m_snapshotW &&
                                     canvas->Height() == m_snapshotH)
        std::memcpy(canvas->Pixels(), m_snapshot,
                    static_cast<size_t>(m_snapshotW) * static_cast<size_t>(m_snapshotH) * sizeof(Rgb565));
    if (!theInputEnabled.load()) return;
    DrawImageBlended(GetWidth() - 40, 0, theMenu4444Images, GOLF_PIC_SMALL_LOCK);
    if (!bigIcon) return;
    if (ticks > kBigLockTicks - 1) {
        bigIcon = 0;
        ticks = 0;
        return;
    }
    int32_t w = 0, h = 0, spacerW = 0, spacerH = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_BIG_LOCK, &w, &h);
    GetImageSize(theMenu4444Images, GOLF_PIC_LOCK_SPACER, &spacerW, &spacerH);
    // Centred in the height left above the spacer: with a height of 300, a spacer of 40 and an
    // icon of 100, y is 80.
    DrawImageBlended((GetWidth() - w) / 2, (GetHeight() - spacerH - h) / 2, theMenu4444Images, GOLF_PIC_BIG_LOCK);
}

void CGolfKeyLockOverlay::OnPenDown(const UiEvent&) {
    bigIcon = 1;
    // The count runs on while the big icon is hidden, so it must restart here for the icon to get
    // its full time.
    ticks = 0;
    Invalidate();
}

void CGolfKeyLockOverlay::OnSecond(const UiEvent&) {
    if (!IsVisible()) return;
    ++ticks;
    if (bigIcon && ticks >= kBigLockTicks) {
        bigIcon = 0;
        ticks = 0;
        Invalidate();
    }
}

void CGolfKeyLockOverlay::OnKeyDown(const UiEvent& event) {
    if (event.p2 == UI_KEY_R && (event.p1 & 1)) {
        bigIcon = 0;
        Invalidate();
    }
}

void CGolfKeyLockOverlay::OnKeyUp(const UiEvent& event) {
    // Only the release unlocks; the press merely hides the big icon.
    if (event.p2 != UI_KEY_R || (event.p1 & 1)) return;
    bigIcon = 0;
    // Cleared before the overlay goes, because LockPollThread keeps posting as long as it is set.
    theTouchLock = 0;
    Destroy();
}
