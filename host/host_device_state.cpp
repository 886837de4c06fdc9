// The fields of the state file "hardware/devices.txt": their keys, forms,
// defaults and the comments written beside them, and the file's text form.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_debug.h"
#include "host/host_device_internal.h"
#include "host/host_text_file.h"

namespace {

// Turns each simulated driver's settings between typed values and one text per field, and reads
// and writes the whole set as a commented "key = value" file. A table gives every field its key,
// form, limits, default and help. Text from outside passes through canonical(), which checks it
// against the field's form and rewrites it in one fixed spelling; the typed setters build that
// spelling themselves. Both ways end in Store(), which raises the dirty flag when the text
// differs. The typed getters can therefore decode stored text without reporting errors.
enum Kind { K_MODE, K_INT, K_FLOAT, K_WORDS, K_HEX, K_TEXT };

// Integer fields that end at kU32Max but start at kI32Min accept a 32-bit value written either
// signed or unsigned.
constexpr int64_t kI32Min = -2147483648LL;
constexpr int64_t kI32Max = 2147483647LL;
constexpr int64_t kU32Max = 4294967295LL;
constexpr int64_t kI64Max = 9223372036854775807LL;
constexpr size_t kTextMax = 200;

// One row describes one field. Rows are looked up as kFields[field], so a row's position has to
// equal its enum value.
struct FieldDef {
    DevField field;
    const char* key;
    Kind kind;
    int64_t min;  // K_INT: range; K_WORDS: count; K_HEX: byte count
    // Inclusive upper end of a K_INT range; the other kinds leave it 0.
    int64_t max;
    // Stored by Reset() without going through canonical(), so it must already be in canonical
    // spelling: decimal integers, single spaces between words, lower-case hex.
    const char* def;
    // Null for no comment. Text that runs over several lines must start each further line with "#
    // " itself, because Format() puts the mark before the first line only.
    const char* help;
};

// In file order. A driver's first field opens its section.
const FieldDef kFields[] = {
    {DEV_BAK1_MODE, "BAK1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_BAK1_RECORD, "BAK1.record", K_WORDS, 18, 0, "30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0",
     "the backlight record's 18 words: word 0 auto-off time-out in seconds (0 = stays on),\n"
     "# word 5 brightness level, word 8 automatic level (nonzero = on); the rest are kept as written"},
    {DEV_BAK1_IDLE_MS, "BAK1.idle_ms", K_INT, -1, kU32Max, "-1",
     "idle time to report as it stands; -1 = the time since the program's last input or its start"},

    {DEV_LIT1_MODE, "LIT1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_LIT1_LEVEL, "LIT1.level", K_INT, kI32Min, kU32Max, "300", "ambient light value"},
    {DEV_LIT1_RUNNING, "LIT1.running", K_INT, 0, 1, "0", "1 between the start (5) and stop (6) requests"},

    {DEV_BAR1_MODE, "BAR1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_BAR1_ALTITUDE, "BAR1.altitude", K_INT, kI32Min, kI32Max, "0",
     "barometric altitude in metres; a calibration (request 2) sets it"},
    {DEV_BAR1_PRESSURE, "BAR1.pressure", K_FLOAT, 0, 0, "1013.25", "air pressure in hPa"},
    {DEV_BAR1_RUNNING, "BAR1.running", K_INT, 0, 1, "0", "1 between the start (100) and stop (101) requests"},

    {DEV_TMP1_MODE, "TMP1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_TMP1_VALUE, "TMP1.value", K_INT, kI32Min, kU32Max, "25", "temperature as the driver's 32-bit value"},
    {DEV_TMP1_RUNNING, "TMP1.running", K_INT, 0, 1, "0", "1 between the start (100) and stop (101) requests"},

    {DEV_BVL1_MODE, "BVL1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_BVL1_LEVEL, "BVL1.level", K_INT, 0, 255, "100", "battery level in percent"},
    {DEV_BVL1_STATUS, "BVL1.status", K_INT, 0, 255, "0", "power status: 0 on battery, 1 external power"},
    {DEV_BVL1_RUNNING, "BVL1.running", K_INT, 0, 1, "0", "1 between the start (100) and stop (101) requests"},

    {DEV_BUZ1_MODE, "BUZ1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_BUZ1_VOLUME, "BUZ1.volume", K_INT, 0, 255, "3", "raw message volume level: 1 low, 3 middle, 5 high"},
    {DEV_BUZ1_MUTE, "BUZ1.mute", K_INT, kI32Min, kU32Max, "0", "message mute value"},
    {DEV_BUZ1_SOUNDS, "BUZ1.sounds", K_INT, 0, kI64Max, "0", "sound requests played so far"},
    {DEV_BUZ1_LAST_SOUND, "BUZ1.last_sound", K_WORDS, 4, 0, "0 0 0 0", "the four words of the last sound request"},

    {DEV_GPS1_MODE, "GPS1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_GPS1_POWER, "GPS1.power", K_INT, 0, 1, "0", "receiver power: 1 on, 0 off"},
    {DEV_GPS1_START_MODE, "GPS1.start_mode", K_INT, 0, 3, "0", "last start asked for: 1 cold, 2 hot, 3 warm, 0 none"},
    {DEV_GPS1_STATIC_NAV, "GPS1.static_nav", K_INT, 0, 1, "1", "static navigation: 1 on, 0 off"},
    {DEV_GPS1_DATA, "GPS1.data", K_HEX, 424, 0, "",
     "the 424-byte driver data record, as hex; bytes not given are 0"},

    {DEV_COM7_MODE, "COM7.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_COM7_RUNNING, "COM7.running", K_INT, 0, 1, "0", "1 between the compass start and stop requests"},
    {DEV_COM7_HEADING, "COM7.heading", K_INT, 0, 359, "0", "magnetic heading in whole degrees, clockwise from north"},
    {DEV_COM7_CALIBRATED, "COM7.calibrated", K_INT, 0, 1, "1", "1 when the compass is calibrated"},
    {DEV_COM7_STATUS, "COM7.status", K_INT, kI32Min, kU32Max, "7", "calibration status bits (the low 3 are used)"},
    {DEV_COM7_CALIBRATE_MS, "COM7.calibrate_ms", K_INT, -1, kI32Max, "3000",
     "how long a new calibration takes, device-clock ms; -1 = until calibrated is set here"},
    {DEV_COM7_CALIBRATE_UNTIL, "COM7.calibrate_until", K_INT, 0, kI64Max, "0",
     "device-clock time when the running calibration ends, ms since 1970 (0 = none runs)"},
    {DEV_COM7_GSENSOR, "COM7.gsensor", K_WORDS, 3, 0, "0 0 1000", "G-sensor axes x y z"},
    {DEV_COM7_STEPS_RUNNING, "COM7.steps_running", K_INT, 0, 1, "0", "1 while the step counter counts"},
    {DEV_COM7_STEPS, "COM7.steps", K_WORDS, 2, 0, "0 0", "the step counter's two words; the first is the step count"},

    {DEV_UFN1_MODE, "UFN1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_UFN1_CABLE, "UFN1.cable", K_INT, 0, 1, "0", "1 when a USB cable is attached (status bit 1)"},
    {DEV_UFN1_HOST, "UFN1.host", K_INT, 0, 1, "0",
     "1 when a host takes the function (status bit 2, with the cable and the function enabled)"},
    {DEV_UFN1_ENABLED, "UFN1.enabled", K_INT, 0, 1, "1", "1 when the function is enabled (status bit 4)"},
    {DEV_UFN1_MS_MASK, "UFN1.ms_mask", K_INT, 0, kU32Max, "3", "storage areas the mass-storage function offers"},

    {DEV_UFB1_MODE, "UFB1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_UFB1_CURRENT, "UFB1.current", K_TEXT, 0, 0, "Mass_Storage_Class",
     "the bus's current client: Mass_Storage_Class or Serial_Class"},
    {DEV_UFB1_DEFAULT, "UFB1.default", K_TEXT, 0, 0, "Mass_Storage_Class",
     "the client the bus takes when the system starts again"},
    {DEV_UFB1_REPLY_BYTES, "UFB1.reply_bytes", K_INT, 0, kU32Max, "756",
     "byte count the current-client query reports (756; other values act a faulty bus)"},

    {DEV_ANT1_MODE, "ANT1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_ANT1_POWER, "ANT1.power", K_INT, 0, 4, "4", "power state: 0 = D0 (on) ... 4 = D4 (off)"},
    {DEV_ANT1_ADDRESS, "ANT1.address", K_HEX, 2, 0, "0000", "the 2-byte device address, hex"},
    {DEV_ANT1_CONFIG, "ANT1.config", K_HEX, 4, 0, "00000000", "the 4-byte connection record, hex"},
    {DEV_ANT1_STATUS, "ANT1.status", K_HEX, 8, 0, "0000000000000000", "the 8-byte status record, hex"},
    {DEV_ANT1_LINK, "ANT1.link", K_INT, 0, 255, "0", "connection status byte"},

    {DEV_KEY1_MODE, "KEY1.mode", K_MODE, 0, 0, "present", nullptr},
    {DEV_KEY1_BUTTON, "KEY1.button", K_INT, kI32Min, kU32Max, "1", "key enable values as last set"},
    {DEV_KEY1_MENU_BUTTON, "KEY1.menu_button", K_INT, kI32Min, kU32Max, "1", nullptr},
    {DEV_KEY1_POWER_BUTTON, "KEY1.power_button", K_INT, kI32Min, kU32Max, "1", nullptr},
};
// This checks the number of rows, not their order. A new field needs its row at the same place as
// its enumerator, or SetText(), SetInt(), Words() and the others would apply another field's
// rules.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == DEV_FIELD_COUNT, "one definition per field");

struct Section {
    DevField first;
    const char* title;
};
// Must follow the order of kFields: Format() walks this list with a single cursor, so an entry out
// of order would hold back its own title and all later ones.
const Section kSections[] = {
    {DEV_BAK1_MODE, "BAK1: backlight and idle time"},
    {DEV_LIT1_MODE, "LIT1: light sensor (its automatic-level requests set BAK1.record word 8)"},
    {DEV_BAR1_MODE, "BAR1: barometer"},
    {DEV_TMP1_MODE, "TMP1: temperature"},
    {DEV_BVL1_MODE, "BVL1: battery"},
    {DEV_BUZ1_MODE, "BUZ1: buzzer"},
    {DEV_GPS1_MODE, "GPS1: GPS receiver power and start modes (the NMEA data come over the serial port)"},
    {DEV_COM7_MODE, "COM7: compass, G-sensor and step counter (the driver, not the serial port)"},
    {DEV_UFN1_MODE, "UFN1: USB function (status = cable 1 | host 2 | enabled 4)"},
    {DEV_UFB1_MODE, "UFB1: USB function bus and its client (kept across programs)"},
    {DEV_ANT1_MODE, "ANT1: ANT radio"},
    {DEV_KEY1_MODE, "KEY1: keys"},
};

// Reads a whole string as one integer within min..max, both included. On failure *out is left
// untouched, which Int() relies on for its 0.
bool parseInt(const std::string& s, int64_t min, int64_t max, int64_t* out) {
    if (s.empty()) return false;
    // strtoll reports overflow only through errno, so an old error must be cleared first.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes C prefixes: "0x1E" gives 30, and "010" is octal and gives 8.
    long long v = std::strtoll(s.c_str(), &end, 0);
    // The end checks refuse text without digits and trailing characters, such as "12abc".
    if (errno || end == s.c_str() || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

// The canonical text of a value, or false when it does not fit the field.
bool canonical(const FieldDef& d, const std::string& raw, std::string* out) {
    std::string v = hostTrim(raw);
    switch (d.kind) {
        case K_MODE:
            if (v != "present" && v != "absent" && v != "fail") return false;
            *out = v;
            return true;
        case K_INT: {
            int64_t n;
            if (!parseInt(v, d.min, d.max, &n)) return false;
            *out = std::to_string(n);
            return true;
        }
        case K_FLOAT: {
            // from_chars and to_chars ignore the locale, so the decimal separator in the file is a
            // point wherever the program runs.
            const char* end = v.c_str() + v.size();
            double f = 0;
            auto r = std::from_chars(v.c_str(), end, f);
            // The whole text must be used up. from_chars also accepts "inf" and "nan", which the
            // isfinite test turns away.
            if (v.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(f)) return false;
            char buf[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double: "1013.250" becomes "1013.25".
            auto w = std::to_chars(buf, buf + sizeof buf, f);
            *out = std::string(buf, w.ptr);
            return true;
        }
        case K_WORDS: {
            std::string result;
            const char* p = v.c_str();
            // d.min is the exact word count. With too few words the next one is empty and
            // parseInt() refuses it; with too many, text remains after the loop and the value is
            // refused there.
            for (int64_t i = 0; i < d.min; ++i) {
                while (*p == ' ' || *p == '\t') ++p;
                const char* start = p;
                while (*p && *p != ' ' && *p != '\t') ++p;
                int64_t n;
                if (!parseInt(std::string(start, p), kI32Min, kU32Max, &n)) return false;
                if (i) result += ' ';
                // Folds the unsigned upper half onto the signed 32-bit value with the same bits:
                // 4294967295 is stored as -1. Words() can then read each word as an int32_t.
                result += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(n)));
            }
            while (*p == ' ' || *p == '\t') ++p;
            if (*p) return false;
            *out = result;
            return true;
        }
        case K_HEX: {
            std::string result;
            for (char c : v) {
                // Blanks may group the digits: "AB cd" is stored as "abcd".
                if (c == ' ' || c == '\t') continue;
                if (hexDigit(c) < 0) return false;
                result += kHex[hexDigit(c)];
            }
            // Digits must pair up into bytes, and d.min is the most bytes allowed. Fewer are
            // accepted and stored short; Bytes() supplies the zeros.
            if (result.size() % 2 || static_cast<int64_t>(result.size() / 2) > d.min) return false;
            *out = result;
            return true;
        }
        case K_TEXT:
            // Only length and characters are checked here, not whether the text names a known
            // client.
            if (v.size() > kTextMax) return false;
            // Printable ASCII only, which keeps line breaks out of the line-based file. The
            // unsigned type makes bytes from 0x80 up compare as large numbers, not negative ones.
            for (unsigned char c : v)
                if (c < 0x20 || c > 0x7E) return false;
            *out = v;
            return true;
    }
    return false;
}

}  // namespace

// The values start as empty strings, so storing the defaults already marks a new object dirty
// until ClearDirty() is called.
CHostDeviceState::CHostDeviceState() { Reset(); }

void CHostDeviceState::Reset() {
    for (const FieldDef& d : kFields) Store(d.field, d.def);
}

// Expects canonical text. As the comparison is textual, two spellings of one value would otherwise
// count as a change.
void CHostDeviceState::Store(int field, std::string value) {
    if (m_values[field] == value) return;
    m_values[field] = std::move(value);
    m_dirty = true;
}

// Keys are matched exactly, including case.
int CHostDeviceState::FindField(const char* key) {
    if (!key) return -1;
    for (const FieldDef& d : kFields)
        if (std::strcmp(d.key, key) == 0) return d.field;
    return -1;
}

// The range check lets a caller pass on FindField()'s -1 directly. Since the value is normalised
// before the comparison in Store(), setting "0x1E" over "30" leaves the dirty flag alone.
bool CHostDeviceState::SetText(int field, const std::string& value) {
    if (field < 0 || field >= DEV_FIELD_COUNT) return false;
    std::string c;
    if (!canonical(kFields[field], value, &c)) return false;
    Store(field, std::move(c));
    return true;
}

void CHostDeviceState::Parse(const std::string& text) {
    // Fields the text doesn't mention must end at their defaults, not at values from an earlier
    // parse. Going through the defaults can raise the dirty flag even if the final values equal
    // the previous ones.
    Reset();
    std::vector<std::string> lines = hostTextLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string lineNo = std::to_string(i + 1);
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        std::string key = hostTrim(line.substr(0, eq));
        // Without '=' the whole line has become the key, so the message below shows it in full.
        int field = eq == std::string::npos ? -1 : FindField(key.c_str());
        if (field < 0) {
            hostDebugOutputUtf8("devices.txt line " + lineNo + ": unknown setting \"" + key + "\" ignored\r\n");
            continue;
        }
        // The line is split at its first '=', so a value may contain more of them. For a repeated
        // key the last usable line wins, and a bad repeat keeps the earlier value.
        if (!SetText(field, line.substr(eq + 1)))
            hostDebugOutputUtf8("devices.txt line " + lineNo + ": " + key + " cannot be \"" +
                     hostTrim(line.substr(eq + 1)) + "\"; it stays " + m_values[field] + "\r\n");
    }
}

// Writes every field, defaults included, in a form Parse() reads back to the same values.
std::string CHostDeviceState::Format() const {
    std::string s =
        "# The simulated device hardware. Programs re-read this file when it changes,\n"
        "# so values may be edited while they run; see docs/devices.md.\n"
        "# <driver>.mode: present, absent (cannot be opened) or fail (opens, every request fails).\n";
    size_t section = 0;
    for (const FieldDef& d : kFields) {
        // The bounds test comes first because the cursor stands past the last section once every
        // title is written.
        if (section < sizeof(kSections) / sizeof(kSections[0]) && kSections[section].first == d.field) {
            s += "\n# ";
            s += kSections[section++].title;
            s += '\n';
        }
        if (d.help) {
            s += "# ";
            s += d.help;
            s += '\n';
        }
        s += d.key;
        s += " = ";
        s += m_values[d.field];
        s += '\n';
    }
    return s;
}

// The range was applied when the value was stored, so the full 64-bit range is used here. Text
// that isn't an integer, such as a mode, gives 0.
int64_t CHostDeviceState::Int(DevField f) const {
    int64_t v = 0;
    parseInt(m_values[f], INT64_MIN, INT64_MAX, &v);
    return v;
}

// For K_INT fields only, as other kinds have no range in min and max. Unlike SetText(), it clamps
// instead of refusing: 300 for BVL1.level is stored as 255.
void CHostDeviceState::SetInt(DevField f, int64_t v) {
    const FieldDef& d = kFields[f];
    if (v < d.min) v = d.min;
    if (v > d.max) v = d.max;
    Store(f, std::to_string(v));
}

double CHostDeviceState::Float(DevField f) const {
    double v = 0;
    const std::string& s = m_values[f];
    // The result code isn't needed: on failure from_chars leaves v at 0.
    std::from_chars(s.c_str(), s.c_str() + s.size(), v);
    return v;
}

// Returns the field's full word count. strtol skips the blank before each number and stops at the
// next one, so "0 0 1000" is read in three steps, each starting where the last ended.
std::vector<int32_t> CHostDeviceState::Words(DevField f) const {
    std::vector<int32_t> words(static_cast<size_t>(kFields[f].min), 0);
    const char* p = m_values[f].c_str();
    for (auto& w : words) {
        char* end = nullptr;
        w = static_cast<int32_t>(std::strtol(p, &end, 10));
        p = end;
    }
    return words;
}

// Fits the list to the field's word count: missing words become 0 and surplus ones are dropped.
// For the two words of COM7.steps, {12} is stored as "12 0".
void CHostDeviceState::SetWords(DevField f, const std::vector<int32_t>& words) {
    std::string s;
    for (size_t i = 0; i < static_cast<size_t>(kFields[f].min); ++i) {
        if (i) s += ' ';
        s += std::to_string(i < words.size() ? words[i] : 0);
    }
    Store(f, std::move(s));
}

std::vector<uint8_t> CHostDeviceState::Bytes(DevField f) const {
    // Starting from zeros fills whatever a short text leaves out: "0a1f" in the four-byte
    // ANT1.config gives 10, 31, 0, 0.
    std::vector<uint8_t> bytes(static_cast<size_t>(kFields[f].min), 0);
    const std::string& s = m_values[f];
    for (size_t i = 0; i + 1 < s.size() && i / 2 < bytes.size(); i += 2)
        bytes[i / 2] = static_cast<uint8_t>(hexDigit(s[i]) * 16 + hexDigit(s[i + 1]));
    return bytes;
}

// Replaces the whole field, so bytes beyond size read as 0 afterwards instead of keeping their old
// values. Input longer than the field is cut off.
void CHostDeviceState::SetBytes(DevField f, const uint8_t* data, size_t size) {
    std::string s;
    size_t n = std::min(size, static_cast<size_t>(kFields[f].min));
    for (size_t i = 0; i < n; ++i) {
        s += kHex[data[i] >> 4];
        s += kHex[data[i] & 15];
    }
    // The text is stored unpadded, so a short value and the same value with trailing zeros differ
    // for the dirty flag although Bytes() returns the same for both.
    Store(f, std::move(s));
}

// Meant for the ".mode" fields; text other than "absent" or "fail" counts as present.
DevMode CHostDeviceState::Mode(DevField f) const {
    const std::string& v = m_values[f];
    return v == "absent" ? DEV_ABSENT : v == "fail" ? DEV_FAIL : DEV_PRESENT;
}
