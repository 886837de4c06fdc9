#pragma once
// The one window manager of a program: the window tree over the display
// canvas, window handles, the focus, the event queue, key and pen input
// turned into events, the paint cycle that ends in one present, the busy
// indicator, and drawing into a window by its handle.
//
// Threads: the UI thread does everything; the thread of the program's
// message loop calls only PostKey, PostPen and Present; workers and timers
// only PostEvent (through uiPostEvent). The manager's lock is always taken
// before the queue's.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "common/ui/window/ui_event.h"
#include "common/ui/window/ui_event_queue.h"
#include "common/ui/window/ui_window.h"
#include "host/host_thread.h"

class CCanvas;

class CWindowManager {
public:
    CWindowManager();
    // Programs keep their manager to the end; tests make several. Frees the
    // tree and uninstalls the manager when it is the installed one.
    virtual ~CWindowManager();
    CWindowManager(const CWindowManager&) = delete;
    CWindowManager& operator=(const CWindowManager&) = delete;

    // The root window (handle 1) over the whole canvas, with the focus.
    int32_t Init(CCanvas* canvas);

    // ---- Windows (0 for an absent handle) ----------------------------------
    // A hidden window under the parent, topmost among its siblings; x, y are
    // relative to the parent. Its handle, or 0.
    UiHandle CreateWindow(UiHandle parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t focusable,
                          int32_t paintable);
    // The window and its subtree; the handle, or 0 for the root or an absent one.
    UiHandle DestroyWindow(UiHandle handle);
    int32_t IsWindowVisible(UiHandle handle);
    int32_t ShowWindow(UiHandle handle);
    int32_t HideWindow(UiHandle handle);
    int32_t GetClientRect(UiHandle handle, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
    int32_t SetFocus(UiHandle handle);
    int32_t Invalidate(UiHandle handle);

    // ---- Events ---------------------------------------------------------------
    // Any thread. 1; 0 for a paint event of an absent window (one for a
    // hidden window is dropped).
    int32_t PostEvent(const UiEvent& event);
    // Key code 90 becomes UI_MSG_QUIT, on key down and key up alike.
    void PostKey(int32_t down, int32_t longPress, int32_t key);
    void PostPen(int32_t penDown, int32_t move, int32_t value, int32_t x, int32_t y);
    // UI thread: the next event's type, or -1 to skip it (its window has
    // gone, or a paint of a hidden window). Waits while the queue is empty,
    // presenting first when a paint cycle is open.
    int32_t GetEvent(UiEvent* event);
    // 1 while events wait to be taken.
    int32_t HasPendingEvents() { return m_queue.IsNotEmpty(); }
    // The back buffer to the display with the busy indicator (any thread).
    void Present();

    // ---- Busy indicator -------------------------------------------------------
    // Records the picture whose size centres the indicator and turns it on
    // without presenting.
    void SetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t unused);
    // On at (x, y), centred for (-1, -1), or off; presents at once.
    void ShowBusy(int32_t show, int32_t x, int32_t y);

    // ---- Handles --------------------------------------------------------------
    // Marks the next handle used and moves on to a free one of 2 or more; 0
    // when every handle is in use.
    int32_t AllocHandle();

    // ---- Drawing by handle, in the window's colour ----------------------------
    uint16_t SetColor(UiHandle handle, uint32_t colour);
    void SetPixel(UiHandle handle, int32_t x, int32_t y);
    void DrawHLine(UiHandle handle, int32_t x1, int32_t x2, int32_t y);
    void DrawVLine(UiHandle handle, int32_t x, int32_t y1, int32_t y2);
    void FillCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius);
    // The circle's outline in the window's colour.
    void DrawCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius);
    // One ring outlined and filled; the style word is taken for callers that
    // pass one and changes nothing.
    void FillPolygon(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, uint32_t style);
    void DrawRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h);
    void FillRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawPolyline(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour, int32_t width,
                      uint32_t style);
    FontHandle OpenFont(UiHandle handle, const char* familyKey);
    void CloseFont(UiHandle handle, FontHandle font);
    void MeasureText(UiHandle handle, const char16_t* text, int32_t length, FontHandle font, int32_t* width,
                     int32_t* height);
    void MeasureTextA(UiHandle handle, const char* text, int32_t length, FontHandle font, int32_t* width,
                      int32_t* height);
    void DrawText(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font);
    void DrawTextClipped(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                         int32_t length, FontHandle font);
    void DrawTextA(UiHandle handle, int32_t x, int32_t y, const char* text, int32_t length, FontHandle font);
    void DrawTextClippedA(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                          int32_t length, FontHandle font);
    void DrawTextOutlined(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length,
                          FontHandle font, Rgb565 outline);
    int32_t SetFontSize(UiHandle handle, FontHandle font, int32_t width, int32_t height);
    void GetFontSize(UiHandle handle, FontHandle font, int32_t* width, int32_t* height);
    ImageSetHandle OpenImageSet(UiHandle handle, const char* name);
    void CloseImageSet(UiHandle handle, ImageSetHandle set);
    void GetImageSize(UiHandle handle, ImageSetHandle set, int32_t index, int32_t* width, int32_t* height);
    void DrawImage(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index);
    void DrawImageBlended(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index);
    void Blit(UiHandle handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
              const Rgb565* pixels, int32_t sourceStrideBytes);
    // Buffer coordinates of the window's view.
    void BlendRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, int32_t divisor);

    // The focus window's handle (tests, and the programs' diagnostics).
    UiHandle FocusHandle();
    // How many handles are in use, the root's included.
    int32_t HandlesInUse();

private:
    // The node of a handle through the one-entry cache (UI thread).
    WindowNode* Lookup(UiHandle handle);
    bool HandleUsed(UiHandle handle) const { return (m_handleMap[handle >> 5] >> (handle & 31)) & 1u; }
    void MarkHandle(UiHandle handle, bool used);
    void ReleaseHandles(WindowNode* node);
    void PresentLocked();

    CSurface* m_baseSurface = nullptr;
    CCanvas* m_canvas = nullptr;
    int32_t m_paintCycleOpen = 0;
    WindowNode m_root;
    WindowNode* m_focus = nullptr;
    WindowNode* m_lastFound = nullptr;
    EventQueue m_queue;
    UiHandle m_nextHandle = 1;
    uint32_t m_handleMap[65536 / 32] = {};
    int32_t m_busyShown = 0;
    int32_t m_busyImageSet = -1;
    int32_t m_busyImageIndex = -1;
    int32_t m_busyX = -1;
    int32_t m_busyY = -1;
    int32_t m_pressed = -1;  // handle the pen is pressing
    int32_t m_touched = -1;  // handle where the pen went down
    CHostLock m_lock;
};
