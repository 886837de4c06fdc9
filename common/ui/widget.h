#pragma once
// The base of everything on screen: a widget owns one window of the window
// manager, held by its handle, and receives that window's events through
// its virtual operations, in this slot order. Widgets are made with new and
// never deleted directly: destroying the window makes the widget delete
// itself when its destroy event is handled.
//
// This holds the widget's window, its place in the registry and the
// dispatch of events to the virtual operations; message handlers, signals,
// timers and the drawing shortcuts are built on top of it.

#include <cstdint>

#include "common/ui/ui_event.h"

class CWidget {
public:
    // Every field zero and no window: the subclass calls Create itself.
    CWidget();
    // A paintable window under the parent's (the root's without a parent).
    CWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);

    virtual ~CWidget();
    virtual void Show();
    virtual void OnCreate(const UiEvent& event);
    virtual void OnClose(const UiEvent& event);
    virtual void OnShow(const UiEvent& event);
    virtual void OnHide(const UiEvent& event);
    virtual void Paint(const UiEvent& event);
    virtual void OnSetFocus(const UiEvent& event);
    virtual void OnKillFocus(const UiEvent& event);
    virtual void OnKeyDown(const UiEvent& event);
    virtual void OnKeyUp(const UiEvent& event);
    virtual void OnPenDown(const UiEvent& event);
    virtual void OnPenUp(const UiEvent& event);
    virtual void OnPenMove(const UiEvent& event);
    virtual void OnPenLeave(const UiEvent& event);
    virtual void OnPenEnter(const UiEvent& event);
    virtual void PlayClick();

    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // Makes the widget's window (hidden, focusable when enabled) and adds
    // the widget to theWidgetRegistry.
    void Create(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled, int32_t paintable);
    // Destroys the window; the widget deletes itself when the destroy event
    // comes back.
    void Destroy();
    // Types 1 to 7 and 10 to 16 go to their virtual operation; a destroy
    // event also takes the widget out of the registry and deletes it, after
    // which nothing may touch it.
    void HandleEvent(const UiEvent& event);

    UiHandle GetHandle() const { return m_handle; }
    CWidget* GetParent() const { return m_parent; }
    int32_t IsFocused() const { return m_focused; }
    int32_t IsEnabled() const { return m_enabled; }

protected:
    UiHandle m_handle = 0;
    CWidget* m_parent = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_w = 0;
    int32_t m_h = 0;
    int32_t m_focused = 0;
    int32_t m_enabled = 0;
};
