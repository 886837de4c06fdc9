// The road matcher on generated networks with ground truth: each scenario
// rides a route of links with receiver noise (and stops, jumps or an
// outage) and checks the sequence of result statuses and the share of
// fixes matched to the link the rider was really on.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/cycling/map/match/track_fixture.h"

namespace {

using descfixture::Builder;
using trackfixture::Matching;
using trackfixture::TrackMap;

constexpr uint8_t kTunnel = 0x20;

struct Scenario {
    const char* name;
    std::function<std::vector<TrackStep>(Builder&)> build;  // the network and the route
    TrackOptions options;
    const char* expected;  // status runs
    double share;          // at least this share of fixes on the true link
};

TrackOptions ride(double kmh, int seconds, double noise = 3) {
    TrackOptions o;
    o.kmh = kmh;
    o.maxSeconds = seconds;
    o.noiseMetres = noise;
    o.seed = 7;
    return o;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> s;
    s.push_back({"straight road",
                 [](Builder& b) {
                     b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
                     return std::vector<TrackStep>{{0}};
                 },
                 ride(18, 60), 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M4 h1 M2 h1 M1 h1 M7 h1 M4 h1 M2 h1 M8 h1 M1 h1 M5",
                 0.95});
    s.push_back({"parallel road 20 m away",
                 [](Builder& b) {
                     b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
                     b.Link(b.Junction(5000, 5018), b.Junction(5800, 5018));
                     return std::vector<TrackStep>{{0}};
                 },
                 ride(18, 60), 
                 "n1 h1 S1 h1 S3 h1 S4 a1 S2 h1 S1 h1 S4 h1 S2 h1 S1 h1 S7 h1 S4 h1 S2 h1 S8 h1 S1 h1 S5",
                 0.9});
    s.push_back({"fork below the similar angle",
                 [](Builder& b) {
                     const int a = b.Junction(5000, 5000), f = b.Junction(5300, 5000);
                     b.Link(a, f);
                     b.Link(f, b.Junction(5700, 5060));
                     b.Link(f, b.Junction(5700, 4940));
                     return std::vector<TrackStep>{{0}, {1}};
                 },
                 ride(18, 100), 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M4 h1 M2 h1 M1 h1 M7 h1 M4 h1 M2 h1 M8 h1 M1 h1 M5 h1 S3 h1 S2 M1 h1 M4 h1 M2 h1 M1 h1 M2 h1 M1 h1 M3 h1 M2 h1 M9",
                 0.9});
    s.push_back({"right-angle turn",
                 [](Builder& b) {
                     const int a = b.Junction(5000, 5000), c = b.Junction(5400, 5000);
                     b.Link(a, c);
                     b.Link(c, b.Junction(5400, 5400));
                     return std::vector<TrackStep>{{0}, {1}};
                 },
                 ride(18, 150), 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M4 h1 M2 h1 M1 h1 M7 h1 M4 h1 M2 h1 M8 h1 M1 h1 M5 h1 M3 h1 M3 h1 M4 h1 M4 h1 M1 h1 M10 h1 M2 h1 M1 h1 M1 h1 M3 h1 M4 h1 M5 h1 M3 h1 M6 h1 M2 h1 M1 h1 M3 h1 M2 h1 M1 h1 M2 h1 M1 h1 M1 h1 M1 h1 M1 h1",
                 0.95});
    s.push_back({"one-way link against its direction",
                 [](Builder& b) {
                     b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000)).directions = MAP_LINK_FORWARD;
                     return std::vector<TrackStep>{{0, false}};
                 },
                 ride(18, 40), 
                 "n2 h1 n2 h1 n4 h1 n2 h1 n2 h1 n2 h1 n1 h1 n2 h1 n4 h1 n4 h1 n2 h1 n2",
                 0.0});
    {
        TrackOptions o = ride(18, 70);
        o.stops.push_back({20, 30});
        s.push_back({"a stop",
                     [](Builder& b) {
                         b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
                         return std::vector<TrackStep>{{0}};
                     },
                     o, 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M2 h30 M2 h1 M1 h1 M5 h1 M2 h1 M4 h1 M1",
                 0.95});
    }
    {
        TrackOptions o = ride(12, 60);
        o.jumps.push_back({30, 1100});
        s.push_back({"a jump",
                     [](Builder& b) {
                         b.Link(b.Junction(5000, 5000), b.Junction(7000, 5000));
                         return std::vector<TrackStep>{{0}};
                     },
                     o, 
                 "n1 h4 M1 h4 M1 h3 M1 h4 M1 h4 M1 h4 M2 h3 M1 h4 M1 h4 M1 h3 M1 h4 M1 h3 M1 h2",
                 0.9});
    }
    {
        TrackOptions o = ride(18, 200);
        o.outages.push_back({62, 78});
        s.push_back({"tunnel with an outage",
                     [](Builder& b) {
                         const int a = b.Junction(5000, 5000), t0 = b.Junction(5300, 5000),
                                   t1 = b.Junction(5700, 5000), e = b.Junction(6100, 5000);
                         b.Link(a, t0);
                         b.Link(t0, t1).kind = kTunnel;
                         b.Link(t1, e);
                         return std::vector<TrackStep>{{0}, {1}, {2}};
                     },
                     o, 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M4 h1 M2 h1 M1 h1 M7 h1 M4 h1 M2 h1 M8 h1 M1 h1 M5 h1 M1 e76 n2 M1 h1 M1 h1 M3 h1 M1 h1 M4 h1 M1 h1 M2 h1 M3 h1 M2 h1 M2 h1 M1 h1 M1 h1 M6 h1 M3 h1 M1 h1 M1 h1 M7 h1 M1 h1 M1",
                 0.95});
    }
    s.push_back({"road across a tile border",
                 [](Builder& b) {
                     b.Link(b.Junction(7600, 5000), b.Junction(8400, 5000));
                     return std::vector<TrackStep>{{0}};
                 },
                 ride(18, 150), 
                 "n1 h1 M1 h1 M3 h1 M7 h1 M1 h1 M5 h1 M1 h1 M1 h1 M7 h1 M4 h1 M2 h1 M8 h1 M1 h1 M5 h1 M3 h1 M3 h1 M4 h1 M4 h1 M3 h1 M4 h1 M2 h1 M21 h1 M1 h1 M1 h1 M7 h1 M1 h1 M1 h1 M2 h1 M3 h1 M1 h1 M3 h1 M1 h1 M3 h1 M1 h1",
                 0.95});
    return s;
}

TEST(MapMatcherRide, Scenarios) {
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(sc.name);
        Builder b;
        const std::vector<TrackStep> steps = sc.build(b);
        TrackMap map(b.d);
        ASSERT_TRUE(map.ok);
        const std::vector<TrackFix> fixes = map.Track(steps, sc.options);
        ASSERT_FALSE(fixes.empty());
        Matching m(map);
        std::string statuses;
        int onTruth = 0;
        for (const TrackFix& fix : fixes) {
            const MatchResult r = m.Step(fix);
            statuses += trackfixture::statusChar(r.status);
            // A held fix keeps the link it was on.
            const bool onRoad = r.status == MAP_MATCH_OK || r.status == MAP_MATCH_ESTIMATED ||
                                r.status == MAP_MATCH_SIMILAR || r.status == MAP_MATCH_JUNCTION ||
                                r.status == MAP_MATCH_HOLD;
            if (onRoad && r.tileX == fix.truth.tileX && r.tileY == fix.truth.tileY && r.link == fix.truth.link)
                ++onTruth;
        }
        const double share = static_cast<double>(onTruth) / static_cast<double>(fixes.size());
        std::printf("%-36s %5.2f  %s\n", sc.name, share, trackfixture::runs(statuses).c_str());
        if (*sc.expected) {
            EXPECT_EQ(trackfixture::runs(statuses), sc.expected);
        }
        EXPECT_GE(share, sc.share);
    }
}

}  // namespace
