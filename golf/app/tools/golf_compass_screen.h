#pragma once
// The compass screen: the device's heading as three digits with its
// octant, a rose whose needle points north, and while GPS is available the
// position in degrees, minutes and seconds. The compass is read four times
// a second; inside the island areas the magnetic declination at a valid
// fix is added. The middle title button opens the calibration screen.

#include <atomic>
#include <cstdint>

#include "golf/app/tools/golf_tool_screen.h"

// The last reading of the compass and the heading shown (whole degrees).
extern std::atomic<int32_t> theCompassRaw;
extern std::atomic<int32_t> theCompassHeading;

// Pictures: MENU565 background and title buttons, MENU4444 glyphs.
enum : int32_t {
    GOLF_PIC_COMPASS_BACKGROUND = 9,   // MENU565
    GOLF_PIC_COMPASS_CALIBRATE = 66,   // MENU565, 67 pressed
    GOLF_PIC_HEADING_WIDTH = 19,
    GOLF_PIC_HEADING_DIGITS = 20,  // '0' .. '9'
    GOLF_PIC_HEADING_DEGREE = 30,
    GOLF_PIC_OCTANT_E = 31,
    GOLF_PIC_OCTANT_N = 32,
    GOLF_PIC_OCTANT_S = 33,
    GOLF_PIC_OCTANT_W = 34,
};
constexpr uint32_t GOLF_COMPASS_PERIOD_MS = 250;

// The pictures of the heading's three places (-1 for a blank first place)
// and of its octant (one or two letters, -1 for none).
void golfHeadingPictures(int32_t heading, int32_t places[3], int32_t octant[2]);
// The heading shown for a raw reading: with a valid fix inside the island
// areas the declination there (truncated) is added.
int32_t golfCompassHeading(int32_t raw, const GpsFix& fix);

class CGolfCompassScreen : public CGolfToolScreen {
public:
    explicit CGolfCompassScreen(CWidget* parent);
    ~CGolfCompassScreen() override;

    void Paint(const UiEvent& event) override;
    void OnTitleButton(int32_t button) override;
    void OnGpsMsg(const UiEvent& event);
    void OnCompassMsg(const UiEvent& event);
    void DrawHeading(int32_t heading);
    void DrawRose(int32_t heading);
    void DrawPosition();

    FontHandle font = -1;
    int32_t latitudeHemisphere = -1;   // 0 north, 2 south
    int32_t longitudeHemisphere = -1;  // 1 east, 3 west

private:
    // One pass of the compass thread: reads the compass; true to post.
    static bool CompassThread(CGolfToolScreen* screen, CGolfToolThread* thread);
    void DrawPositionRow(int32_t letter, double value, int32_t y);
    CGolfToolThread m_compassThread;
};
