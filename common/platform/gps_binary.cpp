// SiRF binary and UBX input: frame builders, checksums, decoders and the two
// binary input loops of the reader thread.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/platform/gps_protocol.h"
#include "host/host_debug.h"

namespace {

// The bytes are promoted to int before the shift, so the high byte keeps its bits. The big-endian
// pair of readers serves SiRF, whose multi-byte fields arrive high byte first; le16 and le32 below
// serve UBX.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    // Each byte is cast before shifting: a byte promoted to a signed int and moved up 24 places
    // could run into the sign bit. Signed fields are read through this too and cast to int32_t by
    // the caller.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// One centimetre per second is 36 metres per hour, so 1000 becomes 36000. The product is formed in
// 64 bits and capped at INT32_MAX, which matters for the 32-bit UBX speed; a 16-bit SiRF speed
// reaches at most 2359260.
int32_t speedMetresPerHour(uint32_t centimetresPerSecond) {
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t{centimetresPerSecond} * 36u, INT32_MAX));
}

// A whole SiRF frame around the payload.
int sirfFrame(uint8_t* buffer, const uint8_t* payload, int length) {
    // Layout: two start bytes, a 15-bit length, the payload, a 15-bit checksum and two end bytes,
    // so a frame is 8 bytes longer than its payload. The caller's buffer must have that room, as
    // nothing here checks it. The payload 84 00 becomes A0 A2 00 02 84 00 00 84 B0 B3.
    buffer[0] = 0xA0;
    buffer[1] = 0xA2;
    buffer[2] = static_cast<uint8_t>((length >> 8) & 0x7F);
    buffer[3] = static_cast<uint8_t>(length & 0xFF);
    std::memcpy(buffer + 4, payload, static_cast<size_t>(length));
    gpsSirfChecksum(length, payload, buffer + 4 + length);
    buffer[6 + length] = 0xB0;
    buffer[7 + length] = 0xB3;
    return length + 8;
}

}  // namespace

// Sum of the payload bytes modulo 2^15, high byte first. Start bytes and length are not covered.
// Both the frame builder and RunSirf use it, so a change here affects sending and receiving alike.
void gpsSirfChecksum(int length, const uint8_t* payload, uint8_t out[2]) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) sum += payload[i];
    // Masking once at the end gives the same result as masking after each addition, because the
    // longest payload, 32767 bytes of 255, stays far below the 32-bit limit.
    sum &= 0x7FFF;
    out[0] = static_cast<uint8_t>(sum >> 8);
    out[1] = static_cast<uint8_t>(sum & 0xFF);
}

int gpsBuildSirfPollVersion(uint8_t* buffer) {
    const uint8_t payload[] = {0x84, 0x00};
    return sirfFrame(buffer, payload, sizeof payload);
}

int gpsBuildSirfPollNavParams(uint8_t* buffer) {
    const uint8_t payload[] = {0x98, 0x00};
    return sirfFrame(buffer, payload, sizeof payload);
}

// Only source 1 is passed on as 1; every other value is sent as 0. sendSirfColdStart gives the
// same source to gpsBuildSirfDgpsControl, so the two frames must keep the same reading of it.
int gpsBuildSirfDgpsSource(uint8_t* buffer, int source) {
    const uint8_t payload[] = {0x85, static_cast<uint8_t>(source == 1 ? 1 : 0), 0, 0, 0, 0, 0};
    return sirfFrame(buffer, payload, sizeof payload);
}

int gpsBuildSirfDgpsControl(uint8_t* buffer, int source) {
    const uint8_t payload[] = {0x8A, static_cast<uint8_t>(source == 1 ? 0 : 2), static_cast<uint8_t>(source == 1 ? 18 : 0)};
    return sirfFrame(buffer, payload, sizeof payload);
}

int gpsBuildSirfSbasParams(uint8_t* buffer) {
    const uint8_t payload[] = {0xAA, 0, 1, 0, 0, 0};
    return sirfFrame(buffer, payload, sizeof payload);
}

int gpsBuildSirfModeControl(uint8_t* buffer, int smoothing) {
    const uint8_t payload[] = {0x88, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 30, 10, static_cast<uint8_t>(smoothing ? 1 : 0)};
    return sirfFrame(buffer, payload, sizeof payload);
}

// The longest payload built here: 25 bytes, hence a 33-byte frame, which a buffer shared by all
// builders has to hold. Bytes not named in the initialiser or set below are zero.
int gpsBuildSirfInitDataSource(uint8_t* buffer) {
    uint8_t payload[25] = {0x80};
    payload[23] = 12;    // channels
    payload[24] = 0x4E;  // reset configuration
    return sirfFrame(buffer, payload, sizeof payload);
}

// ---- SiRF decoders ----------------------------------------------------------------------

namespace {
// Appends one formatted line to out. Text beyond 127 characters is cut, since it passes through a
// fixed buffer. The attribute lets the compiler check the arguments against the format.
[[gnu::format(printf, 2, 3)]] void appendf(std::string* out, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}
}  // namespace

// Fills fix from message 0x29, where p[0] is the message id and the fields follow unaligned, hence
// the byte readers. A short payload is refused before anything is written, so fix then keeps its
// earlier values.
int gpsDecodeSirfGeodetic(int length, const uint8_t* p, GpsFix* fix) {
    if (length < 91) return -1;
    fix->sirfNavValid = be16(p + 1);
    fix->sirfNavType = be16(p + 3);
    // Only the low three bits of the type decide validity; when they are zero the fix is invalid
    // whatever the other bits say. The separate sirfNavValid word is kept for the caller but plays
    // no part here.
    fix->valid = (fix->sirfNavType & 7) != 0 ? 1 : 0;
    fix->year = be16(p + 11);
    fix->month = p[13];
    fix->day = p[14];
    fix->hour = p[15];
    fix->minute = p[16];
    // The field counts milliseconds within the minute; the division drops the fraction, so 59999
    // gives 59.
    fix->second = be16(p + 17) / 1000;
    fix->sirfSatellites = be32(p + 19);
    // Scaled by 1e-7 to degrees. The cast to signed must come before the multiplication, or
    // southern and western positions would turn into large positive numbers.
    fix->latitude = static_cast<int32_t>(be32(p + 23)) * 1e-7;
    fix->longitude = static_cast<int32_t>(be32(p + 27)) * 1e-7;
    fix->height = static_cast<int32_t>(be32(p + 31)) * 0.01;
    fix->altitude = static_cast<int32_t>(be32(p + 35)) * 0.01;
    fix->speed = speedMetresPerHour(be16(p + 40));
    // Course over ground runs 0..359.99 degrees: as a signed 16-bit value
    // everything above 327.67 would turn negative.
    fix->course = be16(p + 42) / 100;
    fix->sirfEhpe = be32(p + 50);
    fix->satellitesUsed = p[88];
    fix->sirfHdop = p[89];
    fix->source = GPS_SOURCE_SIRF;
    return 0;
}

// Stores the settings in r and, with debugging on, also prints them. The length test covers the
// last byte read, p[64]; a shorter payload changes nothing.
int gpsPrintSirfNavParams(int length, const uint8_t* p, GpsSirfNavParams* r) {
    if (length < 65) return -1;
    r->subId = p[1];
    r->altHoldMode = p[5];
    r->altHoldSource = p[6];
    r->altSourceInput = static_cast<int16_t>(be16(p + 7));
    r->degradedMode = p[9];
    r->degradedTimeout = p[10];
    r->drTimeout = p[11];
    r->trackSmoothMode = p[12];
    r->staticNavigation = p[13];
    r->leastSquares3Sv = p[14];
    r->dopMaskMode = p[19];
    r->elevationMask = static_cast<int16_t>(be16(p + 20));
    r->powerMask = p[22];
    r->dgpsSource = p[27];
    r->dgpsMode = p[28];
    r->dgpsTimeout = p[29];
    // Bit 2 records that settings have arrived, while bit 1 is set by gpsDispatchSirf for the
    // version text. Or-ing keeps the other bit, because both messages fill the same record.
    r->flags = static_cast<uint8_t>(r->flags | 2);

    // A dump for whoever debugs the receiver's set-up; nobody else reads it.
    if (!hostDebugEnabled()) return 0;
    std::string dump;
    appendf(&dump, "\t[Start of Sirf Navigation Parameters]\n");
    appendf(&dump, "Sub ID : 0x%02X\n", r->subId);
    appendf(&dump, "Altitude Hold Mode : %d\n", r->altHoldMode);
    appendf(&dump, "Altitude Hold Source : %d\n", r->altHoldSource);
    appendf(&dump, "Altitude Source Input : %dm\n", r->altSourceInput);
    appendf(&dump, "Degraded Mode : %d\n", r->degradedMode);
    appendf(&dump, "Degraded Timeout : %d sec\n", r->degradedTimeout);
    appendf(&dump, "DR Timeout : %d sec\n", r->drTimeout);
    appendf(&dump, "Track Smooth Mode : %d\n", r->trackSmoothMode);
    appendf(&dump, "Static Navigation : %d\n", r->staticNavigation);
    appendf(&dump, "3SV Least Squares : %d\n", r->leastSquares3Sv);
    appendf(&dump, "DOP Mask Mode : %d\n", r->dopMaskMode);
    appendf(&dump, "Navigation Elevation Mask : %d.%d degree\n", r->elevationMask / 10, std::abs(r->elevationMask % 10));
    appendf(&dump, "Navigation Power Mask : %d\n", r->powerMask);
    appendf(&dump, "DGPS Source : %d\n", r->dgpsSource);
    appendf(&dump, "DGPS Mode : %d\n", r->dgpsMode);
    appendf(&dump, "DGPS Timeout : %dsec\n", r->dgpsTimeout);
    // From here on most values come straight from the payload, because the record has no copy of
    // them made above.
    appendf(&dump, "LP Push-to-Fix : %d\n", p[34]);
    appendf(&dump, "LP On-time : %d\n", static_cast<int32_t>(be32(p + 35)));
    appendf(&dump, "LP interval : %d\n", static_cast<int32_t>(be32(p + 39)));
    appendf(&dump, "User Tasks Enabled : %d\n", p[43]);
    appendf(&dump, "User Task Interval : %d\n", static_cast<int32_t>(be32(p + 44)));
    appendf(&dump, "LP Power Cycling Enabled : %d\n", p[48]);
    appendf(&dump, "LP Max. Acq. Search Time : %dsec\n", static_cast<int32_t>(be32(p + 49)));
    appendf(&dump, "LP Max. Off Time : %dsec\n", static_cast<int32_t>(be32(p + 53)));
    appendf(&dump, "APM Enabled/Power Duty Cycle : %d\n", p[57]);
    appendf(&dump, "Number of Fixes : %d\n", be16(p + 58));
    appendf(&dump, "Time Between Fixes : %dsec\n", be16(p + 60));
    appendf(&dump, "Horizontal/Vertical Error Max : %dm\n", p[62]);
    appendf(&dump, "Response Time Max : %dsec\n", p[63]);
    appendf(&dump, "Time/Accu & Time/Duty Cycle Priority : %d\n", p[64]);
    appendf(&dump, "\t[End of Sirf Navigation Parameters]\n");
    hostDebugOutputUtf8(dump);
    return 0;
}

// Needs 188 bytes: an 8-byte head and twelve channel blocks of 15 bytes. All twelve blocks are
// decoded whatever the count says, so entries beyond channelCount hold what the frame carried
// there.
int gpsDecodeSirfTracker(int length, const uint8_t* p, GpsSirfTracker* t) {
    if (length < 188) return -1;
    // The record holds twelve channels; a larger count from a damaged frame
    // would send whoever walks the channels past them.
    t->channelCount = std::min<uint8_t>(p[7], 12);
    for (int c = 0; c < 12; ++c) {
        const uint8_t* b = p + 8 + 15 * c;
        GpsSirfChannel& ch = t->channel[c];
        ch.svId = b[0];
        ch.azimuth = b[1];
        ch.elevation = b[2];
        ch.state = be16(b + 3);
        unsigned sum = 0;
        // The extremes start at the opposite ends of the byte range, so the first of the ten
        // samples replaces both.
        ch.cn0Min = 255;
        ch.cn0Max = 0;
        for (int i = 0; i < 10; ++i) {
            ch.cn0[i] = b[5 + i];
            sum += b[5 + i];
            ch.cn0Min = std::min(ch.cn0Min, b[5 + i]);
            ch.cn0Max = std::max(ch.cn0Max, b[5 + i]);
        }
        // The sum can reach 2550, so it is held in an unsigned and only the average is narrowed.
        // The division truncates: a sum of 359 gives 35.
        ch.cn0Average = static_cast<uint8_t>(sum / 10);
    }
    return 0;
}

// Chooses the decoder by the first payload byte and tells the caller what changed: 0 for the fix,
// 1 for the parameters, 2 for the tracker, -1 for nothing. A null target makes its message count
// as not handled. RunSirf depends on these codes to choose what to publish.
int gpsDispatchSirf(int length, const uint8_t* payload, GpsFix* fix, GpsSirfNavParams* params,
                    GpsSirfTracker* tracker) {
    if (length < 1) return -1;
    switch (payload[0]) {
    case 0x29:
        return fix && length >= 91 ? gpsDecodeSirfGeodetic(length, payload, fix) : -1;
    case 0x06: {
        if (!params) return -1;
        // The id byte is not part of the text, and longer text is cut to the size of the field.
        int n = std::min(length - 1, static_cast<int>(sizeof params->version));
        // Clearing first keeps the end of an earlier, longer text from showing behind a shorter
        // one.
        std::memset(params->version, 0, sizeof params->version);
        std::memcpy(params->version, payload + 1, static_cast<size_t>(n));
        params->flags = static_cast<uint8_t>(params->flags | 1);
        // The field is not terminated when the text fills it.
        if (hostDebugEnabled()) {
            std::string line;
            appendf(&line, "[Sirf Soft Version : %.*s]\n",
                    static_cast<int>(strnlen(params->version, sizeof params->version)), params->version);
            hostDebugOutputUtf8(line);
        }
        return 1;
    }
    case 0x13:
        return params && length >= 65 && gpsPrintSirfNavParams(length, payload, params) == 0 ? 1 : -1;
    case 0x04:
        return tracker && length >= 188 && gpsDecodeSirfTracker(length, payload, tracker) == 0 ? 2 : -1;
    default:
        return -1;
    }
}

// ---- UBX decoders -----------------------------------------------------------------------

int gpsDecodeUbxPosllh(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 28) return -1;
    nav->posllh.iTow = le32(p);
    nav->posllh.longitude = static_cast<int32_t>(le32(p + 4));
    nav->posllh.latitude = static_cast<int32_t>(le32(p + 8));
    nav->posllh.height = static_cast<int32_t>(le32(p + 12));
    nav->posllh.heightMsl = static_cast<int32_t>(le32(p + 16));
    nav->posllh.hAcc = le32(p + 20);
    nav->posllh.vAcc = le32(p + 24);
    nav->flags |= GPS_UBX_POSLLH;
    return 0;
}

// The values are stored as raw integers; no scaling happens here.
int gpsDecodeUbxDop(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 18) return -1;
    nav->dop.iTow = le32(p);
    nav->dop.gDop = le16(p + 4);
    nav->dop.pDop = le16(p + 6);
    nav->dop.tDop = le16(p + 8);
    nav->dop.vDop = le16(p + 10);
    nav->dop.hDop = le16(p + 12);
    nav->dop.nDop = le16(p + 14);
    nav->dop.eDop = le16(p + 16);
    nav->flags |= GPS_UBX_DOP;
    return 0;
}

int gpsDecodeUbxStatus(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 16) return -1;
    nav->status.iTow = le32(p);
    nav->status.fixType = p[4];
    nav->status.flags = p[5];
    nav->status.fixStatus = p[6];
    nav->status.flags2 = p[7];
    nav->status.ttff = le32(p + 8);
    nav->status.msss = le32(p + 12);
    nav->flags |= GPS_UBX_STATUS;
    return 0;
}

// Velocities and heading are signed, speeds and accuracies are not, and the casts follow that.
// RunUbx does the scaling when it copies speed and heading to the fix.
int gpsDecodeUbxVelned(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 36) return -1;
    nav->velned.iTow = le32(p);
    nav->velned.velN = static_cast<int32_t>(le32(p + 4));
    nav->velned.velE = static_cast<int32_t>(le32(p + 8));
    nav->velned.velD = static_cast<int32_t>(le32(p + 12));
    nav->velned.speed = le32(p + 16);
    nav->velned.groundSpeed = le32(p + 20);
    nav->velned.heading = static_cast<int32_t>(le32(p + 24));
    nav->velned.speedAcc = le32(p + 28);
    nav->velned.courseAcc = le32(p + 32);
    nav->flags |= GPS_UBX_VELNED;
    return 0;
}

int gpsDecodeUbxTimeUtc(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 20) return -1;
    nav->timeutc.iTow = le32(p);
    nav->timeutc.tAcc = le32(p + 4);
    // The fraction of a second can be negative, so it is read as signed; the whole seconds are
    // stored separately below.
    nav->timeutc.nano = static_cast<int32_t>(le32(p + 8));
    nav->timeutc.year = le16(p + 12);
    nav->timeutc.month = p[14];
    nav->timeutc.day = p[15];
    nav->timeutc.hour = p[16];
    nav->timeutc.minute = p[17];
    nav->timeutc.second = p[18];
    nav->timeutc.valid = p[19];
    nav->flags |= GPS_UBX_TIMEUTC;
    return 0;
}

// An 8-byte head is followed by 12 bytes per channel. Channels beyond GPS_UBX_MAX_CHANNELS are
// ignored.
int gpsDecodeUbxSvInfo(int length, const uint8_t* p, GpsUbxNav* nav) {
    if (length < 8) return -1;
    int channels = std::min<int>(p[4], GPS_UBX_MAX_CHANNELS);
    // Checked against the capped count, so only the blocks really read must be present: 4 channels
    // need 56 bytes. It stands before the first write, so a truncated payload leaves the previous
    // list whole.
    if (length < 8 + 12 * channels) return -1;
    nav->svinfo.iTow = le32(p);
    nav->svinfo.channelCount = static_cast<uint8_t>(channels);
    for (int i = 0; i < channels; ++i) {
        const uint8_t* c = p + 8 + 12 * i;
        auto& sv = nav->svinfo.sv[i];
        sv.channel = c[0];
        sv.svId = c[1];
        sv.flags = c[2];
        sv.quality = c[3];
        sv.cno = c[4];
        // Elevation and azimuth are signed in the message; without the casts a small negative
        // angle would become a large positive one.
        sv.elevation = static_cast<int8_t>(c[5]);
        sv.azimuth = static_cast<int16_t>(le16(c + 6));
        sv.prRes = static_cast<int32_t>(le32(c + 8));
    }
    nav->flags |= GPS_UBX_SVINFO;
    return 0;
}

// Routes by class and id and returns 0 when a record was updated, -1 otherwise. Unlike
// gpsDispatchSirf it does not say which record changed, so RunUbx tests class and id again; a
// message added here needs a branch there to be published.
int gpsDispatchUbx(int cls, int id, int length, const uint8_t* payload, GpsUbxNav* nav, GpsUbxRxmConfig* rxm,
                   GpsUbxMonVer* version) {
    if (cls == 0x01) {
        if (!nav) return -1;
        switch (id) {
        case 0x02: return gpsDecodeUbxPosllh(length, payload, nav);
        case 0x03: return gpsDecodeUbxStatus(length, payload, nav);
        case 0x04: return gpsDecodeUbxDop(length, payload, nav);
        case 0x12: return gpsDecodeUbxVelned(length, payload, nav);
        case 0x21: return gpsDecodeUbxTimeUtc(length, payload, nav);
        case 0x30: return gpsDecodeUbxSvInfo(length, payload, nav);
        default: return -1;
        }
    }
    if (cls == 0x06 && id == 0x11) {
        if (!rxm || length < 2) return -1;
        rxm->payload[0] = payload[0];
        rxm->payload[1] = payload[1];
        rxm->flags |= 2;
        return 0;
    }
    if (cls == 0x0A && id == 0x04) {
        if (!version || length < 40) return -1;
        std::memcpy(version->software, payload, sizeof version->software);
        std::memcpy(version->hardware, payload + 30, sizeof version->hardware);
        // After 40 bytes of software and hardware text come blocks of 30 bytes, of which at most
        // five are kept. A length of 100 gives two; an incomplete last block is dropped by the
        // division. Entries beyond extensionCount are not cleared.
        int extensions = std::min((length - 40) / 30, 5);
        version->extensionCount = static_cast<uint32_t>(extensions);
        for (int i = 0; i < extensions; ++i)
            std::memcpy(version->extension[i], payload + 40 + 30 * i, sizeof version->extension[i]);
        version->flags |= 1;
        return 0;
    }
    return -1;
}

// ---- The binary input loops ------------------------------------------------------------

namespace {

// Sends the same frame two times in a row without waiting for any reply.
void writeTwice(HostSerial port, const uint8_t* frame, int length) {
    gpsSerialWrite(port, frame, length);
    gpsSerialWrite(port, frame, length);
}

// Resets the receiver first, pauses, then sends the settings and asks for version and parameters.
// The settings must follow the reset, and the polls come last so that their answers describe the
// new set-up. The answers are picked up by the loop in RunSirf.
void sendSirfColdStart(HostSerial port) {
    uint8_t frame[GPS_SIRF_BUILT_MAX];
    // One buffer serves every frame: the builder runs while the arguments are evaluated, so the
    // frame is complete before writeTwice starts.
    writeTwice(port, frame, gpsBuildSirfInitDataSource(frame));
    platSleep(3);
    // Read once, so that the frames depending on it agree even if the hook value changes
    // meanwhile.
    const int source = theGpsHooks.dgpsSource;
    writeTwice(port, frame, gpsBuildSirfDgpsSource(frame, source));
    writeTwice(port, frame, gpsBuildSirfDgpsControl(frame, source));
    if (source == 1) writeTwice(port, frame, gpsBuildSirfSbasParams(frame));
    writeTwice(port, frame, gpsBuildSirfModeControl(frame, 1));
    writeTwice(port, frame, gpsBuildSirfPollVersion(frame));
    writeTwice(port, frame, gpsBuildSirfPollNavParams(frame));
}

// Reads behind the pending bytes; false when nothing new came.
bool readMore(HostSerial port, uint8_t* buffer, int capacity, int* pending) {
    // Requires *pending to be below capacity, otherwise there is no room to read into. Both loops
    // ensure this by emptying a full buffer. A failed read is logged and leaves *pending alone; a
    // read of no bytes returns false without a log entry.
    uint32_t got = 0;
    if (!hostSerialRead(port, buffer + *pending, static_cast<uint32_t>(capacity - *pending), &got)) {
        platLogLastError("read from gps");
        return false;
    }
    *pending += static_cast<int>(got);
    return got > 0;
}

// Moves the unparsed rest to the front, so that an incomplete frame can be finished by the next
// read. The ranges may overlap, hence memmove.
void keepTail(uint8_t* buffer, int* pending, int consumed) {
    *pending -= consumed;
    if (*pending > 0 && consumed > 0) std::memmove(buffer, buffer + consumed, static_cast<size_t>(*pending));
}

}  // namespace

// Runs until stop is requested: read, cut out whole frames, verify, decode, publish. fix, params
// and tracker live across frames, so each publication includes what earlier messages left in them.
void CGpsReceiver::RunSirf(HostSerial port) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[GPS_SIRF_BUFFER]);
    uint8_t* buf = buffer.get();
    GpsFix fix = {};
    GpsSirfNavParams params = {};
    GpsSirfTracker tracker = {};
    int pending = 0;
    // These two counters belong to gpsApplyClockRules and have to outlive the single call. A
    // reinit resets only the first.
    int clockSinceStart = 0, clockOnce = 0;

    while (!stopRequested()) {
        int coldStart, reinit;
        takeRequests(&coldStart, &reinit);
        // Discards both the driver's unread input and the partial frame held here, since bytes
        // from before the request must not be joined to later ones.
        if (reinit) {
            hostSerialPurge(port, HOST_PURGE_RXCLEAR);
            fix = {};
            params = {};
            tracker = {};
            clockSinceStart = 0;
            pending = 0;
        }
        if (coldStart) {
            pending = 0;
            sendSirfColdStart(port);
        }

        // Nine bytes are the 8 of framing plus at least one payload byte. Skipping back to the top
        // also picks up stop and other requests while the line is quiet.
        if (!readMore(port, buf, GPS_SIRF_BUFFER, &pending) || pending < 9) continue;

        int i = 0;
        // Everything before i is finished with. A break leaves the bytes from i on for the next
        // read, while continue looks for another start byte.
        while (pending - i >= 9) {
            auto* start = static_cast<uint8_t*>(std::memchr(buf + i, 0xA0, static_cast<size_t>(pending - i)));
            if (!start) {
                i = pending;
                break;
            }
            i = static_cast<int>(start - buf);
            if (pending - i < 9) break;
            if (buf[i + 1] != 0xA2) {
                // Advances by one only, as the byte just examined may itself be the 0xA0 of a real
                // frame: in A0 A0 A2 the second byte is the start.
                i += 1;
                continue;
            }
            if (buf[i + 2] > 0x7F) {
                // A set top bit cannot occur in a 15-bit length. That byte may be 0xA0, so the
                // search resumes on it and not behind it.
                i += 2;
                continue;
            }
            const int length = buf[i + 2] << 8 | buf[i + 3];
            // A frame larger than the buffer could never complete.
            if (length + 8 > GPS_SIRF_BUFFER) {
                i += 2;
                continue;
            }
            // The frame is not complete yet; i stays on its start byte. With a length of 91 this
            // waits until 99 bytes are there.
            if (pending - i < length + 8) break;
            const uint8_t* payload = buf + i + 4;
            uint8_t sum[2];
            gpsSirfChecksum(length, payload, sum);
            // Behind the payload lie checksum high, checksum low and the two end bytes. All must
            // match before anything is decoded.
            if (payload[length + 2] != 0xB0 || payload[length + 3] != 0xB3 || payload[length] > 0x7F ||
                payload[length] != sum[0] || payload[length + 1] != sum[1]) {
                // Only the two start bytes and the high length byte are skipped, none of which can
                // be 0xA0 here. The claimed length is not trusted, since a real frame may begin
                // inside the span.
                i += 3;
                continue;
            }
            int result = gpsDispatchSirf(length, payload, &fix, &params, &tracker);
            // Moves past the frame whatever the dispatch said, so an unknown message is skipped
            // and not parsed again.
            i += length + 8;
            if (result == 0) {
                gpsApplyClockRules(fix, true, &clockSinceStart, &clockOnce);
                StoreFix(&fix);
            } else if (result == 1) {
                SetSirfNavParams(&params);
            } else if (result == 2) {
                SetSirfTrackerData(&tracker);
            }
        }
        keepTail(buf, &pending, i);
        if (pending == GPS_SIRF_BUFFER) pending = 0;  // cannot happen with the rules above; never stall
    }
}

// Same scheme as RunSirf, but UBX spreads a fix over several messages. Position, speed, time and
// satellite count are collected in fix, and the status message publishes it.
void CGpsReceiver::RunUbx(HostSerial port) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[GPS_SIRF_BUFFER]);
    uint8_t* buf = buffer.get();
    GpsFix fix = {};
    GpsUbxNav nav = {};
    GpsUbxRxmConfig rxm = {};
    GpsUbxMonVer version = {};
    // Guards against storing a fix whose coordinates are still the initial zeros. It is dropped on
    // a restart together with the fix.
    bool havePosition = false;
    int pending = 0;
    int clockSinceStart = 0, clockOnce = 0;
    constexpr int kMinFrame = 8;

    while (!stopRequested()) {
        int coldStart, reinit;
        takeRequests(&coldStart, &reinit);
        // Both requests are treated alike here: input and collected navigation data are discarded
        // and nothing is sent. The rxm and version records survive.
        if (coldStart || reinit) {
            hostSerialPurge(port, HOST_PURGE_RXCLEAR);
            fix = {};
            nav = {};
            havePosition = false;
            clockSinceStart = 0;
            pending = 0;
        }

        if (!readMore(port, buf, GPS_SIRF_BUFFER, &pending) || pending < kMinFrame) continue;

        int i = 0;
        while (pending - i >= kMinFrame) {
            auto* start = static_cast<uint8_t*>(std::memchr(buf + i, 0xB5, static_cast<size_t>(pending - i)));
            if (!start) {
                i = pending;
                break;
            }
            i = static_cast<int>(start - buf);
            if (pending - i < kMinFrame) break;
            if (buf[i + 1] != 0x62) {
                // The search moves by one byte because the second byte may be the start of the
                // true frame.
                i += 1;
                continue;
            }
            const int length = le16(buf + i + 4);
            // A length beyond the limit marks a false start; waiting for that many bytes would
            // hold up the frames behind it.
            if (length > GPS_UBX_MAX_PAYLOAD) {
                i += 2;
                continue;
            }
            if (pending - i < length + 8) break;
            uint8_t sum[2];
            // The checksum spans class, id, both length bytes and the payload, hence length + 4
            // bytes from offset 2; the start bytes are left out.
            gpsUbxChecksum(length + 4, buf + i + 2, sum);
            if (buf[i + 6 + length] != sum[0] || buf[i + 7 + length] != sum[1]) {
                i += 2;
                continue;
            }
            const int cls = buf[i + 2];
            const int id = buf[i + 3];
            const uint8_t* payload = buf + i + 6;
            // Advanced before the dispatch, so that the continue for an unhandled message does not
            // meet the same frame again.
            i += length + 8;
            if (gpsDispatchUbx(cls, id, length, payload, &nav, &rxm, &version) != 0) continue;
            if (cls == 0x01 && id == 0x02) {
                // The raw integers count 1e-7 degrees: 515000000 becomes 51.5.
                fix.longitude = nav.posllh.longitude * 1e-7;
                fix.latitude = nav.posllh.latitude * 1e-7;
                havePosition = true;
            } else if (cls == 0x01 && id == 0x03) {
                fix.valid = nav.status.fixType != 0 ? 1 : 0;
                // The only place where this loop stores a fix. It carries the latest values of the
                // other messages, so those arriving after the status appear with the next one.
                if (havePosition) StoreFix(&fix);
            } else if (cls == 0x01 && id == 0x12) {
                // Heading counts 1e-5 degrees and is cut to whole degrees: 12345678 gives 123.
                fix.course = nav.velned.heading / 100000;
                fix.speed = speedMetresPerHour(nav.velned.speed);
            } else if (cls == 0x01 && id == 0x21) {
                fix.year = nav.timeutc.year;
                fix.month = nav.timeutc.month;
                fix.day = nav.timeutc.day;
                fix.hour = nav.timeutc.hour;
                fix.minute = nav.timeutc.minute;
                fix.second = nav.timeutc.second;
                gpsApplyClockRules(fix, true, &clockSinceStart, &clockOnce);
            } else if (cls == 0x01 && id == 0x30) {
                int used = 0;
                // Counts the channels whose lowest flag bit is set, not all channels listed.
                // channelCount was capped by the decoder, so the walk stays within the array.
                for (int c = 0; c < nav.svinfo.channelCount; ++c)
                    if (nav.svinfo.sv[c].flags & 1) ++used;
                fix.satellitesUsed = used;
                SetUbxSvInfo(&nav);
            } else if (cls == 0x06 && id == 0x11) {
                SetUbxRxmConfig(&rxm);
            } else if (cls == 0x0A && id == 0x04) {
                SetUbxMonVer(&version);
            }
        }
        keepTail(buf, &pending, i);
        // A completely full buffer would leave readMore no room, and the loop could then never
        // take in another byte; dropping the contents lets it start afresh.
        if (pending == GPS_SIRF_BUFFER) pending = 0;
    }
}
