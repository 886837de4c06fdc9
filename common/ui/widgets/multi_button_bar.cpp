/*
 * Turns pen events over the strip into a current zone, a pressed flag and a signal. The handlers
 * that carry a point pass it to Find, which updates currentZone; the pressed flag is set or
 * cleared before the signal goes out, so its handlers read the matching state. Paint looks up the
 * picture by the zone's index, which the two zone arrays share.
 */
#include "common/ui/widgets/multi_button_bar.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/widgets/ui_program_hooks.h"

namespace {
constexpr char kClicked[] = "multibtn_clicked";
}

CMultiButtonBar::CMultiButtonBar(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                 ImageSetHandle imageSet_, int32_t enabled)
    : imageSet(imageSet_) {
    Create(parent, x, y, w, h, enabled, 1);
    SetEnabled(enabled);
}

CMultiButtonBar::~CMultiButtonBar() {
    delete[] m_zoneImages;
    delete[] m_zoneRects;
}

int32_t CMultiButtonBar::AddButton(int32_t image, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t count = m_zoneCount + 1;
    int32_t* images = new (std::nothrow) int32_t[count];
    UiZoneRect* rects = new (std::nothrow) UiZoneRect[count];
    // Both new arrays must exist before the old ones are touched, so a failure leaves the bar as
    // it was. On the first call the old pointers are null and the count is 0, so copying and
    // deleting them does nothing.
    if (!images || !rects) {
        delete[] images;
        delete[] rects;
        platDebugPrint("multi-button bar: no memory for %d zones\n", count);
        return 0;
    }
    std::copy(m_zoneImages, m_zoneImages + m_zoneCount, images);
    std::copy(m_zoneRects, m_zoneRects + m_zoneCount, rects);
    images[m_zoneCount] = image;
    rects[m_zoneCount] = UiZoneRect{x, y, w, h};
    delete[] m_zoneImages;
    delete[] m_zoneRects;
    m_zoneImages = images;
    m_zoneRects = rects;
    m_zoneCount = count;
    Invalidate();
    return 1;
}

int32_t CMultiButtonBar::Find(int32_t x, int32_t y) {
    // Where zones overlap, the one added first wins.
    for (int32_t i = 0; i < m_zoneCount; ++i) {
        const UiZoneRect& r = m_zoneRects[i];
        if (uiPointInRect(r.x, r.y, r.w, r.h, x, y)) {
            currentZone = i;
            break;
        }
    }
    return currentZone != -1 ? 1 : 0;
}

// The pen holds the current zone: show it and tell the handlers.
void CMultiButtonBar::Touch() {
    // Pen moves come here even within one zone, so handlers can get the same zone repeatedly; no
    // key click is played.
    m_pressed = 1;
    Invalidate();
    EmitSignal(kClicked, 0);
}

void CMultiButtonBar::OnPenDown(const UiEvent& event) {
    if (!m_enabled || !Find(event.p3, event.p4)) return;
    m_pressed = 1;
    Invalidate();
    PlayClick();
    EmitSignal(kClicked, 0);
}

void CMultiButtonBar::OnPenMove(const UiEvent& event) {
    if (!m_enabled || !m_pressed) return;
    if (Find(event.p3, event.p4)) Touch();
}

void CMultiButtonBar::OnPenEnter(const UiEvent& event) {
    if (!m_enabled) return;
    // The pressed flag is not required here: leaving cleared it, and Touch sets it again so that
    // later moves count.
    if (Find(event.p3, event.p4)) Touch();
}

void CMultiButtonBar::OnPenUp(const UiEvent& event) {
    if (!m_enabled || !m_pressed) return;
    m_pressed = 0;
    if (Find(event.p3, event.p4)) EmitSignal(kClicked, 0);
}

void CMultiButtonBar::OnPenLeave(const UiEvent&) {
    if (!m_enabled) return;
    m_pressed = 0;
    if (currentZone != -1) EmitSignal(kClicked, 0);
}

void CMultiButtonBar::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // The owner may set currentZone, so it is checked against the count before it indexes the
    // pictures.
    if (currentZone < 0 || currentZone >= m_zoneCount || !GetVisibleClientRect(&x, &y, &w, &h)) return;
    DrawImage(x, y, imageSet, m_zoneImages[currentZone]);
}

void CMultiButtonBar::PlayClick() { uiPlayProgramKeyClick(); }
