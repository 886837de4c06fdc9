/*
 * Checks the golf program's shell: finding the program folder on a device root, the receiver
 * configuration of the platform set-up, the hooks for drivers, buzzer and backlight, and the
 * turning of host key and pen messages into toolkit events. A last test covers deletion through
 * the widget registry. Much of the code under test works through globals such as theGolfSettings,
 * theGolfDeviceHooks and theGpsConfig, so the tests install their values first and restore or
 * clear them afterwards. Driver calls are read back from the host call log, which has to be
 * cleared just before the step being measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/dev_wrappers.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/window/ui_shell.h"
#include "common/ui/widgets/widget_registry.h"
#include "golf/app/golf_globals.h"
#include "golf/app/golf_hooks.h"
#include "golf/app/golf_shell.h"
#include "golf/app/records/golf_settings.h"
#include "host/host_call_log.h"
#include "host/host_device.h"
#include "hwlib/tq880api.h"
#include "tests/common/ui/ui_fixture.h"
#include "tests/support/test_support.h"

namespace {

// ---- The program folder ----------------------------------------------------------

TEST(GolfProgramFolder, TheFirstTopLevelFolderWithBothArchivesIsTheProgramFolder) {
    // In the third layout the file x makes bitmap.arc a folder, so a matching name alone must not
    // qualify. Bravo is written before Alpha, yet Alpha is expected: the order of creation does
    // not decide.
    struct Layout {
        const char* name;
        std::vector<std::string> files;
        const char* folder;  // expected folder of the paths, null: none found
    } layouts[] = {
        {"nothing", {}, nullptr},
        {"one archive only", {"Golf/string.arc", "Other/bitmap.arc"}, nullptr},
        {"an archive that is a folder", {"Golf/string.arc", "Golf/bitmap.arc/x"}, nullptr},
        {"archives below the top level", {"Outer/Golf/string.arc", "Outer/Golf/bitmap.arc"}, nullptr},
        {"two qualifying folders", {"Bravo/string.arc", "Bravo/bitmap.arc", "Alpha/string.arc",
                                    "Alpha/bitmap.arc"}, "Alpha"},
        {"a name outside ASCII", {"Gr\xC3\xBCn/string.arc", "Gr\xC3\xBCn/bitmap.arc"}, "Gr\xC3\xBCn"},
    };
    for (const Layout& layout : layouts) {
        TempDeviceRoot root;
        for (const std::string& file : layout.files) root.writeFile(file, "x");
        // The path globals outlive each layout, so a marker goes in first; without it a path left
        // by an earlier layout could not be told from one built by this call.
        std::strcpy(theStringArcPath, "unchanged");
        // The first argument becomes the folder of the settings and favourites files, the second
        // the data root with a backslash added. Neither depends on which program folder was found.
        const int32_t found = golfFindProgramFolder("\\System", "\\Storage Card", "\\sd card");
        if (!layout.folder) {
            EXPECT_EQ(found, 0) << layout.name;
            EXPECT_STREQ(theStringArcPath, "unchanged") << layout.name << ": nothing built";
            continue;
        }
        ASSERT_EQ(found, 1) << layout.name;
        const std::string base = std::string("\\") + layout.folder;
        // With a std::string on one side EXPECT_EQ compares characters; the checks against plain
        // literals need EXPECT_STREQ, as two char arrays would be compared by address.
        EXPECT_EQ(theStringArcPath, base + "\\string.arc") << layout.name;
        EXPECT_EQ(theBitmapArcPath, base + "\\bitmap.arc") << layout.name;
        EXPECT_EQ(theProgramInfPath, base + "\\brisqual.inf") << layout.name;
        EXPECT_STREQ(theSettingsPath, "\\System\\golfcfg.ext");
        EXPECT_STREQ(theFavouritesPath, "\\System\\fvlist.fvr");
        EXPECT_STREQ(theGolfDataRoot, "\\Storage Card\\");
        // The narrow path opens the very file.
        std::string host;
        ASSERT_TRUE(hostMapPathUtf8(theBitmapArcPath, &host)) << layout.name;
        EXPECT_EQ(host, root.hostPath(std::string(layout.folder) + "/bitmap.arc"));
    }
}

// ---- Receiver set-up ------------------------------------------------------------------

// The golf set-up switches the barometer's per-loop calibration on on every
// platform; the receiver then calibrates again after each restart.
TEST(GolfPlatformSetup, CalibratesTheBarometerOncePerReaderLoopOnEveryPlatform) {
    const GpsConfig savedConfig = theGpsConfig;
    const GpsHooks savedHooks = theGpsHooks;
    const int32_t savedKind = thePlatformKind;
    for (int32_t kind : {CYC_PLATFORM_DEVICE, CYC_PLATFORM_EMULATOR}) {
        // A fresh configuration for each platform, so that values set in the first pass cannot
        // satisfy the checks of the second.
        theGpsConfig = GpsConfig{};
        thePlatformKind = kind;
        golfSetupPlatform();
        EXPECT_EQ(theGpsConfig.baroCalibrationPerLoop, 1) << kind;
        EXPECT_EQ(theGpsConfig.tokyoDatum, 0) << kind;
    }
    // The hook table is emptied rather than restored; no hooks is also the state the fixtures
    // below leave behind.
    theGolfDeviceHooks = {};
    theGpsConfig = savedConfig;
    theGpsHooks = savedHooks;
    thePlatformKind = savedKind;
}

// ---- Device hooks --------------------------------------------------------------------

class GolfHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.SetDefaults();
        theGolfSettings = &settings;
        theGolfDeviceHooks = golfDeviceHookTable();
        hostCallLogClear();
    }
    void TearDown() override {
        // Devices are closed while the hooks and settings are still in place. The settings pointer
        // is then cleared because it points into this fixture, which is about to be destroyed.
        golfCloseDevices();
        theGolfDeviceHooks = {};
        theGolfSettings = nullptr;
    }
    // Driver names of the opens and closes, in call order.
    static std::vector<std::string> opensAndCloses(HostCallKind kind) {
        // Four characters of the target are enough to tell the drivers apart, for example BAR1
        // from TMP1.
        std::vector<std::string> out;
        for (const HostCall& call : hostCallLog())
            if (call.kind == kind) out.push_back(call.target.substr(0, 4));
        return out;
    }
    // Counts control calls whose target begins with BUZ since the log was last cleared, so callers
    // clear it right before the action they measure.
    static int buzzerRequests() {
        int n = 0;
        for (const HostCall& call : hostCallLog())
            if (call.kind == HOST_CALL_CONTROL && call.target.rfind("BUZ", 0) == 0) ++n;
        return n;
    }
    TempDeviceRoot root;
    CGolfSettings settings;
};

TEST_F(GolfHooksTest, DriversOpenAndCloseInTheirOrders) {
    golfOpenDevices();
    EXPECT_EQ(blIsAutoLevel(), 0) << "automatic brightness off";
    std::vector<std::string> opens = opensAndCloses(HOST_CALL_OPEN);
    // The minimum matters: a plain resize to 7 would pad a short list with empty names, and the
    // size check below would then pass with drivers missing.
    opens.resize(std::min<size_t>(opens.size(), 7));  // later opens are the library's own
    hostCallLogClear();
    golfCloseDevices();
    const std::vector<std::string> closes = opensAndCloses(HOST_CALL_CLOSE);
    // Seven drivers each way, in the two different orders; the barometer
    // and temperature drivers are never opened.
    ASSERT_EQ(opens.size(), 7u) << ::testing::PrintToString(opens);
    ASSERT_EQ(closes.size(), 7u) << ::testing::PrintToString(closes);
    for (const std::string& name : opens) EXPECT_TRUE(name != "BAR1" && name != "TMP1") << name;
    auto at = [](const std::vector<std::string>& list, size_t i) { return list[i]; };
    // Open: buzzer, power, GPS, light, compass, USB, backlight. Close:
    // backlight, light, GPS, buzzer, compass, USB, power.
    const size_t closeOrder[] = {6, 3, 2, 0, 4, 5, 1};
    // closeOrder gives, for each close, the index of the same driver among the opens: closes[0]
    // must be opens[6], the backlight, and closes[6] must be opens[1], the power driver.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(at(closes, i), at(opens, closeOrder[i])) << i;
}

TEST_F(GolfHooksTest, KeyClickSoundsOnlyWithKeyClickOnAndAVolume) {
    golfOpenDevices();
    // Volume 0 silences the click even with keyClick on, and volume 3 gives one request just as
    // volume 1 does.
    struct Case {
        uint8_t volume, keyClick;
        int requests;
    } cases[] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        settings.sound_.beepVolume = c.volume;
        settings.sound_.keyClick = c.keyClick;
        hostCallLogClear();
        golfKeyClickIfEnabled();
        EXPECT_EQ(buzzerRequests(), c.requests) << int(c.volume) << "/" << int(c.keyClick);
    }
    // Without the hook table (the emulator) nothing sounds.
    theGolfDeviceHooks = {};
    hostCallLogClear();
    golfKeyClickIfEnabled();
    EXPECT_EQ(buzzerRequests(), 0);
}

TEST_F(GolfHooksTest, BacklightLevelsAndTimeouts) {
    golfOpenDevices();
    // Pairs of stored level code and device level. Codes 0 to 5 rise unevenly from 0 to 9; codes
    // past the end, tried here with 6 and 255, fall back to level 1.
    const int levels[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 6}, {4, 8}, {5, 9}, {6, 1}, {255, 1}};
    for (const auto& level : levels) {
        EXPECT_EQ(golfBacklightDeviceLevel(level[0]), level[1]) << level[0];
        settings.backlight_.levelCode = static_cast<uint8_t>(level[0]);
        golfSetBacklightLevel();
        EXPECT_EQ(blGetLevel(), level[1]) << level[0];
    }
    settings.backlight_.timeoutSeconds = 30;
    settings.backlight_.levelCode = 4;
    // Moves the level away from the expected 8 (code 4 in the table above), so that reading 8
    // afterwards shows golfApplyBacklight set it.
    blSetLevel(0);
    golfApplyBacklight();
    EXPECT_EQ(blGetTimeout(), 30);
    EXPECT_EQ(blGetLevel(), 8);
    // This changes the driver's time-out and leaves the stored 30 seconds alone, which is why
    // golfSetBacklightTimeout can bring them back.
    golfBacklightAlwaysOn();
    EXPECT_EQ(blGetTimeout(), 0);
    golfSetBacklightTimeout();
    EXPECT_EQ(blGetTimeout(), 30);
}

// ---- Input ------------------------------------------------------------------------

class GolfInputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        settings.SetDefaults();
        settings.sound_.keyClick = 1;
        theGolfSettings = &settings;
        golfResetInputState();
        beeps = 0;
        timeouts = 0;
        // Lambdas without captures cannot reach the fixture object, so the counters they raise are
        // static and SetUp has to zero them for each test.
        theGolfDeviceHooks.keyBeep = [] { ++beeps; };
        theGolfDeviceHooks.applyBacklightTimeout = [] { ++timeouts; };
        // Restarts the idle time, so that a test's first tap is not taken for one that merely
        // wakes the display.
        hostDeviceNoteUserInput();
        shown(UI_ROOT_WINDOW, 0, 0, kWidth, kHeight);
        // Throws away the events that showing the window queued; feed must return just what its
        // own messages caused.
        drain();
    }
    void TearDown() override {
        theGolfDeviceHooks = {};
        theGolfSettings = nullptr;
        theInputEnabled = 1;
        golfResetInputState();
        UiTest::TearDown();
    }
    // The key and pen events the messages gave, as text.
    std::vector<std::string> feed(const std::vector<HostMessage>& messages) {
        // All messages go in before the queue is drained, which is what lets a pen move fold into
        // the release behind it. Events other than keys, pen and quit are dropped from the result.
        for (const HostMessage& m : messages) golfOnInput(m);
        std::vector<std::string> out;
        for (const UiEvent& e : drain()) {
            char buf[64];
            if (e.type == UI_MSG_KEY_DOWN || e.type == UI_MSG_KEY_UP)
                std::snprintf(buf, sizeof buf, "key %s %d%s", e.type == UI_MSG_KEY_DOWN ? "down" : "up", e.p2,
                              e.p1 ? " long" : "");
            else if (e.type == UI_MSG_QUIT)
                std::snprintf(buf, sizeof buf, "quit");
            else if (e.type == UI_MSG_PEN_DOWN || e.type == UI_MSG_PEN_UP || e.type == UI_MSG_PEN_MOVE)
                std::snprintf(buf, sizeof buf, "pen %s %d,%d",
                              e.type == UI_MSG_PEN_DOWN ? "down" : e.type == UI_MSG_PEN_UP ? "up" : "move", e.p3,
                              e.p4);
            else
                continue;
            out.push_back(buf);
        }
        return out;
    }
    // One press, the given number of repeats and one release: held('L', 3) makes five messages.
    static std::vector<HostMessage> held(uint32_t key, int repeats) {
        std::vector<HostMessage> m{{HOST_MSG_KEY_DOWN, key, 0, 0}};
        for (int i = 0; i < repeats; ++i) m.push_back({HOST_MSG_KEY_REPEAT, key, 0, 0});
        m.push_back({HOST_MSG_KEY_UP, key, 0, 0});
        return m;
    }
    static inline int beeps = 0;
    static inline int timeouts = 0;
    CGolfSettings settings;
};

TEST_F(GolfInputTest, KeysAndPenBecomeToolkitEvents) {
    using V = std::vector<std::string>;
    // Nine repeats still make a short press, while ten of 'R' make a long one. The long key-down
    // comes once however long the key is held, as 12 repeats of 'L' show, and for 'R' a quit
    // follows it before the release.
    struct Case {
        const char* name;
        std::vector<HostMessage> messages;
        V events;
    } cases[] = {
        {"short L", held('L', 3), {"key down 14", "key up 14"}},
        {"L past ten repeats", held('L', 12), {"key down 14", "key down 14 long", "key up 14 long"}},
        {"L at nine repeats", held('L', 9), {"key down 14", "key up 14"}},
        {"R held", held('R', 10), {"key down 111", "key down 111 long", "quit", "key up 111 long"}},
        {"repeat and release without a press", {{HOST_MSG_KEY_REPEAT, 'R', 0, 0}, {HOST_MSG_KEY_UP, 'R', 0, 0}}, {}},
        {"another key", held('X', 12), {}},
        {"pen", {{HOST_MSG_PEN_DOWN, 0, 10, 20}, {HOST_MSG_PEN_MOVE, 0, 30, 40}, {HOST_MSG_PEN_UP, 0, 99, 99}},
         // (the queue folds moves into the release that follows)
         {"pen down 10,20", "pen up 30,40"}},
    };
    for (const Case& c : cases) {
        golfResetInputState();
        EXPECT_EQ(feed(c.messages), c.events) << c.name;
    }
    // 'R' beeps (key click on), 'L' does not; every key-down and pen-down
    // hands the time-out to the backlight again.
    beeps = timeouts = 0;
    feed(held('R', 0));
    feed(held('L', 0));
    feed({{HOST_MSG_PEN_DOWN, 0, 1, 1}, {HOST_MSG_PEN_UP, 0, 1, 1}});
    EXPECT_EQ(beeps, 1);
    // One for each of the two key presses and one for the pen press; the releases add nothing.
    EXPECT_EQ(timeouts, 3);
    settings.sound_.keyClick = 0;
    // The counter sits in the hook itself, so an unchanged count shows that the setting is checked
    // before the hook is called.
    feed(held('R', 0));
    EXPECT_EQ(beeps, 1);
}

TEST_F(GolfInputTest, NothingWhileInputIsOffOrBeforeTheToolkit) {
    theInputEnabled = 0;
    EXPECT_TRUE(feed(held('R', 12)).empty());
    EXPECT_TRUE(feed({{HOST_MSG_PEN_DOWN, 0, 5, 5}, {HOST_MSG_PEN_UP, 0, 5, 5}}).empty());
    theInputEnabled = 1;
    uiSetWindowManager(nullptr);
    // The messages bypass feed, which would drain the queue while no window manager is set. The
    // manager is put back first, so an event queued by mistake would still be seen.
    for (const HostMessage& m : held('R', 12)) golfOnInput(m);
    uiSetWindowManager(manager.get());
    EXPECT_TRUE(drain().empty());
}

TEST_F(GolfInputTest, TheFirstTapAfterTheBacklightWentOutOnlyWakes) {
    hostClockFreeze(1700000000000);
    golfOpenDevices();
    // The fixture does not open the drivers, so this test opens them for the backlight time-out
    // and closes them itself at the end.
    blSetTimeout(30);
    hostDeviceNoteUserInput();
    // Ticks go on running with the host's time, so the check inside the
    // time-out keeps a wide margin on a loaded machine.
    hostClockAdvance(20000);
    EXPECT_EQ(feed({{HOST_MSG_PEN_DOWN, 0, 1, 2}, {HOST_MSG_PEN_UP, 0, 1, 2}}),
              (std::vector<std::string>{"pen down 1,2", "pen up 1,2"}))
        << "inside the time-out";
    // Thirty more seconds reach the time-out of 30 even if the tap above had restarted the idle
    // time.
    hostClockAdvance(30000);
    // The wake tap: neither it nor anything before the pen is lifted.
    EXPECT_TRUE(feed({{HOST_MSG_PEN_DOWN, 0, 1, 2}, {HOST_MSG_KEY_DOWN, 'R', 0, 0}, {HOST_MSG_PEN_UP, 0, 1, 2}})
                    .empty());
    hostDeviceNoteUserInput();  // the display restarts the idle time after the tap
    EXPECT_EQ(feed({{HOST_MSG_PEN_DOWN, 0, 3, 4}, {HOST_MSG_PEN_UP, 0, 3, 4}}),
              (std::vector<std::string>{"pen down 3,4", "pen up 3,4"}));
    // With a time-out of 0 every tap is passed on.
    blSetTimeout(0);
    // More than 27 hours of idling, far past any earlier time-out, and still both pen events must
    // arrive.
    hostClockAdvance(100000000);
    EXPECT_EQ(feed({{HOST_MSG_PEN_DOWN, 0, 5, 6}, {HOST_MSG_PEN_UP, 0, 5, 6}}).size(), 2u);
    golfCloseDevices();
}

// ---- The end of the registry ------------------------------------------------------------

// A widget that owns a child and counts deletions.
struct CountedWidget : CWidget {
    // The inner widget is made with ownChild false, which ends the nesting after one level. It
    // shares the counter, so its deletion is counted as well.
    CountedWidget(CWidget* parent, int* deletions, bool ownChild) : CWidget(parent, 0, 0, 10, 10, 1), deletions(deletions) {
        if (ownChild) child = new CountedWidget(this, deletions, false);
    }
    ~CountedWidget() override {
        // An owned child is in the registry too, so DestroyAll must not delete it a second time
        // after its owner has; deleting a null child does nothing.
        delete child;
        ++*deletions;
    }
    int* deletions;
    CountedWidget* child = nullptr;
};

TEST_F(UiTest, DestroyAllDeletesEveryWidgetOnceAlsoAfterDirectDeletes) {
    int deletions = 0;
    // The widgets below are not handed this registry, so creating it must make it the one they
    // enter; the count of 6 depends on that.
    auto* registry = new CWidgetRegistry;
    auto* parent = new CountedWidget(nullptr, &deletions, true);  // with an owned child
    new CountedWidget(parent, &deletions, false);                 // a child nobody owns
    auto* direct = new CountedWidget(nullptr, &deletions, true);
    new CountedWidget(nullptr, &deletions, false);
    // Parent and its owned child, the unowned child, direct and its owned child, and the single
    // widget: 2 + 1 + 2 + 1.
    ASSERT_EQ(registry->Count(), 6);
    delete direct;  // deleted directly: leaves the registry with its child
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(registry->Count(), 4);
    // Takes the four widgets left, raising the counter from 2 to 6. It also clears
    // theWidgetRegistry, but the registry object itself remains and is deleted separately.
    registry->DestroyAll();
    EXPECT_EQ(deletions, 6);
    EXPECT_EQ(registry->Count(), 0);
    EXPECT_EQ(theWidgetRegistry, nullptr);
    delete registry;
}

}  // namespace
