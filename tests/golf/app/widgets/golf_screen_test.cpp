// The golf screen base: title buttons, closing by the back button, the
// touch lock and the stack of open screens.

#include <gtest/gtest.h>

#include "golf/app/widgets/golf_screen.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

using namespace golfpic;

namespace {

class GolfScreenTest : public GolfWidgetTest {
protected:
    // A screen whose right button shows the picture (pressed picture + 1).
    CGolfScreen* open(int32_t rightPicture) {
        // The pictures are set before Show so that the first paint already has them. The normal
        // picture also decides whether the button closes the screen, which is why tests pass it
        // in.
        auto* screen = new CGolfScreen(nullptr, 1);
        CGolfButton* right = screen->titleButtons[GOLF_TITLE_RIGHT];
        right->normalImage = rightPicture;
        right->pressedImage = rightPicture + 1;
        screen->Show();
        pump();
        return screen;
    }
    // Display coordinates of the right button's middle (the screen starts at y 32).
    static constexpr int kRightX = kWidth - kButtonW / 2;
    // Middle of the button row at the bottom edge of the display, in display coordinates, ready
    // for pens and pixel checks.
    static constexpr int kButtonsY = kHeight - kButtonH / 2;
};

TEST_F(GolfScreenTest, TitleButtonsLieAlongTheBottomSizedByTheBackPicture) {
    CGolfScreen* screen = open(GOLF_PIC_BACK);
    EXPECT_EQ(screen->GetY(), GOLF_STATUS_HEIGHT);
    EXPECT_EQ(screen->GetHeight(), kHeight - GOLF_STATUS_HEIGHT);
    const int bottom = kHeight - GOLF_STATUS_HEIGHT - kButtonH;
    // In screen coordinates: left edge, directly beside it, and right edge. Buttons without a
    // picture get the back picture's size as well.
    const int expected[3][2] = {{0, bottom}, {kButtonW, bottom}, {kWidth - kButtonW, bottom}};
    for (int i = 0; i < GOLF_TITLE_COUNT; ++i) {
        const CGolfButton* b = screen->titleButtons[i];
        EXPECT_EQ(b->x, expected[i][0]) << i;
        EXPECT_EQ(b->y, expected[i][1]) << i;
        EXPECT_EQ(b->width, kButtonW);
        EXPECT_EQ(b->height, kButtonH);
        EXPECT_EQ(b->imageSet, theMenu565Images);
        EXPECT_EQ(b->visible, 1);
    }
    // The base draws them only while theSkipBaseTitleButtons is 0.
    clearDisplay(kWhite);
    // The fixture leaves the skip flag set, so this first repaint must leave the button area
    // white. Only after the flag is cleared does the same repaint show the back picture.
    screen->Invalidate();
    pump();
    EXPECT_EQ(pixel(kRightX, kButtonsY), kWhite);
    theSkipBaseTitleButtons = 0;
    screen->Invalidate();
    pump();
    EXPECT_EQ(pixel(kRightX, kButtonsY), kBack);
    EXPECT_EQ(pixel(40, kButtonsY), kWhite) << "a button without pictures is not drawn";
}

TEST_F(GolfScreenTest, ReleasingTheBackButtonClosesOnTheFollowingPaint) {
    struct Case {
        int32_t picture;
        bool closes;
    } cases[] = {{GOLF_PIC_BACK, true}, {GOLF_PIC_BACK_DARK, true}, {GOLF_PIC_BACK_PRESSED, false}};
    // The right button closes the screen only if its normal picture is one of the two back
    // pictures. With any other, here the pressed variant, the click is merely recorded and cleared
    // by the paint.
    for (const Case& c : cases) {
        CGolfScreen* screen = open(c.picture);
        ASSERT_EQ(golfGetScreenCount(), 1);
        keyClicks = 0;
        manager->PostPen(1, 0, 0, kRightX, kButtonsY);
        manager->PostPen(0, 0, 0, kRightX, kButtonsY);
        // The pen-up is handled before the paint it asks for.
        UiEvent event{};
        // Stops right after the pen-up, while pressedTitleButton still holds the clicked button.
        // Handling the paint as well would already have closed the screen or reset the field to
        // -1.
        while (manager->HasPendingEvents() && manager->GetEvent(&event) != -1) {
            registry->Dispatch(event);
            if (event.type == UI_MSG_PEN_UP) break;
        }
        EXPECT_EQ(screen->pressedTitleButton, GOLF_TITLE_RIGHT) << c.picture << ": readable until the paint";
        EXPECT_EQ(keyClicks, 1) << "the press clicks";
        pump();
        EXPECT_EQ(golfGetScreenCount(), c.closes ? 0 : 1) << c.picture;
        if (!c.closes) {
            EXPECT_EQ(screen->pressedTitleButton, -1);
            // A screen that did not close is removed by hand, as the next case expects exactly one
            // open screen.
            screen->Destroy();
            pump();
        }
    }
}

TEST_F(GolfScreenTest, APressReleasedOutsideNeitherClicksNorCloses) {
    CGolfScreen* screen = open(GOLF_PIC_BACK);
    theSkipBaseTitleButtons = 0;
    penDown(kRightX, kButtonsY);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->pressed, 1);
    EXPECT_EQ(pixel(kRightX, kButtonsY), kBackPressed);
    // The point (100, 100) is on the screen but well above the button row, so the press is
    // dropped: no click is recorded and the normal picture returns.
    penUp(100, 100);
    EXPECT_EQ(golfGetScreenCount(), 1);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->clicked, 0);
    EXPECT_EQ(screen->pressedTitleButton, -1);
    EXPECT_EQ(pixel(kRightX, kButtonsY), kBack) << "drawn unpressed again";
    // The middle button without pictures neither reacts nor clicks.
    keyClicks = 0;
    tap(kButtonW + 10, kButtonsY);
    EXPECT_EQ(keyClicks, 0);
    EXPECT_EQ(golfGetScreenCount(), 1);
}

TEST_F(GolfScreenTest, AShortReleaseOfTheRightKeySetsTheTouchLock) {
    open(GOLF_PIC_BACK);
    keyDown(UI_KEY_R, 1);
    // Ends the press as a long one, which must leave the lock at 0. HOME is tried next to show
    // that the short release counts only for the right key.
    manager->PostKey(0, 1, UI_KEY_R);
    pump();
    EXPECT_EQ(theTouchLock, 0) << "after a long press";
    press(UI_KEY_HOME);
    EXPECT_EQ(theTouchLock, 0);
    press(UI_KEY_R);
    EXPECT_EQ(theTouchLock, 1);
}

TEST_F(GolfScreenTest, TheStackGrowsByFiveAndIsFreedWhenEmpty) {
    std::vector<CGolfScreen*> screens;
    // Capacity after each push. The fifth screen already raises it to 10 although five would fit,
    // so one place is kept free; the sixth needs no further growth.
    const int32_t capacities[] = {5, 5, 5, 5, 10, 10};
    for (int32_t expected : capacities) {
        screens.push_back(new CGolfScreen(nullptr, 1));
        EXPECT_EQ(theGolfScreenStack.capacity, expected) << screens.size() << " screens";
    }
    EXPECT_EQ(golfFrontScreen(), screens.back());
    // A screen in the middle leaves its place; the others move down.
    screens[2]->Destroy();
    pump();
    EXPECT_EQ(golfGetScreenCount(), 5);
    EXPECT_EQ(theGolfScreenStack.screens[2], screens[3]);
    int32_t left = 5;
    while (left > 0) {
        const int32_t remaining = golfCloseTopScreen();
        EXPECT_EQ(remaining, --left);
        pump();
    }
    // Closing the last screen frees the array and resets the capacity; a further close on the
    // empty stack returns 0.
    EXPECT_EQ(theGolfScreenStack.screens, nullptr);
    EXPECT_EQ(theGolfScreenStack.capacity, 0);
    EXPECT_EQ(golfCloseTopScreen(), 0);
    // The constructor puts the screen on the stack by itself, so the pointer is not needed. The
    // array must be allocated anew with five places.
    new CGolfScreen(nullptr, 1);
    EXPECT_EQ(theGolfScreenStack.capacity, 5) << "the next push starts again";
}

}  // namespace
