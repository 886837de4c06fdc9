#include "common/ui/storage/store_record.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/host_clock.h"
#include "host/host_debug.h"

// Never destroyed: a store's writer or the exit flush may still use it
// while the process ends.
CHostLock& theFlashLock = *new CHostLock;

namespace {

// Every open store, so that changes still waiting are written when the
// process ends.
struct StoreList {
    std::mutex mutex;
    std::vector<CRecordStore*> stores;
    bool exitHookSet = false;
};

StoreList& storeList() {
    static StoreList* list = new StoreList;
    return *list;
}

void flushAtExit() { storeFlushAll(); }

void registerStore(CRecordStore* store) {
    StoreList& list = storeList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (CRecordStore* s : list.stores)
        if (s == store) return;
    list.stores.push_back(store);
    if (!list.exitHookSet) {
        std::atexit(flushAtExit);
        list.exitHookSet = true;
    }
}

void unregisterStore(CRecordStore* store) {
    StoreList& list = storeList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (size_t i = 0; i < list.stores.size(); ++i) {
        if (list.stores[i] == store) {
            list.stores.erase(list.stores.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace

int32_t storeFlushAll() {
    StoreList& list = storeList();
    std::lock_guard<std::mutex> guard(list.mutex);
    int32_t ok = 1;
    for (CRecordStore* s : list.stores)
        if (s->Flush() == 0) ok = 0;
    return ok;
}

CRecordStore::CRecordStore() = default;

CRecordStore::~CRecordStore() {
    unregisterStore(this);
    StopWriter();
    Flush();
    {
        CHostLockGuard flash(theFlashLock);
        CHostLockGuard guard(m_lock);
        if (m_file != PLAT_INVALID_FILE) platFileClose(m_file);
        m_file = PLAT_INVALID_FILE;
    }
    platEventSetClose(&m_events);
}

int32_t CRecordStore::GetRecordSize() { return m_recordSize; }

bool CRecordStore::RangeOk(int32_t first, int32_t count) const {
    return first >= 0 && count >= 0 && first < m_recordCount &&
           static_cast<int64_t>(first) + count <= m_recordCount;
}

int32_t CRecordStore::Read(int32_t first, int32_t count, void* destination) {
    CHostLockGuard guard(m_lock);
    if (m_file == PLAT_INVALID_FILE || !RangeOk(first, count) || (!destination && count > 0)) return -1;
    std::memcpy(destination, m_records.data() + static_cast<size_t>(first) * m_recordSize,
                static_cast<size_t>(count) * m_recordSize);
    return count;
}

int32_t CRecordStore::Write(int32_t first, int32_t count, const void* source) {
    CHostLockGuard guard(m_lock);
    if (m_file == PLAT_INVALID_FILE || m_readOnly || !RangeOk(first, count) || (!source && count > 0)) return -1;
    const auto* src = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* rec = m_records.data() + static_cast<size_t>(first + i) * m_recordSize;
        const uint8_t* in = src + static_cast<size_t>(i) * m_recordSize;
        if (std::memcmp(rec, in, static_cast<size_t>(m_recordSize)) != 0) {
            std::memcpy(rec, in, static_cast<size_t>(m_recordSize));
            m_dirty |= 1u << (first + i);
        }
    }
    platEventSetSignalAll(&m_events);
    return count;
}

int32_t CRecordStore::Open(const char* path) {
    if (!path) return 0;
    {
        CHostLockGuard guard(m_lock);
        if (m_writer.running || m_file != PLAT_INVALID_FILE) return 0;
        m_path = path;
        m_readOnly = 0;
        m_stop = 0;
        m_dirty = 0;
        m_takenCount = 0;
        m_writeError = 0;
        m_retryDelay = STORE_WRITE_DELAY_MS;
    }
    bool opened;
    {
        CHostLockGuard flash(theFlashLock);
        // Write-through is had by flushing after every record write.
        PlatFile file = platFileOpenUtf8(path, HOST_GENERIC_READ | HOST_GENERIC_WRITE,
                                         HOST_FILE_SHARE_READ | HOST_FILE_SHARE_WRITE, HOST_OPEN_ALWAYS,
                                         HOST_FILE_ATTRIBUTE_NORMAL);
        int32_t readOnly = 0;
        if (file == PLAT_INVALID_FILE) {
            readOnly = 1;
            file = platFileOpenUtf8(path, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_ALWAYS,
                                    HOST_FILE_ATTRIBUTE_NORMAL);
        }
        std::vector<uint8_t> records(static_cast<size_t>(m_recordCount) * m_recordSize, 0);
        opened = file != PLAT_INVALID_FILE;
        if (opened && platFileRead(file, records.data(), static_cast<uint32_t>(records.size())) < records.size())
            platLogLastError(path);  // a new or short file: the missing records read as zeros
        CHostLockGuard guard(m_lock);
        m_file = file;
        m_readOnly = readOnly;
        m_records.swap(records);
    }
    if (!opened) platLogLastError(path);
    // The writer starts even without a file; it then never has work.
    if (!platThreadStart(&m_writer, WriterThreadProc, this)) return 0;
    registerStore(this);
    return 1;
}

uint32_t CRecordStore::WriterThreadProc(void* store) {
    static_cast<CRecordStore*>(store)->WriterLoop();
    return 0;
}

bool CRecordStore::TakeRun(int32_t* first, int32_t* count, std::vector<uint8_t>* bytes) {
    if (m_dirty == 0) return false;
    int32_t f = 0;
    while (!(m_dirty & (1u << f))) ++f;
    int32_t n = 0;
    while (f + n < m_recordCount && (m_dirty & (1u << (f + n)))) {
        m_dirty &= ~(1u << (f + n));
        ++n;
    }
    const uint8_t* from = m_records.data() + static_cast<size_t>(f) * m_recordSize;
    bytes->assign(from, from + static_cast<size_t>(n) * m_recordSize);
    *first = f;
    *count = n;
    return true;
}

void CRecordStore::WriterLoop() {
    m_lock.Enter();
    while (!m_stop) {
        if (m_dirty == 0) {
            platEventSetWait(&m_events, &m_lock);
            continue;
        }
        TakeRun(&m_takenFirst, &m_takenCount, &m_taken);
        // Changes made while we wait mark their records again and go in a
        // later round; a Flush may take the run from us meanwhile.
        const uint32_t delay = m_retryDelay;
        const uint32_t start = hostTickCount();
        while (!m_stop && m_takenCount > 0) {
            uint32_t elapsed = hostTickCount() - start;
            if (elapsed >= delay) break;
            platEventSetWaitTimeout(&m_events, &m_lock, delay - elapsed);
        }
        if (m_stop) break;  // the owner writes what is left after the join
        m_lock.Leave();
        int32_t result = WriteNextRun(false);
        m_lock.Enter();
        if (result < 0)
            m_retryDelay = m_retryDelay >= STORE_RETRY_DELAY_MAX_MS / 2 ? STORE_RETRY_DELAY_MAX_MS : m_retryDelay * 2;
        else if (result > 0)
            m_retryDelay = STORE_WRITE_DELAY_MS;
    }
    m_lock.Leave();
}

int32_t CRecordStore::WriteNextRun(bool takeDirty) {
    CHostLockGuard flash(theFlashLock);
    int32_t first = 0, count = 0;
    std::vector<uint8_t> bytes;
    {
        CHostLockGuard guard(m_lock);
        if (m_file == PLAT_INVALID_FILE) return 0;
        if (m_takenCount > 0) {
            first = m_takenFirst;
            count = m_takenCount;
            bytes.swap(m_taken);
            m_takenCount = 0;
        } else if (!takeDirty || !TakeRun(&first, &count, &bytes)) {
            return 0;
        }
    }
    int32_t result = WriteRecords(first, count, bytes.data());
    uint32_t error = hostGetLastError();
    CHostLockGuard guard(m_lock);
    if (result < 0) {
        // Memory holds these records' newest bytes: mark them to go again.
        for (int32_t i = 0; i < count; ++i) m_dirty |= 1u << (first + i);
        m_writeError = error ? error : HOST_ERROR_GEN_FAILURE;
        // A writer that saw no changes while a Flush held them must see them now.
        platEventSetSignalAll(&m_events);
        return -1;
    }
    m_writeError = 0;
    return 1;
}

int32_t CRecordStore::WriteRecords(int32_t first, int32_t count, const uint8_t* data) {
    CHostLockGuard flash(theFlashLock);
    for (int32_t i = 0; i < count; ++i) {
        int64_t at = static_cast<int64_t>(first + i) * m_recordSize;
        const uint8_t* rec = data + static_cast<size_t>(i) * m_recordSize;
        // Each record reaches the card before the next is begun, so a cut
        // during the primary's write leaves the backup whole and the other
        // way round.
        if (at > INT32_MAX || platFileSeek(m_file, static_cast<int32_t>(at), HOST_FILE_BEGIN) != at ||
            platFileWrite(m_file, rec, static_cast<uint32_t>(m_recordSize)) != static_cast<uint32_t>(m_recordSize) ||
            !hostFileFlush(m_file)) {
            platLogLastError("flash");
            return -1;
        }
    }
    return 0;
}

int32_t CRecordStore::Flush() {
    {
        CHostLockGuard flash(theFlashLock);
        CHostLockGuard guard(m_lock);
        if (m_file == PLAT_INVALID_FILE) return -1;
    }
    // Each pass writes one run; the bound only matters while another
    // thread keeps changing records.
    for (int pass = 0; pass < 2 * STORE_MAX_RECORDS + 2; ++pass) {
        int32_t result = WriteNextRun(true);
        if (result < 0) return 0;
        if (result == 0) return 1;
    }
    return HasPendingWrites() ? 0 : 1;
}

int32_t CRecordStore::HasPendingWrites() {
    CHostLockGuard guard(m_lock);
    return (m_dirty != 0 || m_takenCount > 0) ? 1 : 0;
}

uint32_t CRecordStore::GetWriteError() {
    CHostLockGuard guard(m_lock);
    return m_writeError;
}

void CRecordStore::StopWriter() {
    m_lock.Enter();
    m_stop = 1;
    platEventSetSignalAll(&m_events);
    m_lock.Leave();
    // Joined without the store's lock: the writer needs it to end.
    platThreadJoinIfRunning(&m_writer);
}

int32_t CRecordStore::DeleteFile() {
    StopWriter();
    CHostLockGuard flash(theFlashLock);
    {
        CHostLockGuard guard(m_lock);
        if (m_file != PLAT_INVALID_FILE) platFileClose(m_file);
        m_file = PLAT_INVALID_FILE;
        // The file goes away, so do the changes meant for it.
        m_dirty = 0;
        m_takenCount = 0;
        m_taken.clear();
        m_records.clear();
    }
    std::u16string wide;
    if (m_path.empty() || !hostUtf8ToUtf16(m_path, wide) || wide.size() >= PLAT_MAX_PATH) {
        hostSetLastError(HOST_ERROR_INVALID_NAME);
        return 0;
    }
    if (hostFileDelete(wide.c_str())) return 1;
    return hostGetLastError() == HOST_ERROR_FILE_NOT_FOUND ? 1 : 0;
}
