#pragma once
// The search tables that say where places are and how points of interest
// are classified: the place tree (section 16) with its names (17), the
// address details below the places (15) and the genre tree (21). The
// layouts are shared with the writers in tools/map_search_writers.h.
//
// Every reader checks the tables it computes at opening against the
// section's size and every id and offset it is asked for against its
// table or pool; a reader of a damaged section answers -1 (or 65535 for
// genre numbers) instead of reading past what the section holds.

#include <cstdint>

#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_genre_icons.h"
#include "cycling/map/archive/map_tiles.h"

constexpr uint32_t MAP_SECTION_ADDRESS = 15;
constexpr uint32_t MAP_SECTION_PLACE_TREE = 16;
constexpr uint32_t MAP_SECTION_PLACE_NAMES = 17;
constexpr uint32_t MAP_SECTION_GENRES = 21;

// Section offset of the counts of the search tables.
constexpr uint32_t MAP_SEARCH_COUNTS_AT = 512;
constexpr int MAP_TAG_LENGTH = 16;

// ---- Kana rows -------------------------------------------------------------------

// Initial syllables are 48 bits, grouped into the ten rows of the kana
// table (a, ka, sa, ta, na, ha, ma, ya, ra, wa).
constexpr int MAP_KANA_SYLLABLES = 48;
constexpr int MAP_KANA_ROWS = 10;
constexpr int MAP_KANA_MASK_BYTES = 6;
// The first syllable of each row, and one past the last row.
constexpr uint8_t MAP_KANA_ROW_FIRST[MAP_KANA_ROWS + 1] = {0, 6, 11, 16, 21, 26, 31, 36, 39, 44, 48};

// The row of a syllable 0-47, or -1.
int mapKanaRowOf(int syllable);
// Bit t of a six-byte mask: bit t mod 8 of byte t / 8.
inline bool mapKanaMaskBit(const uint8_t* mask, int t) { return (mask[t >> 3] >> (t & 7)) & 1; }
// Adds the number of set bits of each row to rows[0..9] (the caller clears it).
void mapAddKanaRowCounts(const uint8_t* mask, uint8_t* rows);

// ---- Reading helpers --------------------------------------------------------------

// Reads n bytes at a section offset (the stream's read position moves
// there); false when the stream gave fewer.
bool mapReadAt(CMapStream* stream, void* out, uint64_t n, uint64_t offset);
// A little-endian u32 or u16 at a section offset; false when it cannot be read.
bool mapReadU32At(CMapStream* stream, uint64_t offset, uint32_t* value);
bool mapReadU16At(CMapStream* stream, uint64_t offset, uint16_t* value);
// The 16-byte tag and the version word every search section starts with.
bool mapReadSectionHead(CMapStream* stream, char* tag, uint16_t* version);
inline uint64_t mapRoundUp4(uint64_t v) { return (v + 3) & ~3ull; }
inline uint64_t mapRoundUp2(uint64_t v) { return (v + 1) & ~1ull; }

// ---- The common base of the place tables -------------------------------------------

class CMapTable {
public:
    CMapTable();
    virtual ~CMapTable();
    CMapTable(const CMapTable&) = delete;
    CMapTable& operator=(const CMapTable&) = delete;

    // Closes the stream; the reader then answers nothing until opened again.
    virtual void Close();
    bool IsOpen() const { return m_stream != nullptr; }
    uint16_t Version() const { return m_version; }
    const char* Tag() const { return m_tag; }  // 16 characters, not terminated

protected:
    // Opens the section's stream and reads the tag and version word:
    // 0, MAP_ERR_NOFILE or MAP_ERR_FORMAT (a short head or a version
    // neither of the two given).
    int OpenSection(CMapBlockCache* cache, uint32_t section, uint16_t version, uint16_t otherVersion);
    bool Read(void* out, uint64_t n, uint64_t offset) { return mapReadAt(m_stream, out, n, offset); }
    // A u32 or u16 table element; false when it cannot be read.
    bool ReadU32(uint64_t table, uint64_t index, uint32_t* value);
    bool ReadU16(uint64_t table, uint64_t index, uint16_t* value);
    // Closes the reader after a failed open.
    int Refuse(int code);
    bool Fits(uint64_t end) const { return end <= m_sectionSize; }

    CMapStream* m_stream;
    CMapBlockCache* m_cache;
    char m_tag[MAP_TAG_LENGTH];
    uint16_t m_version;
    uint64_t m_sectionSize;
};

// ---- Section 16: the place tree ---------------------------------------------------

constexpr uint32_t MAP_NO_PARENT = 0xFFFFFFFFu;
// Node flag: the node starts the entries of a new initial syllable.
constexpr uint8_t MAP_PLACE_SYLLABLE_START = 0x80;
// Place byte at 525: the optional table after the node table is present.
constexpr uint8_t MAP_PLACE_EXTRA_TABLE = 0x80;

class CPlaceTree : public CMapTable {
public:
    CPlaceTree();

    // 0, MAP_ERR_NOFILE, or MAP_ERR_FORMAT (version other than 0x1500,
    // tables beyond the section, a root outside the nodes).
    int Open(CMapBlockCache* cache);

    // The node's ancestor link, or -1 for a node not below the node count.
    int32_t Ancestor(uint32_t node);
    // Parent link (-1 at the top), first child and child count of a node;
    // -1 for a node out of range or a field that cannot be read.
    int32_t ParentLink(uint32_t node);
    int32_t FirstChild(uint32_t node);
    int32_t ChildCount(uint32_t node);
    // The node's flags (MAP_PLACE_SYLLABLE_START), or -1.
    int Flags(uint32_t node);
    // The kana mask of the node's children: 0 or -1.
    int ChildMask(uint32_t node, uint8_t* mask);
    // Entries of the level and node tables, or -1.
    int32_t LevelEntry(uint32_t index);
    int32_t NodeEntry(uint32_t index);
    // The node a level-table index leads to (node table of level table), or -1.
    int32_t NodeOfLevel(uint32_t index);
    // Adds the row counts of the node's children mask to rows[0..9] (the
    // caller clears it): 0, or -1 for a node out of range.
    int RowCounts(uint32_t node, uint8_t* rows);

    uint32_t NodeCount() const { return m_nodes; }
    uint32_t RootNode() const { return m_root; }
    // First child of the root's first child; MAP_NO_PARENT when the tree
    // is not that deep.
    uint32_t BaseNode() const { return m_base; }

private:
    int32_t NodeField(uint64_t table, uint32_t node);

    uint32_t m_levels;  // A
    uint32_t m_nodes;   // B
    uint32_t m_entries; // V
    uint64_t m_levelAt, m_nodeAt, m_ancestorAt, m_parentAt, m_firstChildAt, m_childCountAt, m_flagsAt, m_maskAt;
    uint32_t m_root;
    uint32_t m_base;
};

// ---- Section 17: the place names ----------------------------------------------------

constexpr uint32_t MAP_PLACE_NAME_NUMBER_MASK = 0x3FFFFFu;
constexpr uint32_t MAP_TEXT_OFFSET_MASK = 0xFFFFFFu;
// Room for a place or genre name: 255 units and a NUL.
constexpr int MAP_SEARCH_TEXT_CAPACITY = 256;

class CPlaceNames : public CMapTable {
public:
    CPlaceNames();

    // 0, MAP_ERR_NOFILE, or MAP_ERR_FORMAT (version other than 0x1500,
    // tables or pool beyond the section).
    int Open(CMapBlockCache* cache);

    // Bits 0-21 of the node's entry, or -1.
    int32_t NameNumber(uint32_t node);
    // Offset and length of a name (and of its second reference): 0 or -1.
    int NameRef(uint32_t name, uint32_t* offset, uint32_t* length);
    int SecondRef(uint32_t name, uint32_t* offset, uint32_t* length);
    // n characters from the pool at offset, then a NUL (out holds n + 1):
    // 0, or -1 when they lie beyond the pool.
    int ReadText(uint32_t offset, uint32_t n, char16_t* out);
    // The node's name into out (MAP_SEARCH_TEXT_CAPACITY units): its
    // length, or -1.
    int GetName(uint32_t node, char16_t* out);

    uint32_t NodeCount() const { return m_nodes; }
    uint32_t NameCount() const { return m_names; }

private:
    uint32_t m_levels;  // A
    uint32_t m_nodes;   // B
    uint32_t m_names;   // W
    uint32_t m_poolLength;
    uint64_t m_numbersAt, m_refsAt, m_secondRefsAt, m_poolAt;
};

// ---- Section 15: the address details -----------------------------------------------

// Top entry k belongs to place node k + 48.
constexpr uint32_t MAP_ADDRESS_FIRST_NODE = 48;

// Record flags.
constexpr uint8_t MAP_ADDRESS_SYLLABLE_START = 0x80;
constexpr uint8_t MAP_ADDRESS_NUMBER = 0x10;
constexpr uint8_t MAP_ADDRESS_TEXT = 0x08;
constexpr uint8_t MAP_ADDRESS_CHILDREN = 0x01;
// Bits of the child word.
constexpr uint32_t MAP_ADDRESS_CHILD_OFFSET_MASK = 0x3FFFFFFFu;
constexpr uint32_t MAP_ADDRESS_CHILD_MASK = 0x40000000u;
constexpr uint32_t MAP_ADDRESS_WIDE_COUNT = 0x80000000u;
// Byte after the flags of a kind-0 record with children: an extra pair follows.
constexpr uint8_t MAP_ADDRESS_EXTRA_PAIR = 0x80;
// The longest record: flags, extra byte, two words with counts, mask,
// absolute position, number, text reference and 32-bit deltas.
constexpr uint32_t MAP_ADDRESS_MAX_RECORD = 1 + 1 + 6 + 4 + 6 + 2 + 8 + 4 + 4 + 8;

// One record as ReadRecord decodes it.
struct AddressRecord {
    uint8_t kind;           // 0-3
    uint8_t syllableStart;  // 1 when the record starts a new initial syllable
    uint8_t mask[MAP_KANA_MASK_BYTES];  // of the children (zero when not stored)
    uint16_t childCount;
    uint32_t childPosition;  // section offset of the first child record
    uint32_t x, y;           // 1e-6 degree
};

class CAddressDetail : public CMapTable {
public:
    CAddressDetail();

    // 0, MAP_ERR_NOFILE, or MAP_ERR_FORMAT (version other than 0x1500 or
    // 0x1700, top entries or the pool start beyond the section).
    int Open(CMapBlockCache* cache);

    // Top entry k: the record count, or -1 for k not below the count.
    int GetTopEntry(uint32_t k, uint8_t* mask, uint32_t* position, uint32_t* baseX, uint32_t* baseY);
    // The record at a section offset, positioned from the level's base:
    // the record's length in bytes, or -1 when it cannot be read whole.
    // text gets the display text and reading (when not null) the reading,
    // each NUL-terminated in MAP_SEARCH_TEXT_CAPACITY units.
    int ReadRecord(uint32_t baseX, uint32_t baseY, uint32_t position, uint8_t* kind, uint8_t* syllableStart,
                   uint8_t* mask, uint16_t* childCount, uint32_t* childPosition, uint32_t* x, uint32_t* y,
                   char16_t* text, uint8_t* textLength, char16_t* reading, uint8_t* readingLength);
    int ReadRecord(uint32_t baseX, uint32_t baseY, uint32_t position, AddressRecord* record, char16_t* text,
                   uint8_t* textLength, char16_t* reading = nullptr, uint8_t* readingLength = nullptr);
    // n pool characters at offset split at the first NUL into the text
    // (out) and the rest (when not null), each NUL-terminated: 0, or -1
    // when they lie beyond the section.
    int ReadText(uint32_t offset, uint32_t n, char16_t* out, uint8_t* firstLength, char16_t* rest,
                 uint8_t* restLength);

    uint32_t TopCount() const { return m_topCount; }

private:
    uint32_t m_topCount;  // M
    uint64_t m_poolAt;
    uint32_t m_entrySize;
};

// ---- Section 21: the genre tree -------------------------------------------------------

constexpr uint16_t MAP_NO_GENRE = 65535;
constexpr uint16_t MAP_ALL_GENRES = 0xFFFF;

class CGenreTree : public CMapTable {
public:
    CGenreTree();
    ~CGenreTree() override;

    // 0, MAP_ERR_NOFILE, MAP_ERR_NOMEM, or MAP_ERR_FORMAT (version other
    // than 0x1500, tables beyond the section). icons holds iconCount icon
    // numbers by genre code; codes beyond it get icon 0.
    int Open(CMapBlockCache* cache, const uint16_t* icons, uint32_t iconCount = MAP_GENRE_ICON_COUNT);
    // Closes the stream and frees the codes and icons.
    void Close() override;

    // The parent genre, or 65535 for a root or g not below the genre count.
    uint16_t Parent(uint16_t g);
    // Appends every genre without parent, in genre order, to list (room for
    // capacity) and sets count to the list's new length: 0.
    int Roots(uint16_t* count, uint16_t* list, uint32_t capacity);
    // The genre's range in the child list: 0 or -1.
    int ChildRange(uint16_t g, uint16_t* first, uint16_t* count);
    // Appends g's children after the n entries of list (room for
    // capacity): the new length; n for a genre without children, 0 for g
    // not below the genre count. Child entries that name no genre are left out.
    uint32_t AppendChildren(uint16_t g, uint32_t n, uint16_t* list, uint32_t capacity);
    // The genre's item range: 0 or -1.
    int ItemRange(uint16_t g, uint16_t* count, uint16_t* first);
    // The genre's name (MAP_SEARCH_TEXT_CAPACITY units, NUL-terminated): 0 or -1.
    int GetName(uint16_t g, uint8_t* length, char16_t* text);
    // The genre code of g, or MAP_ALL_GENRES for g out of range.
    uint16_t Code(uint16_t g) const { return g < m_genres && m_codes ? m_codes[g] : MAP_ALL_GENRES; }
    // The icon of an item, 0 beyond the items.
    uint16_t Icon(uint32_t item) const { return item < m_items && m_icons ? m_icons[item] : 0; }

    uint16_t GenreCount() const { return m_genres; }
    uint16_t ChildListLength() const { return m_childLength; }
    uint16_t ItemCount() const { return m_items; }

private:
    // A range [first, next first) of a table of firsts ending at limit.
    int Range(uint64_t firsts, uint16_t g, uint16_t limit, uint16_t* first, uint16_t* count);

    uint16_t m_genres;       // G
    uint16_t m_childLength;  // H
    uint16_t m_items;        // I
    uint64_t m_codesAt, m_parentsAt, m_childFirstAt, m_childListAt, m_itemFirstAt, m_namesAt, m_poolAt;
    uint16_t* m_codes;
    uint16_t* m_icons;
};
