/*
 * Finds map tiles by grid cell and decodes what they hold. CTileIndex turns a cell into a tile id
 * and gives that tile's link and junction counts. CTileFile finds a tile's bytes through a row
 * table and hands them out, either pinned in the block cache or from its own copy buffer. The
 * line, feature and area readers build on it: a load checks the tile's tables against its size and
 * keeps offsets or pointers into those bytes, and the getters decode from them on demand. A reader
 * must be opened and hold a tile before its getters answer, and loading another tile ends the use
 * of earlier results.
 */
#include "cycling/map/archive/map_tiles.h"

#include <algorithm>

// ---- Fields and points ---------------------------------------------------------

uint32_t mapReadUintLE(const uint8_t* bytes, int width) {
    // Goes from the highest byte down, so the first byte ends up lowest: bytes 34 12 (hex) with
    // width 2 give 0x1234. A width above 4 reads four bytes, and width 0 gives 0.
    uint32_t v = 0;
    for (int i = std::min(width, 4) - 1; i >= 0; --i) v = v << 8 | bytes[i];
    return v;
}

// Point i starts at byte 3 i. Nothing is checked here: the caller must have made sure that 3 count
// bytes can be read and that out has room for count points.
void mapUnpack12(uint32_t count, const uint8_t* bytes, MapTilePoint* out) {
    for (uint32_t i = 0; i < count; ++i) out[i] = mapUnpackPoint(bytes + 3 * i);
}

// The size is counted in whole cache blocks, so it is an upper bound for the section's data. It is
// 0 without an archive or an entry, which makes the bounds checks of the open functions refuse a
// file that claims any content.
uint64_t mapSectionSize(CMapBlockCache* cache, uint32_t section) {
    if (!cache || !cache->Archive()) return 0;
    const MapFileEntry* entry = cache->Archive()->Section(section);
    if (!entry) return 0;
    // Stream offsets are 32-bit: nothing beyond them can be named.
    return std::min<uint64_t>(static_cast<uint64_t>(entry->blockCount) << cache->BlockShift(), 1ull << 32);
}

namespace {
// Seeks and reads, so the stream keeps the block for the next lookup.
bool streamRead(CMapStream* stream, void* out, uint64_t n, uint64_t offset) {
    // The sum is taken in 64 bits, so a range that runs past the 32-bit stream position is refused
    // here and does not wrap to a low offset.
    if (!stream || offset + n > UINT32_MAX) return false;
    stream->position = static_cast<uint32_t>(offset);
    return stream->Read(out, static_cast<uint32_t>(n)) == n;
}

// Version 1700 passes only where the caller asks for it; of the callers here, only the content
// version of the feature tiles does.
bool acceptedVersion(uint16_t v, bool with1700) {
    return v == MAP_VERSION_1500 || v == MAP_VERSION_1600 || (with1700 && v == MAP_VERSION_1700);
}
}  // namespace

// ---- CTileIndex ----------------------------------------------------------------

CTileIndex::CTileIndex()
    : m_cache(nullptr),
      m_rowStream(nullptr),
      m_tableStream(nullptr),
      m_tag{},
      m_version(0),
      m_minX(0),
      m_maxX(-1),
      m_minY(0),
      m_maxY(-1),
      m_tileCount(0),
      m_tableOffset(0),
      m_sectionSize(0) {}

CTileIndex::~CTileIndex() { Close(); }

// Besides giving back the streams this empties the row range and the tile count, so TileAt and
// GetTileInfo turn down each request before they read from a stream that is gone.
void CTileIndex::Close() {
    mapCloseStream(m_cache, m_rowStream);
    mapCloseStream(m_cache, m_tableStream);
    m_rowStream = m_tableStream = nullptr;
    m_minY = 0;
    m_maxY = -1;
    m_tileCount = 0;
}

int CTileIndex::Open(CMapBlockCache* cache) {
    // An index that failed to open answers no lookup.
    int r = OpenStreams(cache);
    // OpenStreams returns from its middle with one or both streams open, so this is the place that
    // gives them back for each of its failures.
    if (r) Close();
    return r;
}

int CTileIndex::OpenStreams(CMapBlockCache* cache) {
    Close();
    m_cache = cache;
    // There are two streams on the same section because a stream keeps its block: TileAt reads
    // rows through one and GetTileInfo reads records through the other, so alternating lookups do
    // not push out each other's block.
    m_rowStream = CMapStream::Open(cache, MAP_SECTION_TILE_INDEX);
    m_tableStream = CMapStream::Open(cache, MAP_SECTION_TILE_INDEX);
    if (!m_rowStream || !m_tableStream) return MAP_ERR_NOFILE;
    MapTileIndexHeader h;
    if (!streamRead(m_rowStream, &h, sizeof h, 0) || !acceptedVersion(h.version, false)) return MAP_ERR_FORMAT;
    m_sectionSize = mapSectionSize(cache, MAP_SECTION_TILE_INDEX);
    // The row table has one 4-byte offset per y: minY -2 and maxY 3 need 6 rows, 24 bytes. An
    // index with minY above maxY is empty and passes, as TileAt then finds every y out of range.
    if (h.minY <= h.maxY &&
        MAP_TILE_INDEX_ROWS_AT + 4ull * (h.maxY - h.minY + 1) > m_sectionSize)
        return MAP_ERR_FORMAT;
    // The whole record table is checked here, so GetTileInfo later needs to compare only the id
    // with the tile count.
    if (h.tableOffset + static_cast<uint64_t>(sizeof(MapTileIndexRecord)) * h.tileCount > m_sectionSize)
        return MAP_ERR_FORMAT;
    // The members are filled only after all checks have passed; until then they keep the empty
    // ranges Close gave them.
    std::memcpy(m_tag, h.tag, sizeof m_tag);
    m_version = h.version;
    m_minX = h.minX;
    m_maxX = h.maxX;
    m_minY = h.minY;
    m_maxY = h.maxY;
    m_tileCount = h.tileCount;
    m_tableOffset = h.tableOffset;
    return 0;
}

// Takes two hops: the row table gives the offset of the row for this y, and the row holds its
// first x, a count and then one 4-byte id per cell. With first x 10 and count 5, cell x 12 has its
// id at rowAt + 4 + 8. A cell without a tile and a failed read both give -1.
int32_t CTileIndex::TileAt(MapCell cell) {
    if (!m_rowStream || cell.y < m_minY || cell.y > m_maxY) return -1;
    uint8_t field[4];
    if (!streamRead(m_rowStream, field, 4, MAP_TILE_INDEX_ROWS_AT + 4ull * (cell.y - m_minY))) return -1;
    const uint32_t rowAt = mapGetU32(field);
    if (!streamRead(m_rowStream, field, 4, rowAt)) return -1;
    const int32_t firstX = mapGetI16(field);
    const uint16_t count = mapGetU16(field + 2);
    if (count == 0 || cell.x < firstX || cell.x >= firstX + count) return -1;
    if (!streamRead(m_rowStream, field, 4, rowAt + 4ull + 4ull * (cell.x - firstX))) return -1;
    const uint32_t id = mapGetU32(field);
    // An id the tile table does not hold names no tile.
    if (id == MAP_NO_TILE_ID || id >= m_tileCount) return -1;
    return static_cast<int32_t>(id);
}

// Returns 1 on success and 0 on failure, unlike the open and load functions, where 0 is success.
// Each output may be null, and on failure none is written. The count arrays must be as long as
// those of the record.
int CTileIndex::GetTileInfo(int32_t tileId, int16_t* cellX, int16_t* cellY, uint16_t* linkCounts,
                            uint16_t* junctionCounts) {
    if (tileId < 0 || static_cast<uint32_t>(tileId) >= m_tileCount) return 0;
    MapTileIndexRecord r;
    if (!streamRead(m_tableStream, &r, sizeof r, m_tableOffset + static_cast<uint64_t>(sizeof r) * tileId)) return 0;
    if (cellX) *cellX = r.x;
    if (cellY) *cellY = r.y;
    if (linkCounts) std::memcpy(linkCounts, r.linkCounts, sizeof r.linkCounts);
    if (junctionCounts) std::memcpy(junctionCounts, r.junctionCounts, sizeof r.junctionCounts);
    return 1;
}

// ---- CTileFile -----------------------------------------------------------------

CTileFile::CTileFile()
    : m_stream(nullptr),
      m_cache(nullptr),
      m_pinned(nullptr),
      m_copyLevel(-1),
      m_copyCell{},
      m_copySize(0),
      m_header{},
      m_largest(0),
      m_sectionSize(0) {}

CTileFile::~CTileFile() { Close(); }

// Gives back the one reference held on a cache block, after which pointers into a pinned tile must
// not be used. The copy buffer is left alone, so a tile held there can still be served.
void CTileFile::Reset() {
    if (m_pinned) m_cache->Release(m_pinned);
    m_pinned = nullptr;
}

void CTileFile::Close() {
    Reset();
    m_copy.Free();
    // The buffer has just been freed. If the level stayed set, GetTile could take the buffer for a
    // loaded tile after the next open.
    m_copyLevel = -1;
    mapCloseStream(m_cache, m_stream);
    m_stream = nullptr;
}

bool CTileFile::ReadValues(void* out, uint32_t n, uint32_t offset) { return streamRead(m_stream, out, n, offset); }

// A failure at any step of OpenHeader ends in Close, so m_stream is null and GetTile answers -1
// from then on.
int CTileFile::Open(CMapBlockCache* cache, uint32_t section) {
    int r = OpenHeader(cache, section);
    if (r) Close();
    return r;
}

// For a derived reader whose own checks fail after the base has opened: it closes the file and
// passes the code through, so that the caller can return it in one expression.
int CTileFile::Refuse(int code) {
    Close();
    return code;
}

int CTileFile::OpenHeader(CMapBlockCache* cache, uint32_t section) {
    Close();
    m_cache = cache;
    m_stream = CMapStream::Open(cache, section);
    if (!m_stream) return MAP_ERR_NOFILE;
    if (!ReadValues(&m_header, sizeof m_header, 0)) {
        // A short read may have filled part of the header, so it is cleared and no stray level
        // descriptors stay behind.
        m_header = MapTileFileHeader{};
        return MAP_ERR_FORMAT;
    }
    if (!acceptedVersion(m_header.format, false)) return MAP_ERR_FORMAT;
    m_sectionSize = mapSectionSize(cache, section);
    // Tile sizes count in units of 8 bytes, so the largest size is rounded up to match: 1001
    // becomes 1008. The sum is done in 64 bits because adding 7 could wrap a 32-bit value.
    const uint64_t largest = (static_cast<uint64_t>(m_header.largestTile) + 7) & ~7ull;
    // No tile can be larger than its section; a header that says so would
    // only make the copy buffer huge.
    if (largest > m_sectionSize) return MAP_ERR_FORMAT;
    m_largest = static_cast<uint32_t>(largest);
    return 0;
}

// Pairs the pointer with its size so that the readers can test each offset with Has before they
// use it. On failure the pair is null and 0.
int CTileFile::GetTileBytes(MapCell cell, uint16_t level, MapBytes* bytes) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int r = GetTile(&data, cell, level, &size);
    *bytes = MapBytes{data, size};
    return r;
}

// Gives 0 with the tile's bytes, -1 when the cell has no tile or a read fails, or an error code.
// The bytes belong to this object: treat them as valid only until the next GetTile, Reset or
// Close.
int CTileFile::GetTile(const uint8_t** tile, MapCell cell, uint16_t level, uint32_t* size) {
    *tile = nullptr;
    if (size) *size = 0;
    if (!m_stream || level >= MAP_TILE_LEVELS) return -1;
    const TileLevelDescriptor& d = m_header.levels[level];
    // A level without a row table has no tiles at all. The cell bounds are inclusive on both ends.
    if (d.rowTable == MAP_NO_ROWS || cell.x < d.minX || cell.x > d.maxX || cell.y < d.minY || cell.y > d.maxY)
        return -1;
    // Only tiles that had to be copied are remembered here. A pinned tile goes through the row
    // lookup again, while its bytes still come straight from the cache.
    if (m_copyLevel == level && m_copyCell == cell) {
        *tile = m_copy.Data();
        if (size) *size = m_copySize;
        return 0;
    }
    TileRowRecord row;
    const uint64_t rowAt = d.rowTable + static_cast<uint64_t>(sizeof row) * (cell.y - d.minY);
    if (rowAt > UINT32_MAX || !ReadValues(&row, sizeof row, static_cast<uint32_t>(rowAt))) return -1;
    if (cell.x < row.firstX || cell.x >= row.firstX + row.count) return -1;
    // The top two bits of packed give the position width less one, the next two the size width
    // less one, and the masked rest is where the row's entries start. With 1 and 0 in those bits
    // an entry takes 2 + 1 bytes, so the cell 4 past firstX has its entry 12 bytes further on.
    const int positionWidth = static_cast<int>(row.packed >> 30) + 1;
    const int sizeWidth = static_cast<int>((row.packed >> 28) & 3) + 1;
    const uint64_t entryAt =
        (row.packed & MAP_ROW_OFFSET_MASK) + static_cast<uint64_t>(positionWidth + sizeWidth) * (cell.x - row.firstX);
    // Eight bytes hold the widest entry, 4 for the position and 4 for the size.
    uint8_t entry[8];
    if (entryAt > UINT32_MAX || !ReadValues(entry, positionWidth + sizeWidth, static_cast<uint32_t>(entryAt))) return -1;
    const uint64_t units = mapReadUintLE(entry + positionWidth, sizeWidth);
    // A size of zero marks a gap: the cell lies in the row's range but has no tile.
    if (units == 0) return -1;
    // Position and size both count units of 8 bytes, the position from the row's base. Base 4096,
    // position 10 and size 3 give offset 4176 and 24 bytes.
    const uint64_t offset = row.base + 8ull * mapReadUintLE(entry, positionWidth);
    const uint64_t bytes = 8 * units;
    // The first test keeps the tile within the copy buffer, which is sized from m_largest. The
    // second keeps it in the section, whose size is at most 4 GiB, so the casts to 32 bits below
    // lose nothing.
    if (bytes > m_largest || offset + bytes > m_sectionSize) return MAP_ERR_FORMAT;

    // One tile is pinned at a time, so the old reference goes before a new one is taken. The
    // returns above leave the old pin in place.
    Reset();
    uint32_t isNew = 1;
    const uint8_t* pinned = m_stream->PinAt(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), nullptr, &isNew);
    if (pinned) {
        m_pinned = pinned;
        *tile = pinned;
        if (size) *size = static_cast<uint32_t>(bytes);
        return 0;
    }
    // The tile straddles a block border: copy it.
    if (!m_copy.Reserve(std::max<uint32_t>(m_largest, 8))) return MAP_ERR_NOMEM;
    // The read below overwrites the buffer. Should it fail, the buffer must not be found under its
    // former cell and level, so the mark is cleared first and set again only after a full read.
    m_copyLevel = -1;
    if (!ReadValues(m_copy.Data(), static_cast<uint32_t>(bytes), static_cast<uint32_t>(offset))) return -1;
    m_copyLevel = level;
    m_copyCell = cell;
    m_copySize = static_cast<uint32_t>(bytes);
    *tile = m_copy.Data();
    if (size) *size = m_copySize;
    return 0;
}

// ---- CLineTileReader -------------------------------------------------------------

CLineTileReader::CLineTileReader()
    : m_loaded(false),
      m_level(0),
      m_cell{},
      m_groupCount(0),
      m_recordCount(0),
      m_pointCount(0),
      m_groupCounts(nullptr),
      m_firstPoints(nullptr),
      m_flags(nullptr),
      m_points(nullptr),
      m_maxPoints(0) {}

int CLineTileReader::Open(CMapBlockCache* cache) {
    m_loaded = false;
    int r = CTileFile::Open(cache, MAP_SECTION_LINES);
    if (r) return r;
    if (!acceptedVersion(m_header.contentVersion, false)) return Refuse(MAP_ERR_FORMAT);
    if (!ReadValues(&m_maxPoints, 1, MAP_SECTION_VALUES_AT)) return Refuse(MAP_ERR_FORMAT);
    // The buffer takes the largest run the header allows. LoadTile refuses a record with more
    // points than that, so GetRecordPoints can unpack without a check.
    if (!m_pointBuffer.Reserve(std::max<uint32_t>(m_maxPoints, 1))) return Refuse(MAP_ERR_NOMEM);
    return 0;
}

// The tile holds a group count and a point count, a record count per group, a first point per
// record, a flag byte per record and then the points at 3 bytes each. With 2 groups of 3 and 1
// records and 10 points, the first points start at byte 8, the flags at 16 and the points at 20,
// and the tile needs 50 bytes.
int CLineTileReader::LoadTile(MapCell cell, uint16_t level) {
    if (m_loaded && m_level == level && m_cell == cell) return 0;
    // GetTileBytes may release or overwrite the bytes the table pointers refer to, so the old tile
    // counts as gone even if the new one fails to load.
    m_loaded = false;
    MapBytes tile;
    int r = GetTileBytes(cell, level, &tile);
    if (r) return r;
    const uint8_t* data = tile.data;
    if (!tile.Has(0, 4)) return MAP_ERR_FORMAT;
    const uint16_t groups = mapGetU16(data);
    const uint16_t points = mapGetU16(data + 2);
    if (!tile.Has(4, 2ull * groups)) return MAP_ERR_FORMAT;
    if (!m_groupFirst.Reserve(groups + 1u)) return MAP_ERR_NOMEM;
    // Running sum of the group sizes: counts 3 and 1 give first records 0 and 3 and the total 4.
    // Even 65535 groups of 65535 records stay below 2^32, so the sum cannot wrap.
    uint32_t records = 0;
    for (uint16_t g = 0; g < groups; ++g) {
        m_groupFirst.Data()[g] = records;
        records += mapGetU16(data + 4 + 2 * g);
    }
    m_groupFirst.Data()[groups] = records;
    const uint64_t firstAt = 4 + 2ull * groups;
    const uint64_t flagsAt = firstAt + 2ull * records;
    const uint64_t pointsAt = flagsAt + records;
    // The tables follow one another, so checking the end of the last one covers them all, and it
    // also bounds the record count before the loop below reads the first points.
    if (!tile.Has(pointsAt, 3ull * points)) return MAP_ERR_FORMAT;
    // Every record's point run must lie in the tile's points and fit the
    // point buffer.
    for (uint32_t i = 0; i < records; ++i) {
        uint32_t from = mapGetU16(data + firstAt + 2 * i);
        // A record's run ends where the next one begins, and the last one ends at the tile's point
        // count. First points 0, 4, 4 with 9 points give runs of 4, 0 and 5.
        uint32_t to = i + 1 < records ? mapGetU16(data + firstAt + 2 * (i + 1)) : points;
        if (from > to || to > points || to - from > m_maxPoints) return MAP_ERR_FORMAT;
    }
    m_tile = tile;
    m_groupCount = groups;
    m_recordCount = records;
    m_pointCount = points;
    m_groupCounts = data + 4;
    m_firstPoints = data + firstAt;
    m_flags = data + flagsAt;
    m_points = data + pointsAt;
    m_level = level;
    m_cell = cell;
    m_loaded = true;
    return 0;
}

uint16_t CLineTileReader::GroupRecordCount(uint16_t group) const {
    return m_loaded && group < m_groupCount ? mapGetU16(m_groupCounts + 2 * group) : 0;
}

// Turns a group and an index within it into the record number that the first-point and flag tables
// use. The record is left unset on false, so callers must test the result first.
bool CLineTileReader::Locate(uint16_t group, uint16_t index, uint32_t* record) const {
    if (!m_loaded || group >= m_groupCount || index >= GroupRecordCount(group)) return false;
    *record = m_groupFirst.Data()[group] + index;
    return true;
}

int CLineTileReader::GetRecordFlags(uint16_t group, uint16_t index, uint8_t* flags) const {
    uint32_t r;
    if (!Locate(group, index, &r)) return 0;
    *flags = m_flags[r];
    return 1;
}

uint16_t CLineTileReader::GetRecordPointCount(uint16_t group, uint16_t index) const {
    uint32_t r;
    if (!Locate(group, index, &r)) return 0;
    uint32_t to = r + 1 < m_recordCount ? mapGetU16(m_firstPoints + 2 * (r + 1)) : m_pointCount;
    // LoadTile has checked that first points never decrease and stay within the point count, so
    // the difference cannot go below zero.
    return static_cast<uint16_t>(to - mapGetU16(m_firstPoints + 2 * r));
}

// Unpacks into the reader's single point buffer, so the points last only until the next call. A
// missing record gives null.
const MapTilePoint* CLineTileReader::GetRecordPoints(uint16_t group, uint16_t index) {
    uint32_t r;
    if (!Locate(group, index, &r)) return nullptr;
    mapUnpack12(GetRecordPointCount(group, index), m_points + 3 * mapGetU16(m_firstPoints + 2 * r),
                m_pointBuffer.Data());
    return m_pointBuffer.Data();
}

// ---- CFeatureTileReader -----------------------------------------------------------

CFeatureTileReader::CFeatureTileReader()
    : m_loaded(false),
      m_level(0),
      m_cell{},
      m_separateAreas(false),
      m_coverageCount(0),
      m_coverageAt(0),
      m_lists{},
      m_cursors{},
      m_checked{},
      m_nextChecked(0),
      m_maxPoints(0),
      m_text{} {}

int CFeatureTileReader::Open(CMapBlockCache* cache, int which) {
    m_loaded = false;
    // The notes name only a cell and a level. Kept across an open, they would let a tile of
    // another section pass without its records being checked.
    for (CheckedTile& t : m_checked) t.valid = false;
    int r = CTileFile::Open(cache, which == 0 ? MAP_SECTION_FEATURES : MAP_SECTION_FEATURES_COARSE);
    if (r) return r;
    if (!acceptedVersion(m_header.contentVersion, true)) return Refuse(MAP_ERR_FORMAT);
    uint8_t field[4];
    if (!ReadValues(field, 4, MAP_SECTION_VALUES_AT)) return Refuse(MAP_ERR_FORMAT);
    // A record's points take at least two bytes each after the first, so
    // no tile holds more than this many; a larger header value would only
    // make the buffer huge.
    m_maxPoints = std::min<uint32_t>(mapGetU32(field), m_largest / 2 + 1);
    // In this version a record's points or text lie apart from its head, and the cursor's areaAt
    // walks them while at walks the heads. Otherwise they follow the head and at walks both.
    m_separateAreas = m_header.contentVersion == MAP_VERSION_1700;
    if (!m_pointBuffer.Reserve(std::max<uint32_t>(m_maxPoints, 1))) return Refuse(MAP_ERR_NOMEM);
    return 0;
}

void CFeatureTileReader::Rewind(int list) {
    m_cursors[list] = Cursor{m_lists[list].start, m_lists[list].areaStart, 0};
}

int CFeatureTileReader::LoadTile(MapCell cell, uint16_t level) {
    // Loading the current tile again leaves the cursors where they stand; a caller that wants the
    // records from the start must ask for a restart.
    if (m_loaded && m_level == level && m_cell == cell) return 0;
    m_loaded = false;
    int r = GetTileBytes(cell, level, &m_tile);
    if (r) return r;
    const uint8_t* data = m_tile.data;
    if (!m_tile.Has(0, 1)) return MAP_ERR_FORMAT;
    const uint8_t flags = data[0];
    uint64_t at = 1;
    m_coverageCount = 0;
    // The coverage part is a count byte followed by 6 bytes per rectangle, two packed corner
    // points. Everything after it moves back by that much.
    if (flags & MAP_FEATURE_COVERAGE) {
        if (!m_tile.Has(at, 1) || !m_tile.Has(at + 1, 6ull * data[at])) return MAP_ERR_FORMAT;
        m_coverageCount = data[at];
        m_coverageAt = static_cast<uint32_t>(at + 1);
        at += 1 + 6ull * m_coverageCount;
    }
    const int countWidth = flags & MAP_FEATURE_WIDE_COUNTS ? 2 : 1;
    // The top two bits of the flags give the offset width less one: 1 there means 2-byte offsets,
    // and with 1-byte counts each list then takes 3 bytes in the head.
    const int offsetWidth = (flags >> 6) + 1;
    for (int i = 0; i < 4; ++i) {
        m_lists[i] = List{0, 0, 0};
        // The low four flag bits tell which lists are present. An absent one takes no bytes in the
        // head and keeps a count of 0, so its Next call finds nothing.
        if (!(flags & (1 << i))) continue;
        if (!m_tile.Has(at, countWidth + offsetWidth)) return MAP_ERR_FORMAT;
        const uint32_t count = mapReadUintLE(data + at, countWidth);
        uint64_t start = mapReadUintLE(data + at + countWidth, offsetWidth);
        at += countWidth + offsetWidth;
        uint64_t areaStart = 0;
        // Lists 0 and 1 begin with the offset of their point area, and the records start behind
        // that field. List 3 needs no such field, as its text begins right after the 6-byte heads:
        // 5 names at 100 put it at 130. List 2 has nothing stored apart.
        if (m_separateAreas && i < 2) {
            if (!m_tile.Has(start, offsetWidth)) return MAP_ERR_FORMAT;
            areaStart = mapReadUintLE(data + start, offsetWidth);
            start += offsetWidth;
        } else if (m_separateAreas && i == 3) {
            areaStart = start + 6ull * count;
        }
        if (!m_tile.Has(start, 0) || !m_tile.Has(areaStart, 0)) return MAP_ERR_FORMAT;
        m_lists[i] = List{count, static_cast<uint32_t>(start), static_cast<uint32_t>(areaStart)};
    }
    m_loaded = true;
    // The walk over all records is costly next to the rest of the load, so a tile that has passed
    // it is noted and skips it while the note lasts.
    if (!Checked(cell, level)) {
        if (!CheckRecords()) {
            m_loaded = false;
            return MAP_ERR_FORMAT;
        }
        NoteChecked(cell, level);
    }
    // The check leaves the cursors at the ends of the lists, and for a tile that skipped it they
    // still belong to the tile before.
    for (int i = 0; i < 4; ++i) Rewind(i);
    m_level = level;
    m_cell = cell;
    return 0;
}

bool CFeatureTileReader::Checked(MapCell cell, uint16_t level) const {
    for (const CheckedTile& t : m_checked)
        if (t.valid && t.level == level && t.cell == cell) return true;
    return false;
}

// The notes form a ring of kCheckedTiles entries, and a new one replaces the oldest. A tile that
// has dropped out is simply checked again.
void CFeatureTileReader::NoteChecked(MapCell cell, uint16_t level) {
    m_checked[m_nextChecked] = CheckedTile{cell, level, true};
    m_nextChecked = (m_nextChecked + 1) % kCheckedTiles;
}

// Runs the same parsers the Next calls use, without unpacking, so the bounds rules exist once.
// Each success moves the cursor's index on, which ends the loops, and the first record that does
// not fit fails the tile.
bool CFeatureTileReader::CheckRecords() {
    for (int i = 0; i < 4; ++i) Rewind(i);
    FeatureAreaRecord area;
    FeatureShapeRecord shape;
    FeaturePointRecord point;
    FeatureNameRecord name;
    while (m_cursors[0].index < m_lists[0].count)
        if (!ParseArea(&m_cursors[0], &area, false)) return false;
    while (m_cursors[1].index < m_lists[1].count)
        if (!ParseShape(&m_cursors[1], &shape, false)) return false;
    while (m_cursors[2].index < m_lists[2].count)
        if (!ParsePoint(&m_cursors[2], &point)) return false;
    while (m_cursors[3].index < m_lists[3].count)
        if (!ParseName(&m_cursors[3], &name, false)) return false;
    return true;
}

// Moves the offset past the points, also when they are not unpacked, and leaves it alone on false.
// With deltas only the first point is whole and each later one is two signed bytes: 5 points take
// 3 + 8 = 11 bytes instead of 15.
bool CFeatureTileReader::ReadPoints(uint32_t* at, uint16_t count, bool deltas, bool unpack) {
    if (count > m_maxPoints) return false;
    // Must come before the size is worked out: with deltas, a count of 0 would come to 3 - 2 = 1
    // byte for a run that has none.
    if (count == 0) return true;
    const uint64_t bytes = deltas ? 3 + 2ull * (count - 1) : 3ull * count;
    if (!m_tile.Has(*at, bytes)) return false;
    if (unpack) {
        const uint8_t* p = m_tile.data + *at;
        MapTilePoint* out = m_pointBuffer.Data();
        if (deltas) {
            out[0] = mapUnpackPoint(p);
            for (uint16_t i = 1; i < count; ++i) {
                const uint8_t* d = p + 3 + 2 * (i - 1);
                // Each byte is a signed step from the point before: x 100 with byte 0xFB (-5)
                // gives 95. The points must therefore be unpacked in order.
                out[i].x = static_cast<uint16_t>(out[i - 1].x + static_cast<int8_t>(d[0]));
                out[i].y = static_cast<uint16_t>(out[i - 1].y + static_cast<int8_t>(d[1]));
            }
        } else {
            mapUnpack12(count, p, out);
        }
    }
    *at += static_cast<uint32_t>(bytes);
    return true;
}

bool CFeatureTileReader::ParseArea(Cursor* c, FeatureAreaRecord* record, bool unpack) {
    uint32_t at = c->at;
    if (!m_tile.Has(at, 1)) return false;
    const uint8_t flags = m_tile.data[at++];
    const int width = flags & MAP_RECORD_WIDE_COUNT ? 2 : 1;
    if (!m_tile.Has(at, width)) return false;
    const uint16_t count = static_cast<uint16_t>(mapReadUintLE(m_tile.data + at, width));
    at += width;
    // ReadPoints moves whichever offset it is given. Without a separate area that is the local
    // one, which reaches the cursor only once the points are known to fit.
    if (!ReadPoints(m_separateAreas ? &c->areaAt : &at, count, flags & MAP_RECORD_DELTAS, unpack)) return false;
    c->at = at;
    ++c->index;
    *record = FeatureAreaRecord{flags, count, unpack ? m_pointBuffer.Data() : nullptr};
    return true;
}

bool CFeatureTileReader::ParseShape(Cursor* c, FeatureShapeRecord* record, bool unpack) {
    uint32_t at = c->at;
    if (!m_tile.Has(at, 2)) return false;
    const uint8_t flags = m_tile.data[at];
    const uint8_t cls = m_tile.data[at + 1];
    at += 2;
    const int width = flags & MAP_RECORD_WIDE_COUNT ? 2 : 1;
    if (!m_tile.Has(at, width)) return false;
    const uint16_t count = static_cast<uint16_t>(mapReadUintLE(m_tile.data + at, width));
    at += width;
    if (!ReadPoints(m_separateAreas ? &c->areaAt : &at, count, flags & MAP_RECORD_DELTAS, unpack)) return false;
    const uint8_t* mask = nullptr;
    if (flags & MAP_SHAPE_EDGE_MASK) {
        // One bit per point, rounded up to whole bytes: 9 points take 2. The mask stays with the
        // record heads even when the points lie apart, and the record points at it inside the
        // tile, so it lasts only as long as the tile.
        const uint32_t bytes = (count + 7u) / 8;
        if (!m_tile.Has(at, bytes)) return false;
        mask = m_tile.data + at;
        at += bytes;
    }
    c->at = at;
    ++c->index;
    *record = FeatureShapeRecord{flags, cls, count, unpack ? m_pointBuffer.Data() : nullptr, mask};
    return true;
}

bool CFeatureTileReader::ParsePoint(Cursor* c, FeaturePointRecord* record) {
    if (!m_tile.Has(c->at, 4)) return false;
    const uint8_t* p = m_tile.data + c->at;
    const MapTilePoint at = mapUnpackPoint(p + 1);
    *record = FeaturePointRecord{p[0], at.x, at.y};
    c->at += 4;
    ++c->index;
    return true;
}

bool CFeatureTileReader::ParseName(Cursor* c, FeatureNameRecord* record, bool copy) {
    if (!m_tile.Has(c->at, 6)) return false;
    const uint8_t* p = m_tile.data + c->at;
    const uint16_t word = mapGetU16(p);
    const MapTilePoint at = mapUnpackPoint(p + 2);
    const uint8_t length = p[5];
    uint32_t next = c->at + 6;
    // The text either follows the 6-byte head or lies in the separate area. For a name of length 4
    // at offset 100 the next head is at 114 in the first case and at 106 in the second.
    uint32_t* textAt = m_separateAreas ? &c->areaAt : &next;
    if (!m_tile.Has(*textAt, 2u * length)) return false;
    // The text may lie at an odd offset: it is copied, never read in place.
    if (copy) {
        const uint8_t* t = m_tile.data + *textAt;
        for (int i = 0; i < length; ++i) m_text[i] = static_cast<char16_t>(mapGetU16(t + 2 * i));
        m_text[length] = 0;
    }
    *textAt += 2u * length;
    // Has to follow the advance above: when the text is inline, textAt points to next, and only
    // now does next lie behind the text.
    c->at = next;
    ++c->index;
    *record = FeatureNameRecord{static_cast<uint8_t>(word >> 14), static_cast<uint16_t>(word & 0x0FFF), at.x, at.y,
                                length, copy ? m_text : nullptr};
    return true;
}

// Common step of the four Next calls: 1 with a record, 0 at the end of the list or without a tile.
// Each list has its own cursor, so they can be read interleaved, and a restart rewinds only the
// list asked for.
template <class Record, class Parse>
int CFeatureTileReader::NextRecord(int list, Record* record, int restart, Parse parse) {
    if (!m_loaded) return 0;
    if (restart) Rewind(list);
    Cursor& c = m_cursors[list];
    return c.index < m_lists[list].count && parse(&c, record) ? 1 : 0;
}

// Areas and shapes unpack into the same point buffer, so the points of a record last only until
// the next area or shape is read.
int CFeatureTileReader::NextAreaRecord(FeatureAreaRecord* record, int restart) {
    return NextRecord(0, record, restart, [this](Cursor* c, FeatureAreaRecord* r) { return ParseArea(c, r, true); });
}

int CFeatureTileReader::NextShapeRecord(FeatureShapeRecord* record, int restart) {
    return NextRecord(1, record, restart, [this](Cursor* c, FeatureShapeRecord* r) { return ParseShape(c, r, true); });
}

int CFeatureTileReader::NextPointRecord(FeaturePointRecord* record, int restart) {
    return NextRecord(2, record, restart, [this](Cursor* c, FeaturePointRecord* r) { return ParsePoint(c, r); });
}

// The text is held in one buffer of the reader, so it must be used or copied before the next name
// is read.
int CFeatureTileReader::NextNameRecord(FeatureNameRecord* record, int restart) {
    return NextRecord(3, record, restart, [this](Cursor* c, FeatureNameRecord* r) { return ParseName(c, r, true); });
}

int CFeatureTileReader::GetCoverageRects(MapTileRect* rects, int capacity) const {
    if (!m_loaded) return 0;
    // Rectangles beyond the capacity are dropped without notice: the result is the number written,
    // not the number the tile has.
    const int n = std::min<int>(m_coverageCount, capacity);
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = m_tile.data + m_coverageAt + 6 * i;
        const MapTilePoint a = mapUnpackPoint(p), b = mapUnpackPoint(p + 3);
        rects[i] = MapTileRect{a.x, a.y, b.x, b.y};
    }
    return n;
}

// ---- CAreaTileReader ---------------------------------------------------------------

CAreaTileReader::CAreaTileReader()
    : m_levelInUse(0),
      m_key(0),
      m_loaded(false),
      m_cell{},
      m_entryCount(0),
      m_entriesAt(0),
      m_groupsAt(0),
      m_pointsAt(0),
      m_nameCount(0),
      m_nameOffsetsAt(0),
      m_nameLengthsAt(0),
      m_textAt(0),
      m_topCount(0),
      m_depthLimit(MAP_AREA_DEPTH) {}

int CAreaTileReader::Open(CMapBlockCache* cache) {
    m_loaded = false;
    int r = CTileFile::Open(cache, MAP_SECTION_AREAS);
    if (r) return r;
    return acceptedVersion(m_header.contentVersion, false) ? 0 : Refuse(MAP_ERR_FORMAT);
}

// The head is 16 bytes, then come the entries at 8 bytes each and the polygon groups right behind
// them, so 10 entries put the groups at 96. Only table starts and the entry table are checked
// here; GroupHolds and GetAreaName check the polygons and texts they reach.
int CAreaTileReader::LoadTile(MapCell cell, uint16_t level) {
    if (m_loaded && m_levelInUse == level && m_cell == cell) return 0;
    m_loaded = false;
    MapBytes tile;
    int r = GetTileBytes(cell, level, &tile);
    if (r) return r;
    const uint8_t* data = tile.data;
    if (!tile.Has(0, 16)) return MAP_ERR_FORMAT;
    const uint16_t names = mapGetU16(data + 2);
    const uint32_t nameTables = mapGetU32(data + 4) & 0x00FFFFFF;
    const uint32_t points = mapGetU32(data + 8);
    const uint32_t entries = mapGetU32(data + 12);
    if (!tile.Has(16, 8ull * entries) || !tile.Has(points, 0)) return MAP_ERR_FORMAT;
    // The name tables are a 2-byte offset and then a length byte per name, and the text starts at
    // the next even offset. With tables at 200 and 5 names the lengths are at 210 and the text at
    // 216, as 215 is rounded up.
    const uint64_t textAt = (nameTables + 3ull * names + 1) & ~1ull;
    if (names && !tile.Has(textAt, 0)) return MAP_ERR_FORMAT;
    m_tile = tile;
    m_nameCount = names;
    m_nameOffsetsAt = nameTables;
    m_nameLengthsAt = nameTables + 2u * names;
    m_textAt = static_cast<uint32_t>(textAt);
    m_pointsAt = points;
    m_entryCount = entries;
    m_entriesAt = 16;
    m_groupsAt = static_cast<uint32_t>(16 + 8ull * entries);
    // The topmost areas are the leading entries whose flag word has its top two bits clear.
    // FindAreas starts from them. The count stops at 255 because it is kept in 8 bits.
    uint32_t top = 0;
    while (top < entries && top < 255 && mapGetU16(data + 16 + 8 * top) < 16384) ++top;
    m_topCount = static_cast<uint8_t>(top);
    m_levelInUse = static_cast<uint8_t>(level);
    m_cell = cell;
    m_loaded = true;
    return 0;
}

int CAreaTileReader::PointInArea(const GeoPoint* points, int count, GeoPoint point) {
    return geoPointInPolygonInt(points, count, point);
}

// Gives 1 as soon as one polygon of the group holds the point, 0 when none does, or a negative
// code. The group number counts 4-byte words from the start of the groups, and the word there has
// the polygon count in its low half.
int CAreaTileReader::GroupHolds(uint16_t group, GeoPoint point) {
    const uint64_t wordAt = m_groupsAt + 4ull * group;
    if (!m_tile.Has(wordAt, 4)) return MAP_ERR_FORMAT;
    const uint32_t polygons = mapGetU32(m_tile.data + wordAt) & 0xFFFF;
    if (!m_tile.Has(wordAt + 4, 4ull * polygons)) return MAP_ERR_FORMAT;
    for (uint32_t k = 0; k < polygons; ++k) {
        const uint32_t word = mapGetU32(m_tile.data + wordAt + 4 + 4 * k);
        // The low half is the first point and bits 16-30 are the count: 0x00050002 means 5 points
        // from point 2, bytes 6 to 20 of the point table. Bit 31 is ignored.
        const uint32_t first = word & 0xFFFF;
        const uint32_t count = (word >> 16) & 0x7FFF;
        if (count == 0) continue;
        if (!m_tile.Has(m_pointsAt + 3ull * first, 3ull * count)) return MAP_ERR_FORMAT;
        if (!m_polygon.Reserve(count)) return MAP_ERR_NOMEM;
        GeoPoint* out = m_polygon.Data();
        const uint8_t* p = m_tile.data + m_pointsAt + 3 * first;
        for (uint32_t i = 0; i < count; ++i) {
            MapTilePoint t = mapUnpackPoint(p + 3 * i);
            out[i] = GeoPoint{t.x, t.y};
        }
        if (PointInArea(out, static_cast<int>(count), point)) return 1;
    }
    return 0;
}

// Walks down the area tree and writes one id per depth, from the outermost area in. The array must
// have room for MAP_AREA_DEPTH ids, and unused places hold MAP_NO_AREA. Gives 0 when at least the
// outermost area was found, -1 when there is none, or an error code.
int CAreaTileReader::FindAreas(MapPoint point, uint16_t* ids, uint16_t level) {
    for (int i = 0; i < MAP_AREA_DEPTH; ++i) ids[i] = MAP_NO_AREA;
    if (!m_stream) return -1;
    level = std::min<uint16_t>(level, MAP_TILE_MAX_LEVEL);
    if (level != m_key.level) {
        m_key.SetLevel(level);
        m_loaded = false;
    }
    MapCell cell;
    uint16_t tx, ty;
    m_key.LocatePoint(point, &cell.x, &cell.y, &tx, &ty);
    // Returns at once for the tile already loaded.
    int r = LoadTile(cell, level);
    if (r) return r;
    if (m_topCount == 0) return -1;
    if (m_depthLimit == 0) return 0;
    const GeoPoint at{tx, ty};
    uint32_t first = 0, count = m_topCount;
    for (int depth = 0;; ++depth) {
        int64_t taken = -1;
        uint16_t flags = 0;
        uint32_t children = 0;
        // The first entry that holds the point is taken and the rest are not looked at, so the
        // order of the entries decides where areas overlap.
        for (uint32_t i = first; i < first + count; ++i) {
            const uint8_t* e = m_tile.data + m_entriesAt + 8 * i;
            flags = mapGetU16(e);
            const uint16_t group = mapGetU16(e + 2);
            children = mapGetU32(e + 4);
            // An entry without a group, or one flagged as untested, counts as holding the point
            // with no polygon test.
            int holds = group == MAP_AREA_GROUP_NONE || (flags & MAP_AREA_UNTESTED) ? 1 : GroupHolds(group, at);
            if (holds < 0) return holds;
            if (holds) {
                taken = i;
                break;
            }
        }
        // A miss below the top is no failure: the ids found so far stand, and the point just lies
        // in none of the inner areas.
        if (taken < 0) return depth > 0 ? 0 : -1;
        // The id is in bits 1-10 of the flag word, so 0x0006 gives id 3.
        ids[depth] = (flags >> 1) & 0x3FF;
        // The top 10 bits count the children and the low 16 give the first: 0x00C00014 means 3
        // children, entries 20 to 22.
        const uint32_t childCount = children >> 22;
        const uint32_t childFirst = children & 0xFFFF;
        // The depth limit also ends the walk when a child range leads back to an earlier entry.
        if (childCount == 0 || depth + 1 >= m_depthLimit) return 0;
        // The loop reads entries without a check of its own and relies on this one, together with
        // LoadTile having checked the whole entry table.
        if (childFirst + childCount > m_entryCount) return MAP_ERR_FORMAT;
        first = childFirst;
        count = childCount;
    }
}

// Joins the names from the outermost area in, with no separator. The ids must come from the tile
// that is still loaded, as the name tables are read from it, and text needs MAP_AREA_NAME_CAPACITY
// units.
int CAreaTileReader::GetAreaName(const uint16_t* ids, char16_t* text, uint8_t* totalLength, uint8_t* thirdStart) {
    if (text) text[0] = 0;
    if (totalLength) *totalLength = 0;
    if (thirdStart) *thirdStart = 0;
    if (!ids || ids[0] == MAP_NO_AREA || !m_loaded || !text) return -1;
    // The lengths are reported in 8 bits: the joined text stops at 255
    // units rather than letting the count wrap.
    int total = 0, third = -1;
    for (int d = 0; d < m_depthLimit && ids[d] != MAP_NO_AREA; ++d) {
        // Notes where the third name begins, even if that name turns out to be missing. Lengths 6,
        // 4 and 5 give a third start of 10 and a total of 15; with fewer than three ids the start
        // equals the total.
        if (d == 2) third = total;
        const uint16_t id = ids[d];
        // An id without a usable name is left out, and the deeper names are still added.
        if (id >= m_nameCount) continue;
        const uint32_t offset = mapGetU16(m_tile.data + m_nameOffsetsAt + 2 * id);
        const uint8_t length = m_tile.data[m_nameLengthsAt + id];
        if (!m_tile.Has(m_textAt + 2ull * offset, 2ull * length)) continue;
        // Leaves one unit for the closing zero. Once the text is full, n is 0 and the remaining
        // names add nothing.
        const int n = std::min<int>(length, MAP_AREA_NAME_CAPACITY - 1 - total);
        const uint8_t* t = m_tile.data + m_textAt + 2 * offset;
        for (int i = 0; i < n; ++i) text[total + i] = static_cast<char16_t>(mapGetU16(t + 2 * i));
        total += n;
    }
    if (third < 0) third = total;
    text[total] = 0;
    if (totalLength) *totalLength = static_cast<uint8_t>(total);
    if (thirdStart) *thirdStart = static_cast<uint8_t>(third);
    return 0;
}
