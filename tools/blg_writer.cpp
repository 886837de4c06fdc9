/*
 * Encodes laps of track points as a log file: a header, then for each lap its blocks of points and
 * a summary record, then an index of the laps and a trailer holding the index's offset. Positions
 * in the index are taken from the output's size as it grows, so the order of the appends is the
 * file layout. The damage options make deliberately broken files: some patch bytes after they are
 * packed, others falsify index fields before packing, and the cut comes last, on the finished
 * bytes.
 */
#include "tools/blg_writer.h"

#include <algorithm>
#include <cmath>

#include "common/platform/geo.h"

#include "host/host_clock.h"
#include "tools/tool_file.h"

// Takes whole seconds, which are scaled to milliseconds for the conversion. The year is stored as
// an offset from 2000 in one byte, so 2024 becomes 24.
BlgDateTime toolBlgTime(int64_t time) {
    HostSystemTime t{};
    hostUnixMsToCivil(time * 1000, &t);
    return BlgDateTime{static_cast<uint8_t>(t.year - 2000), static_cast<uint8_t>(t.month), static_cast<uint8_t>(t.day),
                       static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute), static_cast<uint8_t>(t.second)};
}

namespace {

// The range of the signed byte that a step is stored in.
bool fitsStep(int64_t d) { return d >= -128 && d <= 127; }

// One lap's blocks; returns the points of each block.
std::vector<int> appendBlocks(std::vector<uint8_t>* out, const BlgToolLap& lap, const BlgToolOptions& o, int lapNo) {
    std::vector<int> counts;
    const int ps = blgPointSize(o.version);
    size_t i = 0;
    while (i < lap.points.size()) {
        const BlgToolPoint& first = lap.points[i];
        // Each block begins with the absolute time, position and altitudes of its first point, so
        // its steps can be summed without the block before it.
        std::vector<uint8_t> block(BLG_BLOCK_MAX + 8, 0);
        BlgBlockHeader h{};
        h.time = toolBlgTime(first.time);
        h.longitude = first.longitude;
        h.latitude = first.latitude;
        h.baroAltitude = first.baro;
        // Below version 4 the barometric altitude fills both header fields.
        h.gpsAltitude = o.version >= 4 ? first.gps : first.baro;
        blgPackBlockStart(h, block.data());
        int used = BLG_BLOCK_HEADER_SIZE;
        int n = 0;
        const BlgToolPoint* prev = &first;
        // The block closes when it reaches the point limit or when another point would leave fewer
        // than 7 bytes below BLG_BLOCK_MAX. The limit must be at least 1, since the outer loop
        // advances only by the points taken here.
        while (i < lap.points.size() && n < o.maxBlockPoints && used + ps + 7 <= BLG_BLOCK_MAX) {
            const BlgToolPoint& p = lap.points[i];
            // The first point is stored as a point too, with zero steps, because the header
            // already holds its values. It therefore passes the range test below, and a block
            // broken off by a large step can start with the very point that did not fit.
            const int64_t dx = n ? p.longitude - prev->longitude : 0, dy = n ? p.latitude - prev->latitude : 0;
            const int64_t db = n ? p.baro - prev->baro : 0, dg = n ? p.gps - prev->gps : 0;
            const int64_t dt = n ? p.time - prev->time : 0;
            // A step of 128 units, a gap of 256 seconds or a time running backwards starts a new
            // block. The GPS altitude step splits blocks only from version 4 on.
            if (!fitsStep(dx) || !fitsStep(dy) || !fitsStep(db) || (o.version >= 4 && !fitsStep(dg)) || dt < 0 ||
                dt > 255)
                break;
            BlgPoint pt{static_cast<int8_t>(dx), static_cast<int8_t>(dy), static_cast<int8_t>(db), p.speedKmh,
                        static_cast<uint8_t>(dt), static_cast<int8_t>(dg)};
            blgPackPoint(pt, o.version, block.data() + used);
            used += ps;
            ++n;
            ++i;
            prev = &p;
        }
        // The last argument is false for the lap's first block and true for those after it.
        int len = blgFinishBlock(block.data(), used, static_cast<uint16_t>(n), !counts.empty());
        const int blockNo = static_cast<int>(counts.size());
        // Damage is applied to the finished block, so nothing blgFinishBlock computed is brought
        // back in line with it. XOR with a nonzero value is certain to change the byte.
        if (lapNo == o.damage.blockCrcLap && blockNo == o.damage.blockCrcBlock) block[len - 1] ^= 0x5A;
        if (lapNo == o.damage.pointCountLap && blockNo == o.damage.pointCountBlock) {
            // The false count takes 14 bits, and the top two bits of byte 0 are kept: 300 puts 1
            // in the low six bits of byte 0 and 0x2C in byte 1. The counts returned to the caller
            // stay true.
            block[0] = static_cast<uint8_t>((block[0] & 0xC0) | ((o.damage.pointCount >> 8) & 0x3F));
            block[1] = static_cast<uint8_t>(o.damage.pointCount);
        }
        out->insert(out->end(), block.begin(), block.begin() + len);
        counts.push_back(n);
    }
    return counts;
}

}  // namespace

std::vector<uint8_t> toolBuildBlg(const std::vector<BlgToolLap>& laps, const BlgToolOptions& o, BlgToolLayout* layout) {
    std::vector<uint8_t> out(BLG_HEADER_SIZE);
    int64_t start = 0, last = 0;
    bool any = false;
    for (const BlgToolLap& lap : laps)
        for (const BlgToolPoint& p : lap.points) {
            // These are the first and last points in lap order, not the earliest and latest times.
            // Without points both stay 0.
            if (!any) start = p.time;
            last = p.time;
            any = true;
        }
    BlgHeader header{static_cast<uint8_t>(o.version), static_cast<uint8_t>(o.activity), toolBlgTime(start)};
    blgPackHeader(header, out.data());
    if (o.damage.headerCrc) out[12] ^= 1;

    std::vector<LapIndexEntry> entries;
    LapIndex index{};
    index.first = toolBlgTime(start);
    index.last = toolBlgTime(last);
    for (size_t l = 0; l < laps.size(); ++l) {
        const BlgToolLap& lap = laps[l];
        LapIndexEntry e{};
        e.firstBlockOffset = static_cast<uint32_t>(out.size());
        std::vector<int> counts = appendBlocks(&out, lap, o, static_cast<int>(l));
        e.blockBytes = static_cast<uint32_t>(out.size()) - e.firstBlockOffset;
        e.blockCount = static_cast<uint32_t>(counts.size());
        // A lap without points has no block to point at, but it still gets a record and an index
        // entry, so entry numbers match lap numbers.
        if (counts.empty()) e.firstBlockOffset = 0;
        e.lapRecordOffset = static_cast<uint32_t>(out.size());
        if (layout) layout->blockPoints.push_back(counts);
        LapRecord r{};
        if (!lap.points.empty()) {
            r.first = toolBlgTime(lap.points.front().time);
            r.last = toolBlgTime(lap.points.back().time);
            // Both end seconds count: points from 100 to 159 make 60 seconds.
            r.totals.seconds = static_cast<uint32_t>(lap.points.back().time - lap.points.front().time + 1);
            for (const BlgToolPoint& p : lap.points) {
                // Speeds are summed in tenths of km/h, so 12 km/h adds 120; dividing by
                // speedSamples gives the mean.
                r.totals.speedSum += p.speedKmh * 10u;
                r.totals.maxSpeed = std::max<uint32_t>(r.totals.maxSpeed, p.speedKmh * 10u);
            }
            r.totals.speedSamples = static_cast<uint32_t>(lap.points.size());
            // Distance and climb as the log screens show them.
            double metres = 0;
            for (size_t i = 1; i < lap.points.size(); ++i) {
                const BlgToolPoint& a = lap.points[i - 1];
                const BlgToolPoint& b = lap.points[i];
                double east = 0, north = 0;
                // Coordinates are integers in units of 0.00001 degree, so 12712345 means 127.12345
                // degrees.
                geoTmOffset(b.longitude * 1e-5, b.latitude * 1e-5, a.longitude * 1e-5, a.latitude * 1e-5, &east,
                            &north);
                metres += std::sqrt(east * east + north * north);
                // Rises and falls are summed separately as positive amounts: altitudes 100, 103,
                // 101 give ascent 3 and descent 2.
                const int climb = b.baro - a.baro;
                (climb > 0 ? r.totals.ascent : r.totals.descent) += static_cast<uint32_t>(climb > 0 ? climb : -climb);
            }
            // Rounding down once at the end keeps the fractions of the steps: three steps of 1.4 m
            // give 4, not 3.
            r.totals.distance = static_cast<uint32_t>(metres);
        }
        index.totals.distance += r.totals.distance;
        index.totals.ascent += r.totals.ascent;
        index.totals.descent += r.totals.descent;
        // This adds up the laps' own durations, so time between laps is left out although
        // index.first and index.last span it.
        index.totals.seconds += r.totals.seconds;
        index.totals.speedSum += r.totals.speedSum;
        index.totals.speedSamples += r.totals.speedSamples;
        index.totals.maxSpeed = std::max(index.totals.maxSpeed, r.totals.maxSpeed);
        // The record is addressed by offset after the resize, because growing the vector may move
        // its storage.
        out.resize(out.size() + BLG_LAP_RECORD_SIZE);
        blgPackLapRecord(r, out.data() + e.lapRecordOffset);
        // Only the index entry lies; the blocks and the lap record are already written correctly.
        if (static_cast<int>(l) == o.damage.countPastLap) e.blockCount = 0x7FFFFFFF;
        entries.push_back(e);
    }
    const uint32_t indexOffset = static_cast<uint32_t>(out.size());
    // This waits until the index offset is known, so that the claimed length is sure to run past
    // the lap data.
    for (size_t l = 0; l < entries.size(); ++l)
        if (static_cast<int>(l) == o.damage.bytesPastLap) entries[l].blockBytes = indexOffset + 4096;
    // A negative damage value means the real count, so 0 can be claimed as well.
    index.lapCount = static_cast<uint8_t>(o.damage.lapCount >= 0 ? o.damage.lapCount : static_cast<int>(laps.size()));
    // A claimed count beyond the laps written still gets entries, so only the count lies.
    entries.resize(std::max<size_t>(entries.size(), index.lapCount));
    out.resize(out.size() + static_cast<size_t>(blgIndexSize(o.version, index.lapCount)));
    blgPackLapIndex(o.version, index, entries.data(), out.data() + indexOffset);
    if (o.damage.indexTag) out[indexOffset] = 0xC1;
    out.resize(out.size() + BLG_TRAILER_SIZE);
    blgPackTrailer(BlgTrailer{indexOffset}, out.data() + out.size() - BLG_TRAILER_SIZE);
    if (o.damage.trailer) out.back() = 0xB5;
    // A negative cut, or one at or past the end, leaves the file whole; 0 empties it.
    if (o.damage.cutAt >= 0 && static_cast<size_t>(o.damage.cutAt) < out.size())
        out.resize(static_cast<size_t>(o.damage.cutAt));
    return out;
}

bool toolWriteBlg(const std::string& hostPath, const std::vector<BlgToolLap>& laps, const BlgToolOptions& options) {
    return toolSaveFile(hostPath, toolBuildBlg(laps, options));
}
