#pragma once
// The 16-bit checksum of every protected settings block: polynomial 0x1021,
// initial value 0, each input byte taken least significant bit first, the
// result neither reflected nor inverted. Stored low byte first.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint8_t storeReverseByte(uint8_t byte) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (byte & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
    return r;
}

namespace storedetail {
constexpr std::array<uint16_t, 256> makeCrc16Table() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 8;
        for (int bit = 0; bit < 8; ++bit) v = (v & 0x8000u) ? ((v << 1) ^ 0x1021u) : (v << 1);
        table[i] = static_cast<uint16_t>(v);
    }
    return table;
}
constexpr std::array<uint8_t, 256> makeReverseTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = storeReverseByte(static_cast<uint8_t>(i));
    return table;
}
// Built by the compiler, so no reader can run before they exist.
inline constexpr std::array<uint16_t, 256> kCrc16Table = makeCrc16Table();
inline constexpr std::array<uint8_t, 256> kReverseTable = makeReverseTable();
}  // namespace storedetail

// Continues a checksum over more bytes (crc 0 starts one).
constexpr uint16_t storeCrc16Update(uint16_t crc, const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(
            storedetail::kCrc16Table[((crc >> 8) ^ storedetail::kReverseTable[data[i]]) & 0xFF] ^ (crc << 8));
    return crc;
}

// The checksum of length bytes; 0 for none.
uint16_t storeCrc16(const void* data, uint32_t length);

// The table is made at compile time; kept so that start-up code written for
// a table built at run time still links. Does nothing.
void storeCrc16Init();

static_assert(storeReverseByte(0x01) == 0x80 && storeReverseByte(0xB0) == 0x0D);
