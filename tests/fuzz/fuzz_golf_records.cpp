// The golf program's stored records: the first byte picks the reader
// (settings or favourites) and whether the rest is the whole file (bit 7)
// or the block's body, sealed by the target into a file of valid frames
// (bit 6 damages the primary copy). A refused block changes nothing; the
// lists of a block taken hold at most their size.

#include <cstring>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"
#include "golf/app/records/golf_settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/golf_records_writer.h"

namespace {

constexpr const char* kSettingsFile = "sd card/golfcfg.ext";
constexpr const char* kSettingsPath = "\\sd card\\golfcfg.ext";
constexpr const char* kFavouritesFile = "sd card/fvlist.fvr";
constexpr const char* kFavouritesPath = "\\sd card\\fvlist.fvr";

void checkList(const ClubIdList& list) { FUZZ_CHECK(list.count <= GOLF_CLUB_LIST_SIZE); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    const bool favourites = choice & 1;
    std::vector<uint8_t> file(in.data, in.data + in.size);
    if (!(choice & 0x80)) {
        RecordStoreBlock block = favourites ? toolGolfFavouritesBlock({}) : toolGolfSettingsBlock({});
        block.body.assign(in.data, in.data + in.size);
        block.body.resize(static_cast<size_t>(GOLF_BLOCK_SIZE - STORE_BLOCK_MIN_SIZE), 0);
        block.damagedRecords = choice & 0x40 ? 1 : 0;
        file = toolBuildRecordStoreFile({block});
    }
    if (favourites) {
        fuzzWriteFile(kFavouritesFile, file.data(), file.size());
        std::strcpy(theFavouritesPath, kFavouritesPath);
        CGolfFavourites list;
        list.favourites_.count = 1;
        list.favourites_.ids[0] = 77;
        if (list.Load() == 1) {
            checkList(list.favourites_);
            checkList(list.recent_);
        } else {
            FUZZ_CHECK(list.favourites_.count == 1 && list.favourites_.ids[0] == 77 && list.recent_.count == 0);
        }
        return 0;
    }
    fuzzWriteFile(kSettingsFile, file.data(), file.size());
    CRecordStore store;
    FUZZ_CHECK(store.Open(kSettingsPath) == 1);
    theRecordStore = &store;
    CGolfSettings settings;
    settings.SetDefaults();
    const std::vector<uint8_t> before = fuzzObjectBytes(settings);
    if (settings.Load() != 1) FUZZ_CHECK(fuzzObjectBytes(settings) == before);
    theRecordStore = nullptr;
    return 0;
}
