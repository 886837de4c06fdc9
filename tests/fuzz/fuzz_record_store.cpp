// Record stores and the tagged blocks in them: the first byte picks a block
// layout, the rest is the store's file. A block read either comes back valid
// with both records mended to it, or changes nothing; a block written is in
// the file, byte for byte, once the store is flushed.

#include <cstring>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"
#include "tests/fuzz/fuzz_record_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFile = "sd card/fuzz.dat";
constexpr const char* kPath = "\\sd card\\fuzz.dat";
constexpr size_t kStoreBytes = size_t{STORE_RECORD_SIZE} * STORE_RECORD_COUNT;

std::vector<uint8_t> records(CRecordStore& store) {
    std::vector<uint8_t> bytes(kStoreBytes);
    FUZZ_CHECK(store.Read(0, STORE_RECORD_COUNT, bytes.data()) == STORE_RECORD_COUNT);
    return bytes;
}

// The file's records as the store must hold them: a short file reads as zeros.
std::vector<uint8_t> fileRecords() {
    std::vector<uint8_t> bytes = fuzzReadFile(kFile);
    bytes.resize(kStoreBytes, 0);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const FuzzBlockLayout& b = kFuzzBlocks[in.Byte() % kFuzzBlockCount];
    fuzzWriteFile(kFile, in.data, in.size);
    std::vector<uint8_t> given(in.data, in.data + in.size);
    given.resize(kStoreBytes, 0);
    {
        CRecordStore store;
        FUZZ_CHECK(store.Open(kPath) == 1);
        FUZZ_CHECK(records(store) == given);

        std::vector<uint8_t> block(static_cast<size_t>(b.size));
        int32_t from = -1;
        const int32_t r = storeReadBlock(&store, b.offset, block.data(), b.size, b.tag, b.version1, b.version2, &from);
        const std::vector<uint8_t> after = records(store);
        if (r == 1) {
            FUZZ_CHECK(from == 0 || from == 1);
            FUZZ_CHECK(storeCheckBlock(block.data(), b.size, b.tag, b.version1, b.version2) == 1);
            for (int32_t record = 0; record < STORE_RECORD_COUNT; ++record)
                FUZZ_CHECK(std::memcmp(after.data() + size_t{STORE_RECORD_SIZE} * record + b.offset, block.data(),
                                       block.size()) == 0);
        } else {
            FUZZ_CHECK(r == 0);
            FUZZ_CHECK(after == given);
        }
        FUZZ_CHECK(store.Flush() == 1);
        FUZZ_CHECK(fileRecords() == after);

        // A new body over whatever was there.
        storeInitBlock(block.data(), b.size, b.tag, b.version1, b.version2);
        for (int32_t i = STORE_BLOCK_HEADER_SIZE; i < b.size - 2; ++i) block[i] = static_cast<uint8_t>(i * 7 + size);
        storeSealBlock(block.data(), b.size);
        FUZZ_CHECK(storeWriteBlock(&store, b.offset, block.data(), b.size) == 1);
        FUZZ_CHECK(store.Flush() == 1);
        FUZZ_CHECK(fileRecords() == records(store));
        std::vector<uint8_t> back(block.size());
        FUZZ_CHECK(storeReadBlock(&store, b.offset, back.data(), b.size, b.tag, b.version1, b.version2, &from) == 1);
        FUZZ_CHECK(from == 0 && back == block);
    }
    fuzzRemoveFile(kFile);
    return 0;
}
