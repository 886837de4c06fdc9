#pragma once
// Which widget owns which window, and the UI thread's event loop that hands
// each event to it. Both belong to the UI thread and take no lock.

#include <cstdint>

#include "common/ui/window/ui_event.h"

class CWidget;

class CWidgetRegistry {
public:
    // Installs itself as theWidgetRegistry.
    CWidgetRegistry();
    // Programs keep theirs to the end; a registry that goes away uninstalls
    // itself. The widgets are not its own (DestroyAll deletes them).
    ~CWidgetRegistry();
    CWidgetRegistry(const CWidgetRegistry&) = delete;
    CWidgetRegistry& operator=(const CWidgetRegistry&) = delete;

    // 0 (and not registered) only when the array cannot grow.
    int32_t Add(CWidget* widget);
    // Takes out the widgets whose parent is this one (not their children),
    // then the widget's own first entry.
    void Remove(CWidget* widget);
    // Takes out the widget's own entry only (a widget deleted directly).
    void RemoveEntry(CWidget* widget);
    // The end of a program that deletes what is left: every widget's window
    // is destroyed (last registered first; the event loop has ended, so no
    // destroy event is dispatched), then every widget is deleted exactly
    // once, and the registry is emptied and uninstalled.
    void DestroyAll();
    // The first widget registered for the window, or null.
    CWidget* Find(UiHandle handle) const;
    // The owning widget handles the event; nobody when none owns the window.
    // A destroyed widget waiting for its destroy event gets only that event.
    void Dispatch(const UiEvent& event);

    int32_t Count() const { return m_count; }

private:
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    CWidget** m_widgets = nullptr;
};

extern CWidgetRegistry* theWidgetRegistry;

// The UI thread's loop: takes events until the quit event, which it does not
// dispatch, and hands every other one to the registry. Returns 0.
int32_t uiRunEventLoop(CWidgetRegistry* registry);
