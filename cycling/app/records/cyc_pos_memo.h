#pragma once
// Position memos: up to 100 named points and the destination, kept in the
// memo block of "bikecfg.ext" (see cyc_records.h), primary and backup.

#include <cstdint>

#include "common/platform/platform.h"
#include "cycling/app/records/cyc_records.h"
#include "cycling/map/archive/map_point.h"

constexpr char CYC_MEMO_TAG[] = "KOBRIX POS MEMO";
constexpr uint8_t CYC_MEMO_MAJOR = 0;
constexpr uint8_t CYC_MEMO_MINOR = 4;
constexpr int32_t CYC_MEMO_MAX = 100;
constexpr int32_t CYC_MEMO_NAME_MAX = 50;  // UTF-16 units
constexpr int32_t CYC_MEMO_GROWTH = 16;

// File offsets of the memo block.
constexpr int32_t CYC_MEMO_COUNT_AT = 26;
constexpr int32_t CYC_MEMO_FIRST_AT = 30;
constexpr int32_t CYC_MEMO_DEST_FLAG_AT = 11030;
constexpr int32_t CYC_MEMO_DEST_AT = 11031;

// A memo as stored: position in 1e-6 degree (Tokyo datum), packed.
#pragma pack(push, 1)
struct PosMemoRecord {
    int32_t longitude;
    int32_t latitude;
    uint8_t kind;
    uint8_t nameLength;
    char16_t name[CYC_MEMO_NAME_MAX];
};
#pragma pack(pop)
static_assert(sizeof(PosMemoRecord) == 110);

struct PosMemo {
    MapPoint position;
    uint8_t kind;  // chosen by the screen that makes the memo, kept as it is
    uint8_t nameLength;
    char16_t name[CYC_MEMO_NAME_MAX];  // zero after the name

    // Keeps the kind and at most 50 units of the name.
    void Set(const char16_t* text, int32_t length, uint8_t pointKind);
};

class CPosMemoList {
public:
    CPosMemoList();
    ~CPosMemoList();
    CPosMemoList(const CPosMemoList&) = delete;
    CPosMemoList& operator=(const CPosMemoList&) = delete;

    // From theRecordStore, mending a damaged copy from the valid one. 0 when
    // neither copy is valid: the list stays as it is.
    int32_t Load();
    // Into both records of theRecordStore; 1, or 0.
    int32_t Save();
    // 1 when record `record` holds a valid memo block (CYC_MEMO_SIZE bytes
    // out) with at most 100 memos; its version and count go out.
    int32_t ReadBlock(int32_t record, uint8_t* block, uint8_t* major, uint8_t* minor, uint8_t* count);

    // Null outside 0..count-1.
    PosMemo* Get(int32_t i);
    // The new memo's index; -1 when 100 memos exist or memory runs out.
    // Sorted: before the first memo whose name does not compare below the
    // new one, over the new name's length.
    int32_t Insert(const PosMemo& memo, int32_t sorted);
    // 1, or 0 outside 0..count-1.
    int32_t Remove(int32_t i);
    int32_t Count() const { return m_count; }

    uint8_t versionMajor = CYC_MEMO_MAJOR;
    uint8_t versionMinor = CYC_MEMO_MINOR;
    uint8_t destinationSet = 0;
    PosMemo destination{};

private:
    int32_t CheckBlock(const uint8_t* block, uint8_t* count);
    void Unpack(const uint8_t* block);
    void Clear();

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    PosMemo* m_memos = nullptr;
    CHostLock m_lock;
};

extern CPosMemoList* thePosMemoList;
