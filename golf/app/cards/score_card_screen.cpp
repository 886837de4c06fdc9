/*
 * Shows one course block of a round as a table with sums, and lets the strokes and putts of a
 * round in play be changed. Refill rebuilds cells, sums, totals and course name from the record,
 * and the constructor, the block buttons and the end of an edit go through it. An edit is a chain
 * of boxes: a row opens the strokes keypad, its closing opens the putts keypad, and that closing
 * refills the table or reports an error and asks again. Edits go straight into the caller's
 * record, which must outlive the screen.
 */
#include "golf/app/cards/score_card_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ui/widgets/text_button.h"
#include "common/ui/widgets/widget_text.h"
#include "golf/app/cards/card_links.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_object.h"
#include "golf/course/golf_club.h"

namespace {
constexpr Rgb565 kBlack = 0x0000, kWhite = 0xFFFF, kSelectedRow = 0x8410;
constexpr char kFont[] = "VL_GOTHIC_B";
constexpr int32_t kFontSize = 16;
constexpr int32_t kTextX = 5, kTextY = 4;
constexpr int32_t kNameUnits = 128;

// A code page 932 text as UTF-16 into out; its length (0 when it does not convert).
int32_t wideText(const char* text, char16_t* out, int32_t capacity) {
    // The buffer is ended before anything can fail, so callers may use it whatever the result. The
    // capacity must be at least 1.
    out[0] = 0;
    if (!text) return 0;
    char16_t* wide = nullptr;
    const int units = crsCp932ToWide(text, &wide);
    std::unique_ptr<char16_t[]> owned(wide);
    if (units <= 0) return 0;
    // The unit count includes the closing zero. A result of 12 units gives 11 characters, and one
    // of 200 is cut to 127 in a buffer of 128.
    const int32_t length = std::min<int32_t>(units - 1, capacity - 1);
    std::copy(wide, wide + length, out);
    out[length] = 0;
    return length;
}

void setNumber(CGolfTextBox* box, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    box->SetTextA(text);
}

CGolfTextBox* numberBox(CWidget* parent, int32_t x, int32_t y, int32_t w) {
    auto* box = new CGolfTextBox(parent, x, y, w, GOLF_CARD_ROW_HEIGHT, "");
    box->SetFont(kFont, kFontSize, kFontSize);
    box->Show();
    return box;
}

void keypadClosed(void* target, const UiEvent&, void* keypad) {
    static_cast<CScoreCardScreen*>(target)->OnKeypadClosed(static_cast<CGolfScreen*>(keypad));
}

void puttErrorClosed(void* target, const UiEvent&, void*) {
    static_cast<CScoreCardScreen*>(target)->OnPuttErrorClosed();
}
}  // namespace

// ---- Table ------------------------------------------------------------------------------------

CScoreCardList::CScoreCardList(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : CGolfListA(parent, x, y, w, h, 1) {
    rowHeight = GOLF_CARD_ROW_HEIGHT;
    // A page holds every hole of the block, so the table needs no paging.
    rowsPerPage = SCC_HOLES;
}

void CScoreCardList::SetRows(const char* const cells[SCC_HOLES][GOLF_CARD_COLUMNS]) {
    // Rows are made once and afterwards only rewritten. The selection lives in the row items, so
    // making them anew at each refill would lose it.
    if (GetCount() != SCC_HOLES) {
        Clear();
        for (int32_t r = 0; r < SCC_HOLES; ++r) AddItem(new CGolfListBItem(""));
    }
    for (int32_t r = 0; r < SCC_HOLES; ++r) {
        auto* row = static_cast<CGolfListBItem*>(ItemAt(r));
        for (int32_t c = 0; c < GOLF_CARD_COLUMNS; ++c) row->SetTextA(c, cells[r][c]);
    }
    Invalidate();
}

const char16_t* CScoreCardList::CellText(int32_t row, int32_t column) const {
    const auto* item = static_cast<const CGolfListBItem*>(ItemAt(row));
    const char16_t* text = item ? item->GetText(column) : nullptr;
    return text ? text : u"";
}

void CScoreCardList::Draw(int32_t x, int32_t y, int32_t w, int32_t) {
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_CARD_TABLE);
    const int32_t column = w / GOLF_CARD_COLUMNS;
    // Counts the rows from the top one to the end, at most one block of holes. With 9 items and
    // the top at 2, 7 rows are drawn; a negative top draws none.
    const int32_t rows = std::min(GetCount() - std::max(GetTop(), 0), static_cast<int32_t>(SCC_HOLES));
    for (int32_t k = 0; k < rows && GetTop() >= 0; ++k) {
        const auto* row = static_cast<const CGolfListBItem*>(ItemAt(GetTop() + k));
        const int32_t rowY = y + k * rowHeight;
        // A row that would cross the lower edge is left out whole, and so are those after it.
        if (rowY + rowHeight > y + GetHeight()) break;
        if (row->IsSelected()) {
            SetColor(kSelectedRow);
            FillRect(x, rowY, w, rowHeight);
            SetColor(kBlack);
            DrawRect(x, rowY, w, rowHeight);
        }
        SetColor(kBlack);
        for (int32_t c = 1; c < GOLF_CARD_COLUMNS; ++c) DrawVLine(x + c * column, rowY, rowY + rowHeight - 1);
        SetColor(kWhite);
        for (int32_t c = 0; c < GOLF_CARD_COLUMNS; ++c) {
            const int32_t length = row->GetLength(c);
            if (length <= 0) continue;
            int32_t tw = 0, th = 0;
            MeasureText(row->GetText(c), length, font, &tw, &th);
            // Centres the text in its cell: 20 wide in a column of 60, it starts 20 in from the
            // column's left line.
            DrawText(x + c * column + (column - tw) / 2, rowY + (rowHeight - th) / 2, row->GetText(c), length, font);
        }
    }
}

// ---- Screen -----------------------------------------------------------------------------------

CScoreCardScreen::CScoreCardScreen(CWidget* parent, RoundRecord* round, int32_t cardKind)
    : CGolfScreen(parent, 1), kind(cardKind == GOLF_CARD_SAVED ? GOLF_CARD_SAVED : GOLF_CARD_IN_PLAY), record(round) {
    m_font = OpenFont(kFont);
    SetFontSize(m_font, kFontSize, kFontSize);
    if (record) {
        // A block index outside the record's range falls back to block 0, so shownBlock can index
        // the blocks from the start.
        highestBlock = record->blockIndex < SCC_BLOCK_COUNT ? record->blockIndex : 0;
        // This may stay null. The pars then come from the record, and the club and course names
        // are empty.
        club = golfLoadRoundClub(record->gcid);
    }
    // A saved round opens at its first block, a round in play at the latest one.
    shownBlock = kind == GOLF_CARD_SAVED ? 0 : highestBlock;

    const int32_t w = GetWidth();
    table = new CScoreCardList(this, 0, GOLF_CARD_TABLE_Y, w, GOLF_CARD_TABLE_H);
    table->ConnectSignal("item_selected", this, uiSignalThunk<CScoreCardScreen, &CScoreCardScreen::OnRowSelected>,
                         nullptr);
    table->Show();
    courseName = numberBox(this, 0, GOLF_CARD_SUMS_Y, w / 4);
    for (int32_t i = 0; i < 3; ++i) {
        // Multiplying before dividing spreads the rounding: a width of 240 puts the boxes at 60,
        // 120 and 180, with the course name in the first quarter.
        sums[i] = numberBox(this, (i + 1) * w / 4, GOLF_CARD_SUMS_Y, w / 4);
        totals[i] = numberBox(this, (i + 1) * w / 4, GOLF_CARD_TOTALS_Y, w / 4);
    }

    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
    if (kind == GOLF_CARD_SAVED) {
        titleButtons[GOLF_TITLE_LEFT]->normalImage = GOLF_PIC_PREVIOUS_BLOCK;
        titleButtons[GOLF_TITLE_LEFT]->pressedImage = GOLF_PIC_PREVIOUS_BLOCK_PRESSED;
        titleButtons[GOLF_TITLE_MIDDLE]->normalImage = GOLF_PIC_NEXT_BLOCK;
        titleButtons[GOLF_TITLE_MIDDLE]->pressedImage = GOLF_PIC_NEXT_BLOCK_PRESSED;
    }
    // Comes last because Refill writes into the table, the boxes and the title buttons set up
    // above.
    Refill();
}

CScoreCardScreen::~CScoreCardScreen() {
    // A negative handle means that no font was opened, so there is nothing to close.
    if (m_font >= 0) CloseFont(m_font);
}

int32_t CScoreCardScreen::ParOf(int32_t block, int32_t hole) const {
    const RoundCourseBlock& b = record->blocks[block];
    const CCourse* course = club ? club->GetCourse(b.courseIndex) : nullptr;
    const CHole* h = course ? course->GetHole(hole) : nullptr;
    // Holes count from 1 here and in GetHole, but from 0 in the record's arrays. The loaded
    // course's par goes first, and the record's own is the fallback when club, course or hole is
    // missing.
    return h ? h->GetPar() : b.par[hole - 1];
}

CScoreCardScreen::Sums CScoreCardScreen::BlockSums(int32_t block, int32_t upTo, bool parFromCourse) const {
    Sums s{0, 0, 0};
    const RoundCourseBlock& b = record->blocks[block];
    for (int32_t h = 1; h <= SCC_HOLES; ++h) {
        s.par += parFromCourse ? ParOf(block, h) : b.par[h - 1];
        // Par is summed over the whole block, strokes and putts only up to upTo. With upTo 4, the
        // strokes of holes 1 to 4 stand beside the par of all holes.
        if (h > upTo) continue;
        s.strokes += b.strokes[h - 1];
        s.putts += b.putts[h - 1];
    }
    return s;
}

void CScoreCardScreen::Refill() {
    if (!record) return;
    const RoundCourseBlock& block = record->blocks[shownBlock];
    courseIndex = block.courseIndex;
    lastHole = block.lastHole;
    const bool inPlay = kind != GOLF_CARD_SAVED;

    char texts[SCC_HOLES][GOLF_CARD_COLUMNS][8];
    const char* cells[SCC_HOLES][GOLF_CARD_COLUMNS];
    for (int32_t r = 0; r < SCC_HOLES; ++r) {
        const int32_t hole = r + 1;
        const bool played = !inPlay || hole <= lastHole;
        // A saved card shows the pars stored with it, so the course data loaded now does not alter
        // it. A round in play asks the course first.
        const int32_t par = inPlay ? ParOf(shownBlock, hole) : block.par[r];
        std::snprintf(texts[r][0], sizeof texts[r][0], "%d", hole);
        std::snprintf(texts[r][1], sizeof texts[r][1], "%d", par);
        std::snprintf(texts[r][2], sizeof texts[r][2], "%d", block.strokes[r]);
        std::snprintf(texts[r][3], sizeof texts[r][3], "%d", block.putts[r]);
        // Holes beyond the last one played show a blank in place of strokes and putts but keep
        // their par. With lastHole 4 in a round in play, the blanks begin at hole 5.
        if (!played) texts[r][2][0] = texts[r][3][0] = ' ', texts[r][2][1] = texts[r][3][1] = 0;
        for (int32_t c = 0; c < GOLF_CARD_COLUMNS; ++c) cells[r][c] = texts[r][c];
    }
    table->SetRows(cells);

    const Sums own = BlockSums(shownBlock, inPlay ? lastHole : SCC_HOLES, inPlay);
    Sums total = own;
    // A saved round adds the other nine of its pair; the round in play only
    // the nine before an odd block, the other not being played yet.
    const int32_t partner = inPlay ? (shownBlock % 2 == 1 ? shownBlock - 1 : -1) : (shownBlock ^ 1);
    // For a saved round, flipping the lowest bit pairs blocks 0 and 1, then 2 and 3; this needs an
    // even number of blocks to stay in range. In play, block 1 adds block 0, while blocks 0 and 2
    // add nothing and their totals equal their own sums.
    if (partner >= 0) {
        // The partner's pars are taken from the record, even when the shown block takes its own
        // from the course.
        const Sums other = BlockSums(partner, SCC_HOLES, false);
        total = {own.par + other.par, own.strokes + other.strokes, own.putts + other.putts};
    }
    const int32_t ownValues[3] = {own.par, own.strokes, own.putts};
    const int32_t totalValues[3] = {total.par, total.strokes, total.putts};
    for (int32_t i = 0; i < 3; ++i) {
        setNumber(sums[i], ownValues[i]);
        setNumber(totals[i], totalValues[i]);
    }
    char16_t name[kNameUnits];
    const int32_t length = CourseNameText(name, kNameUnits);
    courseName->SetText(name, length);

    if (!inPlay) {
        CGolfButton* previous = titleButtons[GOLF_TITLE_LEFT];
        CGolfButton* next = titleButtons[GOLF_TITLE_MIDDLE];
        // The button is hidden at the first and at the last block. OnPenUp tests the same limits,
        // so the two places must change together.
        shownBlock > 0 ? previous->Show() : previous->Hide();
        shownBlock < highestBlock ? next->Show() : next->Hide();
    }
    Invalidate();
}

int32_t CScoreCardScreen::ClubNameText(char16_t* out, int32_t capacity) const {
    return wideText(club ? club->GetName() : nullptr, out, capacity);
}

int32_t CScoreCardScreen::CourseNameText(char16_t* out, int32_t capacity) const {
    const CCourse* course = club ? club->GetCourse(courseIndex) : nullptr;
    return wideText(course ? course->GetName() : nullptr, out, capacity);
}

void CScoreCardScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_CARD_SCREEN);
    if (firstPaint) {
        firstPaint = 0;
        // lastHole counts from 1 and rows from 0: with hole 4 as the last, row 3 is selected. A
        // lastHole of 0 selects row 0.
        if (kind != GOLF_CARD_SAVED) table->Select(std::max(lastHole - 1, 0));
    }
    SetColor(kBlack);
    char16_t text[kNameUnits];
    int32_t length = ClubNameText(text, kNameUnits);
    int32_t tw = 0, th = 0;
    // The line height is measured on a digit, so the second line keeps its place even when the
    // club name is empty.
    MeasureText(u"0", 1, m_font, &tw, &th);
    DrawText(kTextX, kTextY, text, length, m_font);
    const int32_t lineY = th + kTextY;
    length = CourseNameText(text, kNameUnits);
    // Stays 0 without a course name, and the date then starts at the left edge.
    int32_t nameW = 0;
    if (length > 0) {
        MeasureText(text, length, m_font, &nameW, nullptr);
        DrawText(kTextX, lineY, text, length, m_font);
    }
    // The record keeps the year less 2000, so 24 prints as 2024. A round in play adds the number
    // of the selected hole: with row 3 selected, the line ends in 4.
    if (record) {
        char date[48];
        if (kind == GOLF_CARD_SAVED)
            std::snprintf(date, sizeof date, " %d/%d/%d", record->year + 2000, record->month, record->day);
        else
            std::snprintf(date, sizeof date, " %d/%d/%d %d", record->year + 2000, record->month, record->day,
                          table->GetSelected() + 1);
        DrawTextA(kTextX + nameW, lineY, date, static_cast<int32_t>(std::strlen(date)), m_font);
    }
    DrawTitleButtons();
}

void CScoreCardScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    if (kind != GOLF_CARD_SAVED) return;
    // The block limits are tested again here, so that a step cannot take shownBlock out of the
    // round's range.
    if (pressedTitleButton == GOLF_TITLE_LEFT && shownBlock > 0) {
        --shownBlock;
        Refill();
    } else if (pressedTitleButton == GOLF_TITLE_MIDDLE && shownBlock < highestBlock) {
        ++shownBlock;
        Refill();
    }
}

void CScoreCardScreen::OnRowSelected() {
    const int32_t row = table->GetSelected();
    // Only holes already played in a round in play can be edited. With lastHole 4, rows 0 to 3
    // open the keypad and the others do nothing.
    if (kind == GOLF_CARD_SAVED || !record || row < 0 || row >= lastHole) return;
    editRow = row;
    editStrokes = 0;
    editPutts = 0;
    OpenKeypad(GOLF_CARD_STEP_STROKES);
}

void CScoreCardScreen::OpenKeypad(int32_t step) {
    // Both keypads report to the same handler, and this step tells it whether the number is
    // strokes or putts.
    editStep = step;
    char16_t caption[kNameUnits];
    const int32_t length = ClubNameText(caption, kNameUnits);
    CGolfScreen* keypad = golfMakeScoreKeypad(step == GOLF_CARD_STEP_PUTTS ? 1 : 0, caption, length, editRow + 1);
    // The keypad is passed a second time as the handler's argument, so that keypadClosed can read
    // the number from it.
    if (keypad) golfOpenBoxOver(this, keypad, keypad, keypadClosed);
}

void CScoreCardScreen::OnKeypadClosed(CGolfScreen* keypad) {
    // The handler runs after other boxes have been open, so the screen, the record and the row are
    // checked again before anything is written.
    if (IsDestroyed() || !record || editRow < 0 || editRow >= SCC_HOLES) return;
    const int32_t value = golfKeypadValue(keypad);
    // The range is tested before the value is narrowed to a byte. The limit must not exceed 256,
    // or a stored value could differ from the one typed.
    const bool taken = value >= 0 && value < GOLF_CARD_VALUE_LIMIT;
    RoundCourseBlock& block = record->blocks[shownBlock];
    if (editStep == GOLF_CARD_STEP_STROKES) {
        if (taken) {
            block.strokes[editRow] = static_cast<uint8_t>(value);
            editStrokes = value;
            changed = 1;
        }
        OpenKeypad(GOLF_CARD_STEP_PUTTS);
        return;
    }
    if (taken) {
        // Equal numbers pass: after 3 strokes were entered, 3 putts are stored, while 4 open the
        // error box and leave the old putts in place.
        if (editStrokes < value) {
            golfOpenBox(this,
                        CGolfMessageBox::ShowById(GOLF_TEXT_PUTTS_ABOVE_STROKES, GOLF_BOX_OK, 1, 0, UI_ALIGN_CENTRE,
                                                  0, 0, 20),
                        puttErrorClosed);
            return;
        }
        block.putts[editRow] = static_cast<uint8_t>(value);
        editPutts = value;
        changed = 1;
    }
    // The table is rebuilt at the end of the chain, also when the putts keypad gave no number,
    // because the strokes may have changed in the step before.
    Refill();
}

void CScoreCardScreen::OnPuttErrorClosed() {
    // Returns to the putts step alone; editRow and the strokes already entered are kept.
    if (!IsDestroyed()) OpenKeypad(GOLF_CARD_STEP_PUTTS);
}
