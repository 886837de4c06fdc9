/*
 * Writes GPS data as NMEA text lines. Every sentence passes through nmeaAppendSentence, which
 * frames a body and adds it to the end of the caller's string, so output from several calls simply
 * accumulates. nmeaAppendSatellites builds its GSA and GSV bodies first and sends them the same
 * way.
 */
#include "tools/nmea_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

void nmeaAppendSentence(std::string* out, const char* body) {
    uint8_t sum = 0;
    // The XOR covers the body alone, not the $ or the *: a body of "A" gives *41.
    for (const char* p = body; *p; ++p) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(*p));
    char check[8];
    std::snprintf(check, sizeof check, "*%02X\r\n", sum);
    *out += '$';
    *out += body;
    *out += check;
}

void nmeaDegreesMinutes(double value, int degreeDigits, char* out, size_t size) {
    const double a = std::fabs(value);
    int degrees = static_cast<int>(a);
    double minutes = (a - degrees) * 60.0;
    // Minutes that would print as 60.0000 carry into the degrees.
    if (minutes >= 59.99995) {
        minutes = 0;
        ++degrees;
    }
    // The minutes are padded to seven characters, so 5.25 minutes print as 05.2500.
    std::snprintf(out, size, "%0*d%07.4f", degreeDigits, degrees, minutes);
}

void nmeaAppendSatellites(std::string* out, const std::vector<NmeaSatellite>& sky, bool fix, const NmeaDops& dops) {
    std::string gsa = fix ? "GPGSA,A,3," : "GPGSA,A,1,";
    int slot = 0;
    for (const NmeaSatellite& s : sky)
        if (fix && s.used && slot < 12) {
            gsa += std::to_string(s.prn) + ',';
            ++slot;
        }
    // Unused slots stay as empty fields, so the dilutions keep their position.
    for (; slot < 12; ++slot) gsa += ',';
    if (fix) {
        char d[48];
        std::snprintf(d, sizeof d, "%.1f,%.1f,%.1f", dops.pdop, dops.hdop, dops.vdop);
        gsa += d;
    } else {
        gsa += ",,";
    }
    nmeaAppendSentence(out, gsa.c_str());
    const size_t count = sky.size();
    // Rounds up: 9 satellites need 3 sentences, and an empty sky writes none.
    const size_t sentences = (count + 3) / 4;
    for (size_t g = 0; g < sentences; ++g) {
        std::string gsv = "GPGSV," + std::to_string(sentences) + "," + std::to_string(g + 1) + "," +
                          std::to_string(count);
        for (size_t k = 4 * g; k < 4 * g + 4 && k < count; ++k) {
            const NmeaSatellite& s = sky[k];
            char sat[40];
            if (s.snr > 0)
                std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,%02d", s.prn, s.elevation, s.azimuth, s.snr);
            else
                std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,", s.prn, s.elevation, s.azimuth);
            gsv += sat;
        }
        nmeaAppendSentence(out, gsv.c_str());
    }
}
