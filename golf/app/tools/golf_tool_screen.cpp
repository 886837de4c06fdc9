/*
 * Common ground of the tool screens: worker threads that post events to the screen, a GPS fix
 * shared between threads, and the handling of pen and keys under the touch lock. The GPS thread
 * waits for a fix, stores it under a mutex and posts the code chosen by the derived screen, whose
 * handler reads the fix back; a second thread posts a plain tick that ends the lock notice.
 * Derived screens must stop the threads in their own destructors, before the members used by those
 * threads are gone.
 */
#include "golf/app/tools/golf_tool_screen.h"

#include <cmath>

#include "common/ui/widgets/screen.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_root_screen.h"

namespace {
constexpr uint32_t kGpsWaitMs = 1000;
constexpr int32_t kLockMarkInset = 40;

void onSecondThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfToolScreen*>(target)->OnSecond(event);
}
}  // namespace

// ---- Threads ------------------------------------------------------------------

void CGolfToolThread::Start(CGolfToolScreen* screen, uint32_t code, uint32_t periodMs, Step step) {
    if (m_running) return;
    m_screen = screen;
    // The handle is copied, so that posting does not have to go through the screen object.
    m_window = screen->GetHandle();
    m_code = code;
    m_periodMs = periodMs;
    m_step = step;
    // A previous Stop left both the flag and the event set; they are cleared before the thread
    // runs, or it would end at once.
    m_stop = false;
    m_wake.Reset();
    platThreadStart(&m_record, Main, this);
    m_running = true;
}

void CGolfToolThread::Stop() {
    if (!m_running) return;
    // The flag is raised before the wake-up, so the woken thread finds it set. The join still
    // waits for a step in progress, which for the GPS poll can take up to its one second wait.
    m_stop = true;
    m_wake.Set();
    platThreadJoinIfRunning(&m_record);
    m_running = false;
}

uint32_t CGolfToolThread::Main(void* self) {
    auto* thread = static_cast<CGolfToolThread*>(self);
    for (;;) {
        if (thread->m_step) {
            // A thread with a step works first and waits afterwards; one without waits first, so
            // its first tick comes a full period after the start. The flag is read again after the
            // step to keep a stopped thread from posting.
            if (thread->m_step(thread->m_screen, thread) && !thread->m_stop.load())
                uiPostEvent(UiEvent{thread->m_code, thread->m_window, 0, 0, 0, 0, 0});
            if (thread->m_stop.load()) break;
            thread->m_wake.Wait(thread->m_periodMs);
        } else {
            thread->m_wake.Wait(thread->m_periodMs);
            if (thread->m_stop.load()) break;
            uiPostEvent(UiEvent{thread->m_code, thread->m_window, 0, 0, 0, 0, 0});
        }
        if (thread->m_stop.load()) break;
    }
    return 0;
}

// ---- Screen -------------------------------------------------------------------

CGolfToolScreen::CGolfToolScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    theLiveScreenShown = 1;
    AddMessageHandler(GOLF_MSG_SECOND, this, onSecondThunk, nullptr);
    tickThread.Start(this, GOLF_MSG_SECOND, GOLF_TOOL_TICK_MS, nullptr);
}

CGolfToolScreen::~CGolfToolScreen() {
    theLiveScreenShown = 0;
    StopBaseThreads();
    RemoveMessageHandler(GOLF_MSG_SECOND, this, onSecondThunk, nullptr);
}

// May run twice: a derived destructor calls it while its members still exist, and the base
// destructor calls it again, when Stop finds nothing running and returns.
void CGolfToolScreen::StopBaseThreads() {
    gpsThread.Stop();
    tickThread.Stop();
}

void CGolfToolScreen::Post(uint32_t code) { uiPostEvent(UiEvent{code, GetHandle(), 0, 0, 0, 0, 0}); }

void CGolfToolScreen::StartGpsThread(uint32_t code, int32_t lastValid) {
    // Both values are set before the start because the new thread reads them.
    m_gpsCode = code;
    m_gpsLastValid = lastValid;
    gpsThread.Start(this, code, GOLF_TOOL_TICK_MS, GpsPollThread);
}

bool CGolfToolScreen::GpsPollThread(CGolfToolScreen* screen, CGolfToolThread* thread) {
    CGpsReceiver* receiver = theGpsReceiver;
    GpsFix fix = {};
    // Timed, so that the stop flag is seen while no fix comes.
    if (!receiver || receiver->WaitNextFixTimeout(screen->m_gpsLastValid, &fix, &thread->sequence, kGpsWaitMs) != 1)
        return false;
    // Stored before the post, so the handler that receives the message finds this fix or a newer
    // one.
    screen->SetFix(fix);
    return true;
}

void CGolfToolScreen::ReceiveFix(const GpsFix& fix) {
    SetFix(fix);
    Post(m_gpsCode);
}

GpsFix CGolfToolScreen::Fix() {
    // A whole copy is made under the lock, so no reader gets the latitude of one fix with the
    // longitude of another.
    std::lock_guard<std::mutex> lock(m_fixLock);
    return m_fix;
}

void CGolfToolScreen::SetFix(const GpsFix& fix) {
    std::lock_guard<std::mutex> lock(m_fixLock);
    m_fix = fix;
}

void CGolfToolScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    if (theTouchLock.load()) {
        lockNotice = 1;
        // Each tap restarts the count and thereby the notice's full time. The tap goes no further,
        // so it presses no button.
        lockNoticeCounter = 0;
        Invalidate();
        return;
    }
    CGolfScreen::OnPenDown(event);
}

void CGolfToolScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps() || theTouchLock.load()) return;
    // The base class deals with the release first; the derived screen then gets whatever button
    // number is in pressedTitleButton.
    CGolfScreen::OnPenUp(event);
    OnTitleButton(pressedTitleButton);
}

void CGolfToolScreen::OnKeyDown(const UiEvent& event) {
    if (!theTouchLock.load()) return;
    // This only hides the notice; the lock itself falls when R is released.
    if (event.p2 == UI_KEY_HOME || (event.p2 == UI_KEY_R && (event.p1 & 1))) {
        lockNotice = 0;
        Invalidate();
    }
}

void CGolfToolScreen::OnKeyUp(const UiEvent& event) {
    if (theTouchLock.load()) {
        if (event.p2 == UI_KEY_R && (event.p1 & 1) == 0) {
            lockNotice = 0;
            theTouchLock = 0;
            Invalidate();
        }
        // The release that unlocks must not reach the base class, whose key handling can set the
        // lock, as the check below shows.
        return;
    }
    CGolfScreen::OnKeyUp(event);
    // The lock mark appears at once.
    if (theTouchLock.load()) Invalidate();
}

void CGolfToolScreen::OnSecond(const UiEvent&) {
    if (!IsVisible()) return;
    ++lockNoticeCounter;
    if (lockNotice && lockNoticeCounter >= GOLF_LOCK_NOTICE_TICKS) {
        lockNotice = 0;
        lockNoticeCounter = 0;
        // Screens that repaint only part of themselves would keep the notice.
        Invalidate();
    }
}

void CGolfToolScreen::SetTitlePictures(int32_t index, ImageSetHandle set, int32_t normal) {
    CGolfButton* button = titleButtons[index];
    button->imageSet = set;
    button->normalImage = normal;
    // The pressed picture has to follow the normal one directly in the set, such as 50 and 51.
    button->pressedImage = normal + 1;
}

void CGolfToolScreen::DrawLockMarks() {
    // Nothing is drawn while a box covers the screen, as the live flag is then 0.
    if (!theTouchLock.load() || theLiveScreenShown.load() != 1) return;
    DrawImageBlended(GetWidth() - kLockMarkInset, 0, theMenu4444Images, GOLF_PIC_SMALL_LOCK);
    if (!lockNotice) return;
    // The same limit as in OnSecond, for a paint that comes before the tick has cleared the
    // notice.
    if (lockNoticeCounter > GOLF_LOCK_NOTICE_TICKS - 1) {
        lockNotice = 0;
        lockNoticeCounter = 0;
        return;
    }
    int32_t w = 0, h = 0, barW = 0, barH = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_BIG_LOCK, &w, &h);
    GetImageSize(theMenu4444Images, GOLF_PIC_LOCK_SPACER, &barW, &barH);
    // Centred in the area above the bar: on 240 by 320 with a bar of 40, a lock of 80 by 100 goes
    // to (80, 90).
    DrawImageBlended((GetWidth() - w) / 2, (GetHeight() - barH - h) / 2, theMenu4444Images, GOLF_PIC_BIG_LOCK);
}

void golfOnChildClosed(void* target, const UiEvent&, void*) {
    // While the whole stack is closing, the parent must not be shown again.
    if (theScreenStack.closingAll || !target) return;
    theLiveScreenShown = 1;
    static_cast<CWidget*>(target)->Show();
}

void golfSplitDegrees(double value, int32_t* degrees, int32_t* minutes, int32_t* seconds) {
    // NaN, infinities and negative values become 0, and the cap at 999 keeps the degrees to three
    // places.
    if (!std::isfinite(value) || value < 0) value = 0;
    if (value > 999) value = 999;
    // Cutting at each step keeps minutes and seconds below 60. 35.6789 gives 35 degrees, 0.6789 *
    // 60 = 40.734 gives 40 minutes, and 0.734 * 60 = 44.04 gives 44 seconds.
    const double d = std::trunc(value);
    const double m = std::trunc((value - d) * 60);
    const double s = std::trunc(((value - d) * 60 - m) * 60);
    *degrees = static_cast<int32_t>(d);
    *minutes = static_cast<int32_t>(m);
    *seconds = static_cast<int32_t>(s);
}
