#pragma once
// Writes map archives ("navimap.zfs"): the header, the section table, and
// the sections cut into blocks, stored either with a block table (each
// block zlib-compressed when that makes it smaller, else plain) or plainly
// back to back without a table. The section contents come from the callers.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/map/archive/map_archive.h"

// Little-endian bytes of a section, built front to back with patches.
class CMapSectionBytes {
public:
    // The head every section starts with: a 16-byte tag text (cut or padded
    // with spaces) and the two words its reader checks.
    void PutHead(const char* tag, uint16_t word16, uint16_t word18);
    void PutU8(uint8_t v) { m_bytes.push_back(v); }
    void PutU16(uint16_t v);
    void PutU32(uint32_t v);
    void PutI32(int32_t v) { PutU32(static_cast<uint32_t>(v)); }
    void PutBytes(const void* data, size_t n);
    void PadTo(size_t size, uint8_t fill = 0);
    void PatchU16(size_t at, uint16_t v);
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class CMapArchiveWriter {
public:
    enum Storage {
        MAP_STORE_BLOCK_TABLE,  // a block table; blocks zlib or plain
        MAP_STORE_PLAIN,        // no block table; every block plain
    };
    static constexpr int MAP_NO_COMPRESSION = -1;

    CMapArchiveWriter();

    void SetStorage(Storage storage) { m_storage = storage; }
    // zlib level 1 to 9 for the block-table form, or MAP_NO_COMPRESSION to
    // store every block of the table form plain.
    void SetCompressionLevel(int level) { m_level = level; }
    // log2 of the block size; false (and no change) outside what the reader
    // accepts.
    bool SetBlockShift(uint32_t shift);
    uint32_t BlockSize() const { return 1u << m_shift; }
    // Sections in the section table (23 unless set); at most 222.
    bool SetSectionCount(uint32_t count);

    void SetName(const std::string& name) { m_name = name; }
    void SetEdition(const std::string& edition) { m_edition = edition; }
    // Absolute degrees x 100000.
    void SetOrigin(int32_t lon, int32_t lat);
    void SetBounds(int32_t minLon, int32_t minLat, int32_t maxLon, int32_t maxLat);
    void SetStart(int32_t lon, int32_t lat);

    // The bytes of a section (below the section count); sections never set
    // stay empty.
    bool SetSection(uint32_t section, std::vector<uint8_t> bytes);
    const std::vector<uint8_t>& Section(uint32_t section) const;

    // The whole archive; false with a reason when it cannot be written (a
    // data area beyond what 31-bit block offsets reach).
    bool Build(std::vector<uint8_t>* out, std::string* error) const;
    // Build, then write to a host path.
    bool WriteFile(const std::string& hostPath, std::string* error) const;

private:
    Storage m_storage = MAP_STORE_BLOCK_TABLE;
    int m_level = 6;
    uint32_t m_shift = 13;
    uint32_t m_sectionCount = MAP_SECTION_COUNT;
    std::string m_name, m_edition;
    int32_t m_origin[2] = {12000000, 2800000};
    int32_t m_bounds[4] = {};
    int32_t m_start[2] = {};
    std::vector<std::vector<uint8_t>> m_sections;
};

// The header of an archive in a byte buffer, to inspect or alter (tests of
// damaged files); null when the buffer is shorter than a header.
MapArchiveHeader* mapWriterHeader(std::vector<uint8_t>& archive);
// The block table entries of a block-table archive (tests).
uint32_t* mapWriterBlockTable(std::vector<uint8_t>& archive);
