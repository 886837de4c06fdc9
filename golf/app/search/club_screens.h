#pragma once
// From a chosen golf club to the first hole of a round: the favourite and
// recent club lists, the club info screen (name, data date, courses, the
// favourite button; it keeps the recent list) and the start-hole list that
// starts the round on the chosen hole.

#include <cstdint>
#include <vector>

#include "golf/app/search/search_list_screen.h"
#include "golf/course/golf_club.h"

struct ClubIdList;

enum : int32_t {
    GOLF_CLUBS_FAVOURITE = 1,
    GOLF_CLUBS_RECENT = 2,
};
// How a club info screen was reached.
enum : int32_t {
    GOLF_INFO_FROM_SEARCH = 0,  // a position search result or the recent list
    GOLF_INFO_FROM_FAVOURITES = 1,
    GOLF_INFO_FROM_AREA = 2,
};
// MENU565 favourite buttons.
enum : int32_t {
    GOLF_PIC_FAVOURITE_ADD = 54,
    GOLF_PIC_FAVOURITE_ADD_PRESSED = 55,  // also both states of a club that is a favourite already
    GOLF_PIC_FAVOURITE_REMOVE = 56,
    GOLF_PIC_FAVOURITE_REMOVE_PRESSED = 57,
};
// The data-date line's place and its text buffer.
constexpr int32_t GOLF_INFO_DATE_X = 30;
constexpr int32_t GOLF_INFO_DATE_Y_LIST = 232;    // beside the favourite button
constexpr int32_t GOLF_INFO_DATE_Y_SEARCH = 278;  // without it
constexpr int32_t GOLF_INFO_DATE_SIZE = 512;

// The entries of a club table that mean something: never more than its slots.
int32_t golfClubCount(const ClubIdList& list);

class CClubListScreen : public CSearchListScreen {
public:
    CClubListScreen(CWidget* parent, int32_t mode);

    // Newest first; clubs that cannot be loaded get no row.
    void Fill() override;
    void OnRowSelected(int32_t row) override;

    int32_t mode;
    // The table index of the club on each row.
    std::vector<int32_t> rowEntries;

private:
    const ClubIdList* Table() const;
    static void OnInfoClosed(void* self, const UiEvent& event, void* context);
};

class CClubInfoScreen : public CSearchListScreen {
public:
    // index: the club's place in the favourite table (from the favourite list).
    CClubInfoScreen(CWidget* parent, uint16_t clubId, int32_t index = 0, int32_t mode = GOLF_INFO_FROM_SEARCH);
    ~CClubInfoScreen() override;

    void Fill() override;
    void PaintOver() override;
    void OnRowSelected(int32_t row) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;

    // The club into the recent table, saved when it changed.
    void PushRecent();
    // Mode 2: true while the club is not a favourite.
    bool CanAdd() const;
    void AddFavourite();
    void RemoveFavourite();

    uint16_t clubId;
    int32_t mode;
    int32_t favouriteIndex;
    int32_t loaded = 0;  // the club's load result was 1
    char dateLine[GOLF_INFO_DATE_SIZE] = {};
    FontHandle dateFont = -1;
    CGolfButton* favourite = nullptr;

private:
    static void OnRemovedNoticeClosed(void* self, const UiEvent& event, void* context);
};

class CStartHoleScreen : public CSearchListScreen {
public:
    CStartHoleScreen(CWidget* parent, uint16_t clubId, int32_t courseIndex, const CCourse* course);

    // "%dH" with the hole numbers shown on the course.
    void Fill() override;
    void OnRowSelected(int32_t row) override;
    // Starts the round screen on hole index holeIndex (1-9).
    void StartRound(int32_t holeIndex);
    // The round has ended on courseIndex: a course of the club other than
    // this one is taken over, and its rows come at the next paint.
    void OnRoundEnded(int32_t courseIndex);

    uint16_t clubId;
    int32_t courseIndex;
    // Into the session's club, which is brought back to this club before use.
    const CCourse* course;

private:
    // The session holds this club again (the club lists load others).
    void TakeClub();
    static void OnRoundScreenClosed(void* self, const UiEvent& event, void* context);
};
