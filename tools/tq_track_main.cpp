// tq_track: a ride through the road network of a map archive, written as
// NMEA that the device replays as its GPS receiver (TQ_SERIAL_<PORT>=
// capture:<file>) and, on request, as matcher input rows with the true link.
// The options and their defaults are in kUsage (tq_track --help).
//
// The map path is a device path below TQ_ROOT, as the programs open it; the
// start defaults to the archive's start position.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_roads.h"
#include "tools/tool_file.h"
#include "tools/track_generator.h"

namespace {

// Returns 1 so that main can report an error and leave with a failing exit status in one
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "tq_track: %s\n", message.c_str());
    return 1;
}

// Accepts the text only if strtod consumes it to its end: "12" passes, while "12x" and an empty
// string fail. *out is written in either case, so a caller may use it only after a true result.
// "nan" and "inf" also parse, so it is up to the callers to check the range.
bool number(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0;
}

}  // namespace

// The defaults quoted here are plain text. Those for minutes, kmh, seed, tokyo, model and noise
// are set at the top of main, while tau, white and doppler keep the initial values of
// TrackOptions, so a change in either place needs one here.
const char kUsage[] =
    "usage: tq_track --map <device path> --nmea <file> [options]\n"
    "A ride through the roads of the map archive at the device path (below TQ_ROOT), written\n"
    "as NMEA (GGA, GSA, GSV and RMC each second) for TQ_SERIAL_<PORT>=capture:<file>.\n"
    "  --rows <file>        also the matcher's input rows with the true link of each fix\n"
    "  --start LON,LAT      where the ride begins (default: the archive's start position)\n"
    "  --minutes 15         length of the ride\n"
    "  --kmh 18             riding speed\n"
    "  --seed 1             route choices, receiver errors and the satellites\n"
    "  --model receiver     receiver: per axis a Gauss-Markov position error (--noise, --tau)\n"
    "                       plus white noise (--white), course and speed from the true\n"
    "                       velocity with Doppler noise (--doppler), no course while standing;\n"
    "                       drift: the error drifts with 0.9 of the last fix's, exact course\n"
    "  --noise 3            stationary spread of the position error per axis, metres (0: exact)\n"
    "  --tau 30             time constant of the receiver model's error, seconds\n"
    "  --white 0.5          white part of the receiver model's error per axis, metres\n"
    "  --doppler 0.2        velocity noise per axis, metres per second\n"
    "  --outage FROM,SECS   no position from second FROM for SECS seconds (repeatable)\n"
    "  --jump AT,METRES     the rider is METRES further along at second AT (repeatable)\n"
    "  --stop AT,SECS       the rider stands still for SECS seconds at second AT (repeatable)\n"
    "  --tokyo 1            the map is in the Tokyo datum (the NMEA is WGS 84); 0: WGS 84 map\n"
    "  --note TEXT          a comment line (such as the map data's attribution) at the top\n";

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument; next to others it would be read as an option
    // that takes a value.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string map, nmea, rows, note;
    // The seed is parsed as a double like the other numbers; a double holds each 32-bit integer
    // exactly, so none is lost on the way to uint32_t.
    double minutes = 15, kmh = 18, seed = 1, tokyo = 1, startLon = 0, startLat = 0;
    bool hasStart = false;
    TrackOptions options;
    options.model = TrackNoiseModel::kReceiver;
    options.noiseMetres = 3;
    // "A,B": two whole numbers from 0 to a day's seconds (or that many metres).
    auto pair = [](const char* value, int* a, int* b) {
        const char* comma = std::strchr(value, ',');
        if (!comma) return false;
        // The first number is copied out because number() insists on the string ending right after
        // it, and here a comma follows.
        const std::string first(value, comma);
        double x = 0, y = 0;
        if (!number(first.c_str(), &x) || !number(comma + 1, &y)) return false;
        // The range test is written as a negated conjunction so that NaN, for which every
        // comparison is false, is rejected too. "600,30" gives 600 and 30; "600.5,30" fails the
        // floor test. The outputs are written only after all tests have passed.
        if (!(x >= 0 && x <= 86400 && y >= 0 && y <= 86400) || x != std::floor(x) || y != std::floor(y)) return false;
        *a = static_cast<int>(x);
        *b = static_cast<int>(y);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes exactly one value, and this test comes before the name is looked at,
        // so an unknown option in last place is reported as lacking its value.
        if (i + 1 >= argc) return fail("missing value after " + arg);
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--map") map = value;
        else if (arg == "--nmea") nmea = value;
        else if (arg == "--rows") rows = value;
        else if (arg == "--note") {
            note = value;
            // The note becomes a single "# " line of the NMEA file; a line break would push its
            // remainder out of the comment and in among the sentences.
            ok = note.find('\n') == std::string::npos;
        }
        else if (arg == "--minutes") ok = number(value, &minutes) && minutes > 0 && minutes <= 24 * 60;
        else if (arg == "--kmh") ok = number(value, &kmh) && kmh > 0 && kmh < 300;
        else if (arg == "--noise") ok = number(value, &options.noiseMetres) && options.noiseMetres >= 0 &&
                                        options.noiseMetres < 1000;
        else if (arg == "--model") {
            ok = std::strcmp(value, "receiver") == 0 || std::strcmp(value, "drift") == 0;
            options.model = std::strcmp(value, "drift") == 0 ? TrackNoiseModel::kDrift : TrackNoiseModel::kReceiver;
        }
        else if (arg == "--tau") ok = number(value, &options.noiseSeconds) && options.noiseSeconds >= 1 &&
                                      options.noiseSeconds <= 3600;
        else if (arg == "--white") ok = number(value, &options.whiteMetres) && options.whiteMetres >= 0 &&
                                        options.whiteMetres < 100;
        else if (arg == "--doppler") ok = number(value, &options.velocityNoise) && options.velocityNoise >= 0 &&
                                          options.velocityNoise < 20;
        else if (arg == "--outage") {
            int from = 0, seconds = 0;
            ok = pair(value, &from, &seconds);
            // The entry is added even when pair() has failed, but the check of ok at the end of
            // the loop body then leaves main before the list is used. Stops and jumps work the
            // same way.
            options.outages.push_back({from, seconds});
        } else if (arg == "--stop") {
            int at = 0, seconds = 0;
            ok = pair(value, &at, &seconds);
            options.stops.push_back({at, seconds});
        } else if (arg == "--jump") {
            int at = 0, metres = 0;
            ok = pair(value, &at, &metres);
            options.jumps.push_back({at, static_cast<double>(metres)});
        }
        else if (arg == "--seed") ok = number(value, &seed) && seed >= 0 && seed < 4294967296.0;
        else if (arg == "--tokyo") ok = number(value, &tokyo);
        else if (arg == "--start") {
            hasStart = std::sscanf(value, "%lf,%lf", &startLon, &startLat) == 2;
            ok = hasStart;
        } else return fail("unknown option " + arg);
        if (!ok) return fail("bad value for " + arg + ": " + value);
    }
    if (map.empty() || nmea.empty()) return fail("--map and --nmea are needed");

    CMapArchive archive;
    if (int r = archive.Open(map.c_str())) return fail("cannot open the map " + map + " (" + std::to_string(r) + ")");
    const MapArchiveHeader* header = archive.Header();
    // The header stores degrees in units of 1/100000, so 13976000 stands for 139.76. The origin is
    // set before mapDegreesToPoint and the route code convert anything.
    mapSetOrigin(header->originLon / 100000.0, header->originLat / 100000.0);
    if (!hasStart) {
        startLon = header->startLon / 100000.0;
        startLat = header->startLat / 100000.0;
    }
    // The index and both tables hold on to the cache and the cache to the archive, so the
    // declaration order matters: locals are destroyed in reverse, which lets the users go first.
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    // The chain stops at the first nonzero result, and its order is needed: the index opens on the
    // initialised cache, and both tables on the opened index.
    if (cache.Init(&archive, 1u << 22, archive.SectionCount()) || index.Open(&cache) ||
        junctions.Open(&cache, &index) || links.Open(&cache, &index))
        return fail("the map has no readable road network");

    MapPoint start;
    mapDegreesToPoint(startLon, startLat, &start);
    std::vector<TrackLeg> legs;
    std::string error;
    // The defaults give 15 * 60 s * 18 / 3.6 m/s = 4500 m. Stops and jumps are not counted in: a
    // stop leaves the end of the route unridden, and a jump uses it up sooner, so the fixes may
    // end before maxSeconds.
    const double metres = minutes * 60 * kmh / 3.6;
    if (!trackRouteFromNetwork(&junctions, &links, start, metres, static_cast<uint32_t>(seed), &legs, &error))
        return fail(error);
    options.kmh = kmh;
    // One seed drives the route, the receiver errors and the sky, so the same map and options give
    // the same ride again.
    options.seed = static_cast<uint32_t>(seed);
    options.maxSeconds = static_cast<int>(minutes * 60);
    const std::vector<TrackFix> fixes = trackGenerate(legs, options);
    std::string text = "# generated ride over " + map + "\n";
    if (!note.empty()) text += "# " + note + "\n";
    text += trackToNmea(fixes, tokyo != 0, options.seed);
    if (!toolSaveFile(nmea, std::vector<uint8_t>(text.begin(), text.end()))) return fail("cannot write " + nmea);
    // The rows come from the same fixes as the NMEA, so both files agree second by second. They
    // are saved last, so a failure here leaves the finished NMEA file in place.
    if (!rows.empty()) {
        const std::string r = trackToRows(fixes);
        if (!toolSaveFile(rows, std::vector<uint8_t>(r.begin(), r.end()))) return fail("cannot write " + rows);
    }
    std::printf("%zu fixes over %zu links\n", fixes.size(), legs.size());
    return 0;
}
