/*
 * Connects the start-hole list to the round screen through two replaceable function pointers,
 * which start out as the functions below.
 */
#include "golf/app/search/golf_round_link.h"

#include "golf/app/round/round_screen.h"

GolfRoundMaker theGolfRoundMaker = golfMakeRoundScreen;
GolfRoundCourse theGolfRoundCourse = golfRoundScreenCourse;

CGolfScreen* golfMakeRoundScreen(uint16_t clubId, int32_t courseIndex, int32_t holeIndex) {
    // Keeps the casts below from wrapping: 256 would become 0.
    if (courseIndex < 0 || courseIndex > 255 || holeIndex < 1 || holeIndex > 255) return nullptr;
    return new CRoundScreen(nullptr, clubId, static_cast<uint8_t>(courseIndex), static_cast<uint8_t>(holeIndex));
}

int32_t golfRoundScreenCourse(CGolfScreen* round) {
    // A null round also gives -1, as dynamic_cast passes null through.
    auto* screen = dynamic_cast<CRoundScreen*>(round);
    return screen ? screen->CourseIndex() : -1;
}
