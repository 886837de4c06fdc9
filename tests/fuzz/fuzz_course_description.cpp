// The course description the course tool reads (tq_course write, tq_walk
// --course). A text refused names the line it stopped at; a text taken
// formats into a description that reads back to the same course, so the
// tool can always read what it wrote.

#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/course_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CourseDescSet set;
    std::string error;
    if (!courseParseDescription(text, fuzzDeviceRoot(), &set, &error)) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    const std::string written = courseFormatDescription(set);
    CourseDescSet again;
    FUZZ_CHECK(courseParseDescription(written, "", &again, &error));
    FUZZ_CHECK(again.clubs.size() == set.clubs.size());
    FUZZ_CHECK(courseFormatDescription(again) == written);
    return 0;
}
