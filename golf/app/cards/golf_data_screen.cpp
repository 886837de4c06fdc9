/*
 * Runs the stored-data menu and the clearing of saved rounds. The clear row opens a question box,
 * whose close handler brings the answer to OnClearConfirmed. That empties the recent clubs,
 * deletes the cards and marks a notice as due, and the next Paint opens the notice. The export row
 * leads on to the card list in its export mode. Both screens share one layout and one background
 * routine.
 */
#include "golf/app/cards/golf_data_screen.h"

#include <algorithm>
#include <memory>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "golf/app/cards/card_links.h"
#include "golf/app/cards/score_card_lists.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/records/score_card_store.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"

namespace {
constexpr int32_t kListY = 36;
constexpr int32_t kBoxGap = 20, kQuestionOffsetY = 20;
// Each pass takes up to a listing's 1000 names; this many passes end any folder.
constexpr int32_t kMaxDeletePasses = 1000;

// The layout both data screens share: title, six-row menu list, back button.
void buildDataScreen(CGolfScreen* screen, const char* titleText, CGolfTextBox** title, CGolfMenuList** list) {
    *title = golfMakeListTitle(screen, titleText);
    int32_t w = 0, h = 0;
    // The list takes the size of its background picture. A picture 240 high gives rows of 240 / 6
    // - 2 = 38; a height of 0 would give -2, which the floor of 1 catches.
    screen->GetImageSize(theMenu565Images, GOLF_PIC_MENU_LIST_BACKGROUND, &w, &h);
    *list = new CGolfMenuList(screen, 0, kListY, w, h, GOLF_DATA_LIST_ROWS, 0, 1);
    (*list)->rowHeight = std::max(h / GOLF_DATA_LIST_ROWS - 2, 1);
    (*list)->listHeight = h;
    CGolfButton* back = screen->titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
}

void paintDataScreen(CGolfScreen* screen) {
    screen->DrawImage(0, 0, theMenu565Images, GOLF_PIC_LIST_SCREEN);
    screen->DrawTitleButtons();
}

void clearConfirmed(void* target, const UiEvent&, void* box) {
    static_cast<CGolfDataScreen*>(target)->OnClearConfirmed(static_cast<CGolfMessageBox*>(box)->result);
}
}  // namespace

int32_t golfDeleteAllScoreCards() {
    CScoreCardStore* store = theScoreCardStore;
    if (!store) return 0;
    int32_t total = 0;
    for (int32_t pass = 0; pass < kMaxDeletePasses; ++pass) {
        // Each pass lists the folder afresh. With 2500 cards and 1000 names to a listing, the
        // passes delete 1000, 1000 and 500, and a fourth listing finds nothing and ends the loop.
        if (store->List(theSaveFolder) != 1 || store->GetCount() == 0) break;
        int32_t deleted = 0;
        for (int32_t i = 0; i < store->GetCount(); ++i) {
            std::unique_ptr<char16_t[]> name(store->GetName(i));
            if (name && store->Delete(theSaveFolder, name.get()) == 1) ++deleted;
        }
        total += deleted;
        // When no delete of a pass succeeded, the next listing would bring the same names again,
        // so the loop stops here instead of running to the pass limit.
        if (deleted == 0) break;
    }
    // The store is shared, so the last listing is dropped rather than left behind with names of
    // cards that are gone.
    store->ClearList();
    return total;
}

// ---- Data screen ----------------------------------------------------------------------------------

CGolfDataScreen::CGolfDataScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    buildDataScreen(this, storeGetString(GOLF_TEXT_DATA_TITLE), &title, &list);
    list->AddItem(new CGolfListBItem(storeGetGroup0String(GOLF_TEXT_DATA_MENU)));
    list->AddItem(new CGolfListBItem(storeGetGroup0String(GOLF_TEXT_DATA_CLEAR)));
    list->ConnectSignal("item_selected", this, uiSignalThunk<CGolfDataScreen, &CGolfDataScreen::OnItemSelected>,
                        nullptr);
    list->Show();
    // This points into the favourites object and owns nothing, so it may be used only while that
    // object lives.
    if (theGolfFavourites) recentClubs = &theGolfFavourites->recent_;
}

void CGolfDataScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    paintDataScreen(this);
    if (!showDone) return;
    // Reset before the box opens, so that later repaints do not open the notice a second time.
    showDone = 0;
    golfOpenBox(this,
                CGolfMessageBox::ShowById(GOLF_TEXT_CLEAR_DONE, GOLF_BOX_OK, 1, 0, UI_ALIGN_CENTRE, 0, 0, kBoxGap),
                nullptr);
}

void CGolfDataScreen::OnItemSelected() {
    // Kept in a member because the answer to the question arrives later, in a separate call that
    // carries no row.
    chosenRow = list->GetSelected();
    if (chosenRow == GOLF_DATA_ROW_MENU) {
        golfOpenChildScreen(this, new CGolfDataMenuScreen(nullptr));
    } else if (chosenRow == GOLF_DATA_ROW_CLEAR) {
        golfOpenBox(this,
                    CGolfMessageBox::ShowById(GOLF_TEXT_CLEAR_QUESTION, GOLF_BOX_QUESTION, 0, 0, UI_ALIGN_CENTRE, 0,
                                              kQuestionOffsetY, kBoxGap),
                    clearConfirmed);
    }
}

void CGolfDataScreen::OnClearConfirmed(int32_t answer) {
    // Any answer but 1 leaves the clubs and the cards as they were.
    if (chosenRow != GOLF_DATA_ROW_CLEAR || answer != 1) return;
    showDone = 1;
    // The favourites are saved only when the list held something; an empty list costs no write.
    if (recentClubs && recentClubs->count != 0) {
        recentClubs->count = 0;
        std::fill(std::begin(recentClubs->ids), std::end(recentClubs->ids), uint16_t{0});
        if (theGolfFavourites) theGolfFavourites->Save();
    }
    golfDeleteAllScoreCards();
    // Asks for the repaint in which Paint finds showDone set and opens the notice.
    Invalidate();
}

// ---- Data menu ------------------------------------------------------------------------------------

CGolfDataMenuScreen::CGolfDataMenuScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    buildDataScreen(this, storeGetGroup0String(GOLF_TEXT_DATA_MENU), &title, &list);
    list->AddItem(new CGolfListBItem(storeGetGroup0String(GOLF_TEXT_DATA_EXPORT)));
    list->ConnectSignal("item_selected", this,
                        uiSignalThunk<CGolfDataMenuScreen, &CGolfDataMenuScreen::OnItemSelected>, nullptr);
    list->Show();
}

void CGolfDataMenuScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    paintDataScreen(this);
}

void CGolfDataMenuScreen::OnItemSelected() {
    if (list->GetSelected() == 0) golfOpenChildScreen(this, new CScoreCardListScreen(nullptr, GOLF_CARDS_EXPORT));
}
