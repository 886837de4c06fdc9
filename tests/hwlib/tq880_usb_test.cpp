// The USB function: switching the bus's client around a running function,
// reading the client back, and the client outliving the program.

#include "host/host_debug.h"
#include "host/host_power.h"
#include "tests/hwlib/tq880_test_support.h"

namespace {

// The text the bus lookup leaves in the brief log. A lookup that finds no bus logs the same text
// followed by " failed", which the missing-bus test builds from this constant.
const char* kFind = "find E2BDC372-598F-4619-BC50-54B3F7848D35";

// Opens the USB device on top of the base fixture, so a test body can call the usb functions at
// once. A failed assertion in SetUp keeps the body from running.
class UsbTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(usbOpenDevice(), 1);
    }
    // cable, host, enabled -> the status word 1 | 2 | 4.
    void status(const char* cable, const char* host, const char* enabled) {
        set("UFN1.cable", cable);
        set("UFN1.host", host);
        set("UFN1.enabled", enabled);
    }
};

TEST_F(UsbTest, SwitchWhileFullyUpPausesTheFunctionAroundIt) {
    status("1", "1", "1");
    ASSERT_EQ(usbGetStatus(), 7u);
    hostCallLogClear();
    uint32_t before = hostTickCount();
    EXPECT_EQ(usbSetFunctionMode(1), 1);
    // Unsigned subtraction gives the right span even if the tick counter wraps between the two
    // readings.
    EXPECT_GE(hostTickCount() - before, 2000u);  // two pauses of a second (device clock)
    // Positions here match those of the full log, 0 to 7. The brief form shows the two 0x4 calls
    // alike, so the words they carried are compared by position below: 1 is the call before the
    // switch, 7 the one after it.
    std::vector<std::string> expected = {"UFN1: 0x3/4",       "UFN1: 0x4/4",       kFind,
                                         "UFB1: open",        "UFB1: 0x220010/0", "UFB1: 0x220018/0",
                                         "UFB1: close",       "UFN1: 0x4/4"};
    EXPECT_EQ(briefLog(), expected);
    std::vector<HostCall> log = hostCallLog();
    EXPECT_EQ(hexOf(log[1].output), wordsHex({0}));  // disabled ...
    EXPECT_EQ(hexOf(log[7].output), wordsHex({1}));  // ... and enabled again
    // Both bus requests carry the same name, so the current and the default client change
    // together.
    EXPECT_EQ(hexOf(log[4].input), clientNameHex("Serial_Class"));
    EXPECT_EQ(hexOf(log[5].input), clientNameHex("Serial_Class"));
    EXPECT_EQ(hostDeviceState("UFB1.current"), "Serial_Class");
    EXPECT_EQ(hostDeviceState("UFB1.default"), "Serial_Class");
    EXPECT_EQ(usbGetStatus(), 7u);
    EXPECT_EQ(usbGetFunctionMode(), 1);
}

TEST_F(UsbTest, SwitchWhileNotFullyUpLeavesTheFunctionAlone) {
    // The status words are 5 and 0. Neither is the full 7, so no 0x4 call is expected on either
    // side of the switch.
    for (auto [cable, host, enabled] : {std::tuple{"1", "0", "1"}, std::tuple{"0", "0", "0"}}) {
        status(cable, host, enabled);
        // Back to serial in each round, because the round before left mass storage current and a
        // switch to mode 0 would then prove nothing.
        ASSERT_TRUE(hostSetDeviceState("UFB1.current", "Serial_Class"));
        hostCallLogClear();
        EXPECT_EQ(usbSetFunctionMode(0), 1);
        std::vector<std::string> expected = {"UFN1: 0x3/4",      kFind,         "UFB1: open", "UFB1: 0x220010/0",
                                             "UFB1: 0x220018/0", "UFB1: close"};
        EXPECT_EQ(briefLog(), expected);
        EXPECT_EQ(usbGetFunctionMode(), 0);
    }
}

TEST_F(UsbTest, OnlyAWholeClientRecordCounts) {
    set("UFB1.current", "Serial_Class");
    // The client is serial throughout, so mode 1 shows that the record was accepted. One byte less
    // or more than 756 is refused, and the mode falls back to 0.
    for (auto [bytes, mode] : {std::pair{"756", 1}, std::pair{"755", 0}, std::pair{"757", 0}, std::pair{"0", 0}}) {
        set("UFB1.reply_bytes", bytes);
        EXPECT_EQ(usbGetFunctionMode(), mode) << bytes;
    }
}

TEST_F(UsbTest, ClientNameIsComparedWithinItsField) {
    // The name has 18 characters, and 18 + 110 = 128 fills the field to its last unit. The
    // comparison has to stop at the field's end, not at a terminator.
    std::string longName = "Mass_Storage_Class" + std::string(110, 'x');  // 128 units, no NUL in the field
    // Mode 0 needs exactly the mass storage name. A longer name that starts with it, or a shorter
    // one that it starts with, counts as another client and gives 1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"Mass_Storage_Class", 0},
        {"Serial_Class", 1},
        {"Mass_Storage_Class2", 1},
        {"Mass_Storage", 1},
        {longName, 1},
        {std::string(200, 'M'), 1},
    };
    for (const auto& [name, mode] : cases) {
        set("UFB1.current", name.c_str());
        EXPECT_EQ(usbGetFunctionMode(), mode) << name;
    }
}

TEST_F(UsbTest, MissingBusReadsAsMassStorageAndSwitchesNothing) {
    status("1", "1", "1");
    set("UFB1.current", "Serial_Class");
    set("UFB1.mode", "absent");
    // Created before the call so that the sink is in place when the message is written.
    DebugCapture debug;
    EXPECT_EQ(usbGetFunctionMode(), 0);
    EXPECT_EQ(debug.all(), "invalid usb handle, error = 18\r\n");
    hostCallLogClear();
    // The status is 7, so the function is paused before the lookup fails. It must still be enabled
    // again on this failing path.
    EXPECT_EQ(usbSetFunctionMode(0), 0);
    // Only the pause around the missing switch happened.
    std::vector<std::string> expected = {"UFN1: 0x3/4", "UFN1: 0x4/4", kFind + std::string(" failed"),
                                         "UFN1: 0x4/4"};
    EXPECT_EQ(briefLog(), expected);
    set("UFB1.mode", "present");
    EXPECT_EQ(hostDeviceState("UFB1.current"), "Serial_Class");
    EXPECT_EQ(usbGetStatus(), 7u);
}

TEST_F(UsbTest, FailingBusIsNotReportedAsSwitched) {
    set("UFB1.current", "Serial_Class");
    set("UFB1.mode", "fail");
    // The two zeros differ in meaning: this one is the mode read as mass storage, the next is the
    // failure result of the switch. The last check shows that the client stayed serial.
    EXPECT_EQ(usbGetFunctionMode(), 0);
    EXPECT_EQ(usbSetFunctionMode(0), 0);
    set("UFB1.mode", "present");
    EXPECT_EQ(usbGetFunctionMode(), 1);
}

TEST_F(UsbTest, StorageMaskTravelsThroughThePointer) {
    // The variable is set to something other than the expected answer before each read (0 against
    // 3, later 99 against 0), so a call that leaves it untouched is noticed.
    uint32_t mask = 0;
    ASSERT_EQ(usbGetMSObject(&mask), 1);
    EXPECT_EQ(mask, 3u);
    mask = 0;
    ASSERT_EQ(usbSetMSObject(&mask), 1);
    EXPECT_EQ(hostDeviceState("UFN1.ms_mask"), "0");
    mask = 99;
    ASSERT_EQ(usbGetMSObject(&mask), 1);
    EXPECT_EQ(mask, 0u);
}

TEST_F(UsbTest, ClientChoiceOutlivesTheProgramThatMadeIt) {
    // The starting point is mass storage. The block below runs in a child process, so its choice
    // can reach this process through the stored device state but not through memory.
    ASSERT_EQ(usbGetFunctionMode(), 0);
    // Another program switches to serial and ends.
    EXPECT_EXIT(
        {
            usbOpenDevice();
            usbSetFunctionMode(1);
            usbCloseDevice();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(usbGetFunctionMode(), 1);
    EXPECT_NE(root.readFile("hardware/devices.txt").find("UFB1.current = Serial_Class"), std::string::npos);
}

TEST_F(UsbTest, SystemRestartTakesTheDefaultClient) {
    set("UFB1.current", "Serial_Class");
    set("UFB1.default", "Mass_Storage_Class");
    EXPECT_EQ(usbGetFunctionMode(), 1);
    // Power-down and reboot are each expected to replace the current client with the default.
    // Serial is set again in between so that the reboot has something to undo.
    TQ880PowerDown();
    EXPECT_EQ(usbGetFunctionMode(), 0);
    set("UFB1.current", "Serial_Class");
    TQ880Reboot();
    EXPECT_EQ(usbGetFunctionMode(), 0);
}

TEST_F(UsbTest, NoDriversOffTheDevice) {
    // Closes what SetUp opened, so that the next open starts afresh under the changed platform
    // setting.
    usbCloseDevice();
    hostSetSetting("PLATFORM", "emulator");
    EXPECT_EQ(usbOpenDevice(), 0);
    EXPECT_EQ(usbGetFunctionMode(), 0);
    EXPECT_EQ(compOpenDevice(), 0);
    EXPECT_EQ(GetTQ880IdleTime(), 0u);
}

}  // namespace
