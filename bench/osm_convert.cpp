// The map converter's rate in OSM objects per second on a made-up city
// extract: a grid of named streets (a node every 20 m), blocks of buildings
// and a restaurant in every tenth building, written as PBF once per size.
// The sizes are about 0.1 M, 1 M and (with TQ_BENCH_OSM_FULL=1) 10 M nodes,
// the last one the size of a prefecture's extract. TQ_BENCH_OSM=<file>
// measures a real extract instead. Reports objects/s and the peak resident
// memory of the process.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_osm_maps.h"
#include "tools/osm/osm_map_build.h"

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void convert(benchmark::State& state, const std::string& input) {
    const std::string output = (std::filesystem::temp_directory_path() / "tq-bench-navimap.zfs").string();
    OsmStats stats;
    for (auto _ : state) {
        OsmConvertOptions o;
        o.input = input;
        o.output = output;
        o.place = "京都府/京都市";
        std::string error;
        if (!osmConvert(o, &stats, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["objects"] = static_cast<double>(stats.Objects());
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(stats.Objects()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak MB"] = peakMegabytes();
    std::filesystem::remove(output);
    std::filesystem::remove(osmAttributionPath(output));
}

void BM_ConvertCity(benchmark::State& state) {
    convert(state, benchMakeCity(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

void registerAll() {
    if (const char* file = std::getenv("TQ_BENCH_OSM"))
        benchmark::RegisterBenchmark("BM_ConvertExtract", [f = std::string(file)](benchmark::State& s) { convert(s, f); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    // About 0.1 M, 1 M and 10 M nodes.
    benchmark::RegisterBenchmark("BM_ConvertCity", BM_ConvertCity)->Args({60, 4})->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ConvertCity", BM_ConvertCity)->Args({160, 8})->Unit(benchmark::kSecond)->Iterations(1);
    if (std::getenv("TQ_BENCH_OSM_FULL"))
        benchmark::RegisterBenchmark("BM_ConvertCity", BM_ConvertCity)
            ->Args({400, 12})
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
}

const int kRegistered = (registerAll(), 0);

}  // namespace
