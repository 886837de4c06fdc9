#pragma once
// The toolkit's one message record and its vocabulary. Every input, every
// change of the window tree and every result a worker hands to the UI thread
// travels as a UiEvent through the window manager's queue.

#include <cstdint>

struct UiEvent {
    uint32_t type;    // UI_MSG_... below, or an application code of 200 and up
    uint16_t window;  // the window the event is for; 0 means none
    uint16_t aux;     // create events: the parent's handle
    int32_t p1;
    int32_t p2;
    int32_t p3;
    int32_t p4;
};
static_assert(sizeof(UiEvent) == 24, "UiEvent is a 24-byte record");

// A window handle: 16 bits; 0 is no window, 1 the full-screen root.
typedef uint16_t UiHandle;
constexpr UiHandle UI_NO_WINDOW = 0;
constexpr UiHandle UI_ROOT_WINDOW = 1;

// Event types of the toolkit. Parameters:
//   create:            aux parent, p1 p2 absolute x y, p3 p4 width height
//   paint:             p1..p4 the window's visible client rectangle
//   keys (and quit):   p1 long-press flag, p2 key code
//   pen down, up:      p1 0, p2 the caller's value, p3 p4 pen x y in the window
//   pen move:          p1 pen touching, p2..p4 as pen down
//   pen leave, enter:  p1 1, p2..p4 as pen down (leave: in the coordinates of
//                      the window under the pen)
enum : uint32_t {
    UI_MSG_QUIT = 0,
    UI_MSG_CREATE = 1,
    UI_MSG_DESTROY = 2,
    UI_MSG_SHOW = 3,
    UI_MSG_HIDE = 4,
    UI_MSG_PAINT = 5,
    UI_MSG_SET_FOCUS = 6,
    UI_MSG_KILL_FOCUS = 7,
    UI_MSG_KEY_DOWN = 10,
    UI_MSG_KEY_UP = 11,
    UI_MSG_PEN_DOWN = 12,
    UI_MSG_PEN_UP = 13,
    UI_MSG_PEN_MOVE = 14,
    UI_MSG_PEN_LEAVE = 15,
    UI_MSG_PEN_ENTER = 16,
    // Codes from here up are chosen by whoever posts them.
    UI_MSG_APP = 200,
};

// Application codes posted by the toolkit's own timers and the programs'
// workers that the toolkit knows of.
enum : uint32_t {
    UI_MSG_GPS_FIX = 201,
    UI_MSG_MAP_FRAME = 270,
    UI_MSG_SCROLL_TICK = 280,
    UI_MSG_TEXT_RESTORE = 280,
    UI_MSG_COMPASS_TICK = 283,
    UI_MSG_TICK = 284,
    UI_MSG_MULTITAP = 285,
    UI_MSG_SPEED_ALARM = 288,
    UI_MSG_PENDING_CHAR = 289,
};

// Key codes (p2 of key events).
enum : int32_t {
    UI_KEY_SELECT = 1,
    UI_KEY_BACK = 2,
    UI_KEY_PREV = 10,
    UI_KEY_NEXT = 11,
    UI_KEY_NEXT_ALT = 12,
    UI_KEY_PREV_ALT = 13,
    UI_KEY_HOME = 14,  // the left hardware key
    UI_KEY_PAGE_UP = 20,
    UI_KEY_PAGE_DOWN = 21,
    UI_KEY_QUIT = 90,  // posted as UI_MSG_QUIT instead of a key event
    UI_KEY_R = 111,    // the right hardware key
};

// 1 when (px, py) lies in the rectangle; its right and bottom edges are outside.
inline int32_t uiPointInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t px, int32_t py) {
    return x <= px && int64_t{px} < int64_t{x} + w && y <= py && int64_t{py} < int64_t{y} + h ? 1 : 0;
}
