/*
 * Builds the golf program's settings and favourites blocks in memory from plain structs. Both
 * builders start from a zeroed block made by frame and then write their fields through put, which
 * translates block offsets into body positions. Bytes that no field covers therefore stay zero.
 */
#include "tools/golf_records_writer.h"

#include <cstring>

namespace {

// Body bytes start after the 26-byte header; block offsets are kept as the
// program's header gives them.
template <typename T>
void put(std::vector<uint8_t>& body, int32_t blockOffset, T value) {
    // Does no bounds check: the offset must lie past the header and the value must end within the
    // body. With a 26-byte header, offset 30 is body byte 4. memcpy allows unaligned offsets and
    // writes the machine's own byte order.
    std::memcpy(body.data() + (blockOffset - STORE_BLOCK_HEADER_SIZE), &value, sizeof value);
}

RecordStoreBlock frame(uint8_t major, uint8_t minor, uint32_t damaged) {
    RecordStoreBlock block;
    block.offset = 0;
    block.size = GOLF_BLOCK_SIZE;
    block.tag = GOLF_BLOCK_TAG;
    block.version1 = major;
    block.version2 = minor;
    // The size field counts the whole block, while the body holds only what remains after
    // STORE_BLOCK_MIN_SIZE.
    block.body.assign(GOLF_BLOCK_SIZE - STORE_BLOCK_MIN_SIZE, 0);
    block.damagedRecords = damaged;
    return block;
}

// Writes every slot whatever the count says, two bytes apart, so slot 3 lies 6 bytes after
// idsOffset.
void putList(std::vector<uint8_t>& body, int32_t countOffset, int32_t idsOffset, const ClubIdList& list) {
    put<uint8_t>(body, countOffset, list.count);
    for (int32_t i = 0; i < GOLF_CLUB_LIST_SIZE; ++i) put<uint16_t>(body, idsOffset + 2 * i, list.ids[i]);
}

}  // namespace

// The explicit type on each put fixes the stored width; a deduced one would follow the struct's
// field and could overwrite the neighbouring bytes.
RecordStoreBlock toolGolfSettingsBlock(const ToolGolfSettings& s, uint32_t damagedRecords) {
    RecordStoreBlock block = frame(s.versionMajor, s.versionMinor, damagedRecords);
    std::vector<uint8_t>& b = block.body;
    put<uint8_t>(b, GOLF_SET_OPTIONS + 0, s.options.distanceRings);
    put<uint8_t>(b, GOLF_SET_OPTIONS + 1, s.options.directionArrow);
    put<uint8_t>(b, GOLF_SET_OPTIONS + 2, s.options.distanceUnit);
    put<uint8_t>(b, GOLF_SET_OPTIONS + 3, s.options.autoHoleChange);
    put<uint32_t>(b, GOLF_SET_WEIGHT, s.options.weightKg);
    put<uint32_t>(b, GOLF_SET_STRIDE, s.options.strideCm);
    put<uint32_t>(b, GOLF_SET_STEPS, s.options.totalSteps);
    put<double>(b, GOLF_SET_CALORIES, s.options.totalCalories);
    put<uint8_t>(b, GOLF_SET_BEEP, s.sound.beepVolume);
    put<uint8_t>(b, GOLF_SET_KEYCLICK, s.sound.keyClick);
    put<uint8_t>(b, GOLF_SET_TIMEOUT, s.backlight.timeoutSeconds);
    put<uint8_t>(b, GOLF_SET_LEVEL, s.backlight.levelCode);
    // Stores reserved[1] to reserved[3] in three consecutive bytes.
    for (int i = 0; i < 3; ++i) put<uint8_t>(b, GOLF_SET_RESERVED + i, s.backlight.reserved[i + 1]);
    put<double>(b, GOLF_SET_MEASURE_LAT, s.measureLatitude);
    put<double>(b, GOLF_SET_MEASURE_LON, s.measureLongitude);
    return block;
}

RecordStoreBlock toolGolfFavouritesBlock(const ToolGolfFavourites& f, uint32_t damagedRecords) {
    RecordStoreBlock block = frame(f.versionMajor, f.versionMinor, damagedRecords);
    putList(block.body, GOLF_FAV_COUNT, GOLF_FAV_IDS, f.favourites);
    putList(block.body, GOLF_FAV_RECENT_COUNT, GOLF_FAV_RECENT_IDS, f.recent);
    return block;
}
