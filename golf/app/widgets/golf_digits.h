#pragma once
// Three-digit numbers drawn with digit pictures, as the golf buttons and
// text boxes show hole numbers, pars and scores.

#include <cstdint>

#include "common/ui/widgets/widget.h"

// Picture shown in every place of a number that has no value.
constexpr int32_t GOLF_BLANK_DIGIT_PICTURE = 152;
constexpr int32_t GOLF_NUMBER_MAX = 999;

// The places of value (kept to 0..999) written "%03d": -1 for a place left
// blank (a leading 0, and a second 0 after it), else the digit. The last
// place always shows its digit.
void golfNumberPlaces(int32_t value, int32_t places[3]);

// The number's three places centred in the rectangle, each place the size
// of the base picture (digit d is picture base + d of the set), drawn
// blended. With blankPicture >= 0 that picture fills all three places.
void golfDrawNumber(CWidget* widget, ImageSetHandle set, int32_t base, int32_t value, int32_t blankPicture,
                    int32_t x, int32_t y, int32_t w, int32_t h);
