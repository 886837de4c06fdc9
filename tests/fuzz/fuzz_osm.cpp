// The map converter's reading and describing stages over an extract: the
// first byte picks the form (bit 0: PBF, else XML), the rest is the file.
// A damaged extract is refused with a reason; one taken gives a description
// whose link sources match its links and whose extent is a box.

#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/osm/osm_map_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool pbf = in.Byte() & 1;
    const std::string file = pbf ? "extract.osm.pbf" : "extract.osm";
    fuzzWriteFile(file, in.data, in.size);
    OsmConvertOptions options;
    options.input = (std::filesystem::path(fuzzDeviceRoot()) / file).string();
    OsmMap map;
    OsmStats stats;
    std::string error;
    if (osmBuildMap(options, &map, &stats, &error)) {
        FUZZ_CHECK(map.linkSources.size() == map.map.links.size());
        FUZZ_CHECK(map.minLon <= map.maxLon && map.minLat <= map.maxLat);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    fuzzCloseDescriptorsOn(file);
    fuzzRemoveFile(file);
    return 0;
}
