#pragma once
// What the score-card screens take from the rest of the program: the
// round's club from the course session, and the screens other areas build
// (the number keypad of a hole's strokes and putts, the shot map of one
// course block of a saved round), reached only through these functions.

#include <cstdint>

#include "golf/app/records/score_card_format.h"
#include "golf/app/widgets/golf_screen.h"

class CGolfClub;
class CGolfTextBox;

// Opens a child as every golf screen does: the opener hides, the child
// shows, and the opener shows again when the child closes.
void golfOpenChildScreen(CWidget* opener, CGolfScreen* child);
// The title box of the list screens: (6, 4), 230 x 28, "VL_GOTHIC_B" 20 x 20, shown.
CGolfTextBox* golfMakeListTitle(CWidget* parent, const char* text);

// The club of a round in the course session, loaded unless it is there
// already; null when the session is missing or the load failed (which may
// leave another club loaded).
CGolfClub* golfLoadRoundClub(uint16_t clubId);

// A new score keypad (strokes, or putts when putts is 1) titled with the
// caption and hole number; not shown. Null when it cannot be made.
CGolfScreen* golfMakeScoreKeypad(int32_t putts, const char16_t* caption, int32_t captionLength, int32_t hole);
// The number a keypad made above holds; GOLF_KEYPAD_NOTHING when none.
int32_t golfKeypadValue(const CGolfScreen* keypad);
// A new shot map of course block `block` of a saved round, which must
// outlive it; not shown. Null when it cannot be made.
CGolfScreen* golfMakeShotMap(RoundRecord* record, int32_t block);
