#pragma once
// The toolkit's single event queue. Any thread posts; only the UI thread
// takes. Posting keeps the queue short for a UI thread that falls behind:
// a destroy purges what is still queued for its window, a new pen move or
// release replaces the pen move still pending, a repeated paint request
// moves to the end instead of being queued twice, and every other event
// goes ahead of all paint requests, so painting happens once the input and
// application events before it are handled.

#include <cstdint>
#include <memory>

#include "common/ui/window/ui_event.h"
#include "host/host_thread.h"

class EventQueue {
public:
    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Queues a copy by the rules above and wakes the taker. 0 (and nothing
    // queued) only when the buffer cannot grow.
    int32_t Post(const UiEvent& event);
    // Waits until an event is queued, then removes the first one.
    void Get(UiEvent* event);
    int32_t IsNotEmpty();

private:
    void Remove(int32_t index);
    void Insert(int32_t index, const UiEvent& event);
    int32_t FirstPaint() const;

    uint32_t m_capacity = 0;  // bytes
    int32_t m_count = 0;
    std::unique_ptr<UiEvent[]> m_buffer;
    CHostEvent m_wake;  // auto-reset: set after every post
    CHostLock m_lock;
};
