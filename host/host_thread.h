#pragma once
// Threads and synchronisation of the stand-in OS. There is deliberately no
// way to kill a thread: owners set their own stop flag, wake the thread and
// join it.

#include <cstdint>

constexpr uint32_t HOST_INFINITE = 0xFFFFFFFFu;
// The exit code a thread reports while it still runs, as the device OS does.
constexpr uint32_t HOST_STILL_ACTIVE = 259;

struct HostThread;  // opaque
typedef uint32_t (*HostThreadProc)(void* arg);

// Starts proc(arg) at once; null when the thread cannot be created.
HostThread* hostThreadCreate(HostThreadProc proc, void* arg, uint32_t* threadId);
// True while proc has not returned.
bool hostThreadIsActive(const HostThread* thread);
// The exit code, or HOST_STILL_ACTIVE while the thread runs. Note that a
// finished thread may return 259 itself: use hostThreadIsActive to tell.
uint32_t hostThreadExitCode(const HostThread* thread);
// Blocks until proc has returned and gives its result; the handle stays valid.
uint32_t hostThreadWait(HostThread* thread);
// Waits up to timeoutMs (device clock) for the end; true when it ended.
bool hostThreadWaitTimeout(HostThread* thread, uint32_t timeoutMs);
// Releases the handle. A thread that still runs carries on detached.
void hostThreadClose(HostThread* thread);
uint32_t hostCurrentThreadId();

// A re-entrant lock (the device OS's critical section).
class CHostLock {
public:
    CHostLock();
    ~CHostLock();
    CHostLock(const CHostLock&) = delete;
    CHostLock& operator=(const CHostLock&) = delete;
    void Enter();
    void Leave();
    bool TryEnter();

private:
    struct Impl;
    Impl* m_impl;
};

class CHostLockGuard {
public:
    explicit CHostLockGuard(CHostLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CHostLockGuard() { m_lock.Leave(); }
    CHostLockGuard(const CHostLockGuard&) = delete;
    CHostLockGuard& operator=(const CHostLockGuard&) = delete;

private:
    CHostLock& m_lock;
};

// An event: auto-reset (one wait consumes the signal) or manual-reset.
class CHostEvent {
public:
    explicit CHostEvent(bool manualReset = false, bool initiallySet = false);
    ~CHostEvent();
    CHostEvent(const CHostEvent&) = delete;
    CHostEvent& operator=(const CHostEvent&) = delete;
    void Set();
    void Reset();
    // Waits for the signal up to timeoutMs on the device clock
    // (HOST_INFINITE: no limit); true when signalled, false on time-out.
    bool Wait(uint32_t timeoutMs = HOST_INFINITE);

private:
    struct Impl;
    Impl* m_impl;
};
