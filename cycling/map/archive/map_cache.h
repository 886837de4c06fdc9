#pragma once
// The one cache of decompressed archive blocks, shared by every map reader
// of every thread, and the byte stream over one section that readers use.
//
// A slot's life: unused, loading (owned by the thread that reads it), loaded
// with 1 to 254 references, unreferenced (evictable but still found), then
// reused for another block in least-recently-used order. A block that some
// reader still holds is never evicted.

#include <cstdint>

#include "common/platform/platform.h"
#include "cycling/map/archive/map_archive.h"

// A fixed table of equal slots with reference counts, LRU order, a sorted
// key index and an optional presence bitmap. Not locked itself: the block
// cache holds its lock around every call.
class CSlotCache {
public:
    static constexpr uint16_t NONE = 65535;
    static constexpr uint16_t MAX_SLOTS = 65534;
    static constexpr uint8_t LOADING = 255;
    static constexpr uint8_t MAX_REFS = 254;
    // The key of a slot that holds nothing (a load failed); never a block.
    static constexpr uint32_t NO_KEY = 0xFFFFFFFFu;

    CSlotCache() { Clear(); }
    ~CSlotCache() { Free(); }
    CSlotCache(const CSlotCache&) = delete;
    CSlotCache& operator=(const CSlotCache&) = delete;

    void Clear();
    // 1, or 0 when memory is missing or there would be no slot. Slot counts
    // above 65534 are taken as 65534; keyLimit 0 means no presence bitmap.
    int Init(uint8_t shift, uint32_t slotCount, uint32_t keyLimit);
    void Free();

    // 2: a new slot in the loading state (the caller loads it); 1: present
    // but still being loaded (no reference taken); 0: present, one reference
    // taken; -1: no slot can be had (all held, or the key is out of range).
    int Lookup(uint32_t key, uint8_t** slot);
    // Position of the key in the sorted index, or NONE.
    uint16_t Find(uint32_t key) const;
    uint8_t* Insert(uint32_t key);
    void Touch(uint16_t slot);
    void SortIndex(uint16_t position, uint16_t slot);

    // By address: any address inside a slot names that slot.
    bool IsLoading(const void* address) const;
    void MarkLoaded(const void* address);
    int AddRef(const void* address);
    void Unref(const void* address);
    int CheckAndRef(uint32_t key, const void* address);
    // The slot's start and its key, or null beyond the used slots.
    uint8_t* SlotOf(const void* address, uint32_t* key) const;
    // Forgets a slot whose load failed: it holds no key and is reused first.
    void Discard(const void* address);

    uint16_t SlotCount() const { return m_slotCount; }
    uint16_t UsedCount() const { return m_usedCount; }
    uint32_t SlotSize() const { return m_slotSize; }
    // The slot's state (255 loading, else its references), or -1.
    int StateOf(const void* address) const;
    // Slot numbers from least to most recently used (tests and checks).
    int LruOrder(uint16_t* out, int capacity) const;

private:
    int SlotNumber(const void* address) const;  // -1 when outside the used slots
    uint16_t PositionOf(uint32_t key) const;    // binary search, ignoring the bitmap
    void Unlink(uint16_t slot);
    void Append(uint16_t slot);
    void MoveToHead(uint16_t slot);
    void SetBit(uint32_t key, bool on);

    uint8_t m_shift;
    uint32_t m_slotSize;
    uint16_t m_slotCount;
    uint16_t m_usedCount;
    uint16_t m_indexCount;  // entries in the sorted index (used slots holding a key)
    uint32_t m_keyLimit;    // keys the bitmap covers; NO_KEY without a bitmap
    uint8_t* m_memory;
    void* m_tables;
    uint32_t* m_keys;
    uint8_t* m_states;
    uint16_t* m_prev;
    uint16_t* m_next;
    uint16_t m_head;  // least recently used
    uint16_t m_tail;  // most recently used
    uint16_t* m_sorted;
    uint8_t* m_bitmap;
};

class CMapStream;

class CMapBlockCache {
public:
    CMapBlockCache();
    ~CMapBlockCache();
    CMapBlockCache(const CMapBlockCache&) = delete;
    CMapBlockCache& operator=(const CMapBlockCache&) = delete;

    // 0; MAP_ERR_NOMEM when the slots cannot be had; MAP_ERR_FORMAT for an
    // archive the cache cannot index (no slot at this block size, or a
    // section lying beyond the last section or the archive's blocks);
    // MAP_ERR_NOFILE when the archive is not open.
    int Init(CMapArchive* archive, uint32_t cacheBytes, uint32_t sectionCount);
    // The decompressed block with one reference for the caller, or null.
    // With a hint inside a block the caller already holds and that is the
    // block asked for, that block comes back without a new reference and
    // *isNew is 0; otherwise *isNew is 1.
    const uint8_t* GetBlock(uint8_t section, uint32_t block, const void* hint, uint32_t* isNew);
    void Release(const void* address);
    void ReleaseStreamBlock(CMapStream* stream);
    // One more reference on a block the caller holds; 0 when it has the most.
    int AddRef(const void* address);

    CMapArchive* Archive() const { return m_archive; }
    uint32_t BlockShift() const { return m_archive ? m_archive->BlockShift() : 0; }
    uint16_t SlotCount() const { return m_slots.SlotCount(); }
    // The state of the slot holding the address (255 loading, else its
    // references), or -1: for checks and tests.
    int SlotState(const void* address);

private:
    CHostLock m_lock;
    EventSet m_loadEvents{};
    CSlotCache m_slots;
    CMapArchive* m_archive = nullptr;
};

extern CMapBlockCache* theMapBlockCache;

// A byte stream over one section. The stream holds a reference on its
// current block, so sequential reads take the cache lock only at block
// borders. Readers seek by setting the read position.
class CMapStream {
public:
    // A new stream at position 0, or null when the cache has no archive, the
    // archive no such section, or memory is missing.
    static CMapStream* Open(CMapBlockCache* cache, uint32_t section);

    // Bytes read at the read position, which advances; fewer than n at the
    // section's end or when no block can be had.
    uint32_t Read(void* destination, uint32_t n);
    // Reads at a section offset; the read position and block stay.
    uint32_t ReadAt(void* destination, uint32_t n, uint32_t offset);
    // The n bytes at the read position when they lie in one block, with a
    // new reference on it (give it back with CMapBlockCache::Release).
    const uint8_t* Pin(uint32_t n);
    // The n bytes at a section offset when they lie in one block. With
    // *isNew 1 the caller releases the pointer; 0 means hint's block came
    // back without a new reference.
    const uint8_t* PinAt(uint32_t offset, uint32_t n, const void* hint, uint32_t* isNew);
    // Makes the block under the read position current.
    bool LoadBlock();

    uint32_t section = 0;
    CMapBlockCache* cache = nullptr;
    uint32_t blockShift = 0;
    uint32_t blockSize = 0;
    uint32_t position = 0;    // read position, a section offset
    uint32_t blockStart = 0;  // section offset of the current block
    const uint8_t* block = nullptr;
};

// Gives back the stream's block and deletes it; a null stream is ignored.
void mapCloseStream(CMapBlockCache* cache, CMapStream* stream);
