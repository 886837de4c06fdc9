/*
 * Turns a round in memory into the bytes of a score card and back, without touching a file.
 * Writing takes sccPackHeader and sccPackBody; reading takes sccHeaderValid, a comparison of
 * sccBodyCrc with the stored CRC, sccUnpackBody and then sccRecordInRange, since unpacking itself
 * checks only the mark. Pack and unpack mirror each other's offsets, so both must change together.
 */
#include "golf/app/records/score_card_format.h"

#include <cmath>

#include <cstring>

#include "common/platform/platform.h"

namespace {

void put16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }

void put32(uint8_t* out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Each byte is widened to unsigned before the shift; as an int, a last byte of 0x80 or more would
// reach the sign bit.
uint32_t get32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// Shots are stored as the host holds them: both are little-endian IEEE 754.
static_assert(sizeof(ShotEntry) == SCC_SHOT_SIZE);

}  // namespace

void sccClearRecord(RoundRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->blockIndex = SCC_NO_BLOCK;
}

void sccPackHeader(uint8_t out[SCC_HEADER_SIZE]) {
    std::memcpy(out, SCC_MAGIC, 4);
    out[4] = SCC_VERSION;
    // The CRC covers bytes 0 to 4 and fills bytes 5 to 8, so it has to follow the magic and the
    // version.
    put32(out + 5, platCrc32(out, 5, 0));
}

bool sccHeaderValid(const uint8_t header[SCC_HEADER_SIZE]) {
    return std::memcmp(header, SCC_MAGIC, 4) == 0 && header[4] == SCC_VERSION &&
           get32(header + 5) == platCrc32(header, 5, 0);
}

uint32_t sccBodyCrc(const uint8_t* body) { return platCrc32(body, SCC_BODY_SIZE, 0); }

void sccPackBody(const RoundRecord& r, uint8_t* out) {
    std::memset(out, 0, SCC_BODY_SIZE);
    out[0] = SCC_BODY_MARK;
    const uint8_t time[6] = {r.year, r.month, r.day, r.hour, r.minute, r.second};
    std::memcpy(out + 1, time, 6);
    put16(out + 7, r.gcid);
    out[9] = r.blockIndex;
    for (int k = 0; k < SCC_BLOCK_COUNT; ++k) {
        const RoundCourseBlock& b = r.blocks[k];
        // Block 1 starts at 10 + 9247 = 9257; within a block the nine-byte arrays sit at 4, 13 and
        // 22 and the shots at 31.
        uint8_t* p = out + SCC_BODY_BLOCKS + k * SCC_BLOCK_SIZE;
        put16(p, b.cid);
        p[2] = b.courseIndex;
        p[3] = b.lastHole;
        std::memcpy(p + 4, b.par, SCC_HOLES);
        std::memcpy(p + 13, b.strokes, SCC_HOLES);
        std::memcpy(p + 22, b.putts, SCC_HOLES);
        std::memcpy(p + SCC_BLOCK_SHOTS, b.shots, sizeof b.shots);
    }
    // Summed last, when every body byte is in place. The CRC lands at 73986 and the marks at 73990
    // to 73993, past the body and outside the sum.
    put32(out + SCC_BODY_SIZE, sccBodyCrc(out));
    std::memset(out + SCC_BODY_SIZE + 4, SCC_END_MARK, 4);
}

bool sccUnpackBody(const uint8_t* body, RoundRecord* r) {
    if (body[0] != SCC_BODY_MARK) return false;
    r->year = body[1];
    r->month = body[2];
    r->day = body[3];
    r->hour = body[4];
    r->minute = body[5];
    r->second = body[6];
    r->gcid = get16(body + 7);
    r->blockIndex = body[9];
    for (int k = 0; k < SCC_BLOCK_COUNT; ++k) {
        RoundCourseBlock& b = r->blocks[k];
        const uint8_t* p = body + SCC_BODY_BLOCKS + k * SCC_BLOCK_SIZE;
        b.cid = get16(p);
        b.courseIndex = p[2];
        b.lastHole = p[3];
        std::memcpy(b.par, p + 4, SCC_HOLES);
        std::memcpy(b.strokes, p + 13, SCC_HOLES);
        std::memcpy(b.putts, p + 22, SCC_HOLES);
        std::memcpy(b.shots, p + SCC_BLOCK_SHOTS, sizeof b.shots);
    }
    return true;
}

bool sccRecordInRange(const RoundRecord& r) {
    // A cleared record fails here, as its block index is 255.
    if (r.blockIndex >= SCC_BLOCK_COUNT) return false;
    for (const RoundCourseBlock& b : r.blocks)
        if (b.courseIndex > SCC_MAX_COURSE_INDEX || b.lastHole > SCC_HOLES) return false;
    return true;
}

// Latitude 0 with longitude 9.5 is a place, and so are negative values within the limits. A NaN or
// an infinity fails.
bool sccIsPlace(double latitude, double longitude) {
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 180.0 && (latitude != 0.0 || longitude != 0.0);
}
