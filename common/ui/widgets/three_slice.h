#pragma once
// Background pictures of boxes and fields: a bar stretched from three
// pictures (left end, a middle repeated as often as the width needs, right
// end), or one picture centred in the box. The text box, the text entry
// field and the image button draw their backgrounds with these.

#include <cstdint>

#include "common/ui/widgets/widget.h"

// How a box lays out its background picture.
enum : int32_t {
    UI_PICTURE_CENTRED = 1,
    UI_PICTURE_THREE_SLICE = 3,  // the picture and the two after it
};

// Pictures first, first + 1 and first + 2 of the set in the widget's window:
// the left end at (x, y), the middle at x + lw, x + lw + mw, ... while that
// is left of x + w - lw, and the right end straight after the last middle
// piece (lw, mw: the widths of the first two). Nothing when first is
// negative. A middle picture without width cannot fill the gap: the right
// end then goes to x + w - lw. The height is not used.
void uiDrawThreeSliceImage(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                           int32_t first);

// The picture centred in the box; on an axis where it is not smaller than
// the box it starts at the box's edge instead.
void uiDrawCentredImage(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                        int32_t index);

// The picture laid out by the mode (UI_PICTURE_...). 1 when it was drawn; 0
// for a negative set or index or another mode, which draw nothing.
int32_t uiDrawBoxPicture(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                         int32_t mode, int32_t index);
