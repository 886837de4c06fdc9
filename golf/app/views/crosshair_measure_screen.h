#pragma once
// The measuring view of the round's hole: the drawing with the centre mark,
// zoom buttons in the title row, panning, and the distance between the last
// two points tapped on the drawing. Every tap on the drawing above the
// bottom bar is a measure point; there is no browsing and no zoom mode.

#include <cstdint>

#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_screen.h"

class CCrosshairMeasureScreen : public CGolfScreen {
public:
    CCrosshairMeasureScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber);
    ~CCrosshairMeasureScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void AddMeasurePoint(int32_t x, int32_t y);

    CHoleViewCore& View() { return m_view; }
    const HoleMeasure& Measure() const { return m_measure; }
    CGolfButton* distanceDisplay = nullptr;

private:
    // The title row for the zoom factor: zoom out shown above 1, zoom in below 4.
    void ShowZoomButtons();

    CHoleViewCore m_view;
    HoleMeasure m_measure;
    int32_t m_h128 = 0;
};
