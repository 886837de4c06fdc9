// The simulated drivers themselves: the state file, the requests they
// accept and refuse, their switches, and programs sharing them.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_device.h"
#include "host/host_file.h"
#include "host/host_settings.h"
#include "tests/support/test_support.h"

namespace {

// Gives each test its own device root and puts the shared switches in a known state. The settings,
// the clock and the call log live outside the fixture object, so whatever one test leaves there
// would reach the next.
class DeviceSim : public ::testing::Test {
protected:
    // PLATFORM has to be "device" before a test opens anything, since no driver opens under
    // another platform. The call log is emptied here and not in TearDown, so a test that counts
    // entries starts from none.
    void SetUp() override {
        hostSetSetting("PLATFORM", "device");
        hostClockReset();
        hostCallLogClear();
    }
    // Runs even when an ASSERT has ended the test early. That is why DEVICE_LOG is put back here
    // and not at the end of the one test that sets it.
    void TearDown() override {
        hostSetSetting("PLATFORM", nullptr);
        hostSetSetting("DEVICE_LOG", nullptr);
        hostClockReset();
    }
    HostDevice open(const char16_t* name) {
        return hostDeviceOpen(name, HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0, HOST_OPEN_EXISTING);
    }
    // A 4-byte read; -1 when refused.
    int64_t read32(HostDevice d, uint32_t code) {
        // The result is 64 bits wide so that a refused request stays apart from each value a
        // driver can return: 0xFFFFFFFF comes back as 4294967295, not as -1. A wrong byte count
        // fails the test but still returns the value.
        uint32_t v = 0, got = 0;
        if (!hostDeviceIoControl(d, code, nullptr, 0, &v, 4, &got)) return -1;
        EXPECT_EQ(got, 4u);
        return v;
    }
    // The value travels to the driver in the buffer that is normally the output; the input buffer
    // stays null. The call log therefore shows such a value under output.
    bool send32(HostDevice d, uint32_t code, uint32_t v) {
        return hostDeviceIoControl(d, code, nullptr, 0, &v, 4, nullptr);
    }
    TempDeviceRoot root;
};

// Opening a driver is enough to have the state file written; no request is needed first. The lines
// looked for cover defaults of several drivers as well as the explaining comments.
TEST_F(DeviceSim, FreshRootGetsADocumentedStateFile) {
    HostDevice d = open(u"COM7:");
    ASSERT_NE(d, HOST_INVALID_DEVICE);
    std::string text = root.readFile("hardware/devices.txt");
    for (const char* line : {"BAK1.record = 30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "BAR1.pressure = 1013.25",
                             "COM7.heading = 0", "UFB1.current = Mass_Storage_Class", "KEY1.power_button = 1",
                             "# BVL1: battery", "# <driver>.mode: present, absent"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The path returned is the one on the host, not a device path, so a person can open it
    // directly.
    EXPECT_EQ(hostDeviceStatePath(), root.hostPath("hardware/devices.txt"));
    hostDeviceClose(d);
}

// The handle stays open across both edits, so the new values can only come from the file being
// read again for a request, not from a state kept since the open.
TEST_F(DeviceSim, EditsToTheFileTakeEffectAtTheNextRequest) {
    HostDevice d = open(u"COM7:");
    EXPECT_EQ(read32(d, 0x001B2004), 0);
    // A person edits the file while the driver is open: comments, spacing
    // and keys in any order are fine.
    root.writeFile("hardware/devices.txt", "# mine\n  COM7.heading=  90 \n\nBVL1.level = 12\n");
    EXPECT_EQ(read32(d, 0x001B2004), 90);
    // Replaces the whole file, so the BVL1.level of 12 from the first edit is gone. A key without
    // a line goes back to its default of 100; it does not keep the last value read.
    root.writeFile("hardware/devices.txt", "COM7.heading = 275\n");
    EXPECT_EQ(read32(d, 0x001B2004), 275);
    EXPECT_EQ(hostDeviceState("BVL1.level"), "100");  // no longer in the file: the default
    hostDeviceClose(d);
}

TEST_F(DeviceSim, BadLinesAreReportedAndTheRestApplies) {
    // Must exist before the state is first read, because the complaints are issued while the file
    // is parsed.
    DebugCapture debug;
    root.writeFile("hardware/devices.txt",
                   "COM7.heading = 400\nBAR1.altitude = high\nNOPE.key = 1\njust text\nBAR1.pressure = 990.5\n"
                   "GPS1.data = 0g\nBAK1.record = 1 2 3\nLIT1.level = 77\n");
    EXPECT_EQ(hostDeviceState("COM7.heading"), "0");
    EXPECT_EQ(hostDeviceState("BAR1.altitude"), "0");
    EXPECT_EQ(hostDeviceState("BAR1.pressure"), "990.5");
    EXPECT_EQ(hostDeviceState("LIT1.level"), "77");
    std::string all = debug.all();
    for (const char* what : {"line 1: COM7.heading cannot be \"400\"", "line 2: BAR1.altitude", "line 3: unknown",
                             "line 4: unknown", "line 6: GPS1.data", "line 7: BAK1.record"})
        EXPECT_NE(all.find(what), std::string::npos) << what;
    // The person's file is not rewritten until a request changes something.
    EXPECT_NE(root.readFile("hardware/devices.txt").find("BAR1.altitude = high"), std::string::npos);
}

TEST_F(DeviceSim, StateSettersCheckTheForm) {
    // The stored form can differ from the text given: 0x10 becomes 16, 1e3 becomes 1000, and "AB
    // CD" loses its space and its capitals. A record needs exactly 18 numbers, kept as signed
    // 32-bit words, which turns 0xFFFFFFFF into -1.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        // key, value, stored form ("" = refused)
        {"COM7.heading", "0x10", "16"},
        {"COM7.heading", "360", ""},
        {"BAK1.record", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 0xFFFFFFFF", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 -1"},
        {"BAK1.record", "1 2", ""},
        {"BAR1.pressure", "1e3", "1000"},
        {"BAR1.pressure", "nan", ""},
        {"ANT1.address", "AB CD", "abcd"},
        {"ANT1.address", "abcdef", ""},
        {"UFN1.mode", "fail", "fail"},
        {"UFN1.mode", "broken", ""},
        {"UFB1.current", "Serial_Class", "Serial_Class"},
        {"UFB1.current", "tab\there", ""},
        {"NOPE.key", "1", ""},
    };
    for (auto [key, value, stored] : cases) {
        // Read before the attempt because a refused value must leave the old one in place. The
        // rows build on each other: when 360 is refused, the heading is still the 16 stored by the
        // row before it.
        std::string before = hostDeviceState(key);
        EXPECT_EQ(hostSetDeviceState(key, value), *stored != 0) << key << " " << value;
        EXPECT_EQ(hostDeviceState(key), *stored ? stored : before) << key << " " << value;
    }
}

TEST_F(DeviceSim, RequestsOutsideTheDriversFormsAreRefused) {
    struct Wrong {
        const char16_t* driver;
        uint32_t code;
        uint32_t inSize;
        uint32_t outSize;
    };
    // Sizes must match exactly, not just be large enough. Record requests of 71 and 73 bytes miss
    // 72 (18 words of 4 bytes) by one on either side. Other rows take a code that works elsewhere
    // in these tests with another size: BAR1 code 1 takes 12 bytes, BVL1 code 1 takes 8 and BUZ1
    // code 3 takes 16.
    const std::vector<Wrong> wrong = {
        {u"BAK1:", 1, 0, 71},  {u"BAK1:", 1, 0, 73},   {u"BAK1:", 99, 0, 4},        {u"BAR1:", 100, 0, 4},
        {u"BAR1:", 1, 0, 8},   {u"BVL1:", 1, 0, 4},    {u"BUZ1:", 3, 0, 12},        {u"GPS1:", 1, 0, 400},
        {u"COM7:", 4, 0, 4},   {u"COM7:", 0x001B2004, 0, 8}, {u"COM7:", 0x001B2030, 0, 4},
        {u"UFN1:", 9, 0, 2},   {u"ANT1:", 3, 0, 4},    {u"KEY1:", 4, 0, 4},         {u"LIT1:", 5, 0, 4},
        {HOST_USB_BUS_NAME, HOST_USB_BUS_GET_CLIENT, 0, 512},
        {HOST_USB_BUS_NAME, HOST_USB_BUS_SET_CLIENT, 128, 0},
        {HOST_USB_BUS_NAME, HOST_USB_BUS_SET_CLIENT, 256, 4},
    };
    // As large as the largest sizes in the table, so each row can pass a real buffer of the length
    // it claims.
    std::vector<uint8_t> in(256, 0), out(512, 0);
    for (const Wrong& w : wrong) {
        HostDevice d = open(w.driver);
        ASSERT_NE(d, HOST_INVALID_DEVICE);
        // Starts at a value other than 0, so the check below shows that a refused request sets the
        // count itself.
        uint32_t got = 77;
        EXPECT_FALSE(hostDeviceIoControl(d, w.code, w.inSize ? in.data() : nullptr, w.inSize,
                                         w.outSize ? out.data() : nullptr, w.outSize, &got))
            << w.code << "/" << w.outSize;
        EXPECT_EQ(hostGetLastError(), HOST_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(got, 0u);
        hostDeviceClose(d);
    }
    // Values the drivers do not know.
    HostDevice gps = open(u"GPS1:");
    // Of the two start modes tried, 6 is refused and 3 is accepted, and the accepted one shows up
    // in the state.
    EXPECT_FALSE(send32(gps, 2, 6));
    EXPECT_TRUE(send32(gps, 2, 3));
    EXPECT_EQ(hostDeviceState("GPS1.start_mode"), "3");
    hostDeviceClose(gps);
    HostDevice bus = open(HOST_USB_BUS_NAME);
    // 256 bytes hold 128 UTF-16 units. Only the low byte of each unit is written, and the zeros
    // that follow end the name. Size and form are thus right, and the request fails because "Foo"
    // is not a client the bus knows.
    std::vector<uint8_t> name(256, 0);
    for (size_t i = 0; i < 3; ++i) name[2 * i] = static_cast<uint8_t>("Foo"[i]);
    EXPECT_FALSE(hostDeviceIoControl(bus, HOST_USB_BUS_SET_CLIENT, name.data(), 256, nullptr, 0, nullptr));
    // The name fills the buffer to its end, so the driver has to stop at the given size and refuse
    // instead of looking for a terminator beyond it.
    std::fill(name.begin(), name.end(), 'A');  // no NUL in the buffer
    EXPECT_FALSE(hostDeviceIoControl(bus, HOST_USB_BUS_SET_CLIENT, name.data(), 256, nullptr, 0, nullptr));
    hostDeviceClose(bus);
}

TEST_F(DeviceSim, SwitchesMakeADriverAbsentOrFailing) {
    // The two switches differ in where the program notices them: "absent" already fails the open,
    // while "fail" lets the open succeed and fails the requests with a general error.
    ASSERT_TRUE(hostSetDeviceState("BVL1.mode", "absent"));
    EXPECT_EQ(open(u"BVL1:"), HOST_INVALID_DEVICE);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(hostSetDeviceState("BVL1.mode", "fail"));
    HostDevice d = open(u"BVL1:");
    ASSERT_NE(d, HOST_INVALID_DEVICE);
    uint8_t info[8] = {};
    EXPECT_FALSE(hostDeviceIoControl(d, 1, nullptr, 0, info, 8, nullptr));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_GEN_FAILURE);

    // Set back to present while open: it answers again; made absent while
    // open: its requests fail.
    ASSERT_TRUE(hostSetDeviceState("BVL1.mode", "present"));
    // The same handle is used throughout, so the mode is looked up for each request and not fixed
    // at the open. Closing works even while the driver is absent.
    EXPECT_TRUE(hostDeviceIoControl(d, 1, nullptr, 0, info, 8, nullptr));
    EXPECT_EQ(info[4], 100);
    ASSERT_TRUE(hostSetDeviceState("BVL1.mode", "absent"));
    EXPECT_FALSE(hostDeviceIoControl(d, 1, nullptr, 0, info, 8, nullptr));
    EXPECT_TRUE(hostDeviceClose(d));
}

// Both ways to reach a driver are closed on other platforms: opening it by name and searching for
// the bus by its class. The class is the one that the search finds under "device".
TEST_F(DeviceSim, DriversExistOnlyOnTheDevice) {
    for (const char* platform : {"emulator", "other"}) {
        hostSetSetting("PLATFORM", platform);
        EXPECT_EQ(open(u"BAK1:"), HOST_INVALID_DEVICE) << platform;
        HostDeviceInfo info{};
        info.size = sizeof info;
        HostGuid bus = {0xE2BDC372u, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
        EXPECT_EQ(hostDeviceFindFirst(bus, &info), HOST_INVALID_DEVICE_SEARCH) << platform;
    }
}

TEST_F(DeviceSim, NamesAreDriverNamesOnly) {
    EXPECT_NE(open(u"bak1:"), HOST_INVALID_DEVICE);  // device names ignore case
    // The whole name has to match: another number, a missing colon, a folder in front or text
    // after the colon each make it a different name.
    for (const char16_t* name : {u"COM2:", u"BAK1", u"BAK2:", u"\\sd card\\BAK1:", u"", u"UFN1:x"})
        EXPECT_EQ(open(name), HOST_INVALID_DEVICE);
    EXPECT_EQ(open(nullptr), HOST_INVALID_DEVICE);
}

TEST_F(DeviceSim, BusIsFoundByItsClassOnly) {
    HostDeviceInfo info{};
    info.size = sizeof info;
    HostGuid bus = {0xE2BDC372u, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
    HostDeviceSearch s = hostDeviceFindFirst(bus, &info);
    ASSERT_NE(s, HOST_INVALID_DEVICE_SEARCH);
    EXPECT_EQ(std::u16string(info.busName), HOST_USB_BUS_NAME);
    EXPECT_EQ(std::u16string(info.legacyName), u"UFB1:");
    hostDeviceFindClose(s);
    HostGuid other = bus;
    // Changes a single bit, 0x35 to 0x34 in the last byte, to show that the class is compared to
    // its end.
    other.data4[7] ^= 1;
    EXPECT_EQ(hostDeviceFindFirst(other, &info), HOST_INVALID_DEVICE_SEARCH);
    // The class is the right one again, so the refusal comes from the size alone. The caller has
    // to set that field before the search.
    info.size = 1000;
    EXPECT_EQ(hostDeviceFindFirst(bus, &info), HOST_INVALID_DEVICE_SEARCH);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceSim, OpensAreSharedAndHandlesEndWithTheirClose) {
    HostDevice a = open(u"BAK1:");
    HostDevice b = open(u"BAK1:");
    ASSERT_NE(a, HOST_INVALID_DEVICE);
    ASSERT_NE(b, HOST_INVALID_DEVICE);
    EXPECT_NE(a, b);
    EXPECT_TRUE(hostDeviceClose(a));
    EXPECT_FALSE(hostDeviceClose(a));
    // The number of a closed handle must fail as an invalid handle, and closing it must not affect
    // the second open of the same driver.
    EXPECT_EQ(read32(a, 7), -1);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_INVALID_HANDLE);
    EXPECT_GE(read32(b, 7), 0);
    HostDevice c = open(u"BAK1:");
    EXPECT_NE(c, a);  // a closed handle is not handed out again at once
    hostDeviceClose(b);
    hostDeviceClose(c);
}

TEST_F(DeviceSim, IdleTimeCountsFromTheLastInput) {
    // Ticks keep running in real time; a loaded machine may add a little.
    auto near = [](int64_t value, int64_t expected) { return value >= expected && value < expected + 1000; };
    HostDevice d = open(u"BAK1:");
    hostDeviceNoteUserInput();
    // Moves the ticks forward without waiting, so the 4.5 seconds cost no test time.
    hostClockAdvance(4500);
    EXPECT_PRED2(near, read32(d, 7), 4500);
    hostDeviceNoteUserInput();
    EXPECT_PRED2(near, read32(d, 7), 0);
    // Setting the system time does not make the device idle or busy.
    HostSystemTime t{2001, 1, 1, 1, 0, 0, 0, 0};
    // Jumps to the year 2001. Idle time is taken from the ticks and not from the date, so the next
    // reading is still about 1000 ms.
    ASSERT_TRUE(hostSetSystemTime(&t));
    hostClockAdvance(1000);
    EXPECT_PRED2(near, read32(d, 7), 1000);
    // A number in idle_ms replaces the counted time, hence the exact comparison. The value -1,
    // used in the next test, returns to counting.
    ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", "777"));
    EXPECT_EQ(read32(d, 7), 777);
    hostDeviceClose(d);
}

// What the desktop window darkens the display by: the backlight goes out
// once its time-out has passed since the last input, and only where a
// backlight driver is simulated.
TEST_F(DeviceSim, TheBacklightGoesOutAfterItsTimeOut) {
    // The first number of the record is the time-out in seconds and the sixth is the level. With
    // 5, an idle time of 4999 ms is still lit and 5000 ms is dark. A time-out of 0 or -1 keeps the
    // light on however long the device is idle. Where no driver is simulated the result is lit
    // with level 0, so nothing gets darkened.
    struct Case {
        const char* platform;
        const char* mode;
        const char* record;
        const char* idleMs;
        bool simulated, lit;
        int level;
    } cases[] = {
        {"device", "present", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "4999", true, true, 6},
        {"device", "present", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "5000", true, false, 6},
        {"device", "present", "0 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0", "4294967295", true, true, 2},
        {"device", "present", "-1 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0", "60000", true, true, 9},
        {"device", "absent", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "60000", false, true, 0},
        {"device", "fail", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "60000", false, true, 0},
        {"emulator", "present", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "60000", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.mode + " " + c.record + " idle " + c.idleMs);
        hostSetSetting("PLATFORM", "device");
        ASSERT_TRUE(hostSetDeviceState("BAK1.mode", c.mode));
        ASSERT_TRUE(hostSetDeviceState("BAK1.record", c.record));
        ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", c.idleMs));
        // Applied last, so the state is set up the same way for each row and only the query sees
        // the row's platform.
        hostSetSetting("PLATFORM", c.platform);
        const HostBacklight b = hostDeviceBacklight();
        EXPECT_EQ(b.simulated, c.simulated);
        EXPECT_EQ(b.lit, c.lit);
        EXPECT_EQ(b.level, c.level);
    }
    // The last row left the platform at "emulator" and the idle time fixed at 60000 ms. Both have
    // to be undone before input can count again.
    hostSetSetting("PLATFORM", "device");
    ASSERT_TRUE(hostSetDeviceState("BAK1.mode", "present"));
    ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", "-1"));
    // Counted from the last input.
    ASSERT_TRUE(hostSetDeviceState("BAK1.record", "5 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0"));
    hostDeviceNoteUserInput();
    EXPECT_TRUE(hostDeviceBacklight().lit);
    hostClockAdvance(5000);
    EXPECT_FALSE(hostDeviceBacklight().lit);
    hostDeviceNoteUserInput();
    EXPECT_TRUE(hostDeviceBacklight().lit);
}

TEST_F(DeviceSim, CallLogKeepsWhatTravelled) {
    HostDevice d = open(u"BAR1:");
    uint32_t altitude = 250;
    ASSERT_TRUE(hostDeviceIoControl(d, 2, nullptr, 0, &altitude, 4, nullptr));
    uint8_t sample[12];
    // A pattern the driver does not return, which lets the log be checked for both sides: the
    // buffer as it went in and the reply that overwrote it.
    std::memset(sample, 0xAA, sizeof sample);
    ASSERT_TRUE(hostDeviceIoControl(d, 1, nullptr, 0, sample, 12, nullptr));
    hostDeviceClose(d);
    std::vector<HostCall> log = hostCallLog();
    // One open, two requests and one close. An open stores its access flags in the code field.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, HOST_CALL_OPEN);
    EXPECT_EQ(log[0].code, HOST_GENERIC_READ | HOST_GENERIC_WRITE);
    EXPECT_EQ(log[1].output, (std::vector<uint8_t>{250, 0, 0, 0}));
    EXPECT_EQ(log[2].output, std::vector<uint8_t>(12, 0xAA));  // as handed over
    EXPECT_EQ(log[2].reply.size(), 12u);
    EXPECT_EQ(log[2].reply[4], 250);  // the calibrated altitude came back
    EXPECT_EQ(hostCallText(log[1]), "BAR1: control 0x2 out 4 [fa000000] ok");
    EXPECT_EQ(log[3].kind, HOST_CALL_CLOSE);

    // Closing a handle that was never opened is logged too, which fills the log cheaply. It goes
    // ten entries beyond the limit to show that the log stops growing there.
    for (size_t i = 0; i < HOST_CALL_LOG_LIMIT + 10; ++i) hostDeviceClose(12345);
    EXPECT_EQ(hostCallLog().size(), HOST_CALL_LOG_LIMIT);
}

TEST_F(DeviceSim, CallsGoToAFileWhenAsked) {
    hostSetSetting("DEVICE_LOG", "1");
    HostDevice d = open(u"TMP1:");
    hostDeviceClose(d);
    std::string text = root.readFile("hardware/calls.log");
    // 0xc0000000 is the read flag 0x80000000 together with the write flag 0x40000000, as the
    // fixture's open passes them.
    EXPECT_NE(text.find("TMP1: open access 0xc0000000 share 0 ok\n"), std::string::npos);
    EXPECT_NE(text.find("TMP1: close ok\n"), std::string::npos);
}

// Each sound raises a stored counter, which means reading, adding and writing back. If two threads
// interleaved these steps, a sound would be lost and the total would fall below 4 * 50 = 200.
TEST_F(DeviceSim, ThreadsLoseNoChange) {
    constexpr int kThreads = 4, kSounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            HostDevice d = open(u"BUZ1:");
            int32_t words[4] = {1, 20, 0, 1};
            for (int i = 0; i < kSounds; ++i) hostDeviceIoControl(d, 3, nullptr, 0, words, 16, nullptr);
            hostDeviceClose(d);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(hostDeviceState("BUZ1.sounds"), std::to_string(kThreads * kSounds));
}

// The same counter across processes, where a lock held in one program's memory would not help.
// Three programs with 40 sounds each must give 120.
TEST_F(DeviceSim, ProgramsSharingTheDeviceLoseNoChange) {
    constexpr int kPrograms = 3, kSounds = 40;
    ASSERT_EQ(hostDeviceState("BUZ1.sounds"), "0");
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Opened after the fork, so each child has a handle of its own, as separate programs
            // would.
            HostDevice d = open(u"BUZ1:");
            int32_t words[4] = {1, 20, 0, 1};
            int ok = 0;
            for (int i = 0; i < kSounds; ++i) ok += hostDeviceIoControl(d, 3, nullptr, 0, words, 16, nullptr);
            // Leaves without running destructors or the rest of the test run, which belong to the
            // parent; the device root must outlast the children. A failed expectation in a child
            // would not reach the parent, so the exit status carries the result.
            _exit(ok == kSounds ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The parent made none of these changes itself, so it has to pick them up from the shared
    // state.
    EXPECT_EQ(hostDeviceState("BUZ1.sounds"), std::to_string(kPrograms * kSounds));
}

}  // namespace
