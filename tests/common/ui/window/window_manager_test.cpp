// The window manager: keys and the pen turned into events, paint events
// from outside, the paint cycle ending in one present, the busy indicator,
// handles that never wrap to 0 or 1, and drawing by handle.
#include <atomic>
#include <thread>

#include "tests/common/ui/ui_fixture.h"

namespace {

class WindowManager : public UiTest {};

TEST_F(WindowManager, KeysGoToTheFocusWindowAndKeyNinetyQuits) {
    const UiHandle w = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
    manager->SetFocus(w);
    drain();
    manager->PostKey(1, 0, UI_KEY_HOME);
    manager->PostKey(1, 1, UI_KEY_HOME);
    manager->PostKey(0, 1, UI_KEY_HOME);
    manager->PostKey(1, 0, UI_KEY_QUIT);
    manager->PostKey(0, 1, UI_KEY_QUIT);
    EXPECT_EQ(describeAll(drain()), describeAll(std::vector<Ev>{{UI_MSG_KEY_DOWN, w, 0, UI_KEY_HOME},
                                                                {UI_MSG_KEY_DOWN, w, 1, UI_KEY_HOME},
                                                                {UI_MSG_KEY_UP, w, 1, UI_KEY_HOME},
                                                                {UI_MSG_QUIT, w, 0, UI_KEY_QUIT},
                                                                {UI_MSG_QUIT, w, 1, UI_KEY_QUIT}}));
}

// Each step is one pen call followed by the events it queued, taken at once.
struct PenStep {
    int penDown, move, x, y;
    std::vector<Ev> events;
};

class PenInput : public UiTest {
protected:
    void run(const std::vector<PenStep>& steps, const char* what) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const PenStep& s = steps[i];
            manager->PostPen(s.penDown, s.move, 7, s.x, s.y);
            EXPECT_EQ(describeAll(drain()), describeAll(s.events)) << what << ", step " << i;
        }
    }
};

TEST_F(PenInput, IsNotCapturedButThePressedWindowHearsItLeaveAndComeBack) {
    const UiHandle a = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
    const UiHandle b = shown(UI_ROOT_WINDOW, 100, 0, 100, 100);
    drain();
    // p2 carries the caller's value (7) through.
    const std::vector<PenStep> backToA = {
        {1, 0, 10, 10, {{UI_MSG_PEN_DOWN, a, 0, 7, 10, 10}}},
        {1, 1, 150, 20, {{UI_MSG_PEN_LEAVE, a, 1, 7, 50, 20}, {UI_MSG_PEN_MOVE, b, 1, 7, 50, 20}}},
        {1, 1, 160, 20, {{UI_MSG_PEN_MOVE, b, 1, 7, 60, 20}}},
        {1, 1, 20, 30, {{UI_MSG_PEN_ENTER, a, 1, 7, 20, 30}, {UI_MSG_PEN_MOVE, a, 1, 7, 20, 30}}},
        {1, 1, 25, 30, {{UI_MSG_PEN_MOVE, a, 1, 7, 25, 30}}},
        {0, 0, 25, 30, {{UI_MSG_PEN_UP, a, 0, 7, 25, 30}}},
        // After the release nothing is pressed: hovering over A enters nothing.
        {0, 1, 30, 30, {{UI_MSG_PEN_MOVE, a, 0, 7, 30, 30}}},
    };
    run(backToA, "down on A, over B, back to A");

    const std::vector<PenStep> releasedOnB = {
        {1, 0, 10, 10, {{UI_MSG_PEN_DOWN, a, 0, 7, 10, 10}}},
        {1, 1, 150, 20, {{UI_MSG_PEN_LEAVE, a, 1, 7, 50, 20}, {UI_MSG_PEN_MOVE, b, 1, 7, 50, 20}}},
        {0, 0, 150, 20, {{UI_MSG_PEN_UP, b, 0, 7, 50, 20}}},
        // Outside every window: nothing, and the state stays.
        {1, 0, 230, 300, {}},
    };
    run(releasedOnB, "down on A, released over B");
}

TEST_F(WindowManager, PaintEventsFromOtherThreadsNeedAVisibleWindow) {
    const UiHandle visible = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
    const UiHandle hidden = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 100, 100, 1, 1);
    drain();
    int32_t results[3] = {};
    std::thread worker([&] {
        results[0] = uiPostEvent(UiEvent{UI_MSG_PAINT, visible, 0, 0, 0, 100, 100});
        results[1] = uiPostEvent(UiEvent{UI_MSG_PAINT, hidden, 0, 0, 0, 100, 100});
        results[2] = uiPostEvent(UiEvent{UI_MSG_PAINT, 99, 0, 0, 0, 100, 100});
    });
    worker.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1) << "dropped, not refused";
    EXPECT_EQ(results[2], 0) << "absent window";
    EXPECT_EQ(describeAll(drain()), describeAll(std::vector<Ev>{{UI_MSG_PAINT, visible, 0, 0, 100, 100}}));

    // Events of windows that have gone, or for no window, are skipped.
    uiPostEvent(UiEvent{UI_MSG_TICK, 99, 0, 0, 0, 0, 0});
    uiPostEvent(UiEvent{UI_MSG_TICK, UI_NO_WINDOW, 0, 0, 0, 0, 0});
    UiEvent e;
    EXPECT_EQ(manager->GetEvent(&e), -1);
    EXPECT_EQ(manager->GetEvent(&e), -1);
    // A paint queued before its window was hidden is skipped as well.
    manager->Invalidate(visible);
    const UiHandle cover = shown(UI_ROOT_WINDOW, 100, 0, 10, 10);
    (void)cover;
    uiPostEvent(UiEvent{UI_MSG_PAINT, visible, 0, 1, 1, 1, 1});
    manager->HideWindow(visible);
    int skipped = 0;
    for (const UiEvent& ev : drain())
        if (ev.type == UI_MSG_PAINT && ev.window == visible) ++skipped;
    EXPECT_EQ(skipped, 2) << "both paints of the hidden window are still taken, and skipped";
}

TEST_F(WindowManager, ABurstOfPaintsEndsInOnePresent) {
    const UiHandle a = shown(UI_ROOT_WINDOW, 0, 0, 80, 80);
    const UiHandle b = shown(UI_ROOT_WINDOW, 80, 0, 80, 80);
    const UiHandle c = shown(UI_ROOT_WINDOW, 160, 0, 80, 80);
    drain();
    const uint64_t before = presents();
    manager->Invalidate(a);
    manager->Invalidate(b);
    manager->Invalidate(c);
    UiEvent e;
    for (UiHandle h : {a, b, c}) {
        ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_PAINT));
        EXPECT_EQ(e.window, h);
    }
    EXPECT_EQ(presents(), before) << "nothing is presented while paints are being handed out";

    // The next GetEvent finds the queue empty: it presents once, then waits.
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop && presents() == before) hostSleep(1);
        uiPostEvent(UiEvent{UI_MSG_TICK, a, 0, 0, 0, 0, 0});
    });
    EXPECT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_TICK));
    stop = true;
    poster.join();
    EXPECT_EQ(presents(), before + 1);

    // A key arriving between two paints is handed out after one present.
    manager->Invalidate(a);
    manager->Invalidate(b);
    ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_PAINT));
    manager->PostKey(1, 0, UI_KEY_R);
    ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_KEY_DOWN));
    EXPECT_EQ(presents(), before + 2) << "presented before the key was handed out";
    ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_PAINT));
    EXPECT_EQ(e.window, b);
    manager->PostKey(0, 0, UI_KEY_R);
    ASSERT_EQ(manager->GetEvent(&e), static_cast<int32_t>(UI_MSG_KEY_UP));
    EXPECT_EQ(presents(), before + 3);
    // No paint since: nothing more to present.
    manager->PostKey(1, 0, UI_KEY_R);
    manager->GetEvent(&e);
    EXPECT_EQ(presents(), before + 3);
}

// Where the busy icon lands on the display: the top-left of its masked
// pixels in the frame, or (-1, -1) when the frame shows none of it.
std::pair<int, int> busyIconAt(HostWindow* window, int width, int height) {
    std::vector<uint16_t> frame;
    hostWindowFrame(window, &frame);
    const UiIcon* icon = uiBusyIcon();
    for (int y = -icon->height; y < height; ++y)
        for (int x = -icon->width; x < width; ++x) {
            bool all = true;
            int seen = 0;
            for (int iy = 0; all && iy < icon->height; ++iy)
                for (int ix = 0; all && ix < icon->width; ++ix) {
                    const int i = iy * icon->width + ix;
                    if (!icon->mask[i]) continue;
                    const int fx = x + ix, fy = y + iy;
                    if (fx < 0 || fy < 0 || fx >= width || fy >= height) continue;
                    all = frame[static_cast<size_t>(fy) * width + fx] == icon->pixels[i];
                    ++seen;
                }
            if (all && seen > 100) return {x, y};
        }
    return {-1, -1};
}

TEST_F(WindowManager, BusyIndicatorIsCentredByTheRecordedPictureAndStaysUntilHidden) {
    canvas->Clear(0x001F, 0, -1, -1);
    const ImageSetHandle set = canvas->OpenImageSet("COMMON");
    ASSERT_GE(set, 0);
    const uint64_t before = presents();
    manager->SetBusyImage(set, 0, 0);
    EXPECT_EQ(presents(), before) << "recording the picture presents nothing";
    manager->ShowBusy(1, -1, -1);
    EXPECT_EQ(presents(), before + 1);
    EXPECT_EQ(busyIconAt(window, kWidth, kHeight), std::make_pair(104, 144));

    manager->ShowBusy(1, 10, 20);
    EXPECT_EQ(busyIconAt(window, kWidth, kHeight), std::make_pair(10, 20));
    // Later presents (a repaint request of the display) keep it.
    manager->Present();
    EXPECT_EQ(busyIconAt(window, kWidth, kHeight), std::make_pair(10, 20));

    manager->ShowBusy(0, 10, 20);
    EXPECT_EQ(busyIconAt(window, kWidth, kHeight), std::make_pair(-1, -1));
    std::vector<uint16_t> frame;
    hostWindowFrame(window, &frame);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x001F), kWidth * kHeight);
    canvas->CloseImageSet(set);
}

TEST_F(WindowManager, HandlesNeverWrapToNoneOrTheRootAndSkipHandlesInUse) {
    const UiHandle kept = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 10, 10, 1, 1);
    ASSERT_EQ(kept, 2);
    UiHandle previous = kept;
    // Once through every number and past the end: 65533 more windows end at
    // 65535, and the next ones start again above the kept window.
    std::vector<UiHandle> afterWrap;
    for (int i = 0; i < 65533 + 3; ++i) {
        const UiHandle h = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 10, 10, 1, 1);
        ASSERT_GE(h, 3) << "after " << previous;
        if (i < 65533)
            ASSERT_EQ(h, previous + 1);
        else
            afterWrap.push_back(h);
        previous = h;
        manager->DestroyWindow(h);
        if (i % 1000 == 0) drain();
    }
    EXPECT_EQ(afterWrap, (std::vector<UiHandle>{3, 4, 5}));
    drain();
}

TEST_F(WindowManager, EveryHandleInUseRefusesANewWindowUntilOneIsFree) {
    std::vector<UiHandle> handles;
    for (int i = 0; i < 65534; ++i) {
        const UiHandle h = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 1, 1, 1, 1);
        ASSERT_NE(h, 0) << "window " << i;
        handles.push_back(h);
        if (i % 1000 == 0) drain();
    }
    drain();
    EXPECT_EQ(manager->HandlesInUse(), 65535);
    EXPECT_EQ(manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 1, 1, 1, 1), 0);
    const UiHandle freed = handles[1000];
    ASSERT_EQ(manager->DestroyWindow(freed), freed);
    EXPECT_EQ(manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 1, 1, 1, 1), freed);
    drain();
}

TEST_F(WindowManager, DrawingByHandleLandsInTheWindowAndIsClippedToIt) {
    canvas->Clear(0, 0, -1, -1);
    const UiHandle w = shown(UI_ROOT_WINDOW, 20, 30, 50, 40);
    EXPECT_EQ(manager->SetColor(w, 0x1F800), 0xF800) << "the low 16 bits";
    manager->FillRect(w, -10, -10, 200, 200);
    manager->SetColor(w, 0x07E0);
    manager->SetPixel(w, 3, 4);
    manager->DrawHLine(w, 0, 49, 39);
    const Rgb565* p = canvas->Pixels();
    auto at = [&](int x, int y) { return p[y * kWidth + x]; };
    EXPECT_EQ(at(20, 30), 0xF800);
    EXPECT_EQ(at(69, 68), 0xF800);
    EXPECT_EQ(at(19, 30), 0) << "clipped at the window's edge";
    EXPECT_EQ(at(70, 50), 0);
    EXPECT_EQ(at(20, 70), 0);
    EXPECT_EQ(at(23, 34), 0x07E0);
    EXPECT_EQ(at(45, 69), 0x07E0);

    // An absent window draws nothing and reports failure values.
    const std::vector<Rgb565> before(p, p + kWidth * kHeight);
    EXPECT_EQ(manager->SetColor(99, 0xFFFF), 0);
    manager->FillRect(99, 0, 0, 240, 320);
    manager->SetPixel(99, 0, 0);
    EXPECT_EQ(manager->OpenFont(99, "VL_GOTHIC_N"), -1);
    EXPECT_EQ(manager->OpenImageSet(99, "COMMON"), -1);
    EXPECT_EQ(manager->SetFontSize(99, 0, 10, 10), -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p));

    // Fonts and image sets opened through a window that has gone are still
    // given back.
    const FontHandle font = manager->OpenFont(w, "VL_GOTHIC_N");
    const ImageSetHandle set = manager->OpenImageSet(w, "COMMON");
    ASSERT_GE(font, 0);
    ASSERT_GE(set, 0);
    int32_t iw = 0, ih = 0;
    manager->GetImageSize(w, set, 0, &iw, &ih);
    EXPECT_EQ(iw, 32);
    manager->DestroyWindow(w);
    manager->CloseFont(w, font);
    manager->CloseImageSet(w, set);
    EXPECT_EQ(canvas->OpenImageSet("COMMON"), set) << "the set's slot was freed and is taken again";
    canvas->CloseImageSet(set);
}

}  // namespace

namespace {

TEST_F(WindowManager, CircleOutlineAndPolygonByHandle) {
    canvas->Clear(0, 0, -1, -1);
    const UiHandle w = shown(UI_ROOT_WINDOW, 20, 30, 50, 40);
    manager->SetColor(w, 0xF800);
    manager->DrawCircle(w, 10, 10, 5);
    const Rgb565* p = canvas->Pixels();
    auto at = [&](int x, int y) { return p[y * kWidth + x]; };
    EXPECT_EQ(at(30, 35), 0xF800) << "top of the ring";
    EXPECT_EQ(at(35, 40), 0xF800) << "right of the ring";
    EXPECT_EQ(at(30, 40), 0) << "the inside stays";

    const UiPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    manager->FillPolygon(w, 4, square, 0x001F, 0x1234);
    EXPECT_EQ(at(20, 30), 0x001F);
    EXPECT_EQ(at(24, 34), 0x001F);
    EXPECT_EQ(at(25, 35), 0);

    // A window that has gone draws nothing.
    manager->DestroyWindow(w);
    const std::vector<Rgb565> before(p, p + kWidth * kHeight);
    manager->DrawCircle(w, 10, 10, 5);
    manager->FillPolygon(w, 4, square, 0xFFFF, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p));
}

TEST_F(WindowManager, DrawingByHandleFromAnotherThreadWhileWindowsComeAndGo) {
    // A render thread draws into a window the UI thread keeps replacing;
    // every drawing call must find a live window or none (under the
    // sanitizers a stale lookup shows as a use after free).
    std::atomic<UiHandle> target{shown(UI_ROOT_WINDOW, 0, 0, 100, 100)};
    std::atomic<bool> stop{false};
    std::thread painter([&] {
        const UiPoint tri[] = {{0, 0}, {30, 0}, {0, 30}};
        while (!stop) {
            const UiHandle h = target.load();
            manager->SetColor(h, 0x07E0);
            manager->DrawCircle(h, 20, 20, 15);
            manager->FillPolygon(h, 3, tri, 0x07E0, 0);
            manager->FillRect(h, 1, 1, 5, 5);
        }
    });
    for (int i = 0; i < 300; ++i) {
        const UiHandle next = shown(UI_ROOT_WINDOW, i % 50, 0, 100, 100);
        const UiHandle old = target.exchange(next);
        manager->DestroyWindow(old);
    }
    stop = true;
    painter.join();
    manager->DestroyWindow(target.load());
}

}  // namespace
