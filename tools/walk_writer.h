#pragma once
// A walk over WGS 84 points at walking pace, one fix a second, with spans
// in which the receiver has no fix; written as the NMEA a receiver sends
// (RMC, GGA, GSA and GSV, with checksums) for the serial port's capture
// backend (TQ_SERIAL_<PORT>=capture:<file>).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/course_writer.h"

struct WalkStep {
    enum Kind { kTo, kStand, kNoFix };
    Kind kind = kTo;
    double lat = 0, lon = 0;  // kTo: where to walk, straight on
    // kStand: seconds standing still; kNoFix: the next seconds of the walk
    // (whatever it does meanwhile) carry no fix.
    int seconds = 0;
};

struct Walk {
    double startLat = 0, startLon = 0;
    std::vector<WalkStep> steps;
};

struct WalkOptions {
    double metresPerSecond = 1.3;
    int year = 2024, month = 6, day = 15;
    int startSecondOfDay = 3600;  // UTC; the walk stays within the day
    uint32_t seed = 1;            // signal strengths
};

struct WalkFix {
    int second = 0;
    double lat = 0, lon = 0;
    bool valid = true;
    double course = 0;  // degrees from north
    double metresPerSecond = 0;
};

std::vector<WalkFix> walkGenerate(const Walk& walk, const WalkOptions& options);
// NMEA text, a comment line first when given ("# ..." lines are skipped by
// the capture backend).
std::string walkToNmea(const std::vector<WalkFix>& fixes, const WalkOptions& options, const std::string& comment);

// The text form, one step a line ('#' comments): "start <lat> <lon>",
// "to <lat> <lon>", "stand <seconds>", "nofix <seconds>". False with
// "line N: reason".
bool walkParse(const std::string& text, Walk* out, std::string* error);

// Timing of a walk from one hole to the next.
struct HoleWalkOptions {
    int noFixAtStart = 8;    // the receiver finding itself
    int standAtTee = 60;     // time to pick the club and the hole on the device
    int noFixOnFairway = 10;  // halfway to the green
    int standOnGreen = 20;
    int standShortOf = 8;    // metres short of the next entrance the walk ends
    int standAtEnd = 30;
};
// From the entrance of hole `hole` (1-9) of course index `course` over its
// green 1 centre to just short of the next hole's first entrance. False
// with a reason when the course lacks one of these points.
bool walkAcrossHoles(const CourseDescClub& club, int course, int hole, const HoleWalkOptions& options, Walk* out,
                     std::string* error);

// Timing of a round over the whole club.
struct RoundWalkOptions {
    int noFixAtStart = 8;
    int standAtFirstTee = 120;  // time to find the club and start the round on the device
    int standAtTee = 20;
    int standAtShot = 15;
    int standOnGreen = 45;
    int standAtEnd = 60;
};
// A round from the first hole's entrance over every hole of every course in
// order: a stand at each tee, then towards the green with a stop at each
// shot point on the line (none on a par 3, one on a par 4, two on a par 5,
// each a few metres off the line as balls land), onto the green beside its
// centre, and on to the next hole's entrance. False with a reason when a
// hole lacks its entrance or green centre.
bool walkRound(const CourseDescClub& club, const RoundWalkOptions& options, Walk* out, std::string* error);
// Where a round's walk stops to play from the tee and between shots: the
// points walkRound walks to, for tests and for anyone checking a replay.
struct RoundStop {
    int course = 0, hole = 0;  // course index, hole 1-9
    enum Kind { kTee, kShot, kGreen } kind = kTee;
    double lat = 0, lon = 0;
};
std::vector<RoundStop> walkRoundStops(const CourseDescClub& club, std::string* error);
