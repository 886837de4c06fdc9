/*
 * Shows the settings in two tabbed lists and edits them through private copies. The constructor
 * copies the options from theGolfSettings, the sub-screens change those copies through pointers,
 * and the destructor writes them back and saves. Paint does the deferred work: it fills the lists,
 * swaps the visible one, restores the row and opens the notice after a reset. A thread posts a
 * regular tick to the window for as long as the screen lives. Choosing the USB row only raises
 * theLockDisplayTaken; UpdateUsbStorage acts on that flag and hands the storage to the host until
 * the connection ends.
 */
#include "golf/app/settings/golf_settings_screen.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/app/app_screens.h"
#include "common/ui/draw/canvas.h"
#include "common/ui/storage/store_keyvalue.h"
#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/golf_shell.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/settings/golf_choice_screens.h"
#include "golf/app/widgets/golf_button.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "host/host_library.h"
#include "hwlib/tq880api.h"

namespace {
constexpr int32_t kTitleX = 6, kTitleY = 4, kTitleW = 230, kTitleH = 28;
constexpr int32_t kTitleFontSize = 20;
constexpr int32_t kTitleText = 21;
constexpr int32_t kTabY = 30, kTabH = 32;
// Tab labels are centred in a 28-pixel band this far down.
constexpr int32_t kTabLabelBand = 28, kTabLabelTop = 34;
constexpr int32_t kListY = 62, kListRows = 6;
// The list's row colours.
constexpr uint32_t kRowColours[5] = {0, 1119, 0, 33808, 65535};
// Every list row: (text, group 0 or 2).
struct RowText {
    int32_t text;
    bool group0;
};
// The row index is passed on as the option screen's row, so the order must follow the GOLF_OPTION_
// values. In the device table below, the first three rows are likewise passed on as GOLF_CHOICE_
// rows.
constexpr RowText kOptionRows[] = {{64, true}, {65, true}, {66, true}, {67, true}, {93, true}};
constexpr RowText kDeviceRows[] = {{70, true}, {75, true}, {76, true}, {43, false},
                                   {78, true}, {79, true}, {80, true}};
// Group 3 texts of the reset question and notice.
constexpr int32_t kResetQuestion = 5, kResetNotice = 6;
constexpr int32_t kBoxGap = 20;
constexpr int32_t kVersionOffsetX = 15, kVersionOffsetY = 30;
constexpr int32_t kVersionTextSize = 256;
// USB status bits: cable, host, function enabled.
constexpr uint32_t kUsbOffered = 0x3, kUsbEnabled = 0x4;
constexpr uint32_t kUsbStorageMask = 3;
constexpr int32_t kUsbBacklightLevel = 9;
constexpr char kUnknown[] = "Unkown";

void onItemSelected(void* target, const char*, int32_t, void*) {
    static_cast<CGolfSettingsScreen*>(target)->OnItemSelected();
}

void onResetConfirmed(void* target, const UiEvent&, void* box) {
    static_cast<CGolfSettingsScreen*>(target)->OnResetConfirmed(static_cast<CGolfMessageBox*>(box));
}

// The flag selects the text source, as the same number names different texts in the two groups.
CGolfListItem* makeRow(const RowText& row) {
    auto* item = new CGolfListItem(row.group0 ? storeGetGroup0String(row.text) : storeGetString(row.text));
    std::memcpy(item->colours, kRowColours, sizeof kRowColours);
    return item;
}

// The function is looked up by name in the Windows CE system library at run time. When the library
// or the function is missing, the row simply does nothing. The library is released only after the
// call has returned.
void callTouchCalibrate() {
    HostLibrary* library = hostLoadLibrary("coredll.dll");
    if (!library) return;
    if (HostProc calibrate = hostGetProcAddress(library, "TouchCalibrate")) calibrate();
    hostFreeLibrary(library);
}
}  // namespace

// ---- Texts ------------------------------------------------------------------------------

int32_t golfReadRegistryText(HostRegKey root, const char16_t* keyName, const char16_t* valueName, char* out) {
    // Set first, so every failing return leaves an empty text behind.
    out[0] = '\0';
    HostRegKey key = 0;
    if (hostRegOpenKey(root, keyName, HOST_KEY_READ, &key) != 0) return 0;
    char16_t units[GOLF_REGISTRY_TEXT_BYTES / 2] = {};
    uint32_t type = 0, bytes = sizeof units;
    const uint32_t result = hostRegQueryValue(key, valueName, &type, units, &bytes);
    hostRegCloseKey(key);
    // A value longer than the buffer is refused as a whole rather than cut. The size is in bytes
    // and is halved below to count UTF-16 units.
    if (result != 0 || bytes > sizeof units) return 0;
    const int32_t count = static_cast<int32_t>(bytes / 2);
    int32_t n = 0;
    while (n < count && units[n] != 0) ++n;
    // A value that fills the buffer without its terminator has no end we
    // could trust: it is as unreadable as a longer one.
    if (n == GOLF_REGISTRY_TEXT_BYTES / 2) return 0;
    // Each unit keeps only its low byte: 0x0041 becomes 'A'. At most GOLF_REGISTRY_TEXT_BYTES / 2
    // - 1 characters are written, plus the terminator.
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i] & 0xFF);
    out[n] = '\0';
    return 1;
}

// Falls back piece by piece: without the registry value the device reads "Unkown", and without the
// file or its version entry nothing follows the V. A text longer than the buffer is cut by
// snprintf.
void golfVersionText(char* out, size_t size) {
    if (size == 0) return;
    char device[GOLF_REGISTRY_TEXT_BYTES];
    if (!golfReadRegistryText(HOST_HKEY_LOCAL_MACHINE, u"Ident", u"Desc", device))
        std::snprintf(device, sizeof device, "%s", kUnknown);
    const char* version = "";
    KeyValueFile* file = theProgramInfPath[0] ? storeLoadKeyValueFile(theProgramInfPath) : nullptr;
    if (file) {
        if (KeyValueEntry* entry = storeFindKey(file, "version")) {
            char* cursor = nullptr;
            if (const char* value = storeNextValue(entry, &cursor)) version = value;
        }
    }
    std::snprintf(out, size, "OS Info:%s\nSW Info:V%s", device, version);
    // Freed only after the text has been printed, because version may point into the loaded file.
    if (file) storeFreeKeyValueFile(file);
}

// ---- The screen -----------------------------------------------------------------------------

CGolfSettingsScreen::CGolfSettingsScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
    // The sub-screens get pointers to these copies, so they have to hold the current settings
    // before any row can be chosen.
    TakeCopies();
    title = new CGolfTextBox(this, kTitleX, kTitleY, kTitleW, kTitleH, storeGetString(kTitleText));
    title->SetFont(UI_WIDGET_FONT, kTitleFontSize, kTitleFontSize);
    title->Show();

    const int32_t w = GetWidth(), h = GetHeight();
    // These buttons get no pictures and are not shown; they serve as touch areas over the tabs
    // that Paint draws. On a screen 240 pixels wide they start at 0 and 120, each 120 wide.
    for (int32_t i = 0; i < GOLF_SETTINGS_TABS; ++i)
        tabButtons[i] = new CGolfButton(this, i * (w / 2), kTabY, w / 2, kTabH);

    int32_t listW = 0, listH = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_SETTINGS_LIST, &listW, &listH);
    // Both lists occupy the same place and stay hidden here; Paint shows the one that belongs to
    // the current tab.
    for (CGolfIconList*& list : lists) {
        list = new CGolfIconList(this, 0, kListY, w, listH, kListRows, 1);
        // Each row gives up two pixels of its share: a picture 246 pixels high gives 246 / 6 - 2 =
        // 39.
        list->rowHeight = listH / kListRows - 2;
        // The scroll zones lie under the page buttons, which hand their pen
        // events to the list.
        list->SetLayout(0, 308, 160, 60, 0, 308, 80, 60, 80, 308, 80, 60, GOLF_PIC_SETTINGS_LIST);
        list->ConnectSignal("item_selected", this, onItemSelected, nullptr);
    }

    int32_t pageW = 0, pageH = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_PAGE_UP, &pageW, &pageH);
    pageUp = new CGolfButton(this, 0, h - pageH, pageW, pageH);
    pageDown = new CGolfButton(this, pageW, h - pageH, pageW, pageH);
    const int32_t pictures[2] = {GOLF_PIC_PAGE_UP, GOLF_PIC_PAGE_DOWN};
    CGolfButton* pages[2] = {pageUp, pageDown};
    for (int32_t i = 0; i < 2; ++i) {
        pages[i]->imageSet = theMenu565Images;
        pages[i]->normalImage = pictures[i];
        pages[i]->pressedImage = pictures[i] + 1;
        pages[i]->Show();
    }

    // Registered before the thread starts, so that the very first tick already finds its handler.
    AddMessageHandler(GOLF_MSG_TICK, this, uiMessageThunk<CGolfSettingsScreen, &CGolfSettingsScreen::OnTick>,
                      nullptr);
    // Started last, since the thread uses the screen's handle, m_stop and m_wake at once.
    platThreadStart(&m_tick, TickThread, this);
}

// Saves first, then stops the thread, and only then takes the buttons apart. Without
// theGolfSettings nothing is written.
CGolfSettingsScreen::~CGolfSettingsScreen() {
    if (CGolfSettings* settings = theGolfSettings) {
        // The walk totals ride in the options but are the pedometer's: the
        // ones counted while this screen was open must not be set back.
        GolfOptions written = options;
        // If the screen opened at 5000 steps and the settings have since reached 5120, 5120 is
        // what gets written.
        written.totalSteps = settings->options_.totalSteps;
        written.totalCalories = settings->options_.totalCalories;
        settings->SetOptions(written);
        settings->SetSoundOptions(sound);
        settings->SetBacklightOptions(backlight);
        settings->Save();
    }
    // The flag has to be set before the wake-up, or the thread could wake, find no stop request
    // and wait through another interval.
    m_stop = 1;
    m_wake.Set();
    RemoveMessageHandler(GOLF_MSG_TICK, this, uiMessageThunk<CGolfSettingsScreen, &CGolfSettingsScreen::OnTick>,
                         nullptr);
    // The thread reads members of this object, so it must have ended before they are destroyed.
    platThreadJoinIfRunning(&m_tick);
    theLockDisplayTaken = 0;
    for (CGolfButton*& button : tabButtons) {
        delete button;
        button = nullptr;
    }
    delete pageUp;
    delete pageDown;
    pageUp = pageDown = nullptr;
}

// Ticks once at the start and then after each wait, which m_wake can cut short. It posts an event
// instead of touching the widgets, leaving that work to the window's message handling.
uint32_t CGolfSettingsScreen::TickThread(void* self) {
    auto* screen = static_cast<CGolfSettingsScreen*>(self);
    const UiHandle handle = screen->GetHandle();
    while (!screen->m_stop.load()) {
        uiPostEvent(UiEvent{GOLF_MSG_TICK, handle, 0, 0, 0, 0, 0});
        screen->m_wake.Wait(GOLF_SETTINGS_TICK_MS);
    }
    return 0;
}

// Also called after a reset; otherwise the destructor would write the old values back over the
// defaults. Without settings the copies keep what they hold.
void CGolfSettingsScreen::TakeCopies() {
    if (!theGolfSettings) return;
    options = theGolfSettings->options_;
    sound = theGolfSettings->sound_;
    backlight = theGolfSettings->backlight_;
}

void CGolfSettingsScreen::FillLists() {
    const std::pair<const RowText*, size_t> tables[GOLF_SETTINGS_TABS] = {
        {kOptionRows, std::size(kOptionRows)}, {kDeviceRows, std::size(kDeviceRows)}};
    for (int32_t t = 0; t < GOLF_SETTINGS_TABS; ++t) {
        CGolfIconList* list = lists[t];
        // Redrawing is off while the rows are replaced, so the list is not drawn once per row.
        // Clear is needed because the lists are filled again after a USB session.
        list->SetAutoRedraw(0);
        list->Clear();
        for (size_t r = 0; r < tables[t].second; ++r) list->AddItem(makeRow(tables[t].first[r]));
        list->SetAutoRedraw(1);
    }
    listsFilled = 1;
}

// Only records the change; Paint swaps the lists. Leaving the first tab on row 2 selects row 2 of
// the second. Choosing the current tab again leaves its selection alone, because shownTab already
// equals tab.
void CGolfSettingsScreen::ShowTab(int32_t newTab) {
    if (newTab < 0 || newTab >= GOLF_SETTINGS_TABS) return;
    // The row index carries over to the other tab.
    item = lists[tab]->GetSelected();
    tab = newTab;
    Invalidate();
}

void CGolfSettingsScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    const int32_t w = GetWidth();
    const bool left = tab == 0;
    DrawImage(0, 0, theMenu565Images, left ? GOLF_PIC_SETTINGS_LEFT_TAB : GOLF_PIC_SETTINGS_RIGHT_TAB);
    int32_t lw = 0, lh = 0, rw = 0, rh = 0;
    // Both labels are measured by their selected picture in either state. With w = 240, a label of
    // 60 x 20 goes to ((120 - 60) / 2, (28 - 20) / 2 + 34) = (30, 38), and the right one 120
    // pixels further on.
    GetImageSize(theMenu4444Images, GOLF_PIC_TAB_OPTIONS + 1, &lw, &lh);
    GetImageSize(theMenu4444Images, GOLF_PIC_TAB_DEVICE + 1, &rw, &rh);
    DrawImageBlended((w / 2 - lw) / 2, (kTabLabelBand - lh) / 2 + kTabLabelTop, theMenu4444Images,
                     left ? GOLF_PIC_TAB_OPTIONS + 1 : GOLF_PIC_TAB_OPTIONS);
    DrawImageBlended((w / 2 - rw) / 2 + w / 2, (kTabLabelBand - rh) / 2 + kTabLabelTop, theMenu4444Images,
                     left ? GOLF_PIC_TAB_DEVICE : GOLF_PIC_TAB_DEVICE + 1);

    // Kept in a local because FillLists sets listsFilled, and the selection below still has to
    // know that the rows are new.
    const bool refilled = !listsFilled;
    if (refilled) FillLists();
    CGolfIconList* shown = lists[tab];
    // This index works only for exactly two tabs.
    CGolfIconList* other = lists[1 - tab];
    if (other->IsVisible()) other->Hide();
    if (!shown->IsVisible()) shown->Show();
    // Only a new tab or new rows take the row index: paging moves the
    // selection of the shown list, and a repaint must not undo that.
    if (refilled || shownTab != tab) {
        shownTab = tab;
        shown->Select(item);
    }

    DrawTitleButtons();
    // A page button is drawn only while its direction is possible, the same test that OnPenDown
    // applies to a press.
    if (shown->CanPageUp()) pageUp->Draw();
    if (shown->CanPageDown()) pageDown->Draw();

    // The flag is cleared before the box opens, so a further paint cannot open a second notice.
    // Coming last, the notice opens when the screen has already been drawn with the new values.
    if (resetNoticePending) {
        resetNoticePending = 0;
        golfOpenBox(this,
                    CGolfMessageBox::ShowById(kResetNotice, GOLF_BOX_OK, 1, 0, UI_ALIGN_CENTRE, 0, 0, kBoxGap),
                    nullptr);
    }
}

void CGolfSettingsScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    pressedTab = -1;
    for (int32_t i = 0; i < GOLF_SETTINGS_TABS; ++i)
        if (tabButtons[i]->HitTest(1, event.p3, event.p4) && pressedTab < 0) pressedTab = i;
    if (pressedTab >= 0) golfKeyClickIfEnabled();
    CGolfIconList* shown = lists[tab];
    // HitTest is evaluated first, so the button sees the pen even when the list cannot move that
    // way; the press then just does not count.
    pageUpPressed = pageUp->HitTest(1, event.p3, event.p4) && shown->CanPageUp() ? 1 : 0;
    pageDownPressed = pageDown->HitTest(1, event.p3, event.p4) && shown->CanPageDown() ? 1 : 0;
    // The list gets the pen event itself and does the paging through its own scroll zone.
    if (pageUpPressed || pageDownPressed) shown->OnPenDown(event);
}

void CGolfSettingsScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    // A release on the back button ends here, so it can neither switch tabs nor scroll.
    if (pressedTitleButton == GOLF_TITLE_RIGHT) {
        Invalidate();
        return;
    }
    for (int32_t i = 0; i < GOLF_SETTINGS_TABS; ++i) {
        tabButtons[i]->HitTest(0, event.p3, event.p4);
        if (tabButtons[i]->clicked) ShowTab(i);
    }
    pressedTab = -1;
    pageUp->HitTest(0, event.p3, event.p4);
    pageDown->HitTest(0, event.p3, event.p4);
    // Depends on where the pen went down, not on where it came up: a list that was given the pen
    // down is also given the pen up, even when the pen slid off the button.
    if (pageUpPressed || pageDownPressed) {
        pageUpPressed = pageDownPressed = 0;
        lists[tab]->OnPenUp(event);
        Invalidate();
    }
}

// Both lists report here, so the current tab decides what the row means. The sub-screens receive
// pointers to members of this screen and must not outlive it; they need no close handler, as they
// change the copies in place.
void CGolfSettingsScreen::OnItemSelected() {
    item = lists[tab]->GetSelected();
    if (item < 0) return;
    if (tab == 0) {
        golfOpenBoxOver(this, new CGolfOptionScreen(nullptr, &options, item), nullptr, nullptr);
        return;
    }
    switch (item) {
        case GOLF_DEVICE_KEY_CLICK:
        case GOLF_DEVICE_TIMEOUT:
        case GOLF_DEVICE_LEVEL:
            golfOpenBoxOver(this, new CGolfChoiceScreen(nullptr, &backlight, &sound, item), nullptr, nullptr);
            break;
        // Only a request: the USB functions are called in UpdateUsbStorage, which does nothing
        // while this flag is 0.
        case GOLF_DEVICE_USB: theLockDisplayTaken = 1; break;
        case GOLF_DEVICE_VERSION: ShowVersionNotice(); break;
        case GOLF_DEVICE_CALIBRATE: callTouchCalibrate(); break;
        case GOLF_DEVICE_RESET:
            golfOpenBox(this,
                        CGolfMessageBox::ShowById(kResetQuestion, GOLF_BOX_QUESTION, 0, 0, UI_ALIGN_CENTRE, 0, 0,
                                                  kBoxGap),
                        onResetConfirmed);
            break;
        default: break;
    }
}

void CGolfSettingsScreen::ShowVersionNotice() {
    char text[kVersionTextSize];
    golfVersionText(text, sizeof text);
    golfOpenBox(this,
                CGolfMessageBox::ShowText(text, GOLF_BOX_OK, 0, UI_ALIGN_LEFT, kVersionOffsetX, kVersionOffsetY,
                                          kBoxGap),
                nullptr);
}

void CGolfSettingsScreen::OnResetConfirmed(CGolfMessageBox* box) {
    // Only result 1 confirms; closing the question any other way changes nothing.
    if (!box || box->result != 1 || !theGolfSettings) return;
    theGolfSettings->SetDefaults();
    TakeCopies();
    // The status bar shows distances in the unit the settings now hold.
    CGolfStatusBar::SetMetres(options.distanceUnit);
    golfSetBacklightLevel();
    golfSetBacklightTimeout();
    // The notice is left to the next paint instead of being opened from the question's own closing
    // handler.
    resetNoticePending = 1;
    Invalidate();
}

// Meant to be called repeatedly, so each USB step first checks whether it is still needed. With
// the row chosen, status 0x3 enters storage mode and enables the function; 0x7 stays in it without
// enabling again; 0x5 has lost the host, so the function is disabled and the screen returns. If no
// host is there to begin with, the first call drops the request.
void CGolfSettingsScreen::UpdateUsbStorage() {
    if (theLockDisplayTaken.load() == 0) return;
    const uint32_t status = usbGetStatus();
    if ((status & kUsbOffered) == kUsbOffered) {
        // The host owns the storage: nothing may touch it from here.
        theInputEnabled = 0;
        theTouchLock = 1;
        // Drawn straight to the canvas, without going through Paint, on each call while the host
        // is connected.
        if (CCanvas* canvas = theCanvas) {
            canvas->DrawImage(0, 0, theMenu565Images, GOLF_PIC_USB_STORAGE);
            canvas->Present(0, 0, 0);
        }
        if (usbGetFunctionMode() != 0) usbSetFunctionMode(0);
        uint32_t mask = 0;
        usbGetMSObject(&mask);
        if (mask != kUsbStorageMask) {
            mask = kUsbStorageMask;
            usbSetMSObject(&mask);
        }
        if (!(status & kUsbEnabled)) usbEnableFunction();
        blSetLevel(kUsbBacklightLevel);
        golfSetBacklightLevel();
        return;
    }
    theInputEnabled = 1;
    theTouchLock = 0;
    theLockDisplayTaken = 0;
    // Makes the next paint rebuild the rows and select the remembered one again; Invalidate below
    // also replaces the USB picture.
    listsFilled = 0;
    if (status & kUsbEnabled) usbDisableFunction();
    blSetLevel(kUsbBacklightLevel);
    golfSetBacklightLevel();
    Invalidate();
}

CGolfScreen* golfMakeSettingsScreen() { return new CGolfSettingsScreen(nullptr); }
