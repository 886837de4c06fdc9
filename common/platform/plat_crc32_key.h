#pragma once
#include <cstdint>

// The fixed value XOR-ed into every entry of the track-log and score-card
// CRC-32 table. Every writer and reader of those files (the programs and the
// data tools) takes it from here; changing it makes existing files unreadable.
constexpr uint32_t PLAT_CRC32_TABLE_XOR = 0x3C6EF372u;
