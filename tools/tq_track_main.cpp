// tq_track: a ride through the road network of a map archive, written as
// NMEA that the device replays as its GPS receiver (TQ_SERIAL_<PORT>=
// capture:<file>) and, on request, as matcher input rows with the true link.
//
//   tq_track --map <device path> --nmea <file> [--rows <file>] [--start LON,LAT]
//            [--minutes 15] [--kmh 18] [--noise 3] [--seed 1] [--tokyo 1]
//
// The map path is a device path below TQ_ROOT, as the programs open it; the
// start defaults to the archive's start position.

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

int fail(const std::string& message) {
    std::fprintf(stderr, "tq_track: %s\n", message.c_str());
    return 1;
}

bool number(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0;
}

}  // namespace

const char kUsage[] =
    "usage: tq_track --map <device path> --nmea <file> [--rows <file>] [--start LON,LAT]\n"
    "                [--minutes 15] [--kmh 18] [--noise 3] [--seed 1] [--tokyo 1] [--note TEXT]\n"
    "A ride through the roads of the map archive at the device path (below TQ_ROOT), written\n"
    "as NMEA for TQ_SERIAL_<PORT>=capture:<file>; --rows adds the matcher's input rows with\n"
    "the true link of each fix. --tokyo 1: the map is in the Tokyo datum (the NMEA is WGS 84).\n"
    "--note adds a comment line (such as the map data's attribution) at the top of the NMEA.\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string map, nmea, rows, note;
    double minutes = 15, kmh = 18, noise = 3, seed = 1, tokyo = 1, startLon = 0, startLat = 0;
    bool hasStart = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return fail("missing value after " + arg);
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--map") map = value;
        else if (arg == "--nmea") nmea = value;
        else if (arg == "--rows") rows = value;
        else if (arg == "--note") {
            note = value;
            ok = note.find('\n') == std::string::npos;
        }
        else if (arg == "--minutes") ok = number(value, &minutes) && minutes > 0 && minutes <= 24 * 60;
        else if (arg == "--kmh") ok = number(value, &kmh) && kmh > 0 && kmh < 300;
        else if (arg == "--noise") ok = number(value, &noise) && noise >= 0 && noise < 1000;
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
    mapSetOrigin(header->originLon / 100000.0, header->originLat / 100000.0);
    if (!hasStart) {
        startLon = header->startLon / 100000.0;
        startLat = header->startLat / 100000.0;
    }
    CMapBlockCache cache;
    CTileIndex index;
    CJunctionTable junctions;
    CLinkTable links;
    if (cache.Init(&archive, 1u << 22, archive.SectionCount()) || index.Open(&cache) ||
        junctions.Open(&cache, &index) || links.Open(&cache, &index))
        return fail("the map has no readable road network");

    MapPoint start;
    mapDegreesToPoint(startLon, startLat, &start);
    std::vector<TrackLeg> legs;
    std::string error;
    const double metres = minutes * 60 * kmh / 3.6;
    if (!trackRouteFromNetwork(&junctions, &links, start, metres, static_cast<uint32_t>(seed), &legs, &error))
        return fail(error);
    TrackOptions options;
    options.kmh = kmh;
    options.noiseMetres = noise;
    options.seed = static_cast<uint32_t>(seed);
    options.maxSeconds = static_cast<int>(minutes * 60);
    const std::vector<TrackFix> fixes = trackGenerate(legs, options);
    std::string text = "# generated ride over " + map + "\n";
    if (!note.empty()) text += "# " + note + "\n";
    text += trackToNmea(fixes, tokyo != 0);
    if (!toolSaveFile(nmea, std::vector<uint8_t>(text.begin(), text.end()))) return fail("cannot write " + nmea);
    if (!rows.empty()) {
        const std::string r = trackToRows(fixes);
        if (!toolSaveFile(rows, std::vector<uint8_t>(r.begin(), r.end()))) return fail("cannot write " + rows);
    }
    std::printf("%zu fixes over %zu links\n", fixes.size(), legs.size());
    return 0;
}
