/*
 * Finds golf clubs by position or by area and leads the player from a list of them to a club info
 * screen. The waiting screen runs two threads that record a fix and post messages, while the
 * search itself starts from the paint. The results screen repeats the position search for itself,
 * and the menu leads to the stored club lists or to the area search, which opens one more screen
 * of the same class per level. These searches share one course session, so the list screens copy
 * out the ids they need.
 */
#include "golf/app/search/course_search_screens.h"

#include <algorithm>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "common/ui/window/ui_api.h"
#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/search/club_screens.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_search.h"
#include "golf/course/course_session.h"

namespace {
constexpr uint32_t kStepMs = 1000;  // one animation step, one GPS poll
constexpr int32_t kMessageY = 60, kMessageH = 90, kMessageFont = 18;
constexpr int32_t kOtherX = 55, kOtherY = 218;
constexpr int32_t kResultButtonY = 258;

// Texts of string group 2 and 0.
enum : int32_t {
    kTextNoClub = 1,
    kTextSearching = 2,
    kTextFavourites = 6,
    kTextRecent = 7,
    kTextByArea = 8,
    kTextNearby = 11,
};
constexpr int32_t kTextSearchMenuTitle = 57;  // group 0

// The button takes its size from the normal picture. Both callers delete it in their destructors.
CGolfButton* makeButton(CWidget* owner, int32_t x, int32_t y, int32_t normal, int32_t pressed) {
    int32_t w = 0, h = 0;
    owner->GetImageSize(theMenu565Images, normal, &w, &h);
    auto* button = new CGolfButton(owner, x, y, w, h);
    button->imageSet = theMenu565Images;
    button->normalImage = normal;
    button->pressedImage = pressed;
    button->Show();
    return button;
}

// The ids of the session's last search; none when it failed outright.
std::vector<uint16_t> searchHits() {
    std::vector<uint16_t> ids;
    if (!theCourseSession) return ids;
    const CSearchResultList& results = theCourseSession->GetSearchResults();
    // Result order is kept, so ids[i] belongs to the name the session gives for i. The lists below
    // rely on this to turn a row into its club.
    for (int i = 0; i < results.GetCount(); ++i) ids.push_back(results.GetId(i));
    return ids;
}
}  // namespace

// ---- GPS search --------------------------------------------------------------------------------

CGpsCourseSearchScreen::CGpsCourseSearchScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    titleButtons[GOLF_TITLE_RIGHT]->normalImage = GOLF_PIC_BACK;
    titleButtons[GOLF_TITLE_RIGHT]->pressedImage = GOLF_PIC_BACK_PRESSED;
    message = new CGolfTextBox(this, 0, kMessageY, GetWidth(), kMessageH, storeGetString(kTextSearching));
    message->SetFont(UI_WIDGET_FONT, kMessageFont, kMessageFont);
    message->Show();
    otherSearches = makeButton(this, kOtherX, kOtherY, GOLF_PIC_OTHER_SEARCHES, GOLF_PIC_OTHER_SEARCHES_PRESSED);

    // Starts from the fix the program already has. If that one is valid, both threads end at their
    // first loop test without posting, and the first paint searches at once.
    m_fix = *golfGetSharedFix();
    m_fixValid = m_fix.valid == 1;
    // The handlers are in place before the threads start, since WaitThread posts its first tick
    // straight away.
    AddMessageHandler(GOLF_MSG_GPS, this, uiMessageThunk<CGpsCourseSearchScreen, &CGpsCourseSearchScreen::OnGpsMsg>,
                      nullptr);
    AddMessageHandler(GOLF_MSG_WAIT_ANIMATION, this,
                      uiMessageThunk<CGpsCourseSearchScreen, &CGpsCourseSearchScreen::OnWaitAnimation>, nullptr);
    platThreadStart(&m_gpsThread, GpsThread, this);
    platThreadStart(&m_waitThread, WaitThread, this);
}

CGpsCourseSearchScreen::~CGpsCourseSearchScreen() {
    StopThreads();
    delete otherSearches;
}

void CGpsCourseSearchScreen::OnClose(const UiEvent& event) {
    CGolfScreen::OnClose(event);
    StopThreads();
}

// Reached from OnClose and again from the destructor, so each step must bear a second run. The
// flag is raised before the wake-up because Rest reads it on return: the other way round, a thread
// could wake, see no stop and go on for another step.
void CGpsCourseSearchScreen::StopThreads() {
    m_stop = true;
    m_wake.Set();
    // m_wake does not reach a thread that is inside the receiver's timed wait, so this join can
    // last about a second.
    platThreadJoinIfRunning(&m_gpsThread);
    platThreadJoinIfRunning(&m_waitThread);
    RemoveMessageHandler(GOLF_MSG_GPS, this,
                         uiMessageThunk<CGpsCourseSearchScreen, &CGpsCourseSearchScreen::OnGpsMsg>, nullptr);
    RemoveMessageHandler(GOLF_MSG_WAIT_ANIMATION, this,
                         uiMessageThunk<CGpsCourseSearchScreen, &CGpsCourseSearchScreen::OnWaitAnimation>, nullptr);
}

bool CGpsCourseSearchScreen::ThreadsRunning() const { return m_gpsThread.running || m_waitThread.running; }

// Copied under the lock, as GpsThread may be writing the struct; a reader could otherwise pair an
// old latitude with a new longitude.
GpsFix CGpsCourseSearchScreen::Fix() const {
    CHostLockGuard guard(m_fixLock);
    return m_fix;
}

bool CGpsCourseSearchScreen::Rest(uint32_t ms) {
    m_wake.Wait(ms);
    return !m_stop.load();
}

void CGpsCourseSearchScreen::Post(uint32_t code) { uiPostEvent(UiEvent{code, GetHandle(), 0, 0, 0, 0, 0}); }

uint32_t CGpsCourseSearchScreen::GpsThread(void* self) {
    auto* screen = static_cast<CGpsCourseSearchScreen*>(self);
    GpsFix fix = {};
    uint32_t sequence = 0;
    // One valid fix is all the search needs; a valid one is never replaced.
    while (!screen->m_stop.load() && !screen->m_fixValid.load()) {
        CGpsReceiver* receiver = theGpsReceiver;
        // With no receiver there is nothing to block on, so the pause keeps the loop from
        // spinning. The global is read again on each pass in case a receiver has appeared.
        if (!receiver) {
            if (!screen->Rest(kStepMs)) break;
            continue;
        }
        // Timed, so that a stop is seen while no fix comes.
        if (receiver->WaitNextFixTimeout(0, &fix, &sequence, kStepMs) != 1) continue;
        {
            CHostLockGuard guard(screen->m_fixLock);
            screen->m_fix = fix;
        }
        // Set only after the fix is stored, so a reader that sees the flag gets the valid fix and
        // not an older one. An invalid fix is stored and posted too, but OnGpsMsg ignores it.
        if (fix.valid == 1) screen->m_fixValid = true;
        screen->Post(GOLF_MSG_GPS);
        if (!screen->Rest(kStepMs)) break;
    }
    return 0;
}

// Posts a tick about once a second and leaves the widgets alone; dots changes in OnWaitAnimation,
// when the message is handled.
uint32_t CGpsCourseSearchScreen::WaitThread(void* self) {
    auto* screen = static_cast<CGpsCourseSearchScreen*>(self);
    while (!screen->m_stop.load() && !screen->m_fixValid.load()) {
        screen->Post(GOLF_MSG_WAIT_ANIMATION);
        if (!screen->Rest(kStepMs)) break;
    }
    return 0;
}

// This repaint is what starts the search: Paint sees the valid flag and calls Search.
void CGpsCourseSearchScreen::OnGpsMsg(const UiEvent&) {
    if (IsVisible() && m_fixValid.load()) Invalidate();
}

void CGpsCourseSearchScreen::OnWaitAnimation(const UiEvent&) {
    if (!IsVisible() || m_fixValid.load()) return;
    // Steps from -1 to 0, 1, 2, 3 and back to 0, so the first tick shows the waiting picture
    // without dots.
    dots = (dots + 1) % 4;
    otherSearches->Show();
    Invalidate();
}

void CGpsCourseSearchScreen::Search() {
    // Set before anything else, because Paint calls this and may run many times: one screen
    // searches once, whatever the result.
    searched = 1;
    const GpsFix fix = Fix();
    hitCount = 0;
    // A search that fails counts as one that found nothing.
    if (theCourseSession && theCourseSession->SearchByPosition(fix.latitude, fix.longitude) == 1)
        hitCount = theCourseSession->GetSearchResults().GetCount();
    if (hitCount > 0 && !menuOpened) {
        resultOpened = 1;
        golfOpenChildScreen(this, new CClubSearchResultScreen(nullptr, &fix), OnChildClosed);
        return;
    }
    message->SetTextA(storeGetString(kTextNoClub));
}

// Closing the result list or the menu closes this screen too, so the player goes back past it and
// not to a finished search.
void CGpsCourseSearchScreen::OnChildClosed(void* self, const UiEvent&, void*) {
    static_cast<CGpsCourseSearchScreen*>(self)->Destroy();
}

void CGpsCourseSearchScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    // The base paint may leave the screen destroyed, and then nothing more may be drawn.
    if (IsDestroyed()) return;
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_SEARCH_MESSAGE_BACKGROUND);
    const int32_t w = GetWidth(), h = GetHeight();
    if (m_fixValid.load()) {
        if (!searched) Search();
        // Search may just have opened the result list, which leaves nothing to draw here.
        if (resultOpened) return;
        DrawImage(0, h / 2 - 21, theMenu565Images, GOLF_PIC_SEARCH_WAITING);
    } else if (dots == 0) {
        DrawImage(0, h / 2 - 21, theMenu565Images, GOLF_PIC_SEARCH_WAITING);
    } else if (dots > 0) {
        int32_t dw = 0, dh = 0;
        GetImageSize(theMenu4444Images, GOLF_PIC_WAITING_DOT, &dw, &dh);
        // The dots are centred on multiples of a sixth of the width: in a window 240 wide, three
        // dots sit at 40, 80 and 120.
        for (int32_t k = 1; k <= dots; ++k)
            DrawImageBlended(k * (w / 6) - dw / 2, h / 2 - 20, theMenu4444Images, GOLF_PIC_WAITING_DOT);
    }
    otherSearches->Draw();
    DrawTitleButtons();
}

void CGpsCourseSearchScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    if (otherSearches->HitTest(1, event.p3, event.p4)) golfKeyClickIfEnabled();
    Invalidate();
}

void CGpsCourseSearchScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    otherSearches->HitTest(0, event.p3, event.p4);
    // The click is cleared before the menu opens, so one tap cannot open it twice. menuOpened then
    // keeps a fix that arrives later from opening the result list over the menu.
    if (otherSearches->clicked && !resultOpened) {
        otherSearches->clicked = 0;
        menuOpened = 1;
        golfOpenChildScreen(this, new CCourseSearchMenuScreen(nullptr), OnChildClosed);
        return;
    }
    Invalidate();
}

void CGpsCourseSearchScreen::OnPenLeave(const UiEvent& event) {
    CGolfScreen::OnPenLeave(event);
    // The point (-1, -1) lies outside the button, so it is let go without a click.
    otherSearches->HitTest(0, -1, -1);
    Invalidate();
}

// ---- Search results ----------------------------------------------------------------------------

CClubSearchResultScreen::CClubSearchResultScreen(CWidget* parent, const GpsFix* found)
    : CSearchListScreen(parent, GOLF_PIC_LIST_BUTTON_BACKGROUND, 5, GOLF_PIC_ROWS5_CLUBS) {
    // A copy is needed: the pointer leads to a local variable of the GPS screen's Search, which is
    // gone by the time Fill runs.
    if (found) m_found = *found;
    SetTitleA(storeGetString(kTextNearby));
    otherSearches = makeButton(this, 0, kResultButtonY, GOLF_PIC_OTHER_SEARCHES_WIDE,
                               GOLF_PIC_OTHER_SEARCHES_WIDE_PRESSED);
}

CClubSearchResultScreen::~CClubSearchResultScreen() { delete otherSearches; }

void CClubSearchResultScreen::Fill() {
    // The shared fix comes first because it follows the player; m_found only stands in while the
    // shared one is not valid.
    GpsFix fix = *golfGetSharedFix();
    if (fix.valid != 1) fix = m_found;
    if (searched || fix.valid != 1) {
        // Without a valid fix yet, the next paint tries again.
        if (!searched) filled = 0;
        return;
    }
    list->Clear();
    hits.clear();
    if (theCourseSession && theCourseSession->SearchByPosition(fix.latitude, fix.longitude) == 1) hits = searchHits();
    const CSearchResultList* results = theCourseSession ? &theCourseSession->GetSearchResults() : nullptr;
    // hits can only hold ids if the session exists, so results is not null inside this loop.
    for (size_t i = 0; i < hits.size(); ++i) AddRowCp932(results->GetName(static_cast<int>(i)));
    // Set after a failed search as well: the list then stays empty until a child screen closes,
    // with no new search at every paint.
    searched = 1;
}

void CClubSearchResultScreen::PaintOver() { otherSearches->Draw(); }

void CClubSearchResultScreen::OnRowSelected(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(hits.size())) return;
    golfOpenChildScreen(this, new CClubInfoScreen(nullptr, hits[row]), OnChildClosed);
}

void CClubSearchResultScreen::OnChildClosed(void* self, const UiEvent&, void*) {
    auto* screen = static_cast<CClubSearchResultScreen*>(self);
    // The player may have moved on: search again with the newest fix.
    screen->searched = 0;
    // Both flags must go: filled lets Paint call Fill again, and searched would make Fill return
    // early.
    screen->filled = 0;
}

void CClubSearchResultScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CSearchListScreen::OnPenDown(event);
    if (otherSearches->HitTest(1, event.p3, event.p4)) golfKeyClickIfEnabled();
}

void CClubSearchResultScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CSearchListScreen::OnPenUp(event);
    otherSearches->HitTest(0, event.p3, event.p4);
    if (otherSearches->clicked) {
        otherSearches->clicked = 0;
        // Uses the same close handler as a club's screen, so coming back from the menu also brings
        // a fresh search.
        golfOpenChildScreen(this, new CCourseSearchMenuScreen(nullptr), OnChildClosed);
    }
}

// ---- Search menu -------------------------------------------------------------------------------

CCourseSearchMenuScreen::CCourseSearchMenuScreen(CWidget* parent)
    : CSearchListScreen(parent, GOLF_PIC_LIST_SCREEN_BACKGROUND, 0, 0) {
    // The base class was given 0 rows, so it made no icon list and no page buttons; the six-row
    // menu below takes their place.
    SetTitleA(storeGetGroup0String(kTextSearchMenuTitle));
    int32_t w = 0, h = 0;
    GetImageSize(theMenu565Images, GOLF_PIC_ROWS6, &w, &h);
    menu = new CGolfMenuList(this, 0, GOLF_SEARCH_LIST_Y, w, h, 6, 0, 1);
    menu->rowHeight = h / 6 - 2;
    // The order here fixes the row numbers that OnMenuRow tests.
    for (int32_t text : {kTextFavourites, kTextRecent, kTextByArea})
        menu->AddItem(new CGolfListBItem(storeGetString(text)));
    menu->ConnectSignal("item_selected", this, OnMenuSelected, nullptr);
    menu->Show();
}

void CCourseSearchMenuScreen::OnMenuSelected(void* self, const char*, int32_t, void*) {
    auto* screen = static_cast<CCourseSearchMenuScreen*>(self);
    screen->OnMenuRow(screen->menu->GetSelected());
}

void CCourseSearchMenuScreen::OnMenuRow(int32_t row) {
    CGolfScreen* child = nullptr;
    if (row == 0)
        child = new CClubListScreen(nullptr, GOLF_CLUBS_FAVOURITE);
    else if (row == 1)
        child = new CClubListScreen(nullptr, GOLF_CLUBS_RECENT);
    else if (row == 2)
        child = new CClubAreaSearchScreen(nullptr, nullptr, nullptr, GOLF_AREA_REGIONS, 0, 0, 0, 0);
    if (!child) return;
    // Nothing here counts down again, so once a child has been opened the shortcut in OnPenUp no
    // longer applies.
    ++childrenOpened;
    golfOpenChildScreen(this, child, nullptr);
}

void CCourseSearchMenuScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CSearchListScreen::OnPenUp(event);
    // Nothing was opened from here: no reason to wait for the paint.
    if (pressedTitleButton == GOLF_TITLE_RIGHT && childrenOpened == 0) Destroy();
}

// ---- Area search -------------------------------------------------------------------------------

int32_t golfKanaCount(int32_t row) {
    // Rows 1 to 7 and row 9 have five characters, row 8 has three and row 10 one, 44 in all. The 0
    // for a bad row also fails the column test in golfKanaText and golfKanaCode, so they need no
    // row check of their own.
    if (row < 1 || row > GOLF_KANA_ROWS) return 0;
    if (row == 8) return 3;
    return row == 10 ? 1 : 5;
}

int32_t golfKanaRowText(int32_t row) { return row >= 1 && row <= GOLF_KANA_ROWS ? row : 0; }

int32_t golfKanaText(int32_t row, int32_t column) {
    if (column < 1 || column > golfKanaCount(row)) return 0;
    // The texts are numbered without a gap: row 1 gives 11 to 15, row 8 gives 46 to 48, row 9
    // gives 49 to 53 and row 10 gives 54.
    if (row <= 8) return 11 + 5 * (row - 1) + (column - 1);
    return row == 9 ? 48 + column : 54;
}

int32_t golfKanaCode(int32_t row, int32_t column) {
    // The codes run from 177 to 220 in the same order as the texts. Row 8, column 3 is 171 + 40 +
    // 3 = 214, and row 9, column 1 is 171 + 45 + 1 - 2 = 215.
    if (column < 1 || column > golfKanaCount(row)) return 0;
    // Row 8 has only three characters, so the codes after it close up by two.
    return 171 + 5 * row + column - (row >= 9 ? 2 : 0);
}

CClubAreaSearchScreen::CClubAreaSearchScreen(CWidget* parent, CRegionList* regionList,
                                             CPrefectureList* prefectureList, int32_t areaLevel, int32_t regionIndex,
                                             int32_t prefectureIndex, int32_t row, int32_t column)
    : CSearchListScreen(parent, GOLF_PIC_LIST_SCREEN_BACKGROUND, 6, GOLF_PIC_ROWS6),
      regions(regionList),
      prefectures(prefectureList),
      level(areaLevel),
      region(regionIndex),
      prefecture(prefectureIndex),
      kanaRow(row),
      kanaColumn(column) {
    // Deeper levels hold bare pointers to these lists, so the top screen must outlive them all.
    if (level == GOLF_AREA_REGIONS) {
        regions = new CRegionList();
        prefectures = new CPrefectureList();
    }
}

CClubAreaSearchScreen::~CClubAreaSearchScreen() {
    if (level != GOLF_AREA_REGIONS) return;
    delete regions;
    delete prefectures;
}

// Adds rows without clearing the list, so it relies on running once per screen or after Refill has
// emptied the rows.
void CClubAreaSearchScreen::Fill() {
    switch (level) {
        case GOLF_AREA_REGIONS:
            SetTitleA(storeGetString(kTextByArea));
            for (int32_t i = 0; i < regions->GetCount(); ++i) AddRowCp932(regions->GetName(i));
            break;
        case GOLF_AREA_PREFECTURES:
            SetTitleCp932(regions->GetName(region));
            // Loads the shared list for the chosen region. Deeper levels read names and ids from
            // it by index, so it must not be filled for another region while they are open.
            prefectures->Fill(regions->GetId(region));
            for (int32_t i = 0; i < prefectures->GetCount(); ++i) AddRowCp932(prefectures->GetName(i));
            break;
        case GOLF_AREA_KANA_ROWS:
            SetTitleCp932(prefectures->GetName(prefecture));
            for (int32_t r = 1; r <= GOLF_KANA_ROWS; ++r) AddRowA(storeGetGroup0String(golfKanaRowText(r)));
            break;
        case GOLF_AREA_KANA:
            SetTitleA(storeGetGroup0String(golfKanaRowText(kanaRow)));
            for (int32_t c = 1; c <= golfKanaCount(kanaRow); ++c) AddRowA(storeGetGroup0String(golfKanaText(kanaRow, c)));
            break;
        case GOLF_AREA_CLUBS: {
            // Kana rows and columns count from 1 but list rows from 0, hence the + 1 in
            // OnRowSelected. List row 8 and then list row 0 arrive as kanaRow 9 and kanaColumn 1:
            // the title is text 49 and the search gets code 215.
            SetTitleA(storeGetGroup0String(golfKanaText(kanaRow, kanaColumn)));
            hits.clear();
            if (!theCourseSession) break;
            // A failed search lists nothing, as the position search does.
            if (theCourseSession->SearchByPrefecture(prefectures->GetId(prefecture),
                                                     golfKanaCode(kanaRow, kanaColumn)) == 1)
                hits = searchHits();
            const CSearchResultList& results = theCourseSession->GetSearchResults();
            for (size_t i = 0; i < hits.size(); ++i) AddRowCp932(results.GetName(static_cast<int>(i)));
            break;
        }
        default:
            break;
    }
}

void CClubAreaSearchScreen::OnRowSelected(int32_t row) {
    if (row < 0 || row >= RowCount()) return;
    CGolfScreen* child = nullptr;
    switch (level) {
        case GOLF_AREA_REGIONS:
            child = new CClubAreaSearchScreen(nullptr, regions, prefectures, GOLF_AREA_PREFECTURES, row, 0, 0, 0);
            break;
        case GOLF_AREA_PREFECTURES:
            child = new CClubAreaSearchScreen(nullptr, regions, prefectures, GOLF_AREA_KANA_ROWS, region, row, 0, 0);
            break;
        case GOLF_AREA_KANA_ROWS:
            child = new CClubAreaSearchScreen(nullptr, regions, prefectures, GOLF_AREA_KANA, region, prefecture,
                                              row + 1, 0);
            break;
        case GOLF_AREA_KANA:
            child = new CClubAreaSearchScreen(nullptr, regions, prefectures, GOLF_AREA_CLUBS, region, prefecture,
                                              kanaRow, row + 1);
            break;
        case GOLF_AREA_CLUBS:
            if (row < static_cast<int32_t>(hits.size()))
                child = new CClubInfoScreen(nullptr, hits[row], row, GOLF_INFO_FROM_AREA);
            break;
        default:
            break;
    }
    // No close handler is passed, so this level keeps its rows and does not search again when the
    // child closes.
    if (child) golfOpenChildScreen(this, child, nullptr);
}
