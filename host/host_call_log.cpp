/*
 * Keeps the latest device calls in memory and can also append each one as text to a file.
 * hostCallLogAdd is the only way in; one mutex guards both the list and the file, so the two keep
 * the same order.
 */
#include "host/host_call_log.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "host/host_settings.h"

namespace {

std::mutex gLogMutex;

// Built on first use, so a call logged during static initialisation finds it ready. Callers hold
// gLogMutex.
std::deque<HostCall>& calls() {
    static std::deque<HostCall> d;
    return d;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A space before every fifth byte: 1e 00 00 00 0a becomes "1e000000 0a".
        if (i && i % 4 == 0) s += ' ';
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        s += b;
    }
    return s;
}

// Failures pass silently: the error code is dropped and a stream that did not open ignores the
// write.
void appendToFile(const std::string& line) {
    std::filesystem::path folder = std::filesystem::path(hostDeviceRoot()) / "hardware";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / "calls.log", std::ios::app);
    out << line << '\n';
}

}  // namespace

std::string hostCallText(const HostCall& c) {
    // Holds only fixed words and numbers, at most 39 characters; texts of unknown length are
    // appended to s directly.
    char num[64];
    std::string s = c.target + " ";
    switch (c.kind) {
        case HOST_CALL_OPEN:
            std::snprintf(num, sizeof num, "open access 0x%08x share %u", c.code, c.arg);
            s += num;
            break;
        case HOST_CALL_CONTROL:
            std::snprintf(num, sizeof num, "control 0x%x", c.code);
            s += num;
            if (!c.input.empty()) s += " in " + std::to_string(c.input.size()) + " [" + hex(c.input) + "]";
            if (c.outputSize) {
                s += " out " + std::to_string(c.outputSize) + " [" + hex(c.output) + "]";
                if (!c.reply.empty()) s += " reply [" + hex(c.reply) + "]";
            }
            break;
        case HOST_CALL_CLOSE: s += "close"; break;
        case HOST_CALL_FIND_DEVICE: s += "find device"; break;
        case HOST_CALL_REGISTRY:
            s += c.operation;
            if (!c.value.empty()) s += " \"" + c.value + "\"";
            if (!c.input.empty()) s += " [" + hex(c.input) + "]";
            if (!c.reply.empty()) s += " reply [" + hex(c.reply) + "]";
            break;
        case HOST_CALL_POWER:
            // The leading space separates the numbers from the operation joined in front.
            std::snprintf(num, sizeof num, " state 0x%x flags 0x%x", c.code, c.arg);
            s += c.operation + num;
            break;
        case HOST_CALL_KERNEL:
            std::snprintf(num, sizeof num, "kernel control 0x%08x", c.code);
            s += num;
            break;
    }
    s += c.ok ? " ok" : " failed";
    return s;
}

void hostCallLogAdd(HostCall call) {
    bool toFile = hostSettingInt("DEVICE_LOG", 0) != 0;
    // Must come before the push, which moves the call away, and stays outside the lock to keep it
    // short.
    std::string line = toFile ? hostCallText(call) : std::string();
    std::lock_guard<std::mutex> lock(gLogMutex);
    auto& d = calls();
    d.push_back(std::move(call));
    while (d.size() > HOST_CALL_LOG_LIMIT) d.pop_front();
    if (toFile) appendToFile(line);
}

// Returns a copy, so the caller can walk it while other threads add calls.
std::vector<HostCall> hostCallLog() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return {calls().begin(), calls().end()};
}

// Empties the list only; lines already in calls.log stay.
void hostCallLogClear() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    calls().clear();
}
