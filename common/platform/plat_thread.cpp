/*
 * Runs worker threads from caller-owned records and lets up to five waiters sleep on separate
 * events under one lock. A waiter marks its slot busy, leaves the lock to sleep, and re-enters
 * before freeing the slot; a signal sets the event of every busy slot. Because the slot is marked
 * before the lock is left, a signal sent under the lock from then on includes that waiter.
 */
#include "common/platform/platform.h"
#include "host/host_clock.h"

HostThread* platThreadStart(ThreadRecord* record, PlatThreadProc procedure, void* argument) {
    // Filled before the thread is created, since the trampoline may read both at once. The record
    // must stay in place until then.
    record->procedure = procedure;
    record->argument = argument;
    record->threadId = 0;
    record->handle = hostThreadCreate(platThreadTrampoline, record, &record->threadId);
    record->running = 1;
    return record->handle;
}

uint32_t platThreadTrampoline(void* record) {
    auto* r = static_cast<ThreadRecord*>(record);
    return r->procedure(r->argument);
}

uint32_t platThreadJoin(ThreadRecord* record) {
    // A real join instead of polling the exit code for "still active": a
    // thread that returns 259 must not be waited for for ever.
    uint32_t code = 0;
    if (record->handle) {
        code = hostThreadWait(record->handle);
        if (record->running) hostThreadClose(record->handle);
        // Clearing the handle makes a second join skip the wait and return 0.
        record->handle = nullptr;
    }
    record->running = 0;
    return code;
}

void platThreadJoinIfRunning(ThreadRecord* record) {
    if (record->running) platThreadJoin(record);
}

void platSleep(uint32_t milliseconds) { hostSleep(milliseconds); }

CHostLock* platLockCreate() { return new CHostLock; }

void platLockDelete(CHostLock*& lock) {
    delete lock;
    lock = nullptr;
}

int platEventSetTakeSlot(EventSet* set) {
    for (int i = 0; i < PLAT_EVENTSET_SLOTS; ++i) {
        if (set->busyMask & (1u << i)) continue;
        set->busyMask = static_cast<uint8_t>(set->busyMask | (1u << i));
        // The lowest free slot is taken, so a new event is needed only when all created ones are
        // busy, and the created events stay contiguous. They are reused until the set is closed.
        if (i >= set->createdCount) {
            set->events[i] = new CHostEvent(false, false);
            set->createdCount = static_cast<uint8_t>(i + 1);
        }
        return i;
    }
    return -1;
}

namespace {
// A sixth waiter gets no slot: it steps out of the lock for a moment and
// lets its caller test the condition again.
constexpr uint32_t kRefusedWaitMs = 10;

int waitOnSlot(EventSet* set, CHostLock* lock, uint32_t milliseconds, bool* timedOut) {
    int slot = platEventSetTakeSlot(set);
    if (slot < 0) {
        lock->Leave();
        // With a limit of 500 this sleeps 10 ms and reports no time-out, so the caller must keep
        // track of the time left; with 5 it sleeps 5 and reports one.
        hostSleep(milliseconds < kRefusedWaitMs ? milliseconds : kRefusedWaitMs);
        lock->Enter();
        *timedOut = milliseconds <= kRefusedWaitMs;
        return 0;
    }
    CHostEvent* event = set->events[slot];
    lock->Leave();
    bool signalled = event->Wait(milliseconds);
    lock->Enter();
    // Cleared only after the lock is held again, so no other waiter can take the slot while its
    // event is still in use.
    set->busyMask = static_cast<uint8_t>(set->busyMask & ~(1u << slot));
    *timedOut = !signalled;
    return 1;
}
}  // namespace

int platEventSetWait(EventSet* set, CHostLock* lock) {
    bool timedOut;
    return waitOnSlot(set, lock, HOST_INFINITE, &timedOut);
}

int platEventSetWaitTimeout(EventSet* set, CHostLock* lock, uint32_t milliseconds) {
    bool timedOut;
    waitOnSlot(set, lock, milliseconds, &timedOut);
    return timedOut ? 1 : 0;
}

void platEventSetSignalAll(EventSet* set) {
    for (int i = 0; i < set->createdCount && i < PLAT_EVENTSET_SLOTS; ++i)
        if (set->busyMask & (1u << i)) set->events[i]->Set();
}

// Requires that no waiter is left: a sleeping one still uses its event and touches busyMask when
// it wakes.
void platEventSetClose(EventSet* set) {
    for (int i = 0; i < set->createdCount && i < PLAT_EVENTSET_SLOTS; ++i) {
        delete set->events[i];
        set->events[i] = nullptr;
    }
    set->createdCount = 0;
    set->busyMask = 0;
}
