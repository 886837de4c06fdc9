// The road matcher on generated networks with ground truth: each scenario
// rides a route of links with receiver noise (and stops, jumps or an
// outage) and checks how many results lie on the link the rider was really
// on and how far the reported positions lie from the true ones; the first
// fixes check the seed.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cycling/map/archive/map_transform.h"
#include "tests/cycling/map/match/track_fixture.h"

namespace {

using descfixture::Builder;
using trackfixture::Matching;
using trackfixture::TrackMap;

constexpr uint8_t kPreferred = 0x20;

bool onRoad(int8_t status) {
    return status == MAP_MATCH_OK || status == MAP_MATCH_ESTIMATED || status == MAP_MATCH_SIMILAR ||
           status == MAP_MATCH_JUNCTION || status == MAP_MATCH_HOLD;
}

struct Ride {
    std::vector<TrackFix> fixes;
    std::vector<MatchResult> results;
    // Distances from the reported to the true position, over a span of seconds.
    std::vector<double> Errors(size_t from = 0, size_t to = SIZE_MAX) const {
        std::vector<double> e;
        for (size_t i = from; i < std::min(to, fixes.size()); ++i)
            e.push_back(trackMetres(fixes[i].truePosition, MapPoint{results[i].x, results[i].y}));
        return e;
    }
};

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Scenario {
    const char* name;
    std::function<std::vector<TrackStep>(Builder&)> build;  // the network and the route
    TrackOptions options;
    double share;     // at least this share of fixes on the true link
    double median;    // reported positions: median metres from the truth at most
    double p90;       // ... and 90 % of them within
    std::function<void(const Ride&)> check;  // what else the scenario is about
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
                 ride(18, 60), 0.95, 4.5, 9, nullptr});
    s.push_back({"parallel road 20 m away",
                 [](Builder& b) {
                     b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
                     b.Link(b.Junction(5000, 5018), b.Junction(5800, 5018));
                     return std::vector<TrackStep>{{0}};
                 },
                 ride(18, 60), 0.9, 4.5, 9, nullptr});
    s.push_back({"fork below the similar angle",
                 [](Builder& b) {
                     const int a = b.Junction(5000, 5000), f = b.Junction(5300, 5000);
                     b.Link(a, f);
                     b.Link(f, b.Junction(5700, 5060));
                     b.Link(f, b.Junction(5700, 4940));
                     return std::vector<TrackStep>{{0}, {1}};
                 },
                 ride(18, 100), 0.9, 5, 10, nullptr});
    s.push_back({"right-angle turn",
                 [](Builder& b) {
                     const int a = b.Junction(5000, 5000), c = b.Junction(5400, 5000);
                     b.Link(a, c);
                     b.Link(c, b.Junction(5400, 5400));
                     return std::vector<TrackStep>{{0}, {1}};
                 },
                 ride(18, 150), 0.95, 4.5, 9, nullptr});
    s.push_back({"one-way link against its direction",
                 [](Builder& b) {
                     b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000)).directions = MAP_LINK_FORWARD;
                     return std::vector<TrackStep>{{0, false}};
                 },
                 ride(18, 40), 0.0, 4.5, 8,
                 [](const Ride& r) {
                     // Never matched to the link: the fixes themselves are shown.
                     for (const MatchResult& m : r.results)
                         EXPECT_TRUE(m.status == MAP_MATCH_NO_ROAD || m.status == MAP_MATCH_HOLD) << int(m.status);
                 }});
    {
        TrackOptions o = ride(18, 70);
        o.stops.push_back({20, 30});
        s.push_back({"a stop", [](Builder& b) {
                         b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
                         return std::vector<TrackStep>{{0}};
                     },
                     o, 0.95, 4, 8,
                     [](const Ride& r) {
                         // The mark stands still while the rider does.
                         for (size_t i = 23; i < 50; ++i) {
                             EXPECT_EQ(r.results[i].x, r.results[22].x) << i;
                             EXPECT_EQ(r.results[i].y, r.results[22].y) << i;
                         }
                     }});
    }
    {
        TrackOptions o = ride(12, 60);
        o.jumps.push_back({30, 1100});
        s.push_back({"a jump", [](Builder& b) {
                         b.Link(b.Junction(5000, 5000), b.Junction(7000, 5000));
                         return std::vector<TrackStep>{{0}};
                     },
                     o, 0.9, 10, 18,
                     [](const Ride& r) {
                         // Ten seconds after the jump the mark is back with the rider.
                         for (size_t i = 40; i < r.fixes.size(); ++i)
                             EXPECT_LT(trackMetres(r.fixes[i].truePosition, MapPoint{r.results[i].x, r.results[i].y}), 20)
                                 << i;
                     }});
    }
    {
        TrackOptions o = ride(18, 200);
        o.outages.push_back({62, 78});
        s.push_back({"tunnel with an outage", [](Builder& b) {
                         const int a = b.Junction(5000, 5000), t0 = b.Junction(5300, 5000),
                                   t1 = b.Junction(5700, 5000), e = b.Junction(6100, 5000);
                         b.Link(a, t0);
                         b.Link(t0, t1).kind = kPreferred;
                         b.Link(t1, e);
                         return std::vector<TrackStep>{{0}, {1}, {2}};
                     },
                     o, 0.95, 4, 8,
                     [](const Ride& r) {
                         // Carried along the road through the outage at the last speed.
                         int estimated = 0;
                         for (size_t i = 62; i < 140; ++i) estimated += r.results[i].status == MAP_MATCH_ESTIMATED;
                         EXPECT_GE(estimated, 70);
                         EXPECT_LT(quantile(r.Errors(62, 140), 0.9), 12);
                     }});
    }
    s.push_back({"road across a tile border",
                 [](Builder& b) {
                     b.Link(b.Junction(7600, 5000), b.Junction(8400, 5000));
                     return std::vector<TrackStep>{{0}};
                 },
                 ride(18, 150), 0.95, 4.5, 9, nullptr});
    return s;
}

TEST(MapMatcherRide, Scenarios) {
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(sc.name);
        Builder b;
        const std::vector<TrackStep> steps = sc.build(b);
        TrackMap map(b.d);
        ASSERT_TRUE(map.ok);
        Ride r;
        r.fixes = map.Track(steps, sc.options);
        ASSERT_FALSE(r.fixes.empty());
        Matching m(map);
        std::string statuses;
        int onTruth = 0;
        for (const TrackFix& fix : r.fixes) {
            const MatchResult res = m.Step(fix);
            r.results.push_back(res);
            statuses += trackfixture::statusChar(res.status);
            // A held fix keeps the link it was on.
            if (onRoad(res.status) && res.tileX == fix.truth.tileX && res.tileY == fix.truth.tileY &&
                res.link == fix.truth.link)
                ++onTruth;
        }
        const double share = static_cast<double>(onTruth) / static_cast<double>(r.fixes.size());
        const std::vector<double> errors = r.Errors();
        const double median = quantile(errors, 0.5), p90 = quantile(errors, 0.9);
        std::printf("%-36s on the true link %4.2f, off the truth median %4.1f m, 90 %% %4.1f m  %s\n", sc.name,
                    share, median, p90, trackfixture::runs(statuses).c_str());
        EXPECT_GE(share, sc.share);
        EXPECT_LE(median, sc.median);
        EXPECT_LE(p90, sc.p90);
        if (sc.check) sc.check(r);
    }
}

// The first fix: one without a position gives the seed (at the start
// position, dated 2001-04-04); one with a position an unmatched result at
// the fix with its course and time, which the next fix is measured from.
TEST(MapMatcherRide, TheFirstFixGivesTheSeedOrAnUnmatchedFix) {
    Builder b;
    b.Link(b.Junction(5000, 5000), b.Junction(5800, 5000));
    TrackMap map(b.d);
    ASSERT_TRUE(map.ok);
    const std::vector<TrackFix> fixes = map.Track({{0}}, ride(18, 10, 0));
    ASSERT_GE(fixes.size(), 3u);
    struct Case {
        const char* name;
        bool valid;
    };
    for (const Case& c : {Case{"no position", false}, Case{"a position", true}}) {
        SCOPED_TRACE(c.name);
        MatchParams params;
        MatchResult seed{};
        seed.status = MAP_MATCH_NO_ROAD;
        seed.x = 4321;
        seed.y = 1234;
        seed.time = MatchDateTime{2001, 4, 4, 0, 0, 0, 0};
        CMapMatcher matcher;
        matcher.Init(&params, seed, &map.tables.junctions, &map.tables.links);
        TrackFix first = fixes[1];
        first.valid = c.valid;
        first.course = 93;
        matcher.ProcessFix(trackMatchInput(first));
        MatchResult r;
        matcher.GetResult(&r);
        EXPECT_EQ(r.status, MAP_MATCH_NO_ROAD);
        if (c.valid) {
            MapPoint at;
            const MatchInput in = trackMatchInput(first);
            mapDegreesToPoint(in.longitude, in.latitude, &at);
            EXPECT_EQ(r.x, at.x);
            EXPECT_EQ(r.y, at.y);
            EXPECT_EQ(r.heading, 93u);
            EXPECT_EQ(r.time.year, first.time.year);
            EXPECT_EQ(r.time.second, first.time.second);
        } else {
            EXPECT_EQ(r.x, 4321);
            EXPECT_EQ(r.y, 1234);
            EXPECT_EQ(r.time.year, 2001);
            EXPECT_EQ(r.time.month, 4);
            EXPECT_EQ(r.time.day, 4);
        }
    }
}

}  // namespace
