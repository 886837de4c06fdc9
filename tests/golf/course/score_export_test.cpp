/*
 * Writes rounds as text files to a storage card below a temporary device root and reads them back.
 * The helpers build a round's header and its shots, WriteScoreFile turns them into a file in the
 * card's log folder, and the reader splits that into a header and lines to compare. The clock is
 * frozen, because the file's header carries the time of writing while its name and lines carry the
 * date of the round. Failure cases check both the code returned and what stays on the card.
 */
#include <cstring>
#include <filesystem>
#include <locale.h>

#include <gtest/gtest.h>

#include "golf/course/course_data_file.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "tests/support/test_support.h"
#include "tools/score_export_reader.h"

namespace {

const char* kCard = "\\Storage Card\\";

// Pars repeat every three holes and strokes every four, so swapped or shifted rows show. For one
// course, holes 10 to 18 keep the zeros of the initialiser.
ScoreExportHeader roundHeader(bool twoCourses) {
    ScoreExportHeader h{};
    h.clubId = 7;
    h.courseId1 = 100;
    h.courseId2 = twoCourses ? 101 : 0;
    h.year = 26;
    h.month = 3;
    h.day = 9;
    for (int k = 0; k < 18; ++k) {
        if (!twoCourses && k >= 9) break;
        h.par[k] = static_cast<uint8_t>(3 + k % 3);
        h.strokes[k] = static_cast<uint8_t>(4 + k % 4);
    }
    std::strcpy(h.clubName, "Fixture");
    return h;
}

// The position is stored enciphered, as the writer expects it, and appears as plain degrees in the
// exported line.
ScoreExportShot shot(uint16_t course, int hole, int number, double lat, double lon) {
    ScoreExportShot s{};
    crsEncipherShotPos(lat, lon, s.latitude, s.longitude);
    s.clubId = 7;
    s.courseId = course;
    s.holeInCourse = static_cast<uint8_t>(hole);
    s.hole = static_cast<uint8_t>(hole);
    s.value = 1;
    s.shot = static_cast<uint8_t>(number);
    s.year = 26;
    s.month = 3;
    s.day = 9;
    s.hour = 8;
    s.minute = 5;
    return s;
}

class ScoreExport : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.hostPath("Storage Card"));
        // Local time is nine hours ahead, so the local date is already the next day and a mix-up
        // of the two shows.
        HostSystemTime utc{2026, 3, 0, 9, 23, 59, 30, 0};  // 08:59 local on the 10th
        int64_t ms = 0;
        ASSERT_TRUE(hostCivilToUnixMs(utc, &ms));
        hostClockFreeze(ms);
    }
    // The frozen clock and the free space setting outlive a test. They are reset here because
    // TearDown also runs after a failed ASSERT.
    void TearDown() override {
        hostClockReset();
        hostSetFreeSpaceOverride(-1);
    }
    ScoreExportText read(const std::string& name) {
        ScoreExportText t;
        EXPECT_TRUE(scoreReadExportFile(root.hostPath("Storage Card/log/" + name), &t)) << name;
        return t;
    }
    TempDeviceRoot root;
    CCourseDataFile file;
};

TEST_F(ScoreExport, TwoCourseRoundWithShots) {
    ScoreExportHeader h = roundHeader(true);
    ScoreExportShot shots[] = {shot(100, 1, 1, 35.123456789, 139.5), shot(101, 9, 2, -2.75, -0.0000004)};
    // The text is the same whatever locale the program runs in.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The comma separates the fields, so a decimal comma would split one coordinate in two.
    ASSERT_EQ(file.WriteScoreFile(kCard, h, shots, 2), 1);
    setlocale(LC_NUMERIC, "C");
    ScoreExportText t = read("260309_Fixture_01.sc4");
    // After QZ3 come the clock's local date and time, 26-03-10 08:59, not the round's 9 March.
    EXPECT_EQ(t.header, "QZ32603100859");
    ASSERT_EQ(t.lines.size(), 5u);
    EXPECT_TRUE(t.endsWithLineFeed);
    EXPECT_EQ(t.lines[0], "7,100,101,2026/03/09");
    EXPECT_EQ(t.lines[1], "3,4,5,3,4,5,3,4,5, 3,4,5,3,4,5,3,4,5");
    EXPECT_EQ(t.lines[2], "4,5,6,7,4,5,6,7,4, 5,6,7,4,5,6,7,4,5");
    EXPECT_EQ(t.lines[3], "7,100,1,1,2026/03/09 08:05:00,35.123457,139.500000,1");
    // Six decimals round -0.0000004 to zero, but the sign stays.
    EXPECT_EQ(t.lines[4], "7,101,9,2,2026/03/09 08:05:00,-2.750000,-0.000000,1");
}

// The same round written twice takes the next free number and leaves the first file alone. The
// absent second course appears as id 0 and nine zeros in each row.
TEST_F(ScoreExport, OneCourseRoundWithoutShotsAndSequenceNumbers) {
    ScoreExportHeader h = roundHeader(false);
    ASSERT_EQ(file.WriteScoreFile(kCard, h, nullptr, 0), 1);
    ASSERT_EQ(file.WriteScoreFile(kCard, h, nullptr, 0), 1);
    ScoreExportText t = read("260309_Fixture_02.sc4");
    ASSERT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(t.lines[0], "7,100,0,2026/03/09");
    EXPECT_EQ(t.lines[1], "3,4,5,3,4,5,3,4,5, 0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(read("260309_Fixture_01.sc4").lines, t.lines);
}

// The number in the name has two digits, so after 99 the export gives up with -1 and overwrites
// nothing.
TEST_F(ScoreExport, NinetyNineNamesTaken) {
    for (int k = 1; k <= 99; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "Storage Card/log/260309_Fixture_%02d.sc4", k);
        root.writeFile(name, "kept");
    }
    EXPECT_EQ(file.WriteScoreFile(kCard, roundHeader(false), nullptr, 0), -1);
    EXPECT_EQ(root.readFile("Storage Card/log/260309_Fixture_01.sc4"), "kept");
    EXPECT_EQ(file.WriteScoreFile("\\no card\\", roundHeader(false), nullptr, 0), -1);
}

// The export stops at the first shot of a foreign course: three leading lines and one shot remain,
// and the valid third shot is not written.
TEST_F(ScoreExport, ShotOfNeitherCourseEndsTheExport) {
    ScoreExportShot shots[] = {shot(100, 1, 1, 35.0, 139.0), shot(555, 2, 1, 35.0, 139.0), shot(100, 3, 1, 35.0, 139.0)};
    EXPECT_EQ(file.WriteScoreFile(kCard, roundHeader(false), shots, 3), -5);
    ScoreExportText t = read("260309_Fixture_01.sc4");
    ASSERT_EQ(t.lines.size(), 4u);
    EXPECT_EQ(t.lines[3].substr(0, 8), "7,100,1,");
}

TEST_F(ScoreExport, CardFullMidway) {
    ScoreExportShot shots[] = {shot(100, 1, 1, 35.0, 139.0), shot(100, 1, 2, 35.0, 139.0)};
    // The header and the first two lines take 13 + 18 + 36 = 67 characters plus line ends, so 90
    // bytes run out inside the strokes line.
    hostSetFreeSpaceOverride(90);
    EXPECT_EQ(file.WriteScoreFile(kCard, roundHeader(false), shots, 2), -5);
    hostSetFreeSpaceOverride(-1);
    EXPECT_EQ(std::filesystem::file_size(root.hostPath("Storage Card/log/260309_Fixture_01.sc4")), 90u);
    ScoreExportText t = read("260309_Fixture_01.sc4");
    EXPECT_EQ(t.lines[0], "7,100,0,2026/03/09");
    EXPECT_FALSE(t.endsWithLineFeed);
}

// The club name is one element of the file name: separators in it, also the
// 0x5C trail byte of a kanji, never reach another folder; the text keeps it.
TEST_F(ScoreExport, ClubNamesStayInsideTheLogFolder) {
    struct Row {
        const char* name;
        const char* file;
    };
    // In the last row 0x5C is the second byte of a character, so the name has to be walked by
    // whole characters; replacing single bytes would break both.
    const Row rows[] = {
        {"..\\..\\up", "260309_.._.._up_01.sc4"},
        {"a/b", "260309_a_b_01.sc4"},
        {"\x95\x5C\x83\x5C", "260309_\xE8\xA1\xA8\xE3\x82\xBD_01.sc4"},  // 表ソ
    };
    for (const Row& r : rows) {
        ScoreExportHeader h = roundHeader(false);
        std::strcpy(h.clubName, r.name);
        ASSERT_EQ(file.WriteScoreFile(kCard, h, nullptr, 0), 1) << r.name;
        EXPECT_TRUE(root.exists(std::string("Storage Card/log/") + r.file)) << r.name;
    }
    size_t inLog = 0;
    // Counts files anywhere below the root, so one written outside the log folder would be noticed
    // too.
    for (auto& e : std::filesystem::recursive_directory_iterator(root.path())) inLog += e.is_regular_file();
    EXPECT_EQ(inLog, 3u);
}

TEST(ScoreExportShotPos, RoundTripsExactly) {
    const double values[][2] = {{35.123456789012345, 139.98765432109876}, {-0.0, 1e-300}, {-33.9, -70.6}};
    for (const auto& v : values) {
        uint8_t a[8], b[8];
        crsEncipherShotPos(v[0], v[1], a, b);
        double lat, lon;
        crsDecipherShotPos(a, b, &lat, &lon);
        // Compares bytes because == treats -0.0 and 0.0 as equal.
        EXPECT_EQ(std::memcmp(&lat, &v[0], 8), 0);
        EXPECT_EQ(std::memcmp(&lon, &v[1], 8), 0);
    }
}

}  // namespace
