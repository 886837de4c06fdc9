/*
 * Loads the two name-index sections and turns an area and genre code into a set of name ids.
 * CNameIndexExt copies its tables into memory and then translates characters, codes and units
 * without the stream, while CNameIndex keeps its stream open and reads its tables by offset. Open
 * fixes those offsets, AttachExt relies on the version Open found, and Prepare has to run before
 * NextMatch or a search, because it fills the bit set both of them read. Prepare finds the area's
 * entry for the genre, and Collect decodes that entry's record list into the set.
 */
#include "cycling/map/search/map_name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "cycling/map/search/map_name_keys.h"

// ---- CNameIndexExt ---------------------------------------------------------------------

CNameIndexExt::CNameIndexExt()
    : m_open(false),
      m_version(0),
      m_alphabetSize(0),
      m_tableM(0),
      m_tableN(0),
      m_sequenceLength(0),
      m_groupCount(0),
      m_groupSizes{},
      m_groups{},
      m_alphabet(nullptr),
      m_unusedK(nullptr),
      m_expansions(nullptr),
      m_sequence(nullptr),
      m_unusedM(nullptr),
      m_unusedN(nullptr),
      m_unitCount(0),
      m_units(nullptr) {}

CNameIndexExt::~CNameIndexExt() { Close(); }

void CNameIndexExt::Close() {
    for (char16_t*& g : m_groups) {
        delete[] g;
        g = nullptr;
    }
    delete[] m_alphabet;
    delete[] m_unusedK;
    delete[] m_expansions;
    delete[] m_sequence;
    delete[] m_unusedM;
    delete[] m_unusedN;
    delete[] m_units;
    m_alphabet = nullptr;
    m_unusedK = m_expansions = m_sequence = m_unusedM = m_unusedN = nullptr;
    m_units = nullptr;
    m_alphabetSize = m_unitCount = m_tableM = 0;
    m_tableN = m_sequenceLength = m_groupCount = 0;
    m_groupSizes[0] = m_groupSizes[1] = 0;
    m_open = false;
}

// Load may fail with some tables already allocated, so a failure goes through Close, which frees
// whatever exists. The stream is closed on both paths because nothing is read from it afterwards.
int CNameIndexExt::Open(CMapBlockCache* cache) {
    Close();
    CMapStream* stream = CMapStream::Open(cache, MAP_SECTION_NAME_INDEX_EXT);
    if (!stream) return MAP_ERR_NOFILE;
    const int r = Load(stream, mapSectionSize(cache, MAP_SECTION_NAME_INDEX_EXT));
    mapCloseStream(cache, stream);
    if (r) {
        Close();
        return r;
    }
    m_open = true;
    return 0;
}

namespace {
template <class T>
T* allocate(uint64_t n) {
    // The extra element leaves a table of count 0 with one readable entry, and the empty
    // parentheses zero the whole array.
    return new (std::nothrow) T[n + 1]();
}
}  // namespace

int CNameIndexExt::Load(CMapStream* stream, uint64_t sectionSize) {
    uint8_t h[34];
    if (!mapReadAt(stream, h, sizeof h, 0)) return MAP_ERR_FORMAT;
    m_version = mapGetU16(h + 16);
    if (m_version != MAP_VERSION_1500) return MAP_ERR_FORMAT;
    const uint64_t k = mapGetU16(h + 18), m = mapGetU16(h + 20), n = h[22], l = h[23] & 0x3F;
    const uint64_t e = mapGetU16(h + 28), start0 = mapGetU16(h + 30), start1 = mapGetU16(h + 32);
    // The three values are ascending boundaries counted in characters, and the group sizes are
    // their differences. With 0, 80 and 170 the groups hold 80 and 90 characters. A difference
    // above 255 is refused because the sizes are stored in bytes.
    if (start0 > start1 || start1 > e || start1 - start0 > 255 || e - start1 > 255) return MAP_ERR_FORMAT;
    const uint64_t sizes[MAP_DECODE_GROUPS] = {start1 - start0, e - start1};
    // The group characters end at p. Three u16 tables of k entries and the sequence pool of l
    // entries follow, which puts the unit count at q. With e = 170, k = 100 and l = 20, p is 374
    // and q is 1014.
    const uint64_t p = 34 + 2 * e;
    const uint64_t q = p + 6 * k + 2 * l;
    uint8_t hb[2];
    if (!mapReadAt(stream, hb, 2, q)) return MAP_ERR_FORMAT;
    const uint64_t units = mapGetU16(hb);
    if (units > MAP_MAX_UNITS) return MAP_ERR_FORMAT;
    const uint64_t r = mapRoundUp4(q + 2);
    const uint64_t unusedMAt = r + 4 * units, unusedNAt = unusedMAt + 2 * (m + 1);
    const uint64_t poolAt = unusedNAt + 2 * (n + 1);
    // Only the start of the code pool can be checked here. Each unit has its own offset and
    // length, so the loop below checks every unit's end against the section.
    if (poolAt > sectionSize) return MAP_ERR_FORMAT;

    for (int g = 0; g < MAP_DECODE_GROUPS; ++g)
        if (!(m_groups[g] = allocate<char16_t>(sizes[g]))) return MAP_ERR_NOMEM;
    m_alphabet = allocate<char16_t>(k);
    m_unusedK = allocate<uint16_t>(k);
    m_expansions = allocate<uint16_t>(k);
    m_sequence = allocate<uint16_t>(l);
    m_unusedM = allocate<uint16_t>(m + 1);
    m_unusedN = allocate<uint16_t>(n + 1);
    m_units = allocate<uint8_t>(9 * units);
    if (!m_alphabet || !m_unusedK || !m_expansions || !m_sequence || !m_unusedM || !m_unusedN || !m_units)
        return MAP_ERR_NOMEM;
    // The u16 tables are filled with raw bytes, without mapGetU16, so their stored byte order has
    // to be that of the machine.
    const bool read = mapReadAt(stream, m_groups[0], 2 * sizes[0], 34) &&
                      mapReadAt(stream, m_groups[1], 2 * sizes[1], 34 + 2 * sizes[0]) &&
                      mapReadAt(stream, m_alphabet, 2 * k, p) && mapReadAt(stream, m_unusedK, 2 * k, p + 2 * k) &&
                      mapReadAt(stream, m_expansions, 2 * k, p + 4 * k) &&
                      mapReadAt(stream, m_sequence, 2 * l, p + 6 * k) &&
                      mapReadAt(stream, m_unusedM, 2 * (m + 1), unusedMAt) &&
                      mapReadAt(stream, m_unusedN, 2 * (n + 1), unusedNAt);
    if (!read) return MAP_ERR_FORMAT;
    for (uint64_t j = 0; j < units; ++j) {
        uint8_t ref[4];
        if (!mapReadAt(stream, ref, 4, r + 4 * j)) return MAP_ERR_FORMAT;
        const uint32_t v = mapGetU32(ref);
        const uint64_t at = poolAt + (v & MAP_TEXT_OFFSET_MASK);
        // Three bits give a length of 0 to 7, so a unit always fits the 9-byte record of one
        // length byte and up to eight codes. A reference of 0x05000000 has length 5.
        const uint8_t length = (v >> 24) & 7;
        uint8_t* unit = m_units + 9 * j;
        unit[0] = length;
        if (at + length > sectionSize || !mapReadAt(stream, unit + 1, length, at)) return MAP_ERR_FORMAT;
    }
    // The sizes are published only after every read has succeeded. Until then they keep the zeros
    // set by Close, so the lookups treat a half-loaded object as empty.
    m_alphabetSize = static_cast<uint16_t>(k);
    m_tableM = static_cast<uint16_t>(m);
    m_tableN = static_cast<uint8_t>(n);
    m_sequenceLength = static_cast<uint8_t>(l);
    m_groupCount = MAP_DECODE_GROUPS;
    m_groupSizes[0] = static_cast<uint8_t>(sizes[0]);
    m_groupSizes[1] = static_cast<uint8_t>(sizes[1]);
    m_unitCount = static_cast<uint16_t>(units);
    return 0;
}

void CNameIndexExt::DecodeCodes(const uint8_t* codes, uint32_t n, char16_t* out, uint32_t selector) const {
    const uint32_t size0 = m_groupSizes[0];
    if (size0 == 0 && m_groupSizes[1] == 0) {
        for (uint32_t i = 0; i < n; ++i) out[i] = codes[i];
        return;
    }
    // With 80 characters in group 0, code 1 gives its first character and code 80 its last, while
    // code 81 with selector 0 gives the first of group 1. Code 0 fits neither branch and stays
    // MAP_UNKNOWN_CHAR.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = codes[i];
        char16_t ch = MAP_UNKNOWN_CHAR;
        if (c >= 1 && c - 1 < size0) {
            ch = m_groups[0][c - 1];
        } else if (c > size0) {
            // The sum is 64 bits wide so that a selector of 0xFFFFFFFF fails the group test
            // instead of wrapping round to group 0.
            const uint64_t group = 1ull + selector, index = c - size0 - 1;
            if (group < MAP_DECODE_GROUPS && index < m_groupSizes[group]) ch = m_groups[group][index];
        }
        out[i] = ch;
    }
}

// The count is cleared first, so each failing return leaves a slot that compares equal to nothing.
// The binary search needs the alphabet in ascending order.
int CNameIndexExt::ExpandSlot(KeySlot* slot) const {
    slot->count = 0;
    if (m_alphabetSize == 0) return -1;
    const char16_t* begin = m_alphabet;
    const char16_t* end = begin + m_alphabetSize;
    const char16_t* at = std::lower_bound(begin, end, slot->ch);
    if (at == end || *at != slot->ch) return -1;
    const uint16_t w = m_expansions[at - m_alphabet];
    const uint32_t count = (w >> 14) + 1u;
    const uint32_t index = (w >> 8) & MAP_EXPANSION_INDEX_MASK;
    // The further codes must lie in the sequence pool.
    if (count > 1 && index + count - 1 > m_sequenceLength) return -1;
    slot->codes[0] = w & 0xFF;
    for (uint32_t j = 1; j < count; ++j) slot->codes[j] = m_sequence[index + j - 1] & 0xFF;
    slot->count = static_cast<uint8_t>(count);
    return 0;
}

// Stops at the first character that cannot be expanded, and the slots after it keep whatever
// counts and codes they had.
int CNameIndexExt::ExpandKey(KeySlot* slots, uint32_t n) const {
    if (n == 0 || m_alphabetSize == 0) return -1;
    for (uint32_t i = 0; i < n; ++i)
        if (ExpandSlot(&slots[i])) return -1;
    return 0;
}

// The returned pointer leads into m_units, so it is valid only until Close or the next Open.
const uint8_t* CNameIndexExt::UnitCodes(uint32_t j, uint8_t* length) const {
    if (j >= m_unitCount) return nullptr;
    if (length) *length = m_units[9 * j];
    return m_units + 9 * j + 1;
}

// ---- CNameIndexBuffer ---------------------------------------------------------------------

CNameIndexBuffer::~CNameIndexBuffer() { delete[] m_words; }

// The buffer only grows: a smaller range reuses the words already there, and 65 ids take two
// words. If the allocation fails, the old buffer stays owned but the range becomes empty, so Set,
// Test and Next all refuse before touching it.
bool CNameIndexBuffer::Reset(uint32_t lo, uint32_t count) {
    const uint32_t words = static_cast<uint32_t>((static_cast<uint64_t>(count) + 63) / 64);
    if (words > m_capacity) {
        auto* fresh = new (std::nothrow) uint64_t[words];
        if (!fresh) {
            m_lo = m_count = 0;
            return false;
        }
        delete[] m_words;
        m_words = fresh;
        m_capacity = words;
    }
    m_lo = lo;
    m_count = count;
    ClearAll();
    return true;
}

void CNameIndexBuffer::ClearAll() {
    if (m_words) std::memset(m_words, 0, sizeof(uint64_t) * ((static_cast<uint64_t>(m_count) + 63) / 64));
}

void CNameIndexBuffer::SetAll() {
    const uint32_t full = m_count / 64;
    for (uint32_t i = 0; i < full; ++i) m_words[i] = ~0ull;
    // For 70 ids the second word becomes 0x3F, leaving the bits past the range clear. For a
    // multiple of 64 there is no partial word, and m_words[full] would lie beyond the range.
    if (m_count % 64) m_words[full] = (1ull << (m_count % 64)) - 1;
}

// The result tells a new id from a repeated one, which lets Collect count distinct ids. Comparing
// id - m_lo with the count avoids the overflow that m_lo + m_count could have.
bool CNameIndexBuffer::Set(uint32_t id) {
    if (id < m_lo || id - m_lo >= m_count) return false;
    const uint32_t i = id - m_lo;
    const uint64_t bit = 1ull << (i & 63);
    if (m_words[i >> 6] & bit) return false;
    m_words[i >> 6] |= bit;
    return true;
}

int64_t CNameIndexBuffer::Next(uint32_t from) const {
    if (from < m_lo) from = m_lo;
    uint64_t i = from - m_lo;
    if (i >= m_count) return -1;
    const uint64_t words = (static_cast<uint64_t>(m_count) + 63) / 64;
    uint64_t w = i >> 6;
    // Masks off the bits below the starting id in the first word only. Starting 70 above m_lo
    // means word 1 with its bits 0 to 5 dropped; later words are taken whole.
    uint64_t bits = m_words[w] & (~0ull << (i & 63));
    while (!bits) {
        if (++w >= words) return -1;
        bits = m_words[w];
    }
    const uint64_t found = w * 64 + std::countr_zero(bits);
    return found < m_count ? static_cast<int64_t>(m_lo + found) : -1;
}

// ---- CNameIndex ------------------------------------------------------------------------------

namespace {
constexpr uint32_t kScratchUnits = 65536;  // 128 KB while Prepare runs
}

CNameIndex::CNameIndex()
    : m_stream(nullptr),
      m_cache(nullptr),
      m_ownsExt(false),
      m_ext(nullptr),
      m_tag{},
      m_version(0),
      m_areas(0),
      m_entries(0),
      m_poolLength(0),
      m_ids(0),
      m_extraWord(0),
      m_t0(0),
      m_t1(0),
      m_t2(0),
      m_t3(0),
      m_t4(0),
      m_sectionSize(0),
      m_rowCounts(nullptr),
      m_rowStarts(nullptr),
      m_rowCount(0),
      m_matchCount(0),
      m_keys(nullptr),
      m_starts{},
      m_lows(nullptr),
      m_follows(nullptr) {}

CNameIndex::~CNameIndex() { Close(); }

// m_keys holds the same stream pointer, so it is deleted before the stream is closed. An extension
// is deleted only if AttachExt created it, as one passed in belongs to the caller.
void CNameIndex::Close() {
    delete m_keys;
    m_keys = nullptr;
    if (m_stream) mapCloseStream(m_cache, m_stream);
    m_stream = nullptr;
    if (m_ownsExt) delete m_ext;
    m_ext = nullptr;
    m_ownsExt = false;
    delete[] m_rowCounts;
    delete[] m_rowStarts;
    m_rowCounts = nullptr;
    m_rowStarts = nullptr;
    m_rowCount = 0;
    m_areas = m_entries = m_poolLength = m_ids = m_matchCount = 0;
    m_matches.Reset(0, 0);
}

bool CNameIndex::ReadU32(uint64_t table, uint64_t index, uint32_t* value) {
    return mapReadU32At(m_stream, table + 4 * index, value);
}

int CNameIndex::Open(CMapBlockCache* cache, uint32_t rowCount) {
    Close();
    m_cache = cache;
    m_stream = CMapStream::Open(cache, MAP_SECTION_NAME_INDEX);
    if (!m_stream) return MAP_ERR_NOFILE;
    m_sectionSize = mapSectionSize(cache, MAP_SECTION_NAME_INDEX);
    // From here on the stream is open, so every failure has to go through this helper to release
    // it along with the arrays allocated so far.
    auto refuse = [this](int code) {
        Close();
        return code;
    };
    if (!mapReadSectionHead(m_stream, m_tag, &m_version)) return refuse(MAP_ERR_FORMAT);
    if (m_version != MAP_VERSION_1500 && m_version != MAP_VERSION_1700) return refuse(MAP_ERR_FORMAT);
    m_rowCounts = new (std::nothrow) uint8_t[rowCount + 1ull]();
    m_rowStarts = new (std::nothrow) uint32_t[rowCount + 1ull];
    if (!m_rowCounts || !m_rowStarts) return refuse(MAP_ERR_NOMEM);
    m_rowCount = rowCount;
    std::fill(m_rowStarts, m_rowStarts + rowCount, MAP_NO_ROW_START);
    uint8_t c[20];
    const bool is1700 = m_version == MAP_VERSION_1700;
    if (!mapReadAt(m_stream, c, is1700 ? 20 : 16, MAP_SEARCH_COUNTS_AT)) return refuse(MAP_ERR_FORMAT);
    const uint64_t g = mapGetU32(c), p = mapGetU32(c + 4), q = mapGetU32(c + 8), r = mapGetU32(c + 12);
    m_extraWord = is1700 ? mapGetU32(c + 16) : 0;
    m_t0 = is1700 ? 536 : 528;
    // In order, the tables hold the first entry of each area (u32), the genre code of each entry
    // (u16), the record list start of each entry (u32) and the u16 pool of the lists. The sums are
    // 64 bits wide so that large counts cannot wrap. In version 0x1500, g = 3, p = 5 and q = 7
    // give 540, 552, 572 and 588.
    m_t1 = m_t0 + 4 * g;
    m_t2 = mapRoundUp4(m_t1 + 2 * p);
    m_t3 = m_t2 + 4 * p;
    m_t4 = mapRoundUp4(m_t3 + 2 * q);
    if (m_t3 + 2 * q > m_sectionSize || r > MAP_MAX_NAME_IDS) return refuse(MAP_ERR_FORMAT);
    m_areas = static_cast<uint32_t>(g);
    m_entries = static_cast<uint32_t>(p);
    m_poolLength = static_cast<uint32_t>(q);
    m_ids = static_cast<uint32_t>(r);
    if (is1700) {
        // The key index takes a 32-bit offset. Clamping keeps a larger m_t4 from being cut down to
        // a small offset that points into other tables.
        m_keys = new (std::nothrow) CNameKeyIndex(m_stream, static_cast<uint32_t>(std::min<uint64_t>(m_t4, UINT32_MAX)),
                                                  m_sectionSize);
        if (!m_keys) return refuse(MAP_ERR_NOMEM);
    }
    return 0;
}

// If opening a created extension fails, the object stays attached and owned but has an empty
// alphabet, so expanding any key character through it fails.
int CNameIndex::AttachExt(CNameIndexExt* ext) {
    if (m_version != MAP_VERSION_1700) return -1;
    if (m_ownsExt) delete m_ext;
    m_ownsExt = ext == nullptr;
    if (ext) {
        m_ext = ext;
        return 0;
    }
    m_ext = new (std::nothrow) CNameIndexExt;
    if (!m_ext) {
        m_ownsExt = false;
        return MAP_ERR_NOMEM;
    }
    return m_ext->Open(m_cache);
}

namespace {
// A window of u16 units of a section range, refilled as the reader moves on.
class CUnitWindow {
public:
    CUnitWindow(CMapStream* stream, uint64_t at, uint32_t length, uint16_t* buffer, uint32_t capacity)
        : m_stream(stream), m_at(at), m_length(length), m_buffer(buffer), m_capacity(capacity) {}
    // Unit i of the range; false when it cannot be read.
    bool Get(uint32_t i, uint16_t* value) {
        if (i >= m_length) return false;
        // A miss loads the window from i onward, which suits readers that move forward; a step
        // back before m_first causes another read. m_count starts at 0 and returns to 0 after a
        // failed read, so the next call reads again instead of using stale units.
        if (i < m_first || i >= m_first + m_count) {
            m_first = i;
            m_count = std::min(m_capacity, m_length - i);
            if (!mapReadAt(m_stream, m_buffer, 2ull * m_count, m_at + 2ull * i)) {
                m_count = 0;
                return false;
            }
        }
        *value = m_buffer[i - m_first];
        return true;
    }

private:
    CMapStream* m_stream;
    uint64_t m_at;
    uint32_t m_length;
    uint16_t* m_buffer;
    uint32_t m_capacity;
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};
}  // namespace

int CNameIndex::Prepare(CGenreTree* /*genres*/, uint32_t area, uint16_t genreCode) {
    // Everything from the previous call is cleared before any check, so a return of -1 leaves no
    // old matches or row starts behind.
    m_matchCount = 0;
    const bool haveSet = m_matches.Reset(0, m_ids);
    if (m_rowCounts) std::fill(m_rowCounts, m_rowCounts + m_rowCount, uint8_t{0});
    if (m_rowStarts) std::fill(m_rowStarts, m_rowStarts + m_rowCount, MAP_NO_ROW_START);
    if (!m_stream || !haveSet || area >= m_areas) return -1;
    // This case needs no record list, since every id belongs to the set. The row starts are not
    // filled here and stay at MAP_NO_ROW_START.
    if (m_version == MAP_VERSION_1700 && area == 0 && genreCode == MAP_ALL_GENRES) {
        m_matches.SetAll();
        m_matchCount = m_ids;
        if (m_keys) m_keys->SelectBlock(0, 0);
        return 0;
    }
    // An area's entries end where the next area's begin, and the last area runs to the end of the
    // table, hence the default for end.
    uint32_t first, end = m_entries;
    if (!ReadU32(m_t0, area, &first) || (area + 1 < m_areas && !ReadU32(m_t0, area + 1ull, &end))) return -1;
    if (first > end || end > m_entries) return -1;
    auto* scratch = new (std::nothrow) uint16_t[kScratchUnits];
    if (!scratch) return -1;
    CUnitWindow codes(m_stream, m_t1, m_entries, scratch, kScratchUnits);
    for (uint32_t j = first; j < end; ++j) {
        uint16_t code;
        if (!codes.Get(j, &code)) break;
        if (code == genreCode) {
            // Collect reuses the scratch buffer and overwrites the genre codes in it, so the scan
            // must not continue after this call. A genre with no entry in the area leaves the set
            // empty, and Prepare still returns 0.
            Collect(j, scratch, kScratchUnits);
            break;
        }
    }
    delete[] scratch;
    if (m_keys) m_keys->SelectBlock(0, 0);
    return 0;
}

// The masks first give the number of initial syllables in each kana row. The runs then follow in
// syllable order, and each flagged run uses up one count of the current row. If row 0 has two
// syllables, the first two flagged runs belong to it and the third goes to the next row with a
// count.
int CNameIndex::Collect(uint32_t entry, uint16_t* scratch, uint32_t scratchUnits) {
    uint32_t start, end = m_poolLength;
    if (!ReadU32(m_t2, entry, &start) || (entry + 1 < m_entries && !ReadU32(m_t2, entry + 1ull, &end))) return -1;
    if (start > end || end > m_poolLength || end - start < MAP_RECORD_LIST_MASKS) return -1;
    const uint32_t length = end - start;
    CUnitWindow list(m_stream, m_t3 + 2ull * start, length, scratch, scratchUnits);
    for (uint32_t m = 0; m < MAP_RECORD_LIST_MASKS; ++m) {
        uint16_t mask;
        if (!list.Get(m, &mask)) return -1;
        for (int b = 0; b < 16; ++b) {
            // The cast turns a negative row into a very large number, so one comparison rejects
            // rows on both sides of the range. The three masks have 48 bits together, so a byte
            // counter cannot overflow.
            const int row = mapKanaRowOf(static_cast<int>(16 * m) + b);
            if ((mask >> b) & 1 && static_cast<uint32_t>(row) < m_rowCount) ++m_rowCounts[row];
        }
    }
    uint32_t row = 0;
    uint32_t pos = MAP_RECORD_LIST_MASKS;
    while (pos + 2 <= length) {
        uint16_t head, count;
        if (!list.Get(pos, &head) || !list.Get(pos + 1, &count)) return -1;
        pos += 2;
        // A run longer than its list ends with the list.
        const uint32_t n = std::min<uint32_t>(count, length - pos);
        // A run's ids share their upper half. A head of 0x8001 starts a syllable and gives
        // 0x10000, so a low of 5 means id 65541.
        const uint32_t high = static_cast<uint32_t>(head & 0x7FFF) << 16;
        if (head & MAP_RUN_SYLLABLE_START) {
            while (row < m_rowCount && m_rowCounts[row] == 0) ++row;
            uint16_t low;
            if (row < m_rowCount) {
                // The count is used up even when the run is empty or its id is out of range;
                // otherwise later syllables would be credited to the wrong row.
                --m_rowCounts[row];
                if (m_rowStarts[row] == MAP_NO_ROW_START && n > 0 && list.Get(pos, &low) && high + low < m_ids)
                    m_rowStarts[row] = high + low;
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint16_t low;
            if (!list.Get(pos + i, &low)) return -1;
            // Set refuses repeated ids and ids from m_ids upward, so the match count stays equal
            // to the number of set bits.
            if (m_matches.Set(high + low)) ++m_matchCount;
        }
        pos += n;
    }
    return 0;
}

int CNameIndex::NextMatch(uint32_t from, uint32_t ordinal, uint32_t* id) const {
    if (ordinal >= m_matchCount) return -1;
    // The search includes from itself, so a caller stepping through the set passes the last id
    // plus 1 together with the next ordinal. For ordinal 0 the value of from is ignored.
    const int64_t next = m_matches.Next(ordinal == 0 ? m_matches.Lo() : from);
    if (next < 0) return -1;
    *id = static_cast<uint32_t>(next);
    return 0;
}
