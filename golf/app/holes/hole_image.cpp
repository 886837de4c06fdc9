/*
 * Reads a hole's drawing from a block of binary commands into vector paths and paints them,
 * anti-aliased, into a 16-bit RGB565 buffer. Load runs the command parser over the block and then
 * takes the drawing's bounding box, on which the unit conversions, the fitted and zoomed views and
 * Render depend. FitToCanvas, Zoom and AimView each replace the one shared view through SetView,
 * and the world and screen conversions read it. Render does not look at that view: it maps the box
 * onto the three corner points it is given, such as those from ViewCorners.
 */
#include "golf/app/holes/hole_image.h"

#include <agg_pixfmt_rgb_packed.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The nearest the aimed view lets the player come to the target, in image
// units: closer, the green would fill the screen.
constexpr double kAimMinDistance = 65.61678;
// Takes effect only on canvases higher than about 440 rows: (440 - 112) / 65.6 is already 5.
constexpr double kAimMaxScale = 5.0;
// Rows the views keep free of the drawing: the fitted views' bottom band,
// and the aimed view's strip above the target and band below the player.
constexpr double kFitBottomBand = 60.0;
constexpr double kAimTop = 32.0;
// 32 rows above the target plus 80 below the player.
constexpr double kAimReserved = 112.0;
constexpr uint32_t kHeaderSize = 24;

// The number is the count of bytes read so far; Load turns the exception into a 0 result and keeps
// its text.
[[noreturn]] void failAt(uint32_t consumed) { throw agg::svg::exception("error at %d", static_cast<int>(consumed)); }

}  // namespace

void CPathCommandParser::ReadBigEndian(void* out, size_t elementSize, size_t count, const uint8_t* in) {
    static_assert(std::endian::native == std::endian::little, "the commands are read on little-endian hosts");
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (size_t k = 0; k < count; ++k, dst += elementSize, in += elementSize) {
        if (elementSize < 2) {
            std::memcpy(dst, in, elementSize);
            continue;
        }
        for (size_t b = 0; b < elementSize; ++b) dst[b] = in[elementSize - 1 - b];
    }
}

// Signed: the bytes FF 38 give -200.
int16_t CPathCommandParser::Coordinate(const uint8_t* in) {
    int16_t v;
    ReadBigEndian(&v, sizeof v, 1, in);
    return v;
}

// Pushes one attribute set, which 'E' or 'Z' pops again. With neither fill nor stroke set, a path
// stays invisible until a colour is given.
void CPathCommandParser::BeginPath() {
    m_paths.push_attr();
    m_paths.fill_none();
    m_paths.stroke_none();
    m_paths.begin_path();
}

// A 24-byte header comes first, then one-byte commands with their operands. A null block counts as
// empty, and a short header reports the last field boundary reached: 10 bytes give "error at 8".
// Exactly 24 bytes are a valid drawing without paths.
void CPathCommandParser::Parse(const uint8_t* data, uint32_t length) {
    if (!data) length = 0;
    if (length < 4) failAt(0);
    if (length < 8) failAt(4);
    uint32_t version;  // carried by every block, meaning nothing to the drawing
    ReadBigEndian(&version, sizeof version, 1, data + 4);
    (void)version;
    if (length < kHeaderSize) failAt(8);

    uint32_t pos = kHeaderSize;
    while (pos < length) {
        // Signed, as the commands were always read: every byte from 0x80 up is unknown.
        const int8_t command = static_cast<int8_t>(data[pos++]);
        const uint32_t left = length - pos;
        const uint8_t* in = data + pos;
        // Moves pos past the operands while in still points at their start. On a shortage pos is
        // left just behind the command byte, so an 'L' at offset 24 with three bytes after it
        // reports 25.
        auto need = [&](uint32_t bytes) {
            if (left < bytes) failAt(pos);
            pos += bytes;
        };
        switch (command) {
        case 0:
            break;
        case 'B': {
            // Two values nobody draws with; a stream cut inside the second
            // one reports the first as read.
            if (left < 4) failAt(pos);
            if (left < 8) failAt(pos + 4);
            uint32_t unused[2];
            ReadBigEndian(unused, sizeof unused[0], 2, in);
            pos += 8;
            BeginPath();
            break;
        }
        case 'E':
            m_paths.end_path();
            m_paths.pop_attr();
            break;
        // The colour belongs to the path that starts here, not to the one being ended. It must be
        // set after BeginPath, which would otherwise clear the fill.
        case 'Z':
            need(3);
            m_paths.end_path();
            m_paths.pop_attr();
            BeginPath();
            m_paths.fill(agg::rgba8(in[0], in[1], in[2], 255));
            break;
        case 'M':
            need(4);
            m_paths.move_to(Coordinate(in), Coordinate(in + 2));
            break;
        case 'L':
            need(4);
            m_paths.line_to(Coordinate(in), Coordinate(in + 2));
            break;
        case 'Y':
            need(8);
            m_paths.curve3(Coordinate(in), Coordinate(in + 2), Coordinate(in + 4), Coordinate(in + 6));
            break;
        case 'C':
            need(12);
            m_paths.curve4(Coordinate(in), Coordinate(in + 2), Coordinate(in + 4), Coordinate(in + 6),
                           Coordinate(in + 8), Coordinate(in + 10));
            break;
        default:
            failAt(pos);
        }
    }
}

CHoleImage::CHoleImage() = default;
CHoleImage::~CHoleImage() = default;

int CHoleImage::Load(const uint8_t* data, uint32_t length) {
    try {
        CPathCommandParser parser(m_paths);
        parser.Parse(data, length);
    } catch (const agg::svg::exception& e) {
        std::snprintf(m_lastError, sizeof m_lastError, "%s", e.msg() ? e.msg() : "");
        return 0;
    }
    m_lastError[0] = 0;
    m_paths.arrange_orientations();
    // The library answers an inverted rectangle for a drawing without
    // vertices: then the box stays as it was.
    double x1 = 1, y1 = 1, x2 = 0, y2 = 0;
    m_paths.bounding_rect(&x1, &y1, &x2, &y2);
    // Equal limits pass too, so a single point or a level line still replaces the old box.
    if (x1 <= x2 && y1 <= y2) {
        m_minX = x1;
        m_minY = y1;
        m_maxX = x2;
        m_maxY = y2;
    }
    return 1;
}

// Empties the paths only; the box and the view stay as they were.
void CHoleImage::Clear() { m_paths.remove_all(); }

void CHoleImage::Render(void* buffer, int32_t width, int32_t height, int32_t stride, const HoleScreenPoint& p0,
                        const HoleScreenPoint& p1, const HoleScreenPoint& p2) {
    // The rectangle-to-parallelogram mapping inverts the box: without area
    // there is nothing to map.
    if (!buffer || width <= 0 || height <= 0 || !HasBox()) return;
    // The stride is in bytes and may be negative for rows stored bottom up; a width of 240 needs
    // at least 480 either way. Widening first keeps the absolute value and the product from
    // overflowing.
    if (std::abs(static_cast<int64_t>(stride)) < static_cast<int64_t>(width) * 2) return;
    using PixelFormat = agg::pixfmt_rgb565;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    agg::rendering_buffer rows(static_cast<agg::int8u*>(buffer), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), stride);
    PixelFormat pixels(rows);
    BaseRenderer base(pixels);
    base.clip_box(0, 0, width - 1, height - 1);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;
    agg::renderer_scanline_aa_solid<BaseRenderer> solid(base);
    const double parallelogram[6] = {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y};
    // The y limits go in swapped: p0 receives the drawing's (m_minX, m_maxY) and p2 its (m_maxX,
    // m_minY). With the points from ViewCorners this mirrors the drawing top to bottom.
    const agg::trans_affine toScreen(m_minX, m_maxY, m_maxX, m_minY, parallelogram);
    m_paths.render(rasterizer, scanline, solid, toScreen, base.clip_box(), 1.0);
}

void CHoleImage::UnitToWorld(double u, double v, double* x, double* y) const {
    *x = m_minX + u * (m_maxX - m_minX);
    *y = m_minY + v * (m_maxY - m_minY);
}

void CHoleImage::WorldToUnit(double x, double y, double* u, double* v) const {
    // Points inside a box give 0 .. 1, so -1 lies outside it.
    if (!HasBox()) {
        *u = *v = -1.0;
        return;
    }
    *u = (x - m_minX) / (m_maxX - m_minX);
    *v = (y - m_minY) / (m_maxY - m_minY);
}

void CHoleImage::WorldToScreen(double x, double y, double* sx, double* sy) const {
    *sx = m_a * (x - m_x0) + m_b * (y - m_y0) + m_tx;
    *sy = m_c * (x - m_x0) + m_d * (y - m_y0) + m_ty;
}

// Inverts by the transposed matrix over the squared scale. This holds only for the pure rotation
// and scaling that SetView builds, with a scale other than 0.
void CHoleImage::ScreenToWorld(double sx, double sy, double* x, double* y) const {
    *x = ((sx - m_tx) * m_a + (sy - m_ty) * m_c) / (m_a * m_a + m_b * m_b) + m_x0;
    *y = ((sy - m_ty) * m_d + (sx - m_tx) * m_b) / (m_c * m_c + m_d * m_d) + m_y0;
}

// The tighter direction wins: a 100 by 400 box on a 240 by 400 canvas gives min(2.4, 340 / 400) =
// 0.85. The result 0 tells the callers to keep the present view.
double CHoleImage::FitScale() const {
    if (!HasBox()) return 0;
    const double s = std::min(m_width / (m_maxX - m_minX), (m_height - kFitBottomBand) / (m_maxY - m_minY));
    return s > 0 && std::isfinite(s) ? s : 0;
}

// The world point (originX, originY) lands on the screen at (tx, ty), and the rotation turns about
// it.
void CHoleImage::SetView(double originX, double originY, double tx, double ty, double scale, double angle) {
    m_x0 = originX;
    m_y0 = originY;
    m_tx = tx;
    m_ty = ty;
    m_scale = scale;
    m_angle = angle;
    m_a = scale * std::cos(angle);
    m_b = scale * std::sin(angle);
    m_c = -m_b;
    m_d = m_a;
}

void CHoleImage::FitToCanvas() {
    const double s = FitScale();
    if (s <= 0) return;
    const double w = m_maxX - m_minX, h = m_maxY - m_minY;
    SetView(m_minX, m_minY, (m_width - s * w) / 2, (m_height - kFitBottomBand - s * h) / 2, s, 0);
}

// Puts the target at the top centre and turns the view so that the player is straight below it. At
// height 400 and distance 144 the scale is 288 / 144 = 2, and the player lands on row 32 + 288 =
// 320. A player nearer than the minimum distance appears higher up.
void CHoleImage::AimView(double targetX, double targetY, double fromX, double fromY) {
    const double dist = std::max(std::hypot(targetX - fromX, targetY - fromY), kAimMinDistance);
    const double s = std::min((m_height - kAimReserved) / dist, kAimMaxScale);
    // Written so that a NaN also leaves the view alone, as does a canvas of 112 rows or fewer.
    if (!(s > 0)) return;
    SetView(targetX, targetY, m_width / 2.0, kAimTop, s, -std::atan2(fromX - targetX, fromY - targetY));
}

// cx and cy are measured from the box's minimum corner, in drawing units. That point lands in the
// middle of the area above the bottom band; factor 1 with the box's centre equals FitToCanvas.
void CHoleImage::Zoom(int factor, double cx, double cy) {
    const double s = factor * FitScale();
    if (!(s > 0)) return;
    const double w = m_maxX - m_minX, h = m_maxY - m_minY;
    SetView(m_minX, m_minY, (m_width - s * w) / 2 + (w / 2 - cx) * s,
            (m_height - kFitBottomBand - s * h) / 2 + (h / 2 - cy) * s, s, 0);
}

// Three corners are enough, as the fourth follows from the parallelogram; Render relies on this
// order.
void CHoleImage::ViewCorners(HoleScreenPoint* p0, HoleScreenPoint* p1, HoleScreenPoint* p2) const {
    WorldToScreen(m_minX, m_minY, &p0->x, &p0->y);
    WorldToScreen(m_maxX, m_minY, &p1->x, &p1->y);
    WorldToScreen(m_maxX, m_maxY, &p2->x, &p2->y);
}
