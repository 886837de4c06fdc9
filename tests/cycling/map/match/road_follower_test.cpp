#include <cmath>
#include <string>
#include <vector>

#include "cycling/map/match/fix_filter.h"
#include "cycling/map/match/road_follower.h"
#include "tests/cycling/map/map_desc_fixture.h"
#include "tests/cycling/map/match_rig.h"

namespace {

using descfixture::Builder;
using descfixture::MapFiles;
using matchrig::Rig;

constexpr uint8_t kTunnel = 0x20;
constexpr uint8_t kBridge = 0x40;

using Tables = descfixture::RoadTables;

// A map written from a description, with the matcher's parts over it.
struct Map {
    explicit Map(const MapDescription& d) {
        ok = files.Describe(d) && files.Open() == 0 && tables.Open(&files.cache) == 0;
        EXPECT_TRUE(ok);
        rig.Init(&tables.junctions, &tables.links);
    }
    // A piece of a described link as a reference with direction bits.
    LinkRef Piece(int link, size_t piece, uint16_t direction) const {
        const MapBuiltItem& it = files.built.links[link][piece];
        return LinkRef{it.cell.x, it.cell.y, static_cast<uint16_t>(it.number | direction)};
    }
    // Records a match on the piece, toEnd metres before its end.
    void Matched(const LinkRef& on, MapPoint at, uint16_t toEnd) {
        MatchResultEx r{};
        r.status = MAP_MATCH_OK;
        r.x = at.x;
        r.y = at.y;
        r.tileX = on.cellX;
        r.tileY = on.cellY;
        r.link = on.link;
        r.toEnd = toEnd;
        rig.history.PushMatched(r);
    }
    CRoadFollower& Follower() { return rig.filter.Follower(); }

    bool ok = false;
    MapFiles files;
    Tables tables;
    Rig rig;
};

// A straight road east along y = 5000: A -L0- B -L1- C -L2- D -L3- E, with
// a side road L4 from B north to F. L1 (a tunnel) and L2 (a bridge) are
// preferred; L1 crosses from tile (1, 1) into tile (2, 1) at x = 8000.
// (Results in tile (0, 0) count as matched to no road, so every network
// here lies outside it.)
struct Tunnel {
    Builder b;
    int ja, jb, jc, jd, je, jf;
    int l0, l1, l2, l3, l4;
    Tunnel() {
        ja = b.Junction(7000, 5000);
        jb = b.Junction(7500, 5000);
        jc = b.Junction(8500, 5000);
        jd = b.Junction(9000, 5000);
        je = b.Junction(9500, 5000);
        jf = b.Junction(7500, 5500);
        b.Link(ja, jb);
        l0 = b.LastLink();
        b.Link(jb, jc).kind = kTunnel;
        l1 = b.LastLink();
        b.Link(jc, jd).kind = kBridge;
        l2 = b.LastLink();
        b.Link(jd, je);
        l3 = b.LastLink();
        b.Link(jb, jf);
        l4 = b.LastLink();
    }
    MapPoint At(int j) const { return b.d.junctions[j].at; }
};

struct Walk {
    std::vector<MatchResult> estimates;
};

// Advances until the follower has no more estimates (bounded).
Walk walk(CRoadFollower& f, int limit = 5000) {
    Walk w;
    MatchResult r;
    while (static_cast<int>(w.estimates.size()) < limit && f.Advance(&r)) w.estimates.push_back(r);
    return w;
}

// Matched 30 m before the end of the first link in either direction: the
// path goes on through the tunnel and the bridge and ends where the road
// stops being preferred; walked at 18 km/h each estimate lies 5 m further.
TEST(RoadFollower, PathThroughPreferredLinksWalkedAtTheLastSpeed) {
    struct Case {
        const char* name;
        uint16_t dir;
        int from;       // the matched link
        int fromJunction;  // where the matched link ends
        int endJunction;   // where the path ends
        int heading;
    };
    const Tunnel net;
    const uint16_t F = MAP_LINK_FORWARD, B = MAP_LINK_BACKWARD;
    const Case cases[] = {{"east", F, net.l0, net.jb, net.jd, 90}, {"west", B, net.l3, net.jd, net.jb, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(net.b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(net.At(c.fromJunction));
        const MapPoint at = m.rig.Away(net.At(c.fromJunction), 30, c.dir == F ? -1 : 1, 0);
        const LinkRef start = m.Piece(c.from, 0, c.dir);
        m.Matched(start, at, 30);

        CRoadFollower& f = m.Follower();
        ASSERT_EQ(f.Plan(), 1);
        // Deepest first while searching, in travel order now; the marker
        // names the first preferred entry.
        std::vector<LinkRef> expected = {start};
        if (c.dir == F)
            expected.insert(expected.end(), {m.Piece(net.l1, 0, F), m.Piece(net.l1, 1, F), m.Piece(net.l2, 0, F)});
        else
            expected.insert(expected.end(), {m.Piece(net.l2, 0, B), m.Piece(net.l1, 1, B), m.Piece(net.l1, 0, B)});
        ASSERT_EQ(f.PathCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(f.PathEntry(i).cellX, expected[i].cellX) << i;
            EXPECT_EQ(f.PathEntry(i).cellY, expected[i].cellY) << i;
            EXPECT_EQ(f.PathEntry(i).link, expected[i].link) << i;
        }
        EXPECT_EQ(f.Marker(), 1);
        EXPECT_EQ(f.MaxLength(), 91u);  // (0 + 70) x 1.3

        f.Start(18000);
        EXPECT_EQ(f.Step(), 5u);
        const Walk w = walk(f);
        ASSERT_GT(w.estimates.size(), 2u);
        const MatchResult& first = w.estimates.front();
        EXPECT_EQ(first.status, MAP_MATCH_ESTIMATED);
        EXPECT_EQ(first.link, start.link);
        EXPECT_NEAR(first.toEnd, 25, 1);
        EXPECT_NEAR(m.rig.frame.Distance(at, MapPoint{first.x, first.y}), 5, 1);
        size_t entry = 0;
        for (size_t i = 1; i < w.estimates.size(); ++i) {
            const MatchResult& p = w.estimates[i - 1];
            const MatchResult& q = w.estimates[i];
            // Frame lengths are whole metres, and the two border junctions
            // of the tunnel lie a unit apart: 5 m give or take 2.
            EXPECT_NEAR(m.rig.frame.Distance(MapPoint{p.x, p.y}, MapPoint{q.x, q.y}), 5, 2) << i;
            EXPECT_EQ(q.heading, static_cast<uint32_t>(c.heading)) << i;
            EXPECT_EQ(q.y, 5000) << i;
            // Entries are walked in order.
            while (entry < expected.size() && expected[entry].link != q.link) ++entry;
            ASSERT_LT(entry, expected.size()) << i;
            EXPECT_EQ(q.tileX, expected[entry].cellX) << i;
        }
        const MatchResult& last = w.estimates.back();
        EXPECT_EQ(last.link, expected.back().link);
        EXPECT_LE(m.rig.frame.Distance(MapPoint{last.x, last.y}, net.At(c.endJunction)), 5.0);
        const double length = 30 + m.rig.frame.Distance(net.At(net.jb), net.At(net.jd));
        EXPECT_NEAR(static_cast<double>(w.estimates.size()), length / 5, 2);
        MatchResult r;
        EXPECT_EQ(f.Advance(&r), 0);
        f.Stop();
        EXPECT_FALSE(f.IsActive());
        EXPECT_EQ(f.PathCount(), 0);
    }
}

// Below 3.6 km/h the step is 0 and every estimate repeats the last; when
// the set-up cannot place the position on the path (the last result is
// unmatched), the walk begins at the first preferred link's start instead.
TEST(RoadFollower, StepZeroAndAPositionOffThePath) {
    struct Case {
        const char* name;
        double speed;
        bool offPath;
        bool onTunnel;   // else on the matched link, toEnd 30
        double fromB;    // metres past B along the tunnel
    } cases[] = {{"step 0 on the path", 3000, false, false, 0},
                 {"step 0 off the path", 0, true, true, 0},
                 {"18 km/h off the path", 18000, true, true, 5}};
    const Tunnel net;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(net.b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(net.At(net.jb));
        const MapPoint at = m.rig.Away(net.At(net.jb), 30, -1, 0);
        m.Matched(m.Piece(net.l0, 0, MAP_LINK_FORWARD), at, 30);
        if (c.offPath) {
            MatchResultEx none{};
            none.status = MAP_MATCH_NO_ROAD;
            m.rig.history.PushLast(none);
        }
        CRoadFollower& f = m.Follower();
        ASSERT_EQ(f.Plan(), 1);
        f.Start(c.speed);
        MatchResult r[3];
        for (MatchResult& e : r) ASSERT_EQ(f.Advance(&e), 1);
        const LinkRef tunnel = m.Piece(net.l1, 0, MAP_LINK_FORWARD);
        EXPECT_EQ(r[0].link, c.onTunnel ? tunnel.link : m.Piece(net.l0, 0, MAP_LINK_FORWARD).link);
        if (c.onTunnel) {
            EXPECT_NEAR(m.rig.frame.Distance(net.At(net.jb), MapPoint{r[0].x, r[0].y}), c.fromB, 1);
        } else {
            EXPECT_NEAR(m.rig.frame.Distance(at, MapPoint{r[0].x, r[0].y}), 0, 1);
            EXPECT_EQ(r[0].toEnd, 30);
        }
        if (c.speed < 3600) {
            for (const MatchResult& e : r) {
                EXPECT_EQ(e.x, r[0].x);
                EXPECT_EQ(e.y, r[0].y);
            }
        }
    }
}

// Without a matched result the last result's candidates are tried in order:
// one more than 90 m from a preferred link is passed over.
TEST(RoadFollower, PlanFromTheCandidatesWhenNothingIsMatched) {
    const Tunnel net;
    Map m(net.b.d);
    ASSERT_TRUE(m.ok);
    m.rig.frame.SetMatrixAt(net.At(net.jb));
    const LinkRef far = m.Piece(net.l4, 0, MAP_LINK_BACKWARD);
    const LinkRef near = m.Piece(net.l0, 0, MAP_LINK_FORWARD);
    MatchResultEx last{};
    last.candidates[0] = {far.cellX, far.cellY, far.link, 50, 200, 5};
    last.candidates[1] = {near.cellX, near.cellY, near.link, 45, 30, 8};
    last.status = MAP_MATCH_AMBIGUOUS;
    const MapPoint at = m.rig.Away(net.At(net.jb), 30, -1, 0);
    last.x = at.x;
    last.y = at.y;
    last.candidateCount = 2;
    m.rig.history.PushLast(last);

    CRoadFollower& f = m.Follower();
    ASSERT_EQ(f.Plan(), 1);
    EXPECT_EQ(f.MaxLength(), 90u);
    EXPECT_EQ(f.PathEntry(0).link, near.link);
    EXPECT_EQ(f.PathCount(), 4);
    f.Start(18000);
    MatchResult r;
    ASSERT_EQ(f.Advance(&r), 1);
    EXPECT_EQ(r.link, near.link);
    EXPECT_NEAR(r.toEnd, 25, 1);

    // An unmatched last result gives nothing to plan from.
    MatchResultEx none{};
    none.status = MAP_MATCH_NO_ROAD;
    m.rig.history.PushLast(none);
    EXPECT_EQ(f.Plan(), 0);
}

// At a junction a preferred link of kind 4 gives way to a later preferred
// link of another kind.
TEST(RoadFollower, KindFourGivesWayToALaterPreferredLink) {
    struct Case {
        const char* name;
        uint8_t firstKind;
        uint8_t secondKind;
        bool takesSecond;
    } cases[] = {{"kind 4 then kind 2", kTunnel | 4, kTunnel | 2, true},
                 {"kind 4 twice", kTunnel | 4, kBridge | 4, false},
                 {"kind 2 then kind 4", kTunnel | 2, kTunnel | 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        const int w = b.Junction(5000, 5000), j = b.Junction(5100, 5000);
        const int d1 = b.Junction(5200, 5050), d2 = b.Junction(5200, 4950);
        const int g1 = b.Junction(5300, 5050), g2 = b.Junction(5300, 4950);
        b.Link(w, j);
        const int in = b.LastLink();
        b.Link(j, d1).kind = c.firstKind;
        const int first = b.LastLink();
        b.Link(j, d2).kind = c.secondKind;
        const int second = b.LastLink();
        b.Link(d1, g1);
        b.Link(d2, g2);
        Map m(b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(b.d.junctions[j].at);
        m.Matched(m.Piece(in, 0, MAP_LINK_FORWARD), b.d.junctions[w].at, 20);
        CRoadFollower& f = m.Follower();
        ASSERT_EQ(f.Plan(), 1);
        ASSERT_EQ(f.PathCount(), 2);
        EXPECT_EQ(f.PathEntry(1).link, m.Piece(c.takesSecond ? second : first, 0, MAP_LINK_FORWARD).link);
    }
}

// A ring of preferred links ends where it closes on itself; a cycle of
// links of length 0 before any preferred link, and a dense street grid
// without one, end the search with no path and bounded work.
TEST(RoadFollower, SearchEndsOnRingsCyclesAndDenseGrids) {
    {
        SCOPED_TRACE("ring");
        Builder b;
        const int p = b.Junction(5000, 5000);
        const int r[4] = {b.Junction(5100, 5000), b.Junction(5200, 5000), b.Junction(5200, 5100),
                          b.Junction(5100, 5100)};
        b.Link(p, r[0]).kind = kTunnel;
        const int entry = b.LastLink();
        for (int i = 0; i < 4; ++i) b.Link(r[i], r[(i + 1) % 4]).kind = kTunnel;
        Map m(b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(b.d.junctions[r[0]].at);
        m.Matched(m.Piece(entry, 0, MAP_LINK_FORWARD), b.d.junctions[p].at, 30);
        CRoadFollower& f = m.Follower();
        ASSERT_EQ(f.Plan(), 1);
        EXPECT_EQ(f.PathCount(), 5);  // the entry and once round
        EXPECT_EQ(f.Marker(), 0);
        f.Start(36000);
        const Walk w = walk(f);
        const double round = 30 + 4 * m.rig.frame.Distance(b.d.junctions[r[0]].at, b.d.junctions[r[1]].at);
        EXPECT_NEAR(static_cast<double>(w.estimates.size()), round / 10, 10);
    }
    {
        // 300 preferred links in a row: the path stops at its 255 entries
        // instead of counting round to 0, and is walked to its end.
        SCOPED_TRACE("long preferred road");
        Builder b;
        int prev = b.Junction(4100, 5000);
        for (int i = 1; i <= 300; ++i) {
            const int next = b.Junction(4100 + 10 * i, 5000);
            b.Link(prev, next).kind = kTunnel;
            prev = next;
        }
        Map m(b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(b.d.junctions[0].at);
        m.Matched(m.Piece(0, 0, MAP_LINK_FORWARD), b.d.junctions[0].at, 9);
        CRoadFollower& f = m.Follower();
        ASSERT_EQ(f.Plan(), 1);
        EXPECT_EQ(f.PathCount(), MAP_FOLLOW_MAX_PATH);
        EXPECT_EQ(f.PathEntry(MAP_FOLLOW_MAX_PATH - 1).link, m.Piece(MAP_FOLLOW_MAX_PATH - 1, 0, MAP_LINK_FORWARD).link);
        f.Start(36000);
        const Walk w = walk(f);
        ASSERT_FALSE(w.estimates.empty());
        EXPECT_EQ(w.estimates.back().link, f.PathEntry(MAP_FOLLOW_MAX_PATH - 1).link);
    }
    {
        SCOPED_TRACE("cycle of length 0");
        Builder b;
        const int p = b.Junction(5000, 5000), q = b.Junction(5100, 5000);
        const int s = b.Junction(5110, 5010), t = b.Junction(5110, 4990);
        b.Link(p, q);
        const int entry = b.LastLink();
        b.Link(q, s).length = 0;
        b.Link(s, t).length = 0;
        b.Link(t, q).length = 0;
        Map m(b.d);
        ASSERT_TRUE(m.ok);
        m.Matched(m.Piece(entry, 0, MAP_LINK_FORWARD), b.d.junctions[p].at, 30);
        CRoadFollower& f = m.Follower();
        EXPECT_EQ(f.Plan(), 0);
        EXPECT_LT(f.SearchWork(), 20u);
    }
    {
        SCOPED_TRACE("dense grid");
        Builder b;
        constexpr int kSide = 12;
        int at[kSide][kSide];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) at[y][x] = b.Junction(5000 + 6 * x, 5000 + 6 * y);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                if (x + 1 < kSide) b.Link(at[y][x], at[y][x + 1]);
                if (y + 1 < kSide) b.Link(at[y][x], at[y + 1][x]);
            }
        Map m(b.d);
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(b.d.junctions[at[0][0]].at);
        m.Matched(m.Piece(0, 0, MAP_LINK_FORWARD), b.d.junctions[at[0][0]].at, 0);
        CRoadFollower& f = m.Follower();
        EXPECT_EQ(f.Plan(), 0);
        EXPECT_LE(f.SearchWork(), MAP_FOLLOW_MAX_WORK);
        RecordProperty("grid search work", static_cast<int>(f.SearchWork()));
    }
}

// ---- Through the fix filter ----------------------------------------------------------------

// A rider matched on the road before the tunnel loses the GPS: the filter
// plans, every fix without a position advances the estimate by speed / 3600
// metres, and at the end of the path the position stays where it ended, no
// longer reported as on the road or as a valid position.
struct TunnelRide : ::testing::Test {
    TunnelRide() : m(net.b.d) {
        m.rig.match = [this](const FixState& s, MatchResultEx* r) {
            // The road before the tunnel is the only match there is.
            r->status = MAP_MATCH_OK;
            r->x = s.x;
            r->y = s.y;
            const LinkRef on = m.Piece(net.l0, 0, MAP_LINK_FORWARD);
            r->tileX = on.cellX;
            r->tileY = on.cellY;
            r->link = on.link;
            r->toEnd = static_cast<uint16_t>(m.rig.frame.Distance(MapPoint{s.x, s.y}, net.At(net.jb)));
            r->heading = 90;
            r->moved = s.moved;
            r->time = s.time;
            return true;
        };
    }
    // Rides east on L0 up to 30 m before B at 18 km/h.
    void RideUp() {
        ASSERT_TRUE(m.ok);
        m.rig.frame.SetMatrixAt(net.At(net.jb));
        MapPoint p = m.rig.Away(net.At(net.jb), 100, -1, 0);
        ASSERT_EQ(m.rig.Fix(p, 18, 90), MAP_MATCH_KEEP);
        for (int i = 0; i < 7; ++i) {
            p = m.rig.Away(p, 10, 1, 0);
            ASSERT_EQ(m.rig.Fix(p, 18, 90), MAP_FILTER_SEARCH);
        }
        ASSERT_EQ(m.rig.result.status, MAP_MATCH_OK);
        ASSERT_NEAR(m.rig.result.toEnd, 30, 1);
    }
    MapPoint Position() const { return MapPoint{m.rig.result.x, m.rig.result.y}; }

    Tunnel net;
    Map m;
};

TEST_F(TunnelRide, OutageAdvancesAlongTheTunnelAndEndsCleanly) {
    RideUp();
    std::vector<MapPoint> track;
    int code;
    while ((code = m.rig.Lost()) == MAP_FILTER_ESTIMATE && track.size() < 1000) {
        EXPECT_EQ(m.rig.result.status, MAP_MATCH_ESTIMATED);
        if (!track.empty()) {
            EXPECT_NEAR(m.rig.frame.Distance(track.back(), Position()), 5, 2) << track.size();
        }
        track.push_back(Position());
    }
    const double length = 30 + m.rig.frame.Distance(net.At(net.jb), net.At(net.jd));
    EXPECT_NEAR(static_cast<double>(track.size()), length / 5, 2);
    EXPECT_LE(m.rig.frame.Distance(track.back(), net.At(net.jd)), 5.0);

    // The end of the path: the last estimate stays, unmatched.
    EXPECT_EQ(code, MAP_MATCH_KEEP);
    EXPECT_EQ(m.rig.result.status, MAP_MATCH_NO_ROAD);
    EXPECT_EQ(Position().x, track.back().x);
    EXPECT_FALSE(m.rig.filter.IsEstimatePending());
    EXPECT_FALSE(m.Follower().IsActive());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.rig.Lost(), MAP_MATCH_IDLE);
        EXPECT_EQ(m.rig.result.status, MAP_MATCH_NO_ROAD);
    }
    // A fix coming back beyond the bridge is judged at once.
    EXPECT_EQ(m.rig.Fix(m.rig.Away(net.At(net.jd), 40, 1, 0), 18, 90), MAP_FILTER_SEARCH);
}

// When fixes come back, those near the last estimate or the last accepted
// fix keep the estimate for two more fixes; one far from both is judged at once.
TEST_F(TunnelRide, FixesComingBackAreTrustedFromTheThirdOn) {
    RideUp();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.rig.Lost(), MAP_FILTER_ESTIMATE);
    const MapPoint estimate = Position();
    const MapPoint near = m.rig.Away(estimate, 5, 1, 0);
    EXPECT_EQ(m.rig.Fix(near, 18, 90), MAP_FILTER_ESTIMATE);
    EXPECT_FALSE(m.Follower().IsActive());
    EXPECT_EQ(m.rig.result.x, estimate.x);
    EXPECT_EQ(m.rig.Fix(near, 18, 90), MAP_FILTER_ESTIMATE);
    EXPECT_EQ(m.rig.Fix(m.rig.Away(near, 5, 1, 0), 18, 90), MAP_FILTER_SEARCH);
    EXPECT_FALSE(m.rig.filter.IsEstimatePending());

    // Lost again, then a fix far from both places.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.rig.Lost(), MAP_FILTER_ESTIMATE);
    EXPECT_EQ(m.rig.Fix(m.rig.Away(Position(), 200, 1, 0), 18, 90), MAP_FILTER_SEARCH);
}

// Lost again while still waiting: the estimate moves on from where it stood
// instead of standing still as estimated for ever.
TEST_F(TunnelRide, LostAgainWhileWaitingMovesOn) {
    RideUp();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.rig.Lost(), MAP_FILTER_ESTIMATE);
    const MapPoint estimate = Position();
    ASSERT_EQ(m.rig.Fix(m.rig.Away(estimate, 3, 1, 0), 18, 90), MAP_FILTER_ESTIMATE);
    ASSERT_EQ(m.rig.Lost(), MAP_FILTER_ESTIMATE);
    EXPECT_TRUE(m.Follower().IsActive());
    EXPECT_NEAR(m.rig.frame.Distance(estimate, Position()), 5, 1);
    ASSERT_EQ(m.rig.Lost(), MAP_FILTER_ESTIMATE);
    EXPECT_NEAR(m.rig.frame.Distance(estimate, Position()), 10, 1);
}

}  // namespace
