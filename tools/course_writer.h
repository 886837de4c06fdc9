#pragma once
// Writer of the golf course data: the index "gcindex.sna" and one club file
// "<id>.sny" per club with its hole image blocks (formats in
// docs/golf_course.md). Texts here are code page 932 bytes already;
// positions are degrees and become units of 1/600000 degree.

#include <cstdint>
#include <string>
#include <vector>

struct CourseDescPoint {
    int type = 0;  // 101-103, 111-113 green points; other values hazards
    double lat = 0, lon = 0;
};

struct CourseDescEntrance {
    double lat = 0, lon = 0;
    int radius = 0;  // metres, 0-255
};

struct CourseDescHole {
    int par = 4;
    // Optional fields: a club whose holes have any of them writes it for
    // every hole (the absent ones as zero).
    bool hasHdcp = false;
    int hdcp = 0;
    bool hasInfo = false;
    std::string info;
    bool hasFrame = false;
    double frame[4][2] = {};  // P0..P3, latitude and longitude
    bool hasImage = false;
    std::vector<uint8_t> image;  // the plain block; enciphered when written
    int imageType = 0;
    std::vector<CourseDescPoint> points;
    std::vector<CourseDescEntrance> entrances;
};

struct CourseDescCourse {
    int id = 0;
    std::string name, nameE;
    int holeOffset = 0;
    std::vector<CourseDescHole> holes;
};

struct CourseDescAction {
    double lat = 0, lon = 0;
    uint16_t values[5] = {};
};

struct CourseDescClub {
    int id = 0;
    std::string header = "0000000000";  // 10 plain bytes; the first six show as the data date
    int prefId = 0;
    std::string prefName;
    std::string name, nameE, nameI, kana, address, zip, tel;
    double baseLat = 0, baseLon = 0;
    double north = 0, east = 0, south = 0, west = 0;  // the index rectangle
    bool extra6 = false;
    bool hasActions = false;
    std::vector<CourseDescAction> actions;
    std::vector<CourseDescCourse> courses;
};

struct CourseDescSet {
    std::string indexHeader = "0000000000";
    std::vector<CourseDescClub> clubs;
};

// A container: the header, then the records with their check byte,
// enciphered under the key.
std::vector<uint8_t> courseBuildContainer(const std::string& header, const std::vector<uint8_t>& records,
                                          const std::string& key);
// The records of a club body (without the check byte), the images laid out
// from imageStart on. False with a reason for what the format cannot hold.
bool courseBuildClubRecords(const CourseDescClub& club, uint32_t imageStart, std::vector<uint8_t>* records,
                            std::string* error);
bool courseBuildClubFile(const CourseDescClub& club, std::vector<uint8_t>* file, std::string* error);
bool courseBuildIndexFile(const CourseDescSet& set, std::vector<uint8_t>* file, std::string* error);
// The index records alone (for tests that damage them).
bool courseBuildIndexRecords(const CourseDescSet& set, std::vector<uint8_t>* records, std::string* error);

// Damage for tests and trials of the readers.
struct CourseDamage {
    bool badCheck = false;      // the check byte flipped (index or club)
    int64_t usedLength = -1;    // a club file's trailing length replaced
    uint32_t truncate = 0;      // bytes cut from the end
};
void courseDamageFile(std::vector<uint8_t>* file, const CourseDamage& damage, bool clubFile);

// Writes "gcindex.sna" and every "<id>.sny" into the host folder.
bool courseWriteSet(const CourseDescSet& set, const std::string& hostFolder, std::string* error);
