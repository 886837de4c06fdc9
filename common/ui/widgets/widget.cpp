/*
 * Ties a widget to its window: creation registers it, events pass through one dispatcher to a
 * virtual operation and then to the handler list, and drawing calls forward to the window manager.
 * Destruction runs in two steps: Destroy asks for the window to go, and the destroy event marks
 * the widget for deletion once its outermost dispatch ends. Handler and signal lists are singly
 * linked and may change while they are walked, so depth counters hold back the freeing of nodes.
 * Timer ticks carry codes without a virtual operation and so reach the handler list alone. Create
 * must run before anything that needs the window.
 */
#include "common/ui/widgets/widget.h"

#include <cstring>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/widget_timer.h"

CWidget::CWidget() = default;

CWidget::CWidget(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled) {
    Create(parent, x, y, w, h, enabled, 1);
}

CWidget::~CWidget() {
    // A widget deleted directly (not after its destroy event) leaves the
    // registry here, so nothing dispatches to it or deletes it again.
    if (theWidgetRegistry) theWidgetRegistry->RemoveEntry(this);
    // The slot array exists only after a first StartTimer. Empty slots are null, which delete
    // accepts.
    if (m_timers) {
        for (int32_t i = 0; i < m_timerSlots; ++i) delete m_timers[i];
        delete[] m_timers;
    }
    // The head moves on before its node is freed, because next lies inside that node. Nodes marked
    // as deleted are still linked and are freed here too.
    while (MessageHandlerNode* node = m_handlers) {
        m_handlers = node->next;
        delete node;
    }
    while (SignalNode* node = m_signals) {
        m_signals = node->next;
        delete[] node->name;
        delete node;
    }
}

void CWidget::Show() { uiShowWindow(Window()); }
void CWidget::OnCreate(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnClose(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnShow(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnHide(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::Paint(const UiEvent& event) { IgnoreEvent(event); }
// IsFocused reads what these two operations store, so an override has to call the base or keep
// m_focused itself.
void CWidget::OnSetFocus(const UiEvent&) { m_focused = 1; }
void CWidget::OnKillFocus(const UiEvent&) { m_focused = 0; }
void CWidget::OnKeyDown(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnKeyUp(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnPenDown(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnPenUp(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnPenMove(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnPenLeave(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::OnPenEnter(const UiEvent& event) { IgnoreEvent(event); }
void CWidget::PlayClick() {}

// ---- Window -------------------------------------------------------------------------

void CWidget::Create(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled,
                     int32_t paintable) {
    // A parent already destroyed passes on UI_NO_WINDOW here, not its old handle.
    m_handle = uiCreateWindow(parent ? parent->Window() : UI_ROOT_WINDOW, x, y, w, h, enabled, paintable);
    m_parent = parent;
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    m_enabled = enabled;
    m_focused = 0;
    // Window() returns the new handle only while this is 0, and registration comes last so that
    // the registry receives a widget with its handle and fields filled in.
    m_destroyed = 0;
    if (theWidgetRegistry) theWidgetRegistry->Add(this);
}

void CWidget::Destroy() {
    if (m_destroyed) return;
    // Set before the window call, so a Destroy made from inside that call returns at once. From
    // here Window() gives UI_NO_WINDOW, which is why the next line needs m_handle itself.
    m_destroyed = 1;
    uiDestroyWindow(m_handle);
}

void CWidget::SetEnabled(int32_t enabled) {
    // The raw values are compared, so setting the same value again costs no repaint.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Invalidate();
}

int32_t CWidget::SetFocus() {
    if (!m_enabled) return 0;
    uiSetFocus(Window());
    return 1;
}

int32_t CWidget::IsVisible() const { return uiIsWindowVisible(Window()); }
int32_t CWidget::Hide() { return uiHideWindow(Window()); }

int32_t CWidget::GetClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    return uiGetClientRect(Window(), x, y, w, h);
}

int32_t CWidget::GetVisibleClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    // The conditional applies to the whole && expression. A hidden window stops before
    // GetClientRect, and any nonzero result becomes 1.
    return IsVisible() && GetClientRect(x, y, w, h) ? 1 : 0;
}

int32_t CWidget::Invalidate(int32_t, int32_t, int32_t, int32_t) { return uiInvalidate(Window()); }

// ---- Dispatch -----------------------------------------------------------------------

void CWidget::HandleEvent(const UiEvent& event) {
    // Counts nested dispatches on this widget. While it is above 0, removed handlers stay linked
    // and the widget is not deleted.
    ++m_dispatchDepth;
    switch (event.type) {
        case UI_MSG_CREATE: OnCreate(event); break;
        case UI_MSG_DESTROY:
            // The window has gone (or goes with this event): no call may
            // reach it, or a window that was given its handle since, again.
            m_destroyed = 1;
            // OnClose runs while the widget is still registered, the destroy handlers after it has
            // been taken out. Both can still read the widget's fields, but its drawing calls now
            // carry UI_NO_WINDOW.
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
    // The next node is read after each call, so a handler appended during
    // the walk is visited too; removed nodes stay linked until the walk ends.
    for (MessageHandlerNode* node = m_handlers; node; node = node->next)
        if (node->code == event.type && !node->deleted) node->handler(node->target, event, node->context);
    // Kept in a member because the deletion may fall to an outer call. If a paint handler causes
    // the destroy event to arrive at depth 2, that inner call drops the depth to 1 and returns;
    // the paint dispatch finishes its walk, reaches 0 and deletes the widget.
    if (event.type == UI_MSG_DESTROY) m_deletePending = 1;
    if (--m_dispatchDepth > 0) return;  // an outer dispatch on this widget is still walking
    SweepHandlers();
    // Must stay the last statement: no member may be read after it, and callers of HandleEvent
    // cannot count on the widget still existing.
    if (m_deletePending) delete this;
}

// ---- Event hooks --------------------------------------------------------------------

int32_t CWidget::AddMessageHandler(uint32_t code, void* target, UiMessageHandler handler, void* context) {
    // A null handler is refused because the dispatcher calls the pointer without a test. Equal
    // registrations are not merged: adding one twice runs it twice per event.
    if (!handler) return 0;
    auto* node = new (std::nothrow) MessageHandlerNode{code, target, context, handler, nullptr, 0};
    if (!node) {
        platDebugPrint("widget %u: no memory for a message handler\n", m_handle);
        return 0;
    }
    // Walks the links instead of the nodes, so an empty list needs no special case: tail then
    // still points at m_handlers. Appending at the end gives the registration order.
    MessageHandlerNode** tail = &m_handlers;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return 1;
}

int32_t CWidget::RemoveMessageHandler(uint32_t code, void* target, UiMessageHandler handler, void* context) {
    for (MessageHandlerNode** link = &m_handlers; *link; link = &(*link)->next) {
        MessageHandlerNode* node = *link;
        // Marked nodes are passed over, so with two equal registrations a second removal during
        // the same dispatch finds the second one.
        if (node->deleted || node->code != code || node->target != target || node->handler != handler ||
            node->context != context)
            continue;
        // HandleEvent reads node->next after the handler returns, so freeing the node now would
        // leave that walk reading freed memory.
        if (m_dispatchDepth > 0) {
            node->deleted = 1;
        } else {
            *link = node->next;
            delete node;
        }
        return 1;
    }
    return 0;
}

// Called when the dispatch depth has fallen to 0, when no walk can still hold a node.
void CWidget::SweepHandlers() {
    for (MessageHandlerNode** link = &m_handlers; *link;) {
        MessageHandlerNode* node = *link;
        if (node->deleted) {
            *link = node->next;
            delete node;
        } else {
            // The link advances only past a node that stays. After an unlink it already leads to
            // the following node, which has to be tested as well.
            link = &node->next;
        }
    }
}

int32_t CWidget::ConnectSignal(const char* name, void* target, UiSignalHandler handler, void* context) {
    if (!name || !handler) return 0;
    // One more than the length, so that the memcpy below brings the closing NUL along.
    const size_t size = std::strlen(name) + 1;
    char* copy = new (std::nothrow) char[size];
    // The node is tried only when the copy succeeded, so a null node covers both failures. The
    // copy is then either null or still owned here, and delete[] takes both.
    auto* node = copy ? new (std::nothrow) SignalNode{copy, target, context, handler, nullptr, 0} : nullptr;
    if (!node) {
        delete[] copy;
        platDebugPrint("widget %u: no memory for signal \"%s\"\n", m_handle, name);
        return 0;
    }
    // The name is duplicated so that the caller's string may go after the call; DisconnectSignal
    // compares contents, not pointers.
    std::memcpy(copy, name, size);
    SignalNode** tail = &m_signals;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return 1;
}

int32_t CWidget::DisconnectSignal(const char* name, void* target, UiSignalHandler handler, void* context) {
    if (!name) return 0;
    for (SignalNode** link = &m_signals; *link; link = &(*link)->next) {
        SignalNode* node = *link;
        // The string comparison comes last, after the cheap pointer tests.
        if (node->deleted || node->target != target || node->handler != handler || node->context != context ||
            std::strcmp(node->name, name) != 0)
            continue;
        // As with message handlers, an emission in progress still needs this node's next pointer.
        // The name is kept with it until SweepSignals frees both.
        if (m_emitDepth > 0) {
            node->deleted = 1;
        } else {
            *link = node->next;
            delete[] node->name;
            delete node;
        }
        return 1;
    }
    return 0;
}

void CWidget::SweepSignals() {
    // Works like SweepHandlers, but each node also owns its name, which must be freed before the
    // node.
    for (SignalNode** link = &m_signals; *link;) {
        SignalNode* node = *link;
        if (node->deleted) {
            *link = node->next;
            delete[] node->name;
            delete node;
        } else {
            link = &node->next;
        }
    }
}

void CWidget::EmitSignal(const char* name, int32_t argument) {
    if (!name) return;
    // Handlers may emit again on the same widget, so this is a count and not a flag. The list and
    // the count are read again after each handler, so the widget has to outlive the emission.
    ++m_emitDepth;
    for (SignalNode* node = m_signals; node; node = node->next)
        if (!node->deleted && std::strcmp(node->name, name) == 0)
            node->handler(node->target, name, argument, node->context);
    // Only the outermost emission sweeps; an inner one would free nodes that the outer walk still
    // stands on.
    if (--m_emitDepth == 0) SweepSignals();
}

// ---- Timers -------------------------------------------------------------------------

int32_t CWidget::StartTimer(uint32_t code, int32_t periodMs) {
    if (!m_timers) {
        // The empty braces set the slots to null, which is what marks them as free. Most of the
        // cost is put off until a widget first needs a timer.
        m_timers = new (std::nothrow) CWidgetTimer* [UI_WIDGET_TIMER_SLOTS] {};
        if (!m_timers) return -1;
        m_timerSlots = UI_WIDGET_TIMER_SLOTS;
    }
    for (int32_t slot = 0; slot < m_timerSlots; ++slot) {
        // The lowest free slot is taken: with 0 and 2 in use the new timer gets 1. A stopped
        // timer's number is therefore handed out again, and callers must forget it after
        // StopTimer.
        if (m_timers[slot]) continue;
        // The timer is given the window's handle as it is now, so Create has to come first.
        m_timers[slot] = new (std::nothrow) CWidgetTimer(code, Window(), periodMs);
        // A failed allocation leaves null in the slot, so it stays free for a later call.
        return m_timers[slot] ? slot : -1;
    }
    return -1;
}

void CWidget::StopTimer(int32_t slot) {
    if (!m_timers || slot < 0 || slot >= m_timerSlots) return;
    delete m_timers[slot];
    // Null makes the slot free for StartTimer and a second stop of the same slot harmless.
    m_timers[slot] = nullptr;
}

int32_t CWidget::TimerCount() const {
    int32_t count = 0;
    // Each comparison adds 0 or 1. Before the first StartTimer the slot count is 0, so the null
    // array is never indexed.
    for (int32_t i = 0; i < m_timerSlots; ++i) count += m_timers[i] != nullptr;
    return count;
}

// ---- Drawing --------------------------------------------------------------------------

uint16_t CWidget::SetColor(uint32_t colour) { return uiSetColor(Window(), colour); }
void CWidget::SetPixel(int32_t x, int32_t y) { uiSetPixel(Window(), x, y); }
void CWidget::DrawHLine(int32_t x1, int32_t x2, int32_t y) { uiDrawHLine(Window(), x1, x2, y); }
void CWidget::DrawVLine(int32_t x, int32_t y1, int32_t y2) { uiDrawVLine(Window(), x, y1, y2); }
void CWidget::FillCircle(int32_t centreX, int32_t centreY, int32_t radius) {
    uiFillCircle(Window(), centreX, centreY, radius);
}
void CWidget::DrawRect(int32_t x, int32_t y, int32_t w, int32_t h) { uiDrawRect(Window(), x, y, w, h); }
void CWidget::FillRect(int32_t x, int32_t y, int32_t w, int32_t h) { uiFillRect(Window(), x, y, w, h); }
void CWidget::DrawCircle(int32_t centreX, int32_t centreY, int32_t radius) {
    uiDrawCircle(Window(), centreX, centreY, radius);
}

void CWidget::FillPolygon(int32_t count, const UiPoint* points, Rgb565 colour, uint32_t style) {
    uiFillPolygon(Window(), count, points, colour, style);
}

void CWidget::DrawPolyline(int32_t count, const UiPoint* points, Rgb565 colour, int32_t width, uint32_t style) {
    uiDrawPolyline(Window(), count, points, colour, width, style);
}

FontHandle CWidget::OpenFont(const char* familyKey) { return uiOpenFont(Window(), familyKey); }
void CWidget::CloseFont(FontHandle font) { uiCloseFont(Window(), font); }

void CWidget::MeasureText(const char16_t* text, int32_t length, FontHandle font, int32_t* width, int32_t* height) {
    // The outputs are cleared first, so a measurement that writes nothing leaves 0 and not the
    // caller's old value. Either pointer may be null here.
    if (width) *width = 0;
    if (height) *height = 0;
    uiMeasureText(Window(), text, length, font, width, height);
}

void CWidget::MeasureTextA(const char* text, int32_t length, FontHandle font, int32_t* width, int32_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    uiMeasureTextA(Window(), text, length, font, width, height);
}

void CWidget::DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font) {
    uiDrawText(Window(), x, y, text, length, font);
}
void CWidget::DrawTextClipped(int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length,
                              FontHandle font) {
    uiDrawTextClipped(Window(), x, y, w, h, text, length, font);
}
void CWidget::DrawTextA(int32_t x, int32_t y, const char* text, int32_t length, FontHandle font) {
    uiDrawTextA(Window(), x, y, text, length, font);
}
void CWidget::DrawTextClippedA(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t length,
                               FontHandle font) {
    uiDrawTextClippedA(Window(), x, y, w, h, text, length, font);
}
void CWidget::DrawTextOutlined(int32_t x, int32_t y, const char16_t* text, int32_t length, FontHandle font,
                               Rgb565 outline) {
    uiDrawTextOutlined(Window(), x, y, text, length, font, outline);
}
int32_t CWidget::SetFontSize(FontHandle font, int32_t width, int32_t height) {
    return uiSetFontSize(Window(), font, width, height);
}
void CWidget::GetFontSize(FontHandle font, int32_t* width, int32_t* height) {
    // Cleared beforehand for the same reason as in MeasureText.
    if (width) *width = 0;
    if (height) *height = 0;
    uiGetFontSize(Window(), font, width, height);
}

ImageSetHandle CWidget::OpenImageSet(const char* name) { return uiOpenImageSet(Window(), name); }
void CWidget::CloseImageSet(ImageSetHandle set) { uiCloseImageSet(Window(), set); }
void CWidget::GetImageSize(ImageSetHandle set, int32_t index, int32_t* width, int32_t* height) {
    // Callers build on these zeros: the three-part bar takes a middle width of 0 as a sign that
    // there is nothing to repeat.
    if (width) *width = 0;
    if (height) *height = 0;
    uiGetImageSize(Window(), set, index, width, height);
}
void CWidget::DrawImage(int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    uiDrawImage(Window(), x, y, set, index);
}
void CWidget::DrawImageBlended(int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    uiDrawImageBlended(Window(), x, y, set, index);
}
void CWidget::Blit(int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
                   const Rgb565* pixels, int32_t sourceStrideBytes) {
    // The stride is in bytes, not pixels: rows of 100 tightly packed 16-bit pixels need 200.
    uiBlit(Window(), x, y, sourceX, sourceY, w, h, pixels, sourceStrideBytes);
}
void CWidget::BlendRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha, int32_t divisor) {
    uiBlendRect(Window(), x, y, w, h, alpha, divisor);
}

void CWidget::SetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t unused) {
    uiSetBusyImage(imageSet, imageIndex, unused);
}
void CWidget::ShowBusy(int32_t show, int32_t x, int32_t y) { uiShowBusy(show, x, y); }

// ---- Draw items -----------------------------------------------------------------------

CDrawItem::CDrawItem(CWidget* owner_, int32_t x_, int32_t y_, int32_t w_, int32_t h_)
    : owner(owner_), x(x_), y(y_), width(w_), height(h_) {}

CDrawItem::~CDrawItem() = default;
// Show and Hide change the flag alone and repaint nothing, so the owner has to invalidate its
// window for the change to be seen.
void CDrawItem::Show() { visible = 1; }
void CDrawItem::Hide() { visible = 0; }
// The base does not look at visible, so the test belongs to the owner's paint operation or to an
// override.
void CDrawItem::Paint() {}
