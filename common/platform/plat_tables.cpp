#include <array>

#include "common/platform/plat_crc32_key.h"
#include "common/platform/platform.h"

namespace {
constexpr std::array<uint32_t, 256> buildTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c ^ PLAT_CRC32_TABLE_XOR;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kTable = buildTable();

// Factors per activity and band; bands are open below, closed above.
struct Band {
    float upTo;  // upper limit of the band (inclusive); the last band has none
    float factor;
};
constexpr float kNoLimit = 1e30f;
constexpr Band kWalk[] = {{3.18f, 0.001020834f}, {3.96f, 0.0013125f}, {4.8f, 0.001604167f},
                          {9.6f, 0.003208334f}, {kNoLimit, 0.006416668f}};
constexpr Band kRun[] = {{7.98f, 0.0021875f}, {12.0f, 0.002625f},  {13.98f, 0.0035f},
                         {15.96f, 0.004375f}, {31.92f, 0.00875f}, {kNoLimit, 0.0175f}};
constexpr Band kBike[] = {{9.6f, 0.001020834f}, {19.2f, 0.0018967f}, {38.4f, 0.0037934f},
                          {76.8f, 0.0075868f}, {kNoLimit, 0.0151736f}};

template <size_t N>
float factorFor(const Band (&bands)[N], float speed) {
    for (const Band& b : bands)
        if (speed <= b.upTo) return b.factor;
    return bands[N - 1].factor;
}
}  // namespace

uint32_t platCrc32(const void* data, uint32_t length, uint32_t crc) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

const uint32_t* platCrc32Table() { return kTable.data(); }

float platCalorieRate(int activity, int weightKg, float speedKmh) {
    // The speed arrives in single precision, so the limits are compared in
    // single precision too: 9.6 km/h walking must land in the band that ends
    // at 9.6, which a comparison against the double 9.6 would miss.
    if (!(speedKmh > 1.0f)) return 0.0f;
    float factor;
    switch (activity) {
        case PLAT_ACTIVITY_WALK: factor = factorFor(kWalk, speedKmh); break;
        case PLAT_ACTIVITY_RUN: factor = factorFor(kRun, speedKmh); break;
        case PLAT_ACTIVITY_BIKE: factor = factorFor(kBike, speedKmh); break;
        default: return 0.0f;
    }
    return static_cast<float>(weightKg) * factor;
}
