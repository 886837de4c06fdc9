// The description the course tool reads, and the converter from a mapped
// golf course, down to the club the reader loads.

#include <numeric>

#include <gtest/gtest.h>

#include "golf/course/course_data_file.h"
#include "golf/course/golf_club.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/course_description.h"
#include "tools/osm_golf.h"

namespace {

const char kDescription[] = R"(# two clubs
index-header 2406150000
club 12345
  header 2406150042
  name 表ソ倶楽部
  name-e Hyoso Club
  kana ﾋｮｳｿ
  pref 38 東京都
  zip 1000001
  base 35.5 139.5
  area 35.6 139.6 35.5 139.5
  action 35.5001 139.5002 1 2 3 4 5
  course 10 0 東コース
    name-e East
    hole 4
      hdcp 3
      info 右ドッグレッグ
      point 102 35.501 139.501
      entrance 35.5002 139.5003 30
      image-hex 7 00010203 ff
    hole 3
club 8
  name Plain
)";

TEST(CourseDescription, ParsesIntoAClubTheReaderLoads) {
    CourseDescSet set;
    std::string error;
    ASSERT_TRUE(courseParseDescription(kDescription, "", &set, &error)) << error;
    ASSERT_EQ(set.clubs.size(), 2u);
    // The formatted description reads back the same.
    CourseDescSet again;
    ASSERT_TRUE(courseParseDescription(courseFormatDescription(set), "", &again, &error)) << error;
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(courseBuildClubFile(set.clubs[0], &a, &error));
    ASSERT_TRUE(courseBuildClubFile(again.clubs[0], &b, &error));
    EXPECT_EQ(a, b);

    TempDeviceRoot root;
    ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 12345), 1);
    // Code page 932 with 0x5C trail bytes, unchanged.
    EXPECT_STREQ(club.GetName(), "\x95\x5C\x83\x5C\x8B\xE4\x8A\x79\x95\x94");
    EXPECT_EQ(club.GetActionPointCount(), 1);
    const CHole* h = club.GetCourse(0)->GetHole(1);
    EXPECT_EQ(h->GetHdcp(), 3);
    EXPECT_EQ(h->GetImageSize(), 5u);
    EXPECT_EQ(club.GetCourse(0)->GetHole(2)->GetPar(), 3);
    ASSERT_EQ(club.Load(kCourseRoot, 8), 1);
    EXPECT_STREQ(club.GetName(), "Plain");
    EXPECT_EQ(club.GetCourseCount(), 0);
    CCourseDataFile index;
    EXPECT_EQ(index.OpenIndex(kCourseRoot), 1);
}

TEST(CourseDescription, ErrorsNameTheLine) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"name x\n", "line 1: name outside its club"},
        {"club 1\nhole 4\n", "line 2: hole outside its course"},
        {"club 70000\n", "line 1: club takes an id 0-65535"},
        {"club 1\n\n base 35\n", "line 3: base takes 2 numbers"},
        {"club 1\ncourse 1 0 A\nhole 4\npoint 102 x 1\n", "line 4: not a position"},
        {"club 1\nfoo\n", "line 2: unknown keyword foo"},
        {"club 1\nname \xF0\x9F\x98\x80\n", "line 2: text without a code page 932 form: \xF0\x9F\x98\x80"},
        // A word with blanks after it is the word alone.
        {"x \n", "line 1: unknown keyword x"},
        {"club 1\t\r\nname A\x01" "B\n", "line 2: a control character (byte 1)"},
        {"club 1\nbase nan 139.5\n", "line 2: not a number: nan"},
        {"club 1\ncourse 1 0 A\nhole 4\nimage /dev/zero 1\n", "line 4: no picture file /dev/zero"},
    };
    for (const Row& r : rows) {
        CourseDescSet set;
        std::string error;
        EXPECT_FALSE(courseParseDescription(r.text, "", &set, &error)) << r.text;
        EXPECT_EQ(error, r.error);
    }
}

// Whatever the tool writes it reads back: the same club file and index
// from the description as from the set it was written from.
TEST(CourseDescription, WhatIsWrittenReadsBackToTheSameCourse) {
    CourseDescClub nameless;
    nameless.id = 8;
    CourseDescClub full;
    full.id = 12345;
    full.header = "2406150042";
    full.prefId = 13;
    full.prefName = "\x93\x8C\x8B\x9E\x93\x73";  // code page 932, as the set holds it
    full.name = "\x95\x5C\x83\x5C Club";
    full.nameE = "Hyoso";
    full.nameI = "Hyoso GC";
    full.kana = "\xCB\xAE\xB3";
    full.address = "1-2-3";
    full.zip = "\x82\x50\x82\x4F\x82\x4F";  // full-width digits
    full.tel = "03-1234-5678";
    full.baseLat = 35.5;
    full.baseLon = -0.2123457;  // west of the Greenwich meridian, to the last written decimal
    full.north = 35.6;
    full.east = -0.1;
    full.south = 35.5;
    full.west = -0.2123457;
    full.extra6 = full.hasActions = true;
    full.actions.push_back({35.5001, -0.15, {1, 2, 3, 4, 65535}});
    CourseDescCourse course;
    course.id = 10;
    course.name = "East";
    CourseDescHole hole;
    hole.hasHdcp = hole.hasInfo = hole.hasFrame = hole.hasImage = true;
    hole.hdcp = 3;
    hole.info = "dogleg";
    const double frame[4][2] = {{35.5, -0.2}, {35.5, -0.19}, {35.51, -0.19}, {35.51, -0.2}};
    std::copy(&frame[0][0], &frame[0][0] + 8, &hole.frame[0][0]);
    hole.image = {0, 1, 2, 0xFF};
    hole.imageType = 7;
    hole.points.push_back({102, 35.501, -0.1501});
    hole.entrances.push_back({35.5002, -0.1503, 30});
    course.holes = {hole, CourseDescHole{}};
    full.courses = {course};
    // Texts as a mapped course may carry them: line breaks and blanks at
    // the ends, written on one line without them.
    CourseDescClub mapped = nameless;
    mapped.id = 9;
    mapped.name = " Two\nLines \r";
    mapped.nameI = "Two Lines";
    CourseDescClub expectedMapped = mapped;
    expectedMapped.name = "Two Lines";

    const struct {
        const char* what;
        CourseDescClub club, expected;
    } rows[] = {{"nameless", nameless, nameless}, {"full", full, full}, {"mapped", mapped, expectedMapped}};
    for (const auto& row : rows) {
        CourseDescSet set, expected, again;
        set.clubs = {row.club};
        expected.clubs = {row.expected};
        std::string error;
        const std::string text = courseFormatDescription(set);
        ASSERT_TRUE(courseParseDescription(text, "", &again, &error)) << row.what << ": " << error << "\n" << text;
        std::vector<uint8_t> want, got;
        ASSERT_TRUE(courseBuildClubFile(expected.clubs[0], &want, &error)) << row.what << ": " << error;
        ASSERT_TRUE(courseBuildClubFile(again.clubs[0], &got, &error)) << row.what << ": " << error;
        EXPECT_EQ(got, want) << row.what << "\n" << text;
        ASSERT_TRUE(courseBuildIndexFile(expected, &want, &error)) << error;
        ASSERT_TRUE(courseBuildIndexFile(again, &got, &error)) << error;
        EXPECT_EQ(got, want) << row.what;
        EXPECT_EQ(courseFormatDescription(again), text) << row.what;
    }
}

TEST(OsmGolf, MappedCourseBecomesAClub) {
    CourseDescSet set;
    std::string error;
    OsmGolfOptions options;
    options.clubId = 7;
    options.name = "Allenmore";
    ASSERT_TRUE(osmGolfConvert(testDataDir() + "/osm/allenmore-golf.osm.pbf", options, &set, &error)) << error;
    TempDeviceRoot root;
    ASSERT_TRUE(courseWriteSet(set, courseDataPath(root, ""), &error)) << error;
    CGolfClub club;
    ASSERT_EQ(club.Load(kCourseRoot, 7), 1);
    EXPECT_STREQ(club.GetName(), "Allenmore");
    ASSERT_EQ(club.GetCourseCount(), 2);
    int par = 0, hazards = 0;
    CCourseDataFile file;
    for (int c = 0; c < 2; ++c) {
        const CCourse* course = club.GetCourse(c);
        ASSERT_EQ(course->GetHoleCount(), 9);
        for (int k = 1; k <= 9; ++k) {
            const CHole* h = course->GetHole(k);
            par += h->GetPar();
            EXPECT_EQ(h->GetNumber(1), 9 * c + k);
            // The green centre lies well inside the hole's frame, the tee is
            // its entrance, and the picture comes back as written.
            double u = 0, v = 0;
            const CLatLon g = h->GetGreenPoint(102);
            ASSERT_TRUE(g.IsSet());
            EXPECT_TRUE(h->GetFrame().GeoToFrame(g.Lat(), g.Lon(), &u, &v)) << 9 * c + k;
            EXPECT_GT(u, 0.5);
            EXPECT_EQ(h->GetEntranceCount(), 1);
            for (int p = 0; p < h->GetHazardCount(); ++p)
                hazards += h->GetHazard(p)->GetType() < 100;
            std::vector<uint8_t> image(h->GetImageSize());
            ASSERT_EQ(file.ReadImageBlock(kCourseRoot, 7, h->GetImageOffset(), h->GetImageSize(), image.data()), 1);
            EXPECT_EQ(image, set.clubs[0].courses[c].holes[k - 1].image);
            EXPECT_EQ(image[24], 'B');
            EXPECT_EQ(image.back(), 'E');
        }
    }
    EXPECT_EQ(par, 71);
    EXPECT_GT(hazards, 18);
    // The index finds the club's rectangle around the course.
    EXPECT_LT(set.clubs[0].south, 47.2356);
    EXPECT_GT(set.clubs[0].north, 47.2426);
}

TEST(OsmGolf, RefusesWhatIsNoGolfCourse) {
    CourseDescSet set;
    std::string error;
    EXPECT_FALSE(osmGolfConvert(testDataDir() + "/osm/missing.osm.pbf", {}, &set, &error));
    EXPECT_NE(error.find("missing.osm.pbf"), std::string::npos);
}

}  // namespace

#ifdef TQ_COURSE_TOOL
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CourseTool, CourseFilesFromMapDataCarryTheAttribution) {
    const std::string dir = makeTempDir("course-tool");
    const std::string tool = TQ_COURSE_TOOL;
    const std::string pbf = testDataDir() + "/osm/allenmore-golf.osm.pbf";
    ASSERT_EQ(std::system((tool + " from-osm '" + pbf + "' '" + dir + "/club.txt' --club-id 7 --name Allenmore >/dev/null")
                              .c_str()),
              0);
    std::filesystem::create_directories(dir + "/data");
    ASSERT_EQ(std::system((tool + " write '" + dir + "/club.txt' '" + dir + "/data' >/dev/null").c_str()), 0);
    for (const char* name : {"gcindex.sna", "7.sny"}) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/data/" + name)) << name;
        EXPECT_EQ(fileText(dir + "/data/" + name + ".attribution.txt"), std::string(kOsmAttribution) + "\n") << name;
    }

    // A course described by hand is ours: nothing is written beside it.
    std::ofstream(dir + "/own.txt") << "club 8\n  name Plain\n";
    std::filesystem::create_directories(dir + "/own");
    ASSERT_EQ(std::system((tool + " write '" + dir + "/own.txt' '" + dir + "/own' >/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/own/8.sny"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/own/8.sny.attribution.txt"));
    removeTree(dir);
}

}  // namespace
#endif
