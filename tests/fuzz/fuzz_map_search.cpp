/*
 * Opens the search readers on one map with a replaced section and calls their getters with indexes
 * that run up to and, in small tables, one past the last entry. A reader that refuses to open is
 * skipped, while the others still run. The order of opening matters: the record index needs the
 * tile index, the point table needs the record index, and the name index is searched through the
 * point table and the genre tree. What the readers hand out is held against their own counts and
 * the fixed limits. At the end the walk belonging to the chosen section runs a second time.
 */
#include "tests/fuzz/fuzz_map_search.h"

#include <algorithm>
#include <vector>

#include "cycling/map/archive/map_genre_icons.h"
#include "cycling/map/search/map_name_keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Entries looked at per table: a damaged header may count millions.
constexpr uint32_t kWalk = 96;

// Text buffers of exactly the promised size, so a longer write shows.
struct Text {
    // Left uninitialised on the heap, so a missing terminator is not hidden by zeros.
    std::unique_ptr<char16_t[]> units;
    explicit Text(size_t n) : units(new char16_t[n]) {}
    char16_t* get() { return units.get(); }
};

// The loop includes node == nodes when the tree is small, so every getter is also asked for a node
// that does not exist. With 10 nodes it runs from 0 to 10; with a million it stops at 96.
void walkTree(CMapBlockCache* cache) {
    CPlaceTree tree;
    if (tree.Open(cache)) return;
    const uint32_t nodes = tree.NodeCount();
    // An empty tree has no valid root, so the root is only checked when there are nodes.
    FUZZ_CHECK(nodes == 0 || tree.RootNode() < nodes);
    for (uint32_t node = 0; node <= std::min(nodes, kWalk); ++node) {
        tree.Ancestor(node);
        tree.ParentLink(node);
        const int32_t first = tree.FirstChild(node), count = tree.ChildCount(node);
        // -1 is the one negative answer allowed, here and for NodeOfLevel below.
        FUZZ_CHECK(first >= -1 && count >= -1);
        tree.Flags(node);
        uint8_t mask[MAP_KANA_MASK_BYTES];
        tree.ChildMask(node, mask);
        uint8_t rows[MAP_KANA_ROWS] = {};
        tree.RowCounts(node, rows);
        tree.LevelEntry(node);
        tree.NodeEntry(node);
        FUZZ_CHECK(tree.NodeOfLevel(node) >= -1);
    }
}

void walkNames(CMapBlockCache* cache) {
    CPlaceNames names;
    if (names.Open(cache)) return;
    Text text(MAP_SEARCH_TEXT_CAPACITY);
    for (uint32_t node = 0; node <= std::min(names.NodeCount(), kWalk); ++node) {
        const int n = names.GetName(node, text.get());
        // A negative result means no name and passes. Otherwise n has to leave room for the
        // terminator, which the next check reads at text[n].
        FUZZ_CHECK(n < MAP_SEARCH_TEXT_CAPACITY);
        if (n >= 0) FUZZ_CHECK(text.get()[n] == 0);
    }
    // Names are counted apart from nodes and need a loop of their own. The offsets and lengths are
    // not looked at; the calls themselves are the test.
    for (uint32_t name = 0; name <= std::min(names.NameCount(), kWalk); ++name) {
        uint32_t offset, length;
        names.NameRef(name, &offset, &length);
        names.SecondRef(name, &offset, &length);
    }
}

// Each top entry starts a worklist of runs, a run being a position and a number of records lying
// one behind the other. Records with children push a further run, so the tree is walked without
// recursion however deep the input makes it.
void walkAddresses(CMapBlockCache* cache) {
    CAddressDetail detail;
    if (detail.Open(cache)) return;
    Text text(MAP_SEARCH_TEXT_CAPACITY), reading(MAP_SEARCH_TEXT_CAPACITY);
    uint32_t budget = 4 * kWalk;  // records read in all, down the child chains
    for (uint32_t k = 0; k <= std::min(detail.TopCount(), kWalk); ++k) {
        uint8_t mask[MAP_KANA_MASK_BYTES];
        uint32_t position, baseX, baseY;
        // The base coordinates belong to the top entry and are passed on unchanged for all records
        // below it.
        const int count = detail.GetTopEntry(k, mask, &position, &baseX, &baseY);
        if (count < 0) continue;
        std::vector<std::pair<uint32_t, uint32_t>> todo{{position, static_cast<uint32_t>(count)}};
        while (!todo.empty() && budget) {
            // The pair is copied out before the pop, as the push further down may move the
            // vector's storage.
            auto [at, n] = todo.back();
            todo.pop_back();
            // The budget is shared by all top entries. It also ends the walk when a damaged record
            // names itself or a parent as its child, which would otherwise go round forever.
            for (uint32_t i = 0; i < n && budget; ++i, --budget) {
                AddressRecord record;
                uint8_t textLength = 0, readingLength = 0;
                const int length =
                    detail.ReadRecord(baseX, baseY, at, &record, text.get(), &textLength, reading.get(), &readingLength);
                // Without a positive length there is no next position, so the rest of this run is
                // dropped and the walk goes on with the runs still waiting.
                if (length <= 0) break;
                FUZZ_CHECK(record.kind <= 3 && text.get()[textLength] == 0 && reading.get()[readingLength] == 0);
                if (record.childCount) todo.push_back({record.childPosition, record.childCount});
                at += static_cast<uint32_t>(length);
            }
        }
    }
}

// The tree is the caller's and stays open after the walk, because the name index walk uses it
// later.
void walkGenres(CMapBlockCache* cache, CGenreTree* genres) {
    if (genres->Open(cache, theGenreIconTable)) return;
    const uint16_t count = genres->GenreCount();
    // One slot more than there are genres, so the list has storage even when the count is zero.
    std::vector<uint16_t> list(count + 1u);
    uint16_t roots = 0;
    FUZZ_CHECK(genres->Roots(&roots, list.data(), static_cast<uint32_t>(list.size())) == 0);
    FUZZ_CHECK(roots <= list.size());
    Text text(MAP_SEARCH_TEXT_CAPACITY);
    for (uint16_t g = 0; g <= std::min<uint32_t>(count, kWalk); ++g) {
        const uint16_t parent = genres->Parent(g);
        // A parent is either the marker for none or an existing genre. This holds for g == count
        // too, which asks for a genre behind the last.
        FUZZ_CHECK(parent == MAP_NO_GENRE || parent < count);
        uint16_t first, n;
        genres->ChildRange(g, &first, &n);
        const uint32_t appended = genres->AppendChildren(g, 0, list.data(), static_cast<uint32_t>(list.size()));
        FUZZ_CHECK(appended <= list.size());
        // Only the filled part of the list is checked; what lies behind it may be left from an
        // earlier call.
        for (uint32_t i = 0; i < appended; ++i) FUZZ_CHECK(list[i] < count);
        genres->ItemRange(g, &n, &first);
        uint8_t length = 0;
        if (genres->GetName(g, &length, text.get()) == 0) FUZZ_CHECK(text.get()[length] == 0);
        genres->Code(g);
    }
    for (uint32_t item = 0; item <= std::min<uint32_t>(genres->ItemCount(), kWalk); ++item) genres->Icon(item);
}

// The name and reading buffers take their sizes from the table's own maxima plus a terminator, so
// a text longer than the header promises runs out of its buffer. Both loops share them.
void walkPoi(CPoiTable& poi) {
    const uint8_t maxName = poi.MaxNameLength(), maxReading = poi.MaxReadingLength();
    Text group(MAP_GROUP_MAX_LENGTH + 1), name(maxName + 1u), reading(maxReading + 1u);
    for (uint32_t entry = 0; entry <= std::min(poi.NameEntryCount(), kWalk); ++entry) {
        uint32_t link, record;
        uint8_t groupLength = 0, nameLength = 0, readingLength = 0, number;
        // The lengths are judged only when the call returns 1; other results say nothing about
        // them.
        if (poi.GetEntry(entry, &link, &groupLength, group.get(), &nameLength, name.get(), &readingLength,
                         reading.get()) == 1)
            FUZZ_CHECK(groupLength <= MAP_GROUP_MAX_LENGTH && nameLength <= maxName && readingLength <= maxReading);
        poi.GetNameEntry(entry, &record, &number);
    }
    Text phone(MAP_PHONE_MAX_LENGTH + 1);
    for (uint32_t record = 0; record <= std::min(poi.RecordCount(), kWalk); ++record) {
        // These start without a value, so phoneLength may be read only after GetPhone has returned
        // 0.
        uint8_t groupLength, nameLength, readingLength, phoneLength, kind, attribute;
        poi.GetRecordTexts(record, 0, &groupLength, group.get(), &nameLength, name.get(), &readingLength,
                           reading.get());
        uint16_t genre;
        poi.GetGenre(record, &genre, &kind);
        int16_t kx, ky, x, y;
        poi.GetPosition(record, &kx, &ky, &x, &y);
        if (poi.GetPhone(record, &phoneLength, phone.get()) == 0) FUZZ_CHECK(phoneLength <= MAP_PHONE_MAX_LENGTH);
        PoiDetail detail;
        poi.GetDetail(record, 0, &detail);
        uint32_t code, slot, firstRecord;
        poi.GetExtraCode(record, &code);
        poi.GetAttribute(record, &attribute);
        poi.TileOfRecord(record, &slot, &firstRecord);
    }
    for (uint32_t p = 0; p <= std::min(poi.PhoneCount(), kWalk); ++p) {
        uint32_t record;
        poi.PhoneRecord(p, &record);
    }
    uint32_t record;
    uint8_t phoneLength = 0;
    // The keys mix bare digits, a hyphen, brackets and a space. The length is passed along and
    // leaves out the terminator.
    for (const char16_t* key : {u"03", u"06-6", u"(03) 5", u"0"})
        if (poi.FindPhone(key, static_cast<uint32_t>(std::char_traits<char16_t>::length(key)), &record, phone.get(),
                          &phoneLength) == 0)
            FUZZ_CHECK(phoneLength <= MAP_PHONE_MAX_LENGTH);
}

// LoadTile makes one tile current, and RecordCount and RecordPoint then answer for that tile, so
// the load has to come first for each slot. A slot that fails to load is passed over.
void walkRecords(CTileRecordIndex& records, uint32_t slots) {
    for (uint32_t slot = 0; slot <= std::min(slots, kWalk); ++slot) {
        if (records.LoadTile(slot)) continue;
        for (uint32_t i = 0; i <= std::min(records.RecordCount(), kWalk); ++i) {
            int16_t x, y;
            records.RecordPoint(i, &x, &y);
        }
    }
}

// Prepare chooses the set for one area and genre, and the matches, rows and searches after it all
// work on that set. Both pointers may be null: without a point table the key searches are left
// out.
void walkNameIndex(CNameIndex& index, CPoiTable* poi, CGenreTree* genres) {
    // Has to hold as many ids as the limit handed to Search below.
    std::vector<uint32_t> ids(MAP_SEARCH_MAX_IDS);
    for (uint32_t area = 0; area <= std::min(index.AreaCount(), 8u); ++area)
        for (uint16_t genre : {MAP_ALL_GENRES, uint16_t{52}, uint16_t{100}}) {
            if (index.Prepare(genres, area, genre)) continue;
            uint32_t id = 0;
            // The first call starts at id 0 and later ones just behind the last match: after a
            // match at 5 the next search starts at 6, so a match is not returned twice.
            for (uint32_t i = 0; i < kWalk && !index.NextMatch(id + (i ? 1 : 0), i, &id); ++i)
                FUZZ_CHECK(index.MatchSet().Test(id));
            for (uint32_t row = 0; row < index.RowCount(); ++row) index.RowStart(row);
            if (!poi) continue;
            for (const char16_t* key : {u"ﾒ", u"ﾒﾝﾔ", u"ｵｵｻｶ", u"HOTEL", u"ﾗｰﾒﾝｲﾁバﾝ"}) {
                const size_t n = std::char_traits<char16_t>::length(key);
                // Built anew for each key, so nothing a search leaves in the slots reaches the
                // next one.
                std::vector<KeySlot> slots(n);
                for (size_t i = 0; i < n; ++i) slots[i].ch = key[i];
                const int found = index.Search(poi, static_cast<uint8_t>(n), slots.data(), MAP_SEARCH_MAX_IDS, ids.data());
                FUZZ_CHECK(found >= -1 && found <= MAP_SEARCH_MAX_IDS);
                // Strictly rising ids also rule out duplicates. With found at -1 or 0 the loop
                // does not run.
                for (int i = 1; i < found; ++i) FUZZ_CHECK(ids[i - 1] < ids[i]);
            }
        }
}

// ExpandKey works on the slots in place and MatchUnits takes the same slots afterwards, so a key
// that cannot be expanded is skipped entirely.
void walkExt(const CNameIndexExt& ext) {
    for (const char16_t* key : {u"ﾒﾝﾔ", u"ﾄｳｷｮｳ", u"A1"}) {
        const size_t n = std::char_traits<char16_t>::length(key);
        std::vector<KeySlot> slots(n);
        for (size_t i = 0; i < n; ++i) slots[i].ch = key[i];
        if (ext.ExpandKey(slots.data(), static_cast<uint32_t>(n))) continue;
        for (const KeySlot& slot : slots) FUZZ_CHECK(slot.count <= MAP_KEY_MAX_CODES);
        UnitMatches units;
        if (ext.MatchUnits(slots.data(), static_cast<uint32_t>(n), &units) >= 0)
            FUZZ_CHECK(units.count <= MAP_MAX_UNIT_MATCHES);
    }
    for (uint32_t j = 0; j <= std::min<uint32_t>(ext.UnitCount(), kWalk); ++j) {
        uint8_t length = 0;
        if (const uint8_t* codes = ext.UnitCodes(j, &length)) {
            FUZZ_CHECK(length <= MAP_UNIT_MAX_CODES);
            // There is no spare unit for a terminator, and the length has to be checked before the
            // decode, as it bounds what is asked for.
            char16_t text[MAP_UNIT_MAX_CODES];
            ext.DecodeCodes(codes, length, text, 0);
        }
    }
}

}  // namespace

// sectionCount must not be zero, since the byte is taken modulo it: with four sections a byte of 6
// picks the third.
int fuzzSearchInput(const uint32_t* sections, size_t sectionCount, const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint32_t section = sections[in.Byte() % sectionCount];
    // Declared ahead of the readers, so it is destroyed after them; they are opened on its cache.
    auto map = std::make_unique<FuzzMap>();
    if (map->Open(section, in.data, in.size)) return 0;
    CMapBlockCache* cache = &map->cache;

    walkTree(cache);
    walkNames(cache);
    walkAddresses(cache);
    auto genres = std::make_unique<CGenreTree>();
    walkGenres(cache, genres.get());

    auto ext = std::make_unique<CNameIndexExt>();
    auto index = std::make_unique<CNameIndex>();
    auto tiles = std::make_unique<CTileIndex>();
    auto records = std::make_unique<CTileRecordIndex>();
    auto poi = std::make_unique<CPoiTable>();
    const bool haveExt = ext->Open(cache) == 0;
    const bool haveIndex = index->Open(cache, MAP_KANA_ROWS) == 0;
    // Only an index of this version gets the extension, and it gets null when the extension did
    // not open.
    if (haveIndex && index->Version() == MAP_VERSION_1700) index->AttachExt(haveExt ? ext.get() : nullptr);
    bool havePoi = false;
    // The && keeps the record index from being opened on a tile index that failed.
    const bool haveRecords = tiles->Open(cache) == 0 && records->Open(cache, tiles.get()) == 0;
    if (haveRecords) {
        havePoi = poi->Open(cache, records.get(), haveExt ? ext.get() : nullptr) == 0;
        if (havePoi) {
            walkPoi(*poi);
            walkRecords(*records, poi->TileSlots());
        } else {
            // Without the point table nobody gives the number of slots, so the first ones are
            // simply tried.
            walkRecords(*records, kWalk);
        }
    }
    // A tree that did not open or is empty is passed on as null, so the name index also runs
    // without genres.
    CGenreTree* genreTree = genres->GenreCount() ? genres.get() : nullptr;
    if (haveIndex) walkNameIndex(*index, havePoi ? poi.get() : nullptr, genreTree);

    // The reader of the chosen section once more, so that each section's
    // seed reaches code of its own and the fuzzer keeps all of them.
    switch (section) {
    case MAP_SECTION_ADDRESS: walkAddresses(cache); break;
    case MAP_SECTION_PLACE_TREE: walkTree(cache); break;
    case MAP_SECTION_PLACE_NAMES: walkNames(cache); break;
    case MAP_SECTION_GENRES: {
        // A fresh tree repeats the opening as well as the walk and leaves the first one as it was.
        CGenreTree again;
        walkGenres(cache, &again);
        break;
    }
    case MAP_SECTION_POI_POINTS:
        if (haveRecords) walkRecords(*records, kWalk);
        break;
    case MAP_SECTION_POI:
        if (havePoi) walkPoi(*poi);
        break;
    case MAP_SECTION_NAME_INDEX:
        // The null leaves out the key searches; this second round only repeats the matches and
        // rows.
        if (haveIndex) walkNameIndex(*index, nullptr, genreTree);
        break;
    default:
        // Any section without a case of its own ends here, so a new one needs a case to have its
        // own reader repeated.
        if (haveExt) walkExt(*ext);
        break;
    }
    return 0;
}
