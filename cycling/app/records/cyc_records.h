#pragma once
// What the three stored records of the program share: the settings file's
// record store and paths, the activity modes that index every per-mode
// table, the layout of "bikecfg.ext", and the little-endian field helpers.
//
// "bikecfg.ext" holds two records of 32768 bytes, record 0 the primary and
// record 1 the backup, each with the SettingsBlock at 0 (cyc_settings.h),
// 8192 bytes the program carries over untouched, and the PosMemoBlock at
// 16384 (cyc_pos_memo.h).

#include <bit>
#include <cstdint>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_point.h"

class CRecordStore;

constexpr int32_t CYC_ACTIVITY_WALK = 0;
constexpr int32_t CYC_ACTIVITY_RUN = 1;
constexpr int32_t CYC_ACTIVITY_BIKE = 2;
constexpr int32_t CYC_ACTIVITY_COUNT = 3;

constexpr int32_t CYC_SETTINGS_OFFSET = 0;
constexpr int32_t CYC_SETTINGS_SIZE = 8192;
constexpr int32_t CYC_MEMO_OFFSET = 16384;
constexpr int32_t CYC_MEMO_SIZE = 16384;

// Stored records copy their packed forms with memcpy.
static_assert(std::endian::native == std::endian::little);

// The store on theSettingsPath; the shell opens it before the settings load.
extern CRecordStore* theRecordStore;
// Device paths (UTF-8) of "bikecfg.ext" and "lastinfo.lxt", filled by the shell.
extern char theSettingsPath[PLAT_MAX_PATH];
extern char theLastInfoPath[PLAT_MAX_PATH];

inline uint16_t cycGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t cycGetU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void cycPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void cycPutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies the block at offset of record `record` of theRecordStore into
// block (size bytes). False without a store, out of range, or when the
// store cannot read the record.
bool cycReadStoreBlock(int32_t record, int32_t offset, uint8_t* block, int32_t size);
// Saves a sealed block of theRecordStore: the block goes into record 0,
// record 0 is copied whole over record 1, and both go to the store in one
// write. 1, or 0 when record 0 cannot be read or the store refuses.
int32_t cycSaveStoreBlock(int32_t offset, const uint8_t* block, int32_t size);

// A stored position (1e-6 degree, truncated) and back, through the map's units.
MapPoint cycMicroDegreesToPoint(int32_t longitude, int32_t latitude);
void cycPointToMicroDegrees(MapPoint point, int32_t* longitude, int32_t* latitude);
