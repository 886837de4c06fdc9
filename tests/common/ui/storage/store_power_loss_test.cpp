// Power cuts while settings are being saved: a child process saves blocks
// through the record store and is killed (SIGKILL) at random moments. After
// every kill each block must still read as its last saved value or the one
// before it, and never be damaged in both copies.
//
// TQ_POWER_LOSS_KILLS sets the number of kills (default 150), and
// TQ_POWER_LOSS_SEED the random seed for a rerun.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "common/ui/storage/store_block.h"
#include "common/ui/storage/store_record.h"
#include "host/host_clock.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "tests/support/power_cut.h"
#include "tests/support/test_support.h"
#include "tools/record_store_writer.h"

namespace {

const char kPath[] = "\\sd card\\cfg.ext";
const char kFile[] = "sd card/cfg.ext";

struct BlockLayout {
    int32_t offset, size;
    const char* tag;
};
// Blocks of several sizes, across page boundaries and up to the record's end.
constexpr BlockLayout kBlocks[] = {
    {0, 8192, "TQTEST SETTINGS"},
    {8192, 1000, "TQTEST MEMO A"},
    {12000, 5000, "TQTEST MEMO B"},
    {STORE_RECORD_SIZE - 300, 300, "TQTEST LAST"},
};
constexpr int kBlockCount = 4;

// Body: the value's sequence number, then bytes that follow from it.
std::vector<uint8_t> bodyFor(int block, uint32_t seq) {
    std::vector<uint8_t> body(static_cast<size_t>(kBlocks[block].size - STORE_BLOCK_MIN_SIZE));
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(seq * 131 + i * 7 + block * 13);
    std::memcpy(body.data(), &seq, 4);
    return body;
}

uint32_t seqOf(const uint8_t* block) {
    uint32_t seq;
    std::memcpy(&seq, block + STORE_BLOCK_HEADER_SIZE, 4);
    return seq;
}

// What the child tells the parent, in one pipe write each.
struct Report {
    uint32_t durable;  // 0: seq[block] is being handed to the store; 1: seq[] is on the card
    uint32_t block;
    uint32_t seq[kBlockCount];
};

void send(int fd, const Report& r) { powerCutSend(fd, r); }

[[noreturn]] void childMain(int fd, uint32_t seed) {
    hostClockSetSpeed(100);  // the writer's delay: 10 ms
    // A card slow enough for a cut to fall inside a record's write.
    hostSetSlowWrites(4096, 150);
    CRecordStore store;
    if (store.Open(kPath) != 1) _exit(3);
    Report r{};
    for (int b = 0; b < kBlockCount; ++b) {
        std::vector<uint8_t> block(static_cast<size_t>(kBlocks[b].size));
        if (storeReadBlock(&store, kBlocks[b].offset, block.data(), kBlocks[b].size, kBlocks[b].tag, 1, 0) != 1)
            _exit(4);
        r.seq[b] = seqOf(block.data());
    }
    std::mt19937 rng(seed);
    for (;;) {
        const int b = static_cast<int>(rng() % kBlockCount);
        r.durable = 0;
        r.block = static_cast<uint32_t>(b);
        ++r.seq[b];
        send(fd, r);
        std::vector<uint8_t> block = toolMakeTaggedBlock(kBlocks[b].size, kBlocks[b].tag, 1, 0, bodyFor(b, r.seq[b]));
        if (storeWriteBlock(&store, kBlocks[b].offset, block.data(), kBlocks[b].size) != 1) _exit(5);
        switch (rng() % 4) {
            case 0:  // save at once, as a program does before it hands over
                if (store.Flush() != 1) _exit(6);
                r.durable = 1;
                send(fd, r);
                break;
            case 1:  // let the writer thread save
                hostSleep(200);
                break;
            default:
                break;
        }
    }
}

std::vector<uint8_t> readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(StorePowerLoss, EveryBlockSurvivesKillsAtRandomMoments) {
    TempDeviceRoot root;
    const int kills = static_cast<int>(hostSettingInt("POWER_LOSS_KILLS", 150));
    const uint32_t seed = static_cast<uint32_t>(hostSettingInt("POWER_LOSS_SEED", std::random_device{}()));
    std::mt19937 rng(seed);

    std::vector<RecordStoreBlock> initial;
    for (int b = 0; b < kBlockCount; ++b) {
        RecordStoreBlock rb;
        rb.offset = kBlocks[b].offset;
        rb.size = kBlocks[b].size;
        rb.tag = kBlocks[b].tag;
        rb.version1 = 1;
        rb.body = bodyFor(b, 0);
        initial.push_back(rb);
    }
    ASSERT_TRUE(toolWriteRecordStoreFile(root.hostPath(kFile), initial));

    uint32_t handed[kBlockCount] = {}, durable[kBlockCount] = {}, seen[kBlockCount] = {};
    int survived = 0, primaryDamaged = 0, backupDamaged = 0, copiesApart = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed));
        const uint32_t childSeed = static_cast<uint32_t>(rng());
        std::vector<Report> reports;
        const std::string error = powerCutRun<Report>(
            static_cast<uint32_t>(rng() % 25000), [&](int fd) { childMain(fd, childSeed); }, &reports);
        ASSERT_EQ(error, "");
        for (const Report& r : reports) {
            if (r.durable) {
                std::copy(std::begin(r.seq), std::end(r.seq), durable);
            } else if (r.block < kBlockCount) {
                handed[r.block] = r.seq[r.block];
            }
        }

        const std::vector<uint8_t> file = readHostFile(root.hostPath(kFile));
        ASSERT_GE(file.size(), 2u * STORE_RECORD_SIZE);
        for (int b = 0; b < kBlockCount; ++b) {
            const uint8_t* copy[2] = {file.data() + kBlocks[b].offset,
                                      file.data() + STORE_RECORD_SIZE + kBlocks[b].offset};
            bool valid[2];
            for (int c = 0; c < 2; ++c)
                valid[c] = storeCheckBlock(copy[c], kBlocks[b].size, kBlocks[b].tag, 1, 0) == 1;
            ASSERT_TRUE(valid[0] || valid[1]) << "block " << b << " damaged in both copies";
            primaryDamaged += !valid[0];
            backupDamaged += !valid[1];
            const uint8_t* chosen = valid[0] ? copy[0] : copy[1];
            const uint32_t seq = seqOf(chosen);
            if (valid[0] && valid[1] && seqOf(copy[0]) != seqOf(copy[1])) ++copiesApart;
            const std::vector<uint8_t> expected = bodyFor(b, seq);
            EXPECT_EQ(std::memcmp(chosen + STORE_BLOCK_HEADER_SIZE, expected.data(), expected.size()), 0) << b;
            // Not older than what was last confirmed on the card or last
            // read back, not newer than what was handed over.
            EXPECT_GE(seq, durable[b]) << "block " << b << " lost a saved value";
            EXPECT_GE(seq, seen[b]) << "block " << b << " went back past the value before";
            EXPECT_LE(seq, handed[b]) << "block " << b;
            seen[b] = seq;
        }
        if (HasFatalFailure() || HasFailure()) break;
        ++survived;
    }
    uint32_t saves = 0;
    for (uint32_t h : handed) saves += h;
    std::printf("power loss: %d of %d kills survived (seed %u); %u saves; copies found damaged: %d primary, "
                "%d backup; valid copies apart: %d\n",
                survived, kills, seed, saves, primaryDamaged, backupDamaged, copiesApart);
    RecordProperty("kills_survived", survived);
    EXPECT_EQ(survived, kills);
}

}  // namespace
