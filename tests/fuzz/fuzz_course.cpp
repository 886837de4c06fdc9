/*
 * Builds small golf course files in memory as input for fuzzing: a club file, an index file, the
 * bare records of both and a text description. They all come from the same fixed clubs, so each
 * call gives the same content for the same arguments. The two seal functions take records from the
 * caller and wrap them in a container under the matching key, so changed records can still be
 * packed. A writer error ends in fuzzFail through need.
 */
#include "tests/fuzz/fuzz_course.h"

#include "golf/course/course_keys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/course_description.h"
#include "tools/course_writer.h"
#include "tools/tool_file.h"

namespace {

constexpr double kLat = 35.5, kLon = 139.5;
// One unit is 1/600000 of a degree, so an offset of 30000 moves a club by 0.05 degree.
double north(int units) { return kLat + units / 600000.0; }
double east(int units) { return kLon + units / 600000.0; }

CourseDescClub club(int id, int prefecture, int offset) {
    CourseDescClub c;
    c.id = id;
    c.header = kFuzzIndexHeader;
    c.prefId = prefecture;
    c.name = "Fuzz Golf Club " + std::to_string(id);
    c.nameE = "Fuzz GC";
    c.nameI = "Fuzz";
    c.kana = "\xCC\xA7\xBD";
    c.address = "1-2-3";
    c.zip = "1000001";
    c.tel = "03-1234-5678";
    c.baseLat = north(offset);
    c.baseLon = east(offset);
    c.north = north(offset + 20000);
    c.east = east(offset + 20000);
    c.south = north(offset);
    c.west = east(offset);
    c.extra6 = true;
    c.hasActions = true;
    c.actions.push_back({north(offset + 5), east(offset + 6), {1, 2, 3, 4, 5}});
    for (int k = 0; k < 2; ++k) {
        CourseDescCourse course;
        course.id = 100 + k;
        course.name = k ? "In" : "Out";
        course.nameE = course.name;
        course.holeOffset = 9 * k;
        for (int h = 0; h < 2; ++h) {
            CourseDescHole hole;
            hole.par = 3 + h;
            hole.hasHdcp = true;
            hole.hdcp = h + 1;
            // Info goes to the first course and an image to the first hole of each course, so
            // holes with and without them occur.
            hole.hasInfo = k == 0;
            hole.info = "info";
            hole.hasFrame = true;
            // Latitude and longitude of the four corners, counterclockwise from the south-west.
            const double frame[4][2] = {{north(offset), east(offset)},
                                        {north(offset), east(offset + 300)},
                                        {north(offset + 600), east(offset + 300)},
                                        {north(offset + 600), east(offset)}};
            std::copy(&frame[0][0], &frame[0][0] + 8, &hole.frame[0][0]);
            hole.hasImage = h == 0;
            hole.image = {'B', 0, 1, 2, 3, 'E'};
            hole.imageType = 1;
            hole.points = {{102, north(offset + 500), east(offset + 150)}, {1, north(offset + 200), east(offset + 100)}};
            hole.entrances = {{north(offset + 10), east(offset + 10), 30}};
            course.holes.push_back(hole);
        }
        c.courses.push_back(course);
    }
    return c;
}

CourseDescSet set() {
    CourseDescSet s;
    s.indexHeader = kFuzzIndexHeader;
    // Each club covers 20000 units both ways, so the third, from 10000 to 30000, overlaps the
    // first and meets the second at a corner.
    s.clubs = {club(kFuzzClubId, 13, 0), club(8, 13, 30000), club(9, 27, 10000)};
    return s;
}

// The error is taken by reference, so text the writer stores while the other argument is evaluated
// is seen here.
void need(bool ok, const std::string& error) {
    if (!ok) fuzzFail(__FILE__, __LINE__, error.c_str());
}

}  // namespace

std::vector<uint8_t> fuzzSealClubRecords(const std::vector<uint8_t>& records) {
    std::vector<uint8_t> file =
        courseBuildContainer(kFuzzIndexHeader, records, crsKeyText(CRS_KEY_CLUB) + std::to_string(kFuzzClubId));
    // The size is taken before the append, so it doesn't count its own four bytes: a container of
    // 100 bytes ends in 100 and is 104 long.
    toolAppendU32(file, static_cast<uint32_t>(file.size()));
    return file;
}

std::vector<uint8_t> fuzzSealIndexRecords(const std::vector<uint8_t>& records) {
    // The index key ends in the header text instead of a club id, and no size follows the
    // container.
    return courseBuildContainer(kFuzzIndexHeader, records, crsKeyText(CRS_KEY_INDEX) + kFuzzIndexHeader);
}

std::vector<uint8_t> fuzzClubFile(uint16_t id) {
    std::vector<uint8_t> file;
    std::string error;
    need(courseBuildClubFile(club(id, 13, 0), &file, &error), error);
    return file;
}

std::vector<uint8_t> fuzzClubRecords() {
    std::vector<uint8_t> records;
    std::string error;
    // The records carry the same id that fuzzSealClubRecords puts into its key.
    need(courseBuildClubRecords(club(kFuzzClubId, 13, 0), 0, &records, &error), error);
    return records;
}

std::vector<uint8_t> fuzzIndexFile() {
    std::vector<uint8_t> file;
    std::string error;
    need(courseBuildIndexFile(set(), &file, &error), error);
    return file;
}

std::vector<uint8_t> fuzzIndexRecords() {
    std::vector<uint8_t> records;
    std::string error;
    need(courseBuildIndexRecords(set(), &records, &error), error);
    return records;
}

std::string fuzzCourseDescription() { return courseFormatDescription(set()); }
