/*
 * Shows the hole being played with the player, the shots and the distances on it, and writes the
 * shots into the day's score card. Four workers copy fixes, read the compass, render the hole
 * picture and tick; apart from rendering, they store a value and post an event for the application
 * thread. A change of hole runs in a fixed order: select it in the session, reload its picture,
 * reset the per-hole state, then choose the record's block. One lock guards the fix, another the
 * picture and canvas; Paint holds the second while it copies the canvas and places the marks.
 */
#include "golf/app/round/round_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/platform/geo.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/holes/hole_image.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/round/round_children.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/course/course_session.h"
#include "hwlib/tq880api.h"

// 0 aims the view from the player at the target, 1 shows the whole hole. It is not a member, so
// the choice carries over to the next round screen.
int32_t theRoundView = 0;
// 0 or 1. It selects the group of green points, types 101 to 103 or 111 to 113, on holes with two
// greens.
int32_t theRoundChosenGreen = 0;
std::atomic<int32_t> theRoundInPlay{0};

namespace {

constexpr uint32_t kGpsRestMs = 1000;
// The longest a GPS wait runs before the worker looks at its stop flag.
constexpr uint32_t kGpsWaitMs = 250;
constexpr uint32_t kCompassMs = 250;
constexpr uint32_t kRenderShownMs = 100;
constexpr uint32_t kRenderHiddenMs = 500;
constexpr uint32_t kTickMs = 1000;
// The same count from which the status bar draws its no-fix mark, so actions that need a fix are
// refused while that mark is due.
constexpr int32_t kNoFixLimit = 5;
constexpr int32_t kLocalHours = 9;
constexpr int32_t kLockNoticeTicks = 4;
constexpr Rgb565 kArrowColour = 0xF800;
constexpr Rgb565 kRingColour = 0x630C;
constexpr double kArrowLength = 390.5;
constexpr int32_t kArrowPiece = 20, kArrowGap = 8, kArrowHead = 20, kArrowHeadHalf = 10;
// In the distance unit shown to the player, not in pixels.
constexpr double kSnapToShot = 10.0;
// A ring label has room for three digits, so 990 is the largest value it can show.
constexpr int32_t kRingLabelLimit = 1000;
// Rings beyond this radius lie far outside the screen; drawing them pixel by
// pixel would only cost time.
constexpr double kPixelLimit = 8192.0;
constexpr int32_t kMenuTop = 15, kMenuRowGap2 = 35, kMenuRowGap3 = 25, kMenuColumnGap = 10, kMenuMargin = 5;
constexpr int32_t kDisplayMargin = 5;
constexpr int32_t kBoxOffsetY = 20, kBoxGap = 20;
constexpr int32_t kSaveMode = 2;  // any mode but reading starts a save


// A stored 0 means the automatic change is on. Without settings it counts as off, while the unit
// below falls back to yards.
bool autoHoleChange() { return theGolfSettings && theGolfSettings->options_.autoHoleChange == 0; }
bool unitYards() { return !theGolfSettings || theGolfSettings->options_.distanceUnit == 0; }

double distanceInUnit(double lat1, double lon1, double lat2, double lon2) {
    return golfDisplayDistance(crsDistance(lat1, lon1, lat2, lon2));
}

// Whole steps of a ten-millionth of a degree: 0.5 degrees gives 5000000. Infinite or undefined
// input gives 0, and the clamp keeps the conversion to an integer defined for differences beyond
// about 214 degrees.
int32_t toUnits(double degrees) {
    const double units = std::trunc(degrees * 1e7);
    if (!std::isfinite(units)) return 0;
    return static_cast<int32_t>(std::clamp(units, -2147483647.0, 2147483647.0));
}

}  // namespace

// ---- Construction and the workers ----------------------------------------------

CRoundScreen::CRoundScreen(CWidget* parent, uint16_t clubId, uint8_t courseIndex, uint8_t hole)
    : CGolfScreen(parent, 1) {
    TakeLockDisplay();
    // Paint here draws the title buttons itself, after the hole picture that would otherwise cover
    // them. The flag is cleared for children that need the base drawing and set again when they
    // close.
    theSkipBaseTitleButtons = 1;
    m_lockNotice = false;
    m_lockTicks = 0;
    m_clubId = clubId;
    m_courseIndex = courseIndex;
    m_hole = hole;
    sccClearRecord(&m_record);
    m_record.blockIndex = 0;
    // Before the render worker starts: it reads them.
    m_width = GetWidth();
    m_height = GetHeight();

    // Copies the latest shared fix first, which NewRound and RefreshForHole below depend on for
    // the date and the starting position. The render worker may run before the picture exists;
    // RenderLocked then returns at once.
    StartWorkers();

    for (CGolfButton* button : titleButtons) button->imageSet = theMenu4444Images;
    titleButtons[GOLF_TITLE_LEFT]->normalImage = GOLF_PIC_SIDE_MENU;
    titleButtons[GOLF_TITLE_LEFT]->pressedImage = GOLF_PIC_SIDE_MENU + 1;
    int32_t barW, barH, shotW, shotH, greenW, greenH, measureW, measureH, itemW, itemH;
    PictureSize(GOLF_PIC_VIEW_BAR, &barW, &barH);
    PictureSize(GOLF_PIC_DISTANCE_PANEL, &shotW, &shotH);
    PictureSize(GOLF_PIC_GREEN_PANEL, &greenW, &greenH);
    PictureSize(ROUND_PIC_MEASURE_DISPLAY, &measureW, &measureH);
    PictureSize(ROUND_PIC_MENU_ITEM, &itemW, &itemH);
    const int32_t displayY = m_height - barH - shotH - kDisplayMargin;
    // Displays are buttons with the same picture for both states, so a press does not change how
    // they look.
    auto display = [this](int32_t x, int32_t y, int32_t w, int32_t h, int32_t picture) {
        auto* button = new CGolfButton(this, x, y, w, h);
        button->imageSet = theMenu4444Images;
        button->normalImage = picture;
        button->pressedImage = picture;
        return button;
    };
    m_shotDisplay = display(kDisplayMargin, displayY, shotW, shotH, GOLF_PIC_DISTANCE_PANEL);
    m_greenDisplay = display(m_width - greenW - kDisplayMargin, displayY, shotW, shotH, GOLF_PIC_GREEN_PANEL);
    m_greenDisplay->Show();
    m_measureDisplay = display(m_width - greenW - kDisplayMargin, displayY - measureH - kDisplayMargin, measureW,
                               measureH, ROUND_PIC_MEASURE_DISPLAY);
    // The gaps between the rows differ: with items 60 high the rows start at 15, 110 and 195.
    const int32_t rowY[3] = {kMenuTop, kMenuTop + itemH + kMenuRowGap2, kMenuTop + 2 * itemH + kMenuRowGap2 + kMenuRowGap3};
    for (int32_t i = 0; i < ROUND_MENU_COUNT; ++i) {
        // Three items to a row, in the order of the ROUND_MENU values: item 4 sits in the second
        // row, middle column, and uses the pictures 8 and 9 past the first. Changing that order
        // therefore moves both places and pictures.
        const int32_t x = kMenuMargin + (i % 3) * (itemW + kMenuColumnGap);
        m_menu[i] = new CGolfButton(this, x, rowY[i / 3], itemW, itemH);
        m_menu[i]->imageSet = theMenu4444Images;
        m_menu[i]->normalImage = ROUND_PIC_MENU_ITEM + 2 * i;
        m_menu[i]->pressedImage = ROUND_PIC_MENU_ITEM + 2 * i + 1;
        m_menu[i]->Show();
    }

    // The order matters. The picture is read for the hole selected in the session, and NewRound
    // clears the record, so it must come before RefreshForHole, which writes this hole into it.
    if (theCourseSession) theCourseSession->SelectHole(m_courseIndex, m_hole);
    LoadHoleImage();
    NewRound();
    RefreshForHole(true);
    // Skipped when the round starts off the hole picture, where nothing can be recorded.
    if (!m_recordingBlocked) CheckStoreFull();
    if (theCourseSession) theCourseSession->SetAutoAdvance(autoHoleChange());
    theRoundInPlay = 1;
}

CRoundScreen::~CRoundScreen() {
    // First of all, because the render worker uses the image and the canvas freed below.
    StopWorkers();
    {
        std::lock_guard<std::mutex> lock(m_viewLock);
        delete m_image;
        m_image = nullptr;
        m_canvas.clear();
        m_canvas.shrink_to_fit();
    }
    delete m_shotDisplay;
    delete m_greenDisplay;
    delete m_measureDisplay;
    for (CGolfButton*& button : m_menu) {
        delete button;
        button = nullptr;
    }
    // The bar draws the hole and the par only above 0, so both vanish with the round.
    CGolfStatusBar::SetHoleNumber(0);
    CGolfStatusBar::SetPar(0);
    theRoundInPlay = 0;
    // Only while still held: with the menu or a child open it was given back already, and the word
    // may since have been set by another screen.
    if (m_holdsLockDisplay) GiveBackLockDisplay();
    theSkipBaseTitleButtons = 0;
}

// Writes zeroes first because callers pass variables they have not set, as the constructor does.
void CRoundScreen::PictureSize(int32_t index, int32_t* w, int32_t* h) {
    *w = *h = 0;
    GetImageSize(theMenu4444Images, index, w, h);
}

// The event carries only its code. The data travels in members, so a worker must store its value
// before it calls this.
void CRoundScreen::Post(uint32_t code) { uiPostEvent(UiEvent{code, GetHandle(), 0, 0, 0, 0, 0}); }

bool CRoundScreen::Rest(uint32_t ms) {
    m_wake.Wait(ms);
    return !m_stop.load();
}

// A second call while the workers run does nothing.
void CRoundScreen::StartWorkers() {
    if (m_workersRunning) return;
    {
        std::lock_guard<std::mutex> lock(m_fixLock);
        m_fix = *golfGetSharedFix();
    }
    // Both are reset before the threads start; after an earlier stop they would otherwise end at
    // their first rest.
    m_stop = false;
    m_wake.Reset();
    platThreadStart(&m_workers[ROUND_WORKER_GPS], GpsPollThread, this);
    platThreadStart(&m_workers[ROUND_WORKER_COMPASS], CompassThread, this);
    platThreadStart(&m_workers[ROUND_WORKER_RENDER], RenderThread, this);
    platThreadStart(&m_workers[ROUND_WORKER_TICK], TickThread, this);
    AddMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnGpsMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_COMPASS, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnCompassMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_SECOND, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnSecond>, nullptr);
    m_workersRunning = true;
}

void CRoundScreen::StopWorkers() {
    if (!m_workersRunning) return;
    // Every worker sees the flag at its next wait; the GPS wait is short, so
    // none of them holds the screen up.
    m_stop = true;
    m_wake.Set();
    // The caller must not hold m_viewLock or m_fixLock here: a worker waiting for one of them
    // would never reach its stop check and the join would not return.
    for (ThreadRecord& worker : m_workers) platThreadJoinIfRunning(&worker);
    RemoveMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnGpsMsg>, nullptr);
    RemoveMessageHandler(GOLF_MSG_COMPASS, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnCompassMsg>,
                         nullptr);
    RemoveMessageHandler(GOLF_MSG_SECOND, this, uiMessageThunk<CRoundScreen, &CRoundScreen::OnSecond>, nullptr);
    m_workersRunning = false;
}

uint32_t CRoundScreen::GpsPollThread(void* self) {
    auto* screen = static_cast<CRoundScreen*>(self);
    GpsFix fix = {};
    uint32_t sequence = 0;
    while (!screen->m_stop.load()) {
        CGpsReceiver* receiver = theGpsReceiver;
        // The sequence number is kept between calls along with the fix. Without a new fix the wait
        // itself paces the loop, so only a taken fix or a missing receiver needs a rest of its
        // own.
        if (receiver && receiver->WaitNextFixTimeout(0, &fix, &sequence, kGpsWaitMs) == 1) {
            screen->TakeFix(fix);
            screen->Post(GOLF_MSG_GPS);
            if (!screen->Rest(kGpsRestMs)) break;
        } else if (!receiver && !screen->Rest(kGpsWaitMs)) {
            break;
        }
    }
    return 0;
}

uint32_t CRoundScreen::CompassThread(void* self) {
    auto* screen = static_cast<CRoundScreen*>(self);
    while (screen->Rest(kCompassMs)) {
        const int32_t heading = compGetDirection();
        // Compared with the last heading handled, not the last one read: OnCompassMsg leaves the
        // handled value alone while the screen is hidden, so such a reading is posted again later.
        if (heading != screen->m_handledHeading.load()) {
            screen->m_rawHeading = heading;
            screen->Post(GOLF_MSG_COMPASS);
        }
    }
    return 0;
}

uint32_t CRoundScreen::RenderThread(void* self) {
    auto* screen = static_cast<CRoundScreen*>(self);
    const UiHandle handle = screen->GetHandle();
    for (;;) {
        const bool shown = uiIsWindowVisible(handle) != 0;
        // The atomic copy of the menu state is read here because m_menuShown belongs to the
        // application thread. While the menu is open the canvas keeps its last picture.
        if (shown && !screen->m_menuShownShared.load()) {
            {
                std::lock_guard<std::mutex> lock(screen->m_viewLock);
                screen->RenderLocked();
            }
            // After the lock is released, since Paint takes the same lock.
            uiInvalidate(handle);
        }
        if (!screen->Rest(shown ? kRenderShownMs : kRenderHiddenMs)) break;
    }
    return 0;
}

uint32_t CRoundScreen::TickThread(void* self) {
    auto* screen = static_cast<CRoundScreen*>(self);
    while (screen->Rest(kTickMs)) screen->Post(GOLF_MSG_SECOND);
    return 0;
}

// The caller holds m_viewLock. Without an image or a canvas nothing is drawn and m_canvasRendered
// stays as it was, so Paint does not show an unfinished picture.
void CRoundScreen::RenderLocked() {
    if (!m_image || m_canvas.empty()) return;
    // A turned view leaves parts of the canvas that no path covers; they
    // would keep the previous frame.
    std::fill(m_canvas.begin(), m_canvas.end(), 0);
    HoleScreenPoint p0, p1, p2;
    m_image->ViewCorners(&p0, &p1, &p2);
    // The row length is given in bytes, two for each pixel.
    m_image->Render(m_canvas.data(), m_width, m_height, m_width * 2, p0, p1, p2);
    m_canvasRendered = true;
}

// For the application thread, so that a changed view appears at once instead of at the render
// worker's next round. The mutex is not recursive: never call this with m_viewLock held.
void CRoundScreen::RenderNow() {
    std::lock_guard<std::mutex> lock(m_viewLock);
    RenderLocked();
}

void CRoundScreen::TakeFix(const GpsFix& fix) {
    std::lock_guard<std::mutex> lock(m_fixLock);
    m_fix = fix;
}

// Returns a whole copy, so a caller works with one fix even if the GPS worker stores the next one
// meanwhile.
GpsFix CRoundScreen::CopyFix() const {
    std::lock_guard<std::mutex> lock(m_fixLock);
    return m_fix;
}

// Up to four invalid updates in a row still count as having a fix. The count starts at 5, so there
// is none before the first valid one.
bool CRoundScreen::HasFix() const { return theNoFixCount.load() < kNoFixLimit; }

// The date selects the score card in the store, so recording is refused while a part of it is
// still 0.
bool CRoundScreen::HeaderDateSet() const { return m_record.year != 0 && m_record.month != 0 && m_record.day != 0; }

// Takes the time from a valid fix if allowed, otherwise from the system clock, and moves it to
// local time. The nine hours can carry into the date: 20:30 on 31 December becomes 05:30 on 1
// January of the next year.
void CRoundScreen::StampTime(bool useFix) {
    int year, month, day, hour, minute, second;
    const GpsFix fix = CopyFix();
    if (useFix && fix.valid) {
        year = fix.year, month = fix.month, day = fix.day, hour = fix.hour, minute = fix.minute, second = fix.second;
    } else {
        HostSystemTime now;
        hostGetSystemTime(&now);
        year = now.year, month = now.month, day = now.day, hour = now.hour, minute = now.minute, second = now.second;
    }
    int localYear = 0, localMonth = 0, localDay = 0, localHour = 0;
    geoAddHours(kLocalHours, year, month, day, hour, &localYear, &localMonth, &localDay, &localHour);
    // The year is stored as a byte counted from 2000. The clamps keep odd input from wrapping
    // around in the narrow fields.
    m_record.year = static_cast<uint8_t>(std::clamp(localYear - 2000, 0, 255));
    m_record.month = static_cast<uint8_t>(std::clamp(localMonth, 0, 12));
    m_record.day = static_cast<uint8_t>(std::clamp(localDay, 0, 31));
    m_record.hour = static_cast<uint8_t>(std::clamp(localHour, 0, 23));
    m_record.minute = static_cast<uint8_t>(std::clamp(minute, 0, 59));
    m_record.second = static_cast<uint8_t>(std::clamp(second, 0, 59));
}

// ---- The hole and the round ------------------------------------------------------

const CHole* CRoundScreen::CurrentHole() const {
    // Null without a session, a course or the hole; every caller has to check.
    if (!theCourseSession) return nullptr;
    const CCourse* course = theCourseSession->GetCourse(m_courseIndex);
    return course ? course->GetHole(m_hole) : nullptr;
}

// Called once, by the constructor: it makes the image object and the canvas, which ReloadHoleImage
// later refills but does not replace. The file is read before the lock is taken.
void CRoundScreen::LoadHoleImage() {
    const std::vector<uint8_t> block = golfReadCurrentHoleImage();
    std::lock_guard<std::mutex> lock(m_viewLock);
    m_image = new CHoleImage();
    // A failed load is cleared, so no part of a broken picture is drawn; an empty block simply
    // leaves the image empty.
    if (!block.empty() && m_image->Load(block.data(), static_cast<uint32_t>(block.size())) != 1) m_image->Clear();
    m_canvas.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_image->SetCanvasSize(m_width, m_height);
    m_image->FitToCanvas();
}

void CRoundScreen::ReloadHoleImage() {
    // The card is read first; the paths change under the view lock, as the
    // render thread may be walking them.
    const std::vector<uint8_t> block = golfReadCurrentHoleImage();
    std::lock_guard<std::mutex> lock(m_viewLock);
    if (!m_image) return;
    // Cleared before loading, so a hole without a picture does not keep the previous hole's paths.
    m_image->Clear();
    if (!block.empty() && m_image->Load(block.data(), static_cast<uint32_t>(block.size())) != 1) m_image->Clear();
}

// Starts a blank record and, if the store already has a card for today and this club, carries on
// with that one. Without a store, session or club the blank record stays.
void CRoundScreen::NewRound() {
    sccClearRecord(&m_record);
    m_record.blockIndex = 0;
    // Must come before the card is opened, because the record's date is what it is looked up by.
    StampTime(true);
    if (!theScoreCardStore || !theCourseSession || !theCourseSession->GetClub()) return;
    const char* club = theCourseSession->GetClub()->GetName();
    const int result = theScoreCardStore->OpenForDate(theSaveFolder, m_record.year, m_record.month, m_record.day, club);
    // Closed whatever the answer: no handle stays open on today's card.
    if (result == 1) {
        RoundRecord read;
        theScoreCardStore->GetRecord(&read);
        theScoreCardStore->Close();
        // The index comes from a file and later selects an array element, so a value out of range
        // falls back to the first block.
        if (read.blockIndex >= SCC_BLOCK_COUNT) read.blockIndex = 0;
        m_record = read;
    } else {
        theScoreCardStore->Close();
    }
}

void CRoundScreen::SetStatusBar() {
    const CHole* hole = CurrentHole();
    const CCourse* course = theCourseSession ? theCourseSession->GetCourse(m_courseIndex) : nullptr;
    int32_t number = m_hole;
    // Holes count from 1 within each course. On a second course with an offset of 9, hole 3 is
    // shown as 12, while m_hole stays 3 for all lookups.
    if (m_courseIndex != 0 && course) number += course->GetHoleOffset();
    CGolfStatusBar::SetHoleNumber(number);
    CGolfStatusBar::SetPar(hole ? hole->GetPar() : 0);
    CGolfStatusBar::SetGreen(theRoundChosenGreen);
    CGolfStatusBar::SetMetres(unitYards() ? 0 : 1);
}

// Resets everything that belongs to one hole and builds it up again. The session must already have
// the hole selected and the picture must be loaded. RecordHole comes last because it counts the
// stored shots into the counter cleared here and may raise m_blocksWrapped.
void CRoundScreen::RefreshForHole(bool statusBar) {
    m_position.Clear();
    m_lastShot.Clear();
    m_greenCentre.Clear();
    m_greenEdge.Clear();
    m_measureStart.Clear();
    m_centreDistance = m_edgeDistance = m_shotDistance = m_measureDistance = 0;
    m_heading = 0;
    m_handledHeading = 1;
    m_arrowAngle = 0;
    m_shotCount = 0;
    m_offImage = m_recordingBlocked = m_blocksWrapped = m_shotEntry = m_plainTap = m_measuring = false;
    // Keeps Paint from combining the previous hole's canvas with the new hole's marks until a new
    // picture is rendered.
    m_canvasRendered = false;
    m_lastMenuAction = 0;

    if (statusBar) SetStatusBar();
    const GpsFix fix = CopyFix();
    m_position.Set(fix.latitude, fix.longitude);
    // Until a shot is recorded or found in the record, the shot distance is measured from where
    // the player stood when the hole was set up.
    m_lastShot = m_position;
    m_lastGood = m_position;
    CollectGreenPoints();
    const CHole* hole = CurrentHole();
    // With one green a choice of 1 left from the previous hole would find no points.
    // ShowGreenDistances below collects the points again for the corrected choice.
    if (hole && hole->GetGreenCount() == 1) theRoundChosenGreen = 0;
    if (theCourseSession) {
        theCourseSession->SelectGreen(theRoundChosenGreen);
        theCourseSession->UpdatePositionLatLon(m_position.Lat(), m_position.Lon());
    }
    // Away from the picture there is no player to aim from, so the whole hole is shown and
    // recording is blocked until UpdatePosition finds the player back on it.
    if (!IsOnHoleImage(m_position.Lat(), m_position.Lon())) {
        m_offImage = m_recordingBlocked = true;
        theRoundView = 1;
    }
    SetRightTitlePictures();
    ShowGreenDistances();
    SetView();
    RecordHole();
}

// Accepts a margin around the hole: u from -0.5 to 1.5 and v from 0 to 2 in frame coordinates. A
// player at u 1.2 and v 0.4 counts as on the image, one at v -0.1 does not.
bool CRoundScreen::IsOnHoleImage(double latitude, double longitude) const {
    const CHole* hole = CurrentHole();
    if (!hole) return false;
    const CHoleFrame& frame = hole->GetFrame();
    // A hole without a frame places nothing: no position is on its image.
    const CLatLon& p0 = frame.GetCorner(0);
    const CLatLon& p1 = frame.GetCorner(1);
    const CLatLon& p3 = frame.GetCorner(3);
    // The cross product of the two edges from corner 0 is zero when the corners coincide or lie on
    // one line, as when all are 0; such a frame has no area to place a position in.
    const double cross = (p1.Lat() - p0.Lat()) * (p3.Lon() - p0.Lon()) - (p1.Lon() - p0.Lon()) * (p3.Lat() - p0.Lat());
    if (cross == 0.0) return false;
    double u = 0, v = 0;
    hole->GeoToFrame(latitude, longitude, &u, &v);
    return std::isfinite(u) && std::isfinite(v) && u >= -0.5 && u <= 1.5 && v >= 0.0 && v <= 2.0;
}

// Chooses the block of the record that this hole belongs to and fills in its course, hole and
// pars. The same block is kept while the course is the same and its last hole is below SCC_HOLES;
// another course, or going on after the last hole, moves to the next block. A record or block not
// yet used is filled where it stands.
void CRoundScreen::RecordHole() {
    uint8_t index = m_record.blockIndex;
    if (index >= SCC_BLOCK_COUNT) index = 0;
    const CCourse* course = theCourseSession ? theCourseSession->GetCourse(m_courseIndex) : nullptr;
    const uint16_t courseId = course ? course->GetId() : 0;
    const RoundCourseBlock& current = m_record.blocks[index];
    if (m_record.gcid != 0 && current.cid != 0 && (current.cid != courseId || current.lastHole >= SCC_HOLES))
        ++index;
    if (index >= SCC_BLOCK_COUNT) {
        // The old block's course, scores and shots must not mix into the
        // holes played from here.
        m_blocksWrapped = true;
        index = 0;
        std::memset(&m_record.blocks[0], 0, sizeof m_record.blocks[0]);
    }
    m_record.blockIndex = index;
    RoundCourseBlock& block = m_record.blocks[index];
    if (m_hole >= 1 && m_hole <= SCC_HOLES) {
        const ShotEntry* shots = block.shots[m_hole - 1];
        // Brings back the shots of a hole returned to or of a card carried on: the last recorded
        // one becomes m_lastShot and the count goes on from there.
        for (int k = 0; k < SCC_SHOTS_PER_HOLE && m_shotCount < SCC_SHOTS_PER_HOLE; ++k) {
            if (!sccShotRecorded(shots[k])) continue;
            m_lastShot.Set(shots[k].latitude, shots[k].longitude);
            ++m_shotCount;
        }
    }
    m_record.gcid = m_clubId;
    StampTime(true);
    block.cid = courseId;
    block.courseIndex = m_courseIndex;
    block.lastHole = m_hole;
    // All pars are written each time, not just this hole's, so the block matches its course even
    // after a change; a missing hole gets 0.
    for (int i = 0; i < SCC_HOLES; ++i) {
        const CHole* hole = course ? course->GetHole(i + 1) : nullptr;
        block.par[i] = static_cast<uint8_t>(hole ? hole->GetPar() : 0);
    }
}

// Returns 1 only when the card was opened and written. Off the picture, or without a store,
// session or club, it returns 0 and leaves the file alone; the record in memory keeps its shots.
// The store is closed on every path that tried to open it.
int32_t CRoundScreen::SaveScoreCard() {
    if (m_offImage || m_recordingBlocked || !theScoreCardStore || !theCourseSession || !theCourseSession->GetClub())
        return 0;
    theScoreCardStore->SetRecord(m_record);
    const char* club = theCourseSession->GetClub()->GetName();
    const int opened =
        theScoreCardStore->CreateForDate(theSaveFolder, m_record.year, m_record.month, m_record.day, club, kSaveMode);
    int saved = 0;
    if (opened == 1) saved = theScoreCardStore->Save();
    theScoreCardStore->Close();
    return saved == 1 ? 1 : 0;
}

// Only writes a debug line; a full folder does not stop recording. The list is dropped again
// afterwards.
void CRoundScreen::CheckStoreFull() {
    if (!theScoreCardStore) return;
    // The list stops at its limit, so a full list cannot tell how many more
    // cards there are; a full card folder only costs listing time.
    if (theScoreCardStore->List(theSaveFolder) == 1 && theScoreCardStore->GetCount() >= SCC_MAX_LISTED)
        platDebugPrint("round: the score-card folder holds %d cards or more\n", SCC_MAX_LISTED);
    theScoreCardStore->ClearList();
}

// Works from the last stored fix. An invalid one leaves the player at the last good place, and the
// system clock fills in the date only if none is set yet, so it does not replace a time taken from
// a fix.
void CRoundScreen::UpdatePosition() {
    const GpsFix fix = CopyFix();
    if (fix.valid) {
        m_position.Set(fix.latitude, fix.longitude);
        m_lastGood = m_position;
        StampTime(true);
    } else {
        m_position = m_lastGood;
        if (!HeaderDateSet()) StampTime(false);
    }
    if (IsVisible()) {
        if (IsOnHoleImage(m_position.Lat(), m_position.Lon())) {
            m_offImage = m_recordingBlocked = false;
        } else {
            // A measurement ends when the player leaves the picture; ShowGreenDistances then hides
            // its display and the shot distance.
            m_offImage = m_recordingBlocked = true;
            m_measuring = false;
            ShowGreenDistances();
        }
        SetRightTitlePictures();
        OnHoleChange();
        return;
    }
    // While another screen is in front only the session is kept up to date. A hole change is still
    // adopted, but without touching the status bar.
    if (!theCourseSession) return;
    theCourseSession->UpdatePositionLatLon(m_position.Lat(), m_position.Lon());
    if (autoHoleChange() && theCourseSession->GetHoleChange().GetFlag()) AdoptHoleChange(false);
}

// Moves the round to the hole the session has announced. The callers have checked that there is a
// session.
void CRoundScreen::AdoptHoleChange(bool statusBar) {
    const CHoleChangeNotice& notice = theCourseSession->GetHoleChange();
    // The notice refers into the session, so both numbers are copied out before SelectHole changes
    // the session. The selection in turn must come before the reload, which reads the picture of
    // the selected hole.
    m_courseIndex = notice.GetCourse();
    m_hole = static_cast<uint8_t>(notice.GetHole());
    theCourseSession->SelectHole(m_courseIndex, m_hole);
    ReloadHoleImage();
    RefreshForHole(statusBar);
    // Hides what the previous hole left on view, since ShowGreenDistances on the picture only
    // shows these two. The shot display returns at its next call if the hole has shots.
    m_shotDisplay->Hide();
    m_measureDisplay->Hide();
}

void CRoundScreen::OnHoleChange() {
    if (!theCourseSession) return;
    // The green is set before the position, so that the session handles the position with the
    // green the player chose.
    theCourseSession->SelectGreen(theRoundChosenGreen);
    theCourseSession->UpdatePositionLatLon(m_position.Lat(), m_position.Lon());
    if (autoHoleChange() && theCourseSession->GetHoleChange().GetFlag()) {
        AdoptHoleChange(true);
        // AdoptHoleChange has already set the view, the status bar and the distances for the new
        // hole.
        return;
    }
    SetView();
    SetStatusBar();
    ShowGreenDistances();
}

// Records the player's own position as the next shot. It needs a date for the card and a recent
// fix, and refuses when the hole's slots are used up.
void CRoundScreen::RecordShotAtPosition() {
    golfKeyClickIfEnabled();
    if (!HeaderDateSet() || !HasFix()) {
        ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
        return;
    }
    if (m_shotCount >= SCC_SHOTS_PER_HOLE) {
        ShowBox(ROUND_TEXT_SHOTS_FULL, GOLF_BOX_OK, 1);
        return;
    }
    // Both recording functions fill the slots from 0 up, so the count is also the index of the
    // next free one: with two shots recorded, the third goes into slot 2.
    ShotEntry& slot = Block().shots[m_hole - 1][m_shotCount];
    slot.latitude = m_position.Lat();
    slot.longitude = m_position.Lon();
    ++m_shotCount;
    // Called before m_lastShot moves, so the shot display gets the distance from the previous shot
    // to here, the length just played. With m_lastShot set first it would show 0. The count is
    // already raised, so the display appears from the first shot on.
    OnHoleChange();
    m_lastShot = m_position;
    SaveScoreCard();
    Invalidate();
}

// Turns the tapped pixel into a place, the reverse of PixelOf: screen to image, image to frame,
// frame to latitude and longitude. It needs no fix, as the tap gives the position.
void CRoundScreen::RecordShotAtTap(int32_t x, int32_t y) {
    const CHole* hole = CurrentHole();
    if (!hole) return;
    if (m_shotCount >= SCC_SHOTS_PER_HOLE) {
        ShowBox(ROUND_TEXT_SHOTS_FULL, GOLF_BOX_OK, 1);
        return;
    }
    double wx = 0, wy = 0, u = 0, v = 0, lat = 0, lon = 0;
    {
        // Held only for the two conversions that use the image and its view; the saving and
        // showing below run without it.
        std::lock_guard<std::mutex> lock(m_viewLock);
        if (!m_image) return;
        m_image->ScreenToWorld(x, y, &wx, &wy);
        m_image->WorldToUnit(wx, wy, &u, &v);
    }
    hole->GetFrame().FrameToGeo(u, v, &lat, &lon);
    // A place that cannot be computed is dropped before the record changes.
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    ShotEntry& slot = Block().shots[m_hole - 1][m_shotCount];
    slot.latitude = lat;
    slot.longitude = lon;
    m_lastShot.Set(lat, lon);
    ++m_shotCount;
    SaveScoreCard();
    Show();
    Invalidate();
}

void CRoundScreen::OnCompassMsg(const UiEvent&) {
    // Leaves m_handledHeading unchanged, so the worker offers the reading again once the screen is
    // back.
    if (!IsVisible()) return;
    int32_t heading = m_rawHeading.load();
    const GpsFix fix = CopyFix();
    double declination = 0;
    // Turns the magnetic heading into a true one where the declination is known. Its fraction is
    // cut off: heading 3 with -7.6 gives -4, which is then normalised. Without a valid fix the raw
    // heading is used.
    if (fix.valid && geoDeclinationInIslandAreas(fix.longitude, fix.latitude, &declination))
        heading = geoNormalizeDeg(heading + static_cast<int32_t>(declination));
    m_heading = heading;
    m_handledHeading = heading;
}

void CRoundScreen::OnSecond(const UiEvent&) {
    if (!IsVisible()) return;
    // The count starts at 0 with the tap and the ticks run on their own, so the fourth one comes
    // between three and four seconds after it.
    ++m_lockTicks;
    if (m_lockNotice && m_lockTicks >= kLockNoticeTicks) {
        m_lockNotice = false;
        m_lockTicks = 0;
        Invalidate();
    }
}

// ---- Menu, title buttons, keys and pen ----------------------------------------------

void CRoundScreen::GiveBackLockDisplay() {
    // The member records that this screen holds the display, the global word tells the rest of the
    // program. Both functions change the two together, so the destructor and Paint can rely on the
    // member.
    m_holdsLockDisplay = false;
    theLiveScreenShown = 0;
}

void CRoundScreen::TakeLockDisplay() {
    m_holdsLockDisplay = true;
    theLiveScreenShown = 1;
}

void CRoundScreen::ShowBox(int32_t textId, int32_t mode, int32_t style) {
    // Given back before the box covers this screen; OnChildClosed takes it again.
    GiveBackLockDisplay();
    golfOpenBox(this, CGolfMessageBox::ShowById(textId, mode, style, 0, 0, 0, kBoxOffsetY, kBoxGap), OnChildClosed);
}

void CRoundScreen::OpenChild(CGolfScreen* child, bool overview) {
    // A maker may have returned nothing. Leaving before the lock display is given back keeps this
    // screen fully in charge.
    if (!child) return;
    GiveBackLockDisplay();
    golfOpenBoxOver(this, child, child, overview ? OnOverviewClosed : OnChildClosed);
}

void CRoundScreen::SetRightTitlePictures() {
    CGolfButton* right = titleButtons[GOLF_TITLE_RIGHT];
    if (m_menuShown || m_offImage) {
        // -1 stands for no picture: with the menu open or the player off the image there is no
        // other view to offer.
        right->normalImage = right->pressedImage = -1;
        return;
    }
    const int32_t picture = theRoundView == 0 ? ROUND_PIC_AIMED : ROUND_PIC_WHOLE;
    right->normalImage = picture;
    right->pressedImage = picture + 1;
}

// Passes one pen event to the menu. A press only updates the buttons; a release over an item
// closes the menu, runs the item and returns 1.
int32_t CRoundScreen::OnMenuButton(int32_t down, int32_t x, int32_t y) {
    int32_t taken = -1;
    for (int32_t i = 0; i < ROUND_MENU_COUNT; ++i) {
        CGolfButton* button = m_menu[i];
        // Every button gets the event, even after one is taken, so that a button pressed earlier
        // can drop its pressed look.
        button->HitTest(down, x, y);
        if (taken < 0 && button->clicked) {
            golfKeyClickIfEnabled();
            taken = i;
        } else if (taken < 0 && button->pressed) {
            taken = i;
        }
    }
    Invalidate();
    if (down || taken < 0) return 0;
    m_menuShown = false;
    // The render worker reads this copy; without it the picture would stay frozen after the menu
    // has closed.
    m_menuShownShared = false;
    m_shotEntry = false;
    OnMenuAction(taken);
    return 1;
}

// Runs a menu item. m_lastMenuAction is set only when the item is accepted, not when the refusal
// box is shown, and a missing maker opens nothing.
void CRoundScreen::OnMenuAction(int32_t item) {
    const bool onImage = IsOnHoleImage(m_position.Lat(), m_position.Lon());
    switch (item) {
        case ROUND_MENU_CROSSHAIR:
            m_lastMenuAction = item;
            if (theRoundChildMakers.crosshair) OpenChild(theRoundChildMakers.crosshair(m_courseIndex, m_hole), false);
            break;
        case ROUND_MENU_MEASURE:
            if (!onImage || !HasFix()) {
                ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
                break;
            }
            m_measuring = true;
            // The walk is measured from here. SetView then aims at this point instead of the
            // green, and ShowGreenDistances shows the measuring display, at first with 0.
            m_measureStart = m_position;
            m_lastMenuAction = item;
            SetView();
            ShowGreenDistances();
            break;
        case ROUND_MENU_SCORE_CARD:
            if (!onImage || !HeaderDateSet()) {
                ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
                break;
            }
            m_lastMenuAction = item;
            if (theRoundChildMakers.scoreCard) {
                // Remembered so that OnChildClosed can tell this child from the others and save
                // the record if the card changed it.
                m_scoreCard = theRoundChildMakers.scoreCard(&m_record);
                if (m_scoreCard) theSkipBaseTitleButtons = 0;
                OpenChild(m_scoreCard, false);
            }
            break;
        case ROUND_MENU_OVERVIEW:
            m_lastMenuAction = item;
            if (theRoundChildMakers.overview) OpenChild(theRoundChildMakers.overview(m_courseIndex, m_hole), true);
            break;
        case ROUND_MENU_SHOT_ENTRY:
            if (!onImage || m_recordingBlocked || !HeaderDateSet()) {
                ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
                break;
            }
            // Nothing is recorded yet: the next press on the drawing becomes the shot.
            m_shotEntry = true;
            m_lastMenuAction = item;
            break;
        case ROUND_MENU_CLOSE:
            m_lastMenuAction = item;
            Destroy();
            break;
        case ROUND_MENU_END_ROUND:
            m_lastMenuAction = item;
            GiveBackLockDisplay();
            // Kept so that OnChildClosed can read the answer; the round goes on until then.
            m_endQuestion = golfOpenBox(this,
                                        CGolfMessageBox::ShowText(storeGetGroup3String(ROUND_TEXT_END_ROUND),
                                                                  GOLF_BOX_QUESTION, 0, 0, 0, kBoxOffsetY, kBoxGap),
                                        OnChildClosed);
            break;
        case ROUND_MENU_CALIBRATION:
            m_lastMenuAction = item;
            if (theRoundChildMakers.calibration) {
                CGolfScreen* child = theRoundChildMakers.calibration();
                if (child) theSkipBaseTitleButtons = 0;
                OpenChild(child, false);
            }
            break;
        default: break;
    }
    SetRightTitlePictures();
}

// Returns 1 when a title button used the release, so OnPenUp does not also treat it as a menu
// choice or a tap on the hole.
int32_t CRoundScreen::OnTitleButton() {
    if (pressedTitleButton == GOLF_TITLE_LEFT) {
        m_menuShown = !m_menuShown;
        m_menuShownShared = m_menuShown;
        m_shotEntry = false;
        if (m_menuShown)
            GiveBackLockDisplay();
        else
            TakeLockDisplay();
        SetRightTitlePictures();
        Invalidate();
        return 1;
    }
    if (pressedTitleButton == GOLF_TITLE_RIGHT && !m_menuShown) {
        // Off the picture the view stays at the whole hole; otherwise it changes between 0 and 1.
        theRoundView = m_offImage ? 1 : 1 - theRoundView;
        SetRightTitlePictures();
        SetView();
        // Cleared first, so that the old view is not painted if RenderNow cannot draw; when it
        // can, it sets the flag again.
        m_canvasRendered = false;
        RenderNow();
        Invalidate();
        return 1;
    }
    return 0;
}

void CRoundScreen::OnKeyDown(const UiEvent& event) {
    // Bit 0 of p1 marks a long press. A long press of the home key records a shot here, a short
    // release switches the green in OnKeyUp.
    const bool longPress = (event.p1 & 1) != 0;
    if (m_menuShown || event.p2 != UI_KEY_HOME || !longPress) return;
    if (!IsOnHoleImage(m_position.Lat(), m_position.Lon()) || m_recordingBlocked) return;
    RecordShotAtPosition();
}

void CRoundScreen::OnKeyUp(const UiEvent& event) {
    // The release after a long press is ignored, or recording a shot would also switch the green.
    if ((event.p1 & 1) != 0) return;
    // Handled before the menu check, so the touch lock can be switched with the menu open as well.
    if (event.p2 == UI_KEY_R) {
        theTouchLock = theTouchLock.load() ? 0 : 1;
        Invalidate();
        return;
    }
    if (event.p2 != UI_KEY_HOME || m_menuShown) return;
    const CHole* hole = CurrentHole();
    // Only a hole with exactly two greens has something to switch; in any other case the choice
    // falls back to the first.
    if (!hole || hole->GetGreenCount() != 2) {
        theRoundChosenGreen = 0;
        return;
    }
    golfKeyClickIfEnabled();
    // While measuring, the view and the rings follow the starting point, so the green cannot be
    // changed.
    if (m_measuring) {
        ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
        return;
    }
    theRoundChosenGreen = 1 - theRoundChosenGreen;
    if (theCourseSession) {
        theCourseSession->SelectHole(m_courseIndex, m_hole);
        theCourseSession->SelectGreen(theRoundChosenGreen);
    }
    OnHoleChange();
    Invalidate();
}

void CRoundScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    if (theTouchLock.load()) {
        // A locked press does nothing but show the big lock; each further press starts its time
        // again.
        m_lockNotice = true;
        m_lockTicks = 0;
        Invalidate();
        return;
    }
    SetRightTitlePictures();
    CGolfScreen::OnPenDown(event);
    const int32_t x = event.p3, y = event.p4;
    if (m_menuShown) {
        OnMenuButton(1, x, y);
        return;
    }
    // A press on a title button is the button's, not a tap on the drawing.
    if (pressedTitleButton >= 0) return;
    if (m_shotEntry) {
        golfKeyClickIfEnabled();
        if (m_offImage || !HeaderDateSet()) {
            ShowBox(ROUND_TEXT_NOT_NOW, GOLF_BOX_OK, 1);
        } else if (!m_recordingBlocked) {
            RecordShotAtTap(x, y);
            // Ends the entry after one shot. m_plainTap is not set on this path, so the release
            // that follows does not open the live map.
            m_shotEntry = false;
        }
        return;
    }
    // The map opens on release, and only if the press began on the drawing; a release after a
    // press on a title button finds this false.
    m_plainTap = true;
    golfKeyClickIfEnabled();
}

void CRoundScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps() || theTouchLock.load()) return;
    SetRightTitlePictures();
    CGolfScreen::OnPenUp(event);
    if (OnTitleButton()) return;
    if (m_menuShown) {
        OnMenuButton(0, event.p3, event.p4);
        return;
    }
    if (m_plainTap) OpenLiveMap(event.p3, event.p4);
    m_plainTap = false;
    m_shotEntry = false;
}

void CRoundScreen::OpenLiveMap(int32_t x, int32_t y) {
    int32_t barW = 0, barH = 0;
    PictureSize(GOLF_PIC_VIEW_BAR, &barW, &barH);
    // Taps on the top pixel row and on the bar at the bottom are left out: with a height of 480
    // and a bar of 40, y from 1 to 439 opens the map.
    if (y < 1 || y >= m_height - barH || !theRoundChildMakers.liveMap) return;
    RoundLiveMapArgs args;
    args.courseIndex = m_courseIndex;
    args.hole = m_hole;
    args.tapX = x;
    args.tapY = y;
    {
        // Released before the child opens, as the lock is only needed to read the current view.
        std::lock_guard<std::mutex> lock(m_viewLock);
        if (m_image) m_image->ScreenToWorld(x, y, &args.imageX, &args.imageY);
    }
    args.shotDistance = m_shotDistance;
    args.view = theRoundView;
    args.latitude = m_position.Lat();
    args.longitude = m_position.Lon();
    OpenChild(theRoundChildMakers.liveMap(args), false);
}

// Runs when a box or child closes: takes back the lock display and the title buttons, shows the
// round again, then deals with the two children whose outcome matters.
void CRoundScreen::OnChildClosed(void* target, const UiEvent&, void* context) {
    auto* screen = static_cast<CRoundScreen*>(target);
    screen->TakeLockDisplay();
    theSkipBaseTitleButtons = 1;
    screen->Show();
    if (context && context == screen->m_scoreCard) {
        // The pointer is cleared but the card can still be asked here, during its destroy event.
        CGolfScreen* card = screen->m_scoreCard;
        screen->m_scoreCard = nullptr;
        if (theRoundChildMakers.scoreCardChanged && theRoundChildMakers.scoreCardChanged(card))
            screen->SaveScoreCard();
    }
    if (context && context == screen->m_endQuestion) {
        // Read before the pointer is dropped. The loop below also closes this screen, so it has to
        // stay the last step: nothing may use the screen after it.
        const int32_t answer = screen->m_endQuestion->result;
        screen->m_endQuestion = nullptr;
        // The first button ends the round: every golf screen above the root
        // goes, this one and the box included.
        if (answer == 1)
            while (golfGetScreenCount() > 1) golfCloseTopScreen();
    }
}

void CRoundScreen::OnOverviewClosed(void* target, const UiEvent&, void*) {
    auto* screen = static_cast<CRoundScreen*>(target);
    screen->TakeLockDisplay();
    theSkipBaseTitleButtons = 1;
    // The overview may have browsed other holes.
    if (theCourseSession) theCourseSession->SelectHole(screen->m_courseIndex, screen->m_hole);
    screen->ReloadHoleImage();
    screen->SetStatusBar();
    screen->Show();
}

// ---- The hole view and the overlays --------------------------------------------------

bool CRoundScreen::CollectGreenPoints() {
    const CHole* hole = CurrentHole();
    if (!hole) return false;
    // Green 0 uses types 101 to 103, green 1 uses 111 to 113. The middle type is the centre; the
    // other two both set the edge, so the later one in the hole's list wins.
    const int32_t base = theRoundChosenGreen == 1 ? 111 : 101;
    bool taken = false;
    for (int32_t i = 0; i < hole->GetHazardCount(); ++i) {
        const CHazardPoint* point = hole->GetHazard(i);
        if (!point) continue;
        const int32_t type = point->GetType();
        if (type < base || type > base + 2) continue;
        double u = 0, v = 0, lat = 0, lon = 0;
        // The points are stored in frame coordinates and kept here as latitude and longitude, so
        // they can be compared with fixes.
        point->GetFramePos(&u, &v);
        hole->GetFrame().FrameToGeo(u, v, &lat, &lon);
        if (type == base + 1)
            m_greenCentre.Set(lat, lon);
        else
            m_greenEdge.Set(lat, lon);
        taken = true;
    }
    return taken;
}

void CRoundScreen::ShowGreenDistances() {
    CollectGreenPoints();
    if (IsOnHoleImage(m_position.Lat(), m_position.Lon()) && HasFix()) {
        // With a point missing the displays keep their earlier numbers rather than showing a
        // distance to nowhere.
        if (!m_position.IsSet() || !m_greenCentre.IsSet() || !m_greenEdge.IsSet()) return;
        const double lat = m_position.Lat(), lon = m_position.Lon();
        m_centreDistance = distanceInUnit(lat, lon, m_greenCentre.Lat(), m_greenCentre.Lon());
        m_edgeDistance = distanceInUnit(lat, lon, m_greenEdge.Lat(), m_greenEdge.Lon());
        // The edge comes first, then the centre, both cut to whole units: 149.8 is shown as 149.
        m_greenDisplay->SetNumbers(GOLF_NUMBERS_TWO, static_cast<int32_t>(m_edgeDistance), GOLF_PIC_HOLE_DIGIT,
                                   static_cast<int32_t>(m_centreDistance), GOLF_PIC_VIEW_DIGIT, -1);
        m_shotDistance = distanceInUnit(m_lastShot.Lat(), m_lastShot.Lon(), lat, lon);
        m_shotDisplay->SetNumbers(GOLF_NUMBERS_CENTRED, static_cast<int32_t>(m_shotDistance), GOLF_PIC_VIEW_DIGIT, -1,
                                  -1, -1);
        // Before the first shot the distance is computed but not shown.
        if (m_shotCount > 0) m_shotDisplay->Show();
        if (m_measuring) {
            m_measureDistance = distanceInUnit(m_measureStart.Lat(), m_measureStart.Lon(), lat, lon);
            m_measureDisplay->SetNumbers(GOLF_NUMBERS_CENTRED, static_cast<int32_t>(m_measureDistance),
                                         GOLF_PIC_VIEW_DIGIT, -1, -1, -1);
            m_measureDisplay->Show();
        }
        return;
    }
    m_shotDisplay->Hide();
    m_measureDisplay->Hide();
    // Clears both distances by passing -1, so that no outdated number stays while there is no fix
    // or the player is off the picture.
    m_greenDisplay->SetNumbers(GOLF_NUMBERS_TWO, -1, GOLF_PIC_HOLE_DIGIT, -1, GOLF_PIC_VIEW_DIGIT, -1);
}

// Chooses what part of the hole the canvas shows: the whole hole, or the player's line to the
// target. The target is the start of a measurement or else the chosen green's centre; with
// neither, the whole hole is shown. It takes m_viewLock, so it must not be called with the lock
// held.
void CRoundScreen::SetView() {
    const CHole* hole = CurrentHole();
    std::lock_guard<std::mutex> lock(m_viewLock);
    if (!m_image) return;
    if (theRoundView == 1 || !hole) {
        m_image->FitToCanvas();
        return;
    }
    double tu = 0, tv = 0;
    bool found = false;
    if (m_measuring) {
        hole->GeoToFrame(m_measureStart.Lat(), m_measureStart.Lon(), &tu, &tv);
        found = true;
    } else {
        const int32_t centre = theRoundChosenGreen == 1 ? 112 : 102;
        for (int32_t i = 0; i < hole->GetHazardCount() && !found; ++i) {
            const CHazardPoint* point = hole->GetHazard(i);
            if (point && point->GetType() == centre) {
                point->GetFramePos(&tu, &tv);
                found = true;
            }
        }
    }
    if (!found) {
        m_image->FitToCanvas();
        return;
    }
    double fu = 0, fv = 0, tx = 0, ty = 0, fx = 0, fy = 0;
    // Both ends go through the same frame and image coordinates, because AimView expects them in
    // the image's own system.
    hole->GeoToFrame(m_position.Lat(), m_position.Lon(), &fu, &fv);
    m_image->UnitToWorld(tu, tv, &tx, &ty);
    m_image->UnitToWorld(fu, fv, &fx, &fy);
    m_image->AimView(tx, ty, fx, fy);
}

// Latitude and longitude to frame, frame to image, image to screen with the current view. The
// caller holds m_viewLock, as Paint does, and must check ok before using the pixel.
RoundPixel CRoundScreen::PixelOf(double latitude, double longitude) const {
    RoundPixel pixel;
    const CHole* hole = CurrentHole();
    if (!hole || !m_image || !std::isfinite(latitude) || !std::isfinite(longitude)) return pixel;
    double u = 0, v = 0, wx = 0, wy = 0, sx = 0, sy = 0;
    hole->GeoToFrame(latitude, longitude, &u, &v);
    m_image->UnitToWorld(u, v, &wx, &wy);
    m_image->WorldToScreen(wx, wy, &sx, &sy);
    pixel.ok = golfScreenPointToPixel(sx, sy, &pixel.x, &pixel.y);
    return pixel;
}

// Must name the same point as TargetDistance: the rings get their scale by comparing that distance
// with the pixels to this point.
CLatLon CRoundScreen::Target() const { return m_measuring ? m_measureStart : m_greenCentre; }

double CRoundScreen::TargetDistance() const { return m_measuring ? m_measureDistance : m_centreDistance; }

// Gives the direction in which the device points, relative to the line to the target, with 90
// straight up on the screen. In the aimed view, facing the target therefore gives an arrow along
// the line of play.
int32_t CRoundScreen::ArrowAngle(double fromLat, double fromLon, double toLat, double toLon, int32_t heading) {
    const int32_t dlat = toUnits(toLat - fromLat);
    const int32_t dlon = toUnits(toLon - fromLon);
    // The latitude difference goes in as the east component and the
    // longitude difference as the north one: 90 - b is the target's bearing.
    const int32_t b = geoBearingDeg(dlat, dlon);
    // With the target at bearing 90 and a heading of 120 the inner part gives 30, and the result
    // 60: the arrow leans 30 degrees to the right of straight up.
    return geoNormalizeDeg(90 - geoNormalizeDeg(heading - geoNormalizeDeg(90 - b) + 360));
}

// Distances are in the shown unit. At 180 and more, and for the whole hole, rings are 50 apart,
// from 80 they are 20 apart, from 10 they are 10 apart. Below 10 the result is 0, which means no
// rings and must not be divided by.
int32_t CRoundScreen::RingSpacing(double distance, bool wholeHole) {
    if (wholeHole || distance >= 180) return 50;
    if (distance >= 80) return 20;
    if (distance >= 10) return 10;
    return 0;
}

std::vector<int32_t> CRoundScreen::RingRadii(double distance, double pixels, bool wholeHole) {
    std::vector<int32_t> radii;
    const int32_t spacing = RingSpacing(distance, wholeHole);
    if (spacing == 0 || !(distance > 0) || !std::isfinite(pixels)) return radii;
    // The number of rings up to the target, capped so that a huge distance cannot make an endless
    // list. A target nearer than one spacing, such as 30 in the whole-hole view, gets no rings at
    // all.
    const int32_t n = static_cast<int32_t>(std::min(distance / spacing, 1000.0));
    if (n == 0) return radii;
    // Four rings go beyond the target. With distance 200 over 400 pixels the spacing is 50, so n
    // is 4 and eight rings follow, 100 pixels apart, from 100 to 800.
    for (int32_t i = 1; i <= n + 4; ++i) {
        const double radius = static_cast<double>(i) * spacing / distance * pixels;
        radii.push_back(static_cast<int32_t>(std::min(radius, kPixelLimit)));
    }
    return radii;
}

void CRoundScreen::DrawDirectionArrow() {
    if (!HasFix() || m_shotCount < 1) return;
    const CLatLon target = Target();
    const RoundPixel from = PixelOf(m_position.Lat(), m_position.Lon());
    if (!from.ok) return;
    // The angle is worked out anew at each paint, so the arrow follows the compass without any
    // event of its own.
    m_arrowAngle = ArrowAngle(m_position.Lat(), m_position.Lon(), target.Lat(), target.Lon(), m_heading.load());
    DrawArrowShape(from.x, from.y, m_arrowAngle);
}

void CRoundScreen::DrawArrowShape(int32_t px, int32_t py, int32_t angle) {
    const double c = geoCosDeg(angle), s = geoSinDeg(angle);
    // The screen's y grows downwards, hence the minus with the sine: angle 90 gives a step of 20
    // pixels up.
    const int32_t stepX = static_cast<int32_t>(kArrowPiece * c), stepY = static_cast<int32_t>(-kArrowPiece * s);
    const int32_t gapX = static_cast<int32_t>(kArrowGap * c), gapY = static_cast<int32_t>(-kArrowGap * s);
    // Half the piece's width across the line: a fifth of its steps, turned.
    const int32_t halfX = -stepY / 5, halfY = stepX / 5;
    // 390.5 by 20 gives 19 pieces, numbered 0 to 18.
    const int32_t pieces = static_cast<int32_t>(kArrowLength / kArrowPiece);
    for (int32_t k = 0; k < pieces; ++k) {
        // Piece 0 would lie on the position marker, and piece 2 leaves its place to the arrow head
        // drawn below.
        if (k == 0 || k == 2) continue;
        const int32_t sx = px + k * (stepX + gapX), sy = py + k * (stepY + gapY);
        const UiPoint quad[4] = {{sx + halfX, sy + halfY},
                                 {sx + stepX + halfX, sy + stepY + halfY},
                                 {sx + stepX - halfX, sy + stepY - halfY},
                                 {sx - halfX, sy - halfY}};
        FillPolygon(4, quad, kArrowColour, 0);
    }
    // The head stands on the end of piece 1. At angle 90 that piece runs from 28 to 48 pixels
    // above the player, the head's base is at 48 and its tip at 68.
    const int32_t bx = px + gapX + 2 * stepX, by = py + gapY + 2 * stepY;
    const int32_t tipX = bx + static_cast<int32_t>(kArrowHead * c), tipY = by + static_cast<int32_t>(-kArrowHead * s);
    const int32_t sideX = static_cast<int32_t>(kArrowHeadHalf * s), sideY = static_cast<int32_t>(kArrowHeadHalf * c);
    const UiPoint head[3] = {{tipX, tipY}, {bx + sideX, by + sideY}, {bx - sideX, by - sideY}};
    FillPolygon(3, head, kArrowColour, 0);
}

// Draws rings around the player whose scale comes from the target: its distance in units against
// its distance in pixels. So both points must have a place on the screen.
void CRoundScreen::DrawDistanceRings() {
    if (!HasFix()) return;
    const CLatLon target = Target();
    const RoundPixel from = PixelOf(m_position.Lat(), m_position.Lon());
    const RoundPixel to = PixelOf(target.Lat(), target.Lon());
    if (!from.ok || !to.ok) return;
    const double d = TargetDistance();
    const int32_t spacing = RingSpacing(d, theRoundView == 1);
    const double pixels = std::hypot(static_cast<double>(to.x - from.x), static_cast<double>(to.y - from.y));
    const std::vector<int32_t> radii = RingRadii(d, pixels, theRoundView == 1);
    int32_t digitW = 0, digitH = 0;
    PictureSize(GOLF_PIC_SHOT_DIGIT, &digitW, &digitH);
    SetColor(kRingColour);
    for (size_t k = 0; k < radii.size(); ++k) {
        const int32_t i = static_cast<int32_t>(k) + 1;
        const int32_t radius = radii[k];
        DrawCircle(from.x, from.y, radius);
        const int32_t value = i * spacing;
        // Only every second ring is labelled. The ring number starts at 1, so with a spacing of 50
        // the labels read 100, 200 and so on.
        if (i % 2 != 0 || value >= kRingLabelLimit) continue;
        // Labels stand in a column at a quarter of the width, or just inside the ring's left edge
        // when the ring does not reach that far. With width 240 and the player at 120, radius 100
        // uses x 60, while radius 40 uses 80 plus half a digit.
        int32_t x0 = m_width / 4;
        if (from.x - radius >= m_width / 4) x0 = from.x - radius + digitW / 2;
        // Only where the ring crosses the label's column: no arccosine
        // outside -1..1, no division by a zero radius.
        if (radius <= 0 || std::abs(x0 - from.x) > radius) continue;
        const double ratio = static_cast<double>(x0 - from.x) / radius;
        // Finds the point of the upper half of the ring above or below the label's column. With
        // radius 100 and the column 60 pixels to the left the angle is 126 degrees, and the label
        // lies 80 pixels above the player.
        const int32_t degrees = static_cast<int32_t>(std::acos(std::clamp(ratio, -1.0, 1.0)) * 180.0 / M_PI);
        const int32_t y = from.y - static_cast<int32_t>(radius * geoSinDeg(degrees)) - digitH / 2;
        const int32_t hundreds = value / 100, tens = value / 10 % 10;
        if (hundreds != 0) DrawImageBlended(x0 - 2 * digitW, y, theMenu4444Images, GOLF_PIC_SHOT_DIGIT + hundreds);
        DrawImageBlended(x0 - digitW, y, theMenu4444Images, GOLF_PIC_SHOT_DIGIT + tens);
        // The last digit is always drawn as 0, which holds because each spacing is a multiple of
        // 10. A new spacing such as 25 would need a real units digit.
        DrawImageBlended(x0, y, theMenu4444Images, GOLF_PIC_SHOT_DIGIT);
    }
}

void CRoundScreen::DrawPositionMarker() {
    if (!HasFix()) return;
    CLatLon position = m_position;
    if (m_shotCount > 0 && m_hole >= 1 && m_hole <= SCC_HOLES) {
        const ShotEntry& last = Block().shots[m_hole - 1][m_shotCount - 1];
        // Within 10 units of the last shot the marker is drawn on the shot itself, so small
        // movements of the fix do not pull the two apart. Only the drawing is changed; m_position
        // stays as it is.
        if (sccIsPlace(position.Lat(), position.Lon()) && sccShotRecorded(last) &&
            distanceInUnit(position.Lat(), position.Lon(), last.latitude, last.longitude) < kSnapToShot)
            position.Set(last.latitude, last.longitude);
    }
    const RoundPixel at = PixelOf(position.Lat(), position.Lon());
    if (!at.ok) return;
    int32_t w = 0, h = 0;
    PictureSize(ROUND_PIC_POSITION, &w, &h);
    // Centred on the point, unlike the shot marks, whose bottom edge stands on theirs.
    DrawImageBlended(at.x - w / 2, at.y - h / 2, theMenu4444Images, ROUND_PIC_POSITION);
}

void CRoundScreen::DrawShotMarkers() {
    const CHole* hole = CurrentHole();
    if (!hole || m_hole < 1 || m_hole > SCC_HOLES) return;
    int32_t w = 0, h = 0;
    PictureSize(GOLF_PIC_SHOT_MARK, &w, &h);
    const ShotEntry* shots = Block().shots[m_hole - 1];
    // Looks at every slot instead of stopping at m_shotCount, so an empty one in between does not
    // hide the shots after it.
    for (int32_t k = 0; k < SCC_SHOTS_PER_HOLE; ++k) {
        if (!sccShotRecorded(shots[k])) continue;
        double u = 0, v = 0;
        hole->GeoToFrame(shots[k].latitude, shots[k].longitude, &u, &v);
        // The same limits as in IsOnHoleImage, written so that an undefined coordinate fails too.
        if (!(u >= -0.5 && u <= 1.5 && v >= 0.0 && v <= 2.0)) continue;
        const RoundPixel at = PixelOf(shots[k].latitude, shots[k].longitude);
        if (at.ok) DrawImageBlended(at.x - w / 2, at.y - h, theMenu4444Images, GOLF_PIC_SHOT_MARK);
    }
}

void CRoundScreen::DrawGreenFlag() {
    // While measuring, the target is the starting point, so the flag stands there and not on the
    // green.
    const CLatLon target = Target();
    if (!target.IsSet()) return;
    const RoundPixel at = PixelOf(target.Lat(), target.Lon());
    if (!at.ok) return;
    int32_t w = 0, h = 0;
    PictureSize(GOLF_PIC_FLAG, &w, &h);
    // The picture's lower left corner is put on the target.
    DrawImageBlended(at.x, at.y - h, theMenu4444Images, GOLF_PIC_FLAG);
}

void CRoundScreen::DrawOverlays() {
    // Must run first, as the arrow, the rings and the flag all aim at the centre it sets. A hole
    // without green points gets no marks at all. The caller holds m_viewLock, which PixelOf needs.
    if (!CollectGreenPoints()) return;
    if (IsOnHoleImage(m_position.Lat(), m_position.Lon())) {
        if (theGolfSettings && theGolfSettings->options_.directionArrow) DrawDirectionArrow();
        if (theGolfSettings && theGolfSettings->options_.distanceRings) DrawDistanceRings();
        // Drawn after the arrow and the rings, so the markers lie on top of them.
        DrawPositionMarker();
        DrawShotMarkers();
    }
    DrawGreenFlag();
}

void CRoundScreen::DrawMenu() {
    if (!m_menuShown) return;
    for (CGolfButton* button : m_menu) button->Draw();
}

void CRoundScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    // Until a picture of the current hole and view is ready, only the base screen is painted.
    if (!m_canvasRendered.load()) return;
    {
        // One lock covers the copy of the canvas and the marks, so the view and the image cannot
        // change between the two.
        std::lock_guard<std::mutex> lock(m_viewLock);
        if (!m_canvas.empty())
            Blit(0, 0, 0, 0, m_width, m_height, m_canvas.data(), m_width * 2);
        DrawOverlays();
    }
    m_shotDisplay->Draw();
    m_greenDisplay->Draw();
    m_measureDisplay->Draw();
    DrawMenu();
    int32_t barW = 0, barH = 0;
    PictureSize(GOLF_PIC_VIEW_BAR, &barW, &barH);
    DrawImageBlended(0, m_height - barH, theMenu4444Images, GOLF_PIC_VIEW_BAR);
    SetRightTitlePictures();
    DrawTitleButtons();
    // RecordHole can raise this flag while the screen is still being built or is hidden, so the
    // notice waits for a paint. It is cleared before the box opens, or the next paint would open
    // another.
    if (m_blocksWrapped) {
        m_blocksWrapped = false;
        ShowBox(ROUND_TEXT_BLOCKS_WRAPPED, GOLF_BOX_OK, 1);
        return;
    }
    // While the menu is open the lock display has been given back, and no lock is drawn here.
    if (!theTouchLock.load() || !m_holdsLockDisplay) return;
    DrawImageBlended(m_width - 40, 0, theMenu4444Images, GOLF_PIC_SMALL_LOCK);
    if (!m_lockNotice) return;
    // Ends the notice here as well, after the same four ticks as in OnSecond.
    if (m_lockTicks > 3) {
        m_lockNotice = false;
        m_lockTicks = 0;
        return;
    }
    int32_t noteW = 0, noteH = 0;
    PictureSize(GOLF_PIC_BIG_LOCK, &noteW, &noteH);
    // Centred in the area above the bar at the bottom, not in the whole screen.
    DrawImageBlended((m_width - noteW) / 2, (m_height - barH - noteH) / 2, theMenu4444Images, GOLF_PIC_BIG_LOCK);
}
