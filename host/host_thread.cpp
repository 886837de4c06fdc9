/*
 * Builds threads, a re-entrant lock and events on the C++ standard library. A HostThread record is
 * shared by the handle's owner and the running thread, which stores its exit code and finished
 * flag under the mutex and signals done. Waiting blocks on that flag and then joins; closing
 * either joins and deletes the record or detaches the thread. Timed waits convert their limit with
 * hostRealDuration.
 */
#include "host/host_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/host_clock.h"

struct HostThread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    uint32_t exitCode = HOST_STILL_ACTIVE;
    // Claims the one join or detach a std::thread allows: whoever swaps it from false to true
    // carries it out.
    std::atomic<bool> joined{false};
};

namespace {
// Starts at 1 because 0 in tThreadId means no number yet.
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;
}  // namespace

uint32_t hostCurrentThreadId() {
    if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
    return tThreadId;
}

HostThread* hostThreadCreate(HostThreadProc proc, void* arg, uint32_t* threadId) {
    if (!proc) return nullptr;
    auto* t = new HostThread;
    // Taken before the start so that the caller and proc see the same number; a failed start uses
    // one up.
    uint32_t id = gNextThreadId.fetch_add(1);
    try {
        t->thread = std::thread([t, proc, arg, id] {
            tThreadId = id;
            uint32_t code = proc(arg);
            // Locked after proc has returned, so state queries are not held up while it runs.
            std::lock_guard<std::mutex> lock(t->mutex);
            t->exitCode = code;
            t->finished = true;
            t->done.notify_all();
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    if (threadId) *threadId = id;
    return t;
}

bool hostThreadIsActive(const HostThread* thread) {
    if (!thread) return false;
    auto* t = const_cast<HostThread*>(thread);
    std::lock_guard<std::mutex> lock(t->mutex);
    return !t->finished;
}

uint32_t hostThreadExitCode(const HostThread* thread) {
    if (!thread) return 0;
    auto* t = const_cast<HostThread*>(thread);
    std::lock_guard<std::mutex> lock(t->mutex);
    return t->finished ? t->exitCode : HOST_STILL_ACTIVE;
}

// A thread must not wait for itself inside proc: finished is set after proc returns.
uint32_t hostThreadWait(HostThread* t) {
    if (!t) return 0;
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        t->done.wait(lock, [t] { return t->finished; });
    }
    if (!t->joined.exchange(true) && t->thread.joinable()) {
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
    return t->exitCode;
}

bool hostThreadWaitTimeout(HostThread* t, uint32_t timeoutMs) {
    if (!t) return true;
    if (timeoutMs == HOST_INFINITE) {
        hostThreadWait(t);
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        if (!t->done.wait_for(lock, hostRealDuration(timeoutMs), [t] { return t->finished; })) return false;
    }
    hostThreadWait(t);
    return true;
}

void hostThreadClose(HostThread* t) {
    if (!t) return;
    bool finished;
    {
        // The lock ends with this block because hostThreadWait takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(t->mutex);
        finished = t->finished;
    }
    if (finished) {
        hostThreadWait(t);
        delete t;
        return;
    }
    // Still running: let it carry on. The record leaks on purpose, because
    // the running thread still writes its result into it.
    if (!t->joined.exchange(true)) t->thread.detach();
}

// Each Enter or successful TryEnter needs its own Leave from the same thread.
struct CHostLock::Impl {
    std::recursive_mutex mutex;
};

CHostLock::CHostLock() : m_impl(new Impl) {}
CHostLock::~CHostLock() { delete m_impl; }
void CHostLock::Enter() { m_impl->mutex.lock(); }
void CHostLock::Leave() { m_impl->mutex.unlock(); }
bool CHostLock::TryEnter() { return m_impl->mutex.try_lock(); }

struct CHostEvent::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    // A signal is remembered, not counted: Set twice before a Wait on an auto-reset event lets one
    // Wait through.
    bool set = false;
    bool manual = false;
};

CHostEvent::CHostEvent(bool manualReset, bool initiallySet) : m_impl(new Impl) {
    m_impl->manual = manualReset;
    m_impl->set = initiallySet;
}
CHostEvent::~CHostEvent() { delete m_impl; }

void CHostEvent::Set() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->set = true;
    if (m_impl->manual)
        m_impl->cv.notify_all();
    else
        m_impl->cv.notify_one();
}

void CHostEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->set = false;
}

bool CHostEvent::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    auto ready = [this] { return m_impl->set; };
    if (timeoutMs == HOST_INFINITE) {
        m_impl->cv.wait(lock, ready);
    } else if (!m_impl->cv.wait_for(lock, hostRealDuration(timeoutMs), ready)) {
        return false;
    }
    // Still under the lock that saw the signal, so a second waiter cannot use it too.
    if (!m_impl->manual) m_impl->set = false;
    return true;
}
