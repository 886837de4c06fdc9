/*
 * Makes a fixed sample round and turns rounds into score-card bytes, with optional faults, ready
 * to be saved. Faults are applied in stages: field values before packing, then the body mark with
 * a fresh CRC, then the flipped CRC bytes and end mark, and the length last. That order keeps each
 * fault from being undone or masked by a later step. The caller's record is never changed, since
 * the work is done on a copy.
 */
#include "tools/score_card_writer.h"

#include "tools/tool_file.h"

RoundRecord toolSampleRound() {
    RoundRecord r;
    sccClearRecord(&r);
    r.year = 24, r.month = 6, r.day = 15, r.hour = 9, r.minute = 41, r.second = 7;
    r.gcid = 7;
    r.blockIndex = 1;
    for (int k = 0; k < 2; ++k) {
        RoundCourseBlock& b = r.blocks[k];
        b.cid = static_cast<uint16_t>(100 + k);
        b.courseIndex = static_cast<uint8_t>(k);
        b.lastHole = 9;
        for (int h = 0; h < SCC_HOLES; ++h) {
            b.par[h] = static_cast<uint8_t>(3 + h % 3);
            // Strokes cycle through 4 to 7 and start one higher in the second block, so mixed-up
            // blocks show.
            b.strokes[h] = static_cast<uint8_t>(4 + (h + k) % 4);
            b.putts[h] = static_cast<uint8_t>(1 + h % 3);
            for (int s = 0; s < SCC_SHOTS_PER_HOLE; ++s) {
                ShotEntry& e = b.shots[h][s];
                // Block 1, hole 2, shot 3 gets latitude 35.51203: 0.01 for the block, 0.002 for
                // the hole and 0.00003 for the shot.
                e.latitude = 35.5 + k * 0.01 + h * 0.001 + s * 1e-5;
                e.longitude = 139.5 + h * 0.001 - s * 1e-5;
                e.further[0] = 0x0123456789ABCDEFull ^ static_cast<uint64_t>(h * 32 + s);
                e.further[1] = 0xFEDCBA9876543210ull + static_cast<uint64_t>(k);
            }
        }
    }
    return r;
}

std::vector<uint8_t> toolScoreCardBytes(const RoundRecord& record, const ScoreCardDamage& damage) {
    RoundRecord r = record;
    // These values go in before packing so that the CRC is computed over them; a negative value
    // leaves the field alone.
    if (damage.blockIndex >= 0) r.blockIndex = static_cast<uint8_t>(damage.blockIndex);
    if (damage.courseIndex >= 0) r.blocks[3].courseIndex = static_cast<uint8_t>(damage.courseIndex);
    if (damage.lastHole >= 0) r.blocks[3].lastHole = static_cast<uint8_t>(damage.lastHole);
    std::vector<uint8_t> bytes(SCC_FILE_SIZE);
    sccPackHeader(bytes.data());
    uint8_t* body = bytes.data() + SCC_HEADER_SIZE;
    sccPackBody(r, body);
    if (damage.bodyMark >= 0) {
        // Another first byte with a CRC that still matches: only the mark is wrong.
        body[0] = static_cast<uint8_t>(damage.bodyMark);
        const uint32_t crc = sccBodyCrc(body);
        // The CRC is stored low byte first: 0x11223344 becomes 44 33 22 11.
        for (int k = 0; k < 4; ++k) body[SCC_BODY_SIZE + k] = static_cast<uint8_t>(crc >> (8 * k));
    }
    if (damage.headerCrc) bytes[5] ^= 1;
    // This must follow the mark's CRC rewrite, which would otherwise overwrite the flipped byte.
    if (damage.bodyCrc) body[SCC_BODY_SIZE] ^= 1;
    if (damage.endMark) bytes.back() = 0xB5;
    // Resizing earlier could leave the fixed offsets above outside a shortened buffer. When the
    // file grows, the end mark stays at its old place with zeros after it.
    if (damage.length >= 0) bytes.resize(static_cast<size_t>(damage.length));
    return bytes;
}

bool toolWriteScoreCard(const std::string& hostPath, const RoundRecord& record, const ScoreCardDamage& damage) {
    return toolSaveFile(hostPath, toolScoreCardBytes(record, damage));
}
