// NMEA sentence parsing, the comma tokenizer and the start-up sentences.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/platform/gps_protocol.h"
#include "tests/common/platform/gps_test_support.h"

namespace {

std::string sentence(const std::string& body) { return nmeaWithChecksum(body); }

struct Parsed {
    int result;
    GpsFix fix;
    GsaRecord gsa;
    GsvTable gsv;
    GpsNmeaDetail detail;
};

Parsed parse(const std::string& text, const Parsed* before = nullptr) {
    Parsed p = {};
    if (before) p = *before;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    p.result = gpsParseNmeaDetail(buffer.data(), &p.fix, &p.gsa, &p.gsv, &p.detail);
    return p;
}

}  // namespace

TEST(GpsNmea, NextFieldSplitsInPlaceAndKeepsEmptyFields) {
    char text[] = "a,,b,";
    char* pos = nullptr;
    std::vector<std::string> fields;
    for (char* f = gpsNextField(text, &pos); f; f = gpsNextField(nullptr, &pos)) fields.push_back(f);
    // The field after a final comma is there and empty.
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "", "b", ""}));
    char empty[] = "";
    EXPECT_EQ(gpsNextField(empty, &pos), nullptr);
}

TEST(GpsNmea, ChecksumCoversTheCharactersAfterTheDollar) {
    EXPECT_EQ(gpsNmeaChecksum("$A", 2), 'A');
    EXPECT_EQ(gpsNmeaChecksum("$AB", 3), 'A' ^ 'B');
    EXPECT_EQ(gpsNmeaChecksum("$", 1), 0);
    EXPECT_EQ(gpsNmeaChecksum("", 0), 0);
}

TEST(GpsNmea, RmcFillsTheFix) {
    Parsed p = parse(sentence("$GPRMC,185244.000,A,4854.2575,N,00219.9816,E,0.54,296.61,210706,,,A"));
    ASSERT_EQ(p.result, GPS_NMEA_RMC);
    EXPECT_EQ(p.fix.valid, 1);
    EXPECT_EQ(fixTime(p.fix), "2006-07-21T18:52:44");
    EXPECT_NEAR(p.fix.latitude, 48 + 54.2575 / 60, 1e-12);
    EXPECT_NEAR(p.fix.longitude, 2 + 19.9816 / 60, 1e-12);
    EXPECT_EQ(p.fix.speed, static_cast<int>(0.54 * 1852.0));
    EXPECT_EQ(p.fix.course, 296);
    EXPECT_EQ(p.detail.timeGiven, 1);
    EXPECT_EQ(p.detail.dateGiven, 1);

    Parsed south = parse(sentence("$GPRMC,000000,V,3345.0000,S,15112.0000,W,,,010112"));
    ASSERT_EQ(south.result, GPS_NMEA_RMC);
    EXPECT_EQ(south.fix.valid, 0);
    EXPECT_NEAR(south.fix.latitude, -33.75, 1e-12);
    EXPECT_NEAR(south.fix.longitude, -151.2, 1e-12);
}

TEST(GpsNmea, RmcShortTimeAndDateFieldsGiveTheDefaults) {
    Parsed p = parse(sentence("$GPRMC,1852,A,4854.2575,N,00219.9816,E,0.0,0.0,"));
    ASSERT_EQ(p.result, GPS_NMEA_RMC);
    EXPECT_EQ(fixTime(p.fix), "2006-01-01T00:00:00");
    // Recorded as not sent, so the clock is never set from these defaults.
    EXPECT_EQ(p.detail.timeGiven, 0);
    EXPECT_EQ(p.detail.dateGiven, 0);
}

TEST(GpsNmea, SentencesThatAreRejectedOrIgnored) {
    const std::string good = "$GPRMC,185244.000,A,4854.2575,N,00219.9816,E,0.00,296.61,210706,,,A*6C";
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {good, GPS_NMEA_RMC},
        {good.substr(0, good.size() - 1) + "c", GPS_NMEA_BAD},  // lower-case checksum digit
        {good.substr(0, good.size() - 3), GPS_NMEA_BAD},        // no '*'
        {"$GPRMC,185244.000,A*", GPS_NMEA_BAD},                 // ends at the '*'
        {"$GPRMC,185244.000,A*4", GPS_NMEA_BAD},                // one digit only
        {good.substr(0, good.size() - 2) + "00", GPS_NMEA_BAD}, // mismatch
        {good.substr(0, good.size() - 2) + ":C", GPS_NMEA_BAD}, // no hexadecimal digit
        {sentence("$GNRMC,185244.000,A,4854.2575,N,00219.9816,E,0.54,296.61,210706,,,A"), GPS_NMEA_OTHER},
        {sentence("$GPVTG,296.61,T,,M,0.00,N,0.0,K,A"), GPS_NMEA_OTHER},
        {sentence("$GPRMC,185244.000,A,4854.2575,N"), GPS_NMEA_BAD},  // fields missing
        {sentence("$GPGGA,185244.000,4854.2575,N,00219.9816,E,1,05,1.7,124.4,M"), GPS_NMEA_BAD},
        {sentence("$GPGSA,A,3,1,2,3"), GPS_NMEA_BAD},
        {"GPRMC,1*00", GPS_NMEA_BAD},  // no '$'
        {"", GPS_NMEA_BAD},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text).result, c.result) << c.text;
}

TEST(GpsNmea, OtherSentencesChangeNothing) {
    Parsed before = parse(sentence("$GPRMC,185244.000,A,4854.2575,N,00219.9816,E,0.54,296.61,210706,,,A"));
    Parsed after = parse(sentence("$GNRMC,000000.000,V,0000.0000,N,00000.0000,E,9.9,9.9,010199,,,A"), &before);
    EXPECT_EQ(after.result, GPS_NMEA_OTHER);
    EXPECT_EQ(std::memcmp(&after.fix, &before.fix, sizeof(GpsFix)), 0);
}

TEST(GpsNmea, GgaFillsSatellitesDopAndHeights) {
    Parsed p = parse("$GPGGA,185244.000,4854.2575,N,00219.9816,E,1,05,1.7,124.4,M,47.3,M,,0000*56");
    ASSERT_EQ(p.result, GPS_NMEA_GGA);
    EXPECT_EQ(p.fix.satellitesUsed, 5);
    EXPECT_EQ(p.fix.hdop10, 17);
    EXPECT_DOUBLE_EQ(p.fix.altitude, 124.4);
    EXPECT_DOUBLE_EQ(p.fix.height, 47.3);
    EXPECT_EQ(p.fix.source, GPS_SOURCE_NMEA);
}

TEST(GpsNmea, GsaReadsModeFixTypeSatellitesAndDops) {
    Parsed p = parse("$GPGSA,A,3,14,01,30,06,09,,,,,,,,2.8,1.7,2.2*36");
    ASSERT_EQ(p.result, GPS_NMEA_GSA);
    EXPECT_EQ(p.gsa.mode, 'A');
    EXPECT_EQ(p.gsa.fixType, 3);
    const uint8_t prns[12] = {14, 1, 30, 6, 9};
    EXPECT_EQ(std::memcmp(p.gsa.prn, prns, 12), 0);
    EXPECT_EQ(p.gsa.pdop10, 28);
    EXPECT_EQ(p.gsa.hdop10, 17);
    EXPECT_EQ(p.gsa.vdop10, 22);

    // Without a fix the receivers leave every DOP empty, the last one too.
    Parsed none = parse("$GPGSA,A,1,,,,,,,,,,,,,,,*1E", &p);
    ASSERT_EQ(none.result, GPS_NMEA_GSA);
    EXPECT_EQ(none.gsa.fixType, 1);
    EXPECT_EQ(none.gsa.prn[0], 0);
    EXPECT_EQ(none.gsa.vdop10, 0);
}

TEST(GpsNmea, NumbersSaturateInsteadOfWrapping) {
    Parsed p = parse(sentence("$GPGSA,A,300,48,300,-5,,,,,,,,,,25.7,99999999999,-3"));
    ASSERT_EQ(p.result, GPS_NMEA_GSA);
    EXPECT_EQ(p.gsa.fixType, 255);
    EXPECT_EQ(p.gsa.prn[0], 48);
    EXPECT_EQ(p.gsa.prn[1], 255);
    EXPECT_EQ(p.gsa.prn[2], 0);
    EXPECT_EQ(p.gsa.pdop10, 255);  // 25.7 is not 1
    EXPECT_EQ(p.gsa.hdop10, 255);
    EXPECT_EQ(p.gsa.vdop10, 0);

    Parsed rmc = parse(sentence("$GPRMC,120000,A,1e400,N,-1e300,E,1e30,99999999999,010120"));
    ASSERT_EQ(rmc.result, GPS_NMEA_RMC);
    EXPECT_EQ(rmc.fix.speed, INT32_MAX);
    EXPECT_EQ(rmc.fix.course, INT32_MAX);
    EXPECT_EQ(rmc.fix.latitude, 0.0);  // not finite: 0
    EXPECT_TRUE(std::isfinite(rmc.fix.longitude));

    Parsed gga = parse(sentence("$GPGGA,1,2,N,3,E,1,99999999999,1e9,nan,M,inf,M,,"));
    ASSERT_EQ(gga.result, GPS_NMEA_GGA);
    EXPECT_EQ(gga.fix.satellitesUsed, INT32_MAX);
    EXPECT_EQ(gga.fix.hdop10, 255);
    EXPECT_EQ(gga.fix.altitude, 0.0);
    EXPECT_EQ(gga.fix.height, 0.0);
}

TEST(GpsNmea, GsvWritesEntriesByPrn) {
    Parsed p = parse("$GPGSV,3,1,11,30,79,308,20,05,54,079,16,06,43,204,29,14,39,247,41*75");
    ASSERT_EQ(p.result, GPS_NMEA_GSV);
    EXPECT_EQ(p.gsv.inView, 11);
    EXPECT_EQ(p.gsv.sat[30].elevation, 79);
    EXPECT_EQ(p.gsv.sat[30].azimuth, 308);
    EXPECT_EQ(p.gsv.sat[30].snr, 20);
    EXPECT_EQ(p.gsv.sat[14].snr, 41);

    // The last satellite not heard: its SNR field is empty, the sentence good.
    Parsed quiet = parse("$GPGSV,3,1,12,12,48,233,,17,39,066,,15,29,172,,22,19,291,*70");
    ASSERT_EQ(quiet.result, GPS_NMEA_GSV);
    EXPECT_EQ(quiet.gsv.sat[22].azimuth, 291);
    EXPECT_EQ(quiet.gsv.sat[22].snr, 0);

    // Three groups: bad, yet the three entries are in the working table.
    Parsed three = parse("$GPGSV,3,3,11,04,14,040,,24,02,020,,20,00,342,*4D", &p);
    EXPECT_EQ(three.result, GPS_NMEA_BAD);
    EXPECT_EQ(three.gsv.sat[4].azimuth, 40);
    EXPECT_EQ(three.gsv.sat[24].elevation, 2);
    EXPECT_EQ(three.gsv.sat[20].azimuth, 342);

    // An empty PRN field is PRN 0; a negative elevation reads 0.
    Parsed zero = parse(sentence("$GPGSV,1,1,04,,10,100,30,01,-9,000,00,02,5,5,5,03,6,6,6"));
    ASSERT_EQ(zero.result, GPS_NMEA_GSV);
    EXPECT_EQ(zero.gsv.sat[0].azimuth, 100);
    EXPECT_EQ(zero.gsv.sat[1].elevation, 0);
}

TEST(GpsNmea, GsvNumbersOutsideTheTableRejectTheSentence) {
    Parsed clean = {};
    for (const char* prn : {"33", "48", "257", "-1", "4294967297"}) {
        Parsed p = parse(sentence(std::string("$GPGSV,1,1,04,") + prn + ",45,180,40,02,5,5,5,03,6,6,6,04,7,7,7"),
                         &clean);
        EXPECT_EQ(p.result, GPS_NMEA_BAD) << prn;
        // 257 is not satellite 1, and 4294967297 not satellite 1 either.
        EXPECT_EQ(std::memcmp(p.gsv.sat, clean.gsv.sat, sizeof clean.gsv.sat), 0) << prn;
    }
}

TEST(GpsNmea, RawSentenceCallbackGetsGoodSentencesWithTheirChecksum) {
    GpsGlobalsGuard guard;
    static std::vector<std::string> seen;
    seen.clear();
    theGpsHooks.rawSentence = [](const char* text, int length) { seen.emplace_back(text, static_cast<size_t>(length)); };
    parse("$GPGSA,A,3,14,01,30,06,09,,,,,,,,2.8,1.7,2.2*36");
    parse("$GPGSA,A,3,14,01,30,06,09,,,,,,,,2.8,1.7,2.2*37");
    parse(sentence("$PSRFTXT,hello"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "$GPGSA,A,3,14,01,30,06,09,,,,,,,,2.8,1.7,2.2*36");
    EXPECT_EQ(seen[1], sentence("$PSRFTXT,hello"));
}

TEST(GpsNmea, StartUpSentences) {
    char buffer[GPS_NMEA_LINE];
    auto text = [&](int n) { return n < 0 ? std::string("(failed)") : std::string(buffer, static_cast<size_t>(n)); };
    EXPECT_EQ(text(gpsBuildPsrf208Pair(buffer, 0, 0)), "$PSRF208,0,0*2D\r\n");
    EXPECT_EQ(text(gpsBuildPsrf208Flag(buffer, 1)), "$PSRF208,0*31\r\n");
    EXPECT_EQ(text(gpsBuildPsrf115(buffer, 0)), "$PSRF115,0*3E\r\n");
    EXPECT_EQ(text(gpsBuildPsrf101(sizeof buffer, buffer)), "$PSRF101,0,0,0,96000,0,0,12,8*13\r\n");
    EXPECT_EQ(gpsBuildPsrf101(10, buffer), -1);
}

TEST(GpsNmea, UbxStaticHoldFrame) {
    uint8_t frame[256];
    std::memset(frame, 0xEE, sizeof frame);
    ASSERT_EQ(gpsBuildUbxCfgNav5(256, frame, 110), 44);
    const uint8_t head[] = {0xB5, 0x62, 0x06, 0x24, 0x24, 0x00, 0x40, 0x00};
    EXPECT_EQ(std::memcmp(frame, head, sizeof head), 0);
    for (int i = 8; i < 42; ++i) EXPECT_EQ(frame[i], i == 28 ? 0x6E : 0) << i;
    uint8_t a = 0, b = 0;
    for (int i = 2; i < 42; ++i) {
        a = static_cast<uint8_t>(a + frame[i]);
        b = static_cast<uint8_t>(b + a);
    }
    EXPECT_EQ(frame[42], a);
    EXPECT_EQ(frame[43], b);
    EXPECT_EQ(frame[44], 0);  // the rest of the buffer is cleared

    ASSERT_EQ(gpsBuildUbxCfgNav5(256, frame, 0), 44);
    EXPECT_EQ(frame[28], 0);
    EXPECT_EQ(gpsBuildUbxCfgNav5(43, frame, 110), -1);
}
