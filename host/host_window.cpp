#include "host/host_window.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/host_clock.h"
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
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t wakeEvent = 0;
    bool penButton = false;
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

bool openSdl(HostWindow* w) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "display: no window (%s); running headless\n", SDL_GetError());
        return false;
    }
    w->scale = static_cast<int>(hostSettingInt("SCALE", 2));
    if (w->scale < 1 || w->scale > 8) w->scale = 2;
    w->sdlWindow = SDL_CreateWindow(w->windowClass.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w->width * w->scale, w->height * w->scale, 0);
    if (w->sdlWindow) w->renderer = SDL_CreateRenderer(w->sdlWindow, -1, 0);
    if (!w->renderer && w->sdlWindow) w->renderer = SDL_CreateRenderer(w->sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer)
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, w->width,
                                       w->height);
    if (!w->texture) {
        std::fprintf(stderr, "display: cannot create the window (%s); running headless\n", SDL_GetError());
        if (w->renderer) SDL_DestroyRenderer(w->renderer);
        if (w->sdlWindow) SDL_DestroyWindow(w->sdlWindow);
        w->renderer = nullptr;
        w->sdlWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    w->wakeEvent = SDL_RegisterEvents(1);
    return true;
}

void render(HostWindow* w) {
    if (w->headless) return;
    {
        std::lock_guard<std::mutex> lock(w->frameMutex);
        SDL_UpdateTexture(w->texture, nullptr, w->frame.data(), w->width * 2);
    }
    SDL_RenderClear(w->renderer);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    SDL_RenderPresent(w->renderer);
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
            if (w->handler) w->handler->OnMessage(HostMessage{HOST_MSG_KEY_REPEAT, keyOf(k), 0, 0});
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
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT) {
                w->penButton = ev.type == SDL_MOUSEBUTTONDOWN;
                dispatch(w, HostMessage{w->penButton ? HOST_MSG_PEN_DOWN : HOST_MSG_PEN_UP, 0, ev.button.x / w->scale,
                                        ev.button.y / w->scale});
            }
            break;
        case SDL_MOUSEMOTION:
            dispatch(w, HostMessage{HOST_MSG_PEN_MOVE, 0, ev.motion.x / w->scale, ev.motion.y / w->scale});
            break;
        default:
            if (ev.type == w->wakeEvent) render(w);
            break;
    }
}

}  // namespace

HostWindow* hostWindowCreate(const char* windowClass, int width, int height, CHostWindowHandler* handler) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* w = new HostWindow;
    w->windowClass = windowClass ? windowClass : "";
    w->width = width;
    w->height = height;
    w->handler = handler;
    w->frame.assign(static_cast<size_t>(width) * height, 0);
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
        if (!w->windowClass.empty() && due(hostTickCount(), nextFrontCheck)) {
            // Another start of this program asked for its window to come forward.
            if (hostTakeFrontRequest(w->windowClass.c_str()) && !w->headless) SDL_RaiseWindow(w->sdlWindow);
            nextFrontCheck = hostTickCount() + 500;
        }
        uint32_t waitMs = runTimers(w, 50);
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
        SDL_DestroyTexture(w->texture);
        SDL_DestroyRenderer(w->renderer);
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

bool hostRunInputScript(HostWindow* w, const std::string& script, std::string* error) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (w->destroyed) return true;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        if (cmd == "wait") {
            long ms;
            if (!(in >> ms) || ms < 0) return fail("wait needs milliseconds");
            hostSleep(static_cast<uint32_t>(ms));
        } else if (cmd == "key") {
            std::string name, action;
            if (!(in >> name >> action) || (name != "L" && name != "R")) return fail("key needs L or R and an action");
            uint32_t key = static_cast<uint32_t>(name[0]);
            if (action == "down") {
                post(w, HostMessage{HOST_MSG_KEY_DOWN, key, 0, 0});
            } else if (action == "up") {
                post(w, HostMessage{HOST_MSG_KEY_UP, key, 0, 0});
            } else if (action == "press") {
                long ms = 100;
                in >> ms;
                if (ms < 0) return fail("press needs a hold time of 0 ms or more");
                post(w, HostMessage{HOST_MSG_KEY_DOWN, key, 0, 0});
                hostSleep(static_cast<uint32_t>(ms));
                post(w, HostMessage{HOST_MSG_KEY_UP, key, 0, 0});
            } else {
                return fail("unknown key action '" + action + "'");
            }
        } else if (cmd == "tap") {
            int x, y;
            if (!(in >> x >> y)) return fail("tap needs x and y");
            post(w, HostMessage{HOST_MSG_PEN_DOWN, 0, x, y});
            hostSleep(50);
            post(w, HostMessage{HOST_MSG_PEN_UP, 0, x, y});
        } else if (cmd == "pen") {
            std::string action;
            int x, y;
            if (!(in >> action >> x >> y)) return fail("pen needs an action, x and y");
            uint32_t type = 0;
            if (action == "down") type = HOST_MSG_PEN_DOWN;
            if (action == "move") type = HOST_MSG_PEN_MOVE;
            if (action == "up") type = HOST_MSG_PEN_UP;
            if (!type) return fail("unknown pen action '" + action + "'");
            post(w, HostMessage{type, 0, x, y});
        } else if (cmd == "drag") {
            int x1, y1, x2, y2, steps = 8;
            if (!(in >> x1 >> y1 >> x2 >> y2)) return fail("drag needs two points");
            in >> steps;
            if (steps < 1 || steps > 1000) steps = 8;
            post(w, HostMessage{HOST_MSG_PEN_DOWN, 0, x1, y1});
            for (int i = 1; i <= steps; ++i) {
                hostSleep(20);
                post(w, HostMessage{HOST_MSG_PEN_MOVE, 0, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps});
            }
            post(w, HostMessage{HOST_MSG_PEN_UP, 0, x2, y2});
        } else if (cmd == "shot") {
            std::string path;
            if (!(in >> path)) return fail("shot needs a file name");
            hostSleep(100);  // let the program finish drawing what the last input caused
            if (!hostWindowSaveFrame(w, path)) return fail("cannot write " + path);
        } else if (cmd == "paint") {
            hostWindowInvalidate(w);
        } else if (cmd == "close") {
            post(w, HostMessage{HOST_MSG_KEY_DOWN, 'R', 0, 0});
            hostSleep(HOST_KEY_REPEAT_DELAY_MS + 11 * HOST_KEY_REPEAT_PERIOD_MS);
            post(w, HostMessage{HOST_MSG_KEY_UP, 'R', 0, 0});
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    return true;
}
