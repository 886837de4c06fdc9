/*
 * Runs one timed wait around the compass's calibration calls: a tap on the visible button starts
 * it, and the timeout handler asks for the result and offers a close or a retry. The slot number
 * is the gate, 0 or more only while a wait runs, and the timeout handler is registered along with
 * it. The last answer then decides whether the next tap closes the screen or starts another wait.
 */
#include "golf/app/tools/golf_compass_calibration_screen.h"

#include "common/ui/storage/store_strings.h"
#include "golf/app/golf_globals.h"
#include "hwlib/tq880api.h"

namespace {
constexpr int32_t kHeadingY = 36, kHeadingH = 24;
// The status box covers rows 75 to 134 and the message box rows 90 to 149, so they overlap. The
// code keeps one of them at a single space whenever the other has text.
constexpr int32_t kMessageY = 90, kStatusY = 75, kTextH = 60;
constexpr int32_t kButtonX = 55, kButtonY = 218;
constexpr int32_t kCalibratingX = 40, kCalibratingY = 123;
// The message background is light.
constexpr Rgb565 kTextColour = 0x0000;

CGolfTextBox* makeText(CWidget* parent, int32_t y, int32_t h, const char* text) {
    auto* box = new CGolfTextBox(parent, 0, y, parent->GetWidth(), h, text);
    box->textColour = kTextColour;
    box->transparent = 1;
    box->shrinkToFit = 1;
    box->Show();
    return box;
}

CGolfButton* makeButton(CWidget* owner, int32_t w, int32_t h, int32_t normal) {
    auto* button = new CGolfButton(owner, kButtonX, kButtonY, w, h);
    button->imageSet = theMenu565Images;
    button->normalImage = normal;
    button->pressedImage = normal + 1;
    return button;
}
}  // namespace

CGolfCompassCalibrationScreen::CGolfCompassCalibrationScreen(CWidget* parent) : CGolfScreen(parent, 1) {
    CGolfButton* back = titleButtons[GOLF_TITLE_RIGHT];
    back->normalImage = GOLF_PIC_BACK;
    back->pressedImage = GOLF_PIC_BACK_PRESSED;
    headingBox = makeText(this, kHeadingY, kHeadingH, storeGetString(GOLF_TEXT_CALIBRATION_TITLE));
    messageBox = makeText(this, kMessageY, kTextH, storeGetString(GOLF_TEXT_CALIBRATION_START));
    statusBox = makeText(this, kStatusY, kTextH, " ");
    int32_t w = 0, h = 0;
    // Both buttons take their size from one picture and share one position, since at most one of
    // them is shown at a time.
    GetImageSize(theMenu565Images, GOLF_PIC_CALIBRATION_BUTTON_SIZE, &w, &h);
    firstButton = makeButton(this, w, h, GOLF_PIC_CALIBRATION_OK);
    firstButton->Show();
    secondButton = makeButton(this, w, h, GOLF_PIC_CALIBRATION_RETRY);
}

CGolfCompassCalibrationScreen::~CGolfCompassCalibrationScreen() {
    StopTimer();
    delete firstButton;
    delete secondButton;
}

// Does nothing without a running wait, so the destructor can call it in any state. The base call
// is qualified because this method hides the base method of the same name.
void CGolfCompassCalibrationScreen::StopTimer() {
    if (timerSlot < 0) return;
    CWidget::StopTimer(timerSlot);
    timerSlot = -1;
    RemoveMessageHandler(GOLF_MSG_TIMEOUT, this,
                         uiMessageThunk<CGolfCompassCalibrationScreen, &CGolfCompassCalibrationScreen::OnTimer>,
                         nullptr);
}

void CGolfCompassCalibrationScreen::Paint(const UiEvent& event) {
    CGolfScreen::Paint(event);
    // Drawn back to front: the background goes first, or it would cover the buttons.
    DrawImage(0, 0, theMenu565Images, GOLF_PIC_CALIBRATION_BACKGROUND);
    if (calibrating) {
        DrawImage(kCalibratingX, kCalibratingY, theMenu565Images, GOLF_PIC_CALIBRATING);
    } else {
        firstButton->Draw();
        secondButton->Draw();
    }
    DrawTitleButtons();
}

void CGolfCompassCalibrationScreen::OnPenDown(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenDown(event);
    bool pressed = false;
    for (CGolfButton* button : {firstButton, secondButton})
        if (button->visible && button->HitTest(1, event.p3, event.p4)) pressed = true;
    if (pressed) {
        golfKeyClickIfEnabled();
        Invalidate();
    }
}

void CGolfCompassCalibrationScreen::OnPenUp(const UiEvent& event) {
    if (!TakesTaps()) return;
    CGolfScreen::OnPenUp(event);
    CGolfButton* released = nullptr;
    for (CGolfButton* button : {firstButton, secondButton}) {
        if (!button->visible) continue;
        // Each visible button is told of the release, but only the first clicked one is acted on.
        button->HitTest(0, event.p3, event.p4);
        if (button->clicked && !released) released = button;
    }
    if (!released) return;
    released->clicked = 0;
    if (calibrated == 1) {
        // The return keeps a screen that is being closed from starting another wait.
        Destroy();
        return;
    }
    StartCalibration(released);
}

void CGolfCompassCalibrationScreen::StartCalibration(CGolfButton* released) {
    // One wait at a time: a second start would leave a timer nobody stops.
    if (timerSlot >= 0) return;
    // The handler goes in before the timer starts, so the timeout finds it. If no slot comes back
    // it must be removed by hand, because StopTimer returns early on a negative slot.
    AddMessageHandler(GOLF_MSG_TIMEOUT, this,
                      uiMessageThunk<CGolfCompassCalibrationScreen, &CGolfCompassCalibrationScreen::OnTimer>,
                      nullptr);
    timerSlot = CWidget::StartTimer(GOLF_MSG_TIMEOUT, GOLF_CALIBRATION_WAIT_MS);
    if (timerSlot < 0) {
        // Without a timer no result would ever come and the screen could
        // not be left: stay as it was.
        RemoveMessageHandler(GOLF_MSG_TIMEOUT, this,
                             uiMessageThunk<CGolfCompassCalibrationScreen, &CGolfCompassCalibrationScreen::OnTimer>,
                             nullptr);
        Invalidate();
        return;
    }
    titleButtons[GOLF_TITLE_RIGHT]->Hide();
    // The other button is already hidden, so during the wait no tap can start or close anything
    // until OnTimer shows a button again.
    released->Hide();
    messageBox->SetTextA(" ");
    statusBox->SetTextA(storeGetString(GOLF_TEXT_CALIBRATION_RUNNING));
    calibrating = 1;
    calibrated = compCalibrateOK();
    // Only the answer 0 resets the calibration. A compass that already answers 1 keeps its state
    // but still goes through the whole wait and is asked again.
    if (calibrated == 0) compResetCalibration();
    Invalidate();
}

void CGolfCompassCalibrationScreen::OnTimer(const UiEvent&) {
    if (!IsVisible() || timerSlot < 0) return;
    // Ends the wait after one timeout and sets the slot back to -1; otherwise StartCalibration
    // would refuse a retry.
    StopTimer();
    calibrated = compCalibrateOK();
    calibrating = 0;
    statusBox->SetTextA(" ");
    // An answer other than 1 counts as a failure. Only then does the back button return, so the
    // user can leave uncalibrated.
    if (calibrated == 1) {
        messageBox->SetTextA(storeGetString(GOLF_TEXT_CALIBRATION_DONE));
        firstButton->Show();
        titleButtons[GOLF_TITLE_RIGHT]->Hide();
    } else {
        messageBox->SetTextA(storeGetString(GOLF_TEXT_CALIBRATION_FAILED));
        secondButton->Show();
        titleButtons[GOLF_TITLE_RIGHT]->Show();
    }
    Invalidate();
}
