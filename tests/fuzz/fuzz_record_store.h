#pragma once
// The tagged blocks the record-store target reads, shared with its seeds.

#include <cstdint>

struct FuzzBlockLayout {
    int32_t offset;
    int32_t size;
    const char* tag;
    uint8_t version1;
    uint8_t version2;
};

// The smallest block, a settings-sized one, and one that ends with the record.
constexpr FuzzBlockLayout kFuzzBlocks[] = {
    {0, 28, "MIN", 0, 0},
    {512, 600, "SETTINGS", 3, 1},
    {32768 - 768, 768, "LAST IN RECORD", 1, 2},
};
constexpr int kFuzzBlockCount = sizeof kFuzzBlocks / sizeof kFuzzBlocks[0];
