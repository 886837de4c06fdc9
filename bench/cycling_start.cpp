// The cycling program's start: from starting the process, headless, to the
// first map frame on its display (target: under 500 ms). The device root
// holds what the demo gives it: the device's pictures and texts and the
// Kyoto map converted from the OpenStreetMap extract of the tests, with the
// last position at the map's start point; no GPS. The program says when it
// painted its first map image (its debug line "main map: first frame",
// TQ_DEBUG=1); each run then ends with the long right press.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cycling/map/archive/map_archive.h"
#include "host/host_settings.h"
#include "tools/cyc_records_writer.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/osm/osm_map_build.h"
#include "tools/picture_painter.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "cycling start bench: %s\n", what.c_str());
    std::abort();
}

struct Root {
    std::string path;
    std::string program;

    Root() {
        path = (fs::temp_directory_path() /
                ("tq_bench_start_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                   .string();
        fs::create_directories(path + "/sd card");
        hostSetDeviceRoot(path);
        program = (fs::read_symlink("/proc/self/exe").parent_path() / "trevano_s").string();
        if (!fs::exists(program)) fail("no " + program);

        std::vector<CatalogueEntry> all, used;
        std::string error;
        if (!toolReadCatalogue(std::string(TQ_SOURCE_DIR) + "/tools/data/catalogue.tsv", &all, &error)) fail(error);
        for (const CatalogueEntry& e : all)
            if (e.archive == "cycling") used.push_back(e);
        PicturePainter painter;
        DeviceArchives archives;
        if (!painter.Open(PictureFontFiles{}, &error) || !toolBuildDeviceArchives(used, painter, &archives, &error) ||
            !toolWriteDeviceArchives(archives, path + "/sd card", path + "/golf", &error))
            fail(error);

        OsmConvertOptions options;
        options.input = std::string(TQ_SOURCE_DIR) + "/tests/data/osm/kyoto-shimogyo.osm.pbf";
        options.output = path + "/sd card/navimap.zfs";
        options.place = "京都府/京都市/下京区";
        OsmStats stats;
        if (!osmConvert(options, &stats, &error)) fail(error);

        // Start where the map starts, as a rider of the demo would.
        CMapArchive archive;
        if (archive.Open("\\sd card\\navimap.zfs")) fail("cannot open the converted map");
        const MapArchiveHeader* header = archive.Header();
        ToolLastInfo info;
        for (ToolLastInfoMode& mode : info.modes) {
            // Map units are 1e-5 degree, the stored position 1e-6.
            mode.longitude = header->startLon * 10;
            mode.latitude = header->startLat * 10;
        }
        if (!toolWriteLastInfo(path + "/sd card/lastinfo.lxt", info)) fail("cannot write the last info");
        std::ofstream(path + "/input.txt") << "until " << path << "/stop 60000\nkey R press 1500\n";
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_StartToFirstMapFrame(benchmark::State& state) {
    static Root root;
    const std::string cmd = "TQ_HEADLESS=1 TQ_DEBUG=1 TQ_POWER_NO_EXIT= TQ_SERIAL_COM2= TQ_SERIAL_COM2_TREVANO_S= "
                            "TQ_ROOT='" + root.path + "' TQ_INPUT='" + root.path + "/input.txt' '" + root.program +
                            "' 2>&1 >/dev/null";
    for (auto _ : state) {
        fs::remove(root.path + "/stop");
        const auto started = std::chrono::steady_clock::now();
        FILE* out = popen(cmd.c_str(), "r");
        if (!out) fail("cannot start " + root.program);
        char line[512];
        bool seen = false;
        while (!seen && fgets(line, sizeof line, out)) seen = std::string(line).find("main map: first frame") == 0;
        const auto shown = std::chrono::steady_clock::now();
        std::ofstream(root.path + "/stop") << "";
        while (fgets(line, sizeof line, out)) {
        }
        pclose(out);
        if (!seen) {
            state.SkipWithError("the program ended without a map frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - started).count());
    }
}
BENCHMARK(BM_StartToFirstMapFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
