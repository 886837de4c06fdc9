#pragma once
// The GPS status popup of the map screens: a framed box over the dimmed map
// with the reception, the battery (blinking while it charges), the heading,
// and the local date and time, drawn again every second. While another box
// lies over it (two or more screens counted above the map) it draws nothing.

#include <cstdint>

#include "common/ui/widgets/screen.h"

class CImageButton;

// Pictures of theMapDecoImages.
enum : int32_t {
    CYC_PIC_POPUP_CLOSE = 2,
    CYC_PIC_POPUP_CLOSE_PRESSED = 3,
    CYC_PIC_BATTERY_EMPTY = 80,  // 80 to 83 by level
    CYC_PIC_BATTERY_CHARGING = 84,
    CYC_PIC_HEADING_FIRST = 101,    // 16 pictures, 101 centred on north
    CYC_PIC_RECEPTION_NONE = 117,   // 117 to 120, 120 the best
    CYC_PIC_DATE_DIGIT_FIRST = 250,  // "0" to "9"
    CYC_PIC_DATE_DOT = 260,
    CYC_PIC_TIME_COLON = 261,
    CYC_PIC_TIME_AM = 263,
    CYC_PIC_TIME_PM = 264,
};
constexpr int32_t CYC_POPUP_WIDTH = 222;
constexpr int32_t CYC_POPUP_HEIGHT = 120;

// The status bar's reception rule: 0 (none) to 3 (best) from the GSA's
// PDOP x 10 and the satellites of the fix.
int32_t cycReceptionLevel(int32_t pdop10, int32_t satellites);
// The battery picture's offset from CYC_PIC_BATTERY_EMPTY (0 to 4, 4
// charging) by power status and level.
int32_t cycBatteryLevelIndex(int32_t powerStatus, int32_t level);

class CGpsStatusPopup : public CScreen {
public:
    CGpsStatusPopup();
    ~CGpsStatusPopup() override;

    void OnClose(const UiEvent& event) override;
    void Paint(const UiEvent& event) override;

    CImageButton* CloseButton() const { return m_closeButton; }
    int32_t TickTimer() const { return m_timer; }

private:
    void OnTick(const UiEvent& event);
    // Draws the run of date and time glyphs of the text from x; returns the
    // height of the last glyph drawn.
    int32_t DrawDate(int32_t x, int32_t y, const char* text);
    void DrawTime(int32_t x, int32_t y, const char* text);
    static void OnCloseButtonGone(void* popup, const UiEvent& event, void* context);

    int32_t m_timer = -1;
    int32_t m_dimPending = 1;
    int32_t m_blinkPhase = 1;
    CImageButton* m_closeButton = nullptr;
};
