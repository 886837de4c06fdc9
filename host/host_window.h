#pragma once
// The program's main window: the display of the device. With SDL2 it is a
// desktop window showing the RGB565 frame scaled up inside a bezel, drawn
// through the window's own surface; headless (TQ_HEADLESS=1, or when no
// display can be reached) frames stay in memory and input comes from a
// script (TQ_INPUT) or from tests.
//
// Input reaches the program as the device's key driver and touch panel send
// it: a key-down when a hardware key goes down, one HOST_MSG_KEY_REPEAT per
// auto-repeat (the first after 500 ms, then every 100 ms) and a key-up; pen
// down, moves and up in display pixels. Closing the desktop window holds the
// right key long enough for a long press, so programs end the way they do on
// the device.

#include <cstdint>
#include <string>
#include <vector>

enum HostMessageType : uint32_t {
    HOST_MSG_PAINT = 1,       // the display wants the frame again
    HOST_MSG_KEY_DOWN = 2,    // key: 'L' or 'R'
    HOST_MSG_KEY_REPEAT = 3,  // one auto-repeat of a held key
    HOST_MSG_KEY_UP = 4,
    HOST_MSG_PEN_DOWN = 5,    // x, y in display pixels
    HOST_MSG_PEN_MOVE = 6,    // with or without the pen touching
    HOST_MSG_PEN_UP = 7,
    HOST_MSG_ACTIVATE = 8,
    HOST_MSG_DESTROY = 9,     // the last message before the loop returns
};

struct HostMessage {
    uint32_t type;
    uint32_t key;  // 'L' or 'R' for key messages
    int32_t x;
    int32_t y;
};

// Receives the window's messages on the thread that runs the message loop.
class CHostWindowHandler {
public:
    virtual ~CHostWindowHandler() = default;
    virtual void OnMessage(const HostMessage& message) = 0;
};

// An optional picture drawn over the frame on the display only (the busy
// indicator): pixels where mask is nonzero are drawn.
struct HostOverlay {
    const uint16_t* pixels;
    const uint8_t* mask;  // width x height bytes, may be null (all drawn)
    int width;
    int height;
    int x;
    int y;
};

struct HostWindow;  // opaque

// Auto-repeat timing of the hardware keys, in device-clock milliseconds.
constexpr uint32_t HOST_KEY_REPEAT_DELAY_MS = 500;
constexpr uint32_t HOST_KEY_REPEAT_PERIOD_MS = 100;

// Desktop pixels of the bezel drawn around the display in the window.
constexpr int HOST_WINDOW_FRAME = 4;

// The desktop pixels per display pixel: TQ_SCALE when it is 1 to 8 (pass it
// as setting, anything else for unset), else 2 when the window fits the
// desktop's usable area, 1 when it does not.
int hostWindowFitScale(long long setting, int usableWidth, int usableHeight, int width, int height);
// "TQ880 - <program>": the desktop window's title.
std::string hostWindowTitle();

// Creates the main window of the given class and size (display pixels).
// Without a reachable desktop display (DISPLAY and WAYLAND_DISPLAY unset,
// the display refusing, or only SDL's memory drivers) the window is
// headless and one line on stderr says so and how to drive it.
HostWindow* hostWindowCreate(const char* windowClass, int width, int height, CHostWindowHandler* handler);
bool hostWindowIsHeadless(const HostWindow* window);
int hostWindowWidth(const HostWindow* window);
int hostWindowHeight(const HostWindow* window);

// Copies a frame to the display (any thread). strideBytes is the source row
// length; the overlay may be null.
void hostWindowPresent(HostWindow* window, const uint16_t* pixels, int strideBytes, const HostOverlay* overlay);
// Asks for a HOST_MSG_PAINT (any thread).
void hostWindowInvalidate(HostWindow* window);
// Queues an input message as if it came from the hardware (any thread).
void hostWindowInject(HostWindow* window, const HostMessage& message);
// Ends the message loop after a HOST_MSG_DESTROY (any thread).
void hostWindowDestroy(HostWindow* window);
// Runs the message loop on the thread that created the window; returns when
// the window is destroyed. Starts the input script of TQ_INPUT, if any.
void hostRunMessageLoop(HostWindow* window);
// Frees the window after its loop has returned.
void hostWindowRelease(HostWindow* window);

// The frame on the display and how many presents there were (tests).
uint64_t hostWindowPresentCount(const HostWindow* window);
void hostWindowFrame(const HostWindow* window, std::vector<uint16_t>* pixels);
bool hostWindowSaveFrame(const HostWindow* window, const std::string& pngPath);

// Runs an input script against the window, blocking, on the calling thread
// (the message loop runs elsewhere). Lines:
//   wait <ms> | key L|R down | key L|R up | key L|R press [<ms held>] |
//   tap <x> <y> | pen down|move|up <x> <y> | drag <x1> <y1> <x2> <y2> [<steps 1-1000>] |
//   shot <png path> | until <file> [<ms>] | paint | close
// '#' starts a comment; times are device-clock milliseconds up to 2^31 - 1,
// pen points are held to the display's edges. Returns false (with "line N:
// why" in *error) for a line it cannot read; nothing from there on runs.
bool hostRunInputScript(HostWindow* window, const std::string& script, std::string* error);

// One command of an input script, as read.
struct HostInputCommand {
    enum Kind { WAIT, KEY_DOWN, KEY_UP, KEY_PRESS, TAP, PEN, DRAG, SHOT, UNTIL, PAINT, CLOSE };
    Kind kind = PAINT;
    int line = 0;          // 1-based, in the script
    uint32_t key = 0;      // 'L' or 'R'
    uint32_t penType = 0;  // HOST_MSG_PEN_DOWN, _MOVE or _UP
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t ms = 0;       // wait, hold, or the limit of until
    int steps = 8;         // drag
    std::string path;      // shot, until
};
// Reads a script without running it: the commands of every line up to the
// first it cannot read, false with "line N: why" for that one.
bool hostParseInputScript(const std::string& script, std::vector<HostInputCommand>* commands, std::string* error);
