// The window procedure's input glue: hardware keys with the driver's
// auto-repeat become key events with the long-press flag and the quit key,
// the pen is reported at its pen-down point while down, paint requests
// present.
#include "common/ui/window/ui_window_proc.h"

#include "tests/common/ui/ui_fixture.h"

namespace {

// Counts the calls made by the window procedure; locked is the one input, set by a test to choose
// the answer of IsKeyLocked.
class Hooks : public CUiInputHooks {
public:
    void OnKeyPressed(uint32_t) override { ++keysPressed; }
    void OnPenPressed() override { ++pensPressed; }
    bool IsKeyLocked() override { return locked; }
    // The conditional picks one of the two counters itself, and the increment applies to that one.
    void OnLockedInput(bool pen) override { ++(pen ? lockedPens : lockedKeys); }
    void OnShortRightRelease() override { ++shortRight; }
    bool locked = false;
    int keysPressed = 0, pensPressed = 0, lockedKeys = 0, lockedPens = 0, shortRight = 0;
};

HostMessage keyDown(char k) { return HostMessage{HOST_MSG_KEY_DOWN, static_cast<uint32_t>(k), 0, 0}; }
HostMessage keyRepeat(char k) { return HostMessage{HOST_MSG_KEY_REPEAT, static_cast<uint32_t>(k), 0, 0}; }
HostMessage keyUp(char k) { return HostMessage{HOST_MSG_KEY_UP, static_cast<uint32_t>(k), 0, 0}; }
HostMessage pen(uint32_t type, int x, int y) { return HostMessage{type, 0, x, y}; }

// A key held through the given number of auto-repeats.
std::vector<HostMessage> hold(char k, int repeats) {
    // The press counts as 1 and each repeat adds 1, so hold('L', 9) ends at count 10 and stays
    // short, while hold('L', 10) reaches 11 and becomes a long press.
    std::vector<HostMessage> m{keyDown(k)};
    for (int i = 0; i < repeats; ++i) m.push_back(keyRepeat(k));
    m.push_back(keyUp(k));
    return m;
}

Ev kd(int longPress, int code) { return Ev{UI_MSG_KEY_DOWN, UI_ROOT_WINDOW, longPress, code}; }
Ev ku(int longPress, int code) { return Ev{UI_MSG_KEY_UP, UI_ROOT_WINDOW, longPress, code}; }
// Takes the place of the long key-down when R is held; the release that follows still carries the
// long-press flag.
const Ev kQuit{UI_MSG_QUIT, UI_ROOT_WINDOW, 0, UI_KEY_QUIT};

class WindowProc : public UiTest {
protected:
    void send(const std::vector<HostMessage>& messages) {
        for (const HostMessage& m : messages) proc.OnMessage(m);
    }
    Hooks hooks;
    // Keeps the address of hooks, which is declared first so that it is constructed before proc
    // and destroyed after it. Key and pen input needs no canvas here.
    CUiWindowProc proc{nullptr, &hooks};
};

TEST_F(WindowProc, HardwareKeysWithAutoRepeat) {
    struct Case {
        const char* what;
        std::vector<HostMessage> input;
        std::vector<Ev> posted;
        int shortRight;
    };
    // L gets all ten repeats and turns long, while R stays at count 1 and is released as a short
    // press. A counter shared by both keys would give R a long press too.
    std::vector<HostMessage> interleaved{keyDown('L'), keyDown('R')};
    for (int i = 0; i < 10; ++i) interleaved.push_back(keyRepeat('L'));
    interleaved.push_back(keyUp('R'));
    interleaved.push_back(keyUp('L'));
    const Case cases[] = {
        {"L pressed briefly", hold('L', 0), {kd(0, UI_KEY_HOME), ku(0, UI_KEY_HOME)}, 0},
        {"L held to the tenth repeat", hold('L', 10),
         {kd(0, UI_KEY_HOME), kd(1, UI_KEY_HOME), ku(1, UI_KEY_HOME)}, 0},
        {"L let go at count 10: not long", hold('L', 9), {kd(0, UI_KEY_HOME), ku(0, UI_KEY_HOME)}, 0},
        {"L held on: one long press only", hold('L', 25),
         {kd(0, UI_KEY_HOME), kd(1, UI_KEY_HOME), ku(1, UI_KEY_HOME)}, 0},
        {"R held to the tenth repeat quits", hold('R', 10), {kd(0, UI_KEY_R), kQuit, ku(1, UI_KEY_R)}, 0},
        {"R let go at count 10", hold('R', 9), {kd(0, UI_KEY_R), ku(0, UI_KEY_R)}, 0},
        {"R pressed briefly", hold('R', 3), {kd(0, UI_KEY_R), ku(0, UI_KEY_R)}, 1},
        {"R pressed without repeats", hold('R', 0), {kd(0, UI_KEY_R), ku(0, UI_KEY_R)}, 1},
        {"repeats and a release without a press", {keyRepeat('L'), keyRepeat('R'), keyUp('L')}, {}, 0},
        {"other keys", {keyDown('X'), keyUp('X')}, {}, 0},
        {"both keys, counted apart", interleaved,
         {kd(0, UI_KEY_HOME), kd(0, UI_KEY_R), kd(1, UI_KEY_HOME), ku(0, UI_KEY_R), ku(1, UI_KEY_HOME)}, 1},
    };
    for (const Case& c : cases) {
        // Assigning resets the counters but keeps the object's address, so proc still reaches it.
        // The key state inside proc carries over between rows, which is why each row releases the
        // keys it presses.
        hooks = Hooks{};
        send(c.input);
        // Comparing the descriptions makes a failure print both event lists.
        EXPECT_EQ(describeAll(drain()), describeAll(c.posted)) << c.what;
        EXPECT_EQ(hooks.shortRight, c.shortRight) << c.what;
    }
}

TEST_F(WindowProc, KeyLockHoldsBackThePenAndTheLeftKeyButNotTheRight) {
    hooks.locked = true;
    // Long enough for a long press, yet the lock hook is called once for the whole hold, not again
    // when the count passes the limit.
    send(hold('L', 12));
    // Only the pen down reports locked input; the move and the release add nothing to lockedPens.
    send({pen(HOST_MSG_PEN_DOWN, 10, 10), pen(HOST_MSG_PEN_MOVE, 20, 20), pen(HOST_MSG_PEN_UP, 20, 20)});
    EXPECT_EQ(manager->HasPendingEvents(), 0);
    EXPECT_EQ(hooks.lockedKeys, 1);
    EXPECT_EQ(hooks.lockedPens, 1);
    EXPECT_EQ(hooks.keysPressed, 1) << "the key click and backlight still happen";
    EXPECT_EQ(hooks.pensPressed, 1);

    // The lock is still on, but R posts its events and its short release reaches the hook.
    send(hold('R', 2));
    EXPECT_EQ(describeAll(drain()), describeAll(std::vector<Ev>{kd(0, UI_KEY_R), ku(0, UI_KEY_R)}));
    EXPECT_EQ(hooks.shortRight, 1);
    EXPECT_EQ(hooks.lockedKeys, 1);
}

TEST_F(WindowProc, PenMovesAndReleaseComeAtThePenDownPoint) {
    // The windows lie side by side, a over x 0 to 99 and b over 100 to 199. The move to x = 150
    // would hit b, but with the pen down it is reported to a at 10,15. Once the pen is up, the
    // same position goes to b at local x 150 - 100 = 50.
    const UiHandle a = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
    const UiHandle b = shown(UI_ROOT_WINDOW, 100, 0, 100, 100);
    // Removes the events from creating and showing the windows, which would otherwise appear in
    // the first step.
    drain();
    struct Step {
        HostMessage input;
        std::vector<Ev> posted;
    } steps[] = {
        {pen(HOST_MSG_PEN_DOWN, 10, 15), {{UI_MSG_PEN_DOWN, a, 0, 0, 10, 15}}},
        {pen(HOST_MSG_PEN_MOVE, 150, 20), {{UI_MSG_PEN_MOVE, a, 1, 0, 10, 15}}},
        {pen(HOST_MSG_PEN_UP, 160, 30), {{UI_MSG_PEN_UP, a, 0, 0, 10, 15}}},
        // Without the pen down, moves and a stray release are where they happen.
        {pen(HOST_MSG_PEN_MOVE, 150, 20), {{UI_MSG_PEN_MOVE, b, 0, 0, 50, 20}}},
        {pen(HOST_MSG_PEN_UP, 150, 25), {{UI_MSG_PEN_UP, b, 0, 0, 50, 25}}},
    };
    for (const Step& s : steps) {
        proc.OnMessage(s.input);
        // Drained after every step because the queue drops a pending move when a pen up follows.
        EXPECT_EQ(describeAll(drain()), describeAll(s.posted)) << "input " << s.input.type;
    }
    EXPECT_EQ(hooks.pensPressed, 1);
}

TEST_F(WindowProc, NothingIsPostedBeforeTheWindowManagerExists) {
    // The fixture's manager object stays alive; only the registration is taken away, and it is put
    // back below.
    uiSetWindowManager(nullptr);
    send({keyDown('L'), keyRepeat('L'), pen(HOST_MSG_PEN_DOWN, 10, 10)});
    EXPECT_EQ(hooks.keysPressed + hooks.pensPressed, 0);
    uiSetWindowManager(manager.get());
    EXPECT_EQ(manager->HasPendingEvents(), 0);
    // The key went down before: its repeats and release post nothing either.
    std::vector<HostMessage> rest(10, keyRepeat('L'));
    // Ten repeats would complete a long press if the earlier key-down had been recorded, so the
    // empty queue shows that it was not.
    rest.push_back(keyUp('L'));
    send(rest);
    EXPECT_EQ(manager->HasPendingEvents(), 0);
}

TEST_F(WindowProc, PaintRequestsPresentThroughTheManagerOrTheCanvasAlone) {
    // A separate procedure, since the fixture's proc has no canvas to present.
    CUiWindowProc painter(canvas.get());
    const HostMessage paintRequest{HOST_MSG_PAINT, 0, 0, 0};
    // Taken as a baseline because the checks below count presents relative to it.
    const uint64_t before = presents();
    painter.OnMessage(paintRequest);
    EXPECT_EQ(presents(), before + 1);
    uiSetWindowManager(nullptr);
    painter.OnMessage(paintRequest);
    EXPECT_EQ(presents(), before + 2);
    // The canvas is about to go: no present through it any more.
    painter.SetCanvas(nullptr);
    painter.OnMessage(paintRequest);
    uiSetWindowManager(manager.get());
    // A null canvas stops the present with the manager registered as well as without it, so the
    // count stays at before + 2.
    painter.OnMessage(paintRequest);
    EXPECT_EQ(presents(), before + 2);
}

}  // namespace
