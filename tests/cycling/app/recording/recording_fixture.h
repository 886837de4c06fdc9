#pragma once
// Recording on the simulated device board: settings that log every second
// with no automatic pause, laps or alarms, the buzzer open, the clock's wall
// time frozen, a log folder "\sd card\log" with its GPX folder "track" and
// the log manager over it, and the recording state cleared before and after.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/platform/dev_wrappers.h"
#include "cycling/app/logs/log_manager.h"
#include "cycling/app/recording/recording.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/cycling_widget_fixture.h"

class RecordingTest : public CyclingWidgetTest {
protected:
    void SetUp() override {
        CyclingWidgetTest::SetUp();
        if (HasFatalFailure()) return;
        hostSetFreeSpaceOverride(-1);
        hostSetFailingFolder(nullptr);
        hostClockFreeze(1700000000000);
        settings.activityMode = CYC_ACTIVITY_BIKE;
        settings.sounds = 1;
        settings.keyClick = 0;
        for (int m = 0; m < CYC_ACTIVITY_COUNT; ++m) {
            settings.record[m] = RecordConfig{CYC_RECORD_BY_TIME, 1, 0};
            settings.pauseLap[m] = PauseLapConfig{};
            settings.alarm[m] = AlarmConfig{};
        }
        s_settings = &settings;
        theDevProgramView.settingsBytes = [] { return static_cast<const uint8_t*>(s_settings->Bytes()); };
        hostSetSetting("PLATFORM", "device");
        m_kind = thePlatformKind;
        thePlatformKind = DEV_PLATFORM_BOARD;
        ASSERT_NE(buzzOpenDevice(), 0);

        root.writeFile("sd card/log/.keep", "");
        root.writeFile("sd card/log/track/.keep", "");
        ASSERT_EQ(m_manager.Init(u"\\sd card\\log"), 1);
        theLogManager = &m_manager;
        const std::u16string folder = u"\\sd card\\log\\track";
        std::copy(folder.c_str(), folder.c_str() + folder.size() + 1, theTrackFolder);
        resetState();
    }
    void TearDown() override {
        m_manager.Stop(nullptr);
        theLogManager = nullptr;
        theTrackFolder[0] = 0;
        theFirstFixSeen = 0;
        resetState();
        hostSetFreeSpaceOverride(-1);
        hostSetFailingFolder(nullptr);
        buzzCloseDevice();
        thePlatformKind = m_kind;
        hostSetSetting("PLATFORM", nullptr);
        CyclingWidgetTest::TearDown();
        hostClockReset();
    }
    static void resetState() {
        theRecordPaused = theAutoPauseShown = theHeldAtStart = 0;
        theLinkPreviousPoint = 1;
        theTimeAlarmBase = 0;
        theDistanceAlarmCount = 0;
        thePendingLogError = -1;
        cycClearNotices();
    }

    static inline CSettings* s_settings = nullptr;
    CLogManager m_manager;
    int32_t m_kind = 0;
};
