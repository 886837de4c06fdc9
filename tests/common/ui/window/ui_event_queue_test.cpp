/*
 * Runs records through an EventQueue and compares what comes out, and in what order, with what is
 * expected. The table test posts each row to a new queue and only then drains it, so merges and
 * purges have already taken effect on the waiting records. The other tests post from one thread in
 * bulk, from several threads against one taker, and late to a taker that is already waiting. Get
 * blocks on an empty queue, so takeAll asks IsNotEmpty before each call.
 */
#include "common/ui/window/ui_event_queue.h"

#include <atomic>
#include <thread>
#include <vector>

#include "host/host_clock.h"
#include "tests/common/ui/ui_fixture.h"

namespace {

constexpr uint32_t kTimer = 284;
constexpr uint32_t kApp = 250;

// A paint event with a rectangle; k distinguishes rectangles.
Ev paint(UiHandle w, int k = 0) { return Ev{UI_MSG_PAINT, w, 0, 0, 10 + k, 20}; }
Ev key(UiHandle w) { return Ev{UI_MSG_KEY_DOWN, w, 0, UI_KEY_R}; }
// p1 is 1, as in a move made with the pen down; x goes into p3 and tells two moves apart.
Ev move(UiHandle w, int x) { return Ev{UI_MSG_PEN_MOVE, w, 1, 0, x, 0}; }
Ev down(UiHandle w) { return Ev{UI_MSG_PEN_DOWN, w}; }
Ev up(UiHandle w) { return Ev{UI_MSG_PEN_UP, w}; }
Ev destroy(UiHandle w) { return Ev{UI_MSG_DESTROY, w}; }
Ev timer(UiHandle w) { return Ev{kTimer, w}; }

// Call it only when posting is finished: a record posted after the last IsNotEmpty check stays
// behind.
std::vector<UiEvent> takeAll(EventQueue& queue) {
    std::vector<UiEvent> out;
    while (queue.IsNotEmpty()) {
        UiEvent e;
        queue.Get(&e);
        out.push_back(e);
    }
    return out;
}

struct QueueCase {
    const char* what;
    std::vector<Ev> posted;
    // The complete outcome, shorter than posted when records merge or are purged: the destroy row
    // posts five and expects three.
    std::vector<Ev> taken;
};

TEST(EventQueue, PurgeMergeAndReorderRules) {
    const QueueCase cases[] = {
        {"non-paint events go ahead of every paint, in posting order",
         {paint(5), key(5), paint(6), timer(7)},
         {key(5), timer(7), paint(5), paint(6)}},
        {"a repeated paint request moves to the end", {paint(5), paint(6), paint(5)}, {paint(6), paint(5)}},
        {"a paint of the same window with another rectangle is a second record",
         {paint(5, 0), paint(5, 1)},
         {paint(5, 0), paint(5, 1)}},
        {"a new pen move replaces the pending one", {down(5), move(5, 1), move(5, 2)}, {down(5), move(5, 2)}},
        {"a pen up drops the pending move; a later move stays behind it",
         {move(5, 1), up(5), move(5, 2)},
         {up(5), move(5, 2)}},
        {"the replaced move may be another window's", {move(5, 1), move(6, 2)}, {move(6, 2)}},
        {"a pen down is no move to replace and ends the search",
         {move(5, 1), down(6), move(6, 2)},
         {move(5, 1), down(6), move(6, 2)}},
        {"leave and enter records do not end the search",
         {move(5, 1), Ev{UI_MSG_PEN_LEAVE, 5, 1}, move(6, 2)},
         {Ev{UI_MSG_PEN_LEAVE, 5, 1}, move(6, 2)}},
        {"other records between the moves do not end the search", {move(5, 1), timer(5), move(5, 2)},
         {timer(5), move(5, 2)}},
        {"a pen move queued behind paints still goes ahead of them",
         {move(5, 1), paint(5), move(5, 2)},
         {move(5, 2), paint(5)}},
        {"a destroy purges every record of its window and queues before the paints",
         {key(7), paint(7), paint(8), key(8), destroy(7)},
         {key(8), destroy(7), paint(8)}},
        {"a destroy with nothing to purge", {paint(8), destroy(7)}, {destroy(7), paint(8)}},
        {"application codes keep their order among the input", {Ev{kApp, 3}, key(3), Ev{kApp + 1, 3}, paint(3)},
         {Ev{kApp, 3}, key(3), Ev{kApp + 1, 3}, paint(3)}},
    };
    for (const QueueCase& c : cases) {
        EventQueue queue;
        // The third field is 0 for every record, so rows differ only in type, window and p1 to p4.
        for (const Ev& e : c.posted) queue.Post(UiEvent{e.type, e.window, 0, e.p1, e.p2, e.p3, e.p4});
        const std::vector<UiEvent> taken = takeAll(queue);
        bool same = taken.size() == c.taken.size();
        // The sizes are compared first, so one index is valid in both vectors; the loop stops at
        // the first difference.
        for (size_t i = 0; same && i < taken.size(); ++i) same = taken[i] == c.taken[i];
        EXPECT_TRUE(same) << c.what << "\n  got:      " << describeAll(taken)
                          << "\n  expected: " << describeAll(c.taken);
    }
}

TEST(EventQueue, GrowsPastManyRecordsKeepingOrder) {
    EventQueue queue;
    // All records share type and window, so this also shows that such records are not merged; p1
    // is the sequence number.
    for (int i = 0; i < 1000; ++i) queue.Post(UiEvent{kApp, 2, 0, i, 0, 0, 0});
    const std::vector<UiEvent> taken = takeAll(queue);
    ASSERT_EQ(taken.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(taken[i].p1, i);
}

// Posts from several threads while the taker blocks: nothing is lost and
// each poster's events arrive in its own order.
TEST(EventQueue, TakerWaitsAndLosesNoPostFromOtherThreads) {
    EventQueue queue;
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&queue, t] {
            for (int i = 0; i < kEach; ++i) {
                queue.Post(UiEvent{kApp, static_cast<UiHandle>(t + 2), 0, i, 0, 0, 0});
                // Yields at i = 0, 256, up to 1792, which encourages the posters to interleave.
                if (i % 256 == 0) std::this_thread::yield();
            }
        });
    std::vector<int> next(kThreads, 0);
    // Takes exactly 4 * 2000 = 8000 records; a lost one would leave Get waiting instead of failing
    // a check.
    for (int n = 0; n < kThreads * kEach; ++n) {
        UiEvent e;
        queue.Get(&e);
        // Posters use windows 2 to 5, so subtracting 2 gives the index into next; the range checks
        // must come before that access.
        const int t = e.window - 2;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(e.p1, next[t]) << "poster " << t;
        ++next[t];
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(queue.IsNotEmpty(), 0);
}

TEST(EventQueue, GetBlocksUntilSomethingIsPosted) {
    EventQueue queue;
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        hostSleep(50);
        // Set before the post, so a Get that returns because of this record must see it as true.
        posted = true;
        queue.Post(UiEvent{kTimer, 4, 0, 0, 0, 0, 0});
    });
    UiEvent e{};
    queue.Get(&e);
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(e.type, kTimer);
    EXPECT_EQ(e.window, 4);
    poster.join();
}

}  // namespace
