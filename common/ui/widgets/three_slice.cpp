/*
 * Places pictures by their measured sizes in a widget's window. One call chooses the layout by
 * mode and hands the box on to either the three-part bar or the centred picture.
 */
#include "common/ui/widgets/three_slice.h"

#include <algorithm>

void uiDrawThreeSliceImage(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t, ImageSetHandle set,
                           int32_t first) {
    if (!widget || first < 0) return;
    int32_t endW = 0, middleW = 0;
    widget->GetImageSize(set, first, &endW, nullptr);
    widget->GetImageSize(set, first + 1, &middleW, nullptr);
    widget->DrawImage(x, y, set, first);
    // 64 bits: a box near the 32-bit limit must not wrap the running offset.
    int64_t offset = endW;
    // The right end's place is reckoned with the left end's width, so the two end pictures are
    // taken to be equally wide.
    const int64_t end = int64_t{w} - endW;
    // With w 100, a left end of 10 and a middle of 20, the limit is 90: middles go at 10, 30, 50
    // and 70, the right end at 90. Without the width test a middle of 0 would loop for ever.
    if (middleW > 0)
        for (; offset < end; offset += middleW) widget->DrawImage(static_cast<int32_t>(x + offset), y, set, first + 1);
    else
        offset = std::max(offset, end);
    widget->DrawImage(static_cast<int32_t>(x + offset), y, set, first + 2);
}

void uiDrawCentredImage(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                        int32_t index) {
    if (!widget || index < 0) return;
    int32_t imageW = 0, imageH = 0;
    widget->GetImageSize(set, index, &imageW, &imageH);
    widget->DrawImage(imageW < w ? x + (w - imageW) / 2 : x, imageH < h ? y + (h - imageH) / 2 : y, set, index);
}

int32_t uiDrawBoxPicture(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set,
                         int32_t mode, int32_t index) {
    if (set < 0 || index < 0) return 0;
    switch (mode) {
        case UI_PICTURE_CENTRED: uiDrawCentredImage(widget, x, y, w, h, set, index); return 1;
        case UI_PICTURE_THREE_SLICE: uiDrawThreeSliceImage(widget, x, y, w, h, set, index); return 1;
        default: return 0;
    }
}
