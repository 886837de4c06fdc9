/*
 * Turns the body of a club file into a club with its courses, holes and points, and answers
 * whether a position is near a green or at an entrance. Load opens the file and clears the club,
 * then ReadBody, ReadCourse and ReadHole pass one CReader down through the nested records. The
 * fields have no tags: the club's flags say which optional ones are present, so the order of the
 * reads is the file format. Storage is fixed arrays, and counts are checked against their sizes
 * before a slot is filled.
 */
#include "golf/course/golf_club.h"

#include <cstring>

#include "golf/course/course_data_file.h"

// ---- Points, holes and courses -------------------------------------------

bool CHazardPoint::GetFramePos(double* u, double* v) const {
    // A point that was never bound to a frame gives 0, 0 and false; the points inside a hole are
    // bound by CHole's constructor.
    if (!m_frame) {
        *u = *v = 0.0;
        return false;
    }
    return m_frame->GeoToFrame(m_pos.Lat(), m_pos.Lon(), u, v);
}

void CActionPoint::Clear() {
    m_pos.Clear();
    std::memset(m_values, 0, sizeof m_values);
}

CHole::CHole() {
    // The points keep the address of this hole's own frame. Clear and ReadHole change that frame
    // in place, so the binding is made only once.
    for (CHazardPoint& h : m_hazards) h.Bind(&m_frame);
}

void CHole::Clear() {
    m_index = m_number = 1;
    m_par = m_hdcp = 0;
    // One green is the default; ReadHole raises it to 2 when it meets a second green's edge.
    m_greenCount = 1;
    m_info[0] = 0;
    m_frame.Clear();
    m_green1Edge.Clear();
    m_green1Centre.Clear();
    m_green2Edge.Clear();
    m_green2Centre.Clear();
    m_imageOffset = m_imageSize = 0;
    m_imageType = 0;
    m_entranceCount = m_hazardCount = 0;
    for (CEntrancePoint& e : m_entrances) e.Clear();
    for (CHazardPoint& h : m_hazards) h.Clear();
}

const CHazardPoint* CHole::GetHazard(int index) const {
    // The bound is the array size, not m_hazardCount, so an index past the count gives a cleared
    // point and not null. Callers that want only real hazards must use the count.
    return index >= 0 && index < CRS_MAX_HAZARDS ? &m_hazards[index] : nullptr;
}

const CEntrancePoint* CHole::GetEntrance(int index) const {
    return index >= 0 && index < CRS_MAX_ENTRANCES ? &m_entrances[index] : nullptr;
}

CLatLon CHole::GetGreenPoint(int type) const {
    switch (type) {
    case CRS_POINT_GREEN1_EDGE: return m_green1Edge;
    case CRS_POINT_GREEN1_CENTRE: return m_green1Centre;
    case CRS_POINT_GREEN2_EDGE: return m_green2Edge;
    case CRS_POINT_GREEN2_CENTRE: return m_green2Centre;
    default: return CLatLon();
    }
}

bool CHole::IsNearGreen(CLatLon position) const {
    // An unset centre (a hole without a second green) is never near.
    for (const CLatLon& centre : {m_green1Centre, m_green2Centre})
        if (centre.IsSet() && crsDistanceBetween(position, centre) < CRS_NEAR_GREEN_METRES) return true;
    return false;
}

bool CHole::IsAtEntrance(CLatLon position) const {
    for (int k = 0; k < m_entranceCount; ++k) {
        // Whole metres, truncated: closer than a metre reads as no distance
        // at all, and does not count.
        int n = static_cast<int>(crsDistanceBetween(m_entrances[k].GetPos(), position));
        // With a radius of 20, a distance of 19.9 m becomes 19 and counts, while 20.3 m becomes 20
        // and does not. A radius of 0 or 1 can never match.
        if (n > 0 && n < m_entrances[k].GetRadius()) return true;
    }
    return false;
}

void CCourse::Clear() {
    m_id = 0;
    m_name[0] = m_nameE[0] = 0;
    m_holeOffset = 0;
    m_holeCount = 0;
    for (CHole& h : m_holes) h.Clear();
}

const CHole* CCourse::GetHole(int index) const {
    // Holes count from 1 here, unlike courses and points: index 1 is m_holes[0], and 0 gives null.
    return index >= 1 && index <= CRS_MAX_HOLES ? &m_holes[index - 1] : nullptr;
}

// ---- The club --------------------------------------------------------------

// A cursor over the records of a club body. Every field is checked against
// the end of the records before it is read, so a count or length that runs
// past them fails the record instead of reading beyond the body.
class CGolfClub::CReader {
public:
    CReader(const uint8_t* data, uint32_t end) : m_data(data), m_end(end) {}
    // m_at never passes m_end, so the subtraction cannot wrap. Testing m_at + n against m_end
    // could overflow for a large n.
    bool Has(uint32_t n) const { return m_end - m_at >= n; }
    bool Take(uint32_t n, const uint8_t** at) {
        // A failed read leaves the cursor where it was and the caller's output unset.
        if (!Has(n)) return Fail();
        *at = m_data + m_at;
        m_at += n;
        return true;
    }
    bool U8(uint8_t* v) {
        const uint8_t* p;
        if (!Take(1, &p)) return false;
        *v = p[0];
        return true;
    }
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    bool U16(uint16_t* v) {
        const uint8_t* p;
        if (!Take(2, &p)) return false;
        *v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        return true;
    }
    // Also low byte first. The top byte is widened to unsigned before its shift, because 0x80 or
    // more shifted by 24 does not fit a signed int.
    bool U32(uint32_t* v) {
        const uint8_t* p;
        if (!Take(4, &p)) return false;
        *v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        return true;
    }
    // A length byte and its text, at most `limit` bytes, into out (limit + 1).
    bool Text(char* out, uint32_t limit, const char* lengthError) {
        uint8_t n;
        if (!U8(&n)) return false;
        // The length is tested before the copy, so out needs limit + 1 bytes at most and is left
        // untouched when the text is too long.
        if (n > limit) {
            SetError(lengthError);
            return false;
        }
        const uint8_t* p;
        if (!Take(n, &p)) return false;
        std::memcpy(out, p, n);
        out[n] = 0;
        return true;
    }
    // Text of a fixed width without a length byte; out must hold n + 1 bytes for the added
    // terminator.
    bool Fixed(char* out, uint32_t n) {
        const uint8_t* p;
        if (!Take(n, &p)) return false;
        std::memcpy(out, p, n);
        out[n] = 0;
        return true;
    }
    static bool Reject(const char* reason) {
        SetError(reason);
        return false;
    }

private:
    static bool Fail() { return Reject("record past the end of the body"); }
    const uint8_t* m_data;
    uint32_t m_end;
    uint32_t m_at = 0;
};

CGolfClub::CGolfClub() { Clear(); }

void CGolfClub::Clear() {
    m_id = 0;
    m_prefId = m_flags = 0;
    m_name[0] = m_nameE[0] = m_nameI[0] = m_nameS[0] = m_addr[0] = m_zip[0] = m_tel[0] = 0;
    m_baseLat = m_baseLon = 0;
    m_base.Clear();
    m_courseCount = 0;
    for (CCourse& c : m_courses) c.Clear();
    m_actionCount = 0;
    for (CActionPoint& a : m_actions) a.Clear();
}

// The club body has no field for this name, and Load empties it through Clear, so it has to be set
// after a load. Null gives an empty name, and a long text is cut at CRS_MAX_CLUB_NAME bytes.
void CGolfClub::SetKanaName(const char* text) {
    size_t n = text ? strnlen(text, CRS_MAX_CLUB_NAME) : 0;
    std::memcpy(m_nameS, text ? text : "", n);
    m_nameS[n] = 0;
}

const CCourse* CGolfClub::GetCourse(int index) const {
    return index >= 0 && index < CRS_MAX_COURSES ? &m_courses[index] : nullptr;
}

const CActionPoint* CGolfClub::GetActionPoint(int index) const {
    return index >= 0 && index < CRS_MAX_ACTION_POINTS ? &m_actions[index] : nullptr;
}

int CGolfClub::Load(const char* dataRoot, uint16_t clubId) {
    CCourseDataFile file;
    int r = file.OpenClub(dataRoot, clubId);
    // When the file cannot be opened, the club loaded before is still whole.
    if (r != CRS_OK) return r;
    // Fields that the new club's flags leave out are not written by ReadBody, so without this they
    // would keep the old club's values. If the body then fails, the club holds what was read up to
    // that point.
    Clear();
    r = ReadBody(file.GetBody(), file.GetBodySize());
    file.Release();
    return r;
}

// Needs a size of at least 1, since the check byte is taken off it.
int CGolfClub::ReadBody(const uint8_t* body, uint32_t size) {
    // The records end before the check byte.
    CReader r(body, size - 1);
    uint16_t gcid;
    if (!r.U8(&m_flags) || !r.U16(&gcid) || !r.U8(&m_prefId)) return CRS_ERR_RECORD;
    m_id = gcid;
    // The || chain reads in file order and stops at the first failure. Swapping two terms would
    // give each the other's bytes.
    if (!r.Text(m_name, CRS_MAX_CLUB_NAME, "gcname length error") ||
        !r.Text(m_nameE, CRS_MAX_CLUB_NAME, "gcname_e length error") ||
        !r.Text(m_nameI, CRS_MAX_CLUB_NAME, "gcname_i length error") ||
        !r.Text(m_addr, CRS_MAX_ADDRESS, "addr length error") || !r.Fixed(m_zip, 8) || !r.Fixed(m_tel, 12) ||
        !r.U32(&m_baseLat) || !r.U32(&m_baseLon))
        return CRS_ERR_RECORD;
    // Zero offsets give the base point itself; the points below are stored as 16-bit offsets from
    // the same base.
    m_base = crsPointFromOffsets(m_baseLat, m_baseLon, 0, 0);
    const uint8_t* skipped;
    // These bytes are not used, but the cursor must step over them or the fields after them would
    // be read from the wrong place.
    if ((m_flags & CRS_FLAG_EXTRA6) && !r.Take(6, &skipped)) return CRS_ERR_RECORD;
    if (m_flags & CRS_FLAG_ACTION_POINTS) {
        uint8_t count;
        if (!r.U8(&count)) return CRS_ERR_RECORD;
        // The comma expression records the reason, drops Reject's false and returns the error
        // code.
        if (count > CRS_MAX_ACTION_POINTS) return CReader::Reject("actionPos num error"), CRS_ERR_RECORD;
        for (int k = 0; k < count; ++k) {
            CActionPoint& a = m_actions[k];
            uint16_t lat, lon, v2, v4;
            uint8_t v0, v1, v3;
            if (!r.U16(&lat) || !r.U16(&lon) || !r.U8(&v0) || !r.U8(&v1) || !r.U16(&v2) || !r.U8(&v3) ||
                !r.U16(&v4))
                return CRS_ERR_RECORD;
            a.m_pos = crsPointFromOffsets(m_baseLat, m_baseLon, lat, lon);
            a.m_values[0] = v0;
            a.m_values[1] = v1;
            a.m_values[2] = v2;
            a.m_values[3] = v3;
            a.m_values[4] = v4;
            // Raised only after the entry is filled: if the third of five fails, the count stays
            // at 2.
            m_actionCount = k + 1;
        }
    }
    uint8_t courses;
    if (!r.U8(&courses)) return CRS_ERR_RECORD;
    if (courses > CRS_MAX_COURSES) return CReader::Reject("cids num error"), CRS_ERR_RECORD;
    for (int k = 0; k < courses; ++k) {
        // A course counts from its first field, so a failed one is visible
        // with what it holds.
        m_courseCount = k + 1;
        if (!ReadCourse(r, m_courses[k])) return CRS_ERR_RECORD;
    }
    return CRS_OK;
}

bool CGolfClub::ReadCourse(CReader& r, CCourse& course) {
    uint8_t holes;
    if (!r.U16(&course.m_id) || !r.Text(course.m_name, CRS_MAX_COURSE_NAME, "cname length error") ||
        !r.Text(course.m_nameE, CRS_MAX_COURSE_NAME, "cname_e length error") || !r.U8(&course.m_holeOffset) ||
        !r.U8(&holes))
        return false;
    if (holes > CRS_MAX_HOLES) return CReader::Reject("hole num error");
    for (int k = 0; k < holes; ++k) {
        CHole& hole = course.m_holes[k];
        hole.m_index = static_cast<uint8_t>(k + 1);
        // The index is the place within the course and the number adds the course's offset: with
        // an offset of 9, the first hole has index 1 and number 10.
        hole.m_number = static_cast<uint8_t>(k + 1 + course.m_holeOffset);
        // Counted before it is read, as courses are, so a hole that fails part way is included in
        // the count.
        course.m_holeCount = k + 1;
        if (!ReadHole(r, hole)) return false;
    }
    return true;
}

// The flags tested here belong to the club, so all its holes have the same optional fields. The
// other fields of a hole that is left out of them keep the values from Clear.
bool CGolfClub::ReadHole(CReader& r, CHole& hole) {
    const uint8_t* p;
    if (m_flags & CRS_FLAG_FRAME) {
        if (!r.Take(16, &p)) return false;
        hole.m_frame.Read(p, m_baseLat, m_baseLon);
    }
    if (!r.U8(&hole.m_par)) return false;
    if ((m_flags & CRS_FLAG_HDCP) && !r.U8(&hole.m_hdcp)) return false;
    if ((m_flags & CRS_FLAG_HOLE_INFO) && !r.Text(hole.m_info, 255, "hole_info length error")) return false;
    if ((m_flags & CRS_FLAG_IMAGE) &&
        (!r.U32(&hole.m_imageOffset) || !r.U32(&hole.m_imageSize) || !r.U8(&hole.m_imageType)))
        return false;
    uint8_t count;
    if (!r.U8(&count)) return false;
    if (count > CRS_MAX_HAZARDS) return CReader::Reject("hazard num error");
    for (int k = 0; k < count; ++k) {
        uint16_t lat, lon;
        uint8_t type;
        if (!r.U16(&lat) || !r.U16(&lon) || !r.U8(&type)) return false;
        CLatLon pos = crsPointFromOffsets(m_baseLat, m_baseLon, lat, lon);
        // Green points stay in the hazard list as well as going to their own fields below. If a
        // type occurs twice, the list holds both and the field keeps the later one.
        hole.m_hazards[k].Set(type, pos);
        hole.m_hazardCount = k + 1;
        switch (type) {
        case CRS_POINT_GREEN1_EDGE: hole.m_green1Edge = pos; break;
        case CRS_POINT_GREEN1_CENTRE: hole.m_green1Centre = pos; break;
        case CRS_POINT_GREEN2_EDGE:
            hole.m_green2Edge = pos;
            // Only the edge point decides the green count; a second centre alone leaves it at 1,
            // though IsNearGreen still uses that centre.
            if (pos.IsSet()) hole.m_greenCount = 2;
            break;
        case CRS_POINT_GREEN2_CENTRE: hole.m_green2Centre = pos; break;
        default: break;
        }
    }
    if (!r.U8(&count)) return false;
    if (count > CRS_MAX_ENTRANCES) return CReader::Reject("autoHolePos num error");
    for (int k = 0; k < count; ++k) {
        uint16_t lat, lon;
        uint8_t radius;
        if (!r.U16(&lat) || !r.U16(&lon) || !r.U8(&radius)) return false;
        // The radius is the limit in metres that IsAtEntrance compares with.
        hole.m_entrances[k].Set(crsPointFromOffsets(m_baseLat, m_baseLon, lat, lon), radius);
        hole.m_entranceCount = k + 1;
    }
    return true;
}
