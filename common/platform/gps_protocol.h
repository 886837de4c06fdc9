#pragma once
// What travels on the GPS serial line: NMEA 0183 sentences (parsing, the
// receiver start-up sentences), SiRF binary frames and UBX frames (builders,
// checksums, decoders). No state: the input loops of the receiver keep it.

#include <cstdint>

#include "common/platform/gps_receiver.h"

// ---- NMEA ----------------------------------------------------------------------

constexpr int GPS_NMEA_RMC = 0;
constexpr int GPS_NMEA_OTHER = 1;
constexpr int GPS_NMEA_GSA = 2;
constexpr int GPS_NMEA_GSV = 3;
constexpr int GPS_NMEA_GGA = 4;
constexpr int GPS_NMEA_BAD = -1;

// The line buffer of the input loop; the sentence builders write into one.
constexpr int GPS_NMEA_LINE = 256;

// What a parse learnt beyond the records: whether the RMC date and time
// came from the sentence (and not from the defaults for short fields).
struct GpsNmeaDetail {
    int32_t timeGiven;
    int32_t dateGiven;
};

// Parses one NUL-terminated sentence from its '$' into the records; the
// text is cut into fields in place. Result GPS_NMEA_... .
int gpsParseNmea(char* text, GpsFix* fix, GsaRecord* gsa, GsvTable* gsv);
int gpsParseNmeaDetail(char* text, GpsFix* fix, GsaRecord* gsa, GsvTable* gsv, GpsNmeaDetail* detail);
// The comma tokenizer: with a text it starts there, with null it goes on
// at *position. Returns the next field (empty between two commas and after
// a final comma), or null once the text is used up.
char* gpsNextField(char* text, char** position);
// XOR of the characters at 1..length-1; 0 when length is below 2.
uint8_t gpsNmeaChecksum(const char* text, int length);

// Sentence builders: each writes body, "*HH" and CR LF into a buffer of
// GPS_NMEA_LINE bytes and returns the length.
int gpsBuildPsrf208Pair(char* buffer, int a, int b);
int gpsBuildPsrf208Flag(char* buffer, int flag);
int gpsBuildPsrf115(char* buffer, int n);
// The SiRF navigation initialisation with a cold reset; -1 when size is too small.
int gpsBuildPsrf101(int size, char* buffer);
// UBX CFG-NAV5 applying only the static-hold threshold (cm/s): 44, or -1
// when size is below 44. The buffer is cleared first.
int gpsBuildUbxCfgNav5(int size, uint8_t* buffer, int threshold);

// The clock rules shared by the input loops, applied to a fix the loop has
// just completed: the first fix with a position since the loop started (or
// since a re-initialisation) sets the clock; otherwise, once per loop run,
// the first fix whose year reaches theGpsConfig's minimum. Only a date and
// time that the receiver sent (plausible) count, and a flag is set only
// when the clock could be set.
void gpsApplyClockRules(const GpsFix& fix, bool plausible, int* sinceStart, int* once);

// ---- UBX -----------------------------------------------------------------------

constexpr int GPS_UBX_MAX_PAYLOAD = 1000;
// 8-bit Fletcher checksum over class, id, length and payload.
void gpsUbxChecksum(int length, const uint8_t* bytes, uint8_t out[2]);

// Decoders: 0 when decoded into the record (its flag bit set), -1 for a
// payload too short for the message; the record is then unchanged.
int gpsDecodeUbxPosllh(int length, const uint8_t* payload, GpsUbxNav* nav);
int gpsDecodeUbxDop(int length, const uint8_t* payload, GpsUbxNav* nav);
int gpsDecodeUbxStatus(int length, const uint8_t* payload, GpsUbxNav* nav);
int gpsDecodeUbxVelned(int length, const uint8_t* payload, GpsUbxNav* nav);
int gpsDecodeUbxTimeUtc(int length, const uint8_t* payload, GpsUbxNav* nav);
int gpsDecodeUbxSvInfo(int length, const uint8_t* payload, GpsUbxNav* nav);
// Decodes by class and id: 0 when decoded, -1 otherwise.
int gpsDispatchUbx(int cls, int id, int length, const uint8_t* payload, GpsUbxNav* nav, GpsUbxRxmConfig* rxm,
                   GpsUbxMonVer* version);

// ---- SiRF binary -------------------------------------------------------------------

constexpr int GPS_SIRF_BUFFER = 1031;
// Builders write a whole frame (at most 33 bytes) and return its length.
constexpr int GPS_SIRF_BUILT_MAX = 33;
int gpsBuildSirfPollVersion(uint8_t* buffer);
int gpsBuildSirfPollNavParams(uint8_t* buffer);
int gpsBuildSirfDgpsSource(uint8_t* buffer, int source);
int gpsBuildSirfDgpsControl(uint8_t* buffer, int source);
int gpsBuildSirfSbasParams(uint8_t* buffer);
int gpsBuildSirfModeControl(uint8_t* buffer, int smoothing);
int gpsBuildSirfInitDataSource(uint8_t* buffer);
// The 15-bit sum of the payload, high byte first.
void gpsSirfChecksum(int length, const uint8_t* payload, uint8_t out[2]);

// Message 0x29 (91 bytes or more) into the fix; 0, or -1 when too short.
int gpsDecodeSirfGeodetic(int length, const uint8_t* payload, GpsFix* fix);
// Message 0x13 (65 bytes or more) into the record, and printed to stderr.
int gpsPrintSirfNavParams(int length, const uint8_t* payload, GpsSirfNavParams* params);
// Message 0x04 (188 bytes or more) into the record.
int gpsDecodeSirfTracker(int length, const uint8_t* payload, GpsSirfTracker* tracker);
// By message id: 0 a fix (0x29), 1 the navigation-parameter record (0x06
// software version, 0x13), 2 tracker data (0x04), -1 anything else.
int gpsDispatchSirf(int length, const uint8_t* payload, GpsFix* fix, GpsSirfNavParams* params,
                    GpsSirfTracker* tracker);
