// A real desktop window: runs only under an X server (ctest starts it under
// Xvfb) and drives the window from outside with xdotool, as a person would.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <future>
#include <string>
#include <thread>

#include "host/host_clock.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tests/support/test_support.h"

namespace {

// Messages can arrive from the window's loop thread while the test thread is still searching the
// list, so both sides take the mutex.
class Recorder : public CHostWindowHandler {
public:
    void OnMessage(const HostMessage& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(m);
    }
    // The key is always compared, so pen checks pass 0. A negative x accepts a message at any
    // position, and y is then ignored.
    bool saw(uint32_t type, uint32_t key, int x = -1, int y = -1) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& m : messages)
            if (m.type == type && m.key == key && (x < 0 || (m.x == x && m.y == y))) return true;
        return false;
    }
    std::mutex mutex;
    std::vector<HostMessage> messages;
};

// Returns what the command printed, without trailing newlines and spaces, so that a window id can
// be put straight into the next command. The result is empty if the command could not be started;
// its exit status is not looked at.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST(SdlWindow, KeysAndPenArriveFromTheDesktop) {
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X server and xdotool (run by the Xvfb test entry)";
    hostSetSetting("HEADLESS", "0");
    hostSetSetting("SCALE", "1");
    Recorder recorder;
    // The window is created on the thread that runs its message loop, and the promise hands it
    // over. The get() below blocks until creation has finished.
    std::promise<HostWindow*> made;
    std::thread loop([&] {
        HostWindow* own = hostWindowCreate("TqSmokeWindow", 240, 400, &recorder);
        made.set_value(own);
        hostRunMessageLoop(own);
    });
    HostWindow* window = made.get_future().get();
    ASSERT_FALSE(hostWindowIsHeadless(window)) << "the window did not open";
    std::string id = run("xdotool search --sync --name '^TQ880 - ' | head -n 1");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(run("xdotool getwindowname " + id), "TQ880 - test_host") << "the title names device and program";
    run("xdotool windowfocus --sync " + id);
    // Inside the bezel; a press on the bezel itself is no touch.
    run("xdotool mousemove --window " + id + " 1 1 click 1");
    int f = HOST_WINDOW_FRAME;
    // Desktop positions include the bezel while pen messages do not, so a click at f + 50, f + 60
    // must arrive as (50, 60).
    run("xdotool mousemove --window " + id + " " + std::to_string(f + 50) + " " + std::to_string(f + 60) + " click 1");
    run("xdotool key r");
    // Input from xdotool arrives with a delay, so this polls for both releases, at most 50 times
    // 100 ms.
    for (int i = 0; i < 50 && !(recorder.saw(HOST_MSG_KEY_UP, 'R') && recorder.saw(HOST_MSG_PEN_UP, 0)); ++i)
        hostSleep(100);
    EXPECT_TRUE(recorder.saw(HOST_MSG_PEN_DOWN, 0, 50, 60));
    // A bezel press pulled to the nearest display point would show up as (0, 0).
    EXPECT_FALSE(recorder.saw(HOST_MSG_PEN_DOWN, 0, 0, 0));
    EXPECT_TRUE(recorder.saw(HOST_MSG_PEN_UP, 0, 50, 60));
    EXPECT_TRUE(recorder.saw(HOST_MSG_KEY_DOWN, 'R'));
    EXPECT_TRUE(recorder.saw(HOST_MSG_KEY_UP, 'R'));
    // Destroying the window ends the loop, so the join can return. The release comes last because
    // the loop thread uses the window until then.
    hostWindowDestroy(window);
    loop.join();
    hostWindowRelease(window);
    hostSetSetting("HEADLESS", nullptr);
    hostSetSetting("SCALE", nullptr);
}

}  // namespace
