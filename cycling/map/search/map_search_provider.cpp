/*
 * Runs the place, genre, name and phone searches behind a stack of list pages and keeps what the
 * user has chosen so far. Bind supplies the readers, an open call sets the current node or genre,
 * and a fill call writes the rows to the top page while storing, in the same order, what each row
 * stands for. Later calls take a row number and look it up in that stored list, so rows and stored
 * entries must stay in step. The chosen node and genre narrow the index before matches are listed,
 * here or by a worker. Choosing a result leads to one record, or to a group whose members are
 * listed next.
 */
#include "cycling/map/search/map_search_provider.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cycling/map/search/map_kana.h"

namespace {

constexpr int32_t kList = 0;  // the page child the provider fills
// Stands for no node, no genre and no record, because 0 can be a real number for these. As the
// largest value it also fails the count test in SelectedGenreCode, which then answers all genres.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kMarkLength = 4;
// A result row: the mark and a group text, or a name.
constexpr int32_t kRowCapacity = kMarkLength + MAP_POI_TEXT_CAPACITY;
constexpr int kFullNameLevels = 5;
constexpr int kMaxTextLength = MAP_SEARCH_TEXT_CAPACITY - 1;

// A count of 0 refuses every i. The row handlers rely on this: with an empty list they return
// before touching a reader or array that may be null.
bool inRange(int32_t i, uint32_t count) { return i >= 0 && static_cast<uint32_t>(i) < count; }

// The row of a group: the mark, then the group text. Its length.
int32_t groupRow(const char16_t* group, uint8_t length, char16_t* row) {
    // The row needs room for the mark and the text together and gets no NUL; a group text of 10
    // units gives a length of 14.
    std::copy(MAP_GROUP_ROW_MARK, MAP_GROUP_ROW_MARK + kMarkLength, row);
    std::copy(group, group + length, row + kMarkLength);
    return kMarkLength + length;
}

}  // namespace

CSearchProvider::CSearchProvider()
    : m_colours{},
      m_cache(nullptr),
      m_places(nullptr),
      m_names(nullptr),
      m_details(nullptr),
      m_genres(nullptr),
      m_index(nullptr),
      m_poi(nullptr),
      m_listParent(kNone),
      m_currentNode(kNone),
      m_firstChild(kNone),
      m_childCount(0),
      m_depth(0),
      m_history{},
      m_level{},
      m_entries(nullptr),
      m_entryCount(0),
      m_placeBase(kNone),
      m_genreCount(0),
      m_genreList(nullptr),
      m_selectedGenre(kNone),
      m_results(nullptr),
      m_resultCount(0),
      m_resultCapacity(0),
      m_truncated(0),
      m_selectedRecord(kNone),
      m_nameNumber(0),
      m_searchWorker(nullptr),
      m_listWorker(nullptr),
      m_listed(nullptr),
      m_listedCount(0),
      m_selectedLink(0) {}

CSearchProvider::~CSearchProvider() {
    // The owner stops the workers first; one left running is still ended
    // here rather than left with a thread on freed readers.
    StopSearchWorker();
    StopListWorker();
    delete[] m_genreList;
    FreeResults();
    FreeListed();
    delete[] m_entries;
    m_pages.Clear();
}

// ---- Pages, colours, binding ---------------------------------------------------------------

int32_t CSearchProvider::SetColors(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    m_colours[0] = a;
    m_colours[1] = b;
    m_colours[2] = c;
    m_colours[3] = d;
    m_colours[4] = e;
    // Setting the colours also resets the search. The base node is dropped too, so with an 0x1500
    // index Area answers kNone until Bind sets the base again.
    m_currentNode = kNone;
    m_placeBase = kNone;
    m_selectedGenre = kNone;
    m_genreCount = 0;
    FreeResults();
    m_selectedRecord = kNone;
    FreeListed();
    m_selectedLink = 0;
    return 0;
}

// A null page raises nothing and just asks for the number of pages.
int32_t CSearchProvider::PushPage(CListPage* page) { return page ? m_pages.Raise(page) : m_pages.GetCount(); }
int32_t CSearchProvider::RemovePage(CListPage* page) { return m_pages.Remove(page); }
CListPage* CSearchProvider::TopPage() { return m_pages.Top(); }

int32_t CSearchProvider::Bind(CMapBlockCache* cache, CPlaceTree* places, CPlaceNames* names, CAddressDetail* details,
                              CGenreTree* genres, CNameIndex* index, CPoiTable* poi) {
    // The readers are borrowed: the destructor deletes none of them, so they must stay alive while
    // the provider uses them.
    m_cache = cache;
    m_places = places;
    m_names = names;
    m_details = details;
    m_genres = genres;
    m_index = index;
    m_poi = poi;
    m_placeBase = places ? places->BaseNode() : kNone;
    delete[] m_genreList;
    // One slot for each genre of the tree, which is the capacity SetGenreList passes on. If the
    // allocation fails the pointer is null and the genre lists stay empty.
    m_genreList = genres && genres->GenreCount() ? new (std::nothrow) uint16_t[genres->GenreCount()] : nullptr;
    m_genreCount = 0;
    return 0;
}

int32_t CSearchProvider::ClearPages() {
    while (CListPage* page = m_pages.Top()) RemovePage(page);
    return 0;
}

// Each fill runs between BeginFill and EndFill, with redraw off until the rows are in. Without a
// page this gives null, which AddRow and EndFill accept, so a fill still updates the stored lists
// when there is nothing to show them on.
CListPage* CSearchProvider::BeginFill() {
    CListPage* page = m_pages.Top();
    if (!page) return nullptr;
    page->SetChildRedraw(kList, 0);
    page->ClearChild(kList);
    page->SetChildStyle(kList, m_colours[0], m_colours[1], m_colours[2], m_colours[3], m_colours[4]);
    return page;
}

void CSearchProvider::AddRow(CListPage* page, const char16_t* text, int32_t length) {
    if (page) page->AddText(kList, text, length);
}

void CSearchProvider::EndFill(CListPage* page) {
    if (page) page->SetChildRedraw(kList, 1);
}

// ---- Place tree ----------------------------------------------------------------------------

int32_t CSearchProvider::OpenPlaceRoot() {
    if (!m_places) return -1;
    // m_listParent is the first entry of the list the current node was picked from. The root was
    // picked from no list, so it starts at entry 0.
    m_listParent = 0;
    m_currentNode = m_places->RootNode();
    FillPlaceList();
    return static_cast<int32_t>(m_currentNode);
}

int32_t CSearchProvider::OpenPlaceRange(int32_t refill, int32_t k) {
    // Only a row of the list on show names a node.
    if (m_firstChild == kNone || !inRange(k, m_childCount)) return -1;
    // Children have consecutive numbers: with a list starting at node 120, row 3 is node 123.
    m_currentNode = m_firstChild + static_cast<uint32_t>(k);
    // Must come before the refill, which replaces m_firstChild with the first child of the new
    // node; PlaceUp needs the old value to find its way back.
    m_listParent = m_firstChild;
    if (refill) FillPlaceList();
    return static_cast<int32_t>(m_currentNode);
}

int32_t CSearchProvider::FillPlaceList() {
    if (!m_places || m_currentNode == kNone) return -1;
    const int32_t first = m_places->FirstChild(m_currentNode);
    const int32_t count = m_places->ChildCount(m_currentNode);
    // A failed lookup and a node without children end the same way: kNone and a count of 0, an
    // empty page, and a return of 0.
    m_firstChild = first >= 0 && count > 0 ? static_cast<uint32_t>(first) : kNone;
    m_childCount = m_firstChild != kNone ? static_cast<uint32_t>(count) : 0;
    CListPage* page = BeginFill();
    char16_t name[MAP_SEARCH_TEXT_CAPACITY];
    for (uint32_t i = 0; i < m_childCount; ++i) {
        // An unreadable name still gets its row, so rows keep naming children.
        const int n = m_names ? m_names->GetName(m_firstChild + i, name) : -1;
        AddRow(page, name, n > 0 ? n : 0);
    }
    EndFill(page);
    return 0;
}

// Climbs from m_listParent, not from the current node. ParentLink gives p, which becomes the new
// m_listParent, and NodeOfLevel turns p into the node whose children are then listed.
int32_t CSearchProvider::PlaceUp() {
    if (!m_places) return -1;
    m_firstChild = m_listParent;
    const int32_t p = m_listParent == kNone ? -1 : m_places->ParentLink(m_listParent);
    const int32_t node = p < 0 ? -1 : m_places->NodeOfLevel(static_cast<uint32_t>(p));
    if (node < 0) {
        // There is no level above. All place state is dropped together, so row calls are refused
        // until a place list is opened again.
        m_currentNode = m_firstChild = m_listParent = kNone;
        m_childCount = 0;
        return -1;
    }
    m_listParent = static_cast<uint32_t>(p);
    m_currentNode = static_cast<uint32_t>(node);
    FillPlaceList();
    return node;
}

// Finds the row where syllable group k starts, counting from 0. With starts at rows 0, 3 and 7, k
// = 1 gives 3, and k = 5 gives the child count, one past the last row.
int32_t CSearchProvider::EntryOfRow(int32_t k) {
    if (!m_places || m_firstChild == kNone) return 0;
    int64_t seen = 0;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const int flags = m_places->Flags(m_firstChild + i);
        // The sign test keeps a negative error code, which has high bits set, from passing the
        // mask test as a syllable start.
        if (flags > 0 && (flags & MAP_PLACE_SYLLABLE_START)) ++seen;
        if (seen > k) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(m_childCount);
}

int32_t CSearchProvider::BuildFullName(int32_t node, char16_t* text, uint8_t* length) {
    if (!text || !length) return -1;
    *length = 0;
    // The walk goes from the node upwards, so the chain holds the lowest level first and is read
    // backwards below to put the highest name in front. It stops after five levels, or at node 0,
    // which adds no name.
    uint32_t chain[kFullNameLevels];
    int levels = 0;
    int32_t n = node;
    while (levels < kFullNameLevels && n > 0 && m_places) {
        chain[levels++] = static_cast<uint32_t>(n);
        const int32_t entry = m_places->NodeEntry(static_cast<uint32_t>(n));
        const int32_t parent = entry < 0 ? -1 : m_places->ParentLink(static_cast<uint32_t>(entry));
        n = parent < 0 ? -1 : m_places->Ancestor(static_cast<uint32_t>(parent));
    }
    int total = 0;
    char16_t name[MAP_SEARCH_TEXT_CAPACITY];
    for (int i = levels - 1; i >= 0; --i) {
        const int k = m_names ? m_names->GetName(chain[i], name) : -1;
        // An unreadable level is left out and the names below it still follow.
        if (k < 0) continue;
        // A name that does not fit ends the text, so names are added whole or not at all and the
        // total stays within the buffer.
        if (total + k > kMaxTextLength) break;
        std::copy(name, name + k, text + total);
        total += k;
    }
    *length = static_cast<uint8_t>(total);
    return 0;
}

// ---- Address details -----------------------------------------------------------------------

bool CSearchProvider::SizeEntries(uint32_t n) {
    // The old entries go first, so a reference into them is dead after this call and callers must
    // have copied what they need. If the allocation fails, m_entries is null and FillDetailList
    // lists nothing.
    delete[] m_entries;
    m_entries = n ? new (std::nothrow) DetailEntry[n] : nullptr;
    m_entryCount = 0;
    return n == 0 || m_entries;
}

int32_t CSearchProvider::OpenDetail(int32_t row) {
    // The row must be one of the place list, and its node one with details.
    if (!m_details || m_firstChild == kNone || !inRange(row, m_childCount)) return -1;
    const uint32_t node = m_firstChild + static_cast<uint32_t>(row);
    if (node < MAP_ADDRESS_FIRST_NODE) return -1;
    // Filled as a local, so a node whose details cannot be read leaves the level and entries in
    // use unchanged.
    DetailLevel level{};
    const int count =
        m_details->GetTopEntry(node - MAP_ADDRESS_FIRST_NODE, level.mask, &level.position, &level.baseX, &level.baseY);
    if (count < 0) return -1;
    level.count = static_cast<uint16_t>(std::min(count, 0xFFFF));
    m_depth = 0;
    std::memset(m_history, 0, sizeof m_history);
    m_level = level;
    SizeEntries(m_level.count);
    return FillDetailList(row);
}

int32_t CSearchProvider::FillDetailList(int32_t row) {
    CListPage* page = BeginFill();
    m_entryCount = 0;
    uint32_t position = m_level.position;
    char16_t text[MAP_SEARCH_TEXT_CAPACITY];
    for (uint32_t i = 0; m_details && m_entries && i < m_level.count; ++i) {
        DetailEntry entry{};
        uint8_t length = 0;
        const int bytes = m_details->ReadRecord(m_level.baseX, m_level.baseY, position, &entry, text, &length);
        // The records lie one after the other: past an unreadable one the
        // next cannot be found.
        if (bytes <= 0) break;
        position += static_cast<uint32_t>(bytes);
        m_entries[m_entryCount++] = entry;
        AddRow(page, text, length);
    }
    EndFill(page);
    // The row that opened this level is kept with it, because DetailBack passes it in again when
    // it lists the level anew.
    m_level.row = static_cast<uint32_t>(row);
    if (m_depth < MAP_DETAIL_HISTORY) m_history[m_depth] = m_level;
    // m_depth is one more than the index of the level on show, and it counts on past the end of
    // the history even though those levels are not stored.
    ++m_depth;
    return 0;
}

int32_t CSearchProvider::ChildCount(int32_t entry) {
    return inRange(entry, m_entryCount) ? m_entries[entry].childCount : -1;
}

int32_t CSearchProvider::EntryKind(int32_t entry) {
    if (!m_details || !inRange(entry, m_entryCount) || m_entries[entry].childCount == 0) return -1;
    DetailEntry child{};
    uint8_t length = 0;
    char16_t text[MAP_SEARCH_TEXT_CAPACITY];
    // The kind wanted is that of the children, not of the entry itself, so the first child's
    // record is read for it.
    if (m_details->ReadRecord(m_level.baseX, m_level.baseY, m_entries[entry].childPosition, &child, text, &length) <= 0)
        return -1;
    return child.kind;
}

int32_t CSearchProvider::OpenChild(int32_t entry) {
    if (!inRange(entry, m_entryCount) || m_entries[entry].childCount == 0) return -1;
    const DetailEntry& e = m_entries[entry];
    // The level is copied out in full before SizeEntries, which frees the array that e refers to.
    DetailLevel level{};
    level.kind = e.kind;
    std::memcpy(level.mask, e.mask, sizeof level.mask);
    level.count = e.childCount;
    level.position = e.childPosition;
    // The entry's own coordinates become the base that ReadRecord gets for its children.
    level.baseX = e.x;
    level.baseY = e.y;
    m_level = level;
    SizeEntries(m_level.count);
    return FillDetailList(entry);
}

int32_t CSearchProvider::DetailBack() {
    // Takes off the level on show and the one to return to, since FillDetailList adds that one
    // again. From the third level, 3 becomes 1, m_history[1] is the second level, and the refill
    // leaves 2. From the first level the result is -1 and the place list comes back.
    m_depth -= 2;
    if (m_depth < 0) {
        m_depth = 0;
        FreeDetail();
        return FillPlaceList();
    }
    // Levels below the sixth are listed but not kept: going back from them
    // returns to the sixth.
    if (m_depth >= MAP_DETAIL_HISTORY) m_depth = MAP_DETAIL_HISTORY - 1;
    m_level = m_history[m_depth];
    SizeEntries(m_level.count);
    return FillDetailList(static_cast<int32_t>(m_level.row));
}

int32_t CSearchProvider::FreeDetail() {
    delete[] m_entries;
    m_entries = nullptr;
    m_entryCount = 0;
    return 0;
}

int32_t CSearchProvider::KanaRowFlags(uint8_t* out) {
    if (!out) return -1;
    mapAddKanaRowCounts(m_level.mask, out);
    return 0;
}

// Works as EntryOfRow does, but over the detail entries that could be read, which may be fewer
// than the level's count.
int32_t CSearchProvider::EntryAtCount(int32_t k) {
    int64_t seen = 0;
    for (uint32_t i = 0; i < m_entryCount; ++i) {
        if (m_entries[i].syllableStart) ++seen;
        if (seen > k) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(m_entryCount);
}

int32_t CSearchProvider::EntryPosition(int32_t entry, MapPoint* out) {
    if (!out || !inRange(entry, m_entryCount)) return -1;
    // Entry coordinates are in millionths of a degree: 139700000 is passed on as 139.7.
    mapDegreesToPoint(m_entries[entry].x * 1e-6, m_entries[entry].y * 1e-6, out);
    return 0;
}

// ---- Genres --------------------------------------------------------------------------------

void CSearchProvider::SetGenreList(uint16_t parent) {
    // Zeroed first, so that without a genre tree or list memory the list is empty and the range
    // checks keep m_genres from being used.
    m_genreCount = 0;
    if (!m_genres || !m_genreList) return;
    const uint32_t capacity = m_genres->GenreCount();
    if (parent == MAP_NO_GENRE)
        m_genres->Roots(&m_genreCount, m_genreList, capacity);
    else
        m_genreCount = static_cast<uint16_t>(m_genres->AppendChildren(parent, 0, m_genreList, capacity));
}

void CSearchProvider::FillGenreList() {
    CListPage* page = BeginFill();
    char16_t name[MAP_SEARCH_TEXT_CAPACITY];
    for (uint16_t i = 0; i < m_genreCount; ++i) {
        uint8_t length = 0;
        // A nonzero return means the name could not be read. The row is added empty, so row
        // numbers still match m_genreList.
        if (m_genres->GetName(m_genreList[i], &length, name)) length = 0;
        AddRow(page, name, length);
    }
    EndFill(page);
}

int32_t CSearchProvider::OpenGenreRoot() {
    SetGenreList(MAP_NO_GENRE);
    FillGenreList();
    return 0;
}

int32_t CSearchProvider::GenreItemStart(int32_t i) {
    uint16_t count = 0, first = 0;
    // ItemRange gives the count before the first item, while ChildRange below gives them the other
    // way round.
    if (!inRange(i, m_genreCount) || m_genres->ItemRange(m_genreList[i], &count, &first)) return -1;
    return first;
}

int32_t CSearchProvider::SubgenreCount(int32_t i) {
    uint16_t first = 0, count = 0;
    // Outside the list the answer is MAP_NO_GENRE, not a count or -1, so callers check the range
    // first, as OpenGenre does.
    if (!inRange(i, m_genreCount)) return MAP_NO_GENRE;
    return m_genres->ChildRange(m_genreList[i], &first, &count) ? 0 : count;
}

int32_t CSearchProvider::OpenGenre(int32_t i) {
    if (!inRange(i, m_genreCount)) return -1;
    // Copied before SetGenreList writes the subgenres over the same array. A return of 0 means a
    // deeper list is on show; 1 means the genre had no subgenres and is now the selected one.
    const uint16_t g = m_genreList[i];
    if (SubgenreCount(i) > 0) {
        SetGenreList(g);
        FillGenreList();
        return 0;
    }
    m_selectedGenre = g;
    return 1;
}

int32_t CSearchProvider::GenreBack() {
    if (m_genreCount == 0) return -1;
    // The genres on show share one parent, so the first of them is enough to find it. If there is
    // no parent, the top list is on show and 1 tells the caller to leave the genres.
    const uint16_t p = m_genres->Parent(m_genreList[0]);
    if (p == MAP_NO_GENRE) {
        m_selectedGenre = kNone;
        return 1;
    }
    // The list above holds the parent's own siblings, hence the parent of p; for a top genre that
    // is MAP_NO_GENRE, which selects the roots. The stored list changes here, but no page is
    // filled.
    SetGenreList(m_genres->Parent(p));
    return 0;
}

uint16_t CSearchProvider::SelectedGenreCode() const {
    if (!m_genres || m_selectedGenre >= m_genres->GenreCount()) return MAP_ALL_GENRES;
    return m_genres->Code(static_cast<uint16_t>(m_selectedGenre));
}

uint32_t CSearchProvider::Area() const {
    if (!m_index || m_index->Version() != MAP_VERSION_1500) return m_currentNode;
    // Places above the base node have no area of their own there.
    if (m_currentNode == kNone || m_placeBase == kNone || m_currentNode < m_placeBase) return kNone;
    // An 0x1500 index counts areas from the base node: with a base of 1000, node 1025 is area 25.
    // For other versions the node number is used as it is.
    return m_currentNode - m_placeBase;
}

// ---- Results -------------------------------------------------------------------------------

void CSearchProvider::FreeResults() {
    delete[] m_results;
    m_results = nullptr;
    m_resultCount = m_resultCapacity = 0;
    // The links must go with the results, or AddResult would drop groups that were shown in the
    // previous list.
    m_resultLinks.clear();
    m_truncated = 0;
}

bool CSearchProvider::ReserveResults(uint32_t n) {
    FreeResults();
    if (n == 0) return true;
    m_results = new (std::nothrow) ResultPair[n];
    m_resultCapacity = m_results ? n : 0;
    return m_results != nullptr;
}

bool CSearchProvider::AddResult(uint32_t id, uint32_t link) {
    // Tested before the link is stored, so a full list does not mark a group as shown. Callers add
    // a page row just when this method returns true, which keeps row i equal to m_results[i].
    if (m_resultCount >= m_resultCapacity) return false;
    // A group gets one row, for its first member; link 0 means no group and may repeat. Links 0,
    // 40, 40, 0 give three rows.
    if (link != 0 && !m_resultLinks.insert(link).second) return false;
    m_results[m_resultCount++] = {id, link};
    return true;
}

int CSearchProvider::ReadResultRow(uint32_t id, uint32_t* link, char16_t* row, int32_t* length) {
    uint8_t groupLength = 0, nameLength = 0;
    char16_t group[MAP_LISTED_GROUP_CAPACITY];
    // The name is read behind the space for the mark, so row needs kRowCapacity units. A group row
    // then overwrites the name.
    if (!m_poi || m_poi->GetEntry(id, link, &groupLength, group, &nameLength, row + kMarkLength, nullptr, nullptr) != 1)
        return -1;
    if (*link != 0 && groupLength > 0) {
        *length = groupRow(group, groupLength, row);
    } else {
        // Source and target overlap, so this has to be memmove: a name of 10 units moves from
        // places 4 to 13 down to 0 to 9.
        std::memmove(row, row + kMarkLength, nameLength * sizeof(char16_t));
        *length = nameLength;
    }
    return 0;
}

int32_t CSearchProvider::FillGenrePois() {
    FreeResults();
    if (!m_index || m_currentNode == kNone || m_index->Prepare(m_genres, Area(), SelectedGenreCode())) return -1;
    const uint32_t n = m_index->MatchCount();
    if (n == 0) return 0;
    if (!ReserveResults(std::min(n, MAP_SEARCH_MAX_LISTED))) return -1;
    // Compares matches with room, not rows with room, so it can be 1 even when grouping leaves
    // fewer rows than the limit. It is set after ReserveResults, which clears it.
    m_truncated = n > m_resultCapacity ? 1 : 0;
    CListPage* page = BeginFill();
    char16_t row[kRowCapacity];
    uint32_t id = 0;
    // Runs over the matches, not up to the capacity, because members of a group already listed
    // take no room.
    for (uint32_t i = 0; i < n && m_resultCount < m_resultCapacity; ++i) {
        // Each search resumes just after the last id found, with i as the number of matches
        // already passed.
        if (m_index->NextMatch(i ? id + 1 : 0, i, &id)) break;
        uint32_t link = 0;
        int32_t length = 0;
        if (ReadResultRow(id, &link, row, &length)) continue;
        if (AddResult(id, link)) AddRow(page, row, length);
    }
    EndFill(page);
    return static_cast<int32_t>(m_resultCount);
}

int32_t CSearchProvider::NameIndexVersion() { return m_index ? m_index->Version() : 0; }
int32_t CSearchProvider::ResultCount() { return static_cast<int32_t>(m_resultCount); }

int32_t CSearchProvider::NameRowFlags(int32_t n, uint8_t* out) {
    if (!out || n < 0) return -1;
    for (int32_t row = 0; row < n; ++row)
        out[row] = m_index && m_index->HasRowStart(static_cast<uint32_t>(row)) ? 1 : 0;
    return 0;
}

int32_t CSearchProvider::ResultOfRow(int32_t row) {
    if (m_resultCount == 0 || !m_index || row < 0) return -1;
    const int64_t first = m_index->RowStart(static_cast<uint32_t>(row));
    if (first < 0) return -1;
    for (uint32_t i = 0; i < m_resultCount; ++i)
        if (m_results[i].id == first) return static_cast<int32_t>(i);
    return -1;
}

int32_t CSearchProvider::ListIds(const uint32_t* ids, uint32_t n) {
    if (!ReserveResults(n)) return -1;
    CListPage* page = BeginFill();
    // The switch belongs to the table, which the other fills read too, so it is turned off again
    // before returning.
    if (m_poi) m_poi->SetSuppressGroup(1);
    char16_t name[MAP_POI_TEXT_CAPACITY];
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t length = 0;
        if (!m_poi || m_poi->GetEntry(ids[i], nullptr, nullptr, nullptr, &length, name, nullptr, nullptr) != 1)
            continue;
        // With link 0 the entries are not merged by group, and SelectResult goes straight to the
        // record of each.
        if (AddResult(ids[i], 0)) AddRow(page, name, length);
    }
    if (m_poi) m_poi->SetSuppressGroup(0);
    EndFill(page);
    return static_cast<int32_t>(m_resultCount);
}

int32_t CSearchProvider::SearchNames(const char16_t* key, int32_t length) {
    FreeResults();
    char16_t folded[MAP_SEARCH_KEY_CAPACITY];
    uint8_t n = 0;
    if (!mapFoldSearchKey(key, length, folded, &n) || n == 0) return -1;
    if (!m_index || m_currentNode == kNone) return -1;
    KeySlot slots[MAP_KEY_MAX_LENGTH];
    for (uint8_t i = 0; i < n; ++i) {
        slots[i] = KeySlot{};
        slots[i].ch = folded[i];
    }
    m_index->SelectGroup(0);
    if (m_index->Prepare(m_genres, m_currentNode, SelectedGenreCode())) return -1;
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    const int found = m_index->Search(m_poi, n, slots, MAP_SEARCH_MAX_IDS, ids);
    // Also called when nothing was found, which empties the page. The value returned is the number
    // found, which can exceed the number of rows if some entries cannot be read.
    ListIds(ids, found > 0 ? static_cast<uint32_t>(found) : 0);
    return found > 0 ? found : 0;
}

int32_t CSearchProvider::SelectResult(int32_t i) {
    if (!inRange(i, m_resultCount)) return -1;
    const ResultPair& pair = m_results[i];
    if (pair.link != 0) {
        // A return of 1 means that a group was chosen and no record yet; FillSameGenre lists its
        // members by this link. A return of 0 means the record is selected.
        m_selectedLink = pair.link;
        return 1;
    }
    m_selectedLink = 0;
    return SelectNameEntry(pair.id);
}

int32_t CSearchProvider::SelectNameEntry(uint32_t id) {
    uint32_t record = 0;
    uint8_t number = 0;
    if (!m_poi || m_poi->GetNameEntry(id, &record, &number) < 0) return -1;
    // Record and name number are set together after a successful read, so a failure keeps the
    // earlier selection whole.
    m_selectedRecord = record;
    m_nameNumber = number;
    return 0;
}

int32_t CSearchProvider::ClearResults() {
    FreeResults();
    return 0;
}

// ---- Workers -------------------------------------------------------------------------------

int32_t CSearchProvider::StartSearchWorker() {
    StopSearchWorker();
    m_searchWorker = new (std::nothrow) CNameSearchWorker;
    if (!m_searchWorker) return -1;
    // The worker gets the node and genre as they are now, so a later choice needs a new start.
    // With no genre selected, the cast makes kNone 0xFFFF.
    m_searchWorker->Start(m_cache, m_currentNode, static_cast<uint16_t>(m_selectedGenre));
    return 0;
}

int32_t CSearchProvider::PostSearch(const char16_t* key, int32_t length, UiHandle window, uint32_t eventType) {
    char16_t folded[MAP_SEARCH_KEY_CAPACITY];
    uint8_t n = 0;
    if (!m_searchWorker || !mapFoldSearchKey(key, length, folded, &n) || n == 0) return -1;
    return m_searchWorker->Post(MAP_SEARCH_MAX_IDS, n, folded, window, eventType);
}

int32_t CSearchProvider::StopSearchWorker() {
    delete m_searchWorker;
    m_searchWorker = nullptr;
    return 0;
}

int32_t CSearchProvider::FillResults(const NameSearchResult& result) {
    uint32_t ids[MAP_SEARCH_MAX_IDS];
    const int32_t n = m_searchWorker ? m_searchWorker->CopyResult(result, nullptr, ids, MAP_SEARCH_MAX_IDS) : -1;
    // A result that a newer one has replaced is left alone: its own event follows.
    if (n < 0) return -1;
    FreeResults();
    ListIds(ids, static_cast<uint32_t>(n));
    return n;
}

int32_t CSearchProvider::StartListWorker(UiHandle window, uint32_t eventType) {
    // The provider's own index is prepared too, although the worker makes the list, because
    // FillSameGenre later walks the matches of m_index. A failure returns before the running
    // worker is stopped.
    if (!m_index || m_currentNode == kNone || m_index->Prepare(m_genres, Area(), SelectedGenreCode())) return -1;
    StopListWorker();
    m_listWorker = new (std::nothrow) CNameListWorker;
    if (!m_listWorker) return -1;
    m_listWorker->Start(m_cache, Area(), static_cast<uint16_t>(m_selectedGenre), window, eventType);
    return 0;
}

const NameListResult* CSearchProvider::ListResultOf(const UiEvent& event) {
    return m_listWorker ? m_listWorker->Result(mapListHandleOf(event)) : nullptr;
}

int32_t CSearchProvider::FillNamedResults(const NameListResult* list) {
    if (!list) return -1;
    if (!ReserveResults(list->count)) return -1;
    // Has to follow ReserveResults, which resets the flag. The texts come with the worker's list,
    // so the table is not read again here.
    m_truncated = list->truncated ? 1 : 0;
    CListPage* page = BeginFill();
    char16_t row[kRowCapacity];
    for (uint32_t i = 0; i < list->count; ++i) {
        const NameListEntry& e = list->entries[i];
        if (!AddResult(e.id, e.groupLink)) continue;
        if (e.groupLink != 0 && e.groupLength > 0) {
            AddRow(page, row, groupRow(e.group, e.groupLength, row));
        } else {
            AddRow(page, e.name, e.nameLength);
        }
    }
    EndFill(page);
    return static_cast<int32_t>(m_resultCount);
}

int32_t CSearchProvider::StopListWorker() {
    delete m_listWorker;
    m_listWorker = nullptr;
    return 0;
}

// ---- Phone search, selection, texts --------------------------------------------------------

int32_t CSearchProvider::SearchPhone(const char16_t* text, int32_t length, char16_t* phone, uint8_t* phoneLength) {
    if (!text || length <= 0 || !phone || !phoneLength) return -1;
    // Cleared first, so a number that is not found leaves no earlier record selected.
    m_selectedRecord = kNone;
    uint32_t record = 0;
    if (!m_poi || m_poi->FindPhone(text, static_cast<uint32_t>(length), &record, phone, phoneLength)) return -1;
    m_selectedRecord = record;
    // A phone number leads to a record and not to one of its names, so its first name is used.
    m_nameNumber = 0;
    return 0;
}

int32_t CSearchProvider::ClearSelection() {
    m_selectedRecord = kNone;
    return 0;
}

int32_t CSearchProvider::GetSelectedRecord(PoiDetail* out) {
    if (!out || !m_poi || m_selectedRecord == kNone) return -1;
    return m_poi->GetDetail(m_selectedRecord, m_nameNumber, out) == 1 ? 0 : -1;
}

int32_t CSearchProvider::WrapName(int32_t width, int32_t length, char16_t* text) {
    // The text lives in a buffer of MAP_SEARCH_TEXT_CAPACITY units and its
    // length is a byte: the wrapped text stays within both.
    const int32_t n = std::clamp(length, 0, kMaxTextLength);
    if (!text || width <= 0 || n <= width) return n;
    // Makes two lines at most. With width 10, a text of 14 keeps 4 units for the second line and
    // returns 15; one of 25 keeps 10, drops the last 5 and returns 21. As n is above width here,
    // the last term cannot be negative.
    const int32_t second = std::min({n - width, width, kMaxTextLength - width - 1});
    std::memmove(text + width + 1, text + width, static_cast<size_t>(second) * sizeof(char16_t));
    text[width] = u'\n';
    return width + 1 + second;
}

void CSearchProvider::FreeListed() {
    delete[] m_listed;
    m_listed = nullptr;
    m_listedCount = 0;
}

int32_t CSearchProvider::FillSameGenre() {
    FreeListed();
    CListPage* page = BeginFill();
    // Walks the matches of the last Prepare on this index, so it must follow the fill that
    // produced the selected group.
    const uint32_t n = m_index ? m_index->MatchCount() : 0;
    const uint32_t room = std::min(n, MAP_SEARCH_MAX_LISTED);
    // Without matches or a selected group this stays null, the loop does not run and the page ends
    // up empty.
    m_listed = room && m_selectedLink ? new (std::nothrow) uint32_t[room] : nullptr;
    char16_t group[MAP_LISTED_GROUP_CAPACITY], name[MAP_POI_TEXT_CAPACITY];
    uint32_t id = 0;
    for (uint32_t i = 0; m_listed && i < n && m_listedCount < room; ++i) {
        if (m_index->NextMatch(i ? id + 1 : 0, i, &id)) break;
        uint32_t link = 0;
        uint8_t groupLength = 0, nameLength = 0;
        if (!m_poi || m_poi->GetEntry(id, &link, &groupLength, group, &nameLength, name, nullptr, nullptr) != 1 ||
            link != m_selectedLink)
            continue;
        // The members share the group text as a prefix; a row shows the rest.
        const int skip = groupLength < nameLength ? groupLength : 0;
        AddRow(page, name + skip, nameLength - skip);
        m_listed[m_listedCount++] = id;
    }
    EndFill(page);
    return 0;
}

int32_t CSearchProvider::SelectListed(int32_t i) {
    // Row i is m_listed[i], because FillSameGenre adds the row and the id together.
    return inRange(i, m_listedCount) ? SelectNameEntry(m_listed[i]) : -1;
}

int32_t CSearchProvider::ClearListed() {
    FreeListed();
    return 0;
}
