#pragma once
// One widget over a strip of rectangular hot zones, drawn from one picture
// per zone that shows the whole strip with that zone selected. The zone last
// touched stays current (and its picture shown) after the pen is lifted;
// every touch raises "multibtn_clicked" with argument 0, and the handlers
// read the current zone and the pressed flag to learn which zone was
// touched and whether the pen is still down. Before the first touch of a
// zone nothing is drawn, so the screen behind shows through.

#include <cstdint>

#include "common/ui/widgets/widget.h"

struct UiZoneRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

class CMultiButtonBar : public CWidget {
public:
    CMultiButtonBar(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle imageSet,
                    int32_t enabled);
    ~CMultiButtonBar() override;  // frees the zone arrays

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenMove(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;
    void OnPenEnter(const UiEvent& event) override;
    // The program's key click.
    void PlayClick() override;

    // Appends a zone (window coordinates) with the picture shown while it is
    // current, and repaints; 0 when the arrays cannot grow (the bar keeps
    // its zones).
    int32_t AddButton(int32_t image, int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t ZoneCount() const { return m_zoneCount; }
    int32_t ZoneImage(int32_t zone) const { return zone >= 0 && zone < m_zoneCount ? m_zoneImages[zone] : -1; }
    UiZoneRect ZoneRect(int32_t zone) const {
        return zone >= 0 && zone < m_zoneCount ? m_zoneRects[zone] : UiZoneRect{0, 0, 0, 0};
    }
    int32_t IsPressed() const { return m_pressed; }

    ImageSetHandle imageSet;
    // The zone last touched, -1 before any; the owner may set it.
    int32_t currentZone = -1;

private:
    // The first zone holding the point becomes current; without one the
    // current zone stays. Returns 1 when there is a current zone.
    int32_t Find(int32_t x, int32_t y);
    void Touch();

    int32_t m_zoneCount = 0;
    int32_t* m_zoneImages = nullptr;
    UiZoneRect* m_zoneRects = nullptr;
    int32_t m_pressed = 0;
};
