/*
 * Turns the main window's messages into window manager posts on the message loop's thread.
 * OnMessage sorts them: paint goes to the presenter, whose mutex guards the canvas pointer against
 * the application thread, while keys and the pen pass the hooks and the key lock first. A key's
 * repeat count and the pen's down point are kept between messages, since a release is judged by
 * what its press recorded.
 */
#include "common/ui/window/ui_window_proc.h"

#include "common/ui/draw/canvas.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/window_manager.h"

void CUiPresenter::SetCanvas(CCanvas* canvas) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_canvas = canvas;
}

void CUiPresenter::Present() {
    // Held for the whole present, so SetCanvas(nullptr) returns only after a present in progress
    // has ended.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_canvas) return;
    if (CWindowManager* manager = uiGetWindowManager())
        manager->Present();
    else
        m_canvas->Present(0, 0, 0);
}

// A null hooks pointer selects the built-in hooks, so the handlers call them without a test.
CUiWindowProc::CUiWindowProc(CCanvas* canvas, CUiInputHooks* hooks)
    : m_hooks(hooks ? hooks : &m_noHooks), m_presenter(canvas) {}

void CUiWindowProc::OnMessage(const HostMessage& message) {
    switch (message.type) {
        case HOST_MSG_PAINT: m_presenter.Present(); break;
        case HOST_MSG_KEY_DOWN:
        case HOST_MSG_KEY_REPEAT:
        case HOST_MSG_KEY_UP: OnKey(message); break;
        case HOST_MSG_PEN_DOWN:
        case HOST_MSG_PEN_MOVE:
        case HOST_MSG_PEN_UP: OnPen(message); break;
        default: break;
    }
}

void CUiWindowProc::OnKey(const HostMessage& message) {
    CWindowManager* manager = uiGetWindowManager();
    if (!manager) return;
    const bool right = message.key == 'R';
    if (!right && message.key != 'L') return;
    int32_t& count = m_repeatCount[right ? 1 : 0];
    const int32_t code = right ? UI_KEY_R : UI_KEY_HOME;
    const bool heldBack = !right && m_hooks->IsKeyLocked();
    switch (message.type) {
        case HOST_MSG_KEY_DOWN:
            m_hooks->OnKeyPressed(message.key);
            if (heldBack) {
                m_hooks->OnLockedInput(false);
                return;
            }
            count = 1;
            manager->PostKey(1, 0, code);
            break;
        case HOST_MSG_KEY_REPEAT:
            // A count of 0 means that no accepted key-down came before, so the repeat is ignored.
            if (heldBack || count == 0) return;
            if (count < INT32_MAX) ++count;
            // Equality, not a minimum, posts the long press once per hold: the down and ten
            // repeats make 11, and later repeats only raise the count.
            if (count == kLongPressCount) {
                if (right)
                    manager->PostKey(1, 0, UI_KEY_QUIT);
                else
                    manager->PostKey(1, 1, code);
            }
            break;
        case HOST_MSG_KEY_UP:
            if (heldBack) return;
            if (count != 0) {
                // A release at count 11 carries the long flag. At 9, the down plus eight repeats,
                // 'R' also counts as a short press; at 10 it is neither.
                manager->PostKey(0, count > kLongPressCount - 1 ? 1 : 0, code);
                if (right && count < kLongPressCount - 1) m_hooks->OnShortRightRelease();
            }
            count = 0;
            break;
        default: break;
    }
}

void CUiWindowProc::OnPen(const HostMessage& message) {
    CWindowManager* manager = uiGetWindowManager();
    if (!manager) return;
    if (message.type == HOST_MSG_PEN_DOWN) {
        m_hooks->OnPenPressed();
        if (m_hooks->IsKeyLocked()) {
            m_hooks->OnLockedInput(true);
            return;
        }
        manager->PostPen(1, 0, 0, message.x, message.y);
        m_penX = message.x;
        m_penY = message.y;
        m_penDown = true;
        return;
    }
    if (m_hooks->IsKeyLocked()) return;
    if (message.type == HOST_MSG_PEN_MOVE) {
        if (m_penDown)
            manager->PostPen(1, 1, 0, m_penX, m_penY);
        else
            manager->PostPen(0, 1, 0, message.x, message.y);
    } else {
        // A release the press of which came before the window saw the pen
        // (pressed outside it) is reported where it happened.
        if (m_penDown)
            manager->PostPen(0, 0, 0, m_penX, m_penY);
        else
            manager->PostPen(0, 0, 0, message.x, message.y);
        m_penX = 0;
        m_penY = 0;
        m_penDown = false;
    }
}
