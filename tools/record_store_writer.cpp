/*
 * Builds a record-store image in memory and saves it in one go. Each block is made and sealed
 * once, then the same bytes are copied into all the records at that block's offset, so the records
 * differ only where damage is asked for. An empty vector is the failure value that passes from the
 * block maker to the image builder and stops the save.
 */
#include "tools/record_store_writer.h"

#include <cstring>

#include "tools/tool_file.h"

std::vector<uint8_t> toolMakeTaggedBlock(int32_t size, const std::string& tag, uint8_t version1,
                                         uint8_t version2, const std::vector<uint8_t>& body) {
    // The minimum size is tested first: a smaller size would make the subtraction negative, and
    // the cast would turn it into a huge limit.
    if (size < STORE_BLOCK_MIN_SIZE || body.size() > static_cast<size_t>(size - STORE_BLOCK_MIN_SIZE)) return {};
    std::vector<uint8_t> block(static_cast<size_t>(size));
    storeInitBlock(block.data(), size, tag.c_str(), version1, version2);
    if (!body.empty()) std::memcpy(block.data() + STORE_BLOCK_HEADER_SIZE, body.data(), body.size());
    // Sealing comes last, once header and body are in place, because the CRC has to match the
    // finished bytes.
    storeSealBlock(block.data(), size);
    return block;
}

std::vector<uint8_t> toolBuildRecordStoreFile(const std::vector<RecordStoreBlock>& blocks, int32_t recordSize,
                                              int32_t recordCount) {
    if (recordSize <= 0 || recordCount <= 0 || recordCount > STORE_MAX_RECORDS) return {};
    std::vector<uint8_t> out(static_cast<size_t>(recordSize) * recordCount, 0);
    for (const RecordStoreBlock& b : blocks) {
        // The sum is taken in 64 bits, so a large offset cannot overflow past the check.
        if (b.offset < 0 || static_cast<int64_t>(b.offset) + b.size > recordSize) return {};
        std::vector<uint8_t> block = toolMakeTaggedBlock(b.size, b.tag, b.version1, b.version2, b.body);
        if (block.empty()) return {};
        for (int32_t r = 0; r < recordCount; ++r) {
            // With records of 512 bytes, a block at offset 64 lands at byte 576 in record 1.
            uint8_t* at = out.data() + static_cast<size_t>(r) * recordSize + b.offset;
            std::memcpy(at, block.data(), block.size());
            // A mask of 2 leaves record 0 intact and damages record 1 alone.
            if (b.damagedRecords & (1u << r)) at[block.size() - 1] ^= 0xFF;  // the CRC no longer matches
        }
    }
    return out;
}

bool toolWriteRecordStoreFile(const std::string& hostPath, const std::vector<RecordStoreBlock>& blocks,
                              int32_t recordSize, int32_t recordCount) {
    std::vector<uint8_t> bytes = toolBuildRecordStoreFile(blocks, recordSize, recordCount);
    return !bytes.empty() && toolSaveFile(hostPath, bytes);
}
