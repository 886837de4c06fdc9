/*
 * Shows the moving map and does the work that each new position brings. The positioner's message
 * leads to OnGpsFixBody, which picks a heading and a point, moves the map through SetPosition and
 * then feeds the track log, laps and alarms in RecordStep. The renderer answers a request with a
 * frame message; ShowFrame brings that frame to the front, and Paint draws it with the marks, bars
 * and buttons. Most child screens hide the map and raise the shared open-screen count; their
 * destroy message leads back to ReturnToMap, which lowers it. Map drawing and pen input rest while
 * that count is not 0.
 */
#include "cycling/app/screens/main_map_screen.h"

#include <cmath>
#include <new>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/platform/platform.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/screens/map_browse_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/num_screen.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/render/map_drawer.h"
#include "cycling/map/render/map_renderer.h"
#include "cycling/map/render/map_style.h"

CMainMapScreen* theMainMapScreen = nullptr;
const int32_t CMainMapScreen::kNoFlag = 0;
int32_t theFirstPaint = 1;

namespace {

constexpr int32_t kSpeedAlarmPeriodMs = 1200;
constexpr uint32_t kShortNotice = 2;
constexpr uint32_t kAlarmNotice = 5;
constexpr int32_t kMessageSeconds = 5;

// A plain function for theSpeedAlarmOffHook, so that other code can silence the alarm without
// holding the map screen; without a map it does nothing.
void speedAlarmOff() {
    if (theMainMapScreen) theMainMapScreen->SpeedAlarmOff();
}

// 1 h 30 min 15 s gives 3600 + 1800 + 15 = 5415.
uint32_t alarmSeconds(uint8_t h, uint8_t m, uint8_t s) {
    return static_cast<uint32_t>(h) * 3600 + static_cast<uint32_t>(m) * 60 + s;
}

}  // namespace

namespace {

// Pictures of theMapDecoImages.
constexpr int32_t kClearImage = 34, kClearPressed = 35;
constexpr int32_t kDetailImage = 36, kDetailPressed = 37;
// Pictures of theCommonImages.
constexpr int32_t kBusyImage = 39;
constexpr int32_t kLowBatteryPicture = 21;
constexpr int32_t kClearQuestionPicture = 4;
constexpr int32_t kClearedNotice = 5;
constexpr int32_t kLowBatteryLevel = 5;
constexpr int32_t kHoldOffMs = 10000;
constexpr int32_t kLastLadderIndex = MAP_LADDER_LENGTH - 1;
constexpr double kPixelFactor = 1800.0;
constexpr uint32_t kDrawerLimit = 40;
constexpr Rgb565 kStatusLineColour = 0x9CD3;

// The result indexes the per-mode arrays, so a missing record or a mode out of range falls back to
// mode 0.
int32_t currentMode() {
    return theLastInfo && theLastInfo->mode < CYC_ACTIVITY_COUNT ? theLastInfo->mode : 0;
}

bool hasDestination() { return thePosMemoList && thePosMemoList->destinationSet; }

bool dataScreenShown() { return theLastInfo && theLastInfo->dataScreen[currentMode()]; }

MapPoint currentPosition() { return theNavState ? theNavState->current : MapPoint{0, 0}; }

struct ImageSetSlot {
    ImageSetHandle* handle;
    const char* name;
};
const ImageSetSlot kImageSets[6] = {
    {&theMapIconImages, "MAPICON"}, {&theTextSymbolImages, "TXTSYM"}, {&theMapDecoImages, "MAPDECO"},
    {&theCommonImages, "COMMON"},   {&theMenuImages, "MENU"},         {&theSmallMenuImages, "MENU_S"},
};

// The list is saved at once, so the destination does not come back at the next start. The caller
// still has to hide the two destination buttons.
void clearDestination() {
    if (!thePosMemoList) return;
    thePosMemoList->destination = PosMemo{};
    thePosMemoList->destinationSet = 0;
    thePosMemoList->Save();
}


// Children may outlive the map at the end of the run; their closing
// handlers then find no map to return to.
template <void (CMainMapScreen::*M)(const UiEvent&)>
void whileMapLives(void* target, const UiEvent& event, void*) {
    // Only the address is compared; the target is not read until it has proved to be the live map.
    if (theMainMapScreen == target) (static_cast<CMainMapScreen*>(target)->*M)(event);
}
// This form also hands on the context, here the closing child itself, so that the handler can read
// the answer the child holds.
template <void (CMainMapScreen::*M)(const UiEvent&, void*)>
void whileMapLivesWith(void* target, const UiEvent& event, void* context) {
    if (theMainMapScreen == target) (static_cast<CMainMapScreen*>(target)->*M)(event, context);
}

}  // namespace

// The sources are tried in order. At CYC_FAST_SPEED and above with a valid fix the course wins
// even over a calibrated compass; below that come the compass, then the matched road's heading
// with its own steadiness, and last the course again. With an invalid fix that last case is not
// steady, so SetPosition updates theHeading but leaves a heading-up map at its old angle.
CycHeadingChoice cycChooseHeading(const PositionFix& position, int32_t compassOption, int32_t compassCalibrated,
                                  int32_t compassHeading, int32_t roadOption) {
    const GpsFix& fix = position.fix;
    const bool fast = fix.valid && fix.speed >= CYC_FAST_SPEED;
    const int32_t course = static_cast<int32_t>(fix.course);
    if (fast) return {course, CYC_HEADING_STEADY};
    if (compassOption && compassCalibrated) return {compassHeading, CYC_HEADING_STEADY};
    if (roadOption) return {static_cast<int32_t>(position.heading), position.headingSteady};
    return {course, fix.valid ? CYC_HEADING_STEADY : 0};
}

int32_t cycOpenScreenCount() { return theNavState ? theNavState->stateWord : 0; }

// The count stops at 0. Paint and the pen handlers test it for anything but 0, so a negative count
// left by one surplus close would keep the map blank and deaf.
void cycAddOpenScreen(int32_t delta) {
    if (!theNavState) return;
    theNavState->stateWord += delta;
    if (theNavState->stateWord < 0) theNavState->stateWord = 0;
}

CMainMapScreen::CMainMapScreen() : CMainMapScreen(nullptr, currentPosition()) {}

// The image sets are opened first because the button makers below measure pictures of
// theMapDecoImages. Only sets opened here go into m_opened, which is what the destructor closes.
// theMainMapScreen and the alarm hook are set last, when the screen is complete.
CMainMapScreen::CMainMapScreen(CSurface* surface, MapPoint start)
    : CHeadingMapScreen(nullptr, 0, 0, theScreenWidth, theScreenHeight) {
    if (theNavState) theNavState->current = start;
    theMapAngle = 0;
    theHeading = 0;
    int32_t opened = 0;
    for (const ImageSetSlot& slot : kImageSets) {
        // Sets the shell already holds stay the shell's.
        if (*slot.handle >= 0) continue;
        *slot.handle = OpenImageSet(slot.name);
        m_opened[opened++] = slot.handle;
    }
    // A renderer that already exists is used as it is, and without a block cache none is made. The
    // other methods therefore check theMapRenderer for null and the screen works on without a map
    // picture.
    if (!theMapRenderer && theMapBlockCache) {
        auto* style = new (std::nothrow) CSchemedMapStyle();
        auto* renderer = new (std::nothrow) CMapRenderer();
        // Style and renderer are both allocated before this test, so the failure branch can delete
        // both; deleting a null pointer does nothing.
        if (style && renderer && style->Load(surface) == 0) {
            const uint8_t scheme = cycMapScheme();
            style->SetScheme(scheme);
            if (renderer->Start(static_cast<uint32_t>(theMapImageWidth), static_cast<uint32_t>(theMapImageHeight),
                                kPixelFactor, kPixelFactor, kDrawerLimit, kDrawerLimit, style,
                                theMapBlockCache) == 0) {
                // Each render switches the style to the request's scheme,
                // which would otherwise undo the one set here at once.
                renderer->SetScheme(scheme);
                theMapRenderer = renderer;
                m_ownsRenderer = true;
            } else {
                delete renderer;  // it owns the style from Start on
            }
        } else {
            delete style;
            delete renderer;
        }
    }
    AddMessageHandler(UI_MSG_MAP_FRAME, this, uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnMapFrame>, nullptr);
    SetViewMode(0);
    // Without a stored record step 10 of the scale ladder is used, and a stored step past the end
    // is cut to the last one.
    const int32_t zoom = theLastInfo ? theLastInfo->zoom[currentMode()] : 10;
    theMapScale = CMapStyle::ScaleAt(zoom <= kLastLadderIndex ? zoom : kLastLadderIndex);
    MakeRecordButtons();
    MakeDestinationButtons();
    theFirstPaint = 1;
    theMainMapScreen = this;
    theSpeedAlarmOffHook = speedAlarmOff;
}

CMainMapScreen::~CMainMapScreen() {
    if (m_speedAlarmTimer >= 0) StopTimer(m_speedAlarmTimer);
    if (m_holdOffTimer >= 0) StopTimer(m_holdOffTimer);
    theSpeedAlarmActive = 0;
    // Cleared before the buttons and the renderer go, so that a child's late closing handler or
    // the alarm hook no longer finds this object. The test leaves the globals alone if they
    // already belong to another map.
    if (theMainMapScreen == this) {
        theMainMapScreen = nullptr;
        theSpeedAlarmOffHook = nullptr;
    }
    delete theLapButton;
    delete theStopButton;
    delete theRecordButton;
    theLapButton = theStopButton = theRecordButton = nullptr;
    delete m_detail;
    delete m_clearDestination;
    // The block cache stays: the positioner still reads it until the end.
    if (m_ownsRenderer && theMapRenderer) {
        delete theMapRenderer;
        theMapRenderer = nullptr;
    }
    // The sets go after the buttons that carry their handles. The -1 tells the next map screen
    // that it has to open the set again.
    for (ImageSetHandle* handle : m_opened) {
        if (!handle) continue;
        if (*handle >= 0) CloseImageSet(*handle);
        *handle = -1;
    }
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
    // The cell is 4 wider and 14 taller than its picture, which makes it easier to hit. All three
    // start disabled; OnGpsFixBody enables the record button at the first valid fix.
    auto make = [&](int32_t x, int32_t iw, int32_t ih, int32_t normal, int32_t pressed, int32_t disabled) {
        auto* cell = new (std::nothrow) CTextCell(this, x, h - 106, iw + 4, ih + 14);
        if (!cell) return cell;
        cell->imageSet = theMapDecoImages;
        cell->normalImage = normal;
        cell->pressedImage = pressed;
        cell->disabledImage = disabled;
        cell->enabled = 0;
        return cell;
    };
    // Three pictures with four equal gaps, each cell starting 2 to the left of its picture. With a
    // width of 320 and pictures 60 wide the gap is (320 - 180) / 4 = 35, so the cells start at 33,
    // 128 and 223.
    const int32_t lapX = (w - 3 * w6) / 4 - 2;
    const int32_t stopX = lapX + 2 + (w - 3 * w24) / 4 + w24 - 2;
    const int32_t recordX = stopX + 2 + (w - 3 * w27) / 4 + w27 - 2;
    theLapButton = make(lapX, w6, h6, 7, 8, 6);
    theStopButton = make(stopX, w24, h24, 25, 26, 24);
    theRecordButton = make(recordX, w27, h27, 28, 29, 27);
}

// Runs once for every position taken. The point is logged first, because the laps, the pause state
// and the alarms below all work on the summary that already includes it. Without an open log
// nothing happens, and a paused recording only silences the speed alarm.
void CMainMapScreen::RecordStep(const PositionFix& position) {
    CTrackLogWriter* writer = theLogManager ? theLogManager->Writer() : nullptr;
    if (!writer) return;
    if (theRecordPaused) {
        SpeedAlarmOff();
        return;
    }
    const GpsFix& fix = position.fix;
    // Taken before AddFix, which may itself open the track. The hold below ends only for a track
    // that was open before this point.
    const bool trackWasOpen = writer->TrackOpen();
    const int32_t added = theLogManager->AddFix(fix, theLinkPreviousPoint, theHeldAtStart);
    // The flag applies to one point only: once it has been passed on, later points are joined to
    // their predecessor again.
    theLinkPreviousPoint = 1;
    if (added < 0) {
        OnLogWriteError(added);
        return;
    }
    TrackSummary summary{};
    writer->GetSummary(&summary);

    const int32_t mode = cycCurrentMode();
    // Without settings both copies are all zero, which reads as no automatic laps and no alarms.
    const PauseLapConfig pause = theSettings ? theSettings->pauseLap[mode] : PauseLapConfig{};
    const AlarmConfig alarm = theSettings ? theSettings->alarm[mode] : AlarmConfig{};

    if (added == 1) {
        // A step of 0 would divide by zero and close a lap at every point.
        if (pause.autoLap == CYC_LAP_BY_DISTANCE && summary.lapOpen && pause.lapDistance != 0) {
            // lapDistance counts in 10 m, so 500 means 5000 m. After 10020 m the quotient is
            // 2.004, above a lapCount of 2, and a new lap starts; at 9990 m it is 1.998 and
            // nothing happens.
            if (summary.tripDistance / (pause.lapDistance * 10.0) > summary.lapCount) cycNewLap(1);
        } else if (pause.autoLap == CYC_LAP_BY_TIME) {
            if (summary.lapSeconds > alarmSeconds(pause.lapHours, pause.lapMinutes, pause.lapSeconds)) cycNewLap(1);
        }
    }

    // theAutoPauseShown remembers what was last announced, so the notice and the sound come once
    // at each change and not with every fix.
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
    // Signed 64-bit arithmetic lets a trip time below the base come out negative and not as a huge
    // number that would fire the alarm.
    const int64_t elapsed = static_cast<int64_t>(summary.tripSeconds) - theTimeAlarmBase;
    if (alarm.timeAlarm != 0 && elapsed != 0 && elapsed > alarmTime) {
        const bool fire = alarm.timeAlarm == 2 || (alarm.timeAlarm == 1 && !theTimeAlarmDone);
        if (alarm.timeAlarm == 1) theTimeAlarmDone = 1;
        if (fire) {
            devPlaySound(CYC_SOUND_ALARM);
            cycPostNoticeNow(CYC_NOTICE_TIME_ALARM, kAlarmNotice);
        }
        // The base is set one second back because the test is strictly greater. With an alarm time
        // of 600 s and a base of 0 it fires at 601 s, the base becomes 600, and the next alarm
        // comes at 1201 s, so the repeats keep their spacing.
        theTimeAlarmBase = summary.tripSeconds - 1;
    }

    if (alarm.distanceAlarm != 0 && alarm.distanceStep != 0) {
        const int64_t d = static_cast<int64_t>(std::trunc(summary.tripDistance));
        // distanceStep counts in 10 m: 500 means 5000 m, and 12300 m gives q = 2. The alarm fires
        // when q passes the stored count. The count then takes q itself, so a jump over several
        // steps brings one notice and not a row of them.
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
        // The alarm sounds while the speed lies inside the band, limits included. The settings are
        // in 0.1 km/h and the fix in metres per hour, hence the factor 100: a speedLow of 250
        // means 25.0 km/h and compares as 25000. With both limits 0 the outer test has already
        // turned the alarm off.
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
    // The recording is ended before the message opens, so the fixes that arrive while it is on the
    // display do not run into the same error again.
    cycStopRecording();
    cycSetRecordButtons(CYC_BUTTONS_NO_LOG);
    ShowChildMessage(picture);
    devPlaySound(CYC_SOUND_ERROR);
}

// The count raised here is taken back by ReturnToMap when the message is destroyed; the two have
// to stay paired.
void CMainMapScreen::ShowChildMessage(int32_t picture) {
    Hide();
    cycShowMessage(theCommonImages, picture, kMessageSeconds, 1, UI_MSG_DESTROY, this,
                   whileMapLives<&CMainMapScreen::OnChildClosed>, nullptr);
    cycAddOpenScreen(1);
}

// One button with three meanings: no open log starts a recording, a paused one goes on, a running
// one pauses. The automatic start comes through here too, so it meets the same conditions of a
// first fix and a log root.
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

// Called with every fix inside the band. The first call sounds at once and starts the repeat
// timer; theSpeedAlarmActive makes the later calls return, or the sound would restart with each
// fix.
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

// Many paths call this without knowing whether the alarm is on, so it returns early when it is
// not. It undoes what SpeedAlarmOn set up: the notice, the timer and the handler.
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


void CMainMapScreen::MakeDestinationButtons() {
    const int32_t w = theScreenWidth, h = theScreenHeight;
    int32_t w36 = 0, h36 = 0, w34 = 0, h34 = 0;
    GetImageSize(theMapDecoImages, kDetailImage, &w36, &h36);
    GetImageSize(theMapDecoImages, kClearImage, &w34, &h34);
    auto make = [&](int32_t x, int32_t iw, int32_t ih, int32_t normal, int32_t pressed) {
        auto* cell = new (std::nothrow) CTextCell(this, x, h + (CYC_MAP_BOTTOM_BAR - ih) / 2 - CYC_MAP_BOTTOM_BAR, iw, ih);
        if (!cell) return cell;
        cell->imageSet = theMapDecoImages;
        cell->normalImage = normal;
        cell->pressedImage = pressed;
        cell->disabledImage = -1;
        return cell;
    };
    // The two buttons take the middle and right of three evenly spaced places. With a width of 320
    // and pictures 60 wide the gap is 35, so they start at 60 + 70 = 130 and 130 + 35 + 60 = 225.
    const int32_t detailX = w36 + ((w - 3 * w36) / 4) * 2;
    m_detail = make(detailX, w36, h36, kDetailImage, kDetailPressed);
    m_clearDestination = make(detailX + (w - 3 * w34) / 4 + w34, w34, h34, kClearImage, kClearPressed);
    ShowDestinationButtons();
}

// Has to be called after every change of the destination; it is also called on each return to the
// map, because another screen may have set or cleared one meanwhile.
void CMainMapScreen::ShowDestinationButtons() {
    for (CTextCell* cell : {m_detail, m_clearDestination}) {
        if (!cell) continue;
        if (hasDestination())
            cell->Show();
        else
            cell->Hide();
    }
}

void CMainMapScreen::Show() {
    CWidget::Show();
    SetFocus();
}

// Stacks the two buttons under the direction icon, centred on it. The icon's top depends on
// theMapPanelLayout, so ReturnToMap calls this again in case the layout was changed.
void CMainMapScreen::PlaceTopButtons() {
    int32_t iw = 0, ih = 0;
    GetImageSize(theMapDecoImages, cycDirectionImage(0, 0), &iw, &ih);
    const int32_t centreX = m_w - CYC_DIRECTION_ICON_MARGIN - iw / 2;
    int32_t y = cycDirectionIconTop(theMapPanelLayout) + ih;
    for (CTextCell* button : {m_topA, m_topB}) {
        if (!button) continue;
        button->x = centreX - button->width / 2;
        button->y = y;
        y += button->height;
    }
}

void CMainMapScreen::OnCreate(const UiEvent& event) {
    CMapScreen::OnCreate(event);
    // Button A is the way to the GPS status popup on this screen, B the one
    // to the data screen: without B nothing would ever open that screen.
    PlaceTopButtons();
    if (m_topA) m_topA->Show();
    if (m_topB) m_topB->Show();
    const int32_t a = 2 * theScreenHeight / 3;
    const MapPoint here = currentPosition();
    double ua = 0, ub = 0, uc = 0, ud = 0;
    mapUnitScaleAt(here, &ua, &ub, &uc, &ud);
    // With r at 0.5 the horizon becomes 1800 / (0.5 x 1.2) = 3000. RequestRenderIfIdle passes it
    // on with every render.
    const double r = mapViewDepthRatio(MapScreenPoint{theScreenWidth / 2, 0}, -3 * a,
                                       MapScreenPoint{theScreenWidth / 2, a}, here, 0, 10000, kPixelFactor,
                                       kPixelFactor, ua, ub, uc, ud);
    // A degenerate ratio keeps the previous horizon rather than dividing by 0.
    if (std::isfinite(r) && r != 0.0) theMapDepthRatio = static_cast<int32_t>(std::trunc(kPixelFactor / (r * 1.2)));
    UpdateLayout();
    RefreshHeading();
    // The handler and the notify event are in place before the positioner starts, so that its
    // first message is not lost.
    AddMessageHandler(UI_MSG_GPS_FIX, this, uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnGpsFix>, nullptr);
    m_positioner = thePositioner;
    if (m_positioner && theMapBlockCache) {
        UiEvent notify{};
        notify.type = UI_MSG_GPS_FIX;
        notify.window = GetHandle();
        m_positioner->SetNotifyEvent(notify);
        m_positioner->Start(theMapBlockCache, here);
    }
    // The flag is kept per mode, so a start in a mode last used with the data screen goes straight
    // back to it. Nothing else covers the map yet, hence the 1 that counts the screen.
    if (dataScreenShown()) OpenNumScreen(1);
}

// The position sits three fifths down the view, at 288 on a display 480 high. That leaves more map
// above it, which is the way ahead when the map turns with the heading.
void CMainMapScreen::UpdateLayout() {
    SetViewport(0, 0, theMapImageWidth, theMapImageHeight,
                MapScreenPoint{theMapImageWidth / 2, 3 * theMapImageHeight / 5});
    MoveViewport(0, 0, m_w, m_h, MapScreenPoint{theScreenWidth / 2, 3 * theScreenHeight / 5});
}

void CMainMapScreen::RefreshHeading() { CHeadingMapScreen::SetView(theMapScale, currentPosition(), theMapAngle, 1); }

void CMainMapScreen::OnGpsFix(const UiEvent&) { OnGpsFixBody(); }

void CMainMapScreen::OnGpsFixBody() {
    PositionFix position{};
    if (!m_positioner || m_positioner->GetPositionFix(&position) == 0) return;
    const GpsFix& fix = position.fix;
    const int32_t mode = currentMode();

    // Done once, at the first valid fix. theFirstFixSeen has to be set before OnRecordButton is
    // called, since that method refuses to act without it.
    if (!theFirstFixSeen && fix.valid) {
        theFirstFixSeen = 1;
        if (theLogManager && theLogManager->HasRoot()) {
            // The record button needs more than 2 percent of free space: 97 percent used enables
            // it, 98 does not.
            if (100 - theLogManager->UsedPercent() > 2 && theRecordButton) {
                theRecordButton->normalImage = 28;
                theRecordButton->pressedImage = 29;
                theRecordButton->disabledImage = 27;
                theRecordButton->enabled = 1;
            }
            if (theSettings && theSettings->pauseLap[mode].autoStart && !*dataScreenActive) OnRecordButton();
        }
    }
    // The shared copy is written before the signal, so that a data screen updating itself finds
    // this fix and not the one before.
    if (theNavState) mapCopyPositionFix(&theNavState->position, position);
    if (!IsVisible() && *dataScreenActive) EmitSignal("numscreen_update", 0);
    if (position.state == MAP_POS_ON_ROAD || position.state == MAP_POS_SIMILAR) Invalidate(1);

    const DisplayConfig* display = cycCurrentDisplayConfig();
    const int32_t compassOption = display ? display->compassHeading : 0;
    const int32_t roadOption = display ? display->snapToRoad : 0;
    CompassReading compass{};
    const int32_t calibrated = compassOption ? devIsCompassCalibrated() : 0;
    if (compassOption && calibrated) devReadCompass(&compass);
    const CycHeadingChoice heading = cycChooseHeading(position, compassOption, calibrated, compass.direction, roadOption);

    // An invalid fix keeps the last position. A valid one gives either the point matched to the
    // road or, with that option off, the receiver's own coordinates.
    MapPoint point = currentPosition();
    if (fix.valid) {
        if (roadOption)
            point = MapPoint{position.x, position.y};
        else
            mapDegreesToPoint(fix.longitude, fix.latitude, &point);
    }
    SetPosition(fix.valid, point, heading.kind, heading.heading);

    // Warns only on battery power and while the map is visible. A running hold-off timer
    // suppresses the warning, or closing the box would bring it back with the next fix.
    if (devPowerStatus() == 0 && devBatteryLevel() <= kLowBatteryLevel && IsVisible() && m_holdOffTimer < 0)
        WarnLowBattery();
    cycExpireNotices();
    RecordStep(position);
}

void CMainMapScreen::WarnLowBattery() {
    Hide();
    auto* box = new (std::nothrow) CMessageBox(theCommonImages, kLowBatteryPicture, CYC_BOX_ONE_BUTTON, 0, 1);
    if (box) {
        box->WatchPower();
        box->Show();
        box->AddMessageHandler(UI_MSG_DESTROY, this,
                               whileMapLives<&CMainMapScreen::OnLowBatteryClosed>, nullptr);
    }
    cycAddOpenScreen(1);
    devPlaySound(CYC_SOUND_ERROR);
    cycStopRecording();
    if (theLapButton) theLapButton->enabled = 0;
    if (theStopButton) theStopButton->enabled = 0;
    if (theRecordButton) {
        theRecordButton->normalImage = 28;
        theRecordButton->pressedImage = 29;
        theRecordButton->disabledImage = 27;
        theRecordButton->enabled = 0;
    }
    // The position is stored now, while there is still power to write it.
    if (theLastInfo) {
        theLastInfo->position[currentMode()] = currentPosition();
        theLastInfo->Save(theLastInfoPath);
    }
    // Left until the end so that the recording is stopped and the position saved even without a
    // box. ReturnToMap then takes back the count raised above.
    if (!box) ReturnToMap(nullptr);
}

// Sets which part of the rendered frame is shown so that the point falls on the viewport's anchor.
// Returns true when the frame does not reach far enough for that; the view then stops at the
// frame's edge, and the callers ask for a new render.
bool CMainMapScreen::PlaceInFrame(const MapFrame* frame, MapPoint point) {
    MapScreenPoint p{};
    frame->transform.MapToScreen(point, &p);
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    GetViewport(&vx, &vy, &vw, &vh);
    const MapScreenPoint anchor = ViewportCentre();
    const int32_t fw = frame->painter ? frame->painter->GetWidth() : frame->dc.width;
    const int32_t fh = frame->painter ? frame->painter->GetHeight() : frame->dc.height;
    bool clamped = false;
    // Example with a frame of 600, a view of 320 and its anchor at 160: an offset of 100 would
    // start the view at -60 and is moved to 160. An offset of 500 would end it at 660, past 599,
    // and is moved back by 61 to 439.
    auto clampAxis = [&](int32_t* offset, int32_t anchorAt, int32_t origin, int32_t extent, int32_t size) {
        const int32_t first = *offset - anchorAt + origin;
        if (first < 0) {
            *offset -= first;
            clamped = true;
        } else if (first + extent > size - 1) {
            *offset -= first + extent - (size - 1);
            clamped = true;
        }
    };
    clampAxis(&p.x, anchor.x, vx, vw, fw);
    clampAxis(&p.y, anchor.y, vy, vh, fh);
    SetShownOffset(p);
    return clamped;
}

bool CMainMapScreen::FrameDiffers(const MapFrame* frame) const {
    return frame->angle != theMapAngle || frame->scale != theMapScale || ViewMode() != 0;
}

// A request that comes while a render is running or a frame is waiting is dropped, not queued.
// Nothing is lost by that: ShowFrame compares the finished frame with the current angle, scale and
// position and asks again if they have moved on.
void CMainMapScreen::RequestRenderIfIdle() {
    if (!theMapRenderer || theMapRenderer->HasWaitingFrame() || theMapRenderer->IsBusy()) return;
    if (theMapRenderer->RequestRender(theMapScale, DefaultOffset(), currentPosition(), theMapAngle, ViewMode(),
                                      theMapDepthRatio, GetHandle(), UI_MSG_MAP_FRAME, MAP_PASSES_ALL))
        ++m_renderRequests;
}

// Position and angles are updated even while another screen covers the map, so the map is right
// when it returns; only placing and rendering are skipped. In heading-up mode an unsteady heading
// leaves theMapAngle as it was, so the map does not swing about.
void CMainMapScreen::SetPosition(int32_t valid, MapPoint point, int32_t kind, int32_t heading) {
    if (!*hasDevice && !valid) return;
    if (theNavState) theNavState->current = point;
    theHeading = geoNormalizeDeg(heading);
    if (!theSettings || !theSettings->headingUp)
        theMapAngle = 0;
    else if (kind == CYC_HEADING_STEADY)
        theMapAngle = theHeading;
    if (cycOpenScreenCount() != 0) return;
    const MapFrame* frame = theMapRenderer ? theMapRenderer->GetFrontFrame() : nullptr;
    bool needed = !frame;
    if (frame) {
        needed = PlaceInFrame(frame, point);
        Invalidate(1);
        needed = needed || FrameDiffers(frame);
    }
    if (needed) RequestRenderIfIdle();
}

void CMainMapScreen::OnMapFrame(const UiEvent& event) { ShowFrame(event); }

void CMainMapScreen::ShowFrame(const UiEvent& event) {
    if (!theMapRenderer) return;
    const int32_t index = event.aux;
    // The message carries the frame's index, 0 or 1. The frame may have become invalid since the
    // message was sent, so that is checked before it goes to the front.
    if (index > 1 || !theMapRenderer->Frame(index).valid || !theMapRenderer->SelectFront(index, 0)) return;
    const MapFrame* frame = theMapRenderer->GetFrontFrame();
    if (!frame) return;
    // Placed before the count is checked: the front frame has just changed, and the shown offset
    // must fit it even when the map is covered.
    bool needed = PlaceInFrame(frame, currentPosition());
    if (cycOpenScreenCount() != 0) return;
    Invalidate(1);
    needed = needed || FrameDiffers(frame);
    if (needed) RequestRenderIfIdle();
}

// The order of drawing is the order of layers: the map, its marks, the bars, the buttons and
// panels, and the record panel over all of them.
void CMainMapScreen::Paint(const UiEvent& event) {
    if (cycOpenScreenCount() != 0) return;
    const MapPoint here = currentPosition();
    CMapView::Paint(event);
    DrawPositionMark(here);
    DrawDestinationMark(here);
    const int32_t w = m_w, h = m_h;
    SetColor(0);
    BlendRect(0, h - CYC_MAP_BOTTOM_BAR, w, CYC_MAP_BOTTOM_BAR, 80, 100);
    DrawStatusBar();
    const MapFrame* frame = theMapRenderer ? theMapRenderer->GetFrontFrame() : nullptr;
    // The compass follows the angle of the frame on the display. theMapAngle may already be ahead
    // of it while the next render is running.
    DrawCompassIcon(frame ? frame->angle : theMapAngle);
    // A null entry stands for an item that does not belong to the current layout or has no
    // destination to serve; the loop skips it.
    CDrawItem* items[] = {m_topA, m_topB, theMapPanelLayout == 1 ? WidePanel() : nullptr,
                        theMapPanelLayout >= 2 ? LeftPanel() : nullptr, theMapPanelLayout >= 2 ? RightPanel() : nullptr,
                        theLapButton, theStopButton, theRecordButton, m_scaleBar, m_zoomOut, m_zoomIn,
                        hasDestination() ? m_detail : nullptr, hasDestination() ? m_clearDestination : nullptr};
    for (CDrawItem* item : items)
        if (item && item->visible) item->Paint();
    SetColor(kStatusLineColour);
    DrawHLine(0, w, CYC_STATUS_BAR_HEIGHT);
    if (!hasDestination()) DrawAreaName();
    CNumScreen::DrawRecordPanel(this);
    theFirstPaint = 0;
    // Said once, for timing the start-up: from here the map is on the display.
    if (frame && !m_firstFrameSaid) {
        m_firstFrameSaid = true;
        platDebugPrint("main map: first frame\n");
    }
}

// Returns whether the button has taken the event. A press counts only inside the button, but a
// release goes to the button that was pressed wherever the pen is by then, so a press never stays
// hanging; clicked then tells the caller whether to act.
bool CMainMapScreen::OfferButton(CTextCell* item, int32_t isPress, int32_t x, int32_t y) {
    if (!item || !item->visible) return false;
    if (isPress) {
        if (!cycTouchArea(item, 1, x, y)) return false;
        Invalidate(1);
        return true;
    }
    if (!item->pressed) return false;
    cycTouchArea(item, 0, x, y);
    if (item->clicked) Invalidate(1);
    return true;
}

void CMainMapScreen::ToggleZoomButtons() {
    if (!m_zoomOut || !m_zoomIn) return;
    if (m_zoomOut->visible || m_zoomIn->visible) {
        m_zoomOut->Hide();
        m_zoomIn->Hide();
        return;
    }
    m_zoomOut->Show();
    m_zoomIn->Show();
    // Only the ends of the ladder change a flag; the rest keep theirs.
    const int32_t index = CMapStyle::LadderIndex(theMapScale);
    if (index == 0) m_zoomOut->enabled = 0;
    if (index == kLastLadderIndex) m_zoomIn->enabled = 0;
}

// Offers the pen to the buttons in a fixed order and stops at the first that takes it. The result
// matters to OnPenDown, which treats a press that nobody took as a touch on the map itself.
bool CMainMapScreen::DispatchPen(int32_t isPress, int32_t x, int32_t y) {
    const bool click = !isPress;
    if (OfferButton(m_topA, isPress, x, y)) {
        if (click && m_topA->clicked && m_topA->enabled) OpenGpsStatus();
        return true;
    }
    if (OfferButton(m_topB, isPress, x, y)) {
        if (click && m_topB->clicked && m_topB->enabled) OpenNumScreen(1);
        return true;
    }
    for (CTextCell* hidden : {theLapButton, theStopButton, theRecordButton})
        if (OfferButton(hidden, isPress, x, y)) return true;
    if (OfferButton(m_scaleBar, isPress, x, y)) {
        if (click && m_scaleBar->clicked) {
            ToggleZoomButtons();
            Invalidate(1);
        }
        return true;
    }
    // A press is tested by place, a release by the pressed state, as in OfferButton. ZoomOut gets
    // both; after the release RefreshHeading sets the view again with the scale that now holds.
    if (m_zoomOut && m_zoomOut->visible && (isPress ? cycTouchArea(m_zoomOut, 1, x, y) : m_zoomOut->pressed)) {
        ZoomOut(isPress, x, y);
        if (click) RefreshHeading();
        return true;
    }
    if (m_zoomIn && m_zoomIn->visible && (isPress ? cycTouchArea(m_zoomIn, 1, x, y) : m_zoomIn->pressed)) {
        ZoomIn(isPress, x, y);
        if (click) RefreshHeading();
        return true;
    }
    if (hasDestination() && OfferButton(m_detail, isPress, x, y)) {
        if (click && m_detail->clicked) OpenDestinationDetail();
        return true;
    }
    if (hasDestination() && OfferButton(m_clearDestination, isPress, x, y)) {
        if (click && m_clearDestination->clicked) AskClearDestination();
        return true;
    }
    return false;
}

void CMainMapScreen::OnPenDown(const UiEvent& event) {
    if (cycOpenScreenCount() != 0) return;
    const int32_t x = event.p3, y = event.p4;
    if (DispatchPen(1, x, y)) return;
    // A touch on the free map, below CYC_BROWSE_TOP and above the bottom bar, opens the browse
    // screen.
    if (y >= CYC_BROWSE_TOP && y <= m_h - CYC_MAP_BOTTOM_BAR) {
        OpenBrowse();
        PlayClick();
    }
}

void CMainMapScreen::OnPenUp(const UiEvent& event) {
    if (cycOpenScreenCount() != 0) return;
    DispatchPen(0, event.p3, event.p4);
}

void CMainMapScreen::ChildOpened(CWidget*) { cycAddOpenScreen(1); }

// The count goes up before the screen is made, so the failure path can use ReturnToMap, which
// lowers it again. The screen passes itself as context because OnBrowseClosed reads its
// dataScreenRequest while it is being destroyed.
void CMainMapScreen::OpenBrowse() {
    Hide();
    cycAddOpenScreen(1);
    const MapPoint here = currentPosition();
    auto* browse = new (std::nothrow) CMapBrowseScreen(nullptr, here, here, 0, 0, nullptr, theMapScale, theMapAngle);
    if (!browse) {
        ReturnToMap(nullptr);
        return;
    }
    browse->Show();
    browse->AddMessageHandler(
        UI_MSG_DESTROY, this,
        whileMapLivesWith<&CMainMapScreen::OnBrowseClosed>,
        browse);
}

void CMainMapScreen::OpenGpsStatus() {
    Hide();
    auto* popup = new (std::nothrow) CGpsStatusPopup();
    // This is the one the popup expects: it treats a count of 1 as itself and 2 as a box above it.
    cycAddOpenScreen(1);
    if (!popup) {
        ReturnToMap(nullptr);
        return;
    }
    popup->Show();
    popup->AddMessageHandler(UI_MSG_DESTROY, this, whileMapLives<&CMainMapScreen::OnChildClosed>,
                             nullptr);
}

void CMainMapScreen::OpenTopMenu() {
    if (cycOpenScreenCount() != 0) return;
    Hide();
    // Without a menu function, or when it returns null, the map was already hidden and counted, so
    // ReturnToMap brings it back.
    CWidget* menu = openTopMenu ? openTopMenu() : nullptr;
    cycAddOpenScreen(1);
    if (!menu) {
        ReturnToMap(nullptr);
        return;
    }
    menu->Show();
    menu->AddMessageHandler(UI_MSG_DESTROY, this, whileMapLives<&CMainMapScreen::OnChildClosed>,
                            nullptr);
}

void CMainMapScreen::OpenDestinationDetail() {
    if (!openDestinationDetail) return;
    Hide();
    CWidget* detail = openDestinationDetail();
    cycAddOpenScreen(1);
    if (!detail) {
        ReturnToMap(nullptr);
        return;
    }
    detail->Show();
    detail->AddMessageHandler(UI_MSG_DESTROY, this, whileMapLives<&CMainMapScreen::OnDetailClosed>, nullptr);
}

// This box is not added to the open-screen count. Both ways out therefore call Show directly;
// ReturnToMap would take off one that was never added.
void CMainMapScreen::AskClearDestination() {
    Hide();
    auto* box = new (std::nothrow) CMessageBox(theCommonImages, kClearQuestionPicture, CYC_BOX_TWO_BUTTONS, 0, 1);
    if (!box) {
        Show();
        return;
    }
    box->Show();
    box->AddMessageHandler(
        UI_MSG_DESTROY, this,
        whileMapLivesWith<&CMainMapScreen::OnClearDestinationAnswer>,
        box);
}

void CMainMapScreen::OnClearDestinationAnswer(const UiEvent&, void* box) {
    if (static_cast<CMessageBox*>(box)->result == 1) {
        clearDestination();
        cycPostNotice(theCommonImages, kClearedNotice, 2, static_cast<uint32_t>(geoUnixNow(nullptr)));
    }
    ShowDestinationButtons();
    Show();
}

// A key down with p1 other than 0 opens the menu here; a key up opens it only with p1 at 0. Should
// both arrive, the count check keeps the second from opening another menu.
void CMainMapScreen::OnKeyDown(const UiEvent& event) {
    if (event.p2 == UI_KEY_HOME && event.p1 != 0) OpenTopMenu();
}

void CMainMapScreen::OnKeyUp(const UiEvent& event) {
    if (event.p2 != UI_KEY_HOME || event.p1 != 0 || cycOpenScreenCount() != 0) return;
    // The menu covers the map; a render still drawing would land under it.
    while (theMapRenderer && theMapRenderer->IsBusy()) platSleep(10);
    OpenTopMenu();
}

// The common way back after a counted child has closed or could not be made. It ends in one of
// three ways: the count is lowered and nothing shown, the data screen takes over, or the map is
// laid out anew and shown.
void CMainMapScreen::ReturnToMap(CWidget* child) {
    SpeedAlarmOff();
    if (auto* box = dynamic_cast<CMessageBox*>(child); box && box->result == 1) {
        SetBusyImage(theCommonImages, kBusyImage, 0);
        ShowBusy(1, -1, -1);
        cycStopRecording();
        ShowBusy(0, 0, 0);
    }
    // While all screens are being closed the map must not come up again, nor open a new child.
    if (theScreenStack.closingAll) {
        cycAddOpenScreen(-1);
        return;
    }
    // The closed child's place in the count passes to the data screen, hence the 0. A data screen
    // that closes for good must have its flag cleared first, or it would be opened again here.
    if (dataScreenShown()) {
        OpenNumScreen(0);
        return;
    }
    SetBusyImage(theCommonImages, kBusyImage, 0);
    ShowBusy(1, -1, -1);
    SetViewMode(0);
    UpdateLayout();
    UpdateScaleBar();
    RefreshHeading();
    // Lowered before Show, because Paint returns at once while the count is not 0. The view,
    // buttons and fields are all refreshed since the closed screen may have changed the mode, the
    // scale or the destination.
    cycAddOpenScreen(-1);
    ShowDestinationButtons();
    RefreshFields();
    PlaceTopButtons();
    Show();
    ShowBusy(0, 0, 0);
}

void CMainMapScreen::OnChildClosed(const UiEvent&) { ReturnToMap(nullptr); }

void CMainMapScreen::OnNumScreenClosed(const UiEvent&) {
    SetBusyImage(theCommonImages, kBusyImage, 0);
    ShowBusy(1, -1, -1);
    ReturnToMap(nullptr);
    ShowBusy(0, 0, 0);
}

// counted is 1 when the map itself was in front, and 0 when the data screen follows a child whose
// count is still standing.
void CMainMapScreen::OpenNumScreen(int32_t counted) {
    Hide();
    if (theLastInfo) theLastInfo->dataScreen[currentMode()] = 1;
    if (counted) cycAddOpenScreen(1);
    auto* screen = new (std::nothrow) CNumScreen(nullptr, this);
    if (!screen) {
        // Without the screen the flag would only ask for it again.
        if (theLastInfo) theLastInfo->dataScreen[currentMode()] = 0;
        ReturnToMap(nullptr);
        return;
    }
    screen->Show();
    screen->AddMessageHandler(UI_MSG_DESTROY, this, whileMapLives<&CMainMapScreen::OnNumScreenClosed>, nullptr);
}

void CMainMapScreen::OnDetailClosed(const UiEvent&) { ReturnToMap(nullptr); }

void CMainMapScreen::OnBrowseClosed(const UiEvent&, void* browse) {
    // The browse screen can ask for the data screen on closing. It then takes over the count, and
    // the map does not appear in between.
    if (static_cast<CMapBrowseScreen*>(browse)->dataScreenRequest && !theScreenStack.closingAll) {
        OpenNumScreen(0);
        return;
    }
    if (theScreenStack.closingAll) {
        cycAddOpenScreen(-1);
        return;
    }
    ReturnToMap(nullptr);
}

// The ten seconds run from the closing of the box, not from its opening, so the rider gets that
// long before the next warning however long the box stood.
void CMainMapScreen::OnLowBatteryClosed(const UiEvent&) {
    AddMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnHoldOffTick>, nullptr);
    m_holdOffTimer = StartTimer(UI_MSG_TICK, kHoldOffMs);
    ReturnToMap(nullptr);
}

// Turns the repeating timer into a single shot. The -1 is also what allows OnGpsFixBody to warn
// again.
void CMainMapScreen::OnHoldOffTick(const UiEvent&) {
    if (m_holdOffTimer < 0) return;
    StopTimer(m_holdOffTimer);
    m_holdOffTimer = -1;
    RemoveMessageHandler(UI_MSG_TICK, this, uiMessageThunk<CMainMapScreen, &CMainMapScreen::OnHoldOffTick>, nullptr);
}
