/*
 * Splits a number into three decimal places and draws them with equally wide digit pictures, so
 * short and long values keep the same columns.
 */
#include "golf/app/widgets/golf_digits.h"

#include <algorithm>

void golfNumberPlaces(int32_t value, int32_t places[3]) {
    const int32_t v = std::clamp(value, 0, GOLF_NUMBER_MAX);
    places[0] = v / 100;
    places[1] = v / 10 % 10;
    places[2] = v % 10;
    // The middle 0 is blanked only behind a blank first place: 7 gives -1, -1, 7, while 105 gives
    // 1, 0, 5.
    if (places[0] == 0) {
        places[0] = -1;
        if (places[1] == 0) places[1] = -1;
    }
}

void golfDrawNumber(CWidget* widget, ImageSetHandle set, int32_t base, int32_t value, int32_t blankPicture,
                    int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t dw = 0, dh = 0;
    widget->GetImageSize(set, base, &dw, &dh);
    const int32_t left = x + (w - 3 * dw) / 2;
    const int32_t top = y + (h - dh) / 2;
    int32_t places[3];
    golfNumberPlaces(value, places);
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t picture = blankPicture >= 0 ? blankPicture : places[i] < 0 ? -1 : base + places[i];
        if (picture >= 0) widget->DrawImageBlended(left + i * dw, top, set, picture);
    }
}
