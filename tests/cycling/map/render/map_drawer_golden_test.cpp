// Whole frames of the generated town, two to a picture: plan and bird's-eye
// view by day at 1:5000; by night at 1:10000 (the road network) and the
// coarse roads and features of 1:100000.

#include "tests/common/ui/golden.h"
#include "tests/cycling/map/render/drawer_fixture.h"

namespace {

class MapDrawerGolden : public DrawerTest {
protected:
    // Draws a frame and copies it into one half of the sheet.
    void Frame(int half, uint32_t scale, int32_t view, int32_t scheme, MapPoint centre, int32_t angle = 0) {
        style.SetScheme(scheme);
        ASSERT_EQ(Draw(scale, view, centre, 0, angle), 0);
        ASSERT_TRUE(MarginUntouched());
        for (int y = 0; y < kImageH; ++y)
            for (int x = 0; x < kImageW; ++x) sheet[static_cast<size_t>(y) * 2 * kImageW + half * kImageW + x] = Pixel(x, y);
    }
    std::vector<Rgb565> sheet = std::vector<Rgb565>(2 * kImageW * kImageH, 0);
};

TEST_F(MapDrawerGolden, DayPlanAndBirdsEyeAt5000) {
    Frame(0, 5000, MAP_VIEW_PLAN, MAP_SCHEME_DAY, Town(0, -300));
    Frame(1, 5000, MAP_VIEW_BIRDS_EYE, MAP_SCHEME_DAY, Town(100, -250), 20);
    expectGoldenPixels("map_drawer_day_5000.png", sheet.data(), 2 * kImageW, kImageH, 2 * kImageW);
}

TEST_F(MapDrawerGolden, NightNetworkAt10000AndCoarseAt100000) {
    Frame(0, 10000, MAP_VIEW_PLAN, MAP_SCHEME_NIGHT, Town(300, 0));
    Frame(1, 100000, MAP_VIEW_PLAN, MAP_SCHEME_DAY, Town());
    expectGoldenPixels("map_drawer_night_10000_day_100000.png", sheet.data(), 2 * kImageW, kImageH, 2 * kImageW);
}

}  // namespace
