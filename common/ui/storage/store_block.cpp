#include "common/ui/storage/store_block.h"

#include <cstring>
#include <vector>

#include "common/ui/storage/store_crc16.h"
#include "common/ui/storage/store_record.h"

namespace {

// The tag as stored: the text cut to 19 characters, padded with spaces.
void makeTag(const char* tag, char out[STORE_TAG_SIZE]) {
    std::memset(out, ' ', STORE_TAG_SIZE - 1);
    out[STORE_TAG_SIZE - 1] = 0;
    for (int i = 0; tag && i < STORE_TAG_SIZE - 1 && tag[i]; ++i) out[i] = tag[i];
}

bool blockFits(const CRecordStore* store, int32_t offset, int32_t size, int32_t recordSize) {
    return store && offset >= 0 && size >= STORE_BLOCK_MIN_SIZE && static_cast<int64_t>(offset) + size <= recordSize;
}

}  // namespace

void storeInitBlock(void* block, int32_t size, const char* tag, uint8_t version1, uint8_t version2) {
    if (!block || size < STORE_BLOCK_MIN_SIZE) return;
    auto* b = static_cast<uint8_t*>(block);
    std::memset(b, 0, static_cast<size_t>(size));
    auto* head = reinterpret_cast<TaggedBlock*>(b);
    makeTag(tag, head->tag);
    std::memset(head->magic, STORE_BLOCK_MAGIC_BYTE, 4);
    head->version1 = version1;
    head->version2 = version2;
}

void storeSealBlock(void* block, int32_t size) {
    if (!block || size < STORE_BLOCK_MIN_SIZE) return;
    auto* b = static_cast<uint8_t*>(block);
    uint16_t crc = storeCrc16(b, static_cast<uint32_t>(size - 2));
    b[size - 2] = static_cast<uint8_t>(crc & 0xFF);
    b[size - 1] = static_cast<uint8_t>(crc >> 8);
}

int32_t storeCheckBlock(const void* block, int32_t size, const char* tag, uint8_t version1, uint8_t version2) {
    if (!block || size < STORE_BLOCK_MIN_SIZE) return 0;
    const auto* b = static_cast<const uint8_t*>(block);
    const auto* head = reinterpret_cast<const TaggedBlock*>(b);
    char want[STORE_TAG_SIZE];
    makeTag(tag, want);
    // Compared as text: the stored tag must end within its field.
    if (std::memchr(head->tag, 0, STORE_TAG_SIZE) == nullptr || std::strcmp(head->tag, want) != 0) return 0;
    for (int i = 0; i < 4; ++i)
        if (head->magic[i] != STORE_BLOCK_MAGIC_BYTE) return 0;
    if (head->version1 != version1 || head->version2 != version2) return 0;
    uint16_t crc = storeCrc16(b, static_cast<uint32_t>(size - 2));
    return (b[size - 2] == (crc & 0xFF) && b[size - 1] == (crc >> 8)) ? 1 : 0;
}

int32_t storeReadBlock(CRecordStore* store, int32_t offset, void* out, int32_t size, const char* tag,
                       uint8_t version1, uint8_t version2, int32_t* fromRecord) {
    if (!store || !out) return -1;
    const int32_t recordSize = store->GetRecordSize();
    if (!blockFits(store, offset, size, recordSize)) return -1;
    std::vector<uint8_t> records(static_cast<size_t>(recordSize) * 2);
    if (store->Read(0, 2, records.data()) != 2) return -1;
    uint8_t* copy[2] = {records.data() + offset, records.data() + recordSize + offset};
    int32_t valid = -1;
    for (int32_t r = 0; r < 2 && valid < 0; ++r)
        if (storeCheckBlock(copy[r], size, tag, version1, version2)) valid = r;
    if (valid < 0) return 0;
    std::memcpy(out, copy[valid], static_cast<size_t>(size));
    if (fromRecord) *fromRecord = valid;
    const int32_t other = 1 - valid;
    if (std::memcmp(copy[other], copy[valid], static_cast<size_t>(size)) != 0) {
        std::memcpy(copy[other], copy[valid], static_cast<size_t>(size));
        // The mended copy reaches the card before the read returns: the
        // next save writes the primary first, and a cut during that write
        // must find a backup that holds this value, not an older one. A
        // read-only store cannot be mended; the valid copy is still good.
        if (store->Write(other, 1, records.data() + static_cast<size_t>(other) * recordSize) == 1) store->Flush();
    }
    return 1;
}

int32_t storeWriteBlock(CRecordStore* store, int32_t offset, const void* block, int32_t size) {
    if (!block) return 0;
    const int32_t recordSize = store ? store->GetRecordSize() : 0;
    if (!blockFits(store, offset, size, recordSize)) return 0;
    std::vector<uint8_t> records(static_cast<size_t>(recordSize) * 2);
    if (store->Read(0, 2, records.data()) != 2) return 0;
    // The block goes into both records, each keeping its other bytes: a
    // copy of the whole primary would carry a damaged neighbour block over
    // its still valid backup.
    std::memcpy(records.data() + offset, block, static_cast<size_t>(size));
    std::memcpy(records.data() + recordSize + offset, block, static_cast<size_t>(size));
    return store->Write(0, 2, records.data()) == 2 ? 1 : 0;
}
