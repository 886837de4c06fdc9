// Block reads of the map archive: through the cache when every block is
// already there (cached), when none is (uncached: read and inflate), and
// zlib's own inflate of the same stored blocks from memory, for scale.
// Rates are bytes of decompressed section data per second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "host/host_settings.h"
#include "tools/map_archive_writer.h"

namespace {

constexpr uint32_t kShift = 13;  // 8 KB blocks
constexpr uint32_t kBlockSize = 1u << kShift;
constexpr uint32_t kBlocks = 2048;  // 16 MB of section data

// Records shaped like tile data: coordinates that wander in small steps,
// rising ids, a few kinds and short name texts, so zlib gets the ratio it
// gets on map data (about 2:1 to 3:1) rather than on zeros or noise.
std::vector<uint8_t> mapLikeBytes(size_t size) {
    static const char* words[] = {"Eki", "Dori", "Machi", "Kawa", "Yama", "Bashi", "Koen", "Jinja"};
    std::mt19937 random(11);
    CMapSectionBytes out;
    uint16_t x = 2000, y = 2000;
    uint32_t id = 1000;
    while (out.Size() < size) {
        x = static_cast<uint16_t>((x + random() % 41 - 20) % 4000);
        y = static_cast<uint16_t>((y + random() % 41 - 20) % 4000);
        out.PutU16(x);
        out.PutU16(y);
        out.PutU32(id += 1 + random() % 3);
        out.PutU8(static_cast<uint8_t>(random() % 6));
        const char* w = words[random() % 8];
        out.PutBytes(w, std::strlen(w));
        out.PutU8(0);
    }
    out.Bytes().resize(size);
    return out.Bytes();
}

struct Archive {
    std::string path;  // device path
    CMapArchive archive;
    std::vector<uint8_t> bytes;
};

// Builds both storage forms once, under a temporary device root.
Archive& archiveOf(CMapArchiveWriter::Storage storage) {
    static std::string root = [] {
        std::string r = (std::filesystem::temp_directory_path() / "tq-bench-map").string();
        std::filesystem::create_directories(r + "/sd card");
        hostSetDeviceRoot(r);
        return r;
    }();
    static Archive forms[2];
    Archive& a = forms[storage == CMapArchiveWriter::MAP_STORE_PLAIN];
    if (a.archive.IsOpen()) return a;
    CMapArchiveWriter w;
    w.SetStorage(storage);
    w.SetBlockShift(kShift);
    w.SetSection(12, mapLikeBytes(static_cast<size_t>(kBlocks) * kBlockSize));
    std::string error;
    const char* name = storage == CMapArchiveWriter::MAP_STORE_PLAIN ? "plain.zfs" : "table.zfs";
    if (!w.Build(&a.bytes, &error) || !w.WriteFile(root + "/sd card/" + name, &error)) {
        std::fprintf(stderr, "cannot build the archive: %s\n", error.c_str());
        std::abort();
    }
    a.path = std::string("\\sd card\\") + name;
    if (a.archive.Open(a.path.c_str()) != 0) std::abort();
    return a;
}

void BM_ZlibInflateFromMemory(benchmark::State& state) {
    Archive& a = archiveOf(CMapArchiveWriter::MAP_STORE_BLOCK_TABLE);
    const uint32_t* table = mapWriterBlockTable(a.bytes);
    const MapArchiveHeader* h = mapWriterHeader(a.bytes);
    const uint8_t* data = a.bytes.data() + (h->tablePages + 1) * MAP_TABLE_PAGE_SIZE;
    std::vector<uint8_t> out(kBlockSize);
    uint64_t stored = 0;
    uint32_t b = 0;
    for (auto _ : state) {
        uint32_t start = table[b] & MAP_BLOCK_OFFSET_MASK;
        uint32_t end = b + 1 < h->blockCount ? table[b + 1] & MAP_BLOCK_OFFSET_MASK : h->dataSize;
        uLongf n = kBlockSize;
        if (table[b] & MAP_BLOCK_ZLIB)
            uncompress(out.data(), &n, data + start, end - start);
        else
            std::memcpy(out.data(), data + start, end - start);
        benchmark::DoNotOptimize(out.data());
        stored += end - start;
        b = (b + 1) % h->blockCount;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockSize);
    state.counters["stored_ratio"] = static_cast<double>(stored) / (static_cast<double>(state.iterations()) * kBlockSize);
}
BENCHMARK(BM_ZlibInflateFromMemory);

// Every read misses: the cache has 16 slots and the blocks come round in
// order, so each GetBlock reads the file and (table form) inflates.
void BM_UncachedBlockRead(benchmark::State& state) {
    auto storage = static_cast<CMapArchiveWriter::Storage>(state.range(0));
    Archive& a = archiveOf(storage);
    CMapBlockCache cache;
    if (cache.Init(&a.archive, 16 * kBlockSize, MAP_SECTION_COUNT) != 0) std::abort();
    uint32_t b = 0;
    for (auto _ : state) {
        const uint8_t* p = cache.GetBlock(12, b, nullptr, nullptr);
        if (!p) std::abort();
        benchmark::DoNotOptimize(p[kBlockSize - 1]);
        cache.Release(p);
        b = (b + 1) % kBlocks;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockSize);
    state.SetLabel(storage == CMapArchiveWriter::MAP_STORE_PLAIN ? "plain" : "zlib");
}
BENCHMARK(BM_UncachedBlockRead)->Arg(CMapArchiveWriter::MAP_STORE_BLOCK_TABLE)->Arg(CMapArchiveWriter::MAP_STORE_PLAIN);

// Every read hits: 256 blocks (2 MB) in the program's 4 MB cache. A hit is
// a lookup and a reference; the rate counts the block's bytes as read, and
// a copy of them is what a stream reader would add on top.
CMapBlockCache& warmCache() {
    static CMapBlockCache cache;
    static bool ready = [] {
        Archive& a = archiveOf(CMapArchiveWriter::MAP_STORE_BLOCK_TABLE);
        if (cache.Init(&a.archive, 4194304, MAP_SECTION_COUNT) != 0) std::abort();
        for (uint32_t b = 0; b < 256; ++b) cache.Release(cache.GetBlock(12, b, nullptr, nullptr));
        return true;
    }();
    (void)ready;
    return cache;
}

void BM_CachedBlockRead(benchmark::State& state) {
    CMapBlockCache& cache = warmCache();
    uint32_t b = static_cast<uint32_t>(state.thread_index()) * 37;
    for (auto _ : state) {
        const uint8_t* p = cache.GetBlock(12, b, nullptr, nullptr);
        benchmark::DoNotOptimize(p);
        cache.Release(p);
        b = (b + 1) & 255;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockSize);
}
BENCHMARK(BM_CachedBlockRead)->Threads(1)->Threads(4);

// A reader walking a cached section in 16-byte records through a stream:
// the cache lock is taken only at block borders.
void BM_CachedStreamRead(benchmark::State& state) {
    CMapBlockCache& cache = warmCache();
    CMapStream* stream = CMapStream::Open(&cache, 12);
    uint8_t record[16];
    for (auto _ : state) {
        if (stream->position >= 256 * kBlockSize) stream->position = 0;
        benchmark::DoNotOptimize(stream->Read(record, sizeof record));
        benchmark::DoNotOptimize(record);
    }
    mapCloseStream(&cache, stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sizeof record);
}
BENCHMARK(BM_CachedStreamRead);

}  // namespace
