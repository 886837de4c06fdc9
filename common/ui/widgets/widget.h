#pragma once
// The base of everything on screen: a widget owns one window of the window
// manager, held by its handle, and receives that window's events through
// its virtual operations, in this slot order. Other objects hook into a
// widget's events (message handlers, by event code) and its notifications
// (signals, by name); a widget owns up to five timers.
//
// Widgets are made with new and never deleted directly: destroying the
// window makes the widget delete itself when its destroy event is handled.
// Destroy may be called any number of times and from anywhere on the UI
// thread, the widget's own paint and handlers included: the widget stays
// alive until its destroy event has been handled and every dispatch running
// on it has returned.
//
// Widgets belong to the UI thread and take no lock; only their timers run
// elsewhere, and those only post events.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "common/ui/window/ui_event.h"

class CWidgetTimer;

// A handler for one event code of a widget's window, called after the
// widget's own virtual operation for that event.
typedef void (*UiMessageHandler)(void* target, const UiEvent& event, void* context);
// A handler of a named signal. The toolkit's widgets always pass argument 0;
// the handler reads the widget's state (selection, current zone) itself.
typedef void (*UiSignalHandler)(void* target, const char* name, int32_t argument, void* context);

// The handler that calls a member function of the target, for either list:
//   widget->AddMessageHandler(UI_MSG_DESTROY, this, uiMessageThunk<CMyScreen, &CMyScreen::OnChildClosed>, nullptr);
//   button->ConnectSignal("clicked", this, uiSignalThunk<CMyScreen, &CMyScreen::OnOk>, nullptr);
// The context is not passed on.
template <class T, void (T::*Method)(const UiEvent&)>
void uiMessageThunk(void* target, const UiEvent& event, void*) {
    (static_cast<T*>(target)->*Method)(event);
}
template <class T, void (T::*Method)()>
void uiSignalThunk(void* target, const char*, int32_t, void*) {
    (static_cast<T*>(target)->*Method)();
}

struct MessageHandlerNode {
    uint32_t code;
    void* target;
    void* context;
    UiMessageHandler handler;
    MessageHandlerNode* next;
    int32_t deleted;  // removed while a dispatch walks the list; unlinked after it
};

struct SignalNode {
    char* name;  // owned copy
    void* target;
    void* context;
    UiSignalHandler handler;
    SignalNode* next;
    int32_t deleted;  // disconnected while an emission walks the list; unlinked after it
};

constexpr int32_t UI_WIDGET_TIMER_SLOTS = 5;

class CWidget {
public:
    // Every field zero and no window: the subclass calls Create itself
    // (where it must prepare data first).
    CWidget();
    // A paintable window under the parent's (the root's without a parent).
    CWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);

    // ---- Virtual operations, in slot order ----------------------------------
    // 0: stops and deletes the timers, frees the handler and signal lists.
    // The window and the registry entry have gone before a widget deletes
    // itself.
    virtual ~CWidget();
    virtual void Show();                               // 1: shows the window
    virtual void OnCreate(const UiEvent& event);       // 2: UI_MSG_CREATE
    virtual void OnClose(const UiEvent& event);        // 3: UI_MSG_DESTROY
    virtual void OnShow(const UiEvent& event);         // 4: UI_MSG_SHOW
    virtual void OnHide(const UiEvent& event);         // 5: UI_MSG_HIDE
    virtual void Paint(const UiEvent& event);          // 6: UI_MSG_PAINT
    virtual void OnSetFocus(const UiEvent& event);     // 7: UI_MSG_SET_FOCUS; focused = 1
    virtual void OnKillFocus(const UiEvent& event);    // 8: UI_MSG_KILL_FOCUS; focused = 0
    virtual void OnKeyDown(const UiEvent& event);      // 9: UI_MSG_KEY_DOWN
    virtual void OnKeyUp(const UiEvent& event);        // 10: UI_MSG_KEY_UP
    virtual void OnPenDown(const UiEvent& event);      // 11: UI_MSG_PEN_DOWN
    virtual void OnPenUp(const UiEvent& event);        // 12: UI_MSG_PEN_UP
    virtual void OnPenMove(const UiEvent& event);      // 13: UI_MSG_PEN_MOVE
    virtual void OnPenLeave(const UiEvent& event);     // 14: UI_MSG_PEN_LEAVE
    virtual void OnPenEnter(const UiEvent& event);     // 15: UI_MSG_PEN_ENTER
    virtual void PlayClick();                          // 16: nothing; buttons sound the key click
    // Widgets that draw through an operation of their own add it after
    // these as Draw (x, y, w, h in window coordinates).

    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // ---- Window ---------------------------------------------------------------
    // Makes the widget's window (hidden, focusable when enabled) and adds
    // the widget to theWidgetRegistry.
    void Create(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled, int32_t paintable);
    // Destroys the window and its subtree; the widget deletes itself when
    // its destroy event comes back. Later calls do nothing.
    void Destroy();
    // Stores the flag and repaints when it changes.
    void SetEnabled(int32_t enabled);
    // 1 and the focus moves here; 0 (and nothing) for a disabled widget.
    int32_t SetFocus();
    int32_t IsVisible() const;
    int32_t Hide();
    int32_t GetClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const;
    // Repaints the whole window and its visible descendants; the rectangle
    // is not used.
    int32_t Invalidate(int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);

    // ---- Dispatch ---------------------------------------------------------------
    // Types 1 to 7 and 10 to 16 go to their virtual operation, then every
    // handler registered for the event's type runs in registration order
    // (one appended during the walk included). A destroy event also takes
    // the widget out of the registry after OnClose, and deletes it after the
    // handlers, after which nothing may touch it.
    void HandleEvent(const UiEvent& event);

    // ---- Event hooks ------------------------------------------------------------
    // Appends a handler; 1, or 0 when no memory is left.
    int32_t AddMessageHandler(uint32_t code, void* target, UiMessageHandler handler, void* context);
    // Removes the first live registration equal in all four values; 1, or 0
    // when there is none. During a dispatch the node is only marked and
    // leaves the list when the dispatch ends, so a handler may remove itself
    // or any other.
    int32_t RemoveMessageHandler(uint32_t code, void* target, UiMessageHandler handler, void* context);
    // Appends a handler with a copy of the name; 1, or 0 when no memory is left.
    int32_t ConnectSignal(const char* name, void* target, UiSignalHandler handler, void* context);
    // Removes the first connection with the same name (exact, case-sensitive),
    // target, handler and context; 1, or 0 when there is none. Safe during
    // an emission.
    int32_t DisconnectSignal(const char* name, void* target, UiSignalHandler handler, void* context);
    // Calls every handler connected under exactly this name, in connection
    // order, before it returns.
    void EmitSignal(const char* name, int32_t argument);

    // ---- Timers -----------------------------------------------------------------
    // A timer thread that posts the code to this widget's window every
    // period; its ticks reach only the message handlers registered for the
    // code. Returns the slot (0 to 4), or -1 when all five are in use. A
    // running timer is never replaced: callers keep the slot and stop it.
    int32_t StartTimer(uint32_t code, int32_t periodMs);
    // Stops and deletes the slot's timer; an empty or unknown slot is left alone.
    void StopTimer(int32_t slot);

    // ---- Drawing, into this widget's window in its current colour -----------------
    uint16_t SetColor(uint32_t colour);
    void SetPixel(int32_t x, int32_t y);
    void DrawHLine(int32_t x1, int32_t x2, int32_t y);
    void DrawVLine(int32_t x, int32_t y1, int32_t y2);
    void FillCircle(int32_t centreX, int32_t centreY, int32_t radius);
    void DrawCircle(int32_t centreX, int32_t centreY, int32_t radius);
    void FillPolygon(int32_t count, const UiPoint* points, Rgb565 colour, uint32_t style);
    void DrawRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void DrawPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t width, uint32_t style);
    FontHandle OpenFont(const char* familyKey);
    void CloseFont(FontHandle font);
    // Width and height are 0 when nothing can be measured.
    void MeasureText(const char16_t* text, int32_t length, FontHandle font, int32_t* width, int32_t* height);
    void MeasureTextA(const char* text, int32_t length, FontHandle font, int32_t* width, int32_t* height);
    void DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font);
    void DrawTextClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                         FontHandle font);
    void DrawTextA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle font);
    void DrawTextClippedA(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t length,
                          FontHandle font);
    void DrawTextOutlined(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font,
                          Rgb565 outline);
    int32_t SetFontSize(FontHandle font, int32_t width, int32_t height);
    // 0 x 0 for a font that is not open.
    void GetFontSize(FontHandle font, int32_t* width, int32_t* height);
    ImageSetHandle OpenImageSet(const char* name);
    void CloseImageSet(ImageSetHandle set);
    // 0 x 0 when the set is not loaded or has no such picture.
    void GetImageSize(ImageSetHandle set, int32_t index, int32_t* width, int32_t* height);
    void DrawImage(int32_t x, int32_t y, ImageSetHandle set, int32_t index);
    void DrawImageBlended(int32_t x, int32_t y, ImageSetHandle set, int32_t index);
    void Blit(int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h, const Rgb565* pixels,
              int32_t sourceStrideBytes);
    void BlendRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, int32_t divisor);
    // The busy indicator is the window manager's, not the widget's.
    static void SetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t unused);
    static void ShowBusy(int32_t show, int32_t x, int32_t y);

    // ---- State --------------------------------------------------------------------
    UiHandle GetHandle() const { return m_handle; }
    CWidget* GetParent() const { return m_parent; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_w; }
    int32_t GetHeight() const { return m_h; }
    int32_t IsFocused() const { return m_focused; }
    int32_t IsEnabled() const { return m_enabled; }
    // 1 from the first Destroy (or the destroy event) on.
    int32_t IsDestroyed() const { return m_destroyed; }
    // 1 while a dispatch is running the widget's message handlers.
    int32_t IsDispatching() const { return m_dispatchDepth > 0 ? 1 : 0; }
    // Slots in use and slots made (0 before the first StartTimer, then 5).
    int32_t TimerCount() const;
    int32_t TimerSlotCount() const { return m_timerSlots; }

protected:
    // The client rectangle when the window is visible; 0 (and nothing
    // written) when it is not. For paint operations that draw through Draw.
    int32_t GetVisibleClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const;
    // The empty operation that every base operation doing nothing runs.
    void IgnoreEvent(const UiEvent&) {}
    // The handle that window and drawing calls use: 0 once the widget is
    // destroyed, so a handle the manager has given to a new window is never
    // touched through an old widget.
    UiHandle Window() const { return m_destroyed ? UI_NO_WINDOW : m_handle; }

    UiHandle m_handle = 0;
    CWidget* m_parent = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_w = 0;
    int32_t m_h = 0;
    int32_t m_focused = 0;
    int32_t m_enabled = 0;

private:
    void SweepHandlers();
    void SweepSignals();

    MessageHandlerNode* m_handlers = nullptr;
    SignalNode* m_signals = nullptr;
    CWidgetTimer** m_timers = nullptr;
    int32_t m_timerSlots = 0;
    int32_t m_dispatchDepth = 0;  // HandleEvent calls running on this widget
    int32_t m_emitDepth = 0;      // EmitSignal calls running on this widget
    int32_t m_destroyed = 0;
    int32_t m_deletePending = 0;  // the destroy event came during a nested dispatch
};

// Something drawn inside a widget that needs no window of its own (text and
// data cells, the golf program's buttons): a rectangle in the owner's window
// coordinates and a visible flag. Its owner makes it, shows or hides it,
// paints it from its own paint operation and deletes it.
class CDrawItem {
public:
    CDrawItem(CWidget* owner, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual ~CDrawItem();
    virtual void Show();   // visible = 1
    virtual void Hide();   // visible = 0
    virtual void Paint();  // nothing in the base

    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    CWidget* owner;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t visible = 0;
};
