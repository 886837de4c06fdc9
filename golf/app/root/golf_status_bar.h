#pragma once
// The status strip above every golf screen and the two frames that hold
// the strip and the golf screen area. The bar shows the battery or charging
// state, a no-fix mark, during play the hole, the par and the chosen green,
// the distance unit, and the local time with a blinking colon. Three threads
// of its own keep it up to date; it draws itself every 500 ms through the
// window manager, whose drawing is locked against the application thread.

#include <atomic>
#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "common/ui/widgets/focus_container.h"
#include "host/host_thread.h"

class CGolfMenuScreen;

// The bar's process-wide state (one bar per process).
extern std::atomic<int32_t> theNoFixCount;  // updates in a row without a valid fix; 5 at load
extern std::atomic<int32_t> theStatusPowerStatus;
extern std::atomic<int32_t> theStatusBatteryLevel;
extern std::atomic<int32_t> theClockColon;
extern std::atomic<int32_t> theStatusHoleNumber;
extern std::atomic<int32_t> theStatusPar;
extern std::atomic<int32_t> theStatusGreen;
extern std::atomic<int32_t> theStatusMetres;
extern std::atomic<int32_t> theStatusDark;
// The bar's own copy of the latest fix, published whole.
GpsFix golfStatusFix();
void golfSetStatusFix(const GpsFix& fix);

// MENU4444 pictures of the bar.
enum : int32_t {
    GOLF_PIC_DIGIT_BASE = 49,  // digit d is 49 + d
    GOLF_PIC_NO_FIX = 170,
    GOLF_PIC_HOLE = 171,
    GOLF_PIC_GREEN_A = 172,
    GOLF_PIC_GREEN_B = 173,
    GOLF_PIC_CHARGING = 174,
    GOLF_PIC_BATTERY_FULL = 175,
    GOLF_PIC_BATTERY_LOW = 176,
    GOLF_PIC_BATTERY_HALF = 177,
    GOLF_PIC_BATTERY_EMPTY = 178,
    GOLF_PIC_METRES = 179,
    GOLF_PIC_PAR = 180,
    GOLF_PIC_CLOCK_DIGIT_BASE = 181,  // "0" .. "9"
    GOLF_PIC_CLOCK_COLON = 191,
    GOLF_PIC_YARDS = 192,
};
constexpr Rgb565 GOLF_STATUS_DARK_COLOUR = 0x630C;

class CGolfStatusBar : public CFocusContainer {
public:
    CGolfStatusBar();
    // Stops the three threads: stop flag, wake, join; handlers removed.
    ~CGolfStatusBar() override;

    void Paint(const UiEvent& event) override { IgnoreEvent(event); }
    void OnCreate(const UiEvent& event) override { IgnoreEvent(event); }
    void OnClose(const UiEvent& event) override { IgnoreEvent(event); }
    void OnShow(const UiEvent& event) override { IgnoreEvent(event); }
    void OnHide(const UiEvent& event) override { IgnoreEvent(event); }

    static void SetHoleNumber(int32_t value) { theStatusHoleNumber = value; }
    static void SetPar(int32_t value) { theStatusPar = value; }
    static void SetGreen(int32_t value) { theStatusGreen = value; }
    static void SetMetres(int32_t value) { theStatusMetres = value; }
    static void SetDark(int32_t value) { theStatusDark = value; }

    // One full redraw.
    void Draw();
    void OnGpsMsg(const UiEvent& event);

    static uint32_t GpsPollThread(void* self);
    static uint32_t PowerPollThread(void* self);
    static uint32_t BlinkThread(void* self);

private:
    void OnNothing(const UiEvent&) {}
    // Draws picture index at the drawing position, y, and moves on by its
    // width and the gap.
    void DrawIcon(int32_t index, int32_t y = 5);
    void DrawClock();
    bool Rest(uint32_t ms);

    int32_t m_x = 0;
    ThreadRecord m_threads[3] = {};
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake{true, false};
};

// The status strip's frame: makes the bar when its window is created and
// deletes it when the window is destroyed.
class CGolfStatusFrame : public CWidget {
public:
    CGolfStatusFrame();
    // Deletes a bar still open: its threads stop before the toolkit's end
    // destroys the widgets they paint.
    ~CGolfStatusFrame() override;
    void Show() override {}
    void OnCreate(const UiEvent& event) override;
    void OnClose(const UiEvent& event) override;
    CGolfStatusBar* StatusBar() const { return m_bar; }

private:
    CGolfStatusBar* m_bar = nullptr;
};

// The golf screen area's frame: makes the main menu when its window is
// created; when the menu closes it posts the quit event and goes.
class CGolfMenuFrame : public CWidget {
public:
    CGolfMenuFrame();
    // Deletes the main menu while it has not closed itself.
    ~CGolfMenuFrame() override;
    void Show() override {}
    void OnCreate(const UiEvent& event) override;
    static void OnMenuClosed(void* target, const UiEvent& event, void* context);
    void PostQuit(const UiEvent& event);
    CGolfMenuScreen* Menu() const { return m_menu; }

private:
    CGolfMenuScreen* m_menu = nullptr;
};
