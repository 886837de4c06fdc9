#pragma once
// NMEA sentence text for the GPS recordings the writers make.

#include <cstddef>
#include <string>

// "$<body>*<checksum>\r\n" appended to out.
void nmeaAppendSentence(std::string* out, const char* body);
// |value| as degrees and minutes ("ddmm.mmmm" with degreeDigits digits of
// degrees); the hemisphere letter is the caller's.
void nmeaDegreesMinutes(double value, int degreeDigits, char* out, size_t size);
