/*
 * Draws the furniture laid over a map view and turns pen events on the zoom buttons into new map
 * scales. Creation builds the cells at fixed places, then copies the current mode's panel settings
 * into globals that the drawing and formatting steps read. The scale is a global too, so a zoom
 * step has to update the global, the view, the scale bar and the saved zoom together. Marks are
 * placed through the renderer's front frame, the image on show, and are left out while there is
 * none. The last class sits between its callers and the view and holds back small changes of
 * rotation.
 */
#include "cycling/app/screens/map_screen.h"

#include <cstdio>
#include <new>
#include <string>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/archive/map_transform.h"
#include "cycling/map/match/positioner.h"
#include "cycling/map/render/map_renderer.h"
#include "cycling/map/render/map_style.h"

uint32_t theMapScale = 0;
uint8_t theMapPanelLayout = 0;
uint8_t theMapPanelKinds[2] = {0, 0};
CAreaTileReader* theAreaReader = nullptr;

namespace {

// Pictures of theMapDecoImages.
constexpr int32_t kTopAImage = 4, kTopAPressed = 5;
constexpr int32_t kTopBImage = 0, kTopBPressed = 1;
constexpr int32_t kHeaderIcon = 73;
constexpr int32_t kHeadingFirst = 85;  // 16 pictures, the first centred on north
constexpr int32_t kNorthSymbol = 145;
constexpr int32_t kPositionMark = 121;
constexpr int32_t kAreaNameIndent = 32;
// Pictures of theCommonImages.
constexpr int32_t kBusyImage = 39;
constexpr int32_t kScaleBarSizeImage = 46;
// Each ladder index uses two pictures, normal and pressed, counting down from 72. Index 13 gives
// 46 and 47; index 14 would give 44 and 45, which are zoom-out pictures, so a longer ladder needs
// other numbers.
constexpr int32_t kScaleBarLast = 36;  // (36 - index) x 2: the scale bar of a ladder index
constexpr int32_t kZoomInDisabled = 40, kZoomIn = 41, kZoomInPressed = 42;
constexpr int32_t kZoomOutDisabled = 43, kZoomOut = 44, kZoomOutPressed = 45;
// Pictures of theSmallMenuImages.
constexpr int32_t kReceptionNone = 38;
// The battery pictures run up from 33 and the reception pictures start at 38, so a battery level
// index has to stay within 0 to 4.
constexpr int32_t kBatteryEmpty = 33;

constexpr int32_t kLastLadderIndex = MAP_LADDER_LENGTH - 1;
constexpr int32_t kSteadyDegrees = 7;
constexpr int32_t kMaxSplit = 10;

// Can be null, so callers test the result before they use the frame.
const MapFrame* frontFrame() { return theMapRenderer ? theMapRenderer->GetFrontFrame() : nullptr; }

// The result indexes the per-mode arrays of the settings and of theLastInfo, so a mode of
// CYC_ACTIVITY_COUNT or more falls back to 0 instead of reading past their end.
int32_t currentMode() {
    return theLastInfo && theLastInfo->mode < CYC_ACTIVITY_COUNT ? theLastInfo->mode : 0;
}

void imageSize(CWidget* widget, ImageSetHandle set, int32_t index, int32_t* w, int32_t* h) {
    *w = 0, *h = 0;
    widget->GetImageSize(set, index, w, h);
}

// The button is not shown here, unlike a panel from makePanel; until someone shows it, Zoom
// ignores the pen. Null when memory runs out. A picture number of -1 stands for no picture.
CTextCell* makeButton(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set, int32_t normal,
                      int32_t pressed, int32_t disabled) {
    auto* cell = new (std::nothrow) CTextCell(owner, x, y, w, h);
    if (!cell) return nullptr;
    cell->imageSet = set;
    cell->normalImage = normal;
    cell->pressedImage = pressed;
    cell->disabledImage = disabled;
    return cell;
}

CDataCell* makePanel(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t border) {
    auto* cell = new (std::nothrow) CDataCell(owner, x, y, w, h);
    if (!cell) return nullptr;
    cell->border = border;
    cell->Show();
    return cell;
}

}  // namespace

int32_t cycStatusReceptionImage(int32_t pdop10, int32_t satellites) {
    return kReceptionNone + cycReceptionLevel(pdop10, satellites);
}

int32_t cycStatusBatteryImage(int32_t powerStatus, int32_t level) {
    return kBatteryEmpty + cycBatteryLevelIndex(powerStatus, level);
}

int32_t cycDirectionImage(int32_t heading, int32_t headingUp) {
    return headingUp ? cycCompassPicture(kHeadingFirst, heading) : kNorthSymbol;
}

// With no panels the icon starts at 58 + 2 = 60; any other layout moves it down by the height of
// one panel row, as both layouts fill a single row.
int32_t cycDirectionIconTop(int32_t panelLayout) {
    return panelLayout == 0 ? CYC_STATUS_BAR_HEIGHT + 2 : CYC_STATUS_BAR_HEIGHT + CYC_PANEL_HEIGHT + 2;
}

// A third name at 6 of 14 units breaks at 6; one at 12 of 20 breaks at 10, inside the second name;
// 8 of 8 means there is no third name and gives 0.
int32_t cycAreaNameSplit(int32_t thirdStart, int32_t totalLength) {
    if (thirdStart >= totalLength) return 0;
    return thirdStart < kMaxSplit ? thirdStart : kMaxSplit;
}

DisplayConfig* cycCurrentDisplayConfig() { return theSettings ? &theSettings->display[currentMode()] : nullptr; }

// Any word other than night counts as day, as does a missing navigation record.
uint8_t cycMapScheme() {
    return theNavState && theNavState->schemeWord == MAP_SCHEME_NIGHT ? MAP_SCHEME_NIGHT : MAP_SCHEME_DAY;
}

int32_t cycAreaNameAt(MapPoint point, char16_t* text, uint8_t* length, uint8_t* split) {
    *split = 0;
    *length = 0;
    if (!theAreaReader) {
        theAreaReader = new (std::nothrow) CAreaTileReader();
        if (!theAreaReader) return MAP_ERR_NOMEM;
        const int code = theAreaReader->Open(theMapBlockCache);
        if (code != 0) {
            // A reader that failed to open is not kept, so the next call tries again with a new
            // one.
            delete theAreaReader;
            theAreaReader = nullptr;
            return code;
        }
    }
    uint16_t ids[MAP_AREA_DEPTH];
    int code = theAreaReader->FindAreas(point, ids, 0);
    if (code == 0) code = theAreaReader->GetAreaName(ids, text, length, split);
    // A failed name lookup may already have written a length; clearing it lets callers go by the
    // length alone. The text and the split are not reset here.
    if (code != 0) *length = 0;
    return code;
}

// ---- CMapScreen ----------------------------------------------------------------

CMapScreen::CMapScreen() = default;

// The cells belong to this screen and may be null if creation failed or never ran, which delete
// accepts. The font handle stays negative until a font is opened, hence the test.
CMapScreen::~CMapScreen() {
    delete m_topA;
    delete m_topB;
    delete m_header;
    for (CDataCell* panel : m_panels) delete panel;
    delete m_scaleBar;
    delete m_zoomOut;
    delete m_zoomIn;
    if (m_font >= 0) CloseFont(m_font);
}

// The base class goes first. The two refresh calls stand at the end because they write into cells
// made in between.
void CMapScreen::OnCreate(const UiEvent& event) {
    CMapView::OnCreate(event);
    m_font = OpenFont("VL_GOTHIC_B");
    if (m_font >= 0) SetFontSize(m_font, 16, 16);
    const int32_t w = m_w, h = m_h;

    m_header = new (std::nothrow) CDataCell(this, 0, 0, w / 2, CYC_PANEL_HEIGHT);
    if (m_header) {
        m_header->icon = kHeaderIcon;
        m_header->background = 0;
        m_header->Show();
    }
    // The wide panel covers the same strip as the left and right ones, and all three are marked
    // shown; theMapPanelLayout decides which are in use. The left panel's right border divides the
    // pair.
    m_panels[0] = makePanel(this, 0, CYC_STATUS_BAR_HEIGHT, w / 2, CYC_PANEL_HEIGHT, CYC_CELL_BORDER_BOTTOM_RIGHT);
    m_panels[1] = makePanel(this, w / 2, CYC_STATUS_BAR_HEIGHT, w / 2, CYC_PANEL_HEIGHT, CYC_CELL_BORDER_BOTTOM);
    m_panels[2] = makePanel(this, 0, CYC_STATUS_BAR_HEIGHT, w, CYC_PANEL_HEIGHT, CYC_CELL_BORDER_BOTTOM);

    // The top buttons start hidden at the top; the browse screen keeps them
    // so, the main map screen shows them where its status icons leave room.
    int32_t iw = 0, ih = 0;
    imageSize(this, theMapDecoImages, kTopAImage, &iw, &ih);
    const int32_t ax = w / 2 + iw + 10;
    m_topA = makeButton(this, ax, 0, iw + 8, CYC_STATUS_BAR_HEIGHT, theMapDecoImages, kTopAImage, kTopAPressed, -1);
    imageSize(this, theMapDecoImages, kTopBImage, &iw, &ih);
    m_topB = makeButton(this, ax + iw + 8, 0, iw + 8, CYC_STATUS_BAR_HEIGHT, theMapDecoImages, kTopBImage,
                        kTopBPressed, -1);

    imageSize(this, theCommonImages, kScaleBarSizeImage, &iw, &ih);
    // The x is one gap when three pictures of this width share the row with four equal gaps: a
    // width of 240 and pictures of 40 give 30. DrawAreaName starts its text at the second column
    // of the same grid. The pictures stay -1 until UpdateScaleBar picks them.
    m_scaleBar = makeButton(this, (w - 3 * iw) / 4, h - CYC_MAP_BOTTOM_BAR + (CYC_MAP_BOTTOM_BAR - ih) / 2, iw, ih,
                            theCommonImages, -1, -1, -1);
    if (m_scaleBar) m_scaleBar->Show();

    imageSize(this, theCommonImages, kZoomOut, &iw, &ih);
    const int32_t zx = (w - 3 * iw) / 4;
    m_zoomOut = makeButton(this, zx, h - 99, iw, ih, theCommonImages, kZoomOut, kZoomOutPressed, kZoomOutDisabled);
    imageSize(this, theCommonImages, kZoomIn, &iw, &ih);
    // The size is read again for this picture, so its own height puts its bottom at h - 104, five
    // pixels above the zoom-out button.
    m_zoomIn = makeButton(this, zx, h - 99 - ih - 5, iw, ih, theCommonImages, kZoomIn, kZoomInPressed,
                          kZoomInDisabled);

    RefreshFields();
    UpdateScaleBar();
}

void CMapScreen::PlayClick() { cycPlayKeyClick(); }

// Has to run again after the mode or its display settings change, since the panels read the
// globals and not the settings. Without settings the globals keep their values and only the icons
// are renewed.
void CMapScreen::RefreshFields() {
    if (const DisplayConfig* config = cycCurrentDisplayConfig()) {
        theMapPanelLayout = config->mapLayout;
        theMapPanelKinds[0] = config->mapKinds[0];
        theMapPanelKinds[1] = config->mapKinds[1];
    }
    UpdateFieldIcons();
}

void CMapScreen::FormatPanels() {
    const MapFrame* frame = frontFrame();
    // The angle is that of the image on show, which can lag behind theMapAngle while a new one is
    // rendered; theMapAngle serves only when there is no frame.
    cycFormatPanels(m_panels, theMapPanelLayout, theMapPanelKinds, frame ? frame->angle : theMapAngle);
}

void CMapScreen::UpdateFieldIcons() { cycUpdateFieldIcons(m_panels, theMapPanelKinds); }

void CMapScreen::UpdateScaleBar() {
    if (!m_scaleBar) return;
    const int32_t i = CMapStyle::LadderIndex(theMapScale);
    m_scaleBar->normalImage = (kScaleBarLast - i) * 2;
    m_scaleBar->pressedImage = (kScaleBarLast - i) * 2 + 1;
    m_scaleBar->disabledImage = -1;
}

int32_t CMapScreen::ZoomOut(int32_t isPress, int32_t x, int32_t y) { return Zoom(m_zoomOut, -1, isPress, x, y); }

int32_t CMapScreen::ZoomIn(int32_t isPress, int32_t x, int32_t y) { return Zoom(m_zoomIn, 1, isPress, x, y); }

// Handles both halves of a tap. A press only marks the button and asks for a redraw; the step
// happens on the release, and only if the button was pressed before and the release counted as a
// click.
int32_t CMapScreen::Zoom(CTextCell* button, int32_t step, int32_t isPress, int32_t x, int32_t y) {
    if (!button || !button->visible) return 0;
    if (isPress) {
        const int32_t inside = cycTouchArea(button, 1, x, y);
        Invalidate(1);
        return inside;
    }
    // A release that began elsewhere still goes to cycTouchArea, so the button sees the pen go up,
    // but it never zooms.
    if (!button->pressed) {
        cycTouchArea(button, 0, x, y);
        Invalidate(1);
        return 0;
    }
    cycTouchArea(button, 0, x, y);
    if (!button->clicked) return 0;
    SetBusyImage(theCommonImages, kBusyImage, 0);
    ShowBusy(1, -1, -1);
    // In the panel settings the scale stays as it is; the returned click lets the caller step the
    // panel layout instead.
    if (m_mode != CYC_MAP_MODE_PANELS) {
        Invalidate(1);
        const int32_t i = CMapStyle::LadderIndex(theMapScale);
        const int32_t next = i + step;
        // At either end of the ladder nothing changes, yet the click is still returned, so a
        // nonzero result does not prove that the scale moved.
        if (next >= 0 && next <= kLastLadderIndex) {
            theMapScale = CMapStyle::ScaleAt(next);
            SetScale(theMapScale);
            UpdateScaleBar();
            // Each step sets both buttons: going from index 1 to 0 disables zoom-out and enables
            // zoom-in again, so a button disabled at one end comes back after a step away from it.
            if (m_zoomOut) m_zoomOut->enabled = next > 0;
            if (m_zoomIn) m_zoomIn->enabled = next < kLastLadderIndex;
            // The ladder index is stored, not the scale, and separately for each mode.
            if (theLastInfo) theLastInfo->zoom[currentMode()] = static_cast<uint8_t>(next);
        }
    }
    ShowBusy(0, 0, 0);
    return button->clicked;
}

void CMapScreen::DrawStatusBar() {
    SetColor(0xFFFF);
    // The translucent bar is blended first, because the distance and the icons are drawn on top of
    // it.
    BlendRect(0, 0, m_w, CYC_STATUS_BAR_HEIGHT, 90, 100);
    if (thePosMemoList && thePosMemoList->destinationSet && m_header) {
        const MapPoint current = theNavState ? theNavState->current : MapPoint{0, 0};
        const std::string text = cycFormatDistance(cycMapDistance(current, thePosMemoList->destination.position));
        m_header->SetTextUtf8(text.c_str());
        m_header->Paint();
    }

    const GpsFix fix = cycCurrentFix();
    GsaRecord gsa = {};
    if (theGpsReceiver) theGpsReceiver->GetGsa(&gsa);
    const int32_t reception = cycStatusReceptionImage(gsa.pdop10, fix.satellitesUsed);
    int32_t rw = 0, rh = 0;
    imageSize(this, theSmallMenuImages, reception, &rw, &rh);
    // Both icons are placed by the reception picture's width: at 30 pixels, reception starts 90
    // from the right edge and the battery 50. They sit 12 pixels above the middle of the bar.
    const int32_t x = m_w - 3 * rw;
    const int32_t iconY = (CYC_STATUS_BAR_HEIGHT - rh) / 2 - 12;
    DrawImage(x, iconY, theSmallMenuImages, reception);
    DrawImage(x + rw + 10, iconY, theSmallMenuImages, cycStatusBatteryImage(devPowerStatus(), devBatteryLevel()));

    if (theMapPanelLayout != 0) FormatPanels();
}

void CMapScreen::DrawCompassIcon(int32_t heading) {
    if (m_mode == CYC_MAP_MODE_PANELS) return;
    // Without settings the map counts as north-up, so the north symbol is drawn whatever the
    // heading.
    const int32_t image = cycDirectionImage(heading, theSettings ? theSettings->headingUp : 0);
    int32_t iw = 0, ih = 0;
    imageSize(this, theMapDecoImages, image, &iw, &ih);
    DrawImage(m_w - iw - CYC_DIRECTION_ICON_MARGIN, cycDirectionIconTop(theMapPanelLayout), theMapDecoImages, image);
}

// The frame's transform gives a position relative to the viewport centre, and the offset of the
// shown image is then taken off: (10, -5) with a centre of (120, 160) and an offset of (4, 0)
// gives (126, 155). The result may lie outside the widget. On false, x and y are left untouched.
bool CMapScreen::MapToWidget(MapPoint point, int32_t* x, int32_t* y) {
    const MapFrame* frame = frontFrame();
    if (!frame) return false;
    MapScreenPoint p{};
    frame->transform.MapToScreen(point, &p);
    *x = p.x + ViewportCentre().x - ShownOffset().x;
    *y = p.y + ViewportCentre().y - ShownOffset().y;
    return true;
}

void CMapScreen::DrawPositionMark(MapPoint point) {
    if (m_mode == CYC_MAP_MODE_PANELS) return;
    int32_t x = 0, y = 0;
    if (!MapToWidget(point, &x, &y)) return;
    int32_t iw = 0, ih = 0;
    imageSize(this, theMapDecoImages, kPositionMark, &iw, &ih);
    // Half the picture's size is taken off so that its middle, not its corner, lies on the point.
    DrawImage(x - iw / 2, y - ih / 2, theMapDecoImages, kPositionMark);
}

void CMapScreen::DrawDestinationMark(MapPoint current) {
    if (m_mode == CYC_MAP_MODE_PANELS || !thePosMemoList || !thePosMemoList->destinationSet) return;
    int32_t dx = 0, dy = 0, cx = 0, cy = 0;
    // Both ends must be placed before anything is drawn, so a dot never appears without its line.
    // The line runs straight to the current position and follows no road.
    if (!MapToWidget(thePosMemoList->destination.position, &dx, &dy) || !MapToWidget(current, &cx, &cy)) return;
    SetColor(CYC_MARK_COLOUR);
    FillCircle(dx, dy, 5);
    const UiPoint line[2] = {{dx, dy}, {cx, cy}};
    DrawPolyline(2, line, CYC_MARK_COLOUR, 2, 0);
}

void CMapScreen::DrawAreaName() {
    if (!theMapBlockCache) return;
    // A reader of its own: the point detail screen's reader may be in the
    // middle of another tile.
    CAreaTileReader reader;
    if (reader.Open(theMapBlockCache) != 0) return;
    uint16_t ids[MAP_AREA_DEPTH];
    if (reader.FindAreas(GetCenterPoint(), ids, 0) != 0) return;
    char16_t text[MAP_AREA_NAME_CAPACITY] = {};
    uint8_t total = 0, third = 0;
    if (reader.GetAreaName(ids, text, &total, &third) != 0) return;
    const int32_t split = cycAreaNameSplit(third, total);

    int32_t iw = 0, ih = 0;
    imageSize(this, theMapDecoImages, kAreaNameIndent, &iw, &ih);
    const int32_t x = iw + ((m_w - 3 * iw) / 4) * 2;
    SetColor(0xFFFF);
    SetFontSize(m_font, 15, 15);
    int32_t tw = 0, th = 0;
    MeasureText(text, split, m_font, &tw, &th);
    // The first line ends at 24 pixels into the bottom bar and the second starts at 28, whatever
    // the font's height, because th cancels out. With a split of 0 the first line is skipped and
    // the whole text goes on the second.
    const int32_t y = m_h - CYC_MAP_BOTTOM_BAR + (24 - th);
    if (split > 0) DrawText(x, y, text, split, m_font);
    int32_t restH = 0;
    MeasureText(text + split, total - split, m_font, &tw, &restH);
    DrawText(x, y + th + 4, text + split, total - split, m_font);
    // The font handle is shared by the whole screen, so the size set in OnCreate is put back.
    SetFontSize(m_font, 16, 16);
}

// ---- CHeadingMapScreen --------------------------------------------------------

CHeadingMapScreen::CHeadingMapScreen(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    Create(parent, x, y, w, h, 1, 1);
}

CHeadingMapScreen::~CHeadingMapScreen() = default;

// Both angles are normalised before they are compared. With 90 shown, a request for 95 keeps 90,
// while 98 turns the map. A forced call skips the comparison and takes the angle as asked.
int32_t CHeadingMapScreen::SetView(uint32_t scale, MapPoint centre, int32_t angle, int32_t force) {
    const int32_t a = geoNormalizeDeg(angle);
    if (force) {
        CMapView::SetView(scale, centre, a, force);
        return 1;
    }
    const MapFrame* frame = frontFrame();
    if (frame) {
        // The comparison is with the rotation on show, not the last one asked for, so a slow drift
        // adds up and turns the map once it passes 7 degrees.
        const int32_t f = geoNormalizeDeg(frame->angle);
        const int32_t d = f - a;
        if (d >= -kSteadyDegrees && d <= kSteadyDegrees) {
            // The shown angle is passed on in place of the requested one, while the centre and
            // scale still take effect, so the map keeps moving without turning.
            CMapView::SetView(scale, centre, f, 0);
            return 1;
        }
    }
    CMapView::SetView(scale, centre, a, 0);
    return 1;
}
