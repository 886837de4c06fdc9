#include "golf/app/round/round_children.h"

#include "golf/app/tools/golf_compass_calibration_screen.h"

RoundChildMakers golfRoundChildMakers() {
    RoundChildMakers makers;
    makers.calibration = []() -> CGolfScreen* { return new CGolfCompassCalibrationScreen(nullptr); };
    return makers;
}

RoundChildMakers theRoundChildMakers = golfRoundChildMakers();
