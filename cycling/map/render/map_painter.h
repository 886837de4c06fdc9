#pragma once
// The map engine's drawing interface. The drawer, its passes and the
// overlays draw only through a painter, never on a surface directly: it
// holds the current style record of each kind, a top limit above which no
// text, icon or label is drawn (the bird's-eye view's sky), the image's two
// pixel factors and its own sub-view of the frame it draws into.
//
// Style records are handed over by pointer and stay the style's; the
// painter keeps the pointer until another one is set. A drawing operation
// must not be called before its style is set.

#include <cstdint>

#include "common/ui/draw/surface.h"

// A fill: the background (mode 5 tiles the picture over the surface, any
// other mode fills with the colour) or a polygon (the colour only).
struct MapFillStyle {
    uint32_t mode;
    Rgb565 colour;
    int32_t imageSet;
    int32_t imageIndex;
};

constexpr uint32_t MAP_FILL_TILED = 5;

// A line; width 0 draws nothing; kind is a UiLineStyle.
struct MapLineStyle {
    Rgb565 colour;
    int32_t width;
    uint32_t kind;
};

// A text; outlined (non-zero) draws it over a one-pixel halo of the
// outline colour.
struct MapTextStyle {
    Rgb565 colour;
    int32_t font;
    uint32_t outlined;
    Rgb565 outlineColour;
};

// A picture placed on a map point: the anchor is the point of the picture
// that lands on the map point.
struct MapIconStyle {
    int32_t anchorX;
    int32_t anchorY;
    int32_t width;
    int32_t height;
    int32_t imageSet;
    int32_t imageIndex;
};

enum MapFrameType : uint8_t {
    MAP_FRAME_NONE = 0,
    MAP_FRAME_RECT = 1,   // filled rectangle with borderCount outlines
    MAP_FRAME_IMAGE = 2,  // picture (imageSet, imageIndex), the next one for longer texts
};

// The frame round a label. A rectangle frame reads the border fields, an
// image frame the image fields.
struct MapLabelBoxStyle {
    uint8_t frameType;
    Rgb565 fillColour;
    Rgb565 borderColour;
    uint8_t borderCount;
    int32_t imageSet;
    int32_t imageIndex;
};

// A screen rectangle: top-left and size.
struct MapBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Texts given to the painter are UTF-16 with a length in units; lengths
// are kept in 8 bits, so longer texts are cut to this many units.
constexpr int32_t MAP_TEXT_MAX_LENGTH = 255;

// The bounding box of four corners: width and height count both ends.
MapBox mapQuadBox(const UiPoint corners[4]);

class CMapPainter {
public:
    CMapPainter();
    virtual ~CMapPainter();
    CMapPainter(const CMapPainter&) = delete;
    CMapPainter& operator=(const CMapPainter&) = delete;

    // Cuts the own surface from the canvas at (0, 0) with the canvas's
    // logical size; the canvas stays the caller's and must outlive the painter.
    void Attach(CSurface* canvas, double factorX, double factorY);
    // A new sub-view (0, 0, width, height) of the canvas, unless the surface
    // already has that logical size. The caller keeps the size within the canvas.
    void Resize(int32_t width, int32_t height);
    CSurface* Surface() const { return m_surface; }
    int32_t TopLimit() const { return m_topLimit; }

    virtual int32_t BeginFrame();
    virtual void EndFrame();
    virtual double GetFactorX();
    virtual double GetFactorY();
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    virtual void SetBackgroundStyle(const MapFillStyle* fill);
    // Kept for the bird's-eye view; nothing draws with it.
    virtual void SetSkyStyle(const MapFillStyle* fill);
    virtual void SetPolygonStyle(const MapFillStyle* fill);
    virtual void SetLineStyle(const MapLineStyle* line);
    virtual void SetIconStyle(const MapIconStyle* icon);
    virtual void SetTextStyle(const MapTextStyle* text);
    virtual void SetPen(const Rgb565* pen);
    virtual void SetLabelBoxStyle(const MapLabelBoxStyle* box);
    virtual void FillBackground();
    // Texts, icons and labels anchored above y + 30 are not drawn from now
    // on; the frame's begin and end lift the limit.
    virtual void SetTopLimit(int32_t y);
    virtual void FillPolygon(int32_t count, const UiPoint* points);
    virtual void FillPolyPolygon(int32_t ringCount, const uint16_t* counts, const UiPoint* points);
    virtual void DrawPolyline(int32_t count, const UiPoint* points);
    // function (x, y, line width, context).
    virtual int32_t ForPoint(UiPoint point, UiWidthFunction function, void* context);
    // A line whose width at each point comes from function, in 1/256 pixel.
    virtual void DrawPatternedPolyline(int32_t count, const UiPoint* points, UiWidthFunction function,
                                       void* context);
    virtual void GetIconBox(UiPoint* anchor, UiPoint* size);
    // The icon with its top-left at the point. With stretch, a three-piece
    // picture: the icon, then image + 1 at each of repeat columns after it,
    // then image + 2.
    virtual void DrawIcon(UiPoint point, int32_t stretch, int32_t repeat);
    virtual void FillCircle(UiPoint point, int32_t radius);
    // The box the label at the point takes, frame included.
    virtual void GetLabelBox(UiPoint point, const char16_t* text, int32_t length, MapBox* box);
    // The text centred on the point in the label box style's frame.
    virtual void DrawLabel(UiPoint point, const char16_t* text, int32_t length);
    // The text with its top-left at the point, turned by angle degrees
    // counter-clockwise (the start point MeasureText gives).
    virtual void DrawText(UiPoint point, const char16_t* text, int32_t length, int32_t angle);
    // The four corners of the text's box centred on the point, turned by
    // angle, and the point to draw it at.
    virtual void MeasureText(UiPoint point, const char16_t* text, int32_t length, int32_t angle, UiPoint* start,
                             UiPoint corners[4]);
    virtual void DrawIconBlended(UiPoint point);

private:
    bool AboveLimit(int32_t y) const { return m_topLimit != 0 && y < m_topLimit; }

    CSurface* m_surface = nullptr;  // owned
    double m_factorX = 0;
    double m_factorY = 0;
    const MapFillStyle* m_background = nullptr;
    const MapFillStyle* m_polygon = nullptr;
    const MapLineStyle* m_line = nullptr;
    const MapIconStyle* m_icon = nullptr;
    const MapTextStyle* m_text = nullptr;
    const MapLabelBoxStyle* m_labelBox = nullptr;
    const MapFillStyle* m_sky = nullptr;
    const Rgb565* m_pen = nullptr;
    int32_t m_topLimit = 0;
    CSurface* m_canvas = nullptr;
};
