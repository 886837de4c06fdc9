#pragma once
// The lists of saved rounds: CScoreCardListScreen lists the score cards of
// the save folder and opens the chosen round by its mode (its courses, its
// score card or its score export); CRoundCourseListScreen lists the course
// blocks of one round and opens the shot map of the chosen one.
//
// Both fill themselves at their first paint, so the store's list is read
// again whenever a list screen opens.

#include <cstdint>
#include <string>
#include <vector>

#include "golf/app/records/score_card_format.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_screen.h"

class CGolfIconList;
class CGolfTextBox;

enum : int32_t {
    GOLF_CARDS_COURSES = 1,  // the round's courses, then their shot maps
    GOLF_CARDS_TABLE = 2,    // the score card
    GOLF_CARDS_EXPORT = 3,   // the score export
};

// MENU565 pictures of the list screens.
enum : int32_t {
    GOLF_PIC_LIST_SCREEN = 15,
};
constexpr int32_t GOLF_CARD_LIST_ROWS = 6;
// Group 0 titles of the card list by mode.
constexpr int32_t GOLF_TEXT_CARDS_TITLE = 108;
constexpr int32_t GOLF_TEXT_CARD_TABLE_TITLE = 89;
// The date digits and the extension a card's name carries beyond its club.
constexpr int32_t GOLF_CARD_NAME_TAIL = 4;

// What both lists share: the title, the six-row icon list with its page
// buttons, and the fill at the first paint.
class CGolfCardListScreen : public CGolfScreen {
public:
    ~CGolfCardListScreen() override;

    // Background, the rows on the first paint, title and page buttons.
    void Paint(const UiEvent& event) override;
    // Presses on a page button that can act go on to the list, which pages.
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    virtual void Fill() = 0;
    virtual void OnItemSelected() = 0;

    CGolfTextBox* title = nullptr;
    CGolfIconList* list = nullptr;
    CGolfButton* pageUp = nullptr;
    CGolfButton* pageDown = nullptr;
    int32_t filled = 0;

protected:
    explicit CGolfCardListScreen(CWidget* parent);
    void SetTitle(const char16_t* text, int32_t length);
    // A row of the list from code page 932 text (empty when it does not convert).
    void AddRowCp932(const char* text);

private:
    bool PageButtonActs(const CGolfButton* button) const;
};

class CScoreCardListScreen : public CGolfCardListScreen {
public:
    CScoreCardListScreen(CWidget* parent, int32_t mode);

    void Fill() override;
    void OnItemSelected() override;

    int32_t mode;
    int32_t listedCount = 0;
    // The chosen card; the screens opened from here point into it.
    RoundRecord record{};

private:
    std::vector<std::u16string> m_names;  // as listed, for the choice
};

class CRoundCourseListScreen : public CGolfCardListScreen {
public:
    // record belongs to the opener and outlives this screen.
    CRoundCourseListScreen(CWidget* parent, const char16_t* fileName, RoundRecord* record, int32_t mode);

    void Fill() override;
    void OnItemSelected() override;

    std::u16string fileName;
    RoundRecord* record;
    uint16_t clubId;
    int32_t mode;
};
