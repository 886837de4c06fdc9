#pragma once
// The compass calibration screen: the first button starts the compass's own
// calibration (the device is turned about while it runs) and ten seconds
// later the screen reports whether the compass is calibrated. Once it is,
// the first button closes the screen; otherwise a retry button starts
// again. The back button is hidden while the result is awaited.
//
// The opener hides itself and shows this screen; it learns of the close
// through the screen's destroy event.

#include <cstdint>

#include "golf/app/widgets/golf_button.h"
#include "golf/app/widgets/golf_screen.h"
#include "golf/app/widgets/golf_text_box.h"

// MENU565 pictures of the calibration screen.
enum : int32_t {
    GOLF_PIC_CALIBRATION_BACKGROUND = 4,
    GOLF_PIC_CALIBRATING = 72,
    GOLF_PIC_CALIBRATION_OK = 73,     // 74 pressed
    GOLF_PIC_CALIBRATION_RETRY = 75,  // 76 pressed
    GOLF_PIC_CALIBRATION_BUTTON_SIZE = 85,
};
// Texts of string group 2.
enum : int32_t {
    GOLF_TEXT_CALIBRATION_TITLE = 13,
    GOLF_TEXT_CALIBRATION_START = 14,
    GOLF_TEXT_CALIBRATION_RUNNING = 15,
    GOLF_TEXT_CALIBRATION_DONE = 16,
    GOLF_TEXT_CALIBRATION_FAILED = 17,
};
constexpr int32_t GOLF_CALIBRATION_WAIT_MS = 10000;

class CGolfCompassCalibrationScreen : public CGolfScreen {
public:
    explicit CGolfCompassCalibrationScreen(CWidget* parent);
    // Stops the result timer when it still runs.
    ~CGolfCompassCalibrationScreen() override;

    void Paint(const UiEvent& event) override;
    void OnPenDown(const UiEvent& event) override;
    void OnPenUp(const UiEvent& event) override;
    // The result after the wait: ignored while the screen is hidden (the
    // timer comes again).
    void OnTimer(const UiEvent& event);

    CGolfTextBox* headingBox = nullptr;
    CGolfTextBox* messageBox = nullptr;
    CGolfTextBox* statusBox = nullptr;
    CGolfButton* firstButton = nullptr;   // start, and close once calibrated
    CGolfButton* secondButton = nullptr;  // retry
    int32_t calibrating = 0;
    int32_t timerSlot = -1;
    int32_t calibrated = 0;  // the compass's last answer

private:
    void StartCalibration(CGolfButton* released);
    void StopTimer();
};
