#pragma once
// The recording control of the cycling program: starting, pausing, resuming
// and stopping the track log of the current activity (a GPX copy at every
// stop), closing laps, the state the per-update step of the main map keeps
// (alarms, automatic pause), the three recording buttons' pictures and the
// notice list the map and the data screen draw over their content.
// Everything here runs on the UI thread.

#include <cstdint>
#include <string>

#include "common/platform/platform.h"
#include "common/ui/draw/surface.h"
#include "cycling/app/logs/blg_format.h"

class CTextCell;

// Pictures of theCommonImages posted as notices.
enum : int32_t {
    CYC_NOTICE_DESTINATION_CLEARED = 5,
    CYC_NOTICE_DISTANCE_ALARM = 6,
    CYC_NOTICE_SPEED_ALARM = 8,
    CYC_NOTICE_TIME_ALARM = 9,
    CYC_NOTICE_PAUSE_ENDED = 10,
    CYC_NOTICE_PAUSE_BEGAN = 11,
    CYC_NOTICE_LAP_CLOSED = 19,
    CYC_NOTICE_LAP_FAILED = 20,
    CYC_PIC_LOG_ERROR = 32,
    CYC_PIC_LOG_NO_SPACE = 36,
};

// devPlaySound kinds.
enum : int32_t {
    CYC_SOUND_ERROR = 0,
    CYC_SOUND_LAP = 1,
    CYC_SOUND_ALARM = 2,
    CYC_SOUND_SPEED_ALARM = 3,
};

// One short picture message; a duration of 0 keeps it until it is removed.
struct Notice {
    ImageSetHandle imageSet;
    int32_t picture;
    uint32_t durationSeconds;
    uint32_t startSeconds;  // since 1970
};
static_assert(sizeof(Notice) == 16, "a notice is 16 bytes");

constexpr int32_t CYC_NOTICE_CAPACITY = 5;

// Oldest first.
struct NoticeList {
    Notice entries[CYC_NOTICE_CAPACITY];
    int32_t count;
};

extern NoticeList theNoticeList;
// Made by cycInitNoticeLock (the notice calls make it when nobody did).
class CHostLock;
extern CHostLock* theNoticeLock;
void cycInitNoticeLock();

// Same picture: overwritten in place (newest first). Otherwise "pause ended"
// and "pause began" replace each other in place, so both never show; else
// appended, the oldest dropped when the list is full.
void cycPostNotice(ImageSetHandle imageSet, int32_t picture, uint32_t durationSeconds, uint32_t startSeconds);
// Removes every timed notice at least its duration old (geoUnixNow).
void cycExpireNotices();
// Removes the newest speed-alarm notice and every older one.
void cycClearSpeedAlarmNotice();
void cycClearNotices();
// A notice starting now.
void cycPostNoticeNow(int32_t picture, uint32_t durationSeconds);

// Recording state (see cycStartRecording and the main map's step).
extern int32_t theRecordPaused;
extern int32_t theAutoPauseShown;
extern int32_t theLinkPreviousPoint;  // 1 at start
extern int32_t theTimeAlarmDone;
extern int32_t theDistanceAlarmDone;
extern uint32_t theTimeAlarmBase;  // trip seconds - 1 at the last time alarm
extern int32_t theDistanceAlarmCount;
extern int32_t theSpeedAlarmActive;
extern BlgDateTime theLogStartTime;
// Picture of a write error met while the map was hidden; -1 none.
extern int32_t thePendingLogError;
// The GPX exports' folder (the shell sets it from the log root).
extern char16_t theTrackFolder[PLAT_MAX_PATH];

// The main map's recording buttons, made by the main map; null without it.
extern CTextCell* theLapButton;
extern CTextCell* theStopButton;
extern CTextCell* theRecordButton;

// Switches a sounding speed alarm off; the main map installs it while it
// lives.
extern void (*theSpeedAlarmOffHook)();

enum : int32_t {
    CYC_BUTTONS_NO_LOG = 0,
    CYC_BUTTONS_RECORDING = 1,
    CYC_BUTTONS_PAUSED = 2,
};
// Pictures and enabled flags of the three buttons for a state; with no log
// the record button is left disabled (the first fix with space enables it).
void cycSetRecordButtons(int32_t state);

// The activity mode in use (theLastInfo, else the settings' own).
int32_t cycCurrentMode();

// Starts a log, or resumes a paused one: 0, or the log manager's negative
// code (CYC_LOG_ERROR, CYC_LOG_NO_SPACE).
int32_t cycStartRecording();
void cycPauseRecording();
// Stops and exports the open log; nothing without one.
void cycStopRecording();
// Closes the open lap (notice 19, or 20 when it failed); sound 1 with the
// flag.
void cycNewLap(int32_t sound);
