/*
 * Keeps the window tree, the handle map and the focus, and lets callers work on windows by handle.
 * Changes to the tree post events into m_queue; GetEvent hands them to the UI thread, drops those
 * for windows that are gone and decides when painted windows are presented. The drawing methods
 * share one shape: take m_lock, look the handle up, forward to the node's surface. Some methods
 * holding m_lock call others that take it again, so the lock must be re-entrant. Init must come
 * first, because it sets up the root and its handle.
 */
#include "common/ui/window/window_manager.h"

#include <bit>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/draw/canvas.h"
#include "common/ui/window/ui_api.h"

namespace {
constexpr uint32_t kHandleWords = 65536 / 32;
// 0 stands for no window and 1 is the root, so neither is handed out for a child.
constexpr UiHandle kFirstChildHandle = 2;
}  // namespace

CWindowManager::CWindowManager() = default;

CWindowManager::~CWindowManager() {
    m_root.DestroyAll();
    // Clears the global pointer only if it still names this manager, so one installed later stays
    // in place.
    if (uiGetWindowManager() == this) uiSetWindowManager(nullptr);
}

int32_t CWindowManager::Init(CCanvas* canvas) {
    CHostLockGuard guard(m_lock);
    m_canvas = canvas;
    m_baseSurface = canvas;
    const int32_t width = canvas ? canvas->LogicalWidth() : 0;
    const int32_t height = canvas ? canvas->LogicalHeight() : 0;
    m_root.DestroyAll();
    for (uint32_t& word : m_handleMap) word = 0;
    // Starting at the root's number lets the AllocHandle call below claim 1 for the root and move
    // the counter on to 2.
    m_nextHandle = UI_ROOT_WINDOW;
    m_root.Init(nullptr, UI_ROOT_WINDOW, &m_queue, canvas, 0, 0, width, height, 1, 0);
    // The nodes these two may have pointed to were just destroyed, so both go back to the root.
    m_focus = &m_root;
    m_lastFound = &m_root;
    m_pressed = -1;
    m_touched = -1;
    m_paintCycleOpen = 0;
    AllocHandle();
    return 1;
}

// ---- Handles ------------------------------------------------------------------

void CWindowManager::MarkHandle(UiHandle handle, bool used) {
    // Handle 70 is bit 6 of word 2: 70 >> 5 = 2 and 70 & 31 = 6.
    if (used)
        m_handleMap[handle >> 5] |= 1u << (handle & 31);
    else
        m_handleMap[handle >> 5] &= ~(1u << (handle & 31));
}

namespace {
// The first handle of 2 or more that is not in use, searching upward from
// start and then from 2; 0 when all are taken.
UiHandle nextFreeHandle(const uint32_t* map, uint32_t start) {
    if (start < kFirstChildHandle) start = kFirstChildHandle;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass covers only the numbers below start, which the first left out. A start
        // of 65536 skips the first pass and searches everything from 2.
        const uint32_t end = pass == 0 ? 65536 : start;
        uint32_t h = pass == 0 ? start : kFirstChildHandle;
        while (h < end) {
            // The mask hides the handles below h. With h = 37 and 32 to 40 in use, word 1 has bits
            // 0 to 8 set; bit 9 is the lowest free one, giving 32 + 9 = 41.
            const uint32_t free = ~map[h >> 5] & (~0u << (h & 31));
            if (free) {
                const uint32_t found = (h & ~31u) + static_cast<uint32_t>(std::countr_zero(free));
                // In the second pass end can fall inside a word; a free bit at or beyond it means
                // that nothing below start is free.
                return found < end ? static_cast<UiHandle>(found) : 0;
            }
            h = (h | 31u) + 1;
        }
    }
    return 0;
}
}  // namespace

int32_t CWindowManager::AllocHandle() {
    CHostLockGuard guard(m_lock);
    // The counter is 0 after the last free handle went out. Searching again finds handles released
    // since then.
    if (m_nextHandle == UI_NO_WINDOW || HandleUsed(m_nextHandle)) {
        m_nextHandle = nextFreeHandle(m_handleMap, m_nextHandle);
        if (m_nextHandle == UI_NO_WINDOW) return 0;
    }
    MarkHandle(m_nextHandle, true);
    // The counter never wraps to "no window" or to the root's number, nor
    // lands on a handle that is still in use.
    const uint32_t next = m_nextHandle + 1u;
    // next is 32 bits wide, so 65535 + 1 is 65536 and fails the range test instead of becoming 0.
    m_nextHandle = next < 65536 && !HandleUsed(static_cast<UiHandle>(next)) ? static_cast<UiHandle>(next)
                                                                             : nextFreeHandle(m_handleMap, next);
    return 1;
}

void CWindowManager::ReleaseHandles(WindowNode* node) {
    // Walks the live nodes, so it has to run before the subtree is deleted.
    MarkHandle(node->GetId(), false);
    for (int32_t i = 0; i < node->ChildCount(); ++i) ReleaseHandles(node->Child(i));
}

int32_t CWindowManager::HandlesInUse() {
    CHostLockGuard guard(m_lock);
    int32_t used = 0;
    for (uint32_t i = 0; i < kHandleWords; ++i) used += std::popcount(m_handleMap[i]);
    return used;
}

// ---- Windows ------------------------------------------------------------------

WindowNode* CWindowManager::Lookup(UiHandle handle) {
    // Runs of calls for one window skip the search. The cached node must be alive, which is why
    // Init and DestroyWindow reset m_lastFound.
    if (m_lastFound && m_lastFound->GetId() == handle) return m_lastFound;
    WindowNode* node = m_root.Find(handle);
    if (node) m_lastFound = node;
    return node;
}

UiHandle CWindowManager::CreateWindow(UiHandle parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t focusable, int32_t paintable) {
    CHostLockGuard guard(m_lock);
    WindowNode* parentNode = Lookup(parent);
    if (!parentNode) return 0;
    // Settles the handle before the node is made, but does not mark it yet; a failure further down
    // leaves it free.
    if (m_nextHandle == UI_NO_WINDOW || HandleUsed(m_nextHandle)) {
        m_nextHandle = nextFreeHandle(m_handleMap, m_nextHandle);
        if (m_nextHandle == UI_NO_WINDOW) {
            platDebugPrint("window manager: every window handle is in use\n");
            return 0;
        }
    }
    auto* node = new (std::nothrow) WindowNode;
    if (!node) return 0;
    const UiHandle handle = m_nextHandle;
    // The result is not used: a window whose view is empty still gets a node and a handle.
    node->Init(parentNode, handle, &m_queue, parentNode->Surface(), x, y, w, h, focusable, paintable);
    if (!parentNode->AddChild(node)) {
        delete node;
        return 0;
    }
    // Marks the handle just used, since m_nextHandle has not moved, and picks the next one.
    AllocHandle();
    m_lastFound = node;
    node->PostCreated();
    return handle;
}

UiHandle CWindowManager::DestroyWindow(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    if (!node || node == &m_root) return 0;
    WindowNode* parent = node->GetParent();
    // Every handle of the subtree is free again, not only the top one's.
    ReleaseHandles(node);
    int32_t focusChanged = 0;
    parent->DestroyChild(node, &m_focus, &focusChanged);
    m_lastFound = parent;
    // Only the final owner is told, however many levels the focus climbed; the old one is gone and
    // gets no kill-focus event.
    if (focusChanged) m_focus->PostSetFocus();
    m_root.PostPaintTree();
    return handle;
}

int32_t CWindowManager::IsWindowVisible(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    return node && node->IsVisible() ? 1 : 0;
}

int32_t CWindowManager::ShowWindow(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    if (!node) return 0;
    // Show returns 0 under an invisible parent, but the wish is kept; nothing changed on screen,
    // so no painting is requested.
    const int32_t becameVisible = node->Show();
    if (becameVisible) m_root.PostPaintTree();
    return becameVisible;
}

int32_t CWindowManager::HideWindow(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    if (!node) return 0;
    const int32_t hidden = node->Hide();
    if (hidden) m_root.PostPaintTree();  // the root is never hidden
    return hidden;
}

int32_t CWindowManager::GetClientRect(UiHandle handle, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    if (!node) return 0;
    node->GetClientRect(x, y, w, h);
    return 1;
}

int32_t CWindowManager::SetFocus(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    if (m_focus && m_focus->GetId() == handle) return 1;
    WindowNode* node = Lookup(handle);
    if (!node) return 0;
    // Posted after the lookup, so an unknown handle leaves the old focus and its window
    // undisturbed.
    if (m_focus) m_focus->PostKillFocus();
    m_focus = node;
    node->PostSetFocus();
    return 1;
}

int32_t CWindowManager::Invalidate(UiHandle handle) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    if (!node) return 0;
    // For a hidden window this queues at most its own paint request, which GetEvent drops if the
    // window is still hidden.
    node->PostPaintTree();
    return 1;
}

UiHandle CWindowManager::FocusHandle() {
    CHostLockGuard guard(m_lock);
    return m_focus ? m_focus->GetId() : UI_NO_WINDOW;
}

// ---- Events -------------------------------------------------------------------

int32_t CWindowManager::PostEvent(const UiEvent& event) {
    // Other events are queued without a check of their window; GetEvent makes that check when it
    // takes them.
    if (event.type != UI_MSG_PAINT) return m_queue.Post(event) ? 1 : 0;
    CHostLockGuard guard(m_lock);
    WindowNode* node = m_root.Find(event.window);  // any thread: the cache is the UI thread's
    if (!node) return 0;
    // A paint request for a hidden window is not queued, yet 1 is returned because the window
    // exists.
    if (node->IsVisible()) m_queue.Post(event);
    return 1;
}

void CWindowManager::PostKey(int32_t down, int32_t longPress, int32_t key) {
    CHostLockGuard guard(m_lock);
    uint32_t type = down ? UI_MSG_KEY_DOWN : UI_MSG_KEY_UP;
    if (key == UI_KEY_QUIT) type = UI_MSG_QUIT;
    m_queue.Post(UiEvent{type, m_focus ? m_focus->GetId() : UI_NO_WINDOW, 0, longPress, key, 0, 0});
}

void CWindowManager::PostPen(int32_t penDown, int32_t move, int32_t value, int32_t x, int32_t y) {
    CHostLockGuard guard(m_lock);
    // A point that lies on no visible child window posts nothing and leaves the pressed state as
    // it was.
    WindowNode* hit = m_root.HitTest(x, y);
    if (!hit) return;
    const int32_t hitHandle = hit->GetId();
    hit->ToLocal(&x, &y);
    auto post = [&](uint32_t type, int32_t handle, int32_t p1) {
        m_queue.Post(UiEvent{type, static_cast<UiHandle>(handle), 0, p1, value, x, y});
    };
    if (!move) {
        if (penDown) {
            post(UI_MSG_PEN_DOWN, hitHandle, 0);
            m_pressed = m_touched = hitHandle;
        } else {
            post(UI_MSG_PEN_UP, hitHandle, 0);
            m_pressed = m_touched = -1;
        }
        return;
    }
    // Pressing window 5 sets both fields to 5. A move onto window 7 posts a leave to 5 and sets
    // m_pressed to -1; a move back onto 5 finds m_touched still 5, posts an enter and sets
    // m_pressed again. The move event itself follows in both cases.
    if (m_pressed != -1 && m_pressed != hitHandle) {
        post(UI_MSG_PEN_LEAVE, m_pressed, 1);
        m_pressed = -1;
    } else if (m_pressed == -1 && hitHandle == m_touched) {
        post(UI_MSG_PEN_ENTER, hitHandle, 1);
        m_pressed = m_touched;
    }
    post(UI_MSG_PEN_MOVE, hitHandle, penDown);
}

int32_t CWindowManager::GetEvent(UiEvent* event) {
    // Get blocks, so a finished round of painting is presented before waiting, or it would stay
    // off the screen until the next event.
    if (m_paintCycleOpen && !m_queue.IsNotEmpty()) {
        Present();
        m_paintCycleOpen = 0;
    }
    // m_lock is not held during the wait; otherwise PostKey and PostPen could not post while this
    // thread waits.
    m_queue.Get(event);
    // The handle was already released when DestroyWindow posted this event, so the check below
    // could drop it.
    if (event->type == UI_MSG_DESTROY) return UI_MSG_DESTROY;
    // Only the UI thread changes the tree, so it reads it here without the
    // lock. A handle is in use exactly while its window is in the tree, so
    // the map answers without a search.
    if (event->window == UI_NO_WINDOW || !HandleUsed(event->window)) return -1;
    if (event->type != UI_MSG_PAINT) {
        // The first other event after painting closes the round, so the drawn windows reach the
        // screen before it is handled.
        if (m_paintCycleOpen) {
            Present();
            m_paintCycleOpen = 0;
        }
        return static_cast<int32_t>(event->type);
    }
    // Uses Find and not Lookup, because Lookup would write m_lastFound, which other methods change
    // under the lock.
    WindowNode* node = m_root.Find(event->window);
    if (!node || !node->IsVisible()) return -1;
    // The caller draws after this returns, so presenting is left to a later call.
    m_paintCycleOpen = 1;
    return UI_MSG_PAINT;
}

void CWindowManager::PresentLocked() {
    // The caller must hold m_lock, as the busy fields and the canvas pointer are read here.
    if (m_canvas) m_canvas->Present(m_busyShown, m_busyX, m_busyY);
}

void CWindowManager::Present() {
    CHostLockGuard guard(m_lock);
    PresentLocked();
}

// ---- Busy indicator -------------------------------------------------------------

void CWindowManager::SetBusyImage(int32_t imageSet, int32_t imageIndex, int32_t /*unused*/) {
    CHostLockGuard guard(m_lock);
    m_busyImageSet = imageSet;
    m_busyImageIndex = imageIndex;
    m_busyShown = 1;
}

void CWindowManager::ShowBusy(int32_t show, int32_t x, int32_t y) {
    CHostLockGuard guard(m_lock);
    m_busyShown = show;
    // The pair -1, -1 asks for the centre: an image 32 wide on a canvas 320 wide gets x = (320 -
    // 32) / 2 = 144. Without a canvas the old position stays.
    if (show && x == -1 && y == -1) {
        int32_t imageW = 0, imageH = 0;
        if (m_canvas) {
            m_canvas->GetImageSize(m_busyImageSet, m_busyImageIndex, &imageW, &imageH);
            m_busyX = (m_canvas->LogicalWidth() - imageW) / 2;
            m_busyY = (m_canvas->LogicalHeight() - imageH) / 2;
        }
    } else if (show) {
        m_busyX = x;
        m_busyY = y;
    } else {
        m_busyX = -1;
        m_busyY = -1;
    }
    // Presented at once, so the change appears even while the UI thread is not taking events.
    PresentLocked();
}

// ---- Drawing by handle ------------------------------------------------------------

uint16_t CWindowManager::SetColor(UiHandle handle, uint32_t colour) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    return node ? node->SetColor(colour) : 0;
}

void CWindowManager::SetPixel(UiHandle handle, int32_t x, int32_t y) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) {
        CSurface* view = node->Surface();
        // On a turned view x and y change places here; the other drawing methods pass their
        // coordinates on as given.
        if (view->IsRotated())
            uiPutPixel(view, y, x, node->Colour());
        else
            uiPutPixel(view, x, y, node->Colour());
    }
}

void CWindowManager::DrawHLine(UiHandle handle, int32_t x1, int32_t x2, int32_t y) {
    CHostLockGuard guard(m_lock);
    // The lock is held until the drawing is done, so DestroyWindow cannot free the node meanwhile.
    // An unknown handle draws nothing.
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawHLine(x1, x2, y, node->Colour());
}

void CWindowManager::DrawVLine(UiHandle handle, int32_t x, int32_t y1, int32_t y2) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawVLine(x, y1, y2, node->Colour());
}

void CWindowManager::FillCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->FillCircle(centreX, centreY, radius, node->Colour());
}

void CWindowManager::DrawCircle(UiHandle handle, int32_t centreX, int32_t centreY, int32_t radius) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle))
        node->Surface()->FillCircleByPixels(centreX, centreY, radius, node->Colour());
}

void CWindowManager::FillPolygon(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour,
                                 uint32_t /*style*/) {
    CHostLockGuard guard(m_lock);
    // Uses the caller's colour, not the window's, and ignores the style.
    if (WindowNode* node = Lookup(handle)) node->Surface()->FillPolygon(count, points, colour);
}

void CWindowManager::DrawRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawRect(x, y, w, h, node->Colour());
}

void CWindowManager::FillRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->FillRect(x, y, w, h, node->Colour());
}

void CWindowManager::DrawPolyline(UiHandle handle, int32_t count, const UiPoint* points, Rgb565 colour,
                                  int32_t width, uint32_t style) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawPolyline(count, points, colour, width, style);
}

FontHandle CWindowManager::OpenFont(UiHandle handle, const char* familyKey) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    // Here -1 stands for an unknown window.
    return node ? node->Surface()->OpenFont(familyKey) : -1;
}

void CWindowManager::CloseFont(UiHandle handle, FontHandle font) {
    CHostLockGuard guard(m_lock);
    // Fonts belong to the font manager, not the window: a window that has
    // gone still gives its fonts back.
    if (WindowNode* node = Lookup(handle))
        node->Surface()->CloseFont(font);
    else if (m_baseSurface)
        m_baseSurface->CloseFont(font);
}

void CWindowManager::MeasureText(UiHandle handle, const char16_t* text, int32_t length, FontHandle font,
                                 int32_t* width, int32_t* height) {
    CHostLockGuard guard(m_lock);
    // For an unknown window width and height are left untouched, so callers should set them
    // beforehand.
    if (WindowNode* node = Lookup(handle)) node->Surface()->MeasureText(text, length, font, width, height);
}

void CWindowManager::MeasureTextA(UiHandle handle, const char* text, int32_t length, FontHandle font,
                                  int32_t* width, int32_t* height) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->MeasureTextA(text, length, font, width, height);
}

void CWindowManager::DrawText(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length,
                              FontHandle font) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawText(x, y, text, length, font, node->Colour());
}

void CWindowManager::DrawTextClipped(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h,
                                     const char16_t* text, int32_t length, FontHandle font) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle))
        node->Surface()->DrawTextClipped(x, y, w, h, text, length, font, node->Colour());
}

void CWindowManager::DrawTextA(UiHandle handle, int32_t x, int32_t y, const char* text, int32_t length,
                               FontHandle font) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawTextA(x, y, text, length, font, node->Colour());
}

void CWindowManager::DrawTextClippedA(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h,
                                      const char* text, int32_t length, FontHandle font) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle))
        node->Surface()->DrawTextClippedA(x, y, w, h, text, length, font, node->Colour());
}

void CWindowManager::DrawTextOutlined(UiHandle handle, int32_t x, int32_t y, const char16_t* text, int32_t length,
                                      FontHandle font, Rgb565 outline) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle))
        node->Surface()->DrawTextOutlined(x, y, text, length, font, node->Colour(), outline);
}

int32_t CWindowManager::SetFontSize(UiHandle handle, FontHandle font, int32_t width, int32_t height) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    return node ? node->Surface()->SetFontSize(font, width, height) : -1;
}

void CWindowManager::GetFontSize(UiHandle handle, FontHandle font, int32_t* width, int32_t* height) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->GetFontSize(font, width, height);
}

ImageSetHandle CWindowManager::OpenImageSet(UiHandle handle, const char* name) {
    CHostLockGuard guard(m_lock);
    WindowNode* node = Lookup(handle);
    return node ? node->Surface()->OpenImageSet(name) : -1;
}

void CWindowManager::CloseImageSet(UiHandle handle, ImageSetHandle set) {
    CHostLockGuard guard(m_lock);
    // The base surface closes the set when the window is gone, as in CloseFont, so an owner can
    // release it after the destroy.
    if (WindowNode* node = Lookup(handle))
        node->Surface()->CloseImageSet(set);
    else if (m_baseSurface)
        m_baseSurface->CloseImageSet(set);
}

void CWindowManager::GetImageSize(UiHandle handle, ImageSetHandle set, int32_t index, int32_t* width,
                                  int32_t* height) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->GetImageSize(set, index, width, height);
}

void CWindowManager::DrawImage(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawImage(x, y, set, index);
}

void CWindowManager::DrawImageBlended(UiHandle handle, int32_t x, int32_t y, ImageSetHandle set, int32_t index) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle)) node->Surface()->DrawImageBlended(x, y, set, index);
}

void CWindowManager::Blit(UiHandle handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t w,
                          int32_t h, const Rgb565* pixels, int32_t sourceStrideBytes) {
    CHostLockGuard guard(m_lock);
    if (WindowNode* node = Lookup(handle))
        node->Surface()->Blit(x, y, sourceX, sourceY, w, h, pixels, sourceStrideBytes);
}

void CWindowManager::BlendRect(UiHandle handle, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha,
                               int32_t divisor) {
    CHostLockGuard guard(m_lock);
    // The window's colour is blended in; alpha and divisor are passed on as given.
    if (WindowNode* node = Lookup(handle))
        node->Surface()->BlendRectRaw(x, y, w, h, node->Colour(), alpha, divisor);
}
