#pragma once
// The whole drawing of a hole, opened from the round screen's menu: browse
// the course's holes, zoom and pan, measure between two tapped points; a
// side menu starts measuring, closes the view or asks whether to end the
// round. The view does not follow the GPS position; it selects the holes it
// shows in the course session, and the round screen selects its own again
// when the view closes.

#include <cstdint>

#include "golf/app/views/hole_view_buttons.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_screen.h"

enum : int32_t {
    GOLF_SIDE_MEASURE = 0,
    GOLF_SIDE_CLOSE = 1,
    GOLF_SIDE_END_ROUND = 2,
    GOLF_SIDE_COUNT = 3,
};

// Group-3 text of the end-of-round question.
constexpr int32_t GOLF_TEXT_END_ROUND = 21;

class CHoleOverviewScreen : public CGolfScreen {
public:
    CHoleOverviewScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber);
    ~CHoleOverviewScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // The end-of-round question's answer: 1 closes every screen above the
    // root (the box is still the top screen then).
    static void OnChildClosed(void* target, const UiEvent& event, void* context);
    void AddMeasurePoint(int32_t x, int32_t y);
    void RecentreAt(int32_t x, int32_t y);
    // Previous (-1) or next (+1) hole.
    void ChangeHole(int32_t step);

    CHoleViewCore& View() { return m_view; }
    const HoleMeasure& Measure() const { return m_measure; }
    int32_t HoleNumber() const { return m_view.HoleNumber(); }
    bool SideMenuShown() const { return m_sideMenu; }
    bool ZoomMode() const { return m_zoomMode; }
    bool Measuring() const { return m_measuring; }
    // How often the drawing was rendered, for the side menu's promise not to.
    int32_t RenderCount() const { return m_renders; }

    CGolfButton* distanceDisplay = nullptr;
    CGolfButton* sideButtons[GOLF_SIDE_COUNT] = {};
    CGolfButton* zoomButtons[GOLF_ZOOM_COUNT] = {};

private:
    void ShowHoleButtons();
    void ResetMeasure();
    void EnterZoomMode();
    void LeaveZoomMode();
    void SideButtonReleased(int32_t button);
    void AskEndOfRound();
    void DrawHoleLabel();

    CHoleViewCore m_view;
    HoleMeasure m_measure;
    int32_t m_pressedZoom = -1;
    int32_t m_pressedSide = -1;
    int32_t m_renders = 0;
    bool m_sideMenu = false;
    bool m_zoomMode = false;
    bool m_measuring = false;
};
