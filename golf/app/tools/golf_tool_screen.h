#pragma once
// What the four tool screens (distance, pedometer, compass, satellites)
// share: they show the touch lock themselves instead of the root screen's
// overlay (a small lock mark, and the big notice for about four seconds
// after a tap on a locked screen), tick once a second for that notice, and
// take fixes from a GPS thread of their own.
//
// Threads only wait, sleep, copy and post to the screen's window. A fix
// reaches the application thread whole: the GPS thread writes it under the
// screen's lock and the handlers read a copy. Every thread ends by its stop
// flag, a wake of its waits and a join, in the destructor of the screen
// that started it.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "golf/app/widgets/golf_screen.h"
#include "host/host_thread.h"

class CGolfToolScreen;

// One worker of a tool screen. While it runs it calls its step, and posts
// the code to the screen's window when the step says so, then rests the
// period; a null step posts every period. The screen stops it by flag.
class CGolfToolThread {
public:
    typedef bool (*Step)(CGolfToolScreen* screen, CGolfToolThread* thread);
    CGolfToolThread() = default;
    ~CGolfToolThread() { Stop(); }
    CGolfToolThread(const CGolfToolThread&) = delete;
    CGolfToolThread& operator=(const CGolfToolThread&) = delete;

    void Start(CGolfToolScreen* screen, uint32_t code, uint32_t periodMs, Step step);
    // Stop flag, wake, join; nothing when it does not run.
    void Stop();
    bool Stopping() const { return m_stop.load(); }
    bool Running() const { return m_running; }
    uint32_t sequence = 0;  // the GPS thread's last fix number

private:
    static uint32_t Main(void* self);

    CGolfToolScreen* m_screen = nullptr;
    UiHandle m_window = 0;
    uint32_t m_code = 0;
    uint32_t m_periodMs = 0;
    Step m_step = nullptr;
    ThreadRecord m_record = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
    bool m_running = false;
};

// Ticks until the lock notice goes; picture 193 shows this many seconds.
constexpr int32_t GOLF_LOCK_NOTICE_TICKS = 4;
constexpr uint32_t GOLF_TOOL_TICK_MS = 1000;
// Updates in a row without a fix from which a tool screen takes GPS as lost.
constexpr int32_t GOLF_NO_FIX_LIMIT = 5;

class CGolfToolScreen : public CGolfScreen {
public:
    // The screen base; theLiveScreenShown = 1; the tick thread started.
    CGolfToolScreen(CWidget* parent);
    // theLiveScreenShown = 0; the GPS and tick threads stopped.
    ~CGolfToolScreen() override;

    // A tap on a locked screen brings up the lock notice and nothing else.
    // Hidden under a child of its own, or closing after a back release:
    // nothing.
    void OnPenDown(const UiEvent& event) override;
    // Locked, hidden or closing: nothing. Otherwise the base's pen-up, then
    // OnTitleButton.
    void OnPenUp(const UiEvent& event) override;
    // Locked: the left key, or a long right press, clears the notice.
    void OnKeyDown(const UiEvent& event) override;
    // Locked: a short right release unlocks. Otherwise the base's (which
    // locks on a short right release).
    void OnKeyUp(const UiEvent& event) override;
    // Counts the seconds of the lock notice and takes it away after four.
    virtual void OnSecond(const UiEvent& event);
    // The released title button (GOLF_TITLE_..., -1 none), after the base.
    virtual void OnTitleButton(int32_t) {}

    // A title button's set and pictures (the pressed one follows the normal).
    void SetTitlePictures(int32_t index, ImageSetHandle set, int32_t normal);
    // The end of every paint: the lock mark and the notice.
    void DrawLockMarks();

    // The GPS thread: fixes of theGpsReceiver (lastValid 1: valid ones only)
    // into the screen's fix, each announced with code.
    void StartGpsThread(uint32_t code, int32_t lastValid);
    // Stores the fix as the screen's own and posts code: what the GPS
    // thread does with each fix it takes.
    void ReceiveFix(const GpsFix& fix);
    // A whole copy of the screen's fix.
    GpsFix Fix();
    void SetFix(const GpsFix& fix);

    int32_t lockNoticeCounter = 0;
    int32_t lockNotice = 0;

protected:
    // Stops every thread of the base; derived destructors call it before
    // their members go, so no thread posts for a half-destroyed screen.
    void StopBaseThreads();

    CGolfToolThread tickThread;
    CGolfToolThread gpsThread;

private:
    // One pass of the GPS thread: waits for a fix; true to post.
    static bool GpsPollThread(CGolfToolScreen* screen, CGolfToolThread* thread);
    void Post(uint32_t code);

    std::mutex m_fixLock;
    GpsFix m_fix = {};
    uint32_t m_gpsCode = GOLF_MSG_GPS;
    int32_t m_gpsLastValid = 0;
    friend class CGolfToolThread;
};

// The destroy handler of a tool screen's own box or sub-screen: the screen
// shows the touch lock itself again and is shown (not while every screen is
// being closed).
void golfOnChildClosed(void* target, const UiEvent& event, void* context);

// MENU4444 hemisphere letters of the position lines (one numbering for the
// compass and the satellite screens).
enum : int32_t {
    GOLF_PIC_LETTER_N = 63,
    GOLF_PIC_LETTER_E = 64,
    GOLF_PIC_LETTER_W = 65,
    GOLF_PIC_LETTER_S = 66,
    GOLF_PIC_SMALL_DIGITS = 36,  // '0' .. '9' of the position lines
    GOLF_PIC_MINUTE_MARK = 46,
    GOLF_PIC_SECOND_MARK = 47,
    GOLF_PIC_DEGREE_MARK = 48,
};

// A non-negative angle as whole degrees (0..999), minutes and seconds, each
// truncated; values that are not finite give 0.
void golfSplitDegrees(double value, int32_t* degrees, int32_t* minutes, int32_t* seconds);
