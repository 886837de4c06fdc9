// The simulated drivers: what each answers to its control codes. Requests
// carry exactly the record sizes the device's drivers take; the record of a
// request travels in the output buffer, also when it sends data.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/host_debug.h"
#include "host/host_device.h"
#include "host/host_device_internal.h"

namespace {

constexpr uint32_t kBad = HOST_ERROR_INVALID_PARAMETER;

// The output record must be exactly `size` bytes (none when 0).
bool sized(const DevRequest& r, uint32_t size) { return r.outputSize == size && (size == 0 || r.output); }

// Little-endian whatever the host. The casts come before the shifts because a top byte of 0x80 or
// more, shifted as a signed int, would run into the sign bit.
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Answers a 4-byte read with a value.
uint32_t reply32(DevRequest& r, uint32_t value) {
    if (!sized(r, 4)) return kBad;
    put32(r.output, value);
    r.returned = 4;
    return 0;
}

// Takes the 4-byte value a request sends; false when the size is wrong.
bool take32(const DevRequest& r, uint32_t* value) {
    if (!sized(r, 4)) return false;
    *value = get32(r.output);
    return true;
}

// For codes that carry no data: the output record must be empty, and the value comes from the
// handler, not from the request.
uint32_t setFlag(CHostDeviceState& s, const DevRequest& r, DevField f, int64_t v) {
    if (!sized(r, 0)) return kBad;
    s.SetInt(f, v);
    return 0;
}

// The stored data decides the record size, so a caller has to pass a buffer of exactly that
// length.
uint32_t replyBytes(DevRequest& r, const std::vector<uint8_t>& bytes) {
    if (!sized(r, static_cast<uint32_t>(bytes.size()))) return kBad;
    std::memcpy(r.output, bytes.data(), bytes.size());
    r.returned = r.outputSize;
    return 0;
}

uint32_t takeBytes(CHostDeviceState& s, const DevRequest& r, DevField f, uint32_t size) {
    if (!sized(r, size)) return kBad;
    s.SetBytes(f, r.output, size);
    return 0;
}

constexpr uint32_t kBacklightBytes = 72;

uint32_t backlight(CHostDeviceState& s, DevRequest& r, const DevContext& c) {
    switch (r.code) {
        case 1: {
            if (!sized(r, kBacklightBytes)) return kBad;
            std::vector<int32_t> words = s.Words(DEV_BAK1_RECORD);
            // The loop follows the stored word count, so the DEV_BAK1_RECORD field has to stay at
            // kBacklightBytes / 4 = 18 words to match the size check above.
            for (size_t i = 0; i < words.size(); ++i) put32(r.output + 4 * i, static_cast<uint32_t>(words[i]));
            r.returned = kBacklightBytes;
            return 0;
        }
        case 2: {
            if (!sized(r, kBacklightBytes)) return kBad;
            std::vector<int32_t> words(kBacklightBytes / 4);
            for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int32_t>(get32(r.output + 4 * i));
            s.SetWords(DEV_BAK1_RECORD, words);
            return 0;
        }
        case 7: {
            // A negative setting lets the measured idle time through; a setting of 5000 reports
            // 5000 ms whatever the user does.
            int64_t fixed = s.Int(DEV_BAK1_IDLE_MS);
            return reply32(r, fixed < 0 ? c.idleMs : static_cast<uint32_t>(fixed));
        }
    }
    return kBad;
}

uint32_t light(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case 2: return reply32(r, static_cast<uint32_t>(s.Int(DEV_LIT1_LEVEL)));
        case 3:
        case 4: {
            if (!sized(r, 0)) return kBad;
            // These codes switch word 8 of the backlight driver's record, not a field of the light
            // sensor, so code 1 of BAK1 shows the change. The record is read, altered and stored
            // whole to keep the other words.
            std::vector<int32_t> words = s.Words(DEV_BAK1_RECORD);
            words[8] = r.code == 3 ? 1 : 0;
            s.SetWords(DEV_BAK1_RECORD, words);
            return 0;
        }
        case 5: return setFlag(s, r, DEV_LIT1_RUNNING, 1);
        case 6: return setFlag(s, r, DEV_LIT1_RUNNING, 0);
    }
    return kBad;
}

uint32_t barometer(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case 1: {
            if (!sized(r, 12)) return kBad;
            // Narrowed to float first so that the value is exactly 4 bytes; memcpy then takes its
            // bit pattern. 1013.25 becomes 0x447D5000, sent as 00 50 7D 44.
            float pressure = static_cast<float>(s.Float(DEV_BAR1_PRESSURE));
            uint32_t bits;
            std::memcpy(&bits, &pressure, 4);
            put32(r.output, 0);
            put32(r.output + 4, static_cast<uint32_t>(s.Int(DEV_BAR1_ALTITUDE)));
            put32(r.output + 8, bits);
            r.returned = 12;
            return 0;
        }
        case 2: {
            uint32_t altitude;
            if (!take32(r, &altitude)) return kBad;
            // The signed cast keeps altitudes below zero: 0xFFFFFFF6 is stored as -10, not as
            // 4294967286.
            s.SetInt(DEV_BAR1_ALTITUDE, static_cast<int32_t>(altitude));
            return 0;
        }
        case 100: return setFlag(s, r, DEV_BAR1_RUNNING, 1);
        case 101: return setFlag(s, r, DEV_BAR1_RUNNING, 0);
    }
    return kBad;
}

uint32_t temperature(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case 3: return reply32(r, static_cast<uint32_t>(s.Int(DEV_TMP1_VALUE)));
        case 100: return setFlag(s, r, DEV_TMP1_RUNNING, 1);
        case 101: return setFlag(s, r, DEV_TMP1_RUNNING, 0);
    }
    return kBad;
}

uint32_t battery(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case 1:
        case 2: {
            // Both answers are 8 bytes with the value in byte 4 and zeros around it; the cast
            // keeps only the low 8 bits.
            std::vector<uint8_t> info(8, 0);
            info[4] = static_cast<uint8_t>(s.Int(r.code == 1 ? DEV_BVL1_LEVEL : DEV_BVL1_STATUS));
            return replyBytes(r, info);
        }
        case 100: return setFlag(s, r, DEV_BVL1_RUNNING, 1);
        case 101: return setFlag(s, r, DEV_BVL1_RUNNING, 0);
    }
    return kBad;
}

uint32_t buzzer(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    uint32_t v;
    switch (r.code) {
        case 1: return replyBytes(r, {0, static_cast<uint8_t>(s.Int(DEV_BUZ1_VOLUME))});
        case 2:
            if (!sized(r, 2)) return kBad;
            // The volume is byte 1 in both directions; byte 0 is ignored here and sent as 0 by
            // code 1.
            s.SetInt(DEV_BUZ1_VOLUME, r.output[1]);
            return 0;
        case 3: {
            if (!sized(r, 16)) return kBad;
            std::vector<int32_t> words(4);
            for (size_t i = 0; i < 4; ++i) words[i] = static_cast<int32_t>(get32(r.output + 4 * i));
            s.SetWords(DEV_BUZ1_LAST_SOUND, words);
            s.SetInt(DEV_BUZ1_SOUNDS, s.Int(DEV_BUZ1_SOUNDS) + 1);
            return 0;
        }
        case 4: return reply32(r, static_cast<uint32_t>(s.Int(DEV_BUZ1_MUTE)));
        case 5:
            if (!take32(r, &v)) return kBad;
            s.SetInt(DEV_BUZ1_MUTE, v);
            return 0;
    }
    return kBad;
}

uint32_t gpsPower(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    uint32_t v;
    switch (r.code) {
        case 1: return replyBytes(r, s.Bytes(DEV_GPS1_DATA));
        case 2:
            // The short circuit means v is tested only after take32 has filled it. One code serves
            // two settings: 1 to 3 choose the start mode, while 4 and 5 store 0 and 1 in
            // DEV_GPS1_STATIC_NAV; the other setting stays as it was.
            if (!take32(r, &v) || v < 1 || v > 5) return kBad;
            if (v <= 3)
                s.SetInt(DEV_GPS1_START_MODE, v);
            else
                s.SetInt(DEV_GPS1_STATIC_NAV, v == 5 ? 1 : 0);
            return 0;
        case 3:
            if (!take32(r, &v)) return kBad;
            s.SetInt(DEV_GPS1_POWER, v ? 1 : 0);
            return 0;
    }
    return kBad;
}

// The compass's codes: device type 0x1B, buffered, any access.
constexpr uint32_t compassCode(uint32_t function) { return (0x1Bu << 16) | (function << 2); }

uint32_t compass(CHostDeviceState& s, DevRequest& r, const DevContext& c) {
    // Comes before the switch so that a status read, or a new calibration, starts from a state in
    // which a due calibration has already ended.
    devAdvance(s, c);
    switch (r.code) {
        case compassCode(0x801): return reply32(r, static_cast<uint32_t>(s.Int(DEV_COM7_HEADING)));
        case compassCode(0x80C): return sized(r, 0) ? 0 : kBad;  // the slope is the driver's own business
        case compassCode(0x80D): {
            if (!sized(r, 8)) return kBad;
            put32(r.output, static_cast<uint32_t>(s.Int(DEV_COM7_CALIBRATED)));
            put32(r.output + 4, static_cast<uint32_t>(s.Int(DEV_COM7_STATUS)));
            r.returned = 8;
            return 0;
        }
        case compassCode(0x80E): {
            // The 4 bytes must be there, but their value is not used.
            if (!sized(r, 4)) return kBad;
            int64_t ms = s.Int(DEV_COM7_CALIBRATE_MS);
            s.SetInt(DEV_COM7_CALIBRATED, 0);
            s.SetInt(DEV_COM7_STATUS, 0);
            // Zero means that no end is pending, hence the lower bound of 1 for a real end time.
            // At 1000000 with 5000 set, the end is 1005000. A negative setting stores 0, so the
            // compass stays uncalibrated until a later calibration or an edit of the state.
            s.SetInt(DEV_COM7_CALIBRATE_UNTIL, ms < 0 ? 0 : std::max<int64_t>(c.nowMs + ms, 1));
            return 0;
        }
        case compassCode(0x815): {
            if (!sized(r, 12)) return kBad;
            std::vector<int32_t> axes = s.Words(DEV_COM7_GSENSOR);
            for (size_t i = 0; i < 3; ++i) put32(r.output + 4 * i, static_cast<uint32_t>(axes[i]));
            r.returned = 12;
            return 0;
        }
        case compassCode(0x817): return setFlag(s, r, DEV_COM7_RUNNING, 1);
        case compassCode(0x818): return setFlag(s, r, DEV_COM7_RUNNING, 0);
        case compassCode(0x819): return setFlag(s, r, DEV_COM7_STEPS_RUNNING, 1);
        case compassCode(0x81A): return setFlag(s, r, DEV_COM7_STEPS_RUNNING, 0);
        case compassCode(0x81B):
            if (!sized(r, 0)) return kBad;
            s.SetWords(DEV_COM7_STEPS, {0, 0});
            return 0;
        case compassCode(0x81D): {
            if (!sized(r, 8)) return kBad;
            std::vector<int32_t> steps = s.Words(DEV_COM7_STEPS);
            put32(r.output, static_cast<uint32_t>(steps[0]));
            put32(r.output + 4, static_cast<uint32_t>(steps[1]));
            r.returned = 8;
            return 0;
        }
    }
    return kBad;
}

uint32_t usbFunction(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    uint32_t v;
    switch (r.code) {
        case 3: {
            bool cable = s.Int(DEV_UFN1_CABLE), enabled = s.Int(DEV_UFN1_ENABLED);
            // The host bit needs a cable and an enabled function. With all three settings on, the
            // answer is 1 + 2 + 4 = 7; with the function disabled it is 1, even if a host is set.
            bool host = cable && enabled && s.Int(DEV_UFN1_HOST);
            return reply32(r, (cable ? 1u : 0u) | (host ? 2u : 0u) | (enabled ? 4u : 0u));
        }
        case 4:
            if (!take32(r, &v)) return kBad;
            s.SetInt(DEV_UFN1_ENABLED, v ? 1 : 0);
            return 0;
        case 9: return reply32(r, static_cast<uint32_t>(s.Int(DEV_UFN1_MS_MASK)));
        case 10:
            if (!take32(r, &v)) return kBad;
            s.SetInt(DEV_UFN1_MS_MASK, v);
            return 0;
    }
    return kBad;
}

// 128 name units and 250 description units of 2 bytes each: 256 + 500 = 756. The name buffer of a
// set request also holds 128 units, 256 bytes.
constexpr uint32_t kClientRecordBytes = 756;
constexpr size_t kClientNameUnits = 128;
constexpr size_t kClientDescriptionUnits = 250;
constexpr uint32_t kClientNameBufferBytes = 256;

// Widens one byte to one unit, which is right for ASCII only, and writes no terminator: the NUL
// comes from the zeros the caller put there beforehand.
void putText16(uint8_t* at, size_t units, const std::string& text) {
    for (size_t i = 0; i < units && i < text.size(); ++i) {
        at[2 * i] = static_cast<uint8_t>(text[i]);
        at[2 * i + 1] = 0;
    }
}

// Unlike the other drivers, the bus takes what a caller sends from the input buffer, and it
// refuses a request that fills the buffer of the other direction.
uint32_t usbBus(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case HOST_USB_BUS_GET_CLIENT: {
            if (!sized(r, kClientRecordBytes) || r.inputSize) return kBad;
            std::memset(r.output, 0, kClientRecordBytes);
            // A name of 128 units or more fills the field without its NUL.
            std::string name = s.Text(DEV_UFB1_CURRENT);
            putText16(r.output, kClientNameUnits, name);
            std::string description = devUsbClientName(name) ? name + " client of the USB function bus" : "";
            // Starts at byte 256, behind the name, and gives up one of the 250 units so that the
            // description keeps its NUL.
            putText16(r.output + 2 * kClientNameUnits, kClientDescriptionUnits - 1, description);
            // Comes from a setting, not from the 756 bytes written, so the reported count can be
            // made to differ.
            r.returned = static_cast<uint32_t>(s.Int(DEV_UFB1_REPLY_BYTES));
            return 0;
        }
        case HOST_USB_BUS_SET_CLIENT:
        case HOST_USB_BUS_SET_DEFAULT_CLIENT: {
            if (r.inputSize != kClientNameBufferBytes || !r.input || r.outputSize) return kBad;
            std::string name;
            size_t i = 0;
            for (; i < kClientNameBufferBytes / 2; ++i) {
                char16_t u = static_cast<char16_t>(r.input[2 * i] | r.input[2 * i + 1] << 8);
                if (!u) break;
                if (u > 0x7E) return kBad;
                name += static_cast<char>(u);
            }
            const char* client = devUsbClientName(name);
            // i reaches 128 only when no NUL was found, and such a name is refused.
            if (i == kClientNameBufferBytes / 2 || !client) return kBad;
            // Stores the spelling from the client list rather than the caller's, so serial_class
            // is kept as Serial_Class.
            s.SetText(r.code == HOST_USB_BUS_SET_CLIENT ? DEV_UFB1_CURRENT : DEV_UFB1_DEFAULT, client);
            return 0;
        }
    }
    return kBad;
}

uint32_t antRadio(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    switch (r.code) {
        case 1: return replyBytes(r, s.Bytes(DEV_ANT1_CONFIG));
        case 2: return takeBytes(s, r, DEV_ANT1_CONFIG, 4);
        case 3: return replyBytes(r, s.Bytes(DEV_ANT1_STATUS));
        case 4: return takeBytes(s, r, DEV_ANT1_ADDRESS, 2);
        case 5: return replyBytes(r, {static_cast<uint8_t>(s.Int(DEV_ANT1_LINK))});
    }
    return kBad;
}

uint32_t keys(CHostDeviceState& s, DevRequest& r, const DevContext&) {
    static const DevField kFieldOf[] = {DEV_KEY1_BUTTON, DEV_KEY1_MENU_BUTTON, DEV_KEY1_POWER_BUTTON};
    uint32_t v;
    // The range check also guards the table lookup below, where codes 1 to 3 become indexes 0 to
    // 2.
    if (r.code < 1 || r.code > 3 || !take32(r, &v)) return kBad;
    s.SetInt(kFieldOf[r.code - 1], static_cast<int32_t>(v));
    return 0;
}

// Each row is a name, an optional second name, the mode field and the handler. Open handles keep
// pointers to these rows, so the table must stay in place for the whole run. A new driver needs
// its own mode field, or it would be switched together with another.
const DevDriver kDrivers[] = {
    {u"BAK1:", nullptr, DEV_BAK1_MODE, backlight},     {u"LIT1:", nullptr, DEV_LIT1_MODE, light},
    {u"BAR1:", nullptr, DEV_BAR1_MODE, barometer},     {u"TMP1:", nullptr, DEV_TMP1_MODE, temperature},
    {u"BVL1:", nullptr, DEV_BVL1_MODE, battery},       {u"BUZ1:", nullptr, DEV_BUZ1_MODE, buzzer},
    {u"GPS1:", nullptr, DEV_GPS1_MODE, gpsPower},      {u"COM7:", nullptr, DEV_COM7_MODE, compass},
    {u"UFN1:", nullptr, DEV_UFN1_MODE, usbFunction},   {HOST_USB_BUS_DRIVER, HOST_USB_BUS_NAME, DEV_UFB1_MODE, usbBus},
    {u"ANT1:", nullptr, DEV_ANT1_MODE, antRadio},      {u"KEY1:", nullptr, DEV_KEY1_MODE, keys},
};

// Folds only A to Z. A difference, including one string ending first, returns before anything past
// its NUL is read, and names with no end within 300 units do not match.
bool sameName(const char16_t* a, const char16_t* b) {
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    for (size_t i = 0; i < 300; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
        if (!a[i]) return true;
    }
    return false;
}

}  // namespace

const DevDriver* devFindDriver(const char16_t* name) {
    if (!name) return nullptr;
    for (const DevDriver& d : kDrivers)
        if (sameName(name, d.name) || (d.alias && sameName(name, d.alias))) return &d;
    return nullptr;
}

const DevDriver* devUsbBusDriver() { return devFindDriver(HOST_USB_BUS_DRIVER); }

const char* devUsbClientName(const std::string& name) {
    // The result points to a string literal, so it stays valid without an owner. Sizes are
    // compared first because std::equal would otherwise run past a shorter client name; the casts
    // matter because tolower is undefined for negative values other than EOF.
    for (const char* client : {"Mass_Storage_Class", "Serial_Class"})
        if (name.size() == std::strlen(client) &&
            std::equal(name.begin(), name.end(), client,
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       }))
            return client;
    return nullptr;
}

void devAdvance(CHostDeviceState& s, const DevContext& c) {
    // A calibration ends when its time has come, or at once when the system
    // time was set back past its start.
    int64_t until = s.Int(DEV_COM7_CALIBRATE_UNTIL);
    // With an end of 1005000 and a duration of 5000, a clock at 1005000 or later finishes it. Set
    // back to 990000, the clock leaves 15000 ms, more than the duration, so it ends as well. The
    // duration is read afresh, so lowering it during a calibration can also end it at once.
    if (until && (c.nowMs >= until || until - c.nowMs > std::max<int64_t>(s.Int(DEV_COM7_CALIBRATE_MS), 0))) {
        s.SetInt(DEV_COM7_CALIBRATED, 1);
        s.SetInt(DEV_COM7_STATUS, 7);
        // Clears the pending mark; otherwise each later call would overwrite the two fields again,
        // undoing edits made since.
        s.SetInt(DEV_COM7_CALIBRATE_UNTIL, 0);
    }
}
