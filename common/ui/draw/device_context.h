#pragma once
// What the text operations draw through: the buffer a surface's pixels live
// in, whole. A canvas or a map frame makes one for its buffer and hands it
// to the views over that buffer; the views' own origin and size place and
// clip the text inside it.

#include <cstdint>

#include "common/ui/draw/surface.h"

struct UiDeviceContext {
    Rgb565* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t strideBytes = 0;
};
