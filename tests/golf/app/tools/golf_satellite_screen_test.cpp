// The satellite screen: which satellites are listed, where their marks go,
// the position lines, and a recording replayed through the receiver.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "golf/app/tools/golf_satellite_screen.h"
#include "tests/common/platform/gps_test_support.h"
#include "tests/golf/app/tools/golf_tool_fixture.h"

namespace {

struct Sat {
    int32_t prn, elevation, azimuth, snr;
};

GsvTable gsvOf(const std::vector<Sat>& sats) {
    GsvTable gsv = {};
    for (const Sat& s : sats) {
        gsv.sat[s.prn].elevation = static_cast<uint8_t>(s.elevation);
        gsv.sat[s.prn].azimuth = static_cast<uint16_t>(s.azimuth);
        gsv.sat[s.prn].snr = static_cast<uint8_t>(s.snr);
    }
    gsv.inView = static_cast<uint8_t>(sats.size());
    return gsv;
}

GsaRecord gsaOf(const std::vector<int32_t>& prns) {
    GsaRecord gsa = {};
    gsa.fixType = 3;
    for (size_t i = 0; i < prns.size() && i < 12; ++i) gsa.prn[i] = static_cast<uint8_t>(prns[i]);
    return gsa;
}

std::vector<int32_t> order(const GsaRecord& gsa, const GsvTable& gsv) {
    int32_t prns[GOLF_SATELLITES_SHOWN] = {};
    const int32_t n = golfSatelliteOrder(gsa, gsv, prns);
    return std::vector<int32_t>(prns, prns + n);
}

}  // namespace

TEST(GolfSatelliteOrder, UsedSatellitesStrongestFirstAtMostSix) {
    const GsvTable gsv = gsvOf({{1, 10, 0, 20}, {3, 10, 0, 45}, {5, 10, 0, 30}, {7, 10, 0, 12}, {9, 10, 0, 41},
                                {11, 10, 0, 38}, {13, 10, 0, 25}, {15, 10, 0, 33}, {17, 10, 0, 50}, {0, 0, 0, 60}});
    // Eight used: the six strongest of them; 17 is heard best but not used.
    EXPECT_EQ(order(gsaOf({1, 3, 5, 7, 9, 11, 13, 15}), gsv), (std::vector<int32_t>{3, 9, 11, 15, 5, 13}));
    // Number 0 is never a satellite, even when an empty slot names it.
    EXPECT_EQ(order(gsaOf({0, 7, 1}), gsv), (std::vector<int32_t>{1, 7}));
    // None used, none listed.
    EXPECT_TRUE(order(gsaOf({}), gsv).empty());
}

TEST(GolfSatelliteSkyMark, PlacedByAzimuthAndElevationMarkedBySignal) {
    // Plot 200 x 200, marks 20 wide: centre (109, 168), horizon radius 89.
    struct Case {
        int32_t azimuth, elevation, snr;
        int32_t x, y, picture;
    } cases[] = {
        {123, 90, 9, 109, 168, 103},  // zenith: the centre
        {0, 0, 10, 109, 79, 104},     // north on the horizon: straight up
        {90, 0, 29, 198, 168, 105},   // east: right
        {180, -5, 30, 109, 257, 106}, // below the horizon: on it
        {270, 45, 45, 64, 168, 106},  // halfway up in the west
        {90, 120, 255, 109, 168, 106},
    };
    for (const Case& c : cases) {
        const GolfSkyMark mark = golfSkyMark(c.azimuth, c.elevation, c.snr, 200, 200, 20);
        EXPECT_EQ(mark.x, c.x) << c.azimuth << "/" << c.elevation;
        EXPECT_EQ(mark.y, c.y) << c.azimuth << "/" << c.elevation;
        EXPECT_EQ(mark.picture, c.picture) << c.snr;
    }
}

TEST(GolfSatellitePosition, LinesByHemisphere) {
    char line[32];
    golfPositionLine(-33.5, true, line);
    EXPECT_STREQ(line, "S  33d30m00s");
    golfPositionLine(35.25, true, line);
    EXPECT_STREQ(line, "N  35d15m00s");
    golfPositionLine(135.515625, false, line);
    EXPECT_STREQ(line, "E 135d30m56s");
    golfPositionLine(-0.5, false, line);
    EXPECT_STREQ(line, "W   0d30m00s");
}

namespace {

class GolfSatelliteTest : public GolfToolTest {
protected:
    void SetUp() override {
        GolfToolTest::SetUp();
        theGpsConfig.protocol = GPS_PROTO_NMEA;
        theGpsConfig.tokyoDatum = 0;
    }
    void TearDown() override {
        theGpsReceiver = nullptr;
        receiver.reset();
        GolfToolTest::TearDown();
    }
    // The position lines, in display coordinates (left of the list).
    std::vector<Rgb565> positionRows() const {
        std::vector<Rgb565> pixels;
        for (int y = 268; y < 322; ++y)
            for (int x = 0; x < 160; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    }
    std::unique_ptr<CGpsReceiver> receiver;
};

}  // namespace

TEST_F(GolfSatelliteTest, InjectedSatellitesAndThePositionLines) {
    // A receiver without a port: its waits return at once on a quick clock.
    hostClockSetSpeed(20.0);
    receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    const GsvTable gsv = gsvOf({{2, 90, 0, 9}, {5, 30, 45, 25}, {12, 0, 20, 45}, {19, 60, 300, 17},
                                {24, -4, 120, 33}, {29, 45, 90, 40}, {31, 20, 250, 38}});
    receiver->SetGsv(&gsv);
    const GsaRecord gsa = gsaOf({2, 5, 12, 19, 24, 29});
    receiver->SetGsa(&gsa);

    auto* screen = open<CGolfSatelliteScreen>();
    const std::vector<Rgb565> nothingKnown = positionRows();
    screen->ReceiveFix(fixAt(-33.5, 151.2125));
    pump();
    EXPECT_EQ(screen->positionKnown, 1);
    expectScreenGolden("golf_satellite_screen.png");
    const std::vector<Rgb565> shown = positionRows();
    EXPECT_NE(shown, nothingKnown);

    // A fix without a solution: the last position stays, the list goes.
    screen->ReceiveFix(fixAt(0, 0, 0));
    pump();
    EXPECT_EQ(positionRows(), shown);
    EXPECT_DOUBLE_EQ(screen->lastLatitude, -33.5);

    // GPS lost: the lines go.
    theNoFixCount = 5;
    screen->ReceiveFix(fixAt(0, 0, 0));
    pump();
    EXPECT_EQ(positionRows(), nothingKnown);
    close(screen);
}

TEST_F(GolfSatelliteTest, ReplayedRecordingReachesTheScreenThroughItsThread) {
    GpsGlobalsGuard guard(20.0);
    theGpsConfig.protocol = GPS_PROTO_NMEA;
    hostSetSetting("SERIAL_COM7", ("capture:" + capturePath("ublox-lea-5h.log")).c_str());
    receiver = std::make_unique<CGpsReceiver>();
    theGpsReceiver = receiver.get();
    auto* screen = open<CGolfSatelliteScreen>();
    // Real time: the recording arrives at its baud rate on the quick clock;
    // its first valid fix comes before its first GSA sentence.
    GsaRecord gsa = {};
    GsvTable gsv = {};
    for (int i = 0; i < 20000 && !(screen->positionKnown && gsa.prn[0]); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pump();
        receiver->GetGsa(&gsa);
    }
    ASSERT_EQ(screen->positionKnown, 1);
    ASSERT_NE(gsa.prn[0], 0);
    EXPECT_NEAR(screen->lastLatitude, 51.92, 0.01);
    EXPECT_NEAR(screen->lastLongitude, 4.58, 0.01);
    receiver->GetGsv(&gsv);
    const std::vector<int32_t> listed = order(gsa, gsv);
    EXPECT_FALSE(listed.empty());
    for (int32_t prn : listed)
        EXPECT_NE(std::find(std::begin(gsa.prn), std::end(gsa.prn), prn), std::end(gsa.prn)) << prn;
    close(screen);
    theGpsReceiver = nullptr;
    receiver.reset();
}
