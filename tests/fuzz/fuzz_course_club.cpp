// Club files: the first byte picks (bit 0) whether the rest is the whole
// file or plain records the target seals into a container, so the fuzzer
// works on the records behind the cipher and the check byte. Counts stay in
// their tables, texts end inside their fields, a file that cannot be opened
// or deciphered leaves the club loaded before as it was, and every hole
// picture is read only when its block lies inside the file.

#include <cstring>
#include <vector>

#include "golf/course/course_data_file.h"
#include "golf/course/golf_club.h"
#include "tests/fuzz/fuzz_course.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint16_t kLoadedId = 8;

bool ends(const char* text, size_t max) { return strnlen(text, max + 1) <= max; }

void checkClub(const CGolfClub& club) {
    FUZZ_CHECK(ends(club.GetFullName(), CRS_MAX_CLUB_NAME) && ends(club.GetNameE(), CRS_MAX_CLUB_NAME) &&
               ends(club.GetName(), CRS_MAX_CLUB_NAME) && ends(club.GetAddress(), CRS_MAX_ADDRESS) &&
               ends(club.GetZip(), 8) && ends(club.GetTel(), 12));
    FUZZ_CHECK(club.GetCourseCount() >= 0 && club.GetCourseCount() <= CRS_MAX_COURSES);
    FUZZ_CHECK(club.GetActionPointCount() >= 0 && club.GetActionPointCount() <= CRS_MAX_ACTION_POINTS);
    FUZZ_CHECK(!club.GetCourse(-1) && !club.GetCourse(CRS_MAX_COURSES));
    for (int a = 0; a < club.GetActionPointCount(); ++a) FUZZ_CHECK(club.GetActionPoint(a));
    for (int c = 0; c < club.GetCourseCount(); ++c) {
        const CCourse* course = club.GetCourse(c);
        FUZZ_CHECK(course && ends(course->GetName(), CRS_MAX_COURSE_NAME) &&
                   ends(course->GetNameE(), CRS_MAX_COURSE_NAME));
        FUZZ_CHECK(course->GetHoleCount() >= 0 && course->GetHoleCount() <= CRS_MAX_HOLES);
        FUZZ_CHECK(!course->GetHole(0) && !course->GetHole(CRS_MAX_HOLES + 1));
        for (int h = 1; h <= course->GetHoleCount(); ++h) {
            const CHole* hole = course->GetHole(h);
            FUZZ_CHECK(hole && ends(hole->GetInfo(), 255));
            FUZZ_CHECK(hole->GetHazardCount() >= 0 && hole->GetHazardCount() <= CRS_MAX_HAZARDS);
            FUZZ_CHECK(hole->GetEntranceCount() >= 0 && hole->GetEntranceCount() <= CRS_MAX_ENTRANCES);
            FUZZ_CHECK(!hole->GetHazard(CRS_MAX_HAZARDS) && !hole->GetEntrance(CRS_MAX_ENTRANCES));
            for (int k = 0; k < hole->GetHazardCount(); ++k) FUZZ_CHECK(hole->GetHazard(k));
            for (int k = 0; k < hole->GetEntranceCount(); ++k) FUZZ_CHECK(hole->GetEntrance(k));
        }
    }
}

// A picture block is read whole into a buffer of its size, or refused.
void readPictures(const CGolfClub& club, size_t fileSize) {
    CCourseDataFile file;
    for (int c = 0; c < club.GetCourseCount(); ++c)
        for (int h = 1; h <= club.GetCourse(c)->GetHoleCount(); ++h) {
            const CHole* hole = club.GetCourse(c)->GetHole(h);
            const uint64_t offset = hole->GetImageOffset(), size = hole->GetImageSize();
            const bool inside = offset + size <= fileSize;
            // A block past the file must be refused before anything is written.
            std::vector<uint8_t> out(inside ? size : 1);
            const int r = file.ReadImageBlock(kFuzzCourseRoot, kFuzzClubId, hole->GetImageOffset(),
                                              hole->GetImageSize(), out.data());
            FUZZ_CHECK(inside ? r == CRS_OK : r == CRS_ERR_RECORD);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loadedWritten = [] {
        const std::vector<uint8_t> valid = fuzzClubFile(kLoadedId);
        fuzzWriteFile(std::string(kFuzzCourseFolder) + std::to_string(kLoadedId) + ".sny", valid.data(), valid.size());
        return true;
    }();
    (void)loadedWritten;
    FuzzInput in{data, size};
    const bool sealed = in.Byte() & 1;
    std::vector<uint8_t> file(in.data, in.data + in.size);
    if (sealed) file = fuzzSealClubRecords(file);
    const std::string name = std::string(kFuzzCourseFolder) + std::to_string(kFuzzClubId) + ".sny";
    fuzzWriteFile(name, file.data(), file.size());

    CCourseDataFile container;
    const int opened = container.OpenClub(kFuzzCourseRoot, kFuzzClubId);
    FUZZ_CHECK(opened == CRS_OK || opened == CRS_ERR_CHECK || opened == CRS_ERR_MEMORY);
    if (opened == CRS_OK) {
        FUZZ_CHECK(container.GetBody() && container.GetBodySize() >= 1 && container.GetBodySize() + 14 <= file.size());
        fuzzTouch(container.GetBody(), container.GetBodySize());
    } else {
        FUZZ_CHECK(!container.GetBody() && container.GetBodySize() == 0);
    }

    CGolfClub club;
    FUZZ_CHECK(club.Load(kFuzzCourseRoot, kLoadedId) == CRS_OK);
    const std::string before = club.GetFullName();
    const int courses = club.GetCourseCount();
    const int r = club.Load(kFuzzCourseRoot, kFuzzClubId);
    FUZZ_CHECK(r == CRS_OK || r == CRS_ERR_CHECK || r == CRS_ERR_MEMORY || r == CRS_ERR_RECORD);
    FUZZ_CHECK((r == CRS_OK || r == CRS_ERR_RECORD) == (opened == CRS_OK));
    if (opened != CRS_OK)
        FUZZ_CHECK(club.GetId() == kLoadedId && club.GetFullName() == before && club.GetCourseCount() == courses);
    checkClub(club);
    readPictures(club, file.size());
    return 0;
}
