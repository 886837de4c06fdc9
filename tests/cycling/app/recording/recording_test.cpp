// The recording control on a headless main map: notices, start, pause and
// stop with the buttons and the GPX copy, automatic laps, alarms, write
// errors and the automatic-start hold, fed scripted fixes one by one.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/platform/dev_wrappers.h"
#include "common/platform/geo.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/screens/main_map_screen.h"
#include "cycling/app/values/data_cell.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/recording/recording_fixture.h"
#include "tests/cycling/app/logs/log_test_support.h"

namespace {

// Keeps the list order, so a comparison tells a notice replaced in place from one dropped and
// added at the end.
std::vector<int32_t> pictures() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < theNoticeList.count; ++i) out.push_back(theNoticeList.entries[i].picture);
    return out;
}

}  // namespace

TEST(Notices, PostExpireAndClear) {
    hostClockFreeze(1700000000000);
    // Notices carry their own start second and are aged against the clock. The frozen time is a
    // whole second, so ages below are exact to the millisecond.
    const uint32_t t0 = static_cast<uint32_t>(geoUnixNow(nullptr));
    struct Step {
        const char* what;
        std::vector<int32_t> before;  // posted with durations of 2 s
        int32_t post;                 // -1: none
        std::vector<int32_t> after;
    } steps[] = {
        {"a sixth drops the oldest", {5, 6, 9, 19, 20}, 11, {6, 9, 19, 20, 11}},
        {"11 replaces 10 in place", {6, 10, 9}, 11, {6, 11, 9}},
        {"10 replaces 11 in place", {11, 6}, 10, {10, 6}},
        {"the same picture overwrites", {6, 9, 19}, 6, {6, 9, 19}},
        {"clearing 8 takes it and the older", {6, 8, 9, 19}, -8, {9, 19}},
        {"clearing without 8 keeps all", {6, 9}, -8, {6, 9}},
    };
    // A post of -8 is a marker for the clear call; other values are posted as pictures, one second
    // later and for 5 s. Each row starts from an emptied list because the notice list is global.
    for (const Step& s : steps) {
        cycClearNotices();
        for (int32_t p : s.before) cycPostNotice(theCommonImages, p, 2, t0);
        if (s.post == -8)
            cycClearSpeedAlarmNotice();
        else
            cycPostNotice(theCommonImages, s.post, 5, t0 + 1);
        EXPECT_EQ(pictures(), s.after) << s.what;
        EXPECT_LE(theNoticeList.count, CYC_NOTICE_CAPACITY);
    }
    // The overwritten entry took the new duration and start.
    cycClearNotices();
    // The second post differs in both duration and start, so an entry that kept either old value
    // would show.
    cycPostNotice(theCommonImages, 6, 2, t0);
    cycPostNotice(theCommonImages, 6, 5, t0 + 1);
    EXPECT_EQ(theNoticeList.entries[0].durationSeconds, 5u);
    EXPECT_EQ(theNoticeList.entries[0].startSeconds, t0 + 1);

    // Expiry by age: 2 s notices go at 2 s, 5 s ones at 5 s, untimed stay.
    cycClearNotices();
    cycPostNotice(theCommonImages, 19, 2, t0);
    cycPostNotice(theCommonImages, 8, 0, t0);
    cycPostNotice(theCommonImages, 9, 5, t0);
    // At 1999 ms the 2 s notice is still listed; one more millisecond makes its age 2000 and it
    // goes. The further 3000 ms bring the total to 5000, which ends the 5 s notice.
    hostClockAdvance(1999);
    cycExpireNotices();
    EXPECT_EQ(pictures(), (std::vector<int32_t>{19, 8, 9}));
    hostClockAdvance(1);
    cycExpireNotices();
    EXPECT_EQ(pictures(), (std::vector<int32_t>{8, 9}));
    hostClockAdvance(3000);
    cycExpireNotices();
    EXPECT_EQ(pictures(), (std::vector<int32_t>{8}));
    // Ten more minutes leave picture 8 in place: a duration of 0 means no expiry, not immediate
    // expiry.
    hostClockAdvance(600000);
    cycExpireNotices();
    EXPECT_EQ(pictures(), (std::vector<int32_t>{8}));
    cycClearNotices();
    hostClockReset();
}

class Recording : public RecordingTest {
protected:
    // A failed ASSERT in the base only returns from the base's own SetUp, hence the second check
    // before a map is built on a half-made fixture. The first-fix flag must be set or the record
    // button starts no log. The call log is emptied last so that sounds() starts with nothing from
    // building the screen.
    void SetUp() override {
        RecordingTest::SetUp();
        if (HasFatalFailure()) return;
        theFirstFixSeen = 1;
        map = new CMainMapScreen();
        map->Show();
        pump();
        hostCallLogClear();
    }
    // The map pointer is not deleted here. The checks come after the base teardown because that is
    // what has to take the screen down and null its globals.
    void TearDown() override {
        RecordingTest::TearDown();
        EXPECT_EQ(theMainMapScreen, nullptr);
        EXPECT_EQ(theRecordButton, nullptr);
    }

    // Sounds sent to the buzzer since the last call: 'L' lap and pause,
    // 'A' alarms, 'E' errors.
    std::string sounds() {
        std::string out;
        for (const HostCall& c : hostCallLog()) {
            // Only control calls with code 3 to the buzzer count, and the size test keeps the read
            // of byte 12 inside the output. A value there other than 2 or 4 is reported as 'E'.
            if (c.kind != HOST_CALL_CONTROL || c.target != "BUZ1:" || c.code != 3 || c.output.size() < 16) continue;
            const uint8_t last = c.output[12];
            out += last == 2 ? 'L' : last == 4 ? 'A' : 'E';
        }
        // Reading consumes: the whole call log is emptied, so a test that needs just the next
        // sound calls this first and drops the result.
        hostCallLogClear();
        return out;
    }

    // A fix `second` seconds into the ride, `metres` east of the start.
    GpsFix fixAt(int second, double metres, int32_t speed = 20000) {
        // A degree of longitude is 111319.49 m at the equator and shrinks with the cosine of the
        // latitude, to about 91188 m at 35 degrees. Ten metres east therefore add about 0.00011
        // degrees.
        const double lon = 135.75 + metres / (111319.49 * std::cos(35.0 * M_PI / 180.0));
        // Speed is passed on as given, not worked out from the distance between fixes. It is in
        // thousandths of a km/h: 36000 goes with 10 m in one second.
        return logFix(m_startTime + second, lon, 35.0, 100, 50.0, speed);
    }
    // The fix goes both into the shared navigation state and into the call, so code reading either
    // one sees the same position. The step runs directly, with no message pumping, and its effects
    // can be checked on return.
    void step(const GpsFix& fix) {
        PositionFix p{};
        p.fix = fix;
        nav.position = p;
        map->RecordStep(p);
    }
    // Without an open log this returns all zeros, which also reads as "no lap open".
    TrackSummary summary() {
        TrackSummary s{};
        if (m_manager.Writer()) m_manager.Writer()->GetSummary(&s);
        return s;
    }
    // The defaulted comparison checks all six values at once. The tests expect images 28, 29 and
    // 27 when idle, 30, 31 and -1 while logging, and 28, 29 and -1 while paused.
    struct ButtonState {
        int32_t lap, stop, record, normal, pressed, disabled;
        bool operator==(const ButtonState&) const = default;
    };
    static ButtonState buttons() {
        return {theLapButton->enabled,        theStopButton->enabled,       theRecordButton->enabled,
                theRecordButton->normalImage, theRecordButton->pressedImage, theRecordButton->disabledImage};
    }

    CMainMapScreen* map = nullptr;
    int64_t m_startTime = 1600000000;  // moved on per log, so each gets its own file
};

TEST_F(Recording, StartPauseResumeStopWithButtonsAndGpx) {
    EXPECT_EQ(buttons(), (ButtonState{0, 0, 0, 28, 29, 27}));
    EXPECT_FALSE(theLapButton->visible || theStopButton->visible || theRecordButton->visible);
    // The handler is called directly, so the button being disabled and hidden does not stop the
    // start.
    map->OnRecordButton();
    ASSERT_NE(m_manager.Writer(), nullptr);
    EXPECT_EQ(buttons(), (ButtonState{1, 0, 1, 30, 31, -1}));
    // Ten fixes have nine gaps of 10 m, hence 90 m: the first fix only sets the starting point.
    for (int i = 0; i < 10; ++i) step(fixAt(i, i * 10.0));
    const double before = summary().tripDistance;
    EXPECT_NEAR(before, 90.0, 0.5);

    // Posted so that the pause has something to remove. The clock is frozen, so the notice cannot
    // have expired by itself.
    cycPostNoticeNow(CYC_NOTICE_LAP_CLOSED, 2);
    map->OnRecordButton();
    EXPECT_EQ(theRecordPaused, 1);
    EXPECT_EQ(theNoticeList.count, 0) << "pausing empties the notices";
    EXPECT_EQ(buttons(), (ButtonState{0, 1, 1, 28, 29, -1}));
    for (int i = 10; i < 20; ++i) step(fixAt(i, 500.0 + i));
    EXPECT_EQ(summary().tripDistance, before) << "nothing is logged while paused";

    map->OnRecordButton();
    EXPECT_EQ(theRecordPaused, 0);
    EXPECT_EQ(buttons(), (ButtonState{1, 0, 1, 30, 31, -1}));
    // The last logged point was at 90 m, so this fix lies 510 m further on. It only sets a new
    // starting point; the next one, 10 m on, is the first to add distance.
    step(fixAt(20, 600.0));
    EXPECT_NEAR(summary().tripDistance, before, 1e-9) << "the jump across the pause is not ridden";
    step(fixAt(21, 610.0));
    EXPECT_NEAR(summary().tripDistance, before + 10.0, 0.5);

    cycStopRecording();
    EXPECT_EQ(m_manager.Writer(), nullptr);
    EXPECT_EQ(theStopButton->enabled, 0);
    std::u16string gpx;
    // The path is built from the log's start time after the stop, so that value has to outlive the
    // writer.
    ASSERT_EQ(cycGpxFilePath(CYC_ACTIVITY_BIKE, theLogStartTime, theTrackFolder, &gpx, 1), 0);
    EXPECT_NE(hostFileAttributes(gpx.c_str()), HOST_INVALID_ATTRIBUTES);
    EXPECT_TRUE(sounds().empty());
    cycStopRecording();  // nothing without a log
}

TEST_F(Recording, AutomaticLaps) {
    struct Case {
        const char* what;
        PauseLapConfig config;
        // For distance these are trip totals; for time they are the lengths of single laps, which
        // is why 60 appears twice.
        std::vector<double> expectAbove;  // laps close at the first point beyond each
        bool byTime;
    } cases[] = {
        {"distance step 100", {CYC_PAUSE_OFF, 0, CYC_LAP_BY_DISTANCE, 100, 0, 0, 0, 0}, {1000.0, 2000.0}, false},
        {"distance step 0 closes none", {CYC_PAUSE_OFF, 0, CYC_LAP_BY_DISTANCE, 0, 0, 0, 0, 0}, {}, false},
        {"time 0:01:00", {CYC_PAUSE_OFF, 0, CYC_LAP_BY_TIME, 0, 0, 1, 0, 0}, {60.0, 60.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance step counts tens of metres, so 100 means 1000 m. At 9 m a fix, the first
        // lap closes near 1008 m after 999, the second near 2007 m after 1998: the limits are
        // multiples of the trip distance, not counted on from the last close.
        settings.pauseLap[CYC_ACTIVITY_BIKE] = c.config;
        ASSERT_EQ(cycStartRecording(), 0);
        std::vector<double> closedAt, previous;
        double last = 0;
        uint32_t lastLapSeconds = 0;
        for (int i = 0; i < 250; ++i) {
            step(fixAt(i, i * 9.0));
            const TrackSummary s = summary();
            // A closed lap stays closed until the next fix opens another, so each close is seen
            // exactly once, right after the step that caused it.
            if (!s.lapOpen) {
                closedAt.push_back(c.byTime ? theLastLapSummary.seconds : s.tripDistance);
                previous.push_back(c.byTime ? lastLapSeconds : last);
            }
            last = s.tripDistance;
            lastLapSeconds = s.lapOpen ? s.lapSeconds : 0;
        }
        // The 250 fixes span 249 s, room for four laps of just over a minute but not five. Only
        // the first two are checked for length.
        const size_t want = c.byTime ? 4 : c.expectAbove.size();
        ASSERT_EQ(closedAt.size(), want);
        for (size_t k = 0; k < c.expectAbove.size() && k < want; ++k) {
            EXPECT_GT(closedAt[k], c.expectAbove[k]);
            EXPECT_LE(previous[k], c.expectAbove[k]) << "closed at the first point beyond, not later";
        }
        EXPECT_EQ(sounds(), std::string(want, 'L'));
        cycStopRecording();
        m_startTime += 100000;
    }
}

// The lap copy comes from the writer, not from the last formatting pass.
TEST_F(Recording, NewLapCopiesTheWritersLapTotals) {
    ASSERT_EQ(cycStartRecording(), 0);
    for (int i = 0; i < 30; ++i) step(fixAt(i, i * 10.0));
    // Both global copies are zeroed first, so the right totals can only come from the writer.
    theTripSummary = TrackSummary{};
    theLastLapSummary = LapSummary{};
    // Taken before the lap closes, since the open lap's totals are what the copy must match: 29
    // gaps of 10 m, about 290 m.
    const TrackSummary s = summary();
    cycNewLap(0);
    EXPECT_NEAR(theLastLapSummary.distance, s.lapDistance, 1e-9);
    EXPECT_GT(theLastLapSummary.distance, 250.0);
    EXPECT_EQ(theLastLapSummary.seconds, s.lapSeconds);
    EXPECT_EQ(pictures(), (std::vector<int32_t>{CYC_NOTICE_LAP_CLOSED}));
    cycNewLap(1);  // no open lap until the next fix
    EXPECT_EQ(pictures(), (std::vector<int32_t>{CYC_NOTICE_LAP_CLOSED, CYC_NOTICE_LAP_FAILED}));
    // The log was not drained between the two calls, so the single 'L' also shows that the failed
    // lap makes no sound.
    EXPECT_EQ(sounds(), "L");
}

TEST_F(Recording, TimeAndDistanceAlarms) {
    AlarmConfig& alarm = settings.alarm[CYC_ACTIVITY_BIKE];
    alarm.timeAlarm = 2;  // repeat
    alarm.timeMinutes = 10;
    alarm.distanceAlarm = 1;  // once
    alarm.distanceStep = 50;  // 500 m
    ASSERT_EQ(cycStartRecording(), 0);
    std::vector<uint32_t> timeAlarms;
    std::vector<double> distanceAlarms;
    for (int i = 0; i < 1900; ++i) {
        // Alarms are recognised by a change in these two values across one step, so they are read
        // before it.
        const uint32_t base = theTimeAlarmBase;
        const int32_t count = theDistanceAlarmCount;
        step(fixAt(i, i * 1.0));
        const std::string s = sounds();
        if (theTimeAlarmBase != base) timeAlarms.push_back(summary().tripSeconds);
        if (theDistanceAlarmCount != count) distanceAlarms.push_back(summary().tripDistance);
        // A repeating time alarm sounds whenever its base moves. The distance alarm, set to once,
        // sounds only when its count leaves 0, though the count goes on rising.
        EXPECT_EQ(s.size(), static_cast<size_t>(theTimeAlarmBase != base) + (count == 0 && theDistanceAlarmCount != 0))
            << "at fix " << i;
    }
    // Each alarm comes at the first second past a multiple of 600. Counting on from the previous
    // alarm would give 1202 instead of 1201. The wall clock is frozen, so the time comes from the
    // fixes.
    EXPECT_EQ(timeAlarms, (std::vector<uint32_t>{601, 1201, 1801}));
    ASSERT_EQ(distanceAlarms.size(), 3u) << "counted at 500, 1000 and 1500 m, sounded once";
    EXPECT_GT(distanceAlarms[0], 500.0);
    EXPECT_LE(distanceAlarms[0], 501.0);
    EXPECT_EQ(theDistanceAlarmDone, 1);
}

TEST_F(Recording, SpeedAlarmSoundsInsideTheRangeAndNotWhilePaused) {
    AlarmConfig& alarm = settings.alarm[CYC_ACTIVITY_BIKE];
    alarm.speedAlarm = 1;
    alarm.speedLow = 0;
    // Settings hold tenths of a km/h and fixes thousandths, so 150 matches 15000. The limit itself
    // is inside the range: 15000 sounds, 15001 does not.
    alarm.speedHigh = 150;
    PauseLapConfig& pause = settings.pauseLap[CYC_ACTIVITY_BIKE];
    pause.autoPause = CYC_PAUSE_BELOW_SPEED;
    // Equals 3000 in a fix, so the later fix at 2000 falls below it and the ones near 15000 do
    // not.
    pause.pauseSpeed = 30;
    ASSERT_EQ(cycStartRecording(), 0);
    step(fixAt(0, 0, 15001));
    EXPECT_EQ(theSpeedAlarmActive, 0);
    step(fixAt(1, 5, 15000));
    EXPECT_EQ(theSpeedAlarmActive, 1);
    EXPECT_GE(map->SpeedAlarmTimer(), 0);
    EXPECT_EQ(pictures(), (std::vector<int32_t>{CYC_NOTICE_SPEED_ALARM}));
    EXPECT_EQ(sounds(), "A");
    step(fixAt(2, 10, 14000));
    EXPECT_EQ(sounds(), "") << "the repeat comes from the timer, not from each fix";

    // The timer repeats the sound on the UI thread.
    hostClockReset();
    // The timer needs a moving clock, and fifty times normal speed keeps the wait short. Several
    // repeats may sound meanwhile, so only the first letter is compared.
    hostClockSetSpeed(50);
    runUntil([&] { return !hostCallLog().empty(); });
    EXPECT_EQ(sounds().substr(0, 1), "A");
    // Frozen again so that the timed notices of the following steps do not run out before they are
    // compared.
    hostClockFreeze(1700000000000);

    step(fixAt(3, 15, 15001));
    EXPECT_EQ(theSpeedAlarmActive, 0);
    EXPECT_EQ(map->SpeedAlarmTimer(), -1);
    EXPECT_TRUE(pictures().empty());
    step(fixAt(4, 20, 15000));
    EXPECT_EQ(theSpeedAlarmActive, 1);
    // Drops the alarm sound of the fix before, leaving only the pause sound for the next check.
    sounds();
    step(fixAt(5, 20, 2000));  // below the pause speed
    EXPECT_EQ(theAutoPauseShown, 1);
    EXPECT_EQ(theSpeedAlarmActive, 0) << "silent while automatic pause is shown";
    EXPECT_EQ(pictures(), (std::vector<int32_t>{CYC_NOTICE_PAUSE_BEGAN}));
    EXPECT_EQ(sounds(), "L");
    // One fix both ends the pause and falls inside the alarm range. The pause is handled first, as
    // the order of the notices and of the sounds shows.
    step(fixAt(6, 30, 15000));
    EXPECT_EQ(theAutoPauseShown, 0);
    EXPECT_EQ(theSpeedAlarmActive, 1);
    EXPECT_EQ(pictures(), (std::vector<int32_t>{CYC_NOTICE_PAUSE_ENDED, CYC_NOTICE_SPEED_ALARM}));
    EXPECT_EQ(sounds(), "LA");

    // A stop switches a sounding alarm off.
    cycStopRecording();
    EXPECT_EQ(theSpeedAlarmActive, 0);
    EXPECT_EQ(map->SpeedAlarmTimer(), -1);
}

TEST_F(Recording, WriteErrors) {
    struct Case {
        const char* what;
        bool mapShown;
        bool noSpace;
        int32_t picture;
    } cases[] = {
        {"no space, map shown", true, true, CYC_PIC_LOG_NO_SPACE},
        {"failing card, map shown", true, false, CYC_PIC_LOG_ERROR},
        {"no space, map hidden", false, true, CYC_PIC_LOG_NO_SPACE},
        {"failing card, map hidden", false, false, CYC_PIC_LOG_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds share one map and these globals: a hidden round leaves its error pending and
        // the map hidden, so both are put back before the next start.
        thePendingLogError = -1;
        nav.stateWord = 0;
        map->Show();
        ASSERT_EQ(cycStartRecording(), 0);
        if (!c.mapShown) map->Hide();
        // The fault is set only after the start has succeeded, so it strikes an open log rather
        // than the start itself.
        if (c.noSpace)
            hostSetFreeSpaceOverride(0);
        else
            hostSetFailingFolder(u"\\sd card\\log\\bike");
        int i = 0;
        // The error need not appear on the first fix, so fixes are fed until it does, 3000 at
        // most. With the map shown the loop ends when the writer goes; with it hidden, when the
        // error is left pending.
        for (; i < 3000 && m_manager.Writer() && thePendingLogError < 0; ++i) step(fixAt(i, i * 5.0));
        hostSetFreeSpaceOverride(-1);
        hostSetFailingFolder(nullptr);
        if (c.mapShown) {
            EXPECT_EQ(m_manager.Writer(), nullptr) << "the log is stopped";
            EXPECT_FALSE(map->IsVisible());
            EXPECT_EQ(nav.stateWord, 1);
            EXPECT_EQ(uiGetScreenCount(), 1) << "the message box over the map, which is no stacked screen";
            EXPECT_EQ(buttons(), (ButtonState{0, 0, 0, 28, 29, 27}));
            // The box counts as a screen over the map, which mutes the
            // error sound.
            EXPECT_EQ(sounds(), "");
            // The box times out and the map comes back.
            hostClockReset();
            hostClockSetSpeed(50);
            runUntil([&] { return map->IsVisible() != 0; });
            hostClockFreeze(1700000000000);
            EXPECT_EQ(nav.stateWord, 0);
            EXPECT_EQ(thePendingLogError, -1);
        } else {
            EXPECT_EQ(thePendingLogError, c.picture);
            EXPECT_NE(m_manager.Writer(), nullptr) << "the data screen stops it";
            EXPECT_EQ(sounds(), "");
            // The log is still open in this branch and has to be closed before the next round
            // starts one.
            cycStopRecording();
        }
        m_startTime += 100000;
    }
}

TEST_F(Recording, FailedStartShowsItsMessage) {
    hostSetFreeSpaceOverride(0);
    map->OnRecordButton();
    EXPECT_EQ(m_manager.Writer(), nullptr);
    EXPECT_EQ(uiGetScreenCount(), 1);
    EXPECT_EQ(nav.stateWord, 1);
    // Space is back before the second press, so a full card cannot be what keeps the log from
    // opening.
    hostSetFreeSpaceOverride(-1);
    theFirstFixSeen = 0;
    map->OnRecordButton();
    EXPECT_EQ(m_manager.Writer(), nullptr) << "nothing before the first fix";
}

// The automatic-start hold: set only when it applies, ended by the first fix
// the writer takes moving, cleared by a stop.
TEST_F(Recording, HoldAtStart) {
    PauseLapConfig& pause = settings.pauseLap[CYC_ACTIVITY_BIKE];
    pause.autoPause = CYC_PAUSE_NOT_MOVING;
    // Starting takes no fix as an argument, so the standing position has to be in the shared state
    // beforehand.
    nav.position.fix = fixAt(0, 0, 0);
    // Planted so that the check after the start proves the flag is actively cleared, not merely
    // left unset.
    theHeldAtStart = 1;  // left over
    pause.autoPause = CYC_PAUSE_OFF;
    ASSERT_EQ(cycStartRecording(), 0);
    EXPECT_EQ(theHeldAtStart, 0) << "no hold without automatic pause";
    cycStopRecording();

    pause.autoPause = CYC_PAUSE_NOT_MOVING;
    ASSERT_EQ(cycStartRecording(), 0);
    EXPECT_EQ(theHeldAtStart, 1);
    step(fixAt(0, 0, 0));
    EXPECT_EQ(theHeldAtStart, 1) << "the track's first fix keeps the hold";
    step(fixAt(1, 10, 36000));
    EXPECT_EQ(theAutoPauseShown, 0);
    EXPECT_EQ(theHeldAtStart, 0) << "moving off without an announced pause ends it";
    step(fixAt(2, 20, 36000));
    EXPECT_GT(summary().tripSeconds, 0u);
    EXPECT_GT(summary().tripDistance, 0.0);

    // Puts the rider at a standstill again, so the next start sets the hold anew. No fix follows
    // it, which leaves the stop as the only thing that can end it.
    nav.position.fix = fixAt(3, 20, 0);
    cycStopRecording();
    ASSERT_EQ(cycStartRecording(), 0);
    EXPECT_EQ(theHeldAtStart, 1);
    cycStopRecording();
    EXPECT_EQ(theHeldAtStart, 0) << "a stop ends the hold";
}
