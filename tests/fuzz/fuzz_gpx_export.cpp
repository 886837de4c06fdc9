// The GPX export of a damaged track log: input as for track_log. A log the
// export takes gives a document whose every opened element is closed, in
// order, with nothing but text and markup of its own; a log it refuses
// leaves no document behind.

#include <string>
#include <vector>

#include "cycling/app/logs/log_manager.h"
#include "tests/fuzz/fuzz_logs.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kGpxFolder = "sd card/gpx";

// Every element closed in order; no stray '<' or '&' in the text.
bool wellFormed(const std::string& doc) {
    std::vector<std::string> open;
    size_t at = 0;
    bool root = false;
    while (at < doc.size()) {
        const char c = doc[at];
        if (c == '&') {
            const size_t end = doc.find(';', at);
            if (end == std::string::npos || end - at > 6) return false;
            at = end + 1;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') return false;
        if (c != '<') {
            ++at;
            continue;
        }
        const size_t end = doc.find('>', at);
        if (end == std::string::npos) return false;
        const std::string tag = doc.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag.find('<') != std::string::npos) return false;
        if (tag[0] == '?') continue;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
            continue;
        }
        if (open.empty() && root) return false;  // a second root
        root = true;
        if (tag.back() == '/') continue;
        open.push_back(tag.substr(0, tag.find_first_of(" \n\t")));
    }
    return root && open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    const int32_t activity = choice % 3;
    std::vector<uint8_t> log(in.data, in.data + in.size);
    if (choice & 0x80) fuzzMendTrackLog(&log);
    fuzzWriteFile(fuzzLogFile(activity), log.data(), log.size());

    CLogManager manager;
    FUZZ_CHECK(manager.Init(u"\\sd card\\log") == 1);
    std::u16string destination = u"\\sd card\\gpx";
    std::u16string path;
    FUZZ_CHECK(cycGpxFilePath(activity, kFuzzLogStart, destination.c_str(), &path, 1) == 0);
    std::string file = std::string(kGpxFolder) + "/" + fuzzLogFile(activity).substr(sizeof("sd card/log/") - 1);
    file.replace(file.size() - 4, 4, ".gpx");
    const int32_t r = manager.ExportGpx(activity, kFuzzLogStart, destination.c_str());
    const std::vector<uint8_t> doc = fuzzReadFile(file);
    if (r == 0) {
        FUZZ_CHECK(wellFormed(std::string(doc.begin(), doc.end())));
    } else {
        FUZZ_CHECK(r == -1 && doc.empty());
    }
    fuzzRemoveFile(file);
    return 0;
}
