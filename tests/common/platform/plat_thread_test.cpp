#include <atomic>
#include <thread>
#include <vector>

#include "common/platform/platform.h"
#include "host/host_clock.h"
#include "tests/support/test_support.h"

namespace {

TEST(PlatThread, StartAndJoinReturnsTheExitCode) {
    ThreadRecord rec{};
    std::atomic<bool> stop{false};
    platThreadStart(&rec, [](void* arg) -> uint32_t {
        auto* s = static_cast<std::atomic<bool>*>(arg);
        while (!*s) platSleep(1);
        return 259;  // the code that means "still active" on the device
    }, &stop);
    EXPECT_EQ(rec.running, 1);
    EXPECT_NE(rec.handle, nullptr);
    EXPECT_NE(rec.threadId, 0u);
    stop = true;
    EXPECT_EQ(platThreadJoin(&rec), 259u);
    EXPECT_EQ(rec.running, 0);
    platThreadJoinIfRunning(&rec);  // nothing to do
    // A record can be started again after the join.
    platThreadStart(&rec, [](void*) -> uint32_t { return 7; }, nullptr);
    EXPECT_EQ(platThreadJoin(&rec), 7u);
}

TEST(PlatThread, JoiningARecordWithoutAThreadReturnsAtOnce) {
    ThreadRecord rec{};
    rec.running = 1;  // as after a failed creation
    EXPECT_EQ(platThreadJoin(&rec), 0u);
    EXPECT_EQ(rec.running, 0);
}

struct Shared {
    CHostLock lock;
    EventSet set{};
    int generation = 0;
    std::atomic<int> woke{0};
    std::atomic<int> waiting{0};
};

TEST(PlatEventSet, FiveWaitersAllWakeOnOneSignal) {
    Shared s;
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
        threads.emplace_back([&s] {
            s.lock.Enter();
            int seen = s.generation;
            ++s.waiting;
            while (s.generation == seen) platEventSetWait(&s.set, &s.lock);
            s.lock.Leave();
            ++s.woke;
        });
    }
    // Wait until all five hold a slot.
    for (;;) {
        s.lock.Enter();
        bool all = s.set.busyMask == 0x1F;
        s.lock.Leave();
        if (all) break;
        platSleep(1);
    }
    s.lock.Enter();
    ++s.generation;
    platEventSetSignalAll(&s.set);
    s.lock.Leave();
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.woke, 5);
    EXPECT_EQ(s.set.busyMask, 0);
    EXPECT_EQ(s.set.createdCount, 5);
    platEventSetClose(&s.set);
}

TEST(PlatEventSet, TimeoutFreesTheSlotAndALeftoverWakeIsHarmless) {
    Shared s;
    s.lock.Enter();
    EXPECT_EQ(platEventSetWaitTimeout(&s.set, &s.lock, 10), 1);
    EXPECT_EQ(s.set.busyMask, 0);
    EXPECT_EQ(s.set.createdCount, 1);
    // A signal for a slot whose waiter already left leaves nothing behind,
    // because only busy slots are signalled.
    platEventSetSignalAll(&s.set);
    EXPECT_EQ(platEventSetWaitTimeout(&s.set, &s.lock, 10), 1);
    s.lock.Leave();
    platEventSetClose(&s.set);
}

TEST(PlatEventSet, ASixthWaiterIsRefusedWithoutTouchingTheSet) {
    Shared s;
    s.lock.Enter();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(platEventSetTakeSlot(&s.set), i);
    EXPECT_EQ(platEventSetTakeSlot(&s.set), -1);
    EXPECT_EQ(s.set.createdCount, 5);
    // Waiting without a slot returns (the caller polls its condition).
    EXPECT_EQ(platEventSetWait(&s.set, &s.lock), 0);
    EXPECT_EQ(platEventSetWaitTimeout(&s.set, &s.lock, 5), 1);
    EXPECT_EQ(s.set.busyMask, 0x1F);
    s.set.busyMask = 0;
    s.lock.Leave();
    platEventSetClose(&s.set);
}

TEST(PlatEventSet, SignalBetweenLeavingTheLockAndWaitingIsNotLost) {
    // The producer signals while the consumer is between Leave and Wait: the
    // auto-reset event keeps the signal. Repeat to give the race a chance.
    for (int round = 0; round < 200; ++round) {
        Shared s;
        std::thread consumer([&s] {
            s.lock.Enter();
            while (s.generation == 0) platEventSetWait(&s.set, &s.lock);
            s.lock.Leave();
        });
        for (;;) {
            s.lock.Enter();
            if (s.set.busyMask) {
                ++s.generation;
                platEventSetSignalAll(&s.set);
                s.lock.Leave();
                break;
            }
            s.lock.Leave();
            std::this_thread::yield();
        }
        consumer.join();
        platEventSetClose(&s.set);
    }
}

}  // namespace
