// Power cuts while the golf settings are being saved: a child process saves
// new walk totals again and again and is killed at random moments. After
// every kill the settings load, with the last value known to be on the card
// or a newer one that was being saved, never older and never damaged.
// TQ_POWER_LOSS_KILLS sets the number of kills, TQ_POWER_LOSS_SEED the seed.

#include <cstdio>
#include <filesystem>
#include <random>

#include "common/ui/storage/store_record.h"
#include "golf/app/records/golf_settings.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "tests/support/power_cut.h"
#include "tests/support/test_support.h"
#include "tools/golf_records_writer.h"

namespace {

struct Report {
    uint32_t durable;  // 1: steps is on the card; 0: steps is being handed to the store
    uint32_t steps;
};

[[noreturn]] void childMain(int fd, uint32_t seed) {
    hostClockSetSpeed(100);
    hostSetSlowWrites(4096, 150);
    theRecordStore = new CRecordStore;
    if (theRecordStore->Open(theSettingsPath) != 1) _exit(3);
    CGolfSettings settings;
    if (settings.Load() != 1) _exit(4);
    std::mt19937 rng(seed);
    Report r{0, settings.options_.totalSteps};
    for (;;) {
        r.durable = 0;
        ++r.steps;
        powerCutSend(fd, r);
        settings.options_.totalSteps = r.steps;
        settings.options_.totalCalories = r.steps * 0.5;
        if (settings.Save() != 1) _exit(5);
        switch (rng() % 3) {
            case 0:
                if (theRecordStore->Flush() != 1) _exit(6);
                r.durable = 1;
                powerCutSend(fd, r);
                break;
            case 1:
                hostSleep(200);
                break;
            default:
                break;
        }
    }
}

TEST(GolfSettingsPowerLoss, OldOrNewSettingsLoadAfterEveryCut) {
    TempDeviceRoot root;
    std::filesystem::create_directories(root.hostPath("System"));
    ASSERT_TRUE(toolWriteRecordStoreFile(root.hostPath("System/golfcfg.ext"), {toolGolfSettingsBlock({})}));
    const int kills = static_cast<int>(hostSettingInt("POWER_LOSS_KILLS", 60));
    const uint32_t seed = static_cast<uint32_t>(hostSettingInt("POWER_LOSS_SEED", std::random_device{}()));
    std::mt19937 rng(seed);
    uint32_t handed = 0, durable = 0, seen = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed));
        const uint32_t childSeed = static_cast<uint32_t>(rng());
        std::vector<Report> reports;
        const std::string error = powerCutRun<Report>(
            static_cast<uint32_t>(rng() % 25000), [&](int fd) { childMain(fd, childSeed); }, &reports);
        ASSERT_EQ(error, "");
        for (const Report& r : reports) (r.durable ? durable : handed) = r.steps;

        theRecordStore = new CRecordStore;
        ASSERT_EQ(theRecordStore->Open(theSettingsPath), 1);
        CGolfSettings settings;
        ASSERT_EQ(settings.Load(), 1) << "both copies damaged";
        const uint32_t steps = settings.options_.totalSteps;
        EXPECT_EQ(settings.options_.totalCalories, steps * 0.5);
        EXPECT_GE(steps, durable) << "a saved value was lost";
        EXPECT_GE(steps, seen) << "went back past the value before";
        EXPECT_LE(steps, handed);
        seen = steps;
        delete theRecordStore;
        theRecordStore = nullptr;
        if (HasFailure()) break;
    }
}

}  // namespace
