/*
 * Shows saved rounds as scrolling lists and opens the screen that fits the chosen row. The base
 * screen builds the widgets and calls the derived Fill at the first paint. A choice arrives as a
 * row number, so rows must stay in step with the data behind them. The chosen card is read into
 * the list screen's own record and its child screens work on a pointer to it, so the list screen
 * must outlive them. The page buttons only detect taps; the list does the scrolling.
 */
#include "golf/app/cards/score_card_lists.h"

#include <algorithm>
#include <memory>

#include "common/ui/storage/store_strings.h"
#include "golf/app/cards/card_links.h"
#include "golf/app/cards/score_card_screen.h"
#include "golf/app/cards/score_file_screen.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_session.h"

namespace {
constexpr int32_t kListY = 36;

// The list's strip of scroll zones lies where the page buttons are drawn.
constexpr int32_t kStripY = 308, kZoneW = 80, kZoneH = 60;
}  // namespace

// ---- Shared list screen ---------------------------------------------------------------------------

CGolfCardListScreen::CGolfCardListScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    title = golfMakeListTitle(this, "");

    int32_t lw = 0, lh = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_MENU_LIST_BACKGROUND, &lw, &lh);
    list = new CGolfIconList(this, 0, kListY, lw, lh, GOLF_CARD_LIST_ROWS, 1);
    list->rowHeight = std::max(lh / GOLF_CARD_LIST_ROWS - 2, 1);
    // The strip is 160 wide and its two zones are its halves, from x 0 and x 80, all at y 308. The
    // zones need to agree with the page buttons placed below, because forwarded pen events carry
    // the position of the button that was tapped.
    list->SetLayout(0, kStripY, 2 * kZoneW, kZoneH, 0, kStripY, kZoneW, kZoneH, kZoneW, kStripY, kZoneW, kZoneH,
                    GOLF_PIC_MENU_LIST_BACKGROUND);
    list->ConnectSignal("item_selected", this, uiSignalThunk<CGolfCardListScreen, &CGolfCardListScreen::OnItemSelected>,
                        nullptr);
    list->Show();

    int32_t pw = 0, ph = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_PAGE_UP, &pw, &ph);
    // Both buttons take the size of the page-up picture and sit side by side on the bottom edge of
    // the screen.
    const int32_t buttonsY = GetHeight() - ph;
    pageUp = new CGolfButton(this, 0, buttonsY, pw, ph);
    pageDown = new CGolfButton(this, pw, buttonsY, pw, ph);
    const int32_t pictures[2][2] = {{GOLF_PIC_PAGE_UP, GOLF_PIC_PAGE_UP_PRESSED},
                                    {GOLF_PIC_PAGE_DOWN, GOLF_PIC_PAGE_DOWN_PRESSED}};
    CGolfButton* buttons[2] = {pageUp, pageDown};
    for (int i = 0; i < 2; ++i) {
        buttons[i]->imageSet = theMenu565Images;
        buttons[i]->normalImage = pictures[i][0];
        buttons[i]->pressedImage = pictures[i][1];
        buttons[i]->Show();
    }

    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
}

CGolfCardListScreen::~CGolfCardListScreen() {
    delete pageUp;
    delete pageDown;
}

void CGolfCardListScreen::SetTitle(const char16_t* text, int32_t length) { title->SetText(text, length); }

void CGolfCardListScreen::AddRowCp932(const char* text) {
    char16_t* wide = nullptr;
    const int units = text ? crsCp932ToWide(text, &wide) : 0;
    std::unique_ptr<char16_t[]> owned(wide);
    // The converted count includes the closing zero, so 9 units make a row of 8 characters. Text
    // that does not convert still adds a row, which keeps the row numbers unbroken.
    list->AddItem(new CGolfListItem(units > 0 ? wide : u"", units > 0 ? units - 1 : 0));
}

bool CGolfCardListScreen::PageButtonActs(const CGolfButton* button) const {
    // Painting and tapping share this test, so a button that is not drawn does not page either. A
    // button other than pageUp is taken for pageDown.
    return button == pageUp ? list->CanPageUp() != 0 : list->CanPageDown() != 0;
}

void CGolfCardListScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_LIST_SCREEN);
    // Filling waits for the first paint because the base constructor cannot reach a derived Fill.
    // The flag is set first, so a paint arriving during Fill does not fill the list twice.
    if (!filled) {
        filled = 1;
        Fill();
    }
    DrawTitleButtons();
    for (CGolfButton* button : {pageUp, pageDown})
        if (PageButtonActs(button)) button->Draw();
}

void CGolfCardListScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    // The list sees a press in the page strip only through a button that can act at that moment.
    for (CGolfButton* button : {pageUp, pageDown})
        if (PageButtonActs(button) && button->HitTest(1, event.p3, event.p4)) list->OnPenDown(event);
}

void CGolfCardListScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    bool paged = false;
    for (CGolfButton* button : {pageUp, pageDown}) {
        // Both buttons get the release, even one that cannot act. The paged flag lets one release
        // turn one page, although that turn may change what the second button can do.
        const bool acts = PageButtonActs(button);
        button->HitTest(0, event.p3, event.p4);
        if (acts && button->clicked && !paged) {
            paged = true;
            list->OnPenUp(event);
        }
    }
    // A press that left its button pages nothing.
    if (!paged && (list->IsUpPressed() || list->IsDownPressed())) list->OnPenLeave(event);
    // The page reached may be the first or the last, so the buttons have to be drawn anew.
    Invalidate();
}

// ---- Score-card list ----------------------------------------------------------------------------

CScoreCardListScreen::CScoreCardListScreen(CWidget* parent, int32_t listMode)
    : CGolfCardListScreen(parent), mode(listMode) {
    sccClearRecord(&record);
    title->SetTextA(storeGetGroup0String(mode == GOLF_CARDS_TABLE ? GOLF_TEXT_CARD_TABLE_TITLE
                                                                   : GOLF_TEXT_CARDS_TITLE));
}

void CScoreCardListScreen::Fill() {
    // The names are copied out of the store, whose listing is shared: golfDeleteAllScoreCards, for
    // one, replaces and clears it. The choice later opens the card by its copied name.
    m_names.clear();
    list->Clear();
    CScoreCardStore* store = theScoreCardStore;
    if (store && store->List(theSaveFolder) == 1) {
        for (int32_t i = 0; i < store->GetCount(); ++i) {
            std::unique_ptr<char16_t[]> name(store->GetName(i));
            // A name that cannot be had is left out here, before the rows are made, so row i and
            // m_names[i] stay the same card.
            if (name) m_names.emplace_back(name.get());
        }
    }
    for (const std::u16string& name : m_names) {
        // A name too short to carry its date and extension shows as an empty row.
        const size_t shown = name.size() > GOLF_CARD_NAME_TAIL ? name.size() - GOLF_CARD_NAME_TAIL : 0;
        // A name of 12 units shows its first 8; one of 4 units or fewer shows none. The full name
        // stays in m_names for opening the card.
        list->AddItem(new CGolfListItem(name.c_str(), static_cast<int32_t>(shown)));
    }
    listedCount = static_cast<int32_t>(m_names.size());
}

void CScoreCardListScreen::OnItemSelected() {
    const int32_t i = list->GetSelected();
    CScoreCardStore* store = theScoreCardStore;
    if (!store || i < 0 || i >= listedCount) return;
    const int result = store->OpenByName(theSaveFolder, m_names[static_cast<size_t>(i)].c_str());
    // The store is closed whether or not the card opened, and the record is fetched only after a
    // successful open, so a failed choice leaves the earlier record untouched.
    store->Close();
    if (result != 1) return;
    store->GetRecord(&record);
    CGolfScreen* child = nullptr;
    switch (mode) {
        case GOLF_CARDS_COURSES:
            child = new CRoundCourseListScreen(nullptr, m_names[static_cast<size_t>(i)].c_str(), &record, 1);
            break;
        case GOLF_CARDS_TABLE: child = new CScoreCardScreen(nullptr, &record, GOLF_CARD_SAVED); break;
        case GOLF_CARDS_EXPORT: child = new CScoreFileScreen(nullptr, &record, 0); break;
        default: return;
    }
    golfOpenChildScreen(this, child);
}

// ---- Course blocks of one round ---------------------------------------------------------------------

CRoundCourseListScreen::CRoundCourseListScreen(CWidget* parent, const char16_t* name, RoundRecord* round,
                                               int32_t listMode)
    : CGolfCardListScreen(parent),
      fileName(name ? name : u""),
      record(round),
      clubId(round ? round->gcid : 0),
      mode(listMode) {}

void CRoundCourseListScreen::Fill() {
    list->Clear();
    const CGolfClub* club = record ? golfLoadRoundClub(clubId) : nullptr;
    // Without the round's own club the names would be another club's.
    if (!club) return;
    char16_t* wide = nullptr;
    const int units = crsCp932ToWide(club->GetName(), &wide);
    std::unique_ptr<char16_t[]> owned(wide);
    if (units > 0) SetTitle(wide, units - 1);
    if (record->blockIndex >= SCC_BLOCK_COUNT) return;  // a round never filled
    // blockIndex is the last block in use and counts itself: a value of 1 lists blocks 0 and 1. A
    // block whose course is missing still gets an empty row, because the row number serves as the
    // block number.
    for (int32_t b = 0; b <= record->blockIndex; ++b) {
        const CCourse* course = club->GetCourse(record->blocks[b].courseIndex);
        AddRowCp932(course ? course->GetName() : "");
    }
}

void CRoundCourseListScreen::OnItemSelected() {
    const int32_t row = list->GetSelected();
    if (!record || row < 0 || row >= list->GetCount()) return;
    // The shot map draws from the session's club, which must be the round's.
    if (!golfLoadRoundClub(clubId)) return;
    // The club was asked for again just above because the session is shared and may have changed
    // clubs since Fill. The row goes on unchanged as the block number.
    CGolfScreen* map = golfMakeShotMap(record, row);
    if (map) golfOpenChildScreen(this, map);
}
