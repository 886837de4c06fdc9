/*
 * Builds a map archive in memory and can write it to disk. Callers fill section buffers with
 * little-endian values and hand them to the writer, which only stores them and the settings. All
 * layout happens in Build, in two passes over the sections: the first numbers the blocks for the
 * header, the second cuts, pads and perhaps compresses them. The output is then joined as header,
 * block table if there is one, and data area. The functions at the end give a view into such a
 * finished buffer.
 */
#include "tools/map_archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

// ---- CMapSectionBytes --------------------------------------------------------

void CMapSectionBytes::PutHead(const char* tag, uint16_t word16, uint16_t word18) {
    // The tag has no terminator, so a full 16 characters fit; with the two words the head takes 20
    // bytes.
    char text[16];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, tag, std::min<size_t>(std::strlen(tag), sizeof text));
    PutBytes(text, sizeof text);
    PutU16(word16);
    PutU16(word18);
}

// Low byte first whatever the host's order: 0x1234 is stored as 34 12.
void CMapSectionBytes::PutU16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void CMapSectionBytes::PutU32(uint32_t v) {
    PutU16(static_cast<uint16_t>(v));
    PutU16(static_cast<uint16_t>(v >> 16));
}

void CMapSectionBytes::PutBytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

// Only ever grows the buffer; a size already passed leaves the bytes as they are.
void CMapSectionBytes::PadTo(size_t size, uint8_t fill) {
    if (m_bytes.size() < size) m_bytes.resize(size, fill);
}

// The patched place may lie past the end: patching at 10 in a 4-byte buffer first zero-fills it to
// 12 bytes.
void CMapSectionBytes::PatchU16(size_t at, uint16_t v) {
    PadTo(at + 2);
    m_bytes[at] = static_cast<uint8_t>(v);
    m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void CMapSectionBytes::PatchU32(size_t at, uint32_t v) {
    PatchU16(at, static_cast<uint16_t>(v));
    PatchU16(at + 2, static_cast<uint16_t>(v >> 16));
}

// ---- CMapArchiveWriter -------------------------------------------------------

CMapArchiveWriter::CMapArchiveWriter() : m_sections(MAP_MAX_SECTIONS) {}

bool CMapArchiveWriter::SetBlockShift(uint32_t shift) {
    if (shift < MAP_MIN_BLOCK_SHIFT || shift > MAP_MAX_BLOCK_SHIFT) return false;
    m_shift = shift;
    return true;
}

// Lowering the count drops no stored bytes; Build just leaves out the sections at or above it.
bool CMapArchiveWriter::SetSectionCount(uint32_t count) {
    if (count == 0 || count > MAP_MAX_SECTIONS) return false;
    m_sectionCount = count;
    return true;
}

void CMapArchiveWriter::SetOrigin(int32_t lon, int32_t lat) {
    m_origin[0] = lon;
    m_origin[1] = lat;
}

void CMapArchiveWriter::SetBounds(int32_t minLon, int32_t minLat, int32_t maxLon, int32_t maxLat) {
    m_bounds[0] = minLon;
    m_bounds[1] = minLat;
    m_bounds[2] = maxLon;
    m_bounds[3] = maxLat;
}

void CMapArchiveWriter::SetStart(int32_t lon, int32_t lat) {
    m_start[0] = lon;
    m_start[1] = lat;
}

// Checked against the maximum, not the current count, so sections and count can be set in either
// order. A second call replaces the earlier bytes.
bool CMapArchiveWriter::SetSection(uint32_t section, std::vector<uint8_t> bytes) {
    if (section >= MAP_MAX_SECTIONS) return false;
    m_sections[section] = std::move(bytes);
    return true;
}

const std::vector<uint8_t>& CMapArchiveWriter::Section(uint32_t section) const {
    // Static, so the reference returned for an out-of-range section stays valid after the call.
    static const std::vector<uint8_t> kEmpty;
    return section < MAP_MAX_SECTIONS ? m_sections[section] : kEmpty;
}

namespace {
void copyText(char (&to)[20], const std::string& from) {
    // Shorter text is zero-filled; text of 20 bytes or more fills the field and leaves no
    // terminator.
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.data(), std::min(from.size(), sizeof to));
}
}  // namespace

bool CMapArchiveWriter::Build(std::vector<uint8_t>* out, std::string* error) const {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    const size_t blockSize = BlockSize();

    MapArchiveHeader header;
    std::memset(&header, 0, sizeof header);
    header.magic = header.magicEnd = MAP_ARCHIVE_MAGIC;
    copyText(header.name, m_name);
    copyText(header.edition, m_edition);
    header.originLon = m_origin[0];
    header.originLat = m_origin[1];
    header.minLon = m_bounds[0];
    header.minLat = m_bounds[1];
    header.maxLon = m_bounds[2];
    header.maxLat = m_bounds[3];
    header.startLon = m_start[0];
    header.startLat = m_start[1];
    header.sectionCount = m_sectionCount;
    header.blockShift = m_shift;

    // Sections follow each other in section order; a section's last block
    // is padded with zeros.
    uint64_t blockCount = 0;
    for (uint32_t s = 0; s < m_sectionCount; ++s) {
        // Rounds up: with 8192-byte blocks, 8193 bytes take two. An empty section takes none and
        // shares its first block number with the section after it.
        uint64_t blocks = (m_sections[s].size() + blockSize - 1) / blockSize;
        header.sections[s].firstBlock = static_cast<uint32_t>(blockCount);
        header.sections[s].blockCount = static_cast<uint32_t>(blocks);
        blockCount += blocks;
        if (blockCount > UINT32_MAX) return fail("too many blocks");
    }
    header.blockCount = static_cast<uint32_t>(blockCount);

    std::vector<uint8_t> data;
    std::vector<uint32_t> table;
    std::vector<uint8_t> block(blockSize), packed(compressBound(static_cast<uLong>(blockSize)));
    // Must visit sections in the same order as the numbering loop, because a block's number is its
    // index in the table.
    for (uint32_t s = 0; s < m_sectionCount; ++s) {
        const std::vector<uint8_t>& bytes = m_sections[s];
        for (size_t at = 0; at < bytes.size(); at += blockSize) {
            size_t n = std::min(blockSize, bytes.size() - at);
            std::memcpy(block.data(), bytes.data() + at, n);
            // The buffer is reused, so without this a short last block would carry bytes of the
            // block before it.
            std::memset(block.data() + n, 0, blockSize - n);
            if (m_storage == MAP_STORE_PLAIN) {
                data.insert(data.end(), block.begin(), block.end());
                continue;
            }
            // The offset, counted from the start of the data area, shares its 32-bit word with the
            // compression flag, so it must fit the mask before the flag is added.
            if (data.size() > MAP_BLOCK_OFFSET_MASK) return fail("data area beyond 31-bit offsets");
            uint32_t entry = static_cast<uint32_t>(data.size());
            // compress2 overwrites this with the packed length, so it is reset to the full
            // capacity for each block.
            uLongf packedSize = static_cast<uLongf>(packed.size());
            // A block is stored compressed only when that makes it smaller,
            // so a stored block never exceeds the block size.
            if (m_level != MAP_NO_COMPRESSION &&
                compress2(packed.data(), &packedSize, block.data(), static_cast<uLong>(blockSize), m_level) == Z_OK &&
                packedSize < blockSize) {
                data.insert(data.end(), packed.begin(), packed.begin() + packedSize);
                entry |= MAP_BLOCK_ZLIB;
            } else {
                data.insert(data.end(), block.begin(), block.end());
            }
            table.push_back(entry);
        }
    }
    // Covers the end of the last block, and the plain form, which skips the check in the loop.
    if (data.size() > MAP_BLOCK_OFFSET_MASK) return fail("data area beyond 31-bit offsets");
    header.dataSize = static_cast<uint32_t>(data.size());

    uint32_t pages = 0;
    // At least one page even with no blocks, since zero pages marks an archive without a table.
    // 1024 entries fill one page; 1025 need two.
    if (m_storage == MAP_STORE_BLOCK_TABLE) pages = std::max<uint32_t>(1, (table.size() * 4 + 4095) / 4096);
    header.tablePages = pages;

    // The caller's buffer is untouched until here, so a failed build leaves its old contents.
    out->clear();
    out->reserve(MAP_HEADER_SIZE + pages * MAP_TABLE_PAGE_SIZE + data.size());
    const auto* h = reinterpret_cast<const uint8_t*>(&header);
    out->insert(out->end(), h, h + sizeof header);
    if (pages) {
        size_t tableAt = out->size();
        out->resize(tableAt + static_cast<size_t>(pages) * MAP_TABLE_PAGE_SIZE, 0);
        if (!table.empty()) std::memcpy(out->data() + tableAt, table.data(), table.size() * 4);
    }
    out->insert(out->end(), data.begin(), data.end());
    return true;
}

bool CMapArchiveWriter::WriteFile(const std::string& hostPath, std::string* error) const {
    std::vector<uint8_t> bytes;
    // Building comes before opening, so a failed build does not truncate an existing file.
    if (!Build(&bytes, error)) return false;
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Stream errors persist and close flushes, so this one test catches a failed open, write or
    // flush.
    if (!file) {
        if (error) *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

// The pointer aims into the vector's own storage: changes through it alter the archive, and
// resizing the vector can invalidate it.
MapArchiveHeader* mapWriterHeader(std::vector<uint8_t>& archive) {
    if (archive.size() < MAP_HEADER_SIZE) return nullptr;
    return reinterpret_cast<MapArchiveHeader*>(archive.data());
}

uint32_t* mapWriterBlockTable(std::vector<uint8_t>& archive) {
    MapArchiveHeader* h = mapWriterHeader(archive);
    if (!h || h->tablePages == 0) return nullptr;
    return reinterpret_cast<uint32_t*>(archive.data() + MAP_HEADER_SIZE);
}
