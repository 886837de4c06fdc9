#pragma once
// The course search: the GPS search that waits for a valid fix and finds
// the clubs around it, the list of those clubs, the menu of the other
// searches (favourite clubs, recent clubs, by area) and the area search
// down from region, prefecture, kana row and first kana to the clubs.
// Every path ends in a club info screen.

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "common/platform/platform.h"
#include "golf/app/search/search_list_screen.h"
#include "host/host_thread.h"

class CGolfMenuList;
class CGolfTextBox;
class CRegionList;
class CPrefectureList;

// MENU565 buttons of the other searches: the GPS search's and the result list's.
enum : int32_t {
    GOLF_PIC_OTHER_SEARCHES_WIDE = 60,
    GOLF_PIC_OTHER_SEARCHES_WIDE_PRESSED = 61,
    GOLF_PIC_OTHER_SEARCHES = 62,
    GOLF_PIC_OTHER_SEARCHES_PRESSED = 63,
};

class CGpsCourseSearchScreen : public CGolfScreen {
public:
    explicit CGpsCourseSearchScreen(CWidget* parent);
    // Stops both threads (flag, wake, join) before anything goes.
    ~CGpsCourseSearchScreen() override;

    // The threads end with the window, so none posts to a handle that a
    // later window may be given.
    void OnClose(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    void OnPenLeave(const UiEvent& event) override;

    void OnGpsMsg(const UiEvent& event);
    void OnWaitAnimation(const UiEvent& event);

    // The screen's copy of the fix, as the application thread sees it.
    GpsFix Fix() const;
    bool FixValid() const { return m_fixValid.load(); }
    bool ThreadsRunning() const;

    int32_t dots = -1;  // -1 before the first tick, then 0-3
    int32_t searched = 0;
    int32_t hitCount = 0;
    int32_t resultOpened = 0;
    int32_t menuOpened = 0;
    CGolfTextBox* message = nullptr;
    CGolfButton* otherSearches = nullptr;

private:
    static uint32_t GpsThread(void* self);
    static uint32_t WaitThread(void* self);
    static void OnChildClosed(void* self, const UiEvent& event, void* context);
    void StopThreads();
    // Waits up to ms; false once the threads are to stop.
    bool Rest(uint32_t ms);
    void Post(uint32_t code);
    void Search();

    mutable CHostLock m_fixLock;
    GpsFix m_fix = {};
    std::atomic<bool> m_fixValid{false};
    std::atomic<bool> m_stop{false};  // both threads
    CHostEvent m_wake{true, false};
    ThreadRecord m_gpsThread = {};
    ThreadRecord m_waitThread = {};
};

class CClubSearchResultScreen : public CSearchListScreen {
public:
    // found: the valid fix the GPS search found the clubs with, or null.
    explicit CClubSearchResultScreen(CWidget* parent, const GpsFix* found = nullptr);
    ~CClubSearchResultScreen() override;

    // Searches when it has not yet and has a valid fix: the shared one, or
    // else the one the GPS search found the clubs with.
    void Fill() override;
    void PaintOver() override;
    void OnRowSelected(int32_t row) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    int32_t searched = 0;
    std::vector<uint16_t> hits;
    CGolfButton* otherSearches = nullptr;

private:
    static void OnChildClosed(void* self, const UiEvent& event, void* context);

    // The GPS search waits on the receiver itself and may see the first
    // valid fix before the shared fix has it; nothing repaints this list
    // when the shared fix follows, so the first search must not wait for it.
    GpsFix m_found = {};
};

class CCourseSearchMenuScreen : public CSearchListScreen {
public:
    explicit CCourseSearchMenuScreen(CWidget* parent);

    void OnPenUp(const UiEvent& event) override;
    void OnMenuRow(int32_t row);

    CGolfMenuList* menu = nullptr;
    int32_t childrenOpened = 0;

private:
    static void OnMenuSelected(void* self, const char*, int32_t, void*);
};

// Levels of the area search.
enum : int32_t {
    GOLF_AREA_REGIONS = 0,
    GOLF_AREA_PREFECTURES = 1,
    GOLF_AREA_KANA_ROWS = 2,
    GOLF_AREA_KANA = 3,
    GOLF_AREA_CLUBS = 4,
};
constexpr int32_t GOLF_KANA_ROWS = 10;

// The kana grid: characters in row 1-10; the group-0 text of a row's name
// and of a character; the code the prefecture search is given. 0 for a
// row or column outside the grid.
int32_t golfKanaCount(int32_t row);
int32_t golfKanaRowText(int32_t row);
int32_t golfKanaText(int32_t row, int32_t column);
int32_t golfKanaCode(int32_t row, int32_t column);

class CClubAreaSearchScreen : public CSearchListScreen {
public:
    // Level 0 is given no lists and makes both; deeper levels share them.
    CClubAreaSearchScreen(CWidget* parent, CRegionList* regions, CPrefectureList* prefectures, int32_t level,
                          int32_t region, int32_t prefecture, int32_t kanaRow, int32_t kanaColumn);
    // Only level 0 deletes the lists.
    ~CClubAreaSearchScreen() override;

    void Fill() override;
    void OnRowSelected(int32_t row) override;

    CRegionList* regions = nullptr;
    CPrefectureList* prefectures = nullptr;
    int32_t level;
    int32_t region;
    int32_t prefecture;
    int32_t kanaRow;
    int32_t kanaColumn;
    std::vector<uint16_t> hits;
};
