// The window tree through the window manager: handles, visibility and the
// visible client rectangle, hit tests, focus hand-off on destruction.
#include "tests/common/ui/ui_fixture.h"

namespace {

class WindowTree : public UiTest {};

TEST_F(WindowTree, HandlesStartAtTwoAndCreateEventsCarryTheAbsoluteRectangle) {
    const UiHandle a = manager->CreateWindow(UI_ROOT_WINDOW, 10, 20, 100, 50, 1, 1);
    const UiHandle b = manager->CreateWindow(a, 5, 6, 30, 40, 1, 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(manager->CreateWindow(77, 0, 0, 10, 10, 1, 1), 0) << "absent parent";
    const std::vector<UiEvent> events = drain();
    ASSERT_EQ(events.size(), 2u) << describeAll(events);
    EXPECT_TRUE(events[0] == (Ev{UI_MSG_CREATE, a, 10, 20, 100, 50}));
    EXPECT_EQ(events[0].aux, UI_ROOT_WINDOW);
    EXPECT_TRUE(events[1] == (Ev{UI_MSG_CREATE, b, 15, 26, 30, 40}));
    EXPECT_EQ(events[1].aux, a);
    EXPECT_EQ(manager->IsWindowVisible(a), 0) << "windows start hidden";
    EXPECT_EQ(manager->IsWindowVisible(UI_ROOT_WINDOW), 1);
}

TEST_F(WindowTree, DestroyingTheRootOrAnAbsentWindowChangesNothing) {
    shown(UI_ROOT_WINDOW, 0, 0, 50, 50);
    drain();
    EXPECT_EQ(manager->DestroyWindow(UI_ROOT_WINDOW), 0);
    EXPECT_EQ(manager->DestroyWindow(99), 0);
    EXPECT_EQ(manager->DestroyWindow(UI_NO_WINDOW), 0);
    EXPECT_EQ(manager->HideWindow(UI_ROOT_WINDOW), 0);
    EXPECT_EQ(manager->HasPendingEvents(), 0);
    EXPECT_EQ(manager->IsWindowVisible(UI_ROOT_WINDOW), 1);
}

TEST_F(WindowTree, ShowingUnderAHiddenParentWaitsForTheParent) {
    const UiHandle parent = manager->CreateWindow(UI_ROOT_WINDOW, 0, 0, 100, 100, 1, 1);
    const UiHandle child = manager->CreateWindow(parent, 10, 10, 20, 20, 1, 1);
    const UiHandle hiddenChild = manager->CreateWindow(parent, 40, 10, 20, 20, 1, 1);
    drain();
    EXPECT_EQ(manager->ShowWindow(child), 0);
    EXPECT_EQ(manager->HasPendingEvents(), 0) << "no show and no paint while the parent is hidden";
    EXPECT_EQ(manager->IsWindowVisible(child), 0);

    EXPECT_EQ(manager->ShowWindow(parent), 1);
    std::vector<UiEvent> events = drain();
    EXPECT_EQ(describeAll(only(events, {UI_MSG_SHOW, UI_MSG_PAINT})),
              describeAll(std::vector<Ev>{{UI_MSG_SHOW, parent},
                                          {UI_MSG_SHOW, child},
                                          {UI_MSG_PAINT, parent, 0, 0, 100, 100},
                                          {UI_MSG_PAINT, child, 0, 0, 20, 20}}));
    EXPECT_EQ(manager->IsWindowVisible(child), 1);
    EXPECT_EQ(manager->IsWindowVisible(hiddenChild), 0) << "a child never shown stays hidden";

    // Hiding posts one hide event, for the hidden window only, and repaints
    // what is still visible.
    const UiHandle other = shown(UI_ROOT_WINDOW, 100, 0, 100, 100);
    drain();
    EXPECT_EQ(manager->HideWindow(parent), 1);
    events = drain();
    EXPECT_EQ(describeAll(events), describeAll(std::vector<Ev>{{UI_MSG_HIDE, parent},
                                                               {UI_MSG_PAINT, other, 0, 0, 100, 100}}));
    EXPECT_EQ(manager->IsWindowVisible(child), 0);

    // Showing again shows the descendants that were shown before.
    manager->ShowWindow(parent);
    events = only(drain(), {UI_MSG_SHOW});
    EXPECT_EQ(describeAll(events), describeAll(std::vector<Ev>{{UI_MSG_SHOW, parent}, {UI_MSG_SHOW, child}}));
}

// The visible client rectangle of a shown child: cut at the parent's
// visible edge when the child is at least as large as its parent.
TEST_F(WindowTree, VisibleClientRectangle) {
    struct Case {
        int parentX, parentW, childX, childW;
        int expected;
    } cases[] = {
        {0, 240, 10, 240, 230},  // as large as the parent, 10 in
        {0, 240, 10, 300, 230},  // larger
        {0, 240, 10, 100, 100},  // smaller: its own size
        {0, 240, 0, 300, 240},   // same edge, larger: the parent's visible size
        {0, 240, 0, 240, 240},   // same edge, same size
        {0, 200, 0, 100, 100},
        // A nested parent away from the screen edge cuts at its own edge.
        {100, 100, 10, 100, 90},
        {100, 100, 10, 150, 90},
        {100, 100, 150, 150, 0},  // starting beyond the parent: nothing visible
    };
    for (const Case& c : cases) {
        // The same numbers across and down, so both sides follow the same rule.
        const UiHandle parent = shown(UI_ROOT_WINDOW, c.parentX, c.parentX, c.parentW, c.parentW);
        const UiHandle child = shown(parent, c.childX, c.childX, c.childW, c.childW);
        int32_t x = -1, y = -1, w = -1, h = -1;
        ASSERT_EQ(manager->GetClientRect(child, &x, &y, &w, &h), 1);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(w, c.expected) << "parent at " << c.parentX << " width " << c.parentW << ", child at "
                                 << c.childX << " width " << c.childW;
        EXPECT_EQ(h, c.expected);
        manager->DestroyWindow(parent);
    }
    int32_t w = 7;
    EXPECT_EQ(manager->GetClientRect(99, nullptr, nullptr, &w, nullptr), 0);
    EXPECT_EQ(w, 7) << "nothing written for an absent window";
}

TEST_F(WindowTree, HitTestsFindTheDeepestVisibleWindow) {
    const UiHandle top = shown(UI_ROOT_WINDOW, 0, 0, 240, 160);
    const UiHandle bottom = shown(UI_ROOT_WINDOW, 0, 160, 200, 160);
    const UiHandle inner = shown(top, 10, 10, 100, 50);
    const UiHandle overlapping = shown(top, 50, 20, 100, 50);  // created later: on top
    const UiHandle hidden = manager->CreateWindow(bottom, 0, 0, 200, 160, 1, 1);
    (void)hidden;
    struct Case {
        int x, y;
        UiHandle expected;  // 0: nothing hit
        int localX = 0, localY = 0;
    } cases[] = {
        {5, 5, top, 5, 5},
        {20, 20, inner, 10, 10},
        {60, 30, overlapping, 10, 10},
        {120, 65, overlapping, 70, 45},
        {110, 15, top, 110, 15},       // inside the window, outside its children
        {150, 200, bottom, 150, 40},   // the hidden child is not hit
        {220, 200, UI_NO_WINDOW},      // inside the root, outside every window
        {240, 10, UI_NO_WINDOW},       // the right edge is outside
        {-1, 10, UI_NO_WINDOW},
    };
    drain();
    for (const Case& c : cases) {
        manager->PostPen(1, 0, 0, c.x, c.y);
        manager->PostPen(0, 0, 0, c.x, c.y);
        const std::vector<UiEvent> events = drain();
        if (c.expected == UI_NO_WINDOW) {
            EXPECT_TRUE(events.empty()) << c.x << "," << c.y << ": " << describeAll(events);
            continue;
        }
        ASSERT_EQ(events.size(), 2u) << c.x << "," << c.y;
        EXPECT_TRUE(events[0] == (Ev{UI_MSG_PEN_DOWN, c.expected, 0, 0, c.localX, c.localY}))
            << c.x << "," << c.y << ": " << describe(events[0]);
    }
}

TEST_F(WindowTree, FocusLeavesADestroyedSubtreeForTheLastFocusableSibling) {
    const UiHandle screen = shown(UI_ROOT_WINDOW, 0, 0, 240, 320);
    const UiHandle first = shown(screen, 0, 0, 50, 50, 1);
    const UiHandle plain = shown(screen, 0, 50, 50, 50, 0);
    const UiHandle group = shown(screen, 0, 100, 100, 100, 1);
    const UiHandle inGroup = shown(group, 0, 0, 50, 50, 1);
    const UiHandle last = shown(screen, 0, 200, 50, 50, 1);
    ASSERT_EQ(manager->SetFocus(last), 1);
    std::vector<UiEvent> events = drain();
    EXPECT_EQ(describeAll(only(events, {UI_MSG_SET_FOCUS, UI_MSG_KILL_FOCUS})),
              describeAll(std::vector<Ev>{{UI_MSG_KILL_FOCUS, UI_ROOT_WINDOW}, {UI_MSG_SET_FOCUS, last}}));

    // The last focusable sibling still there is the group.
    manager->DestroyWindow(last);
    events = only(drain(), {UI_MSG_DESTROY, UI_MSG_SET_FOCUS, UI_MSG_KILL_FOCUS});
    EXPECT_EQ(describeAll(events),
              describeAll(std::vector<Ev>{{UI_MSG_DESTROY, last}, {UI_MSG_SET_FOCUS, group}}));
    EXPECT_EQ(manager->FocusHandle(), group);

    // A focus deep inside a destroyed subtree climbs out of it level by
    // level; children are destroyed before their parents.
    manager->SetFocus(inGroup);
    drain();
    manager->DestroyWindow(group);
    events = only(drain(), {UI_MSG_DESTROY, UI_MSG_SET_FOCUS});
    EXPECT_EQ(describeAll(events), describeAll(std::vector<Ev>{{UI_MSG_DESTROY, inGroup},
                                                               {UI_MSG_DESTROY, group},
                                                               {UI_MSG_SET_FOCUS, first}}));

    // A sibling that cannot take the focus is passed over; with none left
    // the parent takes it.
    manager->DestroyWindow(first);
    drain();
    EXPECT_EQ(manager->FocusHandle(), screen);
    manager->DestroyWindow(screen);
    events = only(drain(), {UI_MSG_DESTROY, UI_MSG_SET_FOCUS});
    EXPECT_EQ(describeAll(events), describeAll(std::vector<Ev>{{UI_MSG_DESTROY, plain},
                                                               {UI_MSG_DESTROY, screen},
                                                               {UI_MSG_SET_FOCUS, UI_ROOT_WINDOW}}));
    EXPECT_EQ(manager->HandlesInUse(), 1) << "every handle of the destroyed subtrees is free again";
}

TEST_F(WindowTree, DestroyPurgesWhatIsQueuedForTheWindowAndRepaints) {
    const UiHandle keep = shown(UI_ROOT_WINDOW, 0, 0, 100, 100);
    const UiHandle gone = shown(UI_ROOT_WINDOW, 100, 0, 100, 100);
    drain();
    manager->SetFocus(gone);
    manager->PostKey(1, 0, UI_KEY_R);
    manager->Invalidate(gone);
    manager->DestroyWindow(gone);
    const std::vector<UiEvent> events = drain();
    EXPECT_EQ(describeAll(events),
              describeAll(std::vector<Ev>{{UI_MSG_KILL_FOCUS, UI_ROOT_WINDOW},
                                          {UI_MSG_DESTROY, gone},
                                          {UI_MSG_SET_FOCUS, keep},
                                          {UI_MSG_PAINT, keep, 0, 0, 100, 100}}));
}

}  // namespace
