// The golf settings page with its choice and option screens: what each
// choice stores and when it reaches the file and the device, the number
// pad's body data, the factory reset, the USB storage mode, the version
// notice, and the pictures of both tabs and a choice screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ui/widgets/text_button.h"
#include "golf/app/golf_hooks.h"
#include "golf/app/golf_shell.h"
#include "golf/app/settings/golf_choice_screens.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "host/host_device.h"
#include "host/host_window.h"
#include "tests/golf/app/settings/golf_settings_fixture.h"

namespace {

// What the device and the settings held when a screen closed.
struct CloseProbe {
    // A time-out of 0 is a value the list can store, so -1 marks a probe whose handler has not run
    // yet.
    int32_t deviceTimeout = -1;
    int32_t storedTimeout = -1;
    // Runs as the choice screen's destroy handler and copies both numbers at that moment. Read
    // after the tap instead, they could not tell a time-out set before the close from one set
    // after it.
    static void OnClosed(void* target, const UiEvent&, void*) {
        auto* self = static_cast<CloseProbe*>(target);
        self->deviceTimeout = blGetTimeout();
        self->storedTimeout = theGolfSettings->backlight_.timeoutSeconds;
    }
};

// Narrows each text unit to one char, which is right for the digits and the "kg" compared here but
// not for text outside ASCII. The length bounds the loop, so no terminator is needed.
std::string columnText(const CGolfListBItem* row, int column) {
    std::string out;
    for (int32_t i = 0; i < row->GetLength(column); ++i) out += static_cast<char>(row->GetText(column)[i]);
    return out;
}

class GolfSettingsScreenTest : public GolfSettingsTest {
protected:
    // Button positions count from below the status strip while taps use display coordinates, hence
    // the added GOLF_STATUS_HEIGHT. The tap lands on the button's centre.
    void tapBox(const CGolfButton* b) { tap(b->x + b->width / 2, GOLF_STATUS_HEIGHT + b->y + b->height / 2); }
    // The page must be the front screen and the last one open, because the back tap has to leave a
    // count of 0. A failed ASSERT here returns from this helper but does not end the calling test.
    void closeSettings() {
        tap(kBackX, kTitleButtonY);
        pump();
        ASSERT_EQ(golfGetScreenCount(), 0);
    }
};

TEST_F(GolfSettingsScreenTest, ATimeOutReachesTheDeviceAtOnceAndTheFileWhenTheScreenCloses) {
    // Puts a settings record in the file before the page opens. settingsInFile gives a null
    // pointer when record 0 cannot be read, and the checks below dereference its result.
    settings->Save();
    openSettings();
    tap(tabX(1), kTabY);
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_TIMEOUT));
    auto* choice = front<CGolfChoiceScreen>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->list->GetCount(), 6);
    CloseProbe probe;
    // The probe has to be attached before the row is tapped, since that same tap stores the value
    // and closes the choice screen.
    choice->AddMessageHandler(UI_MSG_DESTROY, &probe, CloseProbe::OnClosed, nullptr);
    tap(kWidth / 2, choiceRowY(4));  // " 60 sec"
    EXPECT_EQ(probe.deviceTimeout, 60) << "the device has it before the choice screen closes";
    EXPECT_EQ(probe.storedTimeout, 60);
    auto* screen = front<CGolfSettingsScreen>();
    ASSERT_NE(screen, nullptr) << "back on the settings page";
    EXPECT_TRUE(screen->IsVisible());
    // settingsInFile flushes the store before it reads, so a 5 here means that no save was made,
    // not that one is still waiting in the store.
    EXPECT_EQ(settingsInFile()->backlight_.timeoutSeconds, 5) << "not saved yet";
    closeSettings();
    EXPECT_EQ(settingsInFile()->backlight_.timeoutSeconds, 60);
}

TEST_F(GolfSettingsScreenTest, ChoiceRowsGiveStoredValuesAndDeviceLevels) {
    theGolfDeviceHooks = golfDeviceHookTable();
    // Replaced after the whole table is assigned; the other order would overwrite the counter with
    // the table's own entry.
    theGolfDeviceHooks.keyBeep = [] { ++keyClicks; };
    struct Case {
        int32_t choice, listRow;
        // The level list stores its row number as the code, but the device gets a number from
        // another scale: codes 0 to 5 become levels 0, 1, 4, 6, 8 and 9. Key click runs against
        // its rows, row 0 storing 1 and row 1 storing 0. The last time-out row stores 0.
        int32_t keyClick, levelCode, timeout, deviceLevel;  // -1: not looked at
    } cases[] = {
        {GOLF_CHOICE_KEY_CLICK, 0, 1, -1, -1, -1}, {GOLF_CHOICE_KEY_CLICK, 1, 0, -1, -1, -1},
        {GOLF_CHOICE_LEVEL, 0, -1, 0, -1, 0},      {GOLF_CHOICE_LEVEL, 1, -1, 1, -1, 1},
        {GOLF_CHOICE_LEVEL, 2, -1, 2, -1, 4},      {GOLF_CHOICE_LEVEL, 3, -1, 3, -1, 6},
        {GOLF_CHOICE_LEVEL, 4, -1, 4, -1, 8},      {GOLF_CHOICE_LEVEL, 5, -1, 5, -1, 9},
        {GOLF_CHOICE_TIMEOUT, 0, -1, -1, 5, -1},   {GOLF_CHOICE_TIMEOUT, 3, -1, -1, 30, -1},
        {GOLF_CHOICE_TIMEOUT, 5, -1, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + " row " + std::to_string(c.listRow));
        // The screen gets pointers to these two copies, so they must live until it has closed,
        // which the row tap below brings about. The settings are not put back between cases; a new
        // pass copies what the previous one stored.
        GolfBacklightOptions backlight = settings->backlight_;
        GolfSoundOptions sound = settings->sound_;
        auto* screen = new CGolfChoiceScreen(nullptr, &backlight, &sound, c.choice);
        screen->Show();
        pump();
        tap(kWidth / 2, choiceRowY(c.listRow));
        EXPECT_EQ(golfGetScreenCount(), 0) << "a choice closes its screen";
        // 0 is a real expectation in all three columns, so the checks are skipped for negative
        // numbers and not for zero.
        if (c.keyClick >= 0) {
            EXPECT_EQ(settings->sound_.keyClick, c.keyClick);
        }
        if (c.levelCode >= 0) {
            EXPECT_EQ(settings->backlight_.levelCode, c.levelCode);
            EXPECT_EQ(blGetLevel(), c.deviceLevel);
        }
        if (c.timeout >= 0) {
            EXPECT_EQ(settings->backlight_.timeoutSeconds, c.timeout);
            EXPECT_EQ(blGetTimeout(), c.timeout);
        }
        // A choice has to be written to both the settings and the copy its opener passed in. These
        // two comparisons run for every case, so they also catch a choice that disturbs a field it
        // does not own.
        EXPECT_EQ(sound.keyClick, settings->sound_.keyClick) << "the copy and the settings agree";
        EXPECT_EQ(backlight.levelCode, settings->backlight_.levelCode);
    }
}

// Row order differs between the lists: a stored 1 selects row 0 for the rings but row 1 for the
// unit and the hole change. A key click of 7 selects the same row as 1.
TEST_F(GolfSettingsScreenTest, ListsOpenOnTheStoredValue) {
    struct Case {
        int32_t kind;  // 0 choice, 1 option
        int32_t row;
        uint8_t stored;
        int32_t selected;
    } cases[] = {
        {0, GOLF_CHOICE_KEY_CLICK, 1, 0}, {0, GOLF_CHOICE_KEY_CLICK, 0, 1}, {0, GOLF_CHOICE_KEY_CLICK, 7, 0},
        {0, GOLF_CHOICE_TIMEOUT, 15, 0},  // not a list value: the first row
        {0, GOLF_CHOICE_TIMEOUT, 0, 5},   {0, GOLF_CHOICE_TIMEOUT, 10, 1}, {0, GOLF_CHOICE_TIMEOUT, 60, 4},
        {0, GOLF_CHOICE_LEVEL, 4, 4},     {1, GOLF_OPTION_RINGS, 1, 0},    {1, GOLF_OPTION_RINGS, 0, 1},
        {1, GOLF_OPTION_ARROW, 0, 1},     {1, GOLF_OPTION_UNIT, 1, 1},     {1, GOLF_OPTION_HOLE_CHANGE, 1, 1},
        {1, GOLF_OPTION_BODY, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.kind ? "option " : "choice ") + std::to_string(c.row) + " stored " +
                     std::to_string(c.stored));
        GolfBacklightOptions backlight = settings->backlight_;
        GolfSoundOptions sound = settings->sound_;
        GolfOptions options = settings->options_;
        CGolfSettingListScreen* screen = nullptr;
        if (c.kind == 0) {
            // The case's number goes into all three fields, and the row passed to the constructor
            // decides which of them the list looks up. The option branch below does the same with
            // its four fields.
            sound.keyClick = c.stored;
            backlight.timeoutSeconds = c.stored;
            backlight.levelCode = c.stored;
            screen = new CGolfChoiceScreen(nullptr, &backlight, &sound, c.row);
        } else {
            options.distanceRings = options.directionArrow = options.distanceUnit = options.autoHoleChange = c.stored;
            screen = new CGolfOptionScreen(nullptr, &options, c.row);
        }
        screen->Show();
        pump();
        EXPECT_EQ(screen->list->GetSelected(), c.selected);
        // The screen was given pointers to this pass's copies, so it is closed and the queue run
        // before they go out of scope.
        screen->Destroy();
        pump();
    }
}

TEST_F(GolfSettingsScreenTest, MetresReachTheStatusBarAtOnceAndTheFileOnlyWhenTheScreenCloses) {
    settings->Save();
    openSettings();
    tap(kWidth / 2, settingsRowY(GOLF_OPTION_UNIT));
    ASSERT_NE(front<CGolfOptionScreen>(), nullptr);
    tap(kWidth / 2, choiceRowY(1));  // metres
    EXPECT_NE(front<CGolfSettingsScreen>(), nullptr);
    EXPECT_EQ(theStatusMetres.load(), 1);
    // Unlike a time-out, which goes into the settings as soon as it is chosen, an option stays in
    // the page's copy until the page closes. The status bar flag is the part that changes at once.
    EXPECT_EQ(settings->options_.distanceUnit, 0) << "only the screen's copy";
    EXPECT_EQ(settingsInFile()->options_.distanceUnit, 0);
    closeSettings();
    EXPECT_EQ(settings->options_.distanceUnit, 1);
    EXPECT_EQ(settingsInFile()->options_.distanceUnit, 1);
}

TEST_F(GolfSettingsScreenTest, BodyDataFromTheNumberPad) {
    openSettings();
    tap(kWidth / 2, settingsRowY(GOLF_OPTION_BODY));
    auto* option = front<CGolfOptionScreen>();
    ASSERT_NE(option, nullptr);
    // Fetches the item again at each call, so no row pointer is kept while the number pad is
    // opened and closed. Column 1 holds the number and column 2 its unit.
    auto row = [&](int i) { return static_cast<const CGolfListBItem*>(option->list->ItemAt(i)); };
    EXPECT_EQ(columnText(row(0), 1), "60");
    struct Case {
        int32_t listRow;
        const char* keys;
        // All cases run on one option screen, so the expectations add up: the 75 entered first
        // stays the weight in the cases that follow.
        uint32_t weight, stride;
    } cases[] = {
        {0, "75X", 75, 60},   // taken, and shown in the row
        {1, "X", 75, 60},     // nothing entered
        {1, "48CX", 75, 60},  // cleared last
        {1, "0X", 75, 60},    // a leading 0 is refused: still nothing
        {1, "999X", 75, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row ") + std::to_string(c.listRow) + " keys " + c.keys);
        tap(kWidth / 2, choiceRowY(c.listRow));
        ASSERT_NE(front<CGolfKeypadScreen>(), nullptr);
        EXPECT_FALSE(option->IsVisible());
        // The keys end in X, which closes the pad. "48CX" shows that the number is taken at the
        // close and not digit by digit: 48 was typed on the way, yet the stride stays 60.
        typeKeypad(c.keys);
        ASSERT_EQ(front<CGolfOptionScreen>(), option);
        EXPECT_TRUE(option->IsVisible());
        EXPECT_EQ(option->options->weightKg, c.weight);
        EXPECT_EQ(option->options->strideCm, c.stride);
        EXPECT_EQ(columnText(row(0), 1), std::to_string(c.weight));
        EXPECT_EQ(columnText(row(1), 1), std::to_string(c.stride));
        EXPECT_EQ(columnText(row(0), 2), "kg");
    }
    // Both numbers have so far gone into the page's copy of the options, so the settings still
    // hold the default weight.
    EXPECT_EQ(settings->options_.weightKg, 60u);
    // The back button acts on the front screen, so it takes two taps to leave. Without this one,
    // closeSettings would close the option screen and find the page still open.
    tap(kBackX, kTitleButtonY);  // the option screen
    closeSettings();
    EXPECT_EQ(settingsInFile()->options_.weightKg, 75u);
    EXPECT_EQ(settingsInFile()->options_.strideCm, 999u);
}

TEST_F(GolfSettingsScreenTest, FactoryResetAfterTheQuestionKeepsWalkTotalsAndStart) {
    // The first six numbers differ from the defaults checked below, so a field the reset missed
    // would show. The last two, 4321 steps and 123.5 calories, must come through unchanged. All of
    // this is set before the page opens, because the page works on a copy of the options.
    settings->options_ = {0, 0, 1, 1, 82, 74, 4321, 123.5};
    settings->sound_ = {3, 0};
    settings->backlight_ = {30, 5, {}};
    settings->SetMeasureStart(35.5, 139.25);
    theStatusMetres = 1;
    auto* screen = openSettings();
    tap(tabX(1), kTabY);
    tap(screen->pageDown->x + 40, kTitleButtonY);  // the reset row is on the second page
    // Paging down puts row 6 at the top of the list, so the row's place on the display is its
    // index less 6: index 6 is tapped at position 0.
    const int resetY = settingsRowY(GOLF_DEVICE_RESET - 6);

    // Declined: nothing changes and no notice follows.
    tap(kWidth / 2, resetY);
    auto* question = front<CGolfMessageBox>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->mode, GOLF_BOX_QUESTION);
    tapBox(question->secondButton);
    pump();
    EXPECT_EQ(front<CGolfSettingsScreen>(), screen);
    EXPECT_EQ(screen->options.weightKg, 82u);
    EXPECT_EQ(settings->backlight_.levelCode, 5);

    tap(kWidth / 2, resetY);
    // Looked up again because the declined box has closed and the second tap opens another; the
    // old pointer must not be used.
    question = front<CGolfMessageBox>();
    ASSERT_NE(question, nullptr);
    tapBox(question->firstButton);
    pump();
    auto* notice = front<CGolfMessageBox>();
    ASSERT_NE(notice, nullptr) << "the notice follows the question";
    EXPECT_EQ(notice->mode, GOLF_BOX_OK);
    EXPECT_EQ(notice->style, 1);
    EXPECT_FALSE(screen->IsVisible());
    const GolfOptions& o = settings->options_;
    EXPECT_EQ(o.distanceRings, 1);
    EXPECT_EQ(o.directionArrow, 1);
    EXPECT_EQ(o.distanceUnit, 0);
    EXPECT_EQ(o.autoHoleChange, 0);
    EXPECT_EQ(o.weightKg, 60u);
    EXPECT_EQ(o.strideCm, 60u);
    EXPECT_EQ(o.totalSteps, 4321u);
    EXPECT_DOUBLE_EQ(o.totalCalories, 123.5);
    EXPECT_DOUBLE_EQ(settings->measureStart_.Lat(), 35.5);
    EXPECT_DOUBLE_EQ(settings->measureStart_.Lon(), 139.25);
    EXPECT_EQ(settings->sound_.beepVolume, 2);
    EXPECT_EQ(settings->backlight_.timeoutSeconds, 5);
    EXPECT_EQ(settings->backlight_.levelCode, 3);
    // The page writes its copy back when it closes. Had the copy kept 82, the close would undo the
    // reset and the file check at the end would fail.
    EXPECT_EQ(screen->options.weightKg, 60u) << "the copies follow";
    EXPECT_EQ(theStatusMetres.load(), 0);
    tapBox(notice->firstButton);
    pump();
    EXPECT_EQ(front<CGolfSettingsScreen>(), screen);
    EXPECT_TRUE(screen->IsVisible());
    closeSettings();
    const auto file = settingsInFile();
    EXPECT_EQ(file->options_.weightKg, 60u);
    EXPECT_EQ(file->options_.totalSteps, 4321u);
    EXPECT_DOUBLE_EQ(file->measureStart_.Lat(), 35.5);
}

// Steps counted while the page is open are the pedometer's: closing the
// page must not put the totals back to those of its opening.
TEST_F(GolfSettingsScreenTest, ClosingKeepsWalkTotalsCountedMeanwhile) {
    settings->options_.totalSteps = 100;
    openSettings();
    settings->options_.totalSteps = 250;
    settings->options_.totalCalories = 9.5;
    closeSettings();
    EXPECT_EQ(settings->options_.totalSteps, 250u);
    EXPECT_DOUBLE_EQ(settings->options_.totalCalories, 9.5);
}

TEST_F(GolfSettingsScreenTest, UsbStorageModeHoldsTheDisplayWhileAHostUsesIt) {
    auto* screen = openSettings();
    // Posts the message the tick thread would send and runs the queue, so the page's handler has
    // finished when this returns. The fixture's slowed clock keeps the thread from adding ticks of
    // its own in the first half of the test.
    auto tick = [&] {
        uiPostEvent(UiEvent{GOLF_MSG_TICK, screen->GetHandle(), 0, 0, 0, 0, 0});
        pump();
    };
    // Without a host the request ends at the next tick.
    tap(tabX(1), kTabY);
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_USB));
    // The tap takes the display at once, but the decision falls in the next tick: with no host
    // there, that tick gives the display back.
    EXPECT_EQ(theLockDisplayTaken.load(), 1);
    tick();
    EXPECT_EQ(theLockDisplayTaken.load(), 0);
    EXPECT_EQ(theInputEnabled.load(), 1);
    EXPECT_EQ(golfFrontScreen(), screen);

    ASSERT_TRUE(hostSetDeviceState("UFB1.current", "Serial_Class"));
    ASSERT_TRUE(hostSetDeviceState("UFN1.ms_mask", "1"));
    ASSERT_TRUE(hostSetDeviceState("UFN1.cable", "1"));
    ASSERT_TRUE(hostSetDeviceState("UFN1.host", "1"));
    ASSERT_TRUE(hostSetDeviceState("UFN1.enabled", "1"));
    // Stops the test here if the driver does not see the cable and host states just set, since the
    // request below would then not reach storage mode.
    ASSERT_EQ(usbGetStatus() & 3u, 3u);
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_USB));
    // Switching the bus's client waits a second on the device clock. The
    // thread's own ticks come sooner now; each does what the test's does.
    hostClockSetSpeed(1000);
    BitmapArcImage usb;
    for (const BitmapArcSet& set : golfSets())
        if (set.name == "MENU565") usb = set.images[GOLF_PIC_USB_STORAGE];
    // The image stays empty if no set has the name looked for. This check keeps the pixel
    // comparison below from indexing past its end.
    ASSERT_EQ(usb.pixels.size(), static_cast<size_t>(kWidth * kDisplayH));
    auto showsUsbPicture = [&] {
        int same = 0;
        for (int y = 0; y < kDisplayH; ++y)
            for (int x = 0; x < kWidth; ++x) same += pixel(x, y) == usb.pixels[y * kWidth + x];
        return same == kWidth * kDisplayH;
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("tick " + std::to_string(i));
        // Blackens the display before the tick, so a match proves that the picture was painted
        // again and is not left from the previous pass. The second pass also shows that a further
        // tick keeps the mode and its device states.
        clearDisplay(kBlack);
        tick();
        EXPECT_TRUE(showsUsbPicture()) << "over everything, the status strip too";
        EXPECT_EQ(theInputEnabled.load(), 0);
        EXPECT_EQ(theTouchLock.load(), 1);
        EXPECT_EQ(hostDeviceState("UFB1.current"), "Mass_Storage_Class");
        EXPECT_EQ(hostDeviceState("UFN1.ms_mask"), "3");
        EXPECT_EQ(hostDeviceState("UFN1.enabled"), "1");
    }
    // The program's input path drops taps meanwhile.
    const int versionY = settingsRowY(GOLF_DEVICE_VERSION);
    // Sends the pen through golfOnInput, the program's own entry, to see whether input is held
    // back there. The same point is tapped again once the cable is gone and then opens the notice,
    // which proves that the first tap was dropped and did not just miss the row.
    auto tapThroughTheProgram = [&] {
        golfResetInputState();
        hostDeviceNoteUserInput();
        golfOnInput({HOST_MSG_PEN_DOWN, 0, kWidth / 2, versionY});
        golfOnInput({HOST_MSG_PEN_UP, 0, kWidth / 2, versionY});
        pump();
    };
    tapThroughTheProgram();
    EXPECT_EQ(golfFrontScreen(), screen) << "no notice opened";
    // The cable goes: input and the lists come back.
    ASSERT_TRUE(hostSetDeviceState("UFN1.cable", "0"));
    tick();
    EXPECT_EQ(theInputEnabled.load(), 1);
    EXPECT_EQ(theTouchLock.load(), 0);
    EXPECT_EQ(theLockDisplayTaken.load(), 0);
    EXPECT_EQ(screen->listsFilled, 1) << "filled again by the repaint";
    EXPECT_EQ(screen->lists[1]->GetCount(), 7);
    EXPECT_EQ(hostDeviceState("UFN1.enabled"), "0");
    EXPECT_FALSE(showsUsbPicture());
    tapThroughTheProgram();
    EXPECT_NE(front<CGolfMessageBox>(), nullptr) << "the same tap reaches the page again";
    golfResetInputState();
}

TEST_F(GolfSettingsScreenTest, VersionNoticeTexts) {
    root.writeFile("System/brisqual.inf", "# program\nversion 2.10 beta\n");
    // The text file holds "version 2.10 beta", and the notice shows V2.10: the word after the
    // number is left out.
    std::strcpy(theProgramInfPath, "\\System\\brisqual.inf");
    // UTF-16 bytes of n characters, as the registry file writes them.
    auto hexUnits = [](const std::string& text, bool terminated) {
        std::string out = "hex(1):";
        // The prefix "hex(1):" is 7 characters long, so a longer string already holds a unit and
        // needs a comma first. "ab" becomes hex(1):61,00,62,00, low byte first; the high byte is
        // fixed at 0, so this serves ASCII text.
        for (char c : text) out += (out.size() > 7 ? "," : "") + [&] {
            char b[8];
            std::snprintf(b, sizeof b, "%02x,00", static_cast<unsigned char>(c));
            return std::string(b);
        }();
        if (terminated) out += std::string(out.size() > 7 ? "," : "") + "00,00";
        return out;
    };
    // The lengths sit around a 64-byte limit at two bytes a character. 31 characters and a
    // terminator fill it exactly and are shown; 32 without a terminator fill it too but are
    // refused; 40 need 80 bytes and do not fit.
    const std::string thirtyOne(31, 'd'), thirtyTwo(32, 'e'), forty(40, 'f');
    struct Case {
        const char* name;
        std::string value;  // the line of "Desc"; empty: none
        std::string shown;
    } cases[] = {
        {"plain", "\"Desc\"=\"Field unit\"", "Field unit"},
        {"empty", "\"Desc\"=\"\"", ""},
        {"64 bytes with the terminator", "\"Desc\"=" + hexUnits(thirtyOne, true), thirtyOne},
        {"64 bytes without a terminator", "\"Desc\"=" + hexUnits(thirtyTwo, false), "Unkown"},
        {"longer", "\"Desc\"=\"" + forty + "\"", "Unkown"},
        {"missing", "", "Unkown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case, so golfVersionText has to read the registry file at every call.
        // The last case leaves the key in place without a "Desc" line, which differs from the
        // empty description: that one is shown as empty text.
        root.writeFile("hardware/registry.txt", "[HKEY_LOCAL_MACHINE\\Ident]\n" + c.value + "\n");
        char text[256];
        golfVersionText(text, sizeof text);
        EXPECT_EQ(std::string(text), "OS Info:" + c.shown + "\nSW Info:V2.10");
    }
    std::strcpy(theProgramInfPath, "\\System\\missing.inf");
    char text[256];
    golfVersionText(text, sizeof text);
    EXPECT_EQ(std::string(text), "OS Info:Unkown\nSW Info:V") << "no .inf: no version";

    // Shown over the page, which comes back when it is closed.
    auto* screen = openSettings();
    tap(tabX(1), kTabY);
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_VERSION));
    auto* notice = front<CGolfMessageBox>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mode, GOLF_BOX_OK);
    tapBox(notice->firstButton);
    pump();
    EXPECT_EQ(front<CGolfSettingsScreen>(), screen);
    // Without the touch calibration library the row does nothing.
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_CALIBRATE));
    EXPECT_EQ(front<CGolfSettingsScreen>(), screen);
    EXPECT_TRUE(screen->IsVisible());
    // The path is a global that outlives this test, so it is emptied for the tests that run after
    // it.
    theProgramInfPath[0] = '\0';
}

TEST_F(GolfSettingsScreenTest, PagesOfTheSecondTab) {
    auto* screen = openSettings();
    tap(tabX(1), kTabY);
    CGolfIconList* list = screen->lists[1];
    EXPECT_TRUE(list->IsVisible());
    EXPECT_FALSE(screen->lists[0]->IsVisible());
    EXPECT_EQ(list->CanPageDown(), 1);
    tap(screen->pageDown->x + 40, kTitleButtonY);
    // The list has 7 rows and a page shows 6, so the second page starts at row 6 and holds that
    // row alone; there is nothing further to page down to.
    EXPECT_EQ(list->GetTop(), 6);
    EXPECT_EQ(list->CanPageDown(), 0);
    tap(screen->pageUp->x + 40, kTitleButtonY);
    EXPECT_EQ(list->GetTop(), 0);
    // The row index carries over to the other tab, and back.
    list->Select(3);
    tap(tabX(0), kTabY);
    EXPECT_EQ(screen->lists[0]->GetSelected(), 3);
    screen->lists[0]->Select(1);
    tap(tabX(1), kTabY);
    EXPECT_EQ(list->GetSelected(), 1);
    closeSettings();
}

TEST_F(GolfSettingsScreenTest, Pictures) {
    auto* screen = openSettings();
    // openSettings returns after the first tick has been handled, and the slowed clock holds back
    // the next, so the picture does not depend on when it is taken.
    expectGolden("golf_settings_tab0.png", 0, 0, kWidth, kDisplayH);
    tap(tabX(1), kTabY);
    pump();
    expectGolden("golf_settings_tab1.png", 0, 0, kWidth, kDisplayH);
    tap(kWidth / 2, settingsRowY(GOLF_DEVICE_TIMEOUT));
    ASSERT_NE(front<CGolfChoiceScreen>(), nullptr);
    pump();
    expectGolden("golf_settings_choice.png", 0, 0, kWidth, kDisplayH);
    screen->Destroy();
    pump();
}

}  // namespace
