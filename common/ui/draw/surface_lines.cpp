// Wide, styled and variable-width lines. Everything here takes logical
// coordinates and clips to the view.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/ui/draw/line_walk.h"
#include "common/ui/draw/surface.h"

namespace {

constexpr uint16_t kDashPattern = 0xFCFC;
constexpr uint16_t kDotPattern = 0x3333;
constexpr uint16_t kDoubleBandPattern = 0x00FF;
constexpr int32_t kTickInterval = 15;

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The offsets -half .. +half (odd width) or -half .. +half + 1 (even width)
// of the copies that make up a wide line: exactly width of them, the extra
// one of an even width on the + side.
struct WidthOffsets {
    int64_t low;
    int64_t high;
};

WidthOffsets widthOffsets(int32_t width) {
    const int64_t half = (int64_t{width} - 1) / 2;
    return {-half, width % 2 ? half : half + 1};
}

}  // namespace

// ---- Thick line -------------------------------------------------------------

void CSurface::DrawThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width) {
    if (IsRotated()) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (width <= 1) {
        LineRaw(x1, y1, x2, y2, colour);
        return;
    }
    if (!uiClipSegment(&x1, &y1, &x2, &y2, m_width - 1, m_height - 1)) return;
    // Along x the line is made of vertical spans, otherwise (diagonals
    // too) of horizontal ones.
    const UiLineWalk walk = uiLineWalk(x1, y1, x2, y2, std::abs(x2 - x1) <= std::abs(y2 - y1));
    const WidthOffsets offsets = widthOffsets(width);
    if (walk.alongY)
        uiBresenham(walk, [&](int32_t y, int32_t x) { SpanRaw(x + offsets.low, x + offsets.high, y, colour); });
    else
        uiBresenham(walk, [&](int32_t x, int32_t y) { ColumnRaw(x, y + offsets.low, y + offsets.high, colour); });
}

// ---- Ticked line ------------------------------------------------------------

void CSurface::DrawTickedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width,
                              int32_t interval, int32_t halfLength, int32_t* phase) {
    if (!uiClipSegment(&x1, &y1, &x2, &y2, LogicalWidth() - 1, LogicalHeight() - 1)) return;
    DrawThickLine(x1, y1, x2, y2, colour, width);
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    if (dx == 0 && dy == 0) return;
    // A non-positive interval would never move past a tick.
    if (interval < 1 || !phase) return;
    const int64_t length = uiIntSqrt(clamp32(dx * dx + dy * dy));
    const int64_t h = halfLength;
    int64_t s = int64_t{interval} - *phase;
    for (; s < length; s += interval) {
        DrawThickLine(clamp32(x1 + (s * dx - dy * h) / length), clamp32(y1 + (s * dy + dx * h) / length),
                      clamp32(x1 + (s * dx + dy * h) / length), clamp32(y1 + (s * dy - dx * h) / length), colour,
                      width);
    }
    *phase = clamp32(length - s + interval);
}

// ---- Stippled lines ---------------------------------------------------------

void CSurface::DrawStippledLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, uint16_t pattern) {
    if (!uiClipSegment(&x1, &y1, &x2, &y2, LogicalWidth() - 1, LogicalHeight() - 1)) return;
    // Along x for diagonals too.
    const UiLineWalk walk = uiLineWalk(x1, y1, x2, y2, std::abs(x2 - x1) < std::abs(y2 - y1));
    // A segment clipped down to one point has no slope (and no division).
    const int64_t slope = walk.mainExtent ? int64_t{walk.minorExtent} * 65536 / walk.mainExtent : 0;
    int32_t minor = walk.minor;
    int64_t fraction = 0x8000;
    uint32_t mask = 1;
    for (int32_t m = walk.main1; m <= walk.main2; ++m) {
        if (pattern & mask) {
            const int32_t x = walk.alongY ? minor : m, y = walk.alongY ? m : minor;
            if (IsRotated())
                uiPutPixel(this, y, x, colour);
            else
                uiPutPixel(this, x, y, colour);
        }
        fraction += slope;
        if (fraction > 0xFFFF) {
            fraction -= 0x10000;
            minor += walk.minorStep;
        }
        mask = mask == 0x8000 ? 1 : mask << 1;
    }
}

void CSurface::DrawParallelStipples(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width,
                                    uint16_t pattern) {
    if (width < 1) width = 1;
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const WidthOffsets offsets = widthOffsets(width);
    if (std::llabs(dx) > std::llabs(dy)) {
        // Copies wholly above or below the view draw nothing: skip them, so
        // a huge width costs no more than the view's height.
        const int64_t low = std::max<int64_t>(offsets.low, -int64_t{std::max(y1, y2)});
        const int64_t high = std::min<int64_t>(offsets.high, int64_t{LogicalHeight()} - 1 - std::min(y1, y2));
        for (int64_t k = low; k <= high; ++k)
            DrawStippledLine(x1, clamp32(y1 + k), x2, clamp32(y2 + k), colour, pattern);
    } else if (dy != 0) {
        const int64_t low = std::max<int64_t>(offsets.low, -int64_t{std::max(x1, x2)});
        const int64_t high = std::min<int64_t>(offsets.high, int64_t{LogicalWidth()} - 1 - std::min(x1, x2));
        for (int64_t k = low; k <= high; ++k)
            DrawStippledLine(clamp32(x1 + k), y1, clamp32(x2 + k), y2, colour, pattern);
    }
}

void CSurface::DrawDashedWideLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width) {
    DrawParallelStipples(x1, y1, x2, y2, colour, width, kDashPattern);
}

void CSurface::DrawDottedWideLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width) {
    DrawParallelStipples(x1, y1, x2, y2, colour, width, kDotPattern);
}

void CSurface::LineLogical(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour) {
    if (IsRotated())
        LineRaw(y1, x1, y2, x2, colour);
    else
        LineRaw(x1, y1, x2, y2, colour);
}

void CSurface::DrawDoubleLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width) {
    const int32_t band = std::max(width - 2, 1);
    const WidthOffsets offsets = widthOffsets(band);
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t before = offsets.low - 1, after = offsets.high + 1;
    if (std::llabs(dx) > std::llabs(dy)) {
        LineLogical(x1, clamp32(y1 + before), x2, clamp32(y2 + before), colour);
        DrawParallelStipples(x1, y1, x2, y2, colour, band, kDoubleBandPattern);
        LineLogical(x1, clamp32(y1 + after), x2, clamp32(y2 + after), colour);
    } else if (dy != 0) {
        LineLogical(clamp32(x1 + before), y1, clamp32(x2 + before), y2, colour);
        DrawParallelStipples(x1, y1, x2, y2, colour, band, kDoubleBandPattern);
        LineLogical(clamp32(x1 + after), y1, clamp32(x2 + after), y2, colour);
    }
}

// ---- Polyline -----------------------------------------------------------------

void CSurface::DrawPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t width, uint32_t style) {
    if (!points || count < 1) return;
    int32_t phase = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const UiPoint& a = points[i];
        const UiPoint& b = points[i + 1];
        switch (style) {
        case UI_LINE_SOLID: DrawThickLine(a.x, a.y, b.x, b.y, colour, width); break;
        case UI_LINE_DASHED: DrawDashedWideLine(a.x, a.y, b.x, b.y, colour, width); break;
        case UI_LINE_DOTTED: DrawDottedWideLine(a.x, a.y, b.x, b.y, colour, width); break;
        case UI_LINE_DOUBLE: DrawDoubleLine(a.x, a.y, b.x, b.y, colour, width); break;
        case UI_LINE_TICKED:
            DrawTickedLine(a.x, a.y, b.x, b.y, colour, width, kTickInterval, clamp32(int64_t{width} + 1), &phase);
            break;
        default: return;
        }
    }
    if (style != UI_LINE_SOLID || width < 3) return;
    // Round joins, a little inside the line's edge so they do not bulge.
    const int32_t radius = width > 20 ? width / 2 - 3 : width / 2 - 2;
    for (int32_t i = 0; i < count; ++i) FillCircle(points[i].x, points[i].y, radius, colour);
}

// ---- Variable-width lines ---------------------------------------------------------

// One segment's walk: where its own coordinates (u along the main axis, v
// across it) land in logical coordinates, and where logical coordinates land
// in the buffer.
struct CSurface::WidthWalk {
    int32_t startX, startY;
    int32_t ux, uy;  // logical step of u
    int32_t vx, vy;  // logical step of v
    Rgb565 colour;
    int32_t styleA;
    UiWidthFunction widthAt;
    void* context;
    int32_t strokeLimit;  // pixels per side after which a stroke is surely off the view
    Rgb565* origin;       // logical (0, 0)
    intptr_t xStep, yStep;  // buffer pixels per logical x and y
    uint32_t logicalWidth, logicalHeight;
};

int32_t CSurface::PatternWidthAt(const WidthWalk& walk, int32_t u, int32_t v) const {
    return walk.widthAt(walk.startX + u * walk.ux + v * walk.vx, walk.startY + u * walk.uy + v * walk.vy, walk.styleA,
                        walk.context) /
           2;
}

// Per pixel of every stroke, so kept small. u and v stay within the view's
// size of the clipped segment, so 32 bits hold them.
inline bool CSurface::PlotPatternPixel(const WidthWalk& walk, int32_t u, int32_t v) {
    const int32_t x = walk.startX + u * walk.ux + v * walk.vx, y = walk.startY + u * walk.uy + v * walk.vy;
    if (static_cast<uint32_t>(x) >= walk.logicalWidth || static_cast<uint32_t>(y) >= walk.logicalHeight) return false;
    walk.origin[x * walk.xStep + y * walk.yStep] = walk.colour;
    return true;
}

namespace {

struct WalkConstants {
    int64_t a2;         // 2a
    int64_t b2;         // 2b
    int64_t threshold;  // a - 2b
    int64_t length8;    // about 8 times the segment's length
};

// One perpendicular stroke of the walk at (u, v), out to both sides as far
// as the half width there reaches. The centre pixel is plotted twice.
template <class Target>
void uiThickLineStroke(Target& target, const WalkConstants& k, int32_t u, int32_t v, int64_t e, int64_t p) {
    const int64_t reach = (int64_t{target.WidthAt(u, v)} * k.length8) >> 10;
    for (int side = 0; side < 2; ++side) {
        const int32_t sign = side == 0 ? 1 : -1;
        int64_t d = side == 0 ? -e : e, q = side == 0 ? p : -p;
        int32_t su = u, sv = v;
        // The stroke moves away from the centre on every step: once it has
        // left the view it never comes back, and it surely has after
        // strokeLimit steps. This bounds a huge width by the view's size.
        bool seen = false;
        for (int32_t n = 0; d <= reach && n <= target.StrokeLimit(); ++n) {
            const bool inside = target.Plot(su, sv);
            if (seen && !inside) break;
            seen = seen || inside;
            sv += sign;
            // The second side takes its diagonal step only beyond the
            // threshold: stepping at the threshold on both sides leaves
            // one-pixel holes inside about one segment in five.
            const bool diagonal = side == 0 ? q >= k.threshold : q > k.threshold;
            if (!diagonal) {
                d += k.a2;
                q += k.b2;
            } else {
                d += k.a2 + k.b2;
                q += k.b2 - k.a2;
                su -= sign;
            }
        }
    }
}

// Murphy's thick-line extension of Bresenham over a segment of main extent
// a and minor extent b (0 <= b <= a, a > 0), in the walk's own coordinates.
template <class Target>
void uiThickLineWalk(Target& target, int32_t a, int32_t b) {
    WalkConstants k;
    k.a2 = 2 * int64_t{a};
    k.b2 = 2 * int64_t{b};
    k.threshold = int64_t{a} - k.b2;
    k.length8 = 3 * int64_t{b} > a ? 7 * int64_t{a} + 4 * int64_t{b} : 8 * int64_t{a} + b;
    int64_t e = 0, p = 0;
    int32_t u = 0, v = 0;
    for (int32_t i = 0; i <= a; ++i) {
        uiThickLineStroke(target, k, u, v, e, p);
        if (e >= k.threshold) {
            e -= k.a2;
            ++v;
            if (p < k.threshold) {
                p += k.b2;
            } else {
                p += k.b2 - k.a2;
                uiThickLineStroke(target, k, u, v, e, p);
            }
        }
        ++u;
        e += k.b2;
    }
}

}  // namespace

void CSurface::DrawVariableWidthSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour,
                                        int32_t styleA, UiWidthFunction widthAt, void* context) {
    if (!widthAt) return;
    if (!uiClipSegment(&x1, &y1, &x2, &y2, LogicalWidth() - 1, LogicalHeight() - 1)) return;
    if (x1 == x2 && y1 == y2) return;
    const bool alongY = std::abs(x2 - x1) <= std::abs(y2 - y1);
    // Walk from the end with the smaller main coordinate.
    if (alongY ? y1 > y2 : x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t minorDelta = alongY ? x2 - x1 : y2 - y1, minorStep = minorDelta >= 0 ? 1 : -1;
    WidthWalk walk;
    walk.startX = x1;
    walk.startY = y1;
    walk.ux = alongY ? 0 : 1;
    walk.uy = alongY ? 1 : 0;
    walk.vx = alongY ? minorStep : 0;
    walk.vy = alongY ? 0 : minorStep;
    walk.colour = colour;
    walk.styleA = styleA;
    walk.widthAt = widthAt;
    walk.context = context;
    walk.strokeLimit = LogicalWidth() + LogicalHeight() + 2;
    walk.origin = RawAddress(0, 0);
    walk.xStep = IsRotated() ? m_stride : 1;
    walk.yStep = IsRotated() ? 1 : m_stride;
    walk.logicalWidth = static_cast<uint32_t>(LogicalWidth());
    walk.logicalHeight = static_cast<uint32_t>(LogicalHeight());
    struct Target {
        CSurface* surface;
        const WidthWalk* walk;
        int32_t WidthAt(int32_t u, int32_t v) const { return surface->PatternWidthAt(*walk, u, v); }
        bool Plot(int32_t u, int32_t v) const { return surface->PlotPatternPixel(*walk, u, v); }
        int32_t StrokeLimit() const { return walk->strokeLimit; }
    } target{this, &walk};
    const int32_t a = alongY ? y2 - y1 : x2 - x1;
    uiThickLineWalk(target, a, std::abs(minorDelta));
}

void CSurface::DrawVariableWidthPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t styleA,
                                         UiWidthFunction widthAt, void* context) {
    if (!points || count < 1 || !widthAt) return;
    for (int32_t i = 0; i + 1 < count; ++i)
        DrawVariableWidthSegment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour, styleA, widthAt,
                                 context);
    // Round joins of the width there; >> 9 halves and rounds down.
    for (int32_t i = 0; i < count; ++i)
        FillCircle(points[i].x, points[i].y, widthAt(points[i].x, points[i].y, styleA, context) >> 9, colour);
}
