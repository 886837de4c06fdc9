// osm2navimap: builds a map archive ("navimap.zfs") from an OpenStreetMap
// extract, with the ODbL attribution beside it.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/osm/osm_map_build.h"
#include "tools/osm/osm_readings.h"

namespace {

// The stream is the caller's choice: help that was asked for goes to stdout, a wrong command line
// to stderr. The one %s in the text is filled with the default dictionary path.
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: osm2navimap [options] <extract.osm.pbf|.osm|.osm.bz2|.osm.gz> <navimap.zfs>\n"
                 "\n"
                 "Converts an OpenStreetMap extract into the cycling program's map archive:\n"
                 "roads with classes, one-way streets, names and route numbers; water, green,\n"
                 "buildings and railways; places, street names, genres and points of interest\n"
                 "with kana readings (name:ja_kana, name:ja-Hira, else MeCab with IPAdic),\n"
                 "phone numbers and addresses. Positions go to the Tokyo datum.\n"
                 "The archive is written whole or not at all; <archive>.attribution.txt beside\n"
                 "it carries the licence line that every copy must keep.\n"
                 "\n"
                 "options:\n"
                 "  --name <text>        the archive's name (at most 20 bytes; default: the extract's name)\n"
                 "  --place <p/m[/w]>    prefecture/municipality[/ward] of an extract without\n"
                 "                       administrative boundaries (default: the nearest prefecture\n"
                 "                       seat), e.g. 京都府/京都市/下京区\n"
                 "  --mecab-dic <dir>    MeCab dictionary (default %s)\n"
                 "  --quiet              no progress line\n"
                 "  --help               this text\n",
                 OSM_MECAB_DICTIONARY);
}

}  // namespace

// Reads the arguments, runs osmConvert and prints the counts. The exit status is 0 on success or
// help, 1 when the conversion fails and 2 for a wrong command line. Progress and errors go to
// stderr, so stdout holds nothing but the summary or the help.
int main(int argc, char** argv) {
    OsmConvertOptions options;
    bool quiet = false;
    std::string files[2];
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i on, so the loop does not see it again.
        // Whatever follows is taken as the value: "--name --quiet" names the archive "--quiet".
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "osm2navimap: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        // Acts at once, so arguments after it are not looked at.
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--name" || arg == "--place" || arg == "--mecab-dic") {
            const char* v = value(arg.c_str());
            if (!v) return 2;
            (arg == "--name" ? options.name : arg == "--place" ? options.place : options.dictionary) = v;
        } else if (arg.rfind("--", 0) == 0) {
            // Only a double dash marks an option; an argument such as "-x" falls through and
            // counts as a file name.
            std::fprintf(stderr, "osm2navimap: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else if (fileCount < 2) {
            // The order decides the role: the first name is the extract, the second the archive.
            files[fileCount++] = arg;
        } else {
            std::fprintf(stderr, "osm2navimap: one extract and one archive, not more (see --help)\n");
            return 2;
        }
    }
    if (fileCount != 2) {
        usage(stderr);
        return 2;
    }
    options.input = files[0];
    options.output = files[1];
    if (!quiet) {
        // The carriage return writes each report over the last one, and the stage name is padded
        // to ten characters so that a shorter name still covers a longer one.
        options.progress = [](const char* stage, uint64_t objects, double part) {
            std::fprintf(stderr, "\r%-10s %llu OSM objects, %3.0f%% of the extract read", stage,
                         static_cast<unsigned long long>(objects), part * 100.0);
            std::fflush(stderr);
        };
    }
    OsmStats stats;
    std::string error;
    const bool ok = osmConvert(options, &stats, &error);
    // The progress line has no newline of its own; this one keeps the error or the summary from
    // running on behind it.
    if (!quiet && stats.Objects() > 0) std::fprintf(stderr, "\n");
    if (!ok) {
        std::fprintf(stderr, "osm2navimap: %s\n", error.c_str());
        return 1;
    }
    // A measured time of zero gives a rate of 0 rather than a division by zero.
    const double rate = stats.seconds > 0 ? stats.Objects() / stats.seconds : 0.0;
    std::printf("%s: %llu nodes, %llu ways, %llu relations -> %llu links, %llu junctions, %llu features, "
                "%llu streets, %llu points of interest\n",
                options.output.c_str(), static_cast<unsigned long long>(stats.nodes),
                static_cast<unsigned long long>(stats.ways), static_cast<unsigned long long>(stats.relations),
                static_cast<unsigned long long>(stats.links), static_cast<unsigned long long>(stats.junctions),
                static_cast<unsigned long long>(stats.features), static_cast<unsigned long long>(stats.streets),
                static_cast<unsigned long long>(stats.pois));
    if (stats.mergedPois > 0)
        std::printf("joined %llu points of interest with one of their name and genre nearby\n",
                    static_cast<unsigned long long>(stats.mergedPois));
    // One line covers all three kinds of loss, so a count of 0 can stand beside the others.
    if (stats.droppedLinks > 0 || stats.droppedFeatures > 0 || stats.droppedLines > 0)
        std::printf("left out where a tile or junction had no room: %llu road links, %llu buildings, "
                    "%llu coarse road lines\n",
                    static_cast<unsigned long long>(stats.droppedLinks),
                    static_cast<unsigned long long>(stats.droppedFeatures),
                    static_cast<unsigned long long>(stats.droppedLines));
    std::printf("converted %llu OSM objects in %.2f s (%.0f objects/s)\n",
                static_cast<unsigned long long>(stats.Objects()), stats.seconds, rate);
    return 0;
}
