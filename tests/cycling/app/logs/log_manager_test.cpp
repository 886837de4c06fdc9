// The manager: local time, the folder tree, free-space limits, and stopping.

#include "tests/cycling/app/logs/log_test_support.h"

namespace {

// Adds nothing to LogTestBase; each test starts with a fresh card and a manager that has no log
// running.
class LogManagerTest : public LogTestBase {};

TEST_F(LogManagerTest, FixesAreLoggedInLocalTime) {
    struct Case {
        int64_t utc;
        const char* file;
    };
    // Local time is nine hours ahead of UTC. 20:30 on 31 December 2023 becomes 05:30 on 1 January
    // 2024, which changes the year and month folders as well as the name. 14:59 on 28 February
    // stays on that day as 23:59, while 15:00 is already midnight of the next.
    const Case cases[] = {
        {logUnix(2023, 12, 31, 20, 30, 0), "sd card/log/bike/2024/01/20240101053000.blg"},
        {logUnix(2024, 2, 28, 14, 59, 0), "sd card/log/bike/2024/02/20240228235900.blg"},
        {logUnix(2023, 2, 28, 15, 0, 0), "sd card/log/bike/2023/03/20230301000000.blg"},
        {logUnix(2023, 4, 30, 10, 0, 5), "sd card/log/bike/2023/04/20230430190005.blg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(m_manager.Start(CYC_ACTIVITY_BIKE, 60), 0);
        ASSERT_EQ(m_manager.AddFix(logFix(c.utc, 139.5, 35.5), 1, 0), 1);
        BlgDateTime start{};
        ASSERT_EQ(m_manager.Stop(&start), 1);
        EXPECT_TRUE(m_root.exists(c.file));
        auto reader = m_manager.OpenLog(CYC_ACTIVITY_BIKE, start);
        ASSERT_TRUE(reader);
        // The start time from Stop is the key that finds the log again, and the log's header must
        // hold the same bytes.
        EXPECT_EQ(std::memcmp(&reader->StartTime(), &start, sizeof start), 0);
    }
}

TEST_F(LogManagerTest, RefusedFixesAndStopsWithoutATrack) {
    EXPECT_EQ(m_manager.AddFix(logFix(logUnix(2023, 5, 1, 0, 0, 0), 139.5, 35.5), 1, 0), 0);  // no writer
    ASSERT_EQ(m_manager.Start(CYC_ACTIVITY_RUN, 60), 0);
    // From here on one thing is wrong at a time: the year, the valid flag, then the month. Each
    // gives 0, meaning not stored, rather than an error code.
    GpsFix fix = logFix(logUnix(2000, 5, 1, 0, 0, 0), 139.5, 35.5);
    EXPECT_EQ(m_manager.AddFix(fix, 1, 0), 0);
    fix = logFix(logUnix(2023, 5, 1, 0, 0, 0), 139.5, 35.5);
    fix.valid = 0;
    EXPECT_EQ(m_manager.AddFix(fix, 1, 0), 0);
    fix.valid = 1;
    fix.month = 13;
    EXPECT_EQ(m_manager.AddFix(fix, 1, 0), 0);
    // Filled with nonzero values so that the clearing done by Stop can be seen.
    BlgDateTime start{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(m_manager.Stop(&start), 0);
    const BlgDateTime zero{};
    EXPECT_EQ(std::memcmp(&start, &zero, sizeof start), 0);
    EXPECT_EQ(m_manager.Stop(&start), 0);
    EXPECT_EQ(m_manager.NewLap(), 0);
    // The activity's folder is there even though no fix was stored.
    EXPECT_TRUE(m_root.exists("sd card/log/run"));
    EXPECT_EQ(m_manager.ExportGpx(CYC_ACTIVITY_RUN, zero, u"\\sd card\\log\\track"), -1);
}

TEST_F(LogManagerTest, FreeSpaceLimits) {
    // Start needs more than 4 MiB free: exactly 4194304 bytes is refused and one byte more is
    // enough.
    hostSetFreeSpaceOverride(4194304);
    EXPECT_EQ(m_manager.Start(CYC_ACTIVITY_BIKE, 60), CYC_LOG_NO_SPACE);
    EXPECT_EQ(m_manager.Writer(), nullptr);
    hostSetFreeSpaceOverride(4194305);
    ASSERT_EQ(m_manager.Start(CYC_ACTIVITY_BIKE, 60), 0);
    // A running log has a lower limit: 2 MiB is refused, but 3000000 bytes, too few for Start,
    // lets it go on. A refused fix does not end the log.
    hostSetFreeSpaceOverride(2097152);
    EXPECT_EQ(m_manager.AddFix(logFix(logUnix(2023, 5, 1, 0, 0, 0), 139.5, 35.5), 1, 0), CYC_LOG_NO_SPACE);
    hostSetFreeSpaceOverride(3000000);
    ASSERT_EQ(m_manager.AddFix(logFix(logUnix(2023, 5, 1, 0, 0, 1), 139.5, 35.5), 1, 0), 1);
    EXPECT_EQ(m_manager.NewLap(), 1);
    hostSetFreeSpaceOverride(2097152);
    EXPECT_EQ(m_manager.AddFix(logFix(logUnix(2023, 5, 1, 0, 0, 2), 139.5, 35.5), 1, 0), CYC_LOG_NO_SPACE);
    hostSetFreeSpaceOverride(-1);
    // The one stored fix is enough for Stop to report a log, despite the refusals around it.
    EXPECT_EQ(m_manager.Stop(nullptr), 1);

    // The used share of the volume, from the same figures.
    uint64_t total = 0;
    ASSERT_TRUE(hostDiskFreeSpace(u"\\sd card\\log", nullptr, &total, nullptr));
    // A quarter of the volume free means 75 percent used.
    hostSetFreeSpaceOverride(static_cast<int64_t>(total / 4));
    EXPECT_EQ(m_manager.UsedPercent(), 75);
    hostSetFreeSpaceOverride(0);
    EXPECT_EQ(m_manager.UsedPercent(), 100);
    // A manager that was never given a folder reports 0.
    CLogManager none;
    EXPECT_EQ(none.UsedPercent(), 0);
}

TEST_F(LogManagerTest, FolderProblems) {
    m_root.writeFile("sd card/log/bike", "not a folder");
    EXPECT_EQ(m_manager.Start(CYC_ACTIVITY_BIKE, 60), CYC_LOG_ERROR);
    EXPECT_EQ(m_manager.Start(3, 60), CYC_LOG_ERROR);
    CLogManager other;
    // Init wants a folder that already exists; a plain file or a missing path gives 0.
    EXPECT_EQ(other.Init(u"\\sd card\\log\\bike"), 0);
    EXPECT_EQ(other.Init(u"\\sd card\\missing"), 0);
    std::u16string path;
    ASSERT_EQ(cycLogFolderPath(&m_manager, CYC_ACTIVITY_WALK, 2023, 7, &path), 1);
    EXPECT_EQ(path, u"\\sd card\\log\\walk\\2023\\07");
    // Year and month 0 stop the path at the activity's folder.
    ASSERT_EQ(cycLogFolderPath(&m_manager, CYC_ACTIVITY_RUN, 0, 0, &path), 1);
    EXPECT_EQ(path, u"\\sd card\\log\\run");
    EXPECT_EQ(cycLogFolderPath(&m_manager, -1, 0, 0, &path), 0);
}

}  // namespace
