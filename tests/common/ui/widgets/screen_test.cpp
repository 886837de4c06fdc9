// Focus containers, screens with their title bar and buttons, and the
// screen stack with its closing-all flag.
#include <string>
#include <vector>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/screen.h"
#include "common/ui/widgets/text_button.h"
#include "tests/common/ui/widget_fixture.h"

namespace {

// Fixture for screens, which enter the global screen stack when constructed, shown or not. Tests
// open screens, send keys or taps, and compare the stack's order with what they expect. Since
// destroyed widgets delete themselves, later checks use the stack and the widget registry instead
// of the old pointers.
class Screen : public WidgetTest {
protected:
    // A screen with a title bar, back and home buttons in the focus order,
    // shown (so its back button has the focus).
    CScreen* open(int32_t buttonsInFocusOrder = 1) {
        auto* screen = new CScreen(nullptr, 1, 1, 1, buttonsInFocusOrder, 1);
        screen->Show();
        pump();
        return screen;
    }
    // A copy in opening order with the top screen last. It also works on an empty stack, where the
    // array is null and the count 0.
    static std::vector<CScreen*> stack() {
        return std::vector<CScreen*>(theScreenStack.screens, theScreenStack.screens + theScreenStack.count);
    }
    // Builds an event for handlers that are called directly; its handle is 0, so it is not meant
    // for posting.
    static UiEvent key(uint32_t type, int32_t code, int32_t longPress = 0) {
        return UiEvent{type, 0, 0, longPress, code, 0, 0};
    }
};

// What a program's child-closed handler sees: the closing-all flag.
void noteClosingAll(void* flags, const UiEvent&, void*) {
    // The first argument is the pointer given at registration, here the test's vector. The flag is
    // read at the moment the destroy event is reported, not afterwards.
    static_cast<std::vector<int32_t>*>(flags)->push_back(theScreenStack.closingAll);
}

TEST_F(Screen, TitleBarWithBackAndHomeButtons) {
    CScreen* screen = open();
    EXPECT_EQ(screen->GetWidth(), kWidth);
    EXPECT_EQ(screen->GetHeight(), kHeight);
    EXPECT_EQ(screen->GetTitleHeight(), 40) << "the height of MENU 567";
    ASSERT_NE(screen->GetTitleBar(), nullptr);
    EXPECT_EQ(screen->GetTitleBar()->GetWidth(), kWidth);
    EXPECT_EQ(screen->GetTitleBar()->GetHeight(), 40);
    // Children here are the entries of the focus order. The two buttons are listed by the screen
    // although their parent widget is the title bar.
    ASSERT_EQ(screen->ChildCount(), 2);
    CWidget* back = screen->Child(0);
    CWidget* home = screen->Child(1);
    EXPECT_EQ(back, screen->GetBackButton());
    EXPECT_EQ(back->GetParent(), screen->GetTitleBar());
    EXPECT_EQ(home->GetParent(), screen->GetTitleBar());
    // Both 40 + 20 wide (MENU 139 is 40 wide), flush with the edges.
    EXPECT_EQ(back->GetX(), 0);
    EXPECT_EQ(back->GetWidth(), 60);
    EXPECT_EQ(home->GetX(), kWidth - 60);
    EXPECT_EQ(home->GetWidth(), 60);
    EXPECT_EQ(home->GetHeight(), 40);
    EXPECT_EQ(manager->FocusHandle(), back->GetHandle()) << "showing passes the focus to the first button";

    // Buttons outside the focus order, or no title bar at all.
    auto* plain = new CScreen(nullptr, 1, 1, 1, 0, 1);
    // The back button still exists and can be tapped; it is only absent from the focus order.
    EXPECT_EQ(plain->ChildCount(), 0);
    EXPECT_NE(plain->GetBackButton(), nullptr);
    auto* bare = new CScreen(nullptr, 0, 1, 1, 1, 1);
    EXPECT_EQ(bare->GetTitleBar(), nullptr);
    EXPECT_EQ(bare->GetBackButton(), nullptr);
    EXPECT_EQ(bare->GetTitleHeight(), 0);
    EXPECT_EQ(bare->ChildCount(), 0);
    // Two of the three were never shown, so construction alone puts a screen on the stack.
    EXPECT_EQ(uiGetScreenCount(), 3);
}

TEST_F(Screen, TheHomeButtonClosesEveryScreenAndClearsTheFlag) {
    std::vector<int32_t> seen;
    CScreen* first = open();
    open();
    CScreen* third = open();
    // The bottom and the top screen both report, which covers the first and the last one closed.
    first->AddMessageHandler(UI_MSG_DESTROY, &seen, noteClosingAll, nullptr);
    third->AddMessageHandler(UI_MSG_DESTROY, &seen, noteClosingAll, nullptr);
    // The button is 60 wide and 40 high at the right edge, so this is its centre.
    tap(kWidth - 30, 20);  // the top screen's home button
    EXPECT_EQ(uiGetScreenCount(), 0);
    // Emptying the stack also gives up its array, so the next screen starts from a capacity of 0.
    EXPECT_EQ(theScreenStack.screens, nullptr);
    EXPECT_EQ(theScreenStack.capacity, 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0})) << "already clear when the closed screens report";
    EXPECT_EQ(registry->Count(), 0) << "every screen, title bar and button deleted itself";
}

TEST_F(Screen, TheHomeKeyClosesEveryScreenAndLeavesTheFlagSet) {
    std::vector<int32_t> seen;
    CScreen* first = open();
    open();
    first->AddMessageHandler(UI_MSG_DESTROY, &seen, noteClosingAll, nullptr);
    // The second argument marks a long press, which must leave both screens open.
    keyDown(UI_KEY_HOME, 1);
    EXPECT_EQ(uiGetScreenCount(), 2) << "a long press of the home key closes nothing";
    keyDown(UI_KEY_HOME);
    EXPECT_EQ(uiGetScreenCount(), 0);
    // Unlike the home button, the key leaves the flag set while the destroy events are handled. A
    // handler that reads it therefore sees different values for the two ways of closing
    // everything.
    EXPECT_EQ(seen, (std::vector<int32_t>{1}));
    EXPECT_EQ(theScreenStack.closingAll, 1) << "still set after every screen has gone";
    // The constructor clears the flag. Code that relies on it has to read it before any new screen
    // is made.
    auto* next = new CScreen(nullptr, 0, 0, 0, 0, 1);
    EXPECT_EQ(theScreenStack.closingAll, 0) << "until the next screen is made";
    next->Destroy();
}

TEST_F(Screen, TheStackPopsFromTheTopAndADirectlyDestroyedScreenLeavesOnItsDestroyEvent) {
    EXPECT_EQ(uiCloseTopScreen(), 0) << "an empty stack";
    CScreen* a = open();
    CScreen* b = open();
    CScreen* c = open();
    EXPECT_EQ(stack(), (std::vector<CScreen*>{a, b, c}));
    // The back key on a child of the middle screen.
    b->HandleNavigationKey(key(UI_MSG_KEY_DOWN, UI_KEY_BACK));
    EXPECT_EQ(stack(), (std::vector<CScreen*>{a, b, c})) << "until its destroy event is handled";
    pump();
    EXPECT_EQ(stack(), (std::vector<CScreen*>{a, c}));
    // Closing through the stack removes the screen at once, without a pump. The result is 1 while
    // another screen remains below, and 0 when the last one was closed or the stack was empty.
    EXPECT_EQ(uiCloseTopScreen(), 1);
    EXPECT_EQ(stack(), (std::vector<CScreen*>{a}));
    EXPECT_EQ(uiCloseTopScreen(), 0);
    EXPECT_EQ(theScreenStack.screens, nullptr);
    pump();
    EXPECT_EQ(registry->Count(), 0);

    // The array grows by five whenever the next screen would fill it.
    std::vector<CScreen*> many;
    // Capacity starts at 0 and the first screen makes it 5. The fifth would fill those places, so
    // the array grows to 10 before it is needed.
    for (int i = 0; i < 5; ++i) many.push_back(new CScreen(nullptr, 0, 0, 0, 0, 1));
    EXPECT_EQ(theScreenStack.capacity, 10);
    EXPECT_EQ(stack(), many);
}

TEST_F(Screen, TheBackKeyOnAChildDestroysTheScreen) {
    CScreen* under = open();
    CScreen* top = open();
    keyDown(UI_KEY_BACK);  // the focus is on the top screen's back button
    // The key reached the focused button and closed the screen that lists it; the screen below is
    // untouched.
    EXPECT_EQ(stack(), (std::vector<CScreen*>{under}));
    keyDown(UI_KEY_R);
    EXPECT_EQ(uiGetScreenCount(), 1);
    (void)top;
}

// Fixture for the focus order alone, without a screen. The container is left hidden because
// showing it moves the focus, which each test triggers for itself.
class Container : public WidgetTest {
protected:
    // A container with three buttons side by side, the first disabled.
    void SetUp() override {
        WidgetTest::SetUp();
        container = new CFocusContainer(nullptr, 0, 0, kWidth, kHeight, 1);
        for (int i = 0; i < 3; ++i) {
            // Only button 0 is disabled, so the first child in order and the first one able to
            // take the focus are different.
            buttons[i] = new CTextButton(container, 10 + 70 * i, 10, 60, 30, u"B", 1, i != 0);
            buttons[i]->Show();
            EXPECT_EQ(container->AddChild(buttons[i]), 1);
        }
    }
    // The focus sits on a child, so the event is handed straight to the container. The pump
    // afterwards lets focus changes and destruction finish before the test looks.
    void keyUpOnContainer(int32_t key) {
        container->HandleEvent(UiEvent{UI_MSG_KEY_UP, container->GetHandle(), 0, 0, key, 0, 0});
        pump();
    }
    CFocusContainer* container = nullptr;
    CTextButton* buttons[3] = {};
};

TEST_F(Container, ShowingPassesTheFocusToTheFirstEnabledChild) {
    container->Show();
    pump();
    EXPECT_EQ(manager->FocusHandle(), buttons[1]->GetHandle());
    EXPECT_EQ(container->GetFocusChild(), buttons[1]);
    EXPECT_EQ(container->IsFocused(), 0) << "the container gave the focus away";
    // A refused request returns 0 and keeps the remembered child, so a failed call does not lose
    // the focus position.
    EXPECT_EQ(container->FocusChild(buttons[0]), 0) << "disabled";
    EXPECT_EQ(container->FocusChild(container), 0) << "not a child";
    EXPECT_EQ(container->GetFocusChild(), buttons[1]);
}

TEST_F(Container, PreviousAndNextKeysWrapAndStopAtADisabledNeighbour) {
    container->Show();
    pump();
    keyUpOnContainer(UI_KEY_NEXT);
    EXPECT_EQ(container->GetFocusChild(), buttons[2]);
    keyUpOnContainer(UI_KEY_NEXT_ALT);  // after the last: the first, which is disabled
    // From button 2 the next place wraps to button 0. A disabled neighbour stops the move; the
    // search does not go on to button 1.
    EXPECT_EQ(container->GetFocusChild(), buttons[2]);
    buttons[0]->SetEnabled(1);
    keyUpOnContainer(UI_KEY_NEXT);
    EXPECT_EQ(container->GetFocusChild(), buttons[0]);
    EXPECT_EQ(manager->FocusHandle(), buttons[0]->GetHandle());
    keyUpOnContainer(UI_KEY_PREV_ALT);  // before the first: the last
    EXPECT_EQ(container->GetFocusChild(), buttons[2]);
    keyUpOnContainer(UI_KEY_PREV);
    EXPECT_EQ(container->GetFocusChild(), buttons[1]);
    keyUpOnContainer(UI_KEY_SELECT);  // not a navigation key
    EXPECT_EQ(container->GetFocusChild(), buttons[1]);
    container->closeOnBack = 0;
    keyUpOnContainer(UI_KEY_BACK);
    EXPECT_EQ(container->IsDestroyed(), 0);
    container->closeOnBack = 1;
    keyUpOnContainer(UI_KEY_BACK);
    // The container has deleted itself by now, so the registry is asked instead of the container
    // pointer.
    EXPECT_EQ(registry->Count(), 0) << "the container and its buttons are gone";
}

TEST_F(Container, ADestroyedChildLeavesTheFocusOrder) {
    container->Show();
    pump();
    buttons[1]->Destroy();
    pump();
    EXPECT_EQ(container->ChildCount(), 2);
    // The container forgets the destroyed child instead of choosing a neighbour, and the next and
    // previous keys need a remembered child to start from.
    EXPECT_EQ(container->GetFocusChild(), nullptr);
    keyUpOnContainer(UI_KEY_NEXT);  // no remembered child: nothing
    EXPECT_EQ(container->GetFocusChild(), nullptr);
    // Receiving the focus searches the order from its beginning again. Button 0 is disabled and
    // button 1 gone, which leaves button 2.
    container->HandleEvent(UiEvent{UI_MSG_SET_FOCUS, container->GetHandle(), 0, 0, 0, 0, 0});
    pump();
    EXPECT_EQ(container->GetFocusChild(), buttons[2]);
}

TEST_F(Screen, WidgetsOutlivingTheirScreenNeverCallBackIntoIt) {
    // A widget of another window tree in a screen's and a container's
    // focus order, alive after both have gone.
    auto* stranger = new CTextButton(nullptr, 0, 300, 50, 20, u"S", 1, 1);
    stranger->Show();
    // The screen's own buttons stay out of the focus order, so the stranger is its only entry.
    CScreen* screen = open(0);
    screen->AddFocusChild(stranger);
    auto* container = new CFocusContainer(nullptr, 0, 0, 10, 10, 1);
    container->AddChild(stranger);
    uiCloseTopScreen();
    container->Destroy();
    pump();
    EXPECT_EQ(uiGetScreenCount(), 0);
    // The stranger takes the focus after both owners are gone. A back key still routed to either
    // of them would call into a deleted object.
    uiSetFocus(stranger->GetHandle());
    keyDown(UI_KEY_BACK);  // no longer routed to the screen
    stranger->Destroy();
    pump();
    EXPECT_EQ(registry->Count(), 0);
}

TEST_F(Screen, TheTitleBarDrawsItsPictureCentredAndNoText) {
    auto* bar = new CTitleBar(nullptr, 0, 200, 240, 40, u"Title", 5);
    EXPECT_EQ(bar->IsEnabled(), 0);
    EXPECT_EQ(bar->GetLength(), 5) << "the text is kept";
    // Row 220 runs through the middle of the bar, where a text would be drawn. Later checks
    // compare rows 204 and 205 with this sample, so they rely on a background that is the same
    // down each column.
    std::vector<Rgb565> before;
    for (int x = 0; x < 240; ++x) before.push_back(pixel(x, 220));
    bar->Show();
    pump();
    for (int x = 0; x < 240; ++x) EXPECT_EQ(pixel(x, 220), before[x]) << "nothing without a picture, text included";
    bar->imageSet = testImages;
    // (240 - 120) / 2 = 60 and (40 - 30) / 2 = 5, so the picture covers x 60 to 179 and y 205 to
    // 234. The checks take two opposite corners and the pixels just outside the first.
    bar->imageIndex = pic::kZone0;  // 120 x 30 in 240 x 40: at (60, 5)
    bar->Invalidate();
    pump();
    EXPECT_EQ(pixel(60, 205), pic::kColour[pic::kZone0]);
    EXPECT_EQ(pixel(179, 234), pic::kColour[pic::kZone0]);
    EXPECT_EQ(pixel(59, 205), before[59]);
    EXPECT_EQ(pixel(60, 204), before[60]);
}

}  // namespace
