#pragma once
// The key index of a 0x1700 name index: a trie over units (sequences of up
// to seven codes of the section 22 alphabet) whose nodes list the name
// entries whose reading holds the path. A typed key is walked down the
// trie; where the trie ends before the key does, the unit that follows in
// each reading (kept beside every id) or, failing that, the reading itself
// decides.
//
// Key index block at section offset O:
//   O       u32 A: length of the item pool in u16 units
//   O + 4   bits 0-23 node count N
//   O + 8   u32 V: the root's children are nodes 0 to V - 1
//   O + 12  N u16 node words: bits 0-8 the unit number
//   S       N u32 child links (S = O + 12 + 2N rounded up to 4): bits 0-23
//           first child (0xFFFFFF none), bits 24-31 a byte of a child count
//   S + 4N  N u32 item starts (u16 units of the item pool)
//   S + 8N  item pool: per record u16 high part h, u16 k, k + 1 u16 lows
//   then    follow pool, parallel: two unused words per record, then per id
//           bit 14 (the reading goes on beyond the follow unit) and bits
//           5-13 the unit that follows (0x1FF none)

#include <cstdint>

#include "cycling/map/search/map_name_index.h"

constexpr uint32_t MAP_NO_CHILD = 0xFFFFFFu;
constexpr uint32_t MAP_NODE_MASK = 0xFFFFFFu;
constexpr uint32_t MAP_START_BEYOND = 0x80000000u;  // the key goes on beyond the trie
constexpr uint16_t MAP_FOLLOW_CONTINUES = 0x4000;
constexpr int MAP_WALK_SLOTS = 256;
constexpr uint32_t MAP_NO_BLOCK = 0xFFFFFFFFu;

inline uint16_t mapFollowUnit(uint16_t follow) { return (follow >> 5) & MAP_NO_UNIT; }

class CNameKeyIndex {
public:
    // The stream is the name index's; the block table lies at tableOffset.
    CNameKeyIndex(CMapStream* stream, uint32_t tableOffset, uint64_t sectionSize);

    // Selects a block of the table with the tag added to its ids: 0, or -1
    // for a block that is absent or whose tables lie beyond the section.
    int SelectBlock(uint32_t block, int32_t tag);
    // Children of a node: 0 (none: first -1, count 0), or -1 for a node out
    // of range or children beyond the nodes.
    int ChildRange(uint32_t node, int32_t* first, uint32_t* count);
    // The node's items in u16 units of the item pool: 0 or -1.
    int ItemRange(uint32_t node, uint32_t* first, uint32_t* count);
    // The item record at a pool position (room for 65536 lows): the number
    // of ids, or -1 without a block or for a record beyond the pool.
    int ReadItems(uint32_t position, uint16_t* high, uint16_t* lows);
    int ReadItemsWithNext(uint32_t position, uint16_t* high, uint16_t* lows, uint16_t* follows);
    // Among the nodes first to first + count - 1, the nodes of each unit
    // in order (at most max): the nodes found, each with the matched length
    // of its unit.
    uint32_t FindChildren(const UnitMatches& units, uint32_t first, uint32_t count, uint32_t max, uint32_t* nodes,
                          uint8_t* lengths);
    // Walks the key from the nodes first to first + count - 1, depth key
    // characters already matched: the starts written (at most max).
    uint32_t Walk(const CNameIndexExt* ext, uint32_t n, const KeySlot* slots, uint32_t max, uint32_t* out,
                  uint32_t first, uint32_t count, uint32_t depth);
    // The starts of a key from the root: at most max.
    uint32_t FindStarts(const CNameIndexExt* ext, uint32_t n, const KeySlot* slots, uint32_t max, uint32_t* out);
    // Inserts id in ascending order into ids holding count (at most max):
    // the new count. A full list drops its last element for a smaller id.
    static uint32_t InsertSorted(uint32_t max, uint32_t count, uint32_t* ids, uint32_t id);

    int32_t Tag() const { return m_tag; }
    uint32_t NodeCount() const { return m_nodes; }
    uint32_t RootCount() const { return m_roots; }
    uint32_t ItemLength() const { return m_items; }

private:
    bool NodeUnit(uint32_t node, uint16_t* unit);
    bool Link(uint32_t node, uint32_t* link);

    CMapStream* m_stream;
    uint64_t m_sectionSize;
    uint32_t m_tableOffset;
    int32_t m_tag;
    uint32_t m_block;  // section offset, MAP_NO_BLOCK when none
    uint32_t m_items;  // A
    uint8_t m_byte7;
    uint32_t m_nodes;  // N
    uint32_t m_roots;  // V
    uint64_t m_linksAt, m_startsAt, m_poolAt, m_followAt;
    uint32_t m_slotsUsed;
    uint32_t m_slots[MAP_WALK_SLOTS];
    uint8_t m_lengths[MAP_WALK_SLOTS];  // matched length of the unit of each walk slot
    uint32_t m_lastFollowHeader;
};

// The position of the n key slots in the m reading slots (equal code
// counts and codes, slot by slot), or -1; length gets the reading slots the
// match covers.
int mapMatchSlots(uint32_t n, const KeySlot* key, uint32_t m, const KeySlot* reading, uint8_t* length);

// The characters of a reading that take part in matching: digits, '-',
// Latin letters, half-width katakana U+FF66 to U+FF9D and the 26
// full-width voiced katakana; a long-vowel mark (U+FF70 or '-') after the
// first kept character repeats the reading character before it. At most
// capacity characters: their count.
int mapReadingSlots(const char16_t* reading, int n, char16_t* out, int capacity);
