// The golf root services: walk statistics and idle limits, the battery
// handling and its notice, the touch lock, the status bar's pictures and the
// main menu. Worker threads run on a slowed clock, so that only the test
// drives what is drawn and handled.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/platform/platform.h"
#include "common/ui/storage/store_record.h"
#include "golf/app/golf_globals.h"
#include "golf/app/golf_hooks.h"
#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_power.h"
#include "host/host_process.h"
#include "host/host_settings.h"
#include "hwlib/tq880api.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

TEST(GolfWalk, CaloriesUseTheRateAtTheSpeedOnlyAboveFifteen) {
    // 12 steps of 60 cm in a second: 25.92 km/h.
    EXPECT_DOUBLE_EQ(golfWalkCalories(12, 60, 70), platCalorieRate(0, 70, 0.6f * 12 * 3.6f));
    // 2 steps: 4.32 km/h, a share of the walking rate.
    const float speed = 0.6f * 2 * 3.6f;
    EXPECT_NEAR(golfWalkCalories(2, 60, 70), platCalorieRate(0, 70, 5.0f) * speed * 0.2, 1e-6);
}

TEST(GolfIdle, LimitsFollowTheUsbStateAndTheBacklightTimeOut) {
    struct Case {
        uint32_t usb;
        int32_t timeout;
        uint32_t idle;
        bool expired;
    } cases[] = {
        {0x1, 30, 330000, false}, {0x1, 30, 330001, true},    {0x3, 30, 330001, false},
        {0x3, 30, 10830001, true}, {0x0, 30, 10830000, false}, {0x1, 0, 300001, true},
        {0x0, 0, 300001, false},   {0x0, 0, 10800001, true},   {0x5, 0, 300001, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(golfIdleExpired(c.usb, c.idle, c.timeout), c.expired)
            << "usb " << c.usb << " timeout " << c.timeout << " idle " << c.idle;
}

namespace {

class GolfRootTest : public GolfDeviceTest {
protected:
    void SetUp() override {
        GolfDeviceTest::SetUp();
        // The threads wait on the device clock; this keeps them asleep.
        hostClockSetSpeed(0.00001);
        // Idle from here: a clock moved by an earlier test would otherwise
        // end the root screen at its first tick.
        hostDeviceNoteUserInput();
        hostSetSetting("POWER_NO_EXIT", "1");
        thePowerStatus = 5;
        theBatteryLevel = 100;
        theLowBattery = 0;
        theBatteryNoticeDone = 0;
        theStepCountStarted = 0;
        theKeyLockShown = 0;
        theLiveScreenShown = 0;
        theIdleQuitArmed = 1;
        theCyclingSwitched = 0;
    }
    void TearDown() override {
        golfCloseDevices();
        if (store && theRecordStore == store.get()) theRecordStore = nullptr;
        store.reset();
        hostSetSetting("DEVICE_LOG", nullptr);
        hostSetSetting("POWER_NO_EXIT", nullptr);
        hostClockReset();
        GolfDeviceTest::TearDown();
    }
    // The settings' own store, on a file of the root: each save is one write.
    class CountingStore : public CRecordStore {
    public:
        int32_t Write(int32_t first, int32_t count, const void* source) override {
            ++writes;
            return CRecordStore::Write(first, count, source);
        }
        int writes = 0;
    };
    void openSettingsStore() {
        root.writeFile("System/.keep", "");
        store = std::make_unique<CountingStore>();
        ASSERT_EQ(store->Open(theSettingsPath), 1);
        theRecordStore = store.get();
    }
    // The cycling program on the card: a script that keeps the driver call
    // log as it stood when it was started.
    void writeCyclingStub() {
        root.writeFile("sd card/trevano_s.exe",
                       "#!/bin/sh\ncp \"$TQ_ROOT/hardware/calls.log\" \"$TQ_ROOT/started.log.tmp\"\n"
                       "mv \"$TQ_ROOT/started.log.tmp\" \"$TQ_ROOT/started.log\"\n");
        ASSERT_EQ(::chmod(root.hostPath("sd card/trevano_s.exe").c_str(), 0755), 0);
    }
    // Waits in real time: the device clock is slowed down here.
    bool waitForFile(const std::string& relative) {
        for (int i = 0; i < 3000 && !root.exists(relative); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return root.exists(relative);
    }
    std::unique_ptr<CountingStore> store;

    size_t powerOffs() const {
        size_t n = 0;
        for (const std::string& line : hostPowerRecord()) n += line.find("power-off") != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(GolfRootTest, BatteryLevelsNoticeAndExternalPower) {
    auto* root = new CGolfRootScreen(nullptr, 1);
    root->Show();
    pump();
    EXPECT_TRUE(root->WorkersRunning());
    const size_t offs = powerOffs();

    // A reading taken while the drivers close (the driver flag is down)
    // switches nothing off.
    thePowerStatus = 0;
    theBatteryDriverOpen = 0;
    theBatteryLevel = 0;
    root->HandlePower();
    EXPECT_EQ(powerOffs(), offs);
    EXPECT_EQ(theLowBattery.load(), 0);

    theBatteryDriverOpen = 1;
    theBatteryLevel = 10;
    root->HandlePower();
    EXPECT_EQ(theLowBattery.load(), 0);

    theBatteryLevel = 5;
    root->HandlePower();
    EXPECT_EQ(theLowBattery.load(), 1);
    // Not while the touch lock is on; at the next step update after it.
    theTouchLock = 1;
    root->UpdateWalkStats();
    EXPECT_EQ(theBatteryNotice, nullptr);
    theTouchLock = 0;
    root->UpdateWalkStats();
    ASSERT_NE(theBatteryNotice, nullptr);
    pump();

    // External power closes it and re-arms it.
    thePowerStatus = 1;
    root->UpdateWalkStats();
    pump();
    EXPECT_EQ(theBatteryNotice, nullptr);
    EXPECT_EQ(theLowBattery.load(), 0);
    EXPECT_EQ(theBatteryNoticeDone.load(), 0);
    EXPECT_EQ(powerOffs(), offs);

    thePowerStatus = 0;
    theBatteryLevel = 1;
    root->HandlePower();
    EXPECT_EQ(powerOffs(), offs + 1);
    theBatteryDriverOpen = 0;

    root->Destroy();
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(GolfRootTest, WalkTotalsCarryTheSettingsSteps) {
    settings->options_.totalSteps = 1000;
    settings->options_.totalCalories = 2.5;
    settings->options_.strideCm = 60;
    auto* root = new CGolfRootScreen(nullptr, 1);
    root->Show();
    pump();
    theStepCount = 12;
    root->UpdateWalkStats();
    WalkStats stats = {};
    golfGetWalkStats(&stats);
    EXPECT_EQ(stats.valid, 1);
    EXPECT_EQ(stats.totalSteps, 1012u);
    EXPECT_NEAR(stats.totalCalories, 2.5 + golfWalkCalories(12, 60, settings->options_.weightKg), 1e-9);
    golfStoreWalkTotals();
    EXPECT_EQ(settings->options_.totalSteps, 1012u);
    root->Destroy();
    pump();
}

TEST_F(GolfRootTest, TouchLockOverlayBigLockAndUnlock) {
    auto* root = new CGolfRootScreen(nullptr, 1);
    root->Show();
    pump();
    theTouchLock = 1;
    root->ShowKeyLock();
    pump();
    EXPECT_EQ(theKeyLockShown, 1);
    CGolfKeyLockOverlay* overlay = root->KeyLock();
    ASSERT_NE(overlay, nullptr);
    tap(120, 200);
    EXPECT_EQ(overlay->bigIcon, 1);
    expectGolden("golf_key_lock_big.png", 0, 0, kWidth, displayHeight());
    for (int i = 0; i < 3; ++i) overlay->OnSecond(UiEvent{});
    EXPECT_EQ(overlay->bigIcon, 1);
    overlay->OnSecond(UiEvent{});
    EXPECT_EQ(overlay->bigIcon, 0);
    tap(120, 200);
    overlay->OnKeyDown(UiEvent{UI_MSG_KEY_DOWN, 0, 0, 1, UI_KEY_R, 0, 0});
    EXPECT_EQ(overlay->bigIcon, 0);
    EXPECT_EQ(theTouchLock.load(), 1);
    overlay->OnKeyUp(UiEvent{UI_MSG_KEY_UP, 0, 0, 0, UI_KEY_R, 0, 0});
    pump();
    EXPECT_EQ(root->KeyLock(), nullptr);
    EXPECT_EQ(theTouchLock.load(), 0);
    EXPECT_EQ(theKeyLockShown, 0);
    root->Destroy();
    pump();
}

TEST_F(GolfRootTest, StatusBarPictures) {
    struct Case {
        const char* golden;
        int32_t power, level, colon, noFix, hole, par, green, metres;
        int64_t utcMs;  // local time = UTC + 9 h
    } cases[] = {
        // 08:05 local, battery 25 percent, hole 9, yards.
        {"golf_status_25_hole9.png", 0, 25, 1, 0, 9, 0, 0, 0, 1704063900000},
        // 00:30 local, battery 26 percent, no fix, hole 12 par 4, green B, metres.
        {"golf_status_26_hole12.png", 0, 26, 1, 5, 12, 4, 1, 1, 1704036600000},
        // Charging, hole 0, colon off.
        {"golf_status_charging.png", 1, 0, 1, 0, 0, 3, 0, 1, 1704063900000},
    };
    theInputEnabled = 0;  // the blink thread then only presents
    auto* bar = new CGolfStatusBar();
    bar->Show();
    pump();
    for (const Case& c : cases) {
        hostClockFreeze(c.utcMs);
        theStatusPowerStatus = c.power;
        theStatusBatteryLevel = c.level;
        theClockColon = c.colon;
        theNoFixCount = c.noFix;
        CGolfStatusBar::SetHoleNumber(c.hole);
        CGolfStatusBar::SetPar(c.par);
        CGolfStatusBar::SetGreen(c.green);
        CGolfStatusBar::SetMetres(c.metres);
        bar->Draw();
        expectGolden(c.golden, 0, 0, kWidth, GOLF_STATUS_HEIGHT);
    }
    // Five invalid fixes in a row show the mark; one valid fix clears it.
    theNoFixCount = 0;
    for (int i = 0; i < 5; ++i) bar->OnGpsMsg(UiEvent{});
    EXPECT_EQ(theNoFixCount.load(), 5);
    GpsFix fix = {};
    fix.valid = 1;
    golfSetStatusFix(fix);
    bar->OnGpsMsg(UiEvent{});
    EXPECT_EQ(theNoFixCount.load(), 0);
    hostClockUnfreeze();
    bar->Destroy();
    pump();
}

TEST_F(GolfRootTest, MenuItemsOpenOnlyOnTheirOwnReleaseAndQuitEnds) {
    static int opened = 0;
    opened = 0;
    theGolfMenuScreenMakers[3] = [] {
        ++opened;
        return static_cast<CGolfScreen*>(new CGolfScreen(nullptr, 1));
    };
    theGolfMenuScreenMakers[4] = theGolfMenuScreenMakers[3];
    auto* menu = new CGolfMenuScreen(nullptr);
    menu->Show();
    pump();
    expectGolden("golf_main_menu.png", 0, 0, kWidth, displayHeight());

    auto centre = [&](int item, int* x, int* y) {
        const CGolfButton* b = menu->items[item];
        *x = b->x + b->width / 2;
        *y = GOLF_STATUS_HEIGHT + b->y + b->height / 2;
    };
    int x3, y3, x4, y4;
    centre(3, &x3, &y3);
    centre(4, &x4, &y4);
    penDown(x3, y3);
    penUp(x4, y4);
    EXPECT_EQ(opened, 0);
    tap(x3, y3);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(golfGetScreenCount(), 2);
    golfCloseTopScreen();
    pump();
    EXPECT_TRUE(menu->IsVisible());

    // A double tap queued before the first is handled opens one screen: the
    // second was aimed at the menu, which the first hid.
    for (int i = 0; i < 2; ++i) {
        manager->PostPen(1, 0, 0, x3, y3);
        manager->PostPen(0, 0, 0, x3, y3);
    }
    pump();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(golfGetScreenCount(), 2);
    golfCloseTopScreen();
    pump();
    EXPECT_TRUE(menu->IsVisible());

    // Item 10 makes no sound and opens nothing; item 9 is off without the program.
    const int clicks = keyClicks;
    int x, y;
    centre(GOLF_MENU_NOTHING, &x, &y);
    tap(x, y);
    centre(GOLF_MENU_HAND_OVER, &x, &y);
    tap(x, y);
    EXPECT_EQ(keyClicks, clicks);
    EXPECT_FALSE(menu->HandOverPossible());

    // The fixture's display is shorter than the device's: the last row lies
    // below it, so the quit item is chosen directly.
    menu->OnItem(GOLF_MENU_QUIT);
    pump();
    EXPECT_EQ(theInputEnabled.load(), 0);
    EXPECT_EQ(golfGetScreenCount(), 0);
    theGolfMenuScreenMakers[3] = theGolfMenuScreenMakers[4] = nullptr;
}

TEST_F(GolfRootTest, UsbFunctionIsSwitchedOffOnlyWhileInputIsOn) {
    ASSERT_TRUE(usbOpenDevice());
    auto* root = new CGolfRootScreen(nullptr, 1);
    root->Show();
    pump();
    // The settings screen's USB storage mode holds input off: the function stays.
    theInputEnabled = 0;
    ASSERT_TRUE(hostSetDeviceState("UFN1.enabled", "1"));
    root->HandleTick();
    EXPECT_EQ(hostDeviceState("UFN1.enabled"), "1");
    theInputEnabled = 1;
    root->HandleTick();
    EXPECT_EQ(hostDeviceState("UFN1.enabled"), "0");
    EXPECT_EQ(usbGetStatus() & 4u, 0u);
    root->Destroy();
    pump();
}

// The idle power-off as the tick sees it: the idle time counts device-clock
// milliseconds since the last input, the time-out comes from the backlight
// record. Ticks go on with the host's time, and a loaded or instrumented
// run can spend a second between two reads, so each limit is checked two
// seconds before and two after: far closer than the cases lie apart.
TEST_F(GolfRootTest, IdlePowerOffFiresPastItsLimitAndOnlyOnce) {
    struct Case {
        const char* timeout;  // backlight record word 0
        const char* cable;
        const char* host;
        int32_t input;  // theInputEnabled: 0 keeps a PC's USB function up
        uint32_t limit;
    } cases[] = {
        {"30", "1", "0", 1, 330000},   {"30", "0", "0", 1, 10830000}, {"30", "1", "1", 0, 10830000},
        {"0", "1", "0", 1, 300000},    {"0", "0", "0", 1, 10800000},
    };
    ASSERT_TRUE(usbOpenDevice());
    ASSERT_TRUE(blOpenDevice());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("time-out ") + c.timeout + " cable " + c.cable + " host " + c.host);
        ASSERT_TRUE(hostSetDeviceState("BAK1.record", (std::string(c.timeout) + " 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0").c_str()));
        ASSERT_TRUE(hostSetDeviceState("UFN1.enabled", "1"));
        ASSERT_TRUE(hostSetDeviceState("UFN1.cable", c.cable));
        ASSERT_TRUE(hostSetDeviceState("UFN1.host", c.host));
        theIdleQuitArmed = 1;
        theInputEnabled = c.input;
        // Input first: the root's own tick may run as soon as it shows, and
        // must not see the idle time the previous case ran up.
        hostDeviceNoteUserInput();
        auto* root = new CGolfRootScreen(nullptr, 1);
        root->Show();
        pump();
        hostDeviceNoteUserInput();
        hostClockAdvance(c.limit - 2000);
        root->HandleTick();
        pump();
        EXPECT_EQ(golfGetScreenCount(), 1);
        EXPECT_EQ(theIdleQuitArmed, 1);
        hostClockAdvance(4000);
        root->HandleTick();
        root->HandleTick();
        EXPECT_EQ(theIdleQuitArmed, 0);
        pump();
        EXPECT_EQ(golfGetScreenCount(), 0) << "the root screen ends";
    }
    // Once fired, a later root screen idle as long stays.
    theInputEnabled = 1;
    auto* root = new CGolfRootScreen(nullptr, 1);
    root->Show();
    pump();
    hostClockAdvance(10800001);
    root->HandleTick();
    pump();
    EXPECT_EQ(golfGetScreenCount(), 1);
    root->Destroy();
    pump();
}

TEST_F(GolfRootTest, HandOverItemFollowsTheCyclingProgramsWindow) {
    writeCyclingStub();
    ASSERT_TRUE(hostClaimWindowClass("Pelharen_s"));
    auto* menu = new CGolfMenuScreen(nullptr);
    menu->Show();
    pump();
    menu->UpdateSwitchItem();
    EXPECT_FALSE(menu->HandOverPossible());
    EXPECT_EQ(menu->items[GOLF_MENU_HAND_OVER]->normalImage, GOLF_PIC_HAND_OVER_OFF);
    const int clicks = keyClicks;
    menu->PlayItemClick(GOLF_MENU_HAND_OVER);
    menu->OnItem(GOLF_MENU_HAND_OVER);
    pump();
    EXPECT_EQ(keyClicks, clicks) << "no click while the cycling program runs";
    EXPECT_EQ(theInputEnabled.load(), 1);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_FALSE(root.exists("started.log"));

    hostReleaseWindowClass("Pelharen_s");
    menu->UpdateSwitchItem();
    EXPECT_TRUE(menu->HandOverPossible());
    EXPECT_EQ(menu->items[GOLF_MENU_HAND_OVER]->normalImage, GOLF_PIC_HAND_OVER);
    EXPECT_EQ(menu->items[GOLF_MENU_HAND_OVER]->pressedImage, GOLF_PIC_HAND_OVER_PRESSED);
    menu->PlayItemClick(GOLF_MENU_HAND_OVER);
    EXPECT_EQ(keyClicks, clicks + 1);
    menu->Destroy();
    pump();
}

TEST_F(GolfRootTest, QuitSavesTheWalkTotalsOnce) {
    openSettingsStore();
    settings->options_.totalSteps = 100;
    auto* menu = new CGolfMenuScreen(nullptr);
    menu->Show();
    pump();
    theStepCount = 20;
    menu->UpdateWalkStats();
    const int writes = store->writes;
    const size_t offs = powerOffs();
    menu->OnItem(GOLF_MENU_QUIT);
    EXPECT_EQ(store->writes, writes) << "saved by the menu's end, not before";
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
    EXPECT_EQ(store->writes, writes + 1);
    EXPECT_EQ(settings->options_.totalSteps, 120u);
    // The program's end switches the device off, not the menu.
    EXPECT_EQ(powerOffs(), offs);
    EXPECT_EQ(theCyclingSwitched.load(), 0);
}

TEST_F(GolfRootTest, HandOverSavesAndClosesTheDriversBeforeTheStart) {
    openSettingsStore();
    writeCyclingStub();
    hostSetSetting("DEVICE_LOG", "1");
    golfOpenDevices();
    theGolfDeviceHooks.closeDevices = golfCloseDevices;
    auto* menu = new CGolfMenuScreen(nullptr);
    menu->Show();
    pump();
    theStepCount = 7;
    menu->UpdateWalkStats();
    menu->UpdateSwitchItem();
    ASSERT_TRUE(menu->HandOverPossible());
    const int writes = store->writes;
    const size_t offs = powerOffs();
    menu->OnItem(GOLF_MENU_HAND_OVER);
    EXPECT_EQ(store->writes, writes + 1) << "saved before the start";
    EXPECT_EQ(settings->options_.totalSteps, 7u);
    EXPECT_EQ(theCyclingSwitched.load(), 1);
    EXPECT_EQ(theInputEnabled.load(), 0);
    ASSERT_TRUE(waitForFile("started.log"));
    const std::string seen = root.readFile("started.log");
    for (const char* driver : {"BAK1:", "LIT1:", "GPS1:", "BUZ1:", "COM7:", "UFN1:", "BVL1:"})
        EXPECT_NE(seen.find(std::string(driver) + " close"), std::string::npos) << driver << " open at the start";
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
    EXPECT_EQ(powerOffs(), offs);
}
