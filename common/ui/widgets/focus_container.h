#pragma once
// A widget that keeps a list of child widgets among which the keyboard
// focus moves: it passes the focus on to a child when it gets it, moves it
// with the previous and next keys, and closes itself on the back key.
//
// The children are not owned. A child that is destroyed leaves the list by
// itself (the container watches its destroy event), so the list never names
// a widget that has gone; a container that goes first stops watching.

#include <cstdint>

#include "common/ui/widgets/widget.h"

class CFocusContainer : public CWidget {
public:
    CFocusContainer(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled);
    ~CFocusContainer() override;  // stops watching the children, frees the list

    // Shows the window, then takes the focus, which passes it on.
    void Show() override;
    void OnCreate(const UiEvent& event) override;
    // Fills the client rectangle white.
    void Paint(const UiEvent& event) override;
    // Marks focused, then hands the focus to the remembered child, or to
    // the first enabled child when none is remembered.
    void OnSetFocus(const UiEvent& event) override;
    // The back key destroys the container (with close-on-back set); the
    // previous and next keys move the focus to the neighbouring child,
    // wrapping round, unless that child is disabled.
    void OnKeyUp(const UiEvent& event) override;

    // Appends the widget to the focus order; 0 when no memory is left.
    int32_t AddChild(CWidget* child);
    // Focuses the child and remembers it; 0 (and nothing changes) when it
    // is not in the list or is disabled.
    int32_t FocusChild(CWidget* child);

    int32_t ChildCount() const { return m_childCount; }
    CWidget* Child(int32_t index) const {
        return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
    }
    CWidget* GetFocusChild() const { return m_focusChild; }
    int32_t IndexOf(const CWidget* child) const;

    int32_t closeOnBack = 1;

private:
    static void OnChildDestroyed(void* container, const UiEvent& event, void* child);

    int32_t m_childCapacity = 0;
    CWidget** m_children = nullptr;
    int32_t m_childCount = 0;
    CWidget* m_focusChild = nullptr;
};
