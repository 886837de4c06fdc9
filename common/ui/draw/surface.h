#pragma once
// Drawing surfaces: a clipped view onto 16-bit RGB565 pixels that belong to
// someone else (the canvas, a window, a map frame), with every raster
// primitive the screens and the map are drawn with.
//
// Two coordinate systems meet here. Logical coordinates are what screens
// draw in. Buffer coordinates are the buffer's own orientation, relative to
// the view's origin; the operations whose names end in Raw take them and do
// the clipping and writing. On a rotated view logical (x, y) is buffer
// (y, x), so a screen laid out upright lands turned in the buffer.

#include <cstdint>
#include <memory>
#include <vector>

typedef uint16_t Rgb565;

// 8-bit channels of an RGB565 colour, widened by shifting only: the low bits
// stay 0 (white is 248, 252, 248). Blends and the text colour depend on
// exactly these values.
inline int32_t uiRed8(Rgb565 c) { return (c >> 8) & 0xF8; }
inline int32_t uiGreen8(Rgb565 c) { return (c >> 3) & 0xFC; }
inline int32_t uiBlue8(Rgb565 c) { return (c << 3) & 0xFF; }
inline Rgb565 uiPackRgb565(int32_t red8, int32_t green8, int32_t blue8) {
    return static_cast<Rgb565>((red8 & 0xF8) << 8 | (green8 & 0xFC) << 3 | blue8 >> 3);
}

// A point of a line or polygon, in the coordinates of the call it is passed to.
struct UiPoint {
    int32_t x;
    int32_t y;
};

// Line styles of CSurface::DrawPolyline.
enum UiLineStyle : uint32_t {
    UI_LINE_SOLID = 0,   // thick segments with round joins
    UI_LINE_DASHED = 1,  // stipple 0xFCFC: 2 off, 6 on
    UI_LINE_DOTTED = 2,  // stipple 0x3333: 2 on, 2 off
    UI_LINE_DOUBLE = 3,  // solid edges around a band stippled 0x00FF
    UI_LINE_TICKED = 4,  // thick line with a cross tick every 15 pixels
};

// Width of a variable-width line at logical (x, y), full width in 1/256
// pixel. styleA and context are the caller's, passed through unchanged.
typedef int32_t (*UiWidthFunction)(int32_t x, int32_t y, int32_t styleA, void* context);

// The drawing context the text operations draw through
// (common/ui/draw/device_context.h); a surface only keeps it.
struct UiDeviceContext;
// A picture of the bitmap archive (common/ui/draw/image_archive.h).
struct ImageEntry;
typedef int32_t ImageSetHandle;
// A font of the font manager (common/ui/draw/font_manager.h).
typedef int32_t FontHandle;

struct PolygonEdgeTable;

class CSurface {
public:
    CSurface();
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // ---- The view ------------------------------------------------------------

    // 1 turns the view (logical x runs down the buffer's columns); any other
    // value leaves it upright. The owner sets it before Set.
    void SetRotated(int32_t rotated) { m_rotated = rotated; }
    bool IsRotated() const { return m_rotated == 1; }

    // Logical size and origin; the stride is in bytes. A null context keeps
    // the one the view already has.
    void Set(UiDeviceContext* context, Rgb565* pixels, int32_t width, int32_t height, int32_t strideBytes,
             int32_t originX, int32_t originY);
    // Makes child the rectangle (x, y, w, h) of this view, cut to this view;
    // 1 when it is not empty. The child keeps its own rotation flag.
    int32_t MakeSubView(CSurface* child, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Address of logical (x, y); not clipped.
    Rgb565* PixelAddress(int32_t x, int32_t y) const;

    UiDeviceContext* DeviceContext() const { return m_context; }
    Rgb565* Pixels() const { return m_pixels; }
    // Size and origin in the buffer's orientation.
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Stride() const { return m_stride; }  // in pixels
    int32_t OriginX() const { return m_originX; }
    int32_t OriginY() const { return m_originY; }
    // Size in logical coordinates.
    int32_t LogicalWidth() const { return IsRotated() ? m_height : m_width; }
    int32_t LogicalHeight() const { return IsRotated() ? m_width : m_height; }

    // ---- Raster primitives (buffer coordinates) -------------------------------

    void HLineRaw(int32_t x1, int32_t x2, int32_t y, Rgb565 colour);
    void VLineRaw(int32_t x, int32_t y1, int32_t y2, Rgb565 colour);
    void FillRectRaw(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour);
    void LineRaw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour);
    // Moves each pixel toward colour by alpha / divisor; a zero divisor does nothing.
    void BlendHLineRaw(int32_t x1, int32_t x2, int32_t y, Rgb565 colour, int32_t alpha, int32_t divisor);
    void BlendRectRaw(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour, int32_t alpha, int32_t divisor);

    // ---- Raster primitives (logical coordinates) ------------------------------

    // Copies a w x h block of a 16-bit source so that its pixel (sourceX,
    // sourceY) lands on (x, y); on a rotated view the block stands upright.
    void Blit(int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h, const Rgb565* source,
              int32_t sourceStrideBytes);
    void DrawHLine(int32_t x1, int32_t x2, int32_t y, Rgb565 colour);
    void DrawVLine(int32_t x, int32_t y1, int32_t y2, Rgb565 colour);
    void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb565 colour);
    void FillCircle(int32_t centreX, int32_t centreY, int32_t radius, Rgb565 colour);
    // The outline only, by the midpoint method, pixel by pixel (pixels
    // outside the view are dropped); nothing for a negative radius.
    void FillCircleByPixels(int32_t centreX, int32_t centreY, int32_t radius, Rgb565 colour);
    // Fills the whole view with colour; mode 5 tiles the picture (set,
    // index) of the bitmap archive instead (TileImage).
    void Clear(Rgb565 colour, int32_t mode, int32_t imageSet, int32_t imageIndex);

    // ---- Wide and styled lines (logical coordinates) ---------------------------

    void DrawPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t width, uint32_t style);
    // Ends cut straight across the main axis; an even width has its extra
    // pixel on the + side.
    void DrawThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width);
    // phase carries the distance since the last tick from one segment to the next.
    void DrawTickedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width,
                        int32_t interval, int32_t halfLength, int32_t* phase);
    // Bit 0 of the pattern belongs to the first pixel; restarts on every call.
    void DrawStippledLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, uint16_t pattern);
    void DrawDashedWideLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width);
    void DrawDottedWideLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width);
    void DrawDoubleLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width);
    void DrawVariableWidthPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t styleA,
                                   UiWidthFunction widthAt, void* context);
    void DrawVariableWidthSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t styleA,
                                  UiWidthFunction widthAt, void* context);

    // ---- Polygons ---------------------------------------------------------------

    // One ring, outlined and filled in the colour.
    void FillPolygon(int32_t count, const UiPoint* points, Rgb565 colour);
    // Several rings filled together by the even-odd rule (inner rings are
    // holes), no outline; the points of all rings follow one another.
    void FillPolyPolygon(int32_t ringCount, const uint16_t* counts, const UiPoint* points, Rgb565 colour);
    void FillPolygonRaw(int32_t count, const UiPoint* points, Rgb565 colour);
    void FillPolyPolygonRaw(int32_t ringCount, const uint16_t* counts, const UiPoint* points, Rgb565 colour);

    // ---- Images of the bitmap archive (logical coordinates) ---------------------

    // theImageArchive's LoadSet; -1 without an archive or such a set.
    ImageSetHandle OpenImageSet(const char* name);
    // Frees the set once no drawing holds it (waits for that).
    void CloseImageSet(ImageSetHandle handle);
    // 0 x 0 for a handle without a set or an index outside it.
    void GetImageSize(ImageSetHandle handle, int32_t index, int32_t* width, int32_t* height);
    // Draws the picture with its top-left at (x, y): a picture without mask
    // as a block copy, one with a mask through DrawMaskedImage. Nothing for
    // an index outside the set.
    void DrawImage(int32_t x, int32_t y, ImageSetHandle handle, int32_t index);
    // As DrawImage, but a masked picture is blended by its own alpha.
    void DrawImageBlended(int32_t x, int32_t y, ImageSetHandle handle, int32_t index);
    // Repeats the picture over the whole view from (0, 0), mask ignored.
    void TileImage(ImageSetHandle handle, int32_t index);
    // Copies the pixels whose mask bit is set, converted to RGB565.
    void DrawMaskedImage(int32_t x, int32_t y, const ImageEntry* image);
    // Blends the pixels whose mask bit is set by their alpha; masked RGB565
    // pictures (no alpha) are copied.
    void DrawAlphaImage(int32_t x, int32_t y, const ImageEntry* image);

    // ---- Fonts and text --------------------------------------------------------
    // Text is placed in the buffer's orientation (the view's rotation does
    // not apply), through the view's device context, and never leaves the
    // view. Texts are UTF-16 with a length in units; the ...A forms take
    // UTF-8 with a length in bytes, of which the first 256 units are used.

    // -1 without a font manager or for an unknown key.
    FontHandle OpenFont(const char* familyKey);
    void CloseFont(FontHandle handle);
    // 0 unchanged, 1 changed, -1 failure (also without a font manager).
    int32_t SetFontSize(FontHandle handle, int32_t width, int32_t height);
    void GetFontSize(FontHandle handle, int32_t* width, int32_t* height);
    // 1, or -1 without a font manager.
    int32_t SetFontAngle(FontHandle handle, int32_t angle);
    // Advance width and cell height; 0 x 0 for an empty text, without a font
    // manager or without a device context.
    void MeasureText(const char16_t* text, int32_t length, FontHandle handle, int32_t* width, int32_t* height);
    void MeasureTextA(const char* text, int32_t length, FontHandle handle, int32_t* width, int32_t* height);
    // The text's box centred on (x, y) and turned counter-clockwise by the
    // handle's angle: corners top-left, top-right, bottom-right, bottom-left
    // of the upright box, and the point to draw the text at to fill it.
    void GetTextQuad(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle, UiPoint* start,
                     UiPoint corners[4]);
    // Top-left of the text's cell at (x, y - 1).
    void DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle, Rgb565 colour);
    void DrawTextA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle handle, Rgb565 colour);
    // Top-left at (x, y), clipped to the rectangle (x, y, w, h) cut to the view.
    void DrawTextClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                         FontHandle handle, Rgb565 colour);
    // As DrawTextClipped one pixel lower, the rectangle moved with it.
    void DrawTextClippedA(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t length,
                          FontHandle handle, Rgb565 colour);
    // The text at (x, y) over copies in the outline colour at its eight neighbours.
    void DrawTextOutlined(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle handle,
                          Rgb565 colour, Rgb565 outline);
    // The same for UTF-8 text, cut to its first 256 UTF-16 units.
    void DrawTextOutlinedA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle handle,
                           Rgb565 colour, Rgb565 outline);

private:
    struct WidthWalk;
    friend struct WidthWalk;

    Rgb565* RawAddress(int32_t x, int32_t y) const {
        return m_pixels + static_cast<intptr_t>(m_originY + y) * m_stride + m_originX + x;
    }
    // Spans with 64-bit ends (wide lines, circles), clipped to the view.
    void SpanRaw(int64_t x1, int64_t x2, int64_t y, Rgb565 colour);
    void ColumnRaw(int64_t x, int64_t y1, int64_t y2, Rgb565 colour);
    void LineLogical(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour);
    void DrawParallelStipples(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb565 colour, int32_t width,
                              uint16_t pattern);
    int32_t PatternWidthAt(const WidthWalk& walk, int32_t u, int32_t v) const;
    bool PlotPatternPixel(const WidthWalk& walk, int32_t u, int32_t v);
    int32_t PrepareEdgeTable(int32_t count, const UiPoint* points);
    int32_t PolygonVisible(int32_t count, const UiPoint* points) const;
    void FillEdgeSpans(Rgb565 colour);
    const UiPoint* BufferPoints(int32_t count, const UiPoint* points);

    UiDeviceContext* m_context = nullptr;
    Rgb565* m_pixels = nullptr;
    int32_t m_width = 0;   // buffer orientation
    int32_t m_height = 0;  // buffer orientation
    int32_t m_stride = 0;  // pixels
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    std::unique_ptr<PolygonEdgeTable> m_edges;  // made by the first polygon fill
    std::vector<UiPoint> m_pointBuffer;         // rotated polygon points; only grows
    int32_t m_rotated = 0;
};

// Writes the pixel at buffer (x, y) when it lies inside the view.
inline void uiPutPixel(CSurface* surface, int32_t x, int32_t y, Rgb565 colour) {
    if (x >= 0 && y >= 0 && x < surface->Width() && y < surface->Height())
        surface->Pixels()[static_cast<intptr_t>(surface->OriginY() + y) * surface->Stride() + surface->OriginX() + x] =
            colour;
}

// Clips the segment in place to 0 .. xMax, 0 .. yMax (both included); 1 when
// something is left. Works in 64 bits, so ends far outside (map coordinates)
// clip correctly.
int32_t uiClipSegment(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int32_t xMax, int32_t yMax);
// Floor of the square root; 0 for negative n.
int32_t uiIntSqrt(int32_t n);
// Blends the pixel toward the colour (8-bit channels) by alpha / 256. Inline:
// pictures with alpha call it for every pixel.
inline void uiBlendPixel(uint8_t blue, uint8_t green, uint8_t red, Rgb565* pixel, int32_t alpha) {
    const int64_t oldRed = uiRed8(*pixel), oldGreen = uiGreen8(*pixel), oldBlue = uiBlue8(*pixel);
    // >> on a negative value is an arithmetic shift (C++20).
    *pixel = uiPackRgb565(static_cast<int32_t>(((red - oldRed) * alpha + oldRed * 256) >> 8),
                          static_cast<int32_t>(((green - oldGreen) * alpha + oldGreen * 256) >> 8),
                          static_cast<int32_t>(((blue - oldBlue) * alpha + oldBlue * 256) >> 8));
}
// Blends the pixel toward an ARGB4444 colour by its own alpha (nibble x 16).
inline void uiBlendPixel4444(const uint16_t* colour, Rgb565* pixel) {
    const uint16_t c = *colour;
    // The alpha nibble times 16 tops out at 240: even an opaque colour keeps
    // 16/256 of the old pixel, as the pictures were made for.
    uiBlendPixel(static_cast<uint8_t>((c & 0x000F) << 4), static_cast<uint8_t>(c & 0x00F0),
                 static_cast<uint8_t>((c >> 4) & 0x00F0), pixel, (c >> 8) & 0x00F0);
}
