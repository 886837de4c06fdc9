#pragma once
// A small file of fixed-size records held wholly in memory. Callers copy
// records in and out under the store's lock; the store's writer thread
// writes changed records back about one second after it takes them, so
// callers never wait for the storage card. Both programs use two records of
// 32768 bytes: record 0 the primary copy of their blocks, record 1 the backup.
//
// Nothing handed to Write is lost: changes still waiting are written when
// the store is destroyed, by Flush, and by storeFlushAll (which also runs
// when the process exits normally); a failed file write leaves the records
// pending, is reported as "flash" and is tried again.

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/platform.h"

constexpr int32_t STORE_RECORD_SIZE = 32768;
constexpr int32_t STORE_RECORD_COUNT = 2;
constexpr int32_t STORE_MAX_RECORDS = 32;  // one dirty bit per record
// The writer's delay between taking changed records and writing them.
constexpr uint32_t STORE_WRITE_DELAY_MS = 1000;
// A failing card is tried again after the delay, doubled per failure up to this.
constexpr uint32_t STORE_RETRY_DELAY_MAX_MS = 32000;

// Held around every open, write, close and delete of every store's file, so
// that one store at a time touches the card. It exists from program load on
// and is never destroyed, so stores flushed at exit can still take it.
// A store never takes it while holding its own lock.
extern CHostLock& theFlashLock;

class CRecordStore {
public:
    CRecordStore();
    // Stops the writer, writes every change still waiting, closes the file.
    virtual ~CRecordStore();
    CRecordStore(const CRecordStore&) = delete;
    CRecordStore& operator=(const CRecordStore&) = delete;

    virtual int32_t GetRecordSize();
    // Copies count records from first on out of memory. count, or -1 when
    // there is no file or the range is not inside the store.
    virtual int32_t Read(int32_t first, int32_t count, void* destination);
    // Copies the records that differ into memory, marks them for the writer
    // and wakes it. count, or -1 when there is no file, the file is read
    // only, or the range is not inside the store.
    virtual int32_t Write(int32_t first, int32_t count, const void* source);
    // Ends the writer, drops the waiting changes, closes and deletes the
    // file. 1 when deleted or when it did not exist, else 0.
    virtual int32_t DeleteFile();
    // Opens (or creates) the file by its UTF-8 device path, reads it into
    // memory and starts the writer; read only when it cannot be written.
    // 1 when the writer runs, 0 when it could not start or the store is
    // open already.
    virtual int32_t Open(const char* path);

    // Writes every waiting change now, on the caller's thread. 1 when the
    // file holds all of memory, 0 when a write failed (the changes stay
    // waiting), -1 when there is no file.
    int32_t Flush();
    // 1 while changes wait to be written.
    int32_t HasPendingWrites();
    // The error code of the last failed write, 0 once a write succeeded.
    uint32_t GetWriteError();
    int32_t IsReadOnly() const { return m_readOnly; }

private:
    static uint32_t WriterThreadProc(void* store);
    void WriterLoop();
    // Writes a run of records under theFlashLock: 0, or -1 after a failed
    // seek or write.
    int32_t WriteRecords(int32_t first, int32_t count, const uint8_t* data);
    // Takes the run the writer has put aside, or with takeDirty the lowest
    // run of changed records, and writes it. 1 written, 0 nothing to
    // write, -1 failed (the records are marked changed again).
    int32_t WriteNextRun(bool takeDirty);
    // Takes the lowest run of changed records out of memory (under m_lock).
    bool TakeRun(int32_t* first, int32_t* count, std::vector<uint8_t>* bytes);
    void StopWriter();
    bool RangeOk(int32_t first, int32_t count) const;

    int32_t m_stop = 0;
    ThreadRecord m_writer{};
    CHostLock m_lock;
    EventSet m_events{};
    PlatFile m_file = PLAT_INVALID_FILE;
    int32_t m_readOnly = 0;
    int32_t m_recordSize = STORE_RECORD_SIZE;
    int32_t m_recordCount = STORE_RECORD_COUNT;
    std::vector<uint8_t> m_records;
    uint32_t m_dirty = 0;
    std::string m_path;  // a copy: the caller's text need not outlive the store

    // The run the writer took and holds through its delay; whoever writes
    // next under theFlashLock writes it first, so older bytes never land
    // after newer ones.
    int32_t m_takenFirst = 0;
    int32_t m_takenCount = 0;
    std::vector<uint8_t> m_taken;
    uint32_t m_writeError = 0;
    uint32_t m_retryDelay = STORE_WRITE_DELAY_MS;
};

// Writes the waiting changes of every open store (the programs' exit path;
// also registered to run when the process exits). 1 when all were written.
int32_t storeFlushAll();
