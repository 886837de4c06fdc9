#pragma once
// Writers of the cycling program's stored records, for fixtures and the demo
// data: "bikecfg.ext" (settings and position memos in a two-record store)
// and "lastinfo.lxt". Every field can be given, including values the program
// never writes, and either copy of a block can be written damaged.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One mode's settings as their file bytes.
struct ToolSettingsMode {
    std::array<uint8_t, 16> display = {2, 19, 20, 8, 3, 6, 0, 7, 13, 8, 18, 16, 19, 20, 1, 1};
    std::array<uint8_t, 12> alarm = {0, 0, 0, 5, 0, 10, 0, 0, 0, 0, 0, 0};
    std::array<uint8_t, 5> record = {0, 1, 0, 3, 0};
    std::array<uint8_t, 10> pauseLap = {0, 1, 0, 0, 10, 0, 0, 0, 5, 0};
};

struct ToolSettingsBlock {
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 0;
    // 12-hour clock, heading up, backlight auto-off, key click, sounds,
    // option 7, backlight time-out.
    std::array<uint8_t, 7> options = {0, 1, 1, 0, 1, 0, 5};
    uint8_t value64 = 1;
    uint16_t value65 = 30;
    uint16_t value67 = 1700;
    uint32_t bodyWeight = 6000;
    ToolSettingsMode modes[3];
};

struct ToolPosMemo {
    int32_t longitude = 0;  // 1e-6 degree
    int32_t latitude = 0;
    uint8_t kind = 0;
    std::u16string name;  // at most 50 units are stored
    int32_t nameLength = -1;  // the stored length byte; -1: the name's
};

struct ToolPosMemoBlock {
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 4;
    std::vector<ToolPosMemo> memos;  // at most 100 are stored
    int32_t count = -1;               // the stored count byte; -1: the memos'
    bool destinationSet = false;
    ToolPosMemo destination;
};

struct ToolBikeCfg {
    bool hasSettings = true;
    ToolSettingsBlock settings;
    uint32_t settingsDamaged = 0;  // bit r: record r's copy fails its CRC
    bool hasMemos = true;
    ToolPosMemoBlock memos;
    uint32_t memosDamaged = 0;
    // The 8192 bytes between the two blocks, in every record.
    std::vector<uint8_t> middle;
};

struct ToolLastInfoMode {
    uint8_t dataScreen = 0;
    uint8_t zoom = 11;
    // The program's default position, as it saves it (1e-6 degree).
    int32_t longitude = 139824320;
    int32_t latitude = 35668530;
};

struct ToolLastInfo {
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 3;
    uint8_t mode = 0;
    ToolLastInfoMode modes[3];
    bool damaged = false;  // a wrong CRC
    int32_t size = 64;     // bytes written: the image cut short, or zeros after it
};

std::vector<uint8_t> toolBuildSettingsBody(const ToolSettingsBlock& settings);
std::vector<uint8_t> toolBuildPosMemoBody(const ToolPosMemoBlock& memos);
// The whole file (two records of 32768 bytes).
std::vector<uint8_t> toolBuildBikeCfg(const ToolBikeCfg& file);
std::vector<uint8_t> toolBuildLastInfo(const ToolLastInfo& info);
bool toolWriteBikeCfg(const std::string& hostPath, const ToolBikeCfg& file);
bool toolWriteLastInfo(const std::string& hostPath, const ToolLastInfo& info);
