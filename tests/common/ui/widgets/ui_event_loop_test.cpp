// The widget registry and the UI thread's event loop, with widgets that
// note every virtual operation they receive.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/window/ui_window_proc.h"
#include "common/ui/widgets/widget.h"
#include "common/ui/widgets/widget_registry.h"
#include "tests/common/ui/ui_fixture.h"

namespace {

std::vector<std::string> theLog;

class Probe : public CWidget {
public:
    Probe(const char* name, CWidget* parent, int x, int y, int w, int h)
        : CWidget(parent, x, y, w, h, 1), m_name(name) {}
    ~Probe() override { note("deleted"); }
    void OnCreate(const UiEvent&) override { note("create"); }
    void OnClose(const UiEvent&) override { note("close"); }
    void OnShow(const UiEvent&) override { note("show"); }
    void Paint(const UiEvent&) override { note("paint"); }
    void OnSetFocus(const UiEvent& e) override {
        CWidget::OnSetFocus(e);
        note("focus");
    }
    void OnKeyDown(const UiEvent& e) override { note("key " + std::to_string(e.p2)); }
    void OnPenDown(const UiEvent& e) override { note("pen " + std::to_string(e.p3) + "," + std::to_string(e.p4)); }

private:
    void note(const std::string& what) { theLog.push_back(m_name + " " + what); }
    std::string m_name;
};

// A widget without a window, placed by hand, for the registry alone.
class Bare : public CWidget {
public:
    Bare(UiHandle handle, CWidget* parent) {
        m_handle = handle;
        m_parent = parent;
    }
};

class EventLoop : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        theLog.clear();
        registry = std::make_unique<CWidgetRegistry>();
    }
    void TearDown() override {
        registry.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<CWidgetRegistry> registry;
};

TEST_F(EventLoop, RegistryFindsTheFirstAndRemovesDirectChildrenOnly) {
    Bare parent(10, nullptr), child(11, &parent), grandchild(12, &child), twin(11, nullptr), other(13, nullptr);
    for (CWidget* w : {static_cast<CWidget*>(&parent), static_cast<CWidget*>(&child),
                       static_cast<CWidget*>(&grandchild), static_cast<CWidget*>(&twin),
                       static_cast<CWidget*>(&other)})
        ASSERT_EQ(registry->Add(w), 1);
    EXPECT_EQ(theWidgetRegistry, registry.get());
    EXPECT_EQ(registry->Find(11), &child) << "two widgets on one handle: the first registered";
    EXPECT_EQ(registry->Find(99), nullptr);

    registry->Remove(&parent);
    EXPECT_EQ(registry->Count(), 3);
    EXPECT_EQ(registry->Find(10), nullptr);
    EXPECT_EQ(registry->Find(11), &twin) << "the child went with its parent";
    EXPECT_EQ(registry->Find(12), &grandchild) << "grandchildren stay";
    EXPECT_EQ(registry->Find(13), &other);

    // Many widgets: the array grows and keeps its order.
    std::vector<std::unique_ptr<Bare>> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(std::make_unique<Bare>(static_cast<UiHandle>(100 + i), nullptr));
        ASSERT_EQ(registry->Add(many.back().get()), 1);
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(registry->Find(static_cast<UiHandle>(100 + i)), many[i].get());
    registry->Remove(many[0].get());
    registry->Remove(many[0].get());  // no longer there: nothing happens
    EXPECT_EQ(registry->Count(), 3 + 39);
}

TEST_F(EventLoop, DispatchesInQueueOrderAndEndsAtTheFirstQuit) {
    auto* screen = new Probe("screen", nullptr, 0, 0, 240, 320);
    auto* button = new Probe("button", screen, 10, 10, 100, 40);
    screen->Show();
    button->Show();
    uiSetFocus(button->GetHandle());
    manager->PostPen(1, 0, 0, 20, 25);
    uiPostEvent(UiEvent{UI_MSG_TICK, screen->GetHandle(), 0, 0, 0, 0, 0});  // reaches no operation
    manager->PostKey(1, 0, UI_KEY_HOME);
    manager->PostKey(1, 0, UI_KEY_QUIT);
    manager->PostKey(1, 0, UI_KEY_R);  // after the quit: never dispatched
    EXPECT_EQ(uiRunEventLoop(registry.get()), 0);
    // The paints queue behind the quit: input and application events
    // always go ahead of painting.
    EXPECT_EQ(theLog, (std::vector<std::string>{"screen create", "button create", "screen show", "button show",
                                                "button focus", "button pen 10,15", "button key 14"}));
    EXPECT_EQ(manager->HasPendingEvents(), 1) << "the key after the quit is still queued";
    EXPECT_TRUE(button->IsFocused());

    // Closing the screen: children first, each closes, leaves the registry
    // and deletes itself.
    theLog.clear();
    screen->Destroy();
    manager->PostKey(1, 0, UI_KEY_QUIT);
    EXPECT_EQ(uiRunEventLoop(registry.get()), 0);
    EXPECT_EQ(theLog, (std::vector<std::string>{"button close", "button deleted", "screen close", "screen deleted"}));
    EXPECT_EQ(registry->Count(), 0);
}

TEST_F(EventLoop, EndsThroughTheDisplayWindowsLongRightPress) {
    // The whole path of a program's ending: the display window's message
    // loop on its own thread, the window procedure posting keys, and the
    // event loop on this thread until the quit event.
    hostClockSetSpeed(10);
    auto* screen = new Probe("screen", nullptr, 0, 0, 240, 320);
    screen->Show();
    uiSetFocus(screen->GetHandle());
    CUiWindowProc windowProc(canvas.get());
    HostWindow* display = hostWindowCreate("", kWidth, kHeight, &windowProc);
    ASSERT_NE(display, nullptr);
    std::thread loop([display] { hostRunMessageLoop(display); });
    std::thread script([display] {
        std::string error;
        EXPECT_TRUE(hostRunInputScript(display, "key L press 50\nclose\n", &error)) << error;
    });
    EXPECT_EQ(uiRunEventLoop(registry.get()), 0);
    script.join();
    hostWindowDestroy(display);
    loop.join();
    hostWindowRelease(display);
    std::vector<std::string> keys;
    for (const std::string& line : theLog)
        if (line.rfind("screen key", 0) == 0) keys.push_back(line);
    EXPECT_EQ(keys, (std::vector<std::string>{"screen key 14", "screen key 111"}));
    screen->Destroy();
    manager->PostKey(1, 0, UI_KEY_QUIT);
    uiRunEventLoop(registry.get());
    EXPECT_EQ(theLog.back(), "screen deleted");
}

}  // namespace
