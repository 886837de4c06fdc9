/*
 * Builds the three menu screens, opens what their buttons lead to, and brings each menu back when
 * its child closes. A click carries its row number or target through the signal's context; the
 * main and search menus pass a target to openChild, which finds the maker in theCycScreenMakers,
 * while the top menu creates its two submenus itself. The menus share picture sets through global
 * handles, and the top menu must be built first because it loads the small set the others draw
 * with. The search menu owns the map tables and lends them to the screens it opens.
 */
#include "cycling/app/cyc_menus.h"

#include <cstdint>
#include <new>

#include "common/app/app_screens.h"
#include "common/ui/widgets/image_button.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/window/ui_api.h"
#include "cycling/app/cyc_shell.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/screens/map_browse_screen.h"
#include "cycling/app/search/phone_memo.h"
#include "cycling/app/search/search_lists.h"
#include "cycling/app/tools/system_settings_screen.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_genre_icons.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/match/positioner.h"
#include "cycling/map/search/map_search_provider.h"
#include "host/host_process.h"

namespace {

// The search makers read the provider and places out of the context, so they need a real one; the
// settings, map panel, phone and memo makers differ in what they use. Allocation is nothrow so
// that openChild can see a null and bring the menu back.
CWidget* makeNameSearch(const CycSearchContext* s) {
    return new (std::nothrow) CNameSearchScreen(nullptr, s->provider, s->places, CYC_SEARCH_TYPED, nullptr, 0, 0, 0);
}
CWidget* makeGenreSearch(const CycSearchContext* s) {
    return new (std::nothrow) CBrowseListScreen(nullptr, s->provider, s->places, nullptr, 0, 0, 0);
}
CWidget* makePhoneSearch(const CycSearchContext* s) { return new (std::nothrow) CPhoneSearchScreen(nullptr, s->provider); }
CWidget* makeAddressSearch(const CycSearchContext* s) {
    return new (std::nothrow) CNameSearchScreen(nullptr, s->provider, s->places, CYC_SEARCH_ADDRESS, nullptr, 0, 0, 0);
}
CWidget* makeMemoList(const CycSearchContext*) { return new (std::nothrow) CMemoListScreen(nullptr); }
CWidget* makeSystemSettings(const CycSearchContext*) { return new (std::nothrow) CSystemSettingsScreen(nullptr); }
// The map panel settings: the browse screen's panel mode over the current
// position, at the main map's scale and rotation.
CWidget* makeMapPanels(const CycSearchContext*) {
    // Without a navigation state the panels open at (0, 0). The same point is passed for both of
    // the screen's positions.
    const MapPoint here = theNavState ? theNavState->current : MapPoint{0, 0};
    return new (std::nothrow)
        CMapBrowseScreen(nullptr, here, here, CYC_MAP_MODE_PANELS, 0, nullptr, theMapScale, theMapAngle);
}

}  // namespace

// Pins both ends of the run of search makers, so inserting a target before or inside it without
// updating the table stops the build.
static_assert(CYC_OPEN_NAME_SEARCH == 2 && CYC_OPEN_MEMO_LIST == 6, "the makers below follow the targets' order");

// Indexed by CycMenuTarget: the system settings, the map panels, then the
// search screens.
CycScreenMaker theCycScreenMakers[CYC_OPEN_COUNT] = {
    makeSystemSettings, makeMapPanels,     makeNameSearch, makeGenreSearch,
    makePhoneSearch,    makeAddressSearch, makeMemoList,
};

namespace {

constexpr uint32_t kWatchVisibleMs = 500;
constexpr uint32_t kWatchHiddenMs = 200;
constexpr int32_t kTopMenuSide = 20;
constexpr int32_t kSearchSide = 10;
constexpr uint32_t kNameIndexRows = 10;
// Row colours of the search lists (RGB565).
constexpr uint32_t kSearchColours[5] = {12678, 65535, 12678, 52857, 65535};

// The number itself travels in the pointer, so nothing is allocated or freed; contextIndex
// reverses it and the pointer must never be dereferenced.
void* indexContext(int32_t i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int32_t contextIndex(void* context) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(context)); }

// Hides the menu, opens the child over it and hears of its end. Without a
// maker or the memory for the child the menu stays.
CWidget* openChild(CScreen* menu, CycMenuTarget target, const CycSearchContext* search, UiMessageHandler onClosed) {
    // The table is writable and an entry may be null, hence the check. The target is not range
    // checked, so callers must pass a value below CYC_OPEN_COUNT.
    CycScreenMaker maker = theCycScreenMakers[target];
    if (!maker) {
        platDebugPrint("menu: no screen for entry %d\n", static_cast<int>(target));
        return nullptr;
    }
    menu->Hide();
    CWidget* child = maker(search);
    if (!child) {
        menu->Show();
        return nullptr;
    }
    child->Show();
    // The destroy message is what brings the hidden menu back: onClosed runs on the menu, not on
    // the child.
    child->AddMessageHandler(UI_MSG_DESTROY, menu, onClosed, nullptr);
    return child;
}

CImageButton* makeButton(CScreen* screen, int32_t x, int32_t y, int32_t w, int32_t h, int32_t normal, int32_t pressed,
                         int32_t disabled) {
    // The normal picture also serves as the third state. The button is not shown here; each caller
    // decides that.
    auto* button = new CImageButton(screen, x, y, w, h, theSmallMenuImages, UI_BACKGROUND_SINGLE, 1);
    button->SetImages(normal, pressed, normal, disabled);
    return button;
}

int32_t imageHeight(ImageSetHandle set, int32_t image) {
    int32_t w = 0, h = 0;
    // Handle 1 is the root window, so a picture can be measured without a window of one's own. The
    // sizes start at 0 in case the call leaves them unset.
    uiGetImageSize(1, set, image, &w, &h);
    return h;
}

int32_t memoCount() { return thePosMemoList ? thePosMemoList->Count() : 0; }

}  // namespace

// ---- Top menu ----------------------------------------------------------------------------

CTopMenuScreen::CTopMenuScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    m_topImages = OpenImageSet("COMMMENU");
    theTopMenuImages = m_topImages;
    // Loaded once and shared by all three menus; this screen's destructor leaves it open, so a
    // later top menu finds it already loaded.
    if (theSmallMenuImages < 0) theSmallMenuImages = OpenImageSet("MENU_S");
    if (m_backButton) m_backButton->Hide();
    if (m_titleBar) {
        m_titleBar->imageSet = theSmallMenuImages;
        m_titleBar->imageIndex = CYC_TOP_TITLE_IMAGE;
    }
    const int32_t images[3] = {CYC_TOP_SEARCH_IMAGE, CYC_TOP_MAIN_IMAGE, CYC_TOP_GOLF_IMAGE};
    int32_t h = imageHeight(theSmallMenuImages, CYC_TOP_SEARCH_IMAGE);
    int32_t y = m_titleHeight + CYC_MENU_GAP;
    for (int32_t i = 0; i < 3; ++i) {
        // The pressed picture directly follows the normal one in the set. The width leaves 20 at
        // each side, so a screen 240 wide gets buttons of 200.
        m_buttons[i] = makeButton(this, kTopMenuSide, y, GetWidth() - 2 * kTopMenuSide, h, images[i], images[i] + 1,
                                  images[i]);
        y += h + CYC_MENU_GAP;
        AddFocusChild(m_buttons[i]);
        m_buttons[i]->ConnectSignal(
            "clicked", this,
            [](void* self, const char*, int32_t, void* context) {
                static_cast<CTopMenuScreen*>(self)->OnButtonClicked(contextIndex(context));
            },
            indexContext(i));
        // The golf button stays unshown until the first watch message has found out whether golf
        // is running.
        if (i < 2) m_buttons[i]->Show();
    }
    AddMessageHandler(UI_MSG_GOLF_WATCH, this, uiMessageThunk<CTopMenuScreen, &CTopMenuScreen::OnGolfWatch>, nullptr);
    // Started last, once the buttons and the handler its messages lead to are in place.
    platThreadStart(&m_watcher, WatchThread, this);
}

CTopMenuScreen::~CTopMenuScreen() {
    // Its own load, whichever handle the main menu has published since:
    // closing the published one would leave this one's slot loaded for good.
    CloseImageSet(m_topImages);
    if (theTopMenuImages == m_topImages) theTopMenuImages = -1;
    // The watcher stops by its flag; it may be asleep, so it is woken.
    m_stop = true;
    m_wake.Set();
    // The thread reads m_stop and m_wake in this object, so it must have ended before the members
    // are destroyed.
    platThreadJoinIfRunning(&m_watcher);
    RemoveMessageHandler(UI_MSG_GOLF_WATCH, this, uiMessageThunk<CTopMenuScreen, &CTopMenuScreen::OnGolfWatch>,
                         nullptr);
}

uint32_t CTopMenuScreen::WatchThread(void* self) {
    auto* menu = static_cast<CTopMenuScreen*>(self);
    UiHandle handle = menu->GetHandle();
    while (!menu->m_stop) {
        // A visible menu gets a message every 500 ms. A hidden one gets none and is looked at
        // every 200 ms, so its return is noticed sooner. Posting leaves the button change to the
        // UI thread.
        if (uiIsWindowVisible(handle)) {
            uiPostEvent(UiEvent{UI_MSG_GOLF_WATCH, handle, 0, 0, 0, 0, 0});
            menu->m_wake.Wait(kWatchVisibleMs);
        } else {
            menu->m_wake.Wait(kWatchHiddenMs);
        }
    }
    return 0;
}

void CTopMenuScreen::OnGolfWatch(const UiEvent&) { UpdateGolfButton(); }

void CTopMenuScreen::UpdateGolfButton() {
    CImageButton* golf = m_buttons[2];
    if (!golf) return;
    bool golfRunning = hostWindowClassExists(CYC_GOLF_WINDOW_CLASS);
    bool visible = golf->IsVisible() != 0;
    // Golf running should mean a hidden button, and not running a shown one. With golf running and
    // the button visible this compares true with false and goes on to hide it; when the state
    // already fits, it returns without a repaint.
    if (golfRunning == !visible) return;
    if (golfRunning)
        golf->Hide();
    else
        golf->Show();
    Invalidate();
}

void CTopMenuScreen::OnButtonClicked(int32_t index) { OpenButton(index); }

void CTopMenuScreen::OpenButton(int32_t index) {
    // Index 2 opens no child: after the hand-over the next line returns with this menu still
    // shown.
    if (index == 2) cycHandOverToGolf();
    if (index != 0 && index != 1) return;
    Hide();
    CScreen* child = index == 0 ? static_cast<CScreen*>(new CSearchMenuScreen(nullptr))
                                : static_cast<CScreen*>(new CMainMenuScreen(nullptr));
    child->Show();
    child->AddMessageHandler(UI_MSG_DESTROY, this, cycShowParentOnChildClose, nullptr);
}

// ---- Main menu ---------------------------------------------------------------------------

CMainMenuScreen::CMainMenuScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    // Remembered before the global is overwritten. If the top menu published 3 and this load gets
    // 7, the global reads 7 while this menu lives and 3 again after it closes.
    m_openerTopImages = theTopMenuImages;
    m_topImages = OpenImageSet("COMMMENU");
    theTopMenuImages = m_topImages;
    theMainMenuImages = OpenImageSet("MAINMENU");
    if (m_titleBar) {
        m_titleBar->imageSet = theTopMenuImages;
        m_titleBar->imageIndex = CYC_MAIN_TITLE_IMAGE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    BuildButtons();
}

CMainMenuScreen::~CMainMenuScreen() {
    // Each load has a slot of its own: this one's goes, and the top menu's
    // load it replaced is published again.
    CloseImageSet(theMainMenuImages);
    CloseImageSet(m_topImages);
    theMainMenuImages = -1;
    if (theTopMenuImages == m_topImages) theTopMenuImages = m_openerTopImages;
}

void CMainMenuScreen::BuildButtons() {
    const int32_t images[2] = {29, 8};
    // The first picture's height sets the row height for both buttons.
    int32_t h = imageHeight(theSmallMenuImages, images[0]);
    int32_t y = m_titleHeight + CYC_MENU_GAP;
    for (int32_t i = 0; i < 2; ++i) {
        CImageButton* button =
            makeButton(this, kTopMenuSide, y, GetWidth() - 2 * kTopMenuSide, h, images[i], images[i] + 1, images[i]);
        button->ConnectSignal(
            "clicked", this,
            [](void* self, const char*, int32_t, void* context) {
                static_cast<CMainMenuScreen*>(self)->OnButtonClicked(contextIndex(context));
            },
            indexContext(i));
        button->Show();
        y += h + CYC_MENU_GAP;
    }
}

void CMainMenuScreen::OnButtonClicked(int32_t index) {
    // A null context is enough, since the makers of these two targets ignore it.
    openChild(this, index == 0 ? CYC_OPEN_SYSTEM_SETTINGS : CYC_OPEN_MAP_PANELS, nullptr,
              uiMessageThunk<CMainMenuScreen, &CMainMenuScreen::OnChildClosed>);
}

void CMainMenuScreen::OnChildClosed(const UiEvent&) {
    // While all screens are being closed, or when none is left, the menu must not reappear.
    if (theScreenStack.closingAll || uiGetScreenCount() <= 0) return;
    Show();
}

// ---- Search menu -------------------------------------------------------------------------

CSearchMenuScreen::CSearchMenuScreen(CWidget* parent) : CScreen(parent, 1, 1, 1, 1, 1) {
    if (m_titleBar) {
        m_titleBar->imageSet = theSmallMenuImages;
        m_titleBar->imageIndex = CYC_SEARCH_TITLE_IMAGE;
    }
    if (m_backButton) m_backButton->ConnectSignal("clicked", this, cycCloseScreen, nullptr);
    SetBusyImage(theCommonImages, CYC_BUSY_IMAGE, -1);
    // The indicator goes on before the tables are opened and off only after the buttons are built,
    // so it covers the whole load.
    ShowBusy(1, -1, -1);

    // The open results are not looked at: a missing table leaves its
    // searches empty, and only the name index version decides the first button.
    CMapBlockCache* cache = theMapBlockCache;
    // The order matters: the tile records need the tile index, the points table needs the tile
    // records, and the name index must be open before its version can be asked for.
    m_places = new CPlaceTree;
    m_places->Open(cache);
    m_placeNames = new CPlaceNames;
    m_placeNames->Open(cache);
    m_addresses = new CAddressDetail;
    m_addresses->Open(cache);
    m_tiles = new CTileIndex;
    m_tiles->Open(cache);
    m_tileRecords = new CTileRecordIndex;
    m_tileRecords->Open(cache, m_tiles);
    m_genres = new CGenreTree;
    m_genres->Open(cache, theGenreIconTable);
    m_names = new CNameIndex;
    m_names->Open(cache, kNameIndexRows);
    if (HasNameSearch()) {
        m_nameExt = new CNameIndexExt;
        m_nameExt->Open(cache);
        m_names->AttachExt(m_nameExt);
    }
    m_pois = new CPoiTable;
    m_pois->Open(cache, m_tileRecords, nullptr);

    m_provider = new CSearchProvider;
    m_provider->SetColors(kSearchColours[0], kSearchColours[1], kSearchColours[2], kSearchColours[3],
                          kSearchColours[4]);
    m_provider->Bind(cache, m_places, m_placeNames, m_addresses, m_genres, m_names, m_pois);
    BuildButtons();
    ShowBusy(0, -1, -1);
}

CSearchMenuScreen::~CSearchMenuScreen() {
    // Asked first, because the answer comes from m_names, which is deleted before the extension
    // is.
    bool withExt = HasNameSearch();
    // The provider goes before the tables bound to it, and the points, tile records and tiles go
    // in reverse order of opening. Screens opened from here were handed the provider and places,
    // so they must not use them after this.
    delete m_provider;
    delete m_places;
    delete m_placeNames;
    delete m_addresses;
    delete m_genres;
    // The name index lets go of the extension it was given before it goes.
    delete m_names;
    if (withExt) delete m_nameExt;
    delete m_pois;
    delete m_tileRecords;
    delete m_tiles;
}

// Also false while there is no name index yet.
bool CSearchMenuScreen::HasNameSearch() const { return m_names && m_names->Version() == CYC_NAME_INDEX_WITH_NAMES; }

void CSearchMenuScreen::BuildButtons() {
    struct Row {
        CycMenuTarget target;
        int32_t normal, pressed, disabled;
    };
    static const Row rows[5] = {
        {CYC_OPEN_NAME_SEARCH, 12, 13, 12},  {CYC_OPEN_GENRE_SEARCH, 14, 15, 14},
        {CYC_OPEN_PHONE_SEARCH, 16, 17, 16}, {CYC_OPEN_ADDRESS_SEARCH, 18, 19, 18},
        {CYC_OPEN_MEMO_LIST, 21, 22, 20},
    };
    int32_t h = imageHeight(theSmallMenuImages, 12);
    int32_t y = m_titleHeight + CYC_SEARCH_GAP;
    for (const Row& row : rows) {
        // A skipped row does not advance y, so the rest move up. With a title height of 30, a gap
        // of 5 and buttons 40 high, the genre button sits at 35 instead of 80.
        if (row.target == CYC_OPEN_NAME_SEARCH && !HasNameSearch()) continue;
        CImageButton* button =
            makeButton(this, kSearchSide, y, GetWidth() - 2 * kSearchSide, h, row.normal, row.pressed, row.disabled);
        AddFocusChild(button);
        button->ConnectSignal(
            "clicked", this,
            [](void* self, const char*, int32_t, void* context) {
                static_cast<CSearchMenuScreen*>(self)->Open(static_cast<CycMenuTarget>(contextIndex(context)));
            },
            indexContext(row.target));
        // The one row with a disabled picture of its own, 20 instead of 21. The button is kept so
        // that OnChildClosed can set its state again.
        if (row.target == CYC_OPEN_MEMO_LIST) {
            m_memoButton = button;
            button->SetEnabled(memoCount() > 0);
        }
        button->Show();
        y += h + CYC_SEARCH_GAP;
    }
}

void CSearchMenuScreen::Open(CycMenuTarget target) {
    if (target == CYC_OPEN_MEMO_LIST && memoCount() == 0) return;
    // The context lives only for this call; a maker must copy the pointers out of it and not keep
    // its address.
    CycSearchContext search{m_provider, m_places};
    openChild(this, target, &search, uiMessageThunk<CSearchMenuScreen, &CSearchMenuScreen::OnChildClosed>);
}

void CSearchMenuScreen::OnChildClosed(const UiEvent&) {
    // The child may have changed the number of memos, so the button is set again before the menu
    // is shown.
    if (m_memoButton) m_memoButton->SetEnabled(memoCount() > 0);
    if (theScreenStack.closingAll) return;
    Show();
}
