#pragma once
// CSearchProvider: the one object through which the search screens reach
// the search tables. It never draws: each screen pushes a CListPage that
// binds its list (child 0), and the provider fills the list of the page on
// top; it keeps the browse state between screens (place level, address
// detail history, genre list, results, selection) and answers the screens'
// questions. UI thread only; the two search workers run on their own
// threads and reach the screens as events (map_search_workers.h).
//
// The operations are virtual, in a fixed order the screens are written
// against (docs/map_search_provider.md lists them with their results).
// The provider does not own the readers it is bound to; it owns its pages,
// its arrays and the workers while they are started, but the owner stops
// the workers (StopSearchWorker, StopListWorker) before deleting it.

#include <cstdint>
#include <unordered_set>

#include "common/ui/widgets/list_screen.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_poi.h"
#include "cycling/map/search/map_search_workers.h"

constexpr int MAP_DETAIL_HISTORY = 6;
constexpr int MAP_LIST_COLOURS = 5;
// Each group of names is one result row, this in front of its group text.
constexpr char16_t MAP_GROUP_ROW_MARK[] = u"(+) ";

// One level of address details.
struct DetailLevel {
    uint8_t kind;
    uint8_t mask[MAP_KANA_MASK_BYTES];
    uint16_t count;     // records
    uint32_t position;  // section offset of the first record
    uint32_t baseX, baseY;  // 1e-6 degree
    uint32_t row;           // the row chosen to open it (history only)
};

// One listed address-detail record (kind, syllable-start flag, the kana
// mask and count of its children, their position, its own position).
using DetailEntry = AddressRecord;

// A result row: a name entry alone (link 0) or every name of a group.
struct ResultPair {
    uint32_t id;
    uint32_t link;
};

class CSearchProvider {
public:
    CSearchProvider();
    virtual ~CSearchProvider();
    CSearchProvider(const CSearchProvider&) = delete;
    CSearchProvider& operator=(const CSearchProvider&) = delete;

    // ---- Pages, colours, binding -------------------------------------------------
    /* 0 */ virtual int32_t SetColors(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
    /* 1 */ virtual int32_t PushPage(CListPage* page);
    /* 2 */ virtual int32_t RemovePage(CListPage* page);
    /* 3 */ virtual CListPage* TopPage();
    /* 4 */ virtual int32_t Bind(CMapBlockCache* cache, CPlaceTree* places, CPlaceNames* names,
                                 CAddressDetail* details, CGenreTree* genres, CNameIndex* index, CPoiTable* poi);
    /* 5 */ virtual int32_t ClearPages();

    // ---- Place tree --------------------------------------------------------------
    /* 6 */ virtual int32_t OpenPlaceRoot();
    /* 7 */ virtual int32_t OpenPlaceRange(int32_t refill, int32_t k);
    /* 8 */ virtual int32_t FillPlaceList();
    /* 9 */ virtual int32_t PlaceUp();

    // ---- Address details ---------------------------------------------------------
    /* 10 */ virtual int32_t OpenDetail(int32_t row);
    /* 11 */ virtual int32_t ChildCount(int32_t entry);
    /* 12 */ virtual int32_t EntryKind(int32_t entry);
    /* 13 */ virtual int32_t OpenChild(int32_t entry);
    /* 14 */ virtual int32_t FillDetailList(int32_t row);
    /* 15 */ virtual int32_t KanaRowFlags(uint8_t* out);
    /* 16 */ virtual int32_t EntryAtCount(int32_t k);
    /* 17 */ virtual int32_t EntryPosition(int32_t entry, MapPoint* out);
    /* 18 */ virtual int32_t DetailBack();
    /* 19 */ virtual int32_t FreeDetail();

    // ---- Genres ------------------------------------------------------------------
    /* 20 */ virtual int32_t OpenGenreRoot();
    /* 21 */ virtual int32_t GenreItemStart(int32_t i);
    /* 22 */ virtual int32_t SubgenreCount(int32_t i);
    /* 23 */ virtual int32_t OpenGenre(int32_t i);
    /* 24 */ virtual int32_t GenreBack();
    /* 25 */ virtual int32_t FillGenrePois();

    // ---- Names -------------------------------------------------------------------
    /* 26 */ virtual int32_t NameIndexVersion();
    /* 27 */ virtual int32_t ResultCount();
    /* 28 */ virtual int32_t NameRowFlags(int32_t n, uint8_t* out);
    /* 29 */ virtual int32_t ResultOfRow(int32_t row);
    /* 30 */ virtual int32_t SearchNames(const char16_t* key, int32_t length);
    /* 31 */ virtual int32_t SelectResult(int32_t i);
    /* 32 */ virtual int32_t ClearResults();

    // ---- Workers -----------------------------------------------------------------
    /* 33 */ virtual int32_t StartSearchWorker();
    /* 34 */ virtual int32_t PostSearch(const char16_t* key, int32_t length, UiHandle window, uint32_t eventType);
    /* 35 */ virtual int32_t StopSearchWorker();
    /* 36 */ virtual int32_t FillResults(const NameSearchResult& result);
    /* 37 */ virtual int32_t StartListWorker(UiHandle window, uint32_t eventType);
    /* 38 */ virtual int32_t FillNamedResults(const NameListResult* list);
    /* 39 */ virtual int32_t StopListWorker();

    // ---- Phone search, selection, texts -----------------------------------------
    /* 40 */ virtual int32_t SearchPhone(const char16_t* text, int32_t length, char16_t* phone, uint8_t* phoneLength);
    /* 41 */ virtual int32_t ClearSelection();
    /* 42 */ virtual int32_t GetSelectedRecord(PoiDetail* out);
    /* 43 */ virtual int32_t BuildFullName(int32_t node, char16_t* text, uint8_t* length);
    /* 44 */ virtual int32_t WrapName(int32_t width, int32_t length, char16_t* text);
    /* 45 */ virtual int32_t FillSameGenre();
    /* 46 */ virtual int32_t SelectListed(int32_t i);
    /* 47 */ virtual int32_t ClearListed();
    /* 48 */ virtual int32_t EntryOfRow(int32_t k);

    // ---- Not slots: what the screens read besides -------------------------------
    // The list an event of the list worker names, or null (no worker, or
    // an event of an earlier one).
    const NameListResult* ListResultOf(const UiEvent& event);
    // 1 when the last list of results or names was cut at MAP_SEARCH_MAX_LISTED.
    int32_t Truncated() const { return m_truncated; }
    uint32_t CurrentNode() const { return m_currentNode; }
    uint32_t SelectedRecord() const { return m_selectedRecord; }
    uint8_t SelectedNameNumber() const { return m_nameNumber; }
    uint32_t SelectedGroupLink() const { return m_selectedLink; }
    int32_t SelectedGenre() const { return static_cast<int32_t>(m_selectedGenre); }
    int32_t DetailDepth() const { return m_depth; }
    uint32_t DetailEntryCount() const { return m_entryCount; }
    uint32_t ListedCount() const { return m_listedCount; }
    const ResultPair* Results() const { return m_results; }

private:
    // The top page's list, cleared and styled with redraw off, or null.
    CListPage* BeginFill();
    void AddRow(CListPage* page, const char16_t* text, int32_t length);
    void EndFill(CListPage* page);
    // The row of a name entry in a result list: the group mark and text for
    // a group, else the name. 0 or -1 when it cannot be read.
    int ReadResultRow(uint32_t id, uint32_t* link, char16_t* row, int32_t* length);
    // The selected record and name number become the name entry's: 0 or -1.
    int32_t SelectNameEntry(uint32_t id);
    // Appends a result unless a group already has its row: true when added.
    bool AddResult(uint32_t id, uint32_t link);
    // Room for n results; false when memory is missing.
    bool ReserveResults(uint32_t n);
    // Lists ids as plain results (link 0) with their names; the rows added.
    int32_t ListIds(const uint32_t* ids, uint32_t n);
    // The area of the name index for the current node.
    uint32_t Area() const;
    uint16_t SelectedGenreCode() const;
    // The genre list becomes the roots (genre MAP_NO_GENRE) or g's children.
    void SetGenreList(uint16_t parent);
    void FillGenreList();
    bool SizeEntries(uint32_t n);
    void FreeResults();
    void FreeListed();

    CListPageStack m_pages;
    uint32_t m_colours[MAP_LIST_COLOURS];
    CMapBlockCache* m_cache;
    CPlaceTree* m_places;
    CPlaceNames* m_names;
    CAddressDetail* m_details;
    CGenreTree* m_genres;
    CNameIndex* m_index;
    CPoiTable* m_poi;
    // Place browsing.
    uint32_t m_listParent;
    uint32_t m_currentNode;
    uint32_t m_firstChild;
    uint32_t m_childCount;  // of the current node's list
    // Address details.
    int32_t m_depth;
    DetailLevel m_history[MAP_DETAIL_HISTORY];
    DetailLevel m_level;
    DetailEntry* m_entries;
    uint32_t m_entryCount;
    uint32_t m_placeBase;
    // Genres.
    uint16_t m_genreCount;
    uint16_t* m_genreList;
    uint32_t m_selectedGenre;
    // Results.
    ResultPair* m_results;
    uint32_t m_resultCount;
    uint32_t m_resultCapacity;
    std::unordered_set<uint32_t> m_resultLinks;
    int32_t m_truncated;
    // Selection.
    uint32_t m_selectedRecord;
    uint8_t m_nameNumber;
    // Workers.
    CNameSearchWorker* m_searchWorker;
    CNameListWorker* m_listWorker;
    // The names of the selected group.
    uint32_t* m_listed;
    uint32_t m_listedCount;
    uint32_t m_selectedLink;
};
