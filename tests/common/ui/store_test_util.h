#pragma once
// Shared set-up of the record-store tests: a temporary device root and a
// fast clock, so the writer's one-second delay takes a few milliseconds.

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "host/host_clock.h"
#include "tests/support/test_support.h"

constexpr double kStoreTestClockSpeed = 50.0;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostClockSetSpeed(kStoreTestClockSpeed);
        std::filesystem::create_directories(root.hostPath("sd card"));
    }
    void TearDown() override { hostClockReset(); }
    // Polls a condition for up to 10 s of real time.
    static bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 5000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    TempDeviceRoot root;
};
