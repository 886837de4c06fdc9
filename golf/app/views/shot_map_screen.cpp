#include "golf/app/views/shot_map_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_status_bar.h"

namespace {
// Labels sit this far beside their shot, and this far lower in the lower
// three quarters of the view.
constexpr int32_t kLabelOffsetX = 40;
constexpr int32_t kLabelOffsetY = 10;
constexpr Rgb565 kTrackColour = 0x4208;
constexpr Rgb565 kLeaderColour = 0xF800;
}  // namespace

CShotMapScreen::CShotMapScreen(CWidget* parent, const RoundRecord* record, int32_t blockIndex)
    : CGolfScreen(parent, 1), m_record(record), m_block(blockIndex), m_view(this) {
    golfSetViewButton(titleButtons[GOLF_TITLE_RIGHT], GOLF_PIC_VIEW_BACK, true);
    golfSetViewButton(titleButtons[GOLF_TITLE_LEFT], GOLF_PIC_PREVIOUS_HOLE, false);
    golfSetViewButton(titleButtons[GOLF_TITLE_MIDDLE], GOLF_PIC_NEXT_HOLE, true);
    const bool blockKnown = m_record && m_block >= 0 && m_block < SCC_BLOCK_COUNT;
    const int32_t course = blockKnown ? m_record->blocks[m_block].courseIndex : 0;
    m_view.LoadHole(course, 1);
    golfMakeZoomButtons(this, zoomButtons);
    CGolfStatusBar::SetDark(1);
    ShowHoleButtons();
}

CShotMapScreen::~CShotMapScreen() {
    CGolfStatusBar::SetHoleNumber(0);
    CGolfStatusBar::SetPar(0);
    CGolfStatusBar::SetDark(0);
    golfDeleteButtons(zoomButtons, GOLF_ZOOM_COUNT);
}

void CShotMapScreen::ShowHoleButtons() {
    const int32_t hole = m_view.HoleNumber();
    // The last hole is the course's own: a course of fewer than nine holes
    // has no hole the session would take after it.
    const int32_t last = std::min<int32_t>(SCC_HOLES, m_view.HoleCount());
    golfSetViewButton(titleButtons[GOLF_TITLE_LEFT], GOLF_PIC_PREVIOUS_HOLE, hole > 1);
    golfSetViewButton(titleButtons[GOLF_TITLE_MIDDLE], GOLF_PIC_NEXT_HOLE, hole < last);
    golfSetViewButton(titleButtons[GOLF_TITLE_RIGHT], GOLF_PIC_VIEW_BACK, true);
}

void CShotMapScreen::ChangeHole(int32_t step) {
    const int32_t hole = m_view.HoleNumber() + step;
    if (hole < 1 || hole > SCC_HOLES) return;
    CHoleViewCore::ShowBusy();
    m_view.LoadHole(m_view.CourseIndex(), hole);
    ShowHoleButtons();
}

void CShotMapScreen::EnterZoomMode() {
    golfEnterZoomMode(titleButtons, zoomButtons, m_view);
    m_zoomMode = true;
}

void CShotMapScreen::LeaveZoomMode() {
    for (CGolfButton* button : zoomButtons) button->Hide();
    m_view.ShowArrows(false);
    m_zoomMode = false;
    m_view.ResetView();
    ShowHoleButtons();
}

int32_t CShotMapScreen::CollectShots(ShotMapPoint out[SCC_SHOTS_PER_HOLE]) const {
    if (!m_record || m_block < 0 || m_block >= SCC_BLOCK_COUNT) return 0;
    const int32_t hole = m_view.HoleNumber();
    if (hole < 1 || hole > SCC_HOLES) return 0;
    int32_t count = 0;
    for (const ShotEntry& shot : m_record->blocks[m_block].shots[hole - 1]) {
        // Unset entries are 0/0; comparisons also leave out NaN.
        if (!sccShotRecorded(shot)) continue;
        ShotMapPoint& p = out[count];
        if (!m_view.PositionToPixel(shot.latitude, shot.longitude, &p.x, &p.y)) continue;
        p.position.Set(shot.latitude, shot.longitude);
        ++count;
    }
    return count;
}

void CShotMapScreen::DrawDistance(int32_t distance, int32_t x, int32_t y, bool endsThere) {
    char digits[8];
    const int32_t n = std::snprintf(digits, sizeof digits, "%d", distance);
    int32_t w = 0, h = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SHOT_DIGIT, &w, &h);
    int32_t left = endsThere ? x - w * n : x;
    for (int32_t i = 0; i < n; ++i, left += w)
        DrawImageBlended(left, y - h / 2, theMenu4444Images, GOLF_PIC_SHOT_DIGIT + (digits[i] - '0'));
}

void CShotMapScreen::DrawShots() {
    ShotMapPoint shots[SCC_SHOTS_PER_HOLE];
    const int32_t count = CollectShots(shots);
    if (count == 0) return;
    if (count >= 2) {
        UiPoint line[SCC_SHOTS_PER_HOLE];
        for (int32_t i = 0; i < count; ++i) line[i] = {shots[i].x, shots[i].y};
        DrawPolyline(count, line, kTrackColour, 2, UI_LINE_SOLID);
    }
    struct Label {
        int32_t distance = -1;  // none
        int32_t x = 0, y = 0;
        bool leftHalf = false;
    } labels[SCC_SHOTS_PER_HOLE];
    const CHoleImage& image = m_view.Image();
    for (int32_t i = 1; i < count; ++i) {
        const double d = golfDistanceBetween(shots[i - 1].position, shots[i].position);
        // A distance beyond the display's numbers (values from another
        // writer) is held at the largest; one without a value has no label.
        if (!std::isfinite(d)) continue;
        Label& label = labels[i];
        label.distance = static_cast<int32_t>(std::clamp(d, 0.0, 65535.0));
        double wx = 0, wy = 0, u = 1, v = 0;
        image.ScreenToWorld(shots[i].x, shots[i].y, &wx, &wy);
        image.WorldToUnit(wx, wy, &u, &v);
        label.leftHalf = u < 0.5;
        label.x = shots[i].x + (label.leftHalf ? -kLabelOffsetX : kLabelOffsetX);
        label.y = shots[i].y > m_view.Height() / 4 ? shots[i].y + kLabelOffsetY : shots[i].y;
        const UiPoint leader[2] = {{shots[i].x, shots[i].y}, {label.x, label.y}};
        DrawPolyline(2, leader, kLeaderColour, 2, UI_LINE_SOLID);
    }
    int32_t w167 = 0, h167 = 0;
    GetImageSize(theMenu4444Images, GOLF_PIC_SHOT_MARK, &w167, &h167);
    for (int32_t i = 0; i < count; ++i)
        DrawImageBlended(shots[i].x - w167 / 2, shots[i].y - h167, theMenu4444Images, GOLF_PIC_SHOT_MARK);
    for (int32_t i = 1; i < count; ++i)
        if (labels[i].distance >= 0) DrawDistance(labels[i].distance, labels[i].x, labels[i].y, labels[i].leftHalf);
}

void CShotMapScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    m_view.Render();
    m_view.Blit();
    CGolfStatusBar::SetHoleNumber(m_view.HoleLabel());
    CGolfStatusBar::SetPar(m_view.Par());
    CGolfStatusBar::SetGreen(m_view.Green());
    DrawShots();
    m_view.DrawArrowsAndCentre();
    m_view.DrawBottomBar();
    if (m_zoomMode)
        golfDrawButtons(zoomButtons, GOLF_ZOOM_COUNT);
    else
        DrawTitleButtons();
    ShowBusy(0, 0, 0);
}

void CShotMapScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    const int32_t x = event.p3, y = event.p4;
    m_pressedZoom = -1;
    if (m_zoomMode) {
        m_pressedZoom = golfButtonsPenDown(zoomButtons, GOLF_ZOOM_COUNT, x, y);
        if (m_pressedZoom >= 0) return;
    } else if (pressedTitleButton >= 0) {
        return;
    }
    golfViewPenDownRest(m_view, x, y, true);
}

int32_t CShotMapScreen::ZoomButtonUp(int32_t x, int32_t y) {
    const int32_t released = golfButtonsPenUp(zoomButtons, GOLF_ZOOM_COUNT, m_pressedZoom, x, y);
    m_pressedZoom = -1;
    if (released == GOLF_ZOOM_BACK) LeaveZoomMode();
    golfZoomStep(released, zoomButtons, m_view);
    return released;
}

void CShotMapScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    const int32_t x = event.p3, y = event.p4;
    bool handled = false;
    if (m_zoomMode) {
        handled = ZoomButtonUp(x, y) >= 0;
    } else if (pressedTitleButton == GOLF_TITLE_LEFT || pressedTitleButton == GOLF_TITLE_MIDDLE) {
        ChangeHole(pressedTitleButton == GOLF_TITLE_LEFT ? -1 : 1);
        handled = true;
    } else {
        handled = pressedTitleButton >= 0;
    }
    if (m_view.ArrowPenUp(x, y) >= 0 || handled) {
        Invalidate();
        return;
    }
    if (y >= 1 && m_view.IsViewTap(x, y)) {
        if (!m_zoomMode) EnterZoomMode();
        m_view.RecentreAt(x, y);
    }
    Invalidate();
}
