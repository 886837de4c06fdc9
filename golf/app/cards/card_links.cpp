/*
 * Joins the card screens to the course session, the keypad and the shot map. The screen builders
 * return the plain base type, so a caller keeps that pointer and hands it back later, for instance
 * to read a keypad's number.
 */
#include "golf/app/cards/card_links.h"

#include "common/app/app_screens.h"
#include "golf/app/settings/golf_keypad_screen.h"
#include "golf/app/views/shot_map_screen.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_session.h"

void golfOpenChildScreen(CWidget* opener, CGolfScreen* child) {
    opener->Hide();
    child->Show();
    // The handler hangs on the child's destroy message with the opener as its target, so the child
    // need not know who opened it.
    child->AddMessageHandler(UI_MSG_DESTROY, opener, cycShowParentOnChildClose, nullptr);
}

CGolfTextBox* golfMakeListTitle(CWidget* parent, const char* text) {
    constexpr int32_t kX = 6, kY = 4, kW = 230, kH = 28, kFontSize = 20;
    auto* title = new CGolfTextBox(parent, kX, kY, kW, kH, text);
    title->SetFont("VL_GOTHIC_B", kFontSize, kFontSize);
    title->Show();
    return title;
}

CGolfClub* golfLoadRoundClub(uint16_t clubId) {
    CCourseSession* session = theCourseSession;
    if (!session || clubId == 0) return nullptr;
    // The round in play holds courses and holes of the loaded club: a
    // reload of the same club would pull them from under it.
    CGolfClub* club = session->GetClub();
    if (club && club->GetId() == clubId) return club;
    if (session->LoadClub(clubId) != 1) return nullptr;
    club = session->GetClub();
    // The id is compared again after a successful load, so a caller gets the club it asked for or
    // null.
    return club && club->GetId() == clubId ? club : nullptr;
}

CGolfScreen* golfMakeScoreKeypad(int32_t putts, const char16_t* caption, int32_t captionLength, int32_t hole) {
    return new CGolfKeypadScreen(nullptr, GOLF_KEYPAD_SCORE, putts, caption, captionLength, hole);
}

int32_t golfKeypadValue(const CGolfScreen* keypad) {
    // The checked cast turns a null pointer or any other kind of screen into GOLF_KEYPAD_NOTHING.
    const auto* pad = dynamic_cast<const CGolfKeypadScreen*>(keypad);
    return pad ? pad->value : GOLF_KEYPAD_NOTHING;
}

CGolfScreen* golfMakeShotMap(RoundRecord* record, int32_t block) {
    return new CShotMapScreen(nullptr, record, block);
}
