/*
 * Looks up golf clubs in the deciphered course index, by a position inside a club's area or by
 * prefecture and first byte of the reading, and supplies the fixed lists of regions and
 * prefectures. A search needs a successful SetRoot; it clears the result list, opens the index
 * afresh, checks offsets through IndexBody and copies matches into the list, so no result points
 * into the index. It returns 1 when it ran to the end, even without a match, and 0 on failure,
 * which can leave earlier matches in the list.
 */
#include "golf/course/course_search.h"

#include <cstring>

#include "golf/course/course_data_file.h"
#include "golf/course/hole_frame.h"

namespace {

// Ahead of the area table stand the u32 offset of the prefecture table (at 1) and the u16 number
// of areas (at 5). Each area holds the u32 offset of a name record, then its north, east, south
// and west edges as signed units.
constexpr uint32_t kAreaTableAt = 7;
constexpr uint32_t kAreaSize = 20;
constexpr int kMaxIndexName = 100;

uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32At(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The deciphered index body. Every offset counts from its first byte, and
// nothing is read at or past the check byte: a record that would reach it
// is damage.
class IndexBody {
public:
    // Keeps a bare pointer into the file's body, so the file object must outlive this one and not
    // be opened again meanwhile.
    explicit IndexBody(const CCourseDataFile& file)
        : m_body(file.GetBody()), m_end(file.GetBodySize() ? file.GetBodySize() - 1 : 0) {}
    // Subtracting instead of adding avoids overflow on damaged offsets. With m_end at 100, offset
    // 98 and size 3 fail because only 2 bytes are left.
    bool Holds(uint64_t offset, uint64_t size) const { return offset <= m_end && size <= m_end - offset; }
    const uint8_t* At(uint32_t offset) const { return m_body + offset; }

    // One name record at *offset, moving *offset past it; false (with the
    // reason given to SetError) when it is damaged.
    bool ReadName(uint32_t* offset, uint16_t* id, char name[kMaxIndexName + 1], char kana[kMaxIndexName + 1]) const {
        // Works on a copy, so *offset stays put on failure. A record is a u16 id and two texts
        // with a length byte each: texts of 10 and 6 bytes make it 2 + 11 + 7 = 20 bytes long.
        uint64_t at = *offset;
        if (!Holds(at, 3)) return fail("read data pointer error (over)");
        *id = u16At(m_body + at);
        at += 2;
        if (!ReadText(&at, name, "gcname_i length error")) return false;
        if (!ReadText(&at, kana, "gcname_s length error")) return false;
        *offset = static_cast<uint32_t>(at);
        return true;
    }

private:
    static bool fail(const char* reason) {
        CCourseObject::SetError(reason);
        return false;
    }
    bool ReadText(uint64_t* at, char out[kMaxIndexName + 1], const char* lengthError) const {
        if (!Holds(*at, 1)) return fail("read data pointer error (over)");
        uint8_t n = m_body[*at];
        // A length beyond the limit leaves the reader nowhere sensible to
        // go on from, so the search ends here.
        if (n > kMaxIndexName) return fail(lengthError);
        if (!Holds(*at + 1, n)) return fail("read data pointer error (over)");
        std::memcpy(out, m_body + *at + 1, n);
        out[n] = 0;
        *at += 1 + n;
        return true;
    }

    const uint8_t* m_body;
    uint32_t m_end;
};

}  // namespace

// ---- Result list ---------------------------------------------------------------------

CSearchResultList::CSearchResultList()
    : m_names(new char[CRS_MAX_SEARCH_RESULTS * CRS_SEARCH_TEXT_SIZE]),
      m_kana(new char[CRS_MAX_SEARCH_RESULTS * CRS_SEARCH_TEXT_SIZE]) {
    Clear();
}

void CSearchResultList::Clear() {
    m_count = 0;
    std::memset(m_ids, 0, sizeof m_ids);
    for (int k = 0; k < CRS_MAX_SEARCH_RESULTS; ++k) {
        m_names[k * CRS_SEARCH_TEXT_SIZE] = 0;
        m_kana[k * CRS_SEARCH_TEXT_SIZE] = 0;
    }
}

bool CSearchResultList::Add(uint16_t id, const char* name, const char* kana) {
    if (m_count >= CRS_MAX_SEARCH_RESULTS) return false;
    char* n = &m_names[m_count * CRS_SEARCH_TEXT_SIZE];
    char* s = &m_kana[m_count * CRS_SEARCH_TEXT_SIZE];
    // strncpy writes no terminator when the text fills the slot, hence the explicit one; longer
    // text is cut.
    std::strncpy(n, name ? name : "", CRS_SEARCH_TEXT_SIZE - 1);
    n[CRS_SEARCH_TEXT_SIZE - 1] = 0;
    std::strncpy(s, kana ? kana : "", CRS_SEARCH_TEXT_SIZE - 1);
    s[CRS_SEARCH_TEXT_SIZE - 1] = 0;
    m_ids[m_count++] = id;
    return true;
}

uint16_t CSearchResultList::GetId(int index) const {
    return index >= 0 && index < m_count ? m_ids[index] : 0;
}

// The pointer leads into the list's own buffer, so a later search can overwrite the text behind
// it.
const char* CSearchResultList::GetName(int index) const {
    return index >= 0 && index < m_count ? &m_names[index * CRS_SEARCH_TEXT_SIZE] : nullptr;
}

const char* CSearchResultList::GetKana(int index) const {
    return index >= 0 && index < m_count ? &m_kana[index * CRS_SEARCH_TEXT_SIZE] : nullptr;
}

// ---- Searches --------------------------------------------------------------------------

bool crsCopyRoot(char* out, size_t size, const char* root) {
    out[0] = 0;
    size_t n = root ? std::strlen(root) : 0;
    // An empty root counts as already ended and stays empty; a lone backslash would name the root
    // of the drive.
    bool slash = n == 0 || root[n - 1] == '\\';
    // A root cut to fit would name some other folder: better none at all,
    // so that every file below it fails to open.
    if (n + (slash ? 0 : 1) >= size) {
        // The test counts the added backslash and the terminator: with size 8, a 6-character root
        // without a backslash fits and one of 7 does not.
        CCourseObject::SetError("data root too long");
        return false;
    }
    if (n) std::memcpy(out, root, n);
    if (!slash) out[n++] = '\\';
    out[n] = 0;
    return true;
}

void CCourseSearch::SetRoot(const char* root) { m_hasRoot = crsCopyRoot(m_root, sizeof m_root, root); }

// Needs the areas sorted from north to south. Returns the last one whose north edge is at or above
// key, or lo when none is, so a result of lo proves nothing about that entry. With north edges 40,
// 30, 20, 10 and key 25, mid 2 moves hi to 2, mid 1 moves lo to 1, and 1 is returned.
uint16_t CCourseSearch::FindLatitude(const uint8_t* areas, uint16_t lo, uint16_t hi, int32_t key) {
    for (;;) {
        uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
        if (mid == lo || mid == hi) return mid;
        int32_t north = static_cast<int32_t>(u32At(areas + mid * kAreaSize + 4));
        if (north >= key) lo = mid;
        else hi = mid;
    }
}

// Compares the first byte only, as unsigned: byte 0xB1 matches code 177, where a signed char would
// hold -79.
bool CCourseSearch::MatchKanaRow(const char* kana, int code) {
    return kana && static_cast<uint8_t>(kana[0]) == code;
}

int CCourseSearch::ByPosition(CLatLon position) {
    m_results.Clear();
    if (!m_hasRoot) return 0;
    CCourseDataFile file;
    if (file.OpenIndex(m_root) != CRS_OK) return 0;
    IndexBody body(file);
    if (!body.Holds(0, kAreaTableAt)) {
        SetError("read data pointer error (over)");
        return 0;
    }
    uint16_t n = u16At(body.At(5));
    if (!body.Holds(kAreaTableAt, uint64_t{n} * kAreaSize)) {
        SetError("read data pointer error (over)");
        return 0;
    }
    // FindLatitude gives 0 even for an empty table, and the loop would then test an area that is
    // not there.
    if (n == 0) return 1;
    int32_t a = 0, b = 0;
    position.ToUnits(&a, &b);
    const uint8_t* areas = body.At(kAreaTableAt);
    // The scan ends at the last area whose north edge is not below the position and starts at the
    // last one whose north edge is at least a window above it. Areas before that are not looked
    // at, so the window has to be at least as tall as the tallest area.
    uint16_t iEnd = FindLatitude(areas, 0, n, a);
    // Summed in 64 bits and capped, since a latitude near the top of the range plus the window
    // would overflow.
    int64_t upper = int64_t{a} + CRS_SEARCH_WINDOW_UNITS;
    uint16_t iStart = FindLatitude(areas, 0, n, upper > INT32_MAX ? INT32_MAX : static_cast<int32_t>(upper));
    for (int i = iStart; i <= iEnd && m_results.GetCount() < CRS_MAX_POSITION_HITS; ++i) {
        const uint8_t* e = areas + i * kAreaSize;
        // The int32_t cast brings back the sign; without it -1 would become 4294967295.
        double north = static_cast<int32_t>(u32At(e + 4)), east = static_cast<int32_t>(u32At(e + 8));
        double south = static_cast<int32_t>(u32At(e + 12)), west = static_cast<int32_t>(u32At(e + 16));
        CHoleFrame area;
        // Latitude and longitude pairs once round the rectangle, from the south-west corner by way
        // of the south-east.
        area.SetCorners(south, west, south, east, north, east, north, west);
        if (!area.Contains(a, b)) continue;
        uint32_t at = u32At(e);
        uint16_t id = 0;
        char name[kMaxIndexName + 1], kana[kMaxIndexName + 1];
        if (!body.ReadName(&at, &id, name, kana)) return 0;
        m_results.Add(id, name, kana);
    }
    return 1;
}

// Walks the prefecture table record by record, as name lengths differ, then reads the clubs of the
// matching one. An id missing from the table is a failure; a prefecture without a matching club is
// not.
int CCourseSearch::ByPrefecture(int prefectureId, int kana) {
    m_results.Clear();
    if (!m_hasRoot) return 0;
    CCourseDataFile file;
    if (file.OpenIndex(m_root) != CRS_OK) return 0;
    IndexBody body(file);
    if (!body.Holds(0, 5)) {
        SetError("read data pointer error (over)");
        return 0;
    }
    uint64_t at = u32At(body.At(1));
    if (!body.Holds(at, 1)) {
        SetError("read data pointer error (over)");
        return 0;
    }
    int count = *body.At(static_cast<uint32_t>(at));
    if (count == 0 || count > CRS_MAX_PREFECTURES) {
        SetError("pref num error");
        return 0;
    }
    ++at;
    bool found = false;
    int clubs = 0;
    uint32_t first = 0;
    for (int k = 0; k < count && !found; ++k) {
        if (!body.Holds(at, 2)) {
            SetError("read data pointer error (over)");
            return 0;
        }
        int id = *body.At(static_cast<uint32_t>(at));
        int nameLength = *body.At(static_cast<uint32_t>(at + 1));
        if (nameLength > CRS_MAX_PREF_NAME) {
            SetError("pref length error");
            return 0;
        }
        // A 6-byte name puts the tail, which is the club count and the u32 offset of the first
        // club, at + 24 and the next record at + 29.
        uint64_t tail = at + 2 + nameLength + 16;  // the name, then 16 bytes nobody reads
        if (!body.Holds(tail, 5)) {
            SetError("read data pointer error (over)");
            return 0;
        }
        if (id == prefectureId) {
            found = true;
            clubs = *body.At(static_cast<uint32_t>(tail));
            first = u32At(body.At(static_cast<uint32_t>(tail + 1)));
        }
        at = tail + 5;
    }
    if (!found) {
        SetError("pref search no prefid error");
        return 0;
    }
    // Counts all clubs of the prefecture, not just the matches, so Add cannot run out of room
    // below.
    if (clubs >= CRS_MAX_SEARCH_RESULTS) {
        SetError("search result num error");
        return 0;
    }
    // Club records stand one after another and ReadName finds the next by reading the current one,
    // so clubs that do not match are read too.
    uint32_t record = first;
    for (int k = 0; k < clubs; ++k) {
        uint16_t id = 0;
        char name[kMaxIndexName + 1], reading[kMaxIndexName + 1];
        if (!body.ReadName(&record, &id, name, reading)) return 0;
        if (MatchKanaRow(reading, kana)) m_results.Add(id, name, reading);
    }
    return 1;
}

// ---- Regions and prefectures ---------------------------------------------------------------

namespace {

const char* const kRegionNames[CRS_REGION_COUNT] = {
    "\x96\x6B\x8A\x43\x93\xB9\x81\x45\x93\x8C\x96\x6B",  // 北海道・東北
    "\x8A\xD6\x93\x8C",                                  // 関東
    "\x92\x86\x95\x94",                                  // 中部
    "\x8A\xD6\x90\xBC",                                  // 関西
    "\x92\x86\x8D\x91\x81\x45\x8E\x6C\x8D\x91",          // 中国・四国
    "\x8B\xE3\x8F\x42\x81\x45\x89\xAB\x93\xEA",          // 九州・沖縄
};

// Region by region; an id is 16 x region + 17 + its place in the region.
const char* const kPrefectureNames[CRS_MAX_PREFECTURES] = {
    "\x96\x6B\x8A\x43\x93\xB9",          // 北海道
    "\x90\xC2\x90\x58\x8C\xA7",          // 青森県
    "\x8A\xE2\x8E\xE8\x8C\xA7",          // 岩手県
    "\x8B\x7B\x8F\xE9\x8C\xA7",          // 宮城県
    "\x8F\x48\x93\x63\x8C\xA7",          // 秋田県
    "\x8E\x52\x8C\x60\x8C\xA7",          // 山形県
    "\x95\x9F\x93\x87\x8C\xA7",          // 福島県
    "\x88\xEF\x8F\xE9\x8C\xA7",          // 茨城県
    "\x93\xC8\x96\xD8\x8C\xA7",          // 栃木県
    "\x8C\x51\x94\x6E\x8C\xA7",          // 群馬県
    "\x8D\xE9\x8B\xCA\x8C\xA7",          // 埼玉県
    "\x90\xE7\x97\x74\x8C\xA7",          // 千葉県
    "\x93\x8C\x8B\x9E\x93\x73",          // 東京都
    "\x90\x5F\x93\xDE\x90\xEC\x8C\xA7",  // 神奈川県
    "\x90\x56\x8A\x83\x8C\xA7",          // 新潟県
    "\x95\x78\x8E\x52\x8C\xA7",          // 富山県
    "\x90\xCE\x90\xEC\x8C\xA7",          // 石川県
    "\x95\x9F\x88\xE4\x8C\xA7",          // 福井県
    "\x8E\x52\x97\x9C\x8C\xA7",          // 山梨県
    "\x92\xB7\x96\xEC\x8C\xA7",          // 長野県
    "\x8A\xF2\x95\x8C\x8C\xA7",          // 岐阜県
    "\x90\xC3\x89\xAA\x8C\xA7",          // 静岡県
    "\x88\xA4\x92\x6D\x8C\xA7",          // 愛知県
    "\x8E\x4F\x8F\x64\x8C\xA7",          // 三重県
    "\x8E\xA0\x89\xEA\x8C\xA7",          // 滋賀県
    "\x8B\x9E\x93\x73\x95\x7B",          // 京都府
    "\x91\xE5\x8D\xE3\x95\x7B",          // 大阪府
    "\x95\xBA\x8C\xC9\x8C\xA7",          // 兵庫県
    "\x93\xDE\x97\xC7\x8C\xA7",          // 奈良県
    "\x98\x61\x89\xCC\x8E\x52\x8C\xA7",  // 和歌山県
    "\x92\xB9\x8E\xE6\x8C\xA7",          // 鳥取県
    "\x93\x87\x8D\xAA\x8C\xA7",          // 島根県
    "\x89\xAA\x8E\x52\x8C\xA7",          // 岡山県
    "\x8D\x4C\x93\x87\x8C\xA7",          // 広島県
    "\x8E\x52\x8C\xFB\x8C\xA7",          // 山口県
    "\x93\xBF\x93\x87\x8C\xA7",          // 徳島県
    "\x8D\x81\x90\xEC\x8C\xA7",          // 香川県
    "\x88\xA4\x95\x51\x8C\xA7",          // 愛媛県
    "\x8D\x82\x92\x6D\x8C\xA7",          // 高知県
    "\x95\x9F\x89\xAA\x8C\xA7",          // 福岡県
    "\x8D\xB2\x89\xEA\x8C\xA7",          // 佐賀県
    "\x92\xB7\x8D\xE8\x8C\xA7",          // 長崎県
    "\x8C\x46\x96\x7B\x8C\xA7",          // 熊本県
    "\x91\xE5\x95\xAA\x8C\xA7",          // 大分県
    "\x8B\x7B\x8D\xE8\x8C\xA7",          // 宮崎県
    "\x8E\xAD\x8E\x99\x93\x87\x8C\xA7",  // 鹿児島県
    "\x89\xAB\x93\xEA\x8C\xA7",          // 沖縄県
};

// Must add up to the 47 names above, in the same order. A region can hold 16 at most, as the next
// one's ids start there.
constexpr int kRegionSizes[CRS_REGION_COUNT] = {7, 7, 10, 6, 9, 8};

// Region 2 starts at 7 + 7 = 14, which is 新潟県.
int regionStart(int region) {
    int start = 0;
    for (int r = 0; r < region; ++r) start += kRegionSizes[r];
    return start;
}

void copyName(char* out, size_t size, const char* name) {
    std::strncpy(out, name, size - 1);
    out[size - 1] = 0;
}

}  // namespace

CRegionList::CRegionList() {
    for (int k = 0; k < CRS_REGION_COUNT; ++k) {
        m_entries[k].id = k;
        copyName(m_entries[k].name, sizeof m_entries[k].name, kRegionNames[k]);
    }
}

// -1 marks a bad index because 0 is the first region's id.
int CRegionList::GetId(int index) const { return index >= 0 && index < CRS_REGION_COUNT ? m_entries[index].id : -1; }

const char* CRegionList::GetName(int index) const {
    return index >= 0 && index < CRS_REGION_COUNT ? m_entries[index].name : nullptr;
}

void CPrefectureList::Fill(int region) {
    // Emptied first, so an unknown region leaves an empty list and not the previous one.
    m_count = 0;
    if (region < 0 || region >= CRS_REGION_COUNT) return;
    int start = regionStart(region);
    for (int k = 0; k < kRegionSizes[region]; ++k) {
        // Region 2 gets the ids 49 to 58.
        m_entries[k].id = 16 * region + 17 + k;
        copyName(m_entries[k].name, sizeof m_entries[k].name, kPrefectureNames[start + k]);
    }
    m_count = kRegionSizes[region];
}

int CPrefectureList::GetId(int index) const { return index >= 0 && index < m_count ? m_entries[index].id : -1; }

const char* CPrefectureList::GetName(int index) const {
    return index >= 0 && index < m_count ? m_entries[index].name : nullptr;
}

const char* CPrefectureList::NameOf(int prefectureId) {
    // Undoes the id formula of Fill: 49 gives region 2, place 0, entry 14 of the table; 24 gives
    // region 0, place 7, one past its 7 names, so null.
    int region = (prefectureId - 17) / 16;
    int place = (prefectureId - 17) % 16;
    // The order matters: ids below 17 can give a negative place, and a region past the end must be
    // caught before kRegionSizes is read.
    if (prefectureId < 17 || region >= CRS_REGION_COUNT || place >= kRegionSizes[region]) return nullptr;
    return kPrefectureNames[regionStart(region) + place];
}
