// The positioning worker: heading steadiness, how each matcher status
// becomes a PositionFix, and a generated ride replayed as NMEA through the
// receiver and the worker's thread to the posted fix events.

#include <string>
#include <vector>

#include "cycling/map/match/positioner.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/common/ui/ui_fixture.h"
#include "tests/cycling/map/match/track_fixture.h"

namespace {

TEST(Positioner, SteadyHeadingRuns) {
    struct Case {
        std::vector<uint32_t> headings;
        std::vector<uint8_t> answers;
    };
    const Case cases[] = {
        {{10, 25, 35, 40, 45}, {1, 1, 1, 2, 1}},  // the fourth steady heading is trusted, then it restarts
        {{355, 5, 10, 15}, {1, 1, 1, 2}},        // 350 degrees apart is a small step across north
        {{100, 120, 125, 130}, {1, 1, 1, 1}},    // 20 degrees is not steady: the count starts again
    };
    for (const Case& c : cases) {
        CPositioner p;
        for (size_t i = 0; i < c.headings.size(); ++i)
            EXPECT_EQ(p.CountSteadyHeading(c.headings[i]), c.answers[i]) << "heading " << i;
    }
}

MatchResult resultWith(int8_t status, int candidates) {
    MatchResult r{};
    r.status = status;
    r.x = 500123;
    r.y = 300456;
    r.heading = 90;
    r.tileX = 3;
    r.tileY = 4;
    r.link = 0x8005;
    r.toEnd = 40;
    r.distance = 6;
    r.candidateCount = static_cast<uint16_t>(candidates);
    for (int i = 0; i < candidates; ++i)
        r.candidates[i] = MatchCandidate{3, 4, static_cast<uint32_t>(0x8000 | i), 50.0, i, static_cast<uint32_t>(i + 1)};
    return r;
}

TEST(Positioner, StatusesBecomeStates) {
    struct Case {
        int8_t status;
        int candidates;
        int8_t state;
        uint8_t count;
    };
    const Case cases[] = {
        {MAP_MATCH_OK, 9, MAP_POS_ON_ROAD, 1},        {MAP_MATCH_ESTIMATED, 0, MAP_POS_ESTIMATED, 1},
        {MAP_MATCH_SIMILAR, 9, MAP_POS_SIMILAR, 7},   {MAP_MATCH_JUNCTION, 2, MAP_POS_JUNCTION, 2},
        {MAP_MATCH_AMBIGUOUS, 9, MAP_POS_OFF_ROAD, 7}, {MAP_MATCH_NO_ROAD, 3, MAP_POS_OFF_ROAD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        CPositioner p;
        p.ApplyResult(resultWith(c.status, c.candidates));
        PositionFix f;
        ASSERT_EQ(p.GetPositionFix(&f), 1);
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.candidateCount, c.count);
        EXPECT_EQ(f.x, 500123);
        if (c.state == MAP_POS_ON_ROAD || c.state == MAP_POS_ESTIMATED) {
            EXPECT_EQ(f.links[0], 0x8005);
            EXPECT_EQ(f.toEnd[0], 40);
            EXPECT_EQ(f.distance[0], 6u);
        } else if (c.count) {
            EXPECT_EQ(f.links[c.count - 1], 0x8000 | (c.count - 1));
            EXPECT_EQ(f.distance[0], 1u);
        }
        if (c.status == MAP_MATCH_ESTIMATED) {
            EXPECT_EQ(f.fix.valid, 1);
        }
    }
}

// A held fix keeps the previous match with the new fix; an unknown status
// changes no match field.
TEST(Positioner, HoldKeepsThePreviousMatch) {
    CPositioner p;
    p.ApplyResult(resultWith(MAP_MATCH_OK, 0));
    PositionFix f;
    p.GetPositionFix(&f);
    MatchResult held = resultWith(MAP_MATCH_HOLD, 0);
    held.x = 1;
    p.ApplyResult(held);
    PositionFix g;
    p.GetPositionFix(&g);
    EXPECT_EQ(g.state, MAP_POS_ON_ROAD);
    EXPECT_EQ(g.x, f.x);
    MatchResult odd = resultWith(7, 0);
    odd.x = 2;
    p.ApplyResult(odd);
    p.GetPositionFix(&g);
    EXPECT_EQ(g.x, f.x);
}

TEST(Positioner, NavStateStart) {
    NavState s;
    std::memset(&s, 0x5A, sizeof s);
    mapInitNavState(&s);
    EXPECT_EQ(s.stateWord, 0);
    EXPECT_EQ(s.position.state, 0);
    EXPECT_EQ(s.current.x, 0);
    for (int32_t v : s.selections) EXPECT_EQ(v, -1);
}

// ---- A ride through the receiver -----------------------------------------------------------

class PositionerRide : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        guard = std::make_unique<GpsGlobalsGuard>(20.0);
        descfixture::Builder b;
        b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
        map = std::make_unique<trackfixture::TrackMap>(b.d);
        ASSERT_TRUE(map->ok);
        TrackOptions o;
        o.kmh = 18;
        o.noiseMetres = 2;
        o.maxSeconds = 40;
        fixes = map->Track({{0}}, o);
        const std::string text = trackToNmea(fixes, false);
        map->files.root.writeFile("ride.nmea", text);
        hostSetSetting("SERIAL_COM7", ("capture:" + map->files.root.hostPath("ride.nmea")).c_str());
        window = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 10, 10, 0, 1);
    }
    void TearDown() override {
        positioner.reset();
        receiver.reset();
        map.reset();
        guard.reset();
        UiTest::TearDown();
    }
    void Start() {
        receiver = std::make_unique<CGpsReceiver>();
        positioner = std::make_unique<CPositioner>();
        positioner->SetGpsSource(receiver.get());
        positioner->SetNotifyEvent(UiEvent{UI_MSG_GPS_FIX, window, 0, 0, 0, 0, 0});
        ASSERT_NE(positioner->Start(&map->files.cache, MapPoint{5000, 5000}), nullptr);
    }
    // Waits (bounded) until the worker has handled at least n fixes.
    bool WaitFixes(uint32_t n) {
        for (int i = 0; i < 20000 && positioner->FixCount() < n; ++i) hostSleep(5);
        return positioner->FixCount() >= n;
    }
    // Waits (bounded) until the worker published the ride's last fix; on a
    // busy machine it may skip fixes, as it takes only the latest.
    bool WaitLastFix() {
        const MatchDateTime& t = fixes.back().time;
        for (int i = 0; i < 20000; ++i) {
            PositionFix f;
            positioner->GetPositionFix(&f);
            if (f.fix.minute == t.minute && f.fix.second == t.second) return true;
            hostSleep(5);
        }
        return false;
    }

    std::unique_ptr<GpsGlobalsGuard> guard;
    std::unique_ptr<trackfixture::TrackMap> map;
    std::vector<TrackFix> fixes;
    std::unique_ptr<CGpsReceiver> receiver;
    std::unique_ptr<CPositioner> positioner;
    UiHandle window = 0;
};

TEST_F(PositionerRide, FixEventsCarryTheMatchedRoad) {
    Start();
    ASSERT_TRUE(WaitLastFix());
    positioner->Stop();
    int events = 0;
    for (const UiEvent& e : drain())
        if (e.type == UI_MSG_GPS_FIX && e.window == window) ++events;
    EXPECT_EQ(static_cast<uint32_t>(events), positioner->FixCount());
    PositionFix f;
    ASSERT_EQ(positioner->GetPositionFix(&f), 1);
    EXPECT_EQ(f.state, MAP_POS_ON_ROAD);
    EXPECT_EQ(f.candidateCount, 1);
    EXPECT_EQ(f.cells[0].x, fixes.back().truth.tileX);
    EXPECT_EQ(f.links[0], fixes.back().truth.link);
    EXPECT_EQ(f.fix.second, fixes.back().time.second);
    // On the road: the shown position lies on y = 5000 near the last true one.
    EXPECT_NEAR(f.y, 5000, 1);
    EXPECT_NEAR(f.x, fixes.back().truePosition.x, 10);
}

// A restarted receiver stops its reader for a while: the worker waits and
// goes on with the replay that the new reader starts.
TEST_F(PositionerRide, GoesOnWhenTheReceiverRestarts) {
    Start();
    ASSERT_TRUE(WaitFixes(3));
    receiver->Restart();
    const uint32_t before = positioner->FixCount();
    ASSERT_TRUE(WaitFixes(before + 3));
    EXPECT_TRUE(positioner->IsRunning());
}

// Stopping mid-track ends the thread at once, with the receiver still running.
TEST_F(PositionerRide, StopsMidTrack) {
    Start();
    ASSERT_TRUE(WaitFixes(5));
    positioner->Stop();
    EXPECT_FALSE(positioner->IsRunning());
    const uint32_t after = positioner->FixCount();
    EXPECT_LT(after, fixes.size());
    PositionFix f;
    EXPECT_EQ(positioner->GetPositionFix(&f), 1);
}

// Without a running reader (no port) the worker keeps waiting until stopped.
TEST_F(PositionerRide, WaitsWithoutAReader) {
    hostSetSetting("SERIAL_COM7", nullptr);
    Start();
    hostSleep(600);
    EXPECT_TRUE(positioner->IsRunning());
    EXPECT_EQ(positioner->FixCount(), 0u);
    positioner->Stop();
    EXPECT_FALSE(positioner->IsRunning());
}

}  // namespace
