#pragma once
// Helpers of the GPS tests: a guard that gives each test clean receiver
// globals and a fast device clock, and a reader for the reference decoder's
// output that comes with each receiver capture (JSON lines, plus the NMEA
// sentences it saw or rendered, one a line).

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/gps_receiver.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tests/support/test_support.h"

// Clean globals for one test: the shipped link configuration with the Tokyo
// conversion off, no hooks, the given clock speed; everything restored after.
class GpsGlobalsGuard {
public:
    explicit GpsGlobalsGuard(double clockSpeed = 20.0) : m_config(theGpsConfig), m_hooks(theGpsHooks) {
        theGpsConfig.tokyoDatum = 0;
        theGpsHooks = GpsHooks{};
        hostClockReset();
        hostClockSetSpeed(clockSpeed);
    }
    ~GpsGlobalsGuard() {
        theGpsConfig = m_config;
        theGpsHooks = m_hooks;
        hostSetSetting("SERIAL_COM7", nullptr);
        hostSetSetting("SERIAL_COM2", nullptr);
        hostClockReset();
    }
    GpsGlobalsGuard(const GpsGlobalsGuard&) = delete;
    GpsGlobalsGuard& operator=(const GpsGlobalsGuard&) = delete;

private:
    GpsConfig m_config;
    GpsHooks m_hooks;
};

// With beforeStore as theGpsHooks.readCompass the reader waits for the
// consumer between fixes, so that a loaded machine cannot make the consumer
// miss one: the compass hook runs on the reader thread once per RMC
// sentence, just before the fix is stored. Reset both counts per replay.
struct GpsFixHandshake {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline uint32_t produced = 0;
    static inline uint32_t consumed = 0;
    static void beforeStore(CompassReading*) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [] { return consumed == produced; });
        ++produced;
    }
    static void took(uint32_t sequence) {
        std::lock_guard<std::mutex> lock(mutex);
        consumed = sequence;
        changed.notify_all();
    }
};

// ---- The reference decoder's output ------------------------------------------------

struct RefSatellite {
    int prn = 0;
    double azimuth = 0, elevation = 0, snr = 0;
    bool used = false;
};

struct RefEntry {
    bool isSentence = false;  // an NMEA line; else a JSON report
    std::string text;         // the line as it stands
    std::string cls;          // "TPV", "SKY", ...
    std::string time;         // ISO time, "" when absent
    bool hasPosition = false;
    double lat = 0, lon = 0;
    bool hasSpeed = false, hasTrack = false, hasUsed = false;
    double speed = 0, track = 0;  // m/s, degrees
    int used = 0;
    double pdop = -1, hdop = -1, vdop = -1;
    std::vector<RefSatellite> satellites;
};

inline bool refNumber(const std::string& s, const char* key, double* out, size_t from = 0, size_t to = std::string::npos) {
    std::string k = std::string("\"") + key + "\":";
    size_t at = s.find(k, from);
    if (at == std::string::npos || (to != std::string::npos && at >= to)) return false;
    *out = std::strtod(s.c_str() + at + k.size(), nullptr);
    return true;
}

inline std::string refString(const std::string& s, const char* key) {
    std::string k = std::string("\"") + key + "\":\"";
    size_t at = s.find(k);
    if (at == std::string::npos) return {};
    size_t end = s.find('"', at + k.size());
    return s.substr(at + k.size(), end - at - k.size());
}

inline std::vector<RefEntry> readReference(const std::string& path) {
    std::vector<RefEntry> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        RefEntry e;
        e.text = line;
        if (!line.empty() && line[0] == '$') {
            e.isSentence = true;
            out.push_back(e);
            continue;
        }
        if (line.empty() || line[0] != '{') continue;
        e.cls = refString(line, "class");
        e.time = refString(line, "time");
        e.hasPosition = refNumber(line, "lat", &e.lat) && refNumber(line, "lon", &e.lon);
        size_t sats = line.find("\"satellites\":[");
        std::string head = sats == std::string::npos ? line : line.substr(0, sats);
        e.hasSpeed = refNumber(head, "speed", &e.speed);
        e.hasTrack = refNumber(head, "track", &e.track);
        double v;
        if (refNumber(head, "uSat", &v)) {
            e.hasUsed = true;
            e.used = static_cast<int>(v);
        }
        refNumber(head, "pdop", &e.pdop);
        refNumber(head, "hdop", &e.hdop);
        refNumber(head, "vdop", &e.vdop);
        if (sats != std::string::npos) {
            size_t pos = sats;
            while ((pos = line.find('{', pos + 1)) != std::string::npos) {
                size_t end = line.find('}', pos);
                std::string obj = line.substr(pos, end - pos);
                RefSatellite s;
                double n;
                if (refNumber(obj, "PRN", &n)) s.prn = static_cast<int>(n);
                refNumber(obj, "az", &s.azimuth);
                refNumber(obj, "el", &s.elevation);
                refNumber(obj, "ss", &s.snr);
                s.used = obj.find("\"used\":true") != std::string::npos;
                e.satellites.push_back(s);
                pos = end;
            }
        }
        out.push_back(e);
    }
    return out;
}

// "2006-07-21T18:52:44.000Z" of a fix, to the second.
inline std::string fixTime(const GpsFix& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return text;
}

// Seconds since 1970 of an ISO time (to the second), for differences.
inline int64_t isoSeconds(const std::string& iso) {
    HostSystemTime t = {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(mi);
    t.second = static_cast<uint16_t>(s);
    int64_t ms = 0;
    hostCivilToUnixMs(t, &ms);
    return ms / 1000;
}

// The sentence body with its checksum ("*HH", upper case).
inline std::string nmeaWithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

inline std::string capturePath(const char* name) { return capturesDir() + "/gps/" + name; }
