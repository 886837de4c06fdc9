#pragma once
// The cycling program's home screen: the moving map under the matched GPS
// position, the track recording step of every update, the low-battery
// warning, the notices, and the door to every other screen. It owns the
// renderer while it lives; the positioning and render threads talk to it
// only through events 201 (a new position) and 270 (a finished image).

#include <cstdint>

#include "cycling/app/screens/map_screen.h"
#include "cycling/map/match/positioner.h"

class CMapBrowseScreen;
class CTextCell;

// Heading kinds: 2 lets the heading turn a heading-up map.
constexpr int32_t CYC_HEADING_STEADY = 2;
// From this speed (metres per hour) the GPS course is the heading.
constexpr int32_t CYC_FAST_SPEED = 10000;
constexpr int32_t CYC_BROWSE_TOP = 116;

struct CycHeadingChoice {
    int32_t heading;
    int32_t kind;
};
// The heading of one update from the fix, the two display options and the
// compass (its direction and whether it is calibrated).
CycHeadingChoice cycChooseHeading(const PositionFix& position, int32_t compassOption, int32_t compassCalibrated,
                                  int32_t compassHeading, int32_t roadOption);

class CMainMapScreen : public CHeadingMapScreen {
public:
    // Full screen, hidden, centred on start; starts theMapRenderer when
    // there is none and a block cache exists.
    // surface: where the map labels' fonts come from.
    CMainMapScreen(CSurface* surface, MapPoint start);
    // At the navigation record's current position, labels without fonts.
    CMainMapScreen();
    ~CMainMapScreen() override;

    void Show() override;
    void OnCreate(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;
    void OnKeyDown(const UiEvent& event) override;
    void OnKeyUp(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;

    void OnGpsFix(const UiEvent& event);
    void OnGpsFixBody();
    void OnMapFrame(const UiEvent& event);
    void SetPosition(int32_t valid, MapPoint point, int32_t kind, int32_t heading);
    void ShowFrame(const UiEvent& event);
    void UpdateLayout();
    void RefreshHeading();

    // The recording work of one GPS update; nothing without an open log.
    void RecordStep(const PositionFix& position);
    // Start, pause or resume; a failed start shows its message box.
    void OnRecordButton();
    void SpeedAlarmOn();
    void SpeedAlarmOff();

    // The common end of every closing handler; child may be null.
    void ReturnToMap(CWidget* child);
    void OnChildClosed(const UiEvent& event);
    void OnBrowseClosed(const UiEvent& event, void* browse);
    void OnClearDestinationAnswer(const UiEvent& event, void* box);
    void OnLowBatteryClosed(const UiEvent& event);
    void OnNumScreenClosed(const UiEvent& event);
    // The destination's own detail screen has no delete step, so it never
    // asks for the destination to be cleared: back to the map.
    void OnDetailClosed(const UiEvent& event);

    // Hides the map and opens the data screen, marking it shown for the
    // current mode; counted: the open-screen count rises (a reopening
    // keeps it).
    void OpenNumScreen(int32_t counted);
    void OpenBrowse();
    void OpenGpsStatus();
    void OpenTopMenu();
    void OpenDestinationDetail();
    void AskClearDestination();

    // What the shell above this screen provides; until it does, the
    // emulator's flags (no device, no data screen) and no top menu.
    const int32_t* hasDevice = &kNoFlag;
    const int32_t* dataScreenActive = &kNoFlag;
    CWidget* (*openTopMenu)() = nullptr;
    // The point screen of the destination memo (the search screens lie
    // above this layer); the detail button is inert without it.
    CWidget* (*openDestinationDetail)() = nullptr;

    int32_t SpeedAlarmTimer() const { return m_speedAlarmTimer; }
    int32_t HoldOffTimer() const { return m_holdOffTimer; }
    CTextCell* DetailButton() const { return m_detail; }
    CTextCell* ClearDestinationButton() const { return m_clearDestination; }
    // Render requests this screen made (accepted ones).
    int32_t RenderRequests() const { return m_renderRequests; }

private:
    static const int32_t kNoFlag;
    void OnSpeedAlarmTick(const UiEvent& event);
    void OnHoldOffTick(const UiEvent& event);
    void OnLogWriteError(int32_t result);
    void ShowChildMessage(int32_t picture);
    void MakeRecordButtons();
    void MakeDestinationButtons();
    void ShowDestinationButtons();
    // The reception and battery icons hold the status bar's right half, so
    // the two top buttons stand at the right edge below the direction icon,
    // one above the other, and follow it when the panels change.
    void PlaceTopButtons();
    void WarnLowBattery();
    // Puts point at the viewport anchor of frame; true when the viewport
    // had to be clamped to stay inside the image.
    bool PlaceInFrame(const struct MapFrame* frame, MapPoint point);
    bool FrameDiffers(const struct MapFrame* frame) const;
    void RequestRenderIfIdle();
    bool DispatchPen(int32_t isPress, int32_t x, int32_t y);
    bool OfferButton(CTextCell* item, int32_t isPress, int32_t x, int32_t y);
    void ToggleZoomButtons();
    void ChildOpened(CWidget* child);

    CPositioner* m_positioner = nullptr;
    int32_t m_holdOffTimer = -1;
    int32_t m_speedAlarmTimer = -1;
    CTextCell* m_detail = nullptr;
    CTextCell* m_clearDestination = nullptr;
    bool m_ownsRenderer = false;
    int32_t m_renderRequests = 0;
    bool m_firstFrameSaid = false;
    ImageSetHandle* m_opened[6] = {};
};

// The one main map screen while it lives.
extern CMainMapScreen* theMainMapScreen;
// 1 until the first paint of the map (or the numeric data screen).
extern int32_t theFirstPaint;

// The open-screen count: screens shown over the main map.
int32_t cycOpenScreenCount();
void cycAddOpenScreen(int32_t delta);
