#pragma once
// The distance screen: the straight distance from a stored start point to
// the current position, in yards or metres, as three digits. The middle
// title button makes the current position the start point, kept in the
// settings so that it survives a restart. Only valid fixes are taken, so a
// position without a navigation solution never becomes the start or the
// current position.

#include <cstdint>

#include "golf/app/tools/golf_tool_screen.h"
#include "golf/course/course_object.h"

// Pictures: MENU565 background; MENU4444 display, digits and title buttons.
enum : int32_t {
    GOLF_PIC_DISTANCE_BACKGROUND = 23,  // MENU565
    GOLF_PIC_DISTANCE_MEASURE = 11,     // 12 pressed
    GOLF_PIC_DISTANCE_BACK = 5,         // 6 pressed
    GOLF_PIC_NUMBER_DISPLAY = 164,
    GOLF_PIC_DISTANCE_DIGITS = 142,
};
// Group 3 text: no GPS, nothing to measure from.
constexpr int32_t GOLF_TEXT_NO_GPS = 23;

class CGolfDistanceScreen : public CGolfToolScreen {
public:
    explicit CGolfDistanceScreen(CWidget* parent);
    ~CGolfDistanceScreen() override;

    void Paint(const UiEvent& event) override;
    void OnTitleButton(int32_t button) override;
    void OnGpsMsg(const UiEvent& event);
    // Also brings the dashes when GPS is lost: no fix message comes then.
    void OnSecond(const UiEvent& event) override;
    // Sets the number display from the distance and the GPS state.
    void DrawDistance();

    CGolfButton* numberDisplay = nullptr;
    CLatLon start;
    CLatLon current;
    double distance = 0.0;  // metres, or yards when the unit is yards
    int32_t closing = 0;
    int32_t shownLost = -1;  // the GPS state of the last display

private:
    static void OnBoxClosed(void* target, const UiEvent& event, void* context);
    double Measure() const;
    void InvalidateDisplay();
};
