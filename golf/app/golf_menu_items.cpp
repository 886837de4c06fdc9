#include "golf/app/golf_menu_items.h"

#include "golf/app/cards/golf_data_screen.h"
#include "golf/app/cards/score_card_lists.h"
#include "golf/app/root/golf_menu_screen.h"

// Each area keeps its own entry so that they grow apart.
void golfRegisterMenuItems() {
    // Item 0: the distance screen.

    // Item 1, 2, 3: the stored data (with the score export), the rounds'
    // courses and shot maps, the score cards.
    theGolfMenuScreenMakers[1] = []() -> CGolfScreen* { return new CGolfDataScreen(nullptr); };
    theGolfMenuScreenMakers[2] = []() -> CGolfScreen* { return new CScoreCardListScreen(nullptr, GOLF_CARDS_COURSES); };
    theGolfMenuScreenMakers[3] = []() -> CGolfScreen* { return new CScoreCardListScreen(nullptr, GOLF_CARDS_TABLE); };

    // Item 4: the course search.

    // Item 5: the settings.

    // Item 6: the pedometer.

    // Item 7: the compass.

    // Item 8: the satellites.
}
