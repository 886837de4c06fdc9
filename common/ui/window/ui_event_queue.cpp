#include "common/ui/window/ui_event_queue.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"

namespace {
// The buffer grows in steps of this many bytes.
constexpr uint32_t kGrowBytes = 4096;
constexpr uint32_t kRecordBytes = sizeof(UiEvent);
}  // namespace

EventQueue::EventQueue() : m_wake(false, false) {}

EventQueue::~EventQueue() = default;

void EventQueue::Remove(int32_t index) {
    std::copy(m_buffer.get() + index + 1, m_buffer.get() + m_count, m_buffer.get() + index);
    --m_count;
}

void EventQueue::Insert(int32_t index, const UiEvent& event) {
    std::copy_backward(m_buffer.get() + index, m_buffer.get() + m_count, m_buffer.get() + m_count + 1);
    m_buffer[index] = event;
    ++m_count;
}

int32_t EventQueue::FirstPaint() const {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_buffer[i].type == UI_MSG_PAINT) return i;
    return m_count;
}

int32_t EventQueue::Post(const UiEvent& event) {
    {
        CHostLockGuard guard(m_lock);
        if (m_capacity < (static_cast<uint64_t>(m_count) + 1) * kRecordBytes) {
            const uint32_t bytes = m_capacity + kGrowBytes;
            UiEvent* grown = new (std::nothrow) UiEvent[bytes / kRecordBytes];
            if (!grown) {
                platDebugPrint("event queue: no memory for %d events, event %u dropped\n", m_count + 1,
                               event.type);
                return 0;
            }
            std::copy(m_buffer.get(), m_buffer.get() + m_count, grown);
            m_buffer.reset(grown);
            m_capacity = bytes;
        }

        if (event.type == UI_MSG_DESTROY) {
            // Nothing queued for a window that is gone may reach it.
            int32_t kept = 0;
            for (int32_t i = 0; i < m_count; ++i)
                if (m_buffer[i].window != event.window) m_buffer[kept++] = m_buffer[i];
            m_count = kept;
        } else if (event.type == UI_MSG_PEN_UP || event.type == UI_MSG_PEN_MOVE) {
            // The newest pen move not yet taken is stale now, whichever window
            // it was for; a press or release before it ends the search.
            for (int32_t i = m_count - 1; i >= 0; --i) {
                const uint32_t type = m_buffer[i].type;
                if (type == UI_MSG_PEN_DOWN || type == UI_MSG_PEN_UP) break;
                if (type == UI_MSG_PEN_MOVE) {
                    Remove(i);
                    break;
                }
            }
        }

        if (event.type == UI_MSG_PAINT) {
            for (int32_t i = 0; i < m_count; ++i) {
                const UiEvent& queued = m_buffer[i];
                if (queued.type == UI_MSG_PAINT && queued.window == event.window && queued.p1 == event.p1 &&
                    queued.p2 == event.p2 && queued.p3 == event.p3 && queued.p4 == event.p4) {
                    Remove(i);
                    break;
                }
            }
            Insert(m_count, event);
        } else {
            Insert(FirstPaint(), event);
        }
    }
    m_wake.Set();
    return 1;
}

void EventQueue::Get(UiEvent* event) {
    m_lock.Enter();
    // The wake event is auto-reset and the count is tested again after every
    // wake, so a post between the test and the wait is not lost.
    while (m_count == 0) {
        m_lock.Leave();
        m_wake.Wait(HOST_INFINITE);
        m_lock.Enter();
    }
    *event = m_buffer[0];
    Remove(0);
    m_lock.Leave();
}

int32_t EventQueue::IsNotEmpty() {
    CHostLockGuard guard(m_lock);
    return m_count > 0 ? 1 : 0;
}
