#include <gtest/gtest.h>

#include "cycling/map/archive/map_point.h"
#include "cycling/map/render/map_region.h"

namespace {

// The index is built against the origin in force at the first lookup.
class MapRegion : public ::testing::Test {
protected:
    void SetUp() override {
        saved = theMapOrigin;
        mapFreeRegionIndex();
        mapSetOrigin(120.0, 20.0);
    }
    void TearDown() override {
        mapFreeRegionIndex();
        mapSetOrigin(saved.lon, saved.lat);
    }
    MapPosition saved{};
};

void ExpectRect(const MapTileRect& r, int x0, int y0, int x1, int y1) {
    EXPECT_NEAR(r.x0, x0, 1);
    EXPECT_NEAR(r.y0, y0, 1);
    EXPECT_NEAR(r.x1, x1, 1);
    EXPECT_NEAR(r.y1, y1, 1);
}

TEST_F(MapRegion, TheSouthernEdgesTwoHalvesLandInTheirTiles) {
    // 124 1/8 E, 24 7/24 N is 412500, 429167 units from the origin: tile
    // cells 103 and 104 across, 107 and 108 up. The upper half of that
    // region cell and the lower half of the one north of it meet at
    // 433333, in tile 108.
    MapTileRect rects[8];
    ASSERT_EQ(mapLookupRegion(103, 107, rects, 8), 1);
    ExpectRect(rects[0], 500, 3250, 4000, 4000);
    ASSERT_EQ(mapLookupRegion(103, 108, rects, 8), 2);
    ExpectRect(rects[0], 500, 0, 4000, 1333);
    ExpectRect(rects[1], 500, 1333, 4000, 3417);
    ASSERT_EQ(mapLookupRegion(104, 108, rects, 8), 2);
    ExpectRect(rects[1], 0, 1333, 2750, 3417);
    EXPECT_GT(mapRegionIndexCount(), 0);
}

TEST_F(MapRegion, CellsTheTableDoesNotNameHaveNoRectangles) {
    MapTileRect rects[4];
    for (auto [x, y] : {std::pair{0, 0}, std::pair{102, 107}, std::pair{-5, 3}, std::pair{32767, -32768}})
        EXPECT_EQ(mapLookupRegion(static_cast<int16_t>(x), static_cast<int16_t>(y), rects, 4), 0) << x << "," << y;
    EXPECT_EQ(mapLookupRegion(103, 107, nullptr, 4), 0);
}

TEST_F(MapRegion, NoMoreRectanglesThanTheCallerHasRoomFor) {
    MapTileRect rects[3];
    const MapTileRect guard{0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF};
    rects[1] = rects[2] = guard;
    EXPECT_EQ(mapLookupRegion(103, 108, rects, 1), 1);
    EXPECT_EQ(rects[1].x0, 0xBEEF);
    EXPECT_EQ(mapLookupRegion(103, 108, rects, 0), 0);
}

TEST_F(MapRegion, TheIndexIsSortedByRowThenColumnAndRebuiltAfterFree) {
    mapBuildRegionIndex();
    const int32_t count = mapRegionIndexCount();
    ASSERT_GT(count, MAP_REGION_ROWS);
    // Every table row lies within the country's bounds and names a half or
    // a whole of its cell.
    for (const MapRegionRow& row : theRegionTable) {
        EXPECT_GE(row.longitude, 124.125);
        EXPECT_LE(row.longitude, 142.4375);
        EXPECT_GE(row.latitude, 24 + 7 / 24.0 - 1e-9);
        EXPECT_LE(row.latitude, 43 + 17 / 24.0 + 1e-9);
        for (int16_t v : {row.x0, row.y0, row.x1, row.y1}) EXPECT_TRUE(v == 0 || v == 2500 || v == 5000);
        EXPECT_LT(row.x0, row.x1);
        EXPECT_LT(row.y0, row.y1);
    }
    MapTileRect rects[1];
    mapLookupRegion(103, 107, rects, 1);
    const MapRegionEntry* a = mapRegionIndexEntry(103, 107);
    const MapRegionEntry* b = mapRegionIndexEntry(104, 107);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(mapCompareRegionCell(a, b), 0);
    EXPECT_EQ(b - a, 1);
    mapFreeRegionIndex();
    EXPECT_EQ(mapRegionIndexCount(), 0);
    EXPECT_EQ(mapLookupRegion(103, 107, rects, 1), 1);
    EXPECT_EQ(mapRegionIndexCount(), count);
}

}  // namespace
