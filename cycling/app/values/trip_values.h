#pragma once
// The trip computer's values: the 21 value kinds a rider picks per activity
// mode for the map panels and the data screen cells, the process-wide
// figures they are read from, and the passes that turn them into the cells'
// texts and pictures. Every pass reads the current totals afresh; nothing is
// kept between passes but what goes into the cells.

#include <cstdint>
#include <string>

#include "common/platform/gps_receiver.h"
#include "cycling/app/logs/track_log_writer.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/map/archive/map_point.h"

enum : uint8_t {
    CYC_VALUE_TRIP_TIME = 0,
    CYC_VALUE_LAP_TIME = 1,
    CYC_VALUE_LAST_LAP_TIME = 2,
    CYC_VALUE_TRIP_DISTANCE = 3,
    CYC_VALUE_LAP_DISTANCE = 4,
    CYC_VALUE_LAST_LAP_DISTANCE = 5,
    CYC_VALUE_SPEED = 6,
    CYC_VALUE_TRIP_AVG_SPEED = 7,
    CYC_VALUE_TRIP_MAX_SPEED = 8,
    CYC_VALUE_LAP_AVG_SPEED = 9,
    CYC_VALUE_LAP_MAX_SPEED = 10,
    CYC_VALUE_LAST_LAP_AVG_SPEED = 11,
    CYC_VALUE_LAST_LAP_MAX_SPEED = 12,
    CYC_VALUE_LAP_COUNT = 13,
    CYC_VALUE_PRESSURE = 14,
    CYC_VALUE_ALTITUDE = 15,
    CYC_VALUE_HEADING = 16,
    CYC_VALUE_CALORIES = 17,
    CYC_VALUE_DESTINATION_BEARING = 18,
    CYC_VALUE_DATE = 19,
    CYC_VALUE_CLOCK = 20,
};
constexpr int32_t CYC_VALUE_KIND_COUNT = 21;

// The lap part of a summary, as the lap step copies it before a lap closes.
struct LapSummary {
    double distance;  // m
    uint32_t seconds;
    uint32_t speedSum;
    uint32_t speedSamples;
    uint32_t maxSpeed;  // 0.1 km/h
    double calories;
    uint32_t ascent;
    uint32_t descent;
};
static_assert(sizeof(LapSummary) == 40, "the lap copy is 40 bytes");

// Refreshed from the running writer by every formatting pass.
extern TrackSummary theTripSummary;
// The last finished lap, copied by the lap step.
extern LapSummary theLastLapSummary;
// 1 from the first valid GPS update of the run on (the main map sets it).
extern int32_t theFirstFixSeen;
// 1 while automatic pause holds a new log at its start.
extern int32_t theHeldAtStart;
// Direction of travel and the map's rotation, whole degrees.
extern int32_t theHeading;
extern int32_t theMapAngle;

// The lap part of the summary.
LapSummary cycLapPart(const TrackSummary& summary);

// One of 16 pictures of 22.5 degrees from first, the first centred on 0.
int32_t cycCompassPicture(int32_t first, int32_t degrees);

// The map panel's icon of a kind ("MAPDECO"), -1 above 20.
int32_t cycValueIcon(int32_t kind);

// The common texts.
std::string cycFormatTime(uint32_t seconds);
std::string cycFormatDistance(double metres);
// A speed in 0.1 km/h; "-km/h" for none.
std::string cycFormatSpeed(uint32_t tenthsKmh);
// sum / samples in 0.1 km/h; "-km/h" without samples.
std::string cycFormatAverage(uint32_t sum, uint32_t samples);

// Metres between two map points, measured with the unit scale at `from`.
double cycMapDistance(MapPoint from, MapPoint to);

// What a formatting pass reads, taken once at its start.
struct CycValueSources {
    int32_t summaryValid;  // theTripSummary holds the running writer's totals
    int32_t hasWriter;
    GpsFix fix;            // all zero before the first fix
    int32_t localYear, localMonth, localDay, localHour;
    int32_t clock12h;
    int32_t hasDestination;
    MapPoint current;
    MapPoint destination;
    int32_t angle;  // what the destination bearing is drawn against
};

// Refreshes theTripSummary from the log manager's writer and takes the
// local date and hour of the fix, the 12-hour option, the current point of
// theNavState and the destination memo.
CycValueSources cycTakeSources(const GpsFix& fix, int32_t angle);

// One formatted value: text, picture (-1 none) and the glyph base the value
// asks for (-1: the cell keeps its own).
struct CycValue {
    std::string text;
    int32_t image = -1;
    int32_t glyphBase = -1;
};

// 0 (and nothing formatted) for a kind above 20. cellHeight picks the
// altitude's glyph family.
int32_t cycFormatValue(int32_t kind, const CycValueSources& sources, int32_t cellHeight, CycValue* out);

// Formats the kind into the cell: picture, glyph base when asked, then the
// text. A kind above 20 leaves the cell as it was.
void cycFormatCell(CDataCell* cell, int32_t kind, const CycValueSources& sources);

// The map screens' panels: [0] the left, [1] the right, [2] the wide one.
// Layout 1 fills only the wide panel, any other layout all three; the left
// and wide panels show the first kind, the right one the second. The angle
// is the front frame's (theMapAngle without one).
void cycFormatPanels(CDataCell* const panels[3], uint8_t layout, const uint8_t kinds[2], int32_t angle);
// Icons and glyph families of the three panels for their kinds.
void cycUpdateFieldIcons(CDataCell* const panels[3], const uint8_t kinds[2]);
// The destination header: "-km" at the point (0, 0), else the distance; 0
// (and the text untouched) without a destination.
int32_t cycDestinationText(MapPoint current, std::string* text);
// The numeric data screen's cells from the screen's copy of the fix; the
// header (when given) takes the distance to the destination. The angle is
// theHeading there.
void cycFormatCells(CDataCell* header, CDataCell* const* cells, const uint8_t* kinds, int32_t count,
                    const GpsFix& fix, int32_t angle);

// The fix the map screens show: that of theNavState (all zero without it).
GpsFix cycCurrentFix();
