#include "common/ui/window/widget_timer.h"

#include "common/ui/window/ui_api.h"

CWidgetTimer::CWidgetTimer(uint32_t code, UiHandle window, int32_t periodMs)
    : m_code(code), m_window(window), m_period(periodMs) {
    if (!platThreadStart(&m_thread, ThreadProc, this))
        platDebugPrint("widget timer %u for window %u: no thread, it will not tick\n", code, window);
}

CWidgetTimer::~CWidgetTimer() {
    m_lock.Enter();
    m_stop = 1;
    platEventSetSignalAll(&m_wake);
    m_lock.Leave();
    // A post in progress has finished: it holds the lock taken above.
    platThreadJoin(&m_thread);
    platEventSetClose(&m_wake);
}

uint32_t CWidgetTimer::ThreadProc(void* argument) {
    auto* timer = static_cast<CWidgetTimer*>(argument);
    UiEvent tick{};
    timer->m_lock.Enter();
    while (timer->m_stop != 1) {
        int32_t timedOut = 0;
        if (timer->m_period < 0)
            platEventSetWait(&timer->m_wake, &timer->m_lock);
        else
            timedOut = platEventSetWaitTimeout(&timer->m_wake, &timer->m_lock, static_cast<uint32_t>(timer->m_period));
        // Each period counts from the end of the last wait; ticks not yet
        // taken stay queued, one record each.
        if (timedOut && timer->m_stop != 1) {
            tick.type = timer->m_code;
            tick.window = timer->m_window;
            uiPostEvent(tick);
        }
    }
    timer->m_lock.Leave();
    return 0;
}
