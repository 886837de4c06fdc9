#pragma once
// The programs' window procedure for the toolkit: runs on the thread of the
// main window's message loop and turns the hardware keys and the pen into
// toolkit events, and paint requests into a present of the back buffer.
//
// Keys ('L' and 'R' with the key driver's auto-repeat): a key-down posts
// key 14 ('L') or 111 ('R'); the repeat that brings the key's count to 11
// (the down counts 1) posts a long press: 'L' as key-down 14 with the long
// flag, 'R' as key 90, which the window manager turns into the quit event;
// the key-up carries the long flag when the count passed 10. The pen: a
// press, moves and a release, where moves and the release while the pen is
// down are reported at the point where it went down. Nothing is posted
// before the application thread has installed the window manager.
//
// Paint requests present through the window manager (with the busy
// indicator) once it exists, else the canvas alone.

#include <cstdint>
#include <mutex>

#include "host/host_window.h"

class CCanvas;

// The program's own input policy around the toolkit: key click, backlight,
// key lock. Every hook is optional; the defaults do nothing and never lock.
class CUiInputHooks {
public:
    virtual ~CUiInputHooks() = default;
    // A hardware key went down ('L' or 'R'), before anything is posted.
    virtual void OnKeyPressed(uint32_t key) { (void)key; }
    // The pen touched the screen, before anything is posted.
    virtual void OnPenPressed() {}
    // True while the key lock holds back the pen and every key but 'R'.
    virtual bool IsKeyLocked() { return false; }
    // A key-down of a held-back key or a pen-down while locked.
    virtual void OnLockedInput(bool pen) { (void)pen; }
    // 'R' let go after fewer than ten repeats (a short press).
    virtual void OnShortRightRelease() {}
};

// A paint request's answer, shared by the programs' window procedures: the
// back buffer through the window manager (with the busy indicator) once one
// is installed, else the canvas alone; nothing without a canvas. The application thread
// sets null before it frees the canvas, so the message loop's thread never
// presents a freed one.
class CUiPresenter {
public:
    explicit CUiPresenter(CCanvas* canvas = nullptr) : m_canvas(canvas) {}
    void SetCanvas(CCanvas* canvas);
    void Present();

private:
    std::mutex m_mutex;
    CCanvas* m_canvas;
};

class CUiWindowProc : public CHostWindowHandler {
public:
    explicit CUiWindowProc(CCanvas* canvas = nullptr, CUiInputHooks* hooks = nullptr);

    // Key, pen and paint messages; a program handles the others in an
    // override and passes these on.
    void OnMessage(const HostMessage& message) override;

    // The canvas that paint requests present. The application thread sets
    // null before it frees the canvas: later paint requests present nothing.
    void SetCanvas(CCanvas* canvas) { m_presenter.SetCanvas(canvas); }

    // The repeat count at which a held key is a long press.
    static constexpr int32_t kLongPressCount = 11;

private:
    void OnKey(const HostMessage& message);
    void OnPen(const HostMessage& message);

    CUiInputHooks* m_hooks;
    CUiInputHooks m_noHooks;
    CUiPresenter m_presenter;
    // Message-loop thread only.
    int32_t m_repeatCount[2] = {0, 0};  // 'L', 'R'; 0 while not held
    bool m_penDown = false;
    int32_t m_penX = 0;
    int32_t m_penY = 0;
};
