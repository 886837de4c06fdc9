#pragma once
// The golf program's settings page (main menu item 5): two tabs, each a
// list. The first edits the hole-view options and the body data on option
// screens; the second holds the key click and the backlight (choice
// screens), the USB mass-storage mode, the version notice, the touch
// calibration and the factory reset.
//
// The screen edits copies of the settings' options, sound and backlight
// parts; they go into theGolfSettings, and the file is saved, when the
// screen goes (also when the program ends with it open). The choice
// screens write sound and backlight through at once.
//
// While it is open a tick thread posts GOLF_MSG_TICK every 500 ms; the
// tick runs the USB storage mode, which holds the display and drops all
// input while a host uses the device's storage.

#include <atomic>
#include <cstdint>

#include "common/platform/platform.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_screen.h"
#include "host/host_registry.h"
#include "host/host_thread.h"

class CGolfButton;
class CGolfIconList;
class CGolfTextBox;
class CGolfMessageBox;

constexpr int32_t GOLF_SETTINGS_TABS = 2;
constexpr int32_t GOLF_SETTINGS_TICK_MS = 500;
// The registry text buffer, its terminator included.
constexpr int32_t GOLF_REGISTRY_TEXT_BYTES = 64;

// Rows of the second tab.
enum : int32_t {
    GOLF_DEVICE_KEY_CLICK = 0,
    GOLF_DEVICE_TIMEOUT = 1,
    GOLF_DEVICE_LEVEL = 2,
    GOLF_DEVICE_USB = 3,
    GOLF_DEVICE_VERSION = 4,
    GOLF_DEVICE_CALIBRATE = 5,
    GOLF_DEVICE_RESET = 6,
};

// MENU565 pictures (the page buttons are the golf lists') and MENU4444 tab
// labels.
enum : int32_t {
    GOLF_PIC_USB_STORAGE = 3,
    GOLF_PIC_SETTINGS_LEFT_TAB = 10,
    GOLF_PIC_SETTINGS_LIST = 11,
    GOLF_PIC_SETTINGS_RIGHT_TAB = 12,
    GOLF_PIC_TAB_OPTIONS = 96,  // 97 selected
    GOLF_PIC_TAB_DEVICE = 100,  // 101 selected
};

class CGolfSettingsScreen : public CGolfScreen {
public:
    explicit CGolfSettingsScreen(CWidget* parent);
    // Writes the copies into theGolfSettings and saves, stops the tick
    // thread (flag, wake, join) and gives the display back.
    ~CGolfSettingsScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // The shown list's chosen row: a sub-screen, the USB request, a notice
    // or the reset question.
    void OnItemSelected();
    // The reset question's answer (1: yes).
    void OnResetConfirmed(CGolfMessageBox* box);
    // Every tick while the USB request is set: holds the display and the
    // input while a host uses the storage, else ends the request.
    void UpdateUsbStorage();
    // Switches to the tab; the row index stays.
    void ShowTab(int32_t newTab);

    static uint32_t TickThread(void* self);

    int32_t pressedTab = -1;
    CGolfTextBox* title = nullptr;
    int32_t tab = 0;
    int32_t resetNoticePending = 0;
    CGolfButton* tabButtons[GOLF_SETTINGS_TABS] = {};
    CGolfIconList* lists[GOLF_SETTINGS_TABS] = {};
    GolfOptions options{};
    GolfSoundOptions sound{};
    GolfBacklightOptions backlight{};
    int32_t item = 0;
    CGolfButton* pageUp = nullptr;
    CGolfButton* pageDown = nullptr;
    int32_t pageUpPressed = 0;
    int32_t pageDownPressed = 0;
    int32_t listsFilled = 0;

private:
    void OnTick(const UiEvent&) { UpdateUsbStorage(); }
    void TakeCopies();
    void FillLists();
    void ShowVersionNotice();

    int32_t shownTab = -1;  // the tab whose list took the row index
    std::atomic<int32_t> m_stop{0};
    CHostEvent m_wake{true, false};
    ThreadRecord m_tick = {};
};

// The screen maker of main menu item 5.
CGolfScreen* golfMakeSettingsScreen();

// A text value of the registry, each UTF-16 unit narrowed to its low byte,
// into out (at least GOLF_REGISTRY_TEXT_BYTES bytes). 1 when read; 0, and
// out empty, when the key or value is missing, or the value does not end
// inside GOLF_REGISTRY_TEXT_BYTES bytes.
int32_t golfReadRegistryText(HostRegKey root, const char16_t* keyName, const char16_t* valueName, char* out);
// The version notice: "OS Info:<device description>\nSW Info:V<version>",
// the description "Unkown" when it cannot be read and the version empty
// when the program's .inf file or its "version" key is missing.
void golfVersionText(char* out, size_t size);
