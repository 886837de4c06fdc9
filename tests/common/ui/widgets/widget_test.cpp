// The widget base: dispatch to the virtual operations and the message
// handlers, named signals, timers, self-deletion on the destroy event and
// destroying from anywhere, and draw items.
#include <string>
#include <vector>

#include "common/ui/window/widget_timer.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Drives widgets with events, either handed straight to HandleEvent or sent through the registry
// and the manager's queue, and checks what happened and in which order. Probe operations and
// several handlers append lines to the shared log, which tests clear just before the step they
// examine; other handlers count calls or collect texts in a struct passed as their target. Widgets
// are made with new and delete themselves once their destroy event is dispatched, so tests end
// them with Destroy and not with delete. Destroy marks a widget at once, while its close and
// deletion wait for that event.
std::vector<std::string> theLog;

// Notes every virtual operation it receives and, when deleted, that too.
class Probe : public CWidget {
public:
    Probe(const char* name, CWidget* parent = nullptr, int x = 0, int y = 0, int w = 100, int h = 50)
        : CWidget(parent, x, y, w, h, 1), m_name(name) {}
    // Logs the moment of deletion. The name is still usable here because members are destroyed
    // after the destructor's body.
    ~Probe() override { note("deleted"); }
    void OnCreate(const UiEvent&) override { note("create"); }
    void OnClose(const UiEvent&) override { note("close"); }
    void OnShow(const UiEvent&) override { note("show"); }
    void OnHide(const UiEvent&) override { note("hide"); }
    // Notes the paint before the hook runs, so whatever the hook logs comes after "paint" in the
    // expected lists. The hook may call Destroy on this very probe.
    void Paint(const UiEvent& e) override {
        note("paint");
        if (onPaint) onPaint(this, e);
    }
    // The base call must stay: it sets the flag that IsFocused reports, which a test checks
    // through a probe.
    void OnSetFocus(const UiEvent& e) override {
        CWidget::OnSetFocus(e);
        note("focus");
    }
    void OnKillFocus(const UiEvent& e) override {
        CWidget::OnKillFocus(e);
        note("unfocus");
    }
    void OnKeyDown(const UiEvent&) override { note("keydown"); }
    void OnKeyUp(const UiEvent&) override { note("keyup"); }
    void OnPenDown(const UiEvent&) override { note("pendown"); }
    void OnPenUp(const UiEvent&) override { note("penup"); }
    void OnPenMove(const UiEvent&) override { note("penmove"); }
    void OnPenLeave(const UiEvent&) override { note("penleave"); }
    void OnPenEnter(const UiEvent&) override { note("penenter"); }

    // Builds entries such as "w paint". Public because free functions such as paintAndClose and
    // pumpInside log through the probe as well, which also exercises the object after its Destroy.
    void note(const std::string& what) { theLog.push_back(m_name + " " + what); }
    // A plain function pointer, so a hook can capture nothing and gets the probe as an argument.
    // Null means that painting is just noted.
    void (*onPaint)(Probe*, const UiEvent&) = nullptr;
    int32_t value = 42;  // read by handlers that run while the widget closes

    using CWidget::Window;

private:
    std::string m_name;
};

// A handler that notes its context (a text) and the event type.
void noteHandler(void*, const UiEvent& e, void* context) {
    // The context must point to a zero-terminated text that outlives the registration. With "twin"
    // and a paint event the entry is "twin 5".
    theLog.push_back(std::string(static_cast<const char*>(context)) + " " + std::to_string(e.type));
}

class Widget : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        theLog.clear();
    }
    // Sets just the type and the window; the remaining fields are zero, so it suits tests that
    // look at routing and not at arguments.
    static UiEvent event(uint32_t type, UiHandle window) { return UiEvent{type, window, 0, 0, 0, 0, 0}; }
};

TEST_F(Widget, EachEventTypeReachesItsOperationThenItsHandlers) {
    auto* probe = new Probe("w");
    const UiHandle h = probe->GetHandle();
    ASSERT_NE(h, 0);
    struct Case {
        uint32_t type;
        const char* operation;  // null: no virtual operation
    };
    // Covers types with and without a virtual operation. A null operation still expects both
    // handlers to run, as for 8 and 9.
    const Case cases[] = {
        {UI_MSG_QUIT, nullptr},         {UI_MSG_CREATE, "create"},      {UI_MSG_SHOW, "show"},
        {UI_MSG_HIDE, "hide"},          {UI_MSG_PAINT, "paint"},        {UI_MSG_SET_FOCUS, "focus"},
        {UI_MSG_KILL_FOCUS, "unfocus"}, {8, nullptr},                   {9, nullptr},
        {UI_MSG_KEY_DOWN, "keydown"},   {UI_MSG_KEY_UP, "keyup"},       {UI_MSG_PEN_DOWN, "pendown"},
        {UI_MSG_PEN_UP, "penup"},       {UI_MSG_PEN_MOVE, "penmove"},   {UI_MSG_PEN_LEAVE, "penleave"},
        {UI_MSG_PEN_ENTER, "penenter"}, {UI_MSG_TICK, nullptr},         {UI_MSG_GPS_FIX, nullptr},
    };
    // Writable arrays, since a handler's context is a non-const pointer and a string literal would
    // not convert to it.
    char first[] = "first", second[] = "second";
    // Everything is registered before the first event is sent, so a handler called for a foreign
    // type would show up as an extra log entry.
    for (const Case& c : cases) {
        probe->AddMessageHandler(c.type, nullptr, noteHandler, first);
        probe->AddMessageHandler(c.type, nullptr, noteHandler, second);
    }
    for (const Case& c : cases) {
        theLog.clear();
        probe->HandleEvent(event(c.type, h));
        // For paint this becomes "w paint", "first 5", "second 5"; for type 8 just "first 8",
        // "second 8". The operation precedes the handlers, and they run in registration order.
        std::vector<std::string> expected;
        if (c.operation) expected.push_back(std::string("w ") + c.operation);
        expected.push_back("first " + std::to_string(c.type));
        expected.push_back("second " + std::to_string(c.type));
        EXPECT_EQ(theLog, expected) << "type " << c.type;
    }
    // The base operations for the focus keep the flag.
    probe->HandleEvent(event(UI_MSG_SET_FOCUS, h));
    EXPECT_EQ(probe->IsFocused(), 1);
    probe->HandleEvent(event(UI_MSG_KILL_FOCUS, h));
    EXPECT_EQ(probe->IsFocused(), 0);
    probe->Destroy();
}

// Target shared by the handlers below. The call counters belong, by index, to removeSelf (0),
// removeLater (1), later (2) and appended (3).
struct Removal {
    CWidget* widget;
    int calls[4] = {};
};
// Removes its own registration while it is being called. Removal names the same type, target,
// function and context as the registration and returns 1 when it finds one.
void removeSelf(void* target, const UiEvent& e, void*) {
    auto* r = static_cast<Removal*>(target);
    ++r->calls[0];
    EXPECT_EQ(r->widget->IsDispatching(), 1);
    EXPECT_EQ(r->widget->RemoveMessageHandler(e.type, target, removeSelf, nullptr), 1);
}
void removeLater(void* target, const UiEvent& e, void*);
void later(void* target, const UiEvent&, void*) { ++static_cast<Removal*>(target)->calls[2]; }
// Removes a handler the current walk has not reached yet. The result is not checked because on a
// second walk there is nothing left to remove.
void removeLater(void* target, const UiEvent& e, void*) {
    auto* r = static_cast<Removal*>(target);
    ++r->calls[1];
    r->widget->RemoveMessageHandler(e.type, target, later, nullptr);
}
void appended(void* target, const UiEvent&, void*) { ++static_cast<Removal*>(target)->calls[3]; }
// Adds one more registration on every call, so the number of appended handlers grows by one per
// walk.
void appendOne(void* target, const UiEvent& e, void*) {
    auto* r = static_cast<Removal*>(target);
    r->widget->AddMessageHandler(e.type, target, appended, nullptr);
}

// Registration order matters: removeLater has to stand before later to cut it in time, and
// appendOne comes last so that its addition lands directly behind it.
TEST_F(Widget, HandlersMayRemoveAndAppendHandlersDuringTheWalk) {
    auto* probe = new Probe("w");
    Removal r{probe};
    probe->AddMessageHandler(UI_MSG_TICK, &r, removeSelf, nullptr);
    probe->AddMessageHandler(UI_MSG_TICK, &r, removeLater, nullptr);
    probe->AddMessageHandler(UI_MSG_TICK, &r, later, nullptr);
    probe->AddMessageHandler(UI_MSG_TICK, &r, appendOne, nullptr);
    probe->HandleEvent(event(UI_MSG_TICK, probe->GetHandle()));
    EXPECT_EQ(r.calls[0], 1);
    EXPECT_EQ(r.calls[1], 1);
    EXPECT_EQ(r.calls[2], 0) << "removed earlier in the same walk";
    EXPECT_EQ(r.calls[3], 1) << "appended during the walk and visited by it";
    EXPECT_EQ(probe->IsDispatching(), 0);
    // The removed ones are gone for good; the others stay.
    EXPECT_EQ(probe->RemoveMessageHandler(UI_MSG_TICK, &r, removeSelf, nullptr), 0);
    EXPECT_EQ(probe->RemoveMessageHandler(UI_MSG_TICK, &r, later, nullptr), 0);
    // The second walk meets removeLater, appendOne and the handler appended before, then the one
    // appended just now. That adds two calls to the earlier one, which makes 3.
    probe->HandleEvent(event(UI_MSG_TICK, probe->GetHandle()));
    EXPECT_EQ(r.calls[0], 1);
    EXPECT_EQ(r.calls[1], 2);
    EXPECT_EQ(r.calls[3], 3) << "the first appended one, then one appended per walk";

    // Two identical registrations are both called; one removal takes the first.
    char twin[] = "twin";
    probe->AddMessageHandler(UI_MSG_PAINT, nullptr, noteHandler, twin);
    probe->AddMessageHandler(UI_MSG_PAINT, nullptr, noteHandler, twin);
    theLog.clear();
    probe->HandleEvent(event(UI_MSG_PAINT, probe->GetHandle()));
    EXPECT_EQ(theLog, (std::vector<std::string>{"w paint", "twin 5", "twin 5"}));
    EXPECT_EQ(probe->RemoveMessageHandler(UI_MSG_PAINT, nullptr, noteHandler, twin), 1);
    theLog.clear();
    probe->HandleEvent(event(UI_MSG_PAINT, probe->GetHandle()));
    EXPECT_EQ(theLog, (std::vector<std::string>{"w paint", "twin 5"}));
    EXPECT_EQ(probe->RemoveMessageHandler(UI_MSG_PAINT, nullptr, noteHandler, twin), 1);
    EXPECT_EQ(probe->RemoveMessageHandler(UI_MSG_PAINT, nullptr, noteHandler, twin), 0);
    probe->Destroy();
}

// Target for the signal handlers: the widget to disconnect from and the texts heard, in order.
struct Disconnecting {
    CWidget* widget;
    std::vector<std::string> heard;
};
// Records context, signal name and argument, for example "a:clicked:0", so one list shows who
// heard what.
void hear(void* target, const char* name, int32_t argument, void* context) {
    static_cast<Disconnecting*>(target)->heard.push_back(std::string(static_cast<const char*>(context)) + ":" + name +
                                                         ":" + std::to_string(argument));
}
// At file scope because the test connects with this pointer and hearAndCutNext disconnects with
// it; both must pass the same context.
char theThirdListener[] = "c";
// Records its own call first, then disconnects a listener that was connected after it. The
// expected 1 proves that the listener was still connected at that moment.
void hearAndCutNext(void* target, const char* name, int32_t argument, void* context) {
    hear(target, name, argument, context);
    EXPECT_EQ(static_cast<Disconnecting*>(target)->widget->DisconnectSignal("clicked", target, hear, theThirdListener),
              1);
}

TEST_F(Widget, SignalsReachTheHandlersOfExactlyTheirName) {
    auto* probe = new Probe("w");
    Disconnecting d{probe, {}};
    static char a[] = "a", b[] = "b", other[] = "o";
    char* c = theThirdListener;
    probe->ConnectSignal("clicked", &d, hear, a);
    probe->ConnectSignal("Clicked", &d, hear, other);
    probe->ConnectSignal("clicked", &d, hearAndCutNext, b);
    probe->ConnectSignal("clicked", &d, hear, c);
    probe->ConnectSignal("item_selected", &d, hear, other);
    // The first listener hears the signal, the second hears it and cuts the third, which is
    // therefore skipped. "Clicked" and "item_selected" are other names and stay silent.
    probe->EmitSignal("clicked", 0);
    EXPECT_EQ(d.heard, (std::vector<std::string>{"a:clicked:0", "b:clicked:0"}))
        << "in connection order, case sensitive; c was cut during the emission";
    d.heard.clear();
    probe->EmitSignal("nobody listens", 0);
    // A mere beginning of "clicked" does not match it either.
    probe->EmitSignal("click", 7);
    EXPECT_TRUE(d.heard.empty());
    probe->EmitSignal("item_selected", 3);
    EXPECT_EQ(d.heard, (std::vector<std::string>{"o:item_selected:3"}));
    EXPECT_EQ(probe->DisconnectSignal("clicked", &d, hear, c), 0) << "already gone";
    EXPECT_EQ(probe->DisconnectSignal("clicked", &d, hear, a), 1);
    EXPECT_EQ(probe->DisconnectSignal("clicked", &d, hear, a), 0);
    EXPECT_EQ(probe->DisconnectSignal("CLICKED", &d, hear, other), 0) << "names compare exactly";
    probe->Destroy();
}

// The target is the test's own counter, which must outlive the registration.
void countTick(void* target, const UiEvent& e, void*) {
    if (e.type == UI_MSG_TICK) ++*static_cast<int*>(target);
}

TEST_F(Widget, FiveTimersAtMostAndTheirTicksReachOnlyHandlers) {
    auto* probe = new Probe("w");
    EXPECT_EQ(probe->TimerSlotCount(), 0) << "no slots before the first timer";
    for (int32_t slot = 0; slot < UI_WIDGET_TIMER_SLOTS; ++slot)
        EXPECT_EQ(probe->StartTimer(UI_MSG_SPEED_ALARM, 60000), slot);
    // All five slots, 0 to 4, are taken, so a further start is refused with -1 and the count stays
    // at 5.
    EXPECT_EQ(probe->StartTimer(UI_MSG_SPEED_ALARM, 60000), -1);
    EXPECT_EQ(probe->TimerCount(), 5);
    probe->StopTimer(2);
    probe->StopTimer(2);   // empty: left alone
    probe->StopTimer(-1);  // not a slot: nothing
    // One past the last slot, so nothing is stopped. Of these four calls just the first has an
    // effect, and the count falls from 5 to 4.
    probe->StopTimer(5);
    EXPECT_EQ(probe->TimerCount(), 4);
    EXPECT_EQ(probe->StartTimer(UI_MSG_TICK, 5), 2) << "the freed slot";

    // A tick arrives as an application event: handlers only.
    int ticks = 0;
    probe->AddMessageHandler(UI_MSG_TICK, &ticks, countTick, nullptr);
    theLog.clear();
    // Takes events from the queue and dispatches ticks alone; other events are dropped, so they
    // cannot reach a probe operation and spoil the check for an empty log. The loop ends through
    // countTick.
    while (ticks < 2) {
        UiEvent e{};
        if (manager->GetEvent(&e) == static_cast<int32_t>(UI_MSG_TICK)) registry->Dispatch(e);
    }
    // The message is evaluated only when the check fails, and then the log has a first entry to
    // show.
    EXPECT_TRUE(theLog.empty()) << theLog.front();
    probe->Destroy();
    pump();  // the destructor stops the remaining timers
}

// Here the target is the closing child itself. Reading its value, still 42, shows that the object
// is intact while handlers of the destroy event run.
void closingChildSeen(void* target, const UiEvent& e, void*) {
    auto* child = static_cast<Probe*>(target);
    theLog.push_back("parent saw close of " + std::to_string(child->value) + " at " + std::to_string(e.window));
}

TEST_F(Widget, ADestroyedWidgetClosesThenItsWatchersRunThenItIsDeleted) {
    auto* parent = new Probe("parent", nullptr, 0, 0, 200, 200);
    auto* child = new Probe("child", parent, 10, 10, 50, 50);
    const UiHandle childHandle = child->GetHandle();
    child->AddMessageHandler(UI_MSG_DESTROY, child, closingChildSeen, nullptr);
    // Gets the creation events out of the way, so that the log below holds the closing alone.
    pump();
    theLog.clear();
    EXPECT_EQ(registry->Count(), 2);
    // One call on the parent takes the child along. The child closes, is watched and is deleted
    // before the parent closes, so a child can still rely on its parent.
    parent->Destroy();
    EXPECT_EQ(parent->IsDestroyed(), 1);
    pump();
    EXPECT_EQ(theLog, (std::vector<std::string>{"child close", "parent saw close of 42 at " + std::to_string(childHandle),
                                                "child deleted", "parent close", "parent deleted"}));
    EXPECT_EQ(registry->Count(), 0);
}

// Registered for the destroy event, this calls Destroy on a widget that is already being
// destroyed, which must not start a second closing.
void destroyTarget(void* target, const UiEvent&, void*) { static_cast<CWidget*>(target)->Destroy(); }
// Uses the widget after two Destroy calls: a member write and drawing calls must both be harmless
// until the event arrives.
void touchAfterDestroy(void* target, const UiEvent&, void*) {
    auto* probe = static_cast<Probe*>(target);
    probe->Destroy();
    probe->Destroy();
    probe->value = 7;  // still alive: deletion waits for the destroy event
    probe->SetColor(0xF800);
    probe->FillRect(0, 0, 10, 10);
}
void paintAndClose(Probe* probe, const UiEvent&) {
    probe->Destroy();
    probe->SetColor(0x07E0);
    probe->FillRect(0, 0, 100, 50);  // the window has gone: nothing is drawn
    probe->note("painted on");
}

TEST_F(Widget, DestroyIsIdempotentAndSafeFromHandlersAndPaint) {
    // Twice from outside: one destroy event.
    auto* twice = new Probe("twice");
    pump();
    twice->Destroy();
    twice->Destroy();
    // The events are taken out first so that they can be counted, then dispatched by hand below;
    // without that dispatch the widget would not be deleted.
    const std::vector<UiEvent> events = drain();
    EXPECT_EQ(only(events, {UI_MSG_DESTROY}).size(), 1u) << describeAll(events);
    for (const UiEvent& e : events) registry->Dispatch(e);

    // From its own key handler, and again from its own destroy handler.
    auto* keyed = new Probe("keyed");
    keyed->Show();
    keyed->AddMessageHandler(UI_MSG_KEY_DOWN, keyed, touchAfterDestroy, nullptr);
    keyed->AddMessageHandler(UI_MSG_DESTROY, keyed, destroyTarget, nullptr);
    pump();
    uiSetFocus(keyed->GetHandle());
    pump();
    theLog.clear();
    keyDown(UI_KEY_SELECT);
    // Destroy is called twice by the key handler and once more by the destroy handler, yet there
    // is one close and one deletion.
    EXPECT_EQ(theLog, (std::vector<std::string>{"keyed keydown", "keyed close", "keyed deleted"}));

    // From its own paint, which goes on drawing afterwards.
    auto* painter = new Probe("painter", nullptr, 0, 0, 100, 50);
    pump();
    // Set before Show, so that the first paint already runs the hook.
    painter->onPaint = paintAndClose;
    painter->Show();
    theLog.clear();
    pump();
    EXPECT_EQ(theLog, (std::vector<std::string>{"painter show", "painter paint", "painter painted on", "painter close",
                                                "painter deleted"}));
    // The point lies inside the 100 by 50 rectangle filled after Destroy, so it would have that
    // colour if the fill had been drawn.
    EXPECT_NE(pixel(5, 5), 0x07E0);
    EXPECT_EQ(registry->Count(), 0);
}

// A handler that runs the event loop's work itself (as a modal wait
// would): the widget's own destroy event is dispatched inside its dispatch.
struct Nested {
    CWindowManager* manager;
    CWidgetRegistry* registry;
    Probe* probe;
};
// Destroys the probe and empties the queue on the spot, so the probe's destroy event is handled
// while its tick is still being dispatched. The closing note then uses the probe, which works only
// if deletion is put off.
void pumpInside(void* target, const UiEvent&, void*) {
    auto* nested = static_cast<Nested*>(target);
    nested->probe->Destroy();
    while (nested->manager->HasPendingEvents()) {
        UiEvent e{};
        // A negative result is not dispatched.
        if (nested->manager->GetEvent(&e) >= 0) nested->registry->Dispatch(e);
    }
    nested->probe->note("still here after the nested loop");
}

TEST_F(Widget, ADestroyEventHandledInsideAnotherDispatchDeletesAfterIt) {
    auto* probe = new Probe("w");
    pump();
    Nested nested{manager.get(), registry.get(), probe};
    probe->AddMessageHandler(UI_MSG_TICK, &nested, pumpInside, nullptr);
    probe->AddMessageHandler(UI_MSG_TICK, nullptr, noteHandler, const_cast<char*>("after"));
    theLog.clear();
    // The tick runs pumpInside, whose nested loop closes the probe; the remaining tick handler
    // still runs, and deletion follows when the outer dispatch is finished.
    registry->Dispatch(event(UI_MSG_TICK, probe->GetHandle()));
    EXPECT_EQ(theLog, (std::vector<std::string>{"w close", "w still here after the nested loop",
                                                "after " + std::to_string(UI_MSG_TICK), "w deleted"}));
    EXPECT_EQ(registry->Count(), 0);
}

// Two widgets on one handle, as when a destroyed widget's handle has been
// given to a new window before the old destroy event arrives.
class OnHandle : public Probe {
public:
    // The real window is destroyed first, while GetHandle still returns its handle. The widget is
    // taken out of the registry before the handle changes and added again under the new one, at
    // the end, so registration order follows construction order.
    OnHandle(const char* name, UiHandle handle) : Probe(name) {
        uiDestroyWindow(GetHandle());
        registry()->Remove(this);
        m_handle = handle;
        registry()->Add(this);
    }
    static CWidgetRegistry* registry() { return theWidgetRegistry; }
};

TEST_F(Widget, AnOldWidgetOnAReusedHandleGetsOnlyItsDestroyEvent) {
    auto* old = new OnHandle("old", 500);
    auto* fresh = new OnHandle("new", 500);
    old->Destroy();
    EXPECT_EQ(old->Window(), UI_NO_WINDOW) << "no further window call reaches handle 500";
    theLog.clear();
    // Although the old widget was registered first, the paint goes to the new one, because the old
    // one is already marked as destroyed.
    registry->Dispatch(event(UI_MSG_PAINT, 500));
    // This one goes to the old widget, which is waiting for it. Once it is gone, the new widget
    // receives the show event and then the second destroy event.
    registry->Dispatch(event(UI_MSG_DESTROY, 500));
    registry->Dispatch(event(UI_MSG_SHOW, 500));
    EXPECT_EQ(theLog, (std::vector<std::string>{"new paint", "old close", "old deleted", "new show"}));
    registry->Dispatch(event(UI_MSG_DESTROY, 500));
    EXPECT_EQ(registry->Count(), 0);
    (void)fresh;
}

TEST_F(Widget, EnabledFlagRepaintsOnlyOnChangeAndGuardsTheFocus) {
    auto* probe = new Probe("w");
    probe->Show();
    // Clears the paint caused by Show; otherwise the next check would count it.
    pump();
    probe->SetEnabled(1);
    EXPECT_TRUE(only(drain(), {UI_MSG_PAINT}).empty()) << "the same value does not repaint";
    probe->SetEnabled(0);
    EXPECT_EQ(only(drain(), {UI_MSG_PAINT}).size(), 1u);
    const UiHandle focusBefore = manager->FocusHandle();
    // A disabled widget refuses the focus with 0 and leaves it where it was.
    EXPECT_EQ(probe->SetFocus(), 0);
    EXPECT_EQ(manager->FocusHandle(), focusBefore);
    probe->SetEnabled(1);
    EXPECT_EQ(probe->SetFocus(), 1);
    EXPECT_EQ(manager->FocusHandle(), probe->GetHandle());
    probe->Destroy();
}

class Cell : public CDrawItem {
public:
    using CDrawItem::CDrawItem;
    // Draws with the owner's drawing calls in the owner's coordinates, and leaves the owner's
    // current colour changed. A hidden item draws nothing.
    void Paint() override {
        if (!visible) return;
        owner->SetColor(0x001F);
        owner->FillRect(x, y, width, height);
    }
};
class CellOwner : public CWidget {
public:
    // The item receives its owner and a rectangle of 30 by 5 at (10, 20), covering x 10 to 39 and
    // y 20 to 24.
    CellOwner() : CWidget(nullptr, 0, 0, 100, 100, 1), cell(this, 10, 20, 30, 5) {}
    // The background has to come first, or it would cover the item.
    void Paint(const UiEvent&) override {
        SetColor(kWhite);
        FillRect(0, 0, 100, 100);
        cell.Paint();
    }
    Cell cell;
};

TEST_F(Widget, DrawItemsPaintThroughTheirOwnerWhileVisible) {
    auto* owner = new CellOwner;
    // An item starts hidden, so the first paint shows plain background at (15, 22), inside its
    // rectangle.
    EXPECT_EQ(owner->cell.visible, 0);
    owner->Show();
    pump();
    EXPECT_EQ(pixel(15, 22), kWhite);
    owner->cell.Show();
    // The test asks for the repaint itself after changing the item's visibility.
    owner->Invalidate();
    pump();
    EXPECT_EQ(pixel(15, 22), 0x001F);
    // The first column right of the item, 10 + 30, so the item has not drawn past its width.
    EXPECT_EQ(pixel(40, 22), kWhite);
    owner->cell.Hide();
    EXPECT_EQ(owner->cell.visible, 0);
    // A draw item deleted through its base is deleted whole.
    CDrawItem* loose = new Cell(owner, 0, 0, 1, 1);
    delete loose;
    owner->Destroy();
}

}  // namespace
