#include "tools/nmea_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

void nmeaAppendSentence(std::string* out, const char* body) {
    uint8_t sum = 0;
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
    std::snprintf(out, size, "%0*d%07.4f", degreeDigits, degrees, minutes);
}
