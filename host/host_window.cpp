#include "host/host_window.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_device.h"
#include "host/host_png.h"
#include "host/host_process.h"
#include "host/host_settings.h"

namespace {
constexpr int kKeyL = 0, kKeyR = 1;
constexpr uint32_t kNever = 0;

int keyIndex(uint32_t key) { return key == 'L' ? kKeyL : key == 'R' ? kKeyR : -1; }
uint32_t keyOf(int index) { return index == kKeyL ? 'L' : 'R'; }

// Ticks are compared as signed differences so that the 32-bit wrap does not matter.
bool due(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }
}  // namespace

struct HostWindow {
    std::string windowClass;
    int width = 0, height = 0;
    CHostWindowHandler* handler = nullptr;

    mutable std::mutex frameMutex;
    std::vector<uint16_t> frame;
    uint64_t presents = 0;

    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<HostMessage> queue;
    std::atomic<bool> destroyed{false};

    // Held hardware keys: when the next auto-repeat is due, and when a
    // synthetic long press (window close) lets go. Loop thread only.
    bool held[2] = {false, false};
    uint32_t nextRepeat[2] = {kNever, kNever};
    bool releaseScheduled[2] = {false, false};
    uint32_t releaseAt[2] = {kNever, kNever};

    bool headless = true;
    int scale = 2;
    SDL_Window* sdlWindow = nullptr;
    uint32_t wakeEvent = 0;
    bool penButton = false;
    // How much of the frame's brightness the desktop shows (256 = all), after
    // the simulated backlight; and when to look at the backlight again.
    int lightShare = 256;
    uint32_t nextLightCheck = 0;
};

namespace {

void wake(HostWindow* w) {
    if (!w->headless) {
        SDL_Event ev{};
        ev.type = w->wakeEvent;
        SDL_PushEvent(&ev);
    }
    w->queueCv.notify_all();
}

void post(HostWindow* w, const HostMessage& m) {
    {
        std::lock_guard<std::mutex> lock(w->queueMutex);
        w->queue.push_back(m);
    }
    wake(w);
}

// Said once per device run: a person starting a program without a desktop
// learns how to drive it and see what it shows.
void sayHeadless(const char* why) {
    hostSettingNotice("display", std::string("display: ") + why +
                                     ", so the device runs headless; give it input with TQ_INPUT=<script> and save "
                                     "frames with the script's 'shot <file.png>' lines (docs/architecture.md)");
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Only the desktop drivers show a window to a person; SDL would otherwise
// fall back to drivers that draw into memory through a full OpenGL stack.
bool desktopDriver(const char* driver) {
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

void closeSdl(HostWindow* w) {
    if (w->sdlWindow) SDL_DestroyWindow(w->sdlWindow);
    w->sdlWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int chooseScale(HostWindow* w) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    return hostWindowFitScale(hostSettingInt("SCALE", 0), usable.w, usable.h, w->width, w->height);
}

bool openSdl(HostWindow* w) {
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) {
        sayHeadless("no desktop display (DISPLAY and WAYLAND_DISPLAY are unset)");
        return false;
    }
    // The window's own surface is an X or Wayland image in shared memory:
    // no OpenGL stack (with its compiler and threads) for a 240 x 400 frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The desktop the environment names, and no other driver tried after it.
    if (!desktopDriver(std::getenv("SDL_VIDEODRIVER")))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, envSet("DISPLAY") ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = std::string("the display cannot be opened (") + SDL_GetError() + ")";
        sayHeadless(why.c_str());
        return false;
    }
    if (!desktopDriver(SDL_GetCurrentVideoDriver())) {
        std::string why = std::string("no desktop display (only SDL's '") + SDL_GetCurrentVideoDriver() + "' driver)";
        closeSdl(w);
        sayHeadless(why.c_str());
        return false;
    }
    w->scale = chooseScale(w);
    std::string title = hostWindowTitle();
    w->sdlWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w->width * w->scale + 2 * HOST_WINDOW_FRAME,
                                    w->height * w->scale + 2 * HOST_WINDOW_FRAME, 0);
    if (!w->sdlWindow || !SDL_GetWindowSurface(w->sdlWindow)) {
        std::string why = std::string("the window cannot be created (") + SDL_GetError() + ")";
        closeSdl(w);
        sayHeadless(why.c_str());
        return false;
    }
    w->wakeEvent = SDL_RegisterEvents(1);
    return true;
}

// The share of the frame's brightness a display with this backlight shows:
// little once it has gone out after its time-out, less at a level below
// the programs' normal one (6), all of it without a simulated backlight.
int backlightShare(const HostBacklight& b) {
    constexpr int kOut = 20, kLowest = 90, kNormalLevel = 6;
    if (!b.simulated) return 256;
    if (!b.lit) return kOut;
    return std::clamp(kLowest + (256 - kLowest) * b.level / kNormalLevel, kLowest, 256);
}

// Scales the RGB565 frame into a 32-bit window surface, pixel doubling,
// darkened by the backlight's share.
void scaleInto(const HostWindow* w, SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    const uint32_t share = static_cast<uint32_t>(w->lightShare);
    auto channel = [share](uint32_t value, int bits, Uint8 loss, Uint8 shift) {
        uint32_t eight = (value << (8 - bits)) | (value >> (2 * bits - 8));
        eight = eight * share >> 8;
        return (eight >> loss) << shift;
    };
    for (int y = 0; y < w->height; ++y) {
        const uint16_t* src = w->frame.data() + static_cast<size_t>(y) * w->width;
        auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                  static_cast<size_t>(HOST_WINDOW_FRAME + y * w->scale) * surface->pitch) +
                      HOST_WINDOW_FRAME;
        uint32_t* out = first;
        for (int x = 0; x < w->width; ++x) {
            uint16_t p = src[x];
            uint32_t c = channel(p >> 11, 5, f->Rloss, f->Rshift) | channel((p >> 5) & 0x3F, 6, f->Gloss, f->Gshift) |
                         channel(p & 0x1F, 5, f->Bloss, f->Bshift) | f->Amask;
            for (int i = 0; i < w->scale; ++i) *out++ = c;
        }
        for (int i = 1; i < w->scale; ++i)
            std::memcpy(reinterpret_cast<uint8_t*>(first) + static_cast<size_t>(i) * surface->pitch, first,
                        static_cast<size_t>(w->width) * w->scale * 4);
    }
}

// The frame around the display: a light bezel, so the black screen of the
// device stands out on a dark desktop.
void drawBezel(SDL_Surface* surface) {
    Uint32 bezel = SDL_MapRGB(surface->format, 0x9A, 0x9E, 0xA4);
    int outerW = surface->w, outerH = surface->h, f = HOST_WINDOW_FRAME;
    SDL_Rect sides[4] = {{0, 0, outerW, f}, {0, outerH - f, outerW, f}, {0, 0, f, outerH}, {outerW - f, 0, f, outerH}};
    SDL_FillRects(surface, sides, 4, bezel);
}

void render(HostWindow* w) {
    if (w->headless) return;
    SDL_Surface* surface = SDL_GetWindowSurface(w->sdlWindow);
    if (!surface) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    {
        std::lock_guard<std::mutex> lock(w->frameMutex);
        // A tiling window manager may hand the window another size than
        // asked for: then SDL's clipping blit draws what fits.
        bool whole = surface->w >= w->width * w->scale + 2 * HOST_WINDOW_FRAME &&
                     surface->h >= w->height * w->scale + 2 * HOST_WINDOW_FRAME;
        if (whole && surface->format->BytesPerPixel == 4) {
            scaleInto(w, surface);
        } else {
            SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(w->frame.data(), w->width, w->height, 16,
                                                                    w->width * 2, SDL_PIXELFORMAT_RGB565);
            SDL_Rect to{HOST_WINDOW_FRAME, HOST_WINDOW_FRAME, w->width * w->scale, w->height * w->scale};
            const Uint8 light = static_cast<Uint8>(std::min(w->lightShare, 255));
            if (frame) SDL_SetSurfaceColorMod(frame, light, light, light);
            if (frame) SDL_BlitScaled(frame, nullptr, surface, &to);
            SDL_FreeSurface(frame);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    drawBezel(surface);
    SDL_UpdateWindowSurface(w->sdlWindow);
}

// Desktop pixels in the window to display pixels; false outside the display.
bool toDisplay(const HostWindow* w, int wx, int wy, int* x, int* y) {
    int dx = wx - HOST_WINDOW_FRAME, dy = wy - HOST_WINDOW_FRAME;
    bool inside = dx >= 0 && dy >= 0 && dx < w->width * w->scale && dy < w->height * w->scale;
    *x = std::clamp(dx, 0, w->width * w->scale - 1) / w->scale;
    *y = std::clamp(dy, 0, w->height * w->scale - 1) / w->scale;
    return inside;
}

// A key or pen message restarts the idle time once the program has seen it:
// the program reads the idle time while handling the message (the first tap
// after the backlight went out only wakes the screen), and the backlight's
// time-out counts from the input after that. Pen moves do not count: on the
// desktop they include the mouse passing over the window.
void noteInput(const HostMessage& m) {
    if (m.type >= HOST_MSG_KEY_DOWN && m.type <= HOST_MSG_PEN_UP && m.type != HOST_MSG_PEN_MOVE)
        hostDeviceNoteUserInput();
}

// Draws the frame again when the backlight has changed: it goes out after
// its time-out without any new frame, and the input that wakes it is seen
// at once.
void followBacklight(HostWindow* w) {
    if (w->headless || !due(hostTickCount(), w->nextLightCheck)) return;
    w->nextLightCheck = hostTickCount() + 100;
    const int share = backlightShare(hostDeviceBacklight());
    if (share == w->lightShare) return;
    w->lightShare = share;
    render(w);
}

// Dispatches one message, keeping the auto-repeat state of the keys.
void dispatch(HostWindow* w, const HostMessage& m) {
    int k = keyIndex(m.key);
    if (m.type == HOST_MSG_KEY_DOWN && k >= 0) {
        if (w->held[k]) return;  // the driver sends one key-down per press
        w->held[k] = true;
        w->nextRepeat[k] = hostTickCount() + HOST_KEY_REPEAT_DELAY_MS;
    } else if (m.type == HOST_MSG_KEY_UP && k >= 0) {
        if (!w->held[k]) return;
        w->held[k] = false;
        w->releaseScheduled[k] = false;
    }
    if (w->handler) w->handler->OnMessage(m);
    noteInput(m);
    if (m.type != HOST_MSG_PAINT && m.type != HOST_MSG_PEN_MOVE) w->nextLightCheck = hostTickCount();
}

// Sends the auto-repeats and scheduled releases that are due; returns the
// milliseconds until the next one (or the given maximum).
uint32_t runTimers(HostWindow* w, uint32_t maxWait) {
    uint32_t wait = maxWait;
    for (int k = 0; k < 2; ++k) {
        uint32_t now = hostTickCount();
        if (w->held[k] && w->releaseScheduled[k] && due(now, w->releaseAt[k])) {
            dispatch(w, HostMessage{HOST_MSG_KEY_UP, keyOf(k), 0, 0});
            continue;
        }
        while (w->held[k] && due(now, w->nextRepeat[k])) {
            w->nextRepeat[k] += HOST_KEY_REPEAT_PERIOD_MS;
            const HostMessage repeat{HOST_MSG_KEY_REPEAT, keyOf(k), 0, 0};
            if (w->handler) w->handler->OnMessage(repeat);
            noteInput(repeat);
            now = hostTickCount();
        }
        if (w->held[k]) {
            uint32_t untilRepeat = w->nextRepeat[k] - now;
            if (untilRepeat < wait) wait = untilRepeat;
            if (w->releaseScheduled[k]) {
                uint32_t untilRelease = w->releaseAt[k] - now;
                if (untilRelease < wait) wait = untilRelease;
            }
        }
    }
    return wait;
}

void drainQueue(HostWindow* w) {
    for (;;) {
        HostMessage m;
        {
            std::lock_guard<std::mutex> lock(w->queueMutex);
            if (w->queue.empty()) return;
            m = w->queue.front();
            w->queue.pop_front();
        }
        dispatch(w, m);
    }
}

// Closing the desktop window holds the right key for a long press.
void longPressRight(HostWindow* w) {
    if (w->held[kKeyR]) return;
    dispatch(w, HostMessage{HOST_MSG_KEY_DOWN, 'R', 0, 0});
    w->releaseScheduled[kKeyR] = true;
    w->releaseAt[kKeyR] = hostTickCount() + HOST_KEY_REPEAT_DELAY_MS + 11 * HOST_KEY_REPEAT_PERIOD_MS;
}

void handleSdlEvent(HostWindow* w, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: longPressRight(w); break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                longPressRight(w);
            } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                render(w);
                dispatch(w, HostMessage{HOST_MSG_PAINT, 0, 0, 0});
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                dispatch(w, HostMessage{HOST_MSG_ACTIVATE, 0, 0, 0});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;  // our own repeat timing stands for the device's driver
            SDL_Keycode sym = ev.key.keysym.sym;
            uint32_t key = (sym == SDLK_l || sym == SDLK_LEFT) ? 'L' : (sym == SDLK_r || sym == SDLK_RIGHT) ? 'R' : 0;
            if (key) dispatch(w, HostMessage{ev.type == SDL_KEYDOWN ? HOST_MSG_KEY_DOWN : HOST_MSG_KEY_UP, key, 0, 0});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            int x, y;
            bool inside = toDisplay(w, ev.button.x, ev.button.y, &x, &y);
            if (ev.type == SDL_MOUSEBUTTONDOWN) {
                if (!inside) break;  // the bezel is not the touch panel
                w->penButton = true;
                dispatch(w, HostMessage{HOST_MSG_PEN_DOWN, 0, x, y});
            } else if (w->penButton) {
                // A pen lifted beyond the edge leaves the panel at its edge.
                w->penButton = false;
                dispatch(w, HostMessage{HOST_MSG_PEN_UP, 0, x, y});
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            int x, y;
            if (toDisplay(w, ev.motion.x, ev.motion.y, &x, &y) || w->penButton)
                dispatch(w, HostMessage{HOST_MSG_PEN_MOVE, 0, x, y});
            break;
        }
        default:
            if (ev.type == w->wakeEvent) render(w);
            break;
    }
}

}  // namespace

int hostWindowFitScale(long long setting, int usableWidth, int usableHeight, int width, int height) {
    if (setting >= 1 && setting <= 8) return static_cast<int>(setting);
    // Room for the bezel and a title bar; an unknown desktop gets the
    // larger picture.
    constexpr int kTitleBar = 40;
    if (usableWidth <= 0 || usableHeight <= 0) return 2;
    bool fits = 2 * width + 2 * HOST_WINDOW_FRAME <= usableWidth &&
                2 * height + 2 * HOST_WINDOW_FRAME + kTitleBar <= usableHeight;
    return fits ? 2 : 1;
}

std::string hostWindowTitle() { return std::string("TQ880 - ") + program_invocation_short_name; }

HostWindow* hostWindowCreate(const char* windowClass, int width, int height, CHostWindowHandler* handler) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* w = new HostWindow;
    w->windowClass = windowClass ? windowClass : "";
    w->width = width;
    w->height = height;
    w->handler = handler;
    w->frame.assign(static_cast<size_t>(width) * height, 0);
    // Every program opens its window early: the place to say which of its
    // settings cannot be honoured.
    hostCheckSettings();
    w->headless = hostHeadless() || !openSdl(w);
    if (!w->windowClass.empty()) hostClaimWindowClass(w->windowClass.c_str());
    return w;
}

bool hostWindowIsHeadless(const HostWindow* window) { return window->headless; }
int hostWindowWidth(const HostWindow* window) { return window->width; }
int hostWindowHeight(const HostWindow* window) { return window->height; }

void hostWindowPresent(HostWindow* w, const uint16_t* pixels, int strideBytes, const HostOverlay* overlay) {
    if (!w || !pixels || w->destroyed) return;
    {
        std::lock_guard<std::mutex> lock(w->frameMutex);
        for (int y = 0; y < w->height; ++y) {
            const auto* src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                static_cast<size_t>(y) * strideBytes);
            std::copy(src, src + w->width, w->frame.begin() + static_cast<ptrdiff_t>(y) * w->width);
        }
        if (overlay && overlay->pixels) {
            for (int y = 0; y < overlay->height; ++y) {
                int dy = overlay->y + y;
                if (dy < 0 || dy >= w->height) continue;
                for (int x = 0; x < overlay->width; ++x) {
                    int dx = overlay->x + x;
                    if (dx < 0 || dx >= w->width) continue;
                    size_t i = static_cast<size_t>(y) * overlay->width + x;
                    if (overlay->mask && !overlay->mask[i]) continue;
                    w->frame[static_cast<size_t>(dy) * w->width + dx] = overlay->pixels[i];
                }
            }
        }
        ++w->presents;
    }
    wake(w);
}

void hostWindowInvalidate(HostWindow* w) { post(w, HostMessage{HOST_MSG_PAINT, 0, 0, 0}); }
void hostWindowInject(HostWindow* w, const HostMessage& m) { post(w, m); }

void hostWindowDestroy(HostWindow* w) {
    if (!w) return;
    w->destroyed = true;
    wake(w);
}

void hostRunMessageLoop(HostWindow* w) {
    std::thread script;
    std::string scriptPath = hostSetting("INPUT", "");
    if (!scriptPath.empty()) {
        script = std::thread([w, scriptPath] {
            std::ifstream in(scriptPath);
            std::stringstream ss;
            ss << in.rdbuf();
            std::string error;
            if (!in)
                std::fprintf(stderr, "input script %s cannot be read\n", scriptPath.c_str());
            else if (!hostRunInputScript(w, ss.str(), &error))
                std::fprintf(stderr, "input script %s: %s\n", scriptPath.c_str(), error.c_str());
        });
    }
    dispatch(w, HostMessage{HOST_MSG_PAINT, 0, 0, 0});
    uint32_t nextFrontCheck = hostTickCount();
    while (!w->destroyed) {
        drainQueue(w);
        if (due(hostTickCount(), nextFrontCheck)) {
            // Another start of this program asked for its window to come forward.
            if (!w->windowClass.empty() && hostTakeFrontRequest(w->windowClass.c_str()) && !w->headless)
                SDL_RaiseWindow(w->sdlWindow);
            // The device is switched off from outside (Ctrl-C at the device
            // runner): the program ends as it does for a person.
            if (hostTakeSwitchOffRequest()) longPressRight(w);
            nextFrontCheck = hostTickCount() + 500;
        }
        uint32_t waitMs = runTimers(w, 50);
        followBacklight(w);
        if (w->destroyed) break;
        if (w->headless) {
            std::unique_lock<std::mutex> lock(w->queueMutex);
            w->queueCv.wait_for(lock, hostRealDuration(waitMs ? waitMs : 1),
                                [w] { return !w->queue.empty() || w->destroyed.load(); });
        } else {
            SDL_Event ev;
            int realWait = static_cast<int>(hostRealDuration(waitMs).count() / 1000);
            if (SDL_WaitEventTimeout(&ev, realWait > 0 ? realWait : 1)) {
                handleSdlEvent(w, ev);
                while (SDL_PollEvent(&ev)) handleSdlEvent(w, ev);
            }
        }
    }
    if (w->handler) w->handler->OnMessage(HostMessage{HOST_MSG_DESTROY, 0, 0, 0});
    if (script.joinable()) script.join();
}

void hostWindowRelease(HostWindow* w) {
    if (!w) return;
    if (!w->windowClass.empty()) hostReleaseWindowClass(w->windowClass.c_str());
    if (!w->headless) {
        SDL_DestroyWindow(w->sdlWindow);
        SDL_Quit();  // one main window per process: let SDL free everything
    }
    delete w;
}

uint64_t hostWindowPresentCount(const HostWindow* w) {
    std::lock_guard<std::mutex> lock(w->frameMutex);
    return w->presents;
}

void hostWindowFrame(const HostWindow* w, std::vector<uint16_t>* pixels) {
    std::lock_guard<std::mutex> lock(w->frameMutex);
    *pixels = w->frame;
}

bool hostWindowSaveFrame(const HostWindow* w, const std::string& pngPath) {
    std::vector<uint16_t> copy;
    hostWindowFrame(w, &copy);
    return hostWritePngRgb565(pngPath, copy.data(), w->width, w->height, w->width);
}

namespace {

// A number word of a script line: all of it a decimal number within the range.
bool scriptNumber(const std::string& word, long long lo, long long hi, long long* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

bool hostParseInputScript(const std::string& script, std::vector<HostInputCommand>* commands, std::string* error) {
    constexpr long long kMaxMs = 0x7FFFFFFF, kMaxCoordinate = 100000;
    commands->clear();
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;
        const std::string& cmd = words[0];
        HostInputCommand c;
        c.line = number;
        long long v[4] = {};
        auto numbers = [&](size_t from, size_t count, long long lo, long long hi) {
            for (size_t k = 0; k < count; ++k)
                if (from + k >= words.size() || !scriptNumber(words[from + k], lo, hi, &v[k])) return false;
            return true;
        };
        auto point = [&](size_t from, int32_t* x, int32_t* y) {
            if (!numbers(from, 2, -kMaxCoordinate, kMaxCoordinate)) return false;
            *x = static_cast<int32_t>(v[0]);
            *y = static_cast<int32_t>(v[1]);
            return true;
        };
        size_t used = 1;
        if (cmd == "wait") {
            if (!numbers(1, 1, 0, kMaxMs)) return fail("wait needs milliseconds (0 to 2147483647)");
            c.kind = HostInputCommand::WAIT;
            c.ms = static_cast<uint32_t>(v[0]);
            used = 2;
        } else if (cmd == "key") {
            if (words.size() < 3 || (words[1] != "L" && words[1] != "R")) return fail("key needs L or R and an action");
            c.key = static_cast<uint32_t>(words[1][0]);
            used = 3;
            if (words[2] == "down") {
                c.kind = HostInputCommand::KEY_DOWN;
            } else if (words[2] == "up") {
                c.kind = HostInputCommand::KEY_UP;
            } else if (words[2] == "press") {
                c.kind = HostInputCommand::KEY_PRESS;
                c.ms = 100;
                if (words.size() > 3) {
                    if (!numbers(3, 1, 0, kMaxMs)) return fail("press needs a hold time of 0 ms or more");
                    c.ms = static_cast<uint32_t>(v[0]);
                    used = 4;
                }
            } else {
                return fail("unknown key action '" + words[2] + "'");
            }
        } else if (cmd == "tap") {
            if (!point(1, &c.x1, &c.y1)) return fail("tap needs x and y");
            c.kind = HostInputCommand::TAP;
            used = 3;
        } else if (cmd == "pen") {
            if (words.size() < 2) return fail("pen needs an action, x and y");
            if (words[1] == "down") c.penType = HOST_MSG_PEN_DOWN;
            else if (words[1] == "move") c.penType = HOST_MSG_PEN_MOVE;
            else if (words[1] == "up") c.penType = HOST_MSG_PEN_UP;
            else return fail("unknown pen action '" + words[1] + "'");
            if (!point(2, &c.x1, &c.y1)) return fail("pen needs an action, x and y");
            c.kind = HostInputCommand::PEN;
            used = 4;
        } else if (cmd == "drag") {
            if (!point(1, &c.x1, &c.y1) || !point(3, &c.x2, &c.y2)) return fail("drag needs two points");
            c.kind = HostInputCommand::DRAG;
            used = 5;
            if (words.size() > 5) {
                if (!numbers(5, 1, 1, 1000)) return fail("drag takes 1 to 1000 steps");
                c.steps = static_cast<int>(v[0]);
                used = 6;
            }
        } else if (cmd == "shot") {
            if (words.size() < 2) return fail("shot needs a file name");
            c.kind = HostInputCommand::SHOT;
            c.path = words[1];
            used = 2;
        } else if (cmd == "until") {
            // A test outside the process says when it has done its part by
            // making a file; the limit keeps a broken test from hanging.
            if (words.size() < 2) return fail("until needs a file name");
            c.kind = HostInputCommand::UNTIL;
            c.path = words[1];
            c.ms = 60000;
            used = 2;
            if (words.size() > 2) {
                if (!numbers(2, 1, 0, kMaxMs)) return fail("until needs a limit of 0 ms or more");
                c.ms = static_cast<uint32_t>(v[0]);
                used = 3;
            }
        } else if (cmd == "paint") {
            c.kind = HostInputCommand::PAINT;
        } else if (cmd == "close") {
            c.kind = HostInputCommand::CLOSE;
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        if (words.size() > used) return fail("unexpected '" + words[used] + "' after " + cmd);
        commands->push_back(c);
    }
    return true;
}

bool hostRunInputScript(HostWindow* w, const std::string& script, std::string* error) {
    // A line the parser refuses ends the script there: the lines before it
    // still run, as a person reading along would expect.
    std::vector<HostInputCommand> commands;
    std::string why;
    const bool whole = hostParseInputScript(script, &commands, &why);
    // The touch panel reports only points on the display.
    auto pen = [w](uint32_t type, int32_t x, int32_t y) {
        post(w, HostMessage{type, 0, std::clamp(x, 0, w->width - 1), std::clamp(y, 0, w->height - 1)});
    };
    for (const HostInputCommand& c : commands) {
        if (w->destroyed) return true;
        switch (c.kind) {
            case HostInputCommand::WAIT: hostSleep(c.ms); break;
            case HostInputCommand::KEY_DOWN: post(w, HostMessage{HOST_MSG_KEY_DOWN, c.key, 0, 0}); break;
            case HostInputCommand::KEY_UP: post(w, HostMessage{HOST_MSG_KEY_UP, c.key, 0, 0}); break;
            case HostInputCommand::KEY_PRESS:
                post(w, HostMessage{HOST_MSG_KEY_DOWN, c.key, 0, 0});
                hostSleep(c.ms);
                post(w, HostMessage{HOST_MSG_KEY_UP, c.key, 0, 0});
                break;
            case HostInputCommand::TAP:
                pen(HOST_MSG_PEN_DOWN, c.x1, c.y1);
                hostSleep(50);
                pen(HOST_MSG_PEN_UP, c.x1, c.y1);
                break;
            case HostInputCommand::PEN: pen(c.penType, c.x1, c.y1); break;
            case HostInputCommand::DRAG: {
                const int64_t dx = int64_t{c.x2} - c.x1, dy = int64_t{c.y2} - c.y1;
                pen(HOST_MSG_PEN_DOWN, c.x1, c.y1);
                for (int i = 1; i <= c.steps; ++i) {
                    hostSleep(20);
                    pen(HOST_MSG_PEN_MOVE, static_cast<int32_t>(c.x1 + dx * i / c.steps),
                        static_cast<int32_t>(c.y1 + dy * i / c.steps));
                }
                pen(HOST_MSG_PEN_UP, c.x2, c.y2);
                break;
            }
            case HostInputCommand::SHOT:
                hostSleep(100);  // let the program finish drawing what the last input caused
                if (!hostWindowSaveFrame(w, c.path)) {
                    if (error) *error = "line " + std::to_string(c.line) + ": cannot write " + c.path;
                    return false;
                }
                break;
            case HostInputCommand::UNTIL: {
                const uint32_t start = hostTickCount();
                struct stat st;
                while (::stat(c.path.c_str(), &st) != 0) {
                    if (w->destroyed) return true;
                    if (hostTickCount() - start >= c.ms) {
                        if (error) *error = "line " + std::to_string(c.line) + ": no " + c.path + " in time";
                        return false;
                    }
                    hostSleep(10);
                }
                break;
            }
            case HostInputCommand::PAINT: hostWindowInvalidate(w); break;
            case HostInputCommand::CLOSE:
                post(w, HostMessage{HOST_MSG_KEY_DOWN, 'R', 0, 0});
                hostSleep(HOST_KEY_REPEAT_DELAY_MS + 11 * HOST_KEY_REPEAT_PERIOD_MS);
                post(w, HostMessage{HOST_MSG_KEY_UP, 'R', 0, 0});
                break;
        }
    }
    if (!whole && error) *error = why;
    return whole;
}
