#include "golf/app/golf_menu_items.h"

#include "golf/app/cards/golf_data_screen.h"
#include "golf/app/cards/score_card_lists.h"
#include "golf/app/root/golf_menu_screen.h"
#include "golf/app/search/course_search_screens.h"
#include "golf/app/settings/golf_settings_screen.h"
#include "golf/app/tools/golf_compass_screen.h"
#include "golf/app/tools/golf_distance_screen.h"
#include "golf/app/tools/golf_pedometer_screen.h"
#include "golf/app/tools/golf_satellite_screen.h"

// Each area keeps its own entry so that they grow apart.
void golfRegisterMenuItems() {
    // Item 0: the satellites (the menu's picture 24 shows them).
    theGolfMenuScreenMakers[0] = []() -> CGolfScreen* { return new CGolfSatelliteScreen(nullptr); };

    // Item 1, 2, 3: the stored data (with the score export), the rounds'
    // courses and shot maps, the score cards.
    theGolfMenuScreenMakers[1] = []() -> CGolfScreen* { return new CGolfDataScreen(nullptr); };
    theGolfMenuScreenMakers[2] = []() -> CGolfScreen* { return new CScoreCardListScreen(nullptr, GOLF_CARDS_COURSES); };
    theGolfMenuScreenMakers[3] = []() -> CGolfScreen* { return new CScoreCardListScreen(nullptr, GOLF_CARDS_TABLE); };

    // Item 4: the course search.
    theGolfMenuScreenMakers[4] = []() -> CGolfScreen* { return new CGpsCourseSearchScreen(nullptr); };

    // Item 5: the settings.
    theGolfMenuScreenMakers[5] = golfMakeSettingsScreen;

    // Item 6: the compass.
    theGolfMenuScreenMakers[6] = []() -> CGolfScreen* { return new CGolfCompassScreen(nullptr); };

    // Item 7: the pedometer.
    theGolfMenuScreenMakers[7] = []() -> CGolfScreen* { return new CGolfPedometerScreen(nullptr); };

    // Item 8: the distance screen.
    theGolfMenuScreenMakers[8] = []() -> CGolfScreen* { return new CGolfDistanceScreen(nullptr); };
}
