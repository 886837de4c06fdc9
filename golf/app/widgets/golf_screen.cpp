/*
 * Keeps the open screens in an array in order of construction, the last one in front, and gives
 * each a row of buttons along its bottom edge. Pen events only record which button was hit and
 * whether the pen is down; the screen's next paint acts on a release, destroying the screen for
 * the back button. A screen enters the array in its constructor and leaves it in its destructor,
 * or earlier through golfCloseTopScreen.
 */
#include "golf/app/widgets/golf_screen.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "golf/app/golf_globals.h"

GolfScreenStack theGolfScreenStack;
int32_t theSkipBaseTitleButtons = 1;
std::atomic<int32_t> theTouchLock{0};

namespace {
void pushScreen(CGolfScreen* screen) {
    GolfScreenStack& stack = theGolfScreenStack;
    // Grows while one entry is still free: at capacity 8 the eighth screen, with count 7, already
    // triggers it.
    if (stack.count + 1 >= stack.capacity) {
        const int32_t capacity = stack.capacity + GOLF_SCREEN_STACK_STEP;
        CGolfScreen** grown = new (std::nothrow) CGolfScreen*[capacity]();
        if (!grown) {
            // The screen still works; it is only not counted as open.
            platDebugPrint("golf screens: no memory for %d entries\n", capacity);
            return;
        }
        std::copy(stack.screens, stack.screens + stack.count, grown);
        delete[] stack.screens;
        stack.screens = grown;
        stack.capacity = capacity;
    }
    stack.screens[stack.count++] = screen;
}

void releaseIfEmpty() {
    GolfScreenStack& stack = theGolfScreenStack;
    if (stack.count > 0) return;
    delete[] stack.screens;
    stack.screens = nullptr;
    // Cleared with the pointer, so that the next push allocates instead of writing through null.
    stack.capacity = 0;
}

void removeScreen(CGolfScreen* screen) {
    GolfScreenStack& stack = theGolfScreenStack;
    CGolfScreen** end = stack.screens + stack.count;
    CGolfScreen** found = std::find(stack.screens, end, screen);
    // A screen may be absent, because its push found no memory or golfCloseTopScreen already took
    // it off.
    if (!stack.screens || found == end) return;
    // Closes the hole and keeps the order: removing B from A, B, C leaves A, C with C in front.
    std::copy(found + 1, end, found);
    --stack.count;
    releaseIfEmpty();
}
}  // namespace

CGolfScreen::CGolfScreen(CWidget* parent, int32_t enabled)
    : CFocusContainer(parent, 0, GOLF_STATUS_HEIGHT, theScreenWidth, theScreenHeight - GOLF_STATUS_HEIGHT, enabled) {
    pushScreen(this);
    int32_t w = 0, h = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_BACK, &w, &h);
    const int32_t screenW = GetWidth(), screenH = GetHeight();
    // The middle button touches the left one, and spare width falls before the right one: 320 wide
    // with w 96 gives 0, 96 and 224.
    const int32_t left[GOLF_TITLE_COUNT] = {0, w, screenW - w};
    for (int32_t i = 0; i < GOLF_TITLE_COUNT; ++i) {
        titleButtons[i] = new CGolfButton(this, left[i], screenH - h, w, h);
        titleButtons[i]->imageSet = theMenu565Images;
        titleButtons[i]->Show();
    }
}

CGolfScreen::~CGolfScreen() {
    // Done first, so golfFrontScreen cannot return a screen that is being torn down.
    removeScreen(this);
    for (CGolfButton*& button : titleButtons) {
        delete button;
        button = nullptr;
    }
}

void CGolfScreen::OnCreate(const UiEvent& event) { IgnoreEvent(event); }
void CGolfScreen::OnClose(const UiEvent& event) { IgnoreEvent(event); }

void CGolfScreen::DrawTitleButtons() {
    for (CGolfButton* button : titleButtons)
        if (button && button->normalImage >= 0) button->Draw();
}

bool CGolfScreen::BackReleased() const {
    // Both the press and the release set pressedTitleButton; penState 0 tells the release apart.
    if (penState != 0 || pressedTitleButton != GOLF_TITLE_RIGHT) return false;
    const CGolfButton* right = titleButtons[GOLF_TITLE_RIGHT];
    return right && (right->normalImage == GOLF_PIC_BACK || right->normalImage == GOLF_PIC_BACK_DARK);
}

bool CGolfScreen::TakesTaps() const {
    // Pen events go to the window under the pen when they come, so taps
    // queued while the screen was slow to answer still reach it after it
    // went under a child of its own, or after a back release that only its
    // next paint acts on. Taken, they would open a second child or lose
    // the back release, and the person's next taps would go astray.
    return IsVisible() && !BackReleased();
}

void CGolfScreen::Paint(const UiEvent&) {
    if (theSkipBaseTitleButtons == 0) DrawTitleButtons();
    if (penState != 0 || pressedTitleButton < 0 || pressedTitleButton >= GOLF_TITLE_COUNT) return;
    if (BackReleased()) Destroy();
    // Makes each release count once. A derived Paint that needs the button must read it before
    // calling this one.
    pressedTitleButton = -1;
}

void CGolfScreen::HitTitleButtons(int32_t down, int32_t x, int32_t y) {
    // Reset on each event, so a release off the buttons leaves -1 and Paint does nothing.
    pressedTitleButton = -1;
    for (int32_t i = 0; i < GOLF_TITLE_COUNT; ++i) {
        CGolfButton* button = titleButtons[i];
        if (!button || !button->visible || button->normalImage < 0) continue;
        if (button->HitTest(down, x, y) == 1 || button->clicked) {
            pressedTitleButton = i;
            break;
        }
    }
    if (down && pressedTitleButton >= 0) golfKeyClickIfEnabled();
    penState = down ? 1 : 0;
}

void CGolfScreen::OnPenDown(const UiEvent& event) {
    HitTitleButtons(1, event.p3, event.p4);
    // The repaint goes to the front of the stack, which need not be this screen.
    if (CGolfScreen* front = golfFrontScreen()) front->Invalidate();
}

void CGolfScreen::OnPenUp(const UiEvent& event) {
    HitTitleButtons(0, event.p3, event.p4);
    if (CGolfScreen* front = golfFrontScreen()) front->Invalidate();
}

void CGolfScreen::OnKeyUp(const UiEvent& event) {
    if (event.p2 == UI_KEY_R && (event.p1 & 1) == 0) theTouchLock = 1;
}

int32_t golfCloseTopScreen() {
    GolfScreenStack& stack = theGolfScreenStack;
    if (stack.count <= 0) return 0;
    // Popped before Destroy, so the returned count already leaves this screen out: with three open
    // it is 2. The destructor's removeScreen then finds nothing.
    CGolfScreen* front = stack.screens[--stack.count];
    releaseIfEmpty();
    front->Destroy();
    return stack.count;
}

int32_t golfGetScreenCount() { return theGolfScreenStack.count; }

CGolfScreen* golfFrontScreen() {
    const GolfScreenStack& stack = theGolfScreenStack;
    return stack.count > 0 ? stack.screens[stack.count - 1] : nullptr;
}
