/*
 * Gives callers access to the installed window manager through plain functions, so they need
 * neither its pointer nor its class. A call takes one snapshot of the global pointer, tests it,
 * and hands its arguments to the manager method of the matching name, without checking or
 * converting them. The pointer is the sole state kept here, so the manager has to be installed
 * before results mean anything, and must outlive calls still running on other threads, since no
 * lock is held across a call. Where no manager exists, void functions return quietly and
 * uiGetEvent makes up a quit event.
 */
#include "common/ui/window/ui_api.h"

#include <atomic>

#include "common/ui/window/window_manager.h"

// Starts out null before any code runs, so even a very early call takes the no-manager path. It is
// a plain pointer: reading it by name skips the synchronisation that uiGetWindowManager provides.
CWindowManager* theWindowManager = nullptr;

// The release store pairs with the acquire load below: a thread that sees the new pointer also
// sees what was written to the manager before this call, so finish setting it up first. The
// previous manager is not deleted, and passing null brings back the no-manager behaviour.
void uiSetWindowManager(CWindowManager* manager) {
    std::atomic_ref<CWindowManager*>(theWindowManager).store(manager, std::memory_order_release);
}

// The result is a snapshot; a later call may give a different one. Keep it in a local for both the
// test and the use.
CWindowManager* uiGetWindowManager() {
    return std::atomic_ref<CWindowManager*>(theWindowManager).load(std::memory_order_acquire);
}

namespace {
inline CWindowManager* manager() { return uiGetWindowManager(); }
}  // namespace

UiHandle uiCreateWindow(UiHandle parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t focusable,
                        int32_t paintable) {
    // Loaded once into a local, so the null test and the call see the same pointer even if another
    // thread installs a manager in between.
    CWindowManager* m = manager();
    // The fallback 0 equals UI_NO_WINDOW, so it can be tested like any absent window.
    return m ? m->CreateWindow(parent, x, y, w, h, focusable, paintable) : 0;
}

UiHandle uiDestroyWindow(UiHandle handle) {
    CWindowManager* m = manager();
    return m ? m->DestroyWindow(handle) : 0;
}

int32_t uiIsWindowVisible(UiHandle handle) {
    CWindowManager* m = manager();
    // 0 stands for "not visible" as well as "no manager"; the caller cannot tell them apart.
    return m ? m->IsWindowVisible(handle) : 0;
}

int32_t uiShowWindow(UiHandle handle) {
    CWindowManager* m = manager();
    return m ? m->ShowWindow(handle) : 0;
}

int32_t uiHideWindow(UiHandle handle) {
    CWindowManager* m = manager();
    return m ? m->HideWindow(handle) : 0;
}

int32_t uiSetFocus(UiHandle handle) {
    CWindowManager* m = manager();
    return m ? m->SetFocus(handle) : 0;
}

int32_t uiInvalidate(UiHandle handle) {
    CWindowManager* m = manager();
    return m ? m->Invalidate(handle) : 0;
}

// Without a manager the four outputs stay unwritten, so check the result before reading them.
int32_t uiGetClientRect(UiHandle handle, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    CWindowManager* m = manager();
    return m ? m->GetClientRect(handle, x, y, w, h) : 0;
}

uint16_t uiSetColor(UiHandle handle, uint32_t colour) {
    CWindowManager* m = manager();
    // The cast keeps the low 16 bits if the manager's result is wider: 0x12345 would come back as
    // 0x2345.
    return m ? static_cast<uint16_t>(m->SetColor(handle, colour)) : 0;
}

void uiSetPixel(UiHandle handle, int32_t x, int32_t y) {
    // With no manager the drawing is dropped and the caller gets no sign of it; the same goes for
    // the other void functions below.
    if (CWindowManager* m = manager()) m->SetPixel(handle, x, y);
}

void uiDrawHLine(UiHandle handle, int32_t x1, int32_t x2, int32_t y) {
    if (CWindowManager* m = manager()) m->DrawHLine(handle, x1, x2, y);
}

void uiDrawVLine(UiHandle handle, int32_t x, int32_t y1, int32_t y2) {
    if (CWindowManager* m = manager()) m->DrawVLine(handle, x, y1, y2);
}

void uiFillCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius) {
    if (CWindowManager* m = manager()) m->FillCircle(handle, centreX, centreY, radius);
}

void uiDrawCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius) {
    if (CWindowManager* m = manager()) m->DrawCircle(handle, centreX, centreY, radius);
}

void uiFillPolygon(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, uint32_t style) {
    if (CWindowManager* m = manager()) m->FillPolygon(handle, count, points, colour, style);
}

void uiDrawRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (CWindowManager* m = manager()) m->DrawRect(handle, x, y, w, h);
}

void uiFillRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (CWindowManager* m = manager()) m->FillRect(handle, x, y, w, h);
}

void uiDrawPolyline(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, int32_t width,
                    uint32_t style) {
    if (CWindowManager* m = manager()) m->DrawPolyline(handle, count, points, colour, width, style);
}

FontHandle uiOpenFont(UiHandle handle, const char* familyKey) {
    CWindowManager* m = manager();
    // Failure is -1, which counts as true: a test like "if (font)" would accept a font that never
    // opened. Compare with -1 instead.
    return m ? m->OpenFont(handle, familyKey) : -1;
}

void uiCloseFont(UiHandle handle, FontHandle font) {
    if (CWindowManager* m = manager()) m->CloseFont(handle, font);
}

// Width and height keep their old contents when no manager is installed, and there is no result to
// tell, so give them a value beforehand.
void uiMeasureText(UiHandle handle, const char16_t* text, int32_t length, FontHandle font, int32_t* width,
                   int32_t* height) {
    if (CWindowManager* m = manager()) m->MeasureText(handle, text, length, font, width, height);
}

// The char text goes to a manager method of its own; it is not converted to UTF-16 here.
void uiMeasureTextA(UiHandle handle, const char* text, int32_t length, FontHandle font, int32_t* width,
                    int32_t* height) {
    if (CWindowManager* m = manager()) m->MeasureTextA(handle, text, length, font, width, height);
}

int32_t uiSetFontSize(UiHandle handle, FontHandle font, int32_t width, int32_t height) {
    CWindowManager* m = manager();
    return m ? m->SetFontSize(handle, font, width, height) : -1;
}

// As with measuring, the outputs are left alone without a manager.
void uiGetFontSize(UiHandle handle, FontHandle font, int32_t* width, int32_t* height) {
    if (CWindowManager* m = manager()) m->GetFontSize(handle, font, width, height);
}

void uiDrawText(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font) {
    if (CWindowManager* m = manager()) m->DrawText(handle, x, y, text, length, font);
}

void uiDrawTextClipped(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                       int32_t length, FontHandle font) {
    if (CWindowManager* m = manager()) m->DrawTextClipped(handle, x, y, w, h, text, length, font);
}

void uiDrawTextA(UiHandle handle, int32_t x, int32_t y, const char* text, int32_t length, FontHandle font) {
    if (CWindowManager* m = manager()) m->DrawTextA(handle, x, y, text, length, font);
}

void uiDrawTextClippedA(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                        int32_t length, FontHandle font) {
    if (CWindowManager* m = manager()) m->DrawTextClippedA(handle, x, y, w, h, text, length, font);
}

void uiDrawTextOutlined(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length,
                        FontHandle font, Rgb565 outline) {
    if (CWindowManager* m = manager()) m->DrawTextOutlined(handle, x, y, text, length, font, outline);
}

ImageSetHandle uiOpenImageSet(UiHandle handle, const char* name) {
    CWindowManager* m = manager();
    // -1 marks failure as for fonts, so 0 must not be taken for it.
    return m ? m->OpenImageSet(handle, name) : -1;
}

void uiCloseImageSet(UiHandle handle, ImageSetHandle set) {
    if (CWindowManager* m = manager()) m->CloseImageSet(handle, set);
}

void uiGetImageSize(UiHandle handle, ImageSetHandle set, int32_t index, int32_t* width, int32_t* height) {
    if (CWindowManager* m = manager()) m->GetImageSize(handle, set, index, width, height);
}

void uiDrawImage(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    if (CWindowManager* m = manager()) m->DrawImage(handle, x, y, set, index);
}

void uiDrawImageBlended(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    if (CWindowManager* m = manager()) m->DrawImageBlended(handle, x, y, set, index);
}

// The pixels are passed by pointer and not copied here, and the stride, named in bytes, is not
// scaled by the pixel size.
void uiBlit(UiHandle handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
            const Rgb565* pixels, int32_t sourceStrideBytes) {
    if (CWindowManager* m = manager()) m->Blit(handle, x, y, sourceX, sourceY, w, h, pixels, sourceStrideBytes);
}

void uiBlendRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, int32_t divisor) {
    if (CWindowManager* m = manager()) m->BlendRect(handle, x, y, w, h, alpha, divisor);
}

void uiSetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t unused) {
    // The third argument is forwarded too, despite its name.
    if (CWindowManager* m = manager()) m->SetBusyImage(imageSet, imageIndex, unused);
}

void uiShowBusy(int32_t show, int32_t x, int32_t y) {
    if (CWindowManager* m = manager()) m->ShowBusy(show, x, y);
}

// The event pointer must not be null: the fallback writes the whole record through it.
int32_t uiGetEvent(UiEvent* event) {
    CWindowManager* m = manager();
    if (m) return m->GetEvent(event);
    // Nothing can ever arrive: end the caller's loop instead of spinning.
    *event = UiEvent{UI_MSG_QUIT, UI_NO_WINDOW, 0, 0, 0, 0, 0};
    // Matches the type in the record. uiRunEventLoop returns on this value, whereas -1 would make
    // it call again at once, forever.
    return UI_MSG_QUIT;
}

int32_t uiPostEvent(const UiEvent& event) {
    CWindowManager* m = manager();
    // 0 means the event was not taken. Nothing is held back for later, so an event posted before a
    // manager is installed is lost and the sender has to post it again.
    return m ? m->PostEvent(event) : 0;
}
