#pragma once
// The name index: which name entries of an area carry a genre (section 19,
// browsing with the first entry of every kana row) and, in version 0x1700,
// which of them have a reading that matches a typed key (the key index
// behind the per-area tables, map_name_keys.h). Section 22 holds the code
// alphabet that readings and keys are compared in and the units the key
// index is built on; the point-of-interest table decodes its 0x1700
// readings through it too. Layouts are shared with
// tools/map_search_writers.h.

#include <cstdint>

#include "cycling/map/archive/map_cache.h"
#include "cycling/map/search/map_places.h"

constexpr uint32_t MAP_SECTION_NAME_INDEX = 19;
constexpr uint32_t MAP_SECTION_NAME_INDEX_EXT = 22;

// ---- Key slots and unit matches ----------------------------------------------------

constexpr int MAP_KEY_SLOT_CODES = 10;  // room in a slot
constexpr int MAP_KEY_MAX_CODES = 4;    // codes one character expands to
constexpr int MAP_KEY_MAX_LENGTH = 255;

// One character of a key or reading with its codes.
struct KeySlot {
    char16_t ch;
    uint8_t count;  // 1-4 once expanded; 0: not expanded (matches nothing)
    uint16_t codes[MAP_KEY_SLOT_CODES];
};

constexpr int MAP_MAX_UNIT_MATCHES = 127;

// Units that a code sequence may begin with, and how many codes each covers.
struct UnitMatches {
    uint8_t count;
    uint8_t length[MAP_MAX_UNIT_MATCHES + 1];
    uint16_t unit[MAP_MAX_UNIT_MATCHES + 1];
};

// ---- Section 22: the code alphabet and the unit table -----------------------------

constexpr int MAP_DECODE_GROUPS = 2;
constexpr int MAP_UNIT_MAX_CODES = 7;
constexpr uint32_t MAP_MAX_UNITS = 512;  // unit numbers are 9 bits wide
constexpr uint16_t MAP_NO_UNIT = 0x1FF;
// Expansion word: bits 0-7 the first code, 8-14 the index of the further
// codes in the sequence pool, 14-15 the code count - 1.
constexpr uint16_t MAP_EXPANSION_INDEX_MASK = 0x7F;
// A character that no code of the decode groups names.
constexpr char16_t MAP_UNKNOWN_CHAR = 0xFFFD;

class CNameIndexExt {
public:
    CNameIndexExt();
    ~CNameIndexExt();
    CNameIndexExt(const CNameIndexExt&) = delete;
    CNameIndexExt& operator=(const CNameIndexExt&) = delete;

    // Reads the whole section into memory and closes its stream: 0,
    // MAP_ERR_NOFILE, MAP_ERR_NOMEM, or MAP_ERR_FORMAT (version other than
    // 0x1500, group bounds out of order, tables beyond the section).
    int Open(CMapBlockCache* cache);
    void Close();
    bool IsOpen() const { return m_open; }

    // 0 for group 0, -1 for any other.
    int SelectGroup(uint32_t group) const { return group == 0 ? 0 : -1; }
    // n byte codes into n characters: code c with c - 1 below the size of
    // group 0 is group 0 [c - 1], any other group (1 + selector) [c - size
    // of group 0 - 1]; a code that names no character gives
    // MAP_UNKNOWN_CHAR. Without decode groups the codes are copied.
    void DecodeCodes(const uint8_t* codes, uint32_t n, char16_t* out, uint32_t selector) const;
    // Fills the code counts and codes of n slots from their characters: 0,
    // or -1 when n or the alphabet is 0 or a character is not in the
    // alphabet (the slots before it are filled; its count is 0).
    int ExpandKey(KeySlot* slots, uint32_t n) const;
    // One slot: 0 or -1 (count 0).
    int ExpandSlot(KeySlot* slot) const;
    // The units the key's code sequence may begin with: the number of
    // codes of the key, or -1 (see map_name_keys.cpp).
    int MatchUnits(const KeySlot* slots, uint32_t n, UnitMatches* out) const;

    uint16_t Version() const { return m_version; }
    uint16_t AlphabetSize() const { return m_alphabetSize; }
    const char16_t* Alphabet() const { return m_alphabet; }
    uint16_t UnitCount() const { return m_unitCount; }
    // Unit j's length and codes (8 bytes), or null beyond the units.
    const uint8_t* UnitCodes(uint32_t j, uint8_t* length) const;
    uint8_t GroupSize(int group) const { return group >= 0 && group < MAP_DECODE_GROUPS ? m_groupSizes[group] : 0; }
    uint8_t SequenceLength() const { return m_sequenceLength; }

private:
    int Load(CMapStream* stream, uint64_t sectionSize);

    bool m_open;
    uint16_t m_version;
    uint16_t m_alphabetSize;  // K
    uint16_t m_tableM;        // M
    uint8_t m_tableN;         // N
    uint8_t m_sequenceLength; // L
    uint8_t m_groupCount;
    uint8_t m_groupSizes[MAP_DECODE_GROUPS];
    char16_t* m_groups[MAP_DECODE_GROUPS];
    char16_t* m_alphabet;
    uint16_t* m_unusedK;
    uint16_t* m_expansions;
    uint16_t* m_sequence;
    uint16_t* m_unusedM;
    uint16_t* m_unusedN;
    uint16_t m_unitCount;  // H
    uint8_t* m_units;      // H x 9 bytes: length, then the codes
};

// ---- The match set ----------------------------------------------------------------------

// A bit set over the ids lo to hi inclusive.
class CNameIndexBuffer {
public:
    CNameIndexBuffer() = default;
    virtual ~CNameIndexBuffer();
    CNameIndexBuffer(const CNameIndexBuffer&) = delete;
    CNameIndexBuffer& operator=(const CNameIndexBuffer&) = delete;

    // Covers count ids from lo, all clear: false when memory is missing
    // (the set is then empty).
    bool Reset(uint32_t lo, uint32_t count);
    void ClearAll();
    void SetAll();
    // Sets an id's bit: true when it was clear and lies in the range.
    bool Set(uint32_t id);
    bool Test(uint32_t id) const {
        if (id < m_lo || id - m_lo >= m_count) return false;
        const uint32_t i = id - m_lo;
        return (m_words[i >> 6] >> (i & 63)) & 1;
    }
    // The first set id at or after from, or -1.
    int64_t Next(uint32_t from) const;

    uint32_t Lo() const { return m_lo; }
    uint32_t Count() const { return m_count; }

private:
    uint32_t m_lo = 0;
    uint32_t m_count = 0;
    uint64_t* m_words = nullptr;
    uint32_t m_capacity = 0;  // words
};

// ---- Section 19: the name index ------------------------------------------------------

class CNameKeyIndex;
class CPoiTable;

// Ids above this are not taken from a file: the match set would not fit.
constexpr uint32_t MAP_MAX_NAME_IDS = 1u << 26;
constexpr uint32_t MAP_NO_ROW_START = 0xFFFFFFFFu;
// Three u16 syllable masks begin every record list.
constexpr uint32_t MAP_RECORD_LIST_MASKS = 3;
// Run head: bit 15 starts the entries of the next initial syllable.
constexpr uint16_t MAP_RUN_SYLLABLE_START = 0x8000;
constexpr int MAP_KEY_MAX_STARTS = 512;
constexpr int MAP_SEARCH_MAX_IDS = 256;

class CNameIndex {
public:
    CNameIndex();
    ~CNameIndex();
    CNameIndex(const CNameIndex&) = delete;
    CNameIndex& operator=(const CNameIndex&) = delete;

    // 0, MAP_ERR_NOFILE, MAP_ERR_NOMEM, or MAP_ERR_FORMAT (version other
    // than 0x1500 or 0x1700, tables beyond the section, more ids than
    // MAP_MAX_NAME_IDS). rowCount kana rows (10 for every caller).
    int Open(CMapBlockCache* cache, uint32_t rowCount);
    void Close();
    // Uses the given extension (not owned), or creates, owns and opens one
    // for null: 0, -1 for version 0x1500, or the extension's open code.
    int AttachExt(CNameIndexExt* ext);
    int SelectGroup(uint32_t group) const { return m_ext ? m_ext->SelectGroup(group) : -1; }

    // Fills the match set, the match count and the row starts for one
    // area and genre code (MAP_ALL_GENRES for all): 0 or -1. The genre
    // tree is passed along and not read.
    int Prepare(CGenreTree* genres, uint32_t area, uint16_t genreCode);
    // The first id of the match set at or after from (ordinal 0 starts at
    // the lowest id): 0, or -1 once ordinal reaches the match count or no
    // id is left.
    int NextMatch(uint32_t from, uint32_t ordinal, uint32_t* id) const;
    int HasRowStart(uint32_t row) const { return row < m_rowCount && m_rowStarts[row] != MAP_NO_ROW_START ? 1 : 0; }
    int64_t RowStart(uint32_t row) const { return HasRowStart(row) ? static_cast<int64_t>(m_rowStarts[row]) : -1; }

    // The name entries whose reading matches the key (map_name_keys.cpp):
    // ascending unique ids, at most max; 0 when nothing matches, -1
    // without a key index.
    int Search(CPoiTable* poi, uint8_t n, KeySlot* key, int32_t max, uint32_t* ids);
    // Ids at one start of the key index (ascending, at most max).
    int CollectAtNode(CPoiTable* poi, uint8_t n, const KeySlot* key, int32_t max, uint32_t* out, uint32_t start);
    // 0 when the entry's reading holds the key, else -1.
    int VerifyReading(CPoiTable* poi, uint8_t n, const KeySlot* key, uint32_t id);

    uint16_t Version() const { return m_version; }
    uint32_t MatchCount() const { return m_matchCount; }
    uint32_t AreaCount() const { return m_areas; }
    uint32_t EntryCount() const { return m_entries; }
    uint32_t IdRange() const { return m_ids; }
    uint32_t RowCount() const { return m_rowCount; }
    const CNameIndexBuffer& MatchSet() const { return m_matches; }
    CNameIndexExt* Ext() const { return m_ext; }
    CNameKeyIndex* KeyIndex() const { return m_keys; }

private:
    int Collect(uint32_t entry, uint16_t* scratch, uint32_t scratchUnits);
    bool ReadU32(uint64_t table, uint64_t index, uint32_t* value);

    CMapStream* m_stream;
    CMapBlockCache* m_cache;
    bool m_ownsExt;
    CNameIndexExt* m_ext;
    char m_tag[MAP_TAG_LENGTH];
    uint16_t m_version;
    uint32_t m_areas;       // G
    uint32_t m_entries;     // P
    uint32_t m_poolLength;  // Q
    uint32_t m_ids;         // R
    uint32_t m_extraWord;
    uint64_t m_t0, m_t1, m_t2, m_t3, m_t4;
    uint64_t m_sectionSize;
    CNameIndexBuffer m_matches;
    uint8_t* m_rowCounts;
    uint32_t* m_rowStarts;
    uint32_t m_rowCount;
    uint32_t m_matchCount;
    CNameKeyIndex* m_keys;
    uint32_t m_starts[MAP_KEY_MAX_STARTS];
    // Item lows and follow words of one record: only while a search runs.
    uint16_t* m_lows;
    uint16_t* m_follows;
};
