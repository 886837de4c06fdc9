// The event queue and the paint cycle: what a burst of pen input and a
// full-screen repaint cost the UI thread before any widget draws.

#include <benchmark/benchmark.h>

#include <memory>

#include "common/ui/draw/canvas.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/ui_event_queue.h"
#include "common/ui/window/window_manager.h"
#include "host/host_settings.h"
#include "host/host_window.h"

namespace {

// Pen moves posted behind queued paint requests, each replacing the one
// before, then taken: the queue stays two records long plus the paints.
void BM_PenMoveBehindPaints(benchmark::State& state) {
    EventQueue queue;
    const int paints = static_cast<int>(state.range(0));
    for (int i = 0; i < paints; ++i) queue.Post(UiEvent{UI_MSG_PAINT, static_cast<UiHandle>(i + 2), 0, 0, 0, 10, 10});
    int32_t x = 0;
    for (auto _ : state) {
        queue.Post(UiEvent{UI_MSG_PEN_MOVE, 2, 0, 1, 0, ++x & 255, 10});
    }
    UiEvent e;
    while (queue.IsNotEmpty()) queue.Get(&e);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PenMoveBehindPaints)->Arg(0)->Arg(20)->Arg(100);

// A screen of 40 windows repainted: the paint requests queued, every
// paint event handed out, and the one present of the 240 x 400 frame.
void BM_RepaintScreen(benchmark::State& state) {
    hostSetSetting("HEADLESS", "1");
    HostWindow* window = hostWindowCreate("", 240, 400, nullptr);
    auto canvas = std::make_unique<CCanvas>();
    canvas->Init("\\none.arc", window, uiBusyIcon());
    auto manager = std::make_unique<CWindowManager>();
    manager->Init(canvas.get());
    const UiHandle screen = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 240, 400, 1, 1);
    for (int i = 0; i < 40; ++i)
        manager->ShowWindow(manager->CreateWindow(screen, (i % 4) * 60, (i / 4) * 40, 60, 40, 1, 1));
    manager->ShowWindow(screen);
    UiEvent e;
    while (manager->HasPendingEvents()) manager->GetEvent(&e);
    int64_t paints = 0;
    for (auto _ : state) {
        manager->Invalidate(screen);
        while (manager->HasPendingEvents()) paints += manager->GetEvent(&e) == UI_MSG_PAINT;
        manager->Present();
    }
    state.counters["paints"] = benchmark::Counter(static_cast<double>(paints) / state.iterations());
    manager.reset();
    canvas.reset();
    hostWindowRelease(window);
}
BENCHMARK(BM_RepaintScreen);

}  // namespace
