#include "golf/app/cards/card_links.h"

#include "golf/app/settings/golf_keypad_screen.h"
#include "golf/app/views/shot_map_screen.h"
#include "golf/course/course_session.h"

CGolfClub* golfLoadRoundClub(uint16_t clubId) {
    CCourseSession* session = theCourseSession;
    if (!session || clubId == 0) return nullptr;
    if (session->LoadClub(clubId) != 1) return nullptr;
    CGolfClub* club = session->GetClub();
    return club && club->GetId() == clubId ? club : nullptr;
}

CGolfScreen* golfMakeScoreKeypad(int32_t putts, const char16_t* caption, int32_t captionLength, int32_t hole) {
    return new CGolfKeypadScreen(nullptr, GOLF_KEYPAD_SCORE, putts, caption, captionLength, hole);
}

int32_t golfKeypadValue(const CGolfScreen* keypad) {
    const auto* pad = dynamic_cast<const CGolfKeypadScreen*>(keypad);
    return pad ? pad->value : GOLF_KEYPAD_NOTHING;
}

CGolfScreen* golfMakeShotMap(RoundRecord* record, int32_t block) {
    return new CShotMapScreen(nullptr, record, block);
}
