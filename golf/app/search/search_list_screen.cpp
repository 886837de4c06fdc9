/*
 * Provides the common base of the search screens: a title, a back button and, if wanted, a paged
 * list with two page buttons. Rows are not made in the constructor but by the derived class's
 * Fill, which the first paint calls, and a selected row comes back through the list's signal to
 * OnRowSelected. Pen events go to the base screen first, then to the page buttons, and reach the
 * list from here only for a page turn.
 */
#include "golf/app/search/search_list_screen.h"

#include "common/ui/widgets/text_button.h"
#include "golf/app/golf_globals.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_object.h"

namespace {
constexpr int32_t kTitleX = 6, kTitleY = 4, kTitleW = 230, kTitleH = 28, kTitleFont = 20;
// The strip of the page buttons and its two zones, in the screen's window.
constexpr int32_t kStripY = 308, kStripW = 160, kZoneW = 80, kZoneH = 60;
}  // namespace

// One unit comes off the converted length for the terminator, so a count of 6 gives a length of 5.
// Null text or a failed conversion gives length 0.
CCp932Text::CCp932Text(const char* text) {
    const int units = text ? crsCp932ToWide(text, &m_text) : 0;
    m_length = units > 0 ? units - 1 : 0;
}

CCp932Text::~CCp932Text() { delete[] m_text; }

CGolfTextBox* golfSearchTitle(CWidget* parent) {
    auto* box = new CGolfTextBox(parent, kTitleX, kTitleY, kTitleW, kTitleH, "");
    box->SetFont(UI_WIDGET_FONT, kTitleFont, kTitleFont);
    // Black, as every golf title: the backgrounds' title band is pale.
    box->textColour = 0x0000;
    box->Show();
    return box;
}

void golfSetTextCp932(CGolfTextBox* box, const char* text) {
    if (!box) return;
    const CCp932Text wide(text);
    box->SetText(wide.Text(), wide.Length());
}

void golfOpenChildScreen(CWidget* opener, CGolfScreen* child, UiMessageHandler onClosed) {
    // A child screen comes back to its opener exactly as a message box does,
    // and forgets an opener that was closed first.
    golfOpenBoxOver(opener, child, child, onClosed);
}

CSearchListScreen::CSearchListScreen(CWidget* parent, int32_t backgroundPicture, int32_t rows, int32_t sizePicture)
    : CGolfScreen(parent, 1), background(backgroundPicture) {
    titleButtons[GOLF_TITLE_RIGHT]->normalImage = GOLF_PIC_BACK;
    titleButtons[GOLF_TITLE_RIGHT]->pressedImage = GOLF_PIC_BACK_PRESSED;
    title = golfSearchTitle(this);
    // Without rows, list and both page buttons stay unmade, which is why the methods below test
    // list before they use any of them.
    if (rows <= 0) return;

    int32_t lw = 0, lh = 0;
    GetImageSize(theMenu565Images, sizePicture, &lw, &lh);
    list = new CGolfIconList(this, 0, GOLF_SEARCH_LIST_Y, lw, lh, rows, 1);
    // Each row gets an equal share of the picture's height less 2 pixels: a picture 240 high with
    // 6 rows gives 38.
    list->rowHeight = lh / rows - 2;
    // The two zones, 0 to 79 and 80 to 159, together fill the strip of 160.
    list->SetLayout(0, kStripY, kStripW, kZoneH, 0, kStripY, kZoneW, kZoneH, kZoneW, kStripY, kZoneW, kZoneH,
                    sizePicture);
    list->ConnectSignal("item_selected", this, OnListSelected, nullptr);
    list->Show();

    int32_t pw = 0, ph = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_PAGE_UP, &pw, &ph);
    const int32_t y = GetHeight() - ph;
    pageUp = new CGolfButton(this, 0, y, pw, ph);
    pageUp->imageSet = theMenu565Images;
    pageUp->normalImage = GOLF_PIC_PAGE_UP;
    pageUp->pressedImage = GOLF_PIC_PAGE_UP_PRESSED;
    pageUp->Show();
    pageDown = new CGolfButton(this, pw, y, pw, ph);
    pageDown->imageSet = theMenu565Images;
    pageDown->normalImage = GOLF_PIC_PAGE_DOWN;
    pageDown->pressedImage = GOLF_PIC_PAGE_DOWN_PRESSED;
    pageDown->Show();
}

CSearchListScreen::~CSearchListScreen() {
    delete pageUp;
    delete pageDown;
}

void CSearchListScreen::OnListSelected(void* self, const char*, int32_t, void*) {
    auto* screen = static_cast<CSearchListScreen*>(self);
    if (screen->list) screen->OnRowSelected(screen->list->GetSelected());
}

// Only drops the rows and the flag; the new rows come from Fill at the next paint.
void CSearchListScreen::Refill() {
    filled = 0;
    if (list) list->Clear();
}

void CSearchListScreen::AddRowCp932(const char* text) {
    if (!list) return;
    const CCp932Text wide(text);
    auto* row = new CGolfListItem(wide.Text(), wide.Length());
    for (int32_t i = 0; i < 5; ++i) row->colours[i] = GOLF_SEARCH_ROW_COLOURS[i];
    list->AddItem(row);
}

void CSearchListScreen::AddRowA(const char* text) {
    if (!list) return;
    auto* row = new CGolfListItem(text ? text : "");
    for (int32_t i = 0; i < 5; ++i) row->colours[i] = GOLF_SEARCH_ROW_COLOURS[i];
    list->AddItem(row);
}

void CSearchListScreen::SetTitleA(const char* text) {
    if (title) title->SetTextA(text ? text : "");
}

int32_t CSearchListScreen::RowCount() const { return list ? list->GetCount() : 0; }

void CSearchListScreen::DrawPageButtons() {
    if (!list) return;
    // Worked out anew at each draw, since the rows or the page may have changed since the last
    // one.
    pageUp->enabled = list->CanPageUp();
    pageDown->enabled = list->CanPageDown();
    pageUp->Draw();
    pageDown->Draw();
}

void CSearchListScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, background);
    if (!filled) {
        // Set before Fill and not after it, so that Fill can put it back to 0 to be called again
        // at the next paint, as the club result list does while it has no valid fix.
        filled = 1;
        Fill();
    }
    // Fill is the derived class's code and may have closed the screen.
    if (IsDestroyed()) return;
    PaintOver();
    DrawPageButtons();
    DrawTitleButtons();
}

void CSearchListScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    if (!list) return;
    const int32_t x = event.p3, y = event.p4;
    // HitTest stands first so that it runs even when the list cannot page, and the button still
    // learns of the press. Only a press that can turn a page is remembered and passed on.
    pagePressed[0] = pageUp->HitTest(1, x, y) && list->CanPageUp();
    pagePressed[1] = pageDown->HitTest(1, x, y) && list->CanPageDown();
    if (pagePressed[0] || pagePressed[1]) list->OnPenDown(event);
}

void CSearchListScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    if (!list) return;
    const int32_t x = event.p3, y = event.p4;
    pageUp->HitTest(0, x, y);
    pageDown->HitTest(0, x, y);
    // A list that was given the press also gets the release, even if the pen has left the button.
    // The flags are cleared first, so one press is passed on once.
    if (pagePressed[0] || pagePressed[1]) {
        pagePressed[0] = pagePressed[1] = 0;
        list->OnPenUp(event);
    }
    Invalidate();
}

void CSearchListScreen::OnPenLeave(const UiEvent& event) {
    CGolfScreen::OnPenLeave(event);
    if (!list) return;
    // Released off every button: nothing is clicked.
    pageUp->HitTest(0, -1, -1);
    pageDown->HitTest(0, -1, -1);
    Invalidate();
}
