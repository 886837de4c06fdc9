// The ride generator's receiver error model, its satellite sentences and
// the in-process replay through the receiver and the positioning worker.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/gps_protocol.h"
#include "cycling/map/archive/map_transform.h"
#include "gtest/gtest.h"
#include "tests/cycling/map/map_desc_fixture.h"
#include "tools/gps_sky.h"
#include "tools/track_generator.h"
#include "tools/track_replay.h"

namespace {

// A straight road of about 20 km east, in one leg (the generator needs no map).
std::vector<TrackLeg> straightEast() {
    TrackLeg leg;
    leg.points = {{5000, 5000}, {25000, 5000}};
    leg.truth = TrackTruth{1, 1, 0x8000, 0};
    return {leg};
}

// The receiver model at 18 km/h for a number of seconds, with an outage.
TrackOptions receiverRide(double noise, int seconds, TrackOutage outage) {
    TrackOptions o;
    o.kmh = 18;
    o.model = TrackNoiseModel::kReceiver;
    o.noiseMetres = noise;
    o.maxSeconds = seconds;
    o.outages = {outage};
    return o;
}

struct Stats {
    double meanE = 0, meanN = 0, sdE = 0, sdN = 0;
    double lagCorrelation = 0;  // of the east error over the time constant
};

Stats errorStats(const std::vector<TrackFix>& fixes, int lag) {
    double a, b, c, d;
    mapUnitScaleAt(fixes[0].truePosition, &a, &b, &c, &d);
    std::vector<double> e, n;
    for (const TrackFix& f : fixes) {
        e.push_back((f.position.x - f.truePosition.x) * a);
        n.push_back((f.position.y - f.truePosition.y) * d);
    }
    Stats s;
    const double count = static_cast<double>(e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        s.meanE += e[i] / count;
        s.meanN += n[i] / count;
    }
    for (size_t i = 0; i < e.size(); ++i) {
        s.sdE += (e[i] - s.meanE) * (e[i] - s.meanE) / count;
        s.sdN += (n[i] - s.meanN) * (n[i] - s.meanN) / count;
    }
    double cov = 0;
    for (size_t i = 0; i + static_cast<size_t>(lag) < e.size(); ++i)
        cov += (e[i] - s.meanE) * (e[i + static_cast<size_t>(lag)] - s.meanE);
    s.lagCorrelation = cov / static_cast<double>(e.size() - static_cast<size_t>(lag)) / s.sdE;
    s.sdE = std::sqrt(s.sdE);
    s.sdN = std::sqrt(s.sdN);
    return s;
}

// Over an hour and a half the receiver model's position error has the asked
// spread, stays correlated over its time constant (about 1/e), and its
// course scatters by a few degrees at riding speed; standing, there is no
// course. The drift model keeps the exact course.
TEST(TrackGenerator, ReceiverErrorModel) {
    TrackOptions o;
    o.kmh = 3;  // slow enough to stay on the road for the whole run
    o.model = TrackNoiseModel::kReceiver;
    o.noiseMetres = 4;
    o.noiseSeconds = 30;
    o.whiteMetres = 0;
    o.maxSeconds = 5400;
    o.seed = 3;
    const std::vector<TrackFix> fixes = trackGenerate(straightEast(), o);
    ASSERT_EQ(fixes.size(), 5400u);
    const Stats s = errorStats(fixes, 30);
    EXPECT_NEAR(s.sdE, 4, 1.0);
    EXPECT_NEAR(s.sdN, 4, 1.0);
    EXPECT_NEAR(s.meanE, 0, 1.5);
    EXPECT_NEAR(s.meanN, 0, 1.5);
    EXPECT_NEAR(s.lagCorrelation, std::exp(-1.0), 0.15);

    o.kmh = 18;
    o.maxSeconds = 600;
    o.stops = {{100, 30}};
    const std::vector<TrackFix> riding = trackGenerate(straightEast(), o);
    double sum = 0, sumSq = 0;
    int moving = 0;
    for (const TrackFix& f : riding) {
        if (f.second >= 100 && f.second < 130) {
            EXPECT_FALSE(f.hasCourse) << f.second;
            EXPECT_LT(f.speed, 3000) << f.second;  // Doppler noise only
            continue;
        }
        ASSERT_TRUE(f.hasCourse) << f.second;
        const double off = f.course > 180 ? f.course - 360.0 : f.course;  // the road runs at 90
        sum += off - 90;
        sumSq += (off - 90) * (off - 90);
        ++moving;
        EXPECT_NEAR(f.speed, 18000, 3600) << f.second;
    }
    const double mean = sum / moving, sd = std::sqrt(sumSq / moving - mean * mean);
    EXPECT_NEAR(mean, 0, 0.5);
    EXPECT_GT(sd, 1.0);
    EXPECT_LT(sd, 5.0);

    TrackOptions drift = o;
    drift.model = TrackNoiseModel::kDrift;
    for (const TrackFix& f : trackGenerate(straightEast(), drift)) {
        EXPECT_TRUE(f.hasCourse);
        EXPECT_EQ(f.course, 90);
    }
}

// What a receiver reading the ride's NMEA takes from each second.
struct Second {
    GpsFix fix{};
    GsaRecord gsa{};
    GsvTable gsv{};
    int sentences = 0;
};

std::vector<Second> parse(const std::string& nmea) {
    std::vector<Second> out;
    Second cur;
    std::istringstream in(nmea);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '$') continue;
        if (line.back() == '\r') line.pop_back();
        char text[GPS_NMEA_LINE];
        std::strncpy(text, line.c_str(), sizeof text - 1);
        text[sizeof text - 1] = 0;
        ++cur.sentences;
        if (gpsParseNmea(text, &cur.fix, &cur.gsa, &cur.gsv) == GPS_NMEA_RMC) {
            out.push_back(cur);
            cur.sentences = 0;
        }
    }
    return out;
}

// Each second carries GGA, GSA, GSV and RMC last; the used satellites of GSA
// are as many as GGA says and have a signal; the HDOP is the sky's; the
// satellites move slowly; an outage uses none.
TEST(TrackGenerator, SatelliteSentencesFollowTheFix) {
    const std::vector<TrackFix> fixes = trackGenerate(straightEast(), receiverRide(3, 900, {300, 20}));
    const std::vector<Second> seconds = parse(trackToNmea(fixes, true, 5));
    ASSERT_EQ(seconds.size(), fixes.size());
    std::map<int, std::pair<int, int>> last;  // prn: elevation, azimuth a second ago
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(i);
        const Second& s = seconds[i];
        const bool valid = fixes[i].valid;
        EXPECT_EQ(s.fix.valid, valid ? 1 : 0);
        EXPECT_GE(s.sentences, 4);
        int used = 0;
        for (uint8_t prn : s.gsa.prn)
            if (prn) {
                ++used;
                ASSERT_LE(prn, GPS_MAX_PRN);
                EXPECT_GE(s.gsv.sat[prn].snr, 30);
                EXPECT_GE(s.gsv.sat[prn].elevation, 10);
            }
        if (!valid) {
            EXPECT_EQ(used, 0);
            EXPECT_EQ(s.gsa.fixType, 1);
            continue;
        }
        EXPECT_EQ(s.gsa.fixType, 3);
        EXPECT_GE(used, 5);
        EXPECT_EQ(s.fix.satellitesUsed, used);
        EXPECT_EQ(s.fix.hdop10, s.gsa.hdop10);
        EXPECT_GE(s.gsa.hdop10, 5);
        EXPECT_LE(s.gsa.hdop10, 30);
        EXPECT_LE(s.gsa.hdop10, s.gsa.pdop10);
        for (int p = 1; p <= GPS_MAX_PRN; ++p) {
            const GsvEntry& e = s.gsv.sat[p];
            if (!e.elevation && !e.azimuth && !e.snr) continue;
            auto it = last.find(p);
            if (it != last.end()) {
                EXPECT_LE(std::abs(e.elevation - it->second.first), 1) << p;
                const int turn = std::abs(e.azimuth - it->second.second);
                EXPECT_LE(std::min(turn, 360 - turn), 1) << p;
            }
            last[p] = {e.elevation, e.azimuth};
        }
    }
}

// One satellite overhead and three on the horizon a third of a turn apart:
// horizontal and vertical dilution both 2/sqrt(3).
TEST(TrackGenerator, DilutionOfPrecisionFromTheGeometry) {
    std::vector<NmeaSatellite> sky = {
        {1, 90, 0, 45, true}, {2, 0, 0, 40, true}, {3, 0, 120, 40, true}, {4, 0, 240, 40, true}};
    NmeaDops d = CGpsSky::Dops(sky);
    EXPECT_NEAR(d.hdop, 2 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(d.vdop, 2 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(d.pdop, std::sqrt(8 / 3.0), 1e-6);
    sky[3].used = false;
    d = CGpsSky::Dops(sky);
    EXPECT_EQ(d.hdop, 99.9);
    EXPECT_EQ(d.pdop, 99.9);
}

// A ride replayed through the receiver and the worker: one step per RMC,
// each fix stored in the map's datum again, matched on the road, and the
// outage carried along the marked road.
TEST(TrackReplay, ReceiverAndPositionerInProcess) {
    descfixture::Builder b;
    const int a = b.Junction(5000, 5000), m = b.Junction(5600, 5000), e = b.Junction(6200, 5000);
    b.Link(a, m).kind = 0x20;
    b.Link(m, e).kind = 0x20;
    // The marked road ends where a path goes on: the estimate's path ends there.
    b.Link(e, b.Junction(6300, 5050));
    descfixture::MapFiles files;
    ASSERT_TRUE(files.Describe(b.d));
    ASSERT_EQ(files.Open(), 0);
    std::vector<TrackLeg> legs;
    std::string error;
    ASSERT_TRUE(trackRouteFromDescription(b.d, files.built, {{0}, {1}}, &legs, &error)) << error;
    const std::vector<TrackFix> fixes = trackGenerate(legs, receiverRide(2, 200, {100, 15}));

    const int32_t tokyo = theGpsConfig.tokyoDatum;
    theGpsConfig.tokyoDatum = 1;
    CGpsReceiver receiver;
    CPositioner positioner;
    positioner.Prepare(&files.cache, MapPoint{5000, 5000});
    int matched = 0, estimated = 0, fresh = 0;
    const int stored = trackReplay(trackToNmea(fixes, true), &receiver, &positioner, [&](const TrackReplayStep& s) {
        ASSERT_LT(s.index, static_cast<int>(fixes.size()));
        const TrackFix& f = fixes[static_cast<size_t>(s.index)];
        EXPECT_EQ(s.fix.valid != 0, f.valid) << s.index;
        if (f.valid) {
            MapPoint p;
            mapDegreesToPoint(s.fix.longitude, s.fix.latitude, &p);
            // Back in the map's datum within the datum shift's round trip.
            EXPECT_LE(std::abs(p.x - f.position.x), 1) << s.index;
            EXPECT_LE(std::abs(p.y - f.position.y), 1) << s.index;
        } else {
            estimated += s.shown.state == 4;
        }
        matched += f.valid && s.shown.state == 1;
        fresh += s.fresh;
    });
    theGpsConfig.tokyoDatum = tokyo;
    EXPECT_EQ(stored, static_cast<int>(fixes.size()));
    EXPECT_GT(matched, 150);
    EXPECT_GE(estimated, 14);
    EXPECT_GT(fresh, 80);
    EXPECT_LT(fresh, stored);  // some positions are held
    EXPECT_EQ(positioner.FixCount(), static_cast<uint32_t>(stored));
}

}  // namespace
