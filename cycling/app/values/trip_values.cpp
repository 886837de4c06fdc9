/*
 * Turns the running log's totals, the GPS fix and the destination into the texts and pictures of
 * the value cells. A pass starts with cycTakeSources, which also refreshes theTripSummary;
 * cycFormatValue then formats one kind at a time and cycFormatCell puts the result into its cell.
 * The order matters, because cycFormatValue reads the totals from that shared variable and takes
 * from the sources only whether they are valid. cycFormatPanels and cycFormatCells run such a pass
 * for the map panels and the data screen.
 */
#include "cycling/app/values/trip_values.h"

#include <cmath>
#include <cstdio>

#include "common/platform/geo.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/map/match/positioner.h"

// Can hold totals from an earlier pass when no writer is running, so readers must check
// summaryValid first.
TrackSummary theTripSummary = {};
LapSummary theLastLapSummary = {};
int32_t theFirstFixSeen = 0;
int32_t theHeldAtStart = 0;
int32_t theHeading = 0;
int32_t theMapAngle = 0;

namespace {

// Indexed by kind, so the order must follow the CYC_VALUE_ enum. A new kind without an entry here
// would get picture 0.
constexpr int32_t kIcons[CYC_VALUE_KIND_COUNT] = {75, 67, 63, 54, 65, 61, 71, 50, 68, 64, 66,
                                                  60, 62, 59, 58, 55, 52, 51, 72, 53, 57};
constexpr int32_t kCompassFirst = 85;  // 16 pictures, 85 centred on north
constexpr int32_t kArrowFirst = 122;   // 16 pictures, 122 straight ahead
constexpr double kDegreesPerRadian = 57.29577951308232;

// The arguments must match the pattern's conversions, as nothing here checks them. Text beyond 255
// characters is cut off.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// Truncation toward zero, held inside 32 bits (0 for what is not a number),
// so broken readings print as far-off numbers instead of undefined ones.
int32_t truncated(double value) {
    // NaN is the one value that differs from itself; it has to be caught first because the range
    // tests below are false for it.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The open lap is counted in lapCount but is not finished: 3 laps with one open give 2.
int32_t finishedLaps(const TrackSummary& s) { return s.lapOpen ? s.lapCount - 1 : s.lapCount; }

// "0:00:01" for a log whose first totals are not out yet.
std::string noTotalsTime(const CycValueSources& s) { return s.hasWriter ? "0:00:01" : "0:00:00"; }

// atan2 with north negated measures clockwise from east, and the 90 moves its zero to north: an
// offset due north gives 0, due east 90, due south 180. Results run from -90 to 270, so the caller
// must normalize them.
int32_t destinationBearing(const CycValueSources& s) {
    double lon = 0, lat = 0, destLon = 0, destLat = 0, east = 0, north = 0;
    mapPointToDegrees(s.current, &lon, &lat);
    mapPointToDegrees(s.destination, &destLon, &destLat);
    geoTmOffset(destLon, destLat, lon, lat, &east, &north);
    return truncated(std::atan2(-north, east) * kDegreesPerRadian + 90.0);
}

}  // namespace

LapSummary cycLapPart(const TrackSummary& s) {
    // Filled by position, so the order must match LapSummary's fields; swapping two of the
    // uint32_t values would still compile.
    return {s.lapDistance, s.lapSeconds, s.lapSpeedSum, s.lapSpeedSamples, s.lapMaxSpeed,
            s.lapCalories, s.lapAscent,  s.lapDescent};
}

int32_t cycCompassPicture(int32_t first, int32_t degrees) {
    // The 11 degrees move the pictures' boundaries half a step round.
    const int32_t n = geoNormalizeDeg(static_cast<int32_t>((int64_t{degrees} + 11) % 360));
    return first + static_cast<int32_t>(n / 22.5);
}

int32_t cycValueIcon(int32_t kind) { return kind >= 0 && kind < CYC_VALUE_KIND_COUNT ? kIcons[kind] : -1; }

// 3725 seconds give "1:02:05". The hours are not wrapped at 24.
std::string cycFormatTime(uint32_t seconds) {
    return format("%u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// Precision falls as the distance grows: 999.9 gives "999m", 12340 "12.34km", 123456 "123.5km" and
// 1234567 "1234km". The first and last forms truncate, the middle two round. NaN fails every
// comparison and prints "0km".
std::string cycFormatDistance(double metres) {
    if (metres < 1000.0) return format("%dm", truncated(metres));
    if (metres < 100000.0) return format("%.2fkm", metres * 0.001);
    if (metres < 1000000.0) return format("%.1fkm", metres * 0.001);
    return format("%dkm", truncated(metres) / 1000);
}

std::string cycFormatSpeed(uint32_t tenthsKmh) {
    const double v = tenthsKmh * 0.1;
    return v > 0.0 ? format("%.1fkm/h", v) : "-km/h";
}

// A sum of 2510 over 10 samples gives "25.1km/h". The dash depends on the unrounded value, so a
// tiny average above zero prints "0.0km/h".
std::string cycFormatAverage(uint32_t sum, uint32_t samples) {
    if (samples == 0) return "-km/h";
    const double v = static_cast<double>(sum) / static_cast<double>(samples) * 0.1;
    return v > 0.0 ? format("%.1fkm/h", v) : "-km/h";
}

// Treats the area as flat, using the scale at from for the whole way, so swapping the points can
// change the result slightly. Subtracting in double avoids integer overflow.
double cycMapDistance(MapPoint from, MapPoint to) {
    double perX = 0, b = 0, c = 0, perY = 0;
    mapUnitScaleAt(from, &perX, &b, &c, &perY);
    const double dx = (static_cast<double>(to.x) - from.x) * perX;
    const double dy = (static_cast<double>(to.y) - from.y) * perY;
    return std::sqrt(dx * dx + dy * dy);
}

GpsFix cycCurrentFix() {
    GpsFix fix = {};
    if (theNavState) fix = theNavState->position.fix;
    return fix;
}

// Call it once per pass so that all cells show figures from the same moment. Whatever is
// unavailable stays zero, and the flags tell a missing value from a real zero.
CycValueSources cycTakeSources(const GpsFix& fix, int32_t angle) {
    CycValueSources s = {};
    CTrackLogWriter* writer = theLogManager ? theLogManager->Writer() : nullptr;
    s.hasWriter = writer != nullptr;
    s.summaryValid = writer && writer->GetSummary(&theTripSummary) != 0;
    s.fix = fix;
    // Nine hours ahead can cross midnight, so the date is recomputed with the hour: hour 20
    // becomes hour 5 of the next day. The minutes do not change, so the clock takes them straight
    // from the fix.
    geoAddHours(9, fix.year, fix.month, fix.day, fix.hour, &s.localYear, &s.localMonth, &s.localDay, &s.localHour);
    s.clock12h = theSettings ? theSettings->clock12h : 0;
    if (theNavState) s.current = theNavState->current;
    if (thePosMemoList && thePosMemoList->destinationSet) {
        s.hasDestination = 1;
        s.destination = thePosMemoList->destination.position;
    }
    s.angle = angle;
    return s;
}

int32_t cycFormatValue(int32_t kind, const CycValueSources& s, int32_t cellHeight, CycValue* out) {
    // An unknown kind returns before out is touched; for a known one, out is reset so that no text
    // or picture from an earlier value remains.
    if (kind < 0 || kind >= CYC_VALUE_KIND_COUNT) return 0;
    *out = CycValue{};
    const TrackSummary& t = theTripSummary;
    const bool valid = s.summaryValid != 0;
    // Lap values need an open lap, while last-lap values need a finished one and come from
    // theLastLapSummary, which this pass does not refresh.
    const bool lapOpen = valid && t.lapOpen && t.lapCount >= 1;
    const bool lastLap = valid && finishedLaps(t) >= 1;
    const LapSummary& last = theLastLapSummary;
    std::string& text = out->text;
    switch (kind) {
        case CYC_VALUE_TRIP_TIME:
            text = theHeldAtStart ? "0:00:00" : valid ? cycFormatTime(t.tripSeconds) : noTotalsTime(s);
            break;
        case CYC_VALUE_LAP_TIME:
            // Valid totals without an open lap also take the noTotalsTime text.
            text = theHeldAtStart ? "0:00:00" : lapOpen ? cycFormatTime(t.lapSeconds) : noTotalsTime(s);
            break;
        case CYC_VALUE_LAST_LAP_TIME: text = lastLap ? cycFormatTime(last.seconds) : "-"; break;
        case CYC_VALUE_TRIP_DISTANCE:
            text = !valid ? "-m" : t.tripDistance < 1.0 ? "0m" : cycFormatDistance(t.tripDistance);
            break;
        case CYC_VALUE_LAP_DISTANCE:
            text = !valid ? "-m" : !lapOpen || t.lapDistance < 1.0 ? "0m" : cycFormatDistance(t.lapDistance);
            break;
        case CYC_VALUE_LAST_LAP_DISTANCE:
            text = !lastLap || last.distance < 1.0 ? "-m" : cycFormatDistance(last.distance);
            break;
        case CYC_VALUE_SPEED:
            // In whole metres per hour, so that 300 m/h is exactly the
            // standing-still limit and the digits are truncated, not rounded.
            if (!theFirstFixSeen)
                text = "-km/h";
            else if (s.fix.speed <= 300)
                text = "0.0km/h";
            else
                text = format("%d.%01dkm/h", s.fix.speed / 1000, (s.fix.speed / 100) % 10);
            break;
        case CYC_VALUE_TRIP_AVG_SPEED:
            text = valid ? cycFormatAverage(t.tripSpeedSum, t.tripSpeedSamples) : "-km/h";
            break;
        case CYC_VALUE_TRIP_MAX_SPEED: text = valid ? cycFormatSpeed(t.tripMaxSpeed) : "-km/h"; break;
        case CYC_VALUE_LAP_AVG_SPEED:
            text = lapOpen ? cycFormatAverage(t.lapSpeedSum, t.lapSpeedSamples) : "-km/h";
            break;
        case CYC_VALUE_LAP_MAX_SPEED: text = lapOpen ? cycFormatSpeed(t.lapMaxSpeed) : "-km/h"; break;
        case CYC_VALUE_LAST_LAP_AVG_SPEED:
            text = lastLap ? cycFormatAverage(last.speedSum, last.speedSamples) : "-km/h";
            break;
        case CYC_VALUE_LAST_LAP_MAX_SPEED: text = lastLap ? cycFormatSpeed(last.maxSpeed) : "-km/h"; break;
        case CYC_VALUE_LAP_COUNT: text = valid && t.lapCount > 1 ? format("%d", t.lapCount - 1) : "0"; break;
        case CYC_VALUE_PRESSURE: text = format("%dhpa", truncated(s.fix.baro.pressure)); break;
        case CYC_VALUE_ALTITUDE: {
            text = format("%dm", s.fix.baro.altitude);
            const bool calibrated = s.fix.baro.calibrated != 0;
            // The one kind that asks for its own glyph family: grey digits mark an uncalibrated
            // altitude. At most 58 high takes the medium size, anything higher the small one.
            if (cellHeight <= CYC_PANEL_HEIGHT)
                out->glyphBase = calibrated ? CYC_GLYPHS_MEDIUM : CYC_GLYPHS_MEDIUM_GREY;
            else
                out->glyphBase = calibrated ? CYC_GLYPHS_SMALL : CYC_GLYPHS_SMALL_GREY;
            break;
        }
        // Sets a picture and leaves the text empty; Paint prefers the picture.
        case CYC_VALUE_HEADING: out->image = cycCompassPicture(kCompassFirst, theHeading); break;
        case CYC_VALUE_CALORIES: {
            const int32_t kcal = valid ? truncated(t.tripCalories) : 0;
            // Tested after truncation, so 0.9 kcal still shows the dash.
            text = kcal > 0 ? format("%dkcal", kcal) : "-kcal";
            break;
        }
        case CYC_VALUE_DESTINATION_BEARING:
            if (s.hasDestination) {
                // The arrow pictures turn anticlockwise from straight ahead: angle 0 and bearing
                // 90 give -79, normalized 281, step 12 and picture 134. Equal angles give 11 and
                // step 0. Without a destination both text and picture stay empty.
                const int32_t n = geoNormalizeDeg(
                    static_cast<int32_t>((int64_t{s.angle} - destinationBearing(s) + 11) % 360));
                out->image = kArrowFirst + (n * 10) / 225;
            }
            break;
        case CYC_VALUE_DATE:
            if (s.localYear == 0 || s.localMonth == 0 || s.localDay == 0)
                text = '-';  // a character: GCC 12 misreads the inlined copy of a one-letter literal as overlapping
            else
                text = format("%02d.%02d.%02d", s.localYear - 2000, s.localMonth, s.localDay);
            break;
        case CYC_VALUE_CLOCK:
            if (!s.clock12h) {
                text = format("%d:%02d", s.localHour, s.fix.minute);
            } else {
                // Hours 0 and 12 both read 12, and 13 reads 1. TranslateGlyphs stops at the "A" or
                // "P", whose picture stands for the whole suffix.
                const int32_t hour = s.localHour % 12 == 0 ? 12 : s.localHour % 12;
                text = format(s.localHour < 12 ? "%d:%02dAM" : "%d:%02dPM", hour, s.fix.minute);
            }
            break;
        default: break;
    }
    return 1;
}

void cycFormatCell(CDataCell* cell, int32_t kind, const CycValueSources& sources) {
    CycValue value;
    if (!cell || !cycFormatValue(kind, sources, cell->height, &value)) return;
    // Assigned even when it is -1, since a picture left from an earlier kind would hide the new
    // text.
    cell->valueImage = value.image;
    // Otherwise the cell keeps its family, so a grey one set by the altitude lasts until
    // cycUpdateFieldIcons or another altitude value replaces it.
    if (value.glyphBase >= 0) cell->glyphBase = value.glyphBase;
    cell->SetTextUtf8(value.text.c_str());
}

void cycFormatPanels(CDataCell* const panels[3], uint8_t layout, const uint8_t kinds[2], int32_t angle) {
    const CycValueSources sources = cycTakeSources(cycCurrentFix(), angle);
    // With layout 1 the left and right panels keep their old contents. A null panel is skipped by
    // cycFormatCell.
    if (layout != 1) {
        cycFormatCell(panels[0], kinds[0], sources);
        cycFormatCell(panels[1], kinds[1], sources);
    }
    cycFormatCell(panels[2], kinds[0], sources);
}

// Call it when the kinds change and before the formatting pass: it resets the glyph family, so an
// uncalibrated altitude would lose its grey digits until the next pass.
void cycUpdateFieldIcons(CDataCell* const panels[3], const uint8_t kinds[2]) {
    const uint8_t panelKinds[3] = {kinds[0], kinds[1], kinds[0]};
    for (int32_t i = 0; i < 3; ++i) {
        CDataCell* panel = panels[i];
        const int32_t kind = panelKinds[i];
        if (!panel || kind >= CYC_VALUE_KIND_COUNT) continue;
        panel->icon = cycValueIcon(kind);
        // Times, calories and the date are long runs: the narrow family.
        const bool longRun = kind == CYC_VALUE_TRIP_TIME || kind == CYC_VALUE_LAP_TIME ||
                             kind == CYC_VALUE_LAST_LAP_TIME || kind == CYC_VALUE_CALORIES || kind == CYC_VALUE_DATE;
        panel->glyphBase = longRun && panel->height == CYC_PANEL_HEIGHT ? CYC_GLYPHS_RAISED : CYC_GLYPHS_MEDIUM;
    }
}

int32_t cycDestinationText(MapPoint current, std::string* text) {
    if (!thePosMemoList || !thePosMemoList->destinationSet) return 0;
    // The point (0, 0) stands for no known position; measuring from it would show a meaningless
    // distance.
    if (current.x == 0 && current.y == 0)
        *text = "-km";
    else
        *text = cycFormatDistance(cycMapDistance(current, thePosMemoList->destination.position));
    return 1;
}

void cycFormatCells(CDataCell* header, CDataCell* const* cells, const uint8_t* kinds, int32_t count,
                    const GpsFix& fix, int32_t angle) {
    std::string text;
    const MapPoint current = theNavState ? theNavState->current : MapPoint{0, 0};
    // Without a destination the header keeps its previous text.
    if (header && cycDestinationText(current, &text)) header->SetTextUtf8(text.c_str());
    const CycValueSources sources = cycTakeSources(fix, angle);
    // cells and kinds must both hold count entries; a null cell is skipped.
    for (int32_t i = 0; i < count; ++i) cycFormatCell(cells[i], kinds[i], sources);
}
