// tq_course: writes golf course data from a description, reads score
// exports, and turns mapped golf courses into descriptions.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/course_description.h"
#include "tools/course_generator.h"
#include "tools/course_writer.h"
#include "tools/hole_sheet.h"
#include "tools/osm_golf.h"
#include "tools/score_export_reader.h"
#include "tools/tool_file.h"

namespace {

// Printed to standard output by --help, and to standard error after the reason when the command
// line is wrong.
const char kUsage[] =
    "usage:\n"
    "  tq_course write <description> <folder> [damage...]\n"
    "      writes gcindex.sna and <id>.sny for every club of the description\n"
    "      damage (for trials of the readers):\n"
    "        --bad-check <id|index>    flip the check byte of a club file or the index\n"
    "        --used-length <id> <n>    replace a club file's trailing used length\n"
    "        --truncate <id|index> <n> cut n bytes from the end of the file\n"
    "  tq_course read-score <file.sc4>\n"
    "      prints the plain header and the deciphered lines of a score export\n"
    "  tq_course from-osm <extract.osm.pbf|.osm> <description> [--club-id <n>] [--pref <n>] [--name <text>]\n"
    "                     [--date <yymmdd>]\n"
    "      turns the golf course mapped in an OpenStreetMap extract into a description;\n"
    "      the club's data date is today unless given\n"
    "  tq_course draw <description> <folder> [--sheet <file.png>]\n"
    "      draws every hole of the first club as the whole-hole view shows it (hole-NN.png),\n"
    "      and a contact sheet of them all\n"
    "  tq_course generate <clubs> <folder> [--seed <n>] [--index-only]\n"
    "      writes a made-up database of that many clubs over the 47 prefectures\n"
    "  tq_course --help\n";

// Returns 2 for a bad command line, which keeps it apart from the 1 that the commands return when
// the work itself fails.
int usageError(const std::string& why) {
    std::fprintf(stderr, "tq_course: %s\n\n%s", why.c_str(), kUsage);
    return 2;
}

// Binary mode keeps the bytes as they are on disk. An empty file succeeds with empty text; false
// means the file could not be opened.
bool readText(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Takes a whole decimal number of zero or more: "12" passes, while "", "12k" and "-1" fail. A
// number too big for the type comes back as the largest long long, which the callers' own upper
// limits then reject. The value is stored even on failure, so the result must be checked before it
// is used.
bool parseCount(const char* text, long long* v) {
    char* end = nullptr;
    *v = std::strtoll(text, &end, 10);
    return end && end != text && !*end && *v >= 0;
}

// Parses all options before touching the disk, so a bad option leaves no files behind. The whole
// set is then written undamaged, and the damage is done afterwards by reading the chosen files
// back, changing them and saving them again.
int write(int argc, char** argv) {
    if (argc < 4) return usageError("write takes a description and a folder");
    // Options for the same target gather in one entry, so --bad-check 12 and --truncate 12 4 are
    // applied to 12.sny in a single pass.
    std::map<std::string, CourseDamage> damage;  // "index" or a club id
    for (int k = 4; k < argc; ++k) {
        std::string opt = argv[k];
        long long n = 0;
        if (opt == "--bad-check" && k + 1 < argc) {
            damage[argv[++k]].badCheck = true;
        } else if ((opt == "--used-length" || opt == "--truncate") && k + 2 < argc) {
            std::string target = argv[++k];
            // The upper limit lets the cut below fit 32 bits without loss.
            if (!parseCount(argv[++k], &n) || n > 0xFFFFFFFFll) return usageError("not a byte count: " + std::string(argv[k]));
            if (opt == "--used-length") damage[target].usedLength = n;
            else damage[target].truncate = static_cast<uint32_t>(n);
        } else {
            return usageError("unknown or incomplete option " + opt);
        }
    }
    std::string text, error;
    // The comma discards fprintf's result, so the function returns 1 after the message; the other
    // one-line failures here work the same way.
    if (!readText(argv[2], &text)) return std::fprintf(stderr, "tq_course: cannot read %s\n", argv[2]), 1;
    CourseDescSet set;
    // For "in/club.txt" this is "in"; for a bare file name it is empty.
    std::string base = std::filesystem::path(argv[2]).parent_path().string();
    if (!courseParseDescription(text, base, &set, &error))
        return std::fprintf(stderr, "tq_course: %s: %s\n", argv[2], error.c_str()), 1;
    std::string folder = argv[3];
    if (!courseWriteSet(set, folder, &error)) return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
    for (const auto& [target, d] : damage) {
        bool club = target != "index";
        // Target "index" means gcindex.sna, and "12" means 12.sny. A target with no such file ends
        // the command with 1, but the files already written stay.
        std::string path = folder + "/" + (club ? target + ".sny" : "gcindex.sna");
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::fprintf(stderr, "tq_course: no file %s to damage\n", path.c_str()), 1;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        courseDamageFile(&bytes, d, club);
        if (!toolSaveFile(path, bytes)) return std::fprintf(stderr, "tq_course: cannot write %s\n", path.c_str()), 1;
    }
    // Course files made from OpenStreetMap data are a derived database:
    // each carries the attribution beside it, as the map archive does.
    if (text.find(kOsmAttribution) != std::string::npos) {
        // The test looks at the raw description text, so the attribution line that from-osm puts
        // at the top is enough to trigger it. Without that line no notes are written.
        const std::string line = std::string(kOsmAttribution) + "\n";
        const std::vector<uint8_t> note(line.begin(), line.end());
        std::vector<std::string> written = {"gcindex.sna"};
        // Note names are built from the file names, as in 12.sny.attribution.txt, so this list has
        // to follow the names the course files are written under.
        for (const CourseDescClub& club : set.clubs) written.push_back(std::to_string(club.id) + ".sny");
        for (const std::string& name : written)
            if (!toolSaveFile(folder + "/" + name + ".attribution.txt", note))
                return std::fprintf(stderr, "tq_course: cannot write the attribution beside %s\n", name.c_str()), 1;
    }
    std::printf("%zu club(s) written to %s\n", set.clubs.size(), folder.c_str());
    return 0;
}

// The header and lines are printed with a line feed each, so a last line that was cut short looks
// like the others in the output.
int readScore(int argc, char** argv) {
    if (argc != 3) return usageError("read-score takes one file");
    ScoreExportText t;
    // False covers both a file that cannot be opened and one shorter than 13 bytes, hence the
    // shared message.
    if (!scoreReadExportFile(argv[2], &t))
        return std::fprintf(stderr, "tq_course: %s is not a score export\n", argv[2]), 1;
    std::printf("%s\n", t.header.c_str());
    for (const std::string& line : t.lines) std::printf("%s\n", line.c_str());
    return 0;
}

// Converts first and saves only on success, so a failed conversion leaves an existing description
// untouched.
int fromOsm(int argc, char** argv) {
    if (argc < 4) return usageError("from-osm takes an extract and a description to write");
    OsmGolfOptions options;
    for (int k = 4; k < argc; ++k) {
        std::string opt = argv[k];
        long long n = 0;
        if (opt == "--name" && k + 1 < argc) {
            options.name = argv[++k];
        } else if (opt == "--date" && k + 1 < argc) {
            options.date = argv[++k];
        } else if ((opt == "--club-id" || opt == "--pref") && k + 1 < argc && parseCount(argv[k + 1], &n) && n <= 65535) {
            // The condition has only peeked at the number; it is consumed here. A bad or too large
            // number fails the condition and ends up as a usage error.
            ++k;
            if (opt == "--club-id") options.clubId = static_cast<int>(n);
            else options.prefId = static_cast<int>(n);
        } else {
            return usageError("unknown or incomplete option " + opt);
        }
    }
    CourseDescSet set;
    std::string error;
    if (!osmGolfConvert(argv[2], options, &set, &error)) return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
    // The attribution travels inside the description itself: write and draw later search the text
    // for it.
    std::string text = "# " + std::string(kOsmAttribution) + "\n" + courseFormatDescription(set);
    if (!toolSaveFile(argv[3], std::vector<uint8_t>(text.begin(), text.end())))
        return std::fprintf(stderr, "tq_course: cannot write %s\n", argv[3]), 1;
    return 0;
}

// Accepts exactly four arguments, or six with --sheet in fifth place, so the sheet path can be
// read from argv[5] without further checks.
int draw(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--sheet"))
        return usageError("draw takes a description, a folder and optionally --sheet <file.png>");
    std::string text, error;
    if (!readText(argv[2], &text)) return std::fprintf(stderr, "tq_course: cannot read %s\n", argv[2]), 1;
    CourseDescSet set;
    if (!courseParseDescription(text, std::filesystem::path(argv[2]).parent_path().string(), &set, &error))
        return std::fprintf(stderr, "tq_course: %s: %s\n", argv[2], error.c_str()), 1;
    // Needed before front() below, which is undefined on an empty list.
    if (set.clubs.empty()) return std::fprintf(stderr, "tq_course: %s describes no club\n", argv[2]), 1;
    std::error_code made;
    // The overload with an error code does not throw on a file system error, and a folder that
    // already exists is no error.
    std::filesystem::create_directories(argv[3], made);
    // Drawings of mapped data carry its attribution, as the course files do.
    const std::string note = text.find(kOsmAttribution) != std::string::npos ? kOsmAttribution : "";
    if (!toolWriteHoleDrawings(set.clubs.front(), argv[3], argc == 6 ? argv[5] : "", note, &error))
        return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
    return 0;
}

// Builds the set in memory, then takes one of two ways out: the full writer, or the index file
// alone.
int generate(int argc, char** argv) {
    if (argc < 4) return usageError("generate takes a club count and a folder");
    CourseGenOptions options;
    long long n = 0;
    // Zero passes this check; 100000 is the highest count taken.
    if (!parseCount(argv[2], &n) || n > 100000) return usageError("not a club count: " + std::string(argv[2]));
    options.clubs = static_cast<int>(n);
    for (int k = 4; k < argc; ++k) {
        std::string opt = argv[k];
        // The variable n can be reused for the seed because the club count has already been copied
        // into the options. The limit is the largest 32-bit value, so the cast keeps the seed
        // whole.
        if (opt == "--seed" && k + 1 < argc && parseCount(argv[k + 1], &n) && n <= 0xFFFFFFFFll) {
            options.seed = static_cast<uint32_t>(n);
            ++k;
        } else if (opt == "--index-only") {
            options.withCourses = false;
        } else {
            return usageError("unknown or incomplete option " + opt);
        }
    }
    CourseDescSet set;
    std::string error;
    if (!courseGenerateSet(options, &set, &error)) return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
    if (options.withCourses) {
        if (!courseWriteSet(set, argv[3], &error)) return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
    } else {
        std::vector<uint8_t> bytes;
        // With --index-only the full writer is skipped, so the index name is spelled out here and
        // must stay the same as the one write uses for its damage and attribution.
        std::string path = std::string(argv[3]) + "/gcindex.sna";
        if (!courseBuildIndexFile(set, &bytes, &error)) return std::fprintf(stderr, "tq_course: %s\n", error.c_str()), 1;
        if (!toolSaveFile(path, bytes)) return std::fprintf(stderr, "tq_course: cannot write %s\n", path.c_str()), 1;
    }
    std::printf("%zu club(s) written to %s\n", set.clubs.size(), argv[3]);
    return 0;
}

}  // namespace

// Each command receives the full argument list, so its own arguments start at argv[2] and it
// checks the count itself before reading them. The command's result becomes the exit code: 0 for
// success, 1 for failed work, 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command");
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") return std::printf("%s", kUsage), 0;
    if (cmd == "write") return write(argc, argv);
    if (cmd == "read-score") return readScore(argc, argv);
    if (cmd == "from-osm") return fromOsm(argc, argv);
    if (cmd == "generate") return generate(argc, argv);
    if (cmd == "draw") return draw(argc, argv);
    return usageError("unknown command " + cmd);
}
