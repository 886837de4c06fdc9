#pragma once
// Records that the stages of the road matcher hand to each other: the
// tuning parameters and their optional file "pconfig.ini", the fix as the
// positioning worker passes it in, and the result of one fix with the
// meaning of each result status.
//
// Units: positions are MapPoints, distances metres, headings whole degrees
// (0 north, clockwise), speeds metres per hour, dates and times the GPS
// fix's UTC fields.

#include <cstdint>
#include <string>

// ---- Result statuses --------------------------------------------------------------

constexpr int8_t MAP_MATCH_OK = 0;          // one link chosen; x, y lie on it
constexpr int8_t MAP_MATCH_SIMILAR = 2;     // chosen between good candidates running alike
constexpr int8_t MAP_MATCH_JUNCTION = 3;    // just past a junction with a choice, the best new link
constexpr int8_t MAP_MATCH_HOLD = -2;       // position held: the previous result with the new time
constexpr int8_t MAP_MATCH_NO_ROAD = -3;    // no candidate: the fix's position and heading
constexpr int8_t MAP_MATCH_AMBIGUOUS = -4;  // candidates but none chosen; alt* give the best one
constexpr int8_t MAP_MATCH_ESTIMATED = -5;  // no valid fix: advanced along the road (or waiting)
// Codes between the stages only; never the status of a result.
constexpr int MAP_MATCH_KEEP = -1;    // the filter's own held result is the result
constexpr int MAP_MATCH_IDLE = -100;  // nothing changes

// ---- Parameters ----------------------------------------------------------------------

// The tuning record. Every member starts at its default; the fields with a
// line in "pconfig.ini" can be replaced from it, the others only by the caller.
struct MatchParams {
    uint8_t PDB_LEVEL = 0;          // tile level of the matcher frame's grid
    uint16_t GET_RANGE = 60;        // half side of the candidate search box, m
    uint16_t N_HIS_MAX = 1;         // read, not used
    uint16_t FAST_SPEED = 15000;    // above it a fix only needs STOP_LENGTH of move, m/h
    uint8_t STOP_LENGTH = 5;        // least move of a fast fix, m
    uint32_t PASS_LENGTH = 14;      // slow fixes moving up to this are held, m
    uint32_t MAX_LENGTH = 1000;     // slow fixes moving more are a jump, m
    uint16_t DEBUG_WAYS_NUM = 256;  // read, not used
    uint16_t IDEN_ANGLE_TH = 60;    // heading difference where the angle score reaches 0; bend limit
    uint32_t IDEN_DIST_TH = 40;     // distance where the distance score reaches 0, m
    double DIST_RATIO = 0.5;        // weight of the distance score
    double ANGLE_RATIO = 0.5;       // weight of the angle score
    double OLD_RATIO_HEAD = 0.25;   // weight of the matched link's earlier mean score
    double NEW_RATIO_HEAD = 0.75;   // weight of the matched link's new score
    uint32_t MAX_RANGE = 1000;      // travel since the last match after which it is forgotten, m
    uint32_t MAX_CHECK_TIME = 600;  // read, not used
    uint32_t ABSOLUTE_MAX_AVG = 40;  // score a decision needs
    uint32_t ABSOLUTE_MIN_AVG = 30;  // score a candidate needs to count and stay listed
    uint32_t SHIFT_MAX_LENGTH = 800;  // ambiguous fixes are shifted within this, m
    uint32_t SHIFT_MAX_TIME = 600;    // ... and for this many seconds
    uint32_t SIMILAR_ANGLE = 35;      // below it two candidates run alike, degrees
    uint32_t BIG_RELATIVE = 43;       // score lead that decides at once
    uint32_t MID_RELATIVE = 32;       // score lead that decides when nothing else does
    uint32_t SMALL_RELATIVE = 15;     // read, not used
    uint32_t MAX_SHIFT_SAVE = 5;      // matched fixes after which the shift average restarts
    uint16_t STOP_JUDGE = 2;          // held fixes after which the stop test applies
    uint32_t STOP_RELEASE_LENGTH = 30;    // a stopped rider moving up to this stays stopped, m
    uint16_t STOP_RELEASE_SPEED = 10000;  // ... unless faster than this, m/h
    double PREDICT_RATIO = 1.3;           // margin on the travel predicted since the last match
    uint16_t NEAR_END_LENGTH = 25;        // past the matched link's end within this the search reports a junction, m
    int16_t ANGLE_OUT_SCORE = -300;       // score of a candidate running the wrong way
    uint32_t ALONG_KEEP_TH = 20;          // along-road error up to which the matched link stays chosen, m
    uint32_t ALONG_SIMILAR_TH = 13;       // along-road errors this close count as equal, m

    bool operator==(const MatchParams&) const = default;
};

constexpr int MAP_MATCH_PARAM_LINES = 26;

// Where mapReadMatchParams looks without a path: the data root's
// "pconfig.ini" (a device path; "\sd card\pconfig.ini" until the program
// sets its data root).
extern std::string theMatchParamsPath;
void mapSetMatchParamsRoot(const char* dataRoot);

// Reads the 26 lines of "pconfig.ini" (path null: theMatchParamsPath) into
// the record: 1 when every line was read. On 0 (no file, a line missing,
// out of order or without a value) the record is left as it was given.
// A value that would divide by zero or switch the candidate search off
// (GET_RANGE, IDEN_ANGLE_TH or IDEN_DIST_TH of 0) and a real value that is
// not a finite number are refused: the field keeps the value it had.
int mapReadMatchParams(MatchParams* params, const char* path = nullptr);

// ---- Records between the stages ------------------------------------------------------------

// The UTC date and time of a fix.
struct MatchDateTime {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t spare;
};
static_assert(sizeof(MatchDateTime) == 8);

// One fix as the positioning worker hands it over (cleared, then filled).
struct MatchInput {
    float longitude;  // degrees
    float latitude;
    int32_t course;  // whole degrees
    int32_t reserved;
    double speed;   // metres per hour
    uint8_t valid;  // 1: a valid position
    MatchDateTime time;
};

// One candidate of a result, as the candidate selection lists them.
struct MatchCandidate {
    int16_t tileX;
    int16_t tileY;
    uint32_t link;  // the 16-bit link reference, upper half 0
    double score;
    int32_t toEnd;  // status 2: metres from the fix's projection to the link's end; else -1
    uint32_t distance;  // metres from the fix to the link
};

// Candidates a result lists at most: the best ones after sorting by score.
constexpr int MAP_MATCH_MAX_RESULT_CANDIDATES = 16;

// The result of one fix. It holds its candidates itself, so that a copy
// kept by the history or a caller stays whole after later fixes.
struct MatchResult {
    int8_t status;
    int32_t x;  // the projection on the chosen link, else the fix position
    int32_t y;
    int32_t altX;  // status -4: the projection on the best candidate
    int32_t altY;
    uint32_t heading;
    uint32_t altHeading;  // status -4: the best candidate's segment bearing
    int16_t tileX;  // the link's tile cell; (0, 0) means none
    int16_t tileY;
    uint16_t link;   // link reference (14-bit number, direction bits 14 and 15)
    uint16_t toEnd;  // metres from the position to the link's end, travelling on
    uint32_t distance;  // status 0: metres from the fix to the chosen link
    MatchDateTime time;
    MatchCandidate candidates[MAP_MATCH_MAX_RESULT_CANDIDATES];
    uint16_t candidateCount;
};

// A result with the distances the stages keep between fixes.
struct MatchResultEx : MatchResult {
    double moved;       // metres moved with this fix
    double sinceMatch;  // metres travelled since the last matched result
};

void mapCopyMatchResult(MatchResult* out, const MatchResult& in);
