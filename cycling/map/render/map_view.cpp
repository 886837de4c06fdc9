/*
 * Shows part of the renderer's front frame in a widget and decides when a new frame is needed.
 * Everything hangs on one relation: the image point m_shownOffset lies under the widget point
 * m_viewportCentre. SetView either moves that image point or has RenderAt draw a new image, and
 * Paint later turns the relation into a source rectangle and copies it. CenterOn and SetScale take
 * the values they leave alone from the front frame, so they need one to work from.
 */
#include "cycling/map/render/map_view.h"

#include "cycling/map/archive/map_transform.h"
#include "cycling/map/render/map_renderer.h"

namespace {

constexpr Rgb565 kOutsideImage = 0xFFFF;

// A frame without a painter counts as 0 wide, so clipAxis leaves nothing to copy and SetView
// cannot reuse the image.
int32_t imageWidth(const MapFrame* frame) { return frame->painter ? frame->painter->GetWidth() : 0; }
int32_t imageHeight(const MapFrame* frame) { return frame->painter ? frame->painter->GetHeight() : 0; }

const MapFrame* frontFrame() { return theMapRenderer ? theMapRenderer->GetFrontFrame() : nullptr; }

// One axis of the source rectangle cut to the image: moves the destination
// past a negative start and narrows the length to what the image holds.
// True when anything was cut.
bool clipAxis(int32_t* source, int32_t* destination, int32_t* length, int32_t imageLength) {
    bool clipped = false;
    // With source -20, destination 0 and length 240, the copy becomes source 0, destination 20,
    // length 220. A start further out than the length leaves a negative length, which Paint
    // rejects.
    if (*source < 0) {
        *destination -= *source;
        *length += *source;
        *source = 0;
        clipped = true;
    }
    if (*source >= imageLength) {
        *length = 0;
        return true;
    }
    if (*source + *length > imageLength) {
        *length = imageLength - *source;
        clipped = true;
    }
    return clipped;
}

}  // namespace

CMapView::CMapView() = default;

CMapView::CMapView(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h) { Create(parent, x, y, w, h, 1, 1); }

CMapView::~CMapView() = default;

void CMapView::OnCreate(const UiEvent& event) {
    CWidget::OnCreate(event);
    m_viewportX = 0;
    m_viewportY = 0;
    m_viewportW = m_w;
    m_viewportH = m_h;
    m_viewportCentre = MapScreenPoint{m_w / 2, m_h / 2};
    // The middle of the rendered image, from the first frame's painter.
    const MapFrame* first = theMapRenderer ? &theMapRenderer->Frame(0) : nullptr;
    // Without a renderer or painter both offsets keep their values, and the default then has to
    // come from SetViewport.
    if (first && first->painter) {
        m_defaultOffset = MapScreenPoint{imageWidth(first) / 2, imageHeight(first) / 2};
        m_shownOffset = m_defaultOffset;
    }
}

void CMapView::Paint(const UiEvent& event) {
    CWidget::Paint(event);
    const MapFrame* frame = frontFrame();
    if (!frame) return;
    // Steps back from the image point under the centre to the one at the viewport's top left
    // corner: shown x 200, centre x 120 and viewport x 0 give source x 80.
    int32_t sx = m_shownOffset.x - m_viewportCentre.x + m_viewportX;
    int32_t sy = m_shownOffset.y - m_viewportCentre.y + m_viewportY;
    int32_t dx = m_viewportX, dy = m_viewportY;
    int32_t w = m_viewportW, h = m_viewportH;
    bool clipped = clipAxis(&sx, &dx, &w, imageWidth(frame));
    // The call stands left of the || so that the y axis is cut even when the x axis already was.
    clipped = clipAxis(&sy, &dy, &h, imageHeight(frame)) || clipped;
    // Painted before the copy, so that it remains visible only where the image does not reach.
    if (clipped) {
        SetColor(kOutsideImage);
        FillRect(m_viewportX, m_viewportY, m_viewportW, m_viewportH);
    }
    if (w <= 0 || h <= 0) return;
    Blit(dx, dy, sx, sy, w, h, frame->surface->Pixels(), frame->dc.strideBytes);
}

void CMapView::RenderAt(uint32_t scale, MapPoint centre, int32_t angle) {
    m_shownOffset = m_defaultOffset;
    // A failed render keeps the previous frame on show; nothing to undo.
    if (theMapRenderer) theMapRenderer->Render(scale, m_shownOffset, centre, angle, m_viewMode, theMapDepthRatio);
    Invalidate(1);
}

// Reuses the front frame if scale and angle match and the new centre can be shown from it; force
// skips that test and renders at once.
int32_t CMapView::SetView(uint32_t scale, MapPoint centre, int32_t angle, int32_t force) {
    const MapFrame* frame = force ? nullptr : frontFrame();
    if (frame && frame->scale == scale && frame->angle == angle) {
        MapScreenPoint p{};
        frame->transform.MapToScreen(centre, &p);
        const bool same = p.x == m_shownOffset.x && p.y == m_shownOffset.y;
        // A perspective image cannot be shifted to stand for another centre, so it is kept only if
        // the centre falls on the point already shown.
        if (frame->transform.perspective != 0) {
            if (same) return 1;
        } else {
            const int32_t left = p.x - m_viewportCentre.x + m_viewportX;
            const int32_t top = p.y - m_viewportCentre.y + m_viewportY;
            // The whole viewport must fit with at least one pixel to spare at the right and
            // bottom: for a 400 pixel wide image and a 240 pixel viewport, left may be 0 to 159.
            if (left >= 0 && top >= 0 && left + m_viewportW < imageWidth(frame) &&
                top + m_viewportH < imageHeight(frame)) {
                if (same) return 1;
                m_shownOffset = p;
                Invalidate(1);
                return 1;
            }
        }
    }
    RenderAt(scale, centre, angle);
    return 1;
}

void CMapView::Invalidate(int32_t flag) {
    if (flag) CWidget::Invalidate(m_viewportX, m_viewportY, m_viewportW, m_viewportH);
}

void CMapView::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, MapScreenPoint defaultOffset) {
    // Negative sizes become 0 first, since the cast to unsigned would turn them into huge ones.
    if (theMapRenderer)
        theMapRenderer->SetImageSize(x, y, static_cast<uint32_t>(width < 0 ? 0 : width),
                                     static_cast<uint32_t>(height < 0 ? 0 : height));
    m_defaultOffset = defaultOffset;
}

void CMapView::MoveViewport(int32_t x, int32_t y, int32_t width, int32_t height, MapScreenPoint newCentre) {
    m_viewportX = x;
    m_viewportY = y;
    m_viewportW = width;
    m_viewportH = height;
    // Moves the image point along with the centre, so each widget point keeps showing the same
    // image point: a centre 40 lower adds 40 to the shown y.
    m_shownOffset.x += newCentre.x - m_viewportCentre.x;
    m_shownOffset.y += newCentre.y - m_viewportCentre.y;
    m_viewportCentre = newCentre;
}

MapScreenPoint CMapView::WidgetToImage(MapScreenPoint point) const {
    return MapScreenPoint{point.x - m_viewportCentre.x + m_shownOffset.x, point.y - m_viewportCentre.y + m_shownOffset.y};
}

MapPoint CMapView::GetCenterPoint() {
    const MapFrame* frame = frontFrame();
    MapPoint point{0, 0};
    if (frame) frame->transform.ScreenToMap(m_shownOffset, &point);
    return point;
}

void CMapView::CenterOn(MapPoint point) {
    const MapFrame* frame = frontFrame();
    if (!frame) {
        CenterOnDefault(point);
        return;
    }
    SetView(frame->scale, point, frame->angle, 0);
}

void CMapView::CenterOnDefault(MapPoint point) { SetView(CMapStyle::ScaleAt(7), point, 0, 0); }

int32_t CMapView::SetScale(uint32_t scale) {
    const MapFrame* frame = frontFrame();
    if (!frame) return 0;
    if (frame->scale == scale) return 1;
    return SetView(scale, GetCenterPoint(), frame->angle, 0);
}

// The caller provides room for length entries, and a terminator in the text does not stop the
// loop. With base 20, "1:5" gives 21, 31, 25.
int32_t mapTextToDigitImages(const char* text, int32_t length, int32_t base, int32_t* images) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        int32_t image;
        switch (c) {
            case '-': image = base + 10; break;
            case ':': image = base + 11; break;
            case 'A': image = base + 12; break;
            case 'D': image = base + 13; break;
            case 'M': image = base + 14; break;
            case 'P': image = base + 15; break;
            case 'Y': image = base + 16; break;
            case 'L': image = base + 17; break;
            case ' ': image = -1; break;
            default: image = base + static_cast<unsigned char>(c) - 48; break;
        }
        images[i] = image;
    }
    return length;
}
