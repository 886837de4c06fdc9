#pragma once
// The cycling program's menus: the top menu (search menu, main menu, and
// the switch to the golf program while that is not running), the main menu
// and the search menu. The search menu owns the map's search tables and
// the one search provider for as long as it exists.

#include <atomic>
#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/widgets/screen.h"
#include "cycling/app/screens/message_box.h"
#include "host/host_thread.h"

class CImageButton;
class CSearchProvider;
class CPlaceTree;
class CPlaceNames;
class CAddressDetail;
class CTileIndex;
class CTileRecordIndex;
class CGenreTree;
class CNameIndexExt;
class CNameIndex;
class CPoiTable;

// Pictures of "MENU_S" and "COMMMENU".
constexpr int32_t CYC_TOP_TITLE_IMAGE = 43;
constexpr int32_t CYC_TOP_SEARCH_IMAGE = 23;
constexpr int32_t CYC_TOP_MAIN_IMAGE = 25;
constexpr int32_t CYC_TOP_GOLF_IMAGE = 4;
constexpr int32_t CYC_MAIN_TITLE_IMAGE = 6;  // of "COMMMENU"
constexpr int32_t CYC_SEARCH_TITLE_IMAGE = 45;
constexpr int32_t CYC_MENU_GAP = 29;
constexpr int32_t CYC_SEARCH_GAP = 22;
constexpr uint16_t CYC_NAME_INDEX_WITH_NAMES = 0x1700;
constexpr int32_t CYC_BUSY_IMAGE = 39;  // of "COMMON"

// The screens the menus open, each made by its maker in theCycScreenMakers.
// Every target has one; an empty maker is a programming error, which the
// menu reports on the debug output and answers by staying where it is.
enum CycMenuTarget : int32_t {
    CYC_OPEN_SYSTEM_SETTINGS,
    CYC_OPEN_MAP_PANELS,
    CYC_OPEN_NAME_SEARCH,     // typed names
    CYC_OPEN_GENRE_SEARCH,
    CYC_OPEN_PHONE_SEARCH,
    CYC_OPEN_ADDRESS_SEARCH,  // through the place tree
    CYC_OPEN_MEMO_LIST,
    CYC_OPEN_COUNT,
};
// What the search screens work through; null for the main menu's screens.
struct CycSearchContext {
    CSearchProvider* provider;
    CPlaceTree* places;
};
// A new window without a parent, not yet shown: a screen of the stack, or
// the map panel settings, a map screen of its own.
typedef CWidget* (*CycScreenMaker)(const CycSearchContext* search);
extern CycScreenMaker theCycScreenMakers[CYC_OPEN_COUNT];

class CTopMenuScreen : public CScreen {
public:
    explicit CTopMenuScreen(CWidget* parent);
    ~CTopMenuScreen() override;

    void OnButtonClicked(int32_t index);
    void OpenButton(int32_t index);
    // Hidden while the golf program's window exists; the screen repaints
    // after a change.
    void UpdateGolfButton();
    CImageButton* GolfButton() const { return m_buttons[2]; }

private:
    static uint32_t WatchThread(void* self);
    void OnGolfWatch(const UiEvent& event);

    CImageButton* m_buttons[3] = {};
    ImageSetHandle m_topImages = -1;  // its own "COMMMENU" load
    std::atomic<bool> m_stop{false};
    CHostEvent m_wake;
    ThreadRecord m_watcher{};
};

class CMainMenuScreen : public CScreen {
public:
    explicit CMainMenuScreen(CWidget* parent);
    ~CMainMenuScreen() override;
    void BuildButtons();
    void OnButtonClicked(int32_t index);
    // Shown again only while a screen is still open and not every screen is
    // being closed.
    void OnChildClosed(const UiEvent& event);

private:
    // Its own "COMMMENU" load, published in theTopMenuImages while it lives,
    // and the handle that was published before (the top menu's).
    ImageSetHandle m_topImages = -1;
    ImageSetHandle m_openerTopImages = -1;
};

class CSearchMenuScreen : public CScreen {
public:
    explicit CSearchMenuScreen(CWidget* parent);
    ~CSearchMenuScreen() override;
    void BuildButtons();
    void Open(CycMenuTarget target);
    // The memo button follows the memo count (a child may have added or
    // removed one), then the menu shows again.
    void OnChildClosed(const UiEvent& event);
    bool HasNameSearch() const;
    CImageButton* MemoButton() const { return m_memoButton; }
    CSearchProvider* Provider() const { return m_provider; }

private:
    CSearchProvider* m_provider = nullptr;
    CPlaceTree* m_places = nullptr;
    CPlaceNames* m_placeNames = nullptr;
    CAddressDetail* m_addresses = nullptr;
    CTileIndex* m_tiles = nullptr;
    CTileRecordIndex* m_tileRecords = nullptr;
    CGenreTree* m_genres = nullptr;
    CNameIndexExt* m_nameExt = nullptr;
    CNameIndex* m_names = nullptr;
    CPoiTable* m_pois = nullptr;
    CImageButton* m_memoButton = nullptr;
};
