// The toolkit behind a real desktop window: a key and a click sent from
// outside (xdotool under a virtual X server) reach a widget as toolkit
// events, and holding the right key ends the event loop. Runs only
// through the Xvfb test entry; elsewhere it is skipped.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/window/ui_window_proc.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "tests/common/ui/ui_fixture.h"

namespace {

std::mutex gLogMutex;
std::vector<std::string> gLog;

class Target : public CWidget {
public:
    Target() : CWidget(nullptr, 0, 0, 240, 320, 1) {}
    void OnKeyDown(const UiEvent& e) override { note("key " + std::to_string(e.p2)); }
    void OnPenDown(const UiEvent& e) override { note("pen " + std::to_string(e.p3) + "," + std::to_string(e.p4)); }

private:
    static void note(const std::string& s) {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLog.push_back(s);
    }
};

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class SdlToolkit : public UiTest {};

TEST_F(SdlToolkit, KeyAndClickFromTheDesktopReachAWidget) {
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X server and xdotool (run by the Xvfb test entry)";
    CWidgetRegistry registry;
    auto* target = new Target;
    target->Show();
    uiSetFocus(target->GetHandle());

    hostSetSetting("HEADLESS", "0");
    hostSetSetting("SCALE", "1");
    CUiWindowProc windowProc(canvas.get());
    std::promise<HostWindow*> made;
    std::thread loop([&] {
        HostWindow* own = hostWindowCreate("TqToolkitWindow", kWidth, kHeight, &windowProc);
        made.set_value(own);
        hostRunMessageLoop(own);
    });
    HostWindow* display = made.get_future().get();
    ASSERT_FALSE(hostWindowIsHeadless(display));
    std::thread driver([] {
        std::string id = run("xdotool search --sync --name '^TQ880 - ' | head -n 1");
        run("xdotool windowfocus --sync " + id);
        std::string at = std::to_string(HOST_WINDOW_FRAME + 30) + " " + std::to_string(HOST_WINDOW_FRAME + 40);
        run("xdotool mousemove --window " + id + " " + at + " click 1");
        run("xdotool key l");
        // Holding R: the host sends the driver's auto-repeats and the
        // window procedure turns the long press into the quit event.
        run("xdotool keydown r sleep 1.8 keyup r");
    });
    EXPECT_EQ(uiRunEventLoop(&registry), 0) << "the loop ends on the quit event";
    driver.join();
    hostWindowDestroy(display);
    loop.join();
    hostWindowRelease(display);
    hostSetSetting("SCALE", nullptr);
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), "pen 30,40"), gLog.end());
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), "key 14"), gLog.end());
    }
    target->Destroy();
    manager->PostKey(1, 0, UI_KEY_QUIT);
    uiRunEventLoop(&registry);
}

}  // namespace
