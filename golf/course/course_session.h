#pragma once
// The golf program's one way into the course database: the loaded club, the
// chosen course, hole and green, the player's last position and the hole
// logic that follows the player from a green to the next hole's entrance;
// the course searches and the hole images go through it too. Everything
// runs on the application thread; the session has no lock.

#include <cstdint>
#include <memory>

#include "golf/course/course_object.h"
#include "golf/course/course_search.h"
#include "golf/course/golf_club.h"

// What the last position update found: the next hole the player stands at
// the entrance of, once they have been near the current green.
class CHoleChangeNotice : public CCourseObject {
public:
    void Clear() {
        m_flag = 0;
        m_course = 0;
        m_hole = 0;
    }
    void Set(uint8_t course, uint16_t hole) {
        m_flag = 1;
        m_course = course;
        m_hole = hole;
    }
    uint32_t GetFlag() const { return m_flag; }
    uint8_t GetCourse() const { return m_course; }
    uint16_t GetHole() const { return m_hole; }

private:
    uint32_t m_flag = 0;
    uint8_t m_course = 0;
    uint16_t m_hole = 0;
};

class CCourseSession : public CCourseObject {
public:
    // The folder that holds "data\" (code page 932); a backslash is added
    // when it does not end with one.
    explicit CCourseSession(const char* dataRoot);
    ~CCourseSession() override;
    CCourseSession(const CCourseSession&) = delete;
    CCourseSession& operator=(const CCourseSession&) = delete;

    void Reset(const char* dataRoot);
    const char* GetRoot() const { return m_root; }

    // The club file's result (1, -1, -3, -4, -5); course, hole, green,
    // position and flags stay as they are.
    int LoadClub(uint16_t clubId);
    CGolfClub* GetClub() { return m_club.get(); }
    // Null for an index of 5 or more or not below the club's course count.
    const CCourse* GetCourse(int courseIndex) const;
    // 1, or 0 with nothing changed for a course or hole the club has not.
    int SelectHole(int courseIndex, int holeIndex);
    int GetCourseIndex() const { return m_course; }
    int GetHoleIndex() const { return m_hole; }

    int UpdatePosition(CLatLon position);
    int UpdatePositionLatLon(double latitude, double longitude);
    CLatLon GetPosition() const { return m_position; }
    // On: a reported next hole is selected at once. Off: only reported.
    void SetAutoAdvance(bool on) { m_autoAdvance = on; }
    bool IsNearGreen() const { return m_nearGreen; }
    const CHoleChangeNotice& GetHoleChange() const { return *m_notice; }

    const CCourse* GetCurrentCourse() const;
    const CHole* GetCurrentHole() const;
    // Two-green holes keep 0 or 1; anything else stores and gives 0.
    int SelectGreen(int green);
    int GetGreenCount(int courseIndex, int holeIndex) const;
    int GetCurrentGreenCount() const;
    int GetSelectedGreen() const;

    int SearchByPosition(double latitude, double longitude);
    int SearchByPrefecture(int prefectureId, int kana);
    const CSearchResultList& GetSearchResults() const { return m_search->GetResults(); }

    // The current hole's image block into buffer, which must be larger than
    // the block: 1 with *size set; -5 no image or too small a buffer, -1, -4
    // from the file. *size stays 0 unless the result is 1.
    int ReadHoleImage(uint8_t* buffer, uint32_t capacity, uint32_t* size);
    // The 10 header bytes of the index (kind 0) or a club file (kind 1).
    int ReadFileHeader(int kind, uint16_t clubId, char header[11]);

private:
    bool HasHole(int courseIndex, int holeIndex) const;

    char m_root[CRS_MAX_ROOT] = {};
    bool m_rootTooLong = false;
    uint8_t m_course = 0;
    uint8_t m_hole = 1;
    uint8_t m_green = 1;
    CLatLon m_position;
    bool m_autoAdvance = false;
    bool m_nearGreen = false;
    std::unique_ptr<CGolfClub> m_club;
    std::unique_ptr<CCourseSearch> m_search;
    std::unique_ptr<CHoleChangeNotice> m_notice;
};

// Made by the golf program's shell after the GPS receiver, deleted at its
// end; null outside a golf program run.
extern CCourseSession* theCourseSession;
