// Serial ports: the port-name setting, exclusive opens, the capture replay
// (comments left out, pace, purge, time-outs), the terminal backend over a
// pseudo-terminal, and the record of what the system wrote.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_serial.h"
#include "host/host_settings.h"
#include "tests/support/test_support.h"

namespace {

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = makeTempDir("serial");
        hostClockReset();
    }
    void TearDown() override {
        hostSetSetting("SERIAL_COM9", nullptr);
        hostClockReset();
        removeTree(m_dir);
    }
    std::string writeCapture(const std::string& bytes) {
        std::string path = m_dir + "/capture.log";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static void setTimeouts(HostSerial port, uint32_t interval, uint32_t multiplier, uint32_t constant) {
        HostSerialTimeouts t = {interval, multiplier, constant, 0, 0};
        ASSERT_TRUE(hostSerialSetTimeouts(port, &t));
    }
    static void setBaud(HostSerial port, uint32_t baud) {
        HostSerialState s;
        ASSERT_TRUE(hostSerialGetState(port, &s));
        s.baudRate = baud;
        s.byteSize = 8;
        s.parity = HOST_NOPARITY;
        s.stopBits = HOST_ONESTOPBIT;
        ASSERT_TRUE(hostSerialSetState(port, &s));
    }
    static std::string readAll(HostSerial port, uint32_t limit = 1 << 20) {
        std::string out;
        char buf[512];
        for (;;) {
            uint32_t got = 0;
            if (!hostSerialRead(port, buf, sizeof buf, &got) || got == 0 || out.size() > limit) break;
            out.append(buf, got);
        }
        return out;
    }
    std::string m_dir;
};

}  // namespace

TEST_F(SerialTest, CaptureLeavesOutCommentLinesButNotHashBytesOfBinaryFrames) {
    const std::string binary = std::string("\xA0\xA2\x00\x02\x0A\n#\x00\x01\xB0\xB3", 11);
    const std::string file = "# Name: test\n#\n$GPGGA,1*00\r\n# a note\n" + binary + "\n#tail";
    std::string path = writeCapture(file);
    std::string stream;
    ASSERT_TRUE(hostSerialLoadCapture(path, &stream));
    EXPECT_EQ(stream, "$GPGGA,1*00\r\n" + binary + "\n");
    EXPECT_FALSE(hostSerialLoadCapture(m_dir + "/missing.log", &stream));

    // The real binary recordings keep every frame byte: count their frames.
    std::string sirf;
    ASSERT_TRUE(hostSerialLoadCapture(capturesDir() + "/gps/sirf2.log", &sirf));
    ASSERT_FALSE(sirf.empty());
    EXPECT_EQ(sirf.substr(0, 2), "\xA0\xA2");
    EXPECT_EQ(sirf.find("# Name"), std::string::npos);
    EXPECT_EQ(sirf.find("BSD terms"), std::string::npos);
}

// A replay reads its recording from the file as the line carries it: what
// the port delivers of a long recording, its comment lines falling across
// every place the file is read in pieces, is the recording without them;
// a recording cut short while it plays ends where it was cut.
TEST_F(SerialTest, ALongCaptureIsReplayedFromItsFileWithoutItsComments) {
    std::string file, expected;
    for (int i = 0; file.size() < 300000; ++i) {
        // Comments of every length up to 80 bytes land on and near the
        // 64 KiB steps the file is read in.
        const std::string comment = "# note " + std::string(static_cast<size_t>(i % 73), 'c') + "\n";
        const std::string sentence = "$GPGSV,1,1,01," + std::to_string(i) + ",04,187,30*00\r\n";
        if (i % 3 == 0) file += comment;
        file += sentence;
        expected += sentence;
        if (i % 5 == 0) {
            const std::string notComment = "#\x01binary\n";  // a frame's '#' after a line feed: not text
            file += notComment;
            expected += notComment;
        }
    }
    const std::string path = writeCapture(file);
    std::string loaded;
    ASSERT_TRUE(hostSerialLoadCapture(path, &loaded));
    EXPECT_TRUE(loaded == expected) << "loaded " << loaded.size() << " bytes of " << expected.size();

    hostSetSetting("SERIAL_COM9", ("capture:" + path).c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setBaud(port, 115200);
    setTimeouts(port, HOST_MAXDWORD, 0, 0);  // return at once
    std::string replayed;
    for (int step = 0; step < 400 && replayed.size() < expected.size(); ++step) {
        replayed += readAll(port, 1u << 22);
        hostClockAdvance(100);
    }
    EXPECT_TRUE(replayed == expected) << "replayed " << replayed.size() << " bytes of " << expected.size();
    hostSerialClose(port);

    // Cut to its first 1000 bytes after the open: the replay stops there.
    port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setBaud(port, 115200);
    setTimeouts(port, HOST_MAXDWORD, 0, 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.substr(0, 1000);
    replayed.clear();
    for (int step = 0; step < 100; ++step) {
        replayed += readAll(port, 1u << 22);
        hostClockAdvance(100);
    }
    EXPECT_LE(replayed.size(), 1000u);
    EXPECT_EQ(replayed, expected.substr(0, replayed.size()));
    hostSerialClose(port);
}

TEST_F(SerialTest, PortsAreMappedBySettingAndOpenedExclusively) {
    hostSetLastError(0);
    EXPECT_EQ(hostSerialOpen(u"COM9:"), HOST_INVALID_SERIAL);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);

    hostSetSetting("SERIAL_COM9", (m_dir + "/missing.log").c_str());
    EXPECT_EQ(hostSerialOpen(u"COM9:"), HOST_INVALID_SERIAL);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_FILE_NOT_FOUND);

    hostSetSetting("SERIAL_COM9", writeCapture("$X\n").c_str());
    HostSerial a = hostSerialOpen(u"com9:");  // names are not case-sensitive
    ASSERT_NE(a, HOST_INVALID_SERIAL);
    EXPECT_EQ(hostSerialOpen(u"COM9:"), HOST_INVALID_SERIAL);
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_ACCESS_DENIED);
    EXPECT_TRUE(hostSerialClose(a));
    EXPECT_FALSE(hostSerialClose(a));
    HostSerial b = hostSerialOpen(u"COM9:");
    EXPECT_NE(b, HOST_INVALID_SERIAL);
    hostSerialClose(b);
}

TEST_F(SerialTest, CaptureArrivesAtTheLinePaceOnTheDeviceClock) {
    hostSetSetting("SERIAL_COM9", ("capture:" + writeCapture(std::string(5000, 'x'))).c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setBaud(port, 4800);
    setTimeouts(port, HOST_MAXDWORD, 0, 0);  // return at once
    std::string first = readAll(port);
    EXPECT_LT(first.size(), 50u);
    hostClockAdvance(1000);  // 480 bytes a second at 4800 baud
    std::string second = readAll(port);
    EXPECT_GE(first.size() + second.size(), 480u);
    EXPECT_LT(first.size() + second.size(), 560u);

    // A purge drops what has arrived and not been read.
    hostClockAdvance(1000);
    EXPECT_TRUE(hostSerialPurge(port, HOST_PURGE_RXCLEAR));
    EXPECT_LT(readAll(port).size(), 50u);
    hostSerialClose(port);
}

// An NMEA recording comes one fix cycle at the time its sentences give,
// each cycle's bytes at the line's pace; one without times at the line's
// pace throughout. Arrivals are seen at 100 ms steps of the device clock:
// a line whose first byte comes at t shows at the step after t.
TEST_F(SerialTest, NmeaCaptureComesAtItsReceiversPace) {
    auto rmc = [](const std::string& time) { return "$GPRMC," + time + ",A,3518.2410,N,13559.8272,E,13.5,106,170524,,*00\r\n"; };
    const std::string gsv = "$GPGSV,1,1,01,05,04,187,30*00\r\n";
    const std::string longLine = "$GPGSV," + std::string(470, '0') + "*00\r\n";  // 480 bytes: 0.5 s at 9600 baud
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<uint32_t> shownAt;
    } rows[] = {
        {"a fix a second, satellites with the fix before them",
         {rmc("120000.00"), gsv, rmc("120001.00"), gsv, rmc("120002.00")},
         {100, 100, 1100, 1100, 2100}},
        {"over midnight, a second missing", {rmc("235959"), rmc("000001")}, {100, 2100}},
        {"cut in the recording: ten minutes ahead, then back", {rmc("120000"), rmc("121000"), rmc("115959")},
         {100, 1100, 2100}},
        {"five fixes a second", {rmc("120000.0"), rmc("120000.2"), rmc("120000.4")}, {100, 300, 500}},
        {"no times: the line's pace", {longLine, longLine, longLine}, {100, 600, 1100}},
    };
    for (const auto& row : rows) {
        std::string stream;
        std::vector<size_t> starts;
        for (const std::string& line : row.lines) {
            starts.push_back(stream.size());
            stream += line;
        }
        hostSetSetting("SERIAL_COM9", ("capture:" + writeCapture(stream)).c_str());
        HostSerial port = hostSerialOpen(u"COM9:");
        ASSERT_NE(port, HOST_INVALID_SERIAL);
        setBaud(port, 9600);
        setTimeouts(port, HOST_MAXDWORD, 0, 0);  // return at once
        std::vector<uint32_t> shown(starts.size(), 0);
        size_t got = 0;
        for (uint32_t t = 0; t <= 3000; t += 100) {
            got += readAll(port).size();
            for (size_t k = 0; k < starts.size(); ++k)
                if (!shown[k] && got > starts[k]) shown[k] = t;
            hostClockAdvance(100);
        }
        EXPECT_EQ(got, stream.size()) << row.what;
        EXPECT_EQ(shown, row.shownAt) << row.what;
        hostSerialClose(port);
    }
}

TEST_F(SerialTest, ReadWaitsForTheFirstByteUpToTheConstant) {
    hostClockSetSpeed(50);
    hostSetSetting("SERIAL_COM9", writeCapture("$ABC\r\n").c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setBaud(port, 115200);
    setTimeouts(port, HOST_MAXDWORD, HOST_MAXDWORD, 500);
    char buf[80];
    uint32_t got = 0;
    std::string text;
    uint32_t start = hostTickCount();
    while (text.size() < 6 && hostTickCount() - start < 2000) {
        ASSERT_TRUE(hostSerialRead(port, buf, sizeof buf, &got));
        text.append(buf, got);
    }
    EXPECT_EQ(text, "$ABC\r\n");
    // The recording is over: a read waits out the 500 ms and returns nothing.
    start = hostTickCount();
    ASSERT_TRUE(hostSerialRead(port, buf, sizeof buf, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_GE(hostTickCount() - start, 500u);
    hostSerialClose(port);
}

TEST_F(SerialTest, WritesAreKeptPerPort) {
    hostSerialClearWritten(u"COM9:");
    hostSetSetting("SERIAL_COM9", writeCapture("").c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    uint32_t done = 0;
    EXPECT_TRUE(hostSerialWrite(port, "$PSRF", 5, &done));
    EXPECT_EQ(done, 5u);
    hostSerialClose(port);
    port = hostSerialOpen(u"COM9:");
    EXPECT_TRUE(hostSerialWrite(port, "115", 3, &done));
    hostSerialClose(port);
    EXPECT_EQ(hostSerialWritten(u"COM9:"), "$PSRF115");
    hostSerialClearWritten(u"COM9:");
    EXPECT_EQ(hostSerialWritten(u"COM9:"), "");
}

TEST_F(SerialTest, TerminalBackendOverAPseudoTerminal) {
    CHostPty pty;
    ASSERT_TRUE(pty.IsOpen());
    hostSetSetting("SERIAL_COM9", pty.DevicePath().c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    EXPECT_EQ(hostSerialOpen(u"COM9:"), HOST_INVALID_SERIAL);
    setBaud(port, 4800);
    HostSerialState state;
    ASSERT_TRUE(hostSerialGetState(port, &state));
    EXPECT_EQ(state.baudRate, 4800u);
    HostSerialState odd = state;
    odd.baudRate = 12345;
    hostSetLastError(0);
    EXPECT_FALSE(hostSerialSetState(port, &odd));
    EXPECT_EQ(hostGetLastError(), HOST_ERROR_INVALID_PARAMETER);

    setTimeouts(port, HOST_MAXDWORD, HOST_MAXDWORD, 500);
    // Raw: a carriage return stays one, nothing is echoed.
    ASSERT_TRUE(pty.Send("$GPGGA\r\n"));
    std::string text;
    char buf[80];
    for (int i = 0; i < 20 && text.size() < 8; ++i) {
        uint32_t got = 0;
        ASSERT_TRUE(hostSerialRead(port, buf, sizeof buf, &got));
        text.append(buf, got);
    }
    EXPECT_EQ(text, "$GPGGA\r\n");
    uint32_t done = 0;
    ASSERT_TRUE(hostSerialWrite(port, "$PSRF115,0*3E\r\n", 15, &done));
    EXPECT_EQ(pty.Receive(2000), "$PSRF115,0*3E\r\n");

    // Nothing waiting: the read returns empty after its time-out.
    hostClockSetSpeed(50);
    uint32_t got = 1;
    ASSERT_TRUE(hostSerialRead(port, buf, sizeof buf, &got));
    EXPECT_EQ(got, 0u);
    hostSerialClose(port);
}

TEST_F(SerialTest, ADeadLineFailsReadsAfterTheirTimeOut) {
    hostClockSetSpeed(50);
    auto pty = std::make_unique<CHostPty>();
    ASSERT_TRUE(pty->IsOpen());
    hostSetSetting("SERIAL_COM9", pty->DevicePath().c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setTimeouts(port, HOST_MAXDWORD, HOST_MAXDWORD, 500);
    pty.reset();  // the other end goes away
    char buf[16];
    for (int i = 0; i < 2; ++i) {
        uint32_t got = 0;
        uint32_t start = hostTickCount();
        bool ok = hostSerialRead(port, buf, sizeof buf, &got);
        EXPECT_EQ(got, 0u);
        // Failed or empty, a read of a dead line never returns at once.
        EXPECT_GE(hostTickCount() - start, 500u) << ok;
    }
    hostSerialClose(port);
}

TEST_F(SerialTest, AProgramsOwnSettingComesBeforeThePortsSetting) {
    // The test program's executable name in upper case: TEST_HOST.
    const std::string shared = m_dir + "/shared.log", own = m_dir + "/own.log";
    std::ofstream(shared, std::ios::binary) << "$SHARED\n";
    std::ofstream(own, std::ios::binary) << "$OWN\n";
    hostSetSetting("SERIAL_COM9", ("capture:" + shared).c_str());
    hostSetSetting("SERIAL_COM9_OTHER_PROGRAM", ("capture:" + own).c_str());
    HostSerial port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setTimeouts(port, 0, 0, 50);
    EXPECT_EQ(readAll(port), "$SHARED\n") << "another program's setting is not ours";
    hostSerialClose(port);

    hostSetSetting("SERIAL_COM9_TEST_HOST", ("capture:" + own).c_str());
    port = hostSerialOpen(u"COM9:");
    ASSERT_NE(port, HOST_INVALID_SERIAL);
    setTimeouts(port, 0, 0, 50);
    EXPECT_EQ(readAll(port), "$OWN\n");
    hostSerialClose(port);
    hostSetSetting("SERIAL_COM9_TEST_HOST", nullptr);
    hostSetSetting("SERIAL_COM9_OTHER_PROGRAM", nullptr);
}
