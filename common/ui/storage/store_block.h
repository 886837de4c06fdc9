#pragma once
// TaggedBlock: the frame of every protected settings-like block kept in a
// record-store record or a file (little-endian):
//   0   20  tag: up to 19 characters padded with spaces, then a NUL
//   20   4  "KKKK"
//   24   1  version byte 1
//   25   1  version byte 2
//   26  ..  body, owned by the block's kind; unused bytes 0
//   n-2  2  storeCrc16 of bytes 0 .. n-3, low byte first
// A block is valid only when tag, magic, both version bytes and CRC match.
//
// Stores keep the same blocks in record 0 (primary) and record 1 (backup):
// readers take the primary when valid, else the backup, and mend the other
// copy; writers put the block into both records and write them in one call.

#include <cstdint>

class CRecordStore;

constexpr int32_t STORE_TAG_SIZE = 20;
constexpr int32_t STORE_BLOCK_HEADER_SIZE = 26;
constexpr int32_t STORE_BLOCK_MIN_SIZE = STORE_BLOCK_HEADER_SIZE + 2;
constexpr uint8_t STORE_BLOCK_MAGIC_BYTE = 0x4B;  // 'K', four times

struct TaggedBlock {
    char tag[STORE_TAG_SIZE];
    uint8_t magic[4];
    uint8_t version1;
    uint8_t version2;
    // the body and the CRC follow
};
static_assert(sizeof(TaggedBlock) == STORE_BLOCK_HEADER_SIZE);

// Clears size bytes and writes the header; the caller fills the body and
// then seals the block.
void storeInitBlock(void* block, int32_t size, const char* tag, uint8_t version1, uint8_t version2);
// Computes the CRC into the last two bytes.
void storeSealBlock(void* block, int32_t size);
// 1 when the block is valid for this tag and these versions, else 0.
int32_t storeCheckBlock(const void* block, int32_t size, const char* tag, uint8_t version1, uint8_t version2);

// Reads the block at offset of the store's records into out (size bytes):
// the primary when valid, else the backup, writing the valid copy over the
// other record's copy when they differ (at once, not after the writer's
// delay). 1 when a valid copy was found (with
// *fromRecord, when given, 0 or 1), 0 when neither copy is valid, -1 when
// the store cannot be read or the block does not fit a record.
int32_t storeReadBlock(CRecordStore* store, int32_t offset, void* out, int32_t size, const char* tag,
                       uint8_t version1, uint8_t version2, int32_t* fromRecord = nullptr);
// Puts a sealed block at offset into records 0 and 1 (the rest of each
// record stays) and hands both to the store in one call, primary first.
// 1 when both were handed over, 0 when not.
int32_t storeWriteBlock(CRecordStore* store, int32_t offset, const void* block, int32_t size);
