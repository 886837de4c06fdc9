/*
 * Keeps the stack of open full-screen pages and builds each page's title bar and buttons. A screen
 * pushes itself while it is constructed and leaves the stack either by uiCloseTopScreen, which
 * pops before it destroys, or through its own destructor. Keys pressed in focus children are
 * routed to HandleNavigationKey, which destroys that screen or empties the whole stack. The title
 * bar and back button can go before their screen, so their destroy events clear the screen's
 * pointers to them.
 */
#include "common/ui/widgets/screen.h"

#include <algorithm>
#include <new>

#include "common/platform/platform.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"

ScreenStack theScreenStack = {0, 0, 0, nullptr};

namespace {

constexpr int32_t kStackGrowBy = 5;

// Capacity must return to 0 along with the null array so that the next push allocates. closingAll
// is left alone, so handlers that run after the last pop can still read it.
void freeStackWhenEmpty() {
    if (theScreenStack.count > 0) return;
    delete[] theScreenStack.screens;
    theScreenStack.screens = nullptr;
    theScreenStack.capacity = 0;
}

void pushScreen(CScreen* screen) {
    ScreenStack& stack = theScreenStack;
    // Grows while one slot is still free: the first push allocates 5, and the push that finds 4
    // screens grows the array to 10.
    if (stack.count + 1 >= stack.capacity) {
        CScreen** grown = new (std::nothrow) CScreen*[stack.capacity + kStackGrowBy]();
        if (!grown) {
            platDebugPrint("screen stack: no memory for %d screens\n", stack.count + 1);
            // The screen still exists but is not on the stack, so closing all screens does not
            // reach it.
            return;
        }
        std::copy(stack.screens, stack.screens + stack.count, grown);
        delete[] stack.screens;
        stack.screens = grown;
        stack.capacity += kStackGrowBy;
    }
    stack.screens[stack.count++] = screen;
}

// Takes the screen out wherever it stands; the screens above move down.
void removeScreen(CScreen* screen) {
    ScreenStack& stack = theScreenStack;
    CScreen** end = stack.screens + stack.count;
    CScreen** found = std::find(stack.screens, end, screen);
    // Normal for a screen that uiCloseTopScreen already popped. With a freed array both ends are
    // null and the search is empty.
    if (found == end) return;
    // With A, B, C and B leaving, C moves to index 1 and slot 2 is cleared.
    std::copy(found + 1, end, found);
    stack.screens[--stack.count] = nullptr;
    freeStackWhenEmpty();
}

}  // namespace

int32_t uiCloseTopScreen() {
    ScreenStack& stack = theScreenStack;
    if (stack.count <= 0) return 0;
    // Popped before it is destroyed, so the loops that close everything advance on each pass and
    // the destructor finds nothing left to remove.
    CScreen* top = stack.screens[--stack.count];
    stack.screens[stack.count] = nullptr;
    // Taken before Destroy, so the result does not depend on what the destruction sets going.
    const int32_t left = stack.count;
    freeStackWhenEmpty();
    top->Destroy();  // it deletes itself when its destroy event is handled
    return left;
}

int32_t uiGetScreenCount() { return theScreenStack.count; }

// Matches the signal handler's signature; only the context is used.
void uiCloseAllScreens(void*, const char*, int32_t, void* context) {
    while (theScreenStack.count > 0) uiCloseTopScreen();
    if (context) theScreenStack.closingAll = 0;
}

// ---- CTitleBar --------------------------------------------------------------------------

CTitleBar::CTitleBar(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text,
                     int32_t length)
    : CStaticText(parent, x, y, w, h, text, length, 0) {}

// Replaces the static text's painting, so neither the white fill nor the text appears.
void CTitleBar::Paint(const UiEvent&) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetClientRect(&x, &y, &w, &h);
    Draw(x, y, w, h);
}

void CTitleBar::Draw(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (imageSet < 0 || imageIndex < 0) return;
    int32_t imageW = 0, imageH = 0;
    GetImageSize(imageSet, imageIndex, &imageW, &imageH);
    // A picture 100 x 30 in a bar 240 x 40 lands at 70, 5. One 260 wide starts at -10 and
    // overhangs both sides equally.
    DrawImage(x + (w - imageW) / 2, y + (h - imageH) / 2, imageSet, imageIndex);
}

// ---- CScreen ----------------------------------------------------------------------------

CScreen::CScreen(CWidget* parent, int32_t hasTitleBar, int32_t hasBackButton, int32_t hasHomeButton,
                 int32_t buttonsInFocusOrder, int32_t enabled)
    : CFocusContainer(parent, 0, 0, theScreenWidth, theScreenHeight, enabled) {
    pushScreen(this);
    int32_t titleW = 0, titleH = 0, buttonImageW = 0, buttonImageH = 0;
    GetImageSize(theMenuImages, UI_MENU_TITLE_IMAGE, &titleW, &titleH);
    GetImageSize(theMenuImages, UI_MENU_BACK_PRESSED_IMAGE, &buttonImageW, &buttonImageH);
    if (hasTitleBar) {
        // Set before the allocation, so the height stays reserved even if the bar cannot be
        // created. Without a title bar it remains 0.
        m_titleHeight = titleH;
        m_titleBar = new (std::nothrow) CTitleBar(this, 0, 0, theScreenWidth, m_titleHeight, nullptr, 0);
        if (!m_titleBar) {
            platDebugPrint("screen: no memory for its title bar\n");
        }
    }
    // The buttons are children of the bar, so without one both button flags have no effect.
    if (m_titleBar) {
        m_titleBar->Show();
        m_titleBar->AddMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, m_titleBar);
        const int32_t buttonW = buttonImageW + UI_TITLE_BUTTON_PADDING;
        // Focused and disabled buttons look like normal ones; only a press changes the picture.
        // With a back picture 40 wide each button is 60, which puts the home button at 180 on a
        // screen 240 wide.
        auto makeButton = [&](int32_t x, int32_t normal, int32_t pressed, int32_t alignment) {
            auto* button = new (std::nothrow)
                CImageButton(m_titleBar, x, 0, buttonW, m_titleHeight, theMenuImages, UI_BACKGROUND_SINGLE, 1);
            if (!button) return button;
            button->stateImages[UI_STATE_NORMAL] = normal;
            button->stateImages[UI_STATE_PRESSED] = pressed;
            button->stateImages[UI_STATE_FOCUSED] = normal;
            button->stateImages[UI_STATE_DISABLED] = normal;
            button->imageAlignment = alignment;
            button->marginX = UI_TITLE_BUTTON_MARGIN;
            button->marginY = 0;
            button->noBackgroundFill = 1;
            button->Show();
            // The bar is the button's parent, but the screen handles its focus and its back and
            // home keys.
            if (buttonsInFocusOrder) AddFocusChild(button);
            return button;
        };
        if (hasBackButton) {
            m_backButton = makeButton(0, UI_MENU_BACK_IMAGE, UI_MENU_BACK_PRESSED_IMAGE, UI_ALIGN_LEFT);
            if (m_backButton) m_backButton->AddMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, m_backButton);
        }
        if (hasHomeButton) {
            CImageButton* home = makeButton(theScreenWidth - buttonW, UI_MENU_HOME_IMAGE, UI_MENU_HOME_PRESSED_IMAGE,
                                            UI_ALIGN_RIGHT);
            // The button is its own context, which is what makes uiCloseAllScreens clear the flag.
            // No pointer to it is kept, so it needs no destroy handler.
            if (home) home->ConnectSignal("clicked", this, uiCloseAllScreens, home);
        }
    }
    theScreenStack.closingAll = 0;
}

CScreen::~CScreen() {
    removeScreen(this);
    // Widgets that outlive the screen must not call back into it.
    for (int32_t i = 0; i < ChildCount(); ++i) {
        // The same values that AddFocusChild registered with.
        Child(i)->RemoveMessageHandler(UI_MSG_KEY_DOWN, this, OnChildKeyDown, nullptr);
        Child(i)->RemoveMessageHandler(UI_MSG_KEY_UP, this, OnChildKeyUp, nullptr);
    }
    // A part destroyed earlier has left a null here, so no call reaches a dead widget.
    if (m_backButton) m_backButton->RemoveMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, m_backButton);
    if (m_titleBar) m_titleBar->RemoveMessageHandler(UI_MSG_DESTROY, this, OnPartDestroyed, m_titleBar);
}

void CScreen::Paint(const UiEvent&) {
    SetColor(0xFFFF);
    FillRect(m_x, m_y, m_w, m_h);
}

int32_t CScreen::AddFocusChild(CWidget* child) {
    // A child that is refused gets no handlers, so its keys do not come here.
    if (!AddChild(child)) return 0;
    child->AddMessageHandler(UI_MSG_KEY_DOWN, this, OnChildKeyDown, nullptr);
    child->AddMessageHandler(UI_MSG_KEY_UP, this, OnChildKeyUp, nullptr);
    return 1;
}

void CScreen::HandleNavigationKey(const UiEvent& event) {
    if (event.p2 == UI_KEY_BACK) {
        // Destroys this screen, which need not be the top one; its destructor takes it off the
        // stack.
        Destroy();
    } else if (event.p2 == UI_KEY_HOME && !(event.p1 & 1)) {
        // Set before the first screen goes, so handlers running during the closing already see it.
        theScreenStack.closingAll = 1;
        while (theScreenStack.count > 0) uiCloseTopScreen();
    }
}

void CScreen::OnChildKeyDown(void* screen, const UiEvent& event, void*) {
    static_cast<CScreen*>(screen)->HandleNavigationKey(event);
}

void CScreen::OnChildKeyUp(void*, const UiEvent&, void*) {}

void CScreen::OnPartDestroyed(void* screen, const UiEvent&, void* part) {
    auto* self = static_cast<CScreen*>(screen);
    // The part is only compared, never dereferenced, as it is being destroyed.
    if (part == self->m_titleBar) self->m_titleBar = nullptr;
    if (part == self->m_backButton) self->m_backButton = nullptr;
}
