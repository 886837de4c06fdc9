#pragma once
// The track log file (".blg"), shared by the program's writer and reader and
// the data tools' writer. Little-endian throughout; every CRC is platCrc32
// from 0 over the bytes before it.
//
//   header (16)                 "KKKK", version, activity, first fix, CRC
//   per lap: blocks, LapRecord  blocks of at most 4096 bytes, then 52 bytes
//   LapIndex                    48 (version 2: 44) + 16 x laps + CRC
//   trailer (8)                 index offset, 0xB4 x 4
//
// A block: 20-byte header, points (6 bytes; 5 before version 4), zeros to a
// multiple of 4, CRC. Times are local (UTC + 9 h) as year - 2000, month, day,
// hour, minute, second; positions in 1e-5 degree of the Tokyo datum.

#include <cstdint>
#include <cstring>

#include "common/platform/platform.h"

constexpr uint8_t BLG_VERSION = 4;
constexpr uint8_t BLG_OLDEST_VERSION = 2;
constexpr int32_t BLG_HEADER_SIZE = 16;
constexpr int32_t BLG_BLOCK_HEADER_SIZE = 20;
constexpr int32_t BLG_BLOCK_MAX = 4096;
// A point goes in only while this much room is left for another point,
// the padding and the CRC.
constexpr int32_t BLG_BLOCK_RESERVE = 10;
constexpr int32_t BLG_LAP_RECORD_SIZE = 52;
constexpr int32_t BLG_INDEX_ENTRY_SIZE = 16;
constexpr int32_t BLG_TRAILER_SIZE = 8;
constexpr int32_t BLG_MAX_LAPS = 100;
constexpr uint8_t BLG_LAP_TAG = 0x80;
constexpr uint8_t BLG_INDEX_TAG = 0xC0;
constexpr uint8_t BLG_TRAILER_BYTE = 0xB4;
constexpr uint8_t BLG_LATER_BLOCK = 0x40;  // bit 6 of a block's first byte
constexpr int32_t BLG_MAX_POINTS = 0x3FFF;  // 14 bits of point count

inline int32_t blgPointSize(int version) { return version >= 4 ? 6 : 5; }
inline int32_t blgIndexFixedSize(int version) { return version == 2 ? 44 : 48; }
inline int32_t blgIndexSize(int version, int laps) { return blgIndexFixedSize(version) + BLG_INDEX_ENTRY_SIZE * laps + 4; }
// Header, points and padding, without the CRC.
inline int32_t blgBlockBody(int points, int version) { return (BLG_BLOCK_HEADER_SIZE + points * blgPointSize(version) + 3) & ~3; }
inline int32_t blgBlockLength(int points, int version) { return blgBlockBody(points, version) + 4; }

struct BlgDateTime {
    uint8_t year;  // - 2000
    uint8_t month, day, hour, minute, second;
};

struct BlgTotals {
    uint32_t distance;  // m
    uint32_t seconds;
    uint32_t speedSum;  // 0.1 km/h
    uint32_t speedSamples;
    uint32_t maxSpeed;  // 0.1 km/h
    uint32_t calories;  // kcal
    uint32_t ascent, descent;  // m
};

struct BlgHeader {
    uint8_t version;
    uint8_t activity;
    BlgDateTime start;
};

struct BlgBlockHeader {
    uint8_t laterBlock;  // 0 in a lap's first block
    uint16_t pointCount;
    BlgDateTime time;
    int32_t longitude, latitude;
    int16_t baroAltitude, gpsAltitude;
};

struct BlgPoint {
    int8_t dLongitude, dLatitude, dBaro;
    uint8_t speedKmh;
    uint8_t seconds;
    int8_t dGps;  // version 4 only
};

struct LapRecord {
    BlgDateTime first, last;
    BlgTotals totals;
};

struct LapIndexEntry {
    uint32_t lapRecordOffset;
    uint32_t firstBlockOffset;
    uint32_t blockBytes;  // padding and CRCs included
    uint32_t blockCount;
};

struct LapIndex {
    uint8_t lapCount;
    BlgDateTime first, last;
    BlgTotals totals;  // seconds not stored in version 2
};

// The last bytes of the file: where the index starts, then 0xB4 x 4 so that
// a file cut short is told from a whole one.
struct BlgTrailer {
    uint32_t indexOffset;
};

inline void blgPut16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void blgPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t blgGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// A point's signed byte step added to a running coordinate. A damaged log
// may start a block at the edge of the range: the sum wraps instead of
// overflowing.
inline int32_t blgStep(int32_t value, uint8_t step) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) +
                                static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(step))));
}

inline uint32_t blgGet32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t blgCrc(const uint8_t* p, int32_t n) { return platCrc32(p, static_cast<uint32_t>(n), 0); }

inline void blgPutTime(uint8_t* p, const BlgDateTime& t) { std::memcpy(p, &t, 6); }
inline BlgDateTime blgGetTime(const uint8_t* p) {
    BlgDateTime t;
    std::memcpy(&t, p, 6);
    return t;
}

inline void blgPackHeader(const BlgHeader& h, uint8_t* out) {
    std::memcpy(out, "KKKK", 4);
    out[4] = h.version;
    out[5] = h.activity;
    blgPutTime(out + 6, h.start);
    blgPut32(out + 12, blgCrc(out, 12));
}

// Fills everything but the first two bytes (point count and later-block bit),
// which are known only when the block is finished.
inline void blgPackBlockStart(const BlgBlockHeader& h, uint8_t* out) {
    out[0] = out[1] = 0;
    blgPutTime(out + 2, h.time);
    blgPut32(out + 8, static_cast<uint32_t>(h.longitude));
    blgPut32(out + 12, static_cast<uint32_t>(h.latitude));
    blgPut16(out + 16, static_cast<uint16_t>(h.baroAltitude));
    blgPut16(out + 18, static_cast<uint16_t>(h.gpsAltitude));
}

inline void blgPackPoint(const BlgPoint& pt, int version, uint8_t* out) {
    out[0] = static_cast<uint8_t>(pt.dLongitude);
    out[1] = static_cast<uint8_t>(pt.dLatitude);
    out[2] = static_cast<uint8_t>(pt.dBaro);
    out[3] = pt.speedKmh;
    out[4] = pt.seconds;
    if (version >= 4) out[5] = static_cast<uint8_t>(pt.dGps);
}

// Sets the count bytes, pads and appends the CRC to a block of `used` bytes
// (header and points); returns its whole length.
inline int32_t blgFinishBlock(uint8_t* block, int32_t used, uint16_t points, bool laterBlock) {
    block[0] = static_cast<uint8_t>(((points >> 8) & 0x3F) | (laterBlock ? BLG_LATER_BLOCK : 0));
    block[1] = static_cast<uint8_t>(points);
    int32_t body = (used + 3) & ~3;
    std::memset(block + used, 0, static_cast<size_t>(body - used));
    blgPut32(block + body, blgCrc(block, body));
    return body + 4;
}

inline void blgPutTotals(uint8_t* p, const BlgTotals& t, bool withSeconds) {
    blgPut32(p, t.distance);
    p += 4;
    if (withSeconds) {
        blgPut32(p, t.seconds);
        p += 4;
    }
    const uint32_t rest[6] = {t.speedSum, t.speedSamples, t.maxSpeed, t.calories, t.ascent, t.descent};
    for (uint32_t v : rest) {
        blgPut32(p, v);
        p += 4;
    }
}
inline void blgGetTotals(const uint8_t* p, BlgTotals* t, bool withSeconds) {
    t->distance = blgGet32(p);
    p += 4;
    t->seconds = withSeconds ? blgGet32(p) : 0;
    if (withSeconds) p += 4;
    uint32_t* rest[6] = {&t->speedSum, &t->speedSamples, &t->maxSpeed, &t->calories, &t->ascent, &t->descent};
    for (uint32_t* v : rest) {
        *v = blgGet32(p);
        p += 4;
    }
}

inline void blgPackLapRecord(const LapRecord& r, uint8_t* out) {
    std::memset(out, 0, BLG_LAP_RECORD_SIZE);
    out[0] = BLG_LAP_TAG;
    blgPutTime(out + 4, r.first);
    blgPutTime(out + 10, r.last);
    blgPutTotals(out + 16, r.totals, true);
    blgPut32(out + 48, blgCrc(out, 48));
}

// The index with its entries and CRC; returns its length.
inline int32_t blgPackLapIndex(int version, const LapIndex& index, const LapIndexEntry* entries, uint8_t* out) {
    const int32_t fixed = blgIndexFixedSize(version);
    std::memset(out, 0, static_cast<size_t>(fixed));
    out[0] = BLG_INDEX_TAG;
    out[1] = index.lapCount;
    blgPutTime(out + 4, index.first);
    blgPutTime(out + 10, index.last);
    blgPutTotals(out + 16, index.totals, version != 2);
    uint8_t* p = out + fixed;
    for (int i = 0; i < index.lapCount; ++i, p += BLG_INDEX_ENTRY_SIZE) {
        blgPut32(p, entries[i].lapRecordOffset);
        blgPut32(p + 4, entries[i].firstBlockOffset);
        blgPut32(p + 8, entries[i].blockBytes);
        blgPut32(p + 12, entries[i].blockCount);
    }
    const int32_t n = static_cast<int32_t>(p - out);
    blgPut32(p, blgCrc(out, n));
    return n + 4;
}

inline void blgPackTrailer(const BlgTrailer& t, uint8_t* out) {
    blgPut32(out, t.indexOffset);
    std::memset(out + 4, BLG_TRAILER_BYTE, 4);
}
// False when the four closing bytes are not all 0xB4.
inline bool blgUnpackTrailer(const uint8_t* in, BlgTrailer* t) {
    for (int i = 4; i < BLG_TRAILER_SIZE; ++i)
        if (in[i] != BLG_TRAILER_BYTE) return false;
    t->indexOffset = blgGet32(in);
    return true;
}
