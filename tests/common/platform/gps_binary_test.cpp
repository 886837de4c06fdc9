// SiRF binary and UBX: frame builders, decoders, the two binary loops, and
// the real receiver recordings against the reference decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/gps_protocol.h"
#include "tests/common/platform/gps_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Built apart from the production builders, so the tests compare two separate encodings. Length
// and sum go high byte first, and the framing adds 8 bytes to the payload. A payload of 84 00
// becomes A0 A2 00 02 84 00 00 84 B0 B3.
Bytes sirfFrameOf(const Bytes& payload) {
    Bytes f = {0xA0, 0xA2, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (uint8_t b : payload) sum += b;
    sum &= 0x7FFF;
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0xB0);
    f.push_back(0xB3);
    return f;
}

// Counterpart of sirfFrameOf for UBX. The length goes low byte first, and the framing again adds 8
// bytes: two sync bytes, class, id, two length bytes and two checksum bytes.
Bytes ubxFrameOf(int cls, int id, const Bytes& payload) {
    Bytes f = {0xB5, 0x62, static_cast<uint8_t>(cls), static_cast<uint8_t>(id), static_cast<uint8_t>(payload.size()),
               static_cast<uint8_t>(payload.size() >> 8)};
    for (uint8_t byte : payload) f.push_back(byte);  // insert() trips GCC 12's -Warray-bounds in Release
    uint8_t a = 0, b = 0;
    // Starts at 2 because the sync bytes are not summed, while class, id and length are. The sum b
    // adds up the running values of a, so swapped bytes change it too. The loop has to finish
    // before a and b are appended, or they would be summed themselves.
    for (size_t i = 2; i < f.size(); ++i) {
        a = static_cast<uint8_t>(a + f[i]);
        b = static_cast<uint8_t>(b + a);
    }
    f.push_back(a);
    f.push_back(b);
    return f;
}

// Writes the low bytes of v, highest first, without resizing p, so the caller must have made it
// long enough. Negative values come in cast to unsigned and keep their two's complement form: -5
// in two bytes is FF FB.
void putBe(Bytes& p, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}
// Same contract as putBe with the lowest byte first: 2011 (0x07DB) is written as DB 07.
void putLe(Bytes& p, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A geodetic navigation message (0x29) with the fields the decoder reads.
Bytes geodetic(int navType, double lat, double lon, int speedCm, int courseHundredths, int second = 7) {
    // 91 bytes is the shortest length the decoder takes; GeodeticMessage checks that 90 is
    // refused. Fields not set below stay zero.
    Bytes p(91, 0);
    p[0] = 0x29;
    putBe(p, 3, static_cast<uint32_t>(navType), 2);
    putBe(p, 11, 2011, 2);
    p[13] = 6;
    p[14] = 15;
    p[15] = 1;
    p[16] = 2;
    // Seconds travel as milliseconds. The extra 999 makes the default 7999, so a decoder that
    // rounded would give 8 seconds instead of the expected 7. Even second 59 gives 59999, which
    // fits the two unsigned bytes.
    putBe(p, 17, static_cast<uint32_t>(second * 1000 + 999), 2);
    // Degrees are scaled by 1e7, so 37.2936306 becomes 372936306, and 180 degrees still fits a
    // signed 32-bit value. Rounding matters because the product may land just below the whole
    // number and truncation would lose one unit.
    putBe(p, 23, static_cast<uint32_t>(static_cast<int32_t>(std::lround(lat * 1e7))), 4);
    putBe(p, 27, static_cast<uint32_t>(static_cast<int32_t>(std::lround(lon * 1e7))), 4);
    // Heights are in centimetres: -1234 must read back as -12.34 and 4567 as 45.67. The negative
    // one also checks that the sign survives.
    putBe(p, 31, static_cast<uint32_t>(-1234), 4);
    putBe(p, 35, 4567, 4);
    putBe(p, 40, static_cast<uint32_t>(speedCm), 2);
    putBe(p, 42, static_cast<uint32_t>(courseHundredths), 2);
    putBe(p, 50, 850, 4);
    p[88] = 6;
    p[89] = 9;
    return p;
}

// Frames of a recording, found as the reference decoder finds them.
std::vector<Bytes> sirfPayloads(const std::string& s) {
    std::vector<Bytes> out;
    size_t i = 0;
    // An empty frame is 8 bytes long, so this bound keeps the four header bytes readable at every
    // position tried.
    while (i + 8 <= s.size()) {
        // Plain char may be signed. Without the cast, 0xA0 would read as a negative number and
        // never match. The index is absolute in the recording, not relative to i.
        auto u = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
        if (u(i) == 0xA0 && u(i + 1) == 0xA2) {
            size_t len = static_cast<size_t>(u(i + 2)) << 8 | u(i + 3);
            // The size test has to come before the two end bytes are read, since a damaged length
            // could point past the end of the recording.
            if (len < 0x8000 && i + 8 + len <= s.size() && u(i + 6 + len) == 0xB0 && u(i + 7 + len) == 0xB3) {
                unsigned sum = 0;
                for (size_t k = 0; k < len; ++k) sum += u(i + 4 + k);
                if ((sum & 0x7FFF) == (static_cast<unsigned>(u(i + 4 + len)) << 8 | u(i + 5 + len))) {
                    out.emplace_back(s.begin() + static_cast<long>(i + 4), s.begin() + static_cast<long>(i + 4 + len));
                    // A good frame is skipped whole, so start bytes that happen to occur inside
                    // its payload are not tried as a frame of their own.
                    i += 8 + len;
                    continue;
                }
            }
        }
        // After a failed check only one byte is skipped, not the claimed length, so a real frame
        // that begins inside a false one is still found.
        ++i;
    }
    return out;
}

struct UbxMessage {
    int cls, id;
    Bytes payload;
};

// Works like sirfPayloads: a message counts only if it is complete and its checksum matches, and
// otherwise the search moves on by one byte. Class and id are kept because, unlike in SiRF, they
// stand outside the payload.
std::vector<UbxMessage> ubxMessages(const std::string& s) {
    std::vector<UbxMessage> out;
    size_t i = 0;
    while (i + 8 <= s.size()) {
        auto u = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
        if (u(i) == 0xB5 && u(i + 1) == 0x62) {
            size_t len = u(i + 4) | static_cast<size_t>(u(i + 5)) << 8;
            if (i + 8 + len <= s.size()) {
                uint8_t a = 0, b = 0;
                // The same range that ubxFrameOf sums, from the class byte at i + 2 to the last
                // payload byte at i + 5 + len.
                for (size_t k = i + 2; k < i + 6 + len; ++k) {
                    a = static_cast<uint8_t>(a + u(k));
                    b = static_cast<uint8_t>(b + a);
                }
                if (a == u(i + 6 + len) && b == u(i + 7 + len)) {
                    out.push_back({u(i + 2), u(i + 3),
                                   Bytes(s.begin() + static_cast<long>(i + 6), s.begin() + static_cast<long>(i + 6 + len))});
                    i += 8 + len;
                    continue;
                }
            }
        }
        ++i;
    }
    return out;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failed load the caller goes on with whatever the string holds.
std::string loadStream(const char* name) {
    std::string stream;
    EXPECT_TRUE(hostSerialLoadCapture(capturePath(name), &stream)) << name;
    return stream;
}

}  // namespace

// The first frame is spelled out byte by byte, so that check does not lean on sirfFrameOf. The
// table after it compares the other builders with the helper's framing.
TEST(GpsSirf, FrameBuilders) {
    uint8_t f[GPS_SIRF_BUILT_MAX];
    int n = gpsBuildSirfPollVersion(f);
    EXPECT_EQ(Bytes(f, f + n), (Bytes{0xA0, 0xA2, 0x00, 0x02, 0x84, 0x00, 0x00, 0x84, 0xB0, 0xB3}));
    // Lambdas without captures convert to plain function pointers, which lets builders with an
    // extra argument share the table with those that take only the buffer.
    struct Case {
        int (*build)(uint8_t*);
        Bytes payload;
    } cases[] = {
        {gpsBuildSirfPollNavParams, {0x98, 0x00}},
        {[](uint8_t* b) { return gpsBuildSirfDgpsSource(b, 1); }, {0x85, 1, 0, 0, 0, 0, 0}},
        {[](uint8_t* b) { return gpsBuildSirfDgpsSource(b, 0); }, {0x85, 0, 0, 0, 0, 0, 0}},
        {[](uint8_t* b) { return gpsBuildSirfDgpsControl(b, 1); }, {0x8A, 0, 18}},
        {[](uint8_t* b) { return gpsBuildSirfDgpsControl(b, 2); }, {0x8A, 2, 0}},
        {gpsBuildSirfSbasParams, {0xAA, 0, 1, 0, 0, 0}},
        {[](uint8_t* b) { return gpsBuildSirfModeControl(b, 1); }, {0x88, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 30, 10, 1}},
        {[](uint8_t* b) { return gpsBuildSirfModeControl(b, 0); }, {0x88, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 30, 10, 0}},
    };
    // The buffer f is reused, so only the returned length is compared; bytes left over from a
    // longer frame do not count.
    for (const Case& c : cases) {
        int len = c.build(f);
        EXPECT_EQ(Bytes(f, f + len), sirfFrameOf(c.payload)) << int(c.payload[0]);
    }
    Bytes init(25, 0);
    init[0] = 0x80;
    init[23] = 12;
    init[24] = 0x4E;
    n = gpsBuildSirfInitDataSource(f);
    EXPECT_EQ(n, 33);
    EXPECT_EQ(Bytes(f, f + n), sirfFrameOf(init));
    // Payload plus 8 bytes of framing: 7 + 8 = 15, 3 + 8 = 11, 6 + 8 = 14 and 14 + 8 = 22.
    EXPECT_EQ(gpsBuildSirfDgpsSource(f, 1), 15);
    EXPECT_EQ(gpsBuildSirfDgpsControl(f, 1), 11);
    EXPECT_EQ(gpsBuildSirfSbasParams(f), 14);
    EXPECT_EQ(gpsBuildSirfModeControl(f, 1), 22);

    // The sum keeps 15 bits.
    Bytes big(300, 0xFF);
    // 300 bytes of 0xFF add up to 76500, or 0x12AD4. Cut to 15 bits that leaves 0x2AD4, so the
    // expected bytes are 0x2A and 0xD4, high byte first.
    uint8_t sum[2];
    gpsSirfChecksum(static_cast<int>(big.size()), big.data(), sum);
    EXPECT_EQ(sum[0], (300 * 255 >> 8) & 0x7F);
    EXPECT_EQ(sum[1], (300 * 255) & 0xFF);
}

TEST(GpsSirf, GeodeticMessage) {
    GpsFix fix = {};
    fix.baro.pressure = 1013.0;  // fields the message does not carry stay
    Bytes p = geodetic(4, 37.2936306, -121.9187293, 10, 35000);
    // The return value tells what was decoded: 0 for a geodetic message, 1 for version or
    // navigation parameters, 2 for tracker data and -1 for anything refused. The capture tests
    // sort messages by it.
    ASSERT_EQ(gpsDispatchSirf(static_cast<int>(p.size()), p.data(), &fix, nullptr, nullptr), 0);
    EXPECT_EQ(fix.valid, 1);
    EXPECT_EQ(fixTime(fix), "2011-06-15T01:02:07");
    EXPECT_NEAR(fix.latitude, 37.2936306, 1e-9);
    EXPECT_NEAR(fix.longitude, -121.9187293, 1e-9);
    EXPECT_DOUBLE_EQ(fix.height, -12.34);
    EXPECT_DOUBLE_EQ(fix.altitude, 45.67);
    // 10 cm/s is 0.1 m/s, and times 3600 that is 360 metres per hour, the unit of this field.
    EXPECT_EQ(fix.speed, 360);   // 10 cm/s
    EXPECT_EQ(fix.course, 350);  // above 327.67 degrees and still positive
    EXPECT_EQ(fix.sirfEhpe, 850u);
    EXPECT_EQ(fix.satellitesUsed, 6);
    EXPECT_EQ(fix.sirfHdop, 9);
    EXPECT_EQ(fix.sirfNavType, 4u);
    EXPECT_EQ(fix.source, GPS_SOURCE_SIRF);
    EXPECT_EQ(fix.baro.pressure, 1013.0);

    // Navigation type 0 means no position, so decoding the message must not mark the fix valid.
    GpsFix untouched = {};
    Bytes noFix = geodetic(0, 0, 0, 0, 0);
    gpsDispatchSirf(91, noFix.data(), &untouched, nullptr, nullptr);
    EXPECT_EQ(untouched.valid, 0);
    // A refused message must leave the record as it was, byte for byte, hence the copy and the
    // memcmp.
    GpsFix before = fix;
    EXPECT_EQ(gpsDispatchSirf(90, p.data(), &fix, nullptr, nullptr), -1);  // too short
    EXPECT_EQ(std::memcmp(&fix, &before, sizeof fix), 0);
    // The buffer still begins with 0x29, so a zero length has to be refused before the id is acted
    // on.
    EXPECT_EQ(gpsDispatchSirf(0, p.data(), &fix, nullptr, nullptr), -1);
}

TEST(GpsSirf, SoftwareVersionIsCutAndPrintedWithinItsField) {
    // One length below the 80 characters that are kept, one exactly at the limit and one above it.
    // The payload is one byte longer than the text because the id comes first.
    for (size_t length : {10u, 80u, 120u}) {
        Bytes p(length + 1, 'v');
        p[0] = 0x06;
        GpsSirfNavParams params = {};
        std::string printed;
        {
            DebugCapture debug;
            EXPECT_EQ(gpsDispatchSirf(static_cast<int>(p.size()), p.data(), nullptr, &params, nullptr), 1);
            printed = debug.all();
        }
        size_t kept = std::min<size_t>(length, 80);
        EXPECT_EQ(printed, "[Sirf Soft Version : " + std::string(kept, 'v') + "]\n") << length;
        EXPECT_EQ(params.flags & 1, 1);
        // strnlen stops at the end of the field, so the count is bounded even if the text were to
        // fill it without a terminator.
        EXPECT_EQ(strnlen(params.version, sizeof params.version), kept);
    }
}

TEST(GpsSirf, NavigationParametersAndTrackerData) {
    Bytes p(65, 0);
    p[0] = 0x13;
    p[1] = 0x42;
    // A negative value in two bytes, FF FB. A decoder that did not extend the sign would read
    // 65531.
    putBe(p, 7, static_cast<uint32_t>(-5), 2);
    putBe(p, 20, 75, 2);  // 7.5 degrees
    p[27] = 1;
    putBe(p, 58, 300, 2);
    GpsSirfNavParams params = {};
    std::string printed;
    {
        DebugCapture debug;
        EXPECT_EQ(gpsDispatchSirf(65, p.data(), nullptr, &params, nullptr), 1);
        printed = debug.all();
    }
    // Without the debug output (TQ_DEBUG) the dump goes nowhere: a receiver
    // answering every poll does not fill the terminal.
    hostSetSetting("DEBUG", "0");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gpsDispatchSirf(65, p.data(), nullptr, &params, nullptr), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    hostSetSetting("DEBUG", nullptr);
    EXPECT_EQ(params.subId, 0x42);
    EXPECT_EQ(params.altSourceInput, -5);
    EXPECT_EQ(params.elevationMask, 75);
    EXPECT_EQ(params.dgpsSource, 1);
    // Bit 1 marks the navigation parameters as received; bit 0, checked in the test above, does
    // the same for the software version.
    EXPECT_EQ(params.flags & 2, 2);
    EXPECT_EQ(printed.find("\t[Start of Sirf Navigation Parameters]\nSub ID : 0x42\n"), 0u);
    EXPECT_NE(printed.find("Altitude Source Input : -5m\n"), std::string::npos);
    EXPECT_NE(printed.find("Navigation Elevation Mask : 7.5 degree\n"), std::string::npos);
    EXPECT_NE(printed.find("Number of Fixes : 300\n"), std::string::npos);
    EXPECT_NE(printed.find("\t[End of Sirf Navigation Parameters]\n"), std::string::npos);
    EXPECT_EQ(gpsDispatchSirf(64, p.data(), nullptr, &params, nullptr), -1);

    Bytes t(188, 0);
    t[0] = 0x04;
    t[7] = 12;
    t[8] = 17;
    t[9] = 120;
    t[10] = 90;
    // Ten signal samples for the first channel, 40 to 49. They add up to 445, so the average is
    // 44.5 and the expected 44 shows that it is cut, not rounded.
    for (int i = 0; i < 10; ++i) t[13 + i] = static_cast<uint8_t>(40 + i);
    GpsSirfTracker tracker = {};
    EXPECT_EQ(gpsDispatchSirf(188, t.data(), nullptr, nullptr, &tracker), 2);
    EXPECT_EQ(tracker.channelCount, 12);
    EXPECT_EQ(tracker.channel[0].svId, 17);
    EXPECT_EQ(tracker.channel[0].cn0Min, 40);
    EXPECT_EQ(tracker.channel[0].cn0Max, 49);
    EXPECT_EQ(tracker.channel[0].cn0Average, 44);
    EXPECT_EQ(gpsDispatchSirf(187, t.data(), nullptr, nullptr, &tracker), -1);
    // Starting one byte later puts a zero where the id belongs.
    EXPECT_EQ(gpsDispatchSirf(10, t.data() + 1, nullptr, nullptr, &tracker), -1);  // unknown id
}

// A damaged frame may count more channels than the record holds.
TEST(GpsSirf, TrackerChannelCountStaysWithinTheRecord) {
    // Covers an empty count, both sides of the limit and the largest byte value: 11 and 12 are
    // kept, while 13 and 255 both become 12.
    for (uint8_t count : {0, 11, 12, 13, 255}) {
        Bytes t(188, 0);
        t[0] = 0x04;
        t[7] = count;
        GpsSirfTracker tracker = {};
        ASSERT_EQ(gpsDispatchSirf(188, t.data(), nullptr, nullptr, &tracker), 2);
        EXPECT_EQ(tracker.channelCount, std::min<uint8_t>(count, 12)) << int{count};
    }
}

TEST(GpsUbx, DecodersRefuseShortPayloads) {
    // Each length is the least the decoder accepts for that id. One byte less must be refused with
    // the flags untouched; the exact length must set a flag. For 0x30 the 8 bytes are a header
    // alone, valid because the zeroed payload counts no channels.
    struct Case {
        int id, length;
    } cases[] = {{0x02, 28}, {0x04, 18}, {0x03, 16}, {0x12, 36}, {0x21, 20}, {0x30, 8}};
    for (const Case& c : cases) {
        Bytes p(static_cast<size_t>(c.length), 0);
        GpsUbxNav nav = {};
        EXPECT_EQ(gpsDispatchUbx(1, c.id, c.length - 1, p.data(), &nav, nullptr, nullptr), -1) << c.id;
        EXPECT_EQ(nav.flags, 0u);
        EXPECT_EQ(gpsDispatchUbx(1, c.id, c.length, p.data(), &nav, nullptr, nullptr), 0) << c.id;
        EXPECT_NE(nav.flags, 0u);
    }
    // Channel counts: capped at 16, and the payload must hold them.
    Bytes sv(8 + 12 * 16, 0);
    // Claims 40 channels in a payload with room for 16. The decode succeeds, so the cap has to
    // apply before the size check: 40 channels would need 8 + 12 * 40 = 488 bytes, and only 200
    // are there.
    sv[4] = 40;
    GpsUbxNav nav = {};
    EXPECT_EQ(gpsDecodeUbxSvInfo(static_cast<int>(sv.size()), sv.data(), &nav), 0);
    EXPECT_EQ(nav.svinfo.channelCount, 16);
    sv[4] = 3;
    // Three channels need 8 + 12 * 3 = 44 bytes, but the length given is 32. The buffer itself is
    // longer, so the refusal rests on the length argument.
    EXPECT_EQ(gpsDecodeUbxSvInfo(8 + 12 * 2, sv.data(), &nav), -1);

    GpsUbxRxmConfig rxm = {};
    Bytes two = {1, 4};
    EXPECT_EQ(gpsDispatchUbx(6, 0x11, 2, two.data(), nullptr, &rxm, nullptr), 0);
    EXPECT_EQ(rxm.flags, 2u);
    EXPECT_EQ(rxm.payload[1], 4);
    GpsUbxMonVer version = {};
    // Room for seven 30-byte extensions after the 40 fixed bytes; the record is expected to count
    // only five.
    Bytes ver(40 + 30 * 7, 'e');
    std::memcpy(ver.data(), "5.00", 4);
    EXPECT_EQ(gpsDispatchUbx(0x0A, 4, 39, ver.data(), nullptr, nullptr, &version), -1);
    EXPECT_EQ(gpsDispatchUbx(0x0A, 4, static_cast<int>(ver.size()), ver.data(), nullptr, nullptr, &version), 0);
    EXPECT_EQ(version.extensionCount, 5u);
    // Only four characters are compared, because the payload goes on with 'e' and not with a
    // terminator.
    EXPECT_EQ(std::string(version.software, 4), "5.00");
    EXPECT_EQ(gpsDispatchUbx(2, 0x10, 0, nullptr, nullptr, nullptr, nullptr), -1);
}

// ---- The binary loops on a pseudo-terminal -------------------------------------------

namespace {

// Runs a real CGpsReceiver against a pseudo-terminal that stands in for COM7, so the tests feed it
// raw bytes and see only the fixes it stores or the bytes it writes.
class BinaryLoopTest : public ::testing::Test {
protected:
    // The protocol and the port mapping are set before the receiver is created, so it finds both
    // in place when it starts. The test then waits, for about five seconds at least, until the
    // receiver reports that it is running.
    void start(int protocol) {
        ASSERT_TRUE(m_pty.IsOpen());
        theGpsConfig.protocol = protocol;
        hostSetSetting("SERIAL_COM7", m_pty.DevicePath().c_str());
        m_receiver = std::make_unique<CGpsReceiver>();
        for (int i = 0; i < 5000 && !m_receiver->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_receiver->IsRunning(), 1);
    }
    // Sends everything in one go and returns true at the first fix whose sequence number differs
    // from the one before the call. A failed send or a wait that does not return 1 gives false.
    bool sendAndWait(const Bytes& bytes, GpsFix* fix) {
        uint32_t before = m_sequence;
        if (!m_pty.Send(std::string(bytes.begin(), bytes.end()))) return false;
        while (m_receiver->WaitNextFixTimeout(0, fix, &m_sequence, 20000) == 1)
            if (m_sequence != before) return true;
        return false;
    }
    // Destroys the receiver while the pseudo-terminal and the guard still exist.
    void TearDown() override { m_receiver.reset(); }

    // Declared first and so destroyed last, after the port and the receiver.
    GpsGlobalsGuard m_guard;
    CHostPty m_pty;
    std::unique_ptr<CGpsReceiver> m_receiver;
    // Handed to each wait and updated by it, so it carries over between calls in a test. It starts
    // at 0, and the first stored fix makes it 1.
    uint32_t m_sequence = 0;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST_F(BinaryLoopTest, SirfLoopSkipsBadAndOversizedFramesAndHonoursReinit) {
    start(GPS_PROTO_SIRF);
    GpsFix fix;
    Bytes good = sirfFrameOf(geodetic(4, 35.5, 139.5, 10, 9000));
    Bytes badSum = good;
    // The third byte from the end is the low byte of the sum. Payload and end bytes stay intact,
    // so nothing but the checksum gives this frame away.
    badSum[good.size() - 3] ^= 1;
    // A length that no buffer holds: dropped, not waited for.
    Bytes oversized = {0xA0, 0xA2, 0x7F, 0xFF, 0x29, 0x00};
    // The junk contains a lone 0xA0, which must not be taken for a frame start without its 0xA2.
    // The good frame comes last, so it is reached only if the loop recovers from everything ahead
    // of it.
    ASSERT_TRUE(sendAndWait(concat({Bytes{1, 2, 0xA0, 3}, badSum, oversized, good}), &fix));
    // badSum carries the same position and speed as good, so the values alone could not show that
    // a damaged frame was stored; the count can.
    EXPECT_EQ(m_sequence, 1u);
    EXPECT_EQ(fix.speed, 360);
    EXPECT_EQ(fix.course, 90);
    EXPECT_NEAR(fix.latitude, 35.5, 1e-9);

    // A re-initialisation does not block the fixes after it.
    m_receiver->RequestReinit();
    bool stored = false;
    // The frame is sent again in each round because one that arrives during the re-initialisation
    // may go unread. One stored fix within 100 rounds is enough.
    for (int i = 0; i < 100 && !stored; ++i) {
        ASSERT_TRUE(m_pty.Send(std::string(good.begin(), good.end())));
        stored = m_receiver->WaitNextFixTimeout(0, &fix, &m_sequence, 100) == 1;
    }
    EXPECT_TRUE(stored);
    EXPECT_EQ(fix.valid, 1);
}

TEST_F(BinaryLoopTest, SirfColdStartSendsTheConfiguration) {
    theGpsHooks.dgpsSource = 1;
    // Cleared before the start because the whole written log is compared at the end: stray bytes
    // from start-up would fail the test as well.
    hostSerialClearWritten(u"COM7:");
    start(GPS_PROTO_SIRF);
    m_receiver->RequestColdStart();
    Bytes expected;
    uint8_t f[GPS_SIRF_BUILT_MAX];
    for (int k = 0; k < 7; ++k) {
        int n = k == 0 ? gpsBuildSirfInitDataSource(f)
                : k == 1 ? gpsBuildSirfDgpsSource(f, 1)
                : k == 2 ? gpsBuildSirfDgpsControl(f, 1)
                : k == 3 ? gpsBuildSirfSbasParams(f)
                : k == 4 ? gpsBuildSirfModeControl(f, 1)
                : k == 5 ? gpsBuildSirfPollVersion(f)
                         : gpsBuildSirfPollNavParams(f);
        // Each message is expected twice in a row before the next one. That makes 2 * 115 = 230
        // bytes in all, and their order matters because the comparison is exact.
        expected.insert(expected.end(), f, f + n);
        expected.insert(expected.end(), f, f + n);
    }
    std::string want(expected.begin(), expected.end());
    std::string written;
    // The receiver writes while the test watches, so the log is polled until it is long enough or
    // 5000 rounds have passed. A short log then fails in the comparison instead of hanging.
    for (int i = 0; i < 5000 && written.size() < want.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        written = hostSerialWritten(u"COM7:");
    }
    EXPECT_EQ(written, want);
}

TEST_F(BinaryLoopTest, UbxLoopStoresOnStatusOncePositionIsKnown) {
    start(GPS_PROTO_UBX);
    Bytes pos(28, 0);
    // Longitude comes before latitude, both in degrees times 1e7: 1395000000 is 139.5 and
    // 355000000 is 35.5.
    putLe(pos, 4, static_cast<uint32_t>(1395000000), 4);
    putLe(pos, 8, static_cast<uint32_t>(355000000), 4);
    Bytes status(16, 0);
    status[4] = 3;
    Bytes vel(36, 0);
    putLe(vel, 16, 10, 4);                    // 3-D speed 10 cm/s
    putLe(vel, 24, 27012345, 4);              // heading 270.12345 degrees
    Bytes time(20, 0);
    putLe(time, 12, 2011, 2);
    time[14] = 6;
    time[15] = 15;
    time[16] = 1;
    time[17] = 2;
    time[18] = 3;
    Bytes sv(8 + 12 * 3, 0);
    sv[4] = 3;
    // Each channel takes 12 bytes after the 8-byte header, with its flags at offset 2. Bit 0 is
    // set for the first two channels and not for the third, hence the expected count of 2
    // satellites used.
    sv[8 + 2] = 1;
    sv[8 + 12 + 2] = 1;
    GpsFix fix;
    // Status before any position: nothing stored. Junk and a bad frame are skipped.
    Bytes badFrame = ubxFrameOf(1, 3, status);
    badFrame.back() ^= 1;
    // The explicit length is needed because the string contains a zero byte. It begins with the
    // first sync byte but not the second, so the loop has to drop it and search on.
    ASSERT_TRUE(m_pty.Send(std::string("\xB5\x00$GP", 5)));
    // The order is the point of the test. The first good status comes before a position and stores
    // nothing; velocity, time, satellites and position only fill the state, and the last status
    // turns it into one fix. The sequence number of 1 below confirms it.
    ASSERT_TRUE(sendAndWait(concat({badFrame, ubxFrameOf(1, 3, status), ubxFrameOf(1, 0x12, vel),
                                    ubxFrameOf(1, 0x21, time), ubxFrameOf(1, 0x30, sv), ubxFrameOf(1, 2, pos),
                                    ubxFrameOf(1, 3, status)}),
                            &fix));
    EXPECT_EQ(m_sequence, 1u);
    EXPECT_EQ(fix.valid, 1);
    EXPECT_NEAR(fix.longitude, 139.5, 1e-9);
    EXPECT_NEAR(fix.latitude, 35.5, 1e-9);
    EXPECT_EQ(fix.speed, 360);
    EXPECT_EQ(fix.course, 270);
    EXPECT_EQ(fixTime(fix), "2011-06-15T01:02:03");
    EXPECT_EQ(fix.satellitesUsed, 2);
}

// ---- Recordings of real receivers ----------------------------------------------------

TEST(GpsCaptures, SirfTwoGeodeticMessagesAgainstTheReference) {
    std::string stream = loadStream("sirf2.log");
    std::vector<RefEntry> ref = readReference(capturePath("sirf2.log.chk"));
    std::vector<const RefEntry*> tpv, sky;
    for (const RefEntry& e : ref)
        if (e.cls == "TPV") tpv.push_back(&e);
    std::vector<GpsFix> fixes;
    GpsSirfNavParams params = {};
    GpsSirfTracker tracker = {};
    ::testing::internal::CaptureStderr();  // the version and parameter print-outs
    // Every message gets a zeroed fix, so no value from an earlier message can hide one that was
    // not decoded.
    for (const Bytes& p : sirfPayloads(stream)) {
        GpsFix fix = {};
        if (gpsDispatchSirf(static_cast<int>(p.size()), p.data(), &fix, &params, &tracker) == 0) fixes.push_back(fix);
    }
    ::testing::internal::GetCapturedStderr();
    // One fix per geodetic message; the reference reports once per epoch too.
    ASSERT_EQ(fixes.size(), tpv.size());
    // The lists are compared by index below, so their sizes must agree first. The fixed number
    // also catches both sides coming up short together.
    ASSERT_EQ(fixes.size(), 775u);
    double maxPos = 0, maxSpeed = 0;
    int64_t maxTime = 0;
    int compared = 0, valid = 0;
    for (size_t k = 0; k < fixes.size(); ++k) {
        const GpsFix& f = fixes[k];
        EXPECT_EQ(f.valid != 0, tpv[k]->hasPosition) << k;
        if (!f.valid || !tpv[k]->hasPosition) continue;
        ++valid;
        // The reference takes its position from another message of the same
        // epoch (earth-centred), so they differ by the receiver's rounding.
        maxPos = std::max({maxPos, std::fabs(f.latitude - tpv[k]->lat), std::fabs(f.longitude - tpv[k]->lon)});
        // The reference speed is in metres per second and ours in metres per hour. The limit of
        // 400 below is thus about 0.11 m/s.
        if (tpv[k]->hasSpeed) maxSpeed = std::max(maxSpeed, std::fabs(f.speed - tpv[k]->speed * 3600.0));
        int64_t dt = isoSeconds(fixTime(f)) - isoSeconds(tpv[k]->time);
        maxTime = std::max<int64_t>(maxTime, dt < 0 ? -dt : dt);
        ++compared;
    }
    EXPECT_EQ(valid, 615);
    // 2e-5 degrees is a little over 2 metres of latitude.
    EXPECT_LT(maxPos, 2e-5);
    EXPECT_LT(maxSpeed, 400.0);
    // The receiver's own UTC runs on its built-in leap seconds until it has
    // read the real count; the reference corrects it.
    EXPECT_LE(maxTime, 5);
    std::printf("[capture] sirf2: %zu fixes (reference %zu), %d with position; max |dlat|,|dlon| %.2e deg, "
                "max |dspeed| %.0f m/h, max |dt| %lld s\n",
                fixes.size(), tpv.size(), compared, maxPos, maxSpeed, static_cast<long long>(maxTime));
}

TEST(GpsCaptures, SirfOneTrackerChannelsAgainstTheReference) {
    std::string stream = loadStream("ublox-sirf1.log");
    std::vector<RefEntry> ref = readReference(capturePath("ublox-sirf1.log.chk"));
    std::vector<const RefEntry*> sky;
    for (const RefEntry& e : ref)
        if (e.cls == "SKY" && !e.satellites.empty()) sky.push_back(&e);
    // Distinct times only, since the reference may report one time more than once. The count goes
    // into the print-out and is not checked.
    std::vector<std::string> positions;
    for (const RefEntry& e : ref)
        if (e.cls == "TPV" && e.hasPosition && std::find(positions.begin(), positions.end(), e.time) == positions.end())
            positions.push_back(e.time);
    std::vector<GpsSirfTracker> trackers;
    // Hides the geodetic() message builder within this test.
    int geodetic = 0;
    for (const Bytes& p : sirfPayloads(stream)) {
        GpsFix fix = {};
        // Zeroed for each message, so channel slots that are not filled keep svId 0 and are
        // skipped below.
        GpsSirfTracker tracker = {};
        GpsSirfNavParams params = {};
        int r = gpsDispatchSirf(static_cast<int>(p.size()), p.data(), &fix, &params, &tracker);
        if (r == 2) trackers.push_back(tracker);
        if (r == 0) ++geodetic;
    }
    // This firmware sends no geodetic message: no fixes from it.
    EXPECT_EQ(geodetic, 0);
    ASSERT_EQ(trackers.size(), sky.size());
    int channels = 0;
    for (size_t k = 0; k < trackers.size(); ++k) {
        for (const GpsSirfChannel& c : trackers[k].channel) {
            if (c.svId == 0) continue;
            // Satellites are matched by number, not by position in the list, so the two sides may
            // order them differently.
            auto it = std::find_if(sky[k]->satellites.begin(), sky[k]->satellites.end(),
                                   [&](const RefSatellite& s) { return s.prn == c.svId; });
            ASSERT_NE(it, sky[k]->satellites.end()) << "PRN " << int(c.svId);
            // Azimuth is stored in steps of 1.5 degrees and elevation in half degrees: raw values
            // of 120 and 90 stand for 180 and 45 degrees. Such products are exact in a double, so
            // no tolerance is needed.
            EXPECT_DOUBLE_EQ(c.azimuth * 1.5, it->azimuth);
            EXPECT_DOUBLE_EQ(c.elevation / 2.0, it->elevation);
            ++channels;
        }
    }
    EXPECT_EQ(channels, 84);
    std::printf("[capture] ublox-sirf1: %zu tracker messages, %d channels, azimuth and elevation exact; "
                "0 fixes (no geodetic messages; the reference has %zu fixes from navigation messages)\n",
                trackers.size(), channels, positions.size());
}

TEST(GpsCaptures, UbxAntarisAgainstTheReference) {
    std::string stream = loadStream("ublox-aek-4t.log");
    std::vector<RefEntry> ref = readReference(capturePath("ublox-aek-4t.log.chk"));
    std::vector<const RefEntry*> epochs;  // reports with the satellites used
    std::vector<std::string> positions;
    for (const RefEntry& e : ref) {
        if (e.cls == "SKY" && e.hasUsed) epochs.push_back(&e);
        if (e.cls == "TPV" && e.hasPosition && std::find(positions.begin(), positions.end(), e.time) == positions.end())
            positions.push_back(e.time);
    }
    // Kept across the whole recording, because time, DOPs and satellites arrive in separate
    // messages and an epoch is complete only when all of them have been decoded.
    GpsUbxNav nav = {};
    GpsUbxRxmConfig rxm = {};
    GpsUbxMonVer version = {};
    size_t epoch = 0;
    int64_t maxMs = 0;
    for (const UbxMessage& m : ubxMessages(stream)) {
        ASSERT_LE(m.payload.size(), 1000u);
        if (gpsDispatchUbx(m.cls, m.id, static_cast<int>(m.payload.size()), m.payload.data(), &nav, &rxm,
                           &version) != 0)
            continue;
        // The satellite message serves as the end of an epoch: the time and DOPs compared below
        // are those already in nav when it arrives.
        if (m.cls != 1 || m.id != 0x30) continue;
        // One epoch: its time, its DOPs and the satellites used.
        ASSERT_LT(epoch, epochs.size());
        const RefEntry& e = *epochs[epoch++];
        int used = 0;
        for (int c = 0; c < nav.svinfo.channelCount; ++c) used += nav.svinfo.sv[c].flags & 1;
        EXPECT_EQ(used, e.used);
        // DOPs are stored in hundredths, and the tolerance is half of one such step.
        EXPECT_NEAR(nav.dop.pDop / 100.0, e.pdop, 0.005);
        EXPECT_NEAR(nav.dop.hDop / 100.0, e.hdop, 0.005);
        EXPECT_NEAR(nav.dop.vDop / 100.0, e.vdop, 0.005);
        // A fix is filled only so that fixTime can format the date for isoSeconds.
        GpsFix f = {};
        f.year = nav.timeutc.year;
        f.month = nav.timeutc.month;
        f.day = nav.timeutc.day;
        f.hour = nav.timeutc.hour;
        f.minute = nav.timeutc.minute;
        f.second = nav.timeutc.second;
        // Compared in milliseconds, because the seconds field alone can be a second off from the
        // reference. The nanoseconds are cut to whole milliseconds, which the limit of 1 ms below
        // allows for.
        int64_t ours = isoSeconds(fixTime(f)) * 1000 + nav.timeutc.nano / 1000000;
        // In a time such as 2011-06-15T01:02:07.250Z the point is at index 19, so the three digits
        // of the milliseconds start at 20.
        int64_t theirs = isoSeconds(e.time) * 1000 + std::atoi(e.time.substr(20, 3).c_str());
        maxMs = std::max<int64_t>(maxMs, std::llabs(ours - theirs));
    }
    // Without this count, a recording in which no epoch was found would pass, since the checks
    // above sit inside the loop.
    EXPECT_EQ(epoch, 3u);
    EXPECT_LE(maxMs, 1);
    std::printf("[capture] ublox-aek-4t: %zu epochs, satellites used and DOPs equal, max |dt| %lld ms "
                "(the seconds field alone: +1 s); 0 fixes: the recording has no NAV-POSLLH "
                "(the reference has %zu fixes from NAV-SOL)\n",
                epoch, static_cast<long long>(maxMs), positions.size());
}
