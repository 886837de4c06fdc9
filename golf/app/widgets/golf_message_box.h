#pragma once
// The golf program's questions and notices: a text over a frame picture
// with one or two buttons. Releasing a button, or the optional time-out,
// leaves the answer in `result` and closes the box; the opener reads it in
// its handler of the box's destroy event, which runs before the box is
// deleted.
//
// Two classes share one body: CGolfMessageBox is a golf screen, so it sits
// on the golf open-screen stack and closing every screen down to the root
// closes it too; CGolfPopupBox is a plain focus container for the notices
// of the root screen itself, which must stay out of that stack.
//
// The boxes are made by their Show... functions and shown by the opener,
// best through golfOpenBox. No key answers or closes a box.

#include <cstdint>

#include "common/ui/widgets/focus_container.h"
#include "golf/app/widgets/golf_button.h"
#include "golf/app/widgets/golf_screen.h"

enum : int32_t {
    GOLF_BOX_OK = 0,        // one picture button
    GOLF_BOX_CANCEL = 1,    // one "CANCEL" button
    GOLF_BOX_YES_NO = 2,    // "YES" and "NO" buttons
    GOLF_BOX_QUESTION = 3,  // two picture buttons
};

// MENU4444 frames by style, and the captioned button whose size every box
// button has; MENU565 pictures of the picture buttons.
constexpr int32_t GOLF_PIC_BOX_FRAME = 86;  // + style
constexpr int32_t GOLF_PIC_BOX_BUTTON_PRESSED = 88;
constexpr int32_t GOLF_PIC_BOX_BUTTON = 89;
constexpr int32_t GOLF_PIC_BOX_YES = 77;  // 78 pressed
constexpr int32_t GOLF_PIC_BOX_NO = 79;   // 80 pressed
constexpr int32_t GOLF_PIC_BOX_OK = 85;   // 86 pressed
// The frame sits this much above the middle of the box window.
constexpr int32_t GOLF_BOX_RAISE = 16;
// The text converted for a box, its terminator included.
constexpr int32_t GOLF_BOX_TEXT_UNITS = 256;

template <class Base>
class CGolfBox : public Base {
public:
    template <class... Args>
    explicit CGolfBox(Args... args) : Base(args...) {}
    // Stops a time-out still running, then deletes the buttons.
    ~CGolfBox() override;

    // A box neither starts nor stops the screen base's workers.
    void OnCreate(const UiEvent& event) override { this->IgnoreEvent(event); }
    void OnClose(const UiEvent& event) override { this->IgnoreEvent(event); }
    // The frame and the visible buttons; then, once answered, destroys the
    // box, so that the released button is drawn once before it goes.
    void Paint(const UiEvent& event) override;
    // A short release of the right key sets the touch lock; nothing else.
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;

    // Lays the box out, once: the text box child, the buttons of the mode and,
    // for a positive time-out, its timer (no time-out when all timer slots
    // are taken). Modes outside 0..3 are taken as 0, styles other than 1
    // as 0. The gap goes around the buttons of modes 2 and 3.
    void Build(const char16_t* text, int32_t length, int32_t boxMode, int32_t boxStyle, int32_t timeoutMs,
               int32_t alignment, int32_t offsetX, int32_t offsetY, int32_t gap);
    // The time-out: answers 1 and destroys the box at once.
    void OnTimeout(const UiEvent& event);

    // The frame picture's place and size in the box window.
    void GetFrameRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);

    int32_t mode = GOLF_BOX_OK;
    int32_t result = -1;     // -1 while open; 1 first button or time-out; 0 second button
    int32_t timerSlot = -1;  // of the time-out timer; -1 when none runs
    int32_t style = 0;
    CGolfButton* firstButton = nullptr;
    CGolfButton* secondButton = nullptr;  // modes 2 and 3

protected:
    // The text of a Show... function in the units a box holds.
    void BuildA(const char* text, int32_t boxMode, int32_t boxStyle, int32_t timeoutMs, int32_t alignment,
                int32_t offsetX, int32_t offsetY, int32_t gap);

private:
    void StopTimeout();
    CGolfButton* MakeButton(int32_t x, int32_t y, int32_t w, int32_t h, ImageSetHandle set, int32_t normal,
                            int32_t pressed, const char* caption);
};

class CGolfMessageBox : public CGolfBox<CGolfScreen> {
public:
    // Unbuilt: Build lays it out.
    CGolfMessageBox() : CGolfBox<CGolfScreen>(nullptr, 1) {}

    // A new box with text textId of string group 3 and a time-out in
    // milliseconds (none when not positive).
    static CGolfMessageBox* ShowById(int32_t textId, int32_t mode, int32_t style, int32_t timeoutMs,
                                     int32_t alignment, int32_t offsetX, int32_t offsetY, int32_t gap);
    // A new box with the caller's UTF-8 text; no time-out.
    static CGolfMessageBox* ShowText(const char* text, int32_t mode, int32_t style, int32_t alignment,
                                     int32_t offsetX, int32_t offsetY, int32_t gap);
};

class CGolfPopupBox : public CGolfBox<CFocusContainer> {
public:
    // Unbuilt, at the golf screens' place: Build lays it out.
    CGolfPopupBox();

    // A new box with the caller's UTF-8 text; no time-out.
    static CGolfPopupBox* ShowText(const char* text, int32_t mode, int32_t style, int32_t alignment,
                                   int32_t offsetX, int32_t offsetY, int32_t gap);
};

// Opens a box over its opener as every golf screen does: hides the opener,
// shows the box, and when the box closes shows the opener again and then
// calls onClosed (when given) with the opener as target and the box as
// context, before the box is deleted. An opener that goes first is left
// alone by its box. Returns the box.
template <class Box>
Box* golfOpenBox(CWidget* opener, Box* box, UiMessageHandler onClosed);

// The body of golfOpenBox; boxContext is the box as onClosed reads it.
void golfOpenBoxOver(CWidget* opener, CWidget* box, void* boxContext, UiMessageHandler onClosed);

template <class Box>
Box* golfOpenBox(CWidget* opener, Box* box, UiMessageHandler onClosed) {
    golfOpenBoxOver(opener, box, box, onClosed);
    return box;
}
