/*
 * Writes 10000 patterned bytes while slow writes are switched on and expects the call's result,
 * the reported count and the stored file to be complete.
 */
#include <string>

#include "host/host_file.h"
#include "tests/support/test_support.h"

namespace {

TEST(HostFile, SlowWritesStillWriteEverything) {
    TempDeviceRoot root;
    HostFile f = hostFileOpen(u"\\slow.bin", HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0, HOST_CREATE_ALWAYS, 0);
    ASSERT_NE(f, HOST_INVALID_FILE);
    std::string data(10000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    hostSetSlowWrites(512, 10);
    uint32_t done = 0;
    const bool ok = hostFileWrite(f, data.data(), static_cast<uint32_t>(data.size()), &done);
    // Switched back before the checks, so closing and reading the file run without the slow
    // setting.
    hostSetSlowWrites(0, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, data.size());
    hostFileClose(f);
    EXPECT_EQ(root.readFile("slow.bin"), data);
}

}  // namespace
