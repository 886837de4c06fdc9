#pragma once
// The handle API: widgets and worker threads never hold the window manager;
// they call these functions with window handles, and each forwards to the
// installed manager (theWindowManager) with the same arguments. Without an
// installed manager they do nothing and report failure (0, or -1 for fonts,
// image sets and events).
//
// uiPostEvent is the one function for threads other than the UI thread.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "common/ui/window/ui_event.h"

class CWindowManager;

// The one window manager, installed by the application thread before the
// first widget exists.
extern CWindowManager* theWindowManager;
void uiSetWindowManager(CWindowManager* manager);
// theWindowManager read safely from any thread (the message loop's thread
// looks for it before the application thread has made it).
CWindowManager* uiGetWindowManager();

UiHandle uiCreateWindow(UiHandle parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t focusable,
                        int32_t paintable);
UiHandle uiDestroyWindow(UiHandle handle);
int32_t uiIsWindowVisible(UiHandle handle);
int32_t uiShowWindow(UiHandle handle);
int32_t uiHideWindow(UiHandle handle);
int32_t uiSetFocus(UiHandle handle);
int32_t uiInvalidate(UiHandle handle);
int32_t uiGetClientRect(UiHandle handle, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

uint16_t uiSetColor(UiHandle handle, uint32_t colour);
void uiSetPixel(UiHandle handle, int32_t x, int32_t y);
void uiDrawHLine(UiHandle handle, int32_t x1, int32_t x2, int32_t y);
void uiDrawVLine(UiHandle handle, int32_t x, int32_t y1, int32_t y2);
void uiFillCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius);
void uiDrawCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius);
void uiFillPolygon(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, uint32_t style);
void uiDrawRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h);
void uiFillRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h);
void uiDrawPolyline(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, int32_t width,
                    uint32_t style);

FontHandle uiOpenFont(UiHandle handle, const char* familyKey);
void uiCloseFont(UiHandle handle, FontHandle font);
void uiMeasureText(UiHandle handle, const char16_t* text, int32_t length, FontHandle font, int32_t* width,
                   int32_t* height);
void uiMeasureTextA(UiHandle handle, const char* text, int32_t length, FontHandle font, int32_t* width,
                    int32_t* height);
int32_t uiSetFontSize(UiHandle handle, FontHandle font, int32_t width, int32_t height);
void uiGetFontSize(UiHandle handle, FontHandle font, int32_t* width, int32_t* height);
void uiDrawText(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font);
void uiDrawTextClipped(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                       int32_t length, FontHandle font);
void uiDrawTextA(UiHandle handle, int32_t x, int32_t y, const char* text, int32_t length, FontHandle font);
void uiDrawTextClippedA(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                        int32_t length, FontHandle font);
void uiDrawTextOutlined(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length,
                        FontHandle font, Rgb565 outline);

ImageSetHandle uiOpenImageSet(UiHandle handle, const char* name);
void uiCloseImageSet(UiHandle handle, ImageSetHandle set);
void uiGetImageSize(UiHandle handle, ImageSetHandle set, int32_t index, int32_t* width, int32_t* height);
void uiDrawImage(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index);
void uiDrawImageBlended(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index);
void uiBlit(UiHandle handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
            const Rgb565* pixels, int32_t sourceStrideBytes);
void uiBlendRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, int32_t divisor);

void uiSetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t unused);
void uiShowBusy(int32_t show, int32_t x, int32_t y);

// UI thread: the next event's type, or -1 to skip it.
int32_t uiGetEvent(UiEvent* event);
// Any thread.
int32_t uiPostEvent(const UiEvent& event);
