// The reader over files of every version and every kind of damage, made by
// the data tools' writer.

#include "tests/cycling/app/logs/log_test_support.h"
#include "tools/blg_writer.h"

namespace {

// threeLaps() advances the time before it stores a point, so its first point is one second later,
// at 07:15:01. The file names and start dates of the tests built on it end in 01 for that reason.
const int64_t kT0 = logUnix(2022, 9, 3, 7, 15, 0);

// Three laps; the second long enough for several blocks.
std::vector<BlgToolLap> threeLaps() {
    std::vector<BlgToolLap> laps(3);
    int64_t t = kT0;
    int32_t lon = 13950000, lat = 3550000;
    const int sizes[3] = {40, 1500, 25};
    for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < sizes[l]; ++i) {
            // Steps run from -2 to 4 units in longitude and -1 to 3 in latitude, so both signs
            // occur and each fits a signed byte. Seven points gain 7 units of longitude, five gain
            // 5 of latitude.
            lon += (i % 7) - 2;
            lat += (i % 5) - 1;
            t += 1 + (i % 3);
            // The two heights never coincide, 20 to 28 for the first and 37 to 40 for the second,
            // so a reader that mixes them up is caught.
            laps[static_cast<size_t>(l)].points.push_back(
                {lon, lat, static_cast<int16_t>(20 + i % 9), static_cast<int16_t>(40 - i % 4), static_cast<uint8_t>(i % 30), t});
        }
        if (l == 0) t += 300;  // a gap that needs a new block
    }
    return laps;
}

class TrackLogReaderTest : public LogTestBase {};

TEST_F(TrackLogReaderTest, AppendedLapKeepsEarlierBlocksReadable) {
    const std::vector<uint8_t> bytes = toolBuildBlg(threeLaps(), BlgToolOptions{});
    m_root.writeFile("sd card/log/bike/2022/09/20220903071501.blg", std::string(bytes.begin(), bytes.end()));
    auto reader = m_manager.OpenLog(CYC_ACTIVITY_BIKE, BlgDateTime{22, 9, 3, 7, 15, 1});
    ASSERT_NE(reader, nullptr);
    const int first = reader->ReadLapBlocks(0, 1);
    ASSERT_GT(first, 0);
    // The bytes are copied by value. The last comparison fetches the block's pointer anew, because
    // one kept across the next read could be stale.
    const size_t n = static_cast<size_t>(reader->Blocks()[0].pointCount * reader->PointSize());
    const std::vector<uint8_t> before(reader->Blocks()[0].points, reader->Blocks()[0].points + n);
    // The second lap's bytes make the raw buffer move.
    reader->ReadLap(1);
    // ReadLap has to add its blocks behind those already held; if it replaced them, block 0 would
    // no longer be lap 0's.
    ASSERT_GT(reader->BlockCount(), first);
    EXPECT_EQ(std::vector<uint8_t>(reader->Blocks()[0].points, reader->Blocks()[0].points + n), before);
}

TEST_F(TrackLogReaderTest, VersionsAndDamage) {
    struct Case {
        const char* name;
        int version;
        std::function<void(BlgToolDamage*)> damage;
        // When false, blocksPerLap is left empty and must not be indexed.
        bool opens;
        std::vector<int> blocksPerLap;  // blocks decoded per lap; -1: all written
    };
    auto none = [](BlgToolDamage*) {};
    const std::vector<Case> cases = {
        {"version 4", 4, none, true, {-1, -1, -1}},
        {"version 3", 3, none, true, {-1, -1, -1}},
        {"version 2", 2, none, true, {-1, -1, -1}},
        {"header CRC", 4, [](BlgToolDamage* d) { d->headerCrc = true; }, false, {}},
        {"trailer", 4, [](BlgToolDamage* d) { d->trailer = true; }, false, {}},
        {"index tag", 4, [](BlgToolDamage* d) { d->indexTag = true; }, false, {}},
        {"cut inside the trailer", 4, [](BlgToolDamage* d) { d->cutAt = 5000; }, false, {}},
        {"cut inside the header", 4, [](BlgToolDamage* d) { d->cutAt = 10; }, false, {}},
        {"a lap count the index does not hold", 4, [](BlgToolDamage* d) { d->lapCount = 253; }, false, {}},
        {"a block's CRC ends its lap there", 4,
         [](BlgToolDamage* d) {
             // Both numbers count from 0. Block 0 of lap 1 still decodes, and the laps on either
             // side stay whole.
             d->blockCrcLap = 1;
             d->blockCrcBlock = 1;
         },
         true, {-1, 1, -1}},
        {"a first block's CRC empties its lap", 3,
         [](BlgToolDamage* d) {
             d->blockCrcLap = 0;
             d->blockCrcBlock = 0;
         },
         true, {0, -1, -1}},
        {"a point count past the lap's bytes", 4,
         [](BlgToolDamage* d) {
             d->pointCountLap = 1;
             d->pointCountBlock = 2;
             // 0x3FFF is 16383 points, more than the 1500 of the entire lap. Blocks 0 and 1 lie
             // before the bad count, hence 2.
             d->pointCount = 0x3FFF;
         },
         true, {-1, 2, -1}},
        {"block bytes past the file", 4, [](BlgToolDamage* d) { d->bytesPastLap = 2; }, true, {-1, -1, 0}},
        {"a block count past the bytes", 2, [](BlgToolDamage* d) { d->countPastLap = 0; }, true, {0, -1, -1}},
    };
    const std::vector<BlgToolLap> laps = threeLaps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlgToolOptions options;
        options.version = c.version;
        c.damage(&options.damage);
        BlgToolLayout layout;
        const std::vector<uint8_t> bytes = toolBuildBlg(laps, options, &layout);
        // The point count case damages block 2 of lap 1, so that lap needs at least three blocks
        // for the damage to land.
        ASSERT_GT(layout.blockPoints[1].size(), 2u);
        m_root.writeFile("sd card/log/bike/2022/09/20220903071501.blg", std::string(bytes.begin(), bytes.end()));
        BlgDateTime start{22, 9, 3, 7, 15, 1};
        auto reader = m_manager.OpenLog(CYC_ACTIVITY_BIKE, start);
        ASSERT_EQ(reader != nullptr, c.opens);
        // Leaves before the block counts are looked up, which a file that must not open does not
        // have.
        if (!reader) continue;
        EXPECT_EQ(reader->Version(), c.version);
        ASSERT_EQ(reader->LapCount(), 3);
        for (int lap = 0; lap < 3; ++lap) {
            // For -1 the tool's layout supplies the count, so the table need not know where the
            // tool cuts its blocks.
            const int expected = c.blocksPerLap[static_cast<size_t>(lap)] < 0
                                     ? static_cast<int>(layout.blockPoints[static_cast<size_t>(lap)].size())
                                     : c.blocksPerLap[static_cast<size_t>(lap)];
            // The result counts the blocks of this call alone, here one lap from the given one,
            // not a running total over the laps read so far.
            ASSERT_EQ(reader->ReadLapBlocks(lap, 1), expected) << "lap " << lap;
        }
        // A damaged file has lost points, so comparing it with the full laps would fail by design.
        if (c.blocksPerLap[0] != -1 || c.blocksPerLap[1] != -1 || c.blocksPerLap[2] != -1) continue;
        // Whole files decode to exactly the points written.
        const std::vector<DecodedPoint> points = logDecode(reader.get());
        size_t k = 0;
        for (int lap = 0; lap < 3; ++lap)
            for (const BlgToolPoint& p : laps[static_cast<size_t>(lap)].points) {
                // An assertion, since the next lines index points[k] and a short result must stop
                // the test first.
                ASSERT_LT(k, points.size());
                EXPECT_EQ(points[k].longitude, p.longitude);
                EXPECT_EQ(points[k].latitude, p.latitude);
                EXPECT_EQ(points[k].baro, p.baro);
                // Before version 4 the reader reports the barometric height in both fields.
                EXPECT_EQ(points[k].gps, c.version >= 4 ? p.gps : p.baro);
                EXPECT_EQ(points[k].time, p.time);
                EXPECT_EQ(points[k].lap, lap);
                ++k;
            }
        // Catches surplus points after the last expected one, which the loop above cannot see.
        EXPECT_EQ(k, points.size());
        EXPECT_EQ(reader->ReadLapBlocks(5, 1), 0);
        // Bounding boxes hold every point of their block.
        const int n = reader->ReadLapBlocks(0, 3);
        for (int b = 0; b < n; ++b) {
            const BlgBlockInfo& info = reader->Blocks()[b];
            int32_t lon = info.longitude, lat = info.latitude;
            for (int i = 0; i < info.pointCount; ++i) {
                // A point's first two bytes are signed steps from the point before, the first one
                // from the block's own position. Without the cast a step of -2 would read as 254.
                // PointSize() is the stride, so the walk works for each version in the table.
                lon += static_cast<int8_t>(info.points[i * reader->PointSize()]);
                lat += static_cast<int8_t>(info.points[i * reader->PointSize() + 1]);
                EXPECT_TRUE(lon >= info.minLongitude && lon <= info.maxLongitude && lat >= info.minLatitude &&
                            lat <= info.maxLatitude);
            }
        }
    }
}

TEST_F(TrackLogReaderTest, VersionTwoTakesItsSecondsFromTheDates) {
    std::vector<BlgToolLap> laps(1);
    // The points are 3723 seconds apart, 1 h 2 min 3 s, so the track ends at 08:17:03. The first
    // lies exactly on kT0, so this file name ends in 00.
    laps[0].points = {{13950000, 3550000, 10, 10, 5, kT0}, {13950010, 3550000, 10, 10, 5, kT0 + 3723}};
    BlgToolOptions options;
    options.version = 2;
    m_root.writeFile("sd card/log/bike/2022/09/20220903071500.blg",
                     [&] { auto b = toolBuildBlg(laps, options); return std::string(b.begin(), b.end()); }());
    auto reader = m_manager.OpenLog(CYC_ACTIVITY_BIKE, BlgDateTime{22, 9, 3, 7, 15, 0});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Totals().seconds, 3723u);
    EXPECT_EQ(reader->Totals().speedSamples, 2u);
    // 1e-4 degree is about 11.1 m at the equator; times cos 35.5, about 0.814, that is 9.05 m,
    // reported as 9.
    EXPECT_EQ(reader->Totals().distance, 9u);  // 1e-4 degree east at 35.5 N
    // Another activity's folder or byte does not open it.
    EXPECT_FALSE(m_manager.OpenLog(CYC_ACTIVITY_RUN, BlgDateTime{22, 9, 3, 7, 15, 0}));
    CTrackLogReader other;
    // The path names the bike file directly, so the refusal does not depend on a folder chosen
    // from the activity.
    EXPECT_EQ(other.Open(CYC_ACTIVITY_WALK, u"\\sd card\\log\\bike\\2022\\09\\20220903071500.blg", 1), 0);
}

}  // namespace
