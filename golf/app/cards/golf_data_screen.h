#pragma once
// The stored data: CGolfDataScreen opens the data menu (its first row) or,
// after a question, clears the recent clubs and deletes every score card
// (its second row); CGolfDataMenuScreen's one row opens the score-card
// list for the score export.

#include <cstdint>

#include "golf/app/widgets/golf_screen.h"

class CGolfMenuList;
class CGolfTextBox;
struct ClubIdList;

// Group 0 texts of the rows and the menu's title; the data screen's title
// is a group 2 text; group 3 texts of the question and the notice.
enum : int32_t {
    GOLF_TEXT_DATA_TITLE = 18,
    GOLF_TEXT_DATA_MENU = 113,
    GOLF_TEXT_DATA_CLEAR = 114,
    GOLF_TEXT_DATA_EXPORT = 115,
    GOLF_TEXT_CLEAR_QUESTION = 17,
    GOLF_TEXT_CLEAR_DONE = 10,
};
enum : int32_t {
    GOLF_DATA_ROW_MENU = 0,
    GOLF_DATA_ROW_CLEAR = 1,
};
constexpr int32_t GOLF_DATA_LIST_ROWS = 6;

class CGolfDataScreen : public CGolfScreen {
public:
    explicit CGolfDataScreen(CWidget* parent);

    void Paint(const UiEvent& event) override;
    void OnItemSelected();
    // The question's answer: 1 clears.
    void OnClearConfirmed(int32_t answer);

    CGolfTextBox* title = nullptr;
    CGolfMenuList* list = nullptr;
    ClubIdList* recentClubs = nullptr;  // of theGolfFavourites; null without them
    int32_t chosenRow = -1;
    int32_t showDone = 0;
};

class CGolfDataMenuScreen : public CGolfScreen {
public:
    explicit CGolfDataMenuScreen(CWidget* parent);

    void Paint(const UiEvent& event) override;
    void OnItemSelected();

    CGolfTextBox* title = nullptr;
    CGolfMenuList* list = nullptr;
};

// Deletes every score card of the save folder: lists and deletes again
// until none is left or a pass deletes none, as a listing holds at most
// 1000 names. The number deleted.
int32_t golfDeleteAllScoreCards();
