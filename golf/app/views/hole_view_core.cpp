#include "golf/app/views/hole_view_core.h"

#include <algorithm>
#include <cmath>

#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/course/course_session.h"
#include "golf/course/golf_club.h"

namespace {
// The chosen green's centre and edge point of a hole, through its frame;
// the last of each kind in the hole's list wins.
void CollectGreenPoints(const CHole& hole, const CHoleFrame& frame, int green, CLatLon* centre, CLatLon* edge) {
    const int base = green == 1 ? CRS_POINT_GREEN2_EDGE : CRS_POINT_GREEN1_EDGE;
    for (int i = 0; i < hole.GetHazardCount(); ++i) {
        const CHazardPoint* point = hole.GetHazard(i);
        if (!point) continue;
        const int type = point->GetType();
        if (type < base || type > base + 2) continue;
        double u = 0, v = 0, lat = 0, lon = 0;
        point->GetFramePos(&u, &v);
        frame.FrameToGeo(u, v, &lat, &lon);
        (type == base + 1 ? centre : edge)->Set(lat, lon);
    }
}
}  // namespace

bool golfIsOnHoleImage(const CHoleImage& image, int32_t x, int32_t y) {
    if (!image.HasBox()) return false;
    double wx = 0, wy = 0, u = -1, v = -1;
    image.ScreenToWorld(x, y, &wx, &wy);
    image.WorldToUnit(wx, wy, &u, &v);
    return u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0;
}

bool golfScreenPointToPixel(double sx, double sy, int32_t* x, int32_t* y) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    *x = static_cast<int32_t>(std::clamp(sx, -GOLF_VIEW_PIXEL_LIMIT, GOLF_VIEW_PIXEL_LIMIT));
    *y = static_cast<int32_t>(std::clamp(sy, -GOLF_VIEW_PIXEL_LIMIT, GOLF_VIEW_PIXEL_LIMIT));
    return true;
}

double golfDisplayDistance(double metres) {
    const bool yards = !theGolfSettings || theGolfSettings->options_.distanceUnit == 0;
    return yards ? crsMetresToYards(metres) : metres;
}

double golfDistanceBetween(const CLatLon& a, const CLatLon& b) {
    return golfDisplayDistance(crsDistance(a.Lat(), a.Lon(), b.Lat(), b.Lon()));
}

CHoleViewCore::CHoleViewCore(CWidget* owner)
    : m_owner(owner),
      m_width(std::max(owner->GetWidth(), 0)),
      m_height(std::max(owner->GetHeight(), 0)),
      m_image(std::make_unique<CHoleImage>()),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0) {
    int32_t w92 = 0, h92 = 0, w94 = 0, h94 = 0, h128 = 0, w = 0;
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_ARROW_LEFT, &w92, &h92);
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_ARROW_UP, &w94, &h94);
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BAR, &w, &h128);
    const int32_t W = m_width, H = m_height;
    const int32_t sideY = (H - h92 - h128) / 2;
    struct Place {
        int32_t picture, x, y, w, h;
    } const places[GOLF_ARROW_COUNT] = {
        {GOLF_PIC_ARROW_LEFT, 5, sideY, w92, h92},
        {GOLF_PIC_ARROW_RIGHT, W - w92, sideY, w92, h92},
        {GOLF_PIC_ARROW_UP, (W - w94) / 2, 0, w94, h94},
        {GOLF_PIC_ARROW_DOWN, (W - w94) / 2, H - h94 - h128, w94, h94},
    };
    for (int32_t i = 0; i < GOLF_ARROW_COUNT; ++i) {
        const Place& p = places[i];
        CGolfButton* arrow = new CGolfButton(owner, p.x, p.y, p.w, p.h);
        arrow->imageSet = theMenu4444Images;
        arrow->normalImage = arrow->pressedImage = arrow->disabledImage = p.picture;
        arrows[i] = arrow;
    }
    ShowArrows(false);
    m_image->SetCanvasSize(W, H);
}

CHoleViewCore::~CHoleViewCore() {
    for (CGolfButton*& arrow : arrows) {
        delete arrow;
        arrow = nullptr;
    }
}

bool CHoleViewCore::LoadHole(int courseIndex, int holeNumber) {
    // A fresh drawing: the old one's box would otherwise outlive a hole
    // without a drawing of its own.
    m_image = std::make_unique<CHoleImage>();
    m_image->SetCanvasSize(m_width, m_height);
    m_hasFrame = false;
    m_frame.Clear();
    m_greenCentre.Clear();
    m_greenEdge.Clear();
    m_label = m_par = m_green = m_holeCount = 0;
    m_course = courseIndex;
    m_hole = holeNumber;
    const bool taken = theCourseSession && theCourseSession->SelectHole(courseIndex, holeNumber) == 1;
    if (taken) TakeHole();
    // The buffer is cleared at every hole, so no earlier hole shows where
    // the new drawing paints nothing.
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    ResetView();
    return taken;
}

void CHoleViewCore::TakeHole() {
    const CCourse* course = theCourseSession->GetCurrentCourse();
    const CHole* hole = theCourseSession->GetCurrentHole();
    if (!course || !hole) return;
    m_holeCount = course->GetHoleCount();
    m_label = hole->GetNumber(0) + (m_course != 0 ? course->GetHoleOffset() : 0);
    m_par = hole->GetPar();
    m_green = theCourseSession->GetSelectedGreen();
    m_frame = hole->GetFrame();
    // A frame without area answers nothing for its own corner.
    const CLatLon far = m_frame.GetCorner(2);
    double u = 0, v = 0;
    m_hasFrame = m_frame.GeoToFrame(far.Lat(), far.Lon(), &u, &v);

    CollectGreenPoints(*hole, m_frame, m_green, &m_greenCentre, &m_greenEdge);

    // A stream that breaks off keeps what was drawn before the fault.
    const std::vector<uint8_t> block = golfReadCurrentHoleImage();
    if (!block.empty()) m_image->Load(block.data(), static_cast<uint32_t>(block.size()));
}

std::vector<uint8_t> golfReadCurrentHoleImage() {
    std::vector<uint8_t> block(GOLF_HOLE_BLOCK_SIZE, 0);
    uint32_t size = 0;
    if (!theCourseSession || theCourseSession->ReadHoleImage(block.data(), GOLF_HOLE_BLOCK_SIZE, &size) != 1 ||
        size > GOLF_HOLE_BLOCK_SIZE)
        size = 0;
    block.resize(size);
    block.shrink_to_fit();
    return block;
}

bool CHoleViewCore::IsViewTap(int32_t x, int32_t y) const {
    return y > 0 && y < ViewBottom() && golfIsOnHoleImage(*m_image, x, y);
}

void CHoleViewCore::ResetView() {
    m_image->FitToCanvas();
    zoom = 1;
    m_image->ScreenToWorld(CentreX(), CentreY(), &centreX, &centreY);
}

void CHoleViewCore::ApplyZoom() {
    // The drawing's zoom places a point relative to the box's corner.
    m_image->Zoom(zoom, centreX - m_image->MinX(), centreY - m_image->MinY());
}

void CHoleViewCore::RecentreAt(int32_t x, int32_t y) {
    m_image->ScreenToWorld(x, y, &centreX, &centreY);
    ApplyZoom();
}

bool CHoleViewCore::ZoomIn() {
    if (zoom >= GOLF_VIEW_MAX_ZOOM) return false;
    zoom = std::min(zoom * 2, GOLF_VIEW_MAX_ZOOM);
    return true;
}

bool CHoleViewCore::ZoomOut() {
    if (zoom <= 1) return false;
    zoom = zoom / 2 < 2 ? 1 : zoom / 2;
    return true;
}

void CHoleViewCore::ShowArrows(bool on) {
    for (CGolfButton* arrow : arrows) {
        arrow->enabled = on ? 1 : 0;
        if (on)
            arrow->Show();
        else
            arrow->Hide();
    }
}

void CHoleViewCore::EdgePoint(int32_t arrow, int32_t* x, int32_t* y) const {
    switch (arrow) {
    case GOLF_ARROW_LEFT: *x = 0, *y = CentreY(); break;
    case GOLF_ARROW_RIGHT: *x = m_width, *y = CentreY(); break;
    case GOLF_ARROW_UP: *x = CentreX(), *y = 0; break;
    default: *x = CentreX(), *y = ViewBottom(); break;
    }
}

bool CHoleViewCore::EdgeOnDrawing(int32_t arrow) const {
    int32_t x = 0, y = 0;
    EdgePoint(arrow, &x, &y);
    return golfIsOnHoleImage(*m_image, x, y);
}

bool CHoleViewCore::Pan(int32_t arrow) {
    if (arrow < 0 || arrow >= GOLF_ARROW_COUNT || !EdgeOnDrawing(arrow)) return false;
    const int32_t step = GOLF_VIEW_PAN_STEP * zoom;
    const int32_t dx[GOLF_ARROW_COUNT] = {-step, step, 0, 0};
    const int32_t dy[GOLF_ARROW_COUNT] = {0, 0, -step, step};
    RecentreAt(CentreX() + dx[arrow], CentreY() + dy[arrow]);
    return true;
}

int32_t CHoleViewCore::ArrowPenDown(int32_t x, int32_t y) {
    pressedArrow = -1;
    for (int32_t i = 0; i < GOLF_ARROW_COUNT; ++i) {
        CGolfButton* arrow = arrows[i];
        if (!arrow->visible || !arrow->HitTest(1, x, y)) continue;
        pressedArrow = i;
        if (EdgeOnDrawing(i)) golfKeyClickIfEnabled();
        break;
    }
    return pressedArrow;
}

int32_t CHoleViewCore::ArrowPenUp(int32_t x, int32_t y) {
    int32_t released = -1;
    for (int32_t i = 0; i < GOLF_ARROW_COUNT; ++i) {
        CGolfButton* arrow = arrows[i];
        if (!arrow->visible) continue;
        arrow->HitTest(0, x, y);
        if (arrow->clicked && i == pressedArrow && released < 0) released = i;
        arrow->clicked = 0;
    }
    pressedArrow = -1;
    if (released >= 0) Pan(released);
    return released;
}

bool CHoleViewCore::PositionToPixel(double latitude, double longitude, int32_t* x, int32_t* y) const {
    if (!m_hasFrame || !HasDrawing() || !std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    double u = 0, v = 0, wx = 0, wy = 0, sx = 0, sy = 0;
    // Outside the frame still has a place on the view. The frame answers
    // (0, 0) and false for a point it has no finite place for; a real (0, 0)
    // is its first corner, which it holds.
    if (!m_frame.GeoToFrame(latitude, longitude, &u, &v) && u == 0.0 && v == 0.0) return false;
    m_image->UnitToWorld(u, v, &wx, &wy);
    m_image->WorldToScreen(wx, wy, &sx, &sy);
    return golfScreenPointToPixel(sx, sy, x, y);
}

bool CHoleViewCore::PixelToPosition(int32_t x, int32_t y, CLatLon* position) const {
    if (!m_hasFrame || !HasDrawing()) return false;
    double wx = 0, wy = 0, u = 0, v = 0, lat = 0, lon = 0;
    m_image->ScreenToWorld(x, y, &wx, &wy);
    m_image->WorldToUnit(wx, wy, &u, &v);
    m_frame.FrameToGeo(u, v, &lat, &lon);
    if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
    position->Set(lat, lon);
    return true;
}

void CHoleViewCore::Render() {
    if (!HasDrawing() || m_pixels.empty()) return;
    HoleScreenPoint p0, p1, p2;
    m_image->ViewCorners(&p0, &p1, &p2);
    m_image->Render(m_pixels.data(), m_width, m_height, m_width * 2, p0, p1, p2);
}

void CHoleViewCore::Blit() {
    if (m_pixels.empty()) return;
    m_owner->Blit(0, 0, 0, 0, m_width, m_height, m_pixels.data(), m_width * 2);
}

void CHoleViewCore::DrawArrowsAndCentre() {
    for (CGolfButton* arrow : arrows)
        if (arrow->visible) arrow->Draw();
    DrawCentred(GOLF_PIC_CENTRE_MARK, CentreX(), CentreY());
}

void CHoleViewCore::DrawBottomBar() { m_owner->DrawImageBlended(0, ViewBottom(), theMenu4444Images, GOLF_PIC_VIEW_BAR); }

void CHoleViewCore::DrawCentred(int32_t picture, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    m_owner->GetImageSize(theMenu4444Images, picture, &w, &h);
    m_owner->DrawImageBlended(x - w / 2, y - h / 2, theMenu4444Images, picture);
}

void CHoleViewCore::ShowBusy() {
    CWidget::SetBusyImage(theCommon4444Images, 0, 0);
    CWidget::ShowBusy(1, -1, -1);
}

bool HoleMeasure::Add(const CHoleViewCore& view, int32_t x, int32_t y) {
    CLatLon position;
    if (!view.PixelToPosition(x, y, &position)) return false;
    if (count >= 2) {
        count = 0;
        points[0].Clear();
        points[1].Clear();
    }
    points[count++] = position;
    if (count == 2) distance = golfDistanceBetween(points[0], points[1]);
    return true;
}

void HoleMeasure::Draw(CHoleViewCore& view, CWidget* owner) const {
    UiPoint at[2] = {};
    int32_t shown = 0;
    for (int32_t i = 0; i < count && i < 2; ++i)
        if (view.PositionToPixel(points[i], &at[shown].x, &at[shown].y)) ++shown;
    if (shown == 2) owner->DrawPolyline(2, at, 0x4208, 2, UI_LINE_SOLID);
    for (int32_t i = 0; i < shown; ++i) view.DrawCentred(GOLF_PIC_MEASURE_POINT, at[i].x, at[i].y);
}
