#pragma once
// The satellite screen: the satellites the receiver uses for its fix, at
// most six and strongest first, each as its number and signal level and as
// a mark on a sky plot by azimuth and elevation; below them the position in
// degrees, minutes and seconds (the last one seen while the fix is not
// valid, none once GPS is lost).

#include <cstdint>

#include "golf/app/tools/golf_tool_screen.h"

// Pictures: MENU565 background with the plot, MENU4444 marks and labels.
enum : int32_t {
    GOLF_PIC_SATELLITE_BACKGROUND = 2,  // MENU565
    GOLF_PIC_SKY_PLOT = 102,            // its size places the plot; not drawn
    GOLF_PIC_SKY_MARK = 103,            // 103 .. 106 by signal
    GOLF_PIC_SKY_MARK_LAST = 106,
    GOLF_PIC_SIGNAL_LABEL = 107,
    GOLF_PIC_NUMBER_LABEL = 108,
};
constexpr int32_t GOLF_SATELLITES_SHOWN = 6;

// The satellites to list: used ones (in the GSA list), by SNR from the
// strongest, at most six; returns how many were written to prns.
int32_t golfSatelliteOrder(const GsaRecord& gsa, const GsvTable& gsv, int32_t prns[GOLF_SATELLITES_SHOWN]);

struct GolfSkyMark {
    int32_t x, y;     // the mark's centre, in the screen
    int32_t picture;  // 103 .. 106
};
// Where a satellite's mark goes on a plot sized by pictures 102 and 103.
GolfSkyMark golfSkyMark(int32_t azimuth, int32_t elevation, int32_t snr, int32_t w102, int32_t h102, int32_t w103);

// A position line ("N  35d30m00s"): the hemisphere letter, a space, the
// degrees in three places, minutes and seconds. out holds 32 bytes.
void golfPositionLine(double value, bool latitude, char* out);

class CGolfSatelliteScreen : public CGolfToolScreen {
public:
    explicit CGolfSatelliteScreen(CWidget* parent);
    ~CGolfSatelliteScreen() override;

    void Paint(const UiEvent& event) override;
    void OnGpsMsg(const UiEvent& event);
    void DrawSatelliteView();
    void DrawSkyMark(int32_t azimuth, int32_t elevation, int32_t snr);
    void DrawPosition();

    double lastLatitude = 0;
    double lastLongitude = 0;
    int32_t positionKnown = 0;

private:
    void DrawLine(const char* text, int32_t y);
    void DrawTwoDigits(int32_t value, int32_t y);
};
