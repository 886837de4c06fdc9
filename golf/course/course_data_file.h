#pragma once
// The enciphered container of the course index and the club files, the hole
// image blocks behind a club file's container, and the score export.
//
// Container: 10 plain header bytes, then the RC4 body up to the used length
// (the whole file for the index; for a club file the u32 in its last 4
// bytes). The body's last byte is the XOR of the bytes before it.

#include <cstdint>
#include <memory>

#include "golf/course/course_object.h"
#include "golf/course/crs_rc4.h"

constexpr int CRS_OK = 1;
constexpr int CRS_ERR_OPEN = -1;
constexpr int CRS_ERR_CHECK = -3;  // check byte mismatch, or a file cut short
constexpr int CRS_ERR_MEMORY = -4;
constexpr int CRS_ERR_RECORD = -5;

constexpr int CRS_KIND_INDEX = 0;
constexpr int CRS_KIND_CLUB = 1;

#pragma pack(push, 1)
// One round as the score file screen hands it over.
struct ScoreExportHeader {
    uint16_t clubId;
    uint16_t courseId1;
    uint16_t courseId2;  // 0 for a one-course round
    uint8_t year;        // - 2000
    uint8_t month;
    uint8_t day;
    uint8_t unused9;
    uint8_t par[18];
    uint8_t unused28;
    uint8_t strokes[18];
    char clubName[101];  // code page 932
};
// One recorded shot; its position enciphered by crsEncipherShotPos.
struct ScoreExportShot {
    uint8_t unused0[16];
    uint8_t latitude[8];
    uint8_t longitude[8];
    uint16_t clubId;
    uint16_t courseId;
    uint8_t holeInCourse;
    uint8_t hole;  // the value written
    int8_t value;
    uint8_t shot;
    uint8_t year;  // - 2000
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t unused45[3];
};
#pragma pack(pop)
static_assert(sizeof(ScoreExportHeader) == 148);
static_assert(sizeof(ScoreExportShot) == 48);

void crsEncipherShotPos(double latitude, double longitude, uint8_t outLatitude[8], uint8_t outLongitude[8]);
void crsDecipherShotPos(const uint8_t inLatitude[8], const uint8_t inLongitude[8], double* latitude,
                        double* longitude);

class CCourseDataFile : public CCourseObject {
public:
    CCourseDataFile() = default;
    CCourseDataFile(const CCourseDataFile&) = delete;
    CCourseDataFile& operator=(const CCourseDataFile&) = delete;

    // Paths and roots are code page 932; the root ends with a backslash.
    int Open(const char* path, int kind, uint16_t clubId);
    int OpenIndex(const char* dataRoot);
    int OpenClub(const char* dataRoot, uint16_t clubId);
    const uint8_t* GetBody() const { return m_body.get(); }
    uint32_t GetBodySize() const { return m_bodySize; }
    const char* GetHeader() const { return m_header; }
    void Release();

    // The 10 header bytes and a terminator: 1; -1 when the file cannot be
    // opened, -3 when it is shorter than a header (header then empty).
    int ReadHeader(const char* dataRoot, int kind, uint16_t clubId, char header[11]);
    // One hole image block: 1; -1 cannot open, seek or read; -4; -5 when
    // the block does not lie wholly inside the file.
    int ReadImageBlock(const char* dataRoot, uint16_t clubId, uint32_t offset, uint32_t size, uint8_t* out);

    // One ScoreExportFile, "<root>log\yymmdd_<club>_NN.sc4": 1; -1 no free name or the file
    // cannot be created; -5 a short write or a shot of neither course (what
    // was written stays).
    int WriteScoreFile(const char* root, const ScoreExportHeader& header, const ScoreExportShot* shots,
                       int shotCount);

private:
    char m_header[11] = {};
    std::unique_ptr<uint8_t[]> m_body;
    uint32_t m_bodySize = 0;
    CRc4 m_rc4;
};

