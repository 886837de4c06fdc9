/*
 * Fills a set with invented clubs that depend on nothing but the options and the prefecture lists.
 * It first settles how many clubs each prefecture gets, then builds them prefecture by prefecture
 * with ids counted from 1. A single Random feeds all steps in turn, so adding, dropping or moving
 * one draw changes everything generated after it for the same seed.
 */
#include "tools/course_generator.h"

#include <vector>

#include "golf/course/course_search.h"

namespace {

constexpr int kMaxPerPrefecture = CRS_MAX_SEARCH_RESULTS - 1;

// A linear congruential generator modulo 2^64. Its low bits repeat quickly, so Next() keeps the
// upper 31. Uniform() divides by 2^31 and stays below 1; Below() needs n above 0.
struct Random {
    uint64_t state;
    explicit Random(uint32_t seed) : state(0x2545F4914F6CDD1Dull ^ seed) {}
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    double Uniform() { return Next() / 2147483648.0; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Half-width katakana of code page 932: 0xB1 (a) to 0xDC (wa) start a
// reading; the rest may also take 0xA6-0xDD.
std::string reading(Random& r) {
    // One of 44 start bytes, then 2 to 7 more: 3 to 8 bytes in all.
    std::string s(1, static_cast<char>(0xB1 + r.Below(0xDC - 0xB1 + 1)));
    int more = 2 + r.Below(6);
    for (int k = 0; k < more; ++k) s += static_cast<char>(0xA6 + r.Below(0xDD - 0xA6 + 1));
    return s;
}

}  // namespace

bool courseGenerateSet(const CourseGenOptions& options, CourseDescSet* out, std::string* error) {
    if (options.clubs < 0 || options.clubs > CRS_MAX_PREFECTURES * kMaxPerPrefecture)
        return *error = "between 0 and " + std::to_string(CRS_MAX_PREFECTURES * kMaxPerPrefecture) + " clubs", false;
    Random r(options.seed);
    std::vector<int> prefIds;
    for (int region = 0; region < CRS_REGION_COUNT; ++region) {
        CPrefectureList list;
        list.Fill(region);
        for (int k = 0; k < list.GetCount(); ++k) prefIds.push_back(list.GetId(k));
    }
    // Uneven shares, as real prefectures have, each below the search's limit.
    std::vector<int> share(prefIds.size(), 0);
    for (int c = 0; c < options.clubs; ++c) {
        const int n = static_cast<int>(prefIds.size());
        int p;
        // The mean of two draws favours the middle of the list: 10 and 31 give 20. Full
        // prefectures are drawn again, which ends because the check at the top limits the total.
        do p = (r.Below(n) + r.Below(n)) / 2;
        while (share[p] >= kMaxPerPrefecture);
        ++share[p];
    }
    *out = CourseDescSet{};
    // Seven digits at most, so that with "GEN" the header fits its 10 bytes.
    out->indexHeader = "GEN" + std::to_string(options.seed % 10000000);
    int id = 1;
    for (size_t p = 0; p < prefIds.size(); ++p) {
        // Prefectures lie from the north-east down to the south-west.
        double lat = 43.5 - 17.5 * p / prefIds.size(), lon = 143.0 - 15.5 * p / prefIds.size();
        for (int k = 0; k < share[p]; ++k, ++id) {
            CourseDescClub c;
            c.id = id;
            c.header = "2406150001";
            c.prefId = prefIds[p];
            c.prefName = CPrefectureList::NameOf(prefIds[p]);
            c.kana = reading(r);
            c.nameI = c.kana + "\xBA\xDE\xD9\xCC\xB8\xD7\xCC\xDE";
            c.name = c.nameI;
            c.nameE = "Club " + std::to_string(id);
            c.south = lat + r.Uniform() - 0.5;
            c.west = lon + r.Uniform() - 0.5;
            c.north = c.south + 0.006 + 0.01 * r.Uniform();
            c.east = c.west + 0.008 + 0.01 * r.Uniform();
            // The south-west corner, because the writer stores points as offsets north and east
            // that cannot be negative.
            c.baseLat = c.south;
            c.baseLon = c.west;
            if (options.withCourses) {
                CourseDescCourse course;
                course.id = 1;
                course.name = "OUT";
                for (int h = 0; h < 9; ++h) {
                    CourseDescHole hole;
                    hole.par = 3 + h % 3;
                    // The middle of the hole's strip, a ninth of the club's height: 1/18 up for
                    // the first hole, 17/18 for the last.
                    double at = c.south + (c.north - c.south) * (h + 0.5) / 9;
                    hole.points.push_back({102, at, c.west + 0.006});
                    hole.entrances.push_back({at, c.west + 0.001, 30});
                    course.holes.push_back(hole);
                }
                c.courses.push_back(course);
            }
            out->clubs.push_back(c);
        }
    }
    return true;
}
