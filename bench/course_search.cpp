// The course searches over a made-up database of 3000 clubs: by position
// (a player inside one club's area) and by prefecture and kana row, beside
// opening and deciphering the index alone, which each search does first.
// The search screen runs them on the UI thread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "golf/course/course_data_file.h"
#include "golf/course/course_search.h"
#include "host/host_settings.h"
#include "tools/course_generator.h"
#include "tools/tool_file.h"

namespace {

// Generates a course index in a temporary device root and times reading and searching it. db()
// builds it on first use and also sets the device root, so each benchmark calls it before it
// touches a path below kRoot. The generated clubs stay in memory beside the file, and the searches
// take their arguments from them, so that a hit is certain to be there.
constexpr const char* kRoot = "\\Storage Card\\";

struct Database {
    std::string root;
    CourseDescSet set;
    int busiestPref = 0;

    Database() {
        root = (std::filesystem::temp_directory_path() /
                ("tq_bench_course_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                   .string();
        hostSetDeviceRoot(root);
        CourseGenOptions options;
        options.clubs = 3000;
        options.withCourses = false;
        std::string error;
        std::vector<uint8_t> bytes;
        // Without an index no figure here would mean anything, so a failure in generating,
        // building or saving ends the program.
        if (!courseGenerateSet(options, &set, &error) || !courseBuildIndexFile(set, &bytes, &error) ||
            !toolSaveFile(root + "/Storage Card/data/gcindex.sna", bytes))
            std::abort();
        std::map<int, int> perPref;
        for (const CourseDescClub& c : set.clubs) ++perPref[c.prefId];
        // Looking up the initial 0 may add an empty entry during the walk, which a std::map allows
        // without upsetting its iterators. Only a larger count replaces the choice, so a tie goes
        // to the lowest number: counts 5, 9, 9 for 1, 2, 3 choose 2.
        for (const auto& [pref, n] : perPref)
            if (n > perPref[busiestPref]) busiestPref = pref;
    }
    ~Database() { std::filesystem::remove_all(root); }
};

Database& db() {
    static Database d;
    return d;
}

void BM_DecipherIndex(benchmark::State& state) {
    Database& d = db();
    CCourseDataFile file;
    for (auto _ : state) {
        if (file.OpenIndex(kRoot) != CRS_OK) state.SkipWithError("no index");
        benchmark::DoNotOptimize(file.GetBody());
        // Released on each pass, so that the next one opens the index anew.
        file.Release();
    }
    (void)d;
}
BENCHMARK(BM_DecipherIndex)->Unit(benchmark::kMillisecond);

void BM_ByPosition(benchmark::State& state) {
    Database& d = db();
    // The middle club of the list, and below the middle of its bounds, a point inside its area.
    // Areas of other clubs may cover it too, hence the check for at least one result.
    const CourseDescClub& club = d.set.clubs[d.set.clubs.size() / 2];
    CLatLon inside((club.north + club.south) / 2, (club.east + club.west) / 2);
    CCourseSearch search;
    search.SetRoot(kRoot);
    for (auto _ : state) {
        if (search.ByPosition(inside) != 1 || search.GetResults().GetCount() < 1) state.SkipWithError("no hit");
    }
}
BENCHMARK(BM_ByPosition)->Unit(benchmark::kMillisecond);

void BM_ByPrefecture(benchmark::State& state) {
    Database& d = db();
    CCourseSearch search;
    search.SetRoot(kRoot);
    for (auto _ : state) {
        if (search.ByPrefecture(d.busiestPref, 0xB1) != 1) state.SkipWithError("search failed");
    }
    state.counters["clubs_in_prefecture"] = 0;
    // Adds 1 for each club of the prefecture, whatever its kana row, so the counter can exceed the
    // number of results.
    for (const CourseDescClub& c : d.set.clubs) state.counters["clubs_in_prefecture"] += c.prefId == d.busiestPref;
}
BENCHMARK(BM_ByPrefecture)->Unit(benchmark::kMillisecond);

}  // namespace
