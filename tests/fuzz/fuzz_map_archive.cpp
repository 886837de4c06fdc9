// Map archives as a whole: the input is the file. The program's open
// publishes the header's texts and bounds; then the block cache is set up
// on it and every section is read through a stream, front to back and at
// block borders, as the readers read them.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"
#include "tests/fuzz/fuzz_maps.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Bytes read per section: a damaged header may promise gigabytes.
constexpr uint32_t kReadLimit = 1u << 18;

void readSection(CMapBlockCache* cache, uint32_t section) {
    CMapStream* stream = CMapStream::Open(cache, section);
    if (!stream) return;
    const uint64_t size = mapSectionSize(cache, section);
    std::vector<uint8_t> chunk(777);
    uint64_t total = 0;
    while (total < kReadLimit) {
        const uint32_t n = stream->Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
        FUZZ_CHECK(n <= chunk.size());
        total += n;
        if (n < chunk.size()) break;
    }
    FUZZ_CHECK(total <= size);
    // Reads and pins that straddle block borders.
    const uint32_t block = stream->blockSize;
    for (uint32_t at = block - 3; at < size && at < kReadLimit; at += block) {
        uint8_t bytes[8];
        FUZZ_CHECK(stream->ReadAt(bytes, sizeof bytes, at) <= sizeof bytes);
        uint32_t isNew = 0;
        if (const uint8_t* pinned = stream->PinAt(at + 3, 4, nullptr, &isNew)) {
            fuzzTouch(pinned, 4);
            if (isNew) cache->Release(pinned);
        }
    }
    mapCloseStream(cache, stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzWriteFile(FuzzMap::kFile, data, size);
    std::strcpy(theMapArchivePath, FuzzMap::kPath);
    const int opened = mapOpenArchive();
    FUZZ_CHECK(std::strlen(theMapName) <= 20 && std::strlen(theMapEdition) <= 20);
    if (opened == 0) {
        FUZZ_CHECK(theMapArchive && theMapArchive->IsOpen());
        const uint32_t shift = theMapArchive->BlockShift();
        FUZZ_CHECK(shift >= MAP_MIN_BLOCK_SHIFT && shift <= MAP_MAX_BLOCK_SHIFT);
        auto cache = std::make_unique<CMapBlockCache>();
        if (cache->Init(theMapArchive, kFuzzMapCacheBytes, MAP_SECTION_COUNT) == 0) {
            for (uint32_t s = 0; s <= MAP_SECTION_COUNT; ++s) readSection(cache.get(), s);
            // The same blocks again, now from the cache.
            readSection(cache.get(), 0);
        }
    }
    mapCloseArchive();
    return 0;
}
