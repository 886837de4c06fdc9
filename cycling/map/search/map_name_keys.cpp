/*
 * Finds the names whose reading matches a typed key by walking a trie of code units kept in the
 * section. Search expands the key, and FindStarts has Walk descend from the roots, using
 * MatchUnits for the units that fit and FindChildren for the nodes that carry them. CollectAtNode
 * then reads the id records of each node found, keeps the ids in the prepared match set, and calls
 * VerifyReading where the trie alone does not settle the match. SelectBlock must have chosen a
 * block first, which CNameIndex::Prepare does.
 */
#include "cycling/map/search/map_name_keys.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cycling/map/search/map_kana.h"
#include "cycling/map/search/map_poi.h"

namespace {
constexpr uint32_t kItemHeadUnits = 2;       // high part and k before the lows
constexpr uint32_t kMaxRecordIds = 65536;    // k + 1 lows with a u16 k
constexpr uint64_t kMaxCollected = 1u << 22;  // ids gathered over all starts of one search

// Slots are compared by their codes and not by character, so two characters with the same codes
// match. A count of 0 equals nothing, not even another 0, which keeps unknown characters from
// matching each other.
bool sameSlot(const KeySlot& a, const KeySlot& b) {
    if (a.count == 0 || a.count != b.count) return false;
    const int n = std::min<int>(a.count, MAP_KEY_SLOT_CODES);
    for (int i = 0; i < n; ++i)
        if (a.codes[i] != b.codes[i]) return false;
    return true;
}

bool isLongVowel(char16_t c) { return c == u'\uFF70' || c == u'-'; }

// The half-width range stops before the separate sound marks U+FF9E and U+FF9F, so those are
// dropped from a reading.
bool isReadingChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= u'\uFF66' && c <= u'\uFF9D') || mapIsPlainKana(c);
}
}  // namespace

// ---- Readings and slots --------------------------------------------------------------

int mapReadingSlots(const char16_t* reading, int n, char16_t* out, int capacity) {
    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i) {
        char16_t c = reading[i];
        if (!isReadingChar(c)) continue;
        if (isLongVowel(c)) {
            // Before any character a mark has nothing to lengthen.
            if (count == 0) continue;
            // A mark directly after a character repeats that character, and a mark after another
            // mark repeats what was last written. A character followed by two marks therefore
            // becomes three copies of it. The index i - 1 is valid because count above 0 means an
            // earlier character was read.
            c = isLongVowel(reading[i - 1]) ? out[count - 1] : reading[i - 1];
        }
        out[count++] = c;
    }
    return count;
}

int mapMatchSlots(uint32_t n, const KeySlot* key, uint32_t m, const KeySlot* reading, uint8_t* length) {
    if (length) *length = 0;
    // An empty key is refused, as it would otherwise match at position 0 of every reading.
    if (n == 0 || n > m) return -1;
    // Every position is tried, so a match that overlaps a failed partial
    // one ("AAB" in "AAAB") is found.
    for (uint32_t s = 0; s + n <= m; ++s) {
        uint32_t i = 0;
        while (i < n && sameSlot(key[i], reading[s + i])) ++i;
        if (i == n) {
            if (length) *length = static_cast<uint8_t>(std::min<uint32_t>(n, 255));
            return static_cast<int>(s);
        }
    }
    return -1;
}

// ---- Matching units ---------------------------------------------------------------------

int CNameIndexExt::MatchUnits(const KeySlot* slots, uint32_t n, UnitMatches* out) const {
    // Works from the characters alone and expands them into a local buffer, so the slots passed in
    // need no codes yet. One character outside the alphabet makes the whole call fail.
    out->count = 0;
    if (n == 0 || m_alphabetSize == 0) return -1;
    n = std::min<uint32_t>(n, MAP_KEY_MAX_LENGTH);
    // With n capped at 255 and at most four codes from ExpandSlot, t cannot pass the 1020 bytes of
    // this buffer.
    uint8_t key[MAP_KEY_MAX_LENGTH * MAP_KEY_MAX_CODES];
    uint32_t t = 0;
    for (uint32_t i = 0; i < n; ++i) {
        KeySlot s{};
        s.ch = slots[i].ch;
        if (ExpandSlot(&s)) return -1;
        for (int j = 0; j < s.count; ++j) key[t++] = static_cast<uint8_t>(s.codes[j]);
    }
    // Units are sorted by their codes, so the candidates sharing the key's
    // first code lie together; the scan runs from the end, longest first.
    for (uint32_t j = m_unitCount; j-- > 0;) {
        const uint8_t* unit = m_units + 9 * j;
        const uint32_t length = unit[0];
        const uint8_t* codes = unit + 1;
        // A unit without codes would match without consuming the key.
        if (length == 0) continue;
        // The scan runs from high first codes to low ones, so once a unit's first code is below
        // the key's, no earlier unit can match.
        if (key[0] > codes[0]) break;
        if (key[0] < codes[0]) continue;
        // A unit longer than the key still fits if it begins with the whole key, and its recorded
        // length is then the key's. For key codes 5 9 and the units 5, 5 9 and 5 9 2, the result
        // is 5 9 2 and then 5 9, both with length 2; the scan ends before reaching 5.
        const uint32_t common = std::min(length, t);
        if (std::memcmp(codes, key, common) != 0) continue;
        if (out->count >= MAP_MAX_UNIT_MATCHES) break;
        out->unit[out->count] = static_cast<uint16_t>(j);
        out->length[out->count] = static_cast<uint8_t>(common);
        ++out->count;
        if (length <= t) break;  // the unit is the key or its longest beginning
    }
    return static_cast<int>(t);
}

// ---- CNameKeyIndex --------------------------------------------------------------------------

CNameKeyIndex::CNameKeyIndex(CMapStream* stream, uint32_t tableOffset, uint64_t sectionSize)
    : m_stream(stream),
      m_sectionSize(sectionSize),
      m_tableOffset(tableOffset),
      m_tag(-1),
      m_block(MAP_NO_BLOCK),
      m_items(0),
      m_byte7(0),
      m_nodes(0),
      m_roots(0),
      m_linksAt(0),
      m_startsAt(0),
      m_poolAt(0),
      m_followAt(0),
      m_slotsUsed(0),
      m_slots{},
      m_lengths{},
      m_lastFollowHeader(0) {}

// The selection is cleared first, so after any failure m_block is MAP_NO_BLOCK and FindStarts
// returns nothing.
int CNameKeyIndex::SelectBlock(uint32_t block, int32_t tag) {
    m_tag = -1;
    m_block = MAP_NO_BLOCK;
    m_items = m_nodes = m_roots = 0;
    uint8_t b[12];
    if (!mapReadAt(m_stream, b, 4, m_tableOffset + 4ull * block)) return -1;
    const uint64_t o = mapGetU32(b);
    if (o == MAP_NO_BLOCK || !mapReadAt(m_stream, b, 12, o)) return -1;
    const uint64_t a = mapGetU32(b), n = mapGetU32(b + 4) & MAP_NODE_MASK, v = mapGetU32(b + 8);
    // After the 12-byte head come n u16 node units, padding, n u32 links, n u32 item starts, a u16
    // items and a u16 follow words. For o = 1000, n = 5 and a = 10, the links are at 1024, the
    // starts at 1044, the items at 1064 and the follow words at 1084, ending at 1104. The check on
    // v keeps the roots, which are the first v nodes, inside the node table.
    const uint64_t links = mapRoundUp4(o + 12 + 2 * n);
    const uint64_t follow = links + 8 * n + 2 * a;
    if (follow + 2 * a > m_sectionSize || v > n) return -1;
    m_block = static_cast<uint32_t>(o);
    m_tag = tag;
    m_items = static_cast<uint32_t>(a);
    m_byte7 = b[7];
    m_nodes = static_cast<uint32_t>(n);
    m_roots = static_cast<uint32_t>(v);
    m_linksAt = links;
    m_startsAt = links + 4 * n;
    m_poolAt = links + 8 * n;
    m_followAt = follow;
    return 0;
}

// The unit number is the low 9 bits of the stored word, so MAP_NO_UNIT, with all nine bits set,
// also serves as the mask.
bool CNameKeyIndex::NodeUnit(uint32_t node, uint16_t* unit) {
    uint8_t b[2];
    if (node >= m_nodes || !mapReadAt(m_stream, b, 2, m_block + 12ull + 2ull * node)) return false;
    *unit = mapGetU16(b) & MAP_NO_UNIT;
    return true;
}

bool CNameKeyIndex::Link(uint32_t node, uint32_t* link) {
    uint8_t b[4];
    if (node >= m_nodes || !mapReadAt(m_stream, b, 4, m_linksAt + 4ull * node)) return false;
    *link = mapGetU32(b);
    return true;
}

// A return of 0 with first left at -1 means the node has no children, while a return of -1 means
// the links could not be used. Walk treats the two differently.
int CNameKeyIndex::ChildRange(uint32_t node, int32_t* first, uint32_t* count) {
    *first = -1;
    *count = 0;
    uint32_t link;
    if (!Link(node, &link)) return -1;
    const uint32_t child = link & MAP_NODE_MASK;
    if (child == MAP_NO_CHILD) return 0;
    uint64_t n;
    // The last node has no following link to mark the end, so its children run to the end of the
    // node table.
    if (node + 1 == m_nodes) {
        n = child <= m_nodes ? m_nodes - child : 0;
    } else {
        uint32_t next;
        if (!Link(node + 1, &next)) return -1;
        // Children of neighbouring nodes lie one after another, so links to 10 and 14 give the
        // first node children 10 to 13. If the next node has no children there is nothing to
        // subtract, and the count comes from the top bytes of both links: 1 and 4 make 260.
        const uint32_t nextChild = next & MAP_NODE_MASK;
        if (nextChild == MAP_NO_CHILD)
            n = (link >> 24) * 256u + (next >> 24);
        else if (nextChild >= child)
            n = nextChild - child;
        else
            return -1;
    }
    if (child + n > m_nodes) return -1;
    *first = static_cast<int32_t>(child);
    *count = static_cast<uint32_t>(n);
    return 0;
}

int CNameKeyIndex::ItemRange(uint32_t node, uint32_t* first, uint32_t* count) {
    *first = *count = 0;
    uint8_t b[8];
    if (node >= m_nodes) return -1;
    // Each node's items end where the next node's begin. The last node reads only its own start,
    // since the four bytes after it already belong to the item pool, and ends at m_items.
    const bool last = node + 1 == m_nodes;
    if (!mapReadAt(m_stream, b, last ? 4 : 8, m_startsAt + 4ull * node)) return -1;
    const uint32_t start = mapGetU32(b), end = last ? m_items : mapGetU32(b + 4);
    if (start > end || end > m_items) return -1;
    *first = start;
    *count = end - start;
    return 0;
}

// Positions count u16 units from the start of the pool. A record is the high half, k, and then k +
// 1 lows; with k = 2 at position 10 it fills units 10 to 14, and the next begins at 15. The
// caller's buffer needs room for 65536 lows, because k is a full u16.
int CNameKeyIndex::ReadItems(uint32_t position, uint16_t* high, uint16_t* lows) {
    uint8_t b[4];
    if (m_block == MAP_NO_BLOCK || position >= m_items || !mapReadAt(m_stream, b, 4, m_poolAt + 2ull * position))
        return -1;
    const uint32_t n = mapGetU16(b + 2) + 1u;
    if (static_cast<uint64_t>(position) + kItemHeadUnits + n > m_items) return -1;
    if (!mapReadAt(m_stream, lows, 2ull * n, m_poolAt + 2ull * (position + kItemHeadUnits))) return -1;
    *high = mapGetU16(b);
    return static_cast<int>(n);
}

// The follow words run parallel to the items at the same positions, so follows[i] belongs to
// lows[i]. The two words opposite the record's head are kept in m_lastFollowHeader.
int CNameKeyIndex::ReadItemsWithNext(uint32_t position, uint16_t* high, uint16_t* lows, uint16_t* follows) {
    const int n = ReadItems(position, high, lows);
    uint8_t b[4];
    if (n < 0 || !mapReadAt(m_stream, b, 4, m_followAt + 2ull * position) ||
        !mapReadAt(m_stream, follows, 2ull * n, m_followAt + 2ull * (position + kItemHeadUnits)))
        return -1;
    m_lastFollowHeader = mapGetU32(b);
    return n;
}

uint32_t CNameKeyIndex::FindChildren(const UnitMatches& units, uint32_t first, uint32_t count, uint32_t max,
                                     uint32_t* nodes, uint8_t* lengths) {
    uint32_t found = 0;
    const uint64_t end = static_cast<uint64_t>(first) + count;
    for (uint32_t c = 0; c < units.count && found < max; ++c) {
        const uint16_t unit = units.unit[c];
        // Children are sorted by unit: find the first that is not below it.
        uint64_t lo = first, hi = end;
        while (lo < hi) {
            const uint64_t mid = (lo + hi) / 2;
            uint16_t u;
            if (!NodeUnit(static_cast<uint32_t>(mid), &u)) return found;
            if (u < unit)
                lo = mid + 1;
            else
                hi = mid;
        }
        // Several children may carry the same unit, so the scan goes on from the first one until
        // the unit changes.
        for (uint64_t i = lo; i < end && found < max; ++i) {
            uint16_t u;
            if (!NodeUnit(static_cast<uint32_t>(i), &u) || u != unit) break;
            nodes[found] = static_cast<uint32_t>(i);
            lengths[found] = units.length[c];
            ++found;
        }
    }
    return found;
}

uint32_t CNameKeyIndex::Walk(const CNameIndexExt* ext, uint32_t n, const KeySlot* slots, uint32_t max, uint32_t* out,
                             uint32_t first, uint32_t count, uint32_t depth) {
    // All levels of the recursion share m_slots as a stack. Each level writes above m_slotsUsed,
    // raises it while its children run, and puts it back before returning.
    if (n == 0 || max == 0 || m_slotsUsed >= MAP_WALK_SLOTS) return 0;
    UnitMatches units;
    if (ext->MatchUnits(slots, n, &units) < 0) return 0;
    const uint32_t base = m_slotsUsed;
    uint8_t* lengths = m_lengths;
    const uint32_t found = FindChildren(units, first, count, MAP_WALK_SLOTS - base, m_slots + base, lengths + base);
    if (found == 0) return 0;
    if (n < 2) {
        const uint32_t k = std::min(found, max);
        // The key ends with this character, so every node found is a result. The low bits hold the
        // node and the bits from 24 up the index of the last key position covered.
        for (uint32_t i = 0; i < k; ++i) out[i] = m_slots[base + i] | (depth & 0x7F) << 24;
        return k;
    }
    m_slotsUsed = base + found;
    uint32_t written = 0;
    for (uint32_t i = 0; i < found && written < max; ++i) {
        const uint32_t node = m_slots[base + i];
        const uint32_t l = lengths[base + i];
        const uint32_t d = depth + l - 1;
        // The unit reaches the end of the key, so the walk need not go deeper. A first unit of
        // length 2 for a two-character key gives d = 1.
        if (l >= n) {
            out[written++] = node | (d & 0x7F) << 24;
            continue;
        }
        int32_t child;
        uint32_t children;
        if (ChildRange(node, &child, &children)) continue;
        // The trie ends here while the key goes on. The 0x80 lands in bit 31 and marks the start,
        // so that CollectAtNode checks the rest of the key against the follow words.
        if (child < 0)
            out[written++] = node | ((d & 0x7F) | 0x80) << 24;
        else if (children)
            written += Walk(ext, n - l, slots + l, max - written, out + written, static_cast<uint32_t>(child), children,
                            depth + l);
    }
    m_slotsUsed = base;
    return written;
}

uint32_t CNameKeyIndex::FindStarts(const CNameIndexExt* ext, uint32_t n, const KeySlot* slots, uint32_t max,
                                   uint32_t* out) {
    if (n == 0 || m_block == MAP_NO_BLOCK) return 0;
    m_slotsUsed = 0;
    const uint32_t found = Walk(ext, n, slots, max, out, 0, m_roots, 0);
    m_slotsUsed = 0;
    return found;
}

// Keeps the lowest max ids in ascending order, dropping the largest when the list is full. With
// max 3, inserting 4 into 2, 5, 9 gives 2, 4, 5. Equal ids are not merged.
uint32_t CNameKeyIndex::InsertSorted(uint32_t max, uint32_t count, uint32_t* ids, uint32_t id) {
    const uint32_t at = static_cast<uint32_t>(std::lower_bound(ids, ids + count, id) - ids);
    if (count >= max) {
        if (at >= max) return count;
        std::memmove(ids + at + 1, ids + at, sizeof(uint32_t) * (max - at - 1));
        ids[at] = id;
        return count;
    }
    std::memmove(ids + at + 1, ids + at, sizeof(uint32_t) * (count - at));
    ids[at] = id;
    return count + 1;
}

// ---- The search ------------------------------------------------------------------------------

int CNameIndex::VerifyReading(CPoiTable* poi, uint8_t n, const KeySlot* key, uint32_t id) {
    // The key's slots must already hold their codes, as Search arranges with ExpandKey, because a
    // slot with count 0 matches nothing. The reading is filtered and expanded the same way before
    // the two are compared.
    if (!poi || !m_ext || id >= m_ids) return -1;
    char16_t reading[MAP_KEY_MAX_LENGTH + 1];
    uint8_t length = 0;
    if (poi->GetEntry(id, nullptr, nullptr, nullptr, nullptr, nullptr, &length, reading) != 1) return -1;
    char16_t kept[MAP_KEY_MAX_LENGTH + 1];
    const int m = mapReadingSlots(reading, length, kept, MAP_KEY_MAX_LENGTH);
    KeySlot slots[MAP_KEY_MAX_LENGTH];
    for (int i = 0; i < m; ++i) {
        slots[i] = KeySlot{};
        slots[i].ch = kept[i];
        // A character outside the alphabet matches no key slot.
        m_ext->ExpandSlot(&slots[i]);
    }
    uint8_t covered;
    return mapMatchSlots(n, key, static_cast<uint32_t>(m), slots, &covered) >= 0 ? 0 : -1;
}

int CNameIndex::CollectAtNode(CPoiTable* poi, uint8_t n, const KeySlot* key, int32_t max, uint32_t* out,
                              uint32_t start) {
    if (!m_keys || !m_ext || max <= 0) return 0;
    uint16_t* lows = m_lows;
    uint16_t* follows = m_follows;
    bool own = false;
    // During a search the buffers belong to Search and are shared by all starts. A call from
    // elsewhere allocates its own pair and frees it at the end.
    if (!lows || !follows) {
        lows = new (std::nothrow) uint16_t[kMaxRecordIds];
        follows = new (std::nothrow) uint16_t[kMaxRecordIds];
        own = true;
    }
    uint32_t count = 0;
    uint32_t position, units;
    const uint32_t limit = static_cast<uint32_t>(max);
    const uint32_t tag = static_cast<uint32_t>(m_keys->Tag());
    if (lows && follows && !m_keys->ItemRange(start & MAP_NODE_MASK, &position, &units)) {
        const uint64_t end = static_cast<uint64_t>(position) + units;
        const bool beyond = start & MAP_START_BEYOND;
        // The key characters that the trie path did not cover.
        const uint32_t covered = ((start >> 24) & 0x7F) + 1;
        const uint32_t rest = covered < n ? n - covered : 0;
        UnitMatches next{};
        const int restCodes = beyond && rest ? m_ext->MatchUnits(key + covered, rest, &next) : -1;
        while (position < end && count < limit) {
            uint16_t high;
            const int k = beyond ? m_keys->ReadItemsWithNext(position, &high, lows, follows)
                                 : m_keys->ReadItems(position, &high, lows);
            if (k < 0 || position + kItemHeadUnits + static_cast<uint64_t>(k) > end) break;
            for (int i = 0; i < k && count < limit; ++i) {
                const uint32_t id = (static_cast<uint32_t>(high) << 16) + lows[i] + tag;
                // Limits the result to the area and genre chosen by Prepare, and spares ids
                // outside that set the much dearer reading check.
                if (!m_matches.Test(id)) continue;
                if (beyond) {
                    const uint16_t unit = mapFollowUnit(follows[i]);
                    if (unit == MAP_NO_UNIT) continue;
                    int matched = -1;
                    for (uint32_t c = 0; c < next.count; ++c)
                        if (next.unit[c] == unit) {
                            matched = next.length[c];
                            break;
                        }
                    // A follow unit that covers all the remaining codes settles the match at once,
                    // for example 2 codes left and 2 matched. If it covers only part of them, the
                    // reading decides. A unit that does not fit is considered only with
                    // MAP_FOLLOW_CONTINUES set, and then the reading must confirm it too.
                    const bool accept = matched >= 0 ? restCodes <= matched || !VerifyReading(poi, n, key, id)
                                                     : (follows[i] & MAP_FOLLOW_CONTINUES) &&
                                                           !VerifyReading(poi, n, key, id);
                    if (!accept) continue;
                }
                count = CNameKeyIndex::InsertSorted(limit, count, out, id);
            }
            position += kItemHeadUnits + static_cast<uint32_t>(k);
        }
    }
    if (own) {
        delete[] lows;
        delete[] follows;
    }
    return static_cast<int>(count);
}

int CNameIndex::Search(CPoiTable* poi, uint8_t n, KeySlot* key, int32_t max, uint32_t* ids) {
    if (!m_keys || !m_ext) return -1;
    if (n == 0 || max <= 0) return 0;
    // The result can be ignored: for a character outside the alphabet, MatchUnits fails again
    // inside the walk and no starts are found.
    m_ext->ExpandKey(key, n);
    const uint32_t starts = m_keys->FindStarts(m_ext, n, key, MAP_KEY_MAX_STARTS, m_starts);
    if (starts == 0) return 0;
    // Each start may add up to max ids, so the buffer has room for all of them: 512 starts with
    // max 256 need 131072 entries. A product above kMaxCollected gives an empty result.
    const uint64_t room = static_cast<uint64_t>(starts) * static_cast<uint32_t>(max);
    if (room > kMaxCollected) return 0;
    auto* collected = new (std::nothrow) uint32_t[room];
    m_lows = new (std::nothrow) uint16_t[kMaxRecordIds];
    m_follows = new (std::nothrow) uint16_t[kMaxRecordIds];
    uint64_t total = 0;
    if (collected && m_lows && m_follows)
        for (uint32_t s = 0; s < starts; ++s)
            total += static_cast<uint32_t>(CollectAtNode(poi, n, key, max, collected + total, m_starts[s]));
    delete[] m_lows;
    delete[] m_follows;
    // CollectAtNode tests these pointers to decide whether to allocate, so they must be null again
    // once the buffers are freed.
    m_lows = m_follows = nullptr;
    if (!collected) return 0;
    // Each start delivers a sorted list, but the same id can come from several starts. Sorting the
    // whole and removing repeats before the cut to max leaves the lowest distinct ids collected.
    std::sort(collected, collected + total);
    const uint64_t unique = static_cast<uint64_t>(std::unique(collected, collected + total) - collected);
    const uint64_t written = std::min<uint64_t>(unique, static_cast<uint32_t>(max));
    std::copy(collected, collected + written, ids);
    delete[] collected;
    return static_cast<int>(written);
}
