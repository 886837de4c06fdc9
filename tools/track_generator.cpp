/*
 * Turns a route over map links into one simulated GPS fix per second and prints the fixes as NMEA
 * or as matcher rows. A route is a list of legs, each a polyline with the link it truly lies on;
 * it comes either from listed steps of a map description or from a seeded ride through an
 * archive's road network. trackGenerate lays the legs end to end, moves along them by distance and
 * adds position and velocity errors, while each fix keeps the true link of its leg. The output
 * functions only read the fixes, so NMEA and rows can be made from one ride. Randomness comes from
 * seeded generators, which makes rides repeatable.
 */
#include "tools/track_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/platform/geo.h"
#include "cycling/map/archive/map_link_shape.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/match/candidate_search.h"
#include "tools/gps_sky.h"
#include "tools/nmea_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kCell = 4000;  // base-grid cell size in map units
// Either of the two bits is enough: marked() only tests the masked byte for nonzero.
constexpr uint8_t kMarks = 0x60;  // kind byte: the roads marked for riders

// Looks the point up in the level 0 grid and keeps the cell only; the other two results of
// LocatePoint are dropped.
MapCell cellOf(MapPoint p) {
    const TileKey grid(0);
    MapCell c;
    uint16_t tx, ty;
    grid.LocatePoint(p, &c.x, &c.y, &tx, &ty);
    return c;
}

// Metres per map unit east and north around a point.
struct Scale {
    double east = 1, north = 1;
    explicit Scale(MapPoint at) {
        double b, c;
        // Only the first and last of the four scale terms are kept, so lengths and courses treat
        // the map axes as exactly east and north.
        mapUnitScaleAt(at, &east, &b, &c, &north);
    }
    // The coordinates become double before the subtraction, so a large difference cannot overflow
    // int32_t.
    double Length(MapPoint a, MapPoint b) const {
        const double dx = (static_cast<double>(b.x) - a.x) * east, dy = (static_cast<double>(b.y) - a.y) * north;
        return std::sqrt(dx * dx + dy * dy);
    }
    // Compass course in whole degrees from 0 to 359. Passing east before north to atan2 puts 0 at
    // north and 90 at east; due west comes out as -90 and is wrapped to 270. Two equal points have
    // no direction and give 0.
    int Course(MapPoint a, MapPoint b) const {
        const double dx = (static_cast<double>(b.x) - a.x) * east, dy = (static_cast<double>(b.y) - a.y) * north;
        if (dx == 0 && dy == 0) return 0;
        int deg = static_cast<int>(std::lround(std::atan2(dx, dy) * 180.0 / kPi));
        return (deg % 360 + 360) % 360;
    }
};

// Splits a polyline where it crosses the base grid's cell borders.
std::vector<MapPoint> splitAtBorders(const std::vector<MapPoint>& line) {
    std::vector<MapPoint> out;
    if (line.empty()) return out;
    out.push_back(line[0]);
    for (size_t i = 1; i < line.size(); ++i) {
        const MapPoint a = line[i - 1], b = line[i];
        std::vector<double> ts;
        auto crossings = [&](int32_t from, int32_t to) {
            const int32_t lo = std::min(from, to), hi = std::max(from, to);
            // For coordinates from 0 up, k runs over the borders strictly between the ends, so a
            // vertex lying on a border adds no point. From 3000 to 9000 it visits 4000 and 8000,
            // giving t = 1/6 and 5/6.
            for (int32_t k = (lo / kCell + 1) * kCell; k < hi; k += kCell)
                ts.push_back(static_cast<double>(k - from) / (to - from));
        };
        if (a.x != b.x) crossings(a.x, b.x);
        if (a.y != b.y) crossings(a.y, b.y);
        // Crossings in x and y are collected separately, and on a falling coordinate they come in
        // backwards, so sorting puts them in travel order. A segment through a cell corner yields
        // the same point twice; trackGenerate skips the zero-length piece between them.
        std::sort(ts.begin(), ts.end());
        for (double t : ts)
            out.push_back(MapPoint{static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))),
                                   static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))});
        out.push_back(b);
    }
    return out;
}

// A deterministic random source (splitmix64).
struct Random {
    uint64_t state;
    // Mixing the seed into a constant keeps seed 0 from starting at state 0.
    explicit Random(uint32_t seed) : state(0x9E3779B97F4A7C15ull ^ seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes the top 53 bits; the added 0.5 keeps the result above 0, so the logarithm in Gauss
    // stays finite.
    double Uniform() { return (static_cast<double>(Next() >> 11) + 0.5) / 9007199254740992.0; }
    // Box-Muller transform, cosine half only: a normal value with spread 1. It uses up two draws,
    // so adding or removing a call changes all random values that follow in the same stream.
    double Gauss() { return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(2 * kPi * Uniform()); }
};

// Advances a date and time, carrying into day, month and year; the sum must not be negative.
// 23:59:50 on 28 February 2024 plus 20 s leaves 10 s after one day is taken off, and since 2024 is
// a leap year the result is 29 February 00:00:10.
MatchDateTime addSeconds(MatchDateTime t, int seconds) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t s = t.hour * 3600 + t.minute * 60 + t.second + static_cast<int64_t>(seconds);
    while (s >= 86400) {
        s -= 86400;
        const bool leap = t.year % 400 == 0 || (t.year % 4 == 0 && t.year % 100 != 0);
        // The index maps January to 0 and December to 11, and the remainder keeps it within the
        // table for month 0 as well.
        const int days = t.month == 2 && leap ? 29 : kDays[(t.month + 11) % 12];
        if (++t.day > days) {
            t.day = 1;
            if (++t.month > 12) {
                t.month = 1;
                ++t.year;
            }
        }
    }
    t.hour = static_cast<uint8_t>(s / 3600);
    t.minute = static_cast<uint8_t>(s / 60 % 60);
    t.second = static_cast<uint8_t>(s % 60);
    return t;
}

}  // namespace

// ---- Routes --------------------------------------------------------------------------------

bool trackRouteFromDescription(const MapDescription& desc, const MapBuiltRoads& built,
                               const std::vector<TrackStep>& steps, std::vector<TrackLeg>* legs, std::string* error) {
    // The legs are filled step by step, so after a false result the list may hold the part of the
    // route before the faulty step.
    legs->clear();
    int lastJunction = -1;
    for (const TrackStep& step : steps) {
        if (step.link < 0 || static_cast<size_t>(step.link) >= desc.links.size() ||
            static_cast<size_t>(step.link) >= built.links.size()) {
            *error = "no link " + std::to_string(step.link);
            return false;
        }
        const MapDescLink& l = desc.links[static_cast<size_t>(step.link)];
        const int from = step.forward ? l.from : l.to, to = step.forward ? l.to : l.from;
        // The steps must form a chain: each begins at the junction where the one before ended, in
        // its own direction of travel. The initial -1 lets the first step begin anywhere.
        if (lastJunction >= 0 && from != lastJunction) {
            *error = "link " + std::to_string(step.link) + " does not start where the route stands";
            return false;
        }
        lastJunction = to;
        std::vector<MapPoint> line;
        line.push_back(desc.junctions[static_cast<size_t>(l.from)].at);
        line.insert(line.end(), l.shape.begin(), l.shape.end());
        line.push_back(desc.junctions[static_cast<size_t>(l.to)].at);
        // The line is put together in the link's own direction, from junction to junction, and
        // only then turned round for a backward step.
        if (!step.forward) std::reverse(line.begin(), line.end());
        const std::vector<MapPoint> split = splitAtBorders(line);
        const std::vector<MapBuiltItem>& pieces = built.links[static_cast<size_t>(step.link)];
        const uint16_t direction = step.forward ? MAP_LINK_FORWARD : MAP_LINK_BACKWARD;
        // Consecutive segments in one cell make one leg, on that cell's piece.
        for (size_t i = 1; i < split.size(); ++i) {
            const MapPoint a = split[i - 1], b = split[i];
            // After the split no segment crosses a border, so its midpoint names its cell, whereas
            // an end point may lie on the border between two. Adding half the difference avoids
            // the overflow that a sum of both coordinates could cause.
            const MapCell cell = cellOf(MapPoint{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2});
            TrackTruth truth;
            truth.descLink = step.link;
            truth.tileX = cell.x;
            truth.tileY = cell.y;
            for (const MapBuiltItem& piece : pieces)
                if (piece.cell == cell) truth.link = static_cast<uint16_t>(piece.number | direction);
            // A leg ends where the cell, the piece or the description link changes. The new one
            // starts with point a, the last point of the leg before, so the route has no gaps.
            if (legs->empty() || !(legs->back().truth == truth) || legs->back().truth.descLink != step.link) {
                TrackLeg leg;
                leg.points.push_back(a);
                leg.truth = truth;
                legs->push_back(leg);
            }
            legs->back().points.push_back(b);
        }
    }
    return true;
}

// Rides from link to link until the length is reached. Only a missing start tile, a missing start
// link or an empty route is an error; if the ride gets stuck later, the legs so far are returned
// with true, so the route may be shorter than asked. It may also be longer, since the last link is
// added whole.
bool trackRouteFromNetwork(CJunctionTable* junctions, CLinkTable* links, MapPoint start, double metres, uint32_t seed,
                           std::vector<TrackLeg>* legs, std::string* error) {
    legs->clear();
    MapCell tile = cellOf(start);
    if (junctions->LoadCellLevels(tile, 1) != 0 || links->LoadCellLevels(tile, 1) != 0) {
        *error = "no road tile at the start";
        return false;
    }
    // A rider keeps to the roads the map marks for bicycles (kind byte bits
    // 5 and 6) where it marks any: he starts on the nearest marked link and
    // leaves marked roads only where none goes on.
    auto marked = [&](uint16_t link) {
        // References carry direction bits beside the link number, and the reader is looked up by
        // the number alone. A link without a reader counts as unmarked.
        const uint16_t n = link & MAP_LINK_NUMBER;
        const CLinkLevelReader* r = links->ReaderOfLink(n);
        return r && (r->GetKindByte(n) & kMarks) != 0;
    };
    std::vector<MapPoint> line;
    int best = -1;
    double bestDistance = 0;
    bool bestMarked = false;
    for (uint16_t link = 0; link < junctions->TotalLinkCount(); ++link) {
        if (!junctions->GetLinkFlags(link) || !mapLinkPolyline(*junctions, *links, tile, link, &line)) continue;
        const bool m = marked(link);
        if (bestMarked && !m) continue;
        for (size_t i = 1; i < line.size(); ++i) {
            const double d = CCandidateSearch::SegmentDistanceSq(start, line[i - 1], line[i]);
            // The last condition lets the first marked link replace an unmarked best even if it
            // lies farther away; from then on unmarked links are skipped above and only distance
            // decides among marked ones.
            if (best < 0 || d < bestDistance || (m && !bestMarked)) {
                best = link;
                bestDistance = d;
                bestMarked = m;
            }
        }
    }
    if (best < 0) {
        *error = "no road link near the start";
        return false;
    }
    const uint16_t flags = junctions->GetLinkFlags(static_cast<uint16_t>(best));
    // The ride starts in the forward direction if the link allows it, otherwise backward.
    uint16_t ref = static_cast<uint16_t>(best | ((flags & MAP_LINK_FORWARD) ? MAP_LINK_FORWARD : MAP_LINK_BACKWARD));
    const Scale scale(start);
    Random random(seed);
    double walked = 0;
    // Fetches the polyline in the direction of travel: it is reversed unless the reference has
    // exactly the forward bit, so the last point is where the rider leaves the link.
    auto oriented = [&](uint16_t r, std::vector<MapPoint>* out) {
        if (!mapLinkPolyline(*junctions, *links, tile, r, out)) return false;
        if ((r & MAP_LINK_DIRECTIONS) != MAP_LINK_FORWARD) std::reverse(out->begin(), out->end());
        return true;
    };
    // The guard ends the ride after 100000 legs, since links of no length would never bring walked
    // up to metres.
    for (int guard = 0; walked < metres && guard < 100000; ++guard) {
        if (!oriented(ref, &line)) break;
        TrackLeg leg;
        leg.points = line;
        leg.truth.tileX = tile.x;
        leg.truth.tileY = tile.y;
        leg.truth.link = ref;
        for (size_t i = 1; i < line.size(); ++i) walked += scale.Length(line[i - 1], line[i]);
        const int course = line.size() >= 2 ? scale.Course(line[line.size() - 2], line.back()) : 0;
        legs->push_back(std::move(leg));

        JunctionRecord j;
        if (junctions->BuildJunction(ref, 1, &j) != 0) break;
        // No links means that the road runs on in another cell. Link numbers count within a cell,
        // so both tables must load the new cell before links[0] is used as the next reference.
        if (j.linkCount == 0) {
            tile = MapCell{j.cellX, j.cellY};
            if (junctions->LoadCellLevels(tile, 1) != 0 || links->LoadCellLevels(tile, 1) != 0) break;
            ref = j.links[0];
            // The piece beyond the border goes on the same road: no leg of its own yet.
            continue;
        }
        std::vector<std::pair<int, uint16_t>> ways;  // turn size, reference
        std::vector<uint16_t> back;
        const int k = std::min<int>(j.linkCount, MAP_JUNCTION_MAX_LINKS);
        std::vector<MapPoint> next;
        // Whether any real way on is marked has to be known before the ways are collected, because
        // it decides if unmarked ones are dropped.
        bool anyMarked = false;
        for (int i = 0; i < k; ++i)
            anyMarked = anyMarked || (j.turns[i] != 0 && j.turns[i] != MAP_TURN_BACK &&
                                      j.turns[i] != MAP_TURN_DEAD_END && marked(j.links[i]));
        for (int i = 0; i < k; ++i) {
            if (j.turns[i] == 0) continue;
            // Turning back and dead ends are set aside and taken only when no other way is left.
            if (j.turns[i] == MAP_TURN_BACK || j.turns[i] == MAP_TURN_DEAD_END) {
                back.push_back(j.links[i]);
                continue;
            }
            if (anyMarked && !marked(j.links[i])) continue;
            if (!oriented(j.links[i], &next) || next.size() < 2) continue;
            // The difference of two courses can exceed a half turn: arriving at 350 and leaving at
            // 10 gives 340, which is folded to a turn of 20.
            int turn = std::abs(scale.Course(next[0], next[1]) - course);
            ways.emplace_back(turn > 180 ? 360 - turn : turn, j.links[i]);
        }
        if (ways.empty()) {
            if (back.empty()) break;
            ref = back[0];
            continue;
        }
        std::stable_sort(ways.begin(), ways.end());
        size_t pick = 0;
        // After the sort, entry 0 is the way with the smallest turn, and it is kept in 65 of 100
        // cases; otherwise one of the others is drawn evenly. With three ways the chances are
        // 0.65, 0.175 and 0.175. Without a choice nothing is drawn.
        if (ways.size() > 1 && random.Uniform() < 0.35) pick = 1 + random.Next() % (ways.size() - 1);
        ref = ways[pick].second;
    }
    if (legs->empty()) {
        *error = "the start link has no polyline";
        return false;
    }
    return true;
}

// ---- Tracks --------------------------------------------------------------------------------

std::vector<TrackFix> trackGenerate(const std::vector<TrackLeg>& legs, const TrackOptions& options) {
    std::vector<TrackFix> fixes;
    // The route as one polyline with the leg of every segment.
    struct Segment {
        MapPoint a, b;
        double from, length;
        size_t leg;
    };
    std::vector<Segment> segments;
    double total = 0;
    if (legs.empty() || legs[0].points.empty()) return fixes;
    // One scale, taken at the start of the route, serves for the whole ride.
    const Scale scale(legs[0].points[0]);
    for (size_t l = 0; l < legs.size(); ++l)
        for (size_t i = 1; i < legs[l].points.size(); ++i) {
            const double len = scale.Length(legs[l].points[i - 1], legs[l].points[i]);
            // Zero-length segments are left out because the position within a segment is later
            // divided by its length.
            if (len <= 0) continue;
            segments.push_back(Segment{legs[l].points[i - 1], legs[l].points[i], total, len, l});
            total += len;
        }
    if (segments.empty()) return fixes;

    Random random(options.seed);
    const bool receiver = options.model == TrackNoiseModel::kReceiver;
    // Each fix keeps rho of the last one's error, which holds the spread at
    // noiseMetres (the receiver model's rho follows its time constant).
    const double rho = receiver ? std::exp(-1.0 / std::max(options.noiseSeconds, 1e-3)) : 0.9;
    // The fresh noise makes up for what rho takes away. With 3 m and rho 0.9 it is 3 * sqrt(0.19),
    // about 1.31 m, and the variance stays 0.81 * 9 + 0.19 * 9 = 9.
    const double spread = options.noiseMetres * std::sqrt(1 - rho * rho);
    // The error starts at its full spread, so the first fixes are no more exact than later ones.
    double noiseE = options.noiseMetres * random.Gauss(), noiseN = options.noiseMetres * random.Gauss();
    const double step = options.kmh / 3.6;
    double s = 0;
    size_t seg = 0;
    int stopLeft = 0;
    // A limit of 0 or less means riding until the route ends.
    for (int t = 0; options.maxSeconds <= 0 || t < options.maxSeconds; ++t) {
        bool moving = true;
        for (const TrackStop& stop : options.stops)
            if (stop.at == t) stopLeft = stop.seconds;
        // A stop of 3 s at second 10 holds seconds 10, 11 and 12; second 13 moves again. A stop
        // that begins during another replaces what is left of it.
        if (stopLeft > 0) {
            --stopLeft;
            moving = false;
        }
        // Second 0 stays at the start of the route. Jumps are added separately below and so work
        // during a stop too.
        if (t > 0 && moving) s += step;
        for (const TrackJump& jump : options.jumps)
            if (jump.at == t) s += jump.metres;
        if (s > total) break;
        while (seg + 1 < segments.size() && s > segments[seg].from + segments[seg].length) ++seg;
        const Segment& g = segments[seg];
        const double f = std::clamp((s - g.from) / g.length, 0.0, 1.0);
        TrackFix fix{};
        fix.second = t;
        fix.time = addSeconds(options.start, t);
        fix.truePosition = MapPoint{static_cast<int32_t>(std::lround(g.a.x + f * (g.b.x - g.a.x))),
                                    static_cast<int32_t>(std::lround(g.a.y + f * (g.b.y - g.a.y)))};
        // The error moves on every second, also in outages and stops, so the first fix after an
        // outage has an error that kept drifting meanwhile.
        noiseE = rho * noiseE + spread * random.Gauss();
        noiseN = rho * noiseN + spread * random.Gauss();
        double errorE = noiseE, errorN = noiseN;
        if (receiver) {
            errorE += options.whiteMetres * random.Gauss();
            errorN += options.whiteMetres * random.Gauss();
        }
        // The errors are in metres, so they are divided by the metres per unit of each axis.
        fix.position = MapPoint{static_cast<int32_t>(std::lround(fix.truePosition.x + errorE / scale.east)),
                                static_cast<int32_t>(std::lround(fix.truePosition.y + errorN / scale.north))};
        fix.valid = true;
        // The end is exclusive: an outage of 600,30 covers seconds 600 to 629. The fix still keeps
        // its position and truth and is only flagged invalid.
        for (const TrackOutage& o : options.outages)
            if (t >= o.from && t < o.from + o.seconds) fix.valid = false;
        fix.course = scale.Course(g.a, g.b);
        fix.hasCourse = true;
        // Speeds in a fix are metres per hour: 18 km/h is 18000.
        fix.speed = moving ? options.kmh * 1000.0 : 0.0;
        if (receiver) {
            // The receiver measures velocity (Doppler), not the change of
            // position: course and speed come from it with their own noise.
            const double v = moving ? step : 0.0, c = fix.course * kPi / 180;
            const double ve = v * std::sin(c) + options.velocityNoise * random.Gauss();
            const double vn = v * std::cos(c) + options.velocityNoise * random.Gauss();
            // While standing, v is 0 but the noise remains, so a small speed is reported without a
            // course.
            fix.speed = std::hypot(ve, vn) * 3600.0;
            fix.hasCourse = moving;
            fix.course = moving ? (static_cast<int>(std::lround(std::atan2(ve, vn) * 180.0 / kPi)) % 360 + 360) % 360
                                : 0;
        }
        fix.truth = legs[g.leg].truth;
        fixes.push_back(fix);
    }
    return fixes;
}

// The scale is taken at p, so swapping the points may change the result slightly.
double trackMetres(MapPoint p, MapPoint q) { return Scale(p).Length(p, q); }

// An invalid fix passes on only its time; the other fields stay zero. The degrees are those of the
// map, without the datum shift of trackToNmea.
MatchInput trackMatchInput(const TrackFix& fix) {
    MatchInput in{};
    if (fix.valid) {
        double lon, lat;
        mapPointToDegrees(fix.position, &lon, &lat);
        in.longitude = static_cast<float>(lon);
        in.latitude = static_cast<float>(lat);
        in.course = fix.course;
        in.speed = fix.speed;
        in.valid = 1;
    }
    in.time = fix.time;
    return in;
}

std::string trackToNmea(const std::vector<TrackFix>& fixes, bool tokyoDatum, uint32_t skySeed) {
    std::string out;
    const CGpsSky sky(skySeed);
    std::vector<NmeaSatellite> satellites;
    NmeaDops dops;
    for (const TrackFix& fix : fixes) {
        // Texts that begin empty stay so without a fix, which leaves their NMEA fields blank while
        // the commas keep their places.
        char time[16], date[16], lat[24] = "", lon[24] = "", body[160], course[16] = "", hdop[16] = "";
        std::snprintf(time, sizeof time, "%02u%02u%02u.00", fix.time.hour, fix.time.minute, fix.time.second);
        std::snprintf(date, sizeof date, "%02u%02u%02u", fix.time.day, fix.time.month, fix.time.year % 100);
        sky.At(fix.second, fix.valid, &satellites, &dops);
        int used = 0;
        for (const NmeaSatellite& s : satellites) used += s.used;
        const char* ns = "";
        const char* ew = "";
        if (fix.valid) {
            double longitude, latitude;
            mapPointToDegrees(fix.position, &longitude, &latitude);
            // The fixes are in the map's datum, but a receiver reports WGS 84, so positions from a
            // Tokyo map are shifted first.
            if (tokyoDatum) {
                double h;
                geoTokyoToWgs84(longitude, latitude, 0, &longitude, &latitude, &h);
            }
            nmeaDegreesMinutes(latitude, 2, lat, sizeof lat);
            nmeaDegreesMinutes(longitude, 3, lon, sizeof lon);
            ns = latitude < 0 ? "S" : "N";
            ew = longitude < 0 ? "W" : "E";
            std::snprintf(hdop, sizeof hdop, "%.1f", dops.hdop);
            if (fix.hasCourse) std::snprintf(course, sizeof course, "%d", fix.course);
        }
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%s,%s,%d,%02d,%s,%s,M,%s,M,,", time, lat, ns, lon, ew,
                      fix.valid ? 1 : 0, fix.valid ? used : 0, hdop, fix.valid ? "50.0" : "",
                      fix.valid ? "36.0" : "");
        nmeaAppendSentence(&out, body);
        nmeaAppendSatellites(&out, satellites, fix.valid, dops);
        // The speed goes from metres per hour to knots: 18000 / 1852 is 9.72. Without a fix the
        // sentence has status V and carries only time and date.
        if (fix.valid)
            std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%s,%s,%s,%.2f,%s,%s,,,A", time, lat, ns, lon, ew,
                          fix.speed / 1852.0, course, date);
        else
            std::snprintf(body, sizeof body, "GPRMC,%s,V,,,,,,,%s,,,N", time, date);
        nmeaAppendSentence(&out, body);
    }
    return out;
}

std::string trackToRows(const std::vector<TrackFix>& fixes) {
    std::string out = "# second,longitude,latitude,course,speed_m_per_h,valid,tile_x,tile_y,link\n";
    for (const TrackFix& fix : fixes) {
        double lon, lat;
        // The position is the one with errors, in the map's datum, and is written for invalid
        // fixes too, so a reader must heed the valid column. The link is in hexadecimal with its
        // direction bits included.
        mapPointToDegrees(fix.position, &lon, &lat);
        char line[200];
        std::snprintf(line, sizeof line, "%d,%.6f,%.6f,%d,%.0f,%d,%d,%d,0x%04X\n", fix.second, lon, lat, fix.course,
                      fix.speed, fix.valid ? 1 : 0, fix.truth.tileX, fix.truth.tileY, fix.truth.link);
        out += line;
    }
    return out;
}
