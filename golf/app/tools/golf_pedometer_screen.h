#pragma once
// The pedometer screen: the walk totals the root screen counts from the
// device's step counter (steps, kilocalories, and the distance from the
// steps and the step length of the settings), as rows of glyph pictures.
// The middle title button resets the counter and the totals after a
// question.

#include <atomic>
#include <cstdint>

#include "golf/app/root/golf_root_screen.h"
#include "golf/app/tools/golf_tool_screen.h"

// Pictures: MENU565 background and title buttons, MENU4444 rows.
enum : int32_t {
    GOLF_PIC_PEDOMETER_BACKGROUND = 8,  // MENU565
    GOLF_PIC_PEDOMETER_RESET = 50,      // MENU565, 51 pressed
    GOLF_PIC_PEDOMETER_LINE = 67,
    GOLF_PIC_PEDOMETER_STEPS = 68,
    GOLF_PIC_PEDOMETER_CALORIES = 70,
    GOLF_PIC_PEDOMETER_DISTANCE = 71,
    GOLF_PIC_PEDOMETER_KCAL = 72,
    GOLF_PIC_PEDOMETER_KM = 73,
    GOLF_PIC_PEDOMETER_STEP_UNIT = 74,
    GOLF_PIC_PEDOMETER_DIGITS = 75,  // '0' .. '9'
    GOLF_PIC_PEDOMETER_POINT = 85,
};
// Group 3 texts: the reset question and its notice.
enum : int32_t {
    GOLF_TEXT_RESET_QUESTION = 11,
    GOLF_TEXT_RESET_DONE = 12,
};
constexpr uint32_t GOLF_PEDOMETER_MAX = 99999;
constexpr int32_t GOLF_PEDOMETER_MAX_KM = 999;

enum : int32_t {
    GOLF_PEDOMETER_ROW_STEPS = 0,
    GOLF_PEDOMETER_ROW_CALORIES = 1,
    GOLF_PEDOMETER_ROW_DISTANCE = 2,
};

// The text of a row as the screen draws it ('c' stands for the decimal
// point), into out (at least 16 bytes).
void golfPedometerText(int32_t row, const WalkStats& walk, int32_t km, int32_t tenths, char* out);
// Whole kilometres and tenths beyond them walked in steps of strideCm.
void golfPedometerDistance(uint32_t steps, uint32_t strideCm, int32_t* km, int32_t* tenths);

class CGolfPedometerScreen : public CGolfToolScreen {
public:
    explicit CGolfPedometerScreen(CWidget* parent);
    ~CGolfPedometerScreen() override;

    void Paint(const UiEvent& event) override;
    void OnTitleButton(int32_t button) override;
    void OnStepTick(const UiEvent& event);
    void DrawRows();
    void DrawNumber(int32_t row, int32_t baselineY);
    static void OnResetConfirmed(void* target, const UiEvent& event, void* context);
    // Whether the step thread posts: past 999 km the display stands still,
    // until a reset brings it back.
    bool StepsWanted() const { return km.load() <= GOLF_PEDOMETER_MAX_KM; }

    int32_t resetShown = 0;
    WalkStats walk = {};
    // Read by the step thread, which rests while the distance is past 999 km.
    std::atomic<int32_t> km{0};
    int32_t tenths = 0;
    int32_t resetDone = 0;

private:
    // One pass of the step thread: true to post.
    static bool StepThread(CGolfToolScreen* screen, CGolfToolThread* thread);
    CGolfToolThread m_stepThread;
};
