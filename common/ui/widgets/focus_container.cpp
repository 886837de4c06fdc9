/*
 * Keeps an ordered array of child widgets and remembers which of them last got the focus through
 * FocusChild. OnSetFocus and OnKeyUp choose a child from that state, and FocusChild does the move
 * and updates the memory. AddChild pairs each entry with a destroy handler, through which
 * OnChildDestroyed takes the entry out again.
 */
#include "common/ui/widgets/focus_container.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"

namespace {
constexpr int32_t kGrowBy = 10;
}

CFocusContainer::CFocusContainer(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t enabled)
    : CWidget(parent, x, y, w, h, enabled) {
    // A failed allocation is not final: the capacity stays 0, so the first AddChild tries again.
    m_children = new (std::nothrow) CWidget*[kGrowBy];
    m_childCapacity = m_children ? kGrowBy : 0;
}

CFocusContainer::~CFocusContainer() {
    // Children still listed outlive the container: their destroy events
    // must not reach it any more.
    for (int32_t i = 0; i < m_childCount; ++i)
        m_children[i]->RemoveMessageHandler(UI_MSG_DESTROY, this, OnChildDestroyed, m_children[i]);
    delete[] m_children;
}

void CFocusContainer::Show() {
    CWidget::Show();
    SetFocus();
}

void CFocusContainer::OnCreate(const UiEvent& event) { IgnoreEvent(event); }

void CFocusContainer::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientRect(&x, &y, &w, &h);
    SetColor(0xFFFF);
    FillRect(x, y, w, h);
}

void CFocusContainer::OnSetFocus(const UiEvent& event) {
    CWidget::OnSetFocus(event);
    // Asking itself for the focus here would start the same request again from inside its own
    // focus handler.
    if (m_focusChild == this) return;
    if (m_focusChild) {
        m_focusChild->SetFocus();  // a disabled child refuses; the container keeps the focus
        return;
    }
    // FocusChild refuses disabled children, so the loop stops at the first enabled one. If there
    // is none, the container keeps the focus and remembers nothing.
    for (int32_t i = 0; i < m_childCount; ++i)
        if (FocusChild(m_children[i])) return;
}

void CFocusContainer::OnKeyUp(const UiEvent& event) {
    const int32_t key = event.p2;
    if (key == UI_KEY_BACK) {
        // No member is touched after Destroy. With closeOnBack at 0 the back key does nothing.
        if (closeOnBack) Destroy();
        return;
    }
    const bool previous = key == UI_KEY_PREV || key == UI_KEY_PREV_ALT;
    const bool next = key == UI_KEY_NEXT || key == UI_KEY_NEXT_ALT;
    if (!previous && !next) return;
    // Without a remembered child there is no place to move from, and the keys do nothing.
    const int32_t current = IndexOf(m_focusChild);
    if (current < 0) return;
    // With three children, previous from index 0 gives 2 and next from index 2 gives 0.
    const int32_t neighbour = previous ? (current == 0 ? m_childCount - 1 : current - 1)
                                       : (current == m_childCount - 1 ? 0 : current + 1);
    FocusChild(m_children[neighbour]);  // a disabled neighbour is not skipped: the focus stays
}

int32_t CFocusContainer::AddChild(CWidget* child) {
    if (!child) return 0;
    if (m_childCount >= m_childCapacity) {
        CWidget** grown = new (std::nothrow) CWidget*[m_childCapacity + kGrowBy];
        if (!grown) {
            platDebugPrint("focus container: no memory for %d children\n", m_childCount + 1);
            return 0;
        }
        std::copy(m_children, m_children + m_childCount, grown);
        delete[] m_children;
        m_children = grown;
        m_childCapacity += kGrowBy;
    }
    // The handler comes before the entry, so a refused handler leaves the child unlisted. The
    // destructor counts on every listed child having one, and removes it with these same
    // arguments.
    if (!child->AddMessageHandler(UI_MSG_DESTROY, this, OnChildDestroyed, child)) return 0;
    m_children[m_childCount++] = child;
    return 1;
}

int32_t CFocusContainer::FocusChild(CWidget* child) {
    if (IndexOf(child) < 0 || !child->IsEnabled()) return 0;
    // While SetFocus runs, m_focusChild still names the child remembered before.
    child->SetFocus();
    m_focusChild = child;
    return 1;
}

int32_t CFocusContainer::IndexOf(const CWidget* child) const {
    if (!child) return -1;
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_children[i] == child) return i;
    return -1;
}

void CFocusContainer::OnChildDestroyed(void* container, const UiEvent&, void* child) {
    auto* self = static_cast<CFocusContainer*>(container);
    const int32_t index = self->IndexOf(static_cast<CWidget*>(child));
    if (index < 0) return;
    // The later entries move down one place, which keeps the focus order: A, B, C without B
    // becomes A, C.
    std::copy(self->m_children + index + 1, self->m_children + self->m_childCount, self->m_children + index);
    --self->m_childCount;
    // A forgotten child makes the next OnSetFocus search from the start of the list; until a child
    // is focused again, the previous and next keys do nothing.
    if (self->m_focusChild == child) self->m_focusChild = nullptr;
}
