#include "common/ui/draw/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/ui/draw/line_walk.h"
#include "common/ui/draw/polygon_edges.h"

CSurface::CSurface() = default;

// Out of line: the edge table is a complete type only here and in the polygon code.
CSurface::~CSurface() = default;

void CSurface::Set(UiDeviceContext* context, Rgb565* pixels, int32_t width, int32_t height, int32_t strideBytes,
                   int32_t originX, int32_t originY) {
    if (context) m_context = context;
    m_pixels = pixels;
    m_stride = strideBytes / 2;
    if (IsRotated()) {
        std::swap(width, height);
        std::swap(originX, originY);
    }
    m_width = width;
    m_height = height;
    m_originX = originX;
    m_originY = originY;
}

int32_t CSurface::MakeSubView(CSurface* child, int32_t x, int32_t y, int32_t w, int32_t h) const {
    int64_t cx = x, cy = y, cw = w, ch = h;
    if (cx < 0) {
        cw += cx;
        cx = 0;
    }
    if (cy < 0) {
        ch += cy;
        cy = 0;
    }
    // A child reaching past this view would draw outside it, and perhaps
    // outside the buffer: cut it here rather than trust every caller.
    cw = std::min<int64_t>(cw, int64_t{LogicalWidth()} - cx);
    ch = std::min<int64_t>(ch, int64_t{LogicalHeight()} - cy);
    if (cw < 1 || ch < 1) cw = ch = 0;
    int32_t originX = IsRotated() ? m_originY : m_originX;
    int32_t originY = IsRotated() ? m_originX : m_originY;
    // An empty child keeps an origin inside the parent's range; it draws nothing anyway.
    cx = std::min<int64_t>(cx, LogicalWidth());
    cy = std::min<int64_t>(cy, LogicalHeight());
    child->Set(m_context, m_pixels, static_cast<int32_t>(cw), static_cast<int32_t>(ch), m_stride * 2,
               static_cast<int32_t>(originX + cx), static_cast<int32_t>(originY + cy));
    return cw > 0 && ch > 0 ? 1 : 0;
}

Rgb565* CSurface::PixelAddress(int32_t x, int32_t y) const {
    return IsRotated() ? RawAddress(y, x) : RawAddress(x, y);
}

// ---- Block copy -------------------------------------------------------------

void CSurface::Blit(int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
                    const Rgb565* source, int32_t sourceStrideBytes) {
    if (!source || !m_pixels) return;
    const intptr_t sourceStride = (sourceStrideBytes & ~1) / 2;
    // bw and bh: the block's extent along the buffer's x and y. Source
    // columns run along the buffer's x, unless the view is rotated: then
    // source rows do.
    int64_t bx = IsRotated() ? y : x, by = IsRotated() ? x : y;
    int64_t sx = sourceX, sy = sourceY;
    int64_t bw = IsRotated() ? h : w, bh = IsRotated() ? w : h;
    int64_t& sourceAlongX = IsRotated() ? sy : sx;
    int64_t& sourceAlongY = IsRotated() ? sx : sy;
    if (bx < 0) {
        sourceAlongX -= bx;
        bw += bx;
        bx = 0;
    }
    if (by < 0) {
        sourceAlongY -= by;
        bh += by;
        by = 0;
    }
    bw = std::min<int64_t>(bw, m_width - bx);
    bh = std::min<int64_t>(bh, m_height - by);
    if (bw < 1 || bh < 1) return;
    if (!IsRotated()) {
        for (int64_t r = 0; r < bh; ++r)
            std::memmove(RawAddress(static_cast<int32_t>(bx), static_cast<int32_t>(by + r)),
                         source + (sy + r) * sourceStride + sx, static_cast<size_t>(bw) * sizeof(Rgb565));
        return;
    }
    // Source row r becomes buffer column bx + r, source column c buffer row
    // by + c. Bands of 16 source rows keep both sides' cache lines warm.
    for (int64_t band = 0; band < bw; band += 16) {
        const int64_t rows = std::min<int64_t>(16, bw - band);
        const Rgb565* in = source + (sy + band) * sourceStride + sx;
        for (int64_t c = 0; c < bh; ++c) {
            Rgb565* out = RawAddress(static_cast<int32_t>(bx + band), static_cast<int32_t>(by + c));
            for (int64_t r = 0; r < rows; ++r) out[r] = in[r * sourceStride + c];
        }
    }
}

// ---- Spans and rectangles -------------------------------------------------

void CSurface::HLineRaw(int32_t x1, int32_t x2, int32_t y, Rgb565 colour) {
    if (y < 0 || y >= m_height) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x2 < 0 || x1 >= m_width) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width - 1);
    std::fill_n(RawAddress(x1, y), x2 - x1 + 1, colour);
}

void CSurface::VLineRaw(int32_t x, int32_t y1, int32_t y2, Rgb565 colour) {
    if (x < 0 || x >= m_width) return;
    if (y1 > y2) std::swap(y1, y2);
    if (y2 < 0 || y1 >= m_height) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, m_height - 1);
    Rgb565* p = RawAddress(x, y1);
    for (int32_t y = y1; y <= y2; ++y, p += m_stride) *p = colour;
}

namespace {
// Clamps a 64-bit value into 32 bits; used where an end point plus an
// offset may leave the 32-bit range (far off-screen map points).
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void CSurface::SpanRaw(int64_t x1, int64_t x2, int64_t y, Rgb565 colour) {
    HLineRaw(clamp32(x1), clamp32(x2), clamp32(y), colour);
}

void CSurface::ColumnRaw(int64_t x, int64_t y1, int64_t y2, Rgb565 colour) {
    VLineRaw(clamp32(x), clamp32(y1), clamp32(y2), colour);
}

void CSurface::FillRectRaw(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour) {
    if (w < 1 || h < 1) return;
    // Each row clips by itself, so only the rows inside the view matter.
    int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + h - 1, m_height - 1);
    for (int64_t row = top; row <= bottom; ++row) SpanRaw(x, int64_t{x} + w - 1, row, colour);
}

void CSurface::DrawHLine(int32_t x1, int32_t x2, int32_t y, Rgb565 colour) {
    if (IsRotated())
        VLineRaw(y, x1, x2, colour);
    else
        HLineRaw(x1, x2, y, colour);
}

void CSurface::DrawVLine(int32_t x, int32_t y1, int32_t y2, Rgb565 colour) {
    if (IsRotated())
        HLineRaw(y1, y2, x, colour);
    else
        VLineRaw(x, y1, y2, colour);
}

void CSurface::DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour) {
    if (w < 1 || h < 1) return;
    int32_t right = clamp32(int64_t{x} + w - 1), bottom = clamp32(int64_t{y} + h - 1);
    DrawHLine(x, right, y, colour);
    DrawHLine(x, right, bottom, colour);
    DrawVLine(x, y, bottom, colour);
    DrawVLine(right, y, bottom, colour);
}

void CSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour) {
    if (IsRotated())
        FillRectRaw(y, x, h, w, colour);
    else
        FillRectRaw(x, y, w, h, colour);
}

void CSurface::Clear(Rgb565 colour, int32_t mode, int32_t imageSet, int32_t imageIndex) {
    if (mode == 5)
        TileImage(imageSet, imageIndex);
    else
        FillRect(0, 0, LogicalWidth(), LogicalHeight(), colour);
}

// ---- One-pixel line ---------------------------------------------------------

void CSurface::LineRaw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour) {
    if (!uiClipSegment(&x1, &y1, &x2, &y2, m_width - 1, m_height - 1)) return;
    // Both ends are inside now, and so is every pixel between them. A
    // diagonal steps in y.
    const UiLineWalk walk = uiLineWalk(x1, y1, x2, y2, std::abs(x2 - x1) <= std::abs(y2 - y1));
    if (walk.alongY)
        uiBresenham(walk, [&](int32_t y, int32_t x) { *RawAddress(x, y) = colour; });
    else
        uiBresenham(walk, [&](int32_t x, int32_t y) { *RawAddress(x, y) = colour; });
}

// ---- Filled circle ------------------------------------------------------------

void CSurface::FillCircle(int32_t centreX, int32_t centreY, int32_t radius, Rgb565 colour) {
    if (radius < 0) return;
    int64_t cx = IsRotated() ? centreY : centreX, cy = IsRotated() ? centreX : centreY;
    // Every span is clipped anyway; a circle wholly outside costs nothing.
    if (cx + radius < 0 || cy + radius < 0 || cx - radius >= m_width || cy - radius >= m_height) return;
    int64_t x = 0, y = radius, d = 1 - int64_t{radius};
    int64_t east = 3, southEast = 5 - 2 * int64_t{radius};
    while (y >= x) {
        SpanRaw(cx - x, cx + x, cy + y, colour);
        SpanRaw(cx - x, cx + x, cy - y, colour);
        SpanRaw(cx - y, cx + y, cy + x, colour);
        SpanRaw(cx - y, cx + y, cy - x, colour);
        if (d < 0) {
            d += east;
            southEast += 2;
        } else {
            d += southEast;
            southEast += 4;
            --y;
        }
        ++x;
        east += 2;
    }
}

void CSurface::FillCircleByPixels(int32_t centreX, int32_t centreY, int32_t radius, Rgb565 colour) {
    if (radius < 0) return;
    // uiPutPixel drops what lies outside; buffer coordinates on a turned view.
    const int64_t cx = IsRotated() ? centreY : centreX, cy = IsRotated() ? centreX : centreY;
    if (cx + radius < 0 || cy + radius < 0 || cx - radius >= m_width || cy - radius >= m_height) return;
    auto put = [&](int64_t px, int64_t py) {
        if (px >= 0 && py >= 0 && px < m_width && py < m_height)
            uiPutPixel(this, static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
    };
    int64_t x = 0, y = radius, d = 1 - int64_t{radius};
    int64_t a = 3, b = 5 - 2 * int64_t{radius};
    while (y >= x) {
        put(cx + x, cy + y);
        put(cx - x, cy + y);
        put(cx + x, cy - y);
        put(cx - x, cy - y);
        put(cx + y, cy + x);
        put(cx - y, cy + x);
        put(cx + y, cy - x);
        put(cx - y, cy - x);
        if (d < 0) {
            d += a;
            b += 2;
        } else {
            d += b;
            b += 4;
            --y;
        }
        a += 2;
        ++x;
    }
}

// ---- Blending -----------------------------------------------------------------

namespace {

// A blend toward one colour, worked out once for each of the 32 reds, 64
// greens and 32 blues a pixel can hold, so a span does no division per
// pixel. Each entry is that channel's share of the packed result; packing
// is a plain OR of the three, so the sum of the shares is exactly it.
struct BlendTable {
    Rgb565 red[32];
    Rgb565 green[64];
    Rgb565 blue[32];

    BlendTable(Rgb565 colour, int32_t alpha, int32_t divisor) {
        auto blend = [&](int64_t old8, int64_t new8) {
            // Signed division rounds toward zero, as the pictures expect.
            return static_cast<int32_t>(old8 + (new8 - old8) * alpha / divisor);
        };
        for (int i = 0; i < 32; ++i) red[i] = uiPackRgb565(blend(i << 3, uiRed8(colour)), 0, 0);
        for (int i = 0; i < 64; ++i) green[i] = uiPackRgb565(0, blend(i << 2, uiGreen8(colour)), 0);
        for (int i = 0; i < 32; ++i) blue[i] = uiPackRgb565(0, 0, blend(i << 3, uiBlue8(colour)));
    }
    void Apply(Rgb565* p, int32_t count) const {
        for (int32_t i = 0; i < count; ++i) p[i] = red[p[i] >> 11] | green[(p[i] >> 5) & 63] | blue[p[i] & 31];
    }
};

}  // namespace

void CSurface::BlendHLineRaw(int32_t x1, int32_t x2, int32_t y, Rgb565 colour, int32_t alpha, int32_t divisor) {
    if (divisor == 0) return;  // no fraction to blend by
    if (y < 0 || y >= m_height) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x2 < 0 || x1 >= m_width) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width - 1);
    BlendTable(colour, alpha, divisor).Apply(RawAddress(x1, y), x2 - x1 + 1);
}

void CSurface::BlendRectRaw(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour, int32_t alpha,
                            int32_t divisor) {
    if (divisor == 0) return;  // no fraction to blend by
    if (w < 1 || h < 1) return;
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t{x} + w - 1, m_width - 1);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + h - 1, m_height - 1);
    if (left > right || top > bottom) return;
    const BlendTable table(colour, alpha, divisor);
    const int32_t count = static_cast<int32_t>(right - left + 1);
    for (int64_t row = top; row <= bottom; ++row)
        table.Apply(RawAddress(static_cast<int32_t>(left), static_cast<int32_t>(row)), count);
}

// ---- Shared routines ------------------------------------------------------------

namespace {

// Clips one axis of a segment: a is the axis being clipped to 0 .. max, b
// the other coordinate, da and db the segment's extents as passed in. False
// when the segment lies outside on this axis.
bool clipAxis(int64_t& a1, int64_t& b1, int64_t& a2, int64_t& b2, int64_t da, int64_t db, int64_t max) {
    if (da == 0) return a1 >= 0 && a1 <= max;
    // Work from the end with the smaller a.
    int64_t& aLow = da > 0 ? a1 : a2;
    int64_t& bLow = da > 0 ? b1 : b2;
    int64_t& aHigh = da > 0 ? a2 : a1;
    int64_t& bHigh = da > 0 ? b2 : b1;
    if (aLow > max || aHigh < 0) return false;
    if (aLow < 0) {
        bLow -= aLow * db / da;
        aLow = 0;
    }
    if (aHigh > max) {
        bHigh += (max - aHigh) * db / da;
        aHigh = max;
    }
    return true;
}

}  // namespace

int32_t uiClipSegment(int32_t* px1, int32_t* py1, int32_t* px2, int32_t* py2, int32_t xMax, int32_t yMax) {
    if (xMax < 0 || yMax < 0) return 0;  // an empty view keeps nothing
    int64_t x1 = *px1, y1 = *py1, x2 = *px2, y2 = *py2;
    auto inside = [](int64_t v, int64_t max) { return v >= 0 && v <= max; };
    if (inside(x1, xMax) && inside(x2, xMax) && inside(y1, yMax) && inside(y2, yMax)) return 1;
    // In 64 bits nothing overflows: a moved end stays between the two ends
    // as passed in, so each product is a 32-bit coordinate times the
    // difference of two 32-bit values. Both axes use the extents as passed in.
    const int64_t dx = x2 - x1, dy = y2 - y1;
    if (!clipAxis(x1, y1, x2, y2, dx, dy, xMax)) return 0;
    if (!clipAxis(y1, x1, y2, x2, dy, dx, yMax)) return 0;
    *px1 = static_cast<int32_t>(std::clamp<int64_t>(x1, 0, xMax));
    *py1 = static_cast<int32_t>(std::clamp<int64_t>(y1, 0, yMax));
    *px2 = static_cast<int32_t>(std::clamp<int64_t>(x2, 0, xMax));
    *py2 = static_cast<int32_t>(std::clamp<int64_t>(y2, 0, yMax));
    return 1;
}

int32_t uiIntSqrt(int32_t n) {
    if (n <= 0) return 0;
    // Bit by bit, two places per round. Starting at 2^30 covers every
    // positive 32-bit value; smaller values give the same result as ever.
    uint32_t rest = static_cast<uint32_t>(n), result = 0, bit = 0x40000000u;
    while (bit > rest) bit >>= 2;
    while (bit) {
        if (rest >= result + bit) {
            rest -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int32_t>(result);
}
