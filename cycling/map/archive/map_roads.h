#pragma once
// The road network: per base-grid tile and road level, a junction block
// (sections 1-5: which junctions each link joins, the links at each
// junction and their turn codes) and a link block (sections 6-10: junction
// positions, classes, kinds, shape points, route numbers). Both sections
// are tile level files, a container that section 18 shares.
//
// Links and junctions of a tile are numbered level after level from the
// counts of the tile index. A link reference is a u16: bits 0-13 the link,
// bit 15 travel from its first junction to its second, bit 14 the reverse.
//
// Every table position of a block is checked against the block when it is
// loaded, and a block that does not hold together is refused; a network
// whose counted level has no usable block does not load.

#include <cstdint>

#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"

constexpr uint32_t MAP_SECTION_JUNCTIONS = 1;  // road levels 0-4: sections 1-5
constexpr uint32_t MAP_SECTION_LINKS = 6;      // road levels 0-4: sections 6-10
constexpr uint32_t MAP_SECTION_TILE_RECORDS = 18;

constexpr uint16_t MAP_TILE_LEVEL_FORMAT = 0x1200;
// Section offset of the tile directory: 8 bytes per group of 256 tile ids.
constexpr uint32_t MAP_TILE_DIRECTORY_AT = 4096;
constexpr uint32_t MAP_NO_GROUP = 0xFFFFFFFFu;

constexpr uint16_t MAP_LINK_FORWARD = 0x8000;   // from the first junction to the second
constexpr uint16_t MAP_LINK_BACKWARD = 0x4000;  // from the second to the first
constexpr uint16_t MAP_LINK_DIRECTIONS = 0xC000;
constexpr uint16_t MAP_LINK_NUMBER = 0x3FFF;
// Direction bits of a border link: where the neighbour tile lies.
constexpr uint16_t MAP_BORDER_EAST = 0x0000;   // x + 1
constexpr uint16_t MAP_BORDER_WEST = 0x4000;   // x - 1
constexpr uint16_t MAP_BORDER_SOUTH = 0x8000;  // y - 1
constexpr uint16_t MAP_BORDER_NORTH = 0xC000;  // y + 1
// A junction's entry flag (bit 15 of a link entry).
constexpr uint16_t MAP_ENTRY_FLAG = 0x8000;

constexpr int MAP_JUNCTION_MAX_LINKS = 14;
// Turn codes BuildJunction gives beyond a turn table's 0-7.
constexpr uint8_t MAP_TURN_BACK = 8;       // back along the arrival link, entry flagged
constexpr uint8_t MAP_TURN_DEAD_END = 9;   // back at a dead end where the link allows it
constexpr uint8_t MAP_TURN_BORDER = 10;    // on into the neighbour tile
constexpr uint8_t MAP_TURN_ONWARD = 11;    // the one way on at a junction of two links
constexpr uint8_t MAP_TURN_FLAGGED = 0x04;  // flag of a turn whose nibble has bit 3

// Link block flags.
constexpr uint8_t MAP_LINKS_BIT_ARRAY = 0x80;
constexpr uint8_t MAP_LINKS_ROUTE_NUMBERS = 0x40;

// Head of every tile level file.
struct MapTileLevelHeader {
    char tag[16];
    uint16_t format;   // 0x1200
    uint16_t version;  // 0x1500 or 0x1600
    uint32_t largestBlock;
    uint32_t reserved;
};
static_assert(sizeof(MapTileLevelHeader) == 28);

// Header values at section offset 256.
struct MapJunctionSectionValues {
    uint16_t value0;
    uint16_t value1;
    uint8_t value2;
};
struct MapLinkSectionValues {
    uint16_t value0;
    uint16_t value1;
    uint16_t maxPoints;  // the largest polyline point count of one link
};

// Reads w-bit numbers packed from the least significant bit of each byte:
// number i occupies bits w i to w i + w - 1 (w up to 24).
uint32_t mapReadBits(uint32_t index, uint32_t width, const uint8_t* bytes);

// One block per tile id, found through a directory of 256-id groups.
class CTileLevelFile {
public:
    CTileLevelFile();
    virtual ~CTileLevelFile();
    CTileLevelFile(const CTileLevelFile&) = delete;
    CTileLevelFile& operator=(const CTileLevelFile&) = delete;

    // 0, MAP_ERR_NOFILE, or MAP_ERR_FORMAT (format other than 0x1200, a
    // short header, a largest block beyond the section).
    int Open(CMapBlockCache* cache, uint32_t section);
    // Keeps the tile index (the tile's cell and counts come from it), then Open.
    int OpenIndexed(CTileIndex* index, CMapBlockCache* cache, uint32_t section);
    void Close();
    // 0 with the tile's block current; -1 when the tile has no block (or
    // it cannot be read); MAP_ERR_NOMEM when the copy buffer cannot be
    // had; MAP_ERR_FORMAT for a block larger than the header's largest,
    // offsets running backwards, or a block beyond the section.
    int LoadTile(int32_t tileId, MapCell cell);
    // Takes the tile's cell and counts from the tile index (-1 when it has
    // none), then LoadTile.
    int LoadIndexedTile(int32_t tileId);

    const uint8_t* Block() const { return m_block; }
    uint32_t BlockSize() const { return m_blockSize; }
    int32_t TileId() const { return m_tileId; }
    MapCell Cell() const { return m_cell; }
    uint16_t Version() const { return m_header.version; }
    uint32_t LargestBlock() const { return m_largest; }
    // The counts of the tile LoadIndexedTile loaded.
    const uint16_t* IndexedLinkCounts() const { return m_linkCounts; }
    const uint16_t* IndexedJunctionCounts() const { return m_junctionCounts; }
    CTileIndex* TileIndex() const { return m_index; }

private:
    int OpenHeader(CMapBlockCache* cache, uint32_t section);

protected:
    // Reads n bytes at a section offset; false when short.
    bool ReadValues(void* out, uint32_t n, uint32_t offset);
    // Closes the file after a failed open: it then loads no tile.
    int Refuse(int code);
    // Forgets the current block (the pinned one stays held for the hint).
    void Forget();

    CMapStream* m_stream;
    CMapBlockCache* m_cache;
    int32_t m_tileId;  // -1: none
    MapCell m_cell;
    const uint8_t* m_block;  // pinned or the copy buffer; null when the tile has none
    uint32_t m_blockSize;
    const uint8_t* m_pinned;  // holds one reference
    int32_t m_copyTile;       // -1: the copy buffer holds no tile
    uint32_t m_copySize;
    CMapBuffer<uint8_t> m_copy;
    MapTileLevelHeader m_header;
    uint32_t m_largest;
    uint64_t m_sectionSize;
    CTileIndex* m_index;
    uint16_t m_linkCounts[MAP_ROAD_LEVELS];
    uint16_t m_junctionCounts[MAP_ROAD_LEVELS];
};

// A road level's reader of one tile: a tile level file and the range of
// tile link and junction numbers its block holds.
class CTileLevelReader : public CTileLevelFile {
public:
    CTileLevelReader();

    // Loads the tile's block and decodes its tables: 0; -1 when the tile
    // has no block; MAP_ERR_FORMAT when the block does not hold the tables
    // the counts call for; MAP_ERR_NOMEM.
    virtual int LoadTilePart(int32_t tileId, MapCell cell, uint16_t firstLink, uint16_t linkCount,
                             uint16_t firstJunction, uint16_t junctionCount);
    // Clears the decoded tables and the range.
    virtual void Reset();

    int LoadTileRange(int32_t tileId, MapCell cell, uint16_t firstLink, uint16_t linkCount, uint16_t firstJunction,
                      uint16_t junctionCount);
    void ClearRange();

    bool IsDecoded() const { return m_decoded; }
    uint16_t FirstLink() const { return m_firstLink; }
    uint16_t LinkCount() const { return m_linkCount; }
    uint16_t FirstJunction() const { return m_firstJunction; }
    uint16_t JunctionCount() const { return m_junctionCount; }
    // The index of a tile link or junction number within this level, or -1
    // when this level's decoded block does not hold it.
    int32_t LinkIndex(uint16_t link) const;
    int32_t JunctionIndex(uint16_t junction) const;

protected:
    // Open with the version check and the header values at 256.
    int OpenLevel(CMapBlockCache* cache, uint32_t section, uint8_t* values, uint32_t n);
    // Finds the tables of the current block; false when they do not fit it.
    virtual bool DecodeBlock() = 0;

    bool m_decoded;
    uint16_t m_firstLink;
    uint16_t m_linkCount;
    uint16_t m_firstJunction;
    uint16_t m_junctionCount;
};

// Sections 1-5.
class CJunctionLevelReader : public CTileLevelReader {
public:
    CJunctionLevelReader();

    // 0 or an open code; version 0x1500 or 0x1600.
    int Open(CMapBlockCache* cache, uint32_t section);
    void Reset() override;

    // By index within the level (callers check the index).
    uint16_t LengthWord(uint32_t link) const { return m_lengths[link]; }
    uint16_t FirstJunctionWord(uint32_t link) const { return m_firstJunctions[link]; }
    uint16_t SecondJunctionWord(uint32_t link) const { return m_secondJunctions[link]; }
    uint8_t LinkByte(uint32_t link) const { return m_linkBytes[link]; }
    // The junction's group k: 0 border, 1 dead end, k links.
    int Group(uint32_t junction) const;
    uint16_t BorderLink(uint32_t junction) const { return m_borderLinks[junction]; }
    // The k link entries and the k (k - 1) turn nibbles of a junction of group k >= 2.
    const uint16_t* JunctionLinks(uint32_t junction, int k) const;
    const uint8_t* TurnTable(uint32_t junction, int k) const;

    uint8_t LargestGroup() const { return m_largestGroup; }
    const MapJunctionSectionValues& Values() const { return m_values; }

private:
    bool DecodeBlock() override;

    MapJunctionSectionValues m_values;
    uint8_t m_largestGroup;  // D
    uint16_t m_groupCounts[MAP_JUNCTION_MAX_LINKS + 1];
    uint16_t m_groupFirst[MAP_JUNCTION_MAX_LINKS + 1];  // first junction index of each group
    const uint16_t* m_lengths;
    const uint16_t* m_firstJunctions;
    const uint16_t* m_secondJunctions;
    const uint8_t* m_linkBytes;
    const uint16_t* m_borderLinks;
    const uint16_t* m_groupLinks[MAP_JUNCTION_MAX_LINKS + 1];
    const uint8_t* m_groupTurns[MAP_JUNCTION_MAX_LINKS + 1];
};

// Sections 6-10. Link arguments are tile link numbers unless said.
class CLinkLevelReader : public CTileLevelReader {
public:
    CLinkLevelReader();

    int Open(CMapBlockCache* cache, uint32_t section);
    void Reset() override;

    // 0 with the link's 4-bit class, -1 for a link this level lacks.
    int GetLinkClass(uint16_t link, uint8_t* cls) const;
    // First shape point of the link with this index in the level (n gives
    // S), or -1 when the block has no shape points or the index is beyond n.
    int32_t GetShapeIndex(uint32_t index) const;
    // Intermediate points of the link; 0 for a link this level lacks.
    uint16_t GetShapeCount(uint16_t link) const;
    // Its first (dx, dy) pair, each a signed byte; null for a link this level lacks.
    const int8_t* GetShapeDeltas(uint16_t link) const;
    // 0 with the link's route number and class; -1 when the block has no
    // route numbers or the link has none.
    int GetRouteNumber(uint16_t link, uint16_t* number, uint8_t* cls) const;
    // The link's kind byte (0 beyond the kind bytes or for a link this level lacks).
    uint8_t GetKindByte(uint16_t link) const;
    // The link's bit of the bit array (0 when the block has none).
    int GetLinkBit(uint16_t link) const;
    // 0 with the in-tile position of a tile junction of this level, else -1.
    int GetJunctionPosition(uint16_t junction, MapTilePoint* point) const;

    uint16_t ShapeTotal() const { return m_shapeTotal; }
    const MapLinkSectionValues& Values() const { return m_values; }

private:
    bool DecodeBlock() override;

    MapLinkSectionValues m_values;
    uint16_t m_kindLength;  // L
    uint16_t m_shapeTotal;  // S
    const uint8_t* m_kinds;
    const uint8_t* m_classes;
    const uint8_t* m_linkBits;
    const uint8_t* m_shapeStarts;
    const uint8_t* m_positions;
    const uint8_t* m_shapePoints;
    const uint8_t* m_routeNumbers;
    const uint8_t* m_routeIndices;
    uint8_t m_routeWidth;    // w
    uint16_t m_routeCount;   // N
};

// A junction as the matcher walks it: where a link reference arrives, the
// links that go on, their turn codes and the tile they lie in.
struct JunctionRecord {
    uint16_t junction;
    uint8_t linkCount;  // 0 at a border junction
    int16_t cellX;
    int16_t cellY;
    uint32_t tileId;  // the neighbour tile for a border junction (-1 when it has none)
    uint16_t links[MAP_JUNCTION_MAX_LINKS];
    uint8_t turns[MAP_JUNCTION_MAX_LINKS];
    uint8_t flags[MAP_JUNCTION_MAX_LINKS];
};

// One tile of the network with road levels 0 up to a chosen level, read
// through five level readers.
class CTileNetwork {
public:
    CTileNetwork();
    virtual ~CTileNetwork();
    CTileNetwork(const CTileNetwork&) = delete;
    CTileNetwork& operator=(const CTileNetwork&) = delete;

    // Uses the given tile index, or opens one of its own: 0 or its open code.
    int Init(CTileLevelReader** readers, CMapBlockCache* cache, CTileIndex* index);
    // 0 when levels 0 to level of the tile hold links and every level that
    // the tile index counts links for has its block; -1 for a tile without
    // links up to the level or a block that is missing; a reader's
    // MAP_ERR_FORMAT or MAP_ERR_NOMEM. After a failure no tile is loaded.
    int LoadTile(int32_t tileId, int level);
    int LoadCell(MapCell cell, int level);
    // All five levels when all is set, else levels 0 to 3.
    int LoadCellLevels(MapCell cell, int all);

    // The road level holding a tile link or junction number, or -1.
    int LinkLevel(uint16_t link) const;
    int JunctionLevel(uint16_t junction) const;

    int32_t TileId() const { return m_tileId; }
    MapCell Cell() const { return m_cell; }
    int LoadedLevel() const { return m_level; }
    uint16_t TotalLinkCount() const { return static_cast<uint16_t>(m_totalLinks); }
    uint16_t TotalJunctionCount() const { return static_cast<uint16_t>(m_totalJunctions); }
    uint16_t LinkCount(int level) const { return m_linkCounts[level]; }
    uint16_t JunctionCount(int level) const { return m_junctionCounts[level]; }
    uint16_t FirstLink(int level) const { return m_firstLinks[level]; }
    uint16_t FirstJunction(int level) const { return m_firstJunctions[level]; }
    CTileIndex* TileIndex() const { return m_index; }

protected:
    void Forget();
    int LoadLevels(int from, int to);

    bool m_ownsIndex;
    CTileIndex* m_index;
    CTileLevelReader* m_readers[MAP_ROAD_LEVELS];
    int32_t m_tileId;
    MapCell m_cell;
    uint16_t m_linkCounts[MAP_ROAD_LEVELS];
    uint16_t m_junctionCounts[MAP_ROAD_LEVELS];
    uint16_t m_firstLinks[MAP_ROAD_LEVELS];
    uint16_t m_firstJunctions[MAP_ROAD_LEVELS];
    int m_level;  // levels 0 to this are loaded; -1 none
    uint32_t m_totalLinks;
    uint32_t m_totalJunctions;
};

// The topology: sections 1-5.
class CJunctionTable : public CTileNetwork {
public:
    CJunctionTable();

    // 0 or the first failing reader's code, then the tile index's.
    int Open(CMapBlockCache* cache, CTileIndex* index = nullptr);

    // Bits 14-15 of the link's length word (the directions it allows); 0
    // for a link not loaded.
    uint16_t GetLinkFlags(uint16_t link) const;
    // Bits 0-13 of the length word; 0 for a link not loaded.
    uint16_t GetLinkLength(uint16_t link) const;
    // The link's first and second junction (14 bits), or -1.
    int32_t GetLinkStart(uint16_t link) const;
    int32_t GetLinkEnd(uint16_t link) const;
    // The whole first-junction word (its flag bits on top) and the link
    // byte; 0 for a link not loaded.
    uint16_t GetLinkStartWord(uint16_t link) const;
    uint8_t GetLinkByte(uint16_t link) const;
    // The junction's group (0 border, 1 dead end, k links), or -1.
    int GetDegree(uint16_t junction) const;
    // A border junction's entry, or -1.
    int32_t GetBorderLink(uint16_t junction) const;
    // A junction of group k's link entries and turn table, or null.
    const uint16_t* GetJunctionLinks(uint16_t junction, int k) const;
    const uint8_t* GetTurnTable(uint16_t junction, int k) const;
    // Sets bit 15 of the reference when the link's first (respectively
    // second) junction is the junction, else bit 14.
    void OrientFromStart(uint16_t junction, uint16_t* ref) const;
    void OrientFromEnd(uint16_t junction, uint16_t* ref) const;
    // The junction at the far end of the reference (ahead set) or at its
    // start (ahead clear): 0, or -1 when the reference or the junction is
    // not in the loaded tile or the junction does not list the link.
    int BuildJunction(uint16_t ref, int ahead, JunctionRecord* record);

    const CJunctionLevelReader& Level(int level) const { return m_levels[level]; }

private:
    const CJunctionLevelReader* ReaderOfLink(uint16_t link, uint32_t* index) const;
    const CJunctionLevelReader* ReaderOfJunction(uint16_t junction, uint32_t* index) const;

    CJunctionLevelReader m_levels[MAP_ROAD_LEVELS];
};

// The geometry and attributes: sections 6-10.
class CLinkTable : public CTileNetwork {
public:
    CLinkTable();

    // 0, a reader's or the tile index's code, or MAP_ERR_NOMEM for the
    // point buffer.
    int Open(CMapBlockCache* cache, CTileIndex* index = nullptr);
    // The largest polyline point count of one link over the five sections.
    uint16_t MaxRecords() const { return m_maxRecords; }
    // MaxRecords points for building a link's shape.
    MapPoint* PointBuffer() { return m_points.Data(); }

    // The loaded level reader holding a tile link or junction, or null.
    const CLinkLevelReader* ReaderOfLink(uint16_t link) const;
    const CLinkLevelReader* ReaderOfJunction(uint16_t junction) const;
    const CLinkLevelReader& Level(int level) const { return m_levels[level]; }

private:
    CLinkLevelReader m_levels[MAP_ROAD_LEVELS];
    uint16_t m_maxRecords;
    CMapBuffer<MapPoint> m_points;
};
