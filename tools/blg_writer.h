#pragma once
// Track logs (".blg") from laps of points, in versions 2, 3 and 4, written
// apart from the program's writer: positions are exact units, a block ends
// where a step, the seconds or the block's room would not fit. Damage
// options make the faulty files the reader must refuse or cut short.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/app/logs/blg_format.h"

struct BlgToolPoint {
    int32_t longitude, latitude;  // 1e-5 degree, Tokyo datum
    int16_t baro, gps;            // m
    uint8_t speedKmh;
    int64_t time;  // local time as seconds since 1970
};

struct BlgToolLap {
    std::vector<BlgToolPoint> points;
};

struct BlgToolDamage {
    bool headerCrc = false;  // header CRC off by one
    bool trailer = false;    // last trailer byte not 0xB4
    bool indexTag = false;   // index tag not 0xC0
    int blockCrcLap = -1;    // this lap's block `blockCrcBlock` has a wrong CRC
    int blockCrcBlock = 0;
    int64_t cutAt = -1;  // the file ends after this many bytes
    int lapCount = -1;   // the index claims this many laps (CRC kept valid)
    int pointCountLap = -1;  // this lap's block `pointCountBlock` claims `pointCount` points
    int pointCountBlock = 0;
    int pointCount = 0;
    int bytesPastLap = -1;  // this lap's entry claims block bytes running past the file
    int countPastLap = -1;  // this lap's entry claims far more blocks than its bytes hold
};

struct BlgToolOptions {
    int version = BLG_VERSION;
    int activity = 2;
    int maxBlockPoints = 678;
    BlgToolDamage damage;
};

// Points per block, per lap, as written.
struct BlgToolLayout {
    std::vector<std::vector<int>> blockPoints;
};

std::vector<uint8_t> toolBuildBlg(const std::vector<BlgToolLap>& laps, const BlgToolOptions& options,
                                  BlgToolLayout* layout = nullptr);
bool toolWriteBlg(const std::string& hostPath, const std::vector<BlgToolLap>& laps, const BlgToolOptions& options);
// The local date-time group of seconds since 1970.
BlgDateTime toolBlgTime(int64_t time);
