/*
 * Turns the description of a walk into one fix a second and those fixes into NMEA text. A Walk is
 * read from its text form by walkParse or built from golf course data, by walkAcrossHoles for one
 * hole and by walkRound for a whole club, which takes its points from walkRoundStops. walkGenerate
 * then plays the steps into fixes and walkToNmea prints them. Both take the same WalkOptions: the
 * first uses the pace, the second the date, the start time and the seed, which moves nothing but
 * the signal strengths.
 */
#include "tools/walk_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "golf/course/course_object.h"
#include "tools/nmea_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The satellites of every walk: PRN, elevation, azimuth and the signal they
// have with a fix. Walks last minutes, so the sky stands still.
struct Satellite {
    int prn, elevation, azimuth, snr;
};
constexpr Satellite kSky[] = {{2, 62, 40, 44},  {5, 48, 120, 42}, {9, 35, 210, 40},  {12, 71, 300, 46},
                              {15, 22, 80, 36}, {21, 14, 160, 33}, {25, 40, 250, 41}, {29, 9, 330, 30}};
constexpr int kSkySize = sizeof kSky / sizeof kSky[0];

// Stands and outages pass zeros for the position and walks pass zero seconds, as walkGenerate
// reads just the fields that belong to the step's kind. The values are set by position, so this
// depends on the field order of WalkStep.
void addStep(Walk* walk, WalkStep::Kind kind, double lat, double lon, int seconds) {
    walk->steps.push_back(WalkStep{kind, lat, lon, seconds});
}

// A flat approximation for short legs: the longitude difference is shrunk by the cosine of the
// latitude, so that both sides are in the same unit. Passing east before north to atan2 makes the
// angle run clockwise from north; due west comes out as -90 and is returned as 270.
double bearing(double lat0, double lon0, double lat1, double lon1) {
    double north = lat1 - lat0;
    double east = (lon1 - lon0) * std::cos(lat0 * kPi / 180.0);
    double deg = std::atan2(east, north) * 180.0 / kPi;
    return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

// Plays the steps in order, with lat, lon and course as the running state that emit copies into
// the next fix. A fix's second is its index, so one emit is one second. The start point gets a fix
// of its own, so a walk without steps still yields one.
std::vector<WalkFix> walkGenerate(const Walk& walk, const WalkOptions& options) {
    std::vector<WalkFix> fixes;
    std::vector<std::pair<int, int>> outages;  // [from, to) in seconds
    double lat = walk.startLat, lon = walk.startLon, course = 0;
    const double pace = options.metresPerSecond > 0 ? options.metresPerSecond : 1.3;
    auto emit = [&](double speed) {
        WalkFix f;
        f.second = static_cast<int>(fixes.size());
        f.lat = lat;
        f.lon = lon;
        f.course = course;
        f.metresPerSecond = speed;
        fixes.push_back(f);
    };
    emit(0);
    for (const WalkStep& s : walk.steps) {
        // Takes no time of its own but marks a span over the steps that follow. As the first step,
        // with 8 seconds, it finds one fix written, so from is 0 and seconds 0 to 7 lose their
        // fix.
        if (s.kind == WalkStep::kNoFix) {
            // From the second the walker is in now.
            int from = static_cast<int>(fixes.size()) - 1;
            outages.push_back({from, from + s.seconds});
        } else if (s.kind == WalkStep::kStand) {
            for (int k = 0; k < s.seconds; ++k) emit(0);
        } else {
            const double lat0 = lat, lon0 = lon;
            const double length = crsDistance(lat0, lon0, s.lat, s.lon);
            // A leg to the point already reached adds no fix and leaves the course as it was.
            if (length <= 0) continue;
            course = bearing(lat0, lon0, s.lat, s.lon);
            // Whole seconds at about the pace, the last one on the point.
            const int seconds = std::max(1, static_cast<int>(std::ceil(length / pace)));
            // Ten metres at 1.3 m/s take 7.7 seconds, so 8 fixes are written at 1.25 m/s. Counting
            // from 1 leaves out the leg's start, which already has its fix.
            for (int k = 1; k <= seconds; ++k) {
                double t = static_cast<double>(k) / seconds;
                lat = lat0 + (s.lat - lat0) * t;
                lon = lon0 + (s.lon - lon0) * t;
                emit(length / seconds);
            }
        }
    }
    // Done last because the fixes an outage covers do not exist yet when its step is read. Spans
    // may overlap, and one that runs past the end of the walk marks what there is.
    for (WalkFix& f : fixes)
        for (const auto& [from, to] : outages)
            if (f.second >= from && f.second < to) f.valid = false;
    return fixes;
}

// The time of day is the start second plus the fix's second: 3600 + 75 gives 3675, printed as
// 010115.00. The date comes from the options for every fix, so the walk has to end within its day.
std::string walkToNmea(const std::vector<WalkFix>& fixes, const WalkOptions& options, const std::string& comment) {
    std::string out;
    if (!comment.empty()) out += "# " + comment + "\r\n";
    uint32_t noise = options.seed * 2654435761u + 1;
    for (const WalkFix& f : fixes) {
        const int t = (options.startSecondOfDay + f.second) % 86400;
        // The position texts start empty so that GGA, which prints them with or without a fix,
        // keeps its commas and its field order.
        char time[16], date[16], lat[24] = "", lon[24] = "", body[200];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600, t / 60 % 60, t % 60);
        std::snprintf(date, sizeof date, "%02d%02d%02d", options.day, options.month, options.year % 100);
        const char* ns = "";
        const char* ew = "";
        if (f.valid) {
            nmeaDegreesMinutes(f.lat, 2, lat, sizeof lat);
            nmeaDegreesMinutes(f.lon, 3, lon, sizeof lon);
            ns = f.lat < 0 ? "S" : "N";
            ew = f.lon < 0 ? "W" : "E";
            // RMC carries speed in knots: 1.3 m/s times 3600 / 1852 is printed as 2.53.
            std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,%s,,,A", time, lat, ns, lon, ew,
                          f.metresPerSecond * 3600.0 / 1852.0, f.course, date);
        } else {
            std::snprintf(body, sizeof body, "GPRMC,%s,V,,,,,,,%s,,,N", time, date);
        }
        nmeaAppendSentence(&out, body);
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%s,%s,%d,%02d,%s,%s,M,%s,M,,", time, lat, ns, lon, ew,
                      f.valid ? 1 : 0, f.valid ? kSkySize : 0, f.valid ? "1.1" : "", f.valid ? "92.0" : "",
                      f.valid ? "-20.0" : "");
        nmeaAppendSentence(&out, body);
        std::vector<NmeaSatellite> sky;
        for (const Satellite& sat : kSky) {
            // Steps once per satellite even without a fix, so an outage does not shift the signal
            // strengths after it. The remainder modulo 5, less 2, gives -2 to 2: a satellite
            // listed with 44 reports 42 to 46.
            noise = noise * 1103515245u + 12345u;
            // Without a fix the receiver still hears the satellites, faintly.
            const int snr = f.valid ? sat.snr + static_cast<int>((noise >> 16) % 5) - 2 : 12;
            sky.push_back(NmeaSatellite{sat.prn, sat.elevation, sat.azimuth, snr, true});
        }
        nmeaAppendSatellites(&out, sky, f.valid, NmeaDops{2.0, 1.1, 1.7});
    }
    return out;
}

// Blank and comment lines are skipped but counted, so the number in an error is the line's place
// in the text. On failure out holds the steps read up to then.
bool walkParse(const std::string& text, Walk* out, std::string* error) {
    *out = Walk{};
    std::istringstream in(text);
    std::string line;
    bool started = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        std::string rest;
        WalkStep step;
        if (keyword == "start" || keyword == "to") {
            double lat, lon;
            // Reading one more word has to fail: "to 35 139 7" is refused instead of losing its
            // tail unnoticed.
            if (!(words >> lat >> lon) || (words >> rest) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
                return fail(keyword + " takes a latitude and a longitude in degrees");
            if (keyword == "start") {
                if (started) return fail("a second start");
                out->startLat = lat;
                out->startLon = lon;
                started = true;
                continue;
            }
            step.kind = WalkStep::kTo;
            step.lat = lat;
            step.lon = lon;
        } else if (keyword == "stand" || keyword == "nofix") {
            long seconds;
            if (!(words >> seconds) || (words >> rest) || seconds < 0 || seconds > 86400)
                return fail(keyword + " takes seconds 0-86400");
            step.kind = keyword == "stand" ? WalkStep::kStand : WalkStep::kNoFix;
            step.seconds = static_cast<int>(seconds);
        } else {
            return fail("unknown keyword " + keyword);
        }
        // Tested after the step's own arguments, so a malformed line is reported as such even when
        // the start is missing too.
        if (!started) return fail("the walk needs its start first");
        out->steps.push_back(step);
    }
    if (!started) return *error = "no start", false;
    return true;
}

// The course counts from 0 and the hole from 1. The walk is reset only after both holes and their
// points are found, so a failure leaves out as it was.
bool walkAcrossHoles(const CourseDescClub& club, int course, int hole, const HoleWalkOptions& options, Walk* out,
                     std::string* error) {
    auto hasHole = [&](int c, int h) {
        return c >= 0 && c < static_cast<int>(club.courses.size()) && h >= 1 &&
               h <= static_cast<int>(club.courses[c].holes.size());
    };
    if (!hasHole(course, hole)) return *error = "the club has no such hole", false;
    // After a course's last hole the round goes on at the next course's first.
    int nextCourse = course, nextHole = hole + 1;
    // With two courses of nine holes, hole 9 of course 1 leads to hole 1 of course 0. A single
    // course wraps to itself, and its last hole is refused.
    if (!hasHole(nextCourse, nextHole)) {
        nextCourse = (course + 1) % static_cast<int>(club.courses.size());
        nextHole = 1;
        if (nextCourse == course || !hasHole(nextCourse, nextHole)) return *error = "no hole comes next", false;
    }
    const CourseDescHole& from = club.courses[course].holes[hole - 1];
    const CourseDescHole& next = club.courses[nextCourse].holes[nextHole - 1];
    const CourseDescPoint* green = nullptr;
    for (const CourseDescPoint& p : from.points)
        if (p.type == 102) green = &p;
    if (from.entrances.empty() || !green || next.entrances.empty())
        return *error = "the holes lack an entrance or a green centre", false;
    const CourseDescEntrance& tee = from.entrances.front();
    const CourseDescEntrance& target = next.entrances.front();
    *out = Walk{};
    out->startLat = tee.lat;
    out->startLon = tee.lon;
    // An outage goes before the step it is to cover: with the default timing the first 8 seconds
    // of the stand at the tee have no fix, and the stand gets no longer. The way to the green is
    // split at its midpoint for the same reason, so that an outage can begin there.
    addStep(out, WalkStep::kNoFix, 0, 0, options.noFixAtStart);
    addStep(out, WalkStep::kStand, 0, 0, options.standAtTee);
    addStep(out, WalkStep::kTo, (tee.lat + green->lat) / 2, (tee.lon + green->lon) / 2, 0);
    addStep(out, WalkStep::kNoFix, 0, 0, options.noFixOnFairway);
    addStep(out, WalkStep::kTo, green->lat, green->lon, 0);
    addStep(out, WalkStep::kStand, 0, 0, options.standOnGreen);
    // Stop short of the entrance point: standing on it reads as no distance.
    double length = crsDistance(green->lat, green->lon, target.lat, target.lon);
    // With 40 metres between the points and 8 to spare, t is 0.8 and the walk ends 32 metres from
    // the green. If the entrance is no farther than the margin, the walk goes right up to it.
    double t = length > options.standShortOf ? 1.0 - options.standShortOf / length : 1.0;
    addStep(out, WalkStep::kTo, green->lat + (target.lat - green->lat) * t,
            green->lon + (target.lon - green->lon) * t, 0);
    addStep(out, WalkStep::kStand, 0, 0, options.standAtEnd);
    return true;
}

namespace {

// A point metres north and east of another, in a plane that holds over a hole.
void offsetMetres(double lat, double lon, double north, double east, double* outLat, double* outLon) {
    *outLat = lat + north / 111320.0;
    *outLon = lon + east / (111320.0 * std::cos(lat * kPi / 180.0));
}

}  // namespace

// Lists each hole's tee, shots and green in playing order. One hole without its points empties the
// whole list, which walkRound takes as failure.
std::vector<RoundStop> walkRoundStops(const CourseDescClub& club, std::string* error) {
    std::vector<RoundStop> stops;
    for (size_t c = 0; c < club.courses.size(); ++c)
        for (size_t k = 0; k < club.courses[c].holes.size(); ++k) {
            const CourseDescHole& hole = club.courses[c].holes[k];
            const CourseDescPoint* green = nullptr;
            for (const CourseDescPoint& p : hole.points)
                if (p.type == 102 && !green) green = &p;
            if (hole.entrances.empty() || !green) {
                *error = "hole " + std::to_string(k + 1) + " of course " + std::to_string(c) +
                         " lacks an entrance or a green centre";
                return {};
            }
            RoundStop stop;
            stop.course = static_cast<int>(c);
            stop.hole = static_cast<int>(k + 1);
            const CourseDescEntrance& tee = hole.entrances.front();
            stop.lat = tee.lat;
            stop.lon = tee.lon;
            stops.push_back(stop);
            // The way from the tee to the green in metres, and across it.
            const double north = (green->lat - tee.lat) * 111320.0;
            const double east = (green->lon - tee.lon) * 111320.0 * std::cos(tee.lat * kPi / 180.0);
            const double length = std::hypot(north, east);
            // The unit vector from tee to green. If the two coincide it points north, which avoids
            // a division by zero.
            const double dn = length > 0 ? north / length : 1, de = length > 0 ? east / length : 0;
            std::vector<double> shares;
            if (hole.par == 4) shares = {0.6};
            if (hole.par == 5) shares = {0.42, 0.76};
            if (hole.par >= 6) shares = {0.35, 0.6, 0.8};
            static const double kSideways[] = {6, -8, 4, -5, 9, -3, 7};
            for (size_t s = 0; s < shares.size(); ++s) {
                // Picked by hole and shot index, so the same club gives the same stops every time.
                // A positive value lies to the right of the line of play: on a first hole of par 4
                // running 300 metres due north, share 0.6 and offset 6 put the stop 180 metres
                // north and 6 metres east of the tee.
                const double side = kSideways[(k * 3 + s) % 7];
                stop.kind = RoundStop::kShot;
                offsetMetres(tee.lat, tee.lon, dn * length * shares[s] - de * side, de * length * shares[s] + dn * side,
                             &stop.lat, &stop.lon);
                stops.push_back(stop);
            }
            // On the green, a few steps short of the hole.
            stop.kind = RoundStop::kGreen;
            offsetMetres(green->lat, green->lon, -dn * 3, -de * 3, &stop.lat, &stop.lon);
            stops.push_back(stop);
        }
    if (stops.empty()) *error = "the club has no holes";
    return stops;
}

bool walkRound(const CourseDescClub& club, const RoundWalkOptions& options, Walk* out, std::string* error) {
    const std::vector<RoundStop> stops = walkRoundStops(club, error);
    if (stops.empty()) return false;
    *out = Walk{};
    out->startLat = stops.front().lat;
    out->startLon = stops.front().lon;
    addStep(out, WalkStep::kNoFix, 0, 0, options.noFixAtStart);
    for (size_t k = 0; k < stops.size(); ++k) {
        const RoundStop& s = stops[k];
        // The first stop is the start point itself, a leg of no length that walkGenerate skips, so
        // the opening outage falls on the stand at the first tee.
        addStep(out, WalkStep::kTo, s.lat, s.lon, 0);
        const int stand = s.kind == RoundStop::kGreen ? options.standOnGreen
                          : s.kind == RoundStop::kShot ? options.standAtShot
                          : k == 0                     ? options.standAtFirstTee
                                                       : options.standAtTee;
        addStep(out, WalkStep::kStand, 0, 0, stand);
    }
    // Adds to the stand on the last green: 45 + 60 = 105 seconds there with the default timing.
    addStep(out, WalkStep::kStand, 0, 0, options.standAtEnd);
    return true;
}
