/*
 * Shows the data screen: a grid of value cells, a top band with destination, GPS and back, and
 * three recording controls at the bottom. The constructor copies the layout for the current mode
 * and builds the cells; after that the map's signal drives Refresh, which takes the new fix,
 * formats the cells and may raise a battery or log warning. Pen events go through DispatchPen to
 * the controls. Whatever opens a box or popup hides this screen first and relies on the
 * UI_MSG_DESTROY handler to show it again. The recording state itself lives in globals shared with
 * the rest of the program.
 */
#include "cycling/app/screens/num_screen.h"

#include <new>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/logs/cyc_log_file.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/screens/main_map_screen.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"

// These point at the controls of the data screen built last, which owns them through m_controls.
// They are null when there is no such screen or an allocation failed, so test them before use.
CTextCell* theNumLapCell = nullptr;
CTextCell* theNumStopCell = nullptr;
CTextCell* theNumRecordCell = nullptr;

namespace {

constexpr int32_t kTopBand = 58;
// Two tall places fill the space from the top band to 58 + 2 * 87 = 232.
constexpr int32_t kTallHeight = 87;
constexpr int32_t kPaintedBand = 54;
constexpr Rgb565 kBandColour = 42260;
constexpr int32_t kNoticeGap = 4;
constexpr int32_t kPanelMargin = 9;
constexpr int32_t kLowBatteryLevel = 5;
// Time after a closed battery warning before the next one may appear.
constexpr int32_t kBatteryHoldOffMs = 20000;
constexpr int32_t kMessageSeconds = 5;
constexpr uint32_t kNoticeSeconds = 5;
// Pictures of theCommonImages.
constexpr int32_t kNoLogFolder = 22;
constexpr int32_t kLowStorage = 35;
constexpr int32_t kLowBatteryPicture = 21;
constexpr int32_t kStopQuestion = 30;
constexpr int32_t kBusyImage = 39;
// The activity pictures of theMapDecoImages: walking, running, cycling.
constexpr int32_t kActivityPictures[CYC_ACTIVITY_COUNT] = {144, 143, 142};

// Each row lists place numbers as cycNumPlace defines them, with -1 ending the row. The second row
// has two tall cells, one of full width and two halves, so five cells. The last row uses all ten
// entries and has no -1.
const int32_t kLayouts[CYC_NUM_LAYOUTS][CYC_NUM_MAX_CELLS] = {
    {15, 16, 13, 14, -1, -1, -1, -1, -1, -1}, {15, 16, 13, 8, 9, -1, -1, -1, -1, -1},
    {10, 11, 12, 13, 14, -1, -1, -1, -1, -1}, {15, 16, 6, 7, 8, 9, -1, -1, -1, -1},
    {10, 11, 12, 13, 8, 9, -1, -1, -1, -1},   {10, 11, 12, 6, 7, 8, 9, -1, -1, -1},
    {10, 11, 4, 5, 6, 7, 8, 9, -1, -1},       {10, 2, 3, 4, 5, 6, 7, 8, 9, -1},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
};

bool hasDestination() { return thePosMemoList && thePosMemoList->destinationSet; }

// A writer exists while a log is open, even when it is paused. Null therefore means no log, and
// theRecordPaused tells the other two states apart.
CTrackLogWriter* runningWriter() { return theLogManager ? theLogManager->Writer() : nullptr; }

// The free share of the log volume, in percent; 0 without a log folder.
int32_t freePercent() {
    if (!theLogManager || !theLogManager->HasRoot()) return 0;
    return 100 - theLogManager->UsedPercent();
}

// Cells are allocated without exceptions and may be null, so this and setEnabled quietly skip a
// missing one.
void setCell(CTextCell* cell, int32_t normal, int32_t pressed, int32_t disabled) {
    if (!cell) return;
    cell->normalImage = normal;
    cell->pressedImage = pressed;
    cell->disabledImage = disabled;
}

void setEnabled(CTextCell* cell, int32_t enabled) {
    if (cell) cell->enabled = enabled;
}

// Closing handlers may run after the screen has gone (at the end of the
// run everything closes at once).
template <void (CNumScreen::*M)(const UiEvent&)>
void whileScreenLives(void* target, const UiEvent& event, void*) {
    auto* screen = static_cast<CNumScreen*>(target);
    if (!screen->IsDestroyed()) (screen->*M)(event);
}

// Unlike whileScreenLives this passes the context on, because OnStopAnswer tells the stop question
// from a plain message by it.
void onStopAnswer(void* target, const UiEvent& event, void* context) {
    auto* screen = static_cast<CNumScreen*>(target);
    if (!screen->IsDestroyed()) screen->OnStopAnswer(event, context);
}

void onUpdate(void* target, const char*, int32_t, void*) { static_cast<CNumScreen*>(target)->OnNumScreenUpdate(); }

}  // namespace

// Places 0 to 9 are half-width pairs, 10 to 14 full-width rows over the same five rows, and 15 and
// 16 tall rows. On a 240 wide screen, place 7 is the right half of the fourth row at x 120, and
// place 16 starts at y 58 + 87 = 145. Other numbers give an empty rectangle.
CycRect cycNumPlace(int32_t place, int32_t screenWidth) {
    const int32_t half = screenWidth / 2;
    if (place >= 0 && place <= 9) return {place % 2 ? half : 0, kTopBand + CYC_PANEL_HEIGHT * (place / 2), half, CYC_PANEL_HEIGHT};
    if (place >= 10 && place <= 14) return {0, kTopBand + CYC_PANEL_HEIGHT * (place - 10), screenWidth, CYC_PANEL_HEIGHT};
    if (place >= 15 && place <= 16) return {0, kTopBand + kTallHeight * (place - 15), screenWidth, kTallHeight};
    return {0, 0, 0, 0};
}

const int32_t* cycNumLayoutPlaces(int32_t layout) {
    return layout >= 0 && layout < CYC_NUM_LAYOUTS ? kLayouts[layout] : nullptr;
}

// An unknown layout counts 0 cells, which also keeps BuildGrid from reading its null place list.
// The upper bound is what stops a full row without a -1.
int32_t cycNumCellCount(int32_t layout) {
    const int32_t* places = cycNumLayoutPlaces(layout);
    int32_t count = 0;
    while (places && count < CYC_NUM_MAX_CELLS && places[count] >= 0) ++count;
    return count;
}

// The tests go from the highest places down, so each needs only a lower bound. A date gets the
// large glyphs at place 15, the medium ones at 12 and the raised ones at 4.
int32_t cycNumGlyphBase(int32_t kind, int32_t place) {
    if (place >= 15) return kind == CYC_VALUE_DATE ? CYC_GLYPHS_LARGE : CYC_GLYPHS_SMALL;
    if (place >= 10) return CYC_GLYPHS_MEDIUM;
    const bool longRun = kind == CYC_VALUE_TRIP_TIME || kind == CYC_VALUE_LAP_TIME ||
                         kind == CYC_VALUE_LAST_LAP_TIME || kind == CYC_VALUE_CALORIES || kind == CYC_VALUE_DATE;
    return longRun ? CYC_GLYPHS_RAISED : CYC_GLYPHS_MEDIUM;
}

CNumScreen::CNumScreen(CWidget* parent, CMainMapScreen* mainMap)
    : CScreen(parent, 0, 0, 0, 0, 1), m_map(mainMap) {
    const int32_t mode = cycCurrentMode();
    // The settings are copied, so a later change shows only when the screen is opened again.
    // Without settings m_display keeps its initial values.
    if (theSettings) m_display = theSettings->display[mode];
    m_layout = m_display.dataLayout;
    for (int32_t i = 0; i < CYC_NUM_MAX_CELLS; ++i) m_kinds[i] = m_display.dataKinds[i];
    m_cellCount = cycNumCellCount(m_layout);
    m_fix = GpsFix{};
    // Build reads the layout, kinds and cell count, so they must be set before it.
    Build();
    m_popupOpen = 0;
    m_batteryTimer = -1;
    SetFocus();
}

// The cells are owned here and deleted one by one; deleting a null cell does nothing.
CNumScreen::~CNumScreen() {
    if (m_batteryTimer >= 0) StopTimer(m_batteryTimer);
    delete m_destination;
    delete m_gps;
    delete m_back;
    for (CDataCell*& cell : m_cells) {
        delete cell;
        cell = nullptr;
    }
    // A screen opened again from this one's closing holds the globals by now.
    CTextCell** globals[3] = {&theNumLapCell, &theNumStopCell, &theNumRecordCell};
    for (int32_t i = 0; i < 3; ++i) {
        // The comparison must come before the delete, while the control's address still identifies
        // it.
        if (*globals[i] == m_controls[i]) *globals[i] = nullptr;
        delete m_controls[i];
    }
}

void CNumScreen::Build() {
    const int32_t w = m_w, h = m_h;
    // Stays hidden until BuildGrid finds a destination set.
    m_destination = new (std::nothrow) CDataCell(this, 0, 0, w / 2, kTopBand);
    if (m_destination) m_destination->icon = CYC_NUM_PIC_DESTINATION;

    auto makeControl = [&](int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t normal, int32_t pressed,
                           int32_t disabled) {
        auto* cell = new (std::nothrow) CTextCell(this, x, y, cw, ch);
        if (!cell) return cell;
        cell->imageSet = theMapDecoImages;
        setCell(cell, normal, pressed, disabled);
        return cell;
    };
    int32_t w4 = 0, h4 = 0, w0 = 0, h0 = 0;
    GetImageSize(theMapDecoImages, CYC_NUM_PIC_GPS, &w4, &h4);
    GetImageSize(theMapDecoImages, CYC_NUM_PIC_BACK, &w0, &h0);
    // Leaves room for the activity picture, which Paint draws at w / 2 + 9. With a width of 240
    // and a GPS picture 30 wide, the GPS cell starts at 120 + 9 + 30 + 1 = 160.
    const int32_t gpsX = w / 2 + 9 + w4 + 1;
    m_gps = makeControl(gpsX, 0, w4 + 8, kTopBand, CYC_NUM_PIC_GPS, CYC_NUM_PIC_GPS_PRESSED, -1);
    m_back = makeControl(gpsX + w0 + 8, 0, w0 + 8, kTopBand, CYC_NUM_PIC_BACK, CYC_NUM_PIC_BACK_PRESSED, -1);
    if (m_gps) m_gps->Show();
    if (m_back) m_back->Show();

    BuildGrid();

    int32_t cw = 0, ch = 0;
    GetImageSize(theMapDecoImages, CYC_NUM_PIC_PAUSE, &cw, &ch);
    // Three controls leave four equal gaps. At width 240 and controls 60 wide, the gap is 15 and
    // they start at 16, 91 and 166.
    const int32_t gap = (w - 3 * cw) / 4;
    const int32_t y = h - CYC_NUM_BOTTOM_BAND + (CYC_NUM_BOTTOM_BAND - ch) / 2;
    CTextCell** controls = m_controls;
    for (int32_t i = 0; i < 3; ++i) controls[i] = makeControl(gap + 1 + i * (cw + gap), y, cw, ch, -1, -1, -1);
    // The globals must be set before the pictures, because SetRecordPictures reaches the record
    // control through its global.
    theNumLapCell = controls[0];
    theNumStopCell = controls[1];
    theNumRecordCell = controls[2];
    setCell(theNumLapCell, CYC_NUM_PIC_LAP, CYC_NUM_PIC_LAP_PRESSED, CYC_NUM_PIC_LAP_OFF);
    setCell(theNumStopCell, CYC_NUM_PIC_STOP, CYC_NUM_PIC_STOP_PRESSED, CYC_NUM_PIC_STOP_OFF);
    const bool running = runningWriter() && !theRecordPaused;
    if (running)
        SetRecordPictures(CYC_NUM_PIC_PAUSE, CYC_NUM_PIC_PAUSE_PRESSED, CYC_NUM_PIC_PAUSE_OFF);
    else
        SetRecordPictures(CYC_NUM_PIC_START, CYC_NUM_PIC_START_PRESSED, CYC_NUM_PIC_START_OFF);
    // Without a log only the record control can be used, and only after a first fix and with
    // enough free space. With a log, a lap needs it running and a stop needs it paused, while the
    // record control always works as pause or resume.
    if (!runningWriter()) {
        setEnabled(theNumLapCell, 0);
        setEnabled(theNumStopCell, 0);
        setEnabled(theNumRecordCell, theFirstFixSeen && RecordingPossible() ? 1 : 0);
    } else {
        setEnabled(theNumLapCell, running ? 1 : 0);
        setEnabled(theNumStopCell, running ? 0 : 1);
        setEnabled(theNumRecordCell, 1);
    }
    for (int32_t i = 0; i < 3; ++i)
        if (controls[i]) controls[i]->Show();
}

void CNumScreen::BuildGrid() {
    const int32_t* places = cycNumLayoutPlaces(m_layout);
    for (int32_t i = 0; i < m_cellCount; ++i) {
        const int32_t place = places[i];
        const CycRect r = cycNumPlace(place, m_w);
        auto* cell = new (std::nothrow) CDataCell(this, r.x, r.y, r.w, r.h);
        m_cells[i] = cell;
        // A failed allocation leaves a null entry, which keeps the later cells at their own index;
        // Paint skips it.
        if (!cell) continue;
        cell->Show();
        // Only a left half has a neighbour to draw the line between them.
        cell->border = place <= 9 && place % 2 == 0 ? CYC_CELL_BORDER_TOP_RIGHT : CYC_CELL_BORDER_TOP;
        cell->icon = cycValueIcon(m_kinds[i]);
        cell->glyphBase = cycNumGlyphBase(m_kinds[i], place);
    }
    if (m_destination && hasDestination()) {
        m_destination->icon = CYC_NUM_PIC_DESTINATION;
        m_destination->Show();
    }
    // Taken before formatting so the cells start with the current fix instead of the empty one.
    if (theNavState) m_fix = theNavState->position.fix;
    FormatCells();
}

// Only updates the cells' contents; the caller must invalidate the screen for them to be drawn.
void CNumScreen::FormatCells() {
    cycFormatCells(m_destination, m_cells, m_kinds, m_cellCount, m_fix, theHeading);
}

void CNumScreen::SetRecordPictures(int32_t normal, int32_t pressed, int32_t disabled) {
    setCell(theNumRecordCell, normal, pressed, disabled);
}

// More than 2 percent must be free: 97 percent used still allows a log, 98 does not. CheckStorage
// uses the same limit to turn the record control off.
bool CNumScreen::RecordingPossible() const {
    return theLogManager && theLogManager->HasRoot() && freePercent() > 2;
}

void CNumScreen::OnCreate(const UiEvent& event) {
    CScreen::OnCreate(event);
    // A screen reopened while everything closes may find the map gone.
    if (m_map && theMainMapScreen == m_map)
        m_connected = m_map->ConnectSignal("numscreen_update", this, onUpdate, nullptr);
    theDataScreenActive = 1;
}

// The signal is disconnected only if OnCreate connected it and the same map is still the main one;
// the pointer is compared before it is used.
void CNumScreen::OnClose(const UiEvent& event) {
    theDataScreenActive = 0;
    // The map may have gone first at the end of the run.
    if (m_connected && m_map && theMainMapScreen == m_map)
        m_map->DisconnectSignal("numscreen_update", this, onUpdate, nullptr);
    m_connected = 0;
    CScreen::OnClose(event);
}

void CNumScreen::OnKeyDown(const UiEvent& event) { HandleNavigationKey(event); }

void CNumScreen::OnNumScreenUpdate() { Refresh(); }

void CNumScreen::Paint(const UiEvent& event) {
    // While another screen is open as well, drawing here would cover it. The storage check is
    // skipped too.
    if (cycOpenScreenCount() > 1) return;
    CScreen::Paint(event);
    const int32_t w = m_w, h = m_h;
    const int32_t mode = cycCurrentMode();
    int32_t pw = 0, ph = 0;
    GetImageSize(theMapDecoImages, kActivityPictures[mode], &pw, &ph);
    DrawImage(w / 2 + 9, (kTopBand - ph) / 2 - 3, theMapDecoImages, kActivityPictures[mode]);
    SetColor(kBandColour);
    // The band must be filled before the items are painted, since the recording controls lie on
    // it.
    FillRect(0, h - kPaintedBand, w, kPaintedBand);

    // Room for the three top cells, a full grid and the three controls; a larger grid needs no
    // change here as long as CYC_NUM_MAX_CELLS follows it.
    CDrawItem* items[3 + CYC_NUM_MAX_CELLS + 3] = {m_destination, m_gps, m_back};
    int32_t n = 3;
    for (int32_t i = 0; i < m_cellCount; ++i) items[n++] = m_cells[i];
    for (CTextCell* control : m_controls) items[n++] = control;
    for (int32_t i = 0; i < n; ++i)
        if (items[i] && items[i]->visible) items[i]->Paint();

    // Notices come after the cells so they lie on top. The storage check is last because it may
    // hide the screen.
    DrawRecordPanel(this);
    CheckStorage();
}

// Runs at the end of each full paint. The first one only clears theFirstPaint, so a warning
// appears at the second paint at the earliest.
void CNumScreen::CheckStorage() {
    const int32_t mode = cycCurrentMode();
    const int32_t free = freePercent();
    if (!theFirstPaint && theLastInfo && theLastInfo->dataScreen[mode] && theLastInfo->storageWarningPending) {
        int32_t picture = -1;
        if (!theLogManager || !theLogManager->HasRoot())
            picture = kNoLogFolder;
        else if (free <= 2)
            picture = CYC_PIC_LOG_NO_SPACE;
        else if (free <= 5)
            picture = kLowStorage;
        // The warning stays pending while there is enough space: at 8 percent free nothing
        // happens, and a later paint at 5 percent shows it.
        if (picture < 0) return;
        theLastInfo->storageWarningPending = 0;
        // Low storage is only a warning and leaves recording possible; a missing folder or a full
        // volume also disables the record controls.
        if (picture != kLowStorage) {
            setEnabled(theNumRecordCell, 0);
            setEnabled(theRecordButton, 0);
        }
        Hide();
        // The null context tells OnStopAnswer that there is no answer to read, so it just shows
        // the screen again.
        cycShowMessage(theCommonImages, picture, kMessageSeconds, 1, UI_MSG_DESTROY, this, onStopAnswer, nullptr);
        return;
    }
    // Reached when no warning is due, for instance after it was shown once, so the control still
    // goes off when space runs out later.
    if (free <= 2 && theNumRecordCell && theNumRecordCell->enabled) {
        SetRecordPictures(CYC_NUM_PIC_START, CYC_NUM_PIC_START_PRESSED, CYC_NUM_PIC_START_OFF);
        theNumRecordCell->enabled = 0;
    }
    theFirstPaint = 0;
}

void CNumScreen::Refresh() {
    // A hidden screen skips everything, so warnings wait until it is visible again and two boxes
    // are not stacked.
    if (!IsVisible() || m_popupOpen) return;
    if (theNavState) m_fix = theNavState->position.fix;
    // Only the change from disabled to enabled can start a log by itself. The control stays
    // enabled while a log is paused, so automatic start does not undo the rider's pause.
    if (theFirstFixSeen && m_fix.valid && theNumRecordCell && !theNumRecordCell->enabled && RecordingPossible()) {
        theNumRecordCell->enabled = 1;
        if (theSettings && theSettings->pauseLap[cycCurrentMode()].autoStart) OnRecordToggle();
    }
    FormatCells();
    Invalidate();

    // A battery timer that is running means the last warning closed under 20 seconds ago. After
    // that the warning returns if the level is still 5 or less without external power.
    if (devPowerStatus() == 0 && devBatteryLevel() <= kLowBatteryLevel && IsVisible() && m_batteryTimer < 0) {
        WarnLowBattery();
        return;
    }
    if (runningWriter() && thePendingLogError >= 0) ShowLogError();
}

// Closes the log and saves the position while there is still power for it. The box stays until its
// button is pressed or power is connected, and its closing starts the hold-off through
// OnTimerChild.
void CNumScreen::WarnLowBattery() {
    Hide();
    auto* box = new (std::nothrow) CMessageBox(theCommonImages, kLowBatteryPicture, CYC_BOX_ONE_BUTTON, 0, 1);
    if (box) {
        box->WatchPower();
        box->Show();
        box->AddMessageHandler(UI_MSG_DESTROY, this, whileScreenLives<&CNumScreen::OnTimerChild>, nullptr);
    }
    devPlaySound(CYC_SOUND_ERROR);
    cycStopRecording();
    cycSetRecordButtons(CYC_BUTTONS_NO_LOG);
    // This screen's own controls follow the stopped log as well; the record
    // control stays usable, so a new log is started only by the rider.
    setEnabled(theNumLapCell, 0);
    setEnabled(theNumStopCell, 0);
    SetRecordPictures(CYC_NUM_PIC_START, CYC_NUM_PIC_START_PRESSED, CYC_NUM_PIC_START_OFF);
    if (theLastInfo) {
        // The current position is written out now, so it is kept even if the battery gives out.
        if (theNavState) theLastInfo->position[cycCurrentMode()] = theNavState->current;
        theLastInfo->Save(theLastInfoPath);
    }
    if (!box) {
        // Without the box nothing would close: hold off as if it had.
        UiEvent none{};
        OnTimerChild(none);
    }
}

// The pending error is itself the number of the picture to show. The record control goes off here,
// and Refresh turns it on again at a valid fix with enough space.
void CNumScreen::ShowLogError() {
    const int32_t picture = thePendingLogError;
    cycStopRecording();
    SetRecordPictures(CYC_NUM_PIC_START, CYC_NUM_PIC_START_PRESSED, CYC_NUM_PIC_START_OFF);
    setEnabled(theNumRecordCell, 0);
    Hide();
    cycShowMessage(theCommonImages, picture, kMessageSeconds, 1, UI_MSG_DESTROY, this, onStopAnswer, nullptr);
    devPlaySound(CYC_SOUND_ERROR);
    // Clearing it keeps the same error from being shown again for the next log.
    thePendingLogError = -1;
}

void CNumScreen::OnTimerChild(const UiEvent&) {
    // The handler is added for one hold-off only; OnBatteryTick takes it off together with the
    // timer.
    AddMessageHandler(UI_MSG_TICK, this, whileScreenLives<&CNumScreen::OnBatteryTick>, nullptr);
    m_batteryTimer = StartTimer(UI_MSG_TICK, kBatteryHoldOffMs);
    Show();
    SetFocus();
}

void CNumScreen::OnBatteryTick(const UiEvent&) {
    // A tick without a running hold-off is ignored. The first real one ends the hold-off, and the
    // timer number of -1 lets Refresh warn again.
    if (m_batteryTimer < 0) return;
    StopTimer(m_batteryTimer);
    m_batteryTimer = -1;
    RemoveMessageHandler(UI_MSG_TICK, this, whileScreenLives<&CNumScreen::OnBatteryTick>, nullptr);
}

// One control serves three states: a running log is paused, a paused one resumed, and without a
// log a new one is started. Before the first fix it does nothing.
void CNumScreen::OnRecordToggle() {
    if (!theFirstFixSeen) return;
    if (runningWriter() && !theRecordPaused) {
        setEnabled(theNumLapCell, 0);
        setEnabled(theNumStopCell, 1);
        SetRecordPictures(CYC_NUM_PIC_START, CYC_NUM_PIC_START_PRESSED, -1);
        cycPauseRecording();
        return;
    }
    // An error of a log that has already ended must not stop the new one.
    if (!runningWriter()) thePendingLogError = -1;
    setEnabled(theNumLapCell, 1);
    setEnabled(theNumStopCell, 0);
    SetRecordPictures(CYC_NUM_PIC_PAUSE, CYC_NUM_PIC_PAUSE_PRESSED, CYC_NUM_PIC_PAUSE_OFF);
    // Starts a new log or resumes the paused one. A negative value is an error, shown as a notice
    // over the cells for five seconds instead of in a box.
    const int32_t started = cycStartRecording();
    if (started < 0)
        cycPostNotice(theCommonImages, started == CYC_LOG_NO_SPACE ? CYC_PIC_LOG_NO_SPACE : CYC_PIC_LOG_ERROR,
                      kNoticeSeconds, static_cast<uint32_t>(geoUnixNow(nullptr)));
}

// Handles the closing of both the stop question, with the box as context, and the plain messages,
// with null. The box still exists during UI_MSG_DESTROY, so its result can be read. Any close but
// the right button gives 0 and leaves the log paused.
void CNumScreen::OnStopAnswer(const UiEvent&, void* context) {
    if (context) {
        if (static_cast<CMessageBox*>(context)->result == 1) {
            setEnabled(theNumStopCell, 0);
            SetBusyImage(theCommonImages, kBusyImage, 0);
            // The busy picture is shown around the stop and must be taken off again before the
            // screen returns.
            ShowBusy(1, -1, -1);
            cycStopRecording();
            ShowBusy(0, 0, 0);
        }
        // Only the stop question set this flag; a plain message leaves it alone.
        m_popupOpen = 0;
    }
    Show();
    SetFocus();
}

void CNumScreen::OnPopupClosed(const UiEvent&) {
    m_popupOpen = 0;
    Show();
    SetFocus();
}

void CNumScreen::OpenGpsStatus() {
    // Hidden before the popup opens and shown again by OnPopupClosed. If no popup can be made
    // there will be no closing, so it is shown at once.
    Hide();
    auto* popup = new (std::nothrow) CGpsStatusPopup();
    if (!popup) {
        Show();
        return;
    }
    popup->Show();
    popup->AddMessageHandler(UI_MSG_DESTROY, this, whileScreenLives<&CNumScreen::OnPopupClosed>, nullptr);
    m_popupOpen = 1;
}

void CNumScreen::AskStop() {
    Hide();
    auto* box = new (std::nothrow) CMessageBox(theCommonImages, kStopQuestion, CYC_BOX_TWO_BUTTONS, 0, 1);
    if (!box) {
        Show();
        return;
    }
    box->Show();
    // The box is its own context, which is how OnStopAnswer finds the result.
    box->AddMessageHandler(UI_MSG_DESTROY, this, onStopAnswer, box);
    m_popupOpen = 1;
}

// Returns the control that took the pen, or null. On a press that is the first visible control
// hit; on a release, the one pressed before, wherever the pen is lifted. A true hidden tells the
// caller that the click hid or closed this screen and it must not be shown again.
CTextCell* CNumScreen::DispatchPen(int32_t isPress, int32_t x, int32_t y, bool* hidden) {
    *hidden = false;
    CTextCell* order[] = {m_gps, m_back, m_controls[0], m_controls[1], m_controls[2]};
    for (CTextCell* item : order) {
        if (!item || !item->visible) continue;
        if (isPress) {
            if (cycTouchArea(item, 1, x, y)) return item;
            continue;
        }
        if (!item->pressed) continue;
        cycTouchArea(item, 0, x, y);
        // A release that is no click still returns the control, so the caller repaints it without
        // its pressed look.
        if (!item->clicked) return item;
        if (item == m_gps) {
            OpenGpsStatus();
            *hidden = true;
        } else if (item == m_back) {
            // Records that the data screen is no longer open for this mode; CheckStorage reads the
            // same flag.
            if (theLastInfo) theLastInfo->dataScreen[cycCurrentMode()] = 0;
            Destroy();
            *hidden = true;
        } else if (!item->enabled) {
            // A disabled control takes the pen but does nothing.
        } else if (item == m_controls[0]) {
            cycNewLap(1);
        } else if (item == m_controls[1]) {
            AskStop();
            *hidden = true;
        } else {
            OnRecordToggle();
        }
        return item;
    }
    return nullptr;
}

// A press runs no action, so the screen is still there and only needs repainting with the pressed
// picture.
void CNumScreen::OnPenDown(const UiEvent& event) {
    bool hidden = false;
    if (DispatchPen(1, event.p3, event.p4, &hidden)) {
        Show();
        Invalidate();
    }
}

void CNumScreen::OnPenUp(const UiEvent& event) {
    bool hidden = false;
    // A click that opened a child leaves the screen hidden: the child's
    // closing handler shows it again.
    if (DispatchPen(0, event.p3, event.p4, &hidden) && !hidden && !IsDestroyed()) {
        Show();
        Invalidate();
    }
}

// Stacks the current notices in frames of their own, centred on the given widget. Two passes are
// needed because the first box can be placed only when the total height is known.
void CNumScreen::DrawRecordPanel(CWidget* screen) {
    // Expired notices must go before the count is taken, or they would still get a box.
    cycExpireNotices();
    const int32_t count = theNoticeList.count < CYC_NOTICE_CAPACITY ? theNoticeList.count : CYC_NOTICE_CAPACITY;
    int32_t frameW = 0, frameH = 0;
    screen->GetImageSize(theMenuImages, CYC_PIC_BOX_TOP_LEFT, &frameW, &frameH);
    const int32_t pad = frameH + 2;
    int32_t heights[CYC_NOTICE_CAPACITY] = {};
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Notice& notice = theNoticeList.entries[i];
        int32_t w = 0, h = 0;
        screen->GetImageSize(notice.imageSet, notice.picture, &w, &h);
        heights[i] = h + 2 * pad;
        total += heights[i] + kNoticeGap;
    }
    const int32_t width = screen->GetWidth() - 2 * kPanelMargin;
    // total holds one gap too many, after the last box, so one is added back. Boxes of 80 and 60
    // on a height of 400 give a total of 148 and start at 128; the second starts at 212 and ends
    // at 272, leaving 128 below.
    int32_t y = (screen->GetHeight() - total + kNoticeGap) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const Notice& notice = theNoticeList.entries[i];
        cycDrawBoxFrame(screen, kPanelMargin, y, width, heights[i], 100);
        int32_t w = 0, h = 0;
        screen->GetImageSize(notice.imageSet, notice.picture, &w, &h);
        screen->DrawImage((screen->GetWidth() - w) / 2, y + frameH + 2, notice.imageSet, notice.picture);
        y += heights[i] + kNoticeGap;
    }
}
