/*
 * Reads place, address and genre tables out of map sections on demand instead of loading them
 * whole. An Open call must succeed first: it checks tag version and header, derives the table
 * offsets from the counts in 64-bit arithmetic and tests them against the section size. Lookups
 * then compare an index with those counts, add it to a table offset and read through the one
 * stream of the object, whose position each non-empty read moves. Failures come back as negative
 * values or sentinels, so results need checking before they serve as the next index.
 */
#include "cycling/map/search/map_places.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// ---- Kana rows ----------------------------------------------------------------------

int mapKanaRowOf(int syllable) {
    // A syllable out of range gives -1. For the others the scan stops at the first row whose
    // successor starts beyond the syllable, so the row table needs a closing entry above the last
    // syllable.
    if (syllable < 0 || syllable >= MAP_KANA_SYLLABLES) return -1;
    int row = 0;
    while (syllable >= MAP_KANA_ROW_FIRST[row + 1]) ++row;
    return row;
}

// Adds to rows and never clears it, so counts of several masks can be summed; the caller zeroes
// the array before the first call.
void mapAddKanaRowCounts(const uint8_t* mask, uint8_t* rows) {
    for (int t = 0; t < MAP_KANA_SYLLABLES; ++t)
        if (mapKanaMaskBit(mask, t)) ++rows[mapKanaRowOf(t)];
}

// ---- Reading helpers -----------------------------------------------------------------

bool mapReadAt(CMapStream* stream, void* out, uint64_t n, uint64_t offset) {
    // Both tests keep offset + n within 32 bits, because the stream position is a 32-bit value.
    // Writing the second as a subtraction avoids a sum that could wrap.
    if (!stream || offset > UINT32_MAX || n > UINT32_MAX - offset) return false;
    // An empty read succeeds without moving the stream or touching out.
    if (n == 0) return true;
    stream->position = static_cast<uint32_t>(offset);
    // A short read counts as failure, although part of out may already be overwritten.
    return stream->Read(out, static_cast<uint32_t>(n)) == n;
}

bool mapReadU32At(CMapStream* stream, uint64_t offset, uint32_t* value) {
    uint8_t b[4];
    if (!mapReadAt(stream, b, 4, offset)) return false;
    *value = mapGetU32(b);
    return true;
}

bool mapReadU16At(CMapStream* stream, uint64_t offset, uint16_t* value) {
    uint8_t b[2];
    if (!mapReadAt(stream, b, 2, offset)) return false;
    *value = mapGetU16(b);
    return true;
}

// The tag is copied as MAP_TAG_LENGTH raw bytes without a terminator; the version is the u16
// straight after it.
bool mapReadSectionHead(CMapStream* stream, char* tag, uint16_t* version) {
    uint8_t head[MAP_TAG_LENGTH + 2];
    if (!mapReadAt(stream, head, sizeof head, 0)) return false;
    std::memcpy(tag, head, MAP_TAG_LENGTH);
    *version = mapGetU16(head + MAP_TAG_LENGTH);
    return true;
}

namespace {
// Keeps -1 free as the failure value: a stored number above INT32_MAX, such as 0xFFFFFFFF for
// "none", also becomes -1.
int32_t asIndex(uint32_t v) { return v > INT32_MAX ? -1 : static_cast<int32_t>(v); }
}  // namespace

// ---- CMapTable -------------------------------------------------------------------------

CMapTable::CMapTable() : m_stream(nullptr), m_cache(nullptr), m_tag{}, m_version(0), m_sectionSize(0) {}

CMapTable::~CMapTable() { CMapTable::Close(); }

// Can be called repeatedly, as the stream pointer is cleared once it has been closed. The stream
// goes back to the cache it was opened from, so m_cache must still be that cache here.
void CMapTable::Close() {
    if (m_stream) mapCloseStream(m_cache, m_stream);
    m_stream = nullptr;
    m_sectionSize = 0;
}

// Lets an Open method close the stream and hand on its error code in one statement.
int CMapTable::Refuse(int code) {
    Close();
    return code;
}

// Accepts either of two versions; a table with a single version passes it twice. The error returns
// after the stream is opened leave it open, so callers pass a nonzero result through Refuse.
int CMapTable::OpenSection(CMapBlockCache* cache, uint32_t section, uint16_t version, uint16_t otherVersion) {
    // Has to come before m_cache is replaced, since the old stream belongs to the old cache.
    Close();
    m_cache = cache;
    m_stream = CMapStream::Open(cache, section);
    if (!m_stream) return MAP_ERR_NOFILE;
    m_sectionSize = mapSectionSize(cache, section);
    if (!mapReadSectionHead(m_stream, m_tag, &m_version)) return MAP_ERR_FORMAT;
    if (m_version != version && m_version != otherVersion) return MAP_ERR_FORMAT;
    return 0;
}

bool CMapTable::ReadU32(uint64_t table, uint64_t index, uint32_t* value) {
    return mapReadU32At(m_stream, table + 4 * index, value);
}

bool CMapTable::ReadU16(uint64_t table, uint64_t index, uint16_t* value) {
    return mapReadU16At(m_stream, table + 2 * index, value);
}

// ---- CPlaceTree --------------------------------------------------------------------------

CPlaceTree::CPlaceTree()
    : m_levels(0),
      m_nodes(0),
      m_entries(0),
      m_levelAt(0),
      m_nodeAt(0),
      m_ancestorAt(0),
      m_parentAt(0),
      m_firstChildAt(0),
      m_childCountAt(0),
      m_flagsAt(0),
      m_maskAt(0),
      m_root(MAP_NO_PARENT),
      m_base(MAP_NO_PARENT) {}

int CPlaceTree::Open(CMapBlockCache* cache) {
    // Zeroed before anything can fail, so that node lookups after a failed Open are turned away by
    // their range test.
    m_nodes = 0;
    int r = OpenSection(cache, MAP_SECTION_PLACE_TREE, MAP_VERSION_1500, MAP_VERSION_1500);
    if (r) return Refuse(r);
    uint8_t h[14];
    if (!Read(h, sizeof h, MAP_SEARCH_COUNTS_AT)) return Refuse(MAP_ERR_FORMAT);
    // Widened to 64 bits so that the offset sums below cannot wrap, whatever counts the header
    // holds.
    const uint64_t a = mapGetU32(h), b = mapGetU32(h + 4), v = mapGetU32(h + 8), d = h[12];
    // From here each table starts where the one before it ends, so a change to one size moves all
    // that follow. With a = 3, for example, m_nodeAt lies 12 bytes after m_levelAt.
    m_levelAt = mapRoundUp4(526 + 6 * d + 2 * a);
    m_nodeAt = m_levelAt + 4 * a;
    // The optional table of one u32 per level is only stepped over; its flag shifts the ancestor
    // table and everything behind it.
    m_ancestorAt = m_nodeAt + 4 * v + (h[13] & MAP_PLACE_EXTRA_TABLE ? 4 * a : 0);
    m_parentAt = m_ancestorAt + 4 * b;
    m_firstChildAt = m_parentAt + 4 * b;
    m_childCountAt = m_firstChildAt + 4 * b;
    m_flagsAt = m_childCountAt + 2 * b;
    m_maskAt = m_flagsAt + b;
    // The mask table is the last one, so this single test covers the end of all the tables. At
    // least one level is required because the root is looked up through level 0.
    if (!Fits(m_maskAt + MAP_KANA_MASK_BYTES * b) || a == 0) return Refuse(MAP_ERR_FORMAT);
    // The counts must be set before NodeOfLevel, ChildCount and FirstChild are used below, as
    // those test their index against them.
    m_levels = static_cast<uint32_t>(a);
    m_nodes = static_cast<uint32_t>(b);
    m_entries = static_cast<uint32_t>(v);
    const int32_t root = NodeOfLevel(0);
    if (root < 0 || static_cast<uint32_t>(root) >= m_nodes) {
        m_nodes = 0;
        return Refuse(MAP_ERR_FORMAT);
    }
    m_root = static_cast<uint32_t>(root);
    m_base = MAP_NO_PARENT;
    // The base is the first child of the root's first child. If either step has no children or
    // leads out of range, m_base stays MAP_NO_PARENT and Open still succeeds.
    const int32_t top = ChildCount(m_root) > 0 ? FirstChild(m_root) : -1;
    if (top >= 0 && static_cast<uint32_t>(top) < m_nodes && ChildCount(static_cast<uint32_t>(top)) > 0) {
        const int32_t base = FirstChild(static_cast<uint32_t>(top));
        if (base >= 0 && static_cast<uint32_t>(base) < m_nodes) m_base = static_cast<uint32_t>(base);
    }
    return 0;
}

// Shared by the u32 node tables: -1 stands for a node out of range, a failed read or a stored
// value above INT32_MAX.
int32_t CPlaceTree::NodeField(uint64_t table, uint32_t node) {
    uint32_t v;
    if (node >= m_nodes || !ReadU32(table, node, &v)) return -1;
    return asIndex(v);
}

int32_t CPlaceTree::Ancestor(uint32_t node) { return NodeField(m_ancestorAt, node); }
int32_t CPlaceTree::ParentLink(uint32_t node) { return NodeField(m_parentAt, node); }
int32_t CPlaceTree::FirstChild(uint32_t node) { return NodeField(m_firstChildAt, node); }

// The stored count is a u16, so a valid result is never negative and 0 (no children) stays
// distinct from -1.
int32_t CPlaceTree::ChildCount(uint32_t node) {
    uint16_t v;
    if (node >= m_nodes || !ReadU16(m_childCountAt, node, &v)) return -1;
    return v;
}

int CPlaceTree::Flags(uint32_t node) {
    uint8_t v;
    if (node >= m_nodes || !Read(&v, 1, m_flagsAt + node)) return -1;
    return v;
}

int CPlaceTree::ChildMask(uint32_t node, uint8_t* mask) {
    // The product is formed in 64 bits, as a large node number times the mask size could exceed
    // 32.
    if (node >= m_nodes || !Read(mask, MAP_KANA_MASK_BYTES, m_maskAt + uint64_t{MAP_KANA_MASK_BYTES} * node))
        return -1;
    return 0;
}

int32_t CPlaceTree::LevelEntry(uint32_t index) {
    uint32_t v;
    if (index >= m_levels || !ReadU32(m_levelAt, index, &v)) return -1;
    return asIndex(v);
}

int32_t CPlaceTree::NodeEntry(uint32_t index) {
    uint32_t v;
    if (index >= m_entries || !ReadU32(m_nodeAt, index, &v)) return -1;
    return asIndex(v);
}

// Takes two steps: the level table gives an index into the node table, and the entry there is the
// node. A failure in either step yields -1.
int32_t CPlaceTree::NodeOfLevel(uint32_t index) {
    const int32_t entry = LevelEntry(index);
    return entry < 0 ? -1 : NodeEntry(static_cast<uint32_t>(entry));
}

// Adds the child mask's syllables to the caller's row counts, which stay untouched when the mask
// cannot be read.
int CPlaceTree::RowCounts(uint32_t node, uint8_t* rows) {
    uint8_t mask[MAP_KANA_MASK_BYTES];
    if (ChildMask(node, mask)) return -1;
    mapAddKanaRowCounts(mask, rows);
    return 0;
}

// ---- CPlaceNames -------------------------------------------------------------------------

CPlaceNames::CPlaceNames()
    : m_levels(0), m_nodes(0), m_names(0), m_poolLength(0), m_numbersAt(0), m_refsAt(0), m_secondRefsAt(0), m_poolAt(0) {}

int CPlaceNames::Open(CMapBlockCache* cache) {
    m_nodes = m_names = m_poolLength = 0;
    int r = OpenSection(cache, MAP_SECTION_PLACE_NAMES, MAP_VERSION_1500, MAP_VERSION_1500);
    if (r) return Refuse(r);
    uint8_t h[16];
    if (!Read(h, sizeof h, MAP_SEARCH_COUNTS_AT)) return Refuse(MAP_ERR_FORMAT);
    const uint64_t a = mapGetU32(h), b = mapGetU32(h + 4), w = mapGetU32(h + 8);
    // Only the bits of the text offset mask count as pool length; the remaining high bits are
    // dropped.
    const uint64_t pool = mapGetU32(h + 12) & MAP_TEXT_OFFSET_MASK;
    // When the level and node counts differ, a table of one u32 per level precedes the name
    // numbers and is skipped. With a = 3 and b = 10 the numbers start 12 bytes later than with
    // equal counts.
    m_numbersAt = MAP_SEARCH_COUNTS_AT + 16 + (a == b ? 0 : 4 * a);
    m_refsAt = m_numbersAt + 4 * b;
    m_secondRefsAt = m_refsAt + 4 * w;
    m_poolAt = m_secondRefsAt + 4 * w;
    if (!Fits(m_poolAt + 2 * pool)) return Refuse(MAP_ERR_FORMAT);
    m_levels = static_cast<uint32_t>(a);
    m_nodes = static_cast<uint32_t>(b);
    m_names = static_cast<uint32_t>(w);
    m_poolLength = static_cast<uint32_t>(pool);
    return 0;
}

// Bits outside the number mask are dropped. The number is not compared with m_names here; NameRef
// and SecondRef do that.
int32_t CPlaceNames::NameNumber(uint32_t node) {
    uint32_t v;
    if (node >= m_nodes || !ReadU32(m_numbersAt, node, &v)) return -1;
    return static_cast<int32_t>(v & MAP_PLACE_NAME_NUMBER_MASK);
}

// A reference packs the length into its top byte and the pool offset into the masked bits, so
// 0x05000010 has length 5 and no length exceeds 255.
int CPlaceNames::NameRef(uint32_t name, uint32_t* offset, uint32_t* length) {
    uint32_t v;
    if (name >= m_names || !ReadU32(m_refsAt, name, &v)) return -1;
    *offset = v & MAP_TEXT_OFFSET_MASK;
    *length = v >> 24;
    return 0;
}

int CPlaceNames::SecondRef(uint32_t name, uint32_t* offset, uint32_t* length) {
    uint32_t v;
    if (name >= m_names || !ReadU32(m_secondRefsAt, name, &v)) return -1;
    *offset = v & MAP_TEXT_OFFSET_MASK;
    *length = v >> 24;
    return 0;
}

// out needs room for n + 1 units. Offset and length are added in 64 bits, and a failure leaves an
// empty string even if the read had already written some units.
int CPlaceNames::ReadText(uint32_t offset, uint32_t n, char16_t* out) {
    if (static_cast<uint64_t>(offset) + n > m_poolLength || !Read(out, 2ull * n, m_poolAt + 2ull * offset)) {
        out[0] = 0;
        return -1;
    }
    out[n] = 0;
    return 0;
}

// out needs room for 256 units, the longest length of 255 plus the terminator. A result of 0 is an
// empty name, while -1 means that some step of the lookup failed.
int CPlaceNames::GetName(uint32_t node, char16_t* out) {
    out[0] = 0;
    const int32_t name = NameNumber(node);
    uint32_t offset, length;
    // The order matters: NameRef fills offset and length before ReadText uses them, and a negative
    // name number never reaches NameRef.
    if (name < 0 || NameRef(static_cast<uint32_t>(name), &offset, &length) || ReadText(offset, length, out)) return -1;
    return static_cast<int>(length);
}

// ---- CAddressDetail ----------------------------------------------------------------------

namespace {
constexpr uint32_t kTopEntriesAt = 540;
constexpr uint32_t kTopEntrySize1700 = 20;
constexpr uint32_t kTopEntrySize1500 = 28;

// Bounded reads from a record's bytes.
struct RecordCursor {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t at = 0;
    // at never passes size, because it advances only after this test, so the subtraction cannot
    // wrap. A failed read leaves both the cursor and the output as they were.
    bool Has(uint32_t n) const { return n <= size - at; }
    bool U8(uint8_t* v) {
        if (!Has(1)) return false;
        *v = bytes[at++];
        return true;
    }
    bool U16(uint16_t* v) {
        if (!Has(2)) return false;
        *v = mapGetU16(bytes + at);
        at += 2;
        return true;
    }
    bool U32(uint32_t* v) {
        if (!Has(4)) return false;
        *v = mapGetU32(bytes + at);
        at += 4;
        return true;
    }
    bool Skip(uint32_t n) {
        if (!Has(n)) return false;
        at += n;
        return true;
    }
};
}  // namespace

CAddressDetail::CAddressDetail() : m_topCount(0), m_poolAt(0), m_entrySize(kTopEntrySize1700) {}

int CAddressDetail::Open(CMapBlockCache* cache) {
    m_topCount = 0;
    int r = OpenSection(cache, MAP_SECTION_ADDRESS, MAP_VERSION_1500, MAP_VERSION_1700);
    if (r) return Refuse(r);
    uint8_t h[28];
    if (!Read(h, sizeof h, MAP_SEARCH_COUNTS_AT)) return Refuse(MAP_ERR_FORMAT);
    const uint64_t m = mapGetU32(h + 4);
    m_poolAt = mapGetU32(h + 24);
    // The version decides the distance between top entries: 28 bytes for 1500, 20 for 1700.
    m_entrySize = m_version == MAP_VERSION_1500 ? kTopEntrySize1500 : kTopEntrySize1700;
    // Only the start of the text pool can be tested here, as its length is not read; ReadText
    // tests the end of each text.
    if (!Fits(kTopEntriesAt + m * m_entrySize) || !Fits(m_poolAt)) return Refuse(MAP_ERR_FORMAT);
    m_topCount = static_cast<uint32_t>(m);
    return 0;
}

// Returns the u16 at byte 6 of the entry, which is never negative, or -1 on failure. Outputs
// passed as null are skipped.
int CAddressDetail::GetTopEntry(uint32_t k, uint8_t* mask, uint32_t* position, uint32_t* baseX, uint32_t* baseY) {
    // The first 20 bytes are read in the same way for both versions; m_entrySize serves only as
    // the stride, so the last 8 bytes of a 28-byte entry are ignored.
    uint8_t e[kTopEntrySize1700];
    if (k >= m_topCount || !Read(e, sizeof e, kTopEntriesAt + static_cast<uint64_t>(k) * m_entrySize)) return -1;
    if (mask) std::memcpy(mask, e, MAP_KANA_MASK_BYTES);
    if (position) *position = mapGetU32(e + 8);
    if (baseX) *baseX = mapGetU32(e + 12);
    if (baseY) *baseY = mapGetU32(e + 16);
    return mapGetU16(e + 6);
}

// Splits a stored text at its first zero unit: the part before it goes to out, the part after it
// to rest. For 7 units with the zero at index 2, out gets 2 units and rest gets 7 - 2 - 1 = 4.
// Without a zero, rest stays empty.
int CAddressDetail::ReadText(uint32_t offset, uint32_t n, char16_t* out, uint8_t* firstLength, char16_t* rest,
                             uint8_t* restLength) {
    out[0] = 0;
    if (firstLength) *firstLength = 0;
    if (rest) rest[0] = 0;
    if (restLength) *restLength = 0;
    // Leaves room for the terminator in out; a longer text is cut, not refused.
    n = std::min<uint32_t>(n, MAP_SEARCH_TEXT_CAPACITY - 1);
    char16_t text[MAP_SEARCH_TEXT_CAPACITY];
    const uint64_t at = m_poolAt + 2ull * offset;
    if (!Fits(at + 2ull * n) || !Read(text, 2ull * n, at)) return -1;
    uint32_t first = 0;
    while (first < n && text[first] != 0) ++first;
    std::memcpy(out, text, 2ull * first);
    out[first] = 0;
    if (firstLength) *firstLength = static_cast<uint8_t>(first);
    if (first < n && rest) {
        const uint32_t r = n - first - 1;
        std::memcpy(rest, text + first + 1, 2ull * r);
        rest[r] = 0;
        if (restLength) *restLength = static_cast<uint8_t>(r);
    }
    return 0;
}

// Decodes one record of variable length: flags byte, child block, number, text reference,
// coordinates. Which of them are present depends on the flags, so they must be read in exactly
// this order. The result is the number of bytes used, or -1; after a failure rec may be partly
// filled.
int CAddressDetail::ReadRecord(uint32_t baseX, uint32_t baseY, uint32_t position, AddressRecord* rec, char16_t* text,
                               uint8_t* textLength, char16_t* reading, uint8_t* readingLength) {
    *rec = AddressRecord{};
    text[0] = 0;
    if (textLength) *textLength = 0;
    if (reading) reading[0] = 0;
    if (readingLength) *readingLength = 0;
    if (!m_stream || position >= m_sectionSize) return -1;
    uint8_t bytes[MAP_ADDRESS_MAX_RECORD];
    // Near the end of the section fewer bytes are read than the largest record takes; the cursor
    // then turns a record that runs past them into a failure.
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(sizeof bytes, m_sectionSize - position));
    if (!Read(bytes, size, position)) return -1;
    RecordCursor c{bytes, size};
    uint8_t flags;
    if (!c.U8(&flags)) return -1;
    // Bits 5 and 6 hold the kind, so flags of 0x40 give kind 2.
    rec->kind = (flags >> 5) & 3;
    rec->syllableStart = flags & MAP_ADDRESS_SYLLABLE_START ? 1 : 0;
    bool absolute = false;
    if (flags & MAP_ADDRESS_CHILDREN) {
        if (rec->kind == 0) {
            uint8_t extra;
            if (!c.U8(&extra)) return -1;
            if (extra & MAP_ADDRESS_EXTRA_PAIR) {
                // A pair that the next one replaces.
                uint32_t w;
                // The skipped pair is a u32 and a count of one or two bytes, chosen by the same
                // bit as in the pair below. It must be passed at its exact width, or the fields
                // after it would be read from the wrong bytes.
                if (!c.U32(&w) || !c.Skip(w & MAP_ADDRESS_WIDE_COUNT ? 2 : 1)) return -1;
            }
        }
        uint32_t w;
        if (!c.U32(&w)) return -1;
        rec->childPosition = w & MAP_ADDRESS_CHILD_OFFSET_MASK;
        // Without this bit no mask is stored, and rec->mask keeps its initial value.
        if (w & MAP_ADDRESS_CHILD_MASK) {
            if (!c.Has(MAP_KANA_MASK_BYTES)) return -1;
            std::memcpy(rec->mask, bytes + c.at, MAP_KANA_MASK_BYTES);
            c.Skip(MAP_KANA_MASK_BYTES);
        }
        if (w & MAP_ADDRESS_WIDE_COUNT) {
            if (!c.U16(&rec->childCount)) return -1;
        } else {
            uint8_t count;
            if (!c.U8(&count)) return -1;
            rec->childCount = count;
        }
        // Version 1500 stores full coordinates in the child block. The offsets further down are
        // still read, to keep the byte count right, but are not applied.
        if (m_version == MAP_VERSION_1500) {
            if (!c.U32(&rec->x) || !c.U32(&rec->y)) return -1;
            absolute = true;
        }
    }
    uint32_t number = 0;
    if (flags & MAP_ADDRESS_NUMBER) {
        // The number comes in groups of 7 bits, lowest first, and a set top bit announces another
        // byte: 0x85 0x02 gives 5 + (2 << 7) = 261. Four bytes at most yield 28 bits, which fit an
        // int and the digit buffer.
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!c.U8(&b)) return -1;
            number |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
    }
    uint32_t textRef = 0;
    if ((flags & MAP_ADDRESS_TEXT) && !c.U32(&textRef)) return -1;
    // With size code 0 no offset bytes follow and bit 0 is the offset for both axes, 0 or 1. The
    // other codes replace it with signed pairs of 8, 16 or 32 bits.
    int32_t dx = flags & 1, dy = flags & 1;
    switch ((flags >> 1) & 3) {
        case 1: {
            uint8_t a, b;
            if (!c.U8(&a) || !c.U8(&b)) return -1;
            // The cast through the signed type extends the sign: a byte 0xFF means -1, not 255.
            dx = static_cast<int8_t>(a);
            dy = static_cast<int8_t>(b);
            break;
        }
        case 2: {
            uint16_t a, b;
            if (!c.U16(&a) || !c.U16(&b)) return -1;
            dx = static_cast<int16_t>(a);
            dy = static_cast<int16_t>(b);
            break;
        }
        case 3: {
            uint32_t a, b;
            if (!c.U32(&a) || !c.U32(&b)) return -1;
            dx = static_cast<int32_t>(a);
            dy = static_cast<int32_t>(b);
            break;
        }
        default:
            break;
    }
    if (!absolute) {
        // The addition is unsigned, so a negative offset wraps round to a subtraction: base 100
        // and offset -1 give 99.
        rec->x = baseX + static_cast<uint32_t>(dx);
        rec->y = baseY + static_cast<uint32_t>(dy);
    }
    // A stored text takes precedence over the number. ReadText moves the stream, which does no
    // harm as the record is already in bytes.
    if (flags & MAP_ADDRESS_TEXT) {
        uint8_t first = 0, restLength = 0;
        if (ReadText(textRef & MAP_TEXT_OFFSET_MASK, textRef >> 24, text, &first, reading, &restLength)) return -1;
        if (textLength) *textLength = first;
        if (readingLength) *readingLength = restLength;
    } else if (number != 0) {
        // The number becomes the text as decimal digits. A number of 0 without a stored text
        // leaves the text empty.
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
        const int units = platUtf8ToUtf16(digits, n, text, MAP_SEARCH_TEXT_CAPACITY);
        if (textLength) *textLength = static_cast<uint8_t>(units);
    }
    return static_cast<int>(c.at);
}

// Unpacks the record into separate outputs, each optional except text. They are written even when
// the result is -1, so the caller must test the result first.
int CAddressDetail::ReadRecord(uint32_t baseX, uint32_t baseY, uint32_t position, uint8_t* kind,
                               uint8_t* syllableStart, uint8_t* mask, uint16_t* childCount, uint32_t* childPosition,
                               uint32_t* x, uint32_t* y, char16_t* text, uint8_t* textLength, char16_t* reading,
                               uint8_t* readingLength) {
    AddressRecord rec;
    const int n = ReadRecord(baseX, baseY, position, &rec, text, textLength, reading, readingLength);
    if (kind) *kind = rec.kind;
    if (syllableStart) *syllableStart = rec.syllableStart;
    if (mask) std::memcpy(mask, rec.mask, MAP_KANA_MASK_BYTES);
    if (childCount) *childCount = rec.childCount;
    if (childPosition) *childPosition = rec.childPosition;
    if (x) *x = rec.x;
    if (y) *y = rec.y;
    return n;
}

// ---- CGenreTree --------------------------------------------------------------------------

CGenreTree::CGenreTree()
    : m_genres(0),
      m_childLength(0),
      m_items(0),
      m_codesAt(0),
      m_parentsAt(0),
      m_childFirstAt(0),
      m_childListAt(0),
      m_itemFirstAt(0),
      m_namesAt(0),
      m_poolAt(0),
      m_codes(nullptr),
      m_icons(nullptr) {}

CGenreTree::~CGenreTree() { CGenreTree::Close(); }

// Zeroing the counts makes later lookups fail their range test, and clearing the pointers allows
// repeated calls.
void CGenreTree::Close() {
    CMapTable::Close();
    delete[] m_codes;
    delete[] m_icons;
    m_codes = nullptr;
    m_icons = nullptr;
    m_genres = m_childLength = m_items = 0;
}

// Resolves an icon for each item up front by way of the code of its genre. The icons array is read
// only during this call and stays the caller's.
int CGenreTree::Open(CMapBlockCache* cache, const uint16_t* icons, uint32_t iconCount) {
    Close();
    int r = OpenSection(cache, MAP_SECTION_GENRES, MAP_VERSION_1500, MAP_VERSION_1500);
    if (r) return Refuse(r);
    uint8_t h[6];
    if (!Read(h, sizeof h, MAP_SEARCH_COUNTS_AT)) return Refuse(MAP_ERR_FORMAT);
    const uint64_t g = mapGetU16(h), hl = mapGetU16(h + 2), items = mapGetU16(h + 4);
    m_codesAt = MAP_SEARCH_COUNTS_AT + 6;
    m_parentsAt = m_codesAt + 2 * g;
    m_childFirstAt = m_parentsAt + 2 * g;
    m_childListAt = m_childFirstAt + 2 * g;
    m_itemFirstAt = m_childListAt + 2 * hl;
    m_namesAt = mapRoundUp4(m_itemFirstAt + 2 * g);
    // The name table holds one u32 more than there are genres, hence the extra 4 bytes before the
    // pool.
    m_poolAt = m_namesAt + 4 * g + 4;
    if (!Fits(m_poolAt)) return Refuse(MAP_ERR_FORMAT);
    m_codes = new (std::nothrow) uint16_t[g + 1];
    m_icons = new (std::nothrow) uint16_t[items + 1];
    // Needed only to spread the icons over the items, so every way out of the method from here on
    // has to free it.
    uint16_t* firsts = new (std::nothrow) uint16_t[g + 1];
    if (!m_codes || !m_icons || !firsts) {
        delete[] firsts;
        return Refuse(MAP_ERR_NOMEM);
    }
    const bool read = Read(m_codes, 2 * g, m_codesAt) && Read(firsts, 2 * g, m_itemFirstAt);
    if (!read) {
        delete[] firsts;
        return Refuse(MAP_ERR_FORMAT);
    }
    std::fill(m_icons, m_icons + items, uint16_t{0});
    for (uint64_t k = 0; k < g; ++k) {
        const uint32_t first = firsts[k];
        // A genre's items end where those of the next begin, the last genre's at the item count.
        // With firsts 0, 3, 5 and 8 items, genre 1 covers 3 and 4, genre 2 covers 5 to 7. The
        // minimum keeps writes inside m_icons when a stored start is too large.
        const uint32_t end = std::min<uint32_t>(k + 1 < g ? firsts[k + 1] : static_cast<uint32_t>(items),
                                                static_cast<uint32_t>(items));
        // A genre code beyond the icon table, or a null table, gives icon 0.
        const uint16_t icon = icons && m_codes[k] < iconCount ? icons[m_codes[k]] : 0;
        for (uint32_t item = first; item < end; ++item) m_icons[item] = icon;
    }
    delete[] firsts;
    // Set last, so the lookups accept a genre only once all tables are loaded.
    m_genres = static_cast<uint16_t>(g);
    m_childLength = static_cast<uint16_t>(hl);
    m_items = static_cast<uint16_t>(items);
    return 0;
}

// A parent number outside the genres means none, and a failed read gives the same MAP_NO_GENRE.
uint16_t CGenreTree::Parent(uint16_t g) {
    uint16_t p;
    if (g >= m_genres || !ReadU16(m_parentsAt, g, &p) || p >= m_genres) return MAP_NO_GENRE;
    return p;
}

// count is input as well as output: roots are appended after the entries already in list, and
// capacity is the size of the whole list.
int CGenreTree::Roots(uint16_t* count, uint16_t* list, uint32_t capacity) {
    uint32_t n = *count;
    for (uint32_t g = 0; g < m_genres && n < capacity; ++g)
        if (Parent(static_cast<uint16_t>(g)) == MAP_NO_GENRE) list[n++] = static_cast<uint16_t>(g);
    *count = static_cast<uint16_t>(n);
    return 0;
}

// The table stores only starts, so the end is the next genre's start, or limit for the last genre.
// Starts 4 and 7 give first 4 and count 3. Descending starts or ones beyond limit are refused with
// -1.
int CGenreTree::Range(uint64_t firsts, uint16_t g, uint16_t limit, uint16_t* first, uint16_t* count) {
    uint16_t a, b = limit;
    if (g >= m_genres || !ReadU16(firsts, g, &a)) return -1;
    if (g + 1 < m_genres && !ReadU16(firsts, g + 1u, &b)) return -1;
    if (a > limit || b > limit || b < a) return -1;
    *first = a;
    *count = static_cast<uint16_t>(b - a);
    return 0;
}

int CGenreTree::ChildRange(uint16_t g, uint16_t* first, uint16_t* count) {
    return Range(m_childFirstAt, g, m_childLength, first, count);
}

// Takes count before first, the reverse of ChildRange; both are uint16_t pointers, so the compiler
// will not notice a swap.
int CGenreTree::ItemRange(uint16_t g, uint16_t* count, uint16_t* first) {
    return Range(m_itemFirstAt, g, m_items, first, count);
}

uint32_t CGenreTree::AppendChildren(uint16_t g, uint32_t n, uint16_t* list, uint32_t capacity) {
    if (g >= m_genres) return 0;
    uint16_t first, count;
    if (ChildRange(g, &first, &count)) return n;
    // Stops when the list is full or a read fails and keeps what was added so far; child numbers
    // outside the genres are left out.
    for (uint32_t i = 0; i < count && n < capacity; ++i) {
        uint16_t child;
        if (!ReadU16(m_childListAt, first + i, &child)) break;
        if (child < m_genres) list[n++] = child;
    }
    return n;
}

// text needs room for 256 units, as the length in the top byte of the reference can reach 255.
int CGenreTree::GetName(uint16_t g, uint8_t* length, char16_t* text) {
    text[0] = 0;
    if (length) *length = 0;
    uint32_t ref;
    if (g >= m_genres || !ReadU32(m_namesAt, g, &ref)) return -1;
    const uint32_t n = ref >> 24;
    const uint64_t at = m_poolAt + 2ull * (ref & MAP_TEXT_OFFSET_MASK);
    if (!Fits(at + 2ull * n) || !Read(text, 2ull * n, at)) {
        // A failed read may have written some units, so the text is emptied again.
        text[0] = 0;
        return -1;
    }
    text[n] = 0;
    if (length) *length = static_cast<uint8_t>(n);
    return 0;
}
