// The golf converter over an extract (tq_course from-osm). A damaged or
// unsuitable extract is refused with a reason; one taken gives one club
// whose description the course tool reads back.

#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/course_description.h"
#include "tools/osm_golf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr const char* kFile = "golf.osm.pbf";
    fuzzWriteFile(kFile, data, size);
    CourseDescSet set;
    std::string error;
    if (osmGolfConvert(fuzzDeviceRoot() + "/" + kFile, OsmGolfOptions{}, &set, &error)) {
        FUZZ_CHECK(set.clubs.size() == 1);
        const std::string written = courseFormatDescription(set);
        CourseDescSet again;
        FUZZ_CHECK(courseParseDescription(written, "", &again, &error));
        FUZZ_CHECK(courseFormatDescription(again) == written);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    fuzzCloseDescriptorsOn(kFile);
    fuzzRemoveFile(kFile);
    return 0;
}
