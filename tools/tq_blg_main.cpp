// tq_blg: a short recorded ride as a track log in a device root, where the
// cycling program's log manager keeps it, so that the log screens and the
// GPX export have something to show. Unless the root has one already, the
// program's last info ("\sd card\lastinfo.lxt", the device's data root)
// names the ride's activity as the current mode, so the program starts as
// that rider left it.
//
//   tq_blg --root <device root> [--log-root "sd card"] [--activity bike]
//          [--start 2024-05-18T09:30:00] [--minutes 20] [--laps 2]
//          [--at LON,LAT] [--kmh 18] [--last-info 0]
//
// The start is local time (UTC + 9 h) and names the file; --at is the centre
// of the loop the ride goes round, in WGS 84 degrees (default: central
// Kyoto). Prints the host path of the file written.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/geo.h"
#include "host/host_clock.h"
#include "tools/blg_writer.h"
#include "tools/cyc_records_writer.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "tq_blg: %s\n", message.c_str());
    return 1;
}

bool number(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0;
}

// "YYYY-MM-DDThh:mm:ss" as seconds since 1970 (of the local clock's reading).
bool parseStart(const char* text, int64_t* out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
    // The file's fields are a year past 2000 in one byte.
    if (y < 2001 || y > 2255 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    HostSystemTime t{};
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(mi);
    t.second = static_cast<uint16_t>(s);
    int64_t ms = 0;
    if (!hostCivilToUnixMs(t, &ms)) return false;
    *out = ms / 1000;
    return true;
}

int activityNumber(const std::string& name) {
    if (name == "walk") return 0;
    if (name == "run") return 1;
    if (name == "bike") return 2;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, logRoot = "sd card", activity = "bike";
    double minutes = 20, laps = 2, kmh = 18, lon = 135.7588, lat = 34.9858, lastInfo = 1;
    int64_t start = 0;
    parseStart("2024-05-18T09:30:00", &start);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return fail("missing value after " + arg);
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--root") root = value;
        else if (arg == "--log-root") logRoot = value;
        else if (arg == "--activity") ok = activityNumber(activity = value) >= 0;
        else if (arg == "--start") ok = parseStart(value, &start);
        else if (arg == "--minutes") ok = number(value, &minutes) && minutes >= 1 && minutes <= 24 * 60;
        else if (arg == "--laps") ok = number(value, &laps) && laps >= 1 && laps <= BLG_MAX_LAPS;
        else if (arg == "--kmh") ok = number(value, &kmh) && kmh > 0 && kmh < 100;
        else if (arg == "--at") ok = std::sscanf(value, "%lf,%lf", &lon, &lat) == 2 && std::fabs(lat) < 80;
        else if (arg == "--last-info") ok = number(value, &lastInfo) && (lastInfo == 0 || lastInfo == 1);
        else return fail("unknown option " + arg);
        if (!ok) return fail("bad value for " + arg + ": " + value);
    }
    if (root.empty()) return fail("--root is needed");
    if (static_cast<int>(laps) > static_cast<int>(minutes * 60)) return fail("more laps than seconds");

    // A loop of 700 m radius, once round every ~15 minutes at 18 km/h, with a
    // gentle climb and descent on each round; one fix a second.
    const int total = static_cast<int>(minutes * 60);
    const int lapCount = static_cast<int>(laps);
    const double radius = 700, metresPerSecond = kmh / 3.6;
    const double metresPerDegreeLat = 111320, metresPerDegreeLon = 111320 * std::cos(lat * M_PI / 180);
    std::vector<BlgToolLap> track(static_cast<size_t>(lapCount));
    for (int i = 0; i < total; ++i) {
        const double angle = i * metresPerSecond / radius;
        const double wgsLon = lon + radius * std::sin(angle) / metresPerDegreeLon;
        const double wgsLat = lat - radius * std::cos(angle) / metresPerDegreeLat;
        double tokyoLon = 0, tokyoLat = 0, height = 0;
        geoWgs84ToTokyo(wgsLon, wgsLat, 0, &tokyoLon, &tokyoLat, &height);
        BlgToolPoint p;
        p.longitude = static_cast<int32_t>(std::lround(tokyoLon * 1e5));
        p.latitude = static_cast<int32_t>(std::lround(tokyoLat * 1e5));
        p.baro = static_cast<int16_t>(std::lround(40 + 12 * std::sin(angle)));
        p.gps = static_cast<int16_t>(p.baro + 3);
        // A little slower up the hill than down it.
        p.speedKmh = static_cast<uint8_t>(std::lround(kmh * (1 - 0.2 * std::cos(angle))));
        p.time = start + i;
        track[static_cast<size_t>(i * lapCount / total)].points.push_back(p);
    }

    BlgToolOptions options;
    options.activity = activityNumber(activity);
    const BlgDateTime s = toolBlgTime(start);
    char name[96];
    std::snprintf(name, sizeof name, "/%s/%04d/%02d/%04d%02d%02d%02d%02d%02d.blg", activity.c_str(), s.year + 2000,
                  s.month, s.year + 2000, s.month, s.day, s.hour, s.minute, s.second);
    const std::string path = root + "/" + logRoot + name;
    if (!toolWriteBlg(path, track, options)) return fail("cannot write " + path);
    std::printf("%s\n", path.c_str());
    // The cycling program keeps its last info in the device's data root.
    const std::string infoPath = root + "/sd card/lastinfo.lxt";
    FILE* existing = std::fopen(infoPath.c_str(), "rb");
    if (existing) std::fclose(existing);
    if (lastInfo != 0 && !existing) {
        ToolLastInfo info;
        info.mode = static_cast<uint8_t>(options.activity);
        if (!toolWriteLastInfo(infoPath, info)) return fail("cannot write " + infoPath);
        std::printf("%s\n", infoPath.c_str());
    }
    return 0;
}
