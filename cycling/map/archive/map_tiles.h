#pragma once
// The tile index (section 0) and the readers of the tiled drawing sections:
// coarse road lines (11), map features (12 detailed, 13 coarse) and
// administrative areas (14). The layouts below are shared with the section
// writers in tools/.
//
// A reader keeps one tile at a time: pointers it hands out stay valid until
// the same reader loads another tile. Tiles are parsed in place in the
// cached block when they lie within one block, else copied into a buffer of
// the header's largest tile size. Every count and offset of a tile is
// checked against the tile before use; a tile that does not hold together
// is refused with MAP_ERR_FORMAT.

#include <cstdint>
#include <cstring>
#include <new>

#include "common/platform/geometry.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_point.h"
#include "cycling/map/archive/map_transform.h"

// Words at offset 16 and 18 of the sections' heads.
constexpr uint16_t MAP_VERSION_1500 = 0x1500;
constexpr uint16_t MAP_VERSION_1600 = 0x1600;
constexpr uint16_t MAP_VERSION_1700 = 0x1700;

constexpr uint32_t MAP_SECTION_TILE_INDEX = 0;
constexpr uint32_t MAP_SECTION_LINES = 11;
constexpr uint32_t MAP_SECTION_FEATURES = 12;
constexpr uint32_t MAP_SECTION_FEATURES_COARSE = 13;
constexpr uint32_t MAP_SECTION_AREAS = 14;

constexpr int MAP_ROAD_LEVELS = 5;
constexpr int MAP_TILE_LEVELS = 6;
// The largest in-tile coordinate; 0 and this mark the tile's borders.
constexpr uint16_t MAP_TILE_MAX_COORD = MAP_TILE_CELL_UNITS - 1;
// Section offset of the values a section's own reader keeps.
constexpr uint32_t MAP_SECTION_VALUES_AT = 256;
constexpr uint32_t MAP_NO_TILE_ID = 0xFFFFFFFFu;
constexpr uint32_t MAP_NO_ROWS = 0xFFFFFFFFu;

// A cell of a tile level's grid.
struct MapCell {
    int16_t x;
    int16_t y;
    bool operator==(const MapCell&) const = default;
};

// An in-tile point, 0 to 3999 on both axes in well-formed data.
struct MapTilePoint {
    uint16_t x;
    uint16_t y;
};

struct MapTileRect {
    uint16_t x0, y0, x1, y1;
};

// ---- Little-endian fields --------------------------------------------------------

inline uint16_t mapGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t mapGetI16(const uint8_t* p) { return static_cast<int16_t>(mapGetU16(p)); }
inline uint32_t mapGetU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// An unsigned little-endian number of 1 to 4 bytes; 0 for a width below 1.
uint32_t mapReadUintLE(const uint8_t* bytes, int width);
// One packed point: x = b0 + 256 (b2 & 0x0F), y = b1 + 16 (b2 & 0xF0).
inline MapTilePoint mapUnpackPoint(const uint8_t* b) {
    return MapTilePoint{static_cast<uint16_t>(b[0] | (b[2] & 0x0F) << 8),
                        static_cast<uint16_t>(b[1] | (b[2] & 0xF0) << 4)};
}
// Unpacks a run of 3-byte points.
void mapUnpack12(uint32_t count, const uint8_t* bytes, MapTilePoint* out);

// A byte range the readers check offsets against.
struct MapBytes {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool Has(uint64_t offset, uint64_t n) const { return offset <= size && n <= size - offset; }
};

// An owned array made without exceptions; it only grows.
template <class T>
class CMapBuffer {
public:
    CMapBuffer() = default;
    ~CMapBuffer() { delete[] m_data; }
    CMapBuffer(const CMapBuffer&) = delete;
    CMapBuffer& operator=(const CMapBuffer&) = delete;
    // False when the memory cannot be had (the old contents then stay).
    bool Reserve(size_t n) {
        if (n <= m_capacity) return true;
        T* fresh = new (std::nothrow) T[n];
        if (!fresh) return false;
        delete[] m_data;
        m_data = fresh;
        m_capacity = n;
        return true;
    }
    void Free() {
        delete[] m_data;
        m_data = nullptr;
        m_capacity = 0;
    }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    size_t Capacity() const { return m_capacity; }

private:
    T* m_data = nullptr;
    size_t m_capacity = 0;
};

// Bytes of a section as the archive gives them (whole blocks).
uint64_t mapSectionSize(CMapBlockCache* cache, uint32_t section);

// ---- Section 0: the tile index -------------------------------------------------

// Section offset of the row offsets; one u32 per cell row.
constexpr uint32_t MAP_TILE_INDEX_ROWS_AT = 512;

struct MapTileIndexHeader {
    char tag[16];
    uint16_t version;
    uint16_t reserved;
    int16_t minX, maxX;  // cell x bounds
    int16_t minY, maxY;  // first and last row
    uint32_t tileCount;
    uint32_t tableOffset;  // the tile table: one MapTileIndexRecord per tile id
};
static_assert(sizeof(MapTileIndexHeader) == 36);

// A tile's cell and its road counts per road level.
struct MapTileIndexRecord {
    int16_t x, y;
    uint16_t linkCounts[MAP_ROAD_LEVELS];
    uint16_t junctionCounts[MAP_ROAD_LEVELS];
};
static_assert(sizeof(MapTileIndexRecord) == 24);

// Which tile id each cell of the base grid has, and what each tile holds.
class CTileIndex {
public:
    CTileIndex();
    ~CTileIndex();
    CTileIndex(const CTileIndex&) = delete;
    CTileIndex& operator=(const CTileIndex&) = delete;

    // 0, MAP_ERR_NOFILE or MAP_ERR_FORMAT.
    int Open(CMapBlockCache* cache);
    void Close();
    // The cell's tile id, or -1 outside the rows, outside the row or
    // without a tile.
    int32_t TileAt(MapCell cell);
    // 1 with the tile's cell and its five link and junction counts (either
    // array may be null); 0 for an id out of range or an unreadable record.
    int GetTileInfo(int32_t tileId, int16_t* cellX, int16_t* cellY, uint16_t* linkCounts, uint16_t* junctionCounts);

    uint32_t TileCount() const { return m_tileCount; }
    uint16_t Version() const { return m_version; }

private:
    int OpenStreams(CMapBlockCache* cache);

    CMapBlockCache* m_cache;
    CMapStream* m_rowStream;
    CMapStream* m_tableStream;
    char m_tag[16];
    uint16_t m_version;
    int16_t m_minX, m_maxX, m_minY, m_maxY;
    uint32_t m_tileCount;
    uint32_t m_tableOffset;
    uint64_t m_sectionSize;
};

// ---- Tiled sections 11 to 14 ------------------------------------------------

struct TileLevelDescriptor {
    int16_t minX, maxX, minY, maxY;
    uint32_t rowTable;  // MAP_NO_ROWS: no tiles at this level
};
static_assert(sizeof(TileLevelDescriptor) == 12);

struct MapTileFileHeader {
    char tag[16];
    uint16_t format;
    uint16_t contentVersion;
    uint32_t largestTile;  // bytes; the reader rounds it up to a multiple of 8
    uint32_t reserved;
    TileLevelDescriptor levels[MAP_TILE_LEVELS];
};
static_assert(sizeof(MapTileFileHeader) == 100);

// One cell row of a level. Entries are a position and a size field, both
// counting 8-byte units (the tile lies at base + 8 position).
struct TileRowRecord {
    int16_t firstX;
    uint16_t count;
    uint32_t packed;  // bits 30-31 + 1: position width; 28-29 + 1: size width; 0-27: entry array
    uint32_t base;
};
static_assert(sizeof(TileRowRecord) == 12);

constexpr uint32_t MAP_ROW_OFFSET_MASK = 0x0FFFFFFFu;

// The common reader of sections 11 to 14: the header and the lookup of a
// tile by level and cell.
class CTileFile {
public:
    CTileFile();
    virtual ~CTileFile();
    CTileFile(const CTileFile&) = delete;
    CTileFile& operator=(const CTileFile&) = delete;

    // 0, MAP_ERR_NOFILE or MAP_ERR_FORMAT (format other than 0x1500 or
    // 0x1600, a short header, or a largest tile size beyond the section).
    int Open(CMapBlockCache* cache, uint32_t section);
    // 0 with the tile's bytes (and their count); -1 when the level has no
    // tiles or the cell none; MAP_ERR_NOMEM when the copy buffer cannot be
    // had; MAP_ERR_FORMAT for a tile larger than the header's largest size
    // or lying beyond the section.
    int GetTile(const uint8_t** tile, MapCell cell, uint16_t level, uint32_t* size = nullptr);
    // GetTile as a bounded view of the tile's bytes.
    int GetTileBytes(MapCell cell, uint16_t level, MapBytes* bytes);
    void Close();
    // Forgets the tile: gives back the pinned block.
    void Reset();

    const MapTileFileHeader& Header() const { return m_header; }
    uint32_t LargestTile() const { return m_largest; }
    bool IsOpen() const { return m_stream != nullptr; }

private:
    int OpenHeader(CMapBlockCache* cache, uint32_t section);

protected:
    // Reads n bytes at a section offset; false when short.
    bool ReadValues(void* out, uint32_t n, uint32_t offset);
    // Closes the reader after a failed open: it then answers no lookup.
    int Refuse(int code);

    CMapStream* m_stream;
    CMapBlockCache* m_cache;
    const uint8_t* m_pinned;
    int m_copyLevel;  // -1: the copy buffer holds no tile
    MapCell m_copyCell;
    uint32_t m_copySize;
    CMapBuffer<uint8_t> m_copy;
    MapTileFileHeader m_header;
    uint32_t m_largest;
    uint64_t m_sectionSize;
};

// ---- Section 11: road lines of the coarse levels ----------------------------

class CLineTileReader : public CTileFile {
public:
    CLineTileReader();

    // 0 or an open code; content version 0x1500 or 0x1600.
    int Open(CMapBlockCache* cache);
    // 0 or the GetTile code; MAP_ERR_FORMAT for a tile whose tables run
    // past its end or whose records would not fit the point buffer.
    int LoadTile(MapCell cell, uint16_t level);
    // 1 with the record's flags; 0 when group or index is out of range.
    int GetRecordFlags(uint16_t group, uint16_t index, uint8_t* flags) const;
    // Points of the record; 0 out of range.
    uint16_t GetRecordPointCount(uint16_t group, uint16_t index) const;
    // The point buffer filled with the record's points; null out of range.
    const MapTilePoint* GetRecordPoints(uint16_t group, uint16_t index);

    uint16_t GroupCount() const { return m_groupCount; }
    uint16_t GroupRecordCount(uint16_t group) const;
    uint8_t MaxRecordPoints() const { return m_maxPoints; }

private:
    bool Locate(uint16_t group, uint16_t index, uint32_t* record) const;

    bool m_loaded;
    uint16_t m_level;
    MapCell m_cell;
    MapBytes m_tile;
    uint16_t m_groupCount;
    uint32_t m_recordCount;
    uint16_t m_pointCount;
    CMapBuffer<uint32_t> m_groupFirst;  // first record number of each group
    const uint8_t* m_groupCounts;
    const uint8_t* m_firstPoints;
    const uint8_t* m_flags;
    const uint8_t* m_points;
    uint8_t m_maxPoints;
    CMapBuffer<MapTilePoint> m_pointBuffer;
};

// ---- Sections 12 and 13: map features ---------------------------------------

// Tile flags.
constexpr uint8_t MAP_FEATURE_AREAS = 0x01;
constexpr uint8_t MAP_FEATURE_SHAPES = 0x02;
constexpr uint8_t MAP_FEATURE_POINTS = 0x04;
constexpr uint8_t MAP_FEATURE_NAMES = 0x08;
constexpr uint8_t MAP_FEATURE_COVERAGE = 0x10;
constexpr uint8_t MAP_FEATURE_WIDE_COUNTS = 0x20;
// Record flags of area and shape records.
constexpr uint8_t MAP_RECORD_WIDE_COUNT = 0x04;
constexpr uint8_t MAP_RECORD_DELTAS = 0x10;
constexpr uint8_t MAP_SHAPE_POLYGON = 0x40;
constexpr uint8_t MAP_SHAPE_EDGE_MASK = 0x80;
constexpr int MAP_MAX_COVERAGE_RECTS = 255;
constexpr int MAP_NAME_MAX_LENGTH = 255;

struct FeatureAreaRecord {
    uint8_t flags;  // class = flags >> 5
    uint16_t pointCount;
    const MapTilePoint* points;
};

struct FeatureShapeRecord {
    uint8_t flags;  // bit 6 polygon, bit 7 edge mask
    uint8_t cls;
    uint16_t pointCount;
    const MapTilePoint* points;
    const uint8_t* edgeMask;  // one bit per edge, or null
};

struct FeaturePointRecord {
    uint8_t kind;
    uint16_t x, y;
};

struct FeatureNameRecord {
    uint8_t kind;  // 0-3
    uint16_t symbolClass;
    uint16_t x, y;
    uint8_t length;  // UTF-16 units
    const char16_t* text;
};

class CFeatureTileReader : public CTileFile {
public:
    CFeatureTileReader();

    // Section 12 for which 0, 13 otherwise; content version 0x1500, 0x1600
    // or 0x1700.
    int Open(CMapBlockCache* cache, int which);
    // 0 or the GetTile code; MAP_ERR_FORMAT for a tile whose heads or
    // records run past its end or hold more points than the point buffer.
    int LoadTile(MapCell cell, uint16_t level);
    // 1 with the next record of the list, 0 at its end; restart 1 starts
    // the list again from its first record.
    int NextAreaRecord(FeatureAreaRecord* record, int restart);
    int NextShapeRecord(FeatureShapeRecord* record, int restart);
    int NextPointRecord(FeaturePointRecord* record, int restart);
    int NextNameRecord(FeatureNameRecord* record, int restart);
    // The tile's coverage rectangles, at most capacity; the count written.
    int GetCoverageRects(MapTileRect* rects, int capacity = MAP_MAX_COVERAGE_RECTS) const;

    uint16_t ContentVersion() const { return m_header.contentVersion; }
    uint32_t MaxRecordPoints() const { return m_maxPoints; }
    // Records in each list of the loaded tile.
    uint32_t AreaCount() const { return m_lists[0].count; }
    uint32_t ShapeCount() const { return m_lists[1].count; }
    uint32_t PointCount() const { return m_lists[2].count; }
    uint32_t NameCount() const { return m_lists[3].count; }

private:
    struct List {
        uint32_t count;
        uint32_t start;      // tile offset of the first record
        uint32_t areaStart;  // 0x1700: tile offset of the point or text area
    };
    struct Cursor {
        uint32_t at;
        uint32_t areaAt;
        uint32_t index;
    };
    void Rewind(int list);
    template <class Record, class Parse>
    int NextRecord(int list, Record* record, int restart, Parse parse);
    bool ReadPoints(uint32_t* at, uint16_t count, bool deltas, bool unpack);
    bool ParseArea(Cursor* c, FeatureAreaRecord* record, bool unpack);
    bool ParseShape(Cursor* c, FeatureShapeRecord* record, bool unpack);
    bool ParsePoint(Cursor* c, FeaturePointRecord* record);
    bool ParseName(Cursor* c, FeatureNameRecord* record, bool copy);
    bool CheckRecords();
    // Whether the tile of this cell and level passed CheckRecords before.
    bool Checked(MapCell cell, uint16_t level) const;
    void NoteChecked(MapCell cell, uint16_t level);

    bool m_loaded;
    uint16_t m_level;
    MapCell m_cell;
    MapBytes m_tile;
    bool m_separateAreas;  // version 0x1700
    uint8_t m_coverageCount;
    uint32_t m_coverageAt;
    List m_lists[4];
    Cursor m_cursors[4];
    // The last tiles whose records were all checked: the drawer's passes go
    // round the same few tiles several times a frame, and an open archive
    // does not change under its reader. Each record's bounds are checked
    // again as it is read, so this only spares the walk over the whole tile.
    static constexpr int kCheckedTiles = 16;
    struct CheckedTile {
        MapCell cell;
        uint16_t level;
        bool valid;
    };
    CheckedTile m_checked[kCheckedTiles];
    int m_nextChecked;
    uint32_t m_maxPoints;
    CMapBuffer<MapTilePoint> m_pointBuffer;
    char16_t m_text[MAP_NAME_MAX_LENGTH + 1];
};

// ---- Section 14: administrative areas ----------------------------------------

constexpr uint16_t MAP_NO_AREA = 65535;
constexpr uint16_t MAP_AREA_UNTESTED = 0x0001;  // entry flag: taken without a polygon test
constexpr uint16_t MAP_AREA_GROUP_NONE = 65535;
constexpr int MAP_AREA_DEPTH = 5;
// Room for the joined names of GetAreaName: 255 units and a NUL.
constexpr int MAP_AREA_NAME_CAPACITY = 256;

class CAreaTileReader : public CTileFile {
public:
    CAreaTileReader();

    int Open(CMapBlockCache* cache);
    // 0 or the GetTile code; MAP_ERR_FORMAT for tables beyond the tile.
    int LoadTile(MapCell cell, uint16_t level);
    // Fills ids (five, the rest 65535) with the areas at the point, from
    // the top level down: 0 when at least one was found, -1 when none, or
    // a LoadTile code.
    int FindAreas(MapPoint point, uint16_t* ids, uint16_t level);
    // The names of ids (up to 65535 or five) joined into text (room for
    // MAP_AREA_NAME_CAPACITY units, NUL-terminated); the total length and
    // the length before the third name (the total when there are fewer).
    // The text is cut at 255 units. 0, or -1 when no id was given or no
    // tile is loaded.
    int GetAreaName(const uint16_t* ids, char16_t* text, uint8_t* totalLength, uint8_t* thirdStart);
    // Even-odd test of an in-tile point against a polygon: 1 inside, 0 outside.
    static int PointInArea(const GeoPoint* points, int count, GeoPoint point);

    uint32_t EntryCount() const { return m_entryCount; }
    uint8_t TopLevelCount() const { return m_topCount; }

private:
    // 1 when some polygon of the group holds the point, 0 when none, -1
    // for a group that does not fit the tile.
    int GroupHolds(uint16_t group, GeoPoint point);

    uint8_t m_levelInUse;
    TileKey m_key;
    bool m_loaded;
    MapCell m_cell;
    MapBytes m_tile;
    uint32_t m_entryCount;
    uint32_t m_entriesAt;
    uint32_t m_groupsAt;
    uint32_t m_pointsAt;
    uint16_t m_nameCount;
    uint32_t m_nameOffsetsAt;
    uint32_t m_nameLengthsAt;
    uint32_t m_textAt;
    uint8_t m_topCount;
    uint8_t m_depthLimit;
    CMapBuffer<GeoPoint> m_polygon;
};
