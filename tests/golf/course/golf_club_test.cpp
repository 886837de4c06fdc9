/*
 * Checks how a club file becomes a club in memory, and what is left after a file that cannot be
 * read. The loading tests build a description, let the writer put it below a temporary device
 * root, load it and compare the getters with what went in. Two kinds of failure run through them:
 * the open refuses a whole file with -1 or -3 before the club changes, while a bad record ends the
 * reading with -5 and leaves the part already read. Pictures are fetched separately, by the
 * offsets the holes carry.
 */
#include "golf/course/golf_club.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "golf/course/course_data_file.h"
#include "golf/course/course_keys.h"
#include "tests/golf/course/course_fixture.h"

namespace {

// The fixture club with optional parts filled in. The rich hole is courses[1].holes[2], which the
// getters reach as GetCourse(1)->GetHole(3), since courses count from 0 and holes from 1.
// LoadsWhatTheWriterWrote expects these very numbers, so the two change together.
CourseDescClub fullClub(int id) {
    CourseDescClub c = fixtureClub(id);
    c.extra6 = true;
    // The third values do not fit in one byte, and 65535 is the most 16 bits hold, so a reader
    // that narrows them or treats them as signed fails.
    c.actions.push_back({unitsNorth(10), unitsEast(20), {1, 2, 300, 4, 500}});
    c.actions.push_back({unitsNorth(30), unitsEast(40), {6, 7, 65535, 9, 10}});
    CourseDescHole& h = c.courses[1].holes[2];
    h.hasHdcp = true;
    h.hdcp = 11;
    h.hasInfo = true;
    h.info = "dogleg";
    h.hasFrame = true;
    // The corners run from P0 north, then east, then back south, so u grows northward over 6000
    // units and v eastward over 3000. A point at 1000, 1000 lies at u = 1/6 and v = 1/3, as the
    // load test expects of hazard 0.
    const double corners[4][2] = {{unitsNorth(0), unitsEast(0)},
                                  {unitsNorth(6000), unitsEast(0)},
                                  {unitsNorth(6000), unitsEast(3000)},
                                  {unitsNorth(0), unitsEast(3000)}};
    std::memcpy(h.frame, corners, sizeof corners);
    h.hasImage = true;
    h.image = {'M', 1, 2, 3, 'L', 4, 5};
    h.imageType = 2;
    h.points.push_back({111, unitsNorth(1100), unitsEast(1100)});
    h.points.push_back({112, unitsNorth(1200), unitsEast(1200)});
    h.entrances.push_back({unitsNorth(70), unitsEast(80), 25});
    // A second picture of another length in another hole: both blocks share one file, so a wrong
    // offset shows up as the other hole's bytes.
    c.courses[0].holes[0].hasImage = true;
    c.courses[0].holes[0].image = {9, 9, 9};
    return c;
}

// Every field written comes back, under the file name of its id.
TEST(GolfClub, LoadsWhatTheWriterWrote) {
    // The ids give file names of different length, without padding, and 12345 needs both bytes of
    // a 16-bit id.
    for (int id : {7, 12345}) {
        TempDeviceRoot root;
        CourseDescClub desc = fullClub(id);
        writeClub(root, desc);
        ASSERT_TRUE(root.exists("sd card/golf/data/" + std::to_string(id) + ".sny"));
        CGolfClub club;
        ASSERT_EQ(club.Load(kCourseRoot, static_cast<uint16_t>(id)), 1);
        EXPECT_EQ(club.GetId(), id);
        EXPECT_EQ(club.GetPrefectureId(), 38);
        EXPECT_STREQ(club.GetName(), "Fixture");
        EXPECT_STREQ(club.GetFullName(), "Fixture Golf Club");
        EXPECT_STREQ(club.GetNameE(), "Fixture GC");
        EXPECT_STREQ(club.GetAddress(), "1-2-3 Somewhere");
        EXPECT_STREQ(club.GetZip(), "1000001");
        EXPECT_STREQ(club.GetTel(), "03-1234-5678");
        EXPECT_NEAR(club.GetBasePoint().Lat(), kBaseLat, 1e-9);
        ASSERT_EQ(club.GetActionPointCount(), 2);
        EXPECT_NEAR(club.GetActionPoint(1)->GetPos().Lon(), unitsEast(40), 1e-9);
        EXPECT_EQ(club.GetActionPoint(0)->GetValue(2), 300);
        EXPECT_EQ(club.GetActionPoint(1)->GetValue(2), 65535);
        EXPECT_EQ(club.GetActionPoint(1)->GetValue(4), 10);
        ASSERT_EQ(club.GetCourseCount(), 2);
        const CCourse* in = club.GetCourse(1);
        EXPECT_EQ(in->GetId(), 101);
        EXPECT_STREQ(in->GetName(), "In");
        EXPECT_EQ(in->GetHoleOffset(), 9);
        EXPECT_EQ(in->GetHoleCount(), 9);
        const CHole* h = in->GetHole(3);
        EXPECT_EQ(h->GetNumber(0), 3);
        // The course's hole offset is added for the second numbering: 9 + 3 = 12.
        EXPECT_EQ(h->GetNumber(1), 12);
        EXPECT_EQ(h->GetPar(), 5);
        EXPECT_EQ(h->GetHdcp(), 11);
        EXPECT_STREQ(h->GetInfo(), "dogleg");
        EXPECT_EQ(h->GetGreenCount(), 2);
        EXPECT_EQ(h->GetHazardCount(), 5);
        // Green points are found by their type number, not by their place in the list. A type
        // without a record, like 101 here, gives an unset position.
        EXPECT_NEAR(h->GetGreenPoint(112).Lat(), unitsNorth(1200), 1e-9);
        EXPECT_NEAR(h->GetGreenPoint(102).Lon(), unitsEast(1000), 1e-9);
        EXPECT_FALSE(h->GetGreenPoint(101).IsSet());
        EXPECT_EQ(h->GetHazard(1)->GetType(), 1);
        EXPECT_EQ(h->GetEntranceCount(), 2);
        EXPECT_EQ(h->GetEntrance(1)->GetRadius(), 25);
        double u, v;
        EXPECT_TRUE(h->GetHazard(0)->GetFramePos(&u, &v));  // the green centre, inside the frame
        EXPECT_NEAR(u, 1000.0 / 6000.0, 1e-9);
        EXPECT_NEAR(v, 1000.0 / 3000.0, 1e-9);
        EXPECT_EQ(h->GetImageType(), 2);
        EXPECT_EQ(h->GetImageSize(), 7u);
        // Holes written without a frame have all corners on the base point.
        EXPECT_FALSE(club.GetCourse(0)->GetHole(2)->GetHazard(0)->GetFramePos(&u, &v));

        CCourseDataFile file;
        // The hole holds just the offset and size of its picture; the bytes come from the file on
        // request. The second read below reuses the buffer and overwrites its first three bytes.
        uint8_t image[7] = {};
        ASSERT_EQ(file.ReadImageBlock(kCourseRoot, static_cast<uint16_t>(id), h->GetImageOffset(), 7, image), 1);
        EXPECT_EQ(std::vector<uint8_t>(image, image + 7), desc.courses[1].holes[2].image);
        const CHole* first = club.GetCourse(0)->GetHole(1);
        ASSERT_EQ(file.ReadImageBlock(kCourseRoot, static_cast<uint16_t>(id), first->GetImageOffset(), 3, image), 1);
        EXPECT_EQ(image[0], 9);
        char header[11];
        EXPECT_EQ(file.ReadHeader(kCourseRoot, CRS_KIND_CLUB, static_cast<uint16_t>(id), header), 1);
        EXPECT_STREQ(header, "2406150001");
    }
}

// A club that was never loaded already has its courses and holes in place, so valid indices give
// usable objects and others give null. Holes run from 1 to 9, and an empty hole still reports one
// green.
TEST(GolfClub, GettersRefuseIndicesOutside) {
    CGolfClub club;
    EXPECT_EQ(club.GetCourse(5), nullptr);
    EXPECT_EQ(club.GetCourse(-1), nullptr);
    EXPECT_EQ(club.GetCourse(0)->GetHole(0), nullptr);
    EXPECT_EQ(club.GetCourse(0)->GetHole(10), nullptr);
    EXPECT_EQ(club.GetCourse(0)->GetHole(9)->GetHazard(20), nullptr);
    const CHole* h = club.GetCourse(0)->GetHole(1);
    EXPECT_EQ(h->GetNumber(0), 1);
    EXPECT_EQ(h->GetNumber(1), 1);
    EXPECT_EQ(h->GetGreenCount(), 1);
    EXPECT_FALSE(h->GetFrame().GetCorner(0).IsSet());
}

// Records at and past the format's limits, and what the club keeps after a
// failing one.
TEST(GolfClub, RecordLimits) {
    // coursesKept includes the course whose record failed, because it is counted before its name
    // and holes are read: a bad name in the second course leaves 2, a bad hole in the first leaves
    // 1. Errors met ahead of the courses leave 0.
    struct Row {
        const char* what;
        std::function<void(CourseDescClub&)> change;
        int result;
        const char* reason;  // expected in the debug output, or null
        int coursesKept;
    };
    const Row rows[] = {
        {"no courses", [](CourseDescClub& c) { c.courses.clear(); }, 1, nullptr, 0},
        {"gcname of 100 bytes", [](CourseDescClub& c) { c.name.assign(100, 'n'); }, 1, nullptr, 2},
        {"gcname of 101 bytes", [](CourseDescClub& c) { c.name.assign(101, 'n'); }, -5, "gcname length error", 0},
        {"gcname_i of 101 bytes", [](CourseDescClub& c) { c.nameI.assign(101, 'n'); }, -5, "gcname_i length error", 0},
        {"addr of 201 bytes", [](CourseDescClub& c) { c.address.assign(201, 'a'); }, -5, "addr length error", 0},
        {"cname of 50 bytes", [](CourseDescClub& c) { c.courses[1].name.assign(50, 'c'); }, 1, nullptr, 2},
        {"cname of 51 bytes", [](CourseDescClub& c) { c.courses[1].name.assign(51, 'c'); }, -5, "cname length error", 2},
        {"six courses", [](CourseDescClub& c) { c.courses.resize(6, c.courses[0]); }, -5, "cids num error", 0},
        {"ten holes", [](CourseDescClub& c) { c.courses[0].holes.push_back(fixtureHole(4, 0)); }, -5, "hole num error", 1},
        {"21 hazards in a middle hole",
         [](CourseDescClub& c) { c.courses[0].holes[4] = fixtureHole(4, 20); }, -5, "hazard num error", 1},
        {"7 entrances",
         [](CourseDescClub& c) { c.courses[1].holes[0].entrances.assign(7, {kBaseLat, kBaseLon, 5}); }, -5, "autoHolePos num error", 2},
        {"201 action points",
         [](CourseDescClub& c) { c.actions.assign(201, {kBaseLat, kBaseLon, {}}); }, -5, "actionPos num error", 0},
    };
    for (const Row& r : rows) {
        TempDeviceRoot root;
        // Each row changes a fresh description, so no change carries over to the next row.
        CourseDescClub desc = fixtureClub(7);
        r.change(desc);
        writeClub(root, desc);
        CGolfClub club;
        // Every refused row returns the same -5, so the debug text is what tells that the intended
        // check fired.
        DebugCapture debug;
        EXPECT_EQ(club.Load(kCourseRoot, 7), r.result) << r.what;
        EXPECT_EQ(club.GetCourseCount(), r.coursesKept) << r.what;
        if (r.reason) {
            EXPECT_NE(debug.all().find(r.reason), std::string::npos) << r.what << ": " << debug.all();
        }
    }
}

// The failing hole is counted but gets no hazards: holes[4] is hole 5, so the count is 5 while its
// hazard count stays 0, because the excessive number is refused before it is stored. Hole 4 before
// it is complete.
TEST(GolfClub, KeepsWhatWasReadBeforeAFailingHole) {
    TempDeviceRoot root;
    CourseDescClub desc = fixtureClub(7);
    desc.courses[0].holes[4] = fixtureHole(4, 20);
    writeClub(root, desc);
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 7), -5);
    const CCourse* out = club.GetCourse(0);
    EXPECT_EQ(out->GetHoleCount(), 5);
    EXPECT_EQ(out->GetHole(4)->GetPar(), 3 + 3 % 3);
    EXPECT_EQ(out->GetHole(4)->GetHazardCount(), 3);
    EXPECT_EQ(out->GetHole(5)->GetHazardCount(), 0);
}

TEST(GolfClub, GreenCount) {
    TempDeviceRoot root;
    CourseDescClub desc = fixtureClub(7, 1, 2);
    // A position of exactly (0, 0) counts as unset. With the base point moved there, the points of
    // both holes lie within 0.003 degrees of it.
    desc.baseLat = desc.baseLon = 0.0;
    // Hole 1: a 111 point on (0, 0) is unset and leaves one green.
    desc.courses[0].holes[0].points = {{111, 0.0, 0.0}, {102, 0.001, 0.001}};
    // Both 111 and 112 are set here, which makes two greens.
    desc.courses[0].holes[1].points = {{111, 0.002, 0.002}, {112, 0.003, 0.003}};
    desc.courses[0].holes[0].entrances.clear();
    desc.courses[0].holes[1].entrances.clear();
    writeClub(root, desc);
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 7), 1);
    EXPECT_EQ(club.GetCourse(0)->GetHole(1)->GetGreenCount(), 1);
    EXPECT_EQ(club.GetCourse(0)->GetHole(2)->GetGreenCount(), 2);
}

// Files that do not hold together: each gives its code, and nothing is read
// beyond the file.
TEST(GolfClub, DamagedFiles) {
    CourseDescClub desc = fixtureClub(7);
    std::string error;
    std::vector<uint8_t> good;
    ASSERT_TRUE(courseBuildClubFile(desc, &good, &error));
    std::vector<uint8_t> records;
    ASSERT_TRUE(courseBuildClubRecords(desc, 0, &records, &error));
    const std::string key = crsKeyText(CRS_KEY_CLUB) + "7";
    // Wraps records into a well-formed file, so that a failure comes from the records and not from
    // the wrapping. The used length is taken before its own four bytes are appended and so does
    // not count them. The key ends in the club id, so these files must be stored as club 7.
    auto container = [&](const std::vector<uint8_t>& recs) {
        std::vector<uint8_t> f = courseBuildContainer("2406150001", recs, key);
        uint32_t used = static_cast<uint32_t>(f.size());
        toolAppendU32(f, used);
        return f;
    };
    auto damaged = [&](CourseDamage d) {
        std::vector<uint8_t> f = good;
        courseDamageFile(&f, d, true);
        return f;
    };
    // Three bytes are missing from the records, but the container is built afterwards and is
    // valid: the open succeeds and the record reader runs out of data, giving -5.
    std::vector<uint8_t> cut(records.begin(), records.end() - 3);
    std::vector<uint8_t> oneByteBody = container({});
    std::vector<uint8_t> badOneByte = oneByteBody;
    // Byte 10 follows the ten header characters and is the whole body here.
    badOneByte[10] ^= 1;
    struct Row {
        const char* what;
        std::vector<uint8_t> file;
        int open;  // CCourseDataFile::OpenClub
        int load;  // CGolfClub::Load
    };
    // The last four bytes hold the used length, so the largest that fits is size - 4; size - 3 is
    // one too many.
    const Row rows[] = {
        {"as written", good, 1, 1},
        {"no image blocks", container(records), 1, 1},
        {"bad check byte", damaged({.badCheck = true}), -3, -3},
        {"truncated", damaged({.truncate = 5}), -3, -3},
        {"shorter than its length", {1, 2, 3}, -3, -3},
        {"used length past the end", damaged({.usedLength = static_cast<int64_t>(good.size() - 3)}), -3, -3},
        {"used length below 11", damaged({.usedLength = 10}), -3, -3},
        {"one-byte body", oneByteBody, 1, -5},
        {"one-byte body not 0", badOneByte, -3, -3},
        {"counts running past the body", container(cut), 1, -5},
    };
    for (const Row& r : rows) {
        TempDeviceRoot root;
        writeClubFile(root, 7, r.file);
        CCourseDataFile file;
        EXPECT_EQ(file.OpenClub(kCourseRoot, 7), r.open) << r.what;
        if (r.open != 1) {
            // After a refused open no body may remain for a caller to read.
            EXPECT_EQ(file.GetBody(), nullptr) << r.what;
            EXPECT_EQ(file.GetBodySize(), 0u) << r.what;
        }
        CGolfClub club;
        EXPECT_EQ(club.Load(kCourseRoot, 7), r.load) << r.what;
    }
}

// Load must finish opening and checking the new file before it replaces anything: a missing file
// (-1) and a bad check byte (-3) both leave club 7 as it was.
TEST(GolfClub, FailedOpenKeepsTheLoadedClub) {
    TempDeviceRoot root;
    writeClub(root, fixtureClub(7));
    writeClub(root, fixtureClub(8), {.badCheck = true});
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 7), 1);
    EXPECT_EQ(club.Load(kCourseRoot, 9), -1);
    EXPECT_EQ(club.Load(kCourseRoot, 8), -3);
    EXPECT_EQ(club.GetId(), 7);
    EXPECT_EQ(club.GetCourseCount(), 2);
}

TEST(GolfClub, ImageBlocksOutsideTheFile) {
    TempDeviceRoot root;
    CourseDescClub desc = fullClub(7);
    writeClub(root, desc);
    int64_t size = static_cast<int64_t>(std::filesystem::file_size(courseDataPath(root, "7.sny")));
    CCourseDataFile file;
    uint8_t buffer[64];
    // The limit is the end of the file: size - 4 plus 4 bytes just fits, and one byte further is
    // refused.
    EXPECT_EQ(file.ReadImageBlock(kCourseRoot, 7, static_cast<uint32_t>(size - 4), 4, buffer), 1);
    EXPECT_EQ(file.ReadImageBlock(kCourseRoot, 7, static_cast<uint32_t>(size - 3), 4, buffer), -5);
    // In 32 bits this offset plus 2 wraps round to 1, which would look like a place inside the
    // file, so the range check has to survive the overflow.
    EXPECT_EQ(file.ReadImageBlock(kCourseRoot, 7, 0xFFFFFFFFu, 2, buffer), -5);
    EXPECT_EQ(file.ReadImageBlock(kCourseRoot, 8, 0, 2, buffer), -1);
    // Filled beforehand to show that a failing ReadHeader empties the text and does not leave the
    // old one.
    char header[11] = "x";
    EXPECT_EQ(file.ReadHeader(kCourseRoot, CRS_KIND_CLUB, 8, header), -1);
    EXPECT_EQ(header[0], 0);
}

}  // namespace
