#pragma once
// Small map archives for the map engine's tests: every section filled with
// bytes that depend on section and offset, so any misplaced block shows.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"
#include "tests/support/test_support.h"
#include "tools/map_archive_writer.h"

namespace mapfixture {

constexpr const char* kDevicePath = "\\sd card\\navimap.zfs";
constexpr const char* kRelativePath = "sd card/navimap.zfs";

// Mostly compressible, with a noisy stretch so some blocks stay plain.
inline uint8_t sectionByte(uint32_t section, uint32_t offset) {
    if (section % 3 == 2) {  // noise: incompressible
        uint32_t x = offset * 0x9E3779B1u ^ (section + 1) * 0x85EBCA77u;
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        return static_cast<uint8_t>(x >> 7);
    }
    return static_cast<uint8_t>((offset / 7) + section * 11 + ((offset >> 8) & 3));
}

inline std::vector<uint8_t> sectionBytes(uint32_t section, uint32_t size) {
    std::vector<uint8_t> v(size);
    for (uint32_t o = 0; o < size; ++o) v[o] = sectionByte(section, o);
    return v;
}

// Sizes of the 23 sections in a default fixture, in bytes (some empty, some
// not a whole number of blocks).
inline uint32_t defaultSectionSize(uint32_t section, uint32_t blockSize) {
    static const uint32_t halves[23] = {3, 0, 5, 2, 1, 0, 7, 4, 2, 9, 1, 6, 3, 0, 2, 5, 1, 1, 4, 3, 2, 0, 3};
    return halves[section] * blockSize / 2 + (section % 2 && halves[section] ? 17 : 0);
}

inline CMapArchiveWriter defaultWriter(CMapArchiveWriter::Storage storage, uint32_t shift) {
    CMapArchiveWriter w;
    w.SetStorage(storage);
    w.SetBlockShift(shift);
    w.SetName("Test map");
    w.SetEdition("TESTED0001");
    w.SetOrigin(13900000, 3500000);
    w.SetBounds(13800000, 3400000, 14000000, 3600000);
    w.SetStart(13950000, 3550000);
    for (uint32_t s = 0; s < MAP_SECTION_COUNT; ++s) w.SetSection(s, sectionBytes(s, defaultSectionSize(s, w.BlockSize())));
    return w;
}

inline std::vector<uint8_t> build(const CMapArchiveWriter& w) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(w.Build(&bytes, &error)) << error;
    return bytes;
}

inline void install(const TempDeviceRoot& root, const std::vector<uint8_t>& bytes) {
    root.writeFile(kRelativePath, std::string(bytes.begin(), bytes.end()));
}

}  // namespace mapfixture
