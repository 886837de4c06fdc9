// Scoring and selection on hand-made candidates in a frame of whole metres
// (the identity matrix): distance and angle scores, the matched link's
// mean, the dates of the shift and the shift itself.

#include <vector>

#include "cycling/map/match/candidate_search.h"
#include "cycling/map/match/candidate_selector.h"
#include "gtest/gtest.h"

namespace {

struct Bench {
    CMatchFrame frame;
    CMatchHistory history;
    MatchParams params;
    CCandidateScorer scorer;
    Bench() {
        frame.SetMatrix(1, 0, 0, 1);
        MatchResult seed{};
        seed.status = MAP_MATCH_NO_ROAD;
        history.Init(seed);
        scorer.Init(&frame, &params, &history);
    }
    // A fix at (x, y) heading north, coming from 20 m south.
    FixState Fix(int32_t x, int32_t y, uint32_t heading = 0) const {
        FixState s{};
        s.valid = 1;
        s.x = x;
        s.y = y;
        s.prevX = x;
        s.prevY = y - 20;
        s.heading = heading;
        s.moved = 20;
        return s;
    }
    // The north road below is the matched link.
    void MatchNorthRoad() {
        MatchResultEx matched{};
        matched.status = MAP_MATCH_OK;
        matched.tileX = 1;
        matched.tileY = 1;
        matched.link = 0x8001;
        history.PushMatched(matched);
    }
    // A road north through x = 1000 (tile 1, 1).
    static ScoredCandidate NorthRoad(int32_t x = 1000, uint16_t link = 0x8001) {
        ScoredCandidate c;
        c.tileX = 1;
        c.tileY = 1;
        c.link = link;
        c.points = {{x, 1000}, {x, 1400}};
        c.reached = 0;
        c.ahead = 0;
        return c;
    }
};

TEST(CandidateScorer, DistanceAndAngleScores) {
    struct Case {
        int32_t offset;  // metres east of the road
        uint32_t heading;
        float score;
    };
    const Case cases[] = {
        {10, 0, 87.5f},     // distScore 75, angleScore 100
        {40, 0, 50.0f},     // distScore 0 at the limit
        {41, 0, -1.0f},     // too far
        {10, 90, -300.0f},  // at right angles: ANGLE_OUT_SCORE
        {10, 350, 79.166f},  // 10 degrees off, measured across north
    };
    for (const Case& c : cases) {
        Bench b;
        std::vector<ScoredCandidate> list{Bench::NorthRoad()};
        b.scorer.Score(b.Fix(1000 + c.offset, 1200, c.heading), list, MAP_SEARCH_FOUND);
        EXPECT_NEAR(list[0].score, c.score, 0.01) << c.offset << " m, heading " << c.heading;
    }
}

// As the matched link the score mixes the mean of the earlier scores with
// the new one: 0.25 x 80 + 0.75 x 87.5.
TEST(CandidateScorer, MatchedLinkMean) {
    Bench b;
    b.MatchNorthRoad();
    ScoredCandidate c = Bench::NorthRoad();
    c.scoreSum = 80;
    c.scoreCount = 0;
    std::vector<ScoredCandidate> list{c};
    b.scorer.Score(b.Fix(1010, 1200), list, MAP_SEARCH_FOUND);
    EXPECT_NEAR(list[0].score, 85.625f, 0.001);
    EXPECT_EQ(list[0].scoreCount, 1u);
    EXPECT_NEAR(list[0].scoreSum, 167.5f, 0.001);
}

// The decision on hand-made candidates, the fix 8 m east of the north road
// heading north: a clear lead decides, and the matched link stays chosen
// while the fix lies no more than ALONG_KEEP_TH metres from where the
// prediction put it along the road.
TEST(CandidateSelector, DecisionsOnLeadAndAlongError) {
    // 45 degrees off the heading, about 17.7 m from the fix: about 40.
    ScoredCandidate diagonal;
    diagonal.tileX = 1;
    diagonal.tileY = 1;
    diagonal.link = 0x8002;
    diagonal.points = {{900, 1117}, {1100, 1317}};
    struct Case {
        const char* name;
        bool matchedNorth;  // the north road is the matched link
        double ahead;       // its predicted metres to the end (the fix lies 200 m before it)
        bool withDiagonal;
        int8_t status;
    };
    const Case cases[] = {
        {"90 against 40", false, 0, true, MAP_MATCH_OK},
        {"matched, along-error 20", true, 180, false, MAP_MATCH_OK},
        {"matched, along-error 21", true, 179, false, MAP_MATCH_AMBIGUOUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        CCandidateSelector sel;
        sel.Init(&b.frame, &b.history, &b.params);
        std::vector<LinkCandidate> found{Bench::NorthRoad()};
        if (c.matchedNorth) {
            b.MatchNorthRoad();
            found[0].reached = 1;
            found[0].ahead = c.ahead;
        }
        if (c.withDiagonal) found.push_back(diagonal);
        const MatchResultEx r = sel.Select(b.Fix(1008, 1200), std::move(found), MAP_SEARCH_FOUND);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.link, 0x8001);
        if (c.withDiagonal) {
            ASSERT_EQ(sel.List().size(), 2u);
            EXPECT_NEAR(sel.List()[0].score, 90.0, 0.5);
            EXPECT_NEAR(sel.List()[1].score, 40.0, 0.5);
        } else {
            EXPECT_NEAR(sel.List()[0].alongError, 200 - c.ahead, 1e-3);
        }
    }
}

TEST(CandidateSelector, DatesAndSeconds) {
    EXPECT_EQ(CCandidateSelector::DayNumber(2000, 12, 31), -1);
    EXPECT_EQ(CCandidateSelector::DayNumber(2001, 1, 1), 1);
    EXPECT_EQ(CCandidateSelector::DayNumber(2004, 3, 1), 365 * 3 + 31 + 29 + 1);
    EXPECT_EQ(CCandidateSelector::DayNumber(2001, 13, 1), -1);
    const MatchDateTime a{2024, 2, 28, 23, 59, 0, 0}, b{2024, 2, 29, 0, 4, 0, 0};
    EXPECT_EQ(CCandidateSelector::SecondsBetween(a, b), 300);
    EXPECT_EQ(CCandidateSelector::SecondsBetween(b, a), -300);
    const MatchDateTime y2000{2000, 6, 1, 0, 0, 0, 0}, later{2000, 6, 1, 0, 1, 0, 0};
    EXPECT_EQ(CCandidateSelector::SecondsBetween(y2000, later), 0);
    EXPECT_EQ(CCandidateSelector::SecondsBetween(MatchDateTime{2025, 1, 1, 0, 0, 0, 0}, a), 0);
}

// Matched fixes teach the selector the offset between fixes and road; an
// ambiguous fix is moved by it. A similar result in between does not count.
TEST(CandidateSelector, ShiftCountsOnlyMatchedOffsets) {
    Bench b;
    CCandidateSelector sel;
    sel.Init(&b.frame, &b.history, &b.params);
    auto pick = [&](int32_t fixX, int32_t y, std::vector<ScoredCandidate> roads, int code) {
        // As the search hands them on: reached from the match, with the
        // metres the prediction left to the road's end.
        std::vector<LinkCandidate> found(roads.begin(), roads.end());
        for (LinkCandidate& c : found) {
            c.reached = 1;
            c.ahead = 1400 - y;
        }
        MatchResultEx r = sel.Select(b.Fix(fixX, y), std::move(found), code);
        if (r.status == MAP_MATCH_OK) b.history.PushMatched(r);
        else b.history.PushLast(r);
        return r;
    };
    // Three fixes 4 m east of one road: matched, offset -4 m.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pick(1004, 1100 + 20 * i, {Bench::NorthRoad()}, 0).status, MAP_MATCH_OK);
    EXPECT_DOUBLE_EQ(sel.AverageDX(), -4.0);
    // Two roads 10 m apart, alike: similar, and its offset stays out of the average.
    MatchResultEx s = pick(1010, 1200, {Bench::NorthRoad(1000, 0x8001), Bench::NorthRoad(1016, 0x8002)}, 0);
    EXPECT_EQ(s.status, MAP_MATCH_SIMILAR);
    EXPECT_EQ(pick(1004, 1220, {Bench::NorthRoad()}, 0).status, MAP_MATCH_OK);
    EXPECT_DOUBLE_EQ(sel.AverageDX(), -4.0);
}

}  // namespace
