// The message box and the GPS status popup, headless on the device's
// pictures: their golden images, every way a box closes with the answer its
// opener reads, the power watch on the simulated device, and the popup's
// blinking battery, its hiding under another box and its time row.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "common/ui/widgets/image_button.h"
#include "cycling/app/screens/gps_status_popup.h"
#include "cycling/app/screens/message_box.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_settings.h"
#include "hwlib/tq880api.h"
#include "tests/cycling/app/cycling_widget_fixture.h"

namespace {

// What the opener's handler for code 2 read off the box.
struct Answer {
    int32_t closed = 0;
    int32_t result = -1;
};

class Boxes : public CyclingWidgetTest {
protected:
    void TearDown() override {
        theHeading = 0;
        CyclingWidgetTest::TearDown();
    }
    // A box whose answer lands in `answer` when it closes.
    CMessageBox* open(int32_t buttons, int32_t timeout, Answer* answer) {
        auto* box = new CMessageBox(theCommonImages, 21, buttons, timeout, 1);
        box->Show();
        box->AddMessageHandler(UI_MSG_DESTROY, answer, readAnswer, box);
        return box;
    }
    static void readAnswer(void* answer, const UiEvent&, void* box) {
        auto* a = static_cast<Answer*>(answer);
        a->closed = 1;
        if (box) a->result = static_cast<CMessageBox*>(box)->result;
    }
    void centreTap(CWidget* w) { tap(w->GetX() + w->GetWidth() / 2, w->GetY() + w->GetHeight() / 2); }
};

TEST_F(Boxes, GoldenDimmedTwoButtonBox) {
    paintBackdrop();
    Answer answer;
    CMessageBox* box = open(CYC_BOX_TWO_BUTTONS, 0, &answer);
    pump();
    expectGolden("cycling_message_box.png");
    // A second paint draws the box again without dimming twice.
    const Rgb565 dimmed = pixel(2, 2);
    box->SetImage(21);
    pump();
    EXPECT_EQ(pixel(2, 2), dimmed);
    EXPECT_EQ(box->TimeoutTimer(), -1) << "no time-out";
    box->Destroy();  // while the answer still exists
    pump();
}

TEST_F(Boxes, LayoutOfButtonsAndBoxHeight) {
    Answer answer;
    CMessageBox* two = open(CYC_BOX_TWO_BUTTONS, 0, &answer);
    // 48 high picture + 2 x (8 + 2), and the 36-high button row + 8.
    EXPECT_EQ(two->BoxHeight(), 48 + 20 + 44);
    const int32_t buttonY = (displayHeight() - 112) / 2 + 112 - 36 - 12;
    ASSERT_NE(two->LeftButton(), nullptr);
    ASSERT_NE(two->RightButton(), nullptr);
    EXPECT_EQ(two->LeftButton()->GetX(), 22);
    EXPECT_EQ(two->LeftButton()->GetY(), buttonY);
    EXPECT_EQ(two->RightButton()->GetX(), kWidth - 84 - 22);
    two->Destroy();
    pump();
    CMessageBox* one = open(CYC_BOX_ONE_BUTTON_ALT, 0, &answer);
    EXPECT_EQ(one->LeftButton(), nullptr);
    ASSERT_NE(one->RightButton(), nullptr);
    EXPECT_EQ(one->RightButton()->GetX(), (kWidth - 84) / 2);
    EXPECT_EQ(one->RightButton()->stateImages[UI_STATE_NORMAL], CYC_PIC_BUTTON_RIGHT);
    one->Destroy();
    pump();
    CMessageBox* none = open(CYC_BOX_NO_BUTTON, 0, &answer);
    EXPECT_EQ(none->BoxHeight(), 48 + 20);
    EXPECT_EQ(none->RightButton(), nullptr);
    none->Destroy();
    pump();
}

TEST_F(Boxes, EveryWayOfClosingGivesItsAnswer) {
    // The time-out of a two-button box answers as the left button does.
    hostClockSetSpeed(100);
    Answer timedOut;
    CMessageBox* box = open(CYC_BOX_TWO_BUTTONS, 1, &timedOut);
    EXPECT_GE(box->TimeoutTimer(), 0);
    runUntil([&] { return timedOut.closed != 0; });
    EXPECT_EQ(timedOut.result, 0);
    hostClockReset();

    // The only button, through the window manager's pen input.
    Answer clicked;
    box = open(CYC_BOX_ONE_BUTTON, 0, &clicked);
    pump();
    centreTap(box->RightButton());
    EXPECT_EQ(clicked.closed, 1);
    EXPECT_EQ(clicked.result, 1);

    // The right and left buttons of a two-button box.
    Answer right, left;
    box = open(CYC_BOX_TWO_BUTTONS, 0, &right);
    pump();
    centreTap(box->RightButton());
    EXPECT_EQ(right.result, 1);
    box = open(CYC_BOX_TWO_BUTTONS, 0, &left);
    pump();
    centreTap(box->LeftButton());
    EXPECT_EQ(left.result, 0);
    EXPECT_EQ(left.closed, 1);

    // The back key.
    Answer back;
    box = open(CYC_BOX_TWO_BUTTONS, 0, &back);
    pump();
    press(UI_KEY_BACK);
    EXPECT_EQ(back.closed, 1);
    EXPECT_EQ(back.result, 0);
    EXPECT_EQ(uiGetScreenCount(), 0);
}

TEST_F(Boxes, ShowMessageReportsToTheOpenerAfterItsTimeOut) {
    hostClockSetSpeed(100);
    Answer answer;
    EXPECT_EQ(cycShowMessage(theCommonImages, 21, 1, 0, UI_MSG_DESTROY, &answer, readAnswer, nullptr), 0);
    EXPECT_EQ(uiGetScreenCount(), 1);
    runUntil([&] { return answer.closed != 0; });
    EXPECT_EQ(uiGetScreenCount(), 0);
    hostClockReset();
}

// The power watch on the simulated device: a tick on battery keeps the
// box, the first tick after external power closes it.
TEST_F(Boxes, PowerWatchClosesWhenExternalPowerComes) {
    hostSetSetting("PLATFORM", "device");
    const int32_t kind = thePlatformKind;
    thePlatformKind = DEV_PLATFORM_BOARD;
    ASSERT_NE(pwrOpenDevice(), 0);
    ASSERT_TRUE(hostSetDeviceState("BVL1.status", "0"));
    hostClockSetSpeed(50);

    Answer answer;
    CMessageBox* box = open(CYC_BOX_ONE_BUTTON, 0, &answer);
    box->WatchPower();
    EXPECT_GE(box->PowerTimer(), 0);
    int ticks = 0;
    box->AddMessageHandler(
        UI_MSG_TICK, &ticks, [](void* n, const UiEvent&, void*) { ++*static_cast<int*>(n); }, nullptr);
    runUntil([&] { return ticks >= 1; });
    EXPECT_EQ(answer.closed, 0) << "on battery the box stays";
    ASSERT_TRUE(hostSetDeviceState("BVL1.status", "1"));
    const int seen = ticks;
    runUntil([&] { return answer.closed != 0; });
    EXPECT_EQ(ticks, seen + 1) << "closed by the next tick";
    EXPECT_EQ(answer.result, 0);

    pwrCloseDevice();
    thePlatformKind = kind;
    hostClockReset();
    hostSetSetting("PLATFORM", nullptr);
}

class Popup : public Boxes {
protected:
    void SetUp() override {
        Boxes::SetUp();
        // 04:05 UTC on 31 December 2009: 13:05 local, 12 satellites.
        GpsFix& fix = nav.position.fix;
        fix.valid = 1;
        fix.satellitesUsed = 12;
        fix.year = 2009, fix.month = 12, fix.day = 31, fix.hour = 4, fix.minute = 5;
        nav.stateWord = 1;
        theHeading = 40;
    }
    void TearDown() override {
        if (m_board) {
            pwrCloseDevice();
            thePlatformKind = m_kind;
            hostSetSetting("PLATFORM", nullptr);
        }
        Boxes::TearDown();
    }
    void charging() {
        hostSetSetting("PLATFORM", "device");
        m_kind = thePlatformKind;
        thePlatformKind = DEV_PLATFORM_BOARD;
        m_board = true;
        ASSERT_NE(pwrOpenDevice(), 0);
        ASSERT_TRUE(hostSetDeviceState("BVL1.status", "1"));
    }
    // Pixels of the battery picture's place far from the box's interior
    // colour (a picture not drawn still shows a tenth through the interior).
    int batteryInk() {
        const int x = (kWidth - CYC_POPUP_WIDTH) / 2 + 13 + 32 + 10, y = (displayHeight() - CYC_POPUP_HEIGHT) / 2 + 13;
        const Rgb565 interior = pixel(x - 3, y + 2);
        int ink = 0;
        for (int j = y; j < y + 20; ++j)
            for (int i = x; i < x + 36; ++i) {
                const Rgb565 p = pixel(i, j);
                const int d = std::abs((p >> 11) - (interior >> 11)) * 8 +
                              std::abs(((p >> 5) & 63) - ((interior >> 5) & 63)) * 4 + std::abs((p & 31) - (interior & 31)) * 8;
                ink += d > 100;
            }
        return ink;
    }
    bool m_board = false;
    int32_t m_kind = 0;
};

TEST_F(Popup, GoldenTwelveHourAfternoonWhileCharging) {
    settings.clock12h = 1;
    charging();
    paintBackdrop();
    auto* popup = new CGpsStatusPopup();
    popup->Show();
    pump();
    expectGolden("cycling_gps_popup.png");
    EXPECT_GE(popup->TickTimer(), 0);
}

TEST_F(Popup, ChargingBatteryBlinksAcrossTicks) {
    charging();
    auto* popup = new CGpsStatusPopup();
    popup->Show();
    pump();
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        if (i) {
            uiPostEvent(UiEvent{UI_MSG_TICK, popup->GetHandle(), 0, 0, 0, 0, 0});
            pump();
        }
        shown.push_back(batteryInk() > 0);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    // On battery the picture stays.
    ASSERT_TRUE(hostSetDeviceState("BVL1.status", "0"));
    for (int i = 0; i < 2; ++i) {
        uiPostEvent(UiEvent{UI_MSG_TICK, popup->GetHandle(), 0, 0, 0, 0, 0});
        pump();
        EXPECT_GT(batteryInk(), 0);
    }
}

TEST_F(Popup, UnderAnotherBoxItHidesItsCloseButtonAndDrawsNothing) {
    auto* popup = new CGpsStatusPopup();
    popup->Show();
    pump();
    ASSERT_NE(popup->CloseButton(), nullptr);
    EXPECT_TRUE(popup->CloseButton()->IsVisible());
    nav.stateWord = 2;
    // Something else draws where the popup lies; the popup leaves it.
    for (int y = 0; y < displayHeight(); ++y)
        for (int x = 0; x < kWidth; ++x) *canvas->PixelAddress(x, y) = 0x07E0;
    uiPostEvent(UiEvent{UI_MSG_TICK, popup->GetHandle(), 0, 0, 0, 0, 0});
    pump();
    popup->Invalidate();
    pump();
    EXPECT_FALSE(popup->CloseButton()->IsVisible());
    EXPECT_EQ(pixel(kWidth / 2, displayHeight() / 2), 0x07E0);
    EXPECT_EQ(pixel(kWidth - 30, (displayHeight() - 120) / 2 + 5), 0x07E0);
    // Back on top: the button and the box come back.
    nav.stateWord = 1;
    uiPostEvent(UiEvent{UI_MSG_TICK, popup->GetHandle(), 0, 0, 0, 0, 0});
    pump();
    EXPECT_TRUE(popup->CloseButton()->IsVisible());
    EXPECT_NE(pixel(kWidth / 2, displayHeight() / 2), 0x07E0);
    // The close button closes it.
    centreTap(popup->CloseButton());
    EXPECT_EQ(uiGetScreenCount(), 0);
}

TEST(PopupRules, ReceptionAndBattery) {
    struct {
        int32_t pdop, satellites, level;
    } reception[] = {{29, 7, 3}, {29, 6, 0}, {30, 6, 2}, {70, 12, 2}, {50, 5, 1}, {50, 0, 0},
                     {71, 1, 1}, {255, 0, 0}, {0, 9, 3}};
    for (const auto& r : reception)
        EXPECT_EQ(cycReceptionLevel(r.pdop, r.satellites), r.level) << r.pdop << " " << r.satellites;
    struct {
        int32_t status, level, index;
    } battery[] = {{0, 26, 3}, {0, 25, 2}, {0, 11, 2}, {0, 10, 1}, {0, 1, 1}, {0, 0, 0}, {0, -5, 0},
                   {1, 3, 4},  {2, 3, 3},  {3, 90, 0}, {5, 90, 0}, {6, 90, 3}, {6, 5, 1}};
    for (const auto& b : battery)
        EXPECT_EQ(cycBatteryLevelIndex(b.status, b.level), b.index) << b.status << " " << b.level;
}

}  // namespace
