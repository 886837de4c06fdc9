#pragma once
// Every map of the cycling program: the map view with a translucent status
// bar, up to three trip-computer panels, a scale bar with two zoom buttons,
// the direction icon, the position and destination marks and the names of
// the areas under the map centre. The derived screens decide when each
// drawing step runs; CHeadingMapScreen keeps the map's rotation steady
// while the heading only wavers.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/render/map_view.h"

class CAreaTileReader;
class CDataCell;
class CTextCell;
struct DisplayConfig;

// "MENU_S", opened by the main map screen.
extern ImageSetHandle theSmallMenuImages;
// The size of the renderer's images: the display's size + 50 each.
extern int32_t theMapImageWidth;
extern int32_t theMapImageHeight;
// The scale 1:N of every map screen.
extern uint32_t theMapScale;
// The current mode's map panels: 0 none, 1 the wide one, 2 left and right;
// and the value kinds of the first and second panel.
extern uint8_t theMapPanelLayout;
extern uint8_t theMapPanelKinds[2];
// The reader of cycAreaNameAt, made on first use and kept.
extern CAreaTileReader* theAreaReader;

constexpr int32_t CYC_STATUS_BAR_HEIGHT = 58;
constexpr int32_t CYC_MAP_BOTTOM_BAR = 52;
constexpr Rgb565 CYC_MARK_COLOUR = 0xF800;

// Screen modes of a map screen.
enum : int32_t {
    CYC_MAP_MODE_MAP = 0,
    CYC_MAP_MODE_PANELS = 2,  // the map panel settings
};

// The status bar's pictures of theSmallMenuImages: reception by the GSA's
// PDOP x 10 and the satellites of the fix, battery by power status and level
// (a status above 5 is drawn as on battery, by the level).
int32_t cycStatusReceptionImage(int32_t pdop10, int32_t satellites);
int32_t cycStatusBatteryImage(int32_t powerStatus, int32_t level);
// The direction icon of theMapDecoImages: the heading's picture on a
// heading-up map, else the north symbol.
int32_t cycDirectionImage(int32_t heading, int32_t headingUp);
// The direction icon's top: below the status bar, or below the panels; it
// stands CYC_DIRECTION_ICON_MARGIN from the right edge.
int32_t cycDirectionIconTop(int32_t panelLayout);
constexpr int32_t CYC_DIRECTION_ICON_MARGIN = 2;
// Where the area names break into two lines: the third name's offset, at
// most 10; 0 with fewer than three names (the reader then reports the
// total as the third name's offset).
int32_t cycAreaNameSplit(int32_t thirdStart, int32_t totalLength);
// The current mode's display settings (mode 0 without theLastInfo); null
// without theSettings.
DisplayConfig* cycCurrentDisplayConfig();
// The maps' colour scheme as the navigation record keeps it: night or day.
uint8_t cycMapScheme();

// The names of the areas at a point, joined (at least
// MAP_AREA_NAME_CAPACITY units of room), their length and the third name's
// offset. 0, or the reader's negative code with the length left 0.
int32_t cycAreaNameAt(MapPoint point, char16_t* text, uint8_t* length, uint8_t* split);

class CMapScreen : public CMapView {
public:
    CMapScreen();
    ~CMapScreen() override;

    void OnCreate(const UiEvent& event) override;
    void PlayClick() override;

    // The current mode's panel layout and kinds into the globals, then the
    // panels' icons.
    void RefreshFields();
    void FormatPanels();
    void UpdateFieldIcons();
    void UpdateScaleBar();
    // The zoom buttons' pen handlers: the button's clicked flag after a
    // release inside, else 0.
    int32_t ZoomOut(int32_t isPress, int32_t x, int32_t y);
    int32_t ZoomIn(int32_t isPress, int32_t x, int32_t y);

    void DrawStatusBar();
    void DrawCompassIcon(int32_t heading);
    void DrawPositionMark(MapPoint point);
    void DrawDestinationMark(MapPoint current);
    void DrawAreaName();

    // Where a map point lies in widget coordinates; false without a front
    // frame.
    bool MapToWidget(MapPoint point, int32_t* x, int32_t* y);

    int32_t Mode() const { return m_mode; }
    CDataCell* HeaderCell() const { return m_header; }
    CDataCell* LeftPanel() const { return m_panels[0]; }
    CDataCell* RightPanel() const { return m_panels[1]; }
    CDataCell* WidePanel() const { return m_panels[2]; }
    CTextCell* TopButtonA() const { return m_topA; }
    CTextCell* TopButtonB() const { return m_topB; }
    CTextCell* ScaleBar() const { return m_scaleBar; }
    CTextCell* ZoomOutButton() const { return m_zoomOut; }
    CTextCell* ZoomInButton() const { return m_zoomIn; }
    FontHandle Font() const { return m_font; }

protected:
    int32_t Zoom(CTextCell* button, int32_t step, int32_t isPress, int32_t x, int32_t y);

    FontHandle m_font = -1;
    CTextCell* m_topA = nullptr;
    CTextCell* m_topB = nullptr;
    CDataCell* m_header = nullptr;
    CDataCell* m_panels[3] = {nullptr, nullptr, nullptr};  // left, right, wide
    CTextCell* m_scaleBar = nullptr;
    CTextCell* m_zoomOut = nullptr;
    CTextCell* m_zoomIn = nullptr;
    int32_t m_mode = CYC_MAP_MODE_MAP;
};

class CHeadingMapScreen : public CMapScreen {
public:
    CHeadingMapScreen(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~CHeadingMapScreen() override;

    // A heading within 7 degrees of the shown rotation (a plain difference,
    // so 359 against 2 counts as far) keeps the rotation and renders no new
    // image for it. Returns 1.
    int32_t SetView(uint32_t scale, MapPoint centre, int32_t angle, int32_t force) override;
};
