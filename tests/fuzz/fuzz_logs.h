#pragma once
// Track logs for the fuzz targets: every part of a log carries a CRC, so a
// mutated log would stop at the first check. The mending pass seals the
// header, each block the index points at and the index again, so the
// fuzzer reaches the fields behind the checks.

#include <cstdint>
#include <string>
#include <vector>

#include "cycling/app/logs/blg_format.h"

// The start a target asks for; the log file is named by it.
extern const BlgDateTime kFuzzLogStart;
// The folder of the log's month as the reader takes it.
std::u16string fuzzLogFolder(int32_t activity);
// The log's file below the device root for an activity folder ("bike").
std::string fuzzLogFile(int32_t activity);

// Reseals whatever CRC it can find room for; damage outside the CRCs stays.
void fuzzMendTrackLog(std::vector<uint8_t>* log);
// Small valid logs of versions 2 to 4 for the activity, the first byte of
// each seed asking for the mending pass.
std::vector<std::vector<uint8_t>> fuzzTrackLogSeeds(int32_t activity);
