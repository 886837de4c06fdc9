/*
 * Draws the strip with the power state, hole, par, green, unit and clock, and holds the two frames
 * that own the strip and the main menu. Three threads feed the strip: one publishes fixes and
 * posts an event for each, one polls the power supply, and one flips the colon and redraws. They
 * meet in process-wide atomics and in a fix kept under a lock, which each redraw reads afresh. The
 * threads use the bar object itself, so its destructor joins them before anything they need goes.
 */
#include "golf/app/root/golf_status_bar.h"

#include <cstdio>
#include <mutex>

#include "common/platform/geo.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/widgets/golf_screen.h"
#include "host/host_clock.h"
#include "hwlib/tq880api.h"

// Starts at the count from which Draw shows the no-fix mark, so the mark is up until the first
// valid fix sets it to 0.
std::atomic<int32_t> theNoFixCount{5};
// 5 matches no case in Draw and gives the empty battery until the first poll stores a real status.
std::atomic<int32_t> theStatusPowerStatus{5};
std::atomic<int32_t> theStatusBatteryLevel{0};
std::atomic<int32_t> theClockColon{0};
std::atomic<int32_t> theStatusHoleNumber{0};
std::atomic<int32_t> theStatusPar{0};
std::atomic<int32_t> theStatusGreen{0};
std::atomic<int32_t> theStatusMetres{0};
std::atomic<int32_t> theStatusDark{0};

namespace {
// Guards theStatusFix, which the GPS thread writes while the blink thread reads it for the clock;
// without it a time could be mixed from two fixes.
std::mutex theStatusFixLock;
GpsFix theStatusFix = {};

enum : int32_t { kGpsThread, kPowerThread, kBlinkThread };
constexpr int32_t kNoFixShownFrom = 5;
constexpr int32_t kIconGap = 5, kIconY = 5, kClockGap = 2;
constexpr uint32_t kBlinkMs = 500, kPollMs = 1000;
constexpr int32_t kBlinkEvent = 302;
}  // namespace

GpsFix golfStatusFix() {
    std::lock_guard<std::mutex> lock(theStatusFixLock);
    return theStatusFix;
}

void golfSetStatusFix(const GpsFix& fix) {
    std::lock_guard<std::mutex> lock(theStatusFixLock);
    theStatusFix = fix;
}

// ---- Status bar ------------------------------------------------------------------

CGolfStatusBar::CGolfStatusBar() : CFocusContainer(nullptr, 0, 0, theScreenWidth, GOLF_STATUS_HEIGHT, 1) {
    // These values outlive a bar, so a new one clears what an earlier one left. The threads start
    // last, once the state is reset and the handlers are in place.
    theStatusPowerStatus = 5;
    theStatusBatteryLevel = 0;
    theStatusHoleNumber = 0;
    theStatusPar = 0;
    theStatusGreen = 0;
    theStatusMetres = theGolfSettings ? theGolfSettings->options_.distanceUnit : 0;
    golfSetStatusFix(GpsFix{});
    AddMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnGpsMsg>, nullptr);
    AddMessageHandler(GOLF_MSG_POWER, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnNothing>, nullptr);
    AddMessageHandler(kBlinkEvent, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnNothing>, nullptr);
    platThreadStart(&m_threads[kGpsThread], GpsPollThread, this);
    platThreadStart(&m_threads[kPowerThread], PowerPollThread, this);
    platThreadStart(&m_threads[kBlinkThread], BlinkThread, this);
}

CGolfStatusBar::~CGolfStatusBar() {
    // The flag goes up before the wake, as a woken thread that found it still down would go on for
    // another round. The joins come before the handlers and members go, because the threads use
    // the bar.
    m_stop = true;
    m_wake.Set();
    for (ThreadRecord& thread : m_threads) platThreadJoinIfRunning(&thread);
    RemoveMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnGpsMsg>, nullptr);
    RemoveMessageHandler(GOLF_MSG_POWER, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnNothing>, nullptr);
    RemoveMessageHandler(kBlinkEvent, this, uiMessageThunk<CGolfStatusBar, &CGolfStatusBar::OnNothing>, nullptr);
}

// True means go on. The flag decides, not the outcome of the wait, so a time-out and a wake are
// treated alike.
bool CGolfStatusBar::Rest(uint32_t ms) {
    m_wake.Wait(ms);
    return !m_stop.load();
}

uint32_t CGolfStatusBar::GpsPollThread(void* self) {
    auto* bar = static_cast<CGolfStatusBar*>(self);
    GpsFix fix = {};
    uint32_t sequence = 0;
    const UiHandle handle = bar->GetHandle();
    while (!bar->m_stop.load()) {
        // Timed, so that a stop is seen while no fix comes.
        CGpsReceiver* receiver = theGpsReceiver;
        if (receiver && receiver->WaitNextFixTimeout(0, &fix, &sequence, kPollMs) == 1) {
            // Stored before the event is posted: the event carries no data, and OnGpsMsg reads the
            // stored fix.
            golfSetStatusFix(fix);
            uiPostEvent(UiEvent{GOLF_MSG_GPS, handle, 0, 0, 0, 0, 0});
        }
        // Also paces the loop when there is no receiver and the wait above is skipped.
        if (!bar->Rest(kPollMs)) break;
    }
    return 0;
}

uint32_t CGolfStatusBar::PowerPollThread(void* self) {
    auto* bar = static_cast<CGolfStatusBar*>(self);
    while (bar->Rest(kPollMs)) {
        const int32_t status = pwrGetStatus();
        // The level is read only in a poll that finds the status unchanged at 0. After a change
        // from 1 to 0 the first poll stores the status and the next, a second later, reads the
        // level.
        if (status != theStatusPowerStatus.load())
            theStatusPowerStatus = status;
        else if (status == 0)
            theStatusBatteryLevel = pwrGetLevel();
    }
    return 0;
}

uint32_t CGolfStatusBar::BlinkThread(void* self) {
    auto* bar = static_cast<CGolfStatusBar*>(self);
    while (bar->Rest(kBlinkMs)) {
        theClockColon = theClockColon.load() ? 0 : 1;
        if (theInputEnabled.load()) bar->Draw();
        bar->Invalidate();
    }
    return 0;
}

void CGolfStatusBar::OnGpsMsg(const UiEvent&) {
    if (golfStatusFix().valid == 0) {
        // Stops at the largest value instead of overflowing; a single valid fix starts the count
        // again.
        if (theNoFixCount.load() < INT32_MAX) ++theNoFixCount;
    } else {
        theNoFixCount = 0;
    }
}

void CGolfStatusBar::DrawIcon(int32_t index, int32_t y) {
    int32_t w = 0, h = 0;
    GetImageSize(theMenu4444Images, index, &w, &h);
    DrawImageBlended(m_x, y, theMenu4444Images, index);
    m_x += w + kIconGap;
}

void CGolfStatusBar::Draw() {
    SetColor(theStatusDark.load() ? GOLF_STATUS_DARK_COLOUR : 0x0000);
    FillRect(0, 0, GetWidth(), GOLF_STATUS_HEIGHT);
    m_x = kIconGap;

    const int32_t level = theStatusBatteryLevel.load();
    switch (theStatusPowerStatus.load()) {
        case 0:
            // Level 26 and up draws full, 11 to 25 half, 1 to 10 low and 0 empty.
            DrawIcon(level > 25   ? GOLF_PIC_BATTERY_FULL
                     : level > 10 ? GOLF_PIC_BATTERY_HALF
                     : level > 0  ? GOLF_PIC_BATTERY_LOW
                                  : GOLF_PIC_BATTERY_EMPTY);
            break;
        case 1:
            if (theClockColon.load() == 1) {
                DrawIcon(GOLF_PIC_CHARGING);
            } else {
                // The charging mark blinks; its place stays.
                int32_t w = 0, h = 0;
                GetImageSize(theMenu4444Images, GOLF_PIC_CHARGING, &w, &h);
                m_x += w + kIconGap;
            }
            break;
        case 2: DrawIcon(GOLF_PIC_BATTERY_FULL); break;
        default: DrawIcon(GOLF_PIC_BATTERY_EMPTY); break;
    }

    if (theNoFixCount.load() >= kNoFixShownFrom) DrawIcon(GOLF_PIC_NO_FIX);

    const int32_t hole = theStatusHoleNumber.load();
    if (hole > 0) {
        int32_t iconW = 0, iconH = 0, digitW = 0, digitH = 0;
        GetImageSize(theMenu4444Images, GOLF_PIC_HOLE, &iconW, &iconH);
        GetImageSize(theMenu4444Images, GOLF_PIC_DIGIT_BASE, &digitW, &digitH);
        const int32_t iconX = m_x;
        DrawIcon(GOLF_PIC_HOLE);
        // Centres the digits in the height of the hole picture, whose top edge DrawIcon also puts
        // at 5.
        const int32_t digitY = kIconY + (iconH - digitH) / 2;
        if (hole >= 10) {
            // Holes past 19 show their own tens digit; past 99 the last two.
            DrawImageBlended(iconX, digitY, theMenu4444Images, GOLF_PIC_DIGIT_BASE + (hole / 10) % 10);
            DrawImageBlended(iconX + digitW, digitY, theMenu4444Images, GOLF_PIC_DIGIT_BASE + hole % 10);
        } else {
            DrawImageBlended(iconX + (iconW - digitW) / 2, digitY, theMenu4444Images, GOLF_PIC_DIGIT_BASE + hole);
        }
    }

    const int32_t par = theStatusPar.load();
    if (par > 0) {
        int32_t iconW = 0, iconH = 0, digitW = 0, digitH = 0;
        GetImageSize(theMenu4444Images, GOLF_PIC_PAR, &iconW, &iconH);
        const int32_t digit = GOLF_PIC_DIGIT_BASE + par % 10;
        GetImageSize(theMenu4444Images, digit, &digitW, &digitH);
        const int32_t iconX = m_x;
        DrawIcon(GOLF_PIC_PAR);
        // The par digit ends at iconH + 4, one pixel above the picture's bottom at iconH + 5, and
        // one pixel inside its right edge.
        DrawImageBlended(iconX + iconW - digitW - 1, iconH - digitH + 4, theMenu4444Images, digit);
    }

    DrawIcon(theStatusGreen.load() ? GOLF_PIC_GREEN_B : GOLF_PIC_GREEN_A);
    DrawIcon(theStatusMetres.load() ? GOLF_PIC_METRES : GOLF_PIC_YARDS);
    DrawClock();
    m_x = 0;
}

void CGolfStatusBar::DrawClock() {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    const GpsFix fix = golfStatusFix();
    // A valid fix gives the time, otherwise the system clock does, and both go through the same
    // offset. Only whole hours are added, so the minute is used as it is.
    if (fix.valid) {
        year = fix.year, month = fix.month, day = fix.day, hour = fix.hour, minute = fix.minute;
    } else {
        HostSystemTime now = {};
        hostGetSystemTime(&now);
        year = now.year, month = now.month, day = now.day, hour = now.hour, minute = now.minute;
    }
    int outYear = 0, outMonth = 0, outDay = 0, outHour = 0;
    geoAddHours(HOST_LOCAL_UTC_OFFSET_HOURS, year, month, day, hour, &outYear, &outMonth, &outDay, &outHour);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", outHour % 100, minute % 100);

    int32_t digitW = 0, digitH = 0, colonW = 0, colonH = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_CLOCK_DIGIT_BASE, &digitW, &digitH);
    GetImageSize(theMenu4444Images, GOLF_PIC_CLOCK_COLON, &colonW, &colonH);
    // Four digits and the colon, each with its gap, end at the right edge. Every digit advances by
    // the width of the 0 picture, so the clock keeps its place as the time changes.
    int32_t x = GetWidth() - (4 * (digitW + kClockGap) + colonW + kClockGap);
    for (int32_t i = 0; i < 5 && text[i]; ++i) {
        const char c = text[i];
        if (c == ':') {
            if (theClockColon.load() == 1)
                DrawImageBlended(x, (GOLF_STATUS_HEIGHT - colonH) / 2, theMenu4444Images, GOLF_PIC_CLOCK_COLON);
            x += colonW + kClockGap;
            continue;
        }
        const int32_t index = c + (GOLF_PIC_CLOCK_DIGIT_BASE - '0');
        // A leading zero of the hour is left out but keeps its room: in 09:05 the 9 stands where
        // it stands in 19:05.
        if (!(i == 0 && c == '0')) {
            int32_t w = 0, h = 0;
            GetImageSize(theMenu4444Images, index, &w, &h);
            DrawImageBlended(x, (GOLF_STATUS_HEIGHT - h) / 2, theMenu4444Images, index);
        }
        x += digitW + kClockGap;
    }
}

// ---- Frames --------------------------------------------------------------------

CGolfStatusFrame::CGolfStatusFrame() : CWidget(nullptr, 0, 0, theScreenWidth, GOLF_STATUS_HEIGHT, 1) {}

CGolfStatusFrame::~CGolfStatusFrame() {
    delete m_bar;
    m_bar = nullptr;
}

void CGolfStatusFrame::OnCreate(const UiEvent&) {
    if (m_bar) return;
    m_bar = new CGolfStatusBar();
    m_bar->Show();
}

void CGolfStatusFrame::OnClose(const UiEvent&) {
    delete m_bar;
    m_bar = nullptr;
}

CGolfMenuFrame::CGolfMenuFrame()
    : CWidget(nullptr, 0, GOLF_STATUS_HEIGHT, theScreenWidth, theScreenHeight - GOLF_STATUS_HEIGHT, 1) {}

CGolfMenuFrame::~CGolfMenuFrame() {
    // A menu that closed itself was deleted by the toolkit and forgotten.
    delete m_menu;
    m_menu = nullptr;
}

void CGolfMenuFrame::OnCreate(const UiEvent&) {
    if (m_menu) return;
    m_menu = new CGolfMenuScreen(nullptr);
    m_menu->Show();
    m_menu->AddMessageHandler(UI_MSG_DESTROY, this, OnMenuClosed, nullptr);
}

void CGolfMenuFrame::OnMenuClosed(void* target, const UiEvent& event, void*) {
    static_cast<CGolfMenuFrame*>(target)->PostQuit(event);
}

void CGolfMenuFrame::PostQuit(const UiEvent& event) {
    // The toolkit deletes the menu once its destroy event is through.
    m_menu = nullptr;
    // The quit event keeps the other fields of the menu's destroy event and is posted before this
    // frame goes.
    UiEvent quit = event;
    quit.type = UI_MSG_QUIT;
    uiPostEvent(quit);
    Destroy();
}
