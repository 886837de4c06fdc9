/*
 * Turns record numbers of points of interest into names, readings, phone numbers, genres and
 * positions, and finds records by phone number. CPoiTable computes the start of each table from
 * the counts at opening, so its lookups depend on a successful Open. Names lead from a record
 * through an entry to references into the text pools. A position is found by searching the tile
 * table for the record's slot, then asking CTileRecordIndex, which holds one tile block at a time,
 * for the point inside it. The two format families differ in how they store references and
 * readings, so several methods branch on the version.
 */
#include "cycling/map/search/map_poi.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---- CTileRecordIndex ---------------------------------------------------------------------

namespace {
constexpr uint32_t kPointBlockHead = 12;  // record count, second word, M and padding
}

// Slot -1 equals no widened uint32_t slot, so the first LoadTile after construction or Open goes
// to the index instead of answering from the held block.
CTileRecordIndex::CTileRecordIndex()
    : m_slot(-1),
      m_keyX(0),
      m_keyY(0),
      m_recordCount(0),
      m_secondWord(0),
      m_tableCount(0),
      m_words(nullptr),
      m_halves(nullptr),
      m_points(nullptr) {}

CTileRecordIndex::~CTileRecordIndex() = default;

// Drops the pointers into the held block along with its counts and keys. m_slot is left alone, so
// each caller sets it afterwards.
void CTileRecordIndex::ClearBlock() {
    m_keyX = m_keyY = 0;
    m_recordCount = m_secondWord = 0;
    m_tableCount = 0;
    m_words = m_halves = m_points = nullptr;
}

int CTileRecordIndex::Open(CMapBlockCache* cache, CTileIndex* tileIndex) {
    ClearBlock();
    m_slot = -1;
    int r = OpenIndexed(tileIndex, cache, MAP_SECTION_POI_POINTS);
    if (r) return r;
    if (m_header.version != MAP_VERSION_1500 && m_header.version != MAP_VERSION_1600) return Refuse(MAP_ERR_FORMAT);
    return 0;
}

// Loads the block of one slot and keeps pointers into it rather than copies. They are replaced by
// the next load of another slot, so keys and points must be read before that.
int CTileRecordIndex::LoadTile(uint32_t slot) {
    // A repeated slot costs no read. If its earlier load failed, m_points is still null and the
    // answer is -1 without another try.
    if (static_cast<int64_t>(slot) == m_slot) return m_points ? 0 : -1;
    ClearBlock();
    // Set before the load so that a failure is remembered for this slot too.
    m_slot = slot;
    if (slot > INT32_MAX) return -1;
    const int r = LoadIndexedTile(static_cast<int32_t>(slot));
    if (r) return r;
    const uint8_t* b = Block();
    const uint32_t size = BlockSize();
    if (size < kPointBlockHead) return MAP_ERR_FORMAT;
    const uint32_t n = mapGetU32(b), m = mapGetU16(b + 8);
    const uint64_t pointsAt = kPointBlockHead + 6ull * m;
    // The head is followed by M words, M halves and n points of four bytes. With M = 2 and n = 5
    // the points start at 12 + 12 = 24 and the block needs 44 bytes. The 64-bit sum cannot wrap
    // for a huge n.
    if (pointsAt + 4ull * n > size) return MAP_ERR_FORMAT;
    m_recordCount = n;
    m_secondWord = mapGetU32(b + 4);
    m_tableCount = static_cast<uint16_t>(m);
    m_words = b + kPointBlockHead;
    m_halves = m_words + 4ull * m;
    m_points = b + pointsAt;
    m_keyX = Cell().x;
    m_keyY = Cell().y;
    return 0;
}

// i counts from the first record of the loaded tile, not from the start of the whole table. Each
// point is two signed 16-bit values, x before y, and either output may be null.
int CTileRecordIndex::RecordPoint(uint32_t i, int16_t* x, int16_t* y) const {
    if (!m_points || i >= m_recordCount) return -1;
    if (x) *x = mapGetI16(m_points + 4ull * i);
    if (y) *y = mapGetI16(m_points + 4ull * i + 2);
    return 0;
}

// ---- CPoiTable ---------------------------------------------------------------------------

int mapKeepDigits(const char16_t* text, int n, char16_t* out) {
    // out needs room for up to n units and gets no terminator. Since count does not run ahead of
    // i, out may be the same buffer as text. Digits outside ASCII are dropped like separators.
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (text[i] >= u'0' && text[i] <= u'9') out[count++] = text[i];
    return count;
}

namespace {
// Indexed by the four-bit phone code: 0-9 are the digits, 10 the hyphen, 11 the space, 12 and 13
// the parentheses.
constexpr char16_t kPhoneChars[] = u"0123456789- ()";
// Kind codes of the genre word's bits 14-15.
constexpr uint8_t kKinds[4] = {0, 2, 1, 3};
// Typed text is cut to this length before its digits are copied, which keeps the key array in
// FindPhone from overflowing.
constexpr int kPhoneKeyCapacity = 256;
}  // namespace

CPoiTable::CPoiTable()
    : m_stream(nullptr),
      m_refStream(nullptr),
      m_nameStream(nullptr),
      m_readingStream(nullptr),
      m_cache(nullptr),
      m_nameBuffer(nullptr),
      m_readingBuffer(nullptr),
      m_tileRecords(nullptr),
      m_ownsExt(false),
      m_ext(nullptr),
      m_tag{},
      m_version(0),
      m_records(0),
      m_multiNames(0),
      m_nameEntries(0),
      m_phones(0),
      m_groupPoolLength(0),
      m_namePoolLength(0),
      m_readingPoolLength(0),
      m_maxName(0),
      m_maxReading(0),
      m_phoneBytes(0),
      m_tileSlots(0),
      m_sectionSize(0),
      m_codesAt(0),
      m_phoneOffsetsAt(0),
      m_namesWordAt(0),
      m_extraAt(0),
      m_genreAt(0),
      m_attributeAt(0),
      m_multiAt(0),
      m_phoneEntriesAt(0),
      m_nameEntriesAt(0),
      m_groupRefsAt(0),
      m_textRefsAt(0),
      m_groupPoolAt(0),
      m_namePoolAt(0),
      m_readingPoolAt(0),
      m_phonePoolAt(0),
      m_suppressGroup(0) {}

CPoiTable::~CPoiTable() { Close(); }

// May run on a table that was not opened or only partly opened, as each stream is checked and null
// buffers can be deleted. Zeroing the counts makes later lookups by record, entry or phone number
// fail their range checks.
void CPoiTable::Close() {
    for (CMapStream** s : {&m_stream, &m_refStream, &m_nameStream, &m_readingStream}) {
        if (*s) mapCloseStream(m_cache, *s);
        *s = nullptr;
    }
    // An extension handed in by the caller stays the caller's; only one created in Open is
    // deleted.
    if (m_ownsExt) delete m_ext;
    m_ext = nullptr;
    m_ownsExt = false;
    delete[] m_nameBuffer;
    delete[] m_readingBuffer;
    m_nameBuffer = m_readingBuffer = nullptr;
    m_records = m_multiNames = m_nameEntries = m_phones = m_tileSlots = 0;
    m_groupPoolLength = m_namePoolLength = m_readingPoolLength = 0;
    m_maxName = m_maxReading = m_phoneBytes = 0;
}

// The record index is borrowed and must stay valid while positions are asked for. Close runs
// before m_cache is replaced, because streams of an earlier opening have to be closed against
// their own cache.
int CPoiTable::Open(CMapBlockCache* cache, CTileRecordIndex* records, CNameIndexExt* ext) {
    Close();
    m_cache = cache;
    m_tileRecords = records;
    m_stream = CMapStream::Open(cache, MAP_SECTION_POI);
    if (!m_stream) return MAP_ERR_NOFILE;
    m_sectionSize = mapSectionSize(cache, MAP_SECTION_POI);
    // Failures after the first stream is open go through here, so a failed Open leaves no streams,
    // buffers or counts behind.
    auto refuse = [this](int code) {
        Close();
        return code;
    };
    if (!mapReadSectionHead(m_stream, m_tag, &m_version)) return refuse(MAP_ERR_FORMAT);
    const bool is1500 = m_version == MAP_VERSION_1500;
    if (!is1500 && m_version != MAP_VERSION_1700) return refuse(MAP_ERR_FORMAT);
    // Versions other than 1500 store readings as byte codes, which need the extension for
    // decoding. A 1500 section leaves m_ext null even when the caller passes one.
    if (!is1500) {
        if (ext) {
            m_ext = ext;
        } else {
            m_ext = new (std::nothrow) CNameIndexExt;
            if (!m_ext) return refuse(MAP_ERR_NOMEM);
            // Ownership is noted before the extension is opened, so that refuse also deletes it
            // when that opening fails.
            m_ownsExt = true;
            if (int r = m_ext->Open(cache)) return refuse(r);
        }
    }
    uint8_t h[36];
    if (!mapReadAt(m_stream, h, sizeof h, MAP_SEARCH_COUNTS_AT)) return refuse(MAP_ERR_FORMAT);
    // Counts are widened to 64 bits here so that the offset sums below cannot wrap, whatever the
    // section holds.
    const uint64_t r = mapGetU32(h), x = mapGetU32(h + 4), y = mapGetU32(h + 8), z = mapGetU32(h + 12);
    const uint64_t ga = mapGetU32(h + 16), na = mapGetU32(h + 20), ra = mapGetU32(h + 24);
    const uint64_t pb = h[29], e = mapGetU32(h + 32);
    // The tables lie back to back and no offsets are stored, so each start depends on the one
    // before and the order must not change. For version 1500 with e = 10 and r = 100, counted from
    // the tile table: codes at 40, phone offsets at 440, name words at 840, extras at 1240, genres
    // at 1440, attributes at 1640.
    uint64_t at = MAP_POI_TILE_TABLE_AT + 4 * e;
    m_codesAt = at;
    // Other versions have no code table, so m_codesAt then equals the start of the phone offsets;
    // GetExtraCode tests the version before using it.
    if (is1500) at += 4 * r;
    m_phoneOffsetsAt = at;
    m_namesWordAt = at + 4 * r;
    m_extraAt = m_namesWordAt + 4 * r;
    m_genreAt = m_extraAt + 2 * r;
    m_attributeAt = m_genreAt + 2 * r;
    m_multiAt = mapRoundUp4(m_attributeAt + r);
    m_phoneEntriesAt = m_multiAt + 4 * x;
    m_nameEntriesAt = m_phoneEntriesAt + 4 * z;
    m_groupRefsAt = m_nameEntriesAt + 4 * y;
    m_textRefsAt = m_groupRefsAt + (is1500 ? 0 : 4 * y);
    // Version 1500 has one reference per name entry. Otherwise entries share blocks, and the count
    // is rounded up so that a partly filled last block takes its full size.
    const uint64_t textRefs =
        is1500 ? MAP_POI_TEXT_REF_1500 * y : MAP_POI_TEXT_BLOCK * ((y + MAP_POI_BLOCK_ENTRIES - 1) / MAP_POI_BLOCK_ENTRIES);
    m_groupPoolAt = mapRoundUp2(m_textRefsAt + textRefs);
    m_namePoolAt = m_groupPoolAt + 2 * ga;
    m_readingPoolAt = m_namePoolAt + 2 * na;
    // Readings take two bytes per character in version 1500 and one byte code per character
    // otherwise.
    m_phonePoolAt = m_readingPoolAt + (is1500 ? 2 : 1) * ra;
    // The phone pool comes last, so checking its end covers every table before it. The 32-bit
    // limit on its start is needed because the stream positions set below are 32 bits wide.
    if (m_phonePoolAt + z * pb > m_sectionSize || m_phonePoolAt > UINT32_MAX) return refuse(MAP_ERR_FORMAT);
    m_records = static_cast<uint32_t>(r);
    m_multiNames = static_cast<uint32_t>(x);
    m_nameEntries = static_cast<uint32_t>(y);
    m_phones = static_cast<uint32_t>(z);
    m_groupPoolLength = static_cast<uint32_t>(ga);
    m_namePoolLength = static_cast<uint32_t>(na);
    m_readingPoolLength = static_cast<uint32_t>(ra);
    m_phoneBytes = static_cast<uint8_t>(pb);
    m_maxReading = h[30];
    m_maxName = h[31];
    m_tileSlots = static_cast<uint32_t>(e);
    // Each stream has its own read position, so fetching references, names and readings does not
    // move the position of the main stream.
    m_refStream = CMapStream::Open(cache, MAP_SECTION_POI);
    m_nameStream = CMapStream::Open(cache, MAP_SECTION_POI);
    m_readingStream = CMapStream::Open(cache, MAP_SECTION_POI);
    if (!m_refStream || !m_nameStream || !m_readingStream) return refuse(MAP_ERR_NOFILE);
    m_refStream->position = static_cast<uint32_t>(m_textRefsAt);
    m_nameStream->position = static_cast<uint32_t>(m_namePoolAt);
    m_readingStream->position = static_cast<uint32_t>(m_readingPoolAt);
    // Sized from the longest lengths in the header; ReadName and ReadReading cut their lengths to
    // the same limits before using these buffers.
    m_nameBuffer = new (std::nothrow) uint8_t[2u * m_maxName + 2];
    m_readingBuffer = new (std::nothrow) uint8_t[2u * m_maxReading + 2];
    if (!m_nameBuffer || !m_readingBuffer) return refuse(MAP_ERR_NOMEM);
    return 0;
}

bool CPoiTable::ReadU32(uint64_t table, uint64_t index, uint32_t* value) {
    return mapReadU32At(m_stream, table + 4 * index, value);
}

// n counts bytes, and buffer must hold that many. A pinned view of the cache is copied when
// available; otherwise the bytes are read through buffer. A zero length succeeds without touching
// out.
bool CPoiTable::CopyText(CMapStream* stream, uint64_t at, uint32_t n, void* out, uint8_t* buffer) {
    if (n == 0) return true;
    if (!stream || at + n > m_sectionSize) return false;
    uint32_t isNew = 0;
    const uint8_t* pinned = stream->PinAt(static_cast<uint32_t>(at), n, nullptr, &isNew);
    if (pinned) {
        std::memcpy(out, pinned, n);
        // The pin is given back after the copy, and only when PinAt reported it as new.
        if (isNew) m_cache->Release(pinned);
        return true;
    }
    if (!mapReadAt(stream, buffer, n, at)) return false;
    std::memcpy(out, buffer, n);
    return true;
}

// Offset and length count characters, not bytes. An overlong length is cut before the pool check:
// 60 with a limit of 40 reads 40. The result is the length read, and out is not terminated.
int CPoiTable::ReadName(uint32_t offset, uint32_t n, char16_t* out) {
    n = std::min<uint32_t>(n, m_maxName);
    if (static_cast<uint64_t>(offset) + n > m_namePoolLength) return -1;
    if (!CopyText(m_nameStream, m_namePoolAt + 2ull * offset, 2 * n, out, m_nameBuffer)) return -1;
    return static_cast<int>(n);
}

// The pool check counts characters in both formats, but the byte offset is doubled only for
// version 1500.
int CPoiTable::ReadReading(uint32_t offset, uint32_t n, char16_t* out) {
    n = std::min<uint32_t>(n, m_maxReading);
    if (static_cast<uint64_t>(offset) + n > m_readingPoolLength) return -1;
    if (m_version == MAP_VERSION_1500) {
        if (!CopyText(m_readingStream, m_readingPoolAt + 2ull * offset, 2 * n, out, m_readingBuffer)) return -1;
        return static_cast<int>(n);
    }
    // Byte codes, decoded through the extension.
    uint8_t codes[MAP_POI_TEXT_CAPACITY];
    if (!m_ext || !CopyText(m_readingStream, m_readingPoolAt + offset, n, codes, m_readingBuffer)) return -1;
    m_ext->DecodeCodes(codes, n, out, 0);
    return static_cast<int>(n);
}

// Reads straight into out through the main stream, without the pinning or spare buffer used for
// names and readings.
int CPoiTable::ReadGroup(uint32_t offset, uint32_t n, char16_t* out) {
    n = std::min<uint32_t>(n, MAP_GROUP_MAX_LENGTH);
    if (static_cast<uint64_t>(offset) + n > m_groupPoolLength) return -1;
    if (n && !mapReadAt(m_stream, out, 2ull * n, m_groupPoolAt + 2ull * offset)) return -1;
    return static_cast<int>(n);
}

// Gives offsets in pool characters, not section offsets. The lengths are as stored; the Read
// methods cut them to their limits and check the pools.
int CPoiTable::GetNameRefs(uint32_t entry, uint32_t* groupRef, uint32_t* nameOffset, uint32_t* nameLength,
                           uint32_t* readingOffset, uint32_t* readingLength) {
    if (entry >= m_nameEntries) return -1;
    if (m_version == MAP_VERSION_1500) {
        uint8_t b[MAP_POI_TEXT_REF_1500];
        // The fields are packed without padding: group word at 0, name length at 4, name offset at
        // 5, reading length at 9, reading offset at 10.
        if (!mapReadAt(m_refStream, b, sizeof b, m_textRefsAt + MAP_POI_TEXT_REF_1500 * uint64_t{entry})) return -1;
        *groupRef = mapGetU32(b);
        *nameLength = b[4];
        *nameOffset = mapGetU32(b + 5);
        *readingLength = b[9];
        *readingOffset = mapGetU32(b + 10);
        return 0;
    }
    *groupRef = 0;
    // With m_suppressGroup set the reference stays 0, which EntryTexts takes as no group.
    if (!m_suppressGroup && !ReadU32(m_groupRefsAt, entry, groupRef)) return -1;
    const uint32_t k = entry % MAP_POI_BLOCK_ENTRIES;
    uint8_t b[MAP_POI_TEXT_BLOCK];
    const uint64_t at = m_textRefsAt + MAP_POI_TEXT_BLOCK * uint64_t{entry / MAP_POI_BLOCK_ENTRIES};
    // Only the two bases and the length pairs up to entry k are needed: 14 bytes for k = 2.
    if (!mapReadAt(m_refStream, b, 8 + 2 * (k + 1), at)) return -1;
    const uint32_t nameBase = mapGetU32(b), readingBase = mapGetU32(b + 4);
    // A length of 255 repeats the text before it; the last other length
    // is the entry's, the ones before it lie ahead of it in the pool.
    uint64_t nameSum = 0, readingSum = 0;
    int nameLast = -1, readingLast = -1;
    // Offsets within a block are not stored but summed from the lengths. With base 100 and name
    // lengths 5, 7, 255, entry 2 repeats entry 1: the sum is 12, the last length 7, so the name
    // starts at 100 + 12 - 7 = 105.
    for (uint32_t j = 0; j <= k; ++j) {
        const uint8_t nl = b[8 + 2 * j], rl = b[9 + 2 * j];
        if (nl != MAP_POI_REPEAT_LENGTH) {
            nameSum += nl;
            nameLast = nl;
        }
        if (rl != MAP_POI_REPEAT_LENGTH) {
            readingSum += rl;
            readingLast = rl;
        }
    }
    const uint64_t nameAt = nameLast < 0 ? nameBase : nameBase + nameSum - nameLast;
    const uint64_t readingAt = readingLast < 0 ? readingBase : readingBase + readingSum - readingLast;
    if (nameAt > UINT32_MAX || readingAt > UINT32_MAX) return -1;
    *nameOffset = static_cast<uint32_t>(nameAt);
    *nameLength = nameLast < 0 ? (nameBase & 0xFF) : static_cast<uint32_t>(nameLast);
    *readingOffset = static_cast<uint32_t>(readingAt);
    *readingLength = readingLast < 0 ? ((nameBase >> 8) & 0xFF) : static_cast<uint32_t>(readingLast);
    return 0;
}

// Null outputs are allowed, and a text is not read when both its buffer and its length are null.
// Returns 1 on success, unlike the getters that return 0. Lengths are stored only after all wanted
// texts were read, but text buffers may already be written on failure.
int CPoiTable::EntryTexts(uint32_t entry, uint32_t* groupLink, uint8_t* groupLength, char16_t* group,
                          uint8_t* nameLength, char16_t* name, uint8_t* readingLength, char16_t* reading) {
    uint32_t groupRef, nameAt, nameN, readingAt, readingN;
    if (GetNameRefs(entry, &groupRef, &nameAt, &nameN, &readingAt, &readingN)) return -1;
    // The top six bits are the group's length, so it is at most 63; the masked lower bits are its
    // offset in the group pool.
    const uint32_t groupN = groupRef >> 26, groupAt = groupRef & MAP_POI_GROUP_OFFSET_MASK;
    if (groupLink) *groupLink = groupN ? groupAt : 0;
    char16_t scratch[MAP_POI_TEXT_CAPACITY];
    // When only a length is wanted the text goes to scratch. The three reads may overwrite each
    // other there, since just the returned lengths are used.
    const int g = groupN && (group || groupLength) ? ReadGroup(groupAt, groupN, group ? group : scratch) : 0;
    const int n = name || nameLength ? ReadName(nameAt, nameN, name ? name : scratch) : 0;
    const int r = reading || readingLength ? ReadReading(readingAt, readingN, reading ? reading : scratch) : 0;
    if (g < 0 || n < 0 || r < 0) return -1;
    if (groupLength) *groupLength = static_cast<uint8_t>(g);
    if (nameLength) *nameLength = static_cast<uint8_t>(n);
    if (readingLength) *readingLength = static_cast<uint8_t>(r);
    return 1;
}

int CPoiTable::GetEntry(uint32_t entry, uint32_t* groupLink, uint8_t* groupLength, char16_t* group,
                        uint8_t* nameLength, char16_t* name, uint8_t* readingLength, char16_t* reading) {
    if (!m_stream) return -1;
    return EntryTexts(entry, groupLink, groupLength, group, nameLength, name, readingLength, reading);
}

int CPoiTable::GetNameEntry(uint32_t entry, uint32_t* record, uint8_t* nameNumber) {
    uint32_t v;
    if (entry >= m_nameEntries || !ReadU32(m_nameEntriesAt, entry, &v)) return -1;
    // The record number is checked against the table here, so a successful answer can be used
    // directly as a record. The top four bits carry the name number.
    if ((v & MAP_POI_RECORD_MASK) >= m_records) return -1;
    if (record) *record = v & MAP_POI_RECORD_MASK;
    if (nameNumber) *nameNumber = static_cast<uint8_t>(v >> 28);
    return 1;
}

int CPoiTable::GetRecordTexts(uint32_t record, uint8_t nameNumber, uint8_t* groupLength, char16_t* group,
                              uint8_t* nameLength, char16_t* name, uint8_t* readingLength, char16_t* reading) {
    uint32_t word;
    if (record >= m_records || !ReadU32(m_namesWordAt, record, &word)) return -1;
    const uint32_t count = word >> 28;
    // A name number past the record's names is not an error: the lengths become 0, the text
    // buffers stay untouched and the result is still 1.
    if (nameNumber >= count) {
        if (groupLength) *groupLength = 0;
        if (nameLength) *nameLength = 0;
        if (readingLength) *readingLength = 0;
        return 1;
    }
    uint32_t entry = word & MAP_POI_NAME_ENTRY_MASK;
    // A single name's entry is held in the word itself. With more, the word holds an index into
    // the multi-name table: count 3, index 40 and name number 2 read element 42.
    if (count > 1) {
        const uint64_t at = static_cast<uint64_t>(entry) + nameNumber;
        if (at >= m_multiNames || !ReadU32(m_multiAt, at, &entry)) return -1;
        entry &= MAP_POI_NAME_ENTRY_MASK;
    }
    return EntryTexts(entry, nullptr, groupLength, group, nameLength, name, readingLength, reading);
}

int CPoiTable::GetGenre(uint32_t record, uint16_t* genre, uint8_t* kind) {
    uint8_t b[2];
    if (record >= m_records || !mapReadAt(m_stream, b, 2, m_genreAt + 2ull * record)) return -1;
    const uint16_t w = mapGetU16(b);
    if (genre) *genre = w & MAP_POI_GENRE_MASK;
    // The stored bits are not the kind itself: 1 becomes 2 and 2 becomes 1, so a word of 0x4000
    // gives kind 2.
    if (kind) *kind = kKinds[w >> 14];
    return 0;
}

int CPoiTable::GetExtraCode(uint32_t record, uint32_t* code) {
    // Other versions succeed without writing code, so the caller has to give it a value
    // beforehand.
    if (m_version != MAP_VERSION_1500) return 0;
    uint32_t v;
    if (record >= m_records || !ReadU32(m_codesAt, record, &v)) return -1;
    if (code) *code = v;
    return 0;
}

int CPoiTable::GetAttribute(uint32_t record, uint8_t* attribute) {
    uint8_t v;
    if (record >= m_records || !mapReadAt(m_stream, &v, 1, m_attributeAt + record)) return -1;
    if (attribute) *attribute = v;
    return 0;
}

int CPoiTable::PhoneRecord(uint32_t phoneEntry, uint32_t* record) {
    uint32_t v;
    if (phoneEntry >= m_phones || !ReadU32(m_phoneEntriesAt, phoneEntry, &v)) return -1;
    if ((v & MAP_POI_RECORD_MASK) >= m_records) return -1;
    if (record) *record = v & MAP_POI_RECORD_MASK;
    return 0;
}

// Binary search over ascending first-record numbers; a slot's records run from its own entry up to
// the next one. Fewer than three entries leave nothing to search and give -1.
int CPoiTable::TileOfRecord(uint32_t record, uint32_t* slot, uint32_t* firstRecord) {
    // Entries 0 and E - 1 only bound the table: the slots are 1 to E - 2.
    // Searching those alone also finds slot 1 when the range narrows to
    // entries 0 and 1.
    int64_t low = 1, high = static_cast<int64_t>(m_tileSlots) - 2;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        uint8_t b[8];
        if (!mapReadAt(m_stream, b, 8, MAP_POI_TILE_TABLE_AT + 4ull * static_cast<uint64_t>(mid))) return -1;
        const uint32_t first = mapGetU32(b), next = mapGetU32(b + 4);
        // Testing the next entry first skips empty slots. With entries 0, 0, 10, 10, 25, record 12
        // tries slot 2, whose range 10 to 10 is empty, and then finds slot 3 with first record 10.
        if (next <= record) {
            low = mid + 1;
        } else if (first <= record) {
            if (slot) *slot = static_cast<uint32_t>(mid);
            if (firstRecord) *firstRecord = first;
            return 0;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// The tile table gives the slot and its first record, and the difference is the record's index
// within the tile. This changes the tile held by the shared record index.
int CPoiTable::GetPosition(uint32_t record, int16_t* tileKeyX, int16_t* tileKeyY, int16_t* x, int16_t* y) {
    uint32_t slot, first;
    if (record >= m_records || !m_tileRecords || TileOfRecord(record, &slot, &first)) return -1;
    if (m_tileRecords->LoadTile(slot) || m_tileRecords->RecordPoint(record - first, x, y)) return -1;
    if (tileKeyX) *tileKeyX = m_tileRecords->KeyX();
    if (tileKeyY) *tileKeyY = m_tileRecords->KeyY();
    return 0;
}

// offset counts bytes in the phone pool. out must hold MAP_PHONE_MAX_LENGTH characters and gets no
// added terminator; the result is the length.
int CPoiTable::DecodePhone(uint32_t offset, char16_t* out) {
    const uint64_t pool = static_cast<uint64_t>(m_phones) * m_phoneBytes;
    uint8_t bytes[256];
    if (static_cast<uint64_t>(offset) + m_phoneBytes > pool ||
        !mapReadAt(m_stream, bytes, m_phoneBytes, m_phonePoolAt + offset))
        return -1;
    int n = 0;
    for (uint32_t i = 0; i < 2u * m_phoneBytes && n < MAP_PHONE_MAX_LENGTH; ++i) {
        // Two codes per byte, low half first: bytes 0x30 0x12 read as 0321.
        const uint8_t code = (bytes[i / 2] >> (4 * (i % 2))) & 0x0F;
        if (code == MAP_PHONE_END) break;
        out[n++] = code == MAP_PHONE_NUL ? u'\0' : kPhoneChars[code];
    }
    return n;
}

int CPoiTable::GetPhone(uint32_t record, uint8_t* length, char16_t* text) {
    uint32_t offset;
    // The stored value is a byte offset into the phone pool, not an entry number. A record without
    // a phone also gives -1.
    if (record >= m_records || !ReadU32(m_phoneOffsetsAt, record, &offset) || offset == MAP_POI_NO_PHONE) return -1;
    char16_t buffer[MAP_PHONE_MAX_LENGTH];
    const int n = DecodePhone(offset, text ? text : buffer);
    if (n < 0) return -1;
    if (length) *length = static_cast<uint8_t>(n);
    return 0;
}

// Phone entries have a fixed size, so entry 3 with 8 bytes each starts at byte 24. digits must
// have room for MAP_PHONE_MAX_LENGTH characters.
int CPoiTable::PhoneDigits(uint32_t entry, char16_t* digits, char16_t* text, int* textLength) {
    char16_t buffer[MAP_PHONE_MAX_LENGTH];
    char16_t* t = text ? text : buffer;
    const int n = DecodePhone(entry * static_cast<uint32_t>(m_phoneBytes), t);
    if (n < 0) return -1;
    if (textLength) *textLength = n;
    return mapKeepDigits(t, n, digits);
}

// Compares digits alone, so separators in the typed text do not matter for the search itself. It
// relies on the phone entries being sorted by their digits; k is passed as the comparison limit so
// that a partial number can match.
int CPoiTable::FindPhone(const char16_t* text, uint32_t length, uint32_t* record, char16_t* phone,
                         uint8_t* phoneLength) {
    if (length == 0 || m_phones == 0 || !m_stream) return -1;
    length = std::min<uint32_t>(length, kPhoneKeyCapacity);
    char16_t key[kPhoneKeyCapacity];
    const int k = mapKeepDigits(text, static_cast<int>(length), key);
    char16_t digits[MAP_PHONE_MAX_LENGTH];
    // Signed bounds: high may go below low at 0 without wrapping.
    int64_t low = 0, high = static_cast<int64_t>(m_phones) - 1, found = -1;
    int compared = 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        const int d = PhoneDigits(static_cast<uint32_t>(mid), digits, nullptr, nullptr);
        if (d < 0) return -1;
        compared = platCompareUtf16N(key, k, digits, d, k);
        if (compared < 0) {
            high = mid - 1;
        } else if (compared > 0) {
            low = mid + 1;
        } else {
            found = mid;
            // With one entry left, high = mid would no longer shrink the range and the loop would
            // not end.
            if (low == high) break;
            // Keeps the match in the range while looking further left, so the first of several
            // matches wins. With matches at 4 to 6 of entries 0 to 9, the search tries 4, 2, 3 and
            // again 4.
            high = mid;
        }
    }
    if (compared != 0 || found < 0) return -1;
    uint32_t chosen = static_cast<uint32_t>(found);
    if (static_cast<uint32_t>(k) < length) {
        // Separators typed too: prefer a number written the same way.
        char16_t stored[MAP_PHONE_MAX_LENGTH];
        // Matching entries are neighbours, so the scan goes forward from the first and stops when
        // the digits differ. If none is written as typed, the first match stays chosen.
        for (uint32_t e = chosen; e < m_phones; ++e) {
            int storedLength = 0;
            const int d = PhoneDigits(e, digits, stored, &storedLength);
            if (d < 0 || platCompareUtf16N(key, k, digits, d, k) != 0) break;
            if (static_cast<uint32_t>(storedLength) >= length &&
                platCompareUtf16N(text, static_cast<int>(length), stored, storedLength, static_cast<int>(length)) == 0) {
                chosen = e;
                break;
            }
        }
    }
    char16_t buffer[MAP_PHONE_MAX_LENGTH];
    char16_t* out = phone ? phone : buffer;
    const int n = DecodePhone(chosen * static_cast<uint32_t>(m_phoneBytes), out);
    uint32_t r;
    // The phone text may already be written when this fails; the record and length are set only on
    // success.
    if (n < 0 || PhoneRecord(chosen, &r)) return -1;
    if (phoneLength) *phoneLength = static_cast<uint8_t>(n);
    if (record) *record = r;
    return 0;
}

// Returns 1 on success. On -1 the detail may be partly filled and must not be used. A name number
// beyond the record's names still succeeds, with empty texts.
int CPoiTable::GetDetail(uint32_t record, uint8_t nameNumber, PoiDetail* detail) {
    if (GetPosition(record, &detail->tileKeyX, &detail->tileKeyY, &detail->x, &detail->y)) return -1;
    if (GetGenre(record, &detail->genre, &detail->kind)) return -1;
    // Success is 1 here rather than 0, hence the different test. The null arguments skip reading
    // the pronunciation.
    if (GetRecordTexts(record, nameNumber, &detail->groupLength, detail->group, &detail->nameLength, detail->name,
                       nullptr, nullptr) != 1)
        return -1;
    if (GetExtraCode(record, &detail->code)) return -1;
    // A place without a phone number is still shown.
    if (GetPhone(record, &detail->phoneLength, detail->phone)) detail->phoneLength = 0;
    if (GetAttribute(record, &detail->attribute)) return -1;
    return 1;
}
