/*
 * Holds the named points in a growable array, with one destination beside it, and moves both to
 * and from a sealed block of the record store. Load picks a valid copy of the block, then Unpack
 * clears the list and rebuilds it through Insert; Save packs the list and hands the block to
 * cycSaveStoreBlock, which writes both records. Clear, Insert and Remove change the list under
 * m_lock. Changes stay in memory until Save is called.
 */
#include "cycling/app/records/cyc_pos_memo.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"

CPosMemoList* thePosMemoList = nullptr;

void PosMemo::Set(const char16_t* text, int32_t length, uint8_t pointKind) {
    kind = pointKind;
    if (!text || length < 0) length = 0;
    if (length > CYC_MEMO_NAME_MAX) length = CYC_MEMO_NAME_MAX;
    // Clearing the whole array first keeps the rest of a longer old name from staying behind the
    // new one. For the same reason text must not point into this memo's own name.
    std::memset(name, 0, sizeof name);
    if (length > 0) std::memcpy(name, text, static_cast<size_t>(length) * sizeof(char16_t));
    nameLength = static_cast<uint8_t>(length);
}

CPosMemoList::CPosMemoList() = default;

CPosMemoList::~CPosMemoList() { delete[] m_memos; }

void CPosMemoList::Clear() {
    CHostLockGuard guard(m_lock);
    // The array and its capacity are kept, so refilling the list needs no new allocation up to the
    // old size.
    m_count = 0;
    destinationSet = 0;
    destination = PosMemo{};
}

// The pointer goes stale when Insert grows the array, and names a different memo once Insert or
// Remove shifts the entries; do not keep it across either call.
PosMemo* CPosMemoList::Get(int32_t i) { return i >= 0 && i < m_count ? &m_memos[i] : nullptr; }

int32_t CPosMemoList::Insert(const PosMemo& memo, int32_t sorted) {
    if (m_count >= CYC_MEMO_MAX) return -1;
    CHostLockGuard guard(m_lock);
    // The count is tested again under the lock, because another thread may have added the last
    // memo since the first test.
    if (m_count >= CYC_MEMO_MAX) return -1;
    if (m_count == m_capacity) {
        // Capacity goes 16, 32 and so on up to 112, the first step that holds 100 memos. If the
        // allocation fails, the old array is still in place and the list is unchanged.
        auto* grown = new (std::nothrow) PosMemo[static_cast<size_t>(m_capacity) + CYC_MEMO_GROWTH];
        if (!grown) return -1;
        if (m_count) std::memcpy(grown, m_memos, sizeof(PosMemo) * static_cast<size_t>(m_count));
        delete[] m_memos;
        m_memos = grown;
        m_capacity += CYC_MEMO_GROWTH;
    }
    // The stored length may come from anywhere; never compare past the name.
    const int32_t newLength = memo.nameLength < CYC_MEMO_NAME_MAX ? memo.nameLength : CYC_MEMO_NAME_MAX;
    int32_t at = m_count;
    if (sorted) {
        for (int32_t i = 0; i < m_count; ++i) {
            const PosMemo& m = m_memos[i];
            const int32_t length = m.nameLength < CYC_MEMO_NAME_MAX ? m.nameLength : CYC_MEMO_NAME_MAX;
            // Only the new name's length is compared, so a new "Park" goes before an existing
            // "Park" and also before "Parking".
            if (platCompareUtf16N(m.name, length, memo.name, newLength, newLength) >= 0) {
                at = i;
                break;
            }
        }
        std::memmove(&m_memos[at + 1], &m_memos[at], sizeof(PosMemo) * static_cast<size_t>(m_count - at));
    }
    m_memos[at] = memo;
    ++m_count;
    return at;
}

int32_t CPosMemoList::Remove(int32_t i) {
    CHostLockGuard guard(m_lock);
    if (i < 0 || i >= m_count) return 0;
    std::memmove(&m_memos[i], &m_memos[i + 1], sizeof(PosMemo) * static_cast<size_t>(m_count - i - 1));
    --m_count;
    return 1;
}

namespace {

void packRecord(const PosMemo& memo, uint8_t* out) {
    PosMemoRecord r{};
    cycPointToMicroDegrees(memo.position, &r.longitude, &r.latitude);
    r.kind = memo.kind;
    r.nameLength = memo.nameLength;
    // All 50 units are copied, zeros after the name included, so the record size never depends on
    // the name.
    std::memcpy(r.name, memo.name, sizeof r.name);
    std::memcpy(out, &r, sizeof r);
}

PosMemo unpackRecord(const uint8_t* in) {
    PosMemoRecord r;
    std::memcpy(&r, in, sizeof r);
    PosMemo memo{};
    memo.position = cycMicroDegreesToPoint(r.longitude, r.latitude);
    // Set cuts a stored length above 50 down to 50, which keeps the copy inside the record's name.
    memo.Set(r.name, r.nameLength, r.kind);
    return memo;
}

}  // namespace

int32_t CPosMemoList::CheckBlock(const uint8_t* block, uint8_t* count) {
    // The count goes out before the check, so it means something only when the result is 1.
    if (count) *count = block[CYC_MEMO_COUNT_AT];
    if (!storeCheckBlock(block, CYC_MEMO_SIZE, CYC_MEMO_TAG, versionMajor, versionMinor)) return 0;
    // More memos than the list holds were never written by the program.
    return block[CYC_MEMO_COUNT_AT] <= CYC_MEMO_MAX ? 1 : 0;
}

int32_t CPosMemoList::ReadBlock(int32_t record, uint8_t* block, uint8_t* major, uint8_t* minor, uint8_t* count) {
    if (!cycReadStoreBlock(record, CYC_MEMO_OFFSET, block, CYC_MEMO_SIZE)) return 0;
    if (major) *major = block[24];
    if (minor) *minor = block[25];
    return CheckBlock(block, count);
}

void CPosMemoList::Unpack(const uint8_t* block) {
    Clear();
    const int32_t count = block[CYC_MEMO_COUNT_AT];
    for (int32_t i = 0; i < count; ++i)
        Insert(unpackRecord(block + CYC_MEMO_FIRST_AT + static_cast<int32_t>(sizeof(PosMemoRecord)) * i), 0);
    // Clear and Insert take the lock themselves, so it is taken here only for the destination.
    CHostLockGuard guard(m_lock);
    destinationSet = block[CYC_MEMO_DEST_FLAG_AT] ? 1 : 0;
    if (destinationSet) destination = unpackRecord(block + CYC_MEMO_DEST_AT);
}

int32_t CPosMemoList::Load() {
    std::vector<uint8_t> block(CYC_MEMO_SIZE);
    // The store's own pick checks the frame only: a primary with a sound
    // frame but too many memos would win and be copied over a good backup.
    // Such a primary is mended from the backup here instead.
    const bool primary = ReadBlock(0, block.data(), nullptr, nullptr, nullptr) == 1;
    const bool primaryFrame =
        storeCheckBlock(block.data(), CYC_MEMO_SIZE, CYC_MEMO_TAG, versionMajor, versionMinor) == 1;
    // A good frame that ReadBlock still refused means too many memos, so only the backup can help.
    // The memos are loaded from it even when writing it back fails.
    if (!primary && primaryFrame) {
        if (ReadBlock(1, block.data(), nullptr, nullptr, nullptr) != 1) return 0;
        if (storeWriteBlock(theRecordStore, CYC_MEMO_OFFSET, block.data(), CYC_MEMO_SIZE) == 1)
            theRecordStore->Flush();
    } else {
        // The store may have picked the backup, whose memo count has not been tested yet, hence
        // the CheckBlock after it.
        if (storeReadBlock(theRecordStore, CYC_MEMO_OFFSET, block.data(), CYC_MEMO_SIZE, CYC_MEMO_TAG, versionMajor,
                           versionMinor) != 1 ||
            !CheckBlock(block.data(), nullptr))
            return 0;
    }
    Unpack(block.data());
    return 1;
}

int32_t CPosMemoList::Save() {
    std::vector<uint8_t> block(CYC_MEMO_SIZE);
    storeInitBlock(block.data(), CYC_MEMO_SIZE, CYC_MEMO_TAG, versionMajor, versionMinor);
    const int32_t count = m_count;
    block[CYC_MEMO_COUNT_AT] = static_cast<uint8_t>(count);
    // Memo i starts at 30 + 110 * i, so memo 99 fills bytes 10920 to 11029 and ends right before
    // the destination flag at 11030.
    for (int32_t i = 0; i < count; ++i)
        packRecord(m_memos[i], block.data() + CYC_MEMO_FIRST_AT + static_cast<int32_t>(sizeof(PosMemoRecord)) * i);
    block[CYC_MEMO_DEST_FLAG_AT] = destinationSet;
    if (destinationSet) packRecord(destination, block.data() + CYC_MEMO_DEST_AT);
    storeSealBlock(block.data(), CYC_MEMO_SIZE);
    return cycSaveStoreBlock(CYC_MEMO_OFFSET, block.data(), CYC_MEMO_SIZE);
}
