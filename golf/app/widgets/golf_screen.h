#pragma once
// The base of every golf screen below the status strip: a focus container
// at (0, 32) filling the rest of the display, with three title buttons
// along its bottom edge, kept on the golf program's own stack of open
// screens. Its pen handlers turn presses on the title buttons into a
// pressed index that the derived screen reads in its own pen-up; its paint
// closes the screen after a release on a right button that shows the back
// picture; a short release of the right key sets the touch lock.
//
// Derived screens call the base Paint, OnPenDown and OnPenUp first. The
// root screen's background workers belong to the root screen itself.

#include <atomic>
#include <cstdint>

#include "common/ui/widgets/focus_container.h"
#include "golf/app/widgets/golf_button.h"

// The golf program's application event codes, posted by workers and timers
// to their screen's window.
enum : uint32_t {
    GOLF_MSG_GPS = 260,             // a new fix (every second)
    GOLF_MSG_TIMEOUT = 290,         // a message box's or the calibration's time-out
    GOLF_MSG_WAIT_ANIMATION = 297,  // the GPS course search's waiting dots
    GOLF_MSG_COMPASS = 300,         // the heading changed
    GOLF_MSG_POWER = 301,           // the power supply or battery level changed
    GOLF_MSG_PEDOMETER = 303,
    GOLF_MSG_STEPS = 304,           // the step counter was read
    GOLF_MSG_LOCK = 306,            // the touch lock is on
    GOLF_MSG_SAVE_TICK = 308,
    GOLF_MSG_TICK = 309,
    GOLF_MSG_SECOND = 400,
    GOLF_MSG_MENU_POLL = 401,
    GOLF_MSG_DISTANCE_GPS = 402,
};

// The height of the status strip above every golf screen.
constexpr int32_t GOLF_STATUS_HEIGHT = 32;
// MENU565 picture whose size is every title button's size: the back button.
constexpr int32_t GOLF_PIC_BACK = 48;
constexpr int32_t GOLF_PIC_BACK_PRESSED = 49;
// MENU4444 back picture of the dark screens; a right button showing it closes too.
constexpr int32_t GOLF_PIC_BACK_DARK = 5;
constexpr int32_t GOLF_SCREEN_STACK_STEP = 5;

enum : int32_t {
    GOLF_TITLE_LEFT = 0,
    GOLF_TITLE_MIDDLE = 1,
    GOLF_TITLE_RIGHT = 2,
    GOLF_TITLE_COUNT = 3,
};

class CGolfScreen : public CFocusContainer {
public:
    // The container below the status strip, pushed on theGolfScreenStack,
    // with its three title buttons (image set MENU565, no pictures, shown).
    CGolfScreen(CWidget* parent, int32_t enabled);
    // Leaves theGolfScreenStack wherever it stands; deletes the title buttons.
    ~CGolfScreen() override;

    // The root screen starts and stops its workers here; others do nothing.
    void OnCreate(const UiEvent& event) override;
    void OnClose(const UiEvent& event) override;
    void OnShow(const UiEvent& event) override { IgnoreEvent(event); }
    void OnHide(const UiEvent& event) override { IgnoreEvent(event); }
    // Fills nothing. Draws the title buttons unless theSkipBaseTitleButtons
    // is set; after a pen-up on a title button clears the pressed index,
    // destroying the screen first when it was the back button.
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override { IgnoreEvent(event); }
    // A short release of the right key sets the touch lock.
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenMove(const UiEvent& event) override { IgnoreEvent(event); }
    void OnPenLeave(const UiEvent& event) override { IgnoreEvent(event); }
    void OnPenEnter(const UiEvent& event) override { IgnoreEvent(event); }
    void PlayClick() override {}

    // A release on a right button that shows the back picture, which the
    // next paint acts on by closing the screen.
    bool BackReleased() const;
    // False for pen events that reach the screen after it stopped taking
    // taps: hidden under a child of its own, or closing after a back release.
    bool TakesTaps() const;
    // Each title button that has a normal picture.
    void DrawTitleButtons();
    // The pressed index from a pen event at (x, y) in the window: the first
    // title button, left to right, that HitTest presses (down) or reports
    // clicked (up); -1 for none. A pen-down on one plays the key click.
    void HitTitleButtons(int32_t down, int32_t x, int32_t y);

    CGolfButton* titleButtons[GOLF_TITLE_COUNT] = {};
    int32_t pressedTitleButton = -1;
    int32_t penState = 0;  // 1 after a pen-down on the screen, 0 after the pen-up
};

// The open golf screens, the last one in front. The array grows by five
// entries when count + 1 reaches the capacity and is freed at count 0.
struct GolfScreenStack {
    int32_t count = 0;
    int32_t capacity = 0;
    CGolfScreen** screens = nullptr;
};
extern GolfScreenStack theGolfScreenStack;

// 1 at load. While 0, the base paint draws the title buttons before the
// derived screen paints; screens that draw their own background set it for
// their lifetime and draw the buttons themselves.
extern int32_t theSkipBaseTitleButtons;
// The touch lock; the lock worker reads it from its own thread.
extern std::atomic<int32_t> theTouchLock;

// Takes the front screen off the stack and destroys its window; returns the
// number of screens left (0, and nothing done, when none is open).
int32_t golfCloseTopScreen();
int32_t golfGetScreenCount();
// The front screen, or null.
CGolfScreen* golfFrontScreen();
