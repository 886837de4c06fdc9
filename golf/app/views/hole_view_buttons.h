#pragma once
// The buttons the hole views put in their title row: pictures of the dark
// MENU4444 set, and the zoom mode's three buttons over the title buttons.

#include <cstdint>

#include "golf/app/widgets/golf_button.h"

enum : int32_t {
    GOLF_ZOOM_OUT = 0,
    GOLF_ZOOM_IN = 1,
    GOLF_ZOOM_BACK = 2,
    GOLF_ZOOM_COUNT = 3,
};

// A button showing a MENU4444 picture and the next one while pressed
// (none for a negative picture), shown or hidden.
void golfSetViewButton(CGolfButton* button, int32_t picture, bool shown);
// Zoom out 17/18 at the left, zoom in 15/16 beside it and back 5/6 at the
// right of the window's bottom row, each the size of its picture; hidden.
void golfMakeZoomButtons(CWidget* owner, CGolfButton* buttons[GOLF_ZOOM_COUNT]);
void golfDeleteButtons(CGolfButton** buttons, int32_t count);
// Pen down on the shown buttons: the index pressed (-1 none), with the key click.
int32_t golfButtonsPenDown(CGolfButton** buttons, int32_t count, int32_t x, int32_t y);
// Pen up: the index released after a press on the same button, or -1.
int32_t golfButtonsPenUp(CGolfButton** buttons, int32_t count, int32_t pressed, int32_t x, int32_t y);
void golfDrawButtons(CGolfButton** buttons, int32_t count);

class CHoleViewCore;

// A distance as the displays show it: whole, 0 for one without a value,
// never beyond the int range.
int32_t golfWholeDistance(double distance);
// Zoom mode over the title buttons: they hide, zoom in and back show, zoom
// out stays hidden (the factor is 1 whenever zoom mode is off).
void golfEnterZoomMode(CGolfButton* title[3], CGolfButton* zoom[GOLF_ZOOM_COUNT], CHoleViewCore& view);
// A released zoom in or zoom out: the factor, the arrows (shown above 1)
// and the two buttons (zoom in hidden at 4, zoom out at 1), then the view.
// False for another button.
bool golfZoomStep(int32_t released, CGolfButton* zoom[GOLF_ZOOM_COUNT], CHoleViewCore& view);
// The rest of a hole view's pen-down after its own buttons: a press on an
// arrow, else the key click for a press on the drawing (only inside the
// view area above the bottom bar when asked).
void golfViewPenDownRest(CHoleViewCore& view, int32_t x, int32_t y, bool viewAreaOnly);
// The zoom of the views that keep it in their title row: the factor doubled
// or halved within 1..4, the arrows shown above 1, the view applied. False
// when the factor stays.
bool golfTitleZoom(CHoleViewCore& view, bool in);
