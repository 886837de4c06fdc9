// Track logs: the first byte picks the activity the log is opened for and
// (top bit) asks for the CRCs to be mended; the rest is the ".blg" file.
// A log that opens hands out lap entries only inside its count, and blocks
// whose points lie inside the bytes read, with boxes that hold the start.

#include <vector>

#include "cycling/app/logs/track_log_reader.h"
#include "tests/fuzz/fuzz_logs.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void checkBlocks(const CTrackLogReader& reader, int32_t count) {
    FUZZ_CHECK(count == reader.BlockCount() && count >= 0);
    for (int32_t b = 0; b < count; ++b) {
        const BlgBlockInfo& info = reader.Blocks()[b];
        FUZZ_CHECK(info.pointCount <= BLG_MAX_POINTS && info.points);
        fuzzTouch(info.points, static_cast<size_t>(info.pointCount) * reader.PointSize());
        FUZZ_CHECK(info.minLongitude <= info.longitude && info.longitude <= info.maxLongitude);
        FUZZ_CHECK(info.minLatitude <= info.latitude && info.latitude <= info.maxLatitude);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    const int32_t activity = choice % 3;
    std::vector<uint8_t> log(in.data, in.data + in.size);
    if (choice & 0x80) fuzzMendTrackLog(&log);
    const std::string file = fuzzLogFile(activity);
    fuzzWriteFile(file, log.data(), log.size());

    CTrackLogReader reader;
    if (reader.OpenByDate(activity, fuzzLogFolder(activity).c_str(), kFuzzLogStart, 1) != 1) return 0;
    FUZZ_CHECK(reader.Version() >= BLG_OLDEST_VERSION && reader.Version() <= BLG_VERSION);
    const int32_t laps = reader.LapCount();
    FUZZ_CHECK(laps >= 0 && laps <= 255);
    LapIndexEntry entry;
    FUZZ_CHECK(!reader.LapEntry(laps, &entry) && !reader.LapEntry(-1, &entry));
    for (int32_t lap = 0; lap < laps; ++lap) {
        FUZZ_CHECK(reader.LapEntry(lap, &entry));
        checkBlocks(reader, reader.ReadLapBlocks(lap, 1));
    }
    checkBlocks(reader, reader.ReadLapBlocks(-1, laps + 2));
    // Appending a lap keeps the blocks read before it readable.
    reader.ReadLap(laps);
    if (laps > 0) reader.ReadLap(laps - 1);
    checkBlocks(reader, reader.BlockCount());
    reader.FreeBlocks();
    FUZZ_CHECK(reader.BlockCount() == 0);
    return 0;
}
