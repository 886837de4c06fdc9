#pragma once
// NMEA sentence text for the GPS recordings the writers make.

#include <cstddef>
#include <string>
#include <vector>

// "$<body>*<checksum>\r\n" appended to out.
void nmeaAppendSentence(std::string* out, const char* body);
// |value| as degrees and minutes ("ddmm.mmmm" with degreeDigits digits of
// degrees); the hemisphere letter is the caller's.
void nmeaDegreesMinutes(double value, int degreeDigits, char* out, size_t size);

// A satellite in view as a receiver reports it.
struct NmeaSatellite {
    int prn;
    int elevation;  // degrees
    int azimuth;    // degrees
    int snr;        // dB-Hz; 0: in view but not heard (the field is left empty)
    bool used;      // one of the fix's satellites
};

// The dilutions of precision of a fix.
struct NmeaDops {
    double pdop = 0, hdop = 0, vdop = 0;
};

// GSA (with a fix mode 3, the first 12 satellites used and the dilutions;
// without one mode 1 and nothing else) and GSV (four satellites a sentence).
void nmeaAppendSatellites(std::string* out, const std::vector<NmeaSatellite>& sky, bool fix, const NmeaDops& dops);
