#include "golf/app/views/hole_view_buttons.h"

#include <algorithm>
#include <cmath>

#include "golf/app/golf_globals.h"
#include "golf/app/views/hole_view_core.h"

void golfSetViewButton(CGolfButton* button, int32_t picture, bool shown) {
    if (!button) return;
    button->imageSet = theMenu4444Images;
    button->normalImage = picture;
    button->pressedImage = picture >= 0 ? picture + 1 : -1;
    if (shown)
        button->Show();
    else
        button->Hide();
}

void golfMakeZoomButtons(CWidget* owner, CGolfButton* buttons[GOLF_ZOOM_COUNT]) {
    const int32_t W = owner->GetWidth(), H = owner->GetHeight();
    int32_t w17 = 0, h17 = 0, w15 = 0, h15 = 0, w5 = 0, h5 = 0;
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_ZOOM_OUT, &w17, &h17);
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_ZOOM_IN, &w15, &h15);
    owner->GetImageSize(theMenu4444Images, GOLF_PIC_VIEW_BACK, &w5, &h5);
    buttons[GOLF_ZOOM_OUT] = new CGolfButton(owner, 0, H - h17, w17, h17);
    buttons[GOLF_ZOOM_IN] = new CGolfButton(owner, w15, H - h15, w15, h15);
    buttons[GOLF_ZOOM_BACK] = new CGolfButton(owner, W - w5, H - h5, w5, h5);
    golfSetViewButton(buttons[GOLF_ZOOM_OUT], GOLF_PIC_ZOOM_OUT, false);
    golfSetViewButton(buttons[GOLF_ZOOM_IN], GOLF_PIC_ZOOM_IN, false);
    golfSetViewButton(buttons[GOLF_ZOOM_BACK], GOLF_PIC_VIEW_BACK, false);
}

void golfDeleteButtons(CGolfButton** buttons, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        delete buttons[i];
        buttons[i] = nullptr;
    }
}

int32_t golfButtonsPenDown(CGolfButton** buttons, int32_t count, int32_t x, int32_t y) {
    for (int32_t i = 0; i < count; ++i) {
        CGolfButton* b = buttons[i];
        if (!b || !b->visible || b->normalImage < 0) continue;
        if (b->HitTest(1, x, y)) {
            golfKeyClickIfEnabled();
            return i;
        }
    }
    return -1;
}

int32_t golfButtonsPenUp(CGolfButton** buttons, int32_t count, int32_t pressed, int32_t x, int32_t y) {
    int32_t released = -1;
    for (int32_t i = 0; i < count; ++i) {
        CGolfButton* b = buttons[i];
        if (!b || !b->visible) continue;
        b->HitTest(0, x, y);
        if (b->clicked && i == pressed && released < 0) released = i;
        b->clicked = 0;
    }
    return released;
}

void golfDrawButtons(CGolfButton** buttons, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (buttons[i] && buttons[i]->visible && buttons[i]->normalImage >= 0) buttons[i]->Draw();
}

int32_t golfWholeDistance(double distance) {
    if (!std::isfinite(distance) || distance <= 0) return 0;
    return static_cast<int32_t>(std::min(distance, 1e9));
}

void golfEnterZoomMode(CGolfButton* title[3], CGolfButton* zoom[GOLF_ZOOM_COUNT], CHoleViewCore& view) {
    for (int32_t i = 0; i < 3; ++i)
        if (title[i]) title[i]->Hide();
    zoom[GOLF_ZOOM_OUT]->Hide();
    zoom[GOLF_ZOOM_IN]->Show();
    zoom[GOLF_ZOOM_BACK]->Show();
    view.zoom = 1;
}

bool golfZoomStep(int32_t released, CGolfButton* zoom[GOLF_ZOOM_COUNT], CHoleViewCore& view) {
    if (released == GOLF_ZOOM_IN) {
        view.ZoomIn();
    } else if (released == GOLF_ZOOM_OUT) {
        view.ZoomOut();
    } else {
        return false;
    }
    const bool zoomed = view.zoom > 1;
    view.ShowArrows(zoomed);
    if (zoomed)
        zoom[GOLF_ZOOM_OUT]->Show();
    else
        zoom[GOLF_ZOOM_OUT]->Hide();
    if (view.zoom < GOLF_VIEW_MAX_ZOOM)
        zoom[GOLF_ZOOM_IN]->Show();
    else
        zoom[GOLF_ZOOM_IN]->Hide();
    view.ApplyZoom();
    return true;
}

void golfViewPenDownRest(CHoleViewCore& view, int32_t x, int32_t y, bool viewAreaOnly) {
    if (view.ArrowPenDown(x, y) >= 0) return;
    const bool onDrawing = viewAreaOnly ? view.IsViewTap(x, y) : golfIsOnHoleImage(view.Image(), x, y);
    if (onDrawing) golfKeyClickIfEnabled();
}

bool golfTitleZoom(CHoleViewCore& view, bool in) {
    if (!(in ? view.ZoomIn() : view.ZoomOut())) return false;
    view.ShowArrows(view.zoom > 1);
    view.ApplyZoom();
    return true;
}
