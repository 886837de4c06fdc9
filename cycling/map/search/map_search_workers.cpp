/*
 * Runs name searches and name listings on threads of their own and reports each outcome as a UI
 * event. Both loops are driven by m_state under m_lock: callers change the state and signal
 * m_request, and the thread drops the lock for the slow reading, then looks at the state again.
 * Each thread opens its own readers over the cache it was given. Events carry handles instead of
 * pointers, and a receiver trades the handle for data through CopyResult or Result, which refuse
 * one that is no longer current.
 */
#include "cycling/map/search/map_search_workers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "common/ui/window/ui_api.h"

namespace {

// Handles come from one counter for every worker, so an event left over
// from a worker that has since been replaced never names the new worker's
// result.
std::atomic<uint32_t> theNextHandle{1};

// Skips 0 when the counter wraps, because 0 in an event or in m_resultHandle means that there is
// no result.
uint32_t newHandle() {
    uint32_t h = theNextHandle.fetch_add(1);
    while (h == 0) h = theNextHandle.fetch_add(1);
    return h;
}

}  // namespace

// ---- Readers -----------------------------------------------------------------------------

void MapSearchReaders::Open(CMapBlockCache* cache) {
    // With a null cache the readers stay unopened. Otherwise the order matters: the index version
    // decides whether ext is opened at all, and records and poi are handed readers opened just
    // before them.
    if (!cache) return;
    index.Open(cache, MAP_KANA_ROWS);
    if (index.Version() == MAP_VERSION_1700 && ext.Open(cache) == 0) index.AttachExt(&ext);
    tiles.Open(cache);
    records.Open(cache, &tiles);
    poi.Open(cache, &records, ext.IsOpen() ? &ext : nullptr);
    genres.Open(cache, theGenreIconTable);
}

// A genre number outside the table widens the search to MAP_ALL_GENRES instead of failing.
uint16_t MapSearchReaders::CodeOf(uint16_t genre) const {
    return genre < genres.GenreCount() ? genres.Code(genre) : MAP_ALL_GENRES;
}

// ---- What both workers share -------------------------------------------------------------

CSearchWorkerCore::CSearchWorkerCore() : m_lock(platLockCreate()), m_state(SEARCH_IDLE) {}

// The thread must have ended by now, since it uses this lock and both event sets. The derived
// destructors see to that by calling Quit, which also has to happen before their own members go.
CSearchWorkerCore::~CSearchWorkerCore() {
    platEventSetClose(&m_request);
    platEventSetClose(&m_done);
    platLockDelete(m_lock);
}

// The lock is released before the join because the thread needs it to see SEARCH_QUIT. A search in
// progress is not interrupted, so the join can last until it returns; a listing stops at its next
// row.
void CSearchWorkerCore::Quit() {
    m_lock->Enter();
    m_state = SEARCH_QUIT;
    platEventSetSignalAll(&m_request);
    m_lock->Leave();
    platThreadJoinIfRunning(&m_thread);
}

// SEARCH_DONE counts as busy too, so a list worker holding a finished list answers 1.
int32_t CSearchWorkerCore::IsBusy() { return State() != SEARCH_IDLE ? 1 : 0; }

uint32_t CSearchWorkerCore::State() {
    CHostLockGuard guard(*m_lock);
    return m_state;
}

int32_t CSearchWorkerCore::Cancel() {
    CHostLockGuard guard(*m_lock);
    // Other states are left alone; overwriting SEARCH_QUIT here would keep the thread's loop from
    // ending. The result is 1 whether or not there was something to cancel.
    if (m_state == SEARCH_REQUEST || m_state == SEARCH_RUNNING) {
        m_state = SEARCH_CANCEL;
        platEventSetSignalAll(&m_request);
    }
    return 1;
}

// The caller holds the lock. True means the state changed to idle and the loop must test it again
// from the top; a request posted during a search is not touched, so it runs next.
bool CSearchWorkerCore::SettleUnderLock() {
    if (m_state != SEARCH_CANCEL && m_state != SEARCH_RUNNING) return false;
    m_state = SEARCH_IDLE;
    platEventSetSignalAll(&m_done);
    return true;
}

// ---- Search worker -----------------------------------------------------------------------

NameSearchResult mapSearchResultOf(const UiEvent& event) {
    // Undoes the packing in Publish: the struct travels as raw bytes in four 32-bit words, so it
    // must stay trivially copyable and within 16 bytes.
    const uint32_t words[4] = {static_cast<uint32_t>(event.p1), static_cast<uint32_t>(event.p2),
                               static_cast<uint32_t>(event.p3), static_cast<uint32_t>(event.p4)};
    NameSearchResult r;
    std::memcpy(&r, words, sizeof r);
    return r;
}

CNameSearchWorker::CNameSearchWorker()
    : m_capacity(0),
      m_keyLength(0),
      m_key{},
      m_window(UI_NO_WINDOW),
      m_eventType(0),
      m_cache(nullptr),
      m_area(0xFFFFFFFFu),
      m_genre(MAP_NO_GENRE),
      m_serial(0),
      m_resultHandle(0),
      m_resultKeyLength(0),
      m_resultKey(nullptr),
      m_resultCount(0),
      m_resultIds(nullptr) {}

CNameSearchWorker::~CNameSearchWorker() {
    if (IsBusy()) Cancel();
    // The join comes before FreeResult because the thread may still be publishing into the same
    // arrays.
    Quit();
    FreeResult();
}

// Area and genre are read by the thread without the lock and hold for its whole life, so a search
// elsewhere needs another worker.
int32_t CNameSearchWorker::Start(CMapBlockCache* cache, uint32_t area, uint16_t genre) {
    if (m_thread.running) return -1;
    m_cache = cache;
    m_area = area;
    m_genre = genre;
    platThreadStart(&m_thread, ThreadMain, this);
    return 0;
}

// There is one request slot, not a queue: a second Post before the thread wakes replaces the
// first, which then gets no event. A null key counts as empty, and longer keys are cut to
// MAP_KEY_MAX_LENGTH.
int32_t CNameSearchWorker::Post(uint32_t capacity, uint32_t keyLength, const char16_t* key, UiHandle window,
                                uint32_t eventType) {
    CHostLockGuard guard(*m_lock);
    m_capacity = capacity;
    std::fill(m_key, m_key + MAP_SEARCH_KEY_CAPACITY, char16_t{0});
    m_keyLength = key ? std::min<uint32_t>(keyLength, MAP_KEY_MAX_LENGTH) : 0;
    std::copy(key, key + m_keyLength, m_key);
    m_window = window;
    m_eventType = eventType;
    m_state = SEARCH_REQUEST;
    platEventSetSignalAll(&m_request);
    return 0;
}

int32_t CNameSearchWorker::CopyResult(const NameSearchResult& result, char16_t* key, uint32_t* ids,
                                      uint32_t capacity) {
    // Key and ids share one handle, so either identifies the result.
    const uint32_t handle = result.key ? result.key : result.ids;
    if (handle == 0) return 0;  // an empty key that found nothing: nothing to copy
    CHostLockGuard guard(*m_lock);
    if (handle != m_resultHandle) return -1;
    // The key buffer needs room for the result's keyLength characters; no terminator is written.
    if (key && m_resultKey) std::copy(m_resultKey, m_resultKey + m_resultKeyLength, key);
    const uint32_t n = std::min(m_resultCount, capacity);
    if (ids && m_resultIds) std::copy(m_resultIds, m_resultIds + n, ids);
    // With null ids the call only reports the size. For 40 stored ids, null ids gives 40, while a
    // buffer with capacity 25 receives 25 and returns 25.
    return static_cast<int32_t>(ids ? n : m_resultCount);
}

uint32_t CNameSearchWorker::ThreadMain(void* self) {
    static_cast<CNameSearchWorker*>(self)->Run();
    return 0;
}

void CNameSearchWorker::FreeResult() {
    delete[] m_resultKey;
    delete[] m_resultIds;
    m_resultKey = nullptr;
    m_resultIds = nullptr;
    m_resultHandle = 0;
    m_resultKeyLength = 0;
    m_resultCount = 0;
}

// Called with the lock held, as CopyResult may be reading the arrays replaced here. If an
// allocation fails, that part keeps length and handle 0, so the event describes only what was
// really stored.
void CNameSearchWorker::Publish(const char16_t* key, uint8_t keyLength, const uint32_t* ids, int32_t count,
                                UiHandle window, uint32_t eventType) {
    FreeResult();
    m_resultHandle = newHandle();
    if (keyLength > 0 && (m_resultKey = new (std::nothrow) char16_t[keyLength]) != nullptr) {
        std::copy(key, key + keyLength, m_resultKey);
        m_resultKeyLength = keyLength;
    }
    if (count > 0 && (m_resultIds = new (std::nothrow) uint32_t[count]) != nullptr) {
        std::copy(ids, ids + count, m_resultIds);
        m_resultCount = static_cast<uint32_t>(count);
    }
    NameSearchResult r{};
    r.keyLength = m_resultKeyLength;
    r.key = m_resultKey ? m_resultHandle : 0;
    r.idCount = static_cast<uint16_t>(m_resultCount);
    r.ids = m_resultIds ? m_resultHandle : 0;
    uint32_t words[4];
    std::memcpy(words, &r, sizeof r);
    UiEvent event{};
    event.type = eventType;
    event.window = window;
    event.p1 = static_cast<int32_t>(words[0]);
    event.p2 = static_cast<int32_t>(words[1]);
    event.p3 = static_cast<int32_t>(words[2]);
    event.p4 = static_cast<int32_t>(words[3]);
    uiPostEvent(event);
}

void CNameSearchWorker::Run() {
    auto* readers = new (std::nothrow) MapSearchReaders;
    if (readers) readers->Open(m_cache);
    char16_t key[MAP_SEARCH_KEY_CAPACITY];
    KeySlot slots[MAP_KEY_MAX_LENGTH];
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    m_lock->Enter();
    while (m_state != SEARCH_QUIT) {
        if (SettleUnderLock()) continue;
        if (m_state != SEARCH_REQUEST) {
            // Waking proves nothing by itself, so the loop goes back and tests the state again.
            platEventSetWait(&m_request, m_lock);
            continue;
        }
        // The request is copied to locals because Post may overwrite the members once the lock is
        // released.
        const uint8_t n = static_cast<uint8_t>(std::min<uint32_t>(m_keyLength, MAP_KEY_MAX_LENGTH));
        std::copy(m_key, m_key + n, key);
        // Keeps the limit within the ids array and at least 1, so a posted capacity of 0 still
        // asks for one id.
        const int32_t capacity =
            static_cast<int32_t>(std::clamp<uint32_t>(m_capacity, 1, MAP_SEARCH_MAX_IDS));
        const UiHandle window = m_window;
        const uint32_t eventType = m_eventType;
        m_state = SEARCH_RUNNING;
        platEventSetSignalAll(&m_done);
        m_lock->Leave();

        // Stays 0 for an empty key, missing readers or a failed Prepare; the event is posted all
        // the same, so the window gets an answer.
        int32_t count = 0;
        if (readers && n > 0) {
            for (uint8_t i = 0; i < n; ++i) {
                slots[i] = KeySlot{};
                slots[i].ch = key[i];
            }
            readers->index.SelectGroup(0);
            std::fill(ids, ids + MAP_SEARCH_MAX_IDS, 0xFFFFFFFFu);
            if (readers->index.Prepare(&readers->genres, m_area, readers->CodeOf(m_genre)) == 0)
                count = readers->index.Search(&readers->poi, n, slots, capacity, ids);
        }

        // Only quitting suppresses the event. A search overtaken by a newer Post is still
        // published, and its handle stops matching at the next Publish.
        m_lock->Enter();
        // The state stays running: the next round makes it idle, unless a
        // newer request or a cancel came meanwhile.
        if (m_state != SEARCH_QUIT) Publish(key, n, ids, count, window, eventType);
    }
    m_lock->Leave();
    delete readers;
}

// ---- List worker -------------------------------------------------------------------------

uint32_t mapListHandleOf(const UiEvent& event) {
    // Joins the halves split in Run: handle 0x00012345 travels as aux 0x2345 and p1 1.
    return static_cast<uint32_t>(event.aux) | static_cast<uint32_t>(event.p1) << 16;
}

CNameListWorker::CNameListWorker()
    : m_window(UI_NO_WINDOW),
      m_eventType(0),
      m_cache(nullptr),
      m_area(0xFFFFFFFFu),
      m_genre(MAP_NO_GENRE),
      m_handle(0) {}

CNameListWorker::~CNameListWorker() {
    // The thread writes into entries, so it has to be joined before they are deleted.
    Quit();
    delete[] m_result.entries;
}

int32_t CNameListWorker::Start(CMapBlockCache* cache, uint32_t area, uint16_t genre, UiHandle window,
                               uint32_t eventType) {
    if (m_thread.running) return -1;
    m_cache = cache;
    m_area = area;
    m_genre = genre;
    m_window = window;
    m_eventType = eventType;
    platThreadStart(&m_thread, ThreadMain, this);
    return 0;
}

const NameListResult* CNameListWorker::Result(uint32_t handle) {
    CHostLockGuard guard(*m_lock);
    // In SEARCH_DONE the thread just waits, so the list stays unchanged after the lock is
    // released. The pointer lasts as long as the worker.
    return handle != 0 && handle == m_handle && m_state == SEARCH_DONE ? &m_result : nullptr;
}

uint32_t CNameListWorker::ThreadMain(void* self) {
    static_cast<CNameListWorker*>(self)->Run();
    return 0;
}

// Takes the lock briefly twice per row instead of throughout, so a cancel or quit gets in between
// rows. False means the state changed and the list is incomplete.
bool CNameListWorker::List(MapSearchReaders& readers, uint32_t matches) {
    uint32_t listed = 0;
    uint32_t id = 0;
    NameListEntry entry;
    for (uint32_t i = 0; i < matches && listed < m_result.capacity; ++i) {
        {
            CHostLockGuard guard(*m_lock);
            if (m_state != SEARCH_RUNNING) return false;
        }
        // Each call resumes just past the previous match: after id 7 the search goes on from 8.
        if (readers.index.NextMatch(i ? id + 1 : 0, i, &id)) break;
        entry = NameListEntry{};
        entry.id = id;
        // An unreadable entry uses no slot, so with 5 matches and one unreadable, count ends at 4.
        if (readers.poi.GetEntry(id, &entry.groupLink, &entry.groupLength, entry.group, &entry.nameLength,
                                 entry.name, nullptr, nullptr) != 1)
            continue;
        CHostLockGuard guard(*m_lock);
        m_result.entries[listed++] = entry;
        m_result.count = listed;
    }
    return true;
}

void CNameListWorker::Run() {
    auto* readers = new (std::nothrow) MapSearchReaders;
    uint32_t matches = 0;
    if (readers) {
        readers->Open(m_cache);
        if (readers->index.Prepare(&readers->genres, m_area, readers->CodeOf(m_genre)) == 0)
            matches = readers->index.MatchCount();
    }
    const uint32_t room = std::min(matches, MAP_SEARCH_MAX_LISTED);
    m_lock->Enter();
    m_result.truncated = matches > room ? 1 : 0;
    // No matches leaves entries null without setting failed, which tells an empty list from
    // missing memory. Capacity 0 makes List stop at once in both cases.
    if (room > 0 && (m_result.entries = new (std::nothrow) NameListEntry[room]) == nullptr) m_result.failed = 1;
    m_result.capacity = m_result.entries ? room : 0;
    while (m_state != SEARCH_QUIT) {
        if (SettleUnderLock()) continue;
        if (m_state == SEARCH_DONE) {
            platEventSetWait(&m_request, m_lock);
            continue;
        }
        // Idle is enough to get here: unlike the search worker, this one starts without a request.
        m_state = SEARCH_RUNNING;
        m_result.count = 0;
        platEventSetSignalAll(&m_done);
        m_lock->Leave();
        if (readers) List(*readers, matches);
        m_lock->Enter();
        if (m_state == SEARCH_RUNNING) {
            // The handle, the event and SEARCH_DONE fall under one hold of the lock, so a receiver
            // calling Result straight away waits and then finds the list ready.
            m_handle = newHandle();
            UiEvent event{};
            event.type = m_eventType;
            event.window = m_window;
            event.aux = static_cast<uint16_t>(m_handle & 0xFFFF);
            event.p1 = static_cast<int32_t>(m_handle >> 16);
            uiPostEvent(event);
            m_state = SEARCH_DONE;
        }
    }
    m_lock->Leave();
    delete readers;
}
