// The compass calibration screen over the simulated compass: the start
// button, the ten-second wait and its two outcomes.

#include <gtest/gtest.h>

#include <string>

#include "golf/app/golf_hooks.h"
#include "golf/app/tools/golf_compass_calibration_screen.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

namespace {

// Walks the calibration screen through both outcomes by hand. The compass is simulated as device
// state under the COM7 keys, which the tests set before a tap or a tick and read back afterwards.
// The device clock is slowed almost to a stop, so each result comes from a direct call to OnTimer.
// SetUp puts in the screen's texts and opens the devices before a test creates its screen; the
// tests then tap, pump and compare the screen's flags, buttons and boxes.
class GolfCalibrationTest : public GolfDeviceTest {
protected:
    int displayHeight() const override { return 400; }
    void SetUp() override {
        GolfDeviceTest::SetUp();
        // The result timer waits on the device clock; the test takes its place.
        hostClockSetSpeed(0.00001);
        StringArcLanguage strings;
        // Entries 13 to 17 are assigned below, so the group needs at least 18; entries 0 to 12
        // stay empty.
        strings.groups[2].resize(18);
        strings.groups[2][13] = "Compass calibration";
        strings.groups[2][14] = "Press OK, then turn the unit slowly";
        strings.groups[2][15] = "Calibrating";
        strings.groups[2][16] = "Calibration complete";
        strings.groups[2][17] = "Calibration failed";
        useGolfStrings(strings);
        golfOpenDevices();
    }
    void TearDown() override {
        // The devices close before the base fixture goes down, the reverse of SetUp.
        golfCloseDevices();
        GolfDeviceTest::TearDown();
    }
    static std::string text(const CGolfTextBox* box) {
        std::string s;
        // Each character is narrowed to one char, which is enough for the ASCII texts set in
        // SetUp.
        for (int32_t i = 0; i < box->GetLength(); ++i) s += static_cast<char>(box->GetText()[i]);
        return s;
    }
    // The first button's middle, in display coordinates.
    void tapButton(const CGolfButton* button) {
        // The button's y counts from below the status bar, so the bar's height is added; x needs
        // no shift. The retry test uses this for the second button too.
        tap(button->x + button->width / 2, GOLF_STATUS_HEIGHT + button->y + button->height / 2);
    }
};

}  // namespace

TEST_F(GolfCalibrationTest, AlreadyCalibratedSendsNoResetAndTheFirstButtonCloses) {
    ASSERT_TRUE(hostSetDeviceState("COM7.calibrated", "1"));
    // A known value, so the check after the tap can tell that the start wrote nothing here.
    ASSERT_TRUE(hostSetDeviceState("COM7.calibrate_until", "0"));
    auto* screen = new CGolfCompassCalibrationScreen(nullptr);
    screen->Show();
    pump();
    EXPECT_EQ(text(screen->headingBox), "Compass calibration");
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->visible, 1);
    expectGoldenPixels("golf_compass_calibration_start.png", canvas->PixelAddress(0, 0), kWidth, 400, kWidth);

    tapButton(screen->firstButton);
    EXPECT_EQ(screen->calibrating, 1);
    EXPECT_EQ(screen->calibrated, 1);
    EXPECT_GE(screen->timerSlot, 0);
    EXPECT_EQ(screen->firstButton->visible, 0);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->visible, 0);
    EXPECT_EQ(text(screen->statusBox), "Calibrating");
    EXPECT_EQ(hostDeviceState("COM7.calibrate_until"), "0") << "a calibrated compass is not reset";
    EXPECT_EQ(hostDeviceState("COM7.calibrated"), "1");

    screen->OnTimer(UiEvent{});
    pump();
    EXPECT_EQ(screen->calibrating, 0);
    EXPECT_EQ(screen->timerSlot, -1);
    EXPECT_EQ(text(screen->messageBox), "Calibration complete");
    // The status line is emptied with a single space, not with an empty string.
    EXPECT_EQ(text(screen->statusBox), " ");
    EXPECT_EQ(screen->firstButton->visible, 1);
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->visible, 0);
    expectGoldenPixels("golf_compass_calibration_done.png", canvas->PixelAddress(0, 0), kWidth, 400, kWidth);

    // The same button that started the calibration now closes the screen, so this test needs no
    // Destroy.
    tapButton(screen->firstButton);
    pump();
    EXPECT_EQ(golfGetScreenCount(), 0);
}

TEST_F(GolfCalibrationTest, UncalibratedCompassIsResetAndOffersRetry) {
    ASSERT_TRUE(hostSetDeviceState("COM7.calibrated", "0"));
    auto* screen = new CGolfCompassCalibrationScreen(nullptr);
    screen->Show();
    pump();
    tapButton(screen->firstButton);
    EXPECT_EQ(screen->calibrated, 0);
    EXPECT_NE(hostDeviceState("COM7.calibrate_until"), "0") << "the calibration was started";
    // A tick while hidden (under a notice) waits for the next one.
    screen->Hide();
    screen->OnTimer(UiEvent{});
    // Still calibrating: the hidden tick did not use up the result, and the same call after Show
    // delivers it.
    EXPECT_EQ(screen->calibrating, 1);
    screen->Show();
    screen->OnTimer(UiEvent{});
    pump();
    EXPECT_EQ(text(screen->messageBox), "Calibration failed");
    EXPECT_EQ(screen->secondButton->visible, 1);
    EXPECT_EQ(screen->firstButton->visible, 0);
    // After a failure the right title button comes back, while after a success it stays hidden.
    EXPECT_EQ(screen->titleButtons[GOLF_TITLE_RIGHT]->visible, 1);

    // Retry; the compass finishes meanwhile; a second result closes nothing
    // by itself.
    tapButton(screen->secondButton);
    EXPECT_EQ(screen->calibrating, 1);
    EXPECT_EQ(screen->secondButton->visible, 0);
    // Set after the retry tap and before the tick, so calibrated turning 1 shows that the compass
    // is asked again when the result is due.
    ASSERT_TRUE(hostSetDeviceState("COM7.calibrated", "1"));
    screen->OnTimer(UiEvent{});
    pump();
    EXPECT_EQ(screen->calibrated, 1);
    EXPECT_EQ(screen->firstButton->visible, 1);
    EXPECT_EQ(golfGetScreenCount(), 1);
    screen->Destroy();
    pump();
}
