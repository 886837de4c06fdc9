/*
 * Turns settings, position memos and last-used view values into the byte images of the stored
 * files. Each body builder starts from zeroed bytes and places its fields by block offset less the
 * header size; the store or tagged-block helper then gets that body with a block name and version.
 * The write functions build the whole image in memory before they save it.
 */
#include "tools/cyc_records_writer.h"

#include <algorithm>
#include <cstring>

#include "tools/record_store_writer.h"
#include "tools/tool_file.h"

namespace {

constexpr int32_t kHeader = STORE_BLOCK_HEADER_SIZE;  // bodies start here
constexpr int32_t kSettingsSize = 8192;
constexpr int32_t kMemoSize = 16384;
// 4 bytes of longitude, 4 of latitude, 1 of kind, 1 of length and 50 two-byte units make 110. A
// hundred records from offset 30 end at 11030, exactly where the destination flag sits.
constexpr int32_t kMemoRecord = 110;

// A stored memo at block offset `at`.
void putMemo(std::vector<uint8_t>& body, int32_t at, const ToolPosMemo& memo) {
    const size_t b = static_cast<size_t>(at - kHeader);
    toolPutU32(body, b, static_cast<uint32_t>(memo.longitude));
    toolPutU32(body, b + 4, static_cast<uint32_t>(memo.latitude));
    body[b + 8] = memo.kind;
    // Units past the fiftieth are dropped, as they would run into the next record.
    const size_t units = std::min<size_t>(memo.name.size(), 50);
    // A given length is stored even when it disagrees with the units written, and is cut to one
    // byte: 300 is stored as 44.
    body[b + 9] = static_cast<uint8_t>(memo.nameLength >= 0 ? memo.nameLength : static_cast<int32_t>(units));
    for (size_t i = 0; i < units; ++i) toolPutU16(body, b + 10 + 2 * i, memo.name[i]);
}

}  // namespace

std::vector<uint8_t> toolBuildSettingsBody(const ToolSettingsBlock& s) {
    // The body stops two bytes short of the block's end, where the check value goes.
    std::vector<uint8_t> body(static_cast<size_t>(kSettingsSize - kHeader - 2), 0);
    auto at = [](int32_t offset) { return static_cast<size_t>(offset - kHeader); };
    std::copy(s.options.begin(), s.options.end(), body.begin() + at(32));
    body[at(64)] = s.value64;
    toolPutU16(body, at(65), s.value65);
    toolPutU16(body, at(67), s.value67);
    toolPutU32(body, at(69), s.bodyWeight);
    for (int m = 0; m < 3; ++m) {
        const ToolSettingsMode& mode = s.modes[m];
        // The areas start at 96, 224 and 352. Their four groups lie 32 bytes apart and are shorter
        // than that, so the gaps stay zero.
        const int32_t area = 96 + 128 * m;
        std::copy(mode.display.begin(), mode.display.end(), body.begin() + at(area));
        std::copy(mode.alarm.begin(), mode.alarm.end(), body.begin() + at(area + 32));
        std::copy(mode.record.begin(), mode.record.end(), body.begin() + at(area + 64));
        std::copy(mode.pauseLap.begin(), mode.pauseLap.end(), body.begin() + at(area + 96));
    }
    return body;
}

std::vector<uint8_t> toolBuildPosMemoBody(const ToolPosMemoBlock& m) {
    std::vector<uint8_t> body(static_cast<size_t>(kMemoSize - kHeader - 2), 0);
    const size_t stored = std::min<size_t>(m.memos.size(), 100);
    body[static_cast<size_t>(26 - kHeader)] = static_cast<uint8_t>(m.count >= 0 ? m.count : static_cast<int32_t>(stored));
    for (size_t i = 0; i < stored; ++i) putMemo(body, 30 + kMemoRecord * static_cast<int32_t>(i), m.memos[i]);
    body[static_cast<size_t>(11030 - kHeader)] = m.destinationSet ? 1 : 0;
    if (m.destinationSet) putMemo(body, 11031, m.destination);
    return body;
}

std::vector<uint8_t> toolBuildBikeCfg(const ToolBikeCfg& file) {
    std::vector<RecordStoreBlock> blocks;
    if (file.hasSettings)
        blocks.push_back({0, kSettingsSize, "KOBRIXCFG CONFIGURE", file.settings.versionMajor,
                          file.settings.versionMinor, toolBuildSettingsBody(file.settings), file.settingsDamaged});
    if (file.hasMemos)
        blocks.push_back({16384, kMemoSize, "KOBRIX POS MEMO", file.memos.versionMajor, file.memos.versionMinor,
                          toolBuildPosMemoBody(file.memos), file.memosDamaged});
    std::vector<uint8_t> out = toolBuildRecordStoreFile(blocks);
    // An empty result makes toolWriteBikeCfg fail without saving. A longer middle would run into
    // the memo block at 16384.
    if (out.empty() || file.middle.size() > 8192) return {};
    for (size_t r = 0; r < 2 && !file.middle.empty(); ++r)
        std::memcpy(out.data() + r * STORE_RECORD_SIZE + 8192, file.middle.data(), file.middle.size());
    return out;
}

std::vector<uint8_t> toolBuildLastInfo(const ToolLastInfo& info) {
    std::vector<uint8_t> body(64 - kHeader - 2, 0);
    body[30 - kHeader] = info.mode;
    for (int m = 0; m < 3; ++m) {
        // The modes start at 31, 41 and 51, so the last one ends at byte 60, before the check
        // bytes at 62.
        const size_t at = static_cast<size_t>(31 + 10 * m - kHeader);
        body[at] = info.modes[m].dataScreen;
        body[at + 1] = info.modes[m].zoom;
        toolPutU32(body, at + 2, static_cast<uint32_t>(info.modes[m].longitude));
        toolPutU32(body, at + 6, static_cast<uint32_t>(info.modes[m].latitude));
    }
    std::vector<uint8_t> image = toolMakeTaggedBlock(64, "KOBRIX LAST INFO", info.versionMajor, info.versionMinor, body);
    // Done before the resize, while byte 62 is sure to exist.
    if (info.damaged) image[62] ^= 0xFF;
    // A negative size counts as 0, and toolWriteLastInfo still passes the empty image on to be
    // saved.
    image.resize(static_cast<size_t>(std::max(info.size, 0)), 0);
    return image;
}

bool toolWriteBikeCfg(const std::string& hostPath, const ToolBikeCfg& file) {
    std::vector<uint8_t> bytes = toolBuildBikeCfg(file);
    return !bytes.empty() && toolSaveFile(hostPath, bytes);
}

bool toolWriteLastInfo(const std::string& hostPath, const ToolLastInfo& info) {
    return toolSaveFile(hostPath, toolBuildLastInfo(info));
}
