#pragma once
// The lowest layer of both navigation programs: worker threads, the wake-all
// event set, file and sleep wrappers, debug output, UTF-8/UTF-16 text,
// comparison, binary search, CRC-32 and the calorie table.

#include <cstdint>

#include "host/host_file.h"
#include "host/host_thread.h"

// ---- Threads -------------------------------------------------------------

typedef uint32_t (*PlatThreadProc)(void* argument);

// One worker thread, embedded in its owner and zero before first use.
struct ThreadRecord {
    int32_t running;  // 1 from platThreadStart until platThreadJoin returns
    HostThread* handle;
    uint32_t threadId;
    PlatThreadProc procedure;
    void* argument;
};

// Starts procedure(argument) on a new thread; returns the thread handle. A
// failed creation is not reported: the record shows running with no thread,
// and joining it returns at once.
HostThread* platThreadStart(ThreadRecord* record, PlatThreadProc procedure, void* argument);
uint32_t platThreadTrampoline(void* record);
// Waits for the thread to end and returns its exit code. It does not ask the
// thread to stop: the owner sets its own stop flag (and wakes it) first.
uint32_t platThreadJoin(ThreadRecord* record);
void platThreadJoinIfRunning(ThreadRecord* record);
void platSleep(uint32_t milliseconds);

// Critical sections are CHostLock objects; owners that keep one on the heap
// release it with platLockDelete.
CHostLock* platLockCreate();
void platLockDelete(CHostLock*& lock);

// ---- Event sets ------------------------------------------------------------
// Used only under the owner's critical section, entered once by the caller.

constexpr int PLAT_EVENTSET_SLOTS = 5;

struct EventSet {
    uint8_t busyMask;      // bit i set while a waiter occupies slot i
    uint8_t createdCount;  // events created so far (lowest slots first)
    CHostEvent* events[PLAT_EVENTSET_SLOTS];
};

// The lowest free slot, its event created on first use; -1 when all five
// slots are taken.
int platEventSetTakeSlot(EventSet* set);
// Waits without limit for a signal. Returns 1 after a wait on a slot; 0 when
// all slots were taken, in which case it waited a short while outside the
// lock instead, so the caller's condition loop polls until a slot frees.
int platEventSetWait(EventSet* set, CHostLock* lock);
// As platEventSetWait with a limit; 1 when the wait ended by the limit.
int platEventSetWaitTimeout(EventSet* set, CHostLock* lock, uint32_t milliseconds);
void platEventSetSignalAll(EventSet* set);
void platEventSetClose(EventSet* set);

// ---- Files -----------------------------------------------------------------

typedef HostFile PlatFile;
constexpr PlatFile PLAT_INVALID_FILE = HOST_INVALID_FILE;
constexpr int PLAT_MAX_PATH = 260;

// Opens or creates a file by a UTF-8 device path; -1 when the open fails. A
// path that does not convert whole and exactly into 259 UTF-16 units or
// fewer (invalid or overlong UTF-8, an embedded NUL, too long) fails too.
PlatFile platFileOpenUtf8(const char* path, uint32_t access, uint32_t share, uint32_t creation,
                          uint32_t attributes);
void platFileClose(PlatFile file);
uint32_t platFileRead(PlatFile file, void* buffer, uint32_t count);
uint32_t platFileWrite(PlatFile file, const void* buffer, uint32_t count);
// The new position, or -1.
int32_t platFileSeek(PlatFile file, int32_t offset, int origin);

// ---- Debug output ----------------------------------------------------------

void platDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%s : GetLastError no (%d)\n" with the text and this thread's last error.
void platLogLastError(const char* text);

// ---- Text ------------------------------------------------------------------

// One UTF-8 sequence: its length 1..4, or 0 when invalid or cut short.
int platUtf8Decode(const uint8_t* bytes, int available, uint32_t* codePoint);
// One code point as 1 unit or a surrogate pair; 0 when the room is too small.
int platCodePointToUtf16(uint32_t codePoint, char16_t* out, int room);
// Converts until the end, the first invalid sequence or the capacity; always
// terminates the output (capacity >= 1) and returns the units written.
int platUtf8ToUtf16(const char* bytes, int length, char16_t* out, int capacity);
int platCompareUtf16(const char16_t* a, int lengthA, const char16_t* b, int lengthB);
int platCompareUtf16N(const char16_t* a, int lengthA, const char16_t* b, int lengthB, int limit);
typedef int (*PlatCompareProc)(const void* key, const void* element);
const void* platBinarySearch(const void* key, const void* base, int count, int elementSize, PlatCompareProc compare);

// ---- Checksums and tables --------------------------------------------------

uint32_t platCrc32(const void* data, uint32_t length, uint32_t crc);
// The table itself, for the data tools and tests.
const uint32_t* platCrc32Table();

constexpr int PLAT_ACTIVITY_WALK = 0;
constexpr int PLAT_ACTIVITY_RUN = 1;
constexpr int PLAT_ACTIVITY_BIKE = 2;
// Kilocalories for one fix at the given speed.
float platCalorieRate(int activity, int weightKg, float speedKmh);
