/*
 * Draws map shapes, icons and text on a sub-view of a caller's canvas, using style records set
 * beforehand. Attach must come first, since it makes the view that the drawing goes to; the
 * setters then store bare pointers, and a drawing call reads the record as it stands at that
 * moment. A label is measured first, then framed, then written through DrawText, so frame and text
 * rest on one measurement. The top limit holds back text, icons and labels, while polygons, lines
 * and circles ignore it.
 */
#include "cycling/map/render/map_painter.h"

#include <algorithm>
#include <new>

namespace {

// Lengths travel in 8 bits: a longer text is cut, never wrapped round.
int32_t textLength(int32_t length) { return std::clamp(length, 0, MAP_TEXT_MAX_LENGTH); }

// The label fonts are shared with every other user of the font manager, so
// the angle goes back to 0 after each use.
class FontAngle {
public:
    // The angle is state of the font, not an argument of the draw or measure call, so it has to
    // stay set until that call has returned.
    FontAngle(CSurface* surface, int32_t font, int32_t angle) : m_surface(surface), m_font(font) {
        m_surface->SetFontAngle(m_font, angle);
    }
    ~FontAngle() { m_surface->SetFontAngle(m_font, 0); }
    FontAngle(const FontAngle&) = delete;
    FontAngle& operator=(const FontAngle&) = delete;

private:
    CSurface* m_surface;
    int32_t m_font;
};

}  // namespace

MapBox mapQuadBox(const UiPoint corners[4]) {
    int32_t left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, corners[i].x);
        right = std::max(right, corners[i].x);
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    // The corners themselves belong to the box, hence the + 1: x from 10 to 19 gives width 10, and
    // four equal corners give a box of 1 x 1.
    return MapBox{left, top, right - left + 1, bottom - top + 1};
}

CMapPainter::CMapPainter() = default;

CMapPainter::~CMapPainter() { delete m_surface; }

void CMapPainter::Attach(CSurface* canvas, double factorX, double factorY) {
    m_canvas = canvas;
    m_factorX = factorX;
    m_factorY = factorY;
    m_topLimit = 0;
    // The old view goes before the null test, so attaching a null canvas detaches the painter, and
    // GetWidth and GetHeight then give 0.
    delete m_surface;
    m_surface = nullptr;
    if (!canvas) return;
    m_surface = new (std::nothrow) CSurface;
    if (m_surface) canvas->MakeSubView(m_surface, 0, 0, canvas->LogicalWidth(), canvas->LogicalHeight());
}

void CMapPainter::Resize(int32_t width, int32_t height) {
    if (!m_canvas) return;
    // A view of the right size is kept, so a pointer taken from Surface() stays good; any other
    // size replaces the view and ends such pointers. If an earlier allocation failed, m_surface is
    // null and the call tries again.
    if (m_surface && m_surface->LogicalWidth() == width && m_surface->LogicalHeight() == height) return;
    delete m_surface;
    m_surface = new (std::nothrow) CSurface;
    if (m_surface) m_canvas->MakeSubView(m_surface, 0, 0, width, height);
}

int32_t CMapPainter::BeginFrame() {
    m_topLimit = 0;
    return 1;
}

void CMapPainter::EndFrame() { m_topLimit = 0; }

double CMapPainter::GetFactorX() { return m_factorX; }
double CMapPainter::GetFactorY() { return m_factorY; }
int32_t CMapPainter::GetWidth() { return m_surface ? m_surface->LogicalWidth() : 0; }
int32_t CMapPainter::GetHeight() { return m_surface ? m_surface->LogicalHeight() : 0; }

void CMapPainter::SetBackgroundStyle(const MapFillStyle* fill) { m_background = fill; }
void CMapPainter::SetSkyStyle(const MapFillStyle* fill) { m_sky = fill; }
void CMapPainter::SetPolygonStyle(const MapFillStyle* fill) { m_polygon = fill; }
void CMapPainter::SetLineStyle(const MapLineStyle* line) { m_line = line; }
void CMapPainter::SetIconStyle(const MapIconStyle* icon) { m_icon = icon; }
void CMapPainter::SetTextStyle(const MapTextStyle* text) { m_text = text; }
void CMapPainter::SetPen(const Rgb565* pen) { m_pen = pen; }
void CMapPainter::SetLabelBoxStyle(const MapLabelBoxStyle* box) { m_labelBox = box; }

void CMapPainter::FillBackground() {
    m_surface->Clear(m_background->colour, static_cast<int32_t>(m_background->mode), m_background->imageSet,
                     m_background->imageIndex);
}

// With y = 100 the limit is 130: a point at 129 is skipped, one at 130 is drawn. A limit of 0
// means none, which is how BeginFrame and EndFrame lift it.
void CMapPainter::SetTopLimit(int32_t y) { m_topLimit = y + 30; }

void CMapPainter::FillPolygon(int32_t count, const UiPoint* points) {
    m_surface->FillPolygon(count, points, m_polygon->colour);
}

void CMapPainter::FillPolyPolygon(int32_t ringCount, const uint16_t* counts, const UiPoint* points) {
    m_surface->FillPolyPolygon(ringCount, counts, points, m_polygon->colour);
}

void CMapPainter::DrawPolyline(int32_t count, const UiPoint* points) {
    if (m_line->width > 0) m_surface->DrawPolyline(count, points, m_line->colour, m_line->width, m_line->kind);
}

// Unlike the polyline calls this does not test the width, so function can be handed 0.
int32_t CMapPainter::ForPoint(UiPoint point, UiWidthFunction function, void* context) {
    return function(point.x, point.y, m_line->width, context);
}

void CMapPainter::DrawPatternedPolyline(int32_t count, const UiPoint* points, UiWidthFunction function,
                                        void* context) {
    if (m_line->width > 0)
        m_surface->DrawVariableWidthPolyline(count, points, m_line->colour, m_line->width, function, context);
}

void CMapPainter::GetIconBox(UiPoint* anchor, UiPoint* size) {
    *anchor = UiPoint{m_icon->anchorX, m_icon->anchorY};
    *size = UiPoint{m_icon->width, m_icon->height};
}

void CMapPainter::DrawIcon(UiPoint point, int32_t stretch, int32_t repeat) {
    if (AboveLimit(point.y)) return;
    m_surface->DrawImage(point.x, point.y, m_icon->imageSet, m_icon->imageIndex);
    if (!stretch) return;
    // The middle piece is one column wide and is laid once per column.
    const int32_t middle = point.x + m_icon->width;
    // For an icon 8 wide at x = 100 and repeat 3, the columns land at 108, 109 and 110 and the end
    // piece at 111.
    for (int32_t k = 0; k < repeat; ++k)
        m_surface->DrawImage(middle + k, point.y, m_icon->imageSet, m_icon->imageIndex + 1);
    // A negative repeat lays no columns; the max keeps the end piece from sliding back over the
    // first one.
    m_surface->DrawImage(middle + std::max(repeat, 0), point.y, m_icon->imageSet, m_icon->imageIndex + 2);
}

void CMapPainter::FillCircle(UiPoint point, int32_t radius) { m_surface->FillCircle(point.x, point.y, radius, *m_pen); }

void CMapPainter::GetLabelBox(UiPoint point, const char16_t* text, int32_t length, MapBox* box) {
    UiPoint start{}, corners[4] = {};
    MeasureText(point, text, length, 0, &start, corners);
    *box = mapQuadBox(corners);
    if (m_labelBox->frameType == MAP_FRAME_IMAGE) {
        m_surface->GetImageSize(m_labelBox->imageSet, m_labelBox->imageIndex, &box->width, &box->height);
    } else if (m_labelBox->frameType == MAP_FRAME_RECT) {
        // Matches the outermost outline of DrawLabel: a margin of 2 plus one pixel per border, so
        // borderCount 1 moves each side out by 3 and adds 6 to the width.
        const int32_t grow = m_labelBox->borderCount + 2;
        box->x -= grow;
        box->y -= grow;
        box->width += 2 * grow;
        box->height += 2 * grow;
    }
}

void CMapPainter::DrawLabel(UiPoint point, const char16_t* text, int32_t length) {
    length = textLength(length);
    if (length == 0 || AboveLimit(point.y)) return;
    UiPoint start{}, corners[4] = {};
    MeasureText(point, text, length, 0, &start, corners);
    // The text is centred on point, so its start can lie higher than point. DrawText would drop
    // the text by itself, but only after the frame was drawn, so the whole label is given up here.
    if (AboveLimit(start.y)) return;
    const MapBox box = mapQuadBox(corners);
    if (m_labelBox->frameType == MAP_FRAME_IMAGE) {
        // Longer texts take the wider frame that follows the configured one.
        const bool longer = length > 1;
        const int32_t image = m_labelBox->imageIndex + (longer ? 1 : 0);
        int32_t w = 0, h = 0;
        m_surface->GetImageSize(m_labelBox->imageSet, image, &w, &h);
        // Centres the frame on the text: a frame 24 wide round a text 10 wide starts 7 left of it,
        // or 8 for the wider frame.
        const int32_t x = box.x - (w - box.width) / 2 - (longer ? 1 : 0);
        // Frames 3 and 4 carry no top margin of their own.
        const int32_t y = image == 3 || image == 4 ? box.y : box.y - 2;
        m_surface->DrawImage(x, y, m_labelBox->imageSet, image);
        DrawText(start, text, length, 0);
    } else if (m_labelBox->frameType == MAP_FRAME_RECT) {
        // The fill comes before the text, which it would otherwise cover.
        m_surface->FillRect(box.x - 2, box.y - 2, box.width + 4, box.height + 4, m_labelBox->fillColour);
        DrawText(start, text, length, 0);
        // Outlines grow outwards from the fill: for a box 20 wide the fill is 24, the first
        // outline 26 and the second 28.
        for (int32_t i = 1; i <= m_labelBox->borderCount; ++i)
            m_surface->DrawRect(box.x - 2 - i, box.y - 2 - i, box.width + 4 + 2 * i, box.height + 4 + 2 * i,
                                m_labelBox->borderColour);
    } else {
        DrawText(start, text, length, 0);
    }
}

void CMapPainter::DrawText(UiPoint point, const char16_t* text, int32_t length, int32_t angle) {
    if (AboveLimit(point.y)) return;
    length = textLength(length);
    // This has to be a named object: it lives to the end of the function, while a temporary would
    // set the angle back before the text is drawn.
    FontAngle turned(m_surface, m_text->font, angle);
    if (m_text->outlined)
        m_surface->DrawTextOutlined(point.x, point.y, text, length, m_text->font, m_text->colour,
                                    m_text->outlineColour);
    else
        m_surface->DrawText(point.x, point.y, text, length, m_text->font, m_text->colour);
}

void CMapPainter::MeasureText(UiPoint point, const char16_t* text, int32_t length, int32_t angle, UiPoint* start,
                              UiPoint corners[4]) {
    FontAngle turned(m_surface, m_text->font, angle);
    // The length is cut as in DrawText, so the box fits the text that is really drawn.
    m_surface->GetTextQuad(point.x, point.y, text, textLength(length), m_text->font, start, corners);
}

void CMapPainter::DrawIconBlended(UiPoint point) {
    if (AboveLimit(point.y)) return;
    m_surface->DrawImageBlended(point.x, point.y, m_icon->imageSet, m_icon->imageIndex);
}
