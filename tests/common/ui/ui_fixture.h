#pragma once
// A window manager over a real canvas of 240 x 320 (or the fixture's own
// height) on a headless display
// window (which counts presents and keeps the last frame), with an image
// archive whose "COMMON" set holds one 32 x 32 picture (fixtures may give
// other sets), and helpers that
// take and describe the queued events.

#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/canvas.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/window_manager.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tests/common/ui/image_fixture.h"

class UiTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;
    // A fixture may ask for the device's full display instead.
    virtual int displayHeight() const { return kHeight; }

    void SetUp() override {
        hostSetSetting("HEADLESS", "1");
        std::string error;
        ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath(kArchiveFile), archiveSets(), &error)) << error;
        window = hostWindowCreate("", kWidth, displayHeight(), nullptr);
        ASSERT_NE(window, nullptr);
        canvas = std::make_unique<CCanvas>();
        ASSERT_EQ(canvas->Init(kArchivePath, window, uiBusyIcon()), 1);
        manager = std::make_unique<CWindowManager>();
        ASSERT_EQ(manager->Init(canvas.get()), 1);
        uiSetWindowManager(manager.get());
    }
    void TearDown() override {
        manager.reset();
        canvas.reset();
        hostWindowRelease(window);
        hostSetSetting("HEADLESS", nullptr);
        hostClockReset();
    }

    // The pictures of the fixture's archive.
    virtual std::vector<BitmapArcSet> archiveSets() const {
        return {{"COMMON", {testImage(UI_IMAGE_RGB565, 32, 32)}}};
    }

    // Every queued event, taken through the manager as the event loop takes
    // them (so paint cycles are presented on the way).
    std::vector<UiEvent> drain() {
        std::vector<UiEvent> events;
        while (manager->HasPendingEvents()) {
            UiEvent e{};
            manager->GetEvent(&e);
            events.push_back(e);
        }
        return events;
    }
    // A visible window under the parent.
    UiHandle shown(UiHandle parent, int x, int y, int w, int h, int focusable = 1) {
        UiHandle handle = manager->CreateWindow(parent, x, y, w, h, focusable, 1);
        manager->ShowWindow(handle);
        return handle;
    }
    uint64_t presents() const { return hostWindowPresentCount(window); }

    TempDeviceRoot root;
    HostWindow* window = nullptr;
    std::unique_ptr<CCanvas> canvas;
    std::unique_ptr<CWindowManager> manager;
};

// Events written compactly: type, window and the parameters that matter.
struct Ev {
    uint32_t type;
    UiHandle window;
    int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

inline bool operator==(const UiEvent& a, const Ev& b) {
    return a.type == b.type && a.window == b.window && a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3 && a.p4 == b.p4;
}

inline std::string describe(const UiEvent& e) {
    return std::to_string(e.type) + "@" + std::to_string(e.window) + "(" + std::to_string(e.p1) + "," +
           std::to_string(e.p2) + "," + std::to_string(e.p3) + "," + std::to_string(e.p4) + ")";
}
inline std::string describe(const Ev& e) { return describe(UiEvent{e.type, e.window, 0, e.p1, e.p2, e.p3, e.p4}); }

template <typename T>
std::string describeAll(const std::vector<T>& events) {
    std::string s;
    for (const auto& e : events) s += describe(e) + " ";
    return s;
}

// The events of the given types only, in order.
inline std::vector<UiEvent> only(const std::vector<UiEvent>& events, std::initializer_list<uint32_t> types) {
    std::vector<UiEvent> kept;
    for (const auto& e : events)
        for (uint32_t t : types)
            if (e.type == t) kept.push_back(e);
    return kept;
}
