#include <cmath>

#include "cycling/map/match/match_history.h"
#include "gtest/gtest.h"

namespace {

TEST(MatchFrame, MatrixAndInverseRoundTrip) {
    CMatchFrame f;
    EXPECT_FALSE(f.HasMatrix());
    f.SetMatrix(0.5, 0.25, -0.125, 2.0);
    ASSERT_TRUE(f.HasMatrix());
    EXPECT_EQ(f.ToFrame(MapPoint{1000, 400}), (FramePoint{600, 675}));
    const MapPoint back = f.FromFrame(FramePoint{600, 675});
    EXPECT_NEAR(back.x, 1000, 1);
    EXPECT_NEAR(back.y, 400, 1);
    // Frame coordinates truncate toward zero on both sides of the origin.
    EXPECT_EQ(f.ToFrame(MapPoint{3, 0}), (FramePoint{1, 0}));
    EXPECT_EQ(f.ToFrame(MapPoint{-3, 0}), (FramePoint{-1, 0}));

    // A matrix that cannot be inverted is no matrix: nothing divides by zero.
    f.SetMatrix(0, 0, 0, 0);
    EXPECT_FALSE(f.HasMatrix());
    const MapPoint none = f.FromFrame(FramePoint{10, 10});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(MatchFrame, DistancesAndCompassBearings) {
    CMatchFrame f;
    f.SetMatrix(1, 0, 0, 1);
    struct Case {
        MapPoint q;
        double distance;
        uint32_t bearing;
    } cases[] = {
        {{0, 0}, 0, 0},     {{0, 10}, 10, 0},    {{10, 0}, 10, 90},   {{0, -10}, 10, 180},
        {{-10, 0}, 10, 270}, {{30, 40}, 50, 37}, {{-20, 20}, std::sqrt(800.0), 315},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(f.Distance(MapPoint{0, 0}, c.q), c.distance) << c.q.x << "," << c.q.y;
        EXPECT_EQ(f.Bearing(MapPoint{0, 0}, c.q), c.bearing) << c.q.x << "," << c.q.y;
    }
    // Metres from the map's unit scale: at 28 N a unit east is shorter than one north.
    f.SetMatrixAt(MapPoint{0, 0});
    EXPECT_NEAR(f.Distance(MapPoint{0, 0}, MapPoint{1000, 0}), 983, 2);
    EXPECT_NEAR(f.Distance(MapPoint{0, 0}, MapPoint{0, 1000}), 1109, 2);
}

TEST(MatchFrame, CellsAtTheFramesLevel) {
    CMatchFrame f(1);  // cells of 20000 units
    EXPECT_EQ(f.CellOf(MapPoint{19999, 40000}), (MapCell{0, 2}));
    EXPECT_EQ(f.CellOf(MapPoint{-19999, -20000}), (MapCell{0, -1}));
}

MatchResultEx result(int8_t status, int16_t tileX, double moved) {
    MatchResultEx r{};
    r.status = status;
    r.tileX = tileX;
    r.link = 7;
    r.moved = moved;
    return r;
}

TEST(MatchHistory, TravelSinceTheMatchAndTheSeed) {
    CMatchHistory h;
    MatchResult seed{};
    seed.status = MAP_MATCH_NO_ROAD;
    seed.x = 500;
    seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
    h.Init(seed);
    MatchResultEx m;
    // The seed has no tile: it is never reported as matched.
    EXPECT_EQ(h.GetMatched(&m), 0);
    EXPECT_EQ(h.GetLast().x, 500);
    EXPECT_EQ(h.GetLast().time.year, 2001);

    h.PushMatched(result(MAP_MATCH_OK, 3, 12.0));
    h.PushLast(result(MAP_MATCH_HOLD, 3, 0.0));
    h.PushLast(result(MAP_MATCH_AMBIGUOUS, 0, 20.5));
    ASSERT_EQ(h.GetMatched(&m), 1);
    EXPECT_EQ(m.status, MAP_MATCH_OK);
    EXPECT_DOUBLE_EQ(m.sinceMatch, 32.5);  // the match's own move counts too
    EXPECT_EQ(h.GetLast().status, MAP_MATCH_AMBIGUOUS);
    EXPECT_DOUBLE_EQ(h.GetLast().sinceMatch, 32.5);

    // A new match starts the travel again.
    h.PushMatched(result(MAP_MATCH_ESTIMATED, 4, 0.0));
    ASSERT_EQ(h.GetMatched(&m), 1);
    EXPECT_EQ(m.tileX, 4);
    EXPECT_DOUBLE_EQ(m.sinceMatch, 0.0);

    h.ClearMatched();
    EXPECT_EQ(h.GetMatched(&m), 0);
    h.PushLast(result(MAP_MATCH_NO_ROAD, 0, 8.0));
    EXPECT_DOUBLE_EQ(h.GetLast().sinceMatch, 8.0);
}

}  // namespace
