// The place tree, place names, address details and genre tree: the first byte picks the
// section, the rest replaces it in the base map; every search reader walks.

#include <iterator>

#include "tests/fuzz/fuzz_map_search.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kSections[] = {MAP_SECTION_ADDRESS, MAP_SECTION_PLACE_TREE, MAP_SECTION_PLACE_NAMES, MAP_SECTION_GENRES};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzSearchInput(kSections, std::size(kSections), data, size);
}
