#pragma once
// One node of the window tree: a 16-bit handle, a rectangle, visibility and
// a drawing colour, and a view onto the parent's pixels. Nodes post their
// own create, show, hide, focus, paint and destroy events into the window
// manager's queue. Only the window manager (and a node for its children)
// calls these operations, under the manager's lock or on the UI thread.

#include <cstdint>

#include "common/ui/draw/surface.h"
#include "common/ui/window/ui_event.h"

class EventQueue;

class WindowNode {
public:
    WindowNode();
    // Frees the child array and the view; the children themselves are
    // destroyed by DestroyChild before (DestroyAll for the root's owner).
    ~WindowNode();
    WindowNode(const WindowNode&) = delete;
    WindowNode& operator=(const WindowNode&) = delete;

    // Places the node (x, y relative to the parent) and makes its view a
    // part of the parent's, cut to it; the node's own width and height stay
    // as given. Id 1 is the root: shown and visible at once. 1 when the
    // view is not empty; 0 also when the child array cannot be made.
    int32_t Init(WindowNode* parent, UiHandle id, EventQueue* queue, const CSurface* parentSurface, int32_t x,
                 int32_t y, int32_t w, int32_t h, int32_t focusable, int32_t paintable);

    // Depth-first: the node itself, then each child's subtree in order.
    WindowNode* Find(UiHandle id);
    WindowNode* GetParent() const { return m_parent; }
    UiHandle GetId() const { return m_id; }
    // Appends the node as the topmost child; 0 when the array cannot grow.
    int32_t AddChild(WindowNode* child);
    // The deepest visible window under the screen point; never the root.
    WindowNode* HitTest(int32_t x, int32_t y);
    void ToLocal(int32_t* x, int32_t* y) const;

    // 1 when the node became visible, 0 when its parent is not visible.
    int32_t Show();
    void UpdateVisible(WindowNode* child);
    // Posts one hide event; the descendants lose visibility silently.
    int32_t Hide();
    void ClearVisible(WindowNode* node);
    // Destroys the child's subtree, deepest nodes first, one destroy event
    // each. A focus inside the subtree moves to the last focusable sibling
    // left at each level, else to that level's parent.
    int32_t DestroyChild(WindowNode* child, WindowNode** focus, int32_t* focusChanged);
    // Destroys every child without events (the manager going away).
    void DestroyAll();

    void GetClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const;
    uint16_t SetColor(uint32_t colour);
    Rgb565 Colour() const { return static_cast<Rgb565>(m_colour); }

    void PostCreated();
    void PostSetFocus();
    void PostKillFocus();
    // A paint event for this node when it is paintable, then for every
    // visible child's subtree: parents are painted before their children.
    void PostPaintTree();

    CSurface* Surface() { return &m_surface; }
    bool IsVisible() const { return m_visible != 0; }
    bool IsShown() const { return m_shown != 0; }
    bool IsFocusable() const { return m_focusable != 0; }
    int32_t ChildCount() const { return m_childCount; }
    WindowNode* Child(int32_t index) const { return m_children[index]; }
    int32_t AbsoluteX() const { return m_x; }
    int32_t AbsoluteY() const { return m_y; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

private:
    void Post(uint32_t type, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0, int32_t p4 = 0, UiHandle aux = 0);
    // The visible client rectangle when the node becomes visible.
    void ComputeClientRect();
    bool HitRectContains(int32_t x, int32_t y) const;

    WindowNode* m_parent = nullptr;
    WindowNode** m_children = nullptr;  // creation order; the last is topmost
    uint16_t m_childCapacity = 10;
    uint16_t m_childCount = 0;
    EventQueue* m_queue = nullptr;
    UiHandle m_id = 0;
    int32_t m_x = 0;  // absolute screen position
    int32_t m_y = 0;
    int32_t m_width = 0;  // as requested, never cut
    int32_t m_height = 0;
    int32_t m_focusable = 0;
    int32_t m_shown = 0;
    int32_t m_visible = 0;
    int32_t m_paintable = 0;
    int32_t m_clientX = 0;
    int32_t m_clientY = 0;
    int32_t m_clientW = 0;
    int32_t m_clientH = 0;
    uint32_t m_colour = 0;
    CSurface m_surface;
};
