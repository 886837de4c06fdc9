/*
 * Ties a widget's life to its window: Create records the handle and geometry and registers the
 * widget, and HandleEvent then passes the window's events to the virtual operations. Those
 * handlers are empty here apart from the two that track focus, so a subclass overrides just what
 * it needs. Destroy only destroys the window; leaving the registry and the delete wait until the
 * destroy event reaches HandleEvent.
 */
#include "common/ui/widget.h"

#include "common/ui/ui_api.h"
#include "common/ui/widget_registry.h"

CWidget::CWidget() = default;

CWidget::CWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled) {
    Create(parent, x, y, w, h, enabled, 1);
}

// The window and the registry entry have gone before a widget deletes itself.
CWidget::~CWidget() = default;

void CWidget::Show() { uiShowWindow(m_handle); }
void CWidget::OnCreate(const UiEvent&) {}
void CWidget::OnClose(const UiEvent&) {}
void CWidget::OnShow(const UiEvent&) {}
void CWidget::OnHide(const UiEvent&) {}
void CWidget::Paint(const UiEvent&) {}
// IsFocused reads this flag, so an override that doesn't call this version leaves it stale.
void CWidget::OnSetFocus(const UiEvent&) { m_focused = 1; }
void CWidget::OnKillFocus(const UiEvent&) { m_focused = 0; }
void CWidget::OnKeyDown(const UiEvent&) {}
void CWidget::OnKeyUp(const UiEvent&) {}
void CWidget::OnPenDown(const UiEvent&) {}
void CWidget::OnPenUp(const UiEvent&) {}
void CWidget::OnPenMove(const UiEvent&) {}
void CWidget::OnPenLeave(const UiEvent&) {}
void CWidget::OnPenEnter(const UiEvent&) {}
void CWidget::PlayClick() {}

void CWidget::Create(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled,
                     int32_t paintable) {
    m_handle = uiCreateWindow(parent ? parent->m_handle : UI_ROOT_WINDOW, x, y, w, h, enabled, paintable);
    m_parent = parent;
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    m_enabled = enabled;
    m_focused = 0;
    // Registered last, when the handle and the other fields are already set.
    if (theWidgetRegistry) theWidgetRegistry->Add(this);
}

void CWidget::Destroy() { uiDestroyWindow(m_handle); }

void CWidget::HandleEvent(const UiEvent& event) {
    switch (event.type) {
        case UI_MSG_CREATE: OnCreate(event); break;
        case UI_MSG_DESTROY:
            // OnClose runs first, so an override still finds the widget registered and whole.
            OnClose(event);
            if (theWidgetRegistry) theWidgetRegistry->Remove(this);
            break;
        case UI_MSG_SHOW: OnShow(event); break;
        case UI_MSG_HIDE: OnHide(event); break;
        case UI_MSG_PAINT: Paint(event); break;
        case UI_MSG_SET_FOCUS: OnSetFocus(event); break;
        case UI_MSG_KILL_FOCUS: OnKillFocus(event); break;
        case UI_MSG_KEY_DOWN: OnKeyDown(event); break;
        case UI_MSG_KEY_UP: OnKeyUp(event); break;
        case UI_MSG_PEN_DOWN: OnPenDown(event); break;
        case UI_MSG_PEN_UP: OnPenUp(event); break;
        case UI_MSG_PEN_MOVE: OnPenMove(event); break;
        case UI_MSG_PEN_LEAVE: OnPenLeave(event); break;
        case UI_MSG_PEN_ENTER: OnPenEnter(event); break;
        default: break;  // quit, 8, 9 and application codes reach no operation
    }
    // Kept after the switch as the very last step, because no member may be used once the object
    // is gone.
    if (event.type == UI_MSG_DESTROY) delete this;
}
