/*
 * Checks the 16-bit checksum against fixed values, both at compile time and at run time.
 * storeCrc16 handles one whole buffer, while storeCrc16Update carries on from an earlier result,
 * with 0 as the start, and both must agree on the same bytes. The helper that reverses the bits of
 * a byte is tested on its own.
 */
#include <cstring>
#include <string>

#include "common/ui/storage/store_crc16.h"
#include "tests/support/test_support.h"

namespace {

// Worked out by the compiler: the table cannot be used before it exists.
constexpr uint8_t kAbc[] = {'a', 'b', 'c'};
static_assert(storeCrc16Update(0, kAbc, 3) == 0x971A);

TEST(StoreCrc16, CheckValues) {
    const struct {
        const char* text;
        uint16_t crc;
    } cases[] = {
        {"", 0x0000},
        {"a", 0xF14E},
        {"abc", 0x971A},
        {"123456789", 0x9184},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storeCrc16(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.crc) << '"' << c.text << '"';
    storeCrc16Init();  // kept for start-up code; changes nothing
    EXPECT_EQ(storeCrc16("abc", 3), 0x971A);
    EXPECT_EQ(storeCrc16(nullptr, 5), 0);
}

TEST(StoreCrc16, ContinuesOverPiecesAndCoversLongInputs) {
    std::string data(65535, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    uint16_t whole = storeCrc16(bytes, static_cast<uint32_t>(data.size()));
    // The inner result is the start value of the outer call: 1000 bytes, then the remaining 64535,
    // with no gap or overlap.
    uint16_t pieces = storeCrc16Update(storeCrc16Update(0, bytes, 1000), bytes + 1000,
                                       static_cast<uint32_t>(data.size() - 1000));
    EXPECT_EQ(whole, pieces);
    // Any single changed bit changes the checksum.
    data[40000] = static_cast<char>(data[40000] ^ 0x10);
    EXPECT_NE(storeCrc16(data.data(), static_cast<uint32_t>(data.size())), whole);
}

TEST(StoreCrc16, ReverseByte) {
    // For example 0x61 is 01100001, which read from the other end is 10000110, or 0x86.
    const uint8_t cases[][2] = {{0x00, 0x00}, {0x01, 0x80}, {0x61, 0x86}, {0xF0, 0x0F}, {0xFF, 0xFF}, {0x2C, 0x34}};
    for (const auto& c : cases) EXPECT_EQ(storeReverseByte(c[0]), c[1]) << int(c[0]);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(storeReverseByte(storeReverseByte(static_cast<uint8_t>(b))), b);
}

}  // namespace
