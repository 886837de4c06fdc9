// Fonts and text on a surface, through the font manager and the view's
// device context.

#include <algorithm>

#include "common/platform/geo.h"
#include "common/ui/draw/device_context.h"
#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/surface.h"

namespace {

// UTF-8 texts are converted into this many units at most.
constexpr int kMaxConvertedUnits = 256;

// What a text operation needs from a handle, read under the manager's lock.
// The font objects live as long as the manager, so they are used after the
// lock is left.
struct HandleFont {
    HostFont* font = nullptr;
    // Kept as the entry holds it; GetTextQuad rounds it down to a multiple of 5.
    uint32_t angle = 0;
};

// Without a manager or an entry for the handle the font stays null, which callers take as nothing
// to measure or draw. The values are copied out so that the entry itself is not touched after the
// lock is left.
HandleFont readHandle(FontHandle handle) {
    HandleFont result;
    if (!theFontManager) return result;
    CHostLockGuard guard(theFontManager->GetLock());
    if (const FontSizeEntry* entry = theFontManager->Entry(handle)) {
        result.font = entry->font;
        result.angle = entry->angle;
    }
    return result;
}

// units stays unset for a null or empty text; this is harmless because the UTF-16 methods test the
// length before they read any unit.
struct Converted {
    char16_t units[kMaxConvertedUnits + 1];
    int length = 0;
};

void convert(const char* text, int32_t length, Converted* out) {
    out->length = text && length > 0 ? platUtf8ToUtf16(text, length, out->units, kMaxConvertedUnits + 1) : 0;
}

}  // namespace

// Like the other handle methods, this holds the manager's lock for the whole call. With no manager
// the answer is -1.
FontHandle CSurface::OpenFont(const char* familyKey) {
    if (!theFontManager) return -1;
    CHostLockGuard guard(theFontManager->GetLock());
    return theFontManager->Open(familyKey);
}

void CSurface::CloseFont(FontHandle handle) {
    if (!theFontManager) return;
    CHostLockGuard guard(theFontManager->GetLock());
    theFontManager->Close(handle);
}

int32_t CSurface::SetFontSize(FontHandle handle, int32_t width, int32_t height) {
    if (!theFontManager) return -1;
    CHostLockGuard guard(theFontManager->GetLock());
    return theFontManager->SetSize(handle, width, height);
}

// The size is copied under the lock; with no manager or no entry both results are 0. Either
// pointer may be null.
void CSurface::GetFontSize(FontHandle handle, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (theFontManager) {
        CHostLockGuard guard(theFontManager->GetLock());
        if (const FontSizeEntry* entry = theFontManager->Entry(handle)) {
            w = entry->width;
            h = entry->height;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

int32_t CSurface::SetFontAngle(FontHandle handle, int32_t angle) {
    if (!theFontManager) return -1;
    CHostLockGuard guard(theFontManager->GetLock());
    return theFontManager->SetAngle(handle, angle);
}

// Gives 0 by 0 for an empty text, an unknown font, or a surface with no device context, although
// the context itself is not used for measuring.
void CSurface::MeasureText(const char16_t* text, int32_t length, FontHandle handle, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (text && length >= 1 && theFontManager && m_context) {
        if (HostFont* font = readHandle(handle).font) hostTextExtent(font, text, length, &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void CSurface::MeasureTextA(const char* text, int32_t length, FontHandle handle, int32_t* width, int32_t* height) {
    Converted converted;
    convert(text, length, &converted);
    MeasureText(converted.units, converted.length, handle, width, height);
}

// The quad is centred on (x, y), unlike the drawing methods, which take the cell's top-left. When
// the text cannot be measured all four corners are (0, 0), not (x, y). start receives the corner
// that is top-left before turning.
void CSurface::GetTextQuad(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle,
                           UiPoint* start, UiPoint corners[4]) {
    UiPoint quad[4] = {};
    const HandleFont hf = text && length >= 1 && theFontManager && m_context ? readHandle(handle) : HandleFont{};
    int cx = 0, cy = 0;
    if (hf.font && hostTextExtent(hf.font, text, length, &cx, &cy)) {
        HostFontMetrics metrics{};
        hostFontGetMetrics(hf.font, &metrics);
        // Half sizes around the centre, with the internal leading taken off the height: a text 40
        // wide and 20 high with leading 4 gives hw 20 and hh 8.
        const int64_t hw = cx / 2, hh = (cy - metrics.internalLeading) / 2;
        // The angle the font was chosen by: whole 5-degree steps.
        const int32_t angle = static_cast<int32_t>(hf.angle - hf.angle % 5);
        // Sine and cosine as fixed-point numbers with 16 fraction bits; the shift by 16 below
        // takes the scale out again.
        const int64_t c = static_cast<int64_t>(geoCosDeg(angle) * 65536);
        const int64_t s = static_cast<int64_t>(geoSinDeg(angle) * 65536);
        // The upright box's corners (-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)
        // turned counter-clockwise on screen (y grows downward).
        const int64_t along[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (int i = 0; i < 4; ++i) {
            const int64_t u = along[i][0], v = along[i][1];
            // With hw 20, hh 8 and a quarter turn (c 0, s 65536) the first corner (-20, -8) lands
            // at (x - 8, y + 20): the upper left has moved to the lower left.
            quad[i].x = static_cast<int32_t>(x + ((u * c + v * s) >> 16));
            quad[i].y = static_cast<int32_t>(y + ((v * c - u * s) >> 16));
        }
    }
    if (start) *start = quad[0];
    if (corners) std::copy(quad, quad + 4, corners);
}

namespace {

// Draws one text through the view's device context with the cell's top-left
// at view position (x, y), clipped to the view rectangle r (view
// coordinates); positions are in the buffer's orientation.
void drawThrough(const CSurface& view, int64_t x, int64_t y, const char16_t* text, int32_t length, HostFont* font,
                 Rgb565 colour, HostRect r) {
    const UiDeviceContext* dc = view.DeviceContext();
    // Callers pass on the font from readHandle unchecked, so an unknown handle ends here.
    if (!dc || !dc->pixels || !font) return;
    x += view.OriginX();
    y += view.OriginY();
    // Far outside the buffer nothing can show; this keeps the sums in range.
    constexpr int64_t kFar = int64_t{1} << 30;
    if (x < -kFar || x > kFar || y < -kFar || y > kFar) return;
    const HostPixelTarget target{dc->pixels, dc->width, dc->height, dc->strideBytes};
    // The clip needs the same shift by the view's origin as the text position, or the text would
    // be cut at the wrong place in the buffer.
    const HostRect clip{r.left + view.OriginX(), r.top + view.OriginY(), r.right + view.OriginX(),
                        r.bottom + view.OriginY()};
    hostDrawText(target, font, static_cast<int>(x), static_cast<int>(y), text, length, colour, &clip);
}

HostRect wholeView(const CSurface& view) { return HostRect{0, 0, view.Width(), view.Height()}; }

}  // namespace

// The cell starts one row above y: y 10 draws from row 9. The subtraction is done in 64 bits so
// that the smallest y cannot wrap. DrawTextClipped and DrawTextOutlined use y unchanged.
void CSurface::DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle, Rgb565 colour) {
    if (!text || length < 1 || !theFontManager || !m_context) return;
    drawThrough(*this, x, int64_t{y} - 1, text, length, readHandle(handle).font, colour, wholeView(*this));
}

void CSurface::DrawTextA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle handle, Rgb565 colour) {
    Converted converted;
    convert(text, length, &converted);
    DrawText(x, y, converted.units, converted.length, handle, colour);
}

// Only the clip is cut to the view; the text still starts at (x, y). With x -5 and w 30 the clip
// runs from 0 to 25 and the first 5 columns are lost, not moved.
void CSurface::DrawTextClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                               FontHandle handle, Rgb565 colour) {
    if (!text || length < 1 || !theFontManager || !m_context) return;
    if (x >= m_width || y >= m_height) return;
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    // Summed in 64 bits, since x + w may exceed 32. A zero or negative w or h leaves an empty
    // clip, and nothing is drawn.
    const int64_t right = std::min<int64_t>(int64_t{x} + w, m_width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, m_height);
    if (right - left < 1 || bottom - top < 1) return;
    const HostRect clip{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                        static_cast<int>(bottom)};
    drawThrough(*this, x, y, text, length, readHandle(handle).font, colour, clip);
}

void CSurface::DrawTextClippedA(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t length,
                                FontHandle handle, Rgb565 colour) {
    Converted converted;
    convert(text, length, &converted);
    if (y == INT32_MAX) return;  // one lower is below every view
    // Text and clip both move down one row, so y 10 draws from row 11 here but from row 10 in the
    // UTF-16 form.
    DrawTextClipped(x, y + 1, w, h, converted.units, converted.length, handle, colour);
}

// Looks the font up once and uses it for all nine passes, so a size change in between cannot mix
// two fonts.
void CSurface::DrawTextOutlined(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle,
                                Rgb565 colour, Rgb565 outline) {
    if (!text || length < 1 || !theFontManager || !m_context) return;
    HostFont* font = readHandle(handle).font;
    static constexpr int32_t kAround[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}};
    const HostRect view = wholeView(*this);
    // Eight copies, each shifted by one pixel, form the rim. The text must come last, or the rim
    // would cover it.
    for (const auto& d : kAround)
        drawThrough(*this, int64_t{x} + d[0], int64_t{y} + d[1], text, length, font, outline, view);
    drawThrough(*this, x, y, text, length, font, colour, view);
}

void CSurface::DrawTextOutlinedA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle handle,
                                 Rgb565 colour, Rgb565 outline) {
    Converted converted;
    convert(text, length, &converted);
    DrawTextOutlined(x, y, converted.units, converted.length, handle, colour, outline);
}
