#pragma once
// The round in memory and its score-card file (".scc", 74,003 bytes, one per
// club and day): "KKKK", version 2 and the CRC-32 of those five bytes; the
// body (0xC0, the round header, eight course blocks); the body's CRC-32 and
// four 0xB4 bytes. Integers and doubles little-endian. The store and the
// tools' card writer both pack and check cards through this header.

#include <cstdint>

constexpr int SCC_BLOCK_COUNT = 8;
constexpr int SCC_HOLES = 9;
constexpr int SCC_SHOTS_PER_HOLE = 32;
constexpr int SCC_MAX_COURSE_INDEX = 4;

constexpr uint32_t SCC_HEADER_SIZE = 9;
constexpr uint32_t SCC_SHOT_SIZE = 32;
constexpr uint32_t SCC_BLOCK_SHOTS = 31;  // offset of the shots in a block
constexpr uint32_t SCC_BLOCK_SIZE = SCC_BLOCK_SHOTS + SCC_HOLES * SCC_SHOTS_PER_HOLE * SCC_SHOT_SIZE;
constexpr uint32_t SCC_BODY_BLOCKS = 10;  // offset of block 0 in the body
constexpr uint32_t SCC_BODY_SIZE = SCC_BODY_BLOCKS + SCC_BLOCK_COUNT * SCC_BLOCK_SIZE;
constexpr uint32_t SCC_TRAILER_SIZE = 8;  // body CRC, then the end mark
constexpr uint32_t SCC_FILE_SIZE = SCC_HEADER_SIZE + SCC_BODY_SIZE + SCC_TRAILER_SIZE;
static_assert(SCC_BLOCK_SIZE == 9247 && SCC_BODY_SIZE == 73986 && SCC_FILE_SIZE == 74003);

constexpr uint8_t SCC_VERSION = 2;
constexpr uint8_t SCC_BODY_MARK = 0xC0;
constexpr uint8_t SCC_END_MARK = 0xB4;
constexpr char SCC_MAGIC[4] = {'K', 'K', 'K', 'K'};
// The block index of a record nobody has filled yet.
constexpr uint8_t SCC_NO_BLOCK = 255;

// One recorded position: set when latitude and longitude are both at least
// 1.0. The further fields are not ours and travel unchanged.
struct ShotEntry {
    double latitude;
    double longitude;
    uint64_t further[2];
};

struct RoundCourseBlock {
    uint16_t cid;  // 0: the block is unused
    uint8_t courseIndex;
    uint8_t lastHole;  // the last hole number written, 1-9
    uint8_t par[SCC_HOLES];
    uint8_t strokes[SCC_HOLES];  // 0: not entered
    uint8_t putts[SCC_HOLES];
    ShotEntry shots[SCC_HOLES][SCC_SHOTS_PER_HOLE];
};

// Local time (UTC + 9 hours) of the round screen's last update.
struct RoundRecord {
    uint8_t year;  // - 2000
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint16_t gcid;
    uint8_t blockIndex;  // the course block in play
    RoundCourseBlock blocks[SCC_BLOCK_COUNT];
};

// A record with every field 0 and no block in play.
void sccClearRecord(RoundRecord* record);
// The nine header bytes.
void sccPackHeader(uint8_t out[SCC_HEADER_SIZE]);
// A stored position is a place when it is finite and on the globe; 0/0 is
// an unset slot. Courses lie on every side of the zero lines, so a sign or a
// small value says nothing about whether a shot was recorded.
bool sccIsPlace(double latitude, double longitude);
inline bool sccShotRecorded(const ShotEntry& shot) { return sccIsPlace(shot.latitude, shot.longitude); }

bool sccHeaderValid(const uint8_t header[SCC_HEADER_SIZE]);
// The body, then its CRC and the end mark (SCC_BODY_SIZE + 8 bytes).
void sccPackBody(const RoundRecord& record, uint8_t* out);
// False when the body does not start with the body mark (record untouched).
bool sccUnpackBody(const uint8_t* body, RoundRecord* record);
uint32_t sccBodyCrc(const uint8_t* body);
// The fields other code loops on lie within their ranges: block in play
// 0-7, course index 0-4 and last hole 0-9 in every block.
bool sccRecordInRange(const RoundRecord& record);
