#include "cycling/app/screens/main_map_screen.h"

#include <cmath>

#include "common/platform/dev_wrappers.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"

CMainMapScreen* theMainMapScreen = nullptr;

namespace {

constexpr int32_t kSpeedAlarmPeriodMs = 1200;
constexpr uint32_t kShortNotice = 2;
constexpr uint32_t kAlarmNotice = 5;
constexpr int32_t kMessageSeconds = 5;

void speedAlarmOff() {
    if (theMainMapScreen) theMainMapScreen->SpeedAlarmOff();
}

uint32_t alarmSeconds(uint8_t h, uint8_t m, uint8_t s) {
    return static_cast<uint32_t>(h) * 3600 + static_cast<uint32_t>(m) * 60 + s;
}

}  // namespace

int32_t cycOpenScreenCount() { return theNavState ? theNavState->stateWord : 0; }

void cycAddOpenScreen(int32_t delta) {
    if (!theNavState) return;
    theNavState->stateWord += delta;
    if (theNavState->stateWord < 0) theNavState->stateWord = 0;
}

CMainMapScreen::CMainMapScreen() : CScreen(nullptr, 0, 0, 0, 1, 1) {
    MakeRecordButtons();
    theMainMapScreen = this;
    theSpeedAlarmOffHook = speedAlarmOff;
}

CMainMapScreen::~CMainMapScreen() {
    if (m_speedAlarmTimer >= 0) StopTimer(m_speedAlarmTimer);
    theSpeedAlarmActive = 0;
    if (theMainMapScreen == this) {
        theMainMapScreen = nullptr;
        theSpeedAlarmOffHook = nullptr;
    }
    delete theLapButton;
    delete theStopButton;
    delete theRecordButton;
    theLapButton = theStopButton = theRecordButton = nullptr;
}

void CMainMapScreen::MakeRecordButtons() {
    const int32_t w = theScreenWidth, h = theScreenHeight;
    auto size = [&](int32_t image, int32_t* iw, int32_t* ih) {
        *iw = 0, *ih = 0;
        GetImageSize(theMapDecoImages, image, iw, ih);
    };
    int32_t w6, h6, w24, h24, w27, h27;
    size(6, &w6, &h6);
    size(24, &w24, &h24);
    size(27, &w27, &h27);
    auto make = [&](int32_t x, int32_t iw, int32_t ih, int32_t normal, int32_t pressed, int32_t disabled) {
        auto* cell = new CTextCell(this, x, h - 106, iw + 4, ih + 14);
        cell->imageSet = theMapDecoImages;
        cell->normalImage = normal;
        cell->pressedImage = pressed;
        cell->disabledImage = disabled;
        cell->enabled = 0;
        return cell;
    };
    const int32_t lapX = (w - 3 * w6) / 4 - 2;
    const int32_t stopX = lapX + 2 + (w - 3 * w24) / 4 + w24 - 2;
    const int32_t recordX = stopX + 2 + (w - 3 * w27) / 4 + w27 - 2;
    theLapButton = make(lapX, w6, h6, 7, 8, 6);
    theStopButton = make(stopX, w24, h24, 25, 26, 24);
    theRecordButton = make(recordX, w27, h27, 28, 29, 27);
}

void CMainMapScreen::RecordStep(const PositionFix& position) {
    CTrackLogWriter* writer = theLogManager ? theLogManager->Writer() : nullptr;
    if (!writer) return;
    if (theRecordPaused) {
        SpeedAlarmOff();
        return;
    }
    const GpsFix& fix = position.fix;
    const bool trackWasOpen = writer->TrackOpen();
    const int32_t added = theLogManager->AddFix(fix, theLinkPreviousPoint, theHeldAtStart);
    theLinkPreviousPoint = 1;
    if (added < 0) {
        OnLogWriteError(added);
        return;
    }
    TrackSummary summary{};
    writer->GetSummary(&summary);

    const int32_t mode = cycCurrentMode();
    const PauseLapConfig pause = theSettings ? theSettings->pauseLap[mode] : PauseLapConfig{};
    const AlarmConfig alarm = theSettings ? theSettings->alarm[mode] : AlarmConfig{};

    if (added == 1) {
        // A step of 0 would divide by zero and close a lap at every point.
        if (pause.autoLap == CYC_LAP_BY_DISTANCE && summary.lapOpen && pause.lapDistance != 0) {
            if (summary.tripDistance / (pause.lapDistance * 10.0) > summary.lapCount) cycNewLap(1);
        } else if (pause.autoLap == CYC_LAP_BY_TIME) {
            if (summary.lapSeconds > alarmSeconds(pause.lapHours, pause.lapMinutes, pause.lapSeconds)) cycNewLap(1);
        }
    }

    if (writer->AutoPaused()) {
        if (!theAutoPauseShown) {
            theAutoPauseShown = 1;
            cycPostNoticeNow(CYC_NOTICE_PAUSE_BEGAN, kShortNotice);
            devPlaySound(CYC_SOUND_LAP);
        }
    } else if (theAutoPauseShown) {
        theAutoPauseShown = 0;
        cycPostNoticeNow(CYC_NOTICE_PAUSE_ENDED, kShortNotice);
        devPlaySound(CYC_SOUND_LAP);
        theHeldAtStart = 0;
    } else if (theHeldAtStart && trackWasOpen && fix.valid) {
        // Moving off without an announced pause ends the hold too, or the
        // log would keep showing zero times.
        theHeldAtStart = 0;
    }

    const uint32_t alarmTime = alarmSeconds(alarm.timeHours, alarm.timeMinutes, alarm.timeSeconds);
    const int64_t elapsed = static_cast<int64_t>(summary.tripSeconds) - theTimeAlarmBase;
    if (alarm.timeAlarm != 0 && elapsed != 0 && elapsed > alarmTime) {
        const bool fire = alarm.timeAlarm == 2 || (alarm.timeAlarm == 1 && !theTimeAlarmDone);
        if (alarm.timeAlarm == 1) theTimeAlarmDone = 1;
        if (fire) {
            devPlaySound(CYC_SOUND_ALARM);
            cycPostNoticeNow(CYC_NOTICE_TIME_ALARM, kAlarmNotice);
        }
        theTimeAlarmBase = summary.tripSeconds - 1;
    }

    if (alarm.distanceAlarm != 0 && alarm.distanceStep != 0) {
        const int64_t d = static_cast<int64_t>(std::trunc(summary.tripDistance));
        const int64_t q = d / (static_cast<int64_t>(alarm.distanceStep) * 10);
        if (d != 0 && q > theDistanceAlarmCount) {
            const bool fire = alarm.distanceAlarm == 2 || (alarm.distanceAlarm == 1 && !theDistanceAlarmDone);
            if (alarm.distanceAlarm == 1) theDistanceAlarmDone = 1;
            if (fire) {
                devPlaySound(CYC_SOUND_ALARM);
                cycPostNoticeNow(CYC_NOTICE_DISTANCE_ALARM, kAlarmNotice);
            }
            theDistanceAlarmCount = static_cast<int32_t>(q);
        }
    }

    if (alarm.speedAlarm && !theAutoPauseShown && (alarm.speedLow != 0 || alarm.speedHigh != 0)) {
        const int64_t speed = fix.speed;
        const bool inside = speed >= static_cast<int64_t>(alarm.speedLow) * 100 &&
                            (alarm.speedHigh == 0 || speed <= static_cast<int64_t>(alarm.speedHigh) * 100);
        if (inside)
            SpeedAlarmOn();
        else
            SpeedAlarmOff();
    } else {
        SpeedAlarmOff();
    }
}

void CMainMapScreen::OnLogWriteError(int32_t result) {
    const int32_t picture = result == CYC_LOG_NO_SPACE ? CYC_PIC_LOG_NO_SPACE : CYC_PIC_LOG_ERROR;
    if (!IsVisible()) {
        // The data screen in front stops the log and tells the rider.
        thePendingLogError = picture;
        return;
    }
    cycStopRecording();
    cycSetRecordButtons(CYC_BUTTONS_NO_LOG);
    ShowChildMessage(picture);
    devPlaySound(CYC_SOUND_ERROR);
}

void CMainMapScreen::ShowChildMessage(int32_t picture) {
    Hide();
    cycShowMessage(theCommonImages, picture, kMessageSeconds, 1, UI_MSG_DESTROY, this,
                   uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnChildClosed>, nullptr);
    cycAddOpenScreen(1);
}

void CMainMapScreen::OnRecordButton() {
    if (!theFirstFixSeen || !theLogManager || !theLogManager->HasRoot()) return;
    if (theLogManager->Writer()) {
        if (theRecordPaused)
            cycStartRecording();
        else
            cycPauseRecording();
        return;
    }
    const int32_t started = cycStartRecording();
    if (started < 0) ShowChildMessage(started == CYC_LOG_NO_SPACE ? CYC_PIC_LOG_NO_SPACE : CYC_PIC_LOG_ERROR);
}

void CMainMapScreen::SpeedAlarmOn() {
    if (theSpeedAlarmActive) return;
    if (m_speedAlarmTimer < 0) {
        devPlaySound(CYC_SOUND_SPEED_ALARM);
        cycPostNoticeNow(CYC_NOTICE_SPEED_ALARM, 0);
        AddMessageHandler(UI_MSG_SPEED_ALARM, this, uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnSpeedAlarmTick>,
                          nullptr);
        m_speedAlarmTimer = StartTimer(UI_MSG_SPEED_ALARM, kSpeedAlarmPeriodMs);
    }
    theSpeedAlarmActive = 1;
}

void CMainMapScreen::SpeedAlarmOff() {
    if (!theSpeedAlarmActive) return;
    if (m_speedAlarmTimer >= 0) {
        cycClearSpeedAlarmNotice();
        StopTimer(m_speedAlarmTimer);
        m_speedAlarmTimer = -1;
        RemoveMessageHandler(UI_MSG_SPEED_ALARM, this,
                             uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnSpeedAlarmTick>, nullptr);
    }
    theSpeedAlarmActive = 0;
}

void CMainMapScreen::OnSpeedAlarmTick(const UiEvent&) { devPlaySound(CYC_SOUND_SPEED_ALARM); }

void CMainMapScreen::OnChildClosed(const UiEvent&) {
    SpeedAlarmOff();
    cycAddOpenScreen(-1);
    Show();
}
