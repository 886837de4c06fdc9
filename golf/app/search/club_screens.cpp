/*
 * Takes the player from a stored club list to a club, from the club to one of its courses, and
 * from the course to the hole where a round starts. Each step is a list screen whose Fill builds
 * the rows and whose OnRowSelected opens the next screen as a child. The screens share the course
 * session's currently loaded club and the stored favourite and recent lists. Because any screen
 * may load a different club into the session, course pointers hold only while their club is loaded
 * and are fetched again by club id and course index. Closing a child can refill its parent, so
 * changes made further in show on the way back.
 */
#include "golf/app/search/club_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui/storage/store_strings.h"
#include "common/ui/widgets/text_button.h"
#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/search/golf_round_link.h"
#include "golf/app/widgets/golf_lists.h"
#include "golf/app/widgets/golf_message_box.h"
#include "golf/app/widgets/golf_text_box.h"
#include "golf/course/course_data_file.h"
#include "golf/course/course_session.h"

namespace {
constexpr int32_t kFavouriteY = 258;
constexpr int32_t kDateFont = 16;
constexpr Rgb565 kWhite = 0xFFFF;
// Keeps the hole passed to the round within 1 to 9, the range a round screen takes.
constexpr int32_t kMaxHoleRows = 9;

// Texts of string group 2 and (notices) group 3.
enum : int32_t {
    kTextFavourites = 6,
    kTextRecent = 7,
    kTextDataDate = 42,
    kNoticeAdded = 2,
    kNoticeRemoved = 3,
    kNoticeFull = 13,
};

// A notice over the screen, as every favourite notice is laid out.
void showNotice(CWidget* opener, int32_t text, int32_t offsetY, UiMessageHandler onClosed) {
    golfOpenBox(opener, CGolfMessageBox::ShowById(text, GOLF_BOX_OK, 1, 0, 0, 0, offsetY, 20), onClosed);
}
}  // namespace

// Clamps the stored count byte to the array's capacity, so a count read too large from storage
// cannot lead a loop or a memmove past ids.
int32_t golfClubCount(const ClubIdList& list) {
    return std::min<int32_t>(list.count, GOLF_CLUB_LIST_SIZE);
}

// ---- Club lists --------------------------------------------------------------------------------

CClubListScreen::CClubListScreen(CWidget* parent, int32_t listMode)
    : CSearchListScreen(parent, GOLF_PIC_LIST_SCREEN_BACKGROUND, 6, GOLF_PIC_ROWS6), mode(listMode) {
    SetTitleA(storeGetString(mode == GOLF_CLUBS_FAVOURITE ? kTextFavourites : kTextRecent));
}

// Hands out the live list, not a copy, so a Refill sees what an info screen added or removed.
const ClubIdList* CClubListScreen::Table() const {
    if (!theGolfFavourites) return nullptr;
    return mode == GOLF_CLUBS_FAVOURITE ? &theGolfFavourites->favourites_ : &theGolfFavourites->recent_;
}

// Walks from the last entry to the first because new clubs are appended: with three ids the rows
// show entries 2, 1, 0, newest on top. A club that fails to load gets no row, so row and entry
// numbers can drift apart, and rowEntries keeps the entry behind each row. The session is left on
// whichever club loaded last.
void CClubListScreen::Fill() {
    rowEntries.clear();
    const ClubIdList* table = Table();
    if (!table || !theCourseSession) return;
    for (int32_t i = golfClubCount(*table) - 1; i >= 0; --i) {
        if (theCourseSession->LoadClub(table->ids[i]) != 1) continue;
        AddRowCp932(theCourseSession->GetClub()->GetName());
        rowEntries.push_back(i);
    }
}

void CClubListScreen::OnRowSelected(int32_t row) {
    const ClubIdList* table = Table();
    if (!table || row < 0 || row >= static_cast<int32_t>(rowEntries.size()) || row >= GOLF_CLUB_LIST_SIZE) return;
    const int32_t entry = rowEntries[row];
    const uint16_t id = table->ids[entry];
    // Only the favourites pass their entry number on, since the info screen removes a favourite by
    // position.
    CClubInfoScreen* info = mode == GOLF_CLUBS_FAVOURITE
                                ? new CClubInfoScreen(nullptr, id, entry, GOLF_INFO_FROM_FAVOURITES)
                                : new CClubInfoScreen(nullptr, id);
    golfOpenChildScreen(this, info, OnInfoClosed);
}

void CClubListScreen::OnInfoClosed(void* self, const UiEvent&, void*) {
    // The favourites may have changed, and the recent list always has.
    static_cast<CClubListScreen*>(self)->Refill();
}

// ---- Club info ---------------------------------------------------------------------------------

CClubInfoScreen::CClubInfoScreen(CWidget* parent, uint16_t id, int32_t index, int32_t infoMode)
    : CSearchListScreen(parent,
                        infoMode == GOLF_INFO_FROM_SEARCH ? GOLF_PIC_LIST_SCREEN_BACKGROUND
                                                          : GOLF_PIC_LIST_BUTTON_BACKGROUND,
                        infoMode == GOLF_INFO_FROM_SEARCH ? 5 : 4,
                        infoMode == GOLF_INFO_FROM_SEARCH ? GOLF_PIC_ROWS5_COURSES : GOLF_PIC_ROWS4_COURSES),
      clubId(id),
      mode(infoMode),
      favouriteIndex(index) {
    dateFont = OpenFont(UI_WIDGET_FONT);
    SetFontSize(dateFont, kDateFont, kDateFont);
    // Opened from a search, the screen has no favourite button and shows five rows; otherwise it
    // gives up one row to make room for the button.
    if (mode != GOLF_INFO_FROM_SEARCH) {
        int32_t w = 0, h = 0;
        GetImageSize(theMenu565Images, GOLF_PIC_FAVOURITE_ADD, &w, &h);
        favourite = new CGolfButton(this, 0, kFavouriteY, w, h);
        favourite->imageSet = theMenu565Images;
        const bool remove = mode == GOLF_INFO_FROM_FAVOURITES;
        favourite->normalImage = remove ? GOLF_PIC_FAVOURITE_REMOVE : GOLF_PIC_FAVOURITE_ADD;
        favourite->pressedImage = remove ? GOLF_PIC_FAVOURITE_REMOVE_PRESSED : GOLF_PIC_FAVOURITE_ADD_PRESSED;
        favourite->Show();
    }
    // Opening the screen is what counts as a visit; whether the club's data loads plays no part.
    PushRecent();
}

CClubInfoScreen::~CClubInfoScreen() {
    delete favourite;
    if (dateFont >= 0) CloseFont(dateFont);
}

// A club already listed keeps its place and nothing is saved. Otherwise it goes at the end, and
// when the list is full the ids move down by one, dropping the oldest at index 0.
void CClubInfoScreen::PushRecent() {
    if (!theGolfFavourites) return;
    ClubIdList& recent = theGolfFavourites->recent_;
    const int32_t count = golfClubCount(recent);
    for (int32_t i = 0; i < count; ++i)
        if (recent.ids[i] == clubId) return;
    if (count < GOLF_CLUB_LIST_SIZE) {
        recent.ids[count] = clubId;
        recent.count = static_cast<uint8_t>(count + 1);
    } else {
        std::memmove(recent.ids, recent.ids + 1, (GOLF_CLUB_LIST_SIZE - 1) * sizeof recent.ids[0]);
        recent.ids[GOLF_CLUB_LIST_SIZE - 1] = clubId;
        recent.count = GOLF_CLUB_LIST_SIZE;
    }
    theGolfFavourites->Save();
}

// Answers only whether the club is absent from the favourites. A full list still gives true, so
// that AddFavourite can show its notice.
bool CClubInfoScreen::CanAdd() const {
    if (!theGolfFavourites) return false;
    const ClubIdList& favourites = theGolfFavourites->favourites_;
    const int32_t count = golfClubCount(favourites);
    return std::find(favourites.ids, favourites.ids + count, clubId) == favourites.ids + count;
}

void CClubInfoScreen::Fill() {
    char header[11] = {};
    // The date line is built whether or not the load succeeds, because PaintOver draws it in
    // either case. A header starting with 240315 prints as 24/03/15.
    loaded = theCourseSession && theCourseSession->LoadClub(clubId) == 1;
    if (theCourseSession) theCourseSession->ReadFileHeader(CRS_KIND_CLUB, clubId, header);
    // A missing file leaves the header empty, and the line ends after its label.
    std::snprintf(dateLine, sizeof dateLine, "%s : %1c%1c/%1c%1c/%1c%1c", storeGetString(kTextDataDate), header[0],
                  header[1], header[2], header[3], header[4], header[5]);
    if (!loaded) return;
    const CGolfClub* club = theCourseSession->GetClub();
    SetTitleCp932(club->GetName());
    for (int32_t i = 0; i < club->GetCourseCount(); ++i)
        if (const CCourse* course = club->GetCourse(i)) AddRowCp932(course->GetName());
}

void CClubInfoScreen::PaintOver() {
    SetColor(kWhite);
    const int32_t y = mode == GOLF_INFO_FROM_SEARCH ? GOLF_INFO_DATE_Y_SEARCH : GOLF_INFO_DATE_Y_LIST;
    DrawTextA(GOLF_INFO_DATE_X, y, dateLine, static_cast<int32_t>(std::strlen(dateLine)), dateFont);
    if (!favourite) return;
    // Deciding the picture at each paint lets the button change after a successful add without any
    // other bookkeeping.
    if (mode == GOLF_INFO_FROM_AREA && !CanAdd()) {
        // Already a favourite: the button stays down and does nothing.
        favourite->normalImage = GOLF_PIC_FAVOURITE_ADD_PRESSED;
    } else if (mode == GOLF_INFO_FROM_AREA) {
        favourite->normalImage = GOLF_PIC_FAVOURITE_ADD;
    }
    favourite->Draw();
}

void CClubInfoScreen::OnRowSelected(int32_t row) {
    if (!loaded || !theCourseSession) return;
    const CCourse* course = theCourseSession->GetClub()->GetCourse(row);
    if (!course || row >= theCourseSession->GetClub()->GetCourseCount()) return;
    golfOpenChildScreen(this, new CStartHoleScreen(nullptr, clubId, row, course), nullptr);
}

void CClubInfoScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CSearchListScreen::OnPenDown(event);
    if (favourite && favourite->HitTest(1, event.p3, event.p4)) golfKeyClickIfEnabled();
}

void CClubInfoScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CSearchListScreen::OnPenUp(event);
    if (!favourite) return;
    favourite->HitTest(0, event.p3, event.p4);
    if (!favourite->clicked) return;
    // The click flag stays set until cleared here; left set, the next pen-up anywhere on the
    // screen would act again.
    favourite->clicked = 0;
    if (mode == GOLF_INFO_FROM_AREA && CanAdd())
        AddFavourite();
    else if (mode == GOLF_INFO_FROM_FAVOURITES)
        RemoveFavourite();
}

void CClubInfoScreen::OnPenLeave(const UiEvent& event) {
    CSearchListScreen::OnPenLeave(event);
    // A release at (-1, -1) lies outside the button, whose corner is at x 0, y 258, so leaving the
    // screen does not count as a tap.
    if (favourite) favourite->HitTest(0, -1, -1);
}

// Does not look for duplicates itself; the caller must have checked CanAdd first.
void CClubInfoScreen::AddFavourite() {
    if (!theGolfFavourites) return;
    ClubIdList& favourites = theGolfFavourites->favourites_;
    const int32_t count = golfClubCount(favourites);
    if (count >= GOLF_CLUB_LIST_SIZE) {
        showNotice(this, kNoticeFull, 10, nullptr);
        return;
    }
    favourites.ids[count] = clubId;
    favourites.count = static_cast<uint8_t>(count + 1);
    // A failed save says nothing; the change waits for the next save.
    if (theGolfFavourites->Save() == 1) showNotice(this, kNoticeAdded, 20, nullptr);
}

void CClubInfoScreen::RemoveFavourite() {
    if (!theGolfFavourites) return;
    ClubIdList& favourites = theGolfFavourites->favourites_;
    const int32_t count = golfClubCount(favourites);
    if (favouriteIndex < 0 || favouriteIndex >= count) return;
    // Closes the gap and keeps the order: removing index 1 of 5 moves 5 - 1 - 1 = 3 ids down, and
    // removing the last moves none.
    std::memmove(favourites.ids + favouriteIndex, favourites.ids + favouriteIndex + 1,
                 (count - favouriteIndex - 1) * sizeof favourites.ids[0]);
    favourites.count = static_cast<uint8_t>(count - 1);
    if (theGolfFavourites->Save() == 1) showNotice(this, kNoticeRemoved, 20, OnRemovedNoticeClosed);
}

void CClubInfoScreen::OnRemovedNoticeClosed(void* self, const UiEvent&, void*) {
    // Back to the favourite list, which lists one club less.
    static_cast<CClubInfoScreen*>(self)->Destroy();
}

// ---- Start hole --------------------------------------------------------------------------------

CStartHoleScreen::CStartHoleScreen(CWidget* parent, uint16_t id, int32_t index, const CCourse* chosen)
    : CSearchListScreen(parent, GOLF_PIC_LIST_SCREEN_BACKGROUND, 6, GOLF_PIC_ROWS6),
      clubId(id),
      courseIndex(index),
      course(chosen) {}

// Must run before course is used, as the pointer belongs to the session's loaded club. If another
// club has been loaded since, this loads ours again and replaces the pointer by way of
// courseIndex.
void CStartHoleScreen::TakeClub() {
    if (!theCourseSession || theCourseSession->GetClub()->GetId() == clubId) return;
    theCourseSession->LoadClub(clubId);
    course = theCourseSession->GetCourse(courseIndex);
}

void CStartHoleScreen::Fill() {
    TakeClub();
    if (!course) return;
    SetTitleCp932(course->GetName());
    const int32_t holes = std::min(course->GetHoleCount(), kMaxHoleRows);
    for (int32_t k = 1; k <= holes; ++k) {
        char text[16];
        // Rows carry the printed hole number: with an offset of 9 they read 10H, 11H and so on.
        std::snprintf(text, sizeof text, "%dH", course->GetHoleOffset() + k);
        AddRowA(text);
    }
}

void CStartHoleScreen::OnRowSelected(int32_t row) {
    // The round takes the hole's place within the course, not its printed number, so the row 10H
    // at offset 9 starts hole 1.
    if (row >= 0 && row < RowCount()) StartRound(row + 1);
}

void CStartHoleScreen::StartRound(int32_t holeIndex) {
    TakeClub();
    // Without a registered maker, or if it returns null, the hole list simply stays open.
    CGolfScreen* round = theGolfRoundMaker ? theGolfRoundMaker(clubId, courseIndex, holeIndex) : nullptr;
    if (round) golfOpenChildScreen(this, round, OnRoundScreenClosed);
}

// The closed round arrives as the context pointer and is asked which course it ended on.
void CStartHoleScreen::OnRoundScreenClosed(void* self, const UiEvent&, void* round) {
    if (!theGolfRoundCourse) return;
    static_cast<CStartHoleScreen*>(self)->OnRoundEnded(theGolfRoundCourse(static_cast<CGolfScreen*>(round)));
}

// A round may finish on another course of the club than it began on; the list then switches to
// that course. Both members are set before Refill because Fill reads them.
void CStartHoleScreen::OnRoundEnded(int32_t index) {
    if (index == courseIndex || !theCourseSession) return;
    const CCourse* other = theCourseSession->GetCourse(index);
    if (!other) return;
    courseIndex = index;
    course = other;
    Refill();
}
