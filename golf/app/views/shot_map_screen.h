#pragma once
// The shots of a saved round on the holes of one of its courses: the hole's
// drawing, a marker at every recorded shot, a line through them and, beside
// every shot after the first, the distance from the one before. Browses the
// course's holes from 1; zoom, pan and the recentring tap as on the hole
// overview. The status bar shows the reviewed hole on its grey background
// while the screen lives.

#include <cstdint>

#include "golf/app/records/score_card_format.h"
#include "golf/app/views/hole_view_buttons.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/app/widgets/golf_screen.h"

// One shot as the map draws it.
struct ShotMapPoint {
    CLatLon position;
    int32_t x = 0, y = 0;  // in the screen's window
};

class CShotMapScreen : public CGolfScreen {
public:
    // The record belongs to the opener and must outlive the screen; the
    // opener has loaded the round's club into the course session. A block
    // index outside the record shows the holes without shots.
    CShotMapScreen(CWidget* parent, const RoundRecord* record, int32_t blockIndex);
    // The status bar's hole and par back to 0 and its background to black.
    ~CShotMapScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    // The used shots of the hole shown that have a place on the view, in
    // order; returns their count (at most 32).
    int32_t CollectShots(ShotMapPoint out[SCC_SHOTS_PER_HOLE]) const;
    void DrawShots();
    // Previous (-1) or next (+1) hole.
    void ChangeHole(int32_t step);

    CHoleViewCore& View() { return m_view; }
    int32_t HoleNumber() const { return m_view.HoleNumber(); }
    int32_t CourseIndex() const { return m_view.CourseIndex(); }
    bool ZoomMode() const { return m_zoomMode; }
    CGolfButton* zoomButtons[GOLF_ZOOM_COUNT] = {};

private:
    void EnterZoomMode();
    void LeaveZoomMode();
    void ShowHoleButtons();
    // The zoom button released after a press on it, or -1.
    int32_t ZoomButtonUp(int32_t x, int32_t y);
    void DrawDistance(int32_t distance, int32_t x, int32_t y, bool endsThere);

    const RoundRecord* m_record;
    int32_t m_block;
    CHoleViewCore m_view;
    int32_t m_pressedZoom = -1;
    bool m_zoomMode = false;
};

