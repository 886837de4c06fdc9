// The settings page: each switch row's byte and picture, the backlight on
// the simulated device, the time-out through the number entry, the factory
// reset with a running log, memos and last info, and the touch calibration
// with and without the system library.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ui/storage/store_record.h"
#include "common/ui/widgets/box_list.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/list_item.h"
#include "cycling/app/cyc_menus.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/screens/num_screen.h"
#include "cycling/app/screens/number_entry_dialog.h"
#include "cycling/app/tools/system_settings_screen.h"
#include "cycling/app/values/data_cell.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_file.h"
#include "host/host_library.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/logs/log_test_support.h"
#include "tests/cycling/app/tools/menu_sets_fixture.h"
#include "tools/cyc_records_writer.h"

namespace {

// The typed number ends up in one byte, so anything above 255 wraps: 256 gives 0 and 300 gives 300
// - 256 = 44. An entry with no digits counts as 0.
TEST(SettingsTimeout, TypedDigitsKeepTheirLowEightBits) {
    struct Case {
        const char* text;
        uint8_t expected;
    } cases[] = {{"05", 5}, {"99", 99}, {"255", 255}, {"256", 0}, {"300", 44}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(cycTimeoutFromDigits(c.text), c.expected) << c.text;
}

// Each test gets a bike configuration in the record store and an open backlight device, because
// the settings page saves to the one and drives the other.
class SystemSettingsTest : public MenuSetsTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: the lines below write into its root folder and change
        // its settings.
        MenuSetsTest::SetUp();
        ASSERT_EQ(blOpenDevice(), 1);
        settings.activityMode = CYC_ACTIVITY_BIKE;
        // The file must exist under the test root before the store opens it by its device path.
        ASSERT_TRUE(toolWriteBikeCfg(root.hostPath("bikecfg.ext"), ToolBikeCfg{}));
        store = std::make_unique<CRecordStore>();
        ASSERT_EQ(store->Open("\\bikecfg.ext"), 1);
        // The global only borrows the store; the fixture keeps ownership.
        theRecordStore = store.get();
        theTouchLibraryFolder[0] = 0;
    }
    void TearDown() override {
        // Cleared before the store is freed, so the global never points to a deleted store.
        theRecordStore = nullptr;
        store.reset();
        blCloseDevice();
        theTouchLibraryFolder[0] = 0;
        MenuSetsTest::TearDown();
    }

    // Words 0 (time-out) and 5 (level) of the simulated backlight's record.
    static std::pair<int, int> backlight() {
        // The record reads back as numbers separated by blanks. With fewer than six words there is
        // no word 5, and the pair (-1, -1) makes the comparison in the test fail instead of
        // reading past the end.
        std::istringstream in(hostDeviceState("BAK1.record"));
        std::vector<int> words;
        for (int w; in >> w;) words.push_back(w);
        return words.size() > 5 ? std::make_pair(words[0], words[5]) : std::make_pair(-1, -1);
    }

    // "\sd card\log" with its GPX folder, the manager over it and the
    // recording control pointed at both.
    void useLogFolder(CLogManager* manager) {
        // The placeholder files are there to create their folders on the host; nothing reads them.
        root.writeFile("sd card/log/.keep", "");
        root.writeFile("sd card/log/track/.keep", "");
        // A failed assertion leaves only this helper, not the test that called it, so callers
        // check HasFatalFailure() before they go on.
        ASSERT_EQ(manager->Init(u"\\sd card\\log"), 1);
        // The manager belongs to the caller, usually as a local of the test, so the test has to
        // set this global back to null before it returns.
        theLogManager = manager;
        const std::u16string folder = u"\\sd card\\log\\track";
        // The extra element copies the terminating zero along with the path.
        std::copy(folder.c_str(), folder.c_str() + folder.size() + 1, theTrackFolder);
    }

    // Nothing here deletes the screen. A test that opens one ends it with close(), which destroys
    // it and then pumps so that the closing runs to its end.
    CSystemSettingsScreen* open() {
        auto* screen = new CSystemSettingsScreen(nullptr);
        screen->Show();
        pump();
        return screen;
    }
    void close(CSystemSettingsScreen* screen) {
        screen->Destroy();
        pump();
    }
    // Selects the row directly and runs its action without going through touch coordinates, so the
    // row need not be on the visible page.
    void tap(CSystemSettingsScreen* screen, int32_t row) {
        screen->List()->Select(row);
        screen->OnItem();
        pump();
    }

    // Owns the store behind theRecordStore from SetUp() to TearDown().
    std::unique_ptr<CRecordStore> store;
};

TEST_F(SystemSettingsTest, EachSwitchRowChangesItsByteAndPicture) {
    // The menus open this page through the maker table, so an empty entry would leave it out of
    // reach even if the screen itself works.
    EXPECT_NE(theCycScreenMakers[CYC_OPEN_SYSTEM_SETTINGS], nullptr);
    CSystemSettingsScreen* screen = open();
    ASSERT_EQ(screen->List()->GetCount(), CYC_SET_ROW_COUNT);
    EXPECT_EQ(screen->List()->GetSelected(), 0);
    const uint8_t* options = settings.Bytes();
    // A raw view of the bike's display options, so a row can be checked by byte offset. It points
    // into the same settings object as the option bytes, which the offset calculation in the loop
    // below relies on.
    const uint8_t* display = reinterpret_cast<const uint8_t*>(&settings.display[CYC_ACTIVITY_BIKE]);
    struct Case {
        int32_t row;
        const uint8_t* byte;
        ImageSetHandle* set;
        int32_t off, on;
    } cases[] = {
        {CYC_SET_ROW_CLOCK, options + 2, &theMainMenuImages, 41, 39},
        {CYC_SET_ROW_AUTO_OFF, options + 4, &theTopMenuImages, 0, 2},
        {CYC_SET_ROW_HEADING_UP, options + 3, &theMainMenuImages, 18, 16},
        {CYC_SET_ROW_COMPASS, display + 14, &theTopMenuImages, 0, 2},
        {CYC_SET_ROW_SNAP, display + 15, &theTopMenuImages, 0, 2},
        {CYC_SET_ROW_KEY_CLICK, options + 5, &theTopMenuImages, 0, 2},
    };
    // Two taps per row show both directions and leave the byte switched back. A clock byte of 0,
    // for example, becomes 1 with picture 39 on the first tap and 0 with picture 41 on the second.
    for (const Case& c : cases) {
        // Fetched once and read after both taps, so a tap has to update the item in place rather
        // than rebuild the list.
        const CBoxListItem* row = screen->List()->ItemAt(c.row);
        for (int round = 0; round < 2; ++round) {
            const uint8_t before = *c.byte;
            // A copy of the whole settings from before the tap. Afterwards only the switched byte
            // is patched in it, so the comparison fails if the tap touched any other byte.
            std::vector<uint8_t> all(settings.Bytes(), settings.Bytes() + sizeof(CSettings));
            tap(screen, c.row);
            // A switch writes exactly 0 or 1; any nonzero value counts as on and goes to 0.
            EXPECT_EQ(*c.byte, before ? 0 : 1) << "row " << c.row;
            EXPECT_EQ(row->buttonSet, *c.set) << "row " << c.row;
            EXPECT_EQ(row->buttonImage, *c.byte ? c.on : c.off) << "row " << c.row;
            // Nothing else in the settings moved.
            all[c.byte - settings.Bytes()] = *c.byte;
            EXPECT_EQ(std::memcmp(all.data(), settings.Bytes(), sizeof(CSettings)), 0) << "row " << c.row;
        }
    }
    // Rows whose label shows a command keep their value picture.
    EXPECT_EQ(screen->List()->ItemAt(CYC_SET_ROW_RESET)->buttonImage, 2);
    EXPECT_EQ(screen->List()->ItemAt(CYC_SET_ROW_VERSION)->buttonImage, 14);
    // Row 11 carries no caption picture, which the item marks with -1.
    EXPECT_EQ(screen->List()->ItemAt(11)->captionImage, -1);
    close(screen);
}

TEST_F(SystemSettingsTest, BacklightFollowsAutoOffAtOnceAndOnClose) {
    settings.backlightAutoOff = 1;
    settings.backlightTimeout = 7;
    // Starts the device at time-out 30 and level 3, values that differ from all those expected
    // below, so a match can only come from the screen's own write.
    hostSetDeviceState("BAK1.record", "30 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0 0 0");
    CSystemSettingsScreen* screen = open();
    EXPECT_EQ(screen->List()->ItemAt(1)->value, 7);
    EXPECT_EQ(screen->List()->ItemAt(1)->valueEnabled, 1);
    tap(screen, CYC_SET_ROW_AUTO_OFF);
    // The first word is the time-out, and 0 stands for a light that does not go out.
    EXPECT_EQ(backlight(), std::make_pair(0, 6)) << "off: the light stays on, at level 6";
    EXPECT_EQ(screen->List()->ItemAt(1)->valueEnabled, 0);
    EXPECT_EQ(screen->EditTimeout(), nullptr) << "no entry while auto-off is off";
    tap(screen, CYC_SET_ROW_AUTO_OFF);
    // Switching auto-off on again brings back 7, so the stored time-out survived while it was off.
    EXPECT_EQ(backlight().first, 7);
    tap(screen, CYC_SET_ROW_AUTO_OFF);
    // With auto-off now off, the device is put back to 30 behind the screen's back. The 0 read
    // after the close can then only have been written by the close itself.
    hostSetDeviceState("BAK1.record", "30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0");
    close(screen);
    EXPECT_EQ(backlight().first, 0) << "set again on close";
}

TEST_F(SystemSettingsTest, TimeoutThroughTheNumberEntry) {
    settings.backlightAutoOff = 1;
    settings.backlightTimeout = 5;
    CSystemSettingsScreen* screen = open();
    CNumberEntryDialog* dialog = screen->EditTimeout();
    ASSERT_NE(dialog, nullptr);
    // The entry opens with the current value padded to two digits.
    EXPECT_STREQ(dialog->text, "05");
    EXPECT_FALSE(screen->IsVisible());
    // Digit keys are numbered upwards from the key for 1, so adding 3 gives the key for 4. The
    // typed digits replace the preset text: had "05" stayed in front, 0542 would be stored as 542
    // - 512 = 30 and not as 42.
    dialog->OnKey(CYC_KEY_DIGIT_1 + 3);  // 4
    dialog->OnKey(CYC_KEY_DIGIT_1 + 1);  // 2
    dialog->OnOk();
    // The dialog's result reaches the settings page through the message loop, so the checks have
    // to wait for the pump.
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(settings.backlightTimeout, 42);
    EXPECT_EQ(screen->List()->ItemAt(1)->value, 42);
    // The new time-out goes to the device at once, without waiting for the page to close.
    EXPECT_EQ(backlight().first, 42);

    // Asks for a new dialog, since the pointer from the first entry must not be used after its
    // OnOk().
    dialog = screen->EditTimeout();
    ASSERT_NE(dialog, nullptr);
    dialog->OnKey(CYC_KEY_DIGIT_1);
    dialog->OnCancel();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(settings.backlightTimeout, 42) << "a cancelled entry changes nothing";
    EXPECT_EQ(screen->List()->ItemAt(1)->value, 42);
    close(screen);
}

TEST_F(SystemSettingsTest, SubScreensShowTheSettingsAgainWhenTheyClose) {
    CSystemSettingsScreen* screen = open();
    CScreen* top = screen->OpenVersion();
    pump();
    EXPECT_FALSE(screen->IsVisible());
    // Disabled by hand, as the factory reset leaves it while its notice is open, so that the check
    // below shows the return from a sub-screen enabling it again.
    screen->GetBackButton()->SetEnabled(0);
    top->Destroy();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_TRUE(screen->GetBackButton()->IsEnabled());
    close(screen);
}

TEST_F(SystemSettingsTest, FactoryResetThenCloseSavesTheDefaults) {
    // Everything away from its default: options, display, last info, map.
    settings.clock12h = 1;
    settings.backlightAutoOff = 0;
    settings.backlightTimeout = 60;
    settings.display[CYC_ACTIVITY_BIKE].compassHeading = 0;
    settings.display[CYC_ACTIVITY_BIKE].mapLayout = 0;
    CLastInfo last;
    last.SetDefaults();
    last.mode = CYC_ACTIVITY_BIKE;
    last.zoom[CYC_ACTIVITY_BIKE] = 3;
    last.position[CYC_ACTIVITY_BIKE] = cycMicroDegreesToPoint(135000000, 34000000);
    theLastInfo = &last;
    std::snprintf(theLastInfoPath, sizeof theLastInfoPath, "%s", "\\lastinfo.lxt");
    // The current position starts at the saved one, far from the defaults, so the reset has to
    // move both.
    nav.current = last.position[CYC_ACTIVITY_BIKE];
    // The map scale is a global that outlives the test, so it is kept here and put back at the
    // end.
    const uint32_t scale = theMapScale;
    theMapScale = 200;

    CPosMemoList memos;
    PosMemo memo{};
    memo.Set(u"Home", 4, 1);
    ASSERT_EQ(memos.Insert(memo, 0), 0);
    // The destination is a copy of the stored memo, which lets the test tell the two apart later:
    // the reset drops the destination but leaves the list.
    memos.destinationSet = 1;
    memos.destination = memo;
    thePosMemoList = &memos;

    // A running log and the main map's buttons in their recording state.
    CLogManager manager;
    useLogFolder(&manager);
    if (HasFatalFailure()) return;
    // Plain cells stand in for the main map's buttons. They are locals, so the globals that point
    // to them are set to null at the end of the test.
    CTextCell record(nullptr, 0, 0, 10, 10), lap(nullptr, 0, 0, 10, 10), stop(nullptr, 0, 0, 10, 10);
    theRecordButton = &record;
    theLapButton = &lap;
    theStopButton = &stop;
    ASSERT_EQ(cycStartRecording(), 0);
    cycSetRecordButtons(CYC_BUTTONS_RECORDING);
    ASSERT_NE(manager.Writer(), nullptr);

    CSystemSettingsScreen* screen = open();
    // "No" changes nothing.
    CScreen* box = screen->ConfirmReset();
    // Closing the box without setting a result counts as "No".
    box->Destroy();
    pump();
    EXPECT_EQ(settings.clock12h, 1);
    EXPECT_NE(manager.Writer(), nullptr);

    box = screen->ConfirmReset();
    // ConfirmReset() hands the box out as a plain screen, hence the cast. The result has to be set
    // before Destroy(), because the settings page acts on it when the box closes.
    static_cast<CMessageBox*>(box)->result = 1;
    box->Destroy();
    pump();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FALSE(screen->GetBackButton()->IsEnabled()) << "until the notice closes";

    CSettings factory;
    // The expected values come from SetDefaults() rather than from literals, so a changed default
    // does not break these comparisons.
    factory.SetDefaults();
    // Compares only the block of option bytes that begins at clock12h; the display options are
    // checked on their own in the next line.
    EXPECT_EQ(std::memcmp(screen->Options(), &factory.clock12h, CYC_OPT_COUNT), 0);
    EXPECT_EQ(std::memcmp(&screen->Display(), &factory.display[CYC_ACTIVITY_BIKE], sizeof(DisplayConfig)), 0);
    EXPECT_EQ(screen->List()->ItemAt(CYC_SET_ROW_CLOCK)->buttonImage, factory.clock12h ? 39 : 41);
    EXPECT_EQ(screen->List()->ItemAt(CYC_SET_ROW_AUTO_OFF)->value, factory.backlightTimeout);
    // The expected time-out of 5 is written out here, so this line has to follow if the default
    // time-out changes. With auto-off off by default the device would get 0 instead.
    EXPECT_EQ(backlight(), std::make_pair(factory.backlightAutoOff ? 5 : 0, 6));

    CLastInfo defaults, stored;
    defaults.SetDefaults();
    EXPECT_EQ(last.mode, defaults.mode);
    EXPECT_EQ(last.zoom[CYC_ACTIVITY_BIKE], defaults.zoom[CYC_ACTIVITY_BIKE]);
    // Loading the file now, with the page still open, shows that the reset writes the last info
    // itself and does not leave it to the close.
    ASSERT_EQ(stored.Load(theLastInfoPath), 1);
    EXPECT_EQ(stored.position[CYC_ACTIVITY_BIKE].x, defaults.position[CYC_ACTIVITY_BIKE].x);
    // The live position moves along with the stored one; otherwise the map would stay at the old
    // place.
    EXPECT_EQ(nav.current.x, defaults.position[CYC_ACTIVITY_BIKE].x);
    EXPECT_EQ(nav.current.y, defaults.position[CYC_ACTIVITY_BIKE].y);
    EXPECT_EQ(theMapScale, 5000u);

    EXPECT_EQ(manager.Writer(), nullptr) << "the log is stopped";
    EXPECT_EQ(record.normalImage, 28);
    EXPECT_EQ(record.pressedImage, 29);
    EXPECT_EQ(record.disabledImage, 27);
    EXPECT_EQ(lap.enabled, 0);

    EXPECT_EQ(memos.destinationSet, 0);
    EXPECT_EQ(memos.Count(), 1) << "the memos stay";
    CPosMemoList reloaded;
    // Read back from storage into a fresh list: the cleared destination was saved, and the memo is
    // still there.
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(reloaded.destinationSet, 0);
    EXPECT_EQ(reloaded.Count(), 1);

    // The notice closes after 2 s and gives the back button back.
    runUntil([&] { return screen->GetBackButton()->IsEnabled() != 0; });
    close(screen);
    // Writes out what the store still holds back, so that the Load() below reads what the close
    // saved.
    storeFlushAll();
    CSettings saved;
    ASSERT_EQ(saved.Load(), 1);
    EXPECT_EQ(std::memcmp(&saved.clock12h, &factory.clock12h, CYC_OPT_COUNT), 0);
    EXPECT_EQ(std::memcmp(&saved.display[CYC_ACTIVITY_BIKE], &factory.display[CYC_ACTIVITY_BIKE], sizeof(DisplayConfig)), 0);

    // These globals point to locals of this test and have to be cleared before those go out of
    // scope.
    theRecordButton = theLapButton = theStopButton = nullptr;
    theLogManager = nullptr;
    theTrackFolder[0] = 0;
    thePosMemoList = nullptr;
    theLastInfo = nullptr;
    theLastInfoPath[0] = 0;
    theMapScale = scale;
}

// The reset with the data screen open or not: a running log with points is
// stopped and exported whole, and the data screen's record controls go back
// to their start pictures only while that screen listens.
TEST_F(SystemSettingsTest, ResetStopsAndExportsTheLogAndSetsTheDataScreenControls) {
    CLastInfo last;
    theLastInfo = &last;
    std::snprintf(theLastInfoPath, sizeof theLastInfoPath, "%s", "\\lastinfo.lxt");
    CPosMemoList memos;
    thePosMemoList = &memos;
    CLogManager manager;
    useLogFolder(&manager);
    if (HasFatalFailure()) return;
    CTextCell record(nullptr, 0, 0, 10, 10), lap(nullptr, 0, 0, 10, 10);
    theNumRecordCell = &record;
    theNumLapCell = &lap;

    // One pass without the data screen and one with it; each pass sets its whole starting state
    // again because the reset before it changed that state.
    for (int32_t active : {0, 1}) {
        SCOPED_TRACE(active);
        theDataScreenActive = active;
        last.SetDefaults();
        // The reset also puts the mode back to its default, and the track's path below is built
        // for the bike.
        last.mode = CYC_ACTIVITY_BIKE;
        // Both controls start as they look during a recording, so a pass that changes nothing is
        // told apart from one that sets the start pictures.
        record.normalImage = CYC_NUM_PIC_PAUSE, record.pressedImage = CYC_NUM_PIC_PAUSE_PRESSED;
        record.disabledImage = CYC_NUM_PIC_PAUSE_OFF;
        lap.enabled = 1;
        ASSERT_EQ(cycStartRecording(), 0);
        // The passes lie 100000 s apart, so the second log has start time 1600100000 and its
        // points cannot be mistaken for those of the first.
        const int64_t start = 1600000000 + active * 100000;
        // Six fixes, one second and 0.0002 degrees of longitude apart; the export has to contain
        // all six.
        for (int i = 0; i < 6; ++i)
            ASSERT_GE(manager.AddFix(logFix(start + i, 135.75 + i * 0.0002, 35.0), 1, 0), 0);

        CSystemSettingsScreen* screen = open();
        CScreen* box = screen->ConfirmReset();
        static_cast<CMessageBox*>(box)->result = 1;
        box->Destroy();
        pump();
        EXPECT_EQ(manager.Writer(), nullptr);
        std::u16string gpx;
        // The file name is derived from the log's start time, which therefore has to remain
        // readable after the log is stopped.
        ASSERT_EQ(cycGpxFilePath(CYC_ACTIVITY_BIKE, theLogStartTime, theTrackFolder, &gpx, 1), 0);
        std::string hostPath;
        ASSERT_TRUE(hostMapPath(gpx.c_str(), &hostPath));
        std::ifstream in(hostPath);
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int points = 0;
        // Counts the opening tags of track points; each search starts one character after the last
        // hit, so none is counted twice.
        for (size_t at = document.find("<trkpt"); at != std::string::npos; at = document.find("<trkpt", at + 1))
            ++points;
        EXPECT_EQ(points, 6) << "every point of the stopped log";
        // Normal, pressed and disabled picture, then the lap button. Without the data screen, the
        // recording state set above is kept (20, 21, 19 and 1); with it, the controls go back to
        // 18, 19, 17 and a disabled lap button.
        const int32_t want[4] = {active ? 18 : 20, active ? 19 : 21, active ? 17 : 19, active ? 0 : 1};
        EXPECT_EQ(record.normalImage, want[0]);
        EXPECT_EQ(record.pressedImage, want[1]);
        EXPECT_EQ(record.disabledImage, want[2]);
        EXPECT_EQ(lap.enabled, want[3]);
        // Waits until the reset's notice is gone, so the page is not closed underneath it.
        runUntil([&] { return screen->GetBackButton()->IsEnabled() != 0; });
        close(screen);
    }

    theDataScreenActive = 0;
    theNumRecordCell = theNumLapCell = nullptr;
    theLogManager = nullptr;
    theTrackFolder[0] = 0;
    thePosMemoList = nullptr;
    theLastInfo = nullptr;
    theLastInfoPath[0] = 0;
}

TEST_F(SystemSettingsTest, TouchCalibrationWithAndWithoutTheLibrary) {
    CSystemSettingsScreen* screen = open();
    tap(screen, CYC_SET_ROW_TOUCH);  // nothing beside the test program
    EXPECT_TRUE(screen->IsVisible());

    // The library name is appended to this folder without a separator, so the folder has to end
    // with one.
    std::snprintf(theTouchLibraryFolder, sizeof theTouchLibraryFolder, "%s", TQ_COREDLL_STUB_DIR);
    // Held open here, so the stub's count outlives the screen's own load.
    HostLibrary* stub = hostLoadLibrary(std::string(TQ_COREDLL_STUB_DIR) + "coredll.dll");
    ASSERT_NE(stub, nullptr);
    // The pointer leads into the loaded library and is valid only as long as the handle is held,
    // which is why the library is freed after the last call.
    auto calls = reinterpret_cast<int (*)()>(hostGetProcAddress(stub, "StubTouchCalibrateCalls"));
    ASSERT_NE(calls, nullptr);
    // Compared as a difference, so calls counted before the tap do not matter.
    const int before = calls();
    tap(screen, CYC_SET_ROW_TOUCH);
    EXPECT_EQ(calls(), before + 1);
    hostFreeLibrary(stub);
    close(screen);
}

TEST_F(SystemSettingsTest, FirstPageGolden) {
    // The options that show on the first page are fixed here, so the picture does not depend on
    // the defaults.
    settings.clock12h = 1;
    settings.backlightAutoOff = 1;
    settings.backlightTimeout = 30;
    CSystemSettingsScreen* screen = open();
    expectGolden("cycling_system_settings.png");
    close(screen);
}

}  // namespace
