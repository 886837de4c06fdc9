/*
 * Checks the host layer's threads, locks, events, clock and debug output through their public
 * calls. Thread states are made certain by events and joins instead of by guessed delays. The
 * clock tests change state that outlasts a single call, so those that freeze or speed up the clock
 * finish with a reset.
 */
#include <atomic>
#include <thread>

#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_thread.h"
#include "tests/support/test_support.h"

namespace {

TEST(HostThread, ReportsStillActiveThenTheRealExitCode) {
    // Static because a lambda without captures, needed for a plain function pointer, can still
    // reach it. It is manual-reset and starts unset, which holds the thread until Set().
    static CHostEvent go(true, false);
    HostThread* t = hostThreadCreate([](void*) -> uint32_t {
        go.Wait();
        return HOST_STILL_ACTIVE;  // a thread may really return 259
    }, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(hostThreadIsActive(t));
    // A running thread and one that returned 259 give the same exit code, so only
    // hostThreadIsActive tells them apart.
    EXPECT_EQ(hostThreadExitCode(t), HOST_STILL_ACTIVE);
    EXPECT_FALSE(hostThreadWaitTimeout(t, 20));
    go.Set();
    EXPECT_EQ(hostThreadWait(t), HOST_STILL_ACTIVE);
    EXPECT_FALSE(hostThreadIsActive(t));
    hostThreadClose(t);
}

TEST(HostSync, LockIsReentrant) {
    CHostLock lock;
    lock.Enter();
    lock.Enter();
    std::atomic<bool> got{false};
    // Tried from another thread, since the owner could simply enter again. A successful try is
    // undone on the thread that made it.
    std::thread other([&] { got = lock.TryEnter(); if (got) lock.Leave(); });
    other.join();
    EXPECT_FALSE(got);
    // Two entries need two leaves before another thread can get the lock.
    lock.Leave();
    lock.Leave();
    std::thread again([&] { got = lock.TryEnter(); if (got) lock.Leave(); });
    again.join();
    EXPECT_TRUE(got);
}

TEST(HostSync, AutoResetEventWakesOneWaitAndResets) {
    CHostEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    // The successful wait uses up the signal, so the next one fails. The manual event below stays
    // set through both waits until Reset().
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    CHostEvent manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(HostClock, CivilConversionsRoundTrip) {
    // The fields run year, month, day of week, day, so {2000, 2, 2, 29, ...} is Tuesday 29
    // February. The 2038 row is 2^31 seconds, one more than a signed 32-bit count can hold.
    struct Row {
        HostSystemTime t;
        int64_t ms;
    } rows[] = {
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 0},
        {{2000, 2, 2, 29, 12, 0, 0, 0}, 951825600000LL},
        {{2038, 1, 2, 19, 3, 14, 8, 0}, 2147483648000LL},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, 1735689599999LL},
    };
    for (const Row& r : rows) {
        int64_t ms = 0;
        ASSERT_TRUE(hostCivilToUnixMs(r.t, &ms));
        EXPECT_EQ(ms, r.ms);
        HostSystemTime back{};
        hostUnixMsToCivil(r.ms, &back);
        EXPECT_EQ(back.year, r.t.year);
        EXPECT_EQ(back.month, r.t.month);
        EXPECT_EQ(back.day, r.t.day);
        EXPECT_EQ(back.dayOfWeek, r.t.dayOfWeek);
        EXPECT_EQ(back.hour, r.t.hour);
        EXPECT_EQ(back.milliseconds, r.t.milliseconds);
    }
    int64_t ms;
    // 2023 is not a leap year, so 29 February must be refused, not moved to 1 March.
    HostSystemTime bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(hostCivilToUnixMs(bad, &ms));
}

TEST(HostClock, SetFreezeAndAdvance) {
    HostSystemTime t{2026, 12, 0, 17, 10, 30, 0, 0};
    hostClockFreeze(0);
    ASSERT_TRUE(hostSetSystemTime(&t));
    HostSystemTime now{};
    hostGetSystemTime(&now);
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.hour, 10);
    hostGetLocalTime(&now);
    // Local time is nine hours ahead of system time here: 10:30 reads as 19:30.
    EXPECT_EQ(now.hour, 19);
    uint32_t before = hostTickCount();
    hostClockAdvance(60000);
    // Unsigned subtraction gives the right difference even if the 32-bit tick count wraps in
    // between.
    EXPECT_GE(hostTickCount() - before, 60000u);
    hostGetSystemTime(&now);
    EXPECT_EQ(now.minute, 31);
    HostSystemTime bad{2026, 13, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(hostSetSystemTime(&bad));
    hostClockReset();
    // Unfrozen again: the device clock follows the host's clock.
    int64_t hostNow = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(hostUnixTimeMs()), static_cast<double>(hostNow), 5000.0);
}

TEST(HostClock, SpeedMakesSleepsShort) {
    hostClockSetSpeed(100);
    auto start = std::chrono::steady_clock::now();
    uint32_t t0 = hostTickCount();
    hostSleep(2000);
    auto real = std::chrono::steady_clock::now() - start;
    EXPECT_GE(hostTickCount() - t0, 2000u);
    // At speed 100 a sleep of 2000 device milliseconds should take about 20 real ones. The limit
    // of 1000 leaves room for a busy machine.
    EXPECT_LT(real, std::chrono::milliseconds(1000));
    hostClockReset();
}

TEST(HostDebug, SinkReceivesUtf8) {
    DebugCapture capture;
    // The two characters after the space take three bytes each in UTF-8, hence the six escaped
    // bytes expected below.
    hostDebugOutput(u"GPS \u65e5\u672c\n");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "GPS \xe6\x97\xa5\xe6\x9c\xac\n");
}

}  // namespace
