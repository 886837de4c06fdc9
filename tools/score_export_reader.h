#pragma once
// Reader of score exports (".sc4"): the 13-byte plain header and the
// deciphered text lines after it.

#include <cstdint>
#include <string>
#include <vector>

struct ScoreExportText {
    std::string header;              // "QZ3yymmddhhmm"
    std::vector<std::string> lines;  // without their line feeds
    bool endsWithLineFeed = false;   // false when the last line was cut short
};

// False for a file shorter than its header.
bool scoreReadExport(const std::vector<uint8_t>& file, ScoreExportText* out);
bool scoreReadExportFile(const std::string& hostPath, ScoreExportText* out);
