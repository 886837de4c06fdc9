#include "golf/app/golf_menu_items.h"

#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/tools/golf_compass_screen.h"
#include "golf/app/tools/golf_distance_screen.h"
#include "golf/app/tools/golf_pedometer_screen.h"
#include "golf/app/tools/golf_satellite_screen.h"

// Each area keeps its own entry so that they grow apart.
void golfRegisterMenuItems() {
    // Item 0: the satellites (the menu's picture 24 shows them).
    theGolfMenuScreenMakers[0] = []() -> CGolfScreen* { return new CGolfSatelliteScreen(nullptr); };

    // Item 1, 2, 3: the score cards, the rounds' courses, the score export.

    // Item 4: the course search.

    // Item 5: the settings.

    // Item 6: the compass.
    theGolfMenuScreenMakers[6] = []() -> CGolfScreen* { return new CGolfCompassScreen(nullptr); };

    // Item 7: the pedometer.
    theGolfMenuScreenMakers[7] = []() -> CGolfScreen* { return new CGolfPedometerScreen(nullptr); };

    // Item 8: the distance screen.
    theGolfMenuScreenMakers[8] = []() -> CGolfScreen* { return new CGolfDistanceScreen(nullptr); };
}
