/*
 * Checks that a timer posts its event code to one window at each period, from a thread of its own,
 * until it is deleted. Ticks travel from that thread through the window manager's queue, where the
 * tests take them with GetEvent or look for them with HasPendingEvents. Because a tick can already
 * be queued when its timer goes, the order of deleting, draining and destroying the window decides
 * what is still seen.
 */
#include "common/ui/window/widget_timer.h"

#include <set>

#include "tests/common/ui/ui_fixture.h"

namespace {

// Timers run on the device clock, ten times faster here.
class WidgetTimer : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // At this speed a period of 1000 takes about 100 ms of real time.
        hostClockSetSpeed(10);
        window = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
        // Clears the events of showing the window, so that the first event a test takes is a tick.
        drain();
    }
    // Waits (device clock) until an event is queued; false after the limit.
    bool waitPending(uint32_t limitMs) {
        const uint32_t start = hostTickCount();
        while (!manager->HasPendingEvents()) {
            // The unsigned difference stays right even if the tick counter wraps between the two
            // readings.
            if (hostTickCount() - start > limitMs) return false;
            hostSleep(5);
        }
        return true;
    }
    UiHandle window = 0;
};

TEST_F(WidgetTimer, PostsItsCodeToItsWindowOncePerPeriodUntilDeleted) {
    // Read before the timer exists, so three periods of 1000 cannot measure less than 3000.
    const uint32_t start = hostTickCount();
    auto timer = std::make_unique<CWidgetTimer>(UI_MSG_TICK, window, 1000);
    ASSERT_TRUE(timer->IsRunning());
    for (int tick = 0; tick < 3; ++tick) {
        UiEvent e{};
        ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_TICK));
        EXPECT_EQ(e.window, window);
        EXPECT_EQ(e.p1, 0);
    }
    EXPECT_GE(hostTickCount() - start, 3000u) << "no tick before its period has passed";
    timer.reset();
    drain();  // a tick posted just before the stop may still be queued
    // Long enough for two more ticks if the thread were still running.
    hostSleep(2500);
    EXPECT_EQ(manager->HasPendingEvents(), 0) << "no tick after the timer has gone";
}

TEST_F(WidgetTimer, ANegativePeriodNeverPostsAndStillStops) {
    auto timer = std::make_unique<CWidgetTimer>(UI_MSG_TICK, window, -1);
    hostSleep(1000);
    EXPECT_EQ(manager->HasPendingEvents(), 0);
    timer.reset();  // returns: the waiting thread was woken and joined
}

TEST_F(WidgetTimer, ATickQueuedAtDeletionReachesItsWindowOnlyIfTheWindowLives) {
    auto timer = std::make_unique<CWidgetTimer>(UI_MSG_SPEED_ALARM, window, 100);
    ASSERT_TRUE(waitPending(5000));
    timer.reset();
    UiEvent e{};
    EXPECT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_SPEED_ALARM));
    EXPECT_EQ(e.window, window);
    drain();

    const UiHandle doomed = shown(UI_ROOT_WINDOW, 100, 0, 50, 50);
    drain();
    timer = std::make_unique<CWidgetTimer>(UI_MSG_SPEED_ALARM, doomed, 100);
    ASSERT_TRUE(waitPending(5000));
    timer.reset();
    manager->DestroyWindow(doomed);
    for (UiEvent ev : drain()) {
        ASSERT_NE(ev.type, static_cast<uint32_t>(UI_MSG_SPEED_ALARM)) << "the tick queued before the destroy is purged";
        if (ev.type != UI_MSG_DESTROY) continue;
        EXPECT_EQ(ev.window, doomed);
    }
    // A tick that a timer posted after its window had gone.
    uiPostEvent(UiEvent{UI_MSG_SPEED_ALARM, doomed, 0, 0, 0, 0, 0});
    EXPECT_EQ(manager->GetEvent(&e), -1) << "skipped: the window has gone";
}

TEST_F(WidgetTimer, EveryTimerIsItsOwnThread) {
    const uint32_t codes[] = {UI_MSG_SCROLL_TICK, UI_MSG_COMPASS_TICK, UI_MSG_TICK, UI_MSG_MULTITAP,
                              UI_MSG_PENDING_CHAR};
    std::vector<std::unique_ptr<CWidgetTimer>> timers;
    for (uint32_t code : codes) timers.push_back(std::make_unique<CWidgetTimer>(code, window, 200));
    std::set<uint32_t> seen;
    // Ticks of the five threads interleave freely and one code may repeat before another first
    // appears, hence the set and the cap of 100 events.
    for (int i = 0; i < 100 && seen.size() < 5; ++i) {
        UiEvent e{};
        manager->GetEvent(&e);
        seen.insert(e.type);
    }
    EXPECT_EQ(seen, std::set<uint32_t>(std::begin(codes), std::end(codes)));
    // Stopping the threads first means that no tick can follow the drain.
    timers.clear();
    drain();
}

}  // namespace
