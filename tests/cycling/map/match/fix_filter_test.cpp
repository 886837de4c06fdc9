#include <vector>

#include "cycling/map/match/fix_filter.h"
#include "tests/cycling/map/match_rig.h"

namespace {

using matchrig::Rig;

// Tracks without a map: the tables are never read, since no result ever
// lies on a road to plan an estimate from.
struct FilterTest : ::testing::Test {
    FilterTest() { rig.Init(&junctions, &links, MapPoint{700, 700}); }
    CJunctionTable junctions;
    CLinkTable links;
    Rig rig;
};

TEST_F(FilterTest, FirstFixesGiveTheSeedThenTheFixUnmatched) {
    // Before any valid fix the seed stands.
    EXPECT_EQ(rig.Lost(), MAP_MATCH_KEEP);
    EXPECT_EQ(rig.result.status, MAP_MATCH_NO_ROAD);
    EXPECT_EQ(rig.result.x, 700);
    EXPECT_EQ(rig.result.time.year, 2001);

    // The first valid fix: status -3 at the fix, with its course and time.
    // It lies in cell (0, 0), as the filter's empty current position does,
    // and still sets the frame's matrix.
    const MapPoint p{500, 400};
    EXPECT_EQ(rig.Step(matchrig::fixAt(p, 20, 123, 7)), MAP_MATCH_KEEP);
    EXPECT_TRUE(rig.frame.HasMatrix());
    EXPECT_EQ(rig.result.status, MAP_MATCH_NO_ROAD);
    EXPECT_EQ(rig.result.x, p.x);
    EXPECT_EQ(rig.result.y, p.y);
    EXPECT_EQ(rig.result.heading, 123u);
    EXPECT_EQ(rig.result.time.second, 7);
    MatchResultEx m;
    EXPECT_EQ(rig.history.GetMatched(&m), 0);

    // The next fix is measured from it: 20 m east is a move of 20 m with
    // the bearing of the positions, not the course.
    EXPECT_EQ(rig.Fix(rig.Away(p, 20, 1, 0), 20, 300), MAP_FILTER_SEARCH);
    EXPECT_DOUBLE_EQ(rig.state.moved, 20.0);
    EXPECT_EQ(rig.state.heading, 90u);
    EXPECT_EQ(rig.state.prevX, p.x);
    EXPECT_EQ(rig.state.prevY, p.y);
}

// Scripted tracks: each step moves a number of metres east of the filter's
// current position at a speed; the code and the count of held fixes follow,
// and a fix that goes on to the search carries its move (0 after a jump).
TEST_F(FilterTest, HoldsStopsJumpsAndAccepts) {
    struct Step {
        double metres;
        double kmh;
        int code;
        int shortMoves;
        bool jump = false;
    };
    struct Track {
        const char* name;
        std::vector<Step> steps;
    } tracks[] = {
        {"fast: 5 m is enough", {{4, 20, MAP_FILTER_HOLD, 1}, {6, 20, MAP_FILTER_SEARCH, 0}}},
        {"slow: more than 14 m", {{14, 8, MAP_FILTER_HOLD, 1}, {15, 8, MAP_FILTER_SEARCH, 0}}},
        // After two held fixes the rider counts as stopped: up to 30 m at up
        // to 10 km/h he stays (without counting), faster he moves on.
        {"stopped",
         {{10, 8, MAP_FILTER_HOLD, 1},
          {10, 8, MAP_FILTER_HOLD, 2},
          {25, 8, MAP_FILTER_HOLD, 2},
          {30, 10, MAP_FILTER_HOLD, 2},
          {25, 12, MAP_FILTER_SEARCH, 0}}},
        {"stopped, then far enough", {{3, 5, MAP_FILTER_HOLD, 1}, {3, 5, MAP_FILTER_HOLD, 2}, {31, 5, MAP_FILTER_SEARCH, 0}}},
        {"one hold is no stop", {{10, 8, MAP_FILTER_HOLD, 1}, {25, 8, MAP_FILTER_SEARCH, 0}}},
        {"slow far move is a jump", {{1000, 8, MAP_FILTER_SEARCH, 0}, {1001, 8, MAP_FILTER_SEARCH, 0, true}}},
        {"fast far move is no jump", {{1500, 60, MAP_FILTER_SEARCH, 0}}},
    };
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.name);
        CJunctionTable j;
        CLinkTable l;
        Rig r;
        r.Init(&j, &l);
        ASSERT_EQ(r.Fix(MapPoint{300, 300}, 10), MAP_MATCH_KEEP);
        for (size_t i = 0; i < t.steps.size(); ++i) {
            const Step& s = t.steps[i];
            EXPECT_EQ(r.Fix(r.Away(r.Current(), s.metres, 1, 0), s.kmh), s.code) << "step " << i;
            EXPECT_EQ(r.filter.ShortMoves(), s.shortMoves) << "step " << i;
            if (s.code == MAP_FILTER_SEARCH) {
                EXPECT_EQ(r.state.moved, s.jump ? 0.0 : s.metres) << "step " << i;
            }
        }
    }
}

TEST_F(FilterTest, HeldFixRepeatsTheLastResultWithTheNewTime) {
    const MapPoint p{300, 300};
    rig.Fix(p, 8, 45);
    const MatchResultEx before = rig.result;
    ASSERT_EQ(rig.Step(matchrig::fixAt(rig.Away(p, 5, 1, 0), 8, 90, 42)), MAP_FILTER_HOLD);
    EXPECT_EQ(rig.result.status, MAP_MATCH_HOLD);
    EXPECT_EQ(rig.result.x, before.x);
    EXPECT_EQ(rig.result.heading, 45u);
    EXPECT_EQ(rig.result.time.second, 42);
    EXPECT_EQ(rig.result.moved, 0.0);
    EXPECT_EQ(rig.Current().x, p.x);  // the next move still counts from p
}

// A jump: the search still runs, from the fix with its course and no move,
// and the history's last result becomes an unmatched one at the fix.
TEST_F(FilterTest, JumpRestartsAtTheFix) {
    const MapPoint p{300, 300};
    rig.Fix(p, 8);
    const MapPoint far = rig.Away(p, 1200, 1, 0);
    FixState s{};
    ASSERT_EQ(rig.filter.Filter(matchrig::fixAt(far, 8, 270, 3), &s), MAP_FILTER_SEARCH);
    EXPECT_EQ(s.heading, 270u);
    EXPECT_EQ(s.moved, 0.0);
    EXPECT_EQ(s.x, far.x);
    const MatchResultEx last = rig.history.GetLast();
    EXPECT_EQ(last.status, MAP_MATCH_NO_ROAD);
    EXPECT_EQ(last.x, far.x);
    EXPECT_EQ(last.heading, 270u);
    EXPECT_DOUBLE_EQ(last.moved, 1200.0);
}

// With nothing to estimate from, a lost fix changes nothing until a valid
// fix comes back; planning is not retried in between.
TEST_F(FilterTest, LostFixWithoutARoadIsIdle) {
    rig.Fix(MapPoint{300, 300}, 8);
    const MatchResultEx before = rig.result;
    EXPECT_EQ(rig.Lost(), MAP_MATCH_IDLE);
    EXPECT_TRUE(rig.filter.IsIdle());
    EXPECT_EQ(rig.Lost(), MAP_MATCH_IDLE);
    EXPECT_EQ(rig.result.x, before.x);
    EXPECT_EQ(rig.result.status, before.status);
    EXPECT_EQ(rig.Fix(rig.Away(MapPoint{300, 300}, 20, 1, 0), 8), MAP_FILTER_SEARCH);
    EXPECT_FALSE(rig.filter.IsIdle());
}

}  // namespace
