#pragma once
// The settings screens on the device's own pictures and texts, at the
// device's display height, with the settings file in a record store under
// the device root, the backlight and USB drivers open and the tick thread's
// clock slowed so that only the test drives the ticks.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/ui/storage/store_record.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/settings/golf_keypad_screen.h"
#include "golf/app/settings/golf_settings_screen.h"
#include "host/host_clock.h"
#include "hwlib/tq880api.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"
#include "tools/device_catalogue.h"

class GolfSettingsTest : public GolfDeviceTest {
protected:
    static constexpr int kDisplayH = 400;
    int displayHeight() const override { return kDisplayH; }

    void SetUp() override {
        GolfDeviceTest::SetUp();
        hostClockSetSpeed(0.00001);
        theCanvas = canvas.get();
        useGolfStrings(deviceTexts());
        std::filesystem::create_directories(root.hostPath("System"));
        store = std::make_unique<CRecordStore>();
        ASSERT_EQ(store->Open(theSettingsPath), 1);
        theRecordStore = store.get();
        ASSERT_TRUE(blOpenDevice());
        ASSERT_TRUE(usbOpenDevice());
        theLockDisplayTaken = 0;
        theStatusMetres = 0;
    }
    void TearDown() override {
        GolfDeviceTest::TearDown();
        theRecordStore = nullptr;
        store.reset();
        blCloseDevice();
        usbCloseDevice();
        theCanvas = nullptr;
        theLockDisplayTaken = 0;
        theStatusMetres = 0;
        hostClockReset();
    }

    // The golf texts of the device data set.
    static StringArcLanguage deviceTexts() {
        std::vector<CatalogueEntry> catalogue;
        std::string error;
        EXPECT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &catalogue, &error)) << error;
        StringArcLanguage language;
        for (const CatalogueEntry& e : catalogue) {
            if (e.archive != "golf" || !catalogueIsText(e)) continue;
            std::vector<std::string>& group = language.groups[e.group];
            if (group.size() <= static_cast<size_t>(e.number)) group.resize(e.number + 1);
            group[e.number] = e.text;
        }
        return language;
    }

    // The settings screen as the main menu opens it, after its first tick.
    CGolfSettingsScreen* openSettings() {
        auto* screen = static_cast<CGolfSettingsScreen*>(golfMakeSettingsScreen());
        screen->AddMessageHandler(GOLF_MSG_TICK, &ticks, countTick, nullptr);
        screen->Show();
        // The thread posts its first tick at once and then sleeps on the
        // slowed clock, so the wait for it runs on real time: a sleep of the
        // device's clock would last 100 s here.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ticks == 0 && std::chrono::steady_clock::now() < limit) {
            pump();
            if (ticks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(ticks, 1);
        pump();
        return screen;
    }
    static void countTick(void* count, const UiEvent&, void*) { ++*static_cast<int*>(count); }

    // Display coordinates: a settings list row, a tab, a menu-list row of
    // the choice and option screens, the back button.
    static int settingsRowY(int row) { return GOLF_STATUS_HEIGHT + 62 + row * 38 + 19; }
    static int tabX(int tab) { return tab * 120 + 60; }
    static constexpr int kTabY = GOLF_STATUS_HEIGHT + 46;
    static int choiceRowY(int row) { return GOLF_STATUS_HEIGHT + 34 + row * 43 + 21; }
    static constexpr int kBackX = 200, kTitleButtonY = kDisplayH - 30;

    // Taps keys on the number pad: digits, 'C' clear, 'X' close.
    void typeKeypad(const std::string& keys) {
        for (char c : keys) {
            if (c == 'C') {
                tap(40, kTitleButtonY);
            } else if (c == 'X') {
                tap(kBackX, kTitleButtonY);
            } else if (c == '0') {
                tap(kWidth / 2, kTitleButtonY);
            } else {
                const int k = c - '1';
                tap((k % 3) * 40 + 20, GOLF_STATUS_HEIGHT + GOLF_KEYPAD_GRID_TOP + (k / 3) * 40 + 20);
            }
        }
    }

    // The front golf screen, as a class.
    template <class T>
    T* front() const {
        return dynamic_cast<T*>(golfFrontScreen());
    }

    // Record 0 of the settings file as a program start would load it.
    std::unique_ptr<CGolfSettings> settingsInFile() {
        store->Flush();
        CRecordStore reader;
        EXPECT_EQ(reader.Open(theSettingsPath), 1);
        auto loaded = std::make_unique<CGolfSettings>();
        uint8_t block[GOLF_BLOCK_SIZE];
        if (golfReadBlock(&reader, 0, block, GOLF_SETTINGS_VERSION_MAJOR, GOLF_SETTINGS_VERSION_MINOR) == 1)
            loaded->Unpack(block);
        else
            loaded.reset();
        return loaded;
    }

    std::unique_ptr<CRecordStore> store;
    int ticks = 0;
};
