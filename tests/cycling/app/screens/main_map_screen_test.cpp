/*
 * Drives the cycling main map with positions, pen events and battery levels, and checks what it
 * stores, renders, records and opens. One table test calls the heading choice directly. MainMap
 * calls SetPosition and the pen handlers itself, while MainMapUpdates adds a board platform, a log
 * folder and a scripted positioner and sends its fixes through OnGpsFixBody. Frames are drawn on
 * another thread, so the tests wait for it and then pump the queued events before they judge the
 * result. Much of the state is global, and the fixtures set it before a test and put it back
 * afterwards.
 */
#include "cycling/app/screens/main_map_screen.h"

#include <gtest/gtest.h>

#include "common/platform/dev_wrappers.h"
#include "common/platform/platform.h"
#include "common/ui/widgets/image_button.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/num_screen.h"
#include "cycling/app/search/point_detail.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/logs/log_test_support.h"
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

// Course, compass and road have different headings, 90, 200 and 300, so the result tells which
// source was chosen. Speeds 9999 and 10000 stand on either side of the limit from which the course
// wins. The kind is 2 for the compass or the course of a valid fix, 0 for the course of an invalid
// one, and the road's own steadiness, 1 here, for the road.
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
        // A fatal failure in the base SetUp returns from that function alone; without this check
        // the map would be built on a fixture that is not ready.
        if (HasFatalFailure()) return;
        map = new CMainMapScreen(canvas.get(), MAP_TOWN_CENTRE);
        map->Show();
        pump();
        // Waits for the first frame, so the tests start with an idle renderer and a picture to
        // compare the viewport with.
        settle();
    }
    void TearDown() override {
        // The render thread must be idle before the base class takes down what it works with.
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
    // hasDevice points to this flag. With it set, SetPosition also accepts the invalid update
    // further down, which the emulator would drop.
    deviceFlag = 1;
    map->hasDevice = &deviceFlag;
    // 450 degrees is one full turn too many and must be stored as 450 - 360 = 90.
    map->SetPosition(1, MAP_TOWN_CENTRE, CYC_HEADING_STEADY, 450);
    EXPECT_EQ(theHeading, 90);
    EXPECT_EQ(theMapAngle, 90);
    // The heading itself follows, but a heading of kind 0 does not turn the map, so the angle
    // stays at 90 and a doubtful direction does not swing the picture.
    map->SetPosition(0, MAP_TOWN_CENTRE, 0, 180);
    EXPECT_EQ(theHeading, 180);
    EXPECT_EQ(theMapAngle, 90);
    settings.headingUp = 0;
    // North up resets the angle whatever the kind of heading, so a map turned earlier does not
    // stay turned.
    map->SetPosition(1, MAP_TOWN_CENTRE, 0, 180);
    EXPECT_EQ(theMapAngle, 0);
}

// hasDevice keeps its initial value here. Under that setting an update marked invalid changes
// neither the position nor the heading, although its kind is 2.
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
    // The loop above sleeps without pumping events. The renderer is therefore idle again while its
    // frame has not been shown, and a new request could draw over it.
    map->SetPosition(1, far, 2, 0);
    EXPECT_EQ(map->RenderRequests(), before) << "a finished frame waits to be shown";
    UiEvent frame{};
    frame.type = UI_MSG_MAP_FRAME;
    // The renderer has two frames, 0 and 1; the finished one is whichever is not in front.
    frame.aux = static_cast<uint16_t>(1 - renderer->Front());
    map->ShowFrame(frame);
    // The shown frame was drawn for the town centre, but the position is now 4000 units east of
    // it. The map must notice that by itself, since no further fix may come.
    EXPECT_EQ(map->RenderRequests(), before + 1) << "the frame showed an old place: the next event retries";
    settle();
    EXPECT_EQ(map->RenderRequests(), before + 1) << "the new frame holds the position";
}

// The handlers are called directly and not through the screen stack, so the map's own checks are
// what is tested.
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
    // One pixel above the limit, still outside the browse area. Both down and up are sent, because
    // neither may open anything here.
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP - 1);
    pen(UI_MSG_PEN_UP, 20, CYC_BROWSE_TOP - 1);
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_TRUE(map->IsVisible());
    // The browse screen opens as the pen goes down; no pen up is needed.
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    EXPECT_FALSE(map->IsVisible());
    // Over the open child: no second browse screen.
    pen(UI_MSG_PEN_DOWN, 20, CYC_BROWSE_TOP + 50);
    EXPECT_EQ(cycOpenScreenCount(), 1);
    const int32_t requests = map->RenderRequests();
    // The same distance made the map ask for a frame in the test before. Hidden under a child it
    // must not, yet the new position has to be there when it returns.
    map->SetPosition(1, {MAP_TOWN_CENTRE.x + 4000, MAP_TOWN_CENTRE.y}, 2, 0);
    EXPECT_EQ(map->RenderRequests(), requests);
    EXPECT_EQ(nav.current.x, MAP_TOWN_CENTRE.x + 4000) << "the position is still stored";
}

// A positioner whose next position the test sets; no thread, no matcher.
class ScriptedPositioner : public CPositioner {
public:
    HostThread* Start(CMapBlockCache*, const MapPoint&) override { return nullptr; }
    void SetNotifyEvent(const UiEvent& event) override { notify = event; }
    int GetPositionFix(PositionFix* out) override {
        // Neither valid nor a year means there is no position at all. A fix with a year but not
        // valid is passed on, which lets a test deliver an invalid fix.
        if (!next.fix.valid && !next.fix.year) return 0;
        *out = next;
        return 1;
    }
    PositionFix next{};
    UiEvent notify{};
};

// The main map on the device board with a log folder, fed its positions one
// by one through OnGpsFixBody as event 201 would.
class MainMapUpdates : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // A frozen clock keeps timers and time stamps independent of how long the test takes.
        hostClockFreeze(1700000000000);
        hostSetFreeSpaceOverride(-1);
        s_settings = &settings;
        m_view = theDevProgramView;
        // The lambda captures nothing, so it reaches the fixture's settings through the static
        // s_settings. The view it replaces is kept in m_view.
        theDevProgramView.settingsBytes = [] { return static_cast<const uint8_t*>(s_settings->Bytes()); };
        hostSetSetting("PLATFORM", "device");
        m_kind = thePlatformKind;
        thePlatformKind = DEV_PLATFORM_BOARD;
        ASSERT_NE(pwrOpenDevice(), 0);
        battery(50, 0);
        // Writing a file creates the track folder, which has to exist before the log manager is
        // initialised on its parent.
        root.writeFile("sd card/log/track/.keep", "");
        ASSERT_EQ(m_manager.Init(u"\\sd card\\log"), 1);
        theLogManager = &m_manager;
        const std::u16string folder = u"\\sd card\\log\\track";
        // Copies one unit more than the length, so the terminating zero goes along.
        std::copy(folder.c_str(), folder.c_str() + folder.size() + 1, theTrackFolder);
        std::snprintf(theLastInfoPath, sizeof theLastInfoPath, "%s", "\\sd card\\lastinfo.lxt");
        settings.activityMode = CYC_ACTIVITY_BIKE;
        lastInfo.mode = CYC_ACTIVITY_BIKE;
        // Clears automatic pause, lap and start, so that recording changes only when a test asks
        // for it.
        for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) settings.pauseLap[m] = PauseLapConfig{};
        theFirstFixSeen = 0;
        theRecordPaused = theAutoPauseShown = theHeldAtStart = 0;
        cycClearNotices();
        thePositioner = &positioner;
    }
    void TearDown() override {
        m_manager.Stop(nullptr);
        if (HasFatalFailure()) {
            MapScreenTest::TearDown();
            return;
        }
        // No frame may be in work when the base class takes the fixture down.
        settle();
        MapScreenTest::TearDown();
        thePositioner = nullptr;
        theLogManager = nullptr;
        theTrackFolder[0] = 0;
        theLastInfoPath[0] = 0;
        theFirstFixSeen = 0;
        theRecordPaused = theAutoPauseShown = theHeldAtStart = 0;
        cycClearNotices();
        pwrCloseDevice();
        // The platform kind and the program view are shared by all tests in the process, so the
        // values found in SetUp go back.
        thePlatformKind = m_kind;
        theDevProgramView = m_view;
        hostSetSetting("PLATFORM", nullptr);
        hostSetFreeSpaceOverride(-1);
        hostClockReset();
    }
    void make() {
        map = new CMainMapScreen(canvas.get(), MAP_TOWN_CENTRE);
        // Set before Show, so the map works in device mode from its first event.
        map->hasDevice = &deviceFlag;
        map->Show();
        pump();
        settle();
    }
    void settle() {
        while (theMapRenderer && theMapRenderer->IsBusy()) platSleep(1);
        pump();
    }
    // Until no render runs or waits: a shown frame may ask for the next.
    void settleAll() {
        // Limited to 20 rounds, so a map that kept asking for frames would fail its test instead
        // of hanging it.
        for (int i = 0; i < 20; ++i) {
            settle();
            if (!theMapRenderer->IsBusy() && !theMapRenderer->HasWaitingFrame()) break;
        }
        pump();
    }
    // level is the charge in percent, and power is nonzero while external power is connected.
    static void battery(int level, int power) {
        hostSetDeviceState("BVL1.level", std::to_string(level).c_str());
        hostSetDeviceState("BVL1.status", std::to_string(power).c_str());
    }
    // One update at `second` of the ride, `metres` east of the town centre.
    void update(int second, double metres = 0, int32_t speed = 20000, int32_t course = 0) {
        double lon = 0, lat = 0;
        mapPointToDegrees(MAP_TOWN_CENTRE, &lon, &lat);
        positioner.next = PositionFix{};
        // Counts 91000 m to a degree of longitude, so 400 m east is about 0.0044 degrees or 440
        // map units. The default speed of 20000 is above the limit of 10000, so the heading is the
        // fix's course.
        positioner.next.fix = logFix(1600000000 + second, lon + metres / 91000.0, lat, 100, 50.0, speed);
        positioner.next.fix.course = course;
        positioner.next.state = MAP_POS_ON_ROAD;
        MapPoint at{};
        // The matched point is computed from the fix itself, so the position on the map and the
        // one in the log agree.
        mapDegreesToPoint(positioner.next.fix.longitude, lat, &at);
        positioner.next.x = at.x;
        positioner.next.y = at.y;
        map->OnGpsFixBody();
    }
    // Gives null both for an empty stack and when the top screen is of another type, so a test can
    // check for the box in one step.
    CMessageBox* topBox() const {
        if (theScreenStack.count <= 0) return nullptr;
        return dynamic_cast<CMessageBox*>(theScreenStack.screens[theScreenStack.count - 1]);
    }
    // Taps the middle through the normal input path, so the hit test and the button's handler are
    // both exercised.
    void centreTap(CWidget* w) { tap(w->GetX() + w->GetWidth() / 2, w->GetY() + w->GetHeight() / 2); }
    void centreTap(CDrawItem* item) { tap(item->x + item->width / 2, item->y + item->height / 2); }

    static inline CSettings* s_settings = nullptr;
    ScriptedPositioner positioner;
    CLogManager m_manager;
    CMainMapScreen* map = nullptr;
    int32_t deviceFlag = 1;
    int32_t m_kind = 0;
    DevProgramView m_view{};
};

// Follows one warning through its life: 6 percent and 5 percent with external power are quiet, 5
// percent on battery opens the box and stops the log, closing the box starts the hold-off, and a
// low battery warns again once that has ended.
TEST_F(MainMapUpdates, LowBatteryWarnsAtFivePercentOnceAndAgainOnlyAfterTheHoldOff) {
    make();
    ASSERT_EQ(cycStartRecording(), 0);
    battery(6, 0);
    update(0);
    EXPECT_EQ(cycOpenScreenCount(), 0) << "6 % does not warn";
    battery(5, 1);
    update(1);
    EXPECT_EQ(cycOpenScreenCount(), 0) << "external power: no warning";

    battery(5, 0);
    // The battery is checked as part of a position update, so changing the level has no effect
    // until the next one.
    update(2);
    ASSERT_NE(topBox(), nullptr);
    EXPECT_EQ(topBox()->Image(), 21);
    EXPECT_GE(topBox()->PowerTimer(), 0) << "the box closes itself when power comes";
    EXPECT_EQ(cycOpenScreenCount(), 1);
    EXPECT_FALSE(map->IsVisible());
    EXPECT_EQ(m_manager.Writer(), nullptr) << "the log is stopped";
    EXPECT_EQ(theRecordButton->enabled, 0);
    EXPECT_EQ(theRecordButton->normalImage, 28);
    EXPECT_EQ(lastInfo.position[CYC_ACTIVITY_BIKE].x, nav.current.x);
    EXPECT_TRUE(root.exists("sd card/lastinfo.lxt")) << "the position is saved at once";
    update(3);
    EXPECT_EQ(uiGetScreenCount(), 1) << "one box, however many updates come";

    // The hold-off's timer starts as the box closes; at ten times the speed
    // its 10 s still leave a whole second for the checks before it ends.
    hostClockReset();
    hostClockSetSpeed(10);
    // Taken before the tap that closes the box, so the time measured below includes the whole
    // hold-off.
    const uint32_t closed = hostTickCount();
    centreTap(topBox()->RightButton());
    EXPECT_EQ(uiGetScreenCount(), 0);
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_TRUE(map->IsVisible());
    // A timer number of 0 or more means the hold-off is running; it turns negative when the
    // hold-off ends, which the wait below uses.
    ASSERT_GE(map->HoldOffTimer(), 0);
    update(4);
    EXPECT_EQ(uiGetScreenCount(), 0) << "no box while the hold-off runs";

    // The hold-off ends with the first tick of its timer, 10 s on.
    runUntil([&] { return map->HoldOffTimer() < 0; });
    // Allows the timer to be up to 20 ms early by the tick count, so anything from 9980 ms passes.
    EXPECT_GE(hostTickCount() - closed, 10000u - 20u);
    hostClockFreeze(1700000000000);
    update(5);
    EXPECT_EQ(uiGetScreenCount(), 1) << "warned again";
    EXPECT_EQ(cycOpenScreenCount(), 1);
}

TEST_F(MainMapUpdates, UnderAChildFixesAreStoredAndRecordedButNothingIsRendered) {
    make();
    ASSERT_EQ(cycStartRecording(), 0);
    // y 200 lies below the top of the browse area at 116, so the tap opens the browse screen.
    tap(20, 200);  // the browse screen over the map
    ASSERT_EQ(cycOpenScreenCount(), 1);
    const int32_t requests = map->RenderRequests();
    // Five fixes, each 400 m east of the one before, 1600 m in all. With the map in front, the far
    // ones would need new frames.
    for (int i = 0; i < 5; ++i) update(i, i * 400.0);
    EXPECT_EQ(map->RenderRequests(), requests);
    EXPECT_EQ(nav.position.fix.second, positioner.next.fix.second) << "the last fix is stored";
    EXPECT_EQ(nav.current.x, positioner.next.x);
    TrackSummary summary{};
    ASSERT_NE(m_manager.Writer(), nullptr);
    m_manager.Writer()->GetSummary(&summary);
    // Had recording stopped under the child, the distance would be near zero; 1000 of the 1600 m
    // leaves room for the way the log adds up distance.
    EXPECT_GT(summary.tripDistance, 1000.0) << "the ride under the browse screen is in the log";
}

TEST_F(MainMapUpdates, FirstValidFixEnablesRecordingOnlyAboveTwoPercentFree) {
    uint64_t freeBytes = 0, total = 0;
    // Just the free space is overridden below, so the percentages must be worked out from the real
    // size of the disk.
    ASSERT_TRUE(hostDiskFreeSpace(u"\\sd card\\log", &freeBytes, &total, nullptr));
    struct Case {
        const char* what;
        // Exactly 2 percent is still too little. The extra byte in the 3 percent case makes up for
        // the integer division, which could otherwise leave the share just under 3.
        uint64_t free;
        uint8_t autoStart;
        int32_t enabled;
        bool logOpen;
    } cases[] = {
        {"2 % free", total * 2 / 100, 0, 0, false},
        {"3 % free", total * 3 / 100 + 1, 0, 1, false},
        {"2 % free, automatic start still starts", total * 2 / 100, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag stays set after the first valid fix, so every case has to clear it to get a
        // first fix of its own.
        theFirstFixSeen = 0;
        settings.pauseLap[CYC_ACTIVITY_BIKE].autoStart = c.autoStart;
        hostSetFreeSpaceOverride(static_cast<int64_t>(c.free));
        make();
        positioner.next = PositionFix{};
        // The year makes the positioner deliver this fix although it is not valid, so it is the
        // map that has to ignore it.
        positioner.next.fix.year = 2024;  // an invalid fix changes nothing
        map->OnGpsFixBody();
        EXPECT_EQ(theFirstFixSeen, 0);
        update(0);
        EXPECT_EQ(theFirstFixSeen, 1);
        EXPECT_EQ(theRecordButton->enabled, c.enabled);
        EXPECT_EQ(m_manager.Writer() != nullptr, c.logOpen);
        hostSetFreeSpaceOverride(-1);
        cycStopRecording();
        // Destroy takes effect when the events are pumped. The map must be gone before the next
        // case makes another, because theMainMapScreen holds a single one.
        map->Destroy();
        pump();
        ASSERT_EQ(theMainMapScreen, nullptr);
    }
}

TEST_F(MainMapUpdates, ClearDestinationAsksAndClearsOnlyOnYes) {
    memos.destinationSet = 1;
    memos.destination.position = {MAP_TOWN_CENTRE.x + 500, MAP_TOWN_CENTRE.y};
    memos.destination.Set(u"Harbour", 7, 0);
    // Saved first, so the file contains a destination and the later load can tell a saved removal
    // from one made in memory alone.
    ASSERT_EQ(memos.Save(), 1);
    make();
    CTextCell* clear = map->ClearDestinationButton();
    ASSERT_TRUE(clear && clear->visible);
    // No comes first: yes removes the destination and hides the button, which would leave nothing
    // to tap for the other answer.
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer ? "yes" : "no");
        cycClearNotices();
        centreTap(clear);
        ASSERT_NE(topBox(), nullptr);
        EXPECT_EQ(topBox()->Image(), 4);
        EXPECT_FALSE(map->IsVisible());
        centreTap(answer ? topBox()->RightButton() : topBox()->LeftButton());
        EXPECT_TRUE(map->IsVisible());
        EXPECT_EQ(uiGetScreenCount(), 0);
        // A fresh list shows what the file holds, while memos shows what the program has in
        // memory; both must agree after either answer.
        CPosMemoList stored;
        ASSERT_EQ(stored.Load(), 1);
        EXPECT_EQ(memos.destinationSet, answer ? 0 : 1);
        EXPECT_EQ(stored.destinationSet, answer ? 0 : 1) << "the memos are saved";
        EXPECT_EQ(theNoticeList.count, answer ? 1 : 0);
        if (answer) {
            EXPECT_EQ(theNoticeList.entries[0].picture, 5);
        }
        EXPECT_EQ(clear->visible, answer ? 0 : 1) << "the buttons follow the destination";
    }
}

TEST_F(MainMapUpdates, DetailButtonShowsTheDestinationAndBackReturnsToTheMap) {
    memos.destinationSet = 1;
    memos.destination.position = {MAP_TOWN_CENTRE.x + 500, MAP_TOWN_CENTRE.y};
    memos.destination.Set(u"Harbour", 7, 0);
    make();
    // The map opens the detail screen through this hook, and the test supplies one that builds the
    // real screen for the destination.
    map->openDestinationDetail = []() -> CWidget* {
        return new CPointDetailScreen(nullptr, nullptr, CYC_POINT_DESTINATION, nullptr, 0, nullptr, 0, 0);
    };
    ASSERT_TRUE(map->DetailButton() && map->DetailButton()->visible);
    centreTap(map->DetailButton());
    ASSERT_EQ(uiGetScreenCount(), 1);
    // The detail screen is the single entry on the stack, so index 0 is also the top.
    auto* detail = dynamic_cast<CPointDetailScreen*>(theScreenStack.screens[0]);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), CYC_POINT_DESTINATION);
    EXPECT_EQ(detail->Point().x, MAP_TOWN_CENTRE.x + 500);
    EXPECT_FALSE(map->IsVisible());
    EXPECT_EQ(cycOpenScreenCount(), 1);
    centreTap(detail->GetBackButton());
    EXPECT_EQ(uiGetScreenCount(), 0);
    EXPECT_TRUE(map->IsVisible());
    EXPECT_EQ(cycOpenScreenCount(), 0);
    EXPECT_EQ(memos.destinationSet, 1);
}

TEST_F(MainMapUpdates, OwnRendererKeepsTheSchemeOfTheNavigationRecord) {
    CMapRenderer* shared = theMapRenderer;
    // With no renderer present the map has to make its own. Its scheme is put into the navigation
    // record beforehand, since the first frame is drawn while the map is being made.
    theMapRenderer = nullptr;
    nav.schemeWord = MAP_SCHEME_NIGHT;
    make();
    ASSERT_NE(theMapRenderer, nullptr);
    ASSERT_NE(theMapRenderer, shared);
    ASSERT_NE(theMapRenderer->GetFrontFrame(), nullptr) << "a first frame was drawn";
    EXPECT_EQ(theMapRenderer->Style()->GetScheme(), MAP_SCHEME_NIGHT);
    map->Destroy();
    pump();
    EXPECT_EQ(theMapRenderer, nullptr) << "the map deletes the renderer it made";
    // Puts the fixture's renderer back, so the steps in TearDown find the one they expect.
    theMapRenderer = shared;
}

// The reception and battery icons keep the status bar's right half: buttons
// A and B stand below the direction icon, move with it when the panels
// change, and open their screens there.
TEST_F(MainMapUpdates, TopButtonsStandBelowTheDirectionIconClearOfTheStatusIcons) {
    // Set before make(), so the first placement is already for layout 0; layout 2 is then applied
    // to the living map further down.
    settings.display[CYC_ACTIVITY_BIKE].mapLayout = 0;
    make();
    CTextCell* a = map->TopButtonA();
    CTextCell* b = map->TopButtonB();
    auto expectPlaced = [&](int layout) {
        SCOPED_TRACE(layout);
        EXPECT_TRUE(a->visible && b->visible);
        int32_t iw = 0, ih = 0;
        // The icon's size comes from the image itself, so the limits below follow the picture and
        // not fixed numbers.
        map->GetImageSize(theMapDecoImages, cycDirectionImage(0, 0), &iw, &ih);
        EXPECT_GE(a->y, cycDirectionIconTop(layout) + ih) << "below the direction icon";
        EXPECT_EQ(b->y, a->y + a->height) << "B right below A";
        for (CTextCell* cell : {a, b}) {
            // Both buttons must stay in the column at the right edge that the icon and its margin
            // take up.
            EXPECT_GE(cell->x, kWidth - iw - CYC_DIRECTION_ICON_MARGIN);
            EXPECT_LE(cell->x + cell->width, kWidth);
        }
        EXPECT_LT(b->y + b->height, displayHeight() - CYC_MAP_BOTTOM_BAR);
    };
    expectPlaced(0);
    centreTap(a);
    ASSERT_NE(theScreenStack.count, 0);
    auto* popup = dynamic_cast<CGpsStatusPopup*>(theScreenStack.screens[theScreenStack.count - 1]);
    ASSERT_NE(popup, nullptr) << "A opens the GPS status";
    // The layout changes while the popup covers the map, so the map has to place its buttons anew
    // when it comes back.
    settings.display[CYC_ACTIVITY_BIKE].mapLayout = 2;
    popup->Destroy();
    pump();
    ASSERT_TRUE(map->IsVisible());
    expectPlaced(2);
    centreTap(b);
    EXPECT_NE(dynamic_cast<CNumScreen*>(theScreenStack.screens[theScreenStack.count - 1]), nullptr)
        << "B opens the data screen";
}

// ---- Pictures -----------------------------------------------------------------------------

TEST_F(MainMapUpdates, Pictures) {
    // Sets all modes alike, so the pictures do not depend on which mode is active.
    for (DisplayConfig& display : settings.display) {
        display.mapLayout = 2;
        display.mapKinds[0] = CYC_VALUE_SPEED;
        display.mapKinds[1] = CYC_VALUE_CLOCK;
    }
    settings.headingUp = 0;
    make();
    // 18500 is fast enough for the course of 90 to count as the heading, yet with north up the
    // angle has to remain 0.
    update(0, 0, 18500, 90);
    settleAll();
    EXPECT_EQ(theMapAngle, 0);
    expectGolden("cycling_main_map_north_up.png");

    // Heading up: the course of a fast fix turns the map.
    settings.headingUp = 1;
    // Same place, speed and course as before, so the switch to heading up is what turns the map.
    update(1, 0, 18500, 90);
    settleAll();
    ASSERT_EQ(theMapAngle, 90);
    // theMapAngle changes with the update, but the picture turns when a frame drawn at that angle
    // is in front. Checking both keeps an outdated frame from being compared with the stored
    // picture.
    ASSERT_EQ(theMapRenderer->GetFrontFrame()->angle, 90);
    expectGolden("cycling_main_map_heading_up_90.png");
}

}  // namespace
