#pragma once
// The golf tool screens on the device's own pictures and the full display:
// the golf strings they show, the compass and step drivers open, and the
// shell state they read put back after each test. The device clock is
// slowed, so the screens' threads stay asleep and the test drives the
// handlers itself; tests that replay GPS run the clock again.

#include <string>

#include "golf/app/golf_hooks.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/tools/golf_tool_screen.h"
#include "golf/app/widgets/golf_message_box.h"
#include "host/host_clock.h"
#include "host/host_device.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"

class GolfToolTest : public GolfDeviceTest {
protected:
    static constexpr int kDisplayHeight = 400;
    int displayHeight() const override { return kDisplayHeight; }

    void SetUp() override {
        GolfDeviceTest::SetUp();
        hostClockSetSpeed(0.00001);
        StringArcLanguage strings;
        strings.groups[3].resize(24);
        strings.groups[3][11] = "Reset the pedometer?";
        strings.groups[3][12] = "The pedometer was reset";
        strings.groups[3][23] = "No GPS position";
        useGolfStrings(strings);
        golfOpenDevices();
        savedGpsConfig = theGpsConfig;
        theGpsReceiver = nullptr;
        theNoFixCount = 0;
        theLiveScreenShown = 0;
        golfPublishSharedFix(GpsFix{});
    }
    void TearDown() override {
        golfCloseDevices();
        theGpsReceiver = nullptr;
        theGpsConfig = savedGpsConfig;
        theNoFixCount = 5;
        theLiveScreenShown = 0;
        theStatusDark = 0;
        golfPublishSharedFix(GpsFix{});
        hostSetSetting("SERIAL_COM7", nullptr);
        GolfDeviceTest::TearDown();
    }

    static GpsFix fixAt(double latitude, double longitude, int32_t valid = 1) {
        GpsFix fix = {};
        fix.valid = valid;
        fix.latitude = latitude;
        fix.longitude = longitude;
        return fix;
    }
    // A screen shown and painted.
    template <class Screen>
    Screen* open() {
        auto* screen = new Screen(nullptr);
        screen->Show();
        pump();
        return screen;
    }
    void close(CWidget* screen) {
        screen->Destroy();
        pump();
    }
    // Title buttons in display coordinates.
    static constexpr int kTitleY = kDisplayHeight - 30;
    static constexpr int kMiddleX = 120, kRightX = 200;
    void tapDrawItem(const CDrawItem* item) {
        tap(item->x + item->width / 2, GOLF_STATUS_HEIGHT + item->y + item->height / 2);
    }
    void expectScreenGolden(const std::string& name) {
        expectGoldenPixels(name, canvas->PixelAddress(0, 0), kWidth, kDisplayHeight, kWidth);
    }

    GpsConfig savedGpsConfig = {};
};
