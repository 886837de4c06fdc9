// Power cuts while a score card is being saved: a child process saves the
// same club and day again and again on a slow card and is killed at random
// moments. After every kill the card reads whole, holding the last round
// known to be saved or the one being saved, never an older or a broken one.
// TQ_POWER_LOSS_KILLS sets the number of kills, TQ_POWER_LOSS_SEED the seed.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "golf/app/records/score_card_store.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "tests/support/power_cut.h"
#include "tests/support/test_support.h"
#include "tools/score_card_writer.h"

namespace {

struct Report {
    uint32_t durable;  // 1: round is on the card; 0: round is being saved
    uint32_t round;
};

const char* kClub = "Fixture GC";

// The round number rides in a field the program carries without reading.
uint32_t roundOf(const RoundRecord& r) { return static_cast<uint32_t>(r.blocks[0].shots[0][0].further[0]); }

[[noreturn]] void childMain(int fd, uint32_t first) {
    hostSetSlowWrites(4096, 150);
    CScoreCardStore store;
    RoundRecord record = toolSampleRound();
    Report r{0, first};
    for (;;) {
        r.durable = 0;
        ++r.round;
        powerCutSend(fd, r);
        record.blocks[0].shots[0][0].further[0] = r.round;
        record.second = static_cast<uint8_t>(r.round % 60);
        store.SetRecord(record);
        if (store.CreateForDate(theSaveFolder, 24, 6, 15, kClub, 0) != 1) _exit(3);
        if (store.Save() != 1) _exit(4);
        store.Close();
        r.durable = 1;
        powerCutSend(fd, r);
    }
}

TEST(ScoreCardPowerLoss, OldOrNewCardAfterEveryCut) {
    TempDeviceRoot root;
    std::filesystem::create_directories(root.hostPath("Storage Card/orvgolf/save"));
    RoundRecord start = toolSampleRound();
    start.blocks[0].shots[0][0].further[0] = 0;
    start.second = 0;
    ASSERT_TRUE(toolWriteScoreCard(root.hostPath("Storage Card/orvgolf/save/240615Fixture GC.scc"), start));
    const int kills = static_cast<int>(hostSettingInt("POWER_LOSS_KILLS", 40));
    const uint32_t seed = static_cast<uint32_t>(hostSettingInt("POWER_LOSS_SEED", std::random_device{}()));
    std::mt19937 rng(seed);
    uint32_t handed = 0, durable = 0, seen = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed));
        std::vector<Report> reports;
        const uint32_t first = handed;
        const std::string error = powerCutRun<Report>(
            static_cast<uint32_t>(rng() % 40000), [&](int fd) { childMain(fd, first); }, &reports);
        ASSERT_EQ(error, "");
        for (const Report& r : reports) (r.durable ? durable : handed) = std::max(r.durable ? durable : handed, r.round);

        CScoreCardStore store;
        ASSERT_EQ(store.OpenForDate(theSaveFolder, 24, 6, 15, kClub), 1) << "the card is damaged or gone";
        store.Close();
        RoundRecord record;
        store.GetRecord(&record);
        const uint32_t round = roundOf(record);
        EXPECT_EQ(record.second, round % 60) << "a card of two rounds";
        EXPECT_GE(round, durable) << "a saved round was lost";
        EXPECT_GE(round, seen) << "went back past the round before";
        EXPECT_LE(round, handed);
        seen = round;
        // Only the card is listed, whatever the cut left beside it.
        ASSERT_EQ(store.List(theSaveFolder), 1);
        EXPECT_EQ(store.GetCount(), 1);
        if (HasFailure()) break;
    }
    EXPECT_GT(durable, 0u) << "no save ever finished: the cuts tested nothing";
}

}  // namespace
