#pragma once
// A track generator for the road matcher's tests, benchmarks and the demo:
// ground-truth positions along a route of road links at a chosen speed,
// once a second, with deterministic receiver noise, outages, stops and
// jumps; written as NMEA that the GPS receiver replays from a capture file
// and as matcher input rows with the true link of every fix.
//
// A route comes from a map description (a list of its links) or from a map
// archive (a walk through its road network from a start point).

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/match/match_params.h"
#include "tools/map_section_writers.h"

// The link a stretch of route lies on: a tile link reference with the
// direction bits of travel, in its road tile.
struct TrackTruth {
    int16_t tileX = 0;
    int16_t tileY = 0;
    uint16_t link = 0;
    int descLink = -1;  // the description's link, for routes made from one
    bool operator==(const TrackTruth& o) const {
        return tileX == o.tileX && tileY == o.tileY && link == o.link;
    }
};

// One stretch of route: a polyline in map units in the direction of travel.
struct TrackLeg {
    std::vector<MapPoint> points;
    TrackTruth truth;
};

// Step of a description route: a link and whether it is travelled from its
// first junction to its second.
struct TrackStep {
    int link;
    bool forward = true;
};

// The legs of a route over described links: one per link piece, so each
// leg's truth is the tile link it lies in. False (with a reason) when a step
// names no link or the steps do not join.
bool trackRouteFromDescription(const MapDescription& desc, const MapBuiltRoads& built,
                               const std::vector<TrackStep>& steps, std::vector<TrackLeg>* legs, std::string* error);

// A walk of about metres through the road network from the link nearest to
// start (within its tile): at each junction the way on that turns least,
// with a seeded chance of another allowed turn; no turning back except at a
// dead end. Where the map marks roads for riders (kind byte bits 5 and 6)
// the walk starts on the nearest marked link and keeps to marked links
// wherever one goes on. The tables must be open. False (with a reason)
// when no link is near the start.
bool trackRouteFromNetwork(CJunctionTable* junctions, CLinkTable* links, MapPoint start, double metres, uint32_t seed,
                           std::vector<TrackLeg>* legs, std::string* error);

// A stop: the rider stands still at the position reached at second `at`.
struct TrackStop {
    int at;
    int seconds;
};
// A jump: at second `at` the rider is suddenly `metres` further along the route.
struct TrackJump {
    int at;
    double metres;
};
// An outage: no position from second `from` for `seconds` fixes.
struct TrackOutage {
    int from;
    int seconds;
};

// How the reported fixes stray from the truth.
enum class TrackNoiseModel {
    // Position error of noiseMetres per axis drifting from fix to fix
    // (each fix keeps 0.9 of the last one's); course and speed exact.
    kDrift,
    // As a receiver: per axis a first-order Gauss-Markov error of
    // stationary spread noiseMetres and time constant noiseSeconds, plus a
    // white part of whiteMetres; course and speed from the true velocity
    // with Doppler-like noise of velocityNoise m/s per axis, and no course
    // while the rider stands.
    kReceiver,
};

struct TrackOptions {
    double kmh = 18;
    // Size of the position error in metres (see the model). 0: exact positions.
    double noiseMetres = 0;
    TrackNoiseModel model = TrackNoiseModel::kDrift;
    double noiseSeconds = 30;
    double whiteMetres = 0.5;
    double velocityNoise = 0.2;
    uint32_t seed = 1;
    std::vector<TrackStop> stops;
    std::vector<TrackJump> jumps;
    std::vector<TrackOutage> outages;
    MatchDateTime start{2024, 5, 17, 3, 0, 0, 0};
    // Ends the track earlier (0: at the route's end).
    int maxSeconds = 0;
};

// One fix of a generated track.
struct TrackFix {
    int second;
    MatchDateTime time;
    MapPoint truePosition;
    MapPoint position;  // as reported (with noise); meaningless without valid
    bool valid;
    int course;       // whole degrees
    bool hasCourse;   // false while standing (receiver model): no course field
    double speed;     // metres per hour
    TrackTruth truth;
};

std::vector<TrackFix> trackGenerate(const std::vector<TrackLeg>& legs, const TrackOptions& options);

// The fix as the positioning worker hands it to the matcher.
MatchInput trackMatchInput(const TrackFix& fix);

// Metres from p to q with the map's unit scale at p (short distances), as
// the tests and benchmarks score a ride.
double trackMetres(MapPoint p, MapPoint q);

// NMEA text, each second GGA, GSA, GSV and last RMC (the sentence on which
// the receiver stores the fix), with checksums. The satellites come from a
// sky seeded with skySeed (tools/gps_sky.h); GGA gives as many satellites
// and the same HDOP as GSA. With tokyoDatum the map positions are taken as
// Tokyo datum and written in WGS 84, as a receiver sends them, so that a
// receiver configured for the Tokyo datum stores the map positions again.
std::string trackToNmea(const std::vector<TrackFix>& fixes, bool tokyoDatum, uint32_t skySeed = 1);
// One line a fix: second, longitude, latitude, course, speed in m/h, valid,
// and the true tile cell and link reference ("#" header line first).
std::string trackToRows(const std::vector<TrackFix>& fixes);
