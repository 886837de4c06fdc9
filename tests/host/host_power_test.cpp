// The power manager: device power of the ANT radio, and the system's
// power-off and reboot, which end the program unless a test keeps it.

#include <cstdlib>

#include "host/host_call_log.h"
#include "host/host_debug.h"
#include "host/host_device.h"
#include "host/host_power.h"
#include "host/host_settings.h"
#include "tests/support/test_support.h"

namespace {

// The settings are changed for the whole test process, so TearDown takes both back by passing
// null, including POWER_NO_EXIT, which only one test sets. A test that stops early at an ASSERT
// still gets this cleanup.
class Power : public ::testing::Test {
protected:
    void SetUp() override { hostSetSetting("PLATFORM", "device"); }
    void TearDown() override {
        hostSetSetting("PLATFORM", nullptr);
        hostSetSetting("POWER_NO_EXIT", nullptr);
    }
    TempDeviceRoot root;
};

TEST_F(Power, PowerOffIsRecordedAndEndsTheProgram) {
    // EXPECT_EXIT runs the block in a child process, so the exit ends the child and not the test
    // run. Code 0 proves the call itself ended the program; had it returned, the child would leave
    // with 42.
    EXPECT_EXIT(
        {
            hostSetSystemPowerState(nullptr, HOST_POWER_STATE_OFF, HOST_POWER_FORCE);
            std::_Exit(42);  // never reached
        },
        ::testing::ExitedWithCode(0), "");
    // The child wrote this record and is gone, so the parent finds it only because the record
    // outlives the process that made it.
    std::vector<std::string> record = hostPowerRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("power-off (options 0x1000)"), std::string::npos);
}

TEST_F(Power, RebootIsRecordedAndEndsTheProgram) {
    EXPECT_EXIT(
        {
            hostKernelIoControl(HOST_IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr);
            std::_Exit(42);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::string> record = hostPowerRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("reboot"), std::string::npos);
}

TEST_F(Power, TestsCanKeepTheProgramRunning) {
    hostSetSetting("POWER_NO_EXIT", "1");
    EXPECT_EQ(hostSetSystemPowerState(nullptr, HOST_POWER_STATE_OFF, HOST_POWER_FORCE), HOST_ERROR_SUCCESS);
    EXPECT_TRUE(hostKernelIoControl(HOST_IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr));
    // Another state is recorded only; an unknown kernel request is refused.
    hostSetSetting("POWER_NO_EXIT", nullptr);
    // POWER_NO_EXIT is already off here, so coming back from this call shows that switching to the
    // "on" state does not end the program.
    EXPECT_EQ(hostSetSystemPowerState(u"on", HOST_POWER_STATE_ON, 0), HOST_ERROR_SUCCESS);
    EXPECT_FALSE(hostKernelIoControl(0x01010040, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_NOT_SUPPORTED);
    std::vector<std::string> record = hostPowerRecord();
    // Three entries: the power-off, the reboot and the "on" state. The refused kernel request adds
    // none.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_NE(record[2].find("power-state 0x00010000"), std::string::npos);
}

TEST_F(Power, OnlyTheAntRadioTakesDevicePower) {
    int state = -1;
    EXPECT_EQ(hostSetDevicePower(u"ANT1:", HOST_POWER_NAME, HOST_D0), HOST_ERROR_SUCCESS);
    EXPECT_EQ(hostGetDevicePower(u"ANT1:", HOST_POWER_NAME, &state), HOST_ERROR_SUCCESS);
    EXPECT_EQ(state, HOST_D0);
    EXPECT_EQ(hostSetDevicePower(u"ANT1:", HOST_POWER_NAME, 5), HOST_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(hostSetDevicePower(u"ANT1:", 0, HOST_D0), HOST_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(hostSetDevicePower(u"BAK1:", HOST_POWER_NAME, HOST_D4), HOST_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(hostSetDevicePower(u"NONE:", HOST_POWER_NAME, HOST_D4), HOST_ERROR_FILE_NOT_FOUND);
    // A failing radio is still found and gives a general failure, while an absent one answers like
    // a name that never existed.
    ASSERT_TRUE(hostSetDeviceState("ANT1.mode", "fail"));
    EXPECT_EQ(hostGetDevicePower(u"ANT1:", HOST_POWER_NAME, &state), HOST_ERROR_GEN_FAILURE);
    ASSERT_TRUE(hostSetDeviceState("ANT1.mode", "absent"));
    EXPECT_EQ(hostSetDevicePower(u"ANT1:", HOST_POWER_NAME, HOST_D4), HOST_ERROR_FILE_NOT_FOUND);
}

}  // namespace
