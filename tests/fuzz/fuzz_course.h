#pragma once
// Course data for the fuzz targets. The containers are enciphered with a
// check byte, so a mutated file would rarely get past the check: a target
// takes the records in plain form instead when the input asks for it and
// seals them into a container with the keys the program reads them under.

#include <cstdint>
#include <string>
#include <vector>

// The data root of the targets and where its files lie below the device root.
constexpr const char* kFuzzCourseRoot = "\\sd card\\golf\\";
constexpr const char* kFuzzCourseFolder = "sd card/golf/data/";
constexpr uint16_t kFuzzClubId = 7;
constexpr const char* kFuzzIndexHeader = "2406150001";

// A club file of kFuzzClubId around plain records: the container, then its
// used length.
std::vector<uint8_t> fuzzSealClubRecords(const std::vector<uint8_t>& records);
std::vector<uint8_t> fuzzSealIndexRecords(const std::vector<uint8_t>& records);

// A small valid club (courses, holes, hazards, entrances, action points,
// pictures): its whole file, and its plain records.
std::vector<uint8_t> fuzzClubFile(uint16_t id = kFuzzClubId);
std::vector<uint8_t> fuzzClubRecords();
// A small valid index of three clubs in two prefectures.
std::vector<uint8_t> fuzzIndexFile();
std::vector<uint8_t> fuzzIndexRecords();
// The small valid set of three clubs as a course description (the text the
// course tool reads and writes).
std::string fuzzCourseDescription();
