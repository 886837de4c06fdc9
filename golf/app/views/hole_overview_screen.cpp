/*
 * Shows a whole hole, lets the user browse, zoom and measure, and can end the round. Three flags
 * steer it: m_zoomMode puts the zoom buttons in place of the title row, m_sideMenu sends other
 * taps to the menu and freezes the drawing, and m_measuring turns a tap on the drawing into a
 * measure point instead of a new centre. A pen-down notes the button it hits, and the pen-up acts
 * on that note in the same order. Measuring runs inside zoom mode: starting it enters the mode,
 * and leaving the mode ends it.
 */
#include "golf/app/views/hole_overview_screen.h"

#include <algorithm>
#include <cstdio>

#include "common/ui/widgets/text_button.h"
#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/course/golf_club.h"

CHoleOverviewScreen::CHoleOverviewScreen(CWidget* parent, int32_t courseIndex, int32_t holeNumber)
    : CGolfScreen(parent, 1), m_view(this) {
    m_view.LoadHole(courseIndex, holeNumber);
    ShowHoleButtons();

    const int32_t W = GetWidth(), H = GetHeight();
    int32_t w164 = 0, h164 = 0, w128 = 0, h128 = 0, w110 = 0, h110 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_DISTANCE_PANEL, &w164, &h164);
    GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BAR, &w128, &h128);
    GetImageSize(theMenu4444Images, GOLF_PIC_MENU_MEASURE, &w110, &h110);
    distanceDisplay = new CGolfButton(this, W - w164 - 5, H - h164 - h128 - 5, w164, h164);
    distanceDisplay->imageSet = theMenu4444Images;
    distanceDisplay->normalImage = distanceDisplay->pressedImage = GOLF_PIC_DISTANCE_PANEL;

    const int32_t pictures[GOLF_SIDE_COUNT] = {GOLF_PIC_MENU_MEASURE, GOLF_PIC_MENU_CLOSE, GOLF_PIC_MENU_END_ROUND};
    const int32_t closeY = 15 + h110 + 35;
    // With buttons 40 high the tops are 15, 15 + 40 + 35 = 90 and 90 + 40 + 25 = 155, so the gaps
    // are 35 and 25.
    const int32_t top[GOLF_SIDE_COUNT] = {15, closeY, closeY + h110 + 25};
    for (int32_t i = 0; i < GOLF_SIDE_COUNT; ++i) {
        sideButtons[i] = new CGolfButton(this, 5, top[i], w110, h110);
        sideButtons[i]->noCentring = 1;
        golfSetViewButton(sideButtons[i], pictures[i], true);
    }
    golfMakeZoomButtons(this, zoomButtons);
}

CHoleOverviewScreen::~CHoleOverviewScreen() {
    delete distanceDisplay;
    distanceDisplay = nullptr;
    golfDeleteButtons(sideButtons, GOLF_SIDE_COUNT);
    golfDeleteButtons(zoomButtons, GOLF_ZOOM_COUNT);
}

void CHoleOverviewScreen::ShowHoleButtons() {
    const int32_t hole = m_view.HoleNumber();
    // A course of fewer than nine holes ends at its own last hole.
    const int32_t last = std::min(CRS_MAX_HOLES, m_view.HoleCount());
    golfSetViewButton(titleButtons[GOLF_TITLE_LEFT], GOLF_PIC_SIDE_MENU, true);
    golfSetViewButton(titleButtons[GOLF_TITLE_MIDDLE], GOLF_PIC_PREVIOUS_HOLE, hole > 1);
    // Hole 1 of 9 has no way back and hole 9 none forward; a course of 6 holes ends at 6.
    golfSetViewButton(titleButtons[GOLF_TITLE_RIGHT], GOLF_PIC_NEXT_HOLE, hole < last);
}

void CHoleOverviewScreen::ResetMeasure() {
    m_measuring = false;
    m_measure.Reset();
    distanceDisplay->Hide();
}

void CHoleOverviewScreen::ChangeHole(int32_t step) {
    const int32_t hole = m_view.HoleNumber() + step;
    if (hole < 1 || hole > CRS_MAX_HOLES) return;
    CHoleViewCore::ShowBusy();
    // A closed menu lets the next Paint render; with it open the old hole's drawing would stay
    // under the new hole's number.
    m_sideMenu = false;
    ResetMeasure();
    m_view.LoadHole(m_view.CourseIndex(), hole);
    ShowHoleButtons();
}

void CHoleOverviewScreen::EnterZoomMode() {
    golfEnterZoomMode(titleButtons, zoomButtons, m_view);
    m_zoomMode = true;
}

void CHoleOverviewScreen::LeaveZoomMode() {
    ResetMeasure();
    for (CGolfButton* button : zoomButtons) button->Hide();
    m_view.ShowArrows(false);
    m_zoomMode = false;
    m_view.ResetView();
    ShowHoleButtons();
}

void CHoleOverviewScreen::RecentreAt(int32_t x, int32_t y) {
    if (!m_view.IsViewTap(x, y)) return;
    // The mode is entered before the move, so that what it does to the view cannot undo the new
    // centre.
    if (!m_zoomMode) EnterZoomMode();
    m_view.RecentreAt(x, y);
}

void CHoleOverviewScreen::AddMeasurePoint(int32_t x, int32_t y) {
    if (m_sideMenu || !m_measuring || !m_view.IsViewTap(x, y)) return;
    // A third tap starts a new pair: with two points held, the measure is emptied and the tap
    // becomes the first point. The distance is cleared before Add, so an old value does not stay
    // beside a new point.
    if (m_measure.count >= 2) m_measure.Reset();
    m_measure.distance = 0;
    m_measure.Add(m_view, x, y);
}

void CHoleOverviewScreen::DrawHoleLabel() {
    CGolfStatusBar::SetHoleNumber(m_view.HoleLabel());
    CGolfStatusBar::SetPar(m_view.Par());
    CGolfStatusBar::SetGreen(m_view.Green());
    int32_t w153 = 0, h153 = 0, w90 = 0, h90 = 0, w128 = 0, h128 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_HOLE_DIGIT, &w153, &h153);
    GetImageSize(theMenu4444Images, GOLF_PIC_HOLE_SIGN, &w90, &h90);
    GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BAR, &w128, &h128);
    const int32_t H = GetHeight();
    char digits[8];
    // The clamp keeps the text at two digits: 120 would show as 99.
    std::snprintf(digits, sizeof digits, "%02d", std::clamp(m_view.HoleLabel(), 0, 99));
    int32_t x = 5;
    // A skipped digit still moves x on: with digits 20 wide, hole 7 gives "07", the 7 stands at 5
    // + 25 = 30 and the sign at 55, where it also stands for hole 12.
    for (int32_t i = 0; i < 2; ++i, x += w153 + 5) {
        // The place of a leading 0 stays empty.
        if (i == 0 && digits[0] == '0') continue;
        DrawImageBlended(x, H - h128 - h153 - 5, theMenu4444Images, GOLF_PIC_HOLE_DIGIT + (digits[i] - '0'));
    }
    DrawImageBlended(x, H - h90 - h128 - 5, theMenu4444Images, GOLF_PIC_HOLE_SIGN);
}

void CHoleOverviewScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    // While the side menu is open the last rendering stays.
    if (!m_sideMenu) {
        m_view.Render();
        ++m_renders;
    }
    m_view.Blit();
    if (m_measure.count > 0) {
        m_measure.Draw(m_view, this);
        distanceDisplay->SetNumbers(GOLF_NUMBERS_CENTRED, golfWholeDistance(m_measure.distance),
                                    GOLF_PIC_VIEW_DIGIT, -1, -1, 0);
        distanceDisplay->Draw();
    }
    DrawHoleLabel();
    m_view.DrawArrowsAndCentre();
    if (m_sideMenu) golfDrawButtons(sideButtons, GOLF_SIDE_COUNT);
    m_view.DrawBottomBar();
    if (m_zoomMode)
        golfDrawButtons(zoomButtons, GOLF_ZOOM_COUNT);
    else
        DrawTitleButtons();
    ShowBusy(0, 0, 0);
}

void CHoleOverviewScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    const int32_t x = event.p3, y = event.p4;
    // Forgets a press whose release did not come, so that a later pen-up cannot act on it.
    m_pressedZoom = m_pressedSide = -1;
    if (m_zoomMode) {
        m_pressedZoom = golfButtonsPenDown(zoomButtons, GOLF_ZOOM_COUNT, x, y);
        if (m_pressedZoom >= 0) return;
    } else if (pressedTitleButton >= 0) {
        return;
    }
    if (m_sideMenu) {
        m_pressedSide = golfButtonsPenDown(sideButtons, GOLF_SIDE_COUNT, x, y);
        return;
    }
    golfViewPenDownRest(m_view, x, y, true);
}

void CHoleOverviewScreen::SideButtonReleased(int32_t button) {
    // Closed before the choice is carried out, so that the drawing renders again while measuring.
    m_sideMenu = false;
    switch (button) {
    case GOLF_SIDE_MEASURE:
        m_measuring = true;
        m_measure.Reset();
        distanceDisplay->Show();
        if (!m_zoomMode) EnterZoomMode();
        break;
    // The screen may be gone after this, so nothing may use its members on the way out; OnPenUp
    // returns straight after this call.
    case GOLF_SIDE_CLOSE: Destroy(); break;
    default: AskEndOfRound(); break;
    }
}

void CHoleOverviewScreen::AskEndOfRound() {
    CGolfMessageBox* box =
        CGolfMessageBox::ShowById(GOLF_TEXT_END_ROUND, GOLF_BOX_QUESTION, 0, 0, UI_ALIGN_CENTRE, 0, 20, 20);
    // The answer arrives later in OnChildClosed; without a box no question is open and the round
    // goes on.
    if (box) golfOpenBox(this, box, OnChildClosed);
}

void CHoleOverviewScreen::OnChildClosed(void*, const UiEvent&, void* context) {
    const auto* box = static_cast<CGolfMessageBox*>(context);
    // The box comes in as the context; a result other than 1 leaves the view open.
    if (!box || box->result != 1) return;
    while (golfGetScreenCount() > 1) golfCloseTopScreen();
}

void CHoleOverviewScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    const int32_t x = event.p3, y = event.p4;
    if (m_zoomMode) {
        const int32_t released = golfButtonsPenUp(zoomButtons, GOLF_ZOOM_COUNT, m_pressedZoom, x, y);
        m_pressedZoom = -1;
        if (released == GOLF_ZOOM_BACK) LeaveZoomMode();
        golfZoomStep(released, zoomButtons, m_view);
        // A release beside the zoom buttons gives a negative index and goes on to the arrows and
        // the drawing.
        if (released >= 0) return;
    } else if (pressedTitleButton >= 0) {
        // The title row works while the menu is open: the left button closes it again, and a
        // change of hole closes it as well.
        if (pressedTitleButton == GOLF_TITLE_LEFT)
            m_sideMenu = !m_sideMenu;
        else
            ChangeHole(pressedTitleButton == GOLF_TITLE_MIDDLE ? -1 : 1);
        return;
    }
    if (m_sideMenu) {
        const int32_t released = golfButtonsPenUp(sideButtons, GOLF_SIDE_COUNT, m_pressedSide, x, y);
        m_pressedSide = -1;
        if (released >= 0) SideButtonReleased(released);
        // The menu stays open until one of its buttons is released.
        return;
    }
    if (m_view.ArrowPenUp(x, y) >= 0) return;
    if (m_measuring)
        AddMeasurePoint(x, y);
    else
        RecentreAt(x, y);
}
