#include "common/ui/widgets/widget_registry.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/widgets/widget.h"

CWidgetRegistry* theWidgetRegistry = nullptr;

namespace {
constexpr int32_t kGrowBy = 5;
}

CWidgetRegistry::CWidgetRegistry() { theWidgetRegistry = this; }

CWidgetRegistry::~CWidgetRegistry() {
    if (theWidgetRegistry == this) theWidgetRegistry = nullptr;
    delete[] m_widgets;
}

int32_t CWidgetRegistry::Add(CWidget* widget) {
    if (m_count + 1 >= m_capacity) {
        if (m_capacity > INT32_MAX - kGrowBy) return 0;
        CWidget** grown = new (std::nothrow) CWidget*[m_capacity + kGrowBy];
        if (!grown) {
            platDebugPrint("widget registry: no memory for %d widgets\n", m_count + 1);
            return 0;
        }
        std::copy(m_widgets, m_widgets + m_count, grown);
        delete[] m_widgets;
        m_widgets = grown;
        m_capacity += kGrowBy;
    }
    m_widgets[m_count++] = widget;
    return 1;
}

void CWidgetRegistry::Remove(CWidget* widget) {
    CWidget** end = std::remove_if(m_widgets, m_widgets + m_count,
                                   [widget](const CWidget* w) { return w->GetParent() == widget; });
    m_count = static_cast<int32_t>(end - m_widgets);
    CWidget** own = std::find(m_widgets, m_widgets + m_count, widget);
    if (own != m_widgets + m_count) {
        std::copy(own + 1, m_widgets + m_count, own);
        --m_count;
    }
}

void CWidgetRegistry::RemoveEntry(CWidget* widget) {
    CWidget** own = std::find(m_widgets, m_widgets + m_count, widget);
    if (own == m_widgets + m_count) return;
    std::copy(own + 1, m_widgets + m_count, own);
    --m_count;
}

void CWidgetRegistry::DestroyAll() {
    for (int32_t i = m_count - 1; i >= 0; --i) m_widgets[i]->Destroy();
    // Parents go first: a parent that owns children deletes them in its own
    // destructor, and every widget takes itself out of the registry as it is
    // deleted, so what is left to delete was never deleted.
    while (m_count > 0) {
        CWidget* first = m_widgets[0];
        const int32_t before = m_count;
        delete first;
        if (m_count == before) RemoveEntry(first);  // deleted under another registry
    }
    delete[] m_widgets;
    m_widgets = nullptr;
    m_capacity = 0;
    if (theWidgetRegistry == this) theWidgetRegistry = nullptr;
}

CWidget* CWidgetRegistry::Find(UiHandle handle) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_widgets[i]->GetHandle() == handle) return m_widgets[i];
    return nullptr;
}

void CWidgetRegistry::Dispatch(const UiEvent& event) {
    // A widget destroyed before its destroy event arrives has lost its
    // window, whose handle a newer window may have been given since: only
    // the destroy event is still its own.
    for (int32_t i = 0; i < m_count; ++i) {
        CWidget* widget = m_widgets[i];
        if (widget->GetHandle() != event.window) continue;
        if (event.type != UI_MSG_DESTROY && widget->IsDestroyed()) continue;
        widget->HandleEvent(event);
        return;
    }
}

int32_t uiRunEventLoop(CWidgetRegistry* registry) {
    for (;;) {
        UiEvent event;
        const int32_t type = uiGetEvent(&event);
        if (type == static_cast<int32_t>(UI_MSG_QUIT)) return 0;
        if (type == -1 || !registry) continue;
        registry->Dispatch(event);
    }
}
