// The cycling program's stored records: the first byte picks the reader
// (settings, position memos, last info) and whether the rest is the whole
// file (bit 7) or the body of the block, which the target seals into a
// file of valid frames so the fuzzer reaches the fields (bit 6 damages the
// primary copy). A refused record changes nothing; one taken has its counts
// and values in their ranges and both copies valid.

#include <memory>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/record_store_writer.h"

namespace {

// Drives three record loaders from one fuzz input: the bytes become a file under the device root,
// one reader loads it, and its checks run on the result. Settings and memos share a store file,
// opened as a CRecordStore that theRecordStore points at while their check runs; last info has its
// own file and is loaded by path. Each check gives its object a known state before loading, so a
// refused load can be compared with it.
constexpr const char* kConfigFile = "sd card/bikecfg.ext";
constexpr const char* kConfigPath = "\\sd card\\bikecfg.ext";
constexpr const char* kLastInfoFile = "sd card/lastinfo.lxt";
constexpr const char* kLastInfoPath = "\\sd card\\lastinfo.lxt";

// Fits the input to the exact body length, the block size less STORE_BLOCK_MIN_SIZE: longer input
// is cut, shorter input is padded with zeros.
std::vector<uint8_t> body(const FuzzInput& in, int32_t blockSize) {
    std::vector<uint8_t> b(in.data, in.data + in.size);
    b.resize(static_cast<size_t>(blockSize - STORE_BLOCK_MIN_SIZE), 0);
    return b;
}

void settings() {
    auto loaded = std::make_unique<CSettings>();
    loaded->SetDefaults();
    // Taken after SetDefaults, so a load that writes some fields and then refuses shows up as a
    // difference.
    const std::vector<uint8_t> before = fuzzObjectBytes(*loaded);
    if (loaded->Load() != 1) {
        FUZZ_CHECK(fuzzObjectBytes(*loaded) == before);
        return;
    }
    FUZZ_CHECK(loaded->backlightTimeout >= 1 && loaded->backlightTimeout <= CYC_BACKLIGHT_TIMEOUT_MAX);
    std::vector<uint8_t> block(CYC_SETTINGS_SIZE);
    // Each copy is read by itself, so a load that succeeded from one copy must also have left the
    // other readable, even when bit 6 damaged one.
    FUZZ_CHECK(loaded->ReadBlock(0, block.data(), nullptr, nullptr) == 1);
    FUZZ_CHECK(loaded->ReadBlock(1, block.data(), nullptr, nullptr) == 1);
}

void memos() {
    CPosMemoList list;
    PosMemo memo{};
    // One entry with a name of length 4 is the earlier content that a refused load must keep.
    memo.Set(u"home", 4, 1);
    FUZZ_CHECK(list.Insert(memo, 0) == 0);
    if (list.Load() != 1) {
        FUZZ_CHECK(list.Count() == 1 && list.Get(0)->nameLength == 4);
        return;
    }
    FUZZ_CHECK(list.Count() >= 0 && list.Count() <= CYC_MEMO_MAX);
    // The first index past the end and a negative one must both give null.
    FUZZ_CHECK(!list.Get(list.Count()) && !list.Get(-1));
    for (int32_t i = 0; i < list.Count(); ++i) FUZZ_CHECK(list.Get(i) && list.Get(i)->nameLength <= CYC_MEMO_NAME_MAX);
    FUZZ_CHECK(list.destination.nameLength <= CYC_MEMO_NAME_MAX);
    std::vector<uint8_t> block(CYC_MEMO_SIZE);
    uint8_t count = 0;
    FUZZ_CHECK(list.ReadBlock(0, block.data(), nullptr, nullptr, &count) == 1 && count == list.Count());
    FUZZ_CHECK(list.ReadBlock(1, block.data(), nullptr, nullptr, &count) == 1 && count == list.Count());
}

void lastInfo() {
    CLastInfo info;
    info.SetDefaults();
    const std::vector<uint8_t> before = fuzzObjectBytes(info);
    if (info.Load(kLastInfoPath) != 1) {
        FUZZ_CHECK(fuzzObjectBytes(info) == before);
        return;
    }
    FUZZ_CHECK(info.mode < CYC_ACTIVITY_COUNT);
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) FUZZ_CHECK(info.zoom[m] < CYC_ZOOM_LEVELS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    // Bits 0 to 5 modulo 3 give 0 settings, 1 memos, 2 last info. Choice 0x44 gives 4 % 3 = 1:
    // memos, sealed, with a damaged copy.
    const int reader = (choice & 0x3F) % 3;
    const bool raw = choice & 0x80;
    const uint32_t damaged = choice & 0x40 ? 1 : 0;

    if (reader == 2) {
        std::vector<uint8_t> file(in.data, in.data + in.size);
        if (!raw) file = toolMakeTaggedBlock(CYC_LAST_INFO_SIZE, CYC_LAST_INFO_TAG, CYC_LAST_INFO_MAJOR,
                                             CYC_LAST_INFO_MINOR, body(in, CYC_LAST_INFO_SIZE));
        fuzzWriteFile(kLastInfoFile, file.data(), file.size());
        lastInfo();
        return 0;
    }
    std::vector<uint8_t> file(in.data, in.data + in.size);
    if (!raw) {
        RecordStoreBlock block;
        if (reader == 0)
            block = {CYC_SETTINGS_OFFSET, CYC_SETTINGS_SIZE, CYC_SETTINGS_TAG, CYC_SETTINGS_MAJOR, CYC_SETTINGS_MINOR,
                     body(in, CYC_SETTINGS_SIZE), damaged};
        else
            block = {CYC_MEMO_OFFSET, CYC_MEMO_SIZE, CYC_MEMO_TAG, CYC_MEMO_MAJOR, CYC_MEMO_MINOR,
                     body(in, CYC_MEMO_SIZE), damaged};
        file = toolBuildRecordStoreFile({block});
    }
    fuzzWriteFile(kConfigFile, file.data(), file.size());
    {
        CRecordStore store;
        // Opening must succeed for raw bytes too; bad content is left for the block loads to
        // refuse.
        FUZZ_CHECK(store.Open(kConfigPath) == 1);
        theRecordStore = &store;
        if (reader == 0)
            settings();
        else
            memos();
        // Cleared before the scope destroys the store, so the global never points at a dead
        // object.
        theRecordStore = nullptr;
    }
    fuzzRemoveFile(kConfigFile);
    return 0;
}
