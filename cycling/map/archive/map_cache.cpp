/*
 * Keeps recently used archive blocks in a fixed set of memory slots and offers byte-wise reads on
 * top of them. A stream asks CMapBlockCache for the block under its position; that looks the key
 * up in CSlotCache, and on a miss reserves a slot, fills it from the archive and wakes threads
 * waiting for the same block. CSlotCache takes no lock itself, so its shared state is guarded by
 * the block cache's m_lock. A slot's state is its reference count or LOADING, and only a slot at 0
 * may be reused, so each reference taken must be released.
 */
#include "cycling/map/archive/map_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The allocation in Init and the delete in Free must name the same alignment.
constexpr std::align_val_t kSlotAlignment{4096};

// Rounds a table's size up to a multiple of 8, so the next table starts aligned for its type: 12
// becomes 16, and 16 stays 16.
size_t roundUp8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }
}  // namespace

// ---- CSlotCache --------------------------------------------------------------

void CSlotCache::Clear() {
    // Forgets the pointers without freeing them, so the memory must already have been released, as
    // Free does.
    m_shift = 0;
    m_slotSize = 0;
    m_slotCount = 0;
    m_usedCount = 0;
    m_indexCount = 0;
    m_keyLimit = NO_KEY;
    m_memory = nullptr;
    m_tables = nullptr;
    m_keys = nullptr;
    m_states = nullptr;
    m_prev = nullptr;
    m_next = nullptr;
    m_head = NONE;
    m_tail = NONE;
    m_sorted = nullptr;
    m_bitmap = nullptr;
}

// Returns 1 on success and 0 on failure. The old contents are freed first, so every slot address
// handed out before becomes invalid, and a failed call leaves an empty cache.
int CSlotCache::Init(uint8_t shift, uint32_t slotCount, uint32_t keyLimit) {
    Free();
    if (shift >= 31 || slotCount == 0) return 0;
    if (slotCount > MAX_SLOTS) slotCount = MAX_SLOTS;
    const size_t n = slotCount;
    const size_t keysAt = 0;
    // All tables share one allocation. For 3 slots the keys start at 0, states at 16, m_prev at
    // 24, m_next at 32, m_sorted at 40 and the bitmap at 48.
    const size_t statesAt = keysAt + roundUp8(4 * n);
    const size_t prevAt = statesAt + roundUp8(n);
    const size_t nextAt = prevAt + roundUp8(2 * n);
    const size_t sortedAt = nextAt + roundUp8(2 * n);
    const size_t bitmapAt = sortedAt + roundUp8(2 * n);
    // One bit per key, with the division rounded down and a byte added: a keyLimit of 20 takes 3
    // bytes. A keyLimit of 0 means no bitmap, and every lookup then searches the index.
    const size_t bitmapBytes = keyLimit ? keyLimit / 8 + 1 : 0;
    auto* tables = new (std::nothrow) uint8_t[bitmapAt + bitmapBytes];
    if (!tables) return 0;
    auto* memory = static_cast<uint8_t*>(::operator new(n << shift, kSlotAlignment, std::nothrow));
    if (!memory) {
        delete[] tables;
        return 0;
    }
    m_shift = shift;
    m_slotSize = 1u << shift;
    m_slotCount = static_cast<uint16_t>(slotCount);
    m_memory = memory;
    m_tables = tables;
    m_keys = reinterpret_cast<uint32_t*>(tables + keysAt);
    m_states = tables + statesAt;
    m_prev = reinterpret_cast<uint16_t*>(tables + prevAt);
    m_next = reinterpret_cast<uint16_t*>(tables + nextAt);
    m_sorted = reinterpret_cast<uint16_t*>(tables + sortedAt);
    if (bitmapBytes) {
        m_bitmap = tables + bitmapAt;
        std::memset(m_bitmap, 0, bitmapBytes);
        m_keyLimit = keyLimit;
    }
    // m_sorted needs no initial values, because only its first m_indexCount entries are read and
    // that count is 0 here.
    for (size_t i = 0; i < n; ++i) {
        m_keys[i] = NO_KEY;
        m_states[i] = 0;
        m_prev[i] = m_next[i] = NONE;
    }
    return 1;
}

void CSlotCache::Free() {
    if (m_memory) ::operator delete(m_memory, kSlotAlignment);
    delete[] static_cast<uint8_t*>(m_tables);
    Clear();
}

void CSlotCache::SetBit(uint32_t key, bool on) {
    if (!m_bitmap || key >= m_keyLimit) return;
    // Key 13 is bit 5 of byte 1.
    uint8_t mask = static_cast<uint8_t>(1u << (key & 7));
    if (on)
        m_bitmap[key >> 3] |= mask;
    else
        m_bitmap[key >> 3] &= static_cast<uint8_t>(~mask);
}

// Binary search over m_sorted, which holds slot numbers in ascending order of their keys. The
// result is a position in that index, not a slot, and holds only until the next Insert or Discard.
// An empty index gives NONE.
uint16_t CSlotCache::PositionOf(uint32_t key) const {
    int lo = 0, hi = m_indexCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        uint32_t k = m_keys[m_sorted[mid]];
        if (k == key) return static_cast<uint16_t>(mid);
        if (k < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return NONE;
}

uint16_t CSlotCache::Find(uint32_t key) const {
    // The bitmap answers most misses without a search; it must therefore be updated whenever a key
    // enters or leaves the index.
    if (m_bitmap && (key >= m_keyLimit || !(m_bitmap[key >> 3] & (1u << (key & 7))))) return NONE;
    return PositionOf(key);
}

// Returns 0 for a loaded block, now with one more reference; 1 for a block another caller is
// loading, without a reference; 2 for a reserved slot the caller must fill and then pass to
// MarkLoaded or Discard; and -1 if no slot can be given.
int CSlotCache::Lookup(uint32_t key, uint8_t** slot) {
    if (key == NO_KEY || (m_bitmap && key >= m_keyLimit)) return -1;
    uint16_t pos = Find(key);
    if (pos != NONE) {
        uint16_t s = m_sorted[pos];
        uint8_t state = m_states[s];
        // A 255th reference would read as "being loaded".
        if (state == MAX_REFS) return -1;
        if (state != LOADING) ++m_states[s];
        Touch(s);
        *slot = m_memory + (static_cast<size_t>(s) << m_shift);
        return state == LOADING ? 1 : 0;
    }
    uint8_t* fresh = Insert(key);
    if (!fresh) return -1;
    *slot = fresh;
    return 2;
}

// Reserves a slot for a key that must not be in the cache yet. Unused slots go first; after that
// the least recently used slot without references is taken over. Null means every slot is
// referenced or loading.
uint8_t* CSlotCache::Insert(uint32_t key) {
    if (!m_memory) return nullptr;
    uint16_t s;
    uint16_t position;
    if (m_usedCount < m_slotCount) {
        s = m_usedCount++;
        Append(s);
        position = m_indexCount++;
    } else {
        s = m_head;
        // Bounded by the slot count: the list holds every used slot once.
        for (int steps = 0; s != NONE && m_states[s] != 0 && steps < m_slotCount; ++steps) s = m_next[s];
        if (s == NONE || m_states[s] != 0) return nullptr;
        // A slot still holding a key hands its index entry to the new one. PositionOf has to run
        // before m_keys[s] is overwritten, as the search reads that key. A slot emptied by Discard
        // has no entry, so the index grows by one.
        if (m_keys[s] != NO_KEY) {
            position = PositionOf(m_keys[s]);
            SetBit(m_keys[s], false);
        } else {
            position = m_indexCount++;
        }
        Touch(s);
    }
    m_keys[s] = key;
    SetBit(key, true);
    SortIndex(position, s);
    // Protects the slot from reuse while the caller fills it without holding a lock.
    m_states[s] = LOADING;
    return m_memory + (static_cast<size_t>(s) << m_shift);
}

// Treats the entry at position as a hole and shifts neighbours into it until the slot's key fits.
// If 20 in 10, 20, 30, 40 is replaced by 35, then 30 moves left and the order becomes 10, 30, 35,
// 40.
void CSlotCache::SortIndex(uint16_t position, uint16_t slot) {
    const uint32_t key = m_keys[slot];
    int pos = position;
    while (pos > 0 && m_keys[m_sorted[pos - 1]] > key) {
        m_sorted[pos] = m_sorted[pos - 1];
        --pos;
    }
    while (pos + 1 < m_indexCount && m_keys[m_sorted[pos + 1]] < key) {
        m_sorted[pos] = m_sorted[pos + 1];
        ++pos;
    }
    m_sorted[pos] = slot;
}

void CSlotCache::Unlink(uint16_t s) {
    if (m_prev[s] != NONE)
        m_next[m_prev[s]] = m_next[s];
    else
        m_head = m_next[s];
    if (m_next[s] != NONE)
        m_prev[m_next[s]] = m_prev[s];
    else
        m_tail = m_prev[s];
    m_prev[s] = m_next[s] = NONE;
}

// The tail is the most recently used end of the list, and the head is where Insert starts looking
// for a slot to reuse.
void CSlotCache::Append(uint16_t s) {
    m_prev[s] = m_tail;
    m_next[s] = NONE;
    if (m_tail != NONE)
        m_next[m_tail] = s;
    else
        m_head = s;
    m_tail = s;
}

void CSlotCache::MoveToHead(uint16_t s) {
    if (m_head == s) return;
    Unlink(s);
    m_prev[s] = NONE;
    m_next[s] = m_head;
    if (m_head != NONE)
        m_prev[m_head] = s;
    else
        m_tail = s;
    m_head = s;
}

void CSlotCache::Touch(uint16_t s) {
    if (m_tail == s) return;
    Unlink(s);
    Append(s);
}

// Accepts any address inside a slot, not just its start, so pointers into the middle of a block
// can be released directly. With 4096-byte slots, base + 9000 is slot 2.
int CSlotCache::SlotNumber(const void* address) const {
    if (!m_memory) return -1;
    auto a = reinterpret_cast<uintptr_t>(address), base = reinterpret_cast<uintptr_t>(m_memory);
    if (a < base) return -1;
    uintptr_t s = (a - base) >> m_shift;
    return s < m_usedCount ? static_cast<int>(s) : -1;
}

bool CSlotCache::IsLoading(const void* address) const {
    int s = SlotNumber(address);
    return s >= 0 && m_states[s] == LOADING;
}

void CSlotCache::MarkLoaded(const void* address) {
    int s = SlotNumber(address);
    // The loader's own reference, which it must release like any other.
    if (s >= 0) m_states[s] = 1;
}

// Also revives a block whose count has dropped to 0 but whose slot has not been reused.
int CSlotCache::AddRef(const void* address) {
    int s = SlotNumber(address);
    if (s < 0 || m_states[s] == LOADING || m_states[s] == MAX_REFS) return 0;
    ++m_states[s];
    return 1;
}

// At 0 the block stays cached and can still be found until its slot is needed. A release beyond 0
// is ignored.
void CSlotCache::Unref(const void* address) {
    int s = SlotNumber(address);
    if (s >= 0 && m_states[s] != LOADING && m_states[s] > 0) --m_states[s];
}

// For callers that waited without a reference: the slot may meanwhile have been emptied or given
// to another key, so the key is compared before a reference is taken.
int CSlotCache::CheckAndRef(uint32_t key, const void* address) {
    int s = SlotNumber(address);
    if (s < 0 || m_keys[s] != key) return 0;
    return AddRef(address);
}

uint8_t* CSlotCache::SlotOf(const void* address, uint32_t* key) const {
    int s = SlotNumber(address);
    if (s < 0) return nullptr;
    if (key) *key = m_keys[s];
    return m_memory + (static_cast<size_t>(s) << m_shift);
}

// The index entry is removed while m_keys[s] still holds the key, since PositionOf searches by it.
// The slot then goes to the head, first in line when Insert has to reuse one.
void CSlotCache::Discard(const void* address) {
    int s = SlotNumber(address);
    if (s < 0) return;
    if (m_keys[s] != NO_KEY) {
        uint16_t pos = PositionOf(m_keys[s]);
        if (pos != NONE) {
            // Closes the gap: with 5 entries and pos 1, the 3 entries behind it move down.
            std::memmove(m_sorted + pos, m_sorted + pos + 1, (m_indexCount - pos - 1) * sizeof(uint16_t));
            --m_indexCount;
        }
        SetBit(m_keys[s], false);
        m_keys[s] = NO_KEY;
    }
    m_states[s] = 0;
    MoveToHead(static_cast<uint16_t>(s));
}

int CSlotCache::StateOf(const void* address) const {
    int s = SlotNumber(address);
    return s < 0 ? -1 : m_states[s];
}

int CSlotCache::LruOrder(uint16_t* out, int capacity) const {
    int n = 0;
    for (uint16_t s = m_head; s != NONE && n < capacity && n < m_usedCount; s = m_next[s]) out[n++] = s;
    return n;
}

// ---- CMapBlockCache ----------------------------------------------------------

CMapBlockCache* theMapBlockCache;

CMapBlockCache::CMapBlockCache() = default;

CMapBlockCache::~CMapBlockCache() {
    m_slots.Free();
    platEventSetClose(&m_loadEvents);
}

// Returns 0 or an error code, unlike the slot cache's 1 for success. No block may be in use at the
// time, as the old slots are freed. The archive is only borrowed and must outlive its use here.
int CMapBlockCache::Init(CMapArchive* archive, uint32_t cacheBytes, uint32_t sectionCount) {
    if (!archive || !archive->IsOpen()) return MAP_ERR_NOFILE;
    const uint32_t shift = archive->BlockShift();
    // A budget of 1 MB with 4096-byte blocks gives 256 slots; a budget below one block gives none
    // and is refused.
    uint32_t slots = cacheBytes >> shift;
    if (slots > CSlotCache::MAX_SLOTS) slots = CSlotCache::MAX_SLOTS;
    const uint32_t sections = std::min(sectionCount, archive->SectionCount());
    if (slots == 0 || sections == 0) return MAP_ERR_FORMAT;
    // The key index and bitmap cover the blocks up to the end of the last
    // section; a section lying beyond that, or beyond the archive's blocks,
    // would have keys outside them.
    const MapFileEntry* last = archive->Section(sections - 1);
    const uint64_t keyLimit = static_cast<uint64_t>(last->firstBlock) + last->blockCount;
    if (keyLimit > archive->Header()->blockCount) return MAP_ERR_FORMAT;
    for (uint32_t i = 0; i < archive->SectionCount(); ++i) {
        const MapFileEntry* e = archive->Section(i);
        if (e->blockCount != 0 && static_cast<uint64_t>(e->firstBlock) + e->blockCount > keyLimit)
            return MAP_ERR_FORMAT;
    }
    CHostLockGuard guard(m_lock);
    // Stays null if the allocation fails, which makes GetBlock return null.
    m_archive = nullptr;
    if (!m_slots.Init(static_cast<uint8_t>(shift), slots, static_cast<uint32_t>(keyLimit))) return MAP_ERR_NOMEM;
    m_archive = archive;
    return 0;
}

// Returns the block with a reference the caller must release, loading it if needed. The exception
// is a hint that already points into the wanted block: it is returned with no added reference and
// *isNew set to 0, so the caller goes on relying on the one it holds.
const uint8_t* CMapBlockCache::GetBlock(uint8_t section, uint32_t block, const void* hint, uint32_t* isNew) {
    if (isNew) *isNew = 1;
    if (!m_archive) return nullptr;
    const MapFileEntry* entry = m_archive->Section(section);
    if (!entry || block >= entry->blockCount) return nullptr;
    // Keys are absolute block numbers, so blocks of different sections cannot collide. Init has
    // checked that section ends stay within the key limit, which rules out a wrap here.
    const uint32_t key = entry->firstBlock + block;

    uint8_t* slot = nullptr;
    int answer;
    {
        CHostLockGuard guard(m_lock);
        if (hint) {
            uint32_t hintKey;
            uint8_t* hinted = m_slots.SlotOf(hint, &hintKey);
            int state = hinted ? m_slots.StateOf(hinted) : -1;
            // Only a block someone holds can be handed out without a reference.
            if (hinted && hintKey == key && state >= 1 && state <= CSlotCache::MAX_REFS) {
                if (isNew) *isNew = 0;
                return hinted;
            }
        }
        for (;;) {
            answer = m_slots.Lookup(key, &slot);
            if (answer != 1) break;
            while (m_slots.IsLoading(slot)) platEventSetWait(&m_loadEvents, &m_lock);
            // A failed match means the other load failed or the slot was reused, so the loop looks
            // the key up again and may then load the block itself.
            if (m_slots.CheckAndRef(key, slot)) {
                answer = 0;
                break;
            }
        }
    }
    if (answer < 0) return nullptr;
    if (answer == 0) return slot;

    // Runs without m_lock, so other threads can use the cache during the file access; the LOADING
    // state keeps this slot reserved.
    int read = m_archive->ReadFileBlocks(section, block, 1, slot);
    CHostLockGuard guard(m_lock);
    // A block that could not be read or inflated is never kept as valid:
    // its slot goes back empty, and waiters look the key up again.
    if (read == 1)
        m_slots.MarkLoaded(slot);
    else
        m_slots.Discard(slot);
    // Needed after failure as well as success, or threads waiting for this block would not learn
    // that loading has ended.
    platEventSetSignalAll(&m_loadEvents);
    return read == 1 ? slot : nullptr;
}

void CMapBlockCache::Release(const void* address) {
    if (!address) return;
    CHostLockGuard guard(m_lock);
    m_slots.Unref(address);
}

void CMapBlockCache::ReleaseStreamBlock(CMapStream* stream) {
    if (!stream || !stream->block) return;
    Release(stream->block);
    // Makes a second call harmless, so the same reference is not given back twice.
    stream->block = nullptr;
}

int CMapBlockCache::AddRef(const void* address) {
    CHostLockGuard guard(m_lock);
    return m_slots.AddRef(address);
}

int CMapBlockCache::SlotState(const void* address) {
    CHostLockGuard guard(m_lock);
    return m_slots.StateOf(address);
}

// ---- CMapStream --------------------------------------------------------------

CMapStream* CMapStream::Open(CMapBlockCache* cache, uint32_t section) {
    // GetBlock takes the section as 8 bits, so a larger number would silently select another one.
    if (!cache || !cache->Archive() || section > 255 || !cache->Archive()->Section(section)) return nullptr;
    auto* stream = new (std::nothrow) CMapStream;
    if (!stream) return nullptr;
    stream->section = section;
    stream->cache = cache;
    stream->blockShift = cache->BlockShift();
    stream->blockSize = 1u << stream->blockShift;
    return stream;
}

bool CMapStream::LoadBlock() {
    // Compares a difference, because blockStart + blockSize would wrap to 0 for the last block of
    // the 32-bit range.
    if (block && position >= blockStart && position - blockStart < blockSize) return true;
    // The block size is a power of two, so the mask rounds down: position 5000 with 4096-byte
    // blocks gives 4096.
    blockStart = position & ~(blockSize - 1);
    // The old block goes back first, so a full cache can still serve the
    // next one.
    cache->ReleaseStreamBlock(this);
    block = cache->GetBlock(static_cast<uint8_t>(section), blockStart >> blockShift, nullptr, nullptr);
    return block != nullptr;
}

// Copies block by block and returns the bytes copied, which is less than n when a block is past
// the section's end or cannot be loaded. From position 4000, 200 bytes are taken as 96 and then
// 104 with 4096-byte blocks.
uint32_t CMapStream::Read(void* destination, uint32_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < n) {
        if (!LoadBlock()) break;
        uint32_t inBlock = position - blockStart;
        uint32_t take = std::min(blockSize - inBlock, n - done);
        std::memcpy(out + done, block + inBlock, take);
        done += take;
        if (take > UINT32_MAX - position) break;  // the end of what offsets can name
        position += take;
    }
    return done;
}

// Leaves position and the stream's held block alone. Other blocks are borrowed one at a time and
// released after the copy.
uint32_t CMapStream::ReadAt(void* destination, uint32_t n, uint32_t offset) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < n) {
        uint32_t start = offset & ~(blockSize - 1);
        uint32_t inBlock = offset - start;
        uint32_t take = std::min(blockSize - inBlock, n - done);
        // blockStart alone is not enough: after a failed LoadBlock it names a block that is not
        // held.
        if (block && start == blockStart) {
            std::memcpy(out + done, block + inBlock, take);
        } else {
            const uint8_t* other = cache->GetBlock(static_cast<uint8_t>(section), start >> blockShift, nullptr, nullptr);
            if (!other) break;
            std::memcpy(out + done, other + inBlock, take);
            cache->Release(other);
        }
        done += take;
        if (take > UINT32_MAX - offset) break;
        offset += take;
    }
    return done;
}

// Gives direct access to n bytes at the position, without moving it. The pointer has its own
// reference, so it stays valid when the stream moves on or closes, and the caller must release it.
// A range crossing a block end gives null: 10 bytes from byte 4090 of a 4096-byte block do not
// fit.
const uint8_t* CMapStream::Pin(uint32_t n) {
    if (!LoadBlock()) return nullptr;
    uint32_t inBlock = position - blockStart;
    if (n > blockSize - inBlock || !cache->AddRef(block)) return nullptr;
    return block + inBlock;
}

// Like Pin, but at a given offset and without touching the stream's own block. A caller walking
// nearby offsets can pass its last pointer as hint, and must release the result only if *isNew is
// 1.
const uint8_t* CMapStream::PinAt(uint32_t offset, uint32_t n, const void* hint, uint32_t* isNew) {
    uint32_t inBlock = offset & (blockSize - 1);
    if (n > blockSize - inBlock) {
        if (isNew) *isNew = 0;
        return nullptr;
    }
    const uint8_t* p = cache->GetBlock(static_cast<uint8_t>(section), offset >> blockShift, hint, isNew);
    return p ? p + inBlock : nullptr;
}

// Returns the stream's block before deleting it, as a reference left behind would keep the slot
// from being reused. Blocks pinned through the stream remain the caller's to release.
void mapCloseStream(CMapBlockCache* cache, CMapStream* stream) {
    if (!stream) return;
    (cache ? cache : stream->cache)->ReleaseStreamBlock(stream);
    delete stream;
}
