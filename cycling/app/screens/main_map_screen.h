#pragma once
// The cycling program's home screen. This is its recording part so far: the
// per-update recording step (automatic laps, write errors, automatic-pause
// notices, time, distance and speed alarms), the record action, the
// repeating speed alarm and the three recording buttons. It still stands on
// the plain screen base: the moving map, the GPS update handler that runs
// the step, painting, pen input and the other children come with the map
// base, and OnChildClosed is the short form of the return to the map.

#include <cstdint>

#include "common/ui/widgets/screen.h"
#include "cycling/map/match/positioner.h"

class CTextCell;

class CMainMapScreen : public CScreen {
public:
    // Full screen, hidden; makes the recording buttons (hidden, disabled)
    // and installs the speed-alarm switch for the recording control.
    CMainMapScreen();
    ~CMainMapScreen() override;

    // The recording work of one GPS update; nothing without an open log.
    void RecordStep(const PositionFix& position);
    // Start, pause or resume; a failed start shows its message box.
    void OnRecordButton();
    void SpeedAlarmOn();
    void SpeedAlarmOff();
    // A child screen over the map closed: the map shows again.
    void OnChildClosed(const UiEvent& event);

    int32_t SpeedAlarmTimer() const { return m_speedAlarmTimer; }

private:
    void OnSpeedAlarmTick(const UiEvent& event);
    void OnLogWriteError(int32_t result);
    void ShowChildMessage(int32_t picture);
    void MakeRecordButtons();

    int32_t m_speedAlarmTimer = -1;
};

// The one main map screen while it lives.
extern CMainMapScreen* theMainMapScreen;

// The open-screen count: screens shown over the main map.
int32_t cycOpenScreenCount();
void cycAddOpenScreen(int32_t delta);
