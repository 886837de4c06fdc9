/*
 * Builds a club with predictable numbers and puts its file below the temporary device root.
 * fixtureClub assembles courses out of fixtureHole, with positions counted in units from one base
 * point; writeClub turns the description into bytes, applies the damage asked for and hands them
 * to writeClubFile. A test can alter the description before writing it, or give writeClubFile
 * bytes of its own.
 */
#pragma once
// Course data fixtures: a small club described in code, written below a
// temporary device root with the data tools.

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/course_writer.h"
#include "tools/tool_file.h"

// The data root as the programs pass it (code page 932, ending in "\").
inline const char* kCourseRoot = "\\sd card\\golf\\";

inline std::string courseDataPath(const TempDeviceRoot& root, const std::string& name) {
    return root.hostPath("sd card/golf/data/" + name);
}

// Base point and a helper for positions north-east of it.
constexpr double kBaseLat = 35.5, kBaseLon = 139.5;
// A degree is 600000 units, so unitsNorth(600) is 35.501.
inline double unitsNorth(int units) { return kBaseLat + units / 600000.0; }
inline double unitsEast(int units) { return kBaseLon + units / 600000.0; }

// A hole gets hazards + 1 points: code 102 first, then codes 1, 2 and so on, each one unit further
// north and east.
inline CourseDescHole fixtureHole(int par, int hazards) {
    CourseDescHole h;
    h.par = par;
    h.points.push_back({102, unitsNorth(1000), unitsEast(1000)});
    for (int k = 0; k < hazards; ++k) h.points.push_back({1 + k, unitsNorth(100 + k), unitsEast(200 + k)});
    h.entrances.push_back({unitsNorth(50), unitsEast(60), 30});
    return h;
}

inline CourseDescClub fixtureClub(int id, int courses = 2, int holes = 9) {
    CourseDescClub c;
    c.id = id;
    c.header = "2406150001";
    c.prefId = 38;
    c.name = "Fixture Golf Club";
    c.nameE = "Fixture GC";
    c.nameI = "Fixture";
    c.kana = "\xCC\xA8\xB8\xBC\xAC";
    c.address = "1-2-3 Somewhere";
    c.zip = "1000001";
    c.tel = "03-1234-5678";
    c.baseLat = kBaseLat;
    c.baseLon = kBaseLon;
    c.north = unitsNorth(20000);
    c.east = unitsEast(20000);
    c.south = kBaseLat;
    c.west = kBaseLon;
    for (int k = 0; k < courses; ++k) {
        CourseDescCourse course;
        course.id = 100 + k;
        course.name = k ? "In" : "Out";
        course.nameE = course.name;
        course.holeOffset = 9 * k;
        // Pars run 3, 4, 5 and repeat.
        for (int h = 0; h < holes; ++h) course.holes.push_back(fixtureHole(3 + h % 3, 2));
        c.courses.push_back(course);
    }
    return c;
}

// ASSERT_TRUE needs a void function, and its failure leaves only this helper: the calling test
// goes on.
inline void writeClubFile(const TempDeviceRoot& root, int id, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(toolSaveFile(courseDataPath(root, std::to_string(id) + ".sny"), bytes));
}

inline void writeClub(const TempDeviceRoot& root, const CourseDescClub& club, const CourseDamage& damage = {}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(courseBuildClubFile(club, &bytes, &error)) << error;
    courseDamageFile(&bytes, damage, true);
    writeClubFile(root, club.id, bytes);
}
