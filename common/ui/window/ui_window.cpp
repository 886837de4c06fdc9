/*
 * Keeps the tree of windows and turns changes to it into queued events. A node gets its place and
 * its view in Init, joins a parent through AddChild, and stays invisible until it is shown under a
 * visible parent; only then is its client rectangle computed. Two flags carry visibility: m_shown
 * is the node's own wish, while m_visible also needs visible ancestors. Nothing here takes a lock,
 * so callers must serialise access.
 */
#include "common/ui/window/ui_window.h"

#include <algorithm>
#include <new>

#include "common/ui/window/ui_event_queue.h"

namespace {
constexpr uint16_t kChildStep = 10;

// One side of the visible client rectangle. The offset is the node's
// distance from the parent's edge; a node at least as large as its parent
// is cut at the parent's visible edge, a smaller one keeps its own size.
int32_t visibleExtent(int32_t parentPos, int32_t nodePos, int32_t parentSize, int32_t nodeSize,
                      int32_t parentVisible, int32_t previous) {
    // A node that starts before its parent's edge meets neither case and keeps the previous
    // extent, which is 0 for a node that was never shown.
    int64_t extent = previous;
    // With a parent at 0 whose size and visible extent are 240, a node at 40 that is 300 wide gets
    // 240 - 40 = 200; at the parent's own position it would get 240.
    if (parentPos < nodePos)
        extent = parentSize <= nodeSize ? int64_t{parentVisible} - (int64_t{nodePos} - parentPos) : nodeSize;
    else if (parentPos == nodePos)
        extent = parentSize < nodeSize ? parentVisible : nodeSize;
    return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, INT32_MAX));
}
}  // namespace

WindowNode::WindowNode() = default;

WindowNode::~WindowNode() { delete[] m_children; }

int32_t WindowNode::Init(WindowNode* parent, UiHandle id, EventQueue* queue, const CSurface* parentSurface,
                         int32_t x, int32_t y, int32_t w, int32_t h, int32_t focusable, int32_t paintable) {
    m_parent = parent;
    m_id = id;
    m_queue = queue;
    // Init may run again on the same node, as the window manager does with its root; the children
    // must already be destroyed, because only the pointer array is freed here.
    delete[] m_children;
    m_childCount = 0;
    m_childCapacity = kChildStep;
    m_children = new (std::nothrow) WindowNode*[m_childCapacity];
    if (!m_children) m_childCapacity = 0;
    m_width = w;
    m_height = h;
    m_focusable = focusable;
    m_paintable = paintable;
    if (id == UI_ROOT_WINDOW || !parent) {
        m_x = x;
        m_y = y;
        m_clientX = x;
        m_clientY = y;
        m_clientW = w;
        m_clientH = h;
        m_shown = 1;
        m_visible = 1;
    } else {
        m_x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{parent->m_x} + x, INT32_MIN, INT32_MAX));
        m_y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{parent->m_y} + y, INT32_MIN, INT32_MAX));
        m_shown = 0;
        m_visible = 0;
    }
    int32_t nonEmpty = 0;
    if (parentSurface) {
        // A window on a turned canvas draws turned like the canvas.
        m_surface.SetRotated(parentSurface->IsRotated() ? 1 : 0);
        const int64_t parentW = parentSurface->LogicalWidth(), parentH = parentSurface->LogicalHeight();
        // In a parent 320 wide, x = 300 and w = 50 leave 20; x = 350 leaves -30, which is passed
        // on as 0.
        const int64_t cutW = int64_t{x} + w > parentW ? parentW - x : w;
        const int64_t cutH = int64_t{y} + h > parentH ? parentH - y : h;
        nonEmpty = parentSurface->MakeSubView(&m_surface, x, y, static_cast<int32_t>(std::max<int64_t>(cutW, 0)),
                                              static_cast<int32_t>(std::max<int64_t>(cutH, 0)));
    }
    // The root's visibility follows its view: without a surface, or with an empty view, it becomes
    // invisible, and Show then returns 0 for the windows below it.
    if (!parent) m_visible = nonEmpty;
    return m_children ? nonEmpty : 0;
}

WindowNode* WindowNode::Find(UiHandle id) {
    if (m_id == id) return this;
    for (uint16_t i = 0; i < m_childCount; ++i)
        if (WindowNode* found = m_children[i]->Find(id)) return found;
    return nullptr;
}

int32_t WindowNode::AddChild(WindowNode* child) {
    if (m_childCount >= m_childCapacity) {
        if (m_childCapacity == UINT16_MAX) return 0;
        // Grows by ten up to the 65535 that the 16-bit counters can hold; the sum is taken in 32
        // bits, so 65530 + 10 is cut and does not wrap.
        const uint16_t capacity = static_cast<uint16_t>(std::min<int32_t>(m_childCapacity + kChildStep, UINT16_MAX));
        WindowNode** grown = new (std::nothrow) WindowNode*[capacity];
        if (!grown) return 0;
        std::copy(m_children, m_children + m_childCount, grown);
        delete[] m_children;
        m_children = grown;
        m_childCapacity = capacity;
    }
    m_children[m_childCount++] = child;
    return 1;
}

bool WindowNode::HitRectContains(int32_t x, int32_t y) const {
    return uiPointInRect(m_x, m_y, m_clientW, m_clientH, x, y) != 0;
}

WindowNode* WindowNode::HitTest(int32_t x, int32_t y) {
    if (!HitRectContains(x, y)) return nullptr;
    WindowNode* current = this;
    WindowNode* hit = nullptr;
    for (;;) {
        WindowNode* next = nullptr;
        // Runs from the last child down, because the last is topmost. The first match is final:
        // siblings beneath it are not tried, even when none of its own children contains the
        // point.
        for (int32_t i = current->m_childCount - 1; i >= 0; --i) {
            WindowNode* child = current->m_children[i];
            if (child->m_visible && child->HitRectContains(x, y)) {
                next = child;
                break;
            }
        }
        if (!next) return hit;
        hit = current = next;
    }
}

void WindowNode::ToLocal(int32_t* x, int32_t* y) const {
    if (!m_parent) return;
    *x -= m_x;
    *y -= m_y;
}

void WindowNode::ComputeClientRect() {
    const WindowNode* p = m_parent;
    m_clientX = 0;
    m_clientY = 0;
    // The parent's client extents feed this result, so they must be up to date; UpdateVisible
    // therefore handles a parent before its children.
    m_clientW = visibleExtent(p->m_x, m_x, p->m_width, m_width, p->m_clientW, m_clientW);
    m_clientH = visibleExtent(p->m_y, m_y, p->m_height, m_height, p->m_clientH, m_clientH);
}

int32_t WindowNode::Show() {
    // Recorded even under an invisible parent, so that UpdateVisible includes this node when the
    // parent is shown later.
    m_shown = 1;
    if (!m_parent) return 0;  // the root is visible from the start and stays so
    if (!m_parent->m_visible) return 0;
    m_parent->UpdateVisible(this);
    return 1;
}

void WindowNode::UpdateVisible(WindowNode* child) {
    child->ComputeClientRect();
    child->Post(UI_MSG_SHOW);
    child->m_visible = 1;
    for (uint16_t i = 0; i < child->m_childCount; ++i)
        if (child->m_children[i]->m_shown) child->UpdateVisible(child->m_children[i]);
}

int32_t WindowNode::Hide() {
    if (!m_parent) return 0;  // the root is always visible
    m_shown = 0;
    m_visible = 0;
    Post(UI_MSG_HIDE);
    // Descendants keep m_shown, so showing this node again brings back the ones that had been
    // shown.
    for (uint16_t i = 0; i < m_childCount; ++i) ClearVisible(m_children[i]);
    return 1;
}

void WindowNode::ClearVisible(WindowNode* node) {
    node->m_visible = 0;
    for (uint16_t i = 0; i < node->m_childCount; ++i) ClearVisible(node->m_children[i]);
}

int32_t WindowNode::DestroyChild(WindowNode* child, WindowNode** focus, int32_t* focusChanged) {
    while (child->m_childCount > 0) child->DestroyChild(child->m_children[0], focus, focusChanged);
    uint16_t index = 0;
    while (index < m_childCount && m_children[index] != child) ++index;
    if (index == m_childCount) return 0;
    // Closing the gap in place keeps the stacking order of the remaining children. It comes before
    // the focus search, so the child cannot be picked as its own successor.
    std::copy(m_children + index + 1, m_children + m_childCount, m_children + index);
    --m_childCount;
    if (focus && *focus == child) {
        WindowNode* next = this;
        for (int32_t i = m_childCount - 1; i >= 0; --i)
            if (m_children[i]->m_focusable) {
                next = m_children[i];
                break;
            }
        *focus = next;
        if (focusChanged) *focusChanged = 1;
    }
    child->Post(UI_MSG_DESTROY);
    delete child;
    return 1;
}

void WindowNode::DestroyAll() {
    while (m_childCount > 0) {
        WindowNode* child = m_children[--m_childCount];
        child->DestroyAll();
        delete child;
    }
}

void WindowNode::GetClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    if (x) *x = m_clientX;
    if (y) *y = m_clientY;
    if (w) *w = m_clientW;
    if (h) *h = m_clientH;
}

uint16_t WindowNode::SetColor(uint32_t colour) {
    m_colour = colour;
    return static_cast<uint16_t>(colour);
}

void WindowNode::Post(uint32_t type, int32_t p1, int32_t p2, int32_t p3, int32_t p4, UiHandle aux) {
    if (m_queue) m_queue->Post(UiEvent{type, m_id, aux, p1, p2, p3, p4});
}

void WindowNode::PostCreated() {
    Post(UI_MSG_CREATE, m_x, m_y, m_width, m_height, m_parent ? m_parent->m_id : UI_NO_WINDOW);
}

void WindowNode::PostSetFocus() { Post(UI_MSG_SET_FOCUS); }
void WindowNode::PostKillFocus() { Post(UI_MSG_KILL_FOCUS); }

void WindowNode::PostPaintTree() {
    if (m_paintable) Post(UI_MSG_PAINT, m_clientX, m_clientY, m_clientW, m_clientH);
    for (uint16_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->m_visible) m_children[i]->PostPaintTree();
}
