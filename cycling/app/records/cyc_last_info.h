#pragma once
// The last-info record, the LastInfoFile "lastinfo.lxt" (64 bytes): the mode in use
// and, per mode, the last map position, its zoom level and whether the data
// screen was open.
//
//   0  20  tag "KOBRIX LAST INFO", padded with spaces, NUL
//  20   4  "KKKK"
//  24   2  version 0, 3
//  30   1  mode, 0-2
//  31 + 10 x mode: data screen open, zoom level, longitude, latitude
//              (signed 32-bit, 1e-6 degree)
//  62   2  CRC-16 of bytes 0-61, low byte first

#include <cstdint>

#include "cycling/app/records/cyc_records.h"
#include "cycling/map/archive/map_point.h"

constexpr char CYC_LAST_INFO_TAG[] = "KOBRIX LAST INFO";
constexpr uint8_t CYC_LAST_INFO_MAJOR = 0;
constexpr uint8_t CYC_LAST_INFO_MINOR = 3;
constexpr int32_t CYC_LAST_INFO_SIZE = 64;
constexpr int32_t CYC_LAST_INFO_MODE_AT = 30;
constexpr int32_t CYC_LAST_INFO_MODES_AT = 31;
constexpr int32_t CYC_LAST_INFO_MODE_STRIDE = 10;
// The map's scale ladder has 14 steps.
constexpr int32_t CYC_ZOOM_LEVELS = 14;
constexpr uint8_t CYC_ZOOM_DEFAULT = 11;
constexpr double CYC_HOME_LONGITUDE = 139.82431944;
constexpr double CYC_HOME_LATITUDE = 35.66853333;

class CLastInfo {
public:
    CLastInfo();
    void SetDefaults();
    // 1 when the file held a valid image (the object then holds it); else 0
    // and nothing changes (the caller sets defaults). A missing file is
    // created empty.
    int32_t Load(const char* path);
    // 1 only when all 64 bytes were written.
    int32_t Save(const char* path);
    // 1 when the 64-byte image is valid; its stored version goes out.
    int32_t Check(const uint8_t* image, uint8_t* major, uint8_t* minor);

    void Pack(uint8_t* image) const;

    uint8_t versionMajor;
    uint8_t versionMinor;
    uint8_t mode;
    uint8_t zoom[CYC_ACTIVITY_COUNT];
    uint8_t dataScreen[CYC_ACTIVITY_COUNT];
    MapPoint position[CYC_ACTIVITY_COUNT];
    // 1 until the data screen has warned about the log volume once in this
    // run; never stored.
    uint8_t storageWarningPending;
};

extern CLastInfo* theLastInfo;
