/*
 * Shows the walk totals as three rows of numbers built from glyph pictures, and resets them on
 * request. Once a second a thread may post a tick; its handler copies the totals, derives the
 * distance and invalidates the screen, and painting turns each value into text and each character
 * into a picture. A reset passes through two boxes: the answer to the question clears the totals
 * and raises a flag, and the next paint finds the flag and opens the notice.
 */
#include "golf/app/tools/golf_pedometer_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "golf/app/golf_globals.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/widgets/golf_message_box.h"

namespace {
constexpr uint32_t kStepPeriodMs = 1000;
constexpr int32_t kRight = 230, kLeft = 10, kGlyphGap = 2, kUnitGap = 5;

void onStepThunk(void* target, const UiEvent& event, void*) {
    static_cast<CGolfPedometerScreen*>(target)->OnStepTick(event);
}

// Rows: label pictures, the unit picture's bottom and the number's baseline.
struct Row {
    int32_t line;  // separator above, -1 none
    int32_t label;
    int32_t unit;
    int32_t unitBottom;
    int32_t baseline;
};
// The order must match the GOLF_PEDOMETER_ROW_ numbers, because the index into this table is also
// the row passed on to the text function.
constexpr Row kRows[3] = {
    {-1, GOLF_PIC_PEDOMETER_STEPS, GOLF_PIC_PEDOMETER_STEP_UNIT, 90, 95},
    {95, GOLF_PIC_PEDOMETER_CALORIES, GOLF_PIC_PEDOMETER_KCAL, 187, 192},
    {192, GOLF_PIC_PEDOMETER_DISTANCE, GOLF_PIC_PEDOMETER_KM, 284, 289},
};
constexpr int32_t kLabelBelowLine = 12, kFirstLabelY = 10, kLastLine = 289;
}  // namespace

// 12345 steps of 70 cm are 864150 cm, cut to 8641 m; that gives 8 km, and the remaining 641 m give
// 6 tenths. Everything is cut, not rounded.
void golfPedometerDistance(uint32_t steps, uint32_t strideCm, int32_t* km, int32_t* tenths) {
    // In 64 bits: four billion steps of ten metres must not wrap.
    const uint64_t metres = static_cast<uint64_t>(steps) * strideCm / 100;
    const double m = static_cast<double>(metres);
    // The kilometres stay a double until they have been limited, as the largest inputs give far
    // more than an int32_t holds.
    const double whole = std::trunc(m * 0.001);
    *km = whole > 2e9 ? 2000000000 : static_cast<int32_t>(whole);
    *tenths = static_cast<int32_t>(std::trunc((m - whole * 1000.0) * 0.01));
}

void golfPedometerText(int32_t row, const WalkStats& walk, int32_t km, int32_t tenths, char* out) {
    const size_t size = 16;
    switch (row) {
        case GOLF_PEDOMETER_ROW_STEPS:
            std::snprintf(out, size, "%u", walk.totalSteps >= GOLF_PEDOMETER_MAX ? GOLF_PEDOMETER_MAX : walk.totalSteps);
            break;
        case GOLF_PEDOMETER_ROW_CALORIES: {
            const double calories = walk.totalCalories;
            const bool over = !(calories <= double(GOLF_PEDOMETER_MAX));  // NaN shows the limit too
            // The limit is tested before the cast, so only values from 0 to 99999 are converted;
            // negative calories show as 0.
            std::snprintf(out, size, "%d",
                          over ? int32_t(GOLF_PEDOMETER_MAX) : calories > 0 ? int32_t(std::trunc(calories)) : 0);
            break;
        }
        default:
            // Compared in tenths of a kilometre: 999 km and 8 tenths make 9998 and are printed as
            // they are, anything higher becomes 999c9. The product needs 64 bits because km can
            // reach two billion.
            if (static_cast<int64_t>(km) * 10 + tenths < 9999)
                std::snprintf(out, size, "%dc%d", km, tenths);
            else
                std::snprintf(out, size, "%dc%d", GOLF_PEDOMETER_MAX_KM, 9);
            break;
    }
}

CGolfPedometerScreen::CGolfPedometerScreen(CWidget* parent) : CGolfToolScreen(parent) {
    SetTitlePictures(GOLF_TITLE_MIDDLE, theMenu565Images, GOLF_PIC_PEDOMETER_RESET);
    SetTitlePictures(GOLF_TITLE_RIGHT, theMenu565Images, GOLF_PIC_BACK);
    AddMessageHandler(GOLF_MSG_PEDOMETER, this, onStepThunk, nullptr);
    m_stepThread.Start(this, GOLF_MSG_PEDOMETER, kStepPeriodMs, StepThread);
}

CGolfPedometerScreen::~CGolfPedometerScreen() {
    // This thread reads km, so it is joined while the member still exists.
    m_stepThread.Stop();
    StopBaseThreads();
    RemoveMessageHandler(GOLF_MSG_PEDOMETER, this, onStepThunk, nullptr);
}

bool CGolfPedometerScreen::StepThread(CGolfToolScreen* screen, CGolfToolThread*) {
    return static_cast<CGolfPedometerScreen*>(screen)->StepsWanted();
}

void CGolfPedometerScreen::OnStepTick(const UiEvent&) {
    if (!IsVisible()) return;
    golfGetWalkStats(&walk);
    int32_t wholeKm = 0;
    // The result goes through a local because km is atomic and cannot be passed as a plain int32_t
    // pointer. Without settings the stride is 0, and so is the distance.
    golfPedometerDistance(walk.totalSteps, theGolfSettings ? theGolfSettings->options_.strideCm : 0, &wholeKm,
                          &tenths);
    km = wholeKm;
    Invalidate();
}

// Draws right-aligned in two passes: the first adds up the glyph widths to find the left edge, the
// second draws from there.
void CGolfPedometerScreen::DrawNumber(int32_t row, int32_t baselineY) {
    char text[16] = {};
    golfPedometerText(row, walk, km.load(), tenths, text);
    int32_t pictures[16] = {}, count = 0;
    for (const char* c = text; *c && count < 16; ++c) {
        if (*c >= '0' && *c <= '9') pictures[count++] = GOLF_PIC_PEDOMETER_DIGITS + (*c - '0');
        else if (*c == 'c') pictures[count++] = GOLF_PIC_PEDOMETER_POINT;
    }
    int32_t unitW = 0, unitH = 0, digitW = 0, digitH = 0, total = 0;
    // The kcal unit's width is used for every row, so that all the numbers end in the same column
    // whatever their own unit measures.
    GetImageSize(theMenu4444Images, GOLF_PIC_PEDOMETER_KCAL, &unitW, &unitH);
    GetImageSize(theMenu4444Images, GOLF_PIC_PEDOMETER_DIGITS, &digitW, &digitH);
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0, h = 0;
        GetImageSize(theMenu4444Images, pictures[i], &w, &h);
        total += w + (i ? kGlyphGap : 0);
    }
    // With a unit 30 wide and three digits of 12, total is 12 + 14 + 14 = 40 and x is 230 - 30 - 5
    // - 2 - 40 = 153.
    int32_t x = kRight - unitW - kUnitGap - kGlyphGap - total;
    // The decimal point is drawn from the same top as the digits, so its picture has to bring its
    // own vertical offset.
    const int32_t top = baselineY - digitH - kUnitGap;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0, h = 0;
        GetImageSize(theMenu4444Images, pictures[i], &w, &h);
        DrawImageBlended(x, top, theMenu4444Images, pictures[i]);
        x += w + kGlyphGap;
    }
}

void CGolfPedometerScreen::DrawRows() {
    for (int32_t row = 0; row < 3; ++row) {
        const Row& r = kRows[row];
        if (r.line >= 0) {
            DrawImageBlended(kLeft, r.line, theMenu4444Images, GOLF_PIC_PEDOMETER_LINE);
            DrawImageBlended(kLeft, r.line + kLabelBelowLine, theMenu4444Images, r.label);
        } else {
            DrawImageBlended(kLeft, kFirstLabelY, theMenu4444Images, r.label);
        }
        int32_t w = 0, h = 0;
        GetImageSize(theMenu4444Images, r.unit, &w, &h);
        // The unit picture is placed by its bottom right corner, so units of different sizes line
        // up at the right edge.
        DrawImageBlended(kRight - w, r.unitBottom - h, theMenu4444Images, r.unit);
        DrawNumber(row, r.baseline);
    }
    DrawImageBlended(kLeft, kLastLine, theMenu4444Images, GOLF_PIC_PEDOMETER_LINE);
}

void CGolfPedometerScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_PEDOMETER_BACKGROUND);
    DrawRows();
    DrawTitleButtons();
    if (resetDone) {
        resetShown = 1;
        // Cleared before the box opens, so that a later paint does not open a second one. The rows
        // drawn above already show the cleared totals.
        resetDone = 0;
        theLiveScreenShown = 0;
        golfOpenBox(this, CGolfMessageBox::ShowById(GOLF_TEXT_RESET_DONE, GOLF_BOX_OK, 1, 0, 0, 0, 0, 20),
                    golfOnChildClosed);
        return;
    }
    DrawLockMarks();
}

void CGolfPedometerScreen::OnTitleButton(int32_t button) {
    if (button != GOLF_TITLE_MIDDLE) return;
    // Nothing is reset yet; the answer arrives in OnResetConfirmed.
    theLiveScreenShown = 0;
    golfOpenBox(this, CGolfMessageBox::ShowById(GOLF_TEXT_RESET_QUESTION, GOLF_BOX_QUESTION, 0, 0, 0, 0, 0, 20),
                OnResetConfirmed);
}

void CGolfPedometerScreen::OnResetConfirmed(void* target, const UiEvent&, void* context) {
    auto* screen = static_cast<CGolfPedometerScreen*>(target);
    const auto* box = static_cast<const CGolfMessageBox*>(context);
    if (box && box->result == 1) {
        // The shared totals are cleared before the screen's copies, otherwise the next tick would
        // bring the old numbers back. Setting km to 0 also lets a resting step thread post again.
        golfResetWalkTotals();
        screen->walk = {};
        screen->km = 0;
        screen->tenths = 0;
        screen->resetDone = 1;
    } else {
        // Only a refusal makes the screen live again here. After a reset the notice is still to
        // come, and closing that one sets the flag.
        theLiveScreenShown = 1;
    }
    screen->Invalidate();
    screen->Show();
}
