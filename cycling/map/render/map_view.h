#pragma once
// The map view: a widget that shows the renderer's front frame inside a
// viewport and knows which image point lies at the viewport's centre.
// Small moves at an unchanged scale and angle in the plan view only shift
// the shown part of the current image; anything else renders a new image
// synchronously through theMapRenderer, the only renderer the view knows.

#include <cstdint>

#include "common/ui/widgets/widget.h"
#include "cycling/map/archive/map_point.h"

class CMapView : public CWidget {
public:
    // No window: a derived screen creates it.
    CMapView();
    // A window under the parent, as any widget.
    CMapView(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~CMapView() override;

    void OnCreate(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;
    // 1 always; a render that fails leaves the previous frame on show.
    virtual int32_t SetView(uint32_t scale, MapPoint centre, int32_t angle, int32_t force);
    // With flag set, repaints the widget.
    virtual void Invalidate(int32_t flag);

    void SetViewMode(int32_t mode) { m_viewMode = mode; }
    // Tells the renderer the image size and keeps the image point a fresh
    // render puts at the viewport centre.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, MapScreenPoint defaultOffset);
    void MoveViewport(int32_t x, int32_t y, int32_t width, int32_t height, MapScreenPoint newCentre);
    MapScreenPoint WidgetToImage(MapScreenPoint point) const;
    // The map point under the viewport centre; (0, 0) without a front frame.
    MapPoint GetCenterPoint();
    void CenterOn(MapPoint point);
    // At the ladder's 1:100000, north up.
    void CenterOnDefault(MapPoint point);
    // 0 without a front frame, 1 when it already has the scale, else SetView's.
    int32_t SetScale(uint32_t scale);

    int32_t ViewMode() const { return m_viewMode; }
    MapScreenPoint ViewportCentre() const { return m_viewportCentre; }
    MapScreenPoint DefaultOffset() const { return m_defaultOffset; }
    MapScreenPoint ShownOffset() const { return m_shownOffset; }
    void GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
        *x = m_viewportX, *y = m_viewportY, *w = m_viewportW, *h = m_viewportH;
    }

protected:
    // The image point shown at the viewport centre, for screens that place
    // the frame themselves.
    void SetShownOffset(MapScreenPoint offset) { m_shownOffset = offset; }

private:
    void RenderAt(uint32_t scale, MapPoint centre, int32_t angle);

    int32_t m_viewMode = 0;
    int32_t m_viewportX = 0;
    int32_t m_viewportY = 0;
    int32_t m_viewportW = 0;
    int32_t m_viewportH = 0;
    MapScreenPoint m_viewportCentre{};
    MapScreenPoint m_defaultOffset{};
    MapScreenPoint m_shownOffset{};
};

// Image numbers of a digit picture set for a short text: '0'-'9' base + 0
// to 9, '-' 10, ':' 11, 'A' 12, 'D' 13, 'M' 14, 'P' 15, 'Y' 16, 'L' 17, a
// blank -1 (no picture), any other character base + c - 48. Returns length.
int32_t mapTextToDigitImages(const char* text, int32_t length, int32_t base, int32_t* images);
