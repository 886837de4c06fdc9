/*
 * Names, repairs and builds track logs for the fuzz targets. The folder and file helpers spell out
 * one fixed start time, so a log written under the file name lies where a reader asking for that
 * start looks. The seed builder makes one log per format version and puts a control byte in front
 * of it. The mending pass works in place on the bare log without that byte: it follows the trailer
 * to the index and the index to the blocks, and gives up quietly where a size does not fit.
 */
#include "tests/fuzz/fuzz_logs.h"

#include <string>

#include "cycling/app/logs/cyc_log_file.h"
#include "tools/blg_writer.h"

// The folder and file name below repeat this moment as text, and the seeds' first time is the same
// one in Unix seconds (1662189300 is 2022-09-03 07:15:00 UTC), so they have to change together.
const BlgDateTime kFuzzLogStart = {22, 9, 3, 7, 15, 0};

std::u16string fuzzLogFolder(int32_t activity) {
    const char16_t* name = cycActivityFolderName(activity);
    return std::u16string(u"\\sd card\\log\\") + (name ? name : u"") + u"\\2022\\09";
}

std::string fuzzLogFile(int32_t activity) {
    std::string folder;
    // Narrowing unit by unit keeps a name intact only while it is plain ASCII. A null name leaves
    // the folder part empty.
    for (const char16_t* c = cycActivityFolderName(activity); c && *c; ++c) folder += static_cast<char>(*c);
    return "sd card/log/" + folder + "/2022/09/20220903071500.blg";
}

namespace {

// The length is compared with what remains behind the offset, because at + n could wrap around.
bool fits(const std::vector<uint8_t>& v, uint64_t at, uint64_t n) { return at <= v.size() && n <= v.size() - at; }

}  // namespace

void fuzzMendTrackLog(std::vector<uint8_t>* log) {
    std::vector<uint8_t>& v = *log;
    if (v.size() < BLG_HEADER_SIZE + BLG_TRAILER_SIZE) return;
    const int version = v[4];
    // The index and block sizes below depend on the version, so an unknown one ends the pass
    // before anything is written.
    if (version < BLG_OLDEST_VERSION || version > BLG_VERSION) return;
    blgPut32(v.data() + 12, blgCrc(v.data(), 12));
    const uint32_t indexAt = blgGet32(v.data() + v.size() - BLG_TRAILER_SIZE);
    const uint32_t fixed = static_cast<uint32_t>(blgIndexFixedSize(version));
    // The fixed part has to fit before the lap count is read from it; that count then gives the
    // full index size, which is checked again.
    if (!fits(v, indexAt, fixed)) return;
    const int laps = v[indexAt + 1];
    const uint32_t size = static_cast<uint32_t>(blgIndexSize(version, laps));
    if (!fits(v, indexAt, size)) return;
    for (int lap = 0; lap < laps; ++lap) {
        const uint8_t* e = v.data() + indexAt + fixed + BLG_INDEX_ENTRY_SIZE * lap;
        uint64_t at = blgGet32(e + 4);
        const uint64_t end = at + blgGet32(e + 8);
        // Offset, length and block count are all the input's own, so the walk ends at the lap's
        // end, the log's end or 64 blocks, whichever comes first.
        for (uint32_t j = 0, count = blgGet32(e + 12); j < count && j < 64 && at + 2 <= end && fits(v, at, 2); ++j) {
            // The point count has 14 bits, high part first, and the top two bits of the first byte
            // are masked off: 0x81 0x05 gives 1 * 256 + 5 = 261 points.
            const int points = ((v[at] & 0x3F) << 8) | v[at + 1];
            const uint32_t body = static_cast<uint32_t>(blgBlockBody(points, version));
            if (!fits(v, at, body + 4) || at + body + 4 > end) break;
            blgPut32(v.data() + at + body, blgCrc(v.data() + at, static_cast<int32_t>(body)));
            at += body + 4;
        }
    }
    // The index is sealed last, since a damaged entry may have placed a block's CRC inside the
    // index.
    blgPut32(v.data() + indexAt + size - 4, blgCrc(v.data() + indexAt, static_cast<int32_t>(size - 4)));
}

std::vector<std::vector<uint8_t>> fuzzTrackLogSeeds(int32_t activity) {
    // Two laps, the second over a gap that starts a new block.
    std::vector<BlgToolLap> laps(2);
    int64_t t = 1662189300;
    int32_t lon = 13950000, lat = 3550000;
    for (int l = 0; l < 2; ++l) {
        for (int i = 0; i < 30; ++i) {
            lon += (i % 7) - 2;
            lat += (i % 5) - 1;
            t += 1 + i % 3;
            // This comes on top of the usual step of 1 to 3 seconds, so point 12 lies 601 seconds
            // after point 11.
            if (l == 1 && i == 12) t += 600;
            laps[static_cast<size_t>(l)].points.push_back({lon, lat, static_cast<int16_t>(20 + i % 9),
                                                           static_cast<int16_t>(40 - i % 4),
                                                           static_cast<uint8_t>(i), t});
        }
    }
    std::vector<std::vector<uint8_t>> out;
    for (int version = BLG_OLDEST_VERSION; version <= BLG_VERSION; ++version) {
        BlgToolOptions options;
        options.version = version;
        options.activity = activity;
        options.maxBlockPoints = 12;
        std::vector<uint8_t> bytes = toolBuildBlg(laps, options);
        // The low bits of the control byte carry the activity: activity 1 gives 0x81.
        bytes.insert(bytes.begin(), static_cast<uint8_t>(activity | 0x80));
        out.push_back(bytes);
    }
    return out;
}
