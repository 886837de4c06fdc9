#include <gtest/gtest.h>

#include "cycling/app/logs/track_overlay.h"
#include "cycling/app/records/cyc_records.h"
#include "tests/cycling/map/render/drawer_fixture.h"
#include "tools/blg_writer.h"

namespace {

// Two laps (one block each) of 30 points, 5 units apart going east from the
// town centre, over the drawer's frame of the generated town.
class TrackOverlay : public DrawerTest {
protected:
    static constexpr int kLapPoints = 30;

    void SetUp() override {
        DrawerTest::SetUp();
        if (HasFatalFailure()) return;
        saved = theMapOrigin;
        mapSetOrigin(135.6, 34.9);
        std::vector<BlgToolLap> laps(2);
        for (int lap = 0; lap < 2; ++lap)
            for (int i = 0; i < kLapPoints; ++i) {
                const int k = lap * kLapPoints + i;
                laps[lap].points.push_back(BlgToolPoint{theMapOriginUnits.x + MAP_TOWN_CENTRE.x + 5 * k,
                                                        theMapOriginUnits.y + MAP_TOWN_CENTRE.y + (k % 3), 0, 0, 10,
                                                        1650000000 + k});
            }
        ASSERT_TRUE(toolWriteBlg(root.hostPath("t.blg"), laps, BlgToolOptions{}));
        ASSERT_EQ(reader.Open(CYC_ACTIVITY_BIKE, u"\\t.blg", 1), 1);
        ASSERT_EQ(reader.ReadLapBlocks(0, 2), 2);
        overlay.track = &reader;
        overlay.penColour = 0x07FF;
        overlay.dotRadius = 2;
        ASSERT_EQ(drawer.AddOverlay(&overlay, 2), 1);
    }
    void TearDown() override {
        mapSetOrigin(saved.lon, saved.lat);
        DrawerTest::TearDown();
    }
    // The dots drawn, in order.
    std::vector<RecordingPainter::Call> Dots() const {
        std::vector<RecordingPainter::Call> dots;
        for (const auto& c : painter.calls)
            if (c.what == "circle") dots.push_back(c);
        return dots;
    }
    const RecordingPainter::Call* LastIcon(int back) const {
        for (auto it = painter.calls.rbegin(); it != painter.calls.rend(); ++it)
            if (it->what == "icon" && back-- == 0) return &*it;
        return nullptr;
    }

    CTrackLogReader reader;
    CTrackOverlay overlay;
    MapPosition saved{};
};

TEST_F(TrackOverlay, EveryStepPlusOnePointOfEachBlockAndTheLastAreDotted) {
    const struct {
        uint32_t scale;
        int dots;
    } cases[] = {
        {4999, 2 * kLapPoints},  // step 0: every point
        {100000, 5},             // step 20: points 0 and 21 of each block, and the track's last
        {100001, 0},             // too coarse for a track
    };
    for (const auto& c : cases) {
        painter.calls.clear();
        ASSERT_EQ(Draw(c.scale), 0);
        const auto dots = Dots();
        EXPECT_EQ(static_cast<int>(dots.size()), c.dots) << c.scale;
        if (c.dots == 0) continue;
        for (const auto& d : dots) EXPECT_EQ(d.count, 2);
        // The start flag stands right of the first dot, the end flag left
        // of the last (both 16 x 20), each with its foot on the dot.
        const RecordingPainter::Call* start = LastIcon(1);
        const RecordingPainter::Call* end = LastIcon(0);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(start->point.x, dots.front().point.x);
        EXPECT_EQ(start->point.y, dots.front().point.y - 20);
        EXPECT_EQ(end->point.x, dots.back().point.x - 16);
        EXPECT_EQ(end->point.y, dots.back().point.y - 20);
        EXPECT_LT(dots.front().point.x, dots.back().point.x) << "the track runs east";
    }
}

TEST_F(TrackOverlay, BlocksOutsideTheViewAndOtherLevelsDrawNothing) {
    ASSERT_EQ(Draw(4999, MAP_VIEW_PLAN, Town(20000, 20000)), 0);
    EXPECT_TRUE(Dots().empty());
    EXPECT_EQ(drawer.RemoveOverlay(&overlay, 2), 1);
    ASSERT_EQ(drawer.AddOverlay(&overlay, 1), 1);
    painter.calls.clear();
    ASSERT_EQ(Draw(4999), 0);
    EXPECT_TRUE(Dots().empty());
}

}  // namespace
