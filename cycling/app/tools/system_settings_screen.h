#pragma once
// The settings page of the cycling program: one box list of twelve rows,
// six switches and five commands. The screen edits private copies of the
// option bytes and of the current mode's display record and writes them
// into theSettings after every change, so the map screens and the device
// hooks see them at once; the settings file is written once, on close. The
// backlight changes reach the device at once.

#include <cstdint>

#include "common/ui/widgets/screen.h"
#include "cycling/app/records/cyc_settings.h"

class CBoxList;
class CNumberEntryDialog;

// Rows of the list.
enum : int32_t {
    CYC_SET_ROW_CLOCK = 0,
    CYC_SET_ROW_AUTO_OFF = 1,
    CYC_SET_ROW_HEADING_UP = 2,
    CYC_SET_ROW_COMPASS = 3,
    CYC_SET_ROW_SNAP = 4,
    CYC_SET_ROW_KEY_CLICK = 5,
    CYC_SET_ROW_GPS_INFO = 6,
    CYC_SET_ROW_TOUCH = 7,
    CYC_SET_ROW_COMPASS_CALIB = 8,
    CYC_SET_ROW_RESET = 9,
    CYC_SET_ROW_VERSION = 10,
    CYC_SET_ROW_COUNT = 12,  // the last row is empty
};

// Indexes into the screen's option copy (theSettings bytes 2 to 8).
enum : int32_t {
    CYC_OPT_CLOCK12 = 0,
    CYC_OPT_HEADING_UP = 1,
    CYC_OPT_AUTO_OFF = 2,
    CYC_OPT_KEY_CLICK = 3,
    CYC_OPT_SOUNDS = 4,
    CYC_OPT_SEVEN = 5,
    CYC_OPT_TIMEOUT = 6,
    CYC_OPT_COUNT = 7,
};

constexpr int32_t CYC_SETTINGS_TITLE = 83;        // of theMainMenuImages
constexpr int32_t CYC_TIMEOUT_TITLE = 77;         // of theMainMenuImages
constexpr int32_t CYC_RESET_QUESTION = 37;        // of theCommonImages
constexpr int32_t CYC_RESET_DONE = 38;            // of theCommonImages
constexpr int32_t CYC_TIMEOUT_GAUGE = 520;        // of theMenuImages: left, middle, right
constexpr int32_t CYC_TIMEOUT_UNIT = 391;         // of theMenuImages
constexpr int32_t CYC_TIMEOUT_GAUGE_WIDTH = 26;
constexpr int32_t CYC_BACKLIGHT_LEVEL = 6;
constexpr uint32_t CYC_RESET_MAP_SCALE = 5000;

// Where the touch-calibration library is looked for; empty: beside the
// program. The tests point it at a stub.
extern char theTouchLibraryFolder[PLAT_MAX_PATH];

// The time-out as typed: a decimal number kept to its low 8 bits.
uint8_t cycTimeoutFromDigits(const char* text);

class CSystemSettingsScreen : public CScreen {
public:
    explicit CSystemSettingsScreen(CWidget* parent);
    // Writes the copies back, saves the settings and sets the backlight
    // time-out for the state left behind.
    ~CSystemSettingsScreen() override;

    void CreateList();
    void FillRows();
    // The value pictures of rows 0 to 5 and the row 1 gauge from the copies.
    void RefreshRows();
    void OnItem();
    // The dialog, or null while auto-off is off.
    CNumberEntryDialog* EditTimeout();
    void OnTimeoutEntered(CNumberEntryDialog* dialog);
    CScreen* ConfirmReset();
    void OnResetAnswer(int32_t result);
    void OnChildClosed();
    // The sub-screen opened.
    CScreen* OpenGpsInfo();
    CScreen* OpenCompassCalibration();
    CScreen* OpenVersion();
    void CalibrateTouch();

    CBoxList* List() const { return m_list; }
    const uint8_t* Options() const { return m_options; }
    const DisplayConfig& Display() const { return m_display; }

private:
    void WriteBack();
    CScreen* OpenChild(CScreen* child);
    void ApplyBacklight(int32_t timeout);
    static void OnSubItem(void* screen, const char* name, int32_t argument, void* context);
    static void OnGauge(void* screen, const char* name, int32_t argument, void* context);
    static void OnChildGone(void* screen, const UiEvent& event, void* context);
    static void OnTimeoutGone(void* screen, const UiEvent& event, void* dialog);
    static void OnResetGone(void* screen, const UiEvent& event, void* box);

    CBoxList* m_list = nullptr;
    uint8_t m_options[CYC_OPT_COUNT] = {};
    DisplayConfig m_display{};
};

