#pragma once
// The two search workers: threads that run a typed-reading search
// (CNameSearchWorker) or list every name of an area and genre
// (CNameListWorker) away from the UI thread, each over readers of its own
// on the shared block cache, and hand their results to a window as an
// application event.
//
// Results never travel as addresses. An event carries a handle (a serial
// number the worker gives each result); the receiver turns it back into
// the data through the worker that made it, on the UI thread, while that
// worker lives. A search result is replaced by the next one: asking for an
// older handle then gets nothing, so a reply to a search that a newer
// request overtook is simply dropped.

#include <cstdint>

#include "common/platform/platform.h"
#include "common/ui/window/ui_event.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/search/map_places.h"
#include "cycling/map/search/map_poi.h"

// Worker states.
enum : uint32_t {
    SEARCH_IDLE = 0,
    SEARCH_REQUEST = 1,  // a request is pending
    SEARCH_RUNNING = 2,
    SEARCH_CANCEL = 3,
    SEARCH_QUIT = 4,
    SEARCH_DONE = 5,  // the list worker has posted its list
};

constexpr uint32_t MAP_SEARCH_KEY_CAPACITY = 256;
// The most rows one list of names or results holds; longer match sets are
// cut there and the cut is flagged.
constexpr uint32_t MAP_SEARCH_MAX_LISTED = 8192;
// The group text of a name entry is at most MAP_GROUP_MAX_LENGTH units.
constexpr int MAP_LISTED_GROUP_CAPACITY = MAP_GROUP_MAX_LENGTH + 1;

// Every reader a name search or listing needs, opened over one block cache.
// Openings that fail leave their reader closed: the searches then find
// nothing.
struct MapSearchReaders {
    // Declared in creation order so that they go in the reverse one.
    CNameIndexExt ext;
    CNameIndex index;
    CTileIndex tiles;
    CTileRecordIndex records;
    CPoiTable poi;
    CGenreTree genres;

    void Open(CMapBlockCache* cache);
    // The genre code of a genre number, MAP_ALL_GENRES when it is none.
    uint16_t CodeOf(uint16_t genre) const;
};

// What both workers share: the thread, the lock guarding the state (and
// what the state protects), the request set the thread waits on and the
// done set it signals on every change it makes.
class CSearchWorkerCore {
public:
    CSearchWorkerCore(const CSearchWorkerCore&) = delete;
    CSearchWorkerCore& operator=(const CSearchWorkerCore&) = delete;

    // 1 while the state is not idle.
    int32_t IsBusy();
    // Under the lock, a pending request or a running pass becomes a
    // cancel and the thread is woken. 1.
    int32_t Cancel();
    uint32_t State();

protected:
    CSearchWorkerCore();
    // Frees the events and the lock; the derived destructor has joined.
    ~CSearchWorkerCore();
    // Sets the quit state, wakes the thread and joins it.
    void Quit();
    // Under the lock: a cancelled or finished pass makes the worker idle.
    bool SettleUnderLock();

    ThreadRecord m_thread{};
    CHostLock* m_lock;
    EventSet m_request{};
    EventSet m_done{};
    uint32_t m_state;
};

// ---- The search worker -----------------------------------------------------------

// What one search found, 16 bytes, carried in p1..p4 of the posted event.
// key and ids are the result's handle (0 when there is no key or no id).
struct NameSearchResult {
    uint8_t keyLength;  // folded characters
    uint8_t zero1[3];
    uint32_t key;
    uint16_t idCount;
    uint16_t zero2;
    uint32_t ids;
};
static_assert(sizeof(NameSearchResult) == 16, "a search result is a 16-byte record");

// The record an event of the search worker carries.
NameSearchResult mapSearchResultOf(const UiEvent& event);

class CNameSearchWorker : public CSearchWorkerCore {
public:
    CNameSearchWorker();
    // Cancels, tells the thread to quit, joins it, then frees the last
    // result and the events.
    ~CNameSearchWorker();

    // Stores the area and genre number (MAP_NO_GENRE: all) and starts the
    // thread: 0, or -1 when it runs already.
    int32_t Start(CMapBlockCache* cache, uint32_t area, uint16_t genre);
    // Queues a search of a folded key (a pending one is replaced): at most
    // capacity ids (256 at most); the key is cut at MAP_KEY_MAX_LENGTH
    // characters. The result goes to window as an event of eventType. 0.
    // A cancel drops a pending request; a running search still posts.
    int32_t Post(uint32_t capacity, uint32_t keyLength, const char16_t* key, UiHandle window, uint32_t eventType);

    // Copies the result a handle names: the folded key (room for
    // MAP_KEY_MAX_LENGTH) and up to capacity ids, either may be null. The
    // id count, or -1 when the handle is not the worker's latest result.
    int32_t CopyResult(const NameSearchResult& result, char16_t* key, uint32_t* ids, uint32_t capacity);

private:
    static uint32_t ThreadMain(void* self);
    void Run();
    // Under the lock: the new result replaces the last one and is posted.
    void Publish(const char16_t* key, uint8_t keyLength, const uint32_t* ids, int32_t count, UiHandle window,
                 uint32_t eventType);
    void FreeResult();

    // The request.
    uint32_t m_capacity;
    uint32_t m_keyLength;
    char16_t m_key[MAP_SEARCH_KEY_CAPACITY];
    UiHandle m_window;
    uint32_t m_eventType;
    CMapBlockCache* m_cache;
    uint32_t m_area;
    uint16_t m_genre;
    // The last result.
    uint32_t m_serial;
    uint32_t m_resultHandle;
    uint8_t m_resultKeyLength;
    char16_t* m_resultKey;
    uint32_t m_resultCount;
    uint32_t* m_resultIds;
};

// ---- The list worker ---------------------------------------------------------------

// One listed name entry.
struct NameListEntry {
    uint32_t groupLink;
    uint32_t id;  // name-entry number
    uint8_t groupLength;
    uint8_t nameLength;
    char16_t group[MAP_LISTED_GROUP_CAPACITY];
    char16_t name[MAP_POI_TEXT_CAPACITY];
};

// The list worker's record: the names of every match of its area and
// genre, in ascending id order. Entries that cannot be read are left out.
struct NameListResult {
    uint32_t count;      // entries listed
    uint32_t truncated;  // 1 when the match set held more than MAP_SEARCH_MAX_LISTED
    uint32_t failed;     // 1 when memory for the list was missing (count 0)
    uint32_t capacity;
    NameListEntry* entries;
};

// The handle an event of the list worker carries (aux low, p1 high 16 bits).
uint32_t mapListHandleOf(const UiEvent& event);

class CNameListWorker : public CSearchWorkerCore {
public:
    CNameListWorker();
    ~CNameListWorker();

    // Starts the thread, which lists at once and posts the list to window
    // as an event of eventType: 0, or -1 when it runs already.
    // A cancel stops a listing under way; the worker then lists again from
    // the first match.
    int32_t Start(CMapBlockCache* cache, uint32_t area, uint16_t genre, UiHandle window, uint32_t eventType);
    // The posted list a handle names, or null. It stays valid (and
    // unchanged) until the worker is destroyed.
    const NameListResult* Result(uint32_t handle);

private:
    static uint32_t ThreadMain(void* self);
    void Run();
    // One pass over the matches; false when it was cancelled.
    bool List(MapSearchReaders& readers, uint32_t n);

    UiHandle m_window;
    uint32_t m_eventType;
    CMapBlockCache* m_cache;
    uint32_t m_area;
    uint16_t m_genre;
    uint32_t m_handle;  // 0 until the list is posted
    NameListResult m_result{};
};
