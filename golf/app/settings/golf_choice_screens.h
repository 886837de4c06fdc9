#pragma once
// The settings screen's two kinds of sub-screen, each a titled list of the
// values one setting may take, opened with the setting's current value
// selected:
//   CGolfChoiceScreen (key click, backlight time-out, backlight level)
//     stores the choice into the settings screen's copies and at once into
//     theGolfSettings and the device, then closes;
//   CGolfOptionScreen (hole-view options, distance unit, body data) stores
//     into the settings screen's options copy only (the distance unit also
//     reaches the status bar at once); the body-data row takes its numbers
//     from the number pad.

#include <cstdint>

#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_screen.h"

class CGolfMenuList;
class CGolfTextBox;
class CGolfKeypadScreen;

// Rows of the choice screen.
enum : int32_t {
    GOLF_CHOICE_KEY_CLICK = 0,
    GOLF_CHOICE_TIMEOUT = 1,
    GOLF_CHOICE_LEVEL = 2,
};
// Rows of the option screen.
enum : int32_t {
    GOLF_OPTION_RINGS = 0,
    GOLF_OPTION_ARROW = 1,
    GOLF_OPTION_UNIT = 2,
    GOLF_OPTION_HOLE_CHANGE = 3,
    GOLF_OPTION_BODY = 4,
};
// The time-out list's values, in its order; 0 keeps the backlight on.
constexpr uint8_t GOLF_TIMEOUT_CHOICES[] = {5, 10, 20, 30, 60, 0};
constexpr int32_t GOLF_LEVEL_CHOICES = 6;
// MENU565 background of both screens.
constexpr int32_t GOLF_PIC_LIST_SCREEN = 15;

// What both share: the title, the list and the selection made once at the
// first paint.
class CGolfSettingListScreen : public CGolfScreen {
public:
    // The right title button is the back button.
    CGolfSettingListScreen(CWidget* parent, int32_t editedRow, const char* titleText);

    // The background, the initial selection once, the title buttons.
    void Paint(const UiEvent& event) override;
    // The list row that shows the setting's current value.
    virtual int32_t InitialRow() const = 0;
    virtual void OnItemSelected() = 0;

    int32_t row;
    int32_t selectionPending = 1;
    CGolfTextBox* title = nullptr;
    CGolfMenuList* list = nullptr;

protected:
    // A row of up to three text columns (null: an empty column).
    void AddRow(const char* text, const char* second = nullptr, const char* third = nullptr);
};

class CGolfChoiceScreen : public CGolfSettingListScreen {
public:
    // backlight and sound: the settings screen's copies, changed in place.
    CGolfChoiceScreen(CWidget* parent, GolfBacklightOptions* backlight, GolfSoundOptions* sound, int32_t row);

    int32_t InitialRow() const override;
    // Stores the selected row's value (a time-out also straight to the
    // device), writes both copies into theGolfSettings, applies the
    // backlight and closes.
    void OnItemSelected() override;

    GolfBacklightOptions* backlight;
    GolfSoundOptions* sound;
};

class CGolfOptionScreen : public CGolfSettingListScreen {
public:
    // options: the settings screen's copy, changed in place.
    CGolfOptionScreen(CWidget* parent, GolfOptions* options, int32_t row);

    int32_t InitialRow() const override;
    // Rows 0-3 store the choice and close; the body-data row opens the
    // number pad for the selected number.
    void OnItemSelected() override;
    // The pad's value becomes the number when it lies in 1..1000; the rows
    // are built again with it.
    void OnKeypadClosed(CGolfKeypadScreen* keypad);

    GolfOptions* options;
    int32_t entryRow = 0;  // 0 weight, 1 step length

private:
    void FillBodyRows();
};
