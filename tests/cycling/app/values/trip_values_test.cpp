// The trip computer's value kinds: the text or picture of each kind across
// the states of the log, the fix and the settings, the sources a pass takes
// (local date, writer, destination) and the map panels' pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/platform/geo.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/records/cyc_pos_memo.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/values/trip_values.h"
#include "cycling/map/match/positioner.h"

namespace {

// The formatter reads globals (trip and lap summaries, heading, first-fix and held flags) as well
// as the CycValueSources it is handed. A test therefore prepares both and then calls format. The
// globals outlive a test, so SetUp gives them known values each time.
class TripValues : public ::testing::Test {
protected:
    void SetUp() override {
        geoBuildTrigTables();
        theTripSummary = {};
        theLastLapSummary = {};
        // While this is 0 a speed is written as "-km/h" whatever fix.speed holds, so the ordinary
        // speed cases need it set.
        theFirstFixSeen = 1;
        theHeldAtStart = 0;
        theHeading = 0;
        theMapAngle = 0;
        sources = {};
        // Cases clear the two flags separately. Without totals a trip distance is "-m", while a
        // trip time still depends on the writer: "0:00:01" with one, "0:00:00" without.
        sources.summaryValid = 1;
        sources.hasWriter = 1;
    }
    void TearDown() override {
        theFirstFixSeen = 0;
        theHeldAtStart = 0;
        theHeading = 0;
        theTripSummary = {};
        theLastLapSummary = {};
        // Tests point these globals at objects in their own bodies, which are gone when TearDown
        // runs, so the addresses are dropped before another test can follow them.
        theSettings = nullptr;
        theNavState = nullptr;
        thePosMemoList = nullptr;
        theLogManager = nullptr;
    }
    // Formats one kind from the fixture's sources and expects it to be known. The preset text
    // shows up in a comparison if the formatter returns 1 without writing any. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    CycValue format(int32_t kind, int32_t cellHeight = CYC_PANEL_HEIGHT) {
        CycValue v;
        v.text = "untouched";
        EXPECT_EQ(cycFormatValue(kind, sources, cellHeight, &v), 1) << kind;
        return v;
    }
    CycValueSources sources{};
};

struct TextCase {
    const char* what;
    int32_t kind;
    std::function<void(CycValueSources&)> setUp;
    const char* text;
};

TEST_F(TripValues, TextsOfEveryKindAcrossStates) {
    auto trip = [](double metres) {
        return [metres](CycValueSources&) { theTripSummary.tripDistance = metres; };
    };
    // Speeds are in tenths of km/h: the lap average is 300 / 2 = 150, shown as 15.0. The finished
    // lap has different numbers (2500 m, 3600 s, 100 / 1, 99), so a mix-up of the two laps shows.
    // The count includes the open lap, so 2 is displayed as "1".
    auto openLap = [](int32_t count) {
        return [count](CycValueSources&) {
            theTripSummary.lapOpen = 1;
            theTripSummary.lapCount = count;
            theTripSummary.lapDistance = 500;
            theTripSummary.lapSeconds = 65;
            theTripSummary.lapSpeedSum = 300;
            theTripSummary.lapSpeedSamples = 2;
            theTripSummary.lapMaxSpeed = 201;
            theLastLapSummary = {2500, 3600, 100, 1, 99, 20, 0, 0};
        };
    };
    auto speed = [](int32_t metresPerHour) { return [metresPerHour](CycValueSources& s) { s.fix.speed = metresPerHour; }; };
    // The clock joins the local hour to the minute of the fix, so the two are set in different
    // fields.
    auto local = [](int32_t hour, int32_t minute, int32_t twelve) {
        return [=](CycValueSources& s) {
            s.localHour = hour;
            s.fix.minute = minute;
            s.clock12h = twelve;
        };
    };
    auto none = [](CycValueSources&) {};
    auto invalid = [](CycValueSources& s) { s.summaryValid = 0; };
    auto noWriter = [](CycValueSources& s) { s.summaryValid = 0, s.hasWriter = 0; };
    // Distances below 1000 m lose their fraction; above that come two decimals, then one, then
    // none. 99999 m is still in the two-decimal step, where 99.999 rounds to "100.00km", while
    // 1234567 m is cut to "1234km". Calories are cut as well, and 0.9, which cuts to 0, becomes a
    // dash.
    const std::vector<TextCase> cases = {
        // Distances across the unit steps; 99999 m rounds up as printf does.
        {"999.9 m", CYC_VALUE_TRIP_DISTANCE, trip(999.9), "999m"},
        {"1000 m", CYC_VALUE_TRIP_DISTANCE, trip(1000.0), "1.00km"},
        {"99999 m", CYC_VALUE_TRIP_DISTANCE, trip(99999), "100.00km"},
        {"150000 m", CYC_VALUE_TRIP_DISTANCE, trip(150000), "150.0km"},
        {"1234567 m", CYC_VALUE_TRIP_DISTANCE, trip(1234567), "1234km"},
        {"below a metre", CYC_VALUE_TRIP_DISTANCE, trip(0.5), "0m"},
        {"distance without totals", CYC_VALUE_TRIP_DISTANCE, invalid, "-m"},
        // The current speed: 300 m/h is standing still, digits truncated.
        {"300 m/h", CYC_VALUE_SPEED, speed(300), "0.0km/h"},
        {"301 m/h", CYC_VALUE_SPEED, speed(301), "0.3km/h"},
        {"12960 m/h", CYC_VALUE_SPEED, speed(12960), "12.9km/h"},
        {"before the first fix", CYC_VALUE_SPEED, [](CycValueSources& s) { theFirstFixSeen = 0, s.fix.speed = 9000; },
         "-km/h"},
        // Times.
        {"trip time", CYC_VALUE_TRIP_TIME, [](CycValueSources&) { theTripSummary.tripSeconds = 3725; }, "1:02:05"},
        {"100 hours", CYC_VALUE_TRIP_TIME, [](CycValueSources&) { theTripSummary.tripSeconds = 360000; }, "100:00:00"},
        {"held at the start", CYC_VALUE_TRIP_TIME,
         [](CycValueSources&) { theTripSummary.tripSeconds = 50, theHeldAtStart = 1; }, "0:00:00"},
        {"writer without totals", CYC_VALUE_TRIP_TIME, invalid, "0:00:01"},
        {"no writer", CYC_VALUE_TRIP_TIME, noWriter, "0:00:00"},
        {"lap time, lap open", CYC_VALUE_LAP_TIME, openLap(1), "0:01:05"},
        {"lap time, no lap open", CYC_VALUE_LAP_TIME, none, "0:00:01"},
        {"lap time held", CYC_VALUE_LAP_TIME, [&](CycValueSources& s) { openLap(1)(s), theHeldAtStart = 1; },
         "0:00:00"},
        // A lap open and a count of 1: no lap has finished yet.
        {"last lap time, first lap", CYC_VALUE_LAST_LAP_TIME, openLap(1), "-"},
        {"last lap distance, first lap", CYC_VALUE_LAST_LAP_DISTANCE, openLap(1), "-m"},
        {"last lap average, first lap", CYC_VALUE_LAST_LAP_AVG_SPEED, openLap(1), "-km/h"},
        {"last lap maximum, first lap", CYC_VALUE_LAST_LAP_MAX_SPEED, openLap(1), "-km/h"},
        {"laps, first lap", CYC_VALUE_LAP_COUNT, openLap(1), "0"},
        // The second lap open: the first has finished.
        {"last lap time", CYC_VALUE_LAST_LAP_TIME, openLap(2), "1:00:00"},
        {"last lap distance", CYC_VALUE_LAST_LAP_DISTANCE, openLap(2), "2.50km"},
        {"last lap average", CYC_VALUE_LAST_LAP_AVG_SPEED, openLap(2), "10.0km/h"},
        {"last lap maximum", CYC_VALUE_LAST_LAP_MAX_SPEED, openLap(2), "9.9km/h"},
        {"laps", CYC_VALUE_LAP_COUNT, openLap(2), "1"},
        {"lap distance", CYC_VALUE_LAP_DISTANCE, openLap(2), "500m"},
        {"lap distance, no lap", CYC_VALUE_LAP_DISTANCE, none, "0m"},
        {"lap average", CYC_VALUE_LAP_AVG_SPEED, openLap(2), "15.0km/h"},
        {"lap maximum", CYC_VALUE_LAP_MAX_SPEED, openLap(2), "20.1km/h"},
        {"lap maximum, no lap", CYC_VALUE_LAP_MAX_SPEED, none, "-km/h"},
        {"trip average", CYC_VALUE_TRIP_AVG_SPEED,
         [](CycValueSources&) { theTripSummary.tripSpeedSum = 250, theTripSummary.tripSpeedSamples = 2; }, "12.5km/h"},
        {"trip average without samples", CYC_VALUE_TRIP_AVG_SPEED, none, "-km/h"},
        {"trip maximum", CYC_VALUE_TRIP_MAX_SPEED, [](CycValueSources&) { theTripSummary.tripMaxSpeed = 455; },
         "45.5km/h"},
        {"trip maximum without totals", CYC_VALUE_TRIP_MAX_SPEED, invalid, "-km/h"},
        {"calories", CYC_VALUE_CALORIES, [](CycValueSources&) { theTripSummary.tripCalories = 123.9; }, "123kcal"},
        {"no calories yet", CYC_VALUE_CALORIES, [](CycValueSources&) { theTripSummary.tripCalories = 0.9; }, "-kcal"},
        {"pressure", CYC_VALUE_PRESSURE, [](CycValueSources& s) { s.fix.baro.pressure = 1013.8; }, "1013hpa"},
        {"altitude", CYC_VALUE_ALTITUDE, [](CycValueSources& s) { s.fix.baro.altitude = -12; }, "-12m"},
        // Local date and clock.
        {"no fix", CYC_VALUE_DATE, none, "-"},
        {"date", CYC_VALUE_DATE, [](CycValueSources& s) { s.localYear = 2010, s.localMonth = 1, s.localDay = 1; },
         "10.01.01"},
        {"24-hour clock", CYC_VALUE_CLOCK, local(5, 10, 0), "5:10"},
        {"12-hour 00:05", CYC_VALUE_CLOCK, local(0, 5, 1), "12:05AM"},
        {"12-hour 12:30", CYC_VALUE_CLOCK, local(12, 30, 1), "12:30PM"},
        {"12-hour 23:59", CYC_VALUE_CLOCK, local(23, 59, 1), "11:59PM"},
    };
    for (const TextCase& c : cases) {
        // The cases share one fixture object, so the defaults go back first; otherwise a lap
        // opened by one case would still be open in the next.
        SetUp();
        c.setUp(sources);
        const CycValue v = format(c.kind);
        EXPECT_EQ(v.text, c.text) << c.what;
        // A text kind must leave no picture, since a data cell with a value picture does not draw
        // its text.
        EXPECT_EQ(v.image, -1) << c.what;
    }
}

TEST_F(TripValues, PicturesOfHeadingAndDestination) {
    // The compass: 349 to 11 degrees are north, 12 the next picture.
    for (int32_t heading : {349, 355, 0, 11}) {
        theHeading = heading;
        EXPECT_EQ(format(CYC_VALUE_HEADING).image, 85) << heading;
    }
    // The expected numbers fit sixteen pictures of 22.5 degrees, each centred on its direction.
    // North ends at 11.25, so 11 keeps 85 and 12 moves on to 86.
    theHeading = 12;
    EXPECT_EQ(format(CYC_VALUE_HEADING).image, 86);
    // Reduced to 270, this is 270 / 22.5 = 12 pictures after 85, which is 97.
    theHeading = -90;  // west, however it is held
    EXPECT_EQ(format(CYC_VALUE_HEADING).image, 97);
    EXPECT_EQ(format(CYC_VALUE_HEADING).text, "");

    // No destination: neither picture nor text.
    const CycValue none = format(CYC_VALUE_DESTINATION_BEARING);
    EXPECT_EQ(none.image, -1);
    EXPECT_EQ(none.text, "");
    // A destination due east, 0.01 degree away: bearing 90, drawn against
    // the angle (arrow pictures run anticlockwise from 122).
    sources.hasDestination = 1;
    sources.current = {1000000, 800000};
    sources.destination = {1001000, 800000};
    struct {
        // The bearing minus this angle picks the arrow in steps of 22.5 degrees. For angle 0 the
        // difference 90 is four steps back round the ring of sixteen, 122 + 16 - 4 = 134; for 180
        // it is -90, four steps forward, 126. For -270 it is a full turn, back to 122.
        int32_t angle;
        int32_t image;
    } arrows[] = {{90, 122}, {0, 134}, {180, 126}, {-270, 122}};
    for (const auto& a : arrows) {
        sources.angle = a.angle;
        EXPECT_EQ(format(CYC_VALUE_DESTINATION_BEARING).image, a.image) << a.angle;
    }
    // North-west: the bearing comes out negative before it is reduced.
    sources.destination = {999000, 801000};
    // A bearing of about -45 becomes 315, or 14 steps: 122 + 16 - 14 = 124.
    sources.angle = 0;
    EXPECT_EQ(format(CYC_VALUE_DESTINATION_BEARING).image, 124);
}

TEST_F(TripValues, AltitudeFamilyFollowsCalibrationAndCellHeight) {
    sources.fix.baro.altitude = 250;
    struct {
        // The uncalibrated family starts 13 pictures after the calibrated one: 172 and 185, 146
        // and 159. Height 87 selects the second pair; 40 gives the same base as 58, so a low cell
        // does not fall into the tall cells' family.
        int32_t calibrated, height, base;
    } cases[] = {{1, 58, 172}, {0, 58, 185}, {1, 87, 146}, {0, 87, 159}, {0, 40, 185}};
    for (const auto& c : cases) {
        sources.fix.baro.calibrated = c.calibrated;
        const CycValue v = format(CYC_VALUE_ALTITUDE, c.height);
        EXPECT_EQ(v.glyphBase, c.base) << c.calibrated << " " << c.height;
        EXPECT_EQ(v.text, "250m");
    }
    EXPECT_EQ(format(CYC_VALUE_SPEED).glyphBase, -1) << "other kinds keep the cell's family";
}

// A refused kind returns 0 and leaves the caller's CycValue as it was, so a caller that reuses one
// has to look at the result.
TEST_F(TripValues, KindsAboveTwentyFormatNothing) {
    CycValue v;
    v.text = "kept";
    v.image = 7;
    EXPECT_EQ(cycFormatValue(21, sources, 58, &v), 0);
    EXPECT_EQ(cycFormatValue(255, sources, 58, &v), 0);
    EXPECT_EQ(v.text, "kept");
    EXPECT_EQ(v.image, 7);
    EXPECT_EQ(cycValueIcon(21), -1);
    EXPECT_EQ(cycValueIcon(0), 75);
    EXPECT_EQ(cycValueIcon(20), 57);
}

// The steps build on each other: each adds a global or changes a setting and takes the sources
// again. The clock format travels inside the sources, so a changed clock12h shows only after
// another cycTakeSources.
TEST_F(TripValues, SourcesTakeLocalTimeSettingsAndDestination) {
    // No log manager, no navigation record: nothing valid, date "-".
    GpsFix fix = {};
    CycValueSources s = cycTakeSources(fix, 0);
    EXPECT_EQ(s.summaryValid, 0);
    EXPECT_EQ(s.hasWriter, 0);
    EXPECT_EQ(s.hasDestination, 0);
    sources = s;
    EXPECT_EQ(format(CYC_VALUE_DATE).text, "-");
    EXPECT_EQ(format(CYC_VALUE_TRIP_TIME).text, "0:00:00");

    // 20:10 UTC on 31 December 2009 is 5:10 on 1 January 2010 here.
    CSettings settings;
    settings.SetDefaults();
    theSettings = &settings;
    // Local time is nine hours ahead: 20 + 9 = 29 is hour 5 of the next day, which carries through
    // day, month and year at once.
    fix.year = 2009, fix.month = 12, fix.day = 31, fix.hour = 20, fix.minute = 10;
    sources = cycTakeSources(fix, 0);
    EXPECT_EQ(format(CYC_VALUE_DATE).text, "10.01.01");
    EXPECT_EQ(format(CYC_VALUE_CLOCK).text, "5:10");
    settings.clock12h = 1;
    sources = cycTakeSources(fix, 0);
    EXPECT_EQ(format(CYC_VALUE_CLOCK).text, "5:10AM");

    // A log manager without a running log.
    CLogManager logs;
    // A manager alone is not enough: with no log running there are no totals, hence "-m" and not
    // "0m".
    theLogManager = &logs;
    sources = cycTakeSources(fix, 0);
    EXPECT_EQ(sources.hasWriter, 0);
    EXPECT_EQ(format(CYC_VALUE_TRIP_DISTANCE).text, "-m");

    // The destination memo and the current point of the navigation record.
    CPosMemoList memos;
    memos.destinationSet = 1;
    memos.destination.position = {500, 600};
    thePosMemoList = &memos;
    NavState nav{};
    nav.current = {100, 200};
    theNavState = &nav;
    sources = cycTakeSources(fix, 33);
    EXPECT_EQ(sources.hasDestination, 1);
    EXPECT_EQ(sources.destination.x, 500);
    EXPECT_EQ(sources.current.y, 200);
    EXPECT_EQ(sources.angle, 33);
}

TEST_F(TripValues, CommonTexts) {
    EXPECT_EQ(cycFormatTime(0), "0:00:00");
    EXPECT_EQ(cycFormatTime(86399 + 1), "24:00:00") << "no day wrap";
    // Speeds here are in tenths and 0 means no value, unlike CYC_VALUE_SPEED, which shows standing
    // still as "0.0km/h".
    EXPECT_EQ(cycFormatSpeed(0), "-km/h");
    EXPECT_EQ(cycFormatSpeed(1), "0.1km/h");
    EXPECT_EQ(cycFormatAverage(0, 5), "-km/h");
    // The metres are held at 2147483647, the largest signed 32-bit number, which is cut to 2147483
    // km.
    EXPECT_EQ(cycFormatDistance(5e12), "2147483km") << "held inside 32 bits";
}

}  // namespace
