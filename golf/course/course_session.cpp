/*
 * Keeps the player's place in the loaded club and moves it on as positions come in. LoadClub fills
 * the club, SelectHole sets the place, and UpdatePosition compares a position first with the
 * current hole's greens and then with the entrances of the hole to follow, leaving what it finds
 * in the notice. Courses count from 0 and holes from 1. The chosen course and hole are plain
 * numbers that loading a club does not touch, so HasHole has to confirm them before they are
 * relied on.
 */
#include "golf/course/course_session.h"

#include <cstring>

#include "golf/course/course_data_file.h"

CCourseSession* theCourseSession = nullptr;

CCourseSession::CCourseSession(const char* dataRoot)
    : m_club(new CGolfClub), m_search(new CCourseSearch), m_notice(new CHoleChangeNotice) {
    // The initializer list has to make the three objects first, because Reset calls through all of
    // them.
    Reset(dataRoot);
}

CCourseSession::~CCourseSession() = default;

// Goes back to an empty club, course 0, hole 1, no position and auto-advance off. The club object
// is cleared, not replaced, so a pointer from GetClub stays good.
void CCourseSession::Reset(const char* dataRoot) {
    m_rootTooLong = !crsCopyRoot(m_root, sizeof m_root, dataRoot);
    m_course = 0;
    m_hole = 1;
    m_green = 1;
    m_position.Clear();
    m_autoAdvance = false;
    m_nearGreen = false;
    m_club->Clear();
    m_notice->Clear();
    // The search reads "<root>data\gcindex.sna" as the club files do, so it
    // needs the same trailing backslash.
    m_search->SetRoot(dataRoot);
}

int CCourseSession::LoadClub(uint16_t clubId) {
    if (m_rootTooLong) return CRS_ERR_OPEN;
    return m_club->Load(m_root, clubId);
}

const CCourse* CCourseSession::GetCourse(int courseIndex) const {
    // The club answers for unused slots of its array too, so the course count is tested here to
    // turn those into null.
    if (courseIndex < 0 || courseIndex >= CRS_MAX_COURSES || courseIndex >= m_club->GetCourseCount())
        return nullptr;
    return m_club->GetCourse(courseIndex);
}

bool CCourseSession::HasHole(int courseIndex, int holeIndex) const {
    const CCourse* course = GetCourse(courseIndex);
    return course && holeIndex >= 1 && holeIndex <= CRS_MAX_HOLES && holeIndex <= course->GetHoleCount();
}

int CCourseSession::SelectHole(int courseIndex, int holeIndex) {
    if (!HasHole(courseIndex, holeIndex)) return 0;
    m_course = static_cast<uint8_t>(courseIndex);
    m_hole = static_cast<uint8_t>(holeIndex);
    // Nearness belongs to the hole being left. If it were kept, the next update could report an
    // entrance before the player has reached the new hole's green.
    m_nearGreen = false;
    return 1;
}

int CCourseSession::UpdatePosition(CLatLon position) {
    m_position = position;
    // The notice speaks for this update alone: the early returns below leave its flag at 0.
    m_notice->Clear();
    const CCourse* course = GetCurrentCourse();
    const CHole* hole = GetCurrentHole();
    if (m_club->GetCourseCount() == 0 || !course || !hole) return 1;
    // Once near the green the player is on the way to the next hole, however
    // far they walk from the green after that.
    if (hole->IsNearGreen(position)) m_nearGreen = true;
    if (!m_nearGreen) return 1;
    // On a course of 9 holes, holes 1 to 8 look at the next hole's entrance and hole 9 takes the
    // other branch.
    if (m_hole < course->GetHoleCount()) {
        const CHole* next = course->GetHole(m_hole + 1);
        if (next && next->IsAtEntrance(position)) m_notice->Set(m_course, static_cast<uint16_t>(m_hole + 1));
    } else {
        // After a course's last hole the round goes on with the first hole
        // of another course, never of the same one.
        for (int c = 0; c < m_club->GetCourseCount(); ++c) {
            if (c == m_course) continue;
            const CCourse* other = m_club->GetCourse(c);
            if (!other || other->GetHoleCount() < 1) continue;
            if (other->GetHole(1)->IsAtEntrance(position)) {
                m_notice->Set(static_cast<uint8_t>(c), 1);
                // Where entrances of several courses overlap, the lowest course index wins.
                break;
            }
        }
    }
    // SelectHole clears m_nearGreen, so a further change needs a green again. The notice keeps its
    // flag until the next update and by then names the hole that has become current.
    if (m_autoAdvance && m_notice->GetFlag()) SelectHole(m_notice->GetCourse(), m_notice->GetHole());
    return 1;
}

int CCourseSession::UpdatePositionLatLon(double latitude, double longitude) {
    return UpdatePosition(CLatLon(latitude, longitude));
}

const CCourse* CCourseSession::GetCurrentCourse() const { return m_club->GetCourse(m_course); }

const CHole* CCourseSession::GetCurrentHole() const {
    const CCourse* course = GetCurrentCourse();
    return course ? course->GetHole(m_hole) : nullptr;
}

int CCourseSession::SelectGreen(int green) {
    const CHole* hole = GetCurrentHole();
    if (hole && hole->GetGreenCount() != 1 && (green == 0 || green == 1)) {
        m_green = static_cast<uint8_t>(green);
        return green;
    }
    m_green = 0;
    return 0;
}

int CCourseSession::GetGreenCount(int courseIndex, int holeIndex) const {
    return HasHole(courseIndex, holeIndex) ? GetCourse(courseIndex)->GetHole(holeIndex)->GetGreenCount() : 0;
}

int CCourseSession::GetCurrentGreenCount() const { return GetGreenCount(m_course, m_hole); }

int CCourseSession::GetSelectedGreen() const {
    const CHole* hole = GetCurrentHole();
    // SelectHole leaves m_green alone, so a 1 chosen on a two-green hole can still be stored on a
    // one-green hole; the answer there is 0 all the same.
    return hole && hole->GetGreenCount() != 1 ? m_green : 0;
}

int CCourseSession::SearchByPosition(double latitude, double longitude) {
    return m_search->ByPosition(CLatLon(latitude, longitude));
}

int CCourseSession::SearchByPrefecture(int prefectureId, int kana) {
    return m_search->ByPrefecture(prefectureId, kana);
}

int CCourseSession::ReadHoleImage(uint8_t* buffer, uint32_t capacity, uint32_t* size) {
    // Nobody may take an unread buffer for a block.
    *size = 0;
    // The stored course and hole may come from an earlier club. Passing this test also means that
    // the hole pointer below is not null.
    if (!HasHole(m_course, m_hole)) return CRS_ERR_RECORD;
    const CHole* hole = GetCurrentHole();
    uint32_t imageSize = hole->GetImageSize();
    // The buffer must be larger than the block, not just equal: 1000 bytes need a capacity of at
    // least 1001.
    if (imageSize == 0 || imageSize >= capacity) return CRS_ERR_RECORD;
    if (m_rootTooLong) return CRS_ERR_OPEN;
    CCourseDataFile file;
    int result = file.ReadImageBlock(m_root, m_club->GetId(), hole->GetImageOffset(), imageSize, buffer);
    if (result == CRS_OK) *size = imageSize;
    return result;
}

int CCourseSession::ReadFileHeader(int kind, uint16_t clubId, char header[11]) {
    if (m_rootTooLong) {
        // Leaves an empty text, so a caller that shows the header despite the error finds a
        // terminator.
        header[0] = 0;
        return CRS_ERR_OPEN;
    }
    CCourseDataFile file;
    return file.ReadHeader(m_root, kind, clubId, header);
}
