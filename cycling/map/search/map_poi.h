#pragma once
// The point-of-interest table (section 20): one record per place with its
// genre, phone number, position and names, each name with a reading and an
// optional group text that several names share; and the tile record index
// (section 18), the in-tile position of every record. The name index
// returns name-entry numbers of this table. Layouts are shared with
// tools/map_search_writers.h.

#include <cstdint>

#include "cycling/map/archive/map_cache.h"
#include "cycling/map/search/map_name_index.h"
#include "cycling/map/archive/map_roads.h"
#include "cycling/map/archive/map_tiles.h"

constexpr uint32_t MAP_SECTION_POI_POINTS = 18;
constexpr uint32_t MAP_SECTION_POI = 20;

// Section 20 header at 512.
constexpr uint32_t MAP_POI_TILE_TABLE_AT = 548;
constexpr uint32_t MAP_POI_NO_PHONE = 0xFFFFFFFFu;
constexpr uint32_t MAP_POI_NAME_ENTRY_MASK = 0x0FFFFFFFu;  // names word and multi-name list
constexpr uint32_t MAP_POI_RECORD_MASK = 0x03FFFFFFu;      // name and phone entries
constexpr uint32_t MAP_POI_GROUP_OFFSET_MASK = 0x03FFFFFFu;
constexpr uint16_t MAP_POI_GENRE_MASK = 0x3FFF;
constexpr uint32_t MAP_POI_TEXT_REF_1500 = 14;  // bytes per name entry
constexpr uint32_t MAP_POI_TEXT_BLOCK = 40;     // bytes per 16 name entries (0x1700)
constexpr uint32_t MAP_POI_BLOCK_ENTRIES = 16;
constexpr uint8_t MAP_POI_REPEAT_LENGTH = 255;  // 0x1700: the previous entry's text again
constexpr int MAP_PHONE_MAX_LENGTH = 16;
constexpr int MAP_GROUP_MAX_LENGTH = 63;
constexpr int MAP_POI_TEXT_CAPACITY = 256;  // the longest name or reading and a NUL
// Phone codes: "0123456789- ()", 14 a NUL character, 15 ends the number.
constexpr uint8_t MAP_PHONE_NUL = 14;
constexpr uint8_t MAP_PHONE_END = 15;

// What the detail screen shows of one place.
struct PoiDetail {
    int16_t tileKeyX;
    int16_t tileKeyY;
    int16_t x;  // in-tile
    int16_t y;
    uint16_t genre;
    uint8_t kind;
    uint8_t attribute;
    uint8_t groupLength;
    uint8_t phoneLength;
    uint8_t nameLength;
    uint32_t code;  // per-record code (0x1500); 0x1700 leaves the caller's value
    char16_t phone[MAP_PHONE_MAX_LENGTH];
    char16_t group[MAP_GROUP_MAX_LENGTH + 1];
    char16_t name[MAP_POI_TEXT_CAPACITY];
};

// ---- Section 18 ------------------------------------------------------------------------

class CTileRecordIndex : public CTileLevelFile {
public:
    CTileRecordIndex();
    ~CTileRecordIndex() override;

    // 0, MAP_ERR_NOFILE, or MAP_ERR_FORMAT (format other than 0x1200,
    // version other than 0x1500 or 0x1600).
    int Open(CMapBlockCache* cache, CTileIndex* tileIndex);
    // 0; -1 when the slot has no block; MAP_ERR_FORMAT for a block shorter
    // than its tables; or the tile level file's code.
    int LoadTile(uint32_t slot);
    // The in-tile point of the loaded tile's record i: 0, or -1 without a
    // block or for i not below the record count.
    int RecordPoint(uint32_t i, int16_t* x, int16_t* y) const;

    int16_t KeyX() const { return m_keyX; }
    int16_t KeyY() const { return m_keyY; }
    uint32_t RecordCount() const { return m_recordCount; }
    uint32_t SecondWord() const { return m_secondWord; }
    uint16_t TableCount() const { return m_tableCount; }

private:
    void ClearBlock();

    int64_t m_slot;  // -1: none loaded
    int16_t m_keyX, m_keyY;
    uint32_t m_recordCount;
    uint32_t m_secondWord;
    uint16_t m_tableCount;  // M
    const uint8_t* m_words;
    const uint8_t* m_halves;
    const uint8_t* m_points;
};

// ---- Section 20 ------------------------------------------------------------------------

// Digits of a text: the number of '0'-'9' characters copied to out.
int mapKeepDigits(const char16_t* text, int n, char16_t* out);

class CPoiTable {
public:
    CPoiTable();
    ~CPoiTable();
    CPoiTable(const CPoiTable&) = delete;
    CPoiTable& operator=(const CPoiTable&) = delete;

    // 0, MAP_ERR_NOFILE, MAP_ERR_FORMAT (version other than 0x1500 or
    // 0x1700, tables or pools beyond the section), MAP_ERR_NOMEM, or the
    // extension's code. 0x1700 uses the given extension, or creates, owns
    // and opens one for null.
    int Open(CMapBlockCache* cache, CTileRecordIndex* records, CNameIndexExt* ext);
    void Close();

    // A name entry's group link (its group offset when it has a group
    // text, else 0), group text, name and reading; every output may be
    // null. Texts are cut to the header's maxima (group text 63): buffers
    // need MaxNameLength, MaxReadingLength and 63 units. 1, or -1.
    int GetEntry(uint32_t entry, uint32_t* groupLink, uint8_t* groupLength, char16_t* group, uint8_t* nameLength,
                 char16_t* name, uint8_t* readingLength, char16_t* reading);
    int GetNameEntry(uint32_t entry, uint32_t* record, uint8_t* nameNumber);
    // The texts of name number k of a record: 1; -1 for a record out of
    // range; a k not below the record's name count gives three lengths 0.
    int GetRecordTexts(uint32_t record, uint8_t nameNumber, uint8_t* groupLength, char16_t* group,
                       uint8_t* nameLength, char16_t* name, uint8_t* readingLength, char16_t* reading);
    int GetGenre(uint32_t record, uint16_t* genre, uint8_t* kind);
    int GetPosition(uint32_t record, int16_t* tileKeyX, int16_t* tileKeyY, int16_t* x, int16_t* y);
    // 0, or -1 when the record is out of range or has no phone.
    int GetPhone(uint32_t record, uint8_t* length, char16_t* text);
    // The first phone whose digits begin with the digits of the text (and,
    // when the text holds separators, preferably whose stored text begins
    // with it): 0 with its record and text, or -1.
    int FindPhone(const char16_t* text, uint32_t length, uint32_t* record, char16_t* phone, uint8_t* phoneLength);
    // Position, genre and kind, group text and name, code, phone and
    // attribute of a record: 1, or -1 when its position or texts cannot be
    // read. A record without a phone has phone length 0.
    int GetDetail(uint32_t record, uint8_t nameNumber, PoiDetail* detail);
    // 0x1500: 0 with the record's code, or -1; 0x1700 answers 0 at once.
    int GetExtraCode(uint32_t record, uint32_t* code);
    int GetAttribute(uint32_t record, uint8_t* attribute);
    int PhoneRecord(uint32_t phoneEntry, uint32_t* record);
    // The tile slot holding a record and the slot's first record: 0 or -1.
    int TileOfRecord(uint32_t record, uint32_t* slot, uint32_t* firstRecord);

    // Text readers: n characters at a pool offset into out (n is cut to
    // the maximum first): the length read, or -1 beyond the pool.
    int ReadName(uint32_t offset, uint32_t n, char16_t* out);
    int ReadReading(uint32_t offset, uint32_t n, char16_t* out);
    int ReadGroup(uint32_t offset, uint32_t n, char16_t* out);
    // Phone number at a phone pool offset: its length (at most 16), or -1.
    int DecodePhone(uint32_t offset, char16_t* out);
    // The entry's group reference and name and reading pool ranges: 0 or -1.
    int GetNameRefs(uint32_t entry, uint32_t* groupRef, uint32_t* nameOffset, uint32_t* nameLength,
                    uint32_t* readingOffset, uint32_t* readingLength);

    void SetSuppressGroup(uint32_t on) { m_suppressGroup = on; }
    uint32_t SuppressGroup() const { return m_suppressGroup; }
    uint16_t Version() const { return m_version; }
    uint32_t RecordCount() const { return m_records; }
    uint32_t NameEntryCount() const { return m_nameEntries; }
    uint32_t PhoneCount() const { return m_phones; }
    uint8_t MaxNameLength() const { return m_maxName; }
    uint8_t MaxReadingLength() const { return m_maxReading; }
    uint8_t PhoneBytes() const { return m_phoneBytes; }
    uint32_t TileSlots() const { return m_tileSlots; }
    CNameIndexExt* Ext() const { return m_ext; }

private:
    bool ReadU32(uint64_t table, uint64_t index, uint32_t* value);
    // Copies n bytes at a section offset through the stream: straight out
    // of the cached block when they lie in one, else through buffer.
    bool CopyText(CMapStream* stream, uint64_t at, uint32_t n, void* out, uint8_t* buffer);
    int EntryTexts(uint32_t entry, uint32_t* groupLink, uint8_t* groupLength, char16_t* group, uint8_t* nameLength,
                   char16_t* name, uint8_t* readingLength, char16_t* reading);
    // Phone entry i's digits (and stored text when not null): the number of digits, or -1.
    int PhoneDigits(uint32_t entry, char16_t* digits, char16_t* text, int* textLength);

    CMapStream* m_stream;
    CMapStream* m_refStream;
    CMapStream* m_nameStream;
    CMapStream* m_readingStream;
    CMapBlockCache* m_cache;
    uint8_t* m_nameBuffer;
    uint8_t* m_readingBuffer;
    CTileRecordIndex* m_tileRecords;
    bool m_ownsExt;
    CNameIndexExt* m_ext;
    char m_tag[MAP_TAG_LENGTH];
    uint16_t m_version;
    uint32_t m_records;      // R
    uint32_t m_multiNames;   // X
    uint32_t m_nameEntries;  // Y
    uint32_t m_phones;       // Z
    uint32_t m_groupPoolLength, m_namePoolLength, m_readingPoolLength;
    uint8_t m_maxName, m_maxReading, m_phoneBytes;
    uint32_t m_tileSlots;  // E
    uint64_t m_sectionSize;
    uint64_t m_codesAt, m_phoneOffsetsAt, m_namesWordAt, m_extraAt, m_genreAt, m_attributeAt;
    uint64_t m_multiAt, m_phoneEntriesAt, m_nameEntriesAt, m_groupRefsAt, m_textRefsAt;
    uint64_t m_groupPoolAt, m_namePoolAt, m_readingPoolAt, m_phonePoolAt;
    uint32_t m_suppressGroup;
};
