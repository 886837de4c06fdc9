/*
 * Runs the state of a ride recording (started, paused, resumed, stopped, new lap) and keeps the
 * list of picture notices that goes with it. Starting, stopping and lap changes go through
 * theLogManager, while a pause only sets flags, buttons and notices here, and the next
 * cycStartRecording then resumes instead of opening a log. The notice functions share
 * theNoticeList and hold theNoticeLock while they read or change it. Pausing and stopping both
 * empty that list.
 */
#include "cycling/app/recording/recording.h"

#include <cstring>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/match/positioner.h"
#include "host/host_thread.h"

// Entries 0 to count - 1 are in use. New ones are appended, so index 0 is the first to be dropped
// when the list is full.
NoticeList theNoticeList = {};
CHostLock* theNoticeLock = nullptr;

int32_t theRecordPaused = 0;
int32_t theAutoPauseShown = 0;
int32_t theLinkPreviousPoint = 1;
int32_t theTimeAlarmDone = 0;
int32_t theDistanceAlarmDone = 0;
uint32_t theTimeAlarmBase = 0;
int32_t theDistanceAlarmCount = 0;
int32_t theSpeedAlarmActive = 0;
BlgDateTime theLogStartTime = {};
int32_t thePendingLogError = -1;
char16_t theTrackFolder[PLAT_MAX_PATH] = {};

CTextCell* theLapButton = nullptr;
CTextCell* theStopButton = nullptr;
CTextCell* theRecordButton = nullptr;

void (*theSpeedAlarmOffHook)() = nullptr;

namespace {

// Holds theNoticeLock for the enclosing scope, so the early returns in the notice functions
// release it too. The constructor creates the lock on first use.
class NoticeGuard {
public:
    NoticeGuard() {
        cycInitNoticeLock();
        theNoticeLock->Enter();
    }
    ~NoticeGuard() { theNoticeLock->Leave(); }
    NoticeGuard(const NoticeGuard&) = delete;
    NoticeGuard& operator=(const NoticeGuard&) = delete;
};

// Closes the gap by shifting later entries down, which keeps their order. The caller must hold the
// lock and pass an index below count, as neither is checked here.
void removeAt(NoticeList& list, int32_t index) {
    for (int32_t i = index; i + 1 < list.count; ++i) list.entries[i] = list.entries[i + 1];
    --list.count;
}

void setButton(CTextCell* button, int32_t normal, int32_t pressed, int32_t disabled, int32_t enabled) {
    if (!button) return;
    button->normalImage = normal;
    button->pressedImage = pressed;
    button->disabledImage = disabled;
    button->enabled = enabled;
}

void setEnabled(CTextCell* button, int32_t enabled) {
    if (button) button->enabled = enabled;
}

// Speed of the last matched fix in 0.1 km/h.
int32_t navSpeedTenths() {
    // Without a navigation state or a valid fix the speed counts as 0, which callers cannot tell
    // from standing still. The division truncates: 25000 gives 250 (25.0 km/h), and 99 gives 0.
    if (!theNavState || !theNavState->position.fix.valid) return 0;
    const int32_t speed = theNavState->position.fix.speed;
    return speed > 0 ? speed / 100 : 0;
}

}  // namespace

void cycInitNoticeLock() {
    if (!theNoticeLock) theNoticeLock = new CHostLock;
}

// Keeps at most one entry per picture: posting a picture already listed overwrites its times and
// image set but leaves its place in the list. Only a picture with neither itself nor its rival
// listed takes a new slot.
void cycPostNotice(ImageSetHandle imageSet, int32_t picture, uint32_t durationSeconds, uint32_t startSeconds) {
    NoticeGuard guard;
    NoticeList& list = theNoticeList;
    const Notice notice{imageSet, picture, durationSeconds, startSeconds};
    for (int32_t i = list.count - 1; i >= 0; --i)
        if (list.entries[i].picture == picture) {
            list.entries[i] = notice;
            return;
        }
    // The two automatic-pause notices contradict each other: the newer wins
    // the older's place.
    const int32_t rival = picture == CYC_NOTICE_PAUSE_BEGAN  ? CYC_NOTICE_PAUSE_ENDED
                          : picture == CYC_NOTICE_PAUSE_ENDED ? CYC_NOTICE_PAUSE_BEGAN
                                                              : -1;
    if (rival >= 0)
        for (int32_t i = list.count - 1; i >= 0; --i)
            if (list.entries[i].picture == rival) {
                list.entries[i] = notice;
                return;
            }
    // A full list gives up its entry at index 0, so the append below stays within the array.
    if (list.count == CYC_NOTICE_CAPACITY) removeAt(list, 0);
    list.entries[list.count++] = notice;
}

void cycPostNoticeNow(int32_t picture, uint32_t durationSeconds) {
    cycPostNotice(theCommonImages, picture, durationSeconds, static_cast<uint32_t>(geoUnixNow(nullptr)));
}

void cycExpireNotices() {
    NoticeGuard guard;
    NoticeList& list = theNoticeList;
    if (list.count == 0) return;
    const int64_t now = geoUnixNow(nullptr);
    // The index stays put after a removal because the next entry has moved into it.
    for (int32_t i = 0; i < list.count;) {
        const Notice& n = list.entries[i];
        // A duration of 0 never expires. With start 1000 and duration 2 the notice goes at 1002.
        // The signed 64-bit difference turns negative if the clock is behind the start, so such a
        // notice stays instead of wrapping to a huge age.
        if (n.durationSeconds != 0 && now - static_cast<int64_t>(n.startSeconds) >= n.durationSeconds)
            removeAt(list, i);
        else
            ++i;
    }
}

void cycClearSpeedAlarmNotice() {
    NoticeGuard guard;
    NoticeList& list = theNoticeList;
    for (int32_t i = list.count - 1; i >= 0; --i)
        if (list.entries[i].picture == CYC_NOTICE_SPEED_ALARM) {
            const int32_t gone = i + 1;
            for (int32_t k = gone; k < list.count; ++k) list.entries[k - gone] = list.entries[k];
            list.count -= gone;
            return;
        }
}

void cycClearNotices() {
    NoticeGuard guard;
    theNoticeList.count = 0;
}

// Lap and stop are never enabled together: lap needs a running recording, stop a paused one. Any
// other state disables all three buttons. Buttons that are still null are skipped.
void cycSetRecordButtons(int32_t state) {
    switch (state) {
        case CYC_BUTTONS_RECORDING:
            setEnabled(theLapButton, 1);
            setEnabled(theStopButton, 0);
            setButton(theRecordButton, 30, 31, -1, 1);
            break;
        case CYC_BUTTONS_PAUSED:
            setEnabled(theLapButton, 0);
            setEnabled(theStopButton, 1);
            setButton(theRecordButton, 28, 29, -1, 1);
            break;
        default:
            setEnabled(theLapButton, 0);
            setEnabled(theStopButton, 0);
            setButton(theRecordButton, 28, 29, 27, 0);
            break;
    }
}

int32_t cycCurrentMode() {
    int32_t mode = theLastInfo ? theLastInfo->mode : theSettings ? theSettings->activityMode : 0;
    // An out-of-range mode becomes 0, so the result can index theSettings->pauseLap directly.
    return mode >= 0 && mode < CYC_ACTIVITY_COUNT ? mode : 0;
}

// Returns 0 on success, otherwise CYC_LOG_ERROR or the negative code from the log manager. Those
// failures return before the buttons, alarm flags or hold change.
int32_t cycStartRecording() {
    // Resuming keeps the current log and skips the hold check below.
    if (theRecordPaused) {
        theRecordPaused = 0;
        theAutoPauseShown = 0;
    } else {
        if (!theLogManager) return CYC_LOG_ERROR;
        const int32_t mode = cycCurrentMode();
        // Whole kilograms, rounded down: 7250 becomes 72. Without settings the weight is 0.
        const int32_t weightKg = theSettings ? static_cast<int32_t>(theSettings->bodyWeight / 100) : 0;
        const int32_t started = theLogManager->Start(mode, weightKg);
        if (started < 0) return started;
        // A hold left over from an earlier log would keep this one at zero.
        theHeldAtStart = 0;
        if (theSettings) {
            const PauseLapConfig& pause = theSettings->pauseLap[mode];
            const int32_t v = navSpeedTenths();
            // The ride begins held when it already meets the automatic-pause condition. As a
            // missing fix reads as speed 0, CYC_PAUSE_NOT_MOVING also holds a start made before
            // the first valid fix.
            if ((pause.autoPause == CYC_PAUSE_NOT_MOVING && v == 0) ||
                (pause.autoPause == CYC_PAUSE_BELOW_SPEED && v <= pause.pauseSpeed))
                theHeldAtStart = 1;
        }
    }
    cycSetRecordButtons(CYC_BUTTONS_RECORDING);
    // Both flags are cleared on resume as well as on a new start, whereas theTimeAlarmBase and
    // theDistanceAlarmCount are reset only by cycStopRecording and so survive a pause.
    theTimeAlarmDone = 0;
    theDistanceAlarmDone = 0;
    return 0;
}

void cycPauseRecording() {
    cycSetRecordButtons(CYC_BUTTONS_PAUSED);
    theRecordPaused = 1;
    // The way ridden while paused is not part of the trip.
    theLinkPreviousPoint = 0;
    cycClearNotices();
}

void cycStopRecording() {
    // With no log open nothing is touched, not even the pause flags.
    if (!theLogManager || !theLogManager->Writer()) return;
    // Stop comes first because it is handed theLogStartTime to fill, and the export then uses that
    // value.
    theLogManager->Stop(&theLogStartTime);
    theLogManager->ExportGpx(cycCurrentMode(), theLogStartTime, theTrackFolder);
    theRecordPaused = 0;
    theAutoPauseShown = 0;
    theDistanceAlarmCount = 0;
    theTimeAlarmBase = 0;
    theHeldAtStart = 0;
    setEnabled(theStopButton, 0);
    // Without a log a sounding alarm would go on beeping over the data screen.
    if (theSpeedAlarmOffHook) theSpeedAlarmOffHook();
    cycClearNotices();
}

void cycNewLap(int32_t sound) {
    if (!theLogManager || !theLogManager->Writer()) return;
    // The writer's own totals: a formatter may not have run since the last fix.
    TrackSummary summary{};
    // Taken before NewLap so that the totals still belong to the lap being closed. If the summary
    // cannot be read, theLastLapSummary keeps its earlier value and the lap is closed all the
    // same.
    if (theLogManager->Writer()->GetSummary(&summary)) theLastLapSummary = cycLapPart(summary);
    const int32_t closed = theLogManager->NewLap();
    // Only a result of exactly 1 counts as closed. Either notice lasts 2 seconds, and the sound
    // depends on the argument alone, not on the result.
    cycPostNoticeNow(closed == 1 ? CYC_NOTICE_LAP_CLOSED : CYC_NOTICE_LAP_FAILED, 2);
    if (sound) devPlaySound(CYC_SOUND_LAP);
}
