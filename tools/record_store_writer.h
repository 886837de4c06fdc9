#pragma once
// Writer of record-store files ("bikecfg.ext", "golfcfg.ext", "fvlist.fvr",
// ...): records of the store's size, each holding the same tagged blocks
// (see common/ui/storage/store_record.h and common/ui/storage/store_block.h).

#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"

struct RecordStoreBlock {
    int32_t offset = 0;  // inside each record
    int32_t size = 0;    // the whole block, CRC included
    std::string tag;
    uint8_t version1 = 0;
    uint8_t version2 = 0;
    std::vector<uint8_t> body;  // placed at byte 26; must fit before the CRC
    // Records whose copy is written damaged (bit r = record r), for fixtures
    // of a cut write.
    uint32_t damagedRecords = 0;
};

// A sealed block of the given layout; empty when the body does not fit.
std::vector<uint8_t> toolMakeTaggedBlock(int32_t size, const std::string& tag, uint8_t version1,
                                         uint8_t version2, const std::vector<uint8_t>& body);
// The file's bytes; empty when a block does not fit its record.
std::vector<uint8_t> toolBuildRecordStoreFile(const std::vector<RecordStoreBlock>& blocks,
                                              int32_t recordSize = STORE_RECORD_SIZE,
                                              int32_t recordCount = STORE_RECORD_COUNT);
bool toolWriteRecordStoreFile(const std::string& hostPath, const std::vector<RecordStoreBlock>& blocks,
                              int32_t recordSize = STORE_RECORD_SIZE, int32_t recordCount = STORE_RECORD_COUNT);
