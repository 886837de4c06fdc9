#pragma once
// The golf main menu, the program's root screen: twelve picture items in
// three columns and four rows. Items 0-8 open the program's screens, item 9
// hands the device over to the cycling program, item 10 does nothing and
// item 11 ends the program. A poll thread keeps the hand-over item up to
// date while the menu is shown; the background workers run through the root
// screen base.

#include <atomic>
#include <cstdint>

#include "golf/app/root/golf_root_screen.h"

class CGolfButton;

constexpr int32_t GOLF_MENU_ITEM_COUNT = 12;
constexpr int32_t GOLF_MENU_SCREEN_ITEMS = 9;  // items 0-8 open a screen
enum : int32_t {
    GOLF_MENU_HAND_OVER = 9,
    GOLF_MENU_NOTHING = 10,
    GOLF_MENU_QUIT = 11,
};
// MENU565 pictures: item i of 0-8 and 11 uses 24 + 2i and 25 + 2i.
enum : int32_t {
    GOLF_PIC_MENU_BACKGROUND = 7,
    GOLF_PIC_MENU_FIRST_ITEM = 24,
    GOLF_PIC_HAND_OVER_OFF = 42,
    GOLF_PIC_HAND_OVER = 43,
    GOLF_PIC_HAND_OVER_PRESSED = 44,
    GOLF_PIC_MENU_NOTHING = 45,
};
constexpr int32_t GOLF_MENU_TOP = 15;
constexpr int32_t GOLF_MENU_ROW_GAP = 7;
// The cycling program on the card, started without a parameter.
constexpr const char16_t* GOLF_CYCLING_PROGRAM = u"\\sd card\\trevano_s.exe";

// The screens items 0-8 open, each made with new, without a parent, and
// shown by the menu. The areas that build them fill their entries; an empty
// entry leaves its item without effect.
typedef CGolfScreen* (*GolfScreenMaker)();
extern GolfScreenMaker theGolfMenuScreenMakers[GOLF_MENU_SCREEN_ITEMS];

class CGolfMenuScreen : public CGolfRootScreen {
public:
    explicit CGolfMenuScreen(CWidget* parent);
    // Stops the poll thread, then stores the walk totals and saves the
    // settings: whenever the menu goes, they are saved.
    ~CGolfMenuScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void HitItems(int32_t down, int32_t x, int32_t y);
    void PlayItemClick(int32_t item);
    void DrawItems();
    void OnItem(int32_t item);
    // Item 9 follows whether the cycling program is on the card and not
    // running; the menu repaints.
    void UpdateSwitchItem();
    bool HandOverPossible() const;

    static uint32_t PollThread(void* self);

    CGolfButton* items[GOLF_MENU_ITEM_COUNT] = {};
    int32_t itemPenState = 0;
    int32_t pressedItem = -1;

private:
    void OnMenuPoll(const UiEvent&) { UpdateSwitchItem(); }
    void EndProgram();

    std::atomic<bool> m_pollStop{false};
    CHostEvent m_pollWake{true, false};
    ThreadRecord m_poll = {};
};
