#pragma once
// A seeded, made-up course database of many clubs over the 47 prefectures
// (fewer than 170 in each, as the prefecture search allows), for
// benchmarks and trials of the search screens.

#include <cstdint>

#include "tools/course_writer.h"

struct CourseGenOptions {
    int clubs = 3000;
    uint32_t seed = 1;
    // Each club with one nine-hole course (greens and entrances); without,
    // the clubs are fit for the index only.
    bool withCourses = true;
};

// False with a reason when the clubs cannot be spread (more than 47 x 169).
bool courseGenerateSet(const CourseGenOptions& options, CourseDescSet* out, std::string* error);
