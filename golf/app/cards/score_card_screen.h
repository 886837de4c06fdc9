#pragma once
// The 9-hole score table of one course block: read-only for a saved round,
// where the left and middle title buttons step through the round's blocks,
// and editable for the round in play, where a row opens the number keypad
// twice (strokes, then putts) and the edits go straight into the round
// screen's record. The round screen saves its card when `changed` is set
// after the screen closes.

#include <cstdint>

#include "golf/app/records/score_card_format.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_screen.h"

class CGolfClub;
class CGolfTextBox;

enum : int32_t {
    GOLF_CARD_IN_PLAY = 0,
    GOLF_CARD_SAVED = 1,
};

// MENU565 pictures.
enum : int32_t {
    GOLF_PIC_CARD_SCREEN = 21,
    GOLF_PIC_CARD_TABLE = 22,
    GOLF_PIC_PREVIOUS_BLOCK = 58,
    GOLF_PIC_PREVIOUS_BLOCK_PRESSED = 59,
    GOLF_PIC_NEXT_BLOCK = 68,
    GOLF_PIC_NEXT_BLOCK_PRESSED = 69,
};
constexpr int32_t GOLF_CARD_ROW_HEIGHT = 22;
constexpr int32_t GOLF_CARD_COLUMNS = 4;  // hole, par, strokes, putts
constexpr int32_t GOLF_CARD_TABLE_Y = 65;
constexpr int32_t GOLF_CARD_TABLE_H = 199;
constexpr int32_t GOLF_CARD_SUMS_Y = 263;
constexpr int32_t GOLF_CARD_TOTALS_Y = 285;
// Keypad values below this are taken.
constexpr int32_t GOLF_CARD_VALUE_LIMIT = 100;
// Group 3 text: more putts than strokes.
constexpr int32_t GOLF_TEXT_PUTTS_ABOVE_STROKES = 20;

enum : int32_t {
    GOLF_CARD_STEP_STROKES = 0,
    GOLF_CARD_STEP_PUTTS = 1,
};

// The table: nine rows of four cells on the table picture, the selected
// row filled grey and framed.
class CScoreCardList : public CGolfListA {
public:
    CScoreCardList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h);

    void Draw(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void SetLayout(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   int32_t, int32_t) override {}

    // Replaces the rows with nine of "hole, par, strokes, putts" texts,
    // keeping the selection.
    void SetRows(const char* const cells[SCC_HOLES][GOLF_CARD_COLUMNS]);
    // The text of a cell (u"" outside the table).
    const char16_t* CellText(int32_t row, int32_t column) const;
};

class CScoreCardScreen : public CGolfScreen {
public:
    // kind GOLF_CARD_SAVED: a saved round (a copy its opener owns); any
    // other kind: the round in play, whose record the edits change. The
    // record outlives the screen.
    CScoreCardScreen(CWidget* parent, RoundRecord* record, int32_t kind);
    ~CScoreCardScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void OnRowSelected();
    // The keypad's and the putts notice's destroy handlers.
    void OnKeypadClosed(CGolfScreen* keypad);
    void OnPuttErrorClosed();

    // Fills the table, the course name and the six number boxes from the
    // shown block, and the title buttons a saved round steps with.
    void Refill();
    // Sums of the shown block and the totals with the block they pair with.
    struct Sums {
        int32_t par, strokes, putts;
    };
    Sums BlockSums(int32_t block, int32_t lastHole, bool parFromCourse) const;

    int32_t kind;
    RoundRecord* record;
    int32_t shownBlock = 0;
    int32_t highestBlock = 0;
    int32_t courseIndex = 0;
    int32_t lastHole = 0;
    CGolfClub* club = nullptr;  // null when the round's club could not be loaded
    CScoreCardList* table = nullptr;
    CGolfTextBox* courseName = nullptr;
    CGolfTextBox* sums[3] = {};    // par, strokes, putts of the shown block
    CGolfTextBox* totals[3] = {};  // the same with the partner block
    int32_t editRow = -1;
    int32_t editStep = GOLF_CARD_STEP_STROKES;
    int32_t editStrokes = 0;  // entered in the current edit; 0 when none
    int32_t editPutts = 0;
    // Set once any strokes or putts value was stored while the screen was
    // open: the round screen saves the card then.
    int32_t changed = 0;
    int32_t firstPaint = 1;

private:
    void OpenKeypad(int32_t step);
    int32_t ParOf(int32_t block, int32_t hole) const;  // hole 1-9
    int32_t ClubNameText(char16_t* out, int32_t capacity) const;
    int32_t CourseNameText(char16_t* out, int32_t capacity) const;

    FontHandle m_font = -1;
};
