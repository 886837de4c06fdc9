#pragma once
// A golf club as its club file describes it: up to 5 nine-hole courses of up
// to 9 holes, each hole with its typed points and entrances, and the club's
// action points. Texts are code page 932 bytes with a terminator.

#include <cstdint>

#include "golf/course/course_object.h"
#include "golf/course/hole_frame.h"

constexpr int CRS_MAX_COURSES = 5;
constexpr int CRS_MAX_HOLES = 9;
constexpr int CRS_MAX_HAZARDS = 20;
constexpr int CRS_MAX_ENTRANCES = 6;
constexpr int CRS_MAX_ACTION_POINTS = 200;
constexpr int CRS_MAX_CLUB_NAME = 100;
constexpr int CRS_MAX_ADDRESS = 200;
constexpr int CRS_MAX_COURSE_NAME = 50;

// A player this close to a green centre has reached the green.
constexpr double CRS_NEAR_GREEN_METRES = 55.0;

// Point types of the hole records; other values are hazards.
constexpr int CRS_POINT_GREEN1_EDGE = 101;
constexpr int CRS_POINT_GREEN1_CENTRE = 102;
constexpr int CRS_POINT_GREEN1_EDGE2 = 103;
constexpr int CRS_POINT_GREEN2_EDGE = 111;
constexpr int CRS_POINT_GREEN2_CENTRE = 112;
constexpr int CRS_POINT_GREEN2_EDGE2 = 113;

// Club flags: which optional fields the records carry.
constexpr uint8_t CRS_FLAG_EXTRA6 = 2;
constexpr uint8_t CRS_FLAG_ACTION_POINTS = 4;
constexpr uint8_t CRS_FLAG_FRAME = 8;
constexpr uint8_t CRS_FLAG_HDCP = 16;
constexpr uint8_t CRS_FLAG_HOLE_INFO = 32;
constexpr uint8_t CRS_FLAG_IMAGE = 64;

class CHazardPoint : public CCourseObject {
public:
    void Bind(const CHoleFrame* frame) { m_frame = frame; }
    void Clear() {
        m_type = 0;
        m_pos.Clear();
    }
    void Set(int32_t type, CLatLon pos) {
        m_type = type;
        m_pos = pos;
    }
    int32_t GetType() const { return m_type; }
    CLatLon GetPos() const { return m_pos; }
    // The position in its hole's frame; gives whether the frame holds it.
    bool GetFramePos(double* u, double* v) const;

private:
    int32_t m_type = 0;
    CLatLon m_pos;
    const CHoleFrame* m_frame = nullptr;
};

class CEntrancePoint : public CCourseObject {
public:
    void Clear() {
        m_pos.Clear();
        m_radius = 0;
    }
    void Set(CLatLon pos, uint8_t radius) {
        m_pos = pos;
        m_radius = radius;
    }
    CLatLon GetPos() const { return m_pos; }
    uint8_t GetRadius() const { return m_radius; }

private:
    CLatLon m_pos;
    uint8_t m_radius = 0;
};

class CActionPoint : public CCourseObject {
public:
    void Clear();
    CLatLon GetPos() const { return m_pos; }
    // The five values of its record, in record order (bytes and u16s).
    uint16_t GetValue(int index) const { return index >= 0 && index < 5 ? m_values[index] : 0; }

private:
    friend class CGolfClub;
    CLatLon m_pos;
    uint16_t m_values[5] = {};
};

class CHole : public CCourseObject {
public:
    CHole();
    CHole(const CHole&) = delete;
    CHole& operator=(const CHole&) = delete;
    void Clear();

    // 0: the hole index within its course (1-9); 1: the number shown.
    int GetNumber(int which) const { return which ? m_number : m_index; }
    int GetPar() const { return m_par; }
    int GetHdcp() const { return m_hdcp; }
    int GetGreenCount() const { return m_greenCount; }
    const char* GetInfo() const { return m_info; }
    int GetHazardCount() const { return m_hazardCount; }
    const CHazardPoint* GetHazard(int index) const;
    int GetEntranceCount() const { return m_entranceCount; }
    const CEntrancePoint* GetEntrance(int index) const;
    const CHoleFrame& GetFrame() const { return m_frame; }
    bool GeoToFrame(double latitude, double longitude, double* u, double* v) const {
        return m_frame.GeoToFrame(latitude, longitude, u, v);
    }
    // Within 55 m of a green centre.
    bool IsNearGreen(CLatLon position) const;
    // At an entrance: 1 m or more, and less than its radius, from it.
    bool IsAtEntrance(CLatLon position) const;
    // The green points 101, 102, 111 and 112 (not set when absent).
    CLatLon GetGreenPoint(int type) const;
    uint32_t GetImageOffset() const { return m_imageOffset; }
    uint32_t GetImageSize() const { return m_imageSize; }
    uint8_t GetImageType() const { return m_imageType; }

private:
    friend class CGolfClub;
    uint8_t m_index = 1;
    uint8_t m_number = 1;
    uint8_t m_par = 0;
    uint8_t m_greenCount = 1;
    uint8_t m_hdcp = 0;
    char m_info[256] = {};
    CHoleFrame m_frame;
    CLatLon m_green1Edge, m_green1Centre, m_green2Edge, m_green2Centre;
    uint32_t m_imageOffset = 0;
    uint32_t m_imageSize = 0;
    uint8_t m_imageType = 0;
    int m_entranceCount = 0;
    CEntrancePoint m_entrances[CRS_MAX_ENTRANCES];
    int m_hazardCount = 0;
    CHazardPoint m_hazards[CRS_MAX_HAZARDS];
};

class CCourse : public CCourseObject {
public:
    void Clear();
    uint16_t GetId() const { return m_id; }
    int GetHoleCount() const { return m_holeCount; }
    int GetHoleOffset() const { return m_holeOffset; }
    const char* GetName() const { return m_name; }
    const char* GetNameE() const { return m_nameE; }
    // Hole index 1-9; null for other values.
    const CHole* GetHole(int index) const;

private:
    friend class CGolfClub;
    uint16_t m_id = 0;
    char m_name[CRS_MAX_COURSE_NAME + 1] = {};
    char m_nameE[CRS_MAX_COURSE_NAME + 1] = {};
    uint8_t m_holeOffset = 0;
    int m_holeCount = 0;
    CHole m_holes[CRS_MAX_HOLES];
};

class CGolfClub : public CCourseObject {
public:
    CGolfClub();
    void Clear();
    // Reads "<root>data\<id>.sny": 1, or the file's code (-1, -3, -4)
    // with the club unchanged, or -5 with the club holding what was read
    // before the failing record.
    int Load(const char* dataRoot, uint16_t clubId);

    uint16_t GetId() const { return m_id; }
    int GetPrefectureId() const { return m_prefId; }
    uint8_t GetFlags() const { return m_flags; }
    const char* GetName() const { return m_nameI; }  // the name shown and exported
    const char* GetFullName() const { return m_name; }
    const char* GetNameE() const { return m_nameE; }
    const char* GetKanaName() const { return m_nameS; }
    // The reading comes from the course index (the search fills it).
    void SetKanaName(const char* text);
    const char* GetAddress() const { return m_addr; }
    const char* GetZip() const { return m_zip; }
    const char* GetTel() const { return m_tel; }
    CLatLon GetBasePoint() const { return m_base; }
    int GetCourseCount() const { return m_courseCount; }
    // Index 0-4; null for other indices.
    const CCourse* GetCourse(int index) const;
    int GetActionPointCount() const { return m_actionCount; }
    const CActionPoint* GetActionPoint(int index) const;

private:
    class CReader;
    int ReadBody(const uint8_t* body, uint32_t size);
    bool ReadCourse(CReader& r, CCourse& course);
    bool ReadHole(CReader& r, CHole& hole);

    uint16_t m_id = 0;
    uint8_t m_prefId = 0;
    uint8_t m_flags = 0;
    char m_name[CRS_MAX_CLUB_NAME + 1] = {};
    char m_nameE[CRS_MAX_CLUB_NAME + 1] = {};
    char m_nameI[CRS_MAX_CLUB_NAME + 1] = {};
    char m_nameS[CRS_MAX_CLUB_NAME + 1] = {};
    char m_addr[CRS_MAX_ADDRESS + 1] = {};
    char m_zip[9] = {};
    char m_tel[13] = {};
    uint32_t m_baseLat = 0, m_baseLon = 0;
    CLatLon m_base;
    int m_courseCount = 0;
    CCourse m_courses[CRS_MAX_COURSES];
    int m_actionCount = 0;
    CActionPoint m_actions[CRS_MAX_ACTION_POINTS];
};
