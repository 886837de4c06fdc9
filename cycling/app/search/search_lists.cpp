/*
 * Narrows a search by area, genre or typed name, screen by screen, until one point can be shown. A
 * constructor builds its widgets and pushes its list page through Setup, and only then asks the
 * provider to open or fill a level, so that the entries land in the new page. A tap arrives at a
 * static signal handler, which calls the virtual OnItemSelected, OnRow or OnBack of the concrete
 * screen. That method takes or undoes a step in the provider, whose state the whole chain shares,
 * and opens or destroys screens. The title grows on the way, read back from one header and handed
 * to the next.
 */
#include "cycling/app/search/search_lists.h"

#include <cstring>
#include <new>

#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/multi_button_bar.h"
#include "common/ui/widgets/paged_list.h"
#include "common/ui/widgets/text_box.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/search/keypad_screen.h"
#include "cycling/app/search/point_detail.h"

namespace {

constexpr char16_t kHyphen = u'-';
constexpr int32_t kHeaderSlack = 18;

// The busy picture while a screen builds and fills its first list.
struct Busy {
    // Tied to scope, so the picture goes away on every way out of the block.
    Busy() { CWidget::ShowBusy(1, -1, -1); }
    ~Busy() { CWidget::ShowBusy(0, -1, -1); }
};

// Reduces a provider count to its low 16 bits, with a negative answer counting as none: -1 gives 0
// and 0x10003 gives 3.
int32_t lowCount(int32_t count) { return count < 0 ? 0 : (count & 0xFFFF); }

}  // namespace

void cycOpenChildScreen(CWidget* self, CScreen* child) {
    // Tested before Hide, so a child that could not be allocated leaves the current screen
    // visible.
    if (!child) return;
    self->Hide();
    child->Show();
    child->AddMessageHandler(UI_MSG_DESTROY, self, cycShowParentOnChildClose, nullptr);
}

// ---- Shared ------------------------------------------------------------------------------

CSearchListScreen::CSearchListScreen(CSearchProvider* provider) : CListScreen(nullptr), m_provider(provider) {}

CSearchListScreen::~CSearchListScreen() = default;

// Stores the mode for the later item handlers and wires whatever Build created. Which widgets
// exist depends on the arguments, hence the null tests.
void CSearchListScreen::Setup(int32_t withIndexBar, int32_t mode, int32_t headerAsButton) {
    m_mode = mode;
    Build(withIndexBar, mode, headerAsButton);
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, OnBackClicked, nullptr);
    if (m_list) m_list->ConnectSignal("item_selected", this, OnListSelected, nullptr);
    if (m_indexBar) m_indexBar->ConnectSignal("multibtn_clicked", this, OnBarClicked, nullptr);
    m_page = new (std::nothrow) CListPage;
    if (m_page) {
        m_page->ResetStyle();
        // The page gets its list before the provider sees it, since the provider fills the page as
        // soon as a level is opened.
        m_page->AddChild(UI_LISTCHILD_LIST, m_list);
        m_provider->PushPage(m_page);
    }
}

void CSearchListScreen::OnClose(const UiEvent& event) {
    if (m_page) m_provider->RemovePage(m_page);
    // Cleared so that a second close finds no page to remove.
    m_page = nullptr;
    CListScreen::OnClose(event);
}

// The header doubles as the store for the path chosen so far. Item handlers read it, append the
// row and pass the result on: header "AB" and row "CD" open the next screen with "ABCD".
int32_t CSearchListScreen::HeaderText(CycTitle* out) const {
    out->length = 0;
    if (m_header) out->Set(m_header->GetText(), m_header->GetLength());
    return out->length;
}

bool CSearchListScreen::AppendRow(int32_t row, CycTitle* title) const {
    const CListItem* item = m_list ? m_list->ItemAt(row) : nullptr;
    // The title stays as it was when the row has no item, and the callers go on with it.
    if (!item) return false;
    title->Append(item->GetText(), item->GetLength());
    return true;
}

void CSearchListScreen::SetHeaderText(const char16_t* text, int32_t length) {
    if (!m_header) return;
    // The detour through CycTitle applies the 255-unit cut and turns a null text into an empty
    // header.
    CycTitle t;
    t.Set(text, length);
    m_header->SetText(t.text, t.length);
}

void CSearchListScreen::ShowRowCounts(const uint8_t* counts) {
    // Copied even without an index bar, because rowsBefore later sums m_counts. The caller must
    // supply all CYC_KANA_ROWS bytes.
    std::memcpy(m_counts, counts, CYC_KANA_ROWS);
    if (!m_indexBar) return;
    // Counts of 0, 0, 5, 1 put the bar on zone 2.
    int32_t zone = 0;
    for (int32_t r = 0; r < CYC_KANA_ROWS; ++r)
        if (counts[r] != 0) {
            zone = r;
            break;
        }
    m_indexBar->currentZone = zone;
    m_indexBar->Show();
    m_indexBar->Invalidate();
}

void CSearchListScreen::ShowEntry(int32_t entry) {
    // Negative provider answers end here too, so the OnRow handlers may pass a result straight in.
    if (!m_list || entry < 0 || entry >= m_list->GetCount()) return;
    m_list->SetTop(entry);
    m_list->Select(entry);
}

void CSearchListScreen::OpenDetail(int32_t kind, const CycTitle* title, const MapPoint* point, int32_t split) {
    // Without a title the detail receives a null text of length 0; the point may be null as well.
    cycOpenPointDetail(this, m_provider, kind, title ? title->text : nullptr, title ? title->length : 0, point,
                       split);
}

void CSearchListScreen::OnBackClicked(void* screen, const char*, int32_t, void*) {
    static_cast<CSearchListScreen*>(screen)->OnBack();
}

void CSearchListScreen::OnListSelected(void* screen, const char*, int32_t, void*) {
    auto* self = static_cast<CSearchListScreen*>(screen);
    // The row is read from the list, not from the signal's argument; a negative one means nothing
    // is selected.
    if (self->m_list && self->m_list->GetSelected() >= 0) self->OnItemSelected(self->m_list->GetSelected());
}

void CSearchListScreen::OnBarClicked(void* screen, const char*, int32_t, void*) {
    auto* self = static_cast<CSearchListScreen*>(screen);
    // The zone comes from the bar itself. Screens that don't override OnRow ignore the tap.
    if (self->m_indexBar && self->m_indexBar->currentZone >= 0) self->OnRow(self->m_indexBar->currentZone);
}

// The first entry of kana row r: the syllables of the rows before it.
static int32_t rowsBefore(const uint8_t* counts, int32_t r) {
    // With counts 5, 5, 3 row 2 starts at entry 10 and row 0 at 0. The second loop test keeps a
    // row number past the table from reading beyond it.
    int32_t n = 0;
    for (int32_t i = 0; i < r && i < CYC_KANA_ROWS; ++i) n += counts[i];
    return n;
}

// ---- Places ------------------------------------------------------------------------------

CNameSearchScreen::CNameSearchScreen(CWidget*, CSearchProvider* provider, CPlaceTree* places, int32_t mode,
                                     const char16_t* title, int32_t titleLength, int32_t level, int32_t entry)
    : CSearchListScreen(provider), m_places(places), m_level(level) {
    Busy busy;
    // Only the typed mode asks for a header that is a button, which leads to the keypad through
    // OnTypeName.
    Setup(1, mode, mode == CYC_SEARCH_TYPED);
    if (mode == CYC_SEARCH_GENRE) {
        CycTitle t;
        t.Set(title, titleLength);
        // Without a header nothing is measured and the width stays 0. On a screen 240 wide a title
        // must measure below 222 to count as fitting.
        int32_t w = 0, h = 0;
        if (m_header) MeasureText(t.text, t.length, m_header->ownFont, &w, &h);
        // A title that fits on one line loses its line feeds.
        if (w < m_w - kHeaderSlack) {
            // Closes the gaps in place; n never overtakes i, so no unit is overwritten before it
            // is read. "A", line feed, "B" becomes "AB" with length 2.
            int32_t n = 0;
            for (int32_t i = 0; i < t.length; ++i)
                if (t.text[i] != u'\n') t.text[n++] = t.text[i];
            t.length = n;
        }
        SetHeaderText(t.text, t.length);
    } else if (mode != CYC_SEARCH_TYPED && level >= 1) {
        // Level 0 has no chosen area to name yet and keeps the header it was built with.
        SetHeaderText(title, titleLength);
    }
    if (m_headerButton)
        m_headerButton->ConnectSignal("clicked", this, uiSignalThunk<CNameSearchScreen, &CNameSearchScreen::OnTypeName>,
                                      nullptr);
    // The second level takes its provider step here, from the row chosen on the first;
    // OnItemSelected therefore doesn't take it at level 0.
    m_node = level == 0 ? m_provider->OpenPlaceRoot() : m_provider->OpenPlaceRange(1, entry);
    // Starts at zero, so a missing tree or a failed open leaves the bar on zone 0.
    uint8_t counts[CYC_KANA_ROWS] = {};
    if (m_places && m_node >= 0) m_places->RowCounts(static_cast<uint32_t>(m_node), counts);
    ShowRowCounts(counts);
}

// The last argument is 0 here and 1 when the keypad follows a chosen area in OnItemSelected.
void CNameSearchScreen::OnTypeName() { cycOpenChildScreen(this, new (std::nothrow) CKeypadScreen(nullptr, m_provider, 0)); }

void CNameSearchScreen::OnBack() {
    m_provider->PlaceUp();
    Destroy();
}

// Two steps: the counts give the row's first position, then the provider turns that position into
// a list entry.
void CNameSearchScreen::OnRow(int32_t row) { ShowEntry(m_provider->EntryOfRow(rowsBefore(m_counts, row))); }

void CNameSearchScreen::OnItemSelected(int32_t row) {
    CycTitle title;
    // A genre search keeps the genre as its title, an address search adds the chosen area, and a
    // typed search passes no title.
    if (m_mode == CYC_SEARCH_GENRE) {
        HeaderText(&title);
    } else if (m_mode != CYC_SEARCH_TYPED) {
        HeaderText(&title);
        AppendRow(row, &title);
    }
    if (m_level == 0) {
        cycOpenChildScreen(this, new (std::nothrow) CNameSearchScreen(nullptr, m_provider, m_places, m_mode, title.text,
                                                                      title.length, 1, row));
        return;
    }
    // On the second level the provider moves before the next screen is made, and a refusal leaves
    // this list showing.
    if (m_provider->OpenPlaceRange(0, row) < 0) return;
    CScreen* next;
    // For an address the title's present length is also handed on as the split. Later screens only
    // append behind it, so it keeps marking where the area ends: a header of 3 units and a row of
    // 4 give split 7 down to the detail.
    if (m_mode == CYC_SEARCH_GENRE)
        next = new (std::nothrow) CResultIndexDialog(nullptr, m_provider, m_mode, title.text, title.length);
    else if (m_mode == CYC_SEARCH_TYPED)
        next = new (std::nothrow) CKeypadScreen(nullptr, m_provider, 1);
    else
        next = new (std::nothrow)
            CPlaceIndexDialog(nullptr, m_provider, m_mode, title.text, title.length, 0, row, title.length);
    cycOpenChildScreen(this, next);
}

// ---- Genres ------------------------------------------------------------------------------

CBrowseListScreen::CBrowseListScreen(CWidget*, CSearchProvider* provider, CPlaceTree* places, const char16_t* title,
                                     int32_t titleLength, int32_t level, int32_t entry)
    : CSearchListScreen(provider), m_places(places), m_level(level) {
    Busy busy;
    Setup(0, CYC_SEARCH_GENRE, 0);
    if (level == 1) SetHeaderText(title, titleLength);
    // The root needs no entry; a deeper level opens the row chosen on the screen before it.
    if (level == 0)
        m_provider->OpenGenreRoot();
    else
        m_provider->OpenGenre(entry);
}

void CBrowseListScreen::OnBack() {
    m_provider->GenreBack();
    Destroy();
}

void CBrowseListScreen::OnItemSelected(int32_t row) {
    // Starts empty, unlike in the address screens, so the next title is the chosen genre alone and
    // not the path to it.
    CycTitle title;
    AppendRow(row, &title);
    // With sub-genres the next CBrowseListScreen opens the row in its own constructor, so
    // OpenGenre must not be called here as well.
    if (lowCount(m_provider->SubgenreCount(row)) != 0) {
        cycOpenChildScreen(this, new (std::nothrow) CBrowseListScreen(nullptr, m_provider, m_places, title.text,
                                                                      title.length, m_level + 1, row));
        return;
    }
    // A genre without sub-genres is chosen: the rider picks the area next.
    if (m_provider->OpenGenre(row) < 0) return;
    cycOpenChildScreen(this, new (std::nothrow) CNameSearchScreen(nullptr, m_provider, m_places, CYC_SEARCH_GENRE,
                                                                  title.text, title.length, 0, 0));
}

// ---- Address details ---------------------------------------------------------------------

// Opens the detail of an entry without children: its position, or (0, 0).
static void openAddress(CSearchListScreen* self, int32_t row, const CycTitle& title, int32_t split) {
    MapPoint point{0, 0};
    // Set again after a nonzero result, so the point is (0, 0) whatever the call left in it.
    if (self->Provider()->EntryPosition(row, &point) != 0) point = {0, 0};
    cycOpenPointDetail(self, self->Provider(), CYC_POINT_ADDRESS, title.text, title.length, &point, split);
}

CPlaceIndexDialog::CPlaceIndexDialog(CWidget*, CSearchProvider* provider, int32_t mode, const char16_t* title,
                                     int32_t titleLength, int32_t level, int32_t entry, int32_t split)
    : CSearchListScreen(provider), m_level(level), m_split(split) {
    Busy busy;
    Setup(1, mode, 0);
    SetHeaderText(title, titleLength);
    // Level 0 opens the detail for the area's row and deeper levels descend within it; OnBack and
    // OnClose tell the levels apart in the same way.
    if (level == 0)
        m_provider->OpenDetail(entry);
    else
        m_provider->OpenChild(entry);
    uint8_t counts[CYC_KANA_ROWS] = {};
    // Fills the table that OnRow later sums, so ShowRowCounts has to store it.
    m_provider->KanaRowFlags(counts);
    ShowRowCounts(counts);
}

void CPlaceIndexDialog::OnClose(const UiEvent& event) {
    // Only the level that opened the detail frees it, because the deeper screens work inside it.
    // Done in OnClose, this also covers a close that didn't come from the back button.
    if (m_level == 0) m_provider->FreeDetail();
    CSearchListScreen::OnClose(event);
}

void CPlaceIndexDialog::OnBack() {
    // PlaceUp undoes the OpenPlaceRange that CNameSearchScreen made before opening this dialog;
    // the detail itself is released in OnClose. Deeper levels undo their OpenChild.
    if (m_level == 0)
        m_provider->PlaceUp();
    else
        m_provider->DetailBack();
    Destroy();
}

void CPlaceIndexDialog::OnRow(int32_t row) { ShowEntry(m_provider->EntryAtCount(rowsBefore(m_counts, row))); }

void CPlaceIndexDialog::OnItemSelected(int32_t row) {
    CycTitle title;
    HeaderText(&title);
    AppendRow(row, &title);
    // An entry without children ends the descent and goes straight to the point detail.
    if (lowCount(m_provider->ChildCount(row)) == 0) {
        openAddress(this, row, title, m_split);
        return;
    }
    CScreen* next;
    // Kinds 0 and 1 continue in this class with its index bar. Others move to the plain child
    // list, which counts its own levels from 0 again.
    if (m_provider->EntryKind(row) < 2)
        next = new (std::nothrow)
            CPlaceIndexDialog(nullptr, m_provider, m_mode, title.text, title.length, m_level + 1, row, m_split);
    else
        next = new (std::nothrow) CChildListScreen(nullptr, m_provider, title.text, title.length, 0, row, m_split);
    cycOpenChildScreen(this, next);
}

CChildListScreen::CChildListScreen(CWidget*, CSearchProvider* provider, const char16_t* title, int32_t titleLength,
                                   int32_t level, int32_t entry, int32_t split)
    : CSearchListScreen(provider), m_level(level), m_split(split) {
    Busy busy;
    Setup(0, CYC_SEARCH_ADDRESS, 0);
    SetHeaderText(title, titleLength);
    // The result is only kept for Result(); the constructor doesn't act on it.
    m_result = m_provider->OpenChild(entry);
}

void CChildListScreen::OnBack() {
    // Right for every level, since each of these screens was entered with OpenChild.
    m_provider->DetailBack();
    Destroy();
}

void CChildListScreen::OnItemSelected(int32_t row) {
    CycTitle title;
    HeaderText(&title);
    // Only the second level puts a hyphen before its row: header "A" with row "35" gives "A35",
    // then row "12" gives "A35-12". Level 0 and levels from 2 on append directly.
    if (m_level == 1) title.Append(&kHyphen, 1);
    AppendRow(row, &title);
    if (lowCount(m_provider->ChildCount(row)) == 0) {
        openAddress(this, row, title, m_split);
        return;
    }
    cycOpenChildScreen(this, new (std::nothrow) CChildListScreen(nullptr, m_provider, title.text, title.length,
                                                                 m_level + 1, row, m_split));
}

// ---- Results -----------------------------------------------------------------------------

CMatchListScreen::CMatchListScreen(CWidget*, CSearchProvider* provider, int32_t mode, const char16_t* title,
                                   int32_t titleLength)
    : CSearchListScreen(provider) {
    Busy busy;
    Setup(0, mode, 0);
    SetHeaderText(title, titleLength);
    // Takes no entry, because the openers have just told the provider the row through
    // SelectResult.
    m_provider->FillSameGenre();
}

void CMatchListScreen::OnBack() {
    m_provider->ClearListed();
    Destroy();
}

void CMatchListScreen::OnItemSelected(int32_t row) {
    // On -1 the list stays open. Otherwise the detail gets neither title nor point from here and
    // has only the provider's selection to go by.
    if (m_provider->SelectListed(row) != -1) OpenDetail(CYC_POINT_GENRE, nullptr, nullptr, 0);
}

CResultIndexDialog::CResultIndexDialog(CWidget*, CSearchProvider* provider, int32_t mode, const char16_t* title,
                                       int32_t titleLength)
    : CSearchListScreen(provider) {
    Busy busy;
    Setup(1, mode, 0);
    SetHeaderText(title, titleLength);
    // Must precede NameRowFlags, which describes the results just filled in.
    m_provider->FillGenrePois();
    uint8_t counts[CYC_KANA_ROWS] = {};
    m_provider->NameRowFlags(CYC_KANA_ROWS, counts);
    ShowRowCounts(counts);
}

void CResultIndexDialog::OnCreate(const UiEvent& event) {
    CSearchListScreen::OnCreate(event);
    // The constructor has already filled the list, so an empty result is dealt with once the
    // screen exists.
    if (m_provider->ResultCount() > 0) return;
    // The dialog is hidden but not destroyed, because it is the receiver of the notice's destroy
    // message.
    Hide();
    cycShowMessage(theCommonImages, CYC_PIC_NO_RESULT, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, this, OnNoResultClosed,
                   nullptr);
}

void CResultIndexDialog::OnNoResultClosed(void* screen, const UiEvent&, void*) {
    auto* self = static_cast<CResultIndexDialog*>(screen);
    // While the whole stack closes, the provider isn't stepped back and no second Destroy is
    // issued.
    if (theScreenStack.closingAll) return;
    // The same two undo steps as OnBack: first this dialog's results, then the area chosen before
    // it.
    self->m_provider->ClearResults();
    self->m_provider->PlaceUp();
    self->Destroy();
}

void CResultIndexDialog::OnBack() {
    m_provider->ClearResults();
    m_provider->PlaceUp();
    Destroy();
}

void CResultIndexDialog::OnRow(int32_t row) {
    // The provider answers with the entry directly, so no counts are summed here. After -1 the
    // list and the remembered place stay as they are.
    const int32_t entry = m_provider->ResultOfRow(row);
    if (entry == -1) return;
    ShowEntry(entry);
    m_row = row;
    // Read back from the list after the jump, since it may settle on another top row than the one
    // asked for.
    if (m_list) m_top = m_list->GetTop();
}

void CResultIndexDialog::OnItemSelected(int32_t row) {
    if (m_list) m_top = m_list->GetTop();
    const int32_t r = m_provider->SelectResult(row);
    if (r == -1) return;
    CScreen* next;
    // 1 leads to a further list to choose from, any other result but -1 straight to the detail.
    if (r == 1) {
        CycTitle title;
        HeaderText(&title);
        next = new (std::nothrow) CMatchListScreen(nullptr, m_provider, CYC_SEARCH_GENRE, title.text, title.length);
    } else {
        next = new (std::nothrow)
            CPointDetailScreen(nullptr, m_provider, CYC_POINT_GENRE, nullptr, 0, nullptr, 0, 0);
    }
    if (!next) return;
    // Done by hand instead of through cycOpenChildScreen, because this dialog needs its own close
    // handler to restore the list's place.
    Hide();
    next->Show();
    next->AddMessageHandler(UI_MSG_DESTROY, this, OnChildClosed, nullptr);
}

void CResultIndexDialog::OnChildClosed(void* screen, const UiEvent&, void*) {
    auto* self = static_cast<CResultIndexDialog*>(screen);
    if (theScreenStack.closingAll) return;
    self->Show();
    if (self->m_list) {
        // Restores the remembered top and selects that entry, not the one chosen: with top 6 and
        // row 9 chosen, the list returns with row 6 on top and selected.
        self->m_list->SetTop(self->m_top);
        self->m_list->Select(self->m_top);
    }
    if (self->m_indexBar) {
        self->m_indexBar->currentZone = self->m_row;
        self->m_indexBar->Invalidate();
    }
}

CTypedMatchDialog::CTypedMatchDialog(CWidget*, CSearchProvider* provider, const char16_t* text, int32_t length)
    : CSearchListScreen(provider) {
    Busy busy;
    Setup(0, CYC_SEARCH_TYPED, 0);
    CycTitle t;
    t.Set(text, length);
    // Safe for m_text because Set has cut the length to its 255 units. The copy is needed since
    // OnCreate searches with it later and OnItemSelected passes it on as a title.
    std::memcpy(m_text, t.text, sizeof(char16_t) * t.length);
    m_length = t.length;
    if (m_header) {
        m_header->SetFont("VL_GOTHIC_B", 16, 16);
        m_header->SetText(m_text, m_length);
    }
}

void CTypedMatchDialog::OnCreate(const UiEvent& event) {
    CSearchListScreen::OnCreate(event);
    int32_t found;
    {
        // The inner block ends the busy picture before a notice can appear.
        Busy busy;
        found = m_provider->SearchNames(m_text, m_length);
    }
    if (found > 0) return;
    Hide();
    cycShowMessage(theCommonImages, CYC_PIC_NO_RESULT, CYC_NOTICE_SECONDS, 1, UI_MSG_DESTROY, this, OnNoResultClosed,
                   nullptr);
}

void CTypedMatchDialog::OnNoResultClosed(void* screen, const UiEvent&, void*) {
    if (!theScreenStack.closingAll) static_cast<CTypedMatchDialog*>(screen)->Destroy();
}

void CTypedMatchDialog::OnBack() { Destroy(); }

void CTypedMatchDialog::OnItemSelected(int32_t row) {
    const int32_t r = m_provider->SelectResult(row);
    if (r == -1) return;
    // The typed text serves as the title of the further list; the detail gets none.
    if (r == 1)
        cycOpenChildScreen(this, new (std::nothrow)
                                     CMatchListScreen(nullptr, m_provider, CYC_SEARCH_TYPED, m_text, m_length));
    else
        OpenDetail(CYC_POINT_TYPED, nullptr, nullptr, 0);
}
