#pragma once
// A program's pages: full-screen focus containers stacked in opening order.
// A menu opens a submenu, which opens a dialog; the back key or the back
// button closes the top page, and the home key or the home button closes
// them all.
//
// A screen is pushed on theScreenStack by its constructor and leaves it
// when uiCloseTopScreen pops it or, for a screen destroyed directly, when its
// destroy event is handled. Handlers that learn of a closed child screen
// (code 2 on the child) read theScreenStack.closingAll: while it is set every
// screen is being closed and nothing is to be reopened.

#include <cstdint>

#include "common/ui/widgets/focus_container.h"
#include "common/ui/widgets/static_text.h"

class CImageButton;

// Pictures of theMenuImages that every title bar is built from.
constexpr int32_t UI_MENU_TITLE_IMAGE = 567;  // its height is the title height
constexpr int32_t UI_MENU_BACK_IMAGE = 138;
constexpr int32_t UI_MENU_BACK_PRESSED_IMAGE = 139;  // its width + 20 is each title button's width
constexpr int32_t UI_MENU_HOME_IMAGE = 334;
constexpr int32_t UI_MENU_HOME_PRESSED_IMAGE = 335;
constexpr int32_t UI_TITLE_BUTTON_PADDING = 20;
constexpr int32_t UI_TITLE_BUTTON_MARGIN = 5;

// The strip at the top of a screen, drawn from one picture centred in it.
// Its text is kept but never drawn.
class CTitleBar : public CStaticText {
public:
    CTitleBar(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text, int32_t length);

    void Paint(const UiEvent& event) override;
    // The picture centred in the rectangle when both set and index are
    // set; otherwise nothing.
    void Draw(int32_t x, int32_t y, int32_t w, int32_t h);

    ImageSetHandle imageSet = -1;
    int32_t imageIndex = -1;
};

class CScreen : public CFocusContainer {
public:
    // A hidden screen of the display's size under the parent, pushed on the
    // stack. With a title bar (as high as the title picture) it may have a
    // back button on the left (each screen connects its "clicked") and a
    // home button on the right (which closes every screen); with
    // buttonsInFocusOrder they join the focus order. Clears the closing-all
    // flag. Shown by the subclass or the opener.
    CScreen(CWidget* parent, int32_t hasTitleBar, int32_t hasBackButton, int32_t hasHomeButton,
            int32_t buttonsInFocusOrder, int32_t enabled);
    // Leaves the stack when still on it.
    ~CScreen() override;

    // Fills the screen's rectangle white.
    void Paint(const UiEvent& event) override;

    // Adds the child to the focus order and routes its key-down events to
    // HandleNavigationKey.
    int32_t AddFocusChild(CWidget* child);
    // Back key: destroys the screen. Home key (not a long press): sets the
    // closing-all flag and closes every screen. Other keys: nothing.
    void HandleNavigationKey(const UiEvent& event);

    CTitleBar* GetTitleBar() const { return m_titleBar; }
    CImageButton* GetBackButton() const { return m_backButton; }
    int32_t GetTitleHeight() const { return m_titleHeight; }

protected:
    // Null once the widget has gone.
    CTitleBar* m_titleBar = nullptr;
    CImageButton* m_backButton = nullptr;
    int32_t m_titleHeight = 0;

private:
    static void OnChildKeyDown(void* screen, const UiEvent& event, void* context);
    static void OnChildKeyUp(void* screen, const UiEvent& event, void* context);
    static void OnPartDestroyed(void* screen, const UiEvent& event, void* part);
};

// The open screens, index 0 the first opened. The array exists only while a
// screen is open.
struct ScreenStack {
    int32_t count;
    int32_t capacity;
    int32_t closingAll;
    CScreen** screens;
};
extern ScreenStack theScreenStack;

// Pops the top screen and destroys its window; returns the screens left
// (0, doing nothing, on an empty stack).
int32_t uiCloseTopScreen();
int32_t uiGetScreenCount();
// A signal handler: closes every screen; with a context (the home button
// passes itself) it then clears the closing-all flag.
void uiCloseAllScreens(void* target, const char* name, int32_t argument, void* context);
