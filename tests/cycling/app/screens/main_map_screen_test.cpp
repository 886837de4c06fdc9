#include "cycling/app/screens/main_map_screen.h"

#include <gtest/gtest.h>

#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/values/trip_values.h"
#include "common/platform/platform.h"
#include "tests/cycling/app/screens/map_screen_fixture.h"

namespace {

PositionFix makeFix(int valid, int32_t speed, uint32_t course, uint32_t roadHeading, uint8_t steady) {
    PositionFix p{};
    p.fix.valid = static_cast<uint8_t>(valid);
    p.fix.speed = speed;
    p.fix.course = static_cast<int32_t>(course);
    p.heading = roadHeading;
    p.headingSteady = steady;
    return p;
}

TEST(MainMapHeading, ChoiceTable) {
    struct Case {
        int valid;
        int32_t speed;
        int compassOption, calibrated, road;
        int32_t heading, kind;
    };
    // course 90, compass 200, matched road 300 with steadiness 1.
    const Case cases[] = {
        {1, 10000, 1, 1, 0, 90, 2},   // fast: the course even with a compass
        {1, 9999, 1, 1, 0, 200, 2},   // slow with a calibrated compass
        {1, 9999, 1, 0, 1, 300, 1},   // an uncalibrated compass counts as none
        {1, 10000, 0, 0, 1, 90, 2},   // fast on the road: course, steady
        {1, 9999, 0, 0, 1, 300, 1},   // slow on the road: the road and its steadiness
        {1, 9999, 0, 0, 0, 90, 2},    // slow off the road: the course
        {0, 20000, 0, 0, 0, 90, 0},   // invalid fix: never fast, kind 0
        {0, 20000, 0, 0, 1, 300, 1},  // invalid on the road: the road heading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "valid " << c.valid << " speed " << c.speed << " compass "
                                        << c.compassOption << c.calibrated << " road " << c.road);
        const CycHeadingChoice got =
            cycChooseHeading(makeFix(c.valid, c.speed, 90, 300, 1), c.compassOption, c.calibrated, 200, c.road);
        EXPECT_EQ(got.heading, c.heading);
        EXPECT_EQ(got.kind, c.kind);
    }
}

class MainMap : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        if (HasFatalFailure()) return;
        map = new CMainMapScreen(canvas.get(), MAP_TOWN_CENTRE);
        map->Show();
        pump();
        settle();
    }
    void TearDown() override {
        settle();
        MapScreenTest::TearDown();
    }
    // Waits for the render thread and hands any finished frame to the map.
    void settle() {
        while (theMapRenderer && theMapRenderer->IsBusy()) platSleep(1);
        pump();
    }
    CMainMapScreen* map = nullptr;
    int32_t deviceFlag = 0;
};

TEST_F(MainMap, HeadingUpKeepsTheAngleForAnUnsteadyHeading) {
    settings.headingUp = 1;
    deviceFlag = 1;
    map->hasDevice = &deviceFlag;
    map->SetPosition(1, MAP_TOWN_CENTRE, CYC_HEADING_STEADY, 450);
    EXPECT_EQ(theHeading, 90);
    EXPECT_EQ(theMapAngle, 90);
    map->SetPosition(0, MAP_TOWN_CENTRE, 0, 180);
    EXPECT_EQ(theHeading, 180);
    EXPECT_EQ(theMapAngle, 90);
    settings.headingUp = 0;
    map->SetPosition(1, MAP_TOWN_CENTRE, 0, 180);
    EXPECT_EQ(theMapAngle, 0);
}

TEST_F(MainMap, EmulatorIgnoresInvalidUpdates) {
    const MapPoint moved{MAP_TOWN_CENTRE.x + 100, MAP_TOWN_CENTRE.y};
    map->SetPosition(0, moved, 2, 45);
    EXPECT_EQ(nav.current.x, MAP_TOWN_CENTRE.x);
    EXPECT_EQ(theHeading, 0);
}

TEST_F(MainMap, RendersOnlyWhenTheViewportLeavesTheFrameAndTheRendererIsIdle) {
    ASSERT_NE(renderer->GetFrontFrame(), nullptr);
    const int32_t before = map->RenderRequests();
    // A small step stays inside the image: no request.
    map->SetPosition(1, {MAP_TOWN_CENTRE.x + 2, MAP_TOWN_CENTRE.y}, 2, 0);
    EXPECT_EQ(map->RenderRequests(), before);

    // A busy renderer gets nothing; the frame it finishes asks again.
    ASSERT_EQ(renderer->RequestRender(theMapScale, map->DefaultOffset(), MAP_TOWN_CENTRE, 0, 0, 0, 0, 0, 0), 1);
    const MapPoint far{MAP_TOWN_CENTRE.x + 4000, MAP_TOWN_CENTRE.y};
    map->SetPosition(1, far, 2, 0);
    EXPECT_EQ(map->RenderRequests(), before) << "no request while the renderer works";
    while (renderer->IsBusy()) platSleep(1);
    map->SetPosition(1, far, 2, 0);
    EXPECT_EQ(map->RenderRequests(), before) << "a finished frame waits to be shown";
    UiEvent frame{};
    frame.type = UI_MSG_MAP_FRAME;
    frame.aux = static_cast<uint16_t>(1 - renderer->Front());
    map->ShowFrame(frame);
    EXPECT_EQ(map->RenderRequests(), before + 1) << "the frame showed an old place: the next event retries";
    settle();
    EXPECT_EQ(map->RenderRequests(), before + 1) << "the new frame holds the position";
}

TEST_F(MainMap, PenOpensBrowseFromY116AndNothingWhileAChildIsOpen) {
    auto pen = [&](uint32_t type, int32_t x, int32_t y) {
        UiEvent e{};
        e.type = type;
        e.p3 = x;
        e.p4 = y;
        if (type == UI_MSG_PEN_DOWN)
            map->OnPenDown(e);
        else
            map->OnPenUp(e);
    };
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP - 1);
    pen(UI_MSG_PEN_UP, 20, CYC_BROWSE_TOP - 1);
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_TRUE(map->IsVisible());
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    EXPECT_FALSE(map->IsVisible());
    // Over the open child: no second browse screen.
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP + 50);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    const int32_t requests = map->RenderRequests();
    map->SetPosition(1, {MAP_TOWN_CENTRE.x + 4000, MAP_TOWN_CENTRE.y}, 2, 0);
    EXPECT_EQ(map->RenderRequests(), requests);
    EXPECT_EQ(nav.current.x, MAP_TOWN_CENTRE.x + 4000) << "the position is still stored";
}

}  // namespace
