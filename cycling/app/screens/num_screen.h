#pragma once
// The trip computer in place of the map: up to ten value cells in one of
// nine layouts below the top band, the destination distance, the activity,
// the notices and the three controls that start, pause, lap and stop the
// track log. The main map keeps running underneath and tells this screen
// about every new position through its "numscreen_update" signal.

#include <cstdint>

#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/screen.h"
#include "cycling/app/records/cyc_settings.h"

class CDataCell;
class CMainMapScreen;
class CTextCell;

// The record controls while a data screen lives (null otherwise); the
// factory reset of the settings page puts them back too.
extern CTextCell* theNumLapCell;
extern CTextCell* theNumStopCell;
extern CTextCell* theNumRecordCell;
// 1 while a data screen listens to the main map; the shell's start-up
// holds it for the device wrappers.
extern int32_t theDataScreenActive;

constexpr int32_t CYC_NUM_MAX_CELLS = 10;
constexpr int32_t CYC_NUM_LAYOUTS = 9;
constexpr int32_t CYC_NUM_PLACES = 17;
constexpr int32_t CYC_NUM_BOTTOM_BAND = 52;

// Pictures of theMapDecoImages for the controls' states.
enum : int32_t {
    CYC_NUM_PIC_BACK = 0,
    CYC_NUM_PIC_BACK_PRESSED = 1,
    CYC_NUM_PIC_GPS = 4,
    CYC_NUM_PIC_GPS_PRESSED = 5,
    CYC_NUM_PIC_LAP_OFF = 11,
    CYC_NUM_PIC_LAP = 12,
    CYC_NUM_PIC_LAP_PRESSED = 13,
    CYC_NUM_PIC_STOP_OFF = 14,
    CYC_NUM_PIC_STOP = 15,
    CYC_NUM_PIC_STOP_PRESSED = 16,
    CYC_NUM_PIC_START_OFF = 17,
    CYC_NUM_PIC_START = 18,
    CYC_NUM_PIC_START_PRESSED = 19,
    CYC_NUM_PIC_PAUSE = 20,
    CYC_NUM_PIC_PAUSE_PRESSED = 21,
    CYC_NUM_PIC_PAUSE_OFF = 19,
    CYC_NUM_PIC_DESTINATION = 73,
};

struct CycRect {
    int32_t x, y, w, h;
    bool operator==(const CycRect&) const = default;
};

// Where a place id (0-16) lies on a screen of the given width; all zero for
// any other id.
CycRect cycNumPlace(int32_t place, int32_t screenWidth);
// The place ids of a layout in cell order, -1 after the last; null above 8.
const int32_t* cycNumLayoutPlaces(int32_t layout);
// The cells of a layout; 0 above 8.
int32_t cycNumCellCount(int32_t layout);
// The first digit picture a cell at that place uses for the kind.
int32_t cycNumGlyphBase(int32_t kind, int32_t place);

class CNumScreen : public CScreen {
public:
    // Hidden (the opener shows it), with the focus; the current mode's
    // display settings as they are now.
    CNumScreen(CWidget* parent, CMainMapScreen* mainMap);
    ~CNumScreen() override;

    void OnCreate(const UiEvent& event) override;
    void OnClose(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void Build();
    void BuildGrid();
    // The cells' texts from the screen's copy of the fix.
    void FormatCells();
    void OnNumScreenUpdate();
    void Refresh();
    // Start, pause or resume, as the record control does.
    void OnRecordToggle();
    // Closing handlers of what this screen opens; the stop question passes
    // itself as context, messages pass nothing.
    void OnStopAnswer(const UiEvent& event, void* context);
    void OnPopupClosed(const UiEvent& event);
    void OnTimerChild(const UiEvent& event);

    // The notices of theNoticeList as framed boxes, centred as a group; the
    // main map draws its notices with it too.
    static void DrawRecordPanel(CWidget* screen);

    int32_t Layout() const { return m_layout; }
    int32_t CellCount() const { return m_cellCount; }
    CDataCell* Cell(int32_t i) const { return i >= 0 && i < m_cellCount ? m_cells[i] : nullptr; }
    CDataCell* DestinationCell() const { return m_destination; }
    CTextCell* GpsCell() const { return m_gps; }
    CTextCell* BackCell() const { return m_back; }
    int32_t BatteryTimer() const { return m_batteryTimer; }
    int32_t PopupOpen() const { return m_popupOpen; }
    const GpsFix& Fix() const { return m_fix; }

private:
    // Offers the pen to the controls in order; the control that took it,
    // or null.
    CTextCell* DispatchPen(int32_t isPress, int32_t x, int32_t y, bool* hidden);
    void OpenGpsStatus();
    void AskStop();
    void WarnLowBattery();
    void ShowLogError();
    void CheckStorage();
    void OnBatteryTick(const UiEvent& event);
    void SetRecordPictures(int32_t normal, int32_t pressed, int32_t disabled);
    bool RecordingPossible() const;

    CTextCell* m_gps = nullptr;
    CTextCell* m_back = nullptr;
    CDataCell* m_destination = nullptr;
    uint8_t m_layout = 0;
    int32_t m_cellCount = 0;
    uint8_t m_kinds[CYC_NUM_MAX_CELLS] = {};
    CDataCell* m_cells[CYC_NUM_MAX_CELLS] = {};
    CTextCell* m_controls[3] = {};  // lap, stop, record
    GpsFix m_fix{};
    DisplayConfig m_display{};
    CMainMapScreen* m_map = nullptr;
    int32_t m_batteryTimer = -1;
    int32_t m_popupOpen = 0;
    int32_t m_connected = 0;
};
