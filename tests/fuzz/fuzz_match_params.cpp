// "pconfig.ini": the file is read into a record; on a refusal the record is
// as it was given, and no value that would switch the matcher off or make it
// divide by zero gets in.

#include <cmath>

#include "cycling/map/match/match_params.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFile = "sd card/pconfig.ini";
constexpr const char* kPath = "\\sd card\\pconfig.ini";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzWriteFile(kFile, data, size);
    MatchParams params;
    const MatchParams given = params;
    const int r = mapReadMatchParams(&params, kPath);
    FUZZ_CHECK(r == 0 || r == 1);
    if (r == 0) FUZZ_CHECK(params == given);
    FUZZ_CHECK(params.GET_RANGE != 0 && params.IDEN_ANGLE_TH != 0 && params.IDEN_DIST_TH != 0);
    FUZZ_CHECK(std::isfinite(params.DIST_RATIO) && std::isfinite(params.ANGLE_RATIO) &&
               std::isfinite(params.OLD_RATIO_HEAD) && std::isfinite(params.NEW_RATIO_HEAD));
    return 0;
}
