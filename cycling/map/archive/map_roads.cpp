/*
 * Reads the road tiles of the map archive and answers questions about their links and junctions. A
 * level file finds a tile's block through the section's directory and either pins it in the block
 * cache or copies it; a level reader then checks the block and keeps pointers into it. A network
 * loads one tile over several road levels and numbers links and junctions consecutively across
 * them, and the junction and link tables send each number to the reader of its level. Those
 * pointers last only until the reader moves to another tile or closes, so a tile must be loaded
 * before any accessor is used.
 */
#include "cycling/map/archive/map_roads.h"

#include <algorithm>

// Numbers are packed from the lowest bit up, across byte borders. For index 3 and width 5 the
// number starts at bit 15: bytes 1 and 2 are joined, shifted right by 7 and masked with 31, which
// takes the top bit of byte 1 and the low four bits of byte 2.
uint32_t mapReadBits(uint32_t index, uint32_t width, const uint8_t* bytes) {
    if (width == 0) return 0;
    width = std::min<uint32_t>(width, 24);
    const uint64_t bit = static_cast<uint64_t>(index) * width;
    const uint64_t first = bit >> 3, last = (bit + width - 1) >> 3;
    uint64_t v = 0;
    // Only the bytes that hold the number are read, so the last number of
    // an array never reads past it.
    for (uint64_t b = last + 1; b-- > first;) v = v << 8 | bytes[b];
    return static_cast<uint32_t>((v >> (bit & 7)) & ((1u << width) - 1));
}

// ---- CTileLevelFile --------------------------------------------------------------

CTileLevelFile::CTileLevelFile()
    : m_stream(nullptr),
      m_cache(nullptr),
      m_tileId(-1),
      m_cell{},
      m_block(nullptr),
      m_blockSize(0),
      m_pinned(nullptr),
      m_copyTile(-1),
      m_copySize(0),
      m_header{},
      m_largest(0),
      m_sectionSize(0),
      m_index(nullptr),
      m_linkCounts{},
      m_junctionCounts{} {}

CTileLevelFile::~CTileLevelFile() { Close(); }

// Drops only the view of the current tile. The pinned block and the copy stay, so the next
// LoadTile can offer the pin as a hint or find its tile in the copy.
void CTileLevelFile::Forget() {
    m_block = nullptr;
    m_blockSize = 0;
}

void CTileLevelFile::Close() {
    Forget();
    // The pin is a reference of its own, apart from the one the stream holds, so it is given back
    // separately.
    if (m_pinned) m_cache->Release(m_pinned);
    m_pinned = nullptr;
    m_copy.Free();
    m_copyTile = -1;
    m_tileId = -1;
    mapCloseStream(m_cache, m_stream);
    m_stream = nullptr;
}

// Moves the stream's read position. A short read counts as failure, and the 64-bit sum refuses a
// range that would wrap past 32 bits.
bool CTileLevelFile::ReadValues(void* out, uint32_t n, uint32_t offset) {
    if (!m_stream || static_cast<uint64_t>(offset) + n > UINT32_MAX) return false;
    m_stream->position = offset;
    return m_stream->Read(out, n) == n;
}

int CTileLevelFile::Open(CMapBlockCache* cache, uint32_t section) {
    int r = OpenHeader(cache, section);
    if (r) Close();
    return r;
}

// For a derived reader that finds a fault after Open has succeeded: closes everything and passes
// the code through, so that a refused section never stays open.
int CTileLevelFile::Refuse(int code) {
    Close();
    return code;
}

// Leaves half-opened state behind on failure; Open, its caller, closes the file on every nonzero
// result.
int CTileLevelFile::OpenHeader(CMapBlockCache* cache, uint32_t section) {
    Close();
    m_cache = cache;
    m_stream = CMapStream::Open(cache, section);
    if (!m_stream) return MAP_ERR_NOFILE;
    if (!ReadValues(&m_header, sizeof m_header, 0)) {
        // A short read may have filled part of the header, so it is zeroed.
        m_header = MapTileLevelHeader{};
        return MAP_ERR_FORMAT;
    }
    if (m_header.format != MAP_TILE_LEVEL_FORMAT) return MAP_ERR_FORMAT;
    m_sectionSize = mapSectionSize(cache, section);
    // Rounded up to a multiple of 8, as block sizes are counted in 8-byte units: 13 becomes 16.
    // The result limits every tile's size in LoadTile and sets the size of the copy buffer.
    const uint64_t largest = (static_cast<uint64_t>(m_header.largestBlock) + 7) & ~7ull;
    if (largest > m_sectionSize) return MAP_ERR_FORMAT;
    m_largest = static_cast<uint32_t>(largest);
    return 0;
}

// The index is borrowed: it must outlive the use of LoadIndexedTile, and Close leaves the pointer
// as it is.
int CTileLevelFile::OpenIndexed(CTileIndex* index, CMapBlockCache* cache, uint32_t section) {
    m_index = index;
    return Open(cache, section);
}

// Goes from the directory entry of the tile's group to a pair of offsets, and from these to the
// block's byte range, which is pinned or copied. On 0, m_block and m_blockSize describe the block,
// and they hold until the next tile is loaded or the file is closed.
int CTileLevelFile::LoadTile(int32_t tileId, MapCell cell) {
    if (!m_stream || tileId < 0) return -1;
    // A tile found to have no block keeps its number with m_block null, so asking again gives -1
    // without reading. Read and format failures set m_tileId back to -1 instead, so that the next
    // call tries again.
    if (tileId == m_tileId) return m_block ? 0 : -1;
    Forget();
    m_tileId = tileId;
    m_cell = cell;
    // The copy outlives a move to pinned tiles, so coming back to its tile needs no read.
    if (m_copyTile == tileId) {
        m_block = m_copy.Data();
        m_blockSize = m_copySize;
        return 0;
    }
    const uint32_t t = static_cast<uint32_t>(tileId);
    uint8_t entry[8];
    // One 8-byte entry serves 256 tiles. Tile 1000 is in group 3, whose entry lies 24 bytes into
    // the directory, and is number 232 within the group.
    if (!ReadValues(entry, 8, MAP_TILE_DIRECTORY_AT + 8 * (t >> 8))) {
        m_tileId = -1;
        return -1;
    }
    const uint32_t packed = mapGetU32(entry), base = mapGetU32(entry + 4);
    if (base == MAP_NO_GROUP) return -1;
    // The top two bits give an offset width of 1 to 4 bytes. The tile's own offset and the next
    // one are read together, at most 8 bytes, so tile 255 of a group takes its end from a 257th
    // entry. With width 2, tile 232 reads 4 bytes at 464 past the row offset.
    const int width = static_cast<int>(packed >> 30) + 1;
    const uint64_t arrayAt = (packed & MAP_ROW_OFFSET_MASK) + static_cast<uint64_t>(width) * (t & 255);
    uint8_t offsets[8];
    if (arrayAt > UINT32_MAX || !ReadValues(offsets, 2 * width, static_cast<uint32_t>(arrayAt))) {
        m_tileId = -1;
        return -1;
    }
    const uint32_t first = mapReadUintLE(offsets, width), second = mapReadUintLE(offsets + width, width);
    if (first == second) return -1;
    // Offsets count 8-byte units from the group's base: 10 and 13 give a block of 24 bytes at base
    // + 80. The sums are made in 64 bits so that damaged values cannot wrap past the checks below.
    const uint64_t start = base + 8ull * first;
    const uint64_t size = 8ull * (second - static_cast<uint64_t>(first));
    // The decoders read the block's u16 tables in place, so it must start
    // on an even offset (cache slots and the copy buffer are aligned).
    if (first > second || size > m_largest || start + size > m_sectionSize || (start & 1)) {
        m_tileId = -1;
        return MAP_ERR_FORMAT;
    }
    uint32_t isNew = 1;
    // Comes back null when the block crosses a border between cache blocks, or when no slot can be
    // had; the copy below serves both cases. The old pin goes in as the hint, so neighbouring
    // tiles in one cache block share a single reference.
    const uint8_t* pinned =
        m_stream->PinAt(static_cast<uint32_t>(start), static_cast<uint32_t>(size), m_pinned, &isNew);
    if (pinned) {
        // Without a new reference the block is the one already held.
        if (isNew && m_pinned) m_cache->Release(m_pinned);
        m_pinned = pinned;
        m_block = pinned;
        m_blockSize = static_cast<uint32_t>(size);
        return 0;
    }
    // The old pin is of no more use to this file, and holding it would keep its slot from being
    // evicted.
    if (m_pinned) m_cache->Release(m_pinned);
    m_pinned = nullptr;
    // Reserved for the largest block of the section rather than for this one, so every later tile
    // that passes the size check fits too.
    if (!m_copy.Reserve(std::max<uint32_t>(m_largest, 8))) {
        m_tileId = -1;
        return MAP_ERR_NOMEM;
    }
    // Cleared before the buffer is overwritten: after a failed read the old tile's number must not
    // stand for mixed data.
    m_copyTile = -1;
    if (!ReadValues(m_copy.Data(), static_cast<uint32_t>(size), static_cast<uint32_t>(start))) {
        m_tileId = -1;
        return -1;
    }
    m_copyTile = tileId;
    m_copySize = static_cast<uint32_t>(size);
    m_block = m_copy.Data();
    m_blockSize = m_copySize;
    return 0;
}

// The index also fills the per-level link and junction counts, which therefore belong to the tile
// asked for even when its block cannot be loaded.
int CTileLevelFile::LoadIndexedTile(int32_t tileId) {
    MapCell cell;
    if (!m_index || !m_index->GetTileInfo(tileId, &cell.x, &cell.y, m_linkCounts, m_junctionCounts)) return -1;
    return LoadTile(tileId, cell);
}

// ---- CTileLevelReader ------------------------------------------------------------

CTileLevelReader::CTileLevelReader()
    : m_decoded(false), m_firstLink(0), m_linkCount(0), m_firstJunction(0), m_junctionCount(0) {}

// With m_decoded false and both counts 0, LinkIndex and JunctionIndex refuse every number, so
// accessors that go through them cannot reach an old block.
void CTileLevelReader::ClearRange() {
    m_decoded = false;
    m_firstLink = m_linkCount = m_firstJunction = m_junctionCount = 0;
}

void CTileLevelReader::Reset() { ClearRange(); }

int CTileLevelReader::LoadTileRange(int32_t tileId, MapCell cell, uint16_t firstLink, uint16_t linkCount,
                                    uint16_t firstJunction, uint16_t junctionCount) {
    // The decoded pointers aim into the block that LoadTile is about to give up, so they are
    // cleared first.
    if (tileId != m_tileId) Reset();
    // Set again for the same tile too: a failed decode cleared them.
    m_firstLink = firstLink;
    m_linkCount = linkCount;
    m_firstJunction = firstJunction;
    m_junctionCount = junctionCount;
    return LoadTile(tileId, cell);
}

// The ranges are set before decoding because the block does not hold its own link count;
// DecodeBlock sizes its arrays by them. m_decoded is set last, and any failure ends in Reset, so a
// reader holds either a fully checked block or nothing.
int CTileLevelReader::LoadTilePart(int32_t tileId, MapCell cell, uint16_t firstLink, uint16_t linkCount,
                                   uint16_t firstJunction, uint16_t junctionCount) {
    int r = LoadTileRange(tileId, cell, firstLink, linkCount, firstJunction, junctionCount);
    if (!r && !DecodeBlock()) r = MAP_ERR_FORMAT;
    if (r) {
        Reset();
        return r;
    }
    m_decoded = true;
    return 0;
}

// Reset comes first because opening closes the old stream and releases the block that decoded
// pointers aim into. The n bytes of section values are left for the derived reader to unpack.
int CTileLevelReader::OpenLevel(CMapBlockCache* cache, uint32_t section, uint8_t* values, uint32_t n) {
    Reset();
    int r = CTileLevelFile::Open(cache, section);
    if (r) return r;
    if (m_header.version != MAP_VERSION_1500 && m_header.version != MAP_VERSION_1600) return Refuse(MAP_ERR_FORMAT);
    if (!ReadValues(values, n, MAP_SECTION_VALUES_AT)) return Refuse(MAP_ERR_FORMAT);
    return 0;
}

// Turns a tile-wide link number into a position in this level's arrays, or -1. With first link 40
// and 10 links, link 45 gives 5 and link 50 is refused.
int32_t CTileLevelReader::LinkIndex(uint16_t link) const {
    if (!m_decoded || link < m_firstLink || link - m_firstLink >= m_linkCount) return -1;
    return link - m_firstLink;
}

int32_t CTileLevelReader::JunctionIndex(uint16_t junction) const {
    if (!m_decoded || junction < m_firstJunction || junction - m_firstJunction >= m_junctionCount) return -1;
    return junction - m_firstJunction;
}

// ---- CJunctionLevelReader -----------------------------------------------------------

CJunctionLevelReader::CJunctionLevelReader() : m_values{}, m_largestGroup(0) { Reset(); }

// The constructor relies on this too, as it gives the group arrays and block pointers no other
// starting value.
void CJunctionLevelReader::Reset() {
    ClearRange();
    m_largestGroup = 0;
    for (int k = 0; k <= MAP_JUNCTION_MAX_LINKS; ++k) {
        m_groupCounts[k] = m_groupFirst[k] = 0;
        m_groupLinks[k] = nullptr;
        m_groupTurns[k] = nullptr;
    }
    m_lengths = m_firstJunctions = m_secondJunctions = m_borderLinks = nullptr;
    m_linkBytes = nullptr;
}

int CJunctionLevelReader::Open(CMapBlockCache* cache, uint32_t section) {
    uint8_t v[5];
    int r = OpenLevel(cache, section, v, sizeof v);
    if (!r) m_values = MapJunctionSectionValues{mapGetU16(v), mapGetU16(v + 2), v[4]};
    return r;
}

// Works out where each array starts, checks the end of the last one against the block once, and
// only then sets the pointers. The group counts are written earlier, so after a failure they mean
// nothing until LoadTilePart's Reset clears them.
bool CJunctionLevelReader::DecodeBlock() {
    const MapBytes b{m_block, m_blockSize};
    const uint64_t n = m_linkCount;
    if (!b.Has(0, 2)) return false;
    // A junction with more links than a JunctionRecord holds is refused.
    const uint8_t largest = m_block[0];
    if (largest > MAP_JUNCTION_MAX_LINKS || !b.Has(2, 2ull * (largest + 1))) return false;
    uint32_t junctions = 0;
    // Junctions are stored in order of their link count, so a group is a run of indices. Counts 2,
    // 0, 5, 1 for groups 0 to 3 give first indices 0, 2, 2, 7 and a total of 8.
    for (int k = 0; k <= largest; ++k) {
        m_groupCounts[k] = mapGetU16(m_block + 2 + 2 * k);
        m_groupFirst[k] = static_cast<uint16_t>(junctions);
        junctions += m_groupCounts[k];
    }
    // Ties the block to the count from the tile index. A total beyond 16 bits cannot match either,
    // so a first index cut to 16 bits above never gets into use.
    if (junctions != m_junctionCount) return false;
    uint64_t at = 2 + 2ull * (largest + 1);
    // Three u16 arrays and one byte array, each with an entry per link, then padding to an even
    // offset. With 3 links and largest group 2 they start at 8, 14, 20 and 26, and the border
    // links follow at 30.
    const uint64_t lengthsAt = at, firstAt = at + 2 * n, secondAt = at + 4 * n, bytesAt = at + 6 * n;
    at = (bytesAt + n + 1) & ~1ull;
    const uint64_t borderAt = at;
    at += 2ull * m_groupCounts[0];
    uint64_t linksAt[MAP_JUNCTION_MAX_LINKS + 1] = {}, turnsAt[MAP_JUNCTION_MAX_LINKS + 1] = {};
    // Group 1 stores no lists, since its only link is the one a traveller arrives on. From 2 on, a
    // junction has k link words and a half-byte for each ordered pair of different links: five
    // junctions of 3 links take 30 bytes of links and 15 of turns, padded to 16.
    for (int k = 2; k <= largest; ++k) {
        linksAt[k] = at;
        at += 2ull * k * m_groupCounts[k];
        turnsAt[k] = at;
        at += static_cast<uint64_t>(m_groupCounts[k]) * k * (k - 1) / 2;
        at = (at + 1) & ~1ull;
    }
    // The offsets only grow, so this one check covers every array.
    if (!b.Has(0, at)) return false;
    auto u16s = [this](uint64_t offset) { return reinterpret_cast<const uint16_t*>(m_block + offset); };
    m_largestGroup = largest;
    m_lengths = u16s(lengthsAt);
    m_firstJunctions = u16s(firstAt);
    m_secondJunctions = u16s(secondAt);
    m_linkBytes = m_block + bytesAt;
    m_borderLinks = u16s(borderAt);
    for (int k = 2; k <= largest; ++k) {
        m_groupLinks[k] = u16s(linksAt[k]);
        m_groupTurns[k] = m_block + turnsAt[k];
    }
    return true;
}

// Takes a junction's index within the level and searches from the largest group down. Empty groups
// are skipped because they share their first index with the next group: with counts 2, 0, 5, 1,
// junction 1 is in group 0 and junction 3 in group 2.
int CJunctionLevelReader::Group(uint32_t junction) const {
    for (int k = m_largestGroup; k >= 1; --k)
        if (m_groupCounts[k] && m_groupFirst[k] <= junction) return k;
    return 0;
}

// Answers only when k is the junction's own group, so the k entries behind the pointer are all its
// own.
const uint16_t* CJunctionLevelReader::JunctionLinks(uint32_t junction, int k) const {
    if (k < 2 || k > m_largestGroup || junction < m_groupFirst[k] || junction - m_groupFirst[k] >= m_groupCounts[k])
        return nullptr;
    return m_groupLinks[k] + static_cast<size_t>(junction - m_groupFirst[k]) * k;
}

const uint8_t* CJunctionLevelReader::TurnTable(uint32_t junction, int k) const {
    if (!JunctionLinks(junction, k)) return nullptr;
    // JunctionLinks has already checked k and the junction. The division is exact, as k * (k - 1)
    // is even.
    return m_groupTurns[k] + static_cast<size_t>(junction - m_groupFirst[k]) * k * (k - 1) / 2;
}

// ---- CLinkLevelReader --------------------------------------------------------------

CLinkLevelReader::CLinkLevelReader() : m_values{} { Reset(); }

void CLinkLevelReader::Reset() {
    ClearRange();
    m_kindLength = m_shapeTotal = 0;
    m_kinds = m_classes = m_linkBits = m_shapeStarts = m_positions = m_shapePoints = nullptr;
    m_routeNumbers = m_routeIndices = nullptr;
    m_routeWidth = 0;
    m_routeCount = 0;
}

int CLinkLevelReader::Open(CMapBlockCache* cache, uint32_t section) {
    uint8_t v[6];
    int r = OpenLevel(cache, section, v, sizeof v);
    if (!r) m_values = MapLinkSectionValues{mapGetU16(v), mapGetU16(v + 2), mapGetU16(v + 4)};
    return r;
}

namespace {
// Start values are single bytes as long as the total is below 256, else u16. DecodeBlock sizes the
// array by the same rule, and the two must stay in step.
uint32_t shapeStart(const uint8_t* starts, uint16_t total, uint32_t index) {
    return total < 256 ? starts[index] : mapGetU16(starts + 2 * index);
}
}  // namespace

// Same scheme as for junctions: offsets first, then the checks, then the fields, which are written
// only once the whole block has passed. Optional arrays take up no room when their flag is missing
// or their count is 0.
bool CLinkLevelReader::DecodeBlock() {
    const MapBytes b{m_block, m_blockSize};
    const uint64_t n = m_linkCount, m = m_junctionCount;
    if (!b.Has(0, 5)) return false;
    const uint16_t kinds = mapGetU16(m_block) & 0x3FFF;
    const uint16_t shapes = mapGetU16(m_block + 2);
    const uint8_t flags = m_block[4];
    uint64_t at = 5;
    const uint64_t kindsAt = at;
    at += kinds;
    const uint64_t classesAt = at;
    // Two link classes share a byte, so 5 links take 3 bytes.
    at += (n + 1) / 2;
    const uint64_t bitsAt = at;
    if (flags & MAP_LINKS_BIT_ARRAY) at += (n + 7) / 8;
    const uint64_t startsAt = at;
    if (shapes) at += n * (shapes < 256 ? 1 : 2);
    const uint64_t positionsAt = at;
    at += 3 * m;
    const uint64_t pointsAt = at;
    at += 2ull * shapes;
    if (!b.Has(0, at)) return false;
    uint64_t numbersAt = 0, indicesAt = 0;
    uint8_t width = 0;
    uint16_t count = 0;
    if (flags & MAP_LINKS_ROUTE_NUMBERS) {
        at = (at + 1) & ~1ull;
        if (!b.Has(at, 2)) return false;
        // The head word holds the index width in its top 4 bits and the number of route numbers in
        // the low 12: 0x3005 means 3-bit indices into 5 numbers. Width 0 has no index array at
        // all.
        const uint16_t head = mapGetU16(m_block + at);
        width = static_cast<uint8_t>(head >> 12);
        count = head & 0x0FFF;
        numbersAt = at + 2;
        indicesAt = numbersAt + 2ull * count;
        if (!b.Has(numbersAt, 2ull * count) || !b.Has(indicesAt, (n * width + 7) / 8)) return false;
    }
    // Every link's run of shape points must lie within the block's points
    // and fit the link table's point buffer.
    if (shapes) {
        const uint8_t* starts = m_block + startsAt;
        // A link's run ends where the next one starts, and the last ends at the total: starts 0,
        // 4, 4 with total 9 give 4, 0 and 5 points. Falling starts are refused here, so
        // GetShapeCount can subtract without going negative.
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t from = shapeStart(starts, shapes, i);
            const uint32_t to = i + 1 < n ? shapeStart(starts, shapes, i + 1) : shapes;
            if (from > to || to > shapes || to - from > m_values.maxPoints) return false;
        }
    }
    m_kindLength = kinds;
    m_shapeTotal = shapes;
    m_kinds = m_block + kindsAt;
    m_classes = m_block + classesAt;
    m_linkBits = flags & MAP_LINKS_BIT_ARRAY ? m_block + bitsAt : nullptr;
    m_shapeStarts = shapes ? m_block + startsAt : nullptr;
    m_positions = m_block + positionsAt;
    m_shapePoints = m_block + pointsAt;
    m_routeNumbers = flags & MAP_LINKS_ROUTE_NUMBERS ? m_block + numbersAt : nullptr;
    m_routeIndices = flags & MAP_LINKS_ROUTE_NUMBERS ? m_block + indicesAt : nullptr;
    m_routeWidth = width;
    m_routeCount = count;
    return true;
}

int CLinkLevelReader::GetLinkClass(uint16_t link, uint8_t* cls) const {
    const int32_t i = LinkIndex(link);
    if (i < 0) return -1;
    *cls = (m_classes[i / 2] >> (i & 1 ? 4 : 0)) & 0x0F;
    return 0;
}

// Also accepts the index one past the last link and answers with the total, which gives
// GetShapeCount the end of the last link's run.
int32_t CLinkLevelReader::GetShapeIndex(uint32_t index) const {
    if (!m_decoded || m_shapeTotal == 0 || index > m_linkCount) return -1;
    return index == m_linkCount ? m_shapeTotal : static_cast<int32_t>(shapeStart(m_shapeStarts, m_shapeTotal, index));
}

uint16_t CLinkLevelReader::GetShapeCount(uint16_t link) const {
    const int32_t i = LinkIndex(link);
    if (i < 0 || m_shapeTotal == 0) return 0;
    return static_cast<uint16_t>(GetShapeIndex(i + 1) - GetShapeIndex(i));
}

// The pointer is not null for a straight link either, though it has no steps behind it. Callers
// must ask GetShapeCount first.
const int8_t* CLinkLevelReader::GetShapeDeltas(uint16_t link) const {
    const int32_t i = LinkIndex(link);
    if (i < 0) return nullptr;
    const int32_t start = m_shapeTotal ? GetShapeIndex(i) : 0;
    return reinterpret_cast<const int8_t*>(m_shapePoints + 2 * start);
}

// The class is written as soon as the link is found, so it is valid even when -1 says that the
// link has no route number. With index width 0 every link of the level has the first number.
int CLinkLevelReader::GetRouteNumber(uint16_t link, uint16_t* number, uint8_t* cls) const {
    if (GetLinkClass(link, cls) < 0 || !m_routeNumbers || m_routeCount == 0) return -1;
    const uint32_t index = m_routeWidth ? mapReadBits(LinkIndex(link), m_routeWidth, m_routeIndices) : 0;
    // Index N means no number; anything above it is damage, read the same way.
    if (index >= m_routeCount) return -1;
    *number = mapGetU16(m_routeNumbers + 2 * index);
    return 0;
}

// The kind list may be shorter than the link list; links past its end have kind 0, the same answer
// as for a link not loaded here.
uint8_t CLinkLevelReader::GetKindByte(uint16_t link) const {
    const int32_t i = LinkIndex(link);
    return i >= 0 && i < m_kindLength ? m_kinds[i] : 0;
}

int CLinkLevelReader::GetLinkBit(uint16_t link) const {
    const int32_t i = LinkIndex(link);
    if (i < 0 || !m_linkBits) return 0;
    return (m_linkBits[i >> 3] >> (i & 7)) & 1;
}

int CLinkLevelReader::GetJunctionPosition(uint16_t junction, MapTilePoint* point) const {
    const int32_t i = JunctionIndex(junction);
    if (i < 0) return -1;
    *point = mapUnpackPoint(m_positions + 3 * i);
    return 0;
}

// ---- CTileNetwork ------------------------------------------------------------------

CTileNetwork::CTileNetwork()
    : m_ownsIndex(false),
      m_index(nullptr),
      m_readers{},
      m_tileId(-1),
      m_cell{},
      m_linkCounts{},
      m_junctionCounts{},
      m_firstLinks{},
      m_firstJunctions{},
      m_level(-1),
      m_totalLinks(0),
      m_totalJunctions(0) {}

CTileNetwork::~CTileNetwork() {
    if (m_ownsIndex) delete m_index;
}

// Uses the given index without owning it, or opens one of its own when none is given. The reader
// pointers are borrowed and must live as long as the network uses them.
int CTileNetwork::Init(CTileLevelReader** readers, CMapBlockCache* cache, CTileIndex* index) {
    std::copy(readers, readers + MAP_ROAD_LEVELS, m_readers);
    Forget();
    if (m_ownsIndex) delete m_index;
    m_ownsIndex = false;
    m_index = index;
    if (index) return 0;
    m_index = new (std::nothrow) CTileIndex;
    if (!m_index) return MAP_ERR_NOMEM;
    // Set before Open, so the destructor frees the index even when opening it fails.
    m_ownsIndex = true;
    return m_index->Open(cache);
}

// Zero totals make LinkLevel and JunctionLevel refuse every number, so the first numbers and
// counts may keep their old values.
void CTileNetwork::Forget() {
    m_tileId = -1;
    m_level = -1;
    m_totalLinks = m_totalJunctions = 0;
}

// Loads both ends of the range inclusively for the tile in m_tileId. It stops at the first failure
// with some levels already loaded, so LoadTile then forgets the tile.
int CTileNetwork::LoadLevels(int from, int to) {
    for (int l = from; l <= to; ++l) {
        if (!m_readers[l]) return -1;
        if (m_linkCounts[l] == 0) {
            // Nothing of this level may answer for the tile.
            m_readers[l]->Reset();
            continue;
        }
        // Every accessor relies on the block of each counted level.
        int r = m_readers[l]->LoadTilePart(m_tileId, m_cell, m_firstLinks[l], m_linkCounts[l], m_firstJunctions[l],
                                           m_junctionCounts[l]);
        if (r) return r;
    }
    return 0;
}

// A new tile loads levels 0 up to the one asked for, and a deeper request for the same tile loads
// only the levels still lacking. A shallower request reads nothing: it lowers the totals, which
// hides the deeper links although their blocks stay loaded.
int CTileNetwork::LoadTile(int32_t tileId, int level) {
    if (!m_index || level < 0) return -1;
    level = std::min(level, MAP_ROAD_LEVELS - 1);
    if (tileId != m_tileId || m_level < 0) {
        Forget();
        MapCell cell;
        uint16_t links[MAP_ROAD_LEVELS], junctions[MAP_ROAD_LEVELS];
        if (!m_index->GetTileInfo(tileId, &cell.x, &cell.y, links, junctions)) return -1;
        bool any = false;
        for (int l = 0; l <= level; ++l) any = any || links[l] != 0;
        if (!any) return -1;
        uint32_t linkSum = 0, junctionSum = 0;
        // Numbers run on from level to level: link counts 10, 0, 25 give first links 0, 10, 10 and
        // then 35. All levels are counted, not just the loaded ones, so a link keeps its number
        // when deeper levels are added.
        for (int l = 0; l < MAP_ROAD_LEVELS; ++l) {
            m_firstLinks[l] = static_cast<uint16_t>(linkSum);
            m_firstJunctions[l] = static_cast<uint16_t>(junctionSum);
            linkSum += links[l];
            junctionSum += junctions[l];
        }
        // Links and junctions are named by 14-bit numbers.
        if (linkSum > MAP_LINK_NUMBER + 1u || junctionSum > MAP_LINK_NUMBER + 1u) return MAP_ERR_FORMAT;
        std::copy(links, links + MAP_ROAD_LEVELS, m_linkCounts);
        std::copy(junctions, junctions + MAP_ROAD_LEVELS, m_junctionCounts);
        // Tile and cell must be set before LoadLevels, which reads them from the members.
        m_tileId = tileId;
        m_cell = cell;
        int r = LoadLevels(0, level);
        if (r) {
            Forget();
            return r;
        }
    } else if (level > m_level) {
        int r = LoadLevels(m_level + 1, level);
        if (r) {
            Forget();
            return r;
        }
    }
    m_level = level;
    m_totalLinks = m_totalJunctions = 0;
    for (int l = 0; l <= level; ++l) {
        m_totalLinks += m_linkCounts[l];
        m_totalJunctions += m_junctionCounts[l];
    }
    // Can be -1 for a tile that is loaded: when its only links are on deeper levels than the one
    // now asked for.
    return m_totalLinks == 0 ? -1 : 0;
}

int CTileNetwork::LoadCell(MapCell cell, int level) {
    if (!m_index) return -1;
    // Repeated calls for the same cell and level end here without an index lookup. The level is
    // capped as in LoadTile, or a request beyond the last level would never match.
    if (m_tileId >= 0 && m_cell == cell && m_level == std::min(level, MAP_ROAD_LEVELS - 1))
        return m_totalLinks ? 0 : -1;
    const int32_t tile = m_index->TileAt(cell);
    if (tile < 0) return -1;
    return LoadTile(tile, level);
}

int CTileNetwork::LoadCellLevels(MapCell cell, int all) { return LoadCell(cell, all ? 4 : 3); }

// Searching from the deepest loaded level down passes over empty levels: with first links 0, 10,
// 10, link 10 belongs to level 2 and not to the empty level 1.
int CTileNetwork::LinkLevel(uint16_t link) const {
    if (link >= m_totalLinks) return -1;
    for (int l = m_level; l >= 0; --l)
        if (m_firstLinks[l] <= link) return l;
    return -1;
}

int CTileNetwork::JunctionLevel(uint16_t junction) const {
    if (junction >= m_totalJunctions) return -1;
    for (int l = m_level; l >= 0; --l)
        if (m_firstJunctions[l] <= junction) return l;
    return -1;
}

// ---- CJunctionTable ----------------------------------------------------------------

CJunctionTable::CJunctionTable() = default;

int CJunctionTable::Open(CMapBlockCache* cache, CTileIndex* index) {
    CTileLevelReader* readers[MAP_ROAD_LEVELS];
    for (int l = 0; l < MAP_ROAD_LEVELS; ++l) {
        int r = m_levels[l].Open(cache, MAP_SECTION_JUNCTIONS + l);
        if (r) return r;
        // The network keeps these addresses, so the level readers must not move while the table is
        // in use.
        readers[l] = &m_levels[l];
    }
    return Init(readers, cache, index);
}

// The level comes from the network's numbering, and the reader then confirms that it holds the
// link. The index is written only on success.
const CJunctionLevelReader* CJunctionTable::ReaderOfLink(uint16_t link, uint32_t* index) const {
    const int l = LinkLevel(link);
    if (l < 0) return nullptr;
    const int32_t i = m_levels[l].LinkIndex(link);
    if (i < 0) return nullptr;
    *index = static_cast<uint32_t>(i);
    return &m_levels[l];
}

const CJunctionLevelReader* CJunctionTable::ReaderOfJunction(uint16_t junction, uint32_t* index) const {
    const int l = JunctionLevel(junction);
    if (l < 0) return nullptr;
    const int32_t i = m_levels[l].JunctionIndex(junction);
    if (i < 0) return nullptr;
    *index = static_cast<uint32_t>(i);
    return &m_levels[l];
}

uint16_t CJunctionTable::GetLinkFlags(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    // One stored word holds both the direction bits and the length, which GetLinkLength takes from
    // the low 14 bits.
    return r ? r->LengthWord(i) & MAP_LINK_DIRECTIONS : 0;
}

uint16_t CJunctionTable::GetLinkLength(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    return r ? r->LengthWord(i) & MAP_LINK_NUMBER : 0;
}

int32_t CJunctionTable::GetLinkStart(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    return r ? r->FirstJunctionWord(i) & MAP_LINK_NUMBER : -1;
}

int32_t CJunctionTable::GetLinkEnd(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    return r ? r->SecondJunctionWord(i) & MAP_LINK_NUMBER : -1;
}

uint16_t CJunctionTable::GetLinkStartWord(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    return r ? r->FirstJunctionWord(i) : 0;
}

uint8_t CJunctionTable::GetLinkByte(uint16_t link) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfLink(link, &i);
    return r ? r->LinkByte(i) : 0;
}

// 0 is a border junction, whose link goes on in a neighbouring tile; -1 means that the junction is
// not loaded.
int CJunctionTable::GetDegree(uint16_t junction) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfJunction(junction, &i);
    return r ? r->Group(i) : -1;
}

int32_t CJunctionTable::GetBorderLink(uint16_t junction) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfJunction(junction, &i);
    return r && r->Group(i) == 0 ? r->BorderLink(i) : -1;
}

const uint16_t* CJunctionTable::GetJunctionLinks(uint16_t junction, int k) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfJunction(junction, &i);
    return r ? r->JunctionLinks(i, k) : nullptr;
}

const uint8_t* CJunctionTable::GetTurnTable(uint16_t junction, int k) const {
    uint32_t i;
    const CJunctionLevelReader* r = ReaderOfJunction(junction, &i);
    return r ? r->TurnTable(i, k) : nullptr;
}

// Replaces the direction bits so that the link leads away from the junction: forward when it
// starts there, else backward. OrientFromEnd is the mirror image and makes it lead towards the
// junction.
void CJunctionTable::OrientFromStart(uint16_t junction, uint16_t* ref) const {
    const uint16_t link = *ref & MAP_LINK_NUMBER;
    *ref = link | (GetLinkStart(link) == junction ? MAP_LINK_FORWARD : MAP_LINK_BACKWARD);
}

void CJunctionTable::OrientFromEnd(uint16_t junction, uint16_t* ref) const {
    const uint16_t link = *ref & MAP_LINK_NUMBER;
    *ref = link | (GetLinkEnd(link) == junction ? MAP_LINK_FORWARD : MAP_LINK_BACKWARD);
}

// Describes the junction at one end of a directed link: the end it runs to with ahead set, else
// the end it comes from. For each link there it gives the direction and the turn. On -1 the record
// is blank.
int CJunctionTable::BuildJunction(uint16_t ref, int ahead, JunctionRecord* record) {
    *record = JunctionRecord{};
    const uint16_t e = ref & MAP_LINK_NUMBER;
    const bool forward = ref & MAP_LINK_FORWARD;
    uint32_t li, ji;
    const CJunctionLevelReader* lr = ReaderOfLink(e, &li);
    if (!lr) return -1;
    // Ahead on a forward link is the second junction and ahead on a backward link the first;
    // looking behind swaps the two.
    const bool second = ahead ? forward : !forward;
    const uint16_t junction = (second ? lr->SecondJunctionWord(li) : lr->FirstJunctionWord(li)) & MAP_LINK_NUMBER;
    const CJunctionLevelReader* jr = ReaderOfJunction(junction, &ji);
    if (!jr) return -1;
    const int k = jr->Group(ji);
    record->junction = junction;
    record->linkCount = static_cast<uint8_t>(k);
    record->cellX = m_cell.x;
    record->cellY = m_cell.y;
    record->tileId = static_cast<uint32_t>(m_tileId);
    const uint16_t back = forward ? MAP_LINK_BACKWARD : MAP_LINK_FORWARD;

    if (k == 0) {
        // The entry holds the link's number in the neighbouring tile, and its top bits name the
        // side to cross. Cell and tile in the record become the neighbour's, while the junction
        // number stays this tile's. Where no tile exists, the -1 from TileAt is stored as
        // 0xFFFFFFFF.
        const uint16_t entry = jr->BorderLink(ji);
        MapCell next = m_cell;
        switch (entry & MAP_LINK_DIRECTIONS) {
            case MAP_BORDER_EAST: ++next.x; break;
            case MAP_BORDER_WEST: --next.x; break;
            case MAP_BORDER_SOUTH: --next.y; break;
            default: ++next.y; break;
        }
        record->cellX = next.x;
        record->cellY = next.y;
        record->tileId = static_cast<uint32_t>(m_index->TileAt(next));
        record->links[0] = (entry & MAP_LINK_NUMBER) | (ref & MAP_LINK_DIRECTIONS);
        record->turns[0] = MAP_TURN_BORDER;
        return 0;
    }
    if (k == 1) {
        record->links[0] = e | back;
        // The only way on is back along the same link, and the turn is set only if the link's
        // flags include that direction.
        record->turns[0] = GetLinkFlags(e) & back ? MAP_TURN_DEAD_END : 0;
        return 0;
    }

    const uint16_t* entries = jr->JunctionLinks(ji, k);
    const uint8_t* table = jr->TurnTable(ji, k);
    int arrival = -1;
    for (int i = 0; i < k; ++i) {
        const uint16_t link = entries[i] & MAP_LINK_NUMBER;
        if (link == e) {
            record->links[i] = e | back;
            record->turns[i] = entries[i] & MAP_ENTRY_FLAG ? MAP_TURN_BACK : 0;
            arrival = i;
            continue;
        }
        uint16_t r = link;
        // Links of levels not loaded keep no direction.
        if (m_level == MAP_ROAD_LEVELS - 1 || link < m_totalLinks) {
            if (ahead)
                OrientFromStart(junction, &r);
            else
                OrientFromEnd(junction, &r);
        }
        record->links[i] = r;
    }
    // A junction that does not list the link it was reached on is damage.
    if (arrival < 0) {
        *record = JunctionRecord{};
        return -1;
    }
    for (int j = 0; j < k; ++j) {
        if (j == arrival) continue;
        // The table has a row for each link come from and a column for each other link, leaving
        // out the pair of a link with itself. Ahead reads the row of the arrival link, behind
        // reads its column. With k 3, arrival 1 and j 2 that is half-byte 3 ahead and half-byte 5
        // behind.
        const int q = ahead ? (k - 1) * arrival + (j > arrival ? j - 1 : j)
                            : (k - 1) * j + (arrival > j ? arrival - 1 : arrival);
        const uint8_t nibble = (table[q / 2] >> (q & 1 ? 4 : 0)) & 0x0F;
        record->turns[j] = nibble & 0x07;
        if (nibble & 0x08) record->flags[j] |= MAP_TURN_FLAGGED;
    }
    // With two links there is one way on, so its turn becomes MAP_TURN_ONWARD whatever the table
    // says. A turn of 0 stays 0, and the arrival link is passed over because it holds 0 or
    // MAP_TURN_BACK.
    if (k == 2) {
        for (int i = 0; i < 2; ++i) {
            if (record->turns[i] != 0 && record->turns[i] != MAP_TURN_BACK) {
                record->turns[i] = MAP_TURN_ONWARD;
                break;
            }
        }
    }
    return 0;
}

// ---- CLinkTable ----------------------------------------------------------------------

CLinkTable::CLinkTable() : m_maxRecords(0) {}

int CLinkTable::Open(CMapBlockCache* cache, CTileIndex* index) {
    CTileLevelReader* readers[MAP_ROAD_LEVELS];
    m_maxRecords = 0;
    for (int l = 0; l < MAP_ROAD_LEVELS; ++l) {
        int r = m_levels[l].Open(cache, MAP_SECTION_LINKS + l);
        if (r) return r;
        readers[l] = &m_levels[l];
        // One point buffer serves all levels, so it is sized by the largest count among them; each
        // level's DecodeBlock has checked its links against its own count.
        m_maxRecords = std::max(m_maxRecords, m_levels[l].Values().maxPoints);
    }
    int r = Init(readers, cache, index);
    if (r) return r;
    // At least one point is reserved, since mapLinkShape answers null without a buffer, even for a
    // straight link.
    return m_points.Reserve(std::max<uint16_t>(m_maxRecords, 1)) ? 0 : MAP_ERR_NOMEM;
}

const CLinkLevelReader* CLinkTable::ReaderOfLink(uint16_t link) const {
    const int l = LinkLevel(link);
    return l >= 0 && m_levels[l].LinkIndex(link) >= 0 ? &m_levels[l] : nullptr;
}

// A level without links is reset rather than loaded, so its junctions give null here even if the
// index counts some.
const CLinkLevelReader* CLinkTable::ReaderOfJunction(uint16_t junction) const {
    const int l = JunctionLevel(junction);
    return l >= 0 && m_levels[l].JunctionIndex(junction) >= 0 ? &m_levels[l] : nullptr;
}
