// The course index through both club searches: the first byte picks (bit 0)
// whether the payload is the whole "gcindex.sna" or plain records the
// target seals; two 16-bit offsets place the position (units from the
// seeds' base) and two bytes pick the prefecture and the kana. Hits stay
// within their limits with texts that end inside their slots.

#include <cstring>
#include <vector>

#include "golf/course/course_data_file.h"
#include "golf/course/course_search.h"
#include "tests/fuzz/fuzz_course.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void checkResults(const CSearchResultList& list, int limit) {
    FUZZ_CHECK(list.GetCount() >= 0 && list.GetCount() <= limit);
    for (int i = 0; i < list.GetCount(); ++i) {
        FUZZ_CHECK(list.GetName(i) && list.GetKana(i));
        FUZZ_CHECK(strnlen(list.GetName(i), CRS_SEARCH_TEXT_SIZE) < CRS_SEARCH_TEXT_SIZE);
        FUZZ_CHECK(strnlen(list.GetKana(i), CRS_SEARCH_TEXT_SIZE) < CRS_SEARCH_TEXT_SIZE);
    }
    FUZZ_CHECK(!list.GetName(list.GetCount()) && list.GetId(list.GetCount()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool sealed = in.Byte() & 1;
    const int16_t north = static_cast<int16_t>(in.U16()), east = static_cast<int16_t>(in.U16());
    const int prefecture = in.Byte(), kana = in.Byte();
    std::vector<uint8_t> file(in.data, in.data + in.size);
    if (sealed) file = fuzzSealIndexRecords(file);
    fuzzWriteFile(std::string(kFuzzCourseFolder) + "gcindex.sna", file.data(), file.size());

    CCourseDataFile index;
    const int opened = index.OpenIndex(kFuzzCourseRoot);
    FUZZ_CHECK(opened == CRS_OK || opened == CRS_ERR_CHECK || opened == CRS_ERR_MEMORY);
    if (opened == CRS_OK) fuzzTouch(index.GetBody(), index.GetBodySize());
    index.Release();

    CCourseSearch search;
    search.SetRoot(kFuzzCourseRoot);
    CLatLon position;
    position.SetFromUnits(static_cast<int32_t>(35.5 * 600000) + north, static_cast<int32_t>(139.5 * 600000) + east);
    const int found = search.ByPosition(position);
    FUZZ_CHECK(found == 0 || found == 1);
    checkResults(search.GetResults(), CRS_MAX_POSITION_HITS);
    const int listed = search.ByPrefecture(prefecture, kana);
    FUZZ_CHECK(listed == 0 || listed == 1);
    checkResults(search.GetResults(), CRS_MAX_SEARCH_RESULTS);
    return 0;
}
