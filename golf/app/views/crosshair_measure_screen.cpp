/*
 * Shows a hole's drawing and the distance between two points tapped on it. A pen release goes to
 * the base, then to the title row's zoom buttons, then to the pan arrows, and what is left over
 * becomes a measure point. The handlers change the view or the measure, and Paint draws from both
 * and copies the distance into the panel.
 */
#include "golf/app/views/crosshair_measure_screen.h"

#include "golf/app/golf_globals.h"
#include "golf/app/views/hole_view_buttons.h"

CCrosshairMeasureScreen::CCrosshairMeasureScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber)
    : CGolfScreen(parent, 1), m_view(this) {
    golfSetViewButton(titleButtons[GOLF_TITLE_RIGHT], GOLF_PIC_VIEW_BACK, true);
    ShowZoomButtons();
    m_view.LoadHole(courseIndex, holeNumber);
    int32_t w164 = 0, h164 = 0, w128 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_DISTANCE_PANEL, &w164, &h164);
    GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BAR, &w128, &m_h128);
    // The panel ends 5 pixels above the bottom bar: with a height of 400, a bar of 40 and a panel
    // of 60 its top is 400 - 40 - 60 - 5 = 295.
    distanceDisplay = new CGolfButton(this, 5, GetHeight() - m_h128 - h164 - 5, w164, h164);
    distanceDisplay->imageSet = theMenu4444Images;
    distanceDisplay->normalImage = distanceDisplay->pressedImage = GOLF_PIC_DISTANCE_PANEL;
    distanceDisplay->Show();
}

CCrosshairMeasureScreen::~CCrosshairMeasureScreen() {
    delete distanceDisplay;
    distanceDisplay = nullptr;
}

void CCrosshairMeasureScreen::ShowZoomButtons() {
    // A title button without a picture is neither drawn nor pressed.
    const int32_t zoom = m_view.zoom;
    golfSetViewButton(titleButtons[GOLF_TITLE_LEFT], zoom > 1 ? GOLF_PIC_ZOOM_OUT : -1, true);
    golfSetViewButton(titleButtons[GOLF_TITLE_MIDDLE], zoom < GOLF_VIEW_MAX_ZOOM ? GOLF_PIC_ZOOM_IN : -1, true);
}

void CCrosshairMeasureScreen::AddMeasurePoint(int32_t x, int32_t y) {
    // A bar of 40 in a height of 400 leaves rows 1 to 359. With m_h128 still 0, taps on the bar
    // would count too.
    if (y < 1 || y >= GetHeight() - m_h128 || !golfIsOnHoleImage(m_view.Image(), x, y)) return;
    // The display keeps the last distance until the new second point.
    m_measure.Add(m_view, x, y);
}

void CCrosshairMeasureScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    m_view.Render();
    m_view.Blit();
    m_measure.Draw(m_view, this);
    distanceDisplay->SetNumbers(GOLF_NUMBERS_CENTRED, golfWholeDistance(m_measure.distance), GOLF_PIC_VIEW_DIGIT,
                                -1, -1, 0);
    distanceDisplay->Draw();
    m_view.DrawArrowsAndCentre();
    m_view.DrawBottomBar();
    DrawTitleButtons();
}

void CCrosshairMeasureScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    if (pressedTitleButton >= 0) return;
    const int32_t x = event.p3, y = event.p4;
    golfViewPenDownRest(m_view, x, y, false);
}

void CCrosshairMeasureScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    const int32_t x = event.p3, y = event.p4;
    const int32_t released = pressedTitleButton;
    if (released == GOLF_TITLE_MIDDLE || released == GOLF_TITLE_LEFT) {
        if (golfTitleZoom(m_view, released == GOLF_TITLE_MIDDLE)) {
            ShowZoomButtons();
        }
        // Returns even when the zoom did not change, so a release on a zoom button cannot also add
        // a measure point.
        return;
    }
    if (released == GOLF_TITLE_RIGHT) return;
    if (m_view.ArrowPenUp(x, y) >= 0) return;
    AddMeasurePoint(x, y);
}
