#include "host/host_settings.h"

#include <cstdlib>
#include <map>
#include <mutex>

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
    long long n = std::strtoll(v.c_str(), &end, 0);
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
    std::string root = hostSetting("ROOT", TQ_DEFAULT_ROOT);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

void hostSetDeviceRoot(const std::string& folder) { hostSetSetting("ROOT", folder.c_str()); }

HostPlatform hostPlatform() {
    std::string p = hostSetting("PLATFORM", "device");
    if (p == "device") return HOST_PLATFORM_DEVICE;
    if (p == "emulator") return HOST_PLATFORM_EMULATOR;
    return HOST_PLATFORM_UNKNOWN;
}

bool hostHeadless() { return hostSettingInt("HEADLESS", 0) != 0; }
