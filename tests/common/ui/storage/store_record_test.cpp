/*
 * Checks the two-record store against files under a temporary device root, from opening and range
 * checks to delayed saving, retry, deletion and use from many threads. Data goes in through Write,
 * which changes memory and marks the record; a writer thread saves it after a delay, while Flush,
 * storeFlushAll or the destructor save it sooner. The tests then compare the file's bytes with
 * what was written. Tests that must act inside the delay slow the fixture's clock before they open
 * the store, since its usual speed leaves too little time.
 */
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/ui/storage/store_record.h"
#include "tests/common/ui/store_test_util.h"
#include "tools/record_store_writer.h"
#include "tools/tool_file.h"

namespace {

const char kPath[] = "\\sd card\\cfg.ext";
const char kFile[] = "sd card/cfg.ext";
constexpr size_t kRec = STORE_RECORD_SIZE;

// Builds the image of a whole file, one fill byte for each record. records(0x11, 0x22) gives 32768
// bytes of 0x11 and then as many of 0x22, so looking at byte 0 and byte kRec is enough to tell
// which record has reached the file.
std::vector<uint8_t> records(uint8_t fill0, uint8_t fill1) {
    std::vector<uint8_t> r(2 * kRec);
    std::memset(r.data(), fill0, kRec);
    std::memset(r.data() + kRec, fill1, kRec);
    return r;
}

using RecordStore = StoreTest;

// Until Open is called, Read, Write and Flush answer -1, but HasPendingWrites answers 0, so a
// caller polling it does not wait on a store that has nothing to save.
TEST_F(RecordStore, NewStoreHasFixedShapeAndNoFile) {
    CRecordStore store;
    EXPECT_EQ(store.GetRecordSize(), 32768);
    std::vector<uint8_t> buf(2 * kRec);
    EXPECT_EQ(store.Read(0, 1, buf.data()), -1);
    EXPECT_EQ(store.Write(0, 1, buf.data()), -1);
    EXPECT_EQ(store.Flush(), -1);
    EXPECT_EQ(store.HasPendingWrites(), 0);
}

TEST_F(RecordStore, RangesAreCheckedBeforeAnyCopy) {
    ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), records(1, 2)));
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    // An accepted call returns its count. The first record must be 0 or 1 even when nothing is
    // copied, so {0, 0} gives 0 but {2, 0} gives -1. {1, 2} would end at record 3 of 2. With {1,
    // INT32_MAX} the sum of first and count does not fit in 32 bits, so a check that simply adds
    // them could let it through.
    const struct {
        int32_t first, count, result;
    } cases[] = {
        {0, 2, 2}, {1, 1, 1}, {0, 0, 0}, {1, 2, -1}, {2, 0, -1}, {-1, 1, -1}, {0, -1, -1}, {0, INT32_MIN, -1},
        {1, INT32_MAX, -1}, {INT32_MAX, 1, -1},
    };
    const std::vector<uint8_t> in(2 * kRec, 0xEE);
    for (const auto& c : cases) {
        std::vector<uint8_t> out(2 * kRec, 0x77);
        EXPECT_EQ(store.Read(c.first, c.count, out.data()), c.result) << c.first << "," << c.count;
        // A count of zero is included here: it succeeds with 0 and must leave the buffer's 0x77
        // bytes alone, just as a refusal does.
        if (c.result < 1) {
            EXPECT_EQ(out, std::vector<uint8_t>(2 * kRec, 0x77)) << "copied on refusal";
        }
        EXPECT_EQ(store.Write(c.first, c.count, in.data()), c.result) << c.first << "," << c.count;
    }
    std::vector<uint8_t> memory(2 * kRec);
    ASSERT_EQ(store.Read(0, 2, memory.data()), 2);
    EXPECT_EQ(memory, in);
}

TEST_F(RecordStore, ChangesReachTheFileAfterTheDelay) {
    // At the fixture's speed of 50 the delay would be 1000 / 50 = 20 ms, which a busy machine
    // could use up before the check that the file is still empty.
    hostClockSetSpeed(5);  // a 200 ms delay
    DebugCapture debug;
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);  // created empty: the short read is reported
    EXPECT_NE(debug.all().find("\\sd card\\cfg.ext : GetLastError no ("), std::string::npos) << debug.all();
    // Filled with 0xFF first, so the zeros found afterwards must have been put there by Read.
    std::vector<uint8_t> buf(2 * kRec, 0xFF);
    ASSERT_EQ(store.Read(0, 2, buf.data()), 2);
    EXPECT_EQ(buf, std::vector<uint8_t>(2 * kRec, 0));  // missing records read as zeros

    const std::vector<uint8_t> data = records(0x11, 0x22);
    ASSERT_EQ(store.Write(0, 2, data.data()), 2);
    EXPECT_EQ(store.HasPendingWrites(), 1);
    EXPECT_EQ(root.readFile(kFile).size(), 0u);  // the writer waits before it writes
    ASSERT_TRUE(eventually([&] { return store.HasPendingWrites() == 0 && root.readFile(kFile).size() == 2 * kRec; }));
    const std::string file = root.readFile(kFile);
    EXPECT_EQ(std::memcmp(file.data(), data.data(), data.size()), 0);
    EXPECT_EQ(store.GetWriteError(), 0u);

    // Writing what memory already holds marks nothing.
    ASSERT_EQ(store.Write(1, 1, data.data() + kRec), 1);
    // Write still returns its count of 1 for unchanged bytes; only the mark that would wake a save
    // is left out.
    EXPECT_EQ(store.HasPendingWrites(), 0);
}

TEST_F(RecordStore, AChangeDuringTheDelayGoesInALaterRound) {
    hostClockSetSpeed(5);  // a 200 ms delay: room to act inside it
    ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), records(0, 0)));
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    std::vector<uint8_t> r1(kRec, 0x31), r0(kRec, 0x30);
    ASSERT_EQ(store.Write(1, 1, r1.data()), 1);
    hostSleep(100);  // the writer has taken record 1 and waits
    ASSERT_EQ(store.Write(0, 1, r0.data()), 1);
    // Index kRec is the first byte of record 1. Once 0x31 shows there, record 0 must still be old
    // in the file and pending in memory, because it was changed after the writer had taken its
    // run.
    ASSERT_TRUE(eventually([&] { return root.readFile(kFile)[kRec] == 0x31; }));
    EXPECT_EQ(root.readFile(kFile)[0], 0) << "record 0 came with the first round";
    EXPECT_EQ(store.HasPendingWrites(), 1);
    ASSERT_TRUE(eventually([&] { return root.readFile(kFile)[0] == 0x30; }));
}

TEST_F(RecordStore, NothingIsLostWhenTheStoreGoesAway) {
    hostClockSetSpeed(1);  // the writer would wait a whole second
    ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), records(0, 0)));
    // Destroyed at once, destroyed while the writer holds a taken run, and
    // flushed by the program's exit path.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // The fill bytes differ in each pass (0x40 and 0x50, then 0x41 and 0x51, then 0x42 and
        // 0x52), so a file left by the pass before cannot satisfy the comparison.
        const std::vector<uint8_t> data = records(static_cast<uint8_t>(0x40 + way), static_cast<uint8_t>(0x50 + way));
        auto* store = new CRecordStore;
        ASSERT_EQ(store->Open(kPath), 1);
        ASSERT_EQ(store->Write(0, 2, data.data()), 2);
        if (way == 1) hostSleep(50);
        if (way == 2) {
            EXPECT_EQ(storeFlushAll(), 1);
            EXPECT_EQ(store->HasPendingWrites(), 0);
        }
        // Timed from just before the delete, so the sleep of the second pass does not count. With
        // a delay of 1000 ms, finishing within 900 ms shows that the destructor saves without
        // sitting out the delay.
        auto start = std::chrono::steady_clock::now();
        delete store;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "waited for the writer";
        const std::string file = root.readFile(kFile);
        ASSERT_EQ(file.size(), data.size());
        EXPECT_EQ(std::memcmp(file.data(), data.data(), data.size()), 0);
    }
}

TEST_F(RecordStore, AFailedWriteIsReportedKeptAndTriedAgain) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", root.hostPath(kFile));  // every write: disk full
    DebugCapture debug;
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    // /dev/full reads as zeros, so records of 7 differ from what Open loaded and are marked for
    // saving.
    const std::vector<uint8_t> data = records(7, 7);
    ASSERT_EQ(store.Write(0, 2, data.data()), 2);
    // 0 means that the save failed, unlike the -1 of a store that is not open. The records stay
    // pending, so the data is kept in memory for another try.
    EXPECT_EQ(store.Flush(), 0);
    EXPECT_EQ(store.HasPendingWrites(), 1);
    EXPECT_NE(store.GetWriteError(), 0u);
    auto flashLines = [&] {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, so this counts the lines
        // that begin with the text.
        for (const std::string& l : debug.lines()) n += l.rfind("flash : GetLastError no (", 0) == 0;
        return n;
    };
    const int before = flashLines();
    EXPECT_GE(before, 1);
    // Nothing calls Write or Flush from here on, so a further line can only come from the writer
    // thread's own retry.
    ASSERT_TRUE(eventually([&] { return flashLines() > before; })) << "the writer did not try again";
    EXPECT_EQ(store.HasPendingWrites(), 1);
}

TEST_F(RecordStore, DeleteFileEndsTheWriterAndLeavesNoFileBehind) {
    hostClockSetSpeed(5);
    ASSERT_TRUE(toolSaveFile(root.hostPath(kFile), records(1, 1)));
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    const std::vector<uint8_t> data = records(9, 9);
    ASSERT_EQ(store.Write(0, 2, data.data()), 2);
    hostSleep(50);  // the writer holds a taken run in its delay
    // The taken run has to be dropped and not saved: a writer that finished its round after the
    // deletion would create the file again.
    EXPECT_EQ(store.DeleteFile(), 1);
    EXPECT_FALSE(root.exists(kFile));
    hostSleep(400);  // past the writer's delay: nothing may write the file again
    EXPECT_FALSE(root.exists(kFile));
    std::vector<uint8_t> buf(2 * kRec);
    EXPECT_EQ(store.Read(0, 1, buf.data()), -1);
    EXPECT_EQ(store.Write(0, 1, buf.data()), -1);
    EXPECT_EQ(store.DeleteFile(), 1);  // already gone
    CRecordStore never;
    EXPECT_EQ(never.DeleteFile(), 0);  // no path was ever given
    // The store can be opened afresh afterwards.
    ASSERT_EQ(store.Open(kPath), 1);
    EXPECT_TRUE(root.exists(kFile));
}

TEST_F(RecordStore, AFileThatCannotBeWrittenIsOpenedReadOnly) {
    const char* readOnly = "/proc/sys/kernel/ostype";  // refused for writing even to root
    if (!std::filesystem::exists(readOnly)) GTEST_SKIP() << "no read-only file to point at";
    std::filesystem::create_symlink(readOnly, root.hostPath(kFile));
    CRecordStore store;
    ASSERT_EQ(store.Open(kPath), 1);
    EXPECT_EQ(store.IsReadOnly(), 1);
    std::vector<uint8_t> buf(2 * kRec, 0);
    // The file holds only "Linux" and a line end, far less than one record, yet both records can
    // be read.
    EXPECT_EQ(store.Read(0, 2, buf.data()), 2);
    EXPECT_EQ(buf[0], 'L');  // "Linux"
    EXPECT_EQ(store.Write(0, 1, buf.data()), -1);
}

TEST_F(RecordStore, AFileThatCannotBeOpenedIsReported) {
    DebugCapture debug;
    std::filesystem::create_directories(root.hostPath("sd card/cfg.ext"));  // a folder in the way
    CRecordStore store;
    // Open answers 1 although the file could not be opened, so a caller learns of the failure from
    // the debug line and from Read and Write. The store counts as open all the same, which is why
    // a second Open gives 0.
    EXPECT_EQ(store.Open(kPath), 1);  // the writer runs, idle
    EXPECT_NE(debug.all().find("\\sd card\\cfg.ext : GetLastError no (5)"), std::string::npos) << debug.all();
    std::vector<uint8_t> buf(kRec);
    EXPECT_EQ(store.Read(0, 1, buf.data()), -1);
    EXPECT_EQ(store.Write(0, 1, buf.data()), -1);
    EXPECT_EQ(store.Open(kPath), 0) << "opened twice";
}

TEST_F(RecordStore, StoresWrittenFromManyThreadsEndEqualToMemory) {
    constexpr int kStores = 3, kThreads = 4, kRounds = 200;
    std::vector<CRecordStore*> stores;
    for (int s = 0; s < kStores; ++s) {
        stores.push_back(new CRecordStore);
        std::string path = "\\sd card\\s" + std::to_string(s) + ".ext";
        ASSERT_EQ(stores.back()->Open(path.c_str()), 1);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> rec(kRec);
            for (int i = 0; i < kRounds; ++i) {
                // Store and record both follow from t + i: thread 1 in round 4 has 5, which gives
                // store 2 and record 1. As 3 and 2 share no factor, six rounds in a row reach all
                // six pairs, and the threads keep meeting on the same records.
                CRecordStore* s = stores[static_cast<size_t>((t + i) % kStores)];
                // memset keeps the low byte only: thread 3 in round 199 has 799, stored as 31.
                // Which thread wins a record does not matter, since the end check compares the
                // file with memory and not with a fixed value.
                std::memset(rec.data(), t * kRounds + i, kRec);
                s->Write((t + i) % 2, 1, rec.data());
                if (i % 50 == 0) s->Flush();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int s = 0; s < kStores; ++s) {
        std::vector<uint8_t> memory(2 * kRec);
        // Memory is read before the delete and the file after it, because the destructor saves
        // what is still pending.
        ASSERT_EQ(stores[static_cast<size_t>(s)]->Read(0, 2, memory.data()), 2);
        delete stores[static_cast<size_t>(s)];
        const std::string file = root.readFile("sd card/s" + std::to_string(s) + ".ext");
        ASSERT_EQ(file.size(), memory.size());
        EXPECT_EQ(std::memcmp(file.data(), memory.data(), memory.size()), 0) << "store " << s;
    }
}

}  // namespace
