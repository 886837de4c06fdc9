/*
 * Keeps two objects in memory and moves them to and from fixed-offset blocks in a record store. A
 * save goes from Pack, which fills a scratch block, to golfSaveBlock, which writes both records; a
 * load goes from golfLoadBlock to Unpack, which runs only on an accepted block. The settings use
 * the global theRecordStore, which has to be set before their loads and saves can succeed, while
 * the favourites own their store.
 */
#include "golf/app/records/golf_settings.h"

#include <cstring>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"

char theSettingsPath[260] = "\\System\\golfcfg.ext";
char theFavouritesPath[260] = "\\System\\fvlist.fvr";
CRecordStore* theRecordStore = nullptr;
CGolfSettings* theGolfSettings = nullptr;
CGolfFavourites* theGolfFavourites = nullptr;

namespace {

// Copying bytes lets a field sit at an offset that does not suit its type, such as the 16-bit ids
// at 31 or the double at 46. The value keeps the host's byte order, and get must be used with the
// same type as put.
template <typename T>
void put(uint8_t* block, int32_t offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}

template <typename T>
T get(const uint8_t* block, int32_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// The lists have twelve slots; a larger stored count (no writer of ours makes
// one) would send the club screens past them, so it reads as full.
uint8_t listCount(uint8_t stored) {
    return stored > GOLF_CLUB_LIST_SIZE ? GOLF_CLUB_LIST_SIZE : stored;
}

// All twelve slots are written whatever the count is, so the layout is fixed: ids from 31 end with
// slot 11 at 53 and 54, just before the recent count at 55.
void packList(uint8_t* block, int32_t countOffset, int32_t idsOffset, const ClubIdList& list) {
    block[countOffset] = list.count;
    for (int32_t i = 0; i < GOLF_CLUB_LIST_SIZE; ++i) put<uint16_t>(block, idsOffset + 2 * i, list.ids[i]);
}

void unpackList(const uint8_t* block, int32_t countOffset, int32_t idsOffset, ClubIdList* list) {
    // A stored 20 becomes 12 here; the ids are still read in full, those past the count included.
    list->count = listCount(block[countOffset]);
    for (int32_t i = 0; i < GOLF_CLUB_LIST_SIZE; ++i) list->ids[i] = get<uint16_t>(block, idsOffset + 2 * i);
}

}  // namespace

// ---- Shared block handling --------------------------------------------------------

int32_t golfReadBlock(CRecordStore* store, int32_t record, uint8_t* block, uint8_t versionMajor,
                      uint8_t versionMinor) {
    if (!store || record < 0 || record > 1) return 0;
    const int32_t size = store->GetRecordSize();
    if (size < GOLF_BLOCK_SIZE) return 0;
    // The store reads whole records, so the block is checked in a buffer of record size and the
    // caller's block is written only once it passes.
    std::vector<uint8_t> whole(static_cast<size_t>(size));
    if (store->Read(record, 1, whole.data()) != 1) return 0;
    if (!storeCheckBlock(whole.data(), GOLF_BLOCK_SIZE, GOLF_BLOCK_TAG, versionMajor, versionMinor)) return 0;
    std::memcpy(block, whole.data(), GOLF_BLOCK_SIZE);
    return 1;
}

int32_t golfLoadBlock(CRecordStore* store, uint8_t* block, uint8_t versionMajor, uint8_t versionMinor) {
    if (!store) return 0;
    return storeReadBlock(store, 0, block, GOLF_BLOCK_SIZE, GOLF_BLOCK_TAG, versionMajor, versionMinor) == 1 ? 1
                                                                                                              : 0;
}

int32_t golfSaveBlock(CRecordStore* store, const uint8_t* block) {
    if (!store) return 0;
    const int32_t size = store->GetRecordSize();
    // A smaller record could not hold the block, and the copy below would run past the first half
    // of the buffer.
    if (size < GOLF_BLOCK_SIZE) return 0;
    std::vector<uint8_t> records(2 * static_cast<size_t>(size));
    // Record 0 is read first to keep its bytes past the block: with records of 32768 bytes, 8192
    // to 32767 go back as they were. If the read fails, nothing is written.
    if (store->Read(0, 1, records.data()) != 1) return 0;
    std::memcpy(records.data(), block, GOLF_BLOCK_SIZE);
    std::memcpy(records.data() + size, records.data(), static_cast<size_t>(size));
    return store->Write(0, 2, records.data()) == 2 ? 1 : 0;
}

// ---- Settings -----------------------------------------------------------------------

CGolfSettings::CGolfSettings()
    : versionMajor_(GOLF_SETTINGS_VERSION_MAJOR),
      versionMinor_(GOLF_SETTINGS_VERSION_MINOR),
      options_{},
      sound_{},
      backlight_{},
      measureStart_() {}

// The walk totals and the measure start are left as they are; they have their own clearing calls.
// A new object's options are zero until this or Load runs.
void CGolfSettings::SetDefaults() {
    options_.distanceRings = 1;
    options_.directionArrow = 1;
    options_.distanceUnit = 0;
    options_.autoHoleChange = 0;
    options_.weightKg = 60;
    options_.strideCm = 60;
    sound_ = {2, 0};
    backlight_ = {5, 3, {0, 0, 0, 0}};
}

void CGolfSettings::ClearWalkTotals() {
    options_.totalSteps = 0;
    options_.totalCalories = 0;
}

void CGolfSettings::ClearMeasureStart() { measureStart_.Clear(); }

void CGolfSettings::Pack(uint8_t* block) const {
    // The block is set up before the fields go in and sealed after the last one, so a field added
    // here belongs between the two calls.
    storeInitBlock(block, GOLF_BLOCK_SIZE, GOLF_BLOCK_TAG, versionMajor_, versionMinor_);
    block[GOLF_SET_OPTIONS + 0] = options_.distanceRings;
    block[GOLF_SET_OPTIONS + 1] = options_.directionArrow;
    block[GOLF_SET_OPTIONS + 2] = options_.distanceUnit;
    block[GOLF_SET_OPTIONS + 3] = options_.autoHoleChange;
    put<uint32_t>(block, GOLF_SET_WEIGHT, options_.weightKg);
    put<uint32_t>(block, GOLF_SET_STRIDE, options_.strideCm);
    put<uint32_t>(block, GOLF_SET_STEPS, options_.totalSteps);
    put<double>(block, GOLF_SET_CALORIES, options_.totalCalories);
    block[GOLF_SET_BEEP] = sound_.beepVolume;
    block[GOLF_SET_KEYCLICK] = sound_.keyClick;
    block[GOLF_SET_TIMEOUT] = backlight_.timeoutSeconds;
    block[GOLF_SET_LEVEL] = backlight_.levelCode;
    // The block has room for three of the four reserved bytes.
    std::memcpy(block + GOLF_SET_RESERVED, backlight_.reserved + 1, 3);
    put<double>(block, GOLF_SET_MEASURE_LAT, measureStart_.Lat());
    put<double>(block, GOLF_SET_MEASURE_LON, measureStart_.Lon());
    storeSealBlock(block, GOLF_BLOCK_SIZE);
}

// Makes no check of its own: the block must already have passed golfLoadBlock or golfReadBlock.
// Offsets and types have to match those in Pack.
void CGolfSettings::Unpack(const uint8_t* block) {
    options_.distanceRings = block[GOLF_SET_OPTIONS + 0];
    options_.directionArrow = block[GOLF_SET_OPTIONS + 1];
    options_.distanceUnit = block[GOLF_SET_OPTIONS + 2];
    options_.autoHoleChange = block[GOLF_SET_OPTIONS + 3];
    options_.weightKg = get<uint32_t>(block, GOLF_SET_WEIGHT);
    options_.strideCm = get<uint32_t>(block, GOLF_SET_STRIDE);
    options_.totalSteps = get<uint32_t>(block, GOLF_SET_STEPS);
    options_.totalCalories = get<double>(block, GOLF_SET_CALORIES);
    sound_.beepVolume = block[GOLF_SET_BEEP];
    sound_.keyClick = block[GOLF_SET_KEYCLICK];
    backlight_.timeoutSeconds = block[GOLF_SET_TIMEOUT];
    backlight_.levelCode = block[GOLF_SET_LEVEL];
    // reserved[0] is not in the block and keeps its present value; bytes 98 to 100 fill
    // reserved[1] to reserved[3].
    std::memcpy(backlight_.reserved + 1, block + GOLF_SET_RESERVED, 3);
    measureStart_.Set(get<double>(block, GOLF_SET_MEASURE_LAT), get<double>(block, GOLF_SET_MEASURE_LON));
}

int32_t CGolfSettings::ReadBlock(int32_t record, uint8_t* block, uint8_t* versionMajor, uint8_t* versionMinor) {
    if (!golfReadBlock(theRecordStore, record, block, versionMajor_, versionMinor_)) return 0;
    // Either out may be null, and neither is written when the read fails.
    if (versionMajor) *versionMajor = block[24];
    if (versionMinor) *versionMinor = block[25];
    return 1;
}

int32_t CGolfSettings::Load() {
    std::vector<uint8_t> block(GOLF_BLOCK_SIZE);
    // The scratch block keeps a failed load away from the fields.
    if (!golfLoadBlock(theRecordStore, block.data(), versionMajor_, versionMinor_)) return 0;
    Unpack(block.data());
    return 1;
}

int32_t CGolfSettings::Save() {
    std::vector<uint8_t> block(GOLF_BLOCK_SIZE);
    Pack(block.data());
    return golfSaveBlock(theRecordStore, block.data());
}

// ---- Favourites -----------------------------------------------------------------------

CGolfFavourites::CGolfFavourites()
    : versionMajor_(GOLF_FAVOURITES_VERSION_MAJOR),
      versionMinor_(GOLF_FAVOURITES_VERSION_MINOR),
      favourites_{},
      recent_{},
      store_(new CRecordStore) {
    store_->Open(theFavouritesPath);
}

CGolfFavourites::~CGolfFavourites() { delete store_; }

void CGolfFavourites::Pack(uint8_t* block) const {
    storeInitBlock(block, GOLF_BLOCK_SIZE, GOLF_BLOCK_TAG, versionMajor_, versionMinor_);
    packList(block, GOLF_FAV_COUNT, GOLF_FAV_IDS, favourites_);
    packList(block, GOLF_FAV_RECENT_COUNT, GOLF_FAV_RECENT_IDS, recent_);
    storeSealBlock(block, GOLF_BLOCK_SIZE);
}

void CGolfFavourites::Unpack(const uint8_t* block) {
    unpackList(block, GOLF_FAV_COUNT, GOLF_FAV_IDS, &favourites_);
    unpackList(block, GOLF_FAV_RECENT_COUNT, GOLF_FAV_RECENT_IDS, &recent_);
}

int32_t CGolfFavourites::ReadBlock(int32_t record, uint8_t* block, uint8_t* versionMajor, uint8_t* versionMinor) {
    // Works on store_, not on theRecordStore, so the settings' store plays no part here.
    if (!golfReadBlock(store_, record, block, versionMajor_, versionMinor_)) return 0;
    if (versionMajor) *versionMajor = block[24];
    if (versionMinor) *versionMinor = block[25];
    return 1;
}

int32_t CGolfFavourites::Load() {
    std::vector<uint8_t> block(GOLF_BLOCK_SIZE);
    if (!golfLoadBlock(store_, block.data(), versionMajor_, versionMinor_)) return 0;
    Unpack(block.data());
    return 1;
}

int32_t CGolfFavourites::Save() {
    std::vector<uint8_t> block(GOLF_BLOCK_SIZE);
    Pack(block.data());
    return golfSaveBlock(store_, block.data());
}
