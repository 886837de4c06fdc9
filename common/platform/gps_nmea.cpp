// NMEA 0183 input: the sentence parser, the receiver start-up sentences and
// the input loop of the reader thread.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/geo.h"
#include "common/platform/gps_protocol.h"

namespace {

// Decimal conversions of sentence fields: leading digits only, no error, an
// empty field reads 0. Values out of range saturate instead of wrapping, and
// a value that is not finite reads 0.
double fieldDouble(const char* s) {
    double v = std::strtod(s, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

int32_t fieldInt(const char* s) {
    // strtoll takes the digits in 64 bits first, so the clamp sees the real size: "4294967297"
    // becomes 2147483647, not the 1 a plain cast would leave.
    long long v = std::strtoll(s, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Cuts toward zero (3.9 gives 3, -3.9 gives -3). NaN has to be caught before the clamp, because
// converting it to an integer is undefined.
int32_t clampToInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

uint8_t saturate8(long long v) { return static_cast<uint8_t>(std::clamp<long long>(v, 0, 255)); }
// The fraction is dropped, not rounded: 12.7 gives 12. Negative values give 0 and 300.0 gives 255.
uint8_t saturate8(double v) { return saturate8(static_cast<long long>(clampToInt(v))); }
uint16_t saturate16(long long v) { return static_cast<uint16_t>(std::clamp<long long>(v, 0, 65535)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at s.
int32_t twoDigits(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// Six leading digits, as hhmmss or ddmmyy.
bool sixDigits(const char* s) {
    // The terminator is no digit either, so a shorter string ends the loop before anything past
    // its end is read.
    for (int i = 0; i < 6; ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// "ddmm.mmmm" (latitude) or "dddmm.mmmm" (longitude) in degrees.
double degreesMinutes(const char* field) {
    // The last two integer digits are the minutes in both forms, so one formula serves both:
    // 4807.038 gives 48 degrees and 7.038 minutes, that is 48 + 0.1173. The sign comes from the
    // hemisphere letter, which the caller applies.
    double v = fieldDouble(field);
    double degrees = std::trunc(v * 0.01);
    return degrees + (v - degrees * 100.0) * (1.0 / 60.0);
}

int hexDigit(char c) {
    // Upper-case only, as the receivers send them; anything else is no digit.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// All nine fields are fetched before the fix is touched, so an RMC that breaks off leaves the fix
// as it was. Numbering starts at 1 because the caller has already taken field 0, the sentence
// type.
int parseRmc(char** pos, GpsFix* fix, GpsNmeaDetail* detail) {
    char* f[10];
    for (int i = 1; i <= 9; ++i)
        if (!(f[i] = gpsNextField(nullptr, pos))) return GPS_NMEA_BAD;
    // Only the first six characters count, so "123519.00" reads as 12:35:19. Without them the time
    // is set to midnight and timeGiven stays 0, which keeps gpsApplyClockRules from using it.
    if (std::strlen(f[1]) >= 6 && sixDigits(f[1])) {
        fix->hour = twoDigits(f[1]);
        fix->minute = twoDigits(f[1] + 2);
        fix->second = twoDigits(f[1] + 4);
        detail->timeGiven = 1;
    } else {
        fix->hour = fix->minute = fix->second = 0;
    }
    // An empty status field holds just its terminator and so counts as not valid. The position is
    // still converted below.
    fix->valid = f[2][0] == 'A' ? 1 : 0;
    fix->latitude = degreesMinutes(f[3]);
    // The conversion yields a positive number; only S here and W below turn it negative, so an
    // empty hemisphere field means north or east.
    if (f[4][0] == 'S') fix->latitude = -fix->latitude;
    fix->longitude = degreesMinutes(f[5]);
    if (f[6][0] == 'W') fix->longitude = -fix->longitude;
    // Knots times 1852 metres gives metres per hour: 10 knots are stored as 18520.
    fix->speed = clampToInt(fieldDouble(f[7]) * 1852.0);
    fix->course = fieldInt(f[8]);
    // ddmmyy with the century fixed at 2000: "150624" is day 15, month 6, year 2024. The fallback
    // date is a placeholder, recognisable by dateGiven staying 0.
    if (std::strlen(f[9]) >= 6 && sixDigits(f[9])) {
        fix->day = twoDigits(f[9]);
        fix->month = twoDigits(f[9] + 2);
        fix->year = 2000 + twoDigits(f[9] + 4);
        detail->dateGiven = 1;
    } else {
        fix->day = 1;
        fix->month = 1;
        fix->year = 2006;
    }
    return GPS_NMEA_RMC;
}

// Fills the same fix that parseRmc writes, but other members of it. The input loop does not
// publish on a GGA, so these values go out with the next RMC. As there, nothing is written until
// all fields have been found.
int parseGga(char** pos, GpsFix* fix) {
    char* f[12];
    for (int i = 1; i <= 11; ++i)
        if (!(f[i] = gpsNextField(nullptr, pos))) return GPS_NMEA_BAD;
    fix->satellitesUsed = fieldInt(f[7]);
    fix->hdop10 = saturate8(fieldDouble(f[8]) * 10.0);
    fix->altitude = fieldDouble(f[9]);
    fix->height = fieldDouble(f[11]);
    fix->source = GPS_SOURCE_NMEA;
    return GPS_NMEA_GGA;
}

// Stores each value as it is read, so a GSA that breaks off returns GPS_NMEA_BAD with the record
// partly renewed. The loop publishes the record only after a complete sentence.
int parseGsa(char** pos, GsaRecord* gsa) {
    char* mode = gpsNextField(nullptr, pos);
    if (!mode) return GPS_NMEA_BAD;
    gsa->mode = static_cast<uint8_t>(mode[0]);
    char* type = gpsNextField(nullptr, pos);
    if (!type) return GPS_NMEA_BAD;
    gsa->fixType = saturate8(static_cast<long long>(fieldInt(type)));
    // An empty list field also reads 0, so 0 marks an unused slot; strongSatellites relies on
    // that.
    std::memset(gsa->prn, 0, sizeof gsa->prn);
    for (int i = 0; i < 12; ++i) {
        char* prn = gpsNextField(nullptr, pos);
        if (!prn) return GPS_NMEA_BAD;
        // A number above 255 becomes 255 instead of wrapping to the number of another satellite.
        gsa->prn[i] = saturate8(static_cast<long long>(fieldInt(prn)));
    }
    // The three dilution values are kept in tenths: "1.5" is stored as 15, and from 25.5 upwards
    // the byte stays at 255.
    uint8_t* dops[3] = {&gsa->pdop10, &gsa->hdop10, &gsa->vdop10};
    for (uint8_t* dop : dops) {
        char* value = gpsNextField(nullptr, pos);
        if (!value) return GPS_NMEA_BAD;
        *dop = saturate8(fieldDouble(value) * 10.0);
    }
    return GPS_NMEA_GSA;
}

// Updates the table in place: satellites the sentence does not name keep their earlier values, so
// successive GSV sentences build up one picture. Groups stored before a bad or absent field remain
// in the table too.
int parseGsv(char** pos, GsvTable* gsv) {
    // Sentence count and sentence number are skipped; since entries are addressed by PRN, the
    // order of the sentences does not matter.
    for (int i = 0; i < 2; ++i)
        if (!gpsNextField(nullptr, pos)) return GPS_NMEA_BAD;
    char* inView = gpsNextField(nullptr, pos);
    if (!inView) return GPS_NMEA_BAD;
    gsv->inView = saturate8(static_cast<long long>(fieldInt(inView)));
    for (int group = 0; group < 4; ++group) {
        char* prnField = gpsNextField(nullptr, pos);
        if (!prnField) return GPS_NMEA_BAD;
        // The whole number decides: a PRN of 257 is no satellite 1.
        int32_t prn = fieldInt(prnField);
        // The PRN is the index into sat, so the range has to be checked before the entry is taken.
        // An empty field reads 0 and uses entry 0, which strongSatellites ignores.
        if (prn < 0 || prn > GPS_MAX_PRN) return GPS_NMEA_BAD;
        GsvEntry& entry = gsv->sat[prn];
        char* value = gpsNextField(nullptr, pos);
        if (!value) return GPS_NMEA_BAD;
        entry.elevation = saturate8(static_cast<long long>(fieldInt(value)));
        if (!(value = gpsNextField(nullptr, pos))) return GPS_NMEA_BAD;
        // An azimuth goes up to 359 and does not fit a byte, unlike elevation and signal strength.
        entry.azimuth = saturate16(static_cast<long long>(fieldInt(value)));
        if (!(value = gpsNextField(nullptr, pos))) return GPS_NMEA_BAD;
        entry.snr = saturate8(static_cast<long long>(fieldInt(value)));
    }
    return GPS_NMEA_GSV;
}

}  // namespace

char* gpsNextField(char* text, char** position) {
    char* p;
    if (text) {
        // An empty text has no field at all, and the position is left untouched.
        if (!*text) return nullptr;
        p = text;
    } else {
        // A null position marks a text used up; an empty rest after a comma
        // is one more (empty) field.
        p = *position;
        if (!p) return nullptr;
    }
    // The comma is overwritten with a terminator, so the returned field points into the caller's
    // text and lives as long as that does. "A,,B" yields "A", "", "B" and then null.
    char* comma = std::strchr(p, ',');
    if (comma) {
        *comma = 0;
        *position = comma + 1;
    } else {
        *position = nullptr;
    }
    return p;
}

uint8_t gpsNmeaChecksum(const char* text, int length) {
    uint8_t sum = 0;
    // Starts at 1 to leave out the '$'; length therefore counts the '$' and stops before the '*'.
    for (int i = 1; i < length; ++i) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(text[i]));
    return sum;
}

// For callers that need no GpsNmeaDetail: they cannot tell a date sent by the receiver from the
// fallback date.
int gpsParseNmea(char* text, GpsFix* fix, GsaRecord* gsa, GsvTable* gsv) {
    GpsNmeaDetail detail;
    return gpsParseNmeaDetail(text, fix, gsa, gsv, &detail);
}

int gpsParseNmeaDetail(char* text, GpsFix* fix, GsaRecord* gsa, GsvTable* gsv, GpsNmeaDetail* detail) {
    // Cleared before the first return, so the flags are defined for bad sentences and for types
    // that carry no date.
    detail->timeGiven = 0;
    detail->dateGiven = 0;
    if (!text || text[0] != '$') return GPS_NMEA_BAD;
    uint8_t sum = 0;
    char* star = text + 1;
    // The sum covers what lies between '$' and '*'. It is checked before the hook is called or a
    // record is written, so damaged text reaches neither.
    for (; *star && *star != '*'; ++star) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(*star));
    if (*star != '*') return GPS_NMEA_BAD;
    // Both digits must be there: a sentence that ends at the '*' is bad.
    int high = star[1] ? hexDigit(star[1]) : -1;
    // The second digit is looked at only when the first one was good, so the read cannot run past
    // the terminator.
    int low = high >= 0 && star[2] ? hexDigit(star[2]) : -1;
    if (high < 0 || low < 0 || high * 16 + low != sum) return GPS_NMEA_BAD;

    if (theGpsHooks.rawSentence) {
        // The '*' and two digits end the reported text: with the '*' at index 10 the length is 13.
        // The hook has to run before the cutting below, which puts terminators into the same
        // buffer.
        int length = static_cast<int>(star - text) + 3;
        if (theNmeaHookLock) {
            CHostLockGuard guard(*theNmeaHookLock);
            theGpsHooks.rawSentence(text, length);
        } else {
            theGpsHooks.rawSentence(text, length);
        }
    }

    *star = 0;
    // With the '*' replaced by a terminator, the last field ends where the checksum began.
    char* pos = nullptr;
    char* type = gpsNextField(text, &pos);
    if (!type) return GPS_NMEA_BAD;
    // The whole type has to match, including the talker letters GP; "$GNRMC" ends up as
    // GPS_NMEA_OTHER.
    if (std::strcmp(type, "$GPRMC") == 0) return parseRmc(&pos, fix, detail);
    if (std::strcmp(type, "$GPGGA") == 0) return parseGga(&pos, fix);
    if (std::strcmp(type, "$GPGSA") == 0) return parseGsa(&pos, gsa);
    if (std::strcmp(type, "$GPGSV") == 0) return parseGsv(&pos, gsv);
    return GPS_NMEA_OTHER;
}

// ---- Sentence builders ----------------------------------------------------------------

namespace {
int finishSentence(char* buffer, int size, int bodyLength) {
    // Five characters and the terminator must still fit: in 256 bytes the body may have at most
    // 250. A negative length is an snprintf error passed on by buildSentence.
    if (bodyLength < 0 || bodyLength + 5 >= size) return -1;
    int n = std::snprintf(buffer + bodyLength, static_cast<size_t>(size - bodyLength), "*%02X\r\n",
                          gpsNmeaChecksum(buffer, bodyLength));
    return n == 5 ? bodyLength + n : -1;
}

int buildSentence(char* buffer, int size, const char* body) {
    int n = std::snprintf(buffer, static_cast<size_t>(size), "%s", body);
    // snprintf returns the length it wanted to write, so n >= size means the body was cut off and
    // must not be given a checksum.
    return n < size ? finishSentence(buffer, size, n) : -1;
}
}  // namespace

// The buffer has to hold GPS_NMEA_LINE bytes, as no size is passed. Two ints of up to 11
// characters leave the 64-byte body ample room.
int gpsBuildPsrf208Pair(char* buffer, int a, int b) {
    char body[64];
    std::snprintf(body, sizeof body, "$PSRF208,%d,%d", a, b);
    return buildSentence(buffer, GPS_NMEA_LINE, body);
}

int gpsBuildPsrf208Flag(char* buffer, int flag) {
    char body[64];
    // The flag is sent inverted: 1 goes out as 0, and 0 as 1.
    std::snprintf(body, sizeof body, "$PSRF208,%d", 1 - flag);
    return buildSentence(buffer, GPS_NMEA_LINE, body);
}

int gpsBuildPsrf115(char* buffer, int n) {
    char body[64];
    std::snprintf(body, sizeof body, "$PSRF115,%d", n);
    return buildSentence(buffer, GPS_NMEA_LINE, body);
}

int gpsBuildPsrf101(int size, char* buffer) {
    // Checked here because buildSentence casts size to size_t, where a negative value would turn
    // into a huge one.
    if (!buffer || size <= 0) return -1;
    return buildSentence(buffer, size, "$PSRF101,0,0,0,96000,0,0,12,8");
}

// The first byte is the running sum, the second the sum of those sums, both modulo 256, so swapped
// bytes show up. Bytes 1, 2, 3 give 6 and 1 + 3 + 6 = 10.
void gpsUbxChecksum(int length, const uint8_t* bytes, uint8_t out[2]) {
    uint8_t a = 0, b = 0;
    for (int i = 0; i < length; ++i) {
        a = static_cast<uint8_t>(a + bytes[i]);
        b = static_cast<uint8_t>(b + a);
    }
    out[0] = a;
    out[1] = b;
}

int gpsBuildUbxCfgNav5(int size, uint8_t* buffer, int threshold) {
    if (!buffer || size <= 0) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // 44 is 2 sync bytes, class and id, 2 length bytes, 36 of payload and 2 of checksum.
    if (size < 44) return -1;
    buffer[0] = 0xB5;
    buffer[1] = 0x62;
    buffer[2] = 0x06;
    buffer[3] = 0x24;
    // The payload length goes low byte first.
    buffer[4] = 36;
    buffer[5] = 0;
    buffer[6] = 0x40;  // mask: apply the static-hold threshold only
    buffer[7] = 0x00;
    // The payload starts at 6, so this is its byte 22. One byte holds the threshold, hence the
    // clamp to 0..255.
    buffer[6 + 22] = static_cast<uint8_t>(std::clamp(threshold, 0, 255));
    // Has to come last: it covers the 40 bytes from the class at 2 to the end of the payload at
    // 41, and puts the result at 42 and 43.
    gpsUbxChecksum(4 + 36, buffer + 2, buffer + 42);
    return 44;
}

// ---- The input loop -------------------------------------------------------------------

namespace {

// Runs at loop start and again after each request. A SiRF chip is sent something only when
// noStaticHold is set, a u-blox chip in both cases, other kinds nothing. Each write pair includes
// 200 ms of pauses, so the SiRF branch takes at least 600 ms.
void sendNmeaStartup(HostSerial port) {
    if (theGpsHooks.chipKind == GPS_CHIP_SIRF) {
        if (!theGpsHooks.noStaticHold) return;
        char sentence[GPS_NMEA_LINE];
        int n = gpsBuildPsrf208Pair(sentence, 0, 0);
        gpsSerialWriteTwice(port, sentence, n);
        n = gpsBuildPsrf208Flag(sentence, 1);
        gpsSerialWriteTwice(port, sentence, n);
        n = gpsBuildPsrf115(sentence, 0);
        gpsSerialWriteTwice(port, sentence, n);
    } else if (theGpsHooks.chipKind == GPS_CHIP_UBLOX) {
        uint8_t frame[GPS_NMEA_LINE];
        // 0 switches the hold off; 110 cm/s is 1.1 m/s.
        int n = gpsBuildUbxCfgNav5(sizeof frame, frame, theGpsHooks.noStaticHold ? 0 : 110);
        gpsSerialWriteTwice(port, frame, n);
    }
}

// Working state of one run of the NMEA loop.
struct NmeaLoop {
    char line[GPS_NMEA_LINE];
    // Number of bytes waiting at the start of line, which is not terminated. Stays below
    // GPS_NMEA_LINE whenever a new read begins.
    int pending;
    // Collects RMC and GGA values across sentences, in the receiver's own time and datum; StoreFix
    // adjusts a copy.
    GpsFix fix;
    GsaRecord gsa;
    GsvTable gsv;
    uint32_t rmcCount;
    // Counts of consecutive good GGA and RMC sentences; one bad one sets the count back to 0.
    uint32_t ggaRun;
    uint32_t strongRun;
    int clockSinceStart;
    int clockOnce;
    // Set while the reference position, altitude and RMC number below describe the start of a
    // grade measurement.
    int gradeReference;
    double refLongitude, refLatitude;
    int32_t refAltitude;
    uint32_t refRmc;
};

// In tenths, so 0.1 to 2.0 is accepted. 0 is left out because an empty field reads 0.
bool vdopUsable(const GsaRecord& gsa) { return gsa.vdop10 >= 1 && gsa.vdop10 <= 20; }

// Satellites of the GSA list heard at 40 dB-Hz or more. Numbers beyond the
// table (SBAS satellites report 33 and up) have no entry and do not count.
int strongSatellites(const GsaRecord& gsa, const GsvTable& gsv) {
    int strong = 0;
    for (uint8_t prn : gsa.prn)
        if (prn != 0 && prn <= GPS_MAX_PRN && gsv.sat[prn].snr >= 40) ++strong;
    return strong;
}

}  // namespace

void gpsApplyClockRules(const GpsFix& fix, bool plausible, int* sinceStart, int* once) {
    if (!plausible) return;
    // When the clock cannot be set, both flags stay 0 and the next fix tries again. Success sets
    // both, so the year rule does not set the clock a second time; that rule serves mainly fixes
    // without a position.
    if (!*sinceStart && fix.valid) {
        if (gpsSetSystemClock(&fix)) *sinceStart = *once = 1;
    } else if (!*once && fix.year >= theGpsConfig.minClockYear) {
        if (gpsSetSystemClock(&fix)) *once = 1;
    }
}

// Returns only once a stop is requested. Bytes gather in s.line, complete lines go through the
// parser into the records of s, and an RMC publishes the fix while GSA and GSV publish their
// tables.
void CGpsReceiver::RunNmea(HostSerial port) {
    NmeaLoop s = {};
    if (theGpsConfig.baroCalibrationPerLoop) clearAutoCalibrated();
    sendNmeaStartup(port);
    // The start-up sentences may have taken more than half a second, during which a stop can have
    // come in.
    if (stopRequested()) return;

    while (!stopRequested()) {
        int coldStart, reinit;
        takeRequests(&coldStart, &reinit);
        if (coldStart || reinit) {
            // Both the port's queue and the local rest go, so that no sentence from before the
            // request fills the records cleared below.
            hostSerialPurge(port, HOST_PURGE_RXCLEAR);
            s.pending = 0;
            if (coldStart && theGpsHooks.chipKind == GPS_CHIP_SIRF) {
                char sentence[GPS_NMEA_LINE];
                int n = gpsBuildPsrf101(sizeof sentence, sentence);
                gpsSerialWrite(port, sentence, n);
                platSleep(500);
            }
            sendNmeaStartup(port);
            s.fix = {};
            s.gsa = {};
            s.gsv = {};
            // The emptied tables are published at once; otherwise GetGsa and GetGsv would show the
            // old satellites until new sentences arrive.
            SetGsa(&s.gsa);
            SetGsv(&s.gsv);
            // clockOnce keeps its value: after a request the next valid fix may set the clock
            // again, but the year rule stays spent.
            s.clockSinceStart = 0;
        }

        // At least 1, because a full buffer is emptied at the end of each round. With 200 bytes
        // pending, 56 are requested.
        uint32_t room = std::min<uint32_t>(GPS_NMEA_LINE - s.pending, 80);
        uint32_t got = 0;
        if (!hostSerialRead(port, s.line + s.pending, room, &got)) {
            platLogLastError("read from gps");
            continue;
        }
        // Nothing arrived within the read timeout; going round again lets stop and other requests
        // be noticed on a silent line.
        if (got == 0) continue;
        s.pending += static_cast<int>(got);

        // One read can complete several lines, so this goes on until no full line is left.
        for (;;) {
            char* start = s.line;
            char* end = s.line + s.pending;
            auto* dollar = static_cast<char*>(std::memchr(start, '$', static_cast<size_t>(end - start)));
            if (!dollar) {
                s.pending = 0;
                break;
            }
            auto* lf = static_cast<char*>(std::memchr(dollar, '\n', static_cast<size_t>(end - dollar)));
            // The line is still incomplete: it moves to the front, which drops any noise before
            // the '$', and waits for the next read.
            if (!lf) {
                s.pending = static_cast<int>(end - dollar);
                std::memmove(s.line, dollar, static_cast<size_t>(s.pending));
                break;
            }
            *lf = 0;
            GpsNmeaDetail detail;
            // The terminator set in place of the line feed bounds the text. A carriage return
            // before it does no harm, as the parser stops at the checksum digits.
            int result = gpsParseNmeaDetail(dollar, &s.fix, &s.gsa, &s.gsv, &detail);
            switch (result) {
            case GPS_NMEA_RMC: {
                ++s.rmcCount;
                // Has to see s.fix, whose time is as received; the time zone is added only to the
                // copy in StoreFix.
                gpsApplyClockRules(s.fix, detail.timeGiven && detail.dateGiven, &s.clockSinceStart, &s.clockOnce);
                if (theGpsHooks.readBarometer) {
                    theGpsHooks.readBarometer(&s.fix.baro);
                    if (!s.fix.valid) {
                        s.gradeReference = 0;
                        s.fix.grade = GPS_NO_GRADE;
                    } else if (!s.gradeReference) {
                        // The first valid fix only marks the starting point; the grade keeps its
                        // value until a stretch has been covered.
                        s.gradeReference = 1;
                        s.refLongitude = s.fix.longitude;
                        s.refLatitude = s.fix.latitude;
                        s.refAltitude = s.fix.baro.altitudeNoOffset;
                        s.refRmc = s.rmcCount;
                    } else {
                        double east, north;
                        geoTmOffset(s.fix.longitude, s.fix.latitude, s.refLongitude, s.refLatitude, &east, &north);
                        double d = std::sqrt(east * east + north * north);
                        // Short or fresh stretches are left to grow, since position noise would
                        // dominate them. A rise of 2 over a distance of 40 gives a grade of 5. The
                        // end then becomes the next start.
                        if (d > 10.0 && s.rmcCount - s.refRmc >= 2) {
                            double rise = static_cast<double>(s.fix.baro.altitudeNoOffset) - s.refAltitude;
                            s.fix.grade = clampToInt(rise * 100.0 / d);
                            s.refLongitude = s.fix.longitude;
                            s.refLatitude = s.fix.latitude;
                            s.refAltitude = s.fix.baro.altitudeNoOffset;
                            s.refRmc = s.rmcCount;
                        }
                    }
                }
                if (theGpsHooks.readCompass) theGpsHooks.readCompass(&s.fix.compass);
                // Judged by the latest GSA and GSV tables, which came in before this RMC.
                if (s.fix.valid && strongSatellites(s.gsa, s.gsv) >= 4)
                    ++s.strongRun;
                else
                    s.strongRun = 0;
                StoreFix(&s.fix);
                break;
            }
            case GPS_NMEA_GSA:
                SetGsa(&s.gsa);
                // Calibrates by itself once, after at least 31 good GGA and 31 good RMC sentences
                // in a row. The flag is set even without a hook, which ends the checks.
                if (s.fix.valid && vdopUsable(s.gsa) && !autoCalibrated() && s.ggaRun > 30 && s.strongRun > 30) {
                    if (theGpsHooks.calibrateBarometer)
                        theGpsHooks.calibrateBarometer(clampToInt(s.fix.altitude));
                    setAutoCalibrated();
                }
                break;
            case GPS_NMEA_GSV:
                SetGsv(&s.gsv);
                break;
            case GPS_NMEA_GGA:
                // Validity comes from the last RMC and the dilution from the last GSA, as a GGA
                // updates neither.
                if (s.fix.valid && vdopUsable(s.gsa))
                    ++s.ggaRun;
                else
                    s.ggaRun = 0;
                break;
            default:
                break;
            }
            // The rest moves to the front, since each pass searches from s.line.
            char* rest = lf + 1;
            s.pending = static_cast<int>(end - rest);
            std::memmove(s.line, rest, static_cast<size_t>(s.pending));
        }

        // A line that fills the whole buffer without a line feed can never
        // complete: drop it and go on from the next '$' inside it, if any.
        if (s.pending == GPS_NMEA_LINE) {
            // Byte 0 is the '$' of the overlong line itself, so the search starts at 1. A '$' at
            // 200 leaves 56 bytes pending.
            auto* next = static_cast<char*>(std::memchr(s.line + 1, '$', GPS_NMEA_LINE - 1));
            s.pending = next ? static_cast<int>(s.line + GPS_NMEA_LINE - next) : 0;
            if (next) std::memmove(s.line, next, static_cast<size_t>(s.pending));
        }
    }
}
