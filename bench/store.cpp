// Costs of the storage primitives on the paths the programs run often:
// checking a settings block, switching the string archive's language, and
// saving records that did not change.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_crc16.h"
#include "common/ui/storage/store_record.h"
#include "common/ui/storage/store_strings.h"
#include "host/host_settings.h"
#include "tools/record_store_writer.h"
#include "tools/string_arc_writer.h"

namespace {

std::string benchRoot() {
    static std::string root = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tq-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        std::string dir = mkdtemp(buf.data()) ? buf.data() : "/tmp";
        hostSetDeviceRoot(dir);
        return dir;
    }();
    return root;
}

void BM_CheckSettingsBlock(benchmark::State& state) {
    std::vector<uint8_t> block = toolMakeTaggedBlock(8192, "TQTEST CONFIGURE", 1, 1, std::vector<uint8_t>(100, 7));
    for (auto _ : state) benchmark::DoNotOptimize(storeCheckBlock(block.data(), 8192, "TQTEST CONFIGURE", 1, 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8190);
}
BENCHMARK(BM_CheckSettingsBlock);

// Two languages of 3000 texts each, loaded in turn.
void BM_SelectLanguage(benchmark::State& state) {
    const std::string root = benchRoot();
    std::vector<StringArcLanguage> langs(2);
    for (int l = 0; l < 2; ++l)
        for (int g = 0; g < STORE_ARC_GROUP_COUNT; ++g)
            for (int i = 0; i < 250; ++i)
                langs[static_cast<size_t>(l)].groups[g].push_back("text " + std::to_string(l) + "/" +
                                                                  std::to_string(g) + "/" + std::to_string(i));
    toolWriteStringArchive(root + "/string.arc", langs, STORE_ARC_CYCLING);
    CStringArchive arc;
    arc.Open("\\string.arc", 0);
    int language = 0;
    for (auto _ : state) {
        language ^= 1;
        benchmark::DoNotOptimize(arc.SelectLanguage(language));
    }
}
BENCHMARK(BM_SelectLanguage);

// A save whose records equal memory costs a comparison and no card write.
void BM_WriteUnchangedRecords(benchmark::State& state) {
    benchRoot();
    CRecordStore store;
    store.Open("\\bench.ext");
    std::vector<uint8_t> records(2 * STORE_RECORD_SIZE, 0);
    store.Read(0, 2, records.data());
    for (auto _ : state) benchmark::DoNotOptimize(store.Write(0, 2, records.data()));
}
BENCHMARK(BM_WriteUnchangedRecords);

}  // namespace
