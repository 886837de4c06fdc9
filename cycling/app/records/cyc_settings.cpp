/*
 * Translates the program's settings between the members of CSettings and one sealed block of the
 * record store. General options and values go first, then one area per activity mode, written by
 * packMode and read by unpackMode, which must agree byte for byte. Save runs Pack and passes the
 * block on to be written into both records; Load runs Unpack only on a block the store found
 * valid. When Load returns 0 the members are unchanged, and SetDefaults is left to the caller.
 */
#include "cycling/app/records/cyc_settings.h"

#include <cstring>
#include <vector>

#include "common/ui/storage/store_block.h"

CSettings* theSettings = nullptr;

namespace {

// Two panels showing the date (19) and the clock (20); the data screen's
// ten cells.
constexpr DisplayConfig kDisplayDefault = {2, {19, 20}, 8, {3, 6, 0, 7, 13, 8, 18, 16, 19, 20}, 1, 1};
constexpr AlarmConfig kAlarmDefault = {0, 0, 0, 5, 0, 10, 0, 0, 0};
// Records by time, every second; the 3 metres wait in the settings until the interval kind is
// changed.
constexpr RecordConfig kRecordDefault = {CYC_RECORD_BY_TIME, 1, 3};
constexpr PauseLapConfig kPauseLapDefault = {CYC_PAUSE_OFF, 1, CYC_LAP_OFF, 10, 0, 0, 5, 0};

void packMode(uint8_t* area, const DisplayConfig& d, const AlarmConfig& a, const RecordConfig& r,
              const PauseLapConfig& p) {
    // The display part is stored as the struct lies in memory, so changing DisplayConfig changes
    // the file format. The other parts go field by field because their 16-bit values can sit at
    // odd offsets, such as the distance step at byte 5.
    std::memcpy(area, &d, sizeof d);
    uint8_t* b = area + CYC_SET_ALARM;
    b[0] = a.timeAlarm;
    b[1] = a.timeHours;
    b[2] = a.timeMinutes;
    b[3] = a.timeSeconds;
    b[4] = a.distanceAlarm;
    cycPutU16(b + 5, a.distanceStep);
    b[7] = a.speedAlarm;
    cycPutU16(b + 8, a.speedLow);
    cycPutU16(b + 10, a.speedHigh);
    b = area + CYC_SET_RECORD;
    b[0] = r.intervalKind;
    cycPutU16(b + 1, r.intervalSeconds);
    cycPutU16(b + 3, r.intervalMetres);
    b = area + CYC_SET_PAUSE_LAP;
    b[0] = p.autoPause;
    cycPutU16(b + 1, p.pauseSpeed);
    b[3] = p.autoLap;
    cycPutU16(b + 4, p.lapDistance);
    b[6] = p.lapHours;
    b[7] = p.lapMinutes;
    b[8] = p.lapSeconds;
    b[9] = p.autoStart;
}

// The brace lists below fill the structs in member order, so reordering members there would
// silently swap settings.
void unpackMode(const uint8_t* area, DisplayConfig* d, AlarmConfig* a, RecordConfig* r, PauseLapConfig* p) {
    std::memcpy(d, area, sizeof *d);
    const uint8_t* b = area + CYC_SET_ALARM;
    *a = {b[0], b[1], b[2], b[3], b[4], cycGetU16(b + 5), b[7], cycGetU16(b + 8), cycGetU16(b + 10)};
    b = area + CYC_SET_RECORD;
    *r = {b[0], cycGetU16(b + 1), cycGetU16(b + 3)};
    b = area + CYC_SET_PAUSE_LAP;
    *p = {b[0], cycGetU16(b + 1), b[3], cycGetU16(b + 4), b[6], b[7], b[8], b[9]};
}

}  // namespace

CSettings::CSettings() {
    // Needs every member to stay plain data; the versions are set afterwards because this clears
    // them too.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    versionMajor = CYC_SETTINGS_MAJOR;
    versionMinor = CYC_SETTINGS_MINOR;
}

void CSettings::SetDefaults() {
    clock12h = 0;
    headingUp = 1;
    backlightAutoOff = 1;
    keyClick = 0;
    sounds = 1;
    option7 = 0;
    backlightTimeout = CYC_BACKLIGHT_TIMEOUT_DEFAULT;
    value64 = 1;
    value65 = 30;
    value67 = 1700;
    bodyWeight = 6000;
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
        display[m] = kDisplayDefault;
        alarm[m] = kAlarmDefault;
        record[m] = kRecordDefault;
        pauseLap[m] = kPauseLapDefault;
    }
    // Neither Pack nor Unpack touches runWords, so its values are not saved and a Load leaves them
    // alone.
    runWords[0] = runWords[1] = 0;
}

void CSettings::Pack(uint8_t* block) const {
    storeInitBlock(block, CYC_SETTINGS_SIZE, CYC_SETTINGS_TAG, versionMajor, versionMinor);
    // Copies seven bytes in one run starting at clock12h, so those members must stay adjacent and
    // in the stored order; Unpack relies on the same run.
    std::memcpy(block + CYC_SET_OPTIONS, &clock12h, 7);
    uint8_t* v = block + CYC_SET_VALUES;
    v[0] = value64;
    cycPutU16(v + 1, value65);
    // Low byte first: the default 1700 is 0x06A4 and is stored as A4 06.
    cycPutU16(v + 3, value67);
    cycPutU32(v + 5, bodyWeight);
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m)
        packMode(block + CYC_SET_MODE_AREA + CYC_SET_MODE_STRIDE * m, display[m], alarm[m], record[m], pauseLap[m]);
    storeSealBlock(block, CYC_SETTINGS_SIZE);
}

void CSettings::Unpack(const uint8_t* block) {
    std::memcpy(&clock12h, block + CYC_SET_OPTIONS, 7);
    // Zero and anything above the maximum fall back to the default; the other values are taken as
    // stored.
    if (backlightTimeout == 0 || backlightTimeout > CYC_BACKLIGHT_TIMEOUT_MAX)
        backlightTimeout = CYC_BACKLIGHT_TIMEOUT_DEFAULT;
    const uint8_t* v = block + CYC_SET_VALUES;
    value64 = v[0];
    value65 = cycGetU16(v + 1);
    value67 = cycGetU16(v + 3);
    bodyWeight = cycGetU32(v + 5);
    for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m)
        unpackMode(block + CYC_SET_MODE_AREA + CYC_SET_MODE_STRIDE * m, &display[m], &alarm[m], &record[m],
                   &pauseLap[m]);
}

int32_t CSettings::ReadBlock(int32_t record, uint8_t* block, uint8_t* major, uint8_t* minor) {
    if (!cycReadStoreBlock(record, CYC_SETTINGS_OFFSET, block, CYC_SETTINGS_SIZE)) return 0;
    // The version goes out before the check, so a caller can see it even for a block that is then
    // refused.
    if (major) *major = block[24];
    if (minor) *minor = block[25];
    return storeCheckBlock(block, CYC_SETTINGS_SIZE, CYC_SETTINGS_TAG, versionMajor, versionMinor);
}

int32_t CSettings::Load() {
    std::vector<uint8_t> block(CYC_SETTINGS_SIZE);
    if (storeReadBlock(theRecordStore, CYC_SETTINGS_OFFSET, block.data(), CYC_SETTINGS_SIZE, CYC_SETTINGS_TAG,
                       versionMajor, versionMinor) != 1)
        return 0;
    Unpack(block.data());
    return 1;
}

int32_t CSettings::Save() {
    std::vector<uint8_t> block(CYC_SETTINGS_SIZE);
    Pack(block.data());
    // Only this block's range is replaced; the rest of record 0, position memos included, is read
    // back and written again.
    return cycSaveStoreBlock(CYC_SETTINGS_OFFSET, block.data(), CYC_SETTINGS_SIZE);
}
