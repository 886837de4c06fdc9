#pragma once
// Finding golf clubs in the course index without opening club files: by the
// player's position (the club areas that hold it) and by prefecture and the
// first kana of the club's reading; and the fixed region and prefecture
// tables the area search picks from. Texts are code page 932.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "golf/course/course_object.h"

constexpr int CRS_MAX_SEARCH_RESULTS = 170;
constexpr int CRS_SEARCH_TEXT_SIZE = 170;
constexpr int CRS_MAX_POSITION_HITS = 3;
constexpr int CRS_MAX_ROOT = 100;  // the data root with its terminator
// Half the position search's latitude window: 0.05 degree.
constexpr int32_t CRS_SEARCH_WINDOW_UNITS = 30000;
constexpr int CRS_MAX_PREFECTURES = 47;
constexpr int CRS_MAX_PREF_NAME = 50;
constexpr int CRS_REGION_COUNT = 6;

// The data root with a trailing backslash into out; false (out empty) when
// it does not fit.
bool crsCopyRoot(char* out, size_t size, const char* root);

class CSearchResultList : public CCourseObject {
public:
    CSearchResultList();
    CSearchResultList(const CSearchResultList&) = delete;
    CSearchResultList& operator=(const CSearchResultList&) = delete;

    void Clear();
    // False when every slot is taken. Texts longer than a slot are cut.
    bool Add(uint16_t id, const char* name, const char* kana);
    int GetCount() const { return m_count; }
    // Hit index 0 to count - 1; 0 and null outside.
    uint16_t GetId(int index) const;
    const char* GetName(int index) const;
    const char* GetKana(int index) const;

private:
    int32_t m_count = 0;
    uint16_t m_ids[CRS_MAX_SEARCH_RESULTS] = {};
    std::unique_ptr<char[]> m_names;
    std::unique_ptr<char[]> m_kana;
};

class CCourseDataFile;

class CCourseSearch : public CCourseObject {
public:
    CCourseSearch() = default;
    // The folder that holds "data\gcindex.sna"; a backslash is added when the
    // text does not end with one. A root that does not fit leaves the search
    // without one: both searches then give 0.
    void SetRoot(const char* root);
    const char* GetRoot() const { return m_root; }

    // 1 with up to 3 clubs whose area holds the position, in index order; 0
    // when the index cannot be read or a record in the way is damaged (the
    // hits found before it stay).
    int ByPosition(CLatLon position);
    // 1 with the prefecture's clubs whose reading starts with the kana code
    // (0-255), in index order; 0 for an unknown prefecture, one with 170
    // clubs or more, or an index that cannot be read or is damaged.
    int ByPrefecture(int prefectureId, int kana);
    const CSearchResultList& GetResults() const { return m_results; }

    // The binary search over the area entries' north latitudes (decreasing):
    // narrows [lo, hi] to the last entry whose north is at least key.
    static uint16_t FindLatitude(const uint8_t* areas, uint16_t lo, uint16_t hi, int32_t key);
    static bool MatchKanaRow(const char* kana, int code);

private:
    bool m_hasRoot = true;
    char m_root[CRS_MAX_ROOT] = {};
    CSearchResultList m_results;
};

class CRegionList : public CCourseObject {
public:
    CRegionList();
    int GetCount() const { return CRS_REGION_COUNT; }
    // -1 and null outside 0 to count - 1.
    int GetId(int index) const;
    const char* GetName(int index) const;

private:
    struct Entry {
        int id;
        char name[50];
    };
    Entry m_entries[CRS_REGION_COUNT];
};

class CPrefectureList : public CCourseObject {
public:
    // Region 0-5 lists its prefectures; any other leaves the list empty.
    void Fill(int region);
    int GetCount() const { return m_count; }
    // -1 and null outside 0 to count - 1.
    int GetId(int index) const;
    const char* GetName(int index) const;

    // The name of a prefecture id of the course data; null for other ids.
    static const char* NameOf(int prefectureId);

private:
    struct Entry {
        int id;
        char name[50];
    };
    int m_count = 0;
    Entry m_entries[48] = {};
};
