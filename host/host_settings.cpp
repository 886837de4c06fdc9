/*
 * Resolves each setting from an in-process override first, then the TQ_ environment variable, then
 * the caller's fallback; the root, platform and headless getters build on that lookup. Notices
 * pass through a set of keys already said, which starts from TQ_SAID and is handed on to started
 * programs in the same form. Overrides and said keys have a mutex each; where both are needed,
 * gSaidMutex is taken first.
 */
#include "host/host_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "host/host_debug.h"

#ifndef TQ_DEFAULT_ROOT
#define TQ_DEFAULT_ROOT "device"
#endif

namespace {
std::mutex gSettingsMutex;
std::map<std::string, std::string>& overrides() {
    static std::map<std::string, std::string> m;
    return m;
}
}  // namespace

std::string hostSetting(const char* key, const char* fallback) {
    {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        auto it = overrides().find(key);
        // An empty override yields the fallback without looking at the environment, so it hides a
        // TQ_ variable that is set.
        if (it != overrides().end()) return it->second.empty() ? fallback : it->second;
    }
    std::string name = std::string("TQ_") + key;
    const char* v = std::getenv(name.c_str());
    if (!v || !*v) return fallback;
    return v;
}

long long hostSettingInt(const char* key, long long fallback) {
    std::string v = hostSetting(key, "");
    if (v.empty()) return fallback;
    char* end = nullptr;
    // Base 0 takes the radix from the prefix: "0x10" gives 16 and "010" gives 8.
    long long n = std::strtoll(v.c_str(), &end, 0);
    // The whole text must be a number: "4x" stops at the x and gives the fallback.
    if (end == v.c_str() || *end != '\0') return fallback;
    return n;
}

void hostSetSetting(const char* key, const char* value) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    if (value)
        overrides()[key] = value;
    else
        overrides().erase(key);
}

std::string hostDeviceRoot() {
    // "/data//" becomes "/data", while "/" alone stays as it is.
    std::string root = hostSetting("ROOT", TQ_DEFAULT_ROOT);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

void hostSetDeviceRoot(const std::string& folder) { hostSetSetting("ROOT", folder.c_str()); }

HostPlatform hostPlatform() {
    std::string p = hostSetting("PLATFORM", "device");
    if (p == "device") return HOST_PLATFORM_DEVICE;
    if (p == "emulator") return HOST_PLATFORM_EMULATOR;
    hostSettingNotice("PLATFORM", "TQ_PLATFORM=" + p +
                                      ": not \"device\" or \"emulator\"; the platform is unknown, so the "
                                      "navigation programs end at their start");
    return HOST_PLATFORM_UNKNOWN;
}

bool hostHeadless() { return hostSettingInt("HEADLESS", 0) != 0; }

namespace {

std::mutex gSaidMutex;

// What was said in this device run: this process' own notices and those
// its starter passed on.
std::set<std::string>& saidLocked() {
    // Filled on first use only, so a later change of SAID has no effect. Callers hold gSaidMutex,
    // and hostSetting takes gSettingsMutex inside it.
    static std::set<std::string>* said = [] {
        auto* s = new std::set<std::string>;  // lives past static destruction
        std::istringstream in(hostSetting("SAID", ""));
        for (std::string key; std::getline(in, key, ',');)
            if (!key.empty()) s->insert(key);
        return s;
    }();
    return *said;
}

}  // namespace

bool hostSettingNotice(const std::string& key, const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(gSaidMutex);
        // Testing and marking are one step under the lock, so of two threads with the same key
        // only one prints.
        if (!saidLocked().insert(key).second) return false;
    }
    hostTerminalLine(line);
    return true;
}

void hostSettingNoticeSaid(const std::string& key) {
    std::lock_guard<std::mutex> lock(gSaidMutex);
    saidLocked().insert(key);
}

std::string hostSettingNoticesForChild() {
    std::lock_guard<std::mutex> lock(gSaidMutex);
    std::string keys;
    // The comma separates keys when the child reads them, so a key must not contain one.
    for (const std::string& key : saidLocked()) keys += (keys.empty() ? "" : ",") + key;
    return "TQ_SAID=" + keys;
}

void hostSettingNoticesForget() {
    std::lock_guard<std::mutex> lock(gSaidMutex);
    saidLocked().clear();
}

void hostCheckSettings() {
    const std::string root = hostDeviceRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // Runs only if creation succeeded, which keeps the first error for the message.
    if (!ec && ::access(root.c_str(), W_OK | X_OK) != 0) ec = std::error_code(errno, std::generic_category());
    if (ec)
        hostSettingNotice("ROOT", "TQ_ROOT=" + root + ": the device root cannot be made or written (" + ec.message() +
                                      "); the programs run without their stored data and keep nothing");

    hostPlatform();  // says an unknown platform itself

    const std::string scale = hostSetting("SCALE", "");
    const long long n = hostSettingInt("SCALE", 0);
    // Text that is no number reads as 0 and so fails the range test, as "9" does.
    if (!scale.empty() && (n < 1 || n > 8))
        hostSettingNotice("SCALE", "TQ_SCALE=" + scale +
                                       ": not a scale from 1 to 8; the window takes the scale that fits the desktop");
}
