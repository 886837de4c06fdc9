/*
 * Writes a round's score and shots to a new enciphered text file in the log folder, and converts
 * shot positions to and from their enciphered form. WriteScoreFile picks a free file name, writes
 * a plain 13-character prefix, keys the member cipher with a text ending in that prefix, and then
 * sends each line through that one cipher stream. Shot positions arrive under their own key, so
 * they are deciphered first and enter the file as decimal text.
 */
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "golf/course/course_data_file.h"
#include "golf/course/course_keys.h"
#include "host/host_clock.h"
#include "host/host_codepage.h"
#include "host/host_file.h"

namespace {

// Each shot position has its own key schedule: latitude under the first 8
// stream bytes, longitude under the next 8, each as a little-endian double.
void cryptShotPos(const uint8_t inLat[8], const uint8_t inLon[8], uint8_t outLat[8], uint8_t outLon[8]) {
    // RC4 XORs its stream onto the data, so this one function both enciphers and deciphers. The
    // cipher is local and keyed afresh on each call, and latitude must go first because the second
    // Crypt continues the stream of the first.
    CRc4 rc4;
    std::string key = crsKeyText(CRS_KEY_SHOT);
    rc4.SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()));
    rc4.Crypt(outLat, inLat, 8);
    rc4.Crypt(outLon, inLon, 8);
}

// Shifts fix the byte order whatever the machine's own is: 1.0 becomes six zero bytes, then F0 and
// 3F hex.
void doubleToBytes(double value, uint8_t out[8]) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(bits >> (8 * k));
}

double bytesToDouble(const uint8_t in[8]) {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(in[k]) << (8 * k);
    return std::bit_cast<double>(bits);
}

// Six decimals with a point whatever the locale says.
std::string fixed6(double value) {
    // The longest finite double takes a sign, 309 digits, a point and 6 decimals, 317 characters
    // in all, so it fits.
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0.000000");
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a longer text is cut to the
    // 255 characters the buffer really holds.
    return std::string(buffer, n < 0 ? 0 : n < static_cast<int>(sizeof buffer) ? n : sizeof buffer - 1);
}

// The space after the ninth value is part of the line's format.
std::string eighteen(const uint8_t v[18]) {
    return format("%d,%d,%d,%d,%d,%d,%d,%d,%d, %d,%d,%d,%d,%d,%d,%d,%d,%d\n", v[0], v[1], v[2], v[3], v[4], v[5],
                  v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17]);
}

std::u16string widen(const std::string& cp932) {
    std::u16string wide;
    hostCp932ToUtf16(cp932.data(), cp932.size(), &wide);
    return wide;
}

}  // namespace

void crsEncipherShotPos(double latitude, double longitude, uint8_t outLatitude[8], uint8_t outLongitude[8]) {
    uint8_t lat[8], lon[8];
    doubleToBytes(latitude, lat);
    doubleToBytes(longitude, lon);
    cryptShotPos(lat, lon, outLatitude, outLongitude);
}

void crsDecipherShotPos(const uint8_t inLatitude[8], const uint8_t inLongitude[8], double* latitude,
                        double* longitude) {
    uint8_t lat[8], lon[8];
    cryptShotPos(inLatitude, inLongitude, lat, lon);
    *latitude = bytesToDouble(lat);
    *longitude = bytesToDouble(lon);
}

// Returns CRS_ERR_OPEN while no file has been made, and CRS_ERR_RECORD once writing has begun.
// After the latter the file stays on disk with the lines written so far.
int CCourseDataFile::WriteScoreFile(const char* root, const ScoreExportHeader& header, const ScoreExportShot* shots,
                                    int shotCount) {
    std::u16string folder;
    std::string rootText = root ? root : "";
    if (!hostCp932ToUtf16(rootText.data(), rootText.size(), &folder)) return CRS_ERR_OPEN;
    folder += u"log";
    hostCreateFolder(folder.c_str());  // an existing folder is fine

    HostSystemTime now;
    hostGetLocalTime(&now);

    // The club name joins the path on its own, as one safe name element, so
    // no byte of it (a 0x5C trail byte, a slash) can reach another folder.
    std::string clubName(header.clubName, strnlen(header.clubName, sizeof header.clubName));
    std::u16string namePart = hostSafeName(widen(clubName));
    // The year is the count from 2000, as the header line below shows: 24, 5, 3 gives "240503_",
    // and the first file of that day and club ends in "_01.sc4".
    std::u16string datePart = widen(format("%02d%02d%02d_", header.year, header.month, header.day));
    HostFile f = HOST_INVALID_FILE;
    for (int seq = 1; seq <= 99 && f == HOST_INVALID_FILE; ++seq) {
        std::u16string path = folder + u"\\" + datePart + namePart + widen(format("_%02d.sc4", seq));
        // The probe only skips names already taken. If it fails for another reason than a missing
        // file, HOST_CREATE_NEW still refuses an existing one and the export ends.
        HostFile probe = hostFileOpen(path.c_str(), HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING,
                                      HOST_FILE_ATTRIBUTE_NORMAL);
        if (probe != HOST_INVALID_FILE) {
            hostFileClose(probe);
            continue;
        }
        // A new file only: an export never truncates one that exists.
        f = hostFileOpen(path.c_str(), HOST_GENERIC_WRITE, 0, HOST_CREATE_NEW, HOST_FILE_ATTRIBUTE_NORMAL);
        if (f == HOST_INVALID_FILE) return CRS_ERR_OPEN;
    }
    // Reached with no file only when all 99 numbers are taken.
    if (f == HOST_INVALID_FILE) return CRS_ERR_OPEN;

    // A short write counts as a failure, even when the call itself succeeds.
    auto put = [&](const std::string& bytes) {
        uint32_t done = 0;
        return hostFileWrite(f, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) && done == bytes.size();
    };
    // Every return after the file is open must go through here, or the handle stays open.
    auto finish = [&](int result) {
        hostFileClose(f);
        return result;
    };
    // Local time to the minute: 3 May 2024, 14:07 gives "QZ32405031407". It goes out unenciphered
    // because a reader needs it to build the key.
    std::string plain = format("QZ3%02d%02d%02d%02d%02d", now.year % 100, now.month, now.day, now.hour, now.minute);
    if (!put(plain)) return finish(CRS_ERR_RECORD);

    std::string key = crsKeyText(CRS_KEY_SCORE) + plain;
    // Keyed once per file. The stream runs on from line to line, so lines can be read back only in
    // the order written, and nothing else may use m_rc4 until the export ends.
    m_rc4.SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()));
    // Takes the line by value because it is enciphered in place; the caller's text stays readable.
    auto putLine = [&](std::string line) {
        m_rc4.Crypt(reinterpret_cast<uint8_t*>(line.data()), reinterpret_cast<const uint8_t*>(line.data()),
                    static_cast<uint32_t>(line.size()));
        return put(line);
    };
    std::string lines[3] = {
        format("%d,%d,%d,%4d/%02d/%02d\n", header.clubId, header.courseId1, header.courseId2, 2000 + header.year,
               header.month, header.day),
        eighteen(header.par), eighteen(header.strokes)};
    for (const std::string& line : lines)
        if (!putLine(line)) return finish(CRS_ERR_RECORD);

    // A null shots pointer is allowed and gives a file with the three header lines only.
    for (int k = 0; shots && k < shotCount; ++k) {
        const ScoreExportShot& s = shots[k];
        double lat = 0, lon = 0;
        crsDecipherShotPos(s.latitude, s.longitude, &lat, &lon);
        // A shot from a course outside the header's two ends the export, after the earlier shots
        // have been written.
        if (s.courseId != header.courseId1 && s.courseId != header.courseId2) return finish(CRS_ERR_RECORD);
        // The seconds are always written as 00.
        std::string line = format("%d,%d,%d,%d,%d/%02d/%02d %02d:%02d:%02d,", s.clubId, s.courseId, s.hole, s.shot,
                                  2000 + s.year, s.month, s.day, s.hour, s.minute, 0);
        // For 35.5, 139.25 and the value 7 the line ends in "35.500000,139.250000,7".
        line += fixed6(lat) + "," + fixed6(lon) + format(",%d\n", s.value);
        if (!putLine(line)) return finish(CRS_ERR_RECORD);
    }
    return finish(CRS_OK);
}
