/*
 * Builds the main menu's picture grid, turns pen presses into item actions and keeps the hand-over
 * item current. A press is matched in two halves: pen down records the item, pen up confirms it,
 * and only a confirmed one is acted on. A background thread merely posts a message on a timer; the
 * check of the card and the change of pictures happen in the message handler. The hand-over item's
 * normal picture doubles as the state that decides whether it reacts.
 */
#include "golf/app/root/golf_menu_screen.h"

#include "common/app/app_screens.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/golf_shell.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_button.h"
#include "host/host_file.h"
#include "host/host_process.h"

GolfScreenMaker theGolfMenuScreenMakers[GOLF_MENU_SCREEN_ITEMS] = {};

namespace {
constexpr uint32_t kPollShownMs = 1000, kPollHiddenMs = 200;

bool cyclingProgramOnCard() {
    const uint32_t attributes = hostFileAttributes(GOLF_CYCLING_PROGRAM);
    return attributes != HOST_INVALID_ATTRIBUTES && !(attributes & HOST_FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

CGolfMenuScreen::CGolfMenuScreen(CWidget* parent) : CGolfRootScreen(parent, 1) {
    int32_t w = 0, h = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_MENU_FIRST_ITEM, &w, &h);
    int32_t x = 0, y = GOLF_MENU_TOP;
    for (int32_t i = 0; i < GOLF_MENU_ITEM_COUNT; ++i) {
        auto* item = new CGolfButton(this, x, y, w, h);
        item->imageSet = theMenu565Images;
        item->noCentring = 1;
        if (i == GOLF_MENU_HAND_OVER) {
            item->normalImage = item->pressedImage = GOLF_PIC_HAND_OVER_OFF;
        } else if (i == GOLF_MENU_NOTHING) {
            item->normalImage = item->pressedImage = GOLF_PIC_MENU_NOTHING;
        } else {
            // The formula would give items 9 and 10 the pictures 42 to 45, which have other uses,
            // hence the two cases above. Item 2 gets 28 and 29, item 11 gets 46 and 47.
            item->normalImage = GOLF_PIC_MENU_FIRST_ITEM + 2 * i;
            item->pressedImage = GOLF_PIC_MENU_FIRST_ITEM + 1 + 2 * i;
        }
        item->Show();
        items[i] = item;
        x += w;
        // The third column ends a row: items 0 to 2 sit at y 15, and with pictures 60 high items 3
        // to 5 sit at 15 + 60 + 7 = 82.
        if (i % 3 == 2) {
            x = 0;
            y += h + GOLF_MENU_ROW_GAP;
        }
    }
    AddMessageHandler(GOLF_MSG_MENU_POLL, this, uiMessageThunk<CGolfMenuScreen, &CGolfMenuScreen::OnMenuPoll>,
                      nullptr);
    platThreadStart(&m_poll, PollThread, this);
}

CGolfMenuScreen::~CGolfMenuScreen() {
    // The flag is set before the wake-up, so the thread finds it when its wait ends. The join
    // comes before the handler and the items go, and the walk totals are copied into the settings
    // before these are saved.
    m_pollStop = true;
    m_pollWake.Set();
    platThreadJoinIfRunning(&m_poll);
    RemoveMessageHandler(GOLF_MSG_MENU_POLL, this, uiMessageThunk<CGolfMenuScreen, &CGolfMenuScreen::OnMenuPoll>,
                         nullptr);
    golfStoreWalkTotals();
    if (theGolfSettings) theGolfSettings->Save();
    for (CGolfButton*& item : items) {
        delete item;
        item = nullptr;
    }
}

// The wake event cuts either wait short at a stop. The shorter wait while hidden lets a menu that
// returns get its first check within about 200 ms.
uint32_t CGolfMenuScreen::PollThread(void* self) {
    auto* menu = static_cast<CGolfMenuScreen*>(self);
    const UiHandle handle = menu->GetHandle();
    while (!menu->m_pollStop.load()) {
        if (uiIsWindowVisible(handle)) {
            uiPostEvent(UiEvent{GOLF_MSG_MENU_POLL, handle, 0, 0, 0, 0, 0});
            menu->m_pollWake.Wait(kPollShownMs);
        } else {
            menu->m_pollWake.Wait(kPollHiddenMs);
        }
    }
    return 0;
}

// Answers from the picture set by the last poll, so a tap agrees with what the user sees; before
// the first poll the item is off.
bool CGolfMenuScreen::HandOverPossible() const {
    const CGolfButton* item = items[GOLF_MENU_HAND_OVER];
    return item && item->normalImage != GOLF_PIC_HAND_OVER_OFF;
}

void CGolfMenuScreen::UpdateSwitchItem() {
    CGolfButton* item = items[GOLF_MENU_HAND_OVER];
    if (!item) return;
    const bool possible = cyclingProgramOnCard() && !hostWindowClassExists(GOLF_CYCLING_WINDOW_CLASS);
    item->imageSet = theMenu565Images;
    item->mode = GOLF_BUTTON_PICTURE;
    item->disabledImage = -1;
    item->normalImage = possible ? GOLF_PIC_HAND_OVER : GOLF_PIC_HAND_OVER_OFF;
    item->pressedImage = possible ? GOLF_PIC_HAND_OVER_PRESSED : GOLF_PIC_HAND_OVER_OFF;
    Invalidate();
}

void CGolfMenuScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    ShowBusy(0, 0, 0);
    DrawItems();
}

void CGolfMenuScreen::DrawItems() {
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_MENU_BACKGROUND);
    for (CGolfButton* item : items)
        if (item) item->Draw();
}

void CGolfMenuScreen::HitItems(int32_t down, int32_t x, int32_t y) {
    if (down) {
        for (int32_t i = 0; i < GOLF_MENU_ITEM_COUNT; ++i) {
            if (items[i] && items[i]->HitTest(1, x, y) == 1) {
                pressedItem = i;
                break;
            }
        }
    } else {
        // Every item gets the release, not just the pressed one, and the first that reports a
        // click counts. With pressedItem 4 and clicked 5 or -1, pressedItem becomes -1 and OnItem
        // then does nothing.
        int32_t clicked = -1;
        for (int32_t i = 0; i < GOLF_MENU_ITEM_COUNT; ++i) {
            if (!items[i]) continue;
            items[i]->HitTest(0, x, y);
            if (clicked < 0 && items[i]->clicked) clicked = i;
        }
        if (pressedItem != clicked) pressedItem = -1;
    }
    itemPenState = down ? 1 : 0;
}

void CGolfMenuScreen::PlayItemClick(int32_t item) {
    if (item < 0 || item == GOLF_MENU_NOTHING || item >= GOLF_MENU_ITEM_COUNT) return;
    if (item == GOLF_MENU_HAND_OVER && !HandOverPossible()) return;
    golfKeyClickIfEnabled();
}

void CGolfMenuScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfRootScreen::OnPenDown(event);
    HitItems(1, event.p3, event.p4);
    PlayItemClick(pressedItem);
    Invalidate();
}

void CGolfMenuScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfRootScreen::OnPenUp(event);
    HitItems(0, event.p3, event.p4);
    OnItem(pressedItem);
}

void CGolfMenuScreen::EndProgram() {
    // Destruction is posted, not carried out here, because the caller is still inside this
    // screen's pen handler.
    theInputEnabled = 0;
    uiPostEvent(UiEvent{UI_MSG_DESTROY, GetHandle(), 0, 0, 0, 0, 0});
}

void CGolfMenuScreen::OnItem(int32_t item) {
    if (item < 0 || item >= GOLF_MENU_ITEM_COUNT) return;
    if (item < GOLF_MENU_SCREEN_ITEMS) {
        if (GolfScreenMaker make = theGolfMenuScreenMakers[item]) {
            Hide();
            CGolfScreen* screen = make();
            screen->Show();
            screen->AddMessageHandler(UI_MSG_DESTROY, this, cycShowParentOnChildClose, nullptr);
        }
    } else if (item == GOLF_MENU_HAND_OVER) {
        if (!HandOverPossible()) return;
        golfStoreWalkTotals();
        if (theGolfSettings) theGolfSettings->Save();
        // The devices are closed before the other program starts, so that the two do not hold them
        // together.
        if (theGolfDeviceHooks.closeDevices) theGolfDeviceHooks.closeDevices();
        // A failed start ends the program all the same, with the power-off.
        if (hostStartProgram(GOLF_CYCLING_PROGRAM, nullptr)) theCyclingSwitched = 1;
        EndProgram();
    } else if (item == GOLF_MENU_QUIT) {
        EndProgram();
    }
    pressedItem = -1;
}
