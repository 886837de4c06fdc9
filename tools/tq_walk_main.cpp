// tq_walk: a walk at walking pace written as the NMEA a receiver sends, for
// the serial port's capture backend (TQ_SERIAL_<PORT>=capture:<file>).
//
//   tq_walk --points <walk.txt> --nmea <file> [options]
//   tq_walk --course <description> --hole <course index>:<hole> --nmea <file> [options]
//   tq_walk --course <description> --round --nmea <file> [options]
//
// The first form walks the steps of a walk file ("start", "to", "stand",
// "nofix"); the second walks from a hole's entrance over its green to just
// short of the next hole's entrance, and the third plays a round over every
// hole, on a course description as tq_course writes it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/course_description.h"
#include "tools/tool_file.h"
#include "tools/walk_writer.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  tq_walk --points <walk.txt> --nmea <file> [options]\n"
    "  tq_walk --course <description> --hole <course index>:<hole> --nmea <file> [options]\n"
    "  tq_walk --course <description> --round --nmea <file> [options]\n"
    "      a round from hole 1's tee over every hole in order, stopping at the tees, at shot\n"
    "      points and on the greens, one fix a second\n"
    "options:\n"
    "  --pace <m/s>        walking pace (default 1.3)\n"
    "  --seed <n>          signal strengths (default 1)\n"
    "  --stand-at-tee <s>  seconds at the first entrance before walking (default 60; 120 in a round)\n"
    "  --comment <text>    a comment line at the top of the file (an attribution)\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "tq_walk: %s\n", message.c_str());
    return 1;
}

bool readText(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool number(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string points, course, nmea, comment;
    int courseIndex = -1, hole = -1;
    bool round = false;
    WalkOptions options;
    HoleWalkOptions holeOptions;
    RoundWalkOptions roundOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::printf("%s", kUsage), 0;
        if (arg == "--round") {
            round = true;
            continue;
        }
        if (i + 1 >= argc) return fail("missing value after " + arg);
        const char* value = argv[++i];
        double v = 0;
        bool ok = true;
        if (arg == "--points") points = value;
        else if (arg == "--course") course = value;
        else if (arg == "--nmea") nmea = value;
        else if (arg == "--comment") comment = value;
        else if (arg == "--hole") ok = std::sscanf(value, "%d:%d", &courseIndex, &hole) == 2;
        else if (arg == "--pace") ok = number(value, &v) && v > 0.1 && v < 10 && (options.metresPerSecond = v, true);
        else if (arg == "--seed") ok = number(value, &v) && v >= 0 && v < 4294967296.0 && (options.seed = static_cast<uint32_t>(v), true);
        else if (arg == "--stand-at-tee")
            ok = number(value, &v) && v >= 0 && v <= 3600 &&
                 (holeOptions.standAtTee = roundOptions.standAtFirstTee = static_cast<int>(v), true);
        else return fail("unknown option " + arg + "\n" + kUsage);
        if (!ok) return fail("bad value for " + arg + ": " + value);
    }
    if (nmea.empty() || points.empty() == course.empty())
        return fail(std::string("--nmea and one of --points or --course are needed\n") + kUsage);
    if (!course.empty() && round == (hole >= 0))
        return fail(std::string("--course takes one of --hole or --round\n") + kUsage);
    std::string text, error;
    const std::string& input = points.empty() ? course : points;
    if (!readText(input, &text)) return fail("cannot read " + input);
    Walk walk;
    if (!points.empty()) {
        if (!walkParse(text, &walk, &error)) return fail(points + ": " + error);
    } else {
        CourseDescSet set;
        if (!courseParseDescription(text, "", &set, &error)) return fail(course + ": " + error);
        if (set.clubs.empty()) return fail(course + " describes no club");
        const bool walked = round ? walkRound(set.clubs.front(), roundOptions, &walk, &error)
                                  : walkAcrossHoles(set.clubs.front(), courseIndex, hole, holeOptions, &walk, &error);
        if (!walked) return fail(course + ": " + error);
    }
    std::vector<WalkFix> fixes = walkGenerate(walk, options);
    std::string out = walkToNmea(fixes, options, comment);
    if (!toolSaveFile(nmea, std::vector<uint8_t>(out.begin(), out.end()))) return fail("cannot write " + nmea);
    std::printf("%zu seconds of walk written to %s\n", fixes.size(), nmea.c_str());
    return 0;
}
