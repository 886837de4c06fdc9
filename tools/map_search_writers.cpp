/*
 * Turns a description of places, addresses, genres and points of interest into the eight binary
 * search sections of a map. layPlaces numbers the places first, and the other builders use those
 * node numbers to link addresses and record lists to areas. Texts are gathered in pools and
 * reached through packed words of offset and length, so many of the limits checked here are the
 * widths of those bit fields. CPoiWriter::Prepare must succeed before its section methods run,
 * since they read the record order, entry ids and codes it sets up. A step that fails returns
 * false, leaves its reason in the error string and ends the build.
 */
#include "tools/map_search_writers.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "cycling/map/search/map_name_keys.h"

namespace {

using Bytes = CMapSectionBytes;
using Mask = std::array<uint8_t, MAP_KANA_MASK_BYTES>;

// The last syllable number, shared by all characters that are not recognised as kana, so they sort
// and group after the kana.
constexpr int kOtherSyllable = MAP_KANA_SYLLABLES - 1;
constexpr uint32_t kMaxGenreCode = MAP_POI_GENRE_MASK;
constexpr uint32_t kMaxTextOffset = MAP_TEXT_OFFSET_MASK;
// 28 bits make four groups of 7, so an address number takes at most four bytes in
// CAddressWriter::Encode.
constexpr uint32_t kMaxAddressNumber = (1u << 28) - 1;
// The name count of a point and the number of a name within its point are both stored in the top
// four bits of a 32-bit word.
constexpr int kMaxNamesPerPoi = 15;
// Codes run from 1 to 127, so one fits a char even where char is signed, and 0 stays unused.
constexpr int kMaxCodes = 127;
// Unit 0x1FF stands for "no unit" in the follow words.
constexpr size_t kMaxUnits = MAP_MAX_UNITS - 1;
// Ids of one item record: k + 1 with a u16 k.
constexpr size_t kMaxRecordIdsWritten = 65536;

// Returns false so that a caller can report and leave in one statement. A null error pointer drops
// the message but still fails the step.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

void putHead(Bytes& b, const char* tag, uint16_t version) { b.PutHead(tag, version, 0); }

// Rounds the size up to a multiple of 4: 13 becomes 16, and 16 stays 16.
void pad4(Bytes& b) { b.PadTo((b.Size() + 3) & ~static_cast<size_t>(3)); }
void pad2(Bytes& b) { b.PadTo((b.Size() + 1) & ~static_cast<size_t>(1)); }

// Writes neither a length nor a terminator. The end of a text is known only from the length kept
// in its reference.
void putText(Bytes& b, const std::u16string& text) {
    for (char16_t c : text) b.PutU16(static_cast<uint16_t>(c));
}

// ---- Syllables and kana order -------------------------------------------------------------

// Variants of a syllable in kana order.
enum Variant : uint32_t { kPlain = 0, kSmall = 1, kVoiced = 2, kSemiVoiced = 3 };

// Ties a voiced or semi-voiced full-width kana to the half-width base whose syllable it shares.
// Half-width forms have no single character for these, hence the pair.
struct Voiced {
    char16_t full;
    char16_t half;
    Variant variant;
};

// Both ﾊ and the other bases of its row occur twice, once voiced and once semi-voiced. The variant
// keeps such pairs apart in the order while their syllable is the same.
constexpr Voiced kVoicedKana[] = {
    {u'ガ', u'ｶ', kVoiced}, {u'ギ', u'ｷ', kVoiced}, {u'グ', u'ｸ', kVoiced}, {u'ゲ', u'ｹ', kVoiced},
    {u'ゴ', u'ｺ', kVoiced}, {u'ザ', u'ｻ', kVoiced}, {u'ジ', u'ｼ', kVoiced}, {u'ズ', u'ｽ', kVoiced},
    {u'ゼ', u'ｾ', kVoiced}, {u'ゾ', u'ｿ', kVoiced}, {u'ダ', u'ﾀ', kVoiced}, {u'ヂ', u'ﾁ', kVoiced},
    {u'ヅ', u'ﾂ', kVoiced}, {u'デ', u'ﾃ', kVoiced}, {u'ド', u'ﾄ', kVoiced}, {u'バ', u'ﾊ', kVoiced},
    {u'パ', u'ﾊ', kSemiVoiced}, {u'ビ', u'ﾋ', kVoiced}, {u'ピ', u'ﾋ', kSemiVoiced}, {u'ブ', u'ﾌ', kVoiced},
    {u'プ', u'ﾌ', kSemiVoiced}, {u'ベ', u'ﾍ', kVoiced}, {u'ペ', u'ﾍ', kSemiVoiced}, {u'ボ', u'ﾎ', kVoiced},
    {u'ポ', u'ﾎ', kSemiVoiced},
};

// The syllable of a half-width katakana, or -1.
int halfWidthSyllable(char16_t c, Variant* variant) {
    *variant = kPlain;
    // The five vowels take 0 to 4. Syllable 5 is left out here because charSyllable gives it to ヴ.
    if (c >= u'ｱ' && c <= u'ｵ') return c - u'ｱ';
    // Counts on from 6 through the code points: ﾛ lies 37 after ｶ and gets 43, which leaves 44 to
    // 46 for the three kana tested next.
    if (c >= u'ｶ' && c <= u'ﾛ') return 6 + (c - u'ｶ');
    if (c == u'ﾜ') return 44;
    if (c == u'ｦ') return 45;
    if (c == u'ﾝ') return 46;
    *variant = kSmall;
    if (c >= u'ｧ' && c <= u'ｫ') return c - u'ｧ';
    // Small ｬ, ｭ and ｮ share the syllables of their full-size forms: ﾔ lies 30 after ｶ, so the row
    // starts at 36. ｯ joins ﾂ at 18 in the same way.
    if (c >= u'ｬ' && c <= u'ｮ') return 36 + (c - u'ｬ');
    if (c == u'ｯ') return 18;
    *variant = kPlain;
    return -1;
}

// Syllable 0-46 for kana, 47 for anything else; variant and the order
// among the others in tie.
int charSyllable(char16_t c, uint32_t* tie) {
    Variant v;
    int s = halfWidthSyllable(c, &v);
    // ヴ has a syllable of its own, between ｵ at 4 and ｶ at 6, and does not count as a variant of
    // ｳ.
    if (s < 0 && c == u'ヴ') {
        s = 5;
        v = kPlain;
    }
    // The table is searched only while no syllable is found. An unvoiced full-width katakana such
    // as カ is not in it and so ends up among the other characters.
    for (const Voiced& k : kVoicedKana)
        if (s < 0 && k.full == c) {
            s = halfWidthSyllable(k.half, &v);
            // The lookup of the base has just set the variant to plain, so the real one must be
            // stored after it.
            v = k.variant;
        }
    if (s < 0) {
        *tie = 0x100u + c;
        // The tie of such a character is 0x100 plus its code unit, above all variants, so other
        // characters are ordered by code. At most 0x100FF, it stays below bit 17, where kanaKey
        // puts the syllable.
        return kOtherSyllable;
    }
    *tie = v;
    return s;
}

// Kana order: syllable by syllable, plain before small before voiced.
std::vector<uint32_t> kanaKey(const std::u16string& reading) {
    // One word per character, syllable from bit 17 up and tie below. ｶ gives 6 << 17, ガ the same
    // plus 2, and ｷ gives 7 << 17, so they sort in that order. Vectors compare word by word, which
    // puts a reading before its own extensions.
    std::vector<uint32_t> key;
    // An empty reading gets syllable 47 with tie 0: after all readings that start with kana, but
    // before those that start with another character, whose tie is at least 0x100.
    if (reading.empty()) key.push_back(static_cast<uint32_t>(kOtherSyllable) << 17);
    for (char16_t c : reading) {
        uint32_t tie;
        const int s = charSyllable(c, &tie);
        key.push_back(static_cast<uint32_t>(s) << 17 | tie);
    }
    return key;
}

void setMaskBit(Mask& mask, int syllable) {
    // A syllable of -1, the mark of an empty reading, sets nothing. Syllable 44 sets bit 4 of byte
    // 5.
    if (syllable >= 0) mask[syllable >> 3] |= static_cast<uint8_t>(1u << (syllable & 7));
}

// Syllable-start flags of a sibling list in order: a member starts a
// syllable when it has one and the member before had another.
std::vector<bool> syllableStarts(const std::vector<int>& syllables) {
    // The syllables 6, 6, -1, 6 give the flags 1, 0, 0, 1: a member without a syllable is never
    // flagged, and it ends the group before it.
    std::vector<bool> starts(syllables.size());
    int previous = -1;
    for (size_t i = 0; i < syllables.size(); ++i) {
        starts[i] = syllables[i] >= 0 && syllables[i] != previous;
        previous = syllables[i];
    }
    return starts;
}

uint32_t microDegrees(int32_t origin, int32_t units) {
    // The sum and the scaling by ten are done in 64 bits, so they cannot overflow before the
    // result is narrowed. A negative sum would wrap to a large number, which is why
    // CAddressWriter::Check refuses such address positions.
    return static_cast<uint32_t>((static_cast<int64_t>(origin) + units) * 10);
}

// ---- Sections 16 and 17 ---------------------------------------------------------------------------

struct PlaceLayout {
    // Nodes are numbered breadth first with the root as node 0, so the children of a node are one
    // unbroken run described by firstChild and childCount.
    std::vector<int> placeOf;  // node -> place (-1 for the root)
    std::vector<uint32_t> nodeOf;
    // firstChild is set for a childless node too, to the place where its children would have
    // begun. Only childCount tells whether there are any.
    std::vector<uint32_t> parent, firstChild;
    std::vector<uint16_t> childCount;
    std::vector<uint8_t> flags;
    std::vector<Mask> masks;
    // The first child of node 1, that is, the first node of the third level as long as node 1 has
    // children. Otherwise it keeps the "none" value, and a 0x1500 name index then has no areas.
    uint32_t base = MAP_NO_PARENT;
};

// Sorts each sibling list into kana order and then numbers the places level by level. With places
// 0 and 2 at the top and place 1 below place 0, and 0 sorting before 2, the nodes are: root 0,
// place 0 at 1, place 2 at 2, place 1 at 3.
bool layPlaces(const MapSearchDescription& s, PlaceLayout* out, std::string* error) {
    const size_t n = s.places.size();
    std::vector<std::vector<int>> children(n + 1);  // index 0 the root, place i at i + 1
    for (size_t i = 0; i < n; ++i) {
        const MapSearchPlace& p = s.places[i];
        // A parent that must come earlier rules out cycles, so each place hangs below the root and
        // is reached by the numbering loop.
        if (p.parent < -1 || p.parent >= static_cast<int>(i))
            return fail(error, "place " + std::to_string(i) + ": the parent must be an earlier place");
        // The length goes into the top 8 bits of a text reference in placeNamesSection.
        if (p.name.size() > 255 || p.reading.size() > 255)
            return fail(error, "place " + std::to_string(i) + ": a name or reading beyond 255 units");
        children[p.parent + 1].push_back(static_cast<int>(i));
    }
    for (auto& list : children) {
        // Child counts are stored as 16-bit values.
        if (list.size() > 65535) return fail(error, "a place with more than 65535 children");
        // The name decides between equal readings, and the stable sort keeps the order of the
        // description where both are equal.
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return std::make_tuple(kanaKey(s.places[a].reading), s.places[a].name) <
                   std::make_tuple(kanaKey(s.places[b].reading), s.places[b].name);
        });
    }
    PlaceLayout& l = *out;
    l.placeOf = {-1};
    // placeOf grows while the loop walks it and serves as the queue of the breadth-first walk. The
    // loop ends at the last node, whose child list is empty.
    for (size_t k = 0; k < l.placeOf.size(); ++k) {
        const std::vector<int>& list = children[l.placeOf[k] + 1];
        // Taken before the children are appended, so it is the node number that the first of them
        // is about to get.
        l.firstChild.push_back(static_cast<uint32_t>(l.placeOf.size()));
        l.childCount.push_back(static_cast<uint16_t>(list.size()));
        l.placeOf.insert(l.placeOf.end(), list.begin(), list.end());
    }
    const size_t nodes = l.placeOf.size();
    l.nodeOf.assign(n, 0);
    for (size_t k = 1; k < nodes; ++k) l.nodeOf[l.placeOf[k]] = static_cast<uint32_t>(k);
    // The root keeps "no parent", and that value stops the climb towards the root in
    // NameIndexSection.
    l.parent.assign(nodes, MAP_NO_PARENT);
    l.flags.assign(nodes, 0);
    l.masks.assign(nodes, Mask{});
    for (size_t k = 0; k < nodes; ++k) {
        std::vector<int> syllables;
        for (uint32_t c = 0; c < l.childCount[k]; ++c) {
            const uint32_t child = l.firstChild[k] + c;
            l.parent[child] = static_cast<uint32_t>(k);
            syllables.push_back(mapSearchSyllable(s.places[l.placeOf[child]].reading));
            // The mask of a node tells which syllables its children's readings start with. It is
            // about the children, not about the node's own reading.
            setMaskBit(l.masks[k], syllables.back());
        }
        const std::vector<bool> starts = syllableStarts(syllables);
        for (uint32_t c = 0; c < l.childCount[k]; ++c)
            if (starts[c]) l.flags[l.firstChild[k] + c] = MAP_PLACE_SYLLABLE_START;
    }
    // Node 1 exists only if the root has children, so the root's count must be tested first.
    if (l.childCount[0] && l.childCount[l.firstChild[0]]) l.base = l.firstChild[l.firstChild[0]];
    return true;
}

// The level and node tables are the identity and every node is its own
// ancestor: parent links name nodes directly.
std::vector<uint8_t> placeTreeSection(const MapSearchDescription& s, const PlaceLayout& l) {
    // The count includes the root, so it is one more than the number of places and at least 1.
    const uint32_t b = static_cast<uint32_t>(l.placeOf.size());
    Bytes out;
    putHead(out, "PLACE TREE", MAP_VERSION_1500);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    out.PutU32(b);  // A
    out.PutU32(b);  // B
    out.PutU32(b);  // V
    out.PutU8(0);   // D
    // This flag has to agree with the optional table written further down. Announcing one without
    // the other would shift all tables behind it.
    out.PutU8(s.placeExtraTable ? MAP_PLACE_EXTRA_TABLE : 0);
    out.PadTo(out.Size() + 2ull * b);  // A u16 not read
    pad4(out);
    for (uint32_t k = 0; k < b; ++k) out.PutU32(k);  // level table
    for (uint32_t k = 0; k < b; ++k) out.PutU32(k);  // node table
    if (s.placeExtraTable) out.PadTo(out.Size() + 4ull * b);
    for (uint32_t k = 0; k < b; ++k) out.PutU32(k);  // ancestors
    for (uint32_t k = 0; k < b; ++k) out.PutU32(l.parent[k]);
    for (uint32_t k = 0; k < b; ++k) out.PutU32(l.firstChild[k]);
    for (uint32_t k = 0; k < b; ++k) out.PutU16(l.childCount[k]);
    for (uint32_t k = 0; k < b; ++k) out.PutU8(l.flags[k]);
    for (uint32_t k = 0; k < b; ++k) out.PutBytes(l.masks[k].data(), MAP_KANA_MASK_BYTES);
    return out.Bytes();
}

// One name per node (name number = node); the second reference holds the
// reading.
bool placeNamesSection(const MapSearchDescription& s, const PlaceLayout& l, std::vector<uint8_t>* section,
                       std::string* error) {
    const uint32_t b = static_cast<uint32_t>(l.placeOf.size());
    std::u16string pool;
    std::vector<uint32_t> refs, second;
    for (uint32_t k = 0; k < b; ++k) {
        const int p = l.placeOf[k];
        // The root has no place behind it and gets empty texts. That keeps name numbers equal to
        // node numbers.
        const std::u16string name = p < 0 ? u"" : s.places[p].name;
        const std::u16string reading = p < 0 ? u"" : s.places[p].reading;
        // Offset in the low 24 bits and length in the top 8: a name of 4 units at offset 10 gives
        // 0x0400000A.
        refs.push_back(static_cast<uint32_t>(pool.size()) | static_cast<uint32_t>(name.size()) << 24);
        pool += name;
        second.push_back(static_cast<uint32_t>(pool.size()) | static_cast<uint32_t>(reading.size()) << 24);
        pool += reading;
    }
    // Offsets are packed without masking, so an oversized pool would have run into the length
    // bits. The test comes before anything is written, and the caller's section stays as it was.
    if (pool.size() > kMaxTextOffset) return fail(error, "place names beyond 16 M units");
    Bytes out;
    putHead(out, "PLACE NAMES", MAP_VERSION_1500);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    out.PutU32(b);
    out.PutU32(b);
    out.PutU32(b);
    out.PutU32(static_cast<uint32_t>(pool.size()));
    // Name number k belongs to node k, so this table is the identity.
    for (uint32_t k = 0; k < b; ++k) out.PutU32(k);
    for (uint32_t r : refs) out.PutU32(r);
    for (uint32_t r : second) out.PutU32(r);
    putText(out, pool);
    pad4(out);
    out.PutU32(0);
    *section = out.Bytes();
    return true;
}

// ---- Section 15 -----------------------------------------------------------------------------------

struct AddressList {
    std::vector<int> records;  // in order
    // Position that the offsets of the list's records are measured from: the place's for a top
    // list, the parent address's for a list of children.
    uint32_t baseX = 0, baseY = 0;
    uint32_t offset = 0;  // of the first record
    Mask mask{};
};

// Works in two passes, because a parent record holds the file offset of its children's list, which
// comes later. Build first adds up RecordSize over all lists to fix the offsets, then Encode
// writes the records in the same order. RecordSize and Encode must therefore agree byte for byte:
// a change to the record format has to be made in both.
class CAddressWriter {
public:
    CAddressWriter(const MapDescription& map, const MapSearchDescription& s, const PlaceLayout& l, std::string* error)
        : m_map(map), m_s(s), m_l(l), m_error(error) {}

    // Fills offsets by address number, so it must already hold one element per address. Run it
    // once per object, since the text pool is not emptied at the start.
    bool Build(std::vector<uint8_t>* section, std::vector<uint32_t>* offsets);

private:
    bool Check();
    void Sort(std::vector<int>& list) const;
    uint32_t X(int a) const { return microDegrees(m_map.originLon, m_s.addresses[a].at.x); }
    uint32_t Y(int a) const { return microDegrees(m_map.originLat, m_s.addresses[a].at.y); }
    bool Delta(int a, const AddressList& list, uint8_t* code, int64_t* dx, int64_t* dy) const;
    uint32_t RecordSize(int a, const AddressList& list) const;
    bool Encode(int a, const AddressList& list, bool start, Bytes& out);

    const MapDescription& m_map;
    const MapSearchDescription& m_s;
    const PlaceLayout& m_l;
    std::string* m_error;
    bool m_1500 = false;
    std::vector<std::vector<int>> m_children;  // per address
    // Filled by Build once a child list has its number, and read by Encode to find the offset and
    // mask of the children.
    std::vector<int> m_childList;              // list index of each address's children, -1 none
    std::vector<AddressList> m_lists;
    std::u16string m_pool;
};

// Checks the limits of the record format and, on the way, collects the children of each address.
bool CAddressWriter::Check() {
    const size_t n = m_s.addresses.size();
    m_children.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        const MapSearchAddress& a = m_s.addresses[i];
        const std::string what = "address " + std::to_string(i);
        // Two bits of the flags byte hold the kind.
        if (a.kind > 3) return fail(m_error, what + ": kind beyond 3");
        if (a.number > kMaxAddressNumber) return fail(m_error, what + ": number beyond 28 bits");
        // Name and reading share one text with a zero unit between them, and its length must fit 8
        // bits. A name of 3 and a reading of 5 units count as 9; without a reading there is no
        // separator.
        if (a.name.size() + (a.reading.empty() ? 0 : a.reading.size() + 1) > 255)
            return fail(m_error, what + ": name and reading beyond 255 units");
        if (a.at.x < -m_map.originLon || a.at.y < -m_map.originLat)
            return fail(m_error, what + ": a position west or south of 0 degrees");
        if (a.parent >= 0) {
            // As with places, requiring an earlier parent excludes cycles, so each address is
            // reached from a top list.
            if (a.parent >= static_cast<int>(i)) return fail(m_error, what + ": the parent must be an earlier record");
            m_children[a.parent].push_back(static_cast<int>(i));
        } else if (a.place < 0 || a.place >= static_cast<int>(m_s.places.size()) ||
                   m_l.nodeOf[a.place] < MAP_ADDRESS_FIRST_NODE) {
            // Only nodes from MAP_ADDRESS_FIRST_NODE on have a top list. Build subtracts that
            // number to get the list index, which would go below zero for an earlier node. The
            // place of a child record is not looked at.
            return fail(m_error, what + ": a top record belongs to a place of node 48 or later");
        }
    }
    return true;
}

// Within equal readings the numeric value comes before the name, so house number 9 precedes 10
// whatever their texts are.
void CAddressWriter::Sort(std::vector<int>& list) const {
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        const MapSearchAddress &x = m_s.addresses[a], &y = m_s.addresses[b];
        // Records without a reading (house numbers) after the named ones.
        return std::make_tuple(x.reading.empty(), kanaKey(x.reading), x.number, x.name) <
               std::make_tuple(y.reading.empty(), kanaKey(y.reading), y.number, y.name);
    });
}

// Picks the narrowest form that holds both offsets: code 1 for two signed bytes, 2 for two 16-bit
// values, 3 for two 32-bit values. Offsets of -200 and 5 need code 2, since one width serves both.
// Code 0 writes no offset at all.
bool CAddressWriter::Delta(int a, const AddressList& list, uint8_t* code, int64_t* dx, int64_t* dy) const {
    // The bool is compared with the offsets as 0 or 1. Without children, code 0 stands for the
    // offset 0, 0; in a 0x1700 record with children it stands for 1, 1, and a zero offset there is
    // written out as code 1.
    const bool children = !m_children[a].empty();
    *dx = static_cast<int64_t>(X(a)) - list.baseX;
    *dy = static_cast<int64_t>(Y(a)) - list.baseY;
    // 0x1500 records with children carry their position whole.
    if ((m_1500 && children) || (*dx == children && *dy == children)) {
        *code = 0;
    } else if (*dx >= INT8_MIN && *dx <= INT8_MAX && *dy >= INT8_MIN && *dy <= INT8_MAX) {
        *code = 1;
    } else if (*dx >= INT16_MIN && *dx <= INT16_MAX && *dy >= INT16_MIN && *dy <= INT16_MAX) {
        *code = 2;
    } else if (*dx >= INT32_MIN && *dx <= INT32_MAX && *dy >= INT32_MIN && *dy <= INT32_MAX) {
        *code = 3;
    } else {
        // The offset does not fit 32 signed bits. The code is left unset, so a caller that goes on
        // needs a value of its own in it.
        return false;
    }
    return true;
}

// Counts the bytes Encode will write for this record, part by part and in the same order, starting
// with the flags byte.
uint32_t CAddressWriter::RecordSize(int a, const AddressList& list) const {
    const MapSearchAddress& r = m_s.addresses[a];
    uint32_t size = 1;
    const size_t children = m_children[a].size();
    // With children come one byte for kind 0 only, the offset word, the syllable mask, a count of
    // one or two bytes, and in 0x1500 the whole position as two words.
    if (children) size += (r.kind == 0 ? 1 : 0) + 4 + MAP_KANA_MASK_BYTES + (children > 255 ? 2 : 1) + (m_1500 ? 8 : 0);
    if (r.number) {
        uint32_t v = r.number;
        // One byte per 7 bits: 300 takes two, as 300 >> 7 is 2 and the next shift leaves 0.
        do {
            ++size;
            v >>= 7;
        } while (v);
    }
    if (!r.name.empty() || !r.reading.empty()) size += 4;
    uint8_t code = 0;
    int64_t dx, dy;
    // A failure is not reported here: the code stays 0 and the size pass goes on. Encode runs the
    // same test on the same record and stops the build there.
    Delta(a, list, &code, &dx, &dy);
    static const uint32_t kDeltaBytes[4] = {0, 2, 4, 8};
    return size + kDeltaBytes[code];
}

// Writes one record and appends its text to the pool. The offset and mask of the children's list
// must be final by now, so no record may be written before Build has laid out all lists.
bool CAddressWriter::Encode(int a, const AddressList& list, bool start, Bytes& out) {
    const MapSearchAddress& r = m_s.addresses[a];
    const size_t children = m_children[a].size();
    const bool text = !r.name.empty() || !r.reading.empty();
    uint8_t code;
    int64_t dx, dy;
    if (!Delta(a, list, &code, &dx, &dy))
        return fail(m_error, "address " + std::to_string(a) + ": too far from its level's base");
    // The offset code sits in bits 1 and 2 and the kind in bits 5 and 6. The remaining flags tell
    // a reader which of the optional parts follow.
    uint8_t flags = static_cast<uint8_t>((start ? MAP_ADDRESS_SYLLABLE_START : 0) | r.kind << 5 | code << 1);
    if (r.number) flags |= MAP_ADDRESS_NUMBER;
    if (text) flags |= MAP_ADDRESS_TEXT;
    if (children) flags |= MAP_ADDRESS_CHILDREN;
    out.PutU8(flags);
    if (children) {
        const AddressList& below = m_lists[m_childList[a]];
        if (r.kind == 0) out.PutU8(0);  // no extra pair
        // The flag bits share the word with the offset, which is why Build limits the offsets to
        // MAP_ADDRESS_CHILD_OFFSET_MASK.
        out.PutU32(below.offset | MAP_ADDRESS_CHILD_MASK | (children > 255 ? MAP_ADDRESS_WIDE_COUNT : 0));
        out.PutBytes(below.mask.data(), MAP_KANA_MASK_BYTES);
        if (children > 255)
            out.PutU16(static_cast<uint16_t>(children));
        else
            out.PutU8(static_cast<uint8_t>(children));
        if (m_1500) {
            out.PutU32(X(a));
            out.PutU32(Y(a));
        }
    }
    if (r.number) {
        // Lowest 7 bits first, with the top bit set while more follow: 300 is written as 0xAC,
        // 0x02.
        uint32_t v = r.number;
        do {
            const uint8_t group = v & 0x7F;
            v >>= 7;
            out.PutU8(static_cast<uint8_t>(group | (v ? 0x80 : 0)));
        } while (v);
    }
    if (text) {
        std::u16string t = r.name;
        // The zero unit marks where the reading begins, also when the name is empty.
        if (!r.reading.empty()) t += u'\0' + r.reading;
        // Only the start of a text has to fit the offset bits, so the size is tested before the
        // text is appended.
        if (m_pool.size() > kMaxTextOffset) return fail(m_error, "address texts beyond 16 M units");
        out.PutU32(static_cast<uint32_t>(m_pool.size()) | static_cast<uint32_t>(t.size()) << 24);
        m_pool += t;
    }
    if (code == 1) {
        // The narrowing keeps the two's complement form, so -5 is written as 0xFB and has to be
        // read as a signed value.
        out.PutU8(static_cast<uint8_t>(dx));
        out.PutU8(static_cast<uint8_t>(dy));
    } else if (code == 2) {
        out.PutU16(static_cast<uint16_t>(dx));
        out.PutU16(static_cast<uint16_t>(dy));
    } else if (code == 3) {
        out.PutU32(static_cast<uint32_t>(dx));
        out.PutU32(static_cast<uint32_t>(dy));
    }
    return true;
}

// Collects and sorts the lists, fixes the offset of each record, then writes header, top table,
// records and text pool.
bool CAddressWriter::Build(std::vector<uint8_t>* section, std::vector<uint32_t>* offsets) {
    m_1500 = m_s.addressVersion == MAP_VERSION_1500;
    if (!m_1500 && m_s.addressVersion != MAP_VERSION_1700) return fail(m_error, "address details are 0x1500 or 0x1700");
    if (!Check()) return false;
    const uint32_t nodes = static_cast<uint32_t>(m_l.placeOf.size());
    // With too few nodes there are no top lists at all, and the subtraction would wrap, hence the
    // test.
    const uint32_t top = nodes > MAP_ADDRESS_FIRST_NODE ? nodes - MAP_ADDRESS_FIRST_NODE : 0;
    // Top lists first, node by node; then the children's lists breadth first.
    m_lists.assign(top, AddressList{});
    for (uint32_t k = 0; k < top; ++k) {
        const int place = m_l.placeOf[k + MAP_ADDRESS_FIRST_NODE];
        m_lists[k].baseX = microDegrees(m_map.originLon, m_s.places[place].at.x);
        m_lists[k].baseY = microDegrees(m_map.originLat, m_s.places[place].at.y);
    }
    for (size_t i = 0; i < m_s.addresses.size(); ++i)
        if (m_s.addresses[i].parent < 0)
            m_lists[m_l.nodeOf[m_s.addresses[i].place] - MAP_ADDRESS_FIRST_NODE].records.push_back(static_cast<int>(i));
    m_childList.assign(m_s.addresses.size(), -1);
    // Appending the children's list to the vector being walked is what makes the order breadth
    // first. Each list is sorted when its turn comes, before its own children are numbered.
    for (size_t li = 0; li < m_lists.size(); ++li) {
        Sort(m_lists[li].records);
        for (int a : m_lists[li].records) {
            if (m_children[a].empty()) continue;
            AddressList below;
            below.records = m_children[a];
            // Children are measured from their parent's position and not from the place, which
            // keeps their offsets short.
            below.baseX = X(a);
            below.baseY = Y(a);
            m_childList[a] = static_cast<int>(m_lists.size());
            m_lists.push_back(below);
        }
    }
    // Must equal what the top table loop below writes per entry: mask, 16-bit count and three
    // words, plus two more words in 0x1500. A mismatch would shift all record offsets.
    const uint32_t entrySize = m_1500 ? 28 : 20;
    // Records start right behind the 540 bytes of header and the top table. The sum is kept in 64
    // bits so that it cannot wrap before the limit is tested.
    uint64_t at = 540 + static_cast<uint64_t>(top) * entrySize;
    std::vector<std::vector<bool>> starts(m_lists.size());
    for (size_t li = 0; li < m_lists.size(); ++li) {
        AddressList& list = m_lists[li];
        std::vector<int> syllables;
        for (int a : list.records) {
            syllables.push_back(mapSearchSyllable(m_s.addresses[a].reading));
            setMaskBit(list.mask, syllables.back());
        }
        starts[li] = syllableStarts(syllables);
        // The number of records is written as a 16-bit value, both in the top table and in a
        // parent record.
        if (list.records.size() > 65535) return fail(m_error, "an address level with more than 65535 records");
        list.offset = static_cast<uint32_t>(at);
        for (int a : list.records) {
            (*offsets)[a] = static_cast<uint32_t>(at);
            at += RecordSize(a, list);
        }
        // Tested after each list, so an offset that is too large is caught before any record is
        // encoded.
        if (at > MAP_ADDRESS_CHILD_OFFSET_MASK) return fail(m_error, "address records beyond 1 GB");
    }
    Bytes out;
    putHead(out, "ADDRESS DETAIL", m_s.addressVersion);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    out.PutU32(0);
    out.PutU32(top);
    out.PadTo(540);
    for (uint32_t k = 0; k < top; ++k) {
        const AddressList& list = m_lists[k];
        out.PutBytes(list.mask.data(), MAP_KANA_MASK_BYTES);
        out.PutU16(static_cast<uint16_t>(list.records.size()));
        out.PutU32(list.offset);
        out.PutU32(list.baseX);
        out.PutU32(list.baseY);
        if (m_1500) out.PutU32(0), out.PutU32(0);
    }
    // Same order of lists and records as in the size pass. The offsets handed out there hold only
    // because of this.
    for (size_t li = 0; li < m_lists.size(); ++li)
        for (size_t i = 0; i < m_lists[li].records.size(); ++i)
            if (!Encode(m_lists[li].records[i], m_lists[li], starts[li][i], out)) return false;
    // The text pool consists of 16-bit units and starts at an even offset.
    pad2(out);
    // The start of the text pool is known only now, so its slot in the header, the last word
    // before offset 540, is filled in afterwards.
    out.PatchU32(536, static_cast<uint32_t>(out.Size()));
    putText(out, m_pool);
    *section = out.Bytes();
    return true;
}

// ---- Section 21 -----------------------------------------------------------------------------------

bool genreSection(const MapSearchDescription& s, std::vector<uint8_t>* section, std::string* error) {
    const size_t g = s.genres.size();
    // Genre numbers must stay below MAP_NO_GENRE, which is written in place of a parent for the
    // top genres.
    if (g >= MAP_NO_GENRE) return fail(error, "more than 65534 genres");
    std::vector<std::vector<uint16_t>> children(g);
    uint32_t items = 0;
    for (size_t i = 0; i < g; ++i) {
        const MapSearchGenre& genre = s.genres[i];
        const std::string what = "genre " + std::to_string(i);
        // An earlier parent means that climbing from genre to genre always ends. NameIndexSection
        // relies on this.
        if (genre.parent < -1 || genre.parent >= static_cast<int>(i))
            return fail(error, what + ": the parent must be an earlier genre");
        // PoiSection packs the code with the two kind bits above it into one 16-bit value.
        if (genre.code > kMaxGenreCode) return fail(error, what + ": code beyond 14 bits");
        if (genre.name.size() > 255) return fail(error, what + ": a name beyond 255 units");
        if (genre.parent >= 0) children[genre.parent].push_back(static_cast<uint16_t>(i));
        items += genre.items;
    }
    // The start positions written below are running 16-bit sums of these counts.
    if (items > 65535) return fail(error, "more than 65535 genre items");
    Bytes out;
    putHead(out, "GENRE TREE", MAP_VERSION_1500);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    out.PutU16(static_cast<uint16_t>(g));
    size_t childLength = 0;
    for (const auto& list : children) childLength += list.size();
    out.PutU16(static_cast<uint16_t>(childLength));
    out.PutU16(static_cast<uint16_t>(items));
    for (const MapSearchGenre& genre : s.genres) out.PutU16(genre.code);
    for (const MapSearchGenre& genre : s.genres) out.PutU16(genre.parent < 0 ? MAP_NO_GENRE : static_cast<uint16_t>(genre.parent));
    uint16_t position = 0;
    // Start of each genre's children in the joined child list. Child counts of 2, 0 and 1 give 0,
    // 2, 2: a childless genre has the same start as the next one.
    for (const auto& list : children) {
        out.PutU16(position);
        position = static_cast<uint16_t>(position + list.size());
    }
    for (const auto& list : children)
        for (uint16_t c : list) out.PutU16(c);
    // Only running totals of the item counts are written, by the same scheme as the child starts.
    uint16_t item = 0;
    for (const MapSearchGenre& genre : s.genres) {
        out.PutU16(item);
        item = static_cast<uint16_t>(item + genre.items);
    }
    // The 16-bit tables can end off a word boundary, and the references that follow are 32-bit
    // values.
    pad4(out);
    std::u16string pool;
    for (const MapSearchGenre& genre : s.genres) {
        out.PutU32(static_cast<uint32_t>(pool.size()) | static_cast<uint32_t>(genre.name.size()) << 24);
        pool += genre.name;
    }
    if (pool.size() > kMaxTextOffset) return fail(error, "genre names beyond 16 M units");
    out.PutU32(0);
    putText(out, pool);
    *section = out.Bytes();
    return true;
}


// ---- Points of interest, name index and key index -----------------------------------------------

struct NameEntry {
    int poi;
    int name;
    // The record number and not the number of the point in the description; the two differ once
    // the points are sorted by tile.
    uint32_t record;
    // An empty reading counts as 47 here, whereas mapSearchSyllable returns -1 for it.
    int syllable;  // 0-47
};

// A node of the key trie while it is built.
struct TrieNode {
    uint16_t unit = 0;
    // An ordered map, so that KeyBlock lists the children of a node by rising unit number. The
    // values are indexes into the node vector.
    std::map<uint16_t, int> children;  // by unit number
    // An id can occur more than once in a node at the deepest level, with a different follow word
    // each time.
    std::vector<std::pair<uint32_t, uint16_t>> items;  // id and follow word
};

// Uses two numberings on top of the order of the description. Records are the points sorted by
// tile; entries are the single names of all points in kana order. The tables made by Prepare
// translate between them, and the sections store record and entry numbers only.
class CPoiWriter {
public:
    CPoiWriter(const MapBuiltRoads& roads, const MapSearchDescription& s, const PlaceLayout& l, std::string* error)
        : m_roads(roads), m_s(s), m_l(l), m_error(error) {}

    // Checks the points and builds both numberings and, if needed, the codes. Run it once and
    // first: it appends to its tables and does not clear them.
    bool Prepare();
    bool PointsSection(std::vector<uint8_t>* section);
    bool PoiSection(std::vector<uint8_t>* section);
    bool NameIndexSection(std::vector<uint8_t>* section);
    bool ExtSection(std::vector<uint8_t>* section);
    void Report(MapBuiltSearch* built) const;
    // One 0x1700 section is enough: the points section then stores readings as codes, and the name
    // index carries a key trie over units. The extra section holds the tables for both.
    bool NeedsExt() const {
        return m_s.poiVersion == MAP_VERSION_1700 || m_s.nameIndexVersion == MAP_VERSION_1700;
    }

private:
    bool Fail(const std::string& why) { return fail(m_error, why); }
    bool CheckPoi(size_t i);
    bool MakeCodes();
    bool MakeUnits();
    std::vector<uint16_t> Segment(const std::string& codes, size_t from) const;
    bool KeyBlock(Bytes& out);
    // Takes an entry id and reads the text straight from the description, which must therefore
    // outlive the writer.
    const std::u16string& Reading(uint32_t entry) const {
        return m_s.pois[m_entries[entry].poi].names[m_entries[entry].name].reading;
    }
    const std::u16string& Name(uint32_t entry) const {
        return m_s.pois[m_entries[entry].poi].names[m_entries[entry].name].name;
    }

    const MapBuiltRoads& m_roads;
    const MapSearchDescription& m_s;
    const PlaceLayout& m_l;
    std::string* m_error;
    std::vector<int> m_recordPoi;           // record -> point
    std::vector<uint32_t> m_recordOf;       // point -> record
    std::vector<int32_t> m_tileOf;          // point -> tile id
    std::vector<MapTilePoint> m_pointOf;    // point -> in-tile position
    std::vector<NameEntry> m_entries;       // in id order
    std::vector<std::vector<uint32_t>> m_entryOf;  // point -> name -> entry
    // The code alphabet: decode groups, each character's code, and the
    // codes of every entry's reading as the search compares it.
    std::vector<char16_t> m_decode;
    // How many characters of m_decode lie below U+FF61. As m_decode is sorted, they are its first
    // ones.
    uint32_t m_group0 = 0;
    std::map<char16_t, uint8_t> m_codeOf;
    // The characters left in the compared form of the readings, in rising order. MakeUnits depends
    // on that order for its binary search.
    std::vector<char16_t> m_alphabet;
    // Code sequences are byte strings (codes are 1 to 127).
    std::vector<std::string> m_entryCodes;
    std::vector<std::string> m_units;  // sorted by codes
    std::map<std::string, uint16_t> m_unitOf;
};

bool isPhoneChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u' ' || c == u'(' || c == u')'; }

// Digits stand for themselves and the separators for 10 to 13, so a code fits four bits and never
// equals the filler 15. The default branch expects a digit, which CheckPoi ensures through
// isPhoneChar.
uint8_t phoneCode(char16_t c) {
    switch (c) {
        case u'-': return 10;
        case u' ': return 11;
        case u'(': return 12;
        case u')': return 13;
        default: return static_cast<uint8_t>(c - u'0');
    }
}

// Gives the sort key of a phone number: two numbers that differ only in their separators get the
// same key.
std::u16string digitsOf(const std::u16string& text) {
    std::u16string d;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9') d += c;
    return d;
}

// Checks one point against the limits of all sections it will appear in, and stores its tile and
// its position inside the tile for the later steps.
bool CPoiWriter::CheckPoi(size_t i) {
    const MapSearchPoi& p = m_s.pois[i];
    const std::string what = "point of interest " + std::to_string(i);
    // In 0x1700 the length 255 means "same text as before", so a real text has to be shorter.
    const size_t longest = m_s.poiVersion == MAP_VERSION_1700 ? 254 : 255;
    if (p.genre < 0 || p.genre >= static_cast<int>(m_s.genres.size())) return Fail(what + ": no such genre");
    // A place of -1 is allowed and attaches the point to the root.
    if (p.place < -1 || p.place >= static_cast<int>(m_s.places.size())) return Fail(what + ": no such place");
    if (p.kind > 3) return Fail(what + ": kind beyond 3");
    if (p.names.empty() || p.names.size() > kMaxNamesPerPoi) return Fail(what + ": 1 to 15 names");
    if (p.phone.size() > MAP_PHONE_MAX_LENGTH || !std::all_of(p.phone.begin(), p.phone.end(), isPhoneChar))
        return Fail(what + ": a phone number is at most 16 of \"0123456789- ()\"");
    for (const MapSearchPoiName& n : p.names) {
        if (n.name.size() > longest || n.reading.size() > longest)
            return Fail(what + ": a name or reading beyond " + std::to_string(longest) + " units");
        // Six bits of the group reference hold the length.
        if (n.group.size() > MAP_GROUP_MAX_LENGTH) return Fail(what + ": a group text beyond 63 units");
        if (n.field > 3) return Fail(what + ": a name field beyond 3");
    }
    // Has to come before the divisions, which round towards zero: a slightly negative position
    // would land in cell 0.
    if (p.at.x < 0 || p.at.y < 0) return Fail(what + ": a position west or south of the origin");
    const MapCell cell{static_cast<int16_t>(p.at.x / static_cast<int32_t>(MAP_TILE_CELL_UNITS)),
                       static_cast<int16_t>(p.at.y / static_cast<int32_t>(MAP_TILE_CELL_UNITS))};
    // The position of the cell in the tile list is the tile id. The first tile is refused along
    // with a missing one.
    const auto tile = std::find(m_roads.tiles.begin(), m_roads.tiles.end(), cell);
    if (tile == m_roads.tiles.end() || tile == m_roads.tiles.begin())
        return Fail(what + ": its cell has no tile id, or tile id 0 (see mapAddSearchTiles)");
    m_tileOf[i] = static_cast<int32_t>(tile - m_roads.tiles.begin());
    // What is left after taking off the cell's corner, so the stored position is relative to the
    // tile.
    m_pointOf[i] = MapTilePoint{static_cast<uint16_t>(p.at.x - cell.x * static_cast<int32_t>(MAP_TILE_CELL_UNITS)),
                                static_cast<uint16_t>(p.at.y - cell.y * static_cast<int32_t>(MAP_TILE_CELL_UNITS))};
    return true;
}

bool CPoiWriter::Prepare() {
    const size_t n = m_s.pois.size();
    m_tileOf.assign(n, -1);
    m_pointOf.assign(n, MapTilePoint{});
    for (size_t i = 0; i < n; ++i)
        if (!CheckPoi(i)) return false;
    for (size_t i = 0; i < n; ++i) m_recordPoi.push_back(static_cast<int>(i));
    // Sorting by tile makes the records of a tile one unbroken range, which the tile slots of
    // PoiSection depend on. Points of the same tile keep the order of the description.
    std::stable_sort(m_recordPoi.begin(), m_recordPoi.end(), [&](int a, int b) { return m_tileOf[a] < m_tileOf[b]; });
    // An entry word keeps the record number in its low 26 bits, with the field and the name number
    // above it.
    if (n > MAP_POI_RECORD_MASK) return Fail("more records than 26 bits hold");
    m_recordOf.assign(n, 0);
    for (size_t r = 0; r < n; ++r) m_recordOf[m_recordPoi[r]] = static_cast<uint32_t>(r);
    // Name entries in kana order, so that every list of ids is in kana order.
    std::vector<std::tuple<std::vector<uint32_t>, std::u16string, uint32_t, int>> order;
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < m_s.pois[i].names.size(); ++k)
            order.emplace_back(kanaKey(m_s.pois[i].names[k].reading), m_s.pois[i].names[k].name, m_recordOf[i],
                               static_cast<int>(k));
    // Record and name number close each tuple, so no two are equal and the order does not depend
    // on the order of the input.
    std::sort(order.begin(), order.end());
    if (order.size() > MAP_MAX_NAME_IDS) return Fail("more name entries than the name index takes");
    m_entryOf.assign(n, {});
    for (size_t i = 0; i < n; ++i) m_entryOf[i].assign(m_s.pois[i].names.size(), 0);
    for (const auto& [key, name, record, number] : order) {
        const int poi = m_recordPoi[record];
        const int syllable = mapSearchSyllable(m_s.pois[poi].names[number].reading);
        m_entryOf[poi][number] = static_cast<uint32_t>(m_entries.size());
        m_entries.push_back(NameEntry{poi, number, record, syllable < 0 ? kOtherSyllable : syllable});
    }
    // MakeCodes has to come first, since units are spelt in its codes and checked against its
    // alphabet.
    return !NeedsExt() || (MakeCodes() && MakeUnits());
}

// Every character of a stored reading gets a code: those below U+FF61 in
// decode group 0, the half-width forms in group 1.
bool CPoiWriter::MakeCodes() {
    std::set<char16_t> chars;
    for (const NameEntry& e : m_entries)
        for (char16_t c : m_s.pois[e.poi].names[e.name].reading) chars.insert(c);
    if (chars.size() > kMaxCodes) return Fail("readings use more than 127 characters");
    // The set delivers the characters in rising order, which puts all of decode group 0 in front
    // of group 1.
    m_decode.assign(chars.begin(), chars.end());
    m_group0 = static_cast<uint32_t>(std::count_if(m_decode.begin(), m_decode.end(), [](char16_t c) { return c < 0xFF61; }));
    // The code is the position plus one. If the readings use only ガ, ｱ and ｶ, they get 1, 2 and 3,
    // and m_group0 is 1.
    for (size_t i = 0; i < m_decode.size(); ++i) m_codeOf[m_decode[i]] = static_cast<uint8_t>(i + 1);
    std::set<char16_t> kept;
    for (uint32_t id = 0; id < m_entries.size(); ++id) {
        const std::u16string& r = Reading(id);
        char16_t slots[256];
        // Reduces the reading to the characters a search compares. The trie is built from these,
        // while the points section stores the full reading.
        const int m = mapReadingSlots(r.data(), static_cast<int>(r.size()), slots, 256);
        std::string codes;
        for (int i = 0; i < m; ++i) {
            kept.insert(slots[i]);
            codes += static_cast<char>(m_codeOf[slots[i]]);
        }
        m_entryCodes.push_back(codes);
    }
    m_alphabet.assign(kept.begin(), kept.end());
    return true;
}

bool CPoiWriter::MakeUnits() {
    std::set<std::string> units;
    // Each character of the alphabet is a unit by itself, whatever the description lists. Segment
    // needs this: with single characters always available it finds a unit at every position and
    // its loop ends.
    for (char16_t c : m_alphabet) units.insert(std::string(1, static_cast<char>(m_codeOf[c])));
    for (const std::u16string& u : m_s.units) {
        if (u.size() < 2 || u.size() > MAP_UNIT_MAX_CODES) return Fail("a unit has 2 to 7 characters");
        std::string codes;
        for (char16_t c : u) {
            if (!std::binary_search(m_alphabet.begin(), m_alphabet.end(), c))
                return Fail("a unit holds a character that no reading compares");
            codes += static_cast<char>(m_codeOf[c]);
        }
        // Units that are listed twice fall together in the set and count once towards the limit.
        units.insert(codes);
    }
    if (units.size() > kMaxUnits) return Fail("more than 511 units");
    m_units.assign(units.begin(), units.end());
    // The number of a unit is its position in code order, and ExtSection writes the units in that
    // same order.
    for (size_t j = 0; j < m_units.size(); ++j) m_unitOf[m_units[j]] = static_cast<uint16_t>(j);
    return true;
}

// The units of the codes from a position on, each the longest that fits.
std::vector<uint16_t> CPoiWriter::Segment(const std::string& codes, size_t from) const {
    // Greedy, without looking back: with the units A, B and AB, the codes A B A split into AB and
    // A. The same reading can split differently from another starting position.
    std::vector<uint16_t> out;
    while (from < codes.size()) {
        for (size_t len = std::min<size_t>(MAP_UNIT_MAX_CODES, codes.size() - from); len > 0; --len) {
            auto it = m_unitOf.find(codes.substr(from, len));
            if (it != m_unitOf.end()) {
                out.push_back(it->second);
                from += len;
                break;
            }
        }
    }
    return out;
}

bool CPoiWriter::PointsSection(std::vector<uint8_t>* section) {
    std::vector<std::vector<uint8_t>> blocks(m_roads.tiles.size());
    for (size_t t = 0; t < blocks.size(); ++t) {
        std::vector<int> points;
        // Goes through the records in order, so the k-th point of a block is the record k places
        // after the first one of the tile.
        for (int poi : m_recordPoi)
            if (m_tileOf[poi] == static_cast<int32_t>(t)) points.push_back(poi);
        // A tile without points keeps an empty block, so the block index stays equal to the tile
        // id.
        if (points.empty()) continue;
        Bytes b;
        b.PutU32(static_cast<uint32_t>(points.size()));
        b.PutU32(0);
        b.PutU16(0);  // M: no further tables
        b.PutU16(0);
        for (int poi : points) {
            b.PutU16(m_pointOf[poi].x);
            b.PutU16(m_pointOf[poi].y);
        }
        blocks[t] = b.Bytes();
    }
    Bytes values;
    values.PutU32(static_cast<uint32_t>(m_recordPoi.size()));
    return mapBuildTileLevelFile("POI POINTS", m_s.pointsVersion, values.Bytes(), blocks, section, nullptr, m_error);
}

bool CPoiWriter::PoiSection(std::vector<uint8_t>* section) {
    const bool is1500 = m_s.poiVersion == MAP_VERSION_1500;
    if (!is1500 && m_s.poiVersion != MAP_VERSION_1700) return Fail("points of interest are 0x1500 or 0x1700");
    const uint32_t r = static_cast<uint32_t>(m_recordPoi.size()), y = static_cast<uint32_t>(m_entries.size());
    // Phones in the order of their digits.
    std::vector<std::tuple<std::u16string, std::u16string, uint32_t>> phones;
    // All phone numbers take the room of the longest one, so the i-th number starts at i times
    // this width.
    size_t phoneBytes = 0;
    for (uint32_t rec = 0; rec < r; ++rec) {
        const std::u16string& phone = m_s.pois[m_recordPoi[rec]].phone;
        if (phone.empty()) continue;
        phones.emplace_back(digitsOf(phone), phone, rec);
        // Two characters go into a byte, rounded up: 13 characters take 7 bytes.
        phoneBytes = std::max(phoneBytes, (phone.size() + 1) / 2);
    }
    std::sort(phones.begin(), phones.end());
    std::vector<uint32_t> phoneOffset(r, MAP_POI_NO_PHONE);
    // Phones are stored in the order of their digits and not by record, so each record needs the
    // byte offset of its own. Records without a phone keep MAP_POI_NO_PHONE.
    for (size_t i = 0; i < phones.size(); ++i) phoneOffset[std::get<2>(phones[i])] = static_cast<uint32_t>(i * phoneBytes);
    // Group texts once each, never at offset 0 (a link of 0 means none).
    std::u16string groups(1, u'\0');
    std::map<std::u16string, uint32_t> groupAt;
    auto groupRef = [&](const std::u16string& g) -> uint32_t {
        if (g.empty()) return 0;
        // The offset offered is the current end of the pool and is kept only if the text is new.
        // In that case the text has to be appended right away to make the offset true.
        auto [it, fresh] = groupAt.emplace(g, static_cast<uint32_t>(groups.size()));
        if (fresh) groups += g;
        // Length in the top 6 bits and offset below: 5 units at offset 1 give 0x14000001.
        return it->second | static_cast<uint32_t>(g.size()) << 26;
    };
    std::vector<uint32_t> groupRefs(y);
    for (uint32_t id = 0; id < y; ++id)
        groupRefs[id] = groupRef(m_s.pois[m_entries[id].poi].names[m_entries[id].name].group);
    if (groups.size() > MAP_POI_GROUP_OFFSET_MASK) return Fail("group texts beyond 26 bits");

    std::u16string names, readings16;
    std::vector<uint8_t> readings8;
    Bytes refs;
    size_t maxName = 0, maxReading = 0;
    for (uint32_t id = 0; id < y; ++id) {
        maxName = std::max(maxName, Name(id).size());
        maxReading = std::max(maxReading, Reading(id).size());
    }
    // In 0x1500 each entry has its own lengths and offsets, 14 bytes in all, and equal texts are
    // written again.
    if (is1500) {
        for (uint32_t id = 0; id < y; ++id) {
            refs.PutU32(groupRefs[id]);
            refs.PutU8(static_cast<uint8_t>(Name(id).size()));
            refs.PutU32(static_cast<uint32_t>(names.size()));
            refs.PutU8(static_cast<uint8_t>(Reading(id).size()));
            refs.PutU32(static_cast<uint32_t>(readings16.size()));
            names += Name(id);
            readings16 += Reading(id);
        }
    } else {
        // Blocks of 16: bases, then lengths; a text equal to the one before
        // in the block is written once, its repeat as length 255.
        for (uint32_t first = 0; first < y; first += MAP_POI_BLOCK_ENTRIES) {
            // A block stores one start for names and one for readings. The place of a single text
            // follows from adding up the lengths before it, so the texts must lie in the order of
            // their entries.
            refs.PutU32(static_cast<uint32_t>(names.size()));
            refs.PutU32(static_cast<uint32_t>(readings8.size()));
            for (uint32_t k = 0; k < MAP_POI_BLOCK_ENTRIES; ++k) {
                const uint32_t id = first + k;
                // The last block is filled up with zero lengths to keep all blocks the same size:
                // 20 entries make two blocks, the second with 12 empty slots.
                if (id >= y) {
                    refs.PutU16(0);
                    continue;
                }
                // The first entry of a block is never a repeat, so a block can be read without the
                // one before it. In a row of equal texts, all but the first are marked.
                const bool sameName = k > 0 && Name(id) == Name(id - 1);
                const bool sameReading = k > 0 && Reading(id) == Reading(id - 1);
                refs.PutU8(sameName ? MAP_POI_REPEAT_LENGTH : static_cast<uint8_t>(Name(id).size()));
                refs.PutU8(sameReading ? MAP_POI_REPEAT_LENGTH : static_cast<uint8_t>(Reading(id).size()));
                if (!sameName) names += Name(id);
                if (!sameReading)
                    for (char16_t c : Reading(id)) readings8.push_back(m_codeOf[c]);
            }
        }
    }

    Bytes out;
    putHead(out, "POINTS", m_s.poiVersion);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    // Counts the names of the points that have several. It has to match the length of multiList,
    // which is written later.
    uint32_t multi = 0;
    for (int poi : m_recordPoi)
        if (m_s.pois[poi].names.size() > 1) multi += static_cast<uint32_t>(m_s.pois[poi].names.size());
    out.PutU32(r);
    out.PutU32(multi);
    out.PutU32(y);
    out.PutU32(static_cast<uint32_t>(phones.size()));
    out.PutU32(static_cast<uint32_t>(groups.size()));
    out.PutU32(static_cast<uint32_t>(names.size()));
    out.PutU32(static_cast<uint32_t>(is1500 ? readings16.size() : readings8.size()));
    out.PutU8(0);
    out.PutU8(static_cast<uint8_t>(phoneBytes));
    out.PutU8(static_cast<uint8_t>(maxReading));
    out.PutU8(static_cast<uint8_t>(maxName));
    // Tile slots: entry t the first record of tile t, the last entry R.
    const uint32_t tiles = static_cast<uint32_t>(m_roads.tiles.size());
    out.PutU32(tiles + 1);
    uint32_t rec = 0;
    // With four tiles and records in the tiles 1, 1 and 3, the slots are 0, 0, 2, 2, 3. Two
    // neighbouring slots enclose the records of a tile, and equal ones mean that it has none.
    for (uint32_t t = 0; t <= tiles; ++t) {
        while (rec < r && m_tileOf[m_recordPoi[rec]] < static_cast<int32_t>(t)) ++rec;
        out.PutU32(t == tiles ? r : rec);
    }
    if (is1500)
        for (int poi : m_recordPoi) out.PutU32(m_s.pois[poi].code);
    for (uint32_t i = 0; i < r; ++i) out.PutU32(phoneOffset[i]);
    uint32_t multiAt = 0;
    std::vector<uint32_t> multiList;
    for (int poi : m_recordPoi) {
        const uint32_t count = static_cast<uint32_t>(m_s.pois[poi].names.size());
        // A single name is linked directly by its entry id. With more, the low bits hold a
        // position in the list of entry ids written further down: three names from position 10 on
        // give 0x3000000A.
        if (count == 1) {
            out.PutU32(1u << 28 | m_entryOf[poi][0]);
        } else {
            out.PutU32(count << 28 | multiAt);
            for (uint32_t e : m_entryOf[poi]) multiList.push_back(e);
            multiAt += count;
        }
    }
    for (int poi : m_recordPoi) out.PutU16(m_s.pois[poi].extra);
    for (int poi : m_recordPoi) {
        // Kinds 1 and 2 trade places in the file, 0 and 3 stay as they are. The check in CheckPoi
        // keeps the index within the table.
        static const uint16_t kKindCodes[4] = {0, 2, 1, 3};
        out.PutU16(static_cast<uint16_t>(m_s.genres[m_s.pois[poi].genre].code | kKindCodes[m_s.pois[poi].kind] << 14));
    }
    for (int poi : m_recordPoi) out.PutU8(m_s.pois[poi].attribute);
    pad4(out);
    for (uint32_t e : multiList) out.PutU32(e);
    // The record behind each phone, in the same order as the phone texts at the end of the
    // section.
    for (const auto& phone : phones) out.PutU32(std::get<2>(phone));
    // 26 bits of record, 2 bits of field and 4 bits of name number fill the word.
    for (const NameEntry& e : m_entries)
        out.PutU32(e.record | static_cast<uint32_t>(m_s.pois[e.poi].names[e.name].field) << 26 |
                   static_cast<uint32_t>(e.name) << 28);
    if (!is1500)
        for (uint32_t g : groupRefs) out.PutU32(g);
    out.PutBytes(refs.Bytes().data(), refs.Size());
    pad2(out);
    putText(out, groups);
    putText(out, names);
    if (is1500)
        putText(out, readings16);
    else
        out.PutBytes(readings8.data(), readings8.size());
    for (const auto& phone : phones) {
        const std::u16string& text = std::get<1>(phone);
        // Unused half bytes stay 0xF, which is no phone code, so the end of a shorter number can
        // be seen.
        std::vector<uint8_t> bytes(phoneBytes, 0xFF);
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t& b = bytes[i / 2];
            // The first character goes into the low half of the byte: "03-1" has the codes 0, 3,
            // 10, 1 and becomes 0x30, 0x1A.
            b = static_cast<uint8_t>(i % 2 ? (b & 0x0F) | phoneCode(text[i]) << 4 : (b & 0xF0) | phoneCode(text[i]));
        }
        out.PutBytes(bytes.data(), bytes.size());
    }
    *section = out.Bytes();
    return true;
}

// Record lists of every area and genre code: the points of a place count
// in the areas of that place and of every place above it, under their
// genre's code, the codes of the genres above it and MAP_ALL_GENRES.
bool CPoiWriter::NameIndexSection(std::vector<uint8_t>* section) {
    const bool is1500 = m_s.nameIndexVersion == MAP_VERSION_1500;
    if (!is1500 && m_s.nameIndexVersion != MAP_VERSION_1700) return Fail("the name index is 0x1500 or 0x1700");
    const uint32_t nodes = static_cast<uint32_t>(m_l.placeOf.size());
    // 0x1500 counts areas from the base node on.
    const uint32_t first = is1500 ? m_l.base : 0;
    // Without a base node a 0x1500 index has no areas, and the subtraction would make no sense.
    const uint32_t areas = first == MAP_NO_PARENT ? 0 : nodes - first;
    std::vector<std::map<uint16_t, std::vector<uint32_t>>> lists(areas);
    for (size_t i = 0; i < m_s.pois.size(); ++i) {
        const MapSearchPoi& p = m_s.pois[i];
        std::vector<uint16_t> codes{MAP_ALL_GENRES};
        // Climbs from the genre of the point to the top genre, so a list for a general genre also
        // holds the points of the special ones below it.
        for (int g = p.genre; g >= 0; g = m_s.genres[g].parent) codes.push_back(m_s.genres[g].code);
        // Climbs from the point's place to the root. A point without a place starts at the root
        // and appears only there.
        for (uint32_t node = p.place < 0 ? 0 : m_l.nodeOf[p.place]; node != MAP_NO_PARENT; node = m_l.parent[node]) {
            if (node < first || first == MAP_NO_PARENT) continue;
            for (uint16_t code : codes)
                for (uint32_t e : m_entryOf[i]) lists[node - first][code].push_back(e);
        }
    }
    std::vector<uint32_t> areaFirst;
    std::vector<uint16_t> entryCodes;
    std::vector<uint32_t> entryStarts;
    std::vector<uint16_t> pool;
    for (auto& area : lists) {
        areaFirst.push_back(static_cast<uint32_t>(entryCodes.size()));
        for (auto& [code, ids] : area) {
            // Entry ids are in kana order, so sorting by number also brings together the entries
            // with the same first syllable, as the masks and runs need.
            std::sort(ids.begin(), ids.end());
            // An id comes in twice when two genres on the way up have the same code, since the
            // lists are kept by code.
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            entryCodes.push_back(code);
            entryStarts.push_back(static_cast<uint32_t>(pool.size()));
            uint16_t masks[MAP_RECORD_LIST_MASKS] = {};
            // One bit for each syllable that occurs in the list, 16 to a word: syllable 47 is bit
            // 15 of word 2.
            for (uint32_t id : ids) masks[m_entries[id].syllable / 16] |= static_cast<uint16_t>(1u << (m_entries[id].syllable % 16));
            pool.insert(pool.end(), masks, masks + MAP_RECORD_LIST_MASKS);
            // Runs: a new one at every syllable (flagged), high part, or 65535 ids.
            size_t head = 0;
            bool open = false;
            int syllable = -1;
            // A run is a word with the high part, a count and then the low halves of its ids. The
            // ids 5, 6 and 70000, all of one syllable, give a flagged run with high part 0 and the
            // ids 5, 6, then an unflagged one with high part 1 and the id 4464.
            for (uint32_t id : ids) {
                const bool next = m_entries[id].syllable != syllable;
                if (next || !open || pool[head] != ((id >> 16) | (pool[head] & MAP_RUN_SYLLABLE_START)) ||
                    pool[head + 1] == 65535) {
                    head = pool.size();
                    open = true;
                    pool.push_back(static_cast<uint16_t>((id >> 16) | (next ? MAP_RUN_SYLLABLE_START : 0)));
                    pool.push_back(0);
                }
                // The count was written as 0 when the run was opened and is raised in place with
                // each id.
                ++pool[head + 1];
                syllable = m_entries[id].syllable;
                pool.push_back(static_cast<uint16_t>(id));
            }
        }
    }
    Bytes out;
    putHead(out, "NAME INDEX", m_s.nameIndexVersion);
    out.PadTo(MAP_SEARCH_COUNTS_AT);
    out.PutU32(areas);
    out.PutU32(static_cast<uint32_t>(entryCodes.size()));
    out.PutU32(static_cast<uint32_t>(pool.size()));
    out.PutU32(static_cast<uint32_t>(m_entries.size()));
    // 0x1700: the extra word and four bytes no reader reads.
    if (!is1500) out.PadTo(536);
    for (uint32_t a : areaFirst) out.PutU32(a);
    for (uint16_t c : entryCodes) out.PutU16(c);
    pad4(out);
    for (uint32_t s : entryStarts) out.PutU32(s);
    for (uint16_t u : pool) out.PutU16(u);
    pad4(out);
    if (!is1500 && !KeyBlock(out)) return false;
    *section = out.Bytes();
    return true;
}

// The trie over the units of every reading from every position on, keyDepth
// levels deep. A node lists the entries whose reading holds its path, each
// with the unit that follows there; at the deepest level an entry is listed
// once per different follow unit.
bool CPoiWriter::KeyBlock(Bytes& out) {
    // A depth of 0 in the description is treated as 1, so that the trie has at least its first
    // level.
    const size_t depth = std::max<size_t>(1, m_s.keyDepth);
    // Nodes refer to each other by index, because adding a node can move the whole vector in
    // memory.
    std::vector<TrieNode> trie(1);  // trie[0] is the root
    for (uint32_t id = 0; id < m_entries.size(); ++id) {
        const std::string& codes = m_entryCodes[id];
        // Starting at each position is what lets a search find a key in the middle of a reading
        // and not just at its beginning.
        for (size_t from = 0; from < codes.size(); ++from) {
            const std::vector<uint16_t> units = Segment(codes, from);
            int node = 0;
            for (size_t i = 0; i < std::min(depth, units.size()); ++i) {
                auto it = trie[node].children.find(units[i]);
                if (it == trie[node].children.end()) {
                    const int fresh = static_cast<int>(trie.size());
                    trie.push_back(TrieNode{});
                    trie.back().unit = units[i];
                    // The parent is looked up again by index, since adding the new node may have
                    // moved it.
                    trie[node].children[units[i]] = fresh;
                    node = fresh;
                } else {
                    node = it->second;
                }
                // For the units 3, 7, 9 the node of 3 stores 7 with the "continues" flag, the node
                // of 7 stores 9 without it, and the node of 9 stores MAP_NO_UNIT.
                const uint16_t follow = static_cast<uint16_t>((i + 1 < units.size() ? units[i + 1] : MAP_NO_UNIT) << 5 |
                                                              (i + 2 < units.size() ? MAP_FOLLOW_CONTINUES : 0));
                auto& items = trie[node].items;
                const bool deepest = i + 1 == depth;
                bool listed = false;
                // Entries are added by rising id, so those of the current id are at the end of the
                // list and the search backwards can stop at the first other one.
                for (size_t k = items.size(); k-- > 0 && items[k].first == id;)
                    listed = listed || !deepest || items[k].second == follow;
                if (!listed) items.emplace_back(id, follow);
            }
        }
    }
    // Breadth first: the root's children are nodes 0 to V - 1, and every
    // node's children follow those of the node before it.
    std::vector<int> order;
    for (const auto& [unit, child] : trie[0].children) order.push_back(child);
    const uint32_t roots = static_cast<uint32_t>(order.size());
    std::vector<uint32_t> firstChild;
    for (size_t k = 0; k < order.size(); ++k) {
        // Recorded for childless nodes too, so the difference between two neighbouring values is
        // the child count of the first.
        firstChild.push_back(static_cast<uint32_t>(order.size()));
        for (const auto& [unit, child] : trie[order[k]].children) order.push_back(child);
    }
    const uint32_t n = static_cast<uint32_t>(order.size());
    // Links keep the node number in their low 24 bits because the top byte may carry part of a
    // child count.
    if (n >= MAP_NO_CHILD) return Fail("a key index of more than 16 M nodes");
    std::vector<uint32_t> links(n, MAP_NO_CHILD);
    for (uint32_t k = 0; k < n; ++k) {
        const size_t count = trie[order[k]].children.size();
        if (!count) continue;
        links[k] = firstChild[k];
        // Before a node without children the count is spelt out in the
        // top bytes of both links.
        if (k + 1 < n && trie[order[k + 1]].children.empty()) {
            links[k] |= static_cast<uint32_t>(count >> 8) << 24;
            links[k + 1] |= static_cast<uint32_t>(count & 0xFF) << 24;
        }
    }
    std::vector<uint16_t> pool, follow;
    std::vector<uint32_t> starts;
    for (uint32_t k = 0; k < n; ++k) {
        starts.push_back(static_cast<uint32_t>(pool.size()));
        auto items = trie[order[k]].items;
        std::sort(items.begin(), items.end());
        for (size_t i = 0; i < items.size();) {
            const uint32_t high = items[i].first >> 16;
            size_t j = i;
            while (j < items.size() && items[j].first >> 16 == high && j - i < kMaxRecordIdsWritten) ++j;
            pool.push_back(static_cast<uint16_t>(high));
            // One less than the number of ids, so that a full record of 65536 fits 16 bits. The
            // ids 3, 9 and 65538 become the records 0, 1, 3, 9 and 1, 0, 2.
            pool.push_back(static_cast<uint16_t>(j - i - 1));
            // Two fillers stand opposite the record head, so a follow word has the same index as
            // its id in the pool and one table of starts serves both.
            follow.push_back(0);
            follow.push_back(0);
            for (size_t t = i; t < j; ++t) {
                pool.push_back(static_cast<uint16_t>(items[t].first));
                follow.push_back(items[t].second);
            }
            i = j;
        }
    }
    const size_t table = out.Size();
    out.PutU32(static_cast<uint32_t>(table + 4));  // block 0 right after the table
    out.PutU32(static_cast<uint32_t>(pool.size()));
    out.PutU32(n);
    out.PutU32(roots);
    for (int node : order) out.PutU16(trie[node].unit);
    pad4(out);
    for (uint32_t link : links) out.PutU32(link);
    for (uint32_t start : starts) out.PutU32(start);
    for (uint16_t u : pool) out.PutU16(u);
    for (uint16_t f : follow) out.PutU16(f);
    // Tested at the end, when the full size is known. The caller has not yet handed the bytes on,
    // so its section stays untouched.
    if (out.Size() > UINT32_MAX) return Fail("a name index beyond 4 GB");
    return true;
}

// Writes the tables that decode the 0x1700 readings and units: characters by code, the search
// alphabet with its codes, and the units as code strings.
bool CPoiWriter::ExtSection(std::vector<uint8_t>* section) {
    Bytes out;
    out.PutHead("NAME CODES", MAP_VERSION_1500, static_cast<uint16_t>(m_alphabet.size()));
    out.PutU16(0);  // M
    out.PutU8(0);   // N
    out.PutU8(0);   // L: every character is one code
    out.PutU32(0);
    out.PutU16(static_cast<uint16_t>(m_decode.size()));
    out.PutU16(0);
    out.PutU16(static_cast<uint16_t>(m_group0));
    for (char16_t c : m_decode) out.PutU16(c);
    // The alphabet and the list of its codes below run in parallel, so both must be written in the
    // same order.
    for (char16_t c : m_alphabet) out.PutU16(c);
    for (size_t i = 0; i < m_alphabet.size(); ++i) out.PutU16(0);
    for (char16_t c : m_alphabet) out.PutU16(m_codeOf[c]);
    out.PutU16(static_cast<uint16_t>(m_units.size()));
    pad4(out);
    uint32_t at = 0;
    for (const auto& unit : m_units) {
        // Offset and length of the unit's codes in the bytes at the end of the section. Offsets
        // count codes, which are one byte each.
        out.PutU32(at | static_cast<uint32_t>(unit.size()) << 24);
        at += static_cast<uint32_t>(unit.size());
    }
    out.PutU16(0);  // the M + 1 table
    out.PutU16(0);  // the N + 1 table
    for (const auto& unit : m_units) out.PutBytes(unit.data(), unit.size());
    *section = out.Bytes();
    return true;
}

// The tables are indexed by the point's number in the description, not by record.
void CPoiWriter::Report(MapBuiltSearch* built) const {
    built->poiRecords = m_recordOf;
    built->nameEntries = m_entryOf;
    built->poiTiles = m_tileOf;
}

}  // namespace

// Builds the sections in memory, each at its section id minus MAP_SECTION_ADDRESS. After a failure
// some of them may already be filled, but built is only written once all have succeeded. It may be
// null, and so may error.
bool mapBuildSearchSections(const MapDescription& map, const MapBuiltRoads& roads, const MapSearchDescription& search,
                            std::vector<uint8_t> (&sections)[8], MapBuiltSearch* built, std::string* error) {
    PlaceLayout places;
    if (!layPlaces(search, &places, error)) return false;
    sections[MAP_SECTION_PLACE_TREE - MAP_SECTION_ADDRESS] = placeTreeSection(search, places);
    if (!placeNamesSection(search, places, &sections[MAP_SECTION_PLACE_NAMES - MAP_SECTION_ADDRESS], error))
        return false;
    // Sized here because CAddressWriter::Build stores the offsets by index and does not grow the
    // vector.
    std::vector<uint32_t> addressOffsets(search.addresses.size(), 0);
    CAddressWriter addresses(map, search, places, error);
    if (!addresses.Build(&sections[0], &addressOffsets)) return false;
    if (!genreSection(search, &sections[MAP_SECTION_GENRES - MAP_SECTION_ADDRESS], error)) return false;
    CPoiWriter pois(roads, search, places, error);
    if (!pois.Prepare() || !pois.PointsSection(&sections[MAP_SECTION_POI_POINTS - MAP_SECTION_ADDRESS]) ||
        !pois.PoiSection(&sections[MAP_SECTION_POI - MAP_SECTION_ADDRESS]) ||
        !pois.NameIndexSection(&sections[MAP_SECTION_NAME_INDEX - MAP_SECTION_ADDRESS]))
        return false;
    std::vector<uint8_t>& ext = sections[MAP_SECTION_NAME_INDEX_EXT - MAP_SECTION_ADDRESS];
    // Emptied first, so the slot holds nothing left by the caller when no section needs the extra
    // tables.
    ext.clear();
    if (pois.NeedsExt() && !pois.ExtSection(&ext)) return false;
    if (built) {
        built->placeNodes = places.nodeOf;
        built->addressOffsets = addressOffsets;
        built->baseNode = places.base;
        pois.Report(built);
    }
    return true;
}

// Hands the sections over only after all of them were built, so a failure leaves the writer as it
// was. Without 0x1700 sections the one for the extra tables is passed on empty.
bool mapWriteSearchSections(const MapDescription& map, const MapBuiltRoads& roads, const MapSearchDescription& search,
                            CMapArchiveWriter* writer, MapBuiltSearch* built, std::string* error) {
    std::vector<uint8_t> sections[8];
    if (!mapBuildSearchSections(map, roads, search, sections, built, error)) return false;
    for (uint32_t i = 0; i < 8; ++i) writer->SetSection(MAP_SECTION_ADDRESS + i, std::move(sections[i]));
    return true;
}

// Looks at the first character only. The result -1 for an empty reading differs from 47 for an
// unknown character: the first sets no mask bit and no start flag, the second sets both like any
// kana.
int mapSearchSyllable(const std::u16string& reading) {
    if (reading.empty()) return -1;
    uint32_t tie;
    return charSyllable(reading[0], &tie);
}

// Adds the cell of each point to the map's extra tiles, and has to run before the roads are built
// from that map: CheckPoi refuses a point whose cell is missing from the resulting tile list. The
// cell is worked out as in CheckPoi, and the two must stay the same. A cell is added once per
// point, repeats included.
void mapAddSearchTiles(const MapSearchDescription& search, MapDescription* map) {
    map->extraTiles.push_back(MapCell{0, 0});
    for (const MapSearchPoi& p : search.pois)
        map->extraTiles.push_back(MapCell{static_cast<int16_t>(p.at.x / static_cast<int32_t>(MAP_TILE_CELL_UNITS)),
                                          static_cast<int16_t>(p.at.y / static_cast<int32_t>(MAP_TILE_CELL_UNITS))});
}
