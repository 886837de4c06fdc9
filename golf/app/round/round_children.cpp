/*
 * Fills the table through which the round screen makes the screens it opens, so that only this
 * code needs their classes; the table is built once at program start and its entries are plain
 * functions without captured state.
 */
#include "golf/app/round/round_children.h"

#include "golf/app/cards/score_card_screen.h"
#include "golf/app/tools/golf_compass_calibration_screen.h"
#include "golf/app/views/crosshair_measure_screen.h"
#include "golf/app/views/hole_live_map_screen.h"
#include "golf/app/views/hole_overview_screen.h"

RoundChildMakers golfRoundChildMakers() {
    RoundChildMakers makers;
    makers.crosshair = [](int32_t courseIndex, int32_t hole) -> CGolfScreen* {
        return new CCrosshairMeasureScreen(nullptr, courseIndex, hole);
    };
    makers.overview = [](int32_t courseIndex, int32_t hole) -> CGolfScreen* {
        return new CHoleOverviewScreen(nullptr, courseIndex, hole);
    };
    // The card gets a pointer to the round's record, not a copy, so the record must outlive the
    // card.
    makers.scoreCard = [](RoundRecord* record) -> CGolfScreen* {
        return new CScoreCardScreen(nullptr, record, GOLF_CARD_IN_PLAY);
    };
    makers.scoreCardChanged = [](CGolfScreen* screen) {
        // A null screen or one of another class counts as unchanged.
        auto* card = dynamic_cast<CScoreCardScreen*>(screen);
        return card != nullptr && card->changed != 0;
    };
    makers.calibration = []() -> CGolfScreen* { return new CGolfCompassCalibrationScreen(nullptr); };
    makers.liveMap = [](const RoundLiveMapArgs& a) -> CGolfScreen* {
        return new CHoleLiveMapScreen(nullptr, a.courseIndex, a.hole, a.tapX, a.tapY, a.imageX, a.imageY,
                                      a.latitude, a.longitude, a.shotDistance, a.view);
    };
    return makers;
}

RoundChildMakers theRoundChildMakers = golfRoundChildMakers();
