#include "golf/app/golf_menu_items.h"

#include "golf/app/root/golf_menu_screen.h"

// Each area keeps its own entry so that they grow apart.
void golfRegisterMenuItems() {
    // Item 0: the distance screen.

    // Item 1, 2, 3: the score cards, the rounds' courses, the score export.

    // Item 4: the course search.

    // Item 5: the settings.
    // (golf/app/settings/golf_settings_screen.h)
    extern CGolfScreen* golfMakeSettingsScreen();
    theGolfMenuScreenMakers[5] = golfMakeSettingsScreen;

    // Item 6: the pedometer.

    // Item 7: the compass.

    // Item 8: the satellites.
}
