#pragma once
// A widget's timer: its own thread that posts an application event to the
// widget's window once per period. It never touches the widget, only the
// window's handle, so a tick may still arrive after the timer (or the
// widget) has gone; the window manager drops it when the window has gone.
// There are no system timers: every timer is a thread, stopped by its flag.

#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/window/ui_event.h"

class CWidgetTimer {
public:
    // Starts the thread at once. A negative period never posts.
    CWidgetTimer(uint32_t code, UiHandle window, int32_t periodMs);
    // Asks the thread to stop, wakes it and waits until it has ended.
    ~CWidgetTimer();
    CWidgetTimer(const CWidgetTimer&) = delete;
    CWidgetTimer& operator=(const CWidgetTimer&) = delete;

    static uint32_t ThreadProc(void* timer);

    uint32_t Code() const { return m_code; }
    UiHandle Window() const { return m_window; }
    int32_t Period() const { return m_period; }
    // False when the thread could not be started (the timer then never ticks).
    bool IsRunning() const { return m_thread.handle != nullptr; }

private:
    uint32_t m_code;
    UiHandle m_window;
    int32_t m_period;
    ThreadRecord m_thread = {};
    CHostLock m_lock;
    EventSet m_wake = {};
    int32_t m_stop = 0;
};
