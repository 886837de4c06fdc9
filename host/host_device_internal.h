#pragma once
// Host internal: the simulated drivers' state (the fields of the state file)
// and their request handlers. Only host_device*.cpp and host_power.cpp use it.

#include <cstdint>
#include <string>
#include <vector>

enum DevField {
    DEV_BAK1_MODE, DEV_BAK1_RECORD, DEV_BAK1_IDLE_MS,
    DEV_LIT1_MODE, DEV_LIT1_LEVEL, DEV_LIT1_RUNNING,
    DEV_BAR1_MODE, DEV_BAR1_ALTITUDE, DEV_BAR1_PRESSURE, DEV_BAR1_RUNNING,
    DEV_TMP1_MODE, DEV_TMP1_VALUE, DEV_TMP1_RUNNING,
    DEV_BVL1_MODE, DEV_BVL1_LEVEL, DEV_BVL1_STATUS, DEV_BVL1_RUNNING,
    DEV_BUZ1_MODE, DEV_BUZ1_VOLUME, DEV_BUZ1_MUTE, DEV_BUZ1_SOUNDS, DEV_BUZ1_LAST_SOUND,
    DEV_GPS1_MODE, DEV_GPS1_POWER, DEV_GPS1_START_MODE, DEV_GPS1_STATIC_NAV, DEV_GPS1_DATA,
    DEV_COM7_MODE, DEV_COM7_RUNNING, DEV_COM7_HEADING, DEV_COM7_CALIBRATED, DEV_COM7_STATUS,
    DEV_COM7_CALIBRATE_MS, DEV_COM7_CALIBRATE_UNTIL, DEV_COM7_GSENSOR, DEV_COM7_STEPS_RUNNING, DEV_COM7_STEPS,
    DEV_UFN1_MODE, DEV_UFN1_CABLE, DEV_UFN1_HOST, DEV_UFN1_ENABLED, DEV_UFN1_MS_MASK,
    DEV_UFB1_MODE, DEV_UFB1_CURRENT, DEV_UFB1_DEFAULT, DEV_UFB1_REPLY_BYTES,
    DEV_ANT1_MODE, DEV_ANT1_POWER, DEV_ANT1_ADDRESS, DEV_ANT1_CONFIG, DEV_ANT1_STATUS, DEV_ANT1_LINK,
    DEV_KEY1_MODE, DEV_KEY1_BUTTON, DEV_KEY1_MENU_BUTTON, DEV_KEY1_POWER_BUTTON,
    DEV_FIELD_COUNT
};

enum DevMode { DEV_PRESENT, DEV_ABSENT, DEV_FAIL };

// The drivers' state: one value per field, kept in the file's text form.
class CHostDeviceState {
public:
    CHostDeviceState();
    void Reset();  // every field to its default
    // Takes the values of a state file; lines it cannot use are reported
    // on the debug output and leave the field at its default.
    void Parse(const std::string& text);
    std::string Format() const;

    static int FindField(const char* key);  // -1 when unknown
    const std::string& Text(int field) const { return m_values[field]; }
    // False, nothing changed, when the value does not have the field's form.
    bool SetText(int field, const std::string& value);

    int64_t Int(DevField f) const;
    void SetInt(DevField f, int64_t v);
    double Float(DevField f) const;
    std::vector<int32_t> Words(DevField f) const;
    void SetWords(DevField f, const std::vector<int32_t>& words);
    // Hex fields: always the field's full size, missing bytes 0.
    std::vector<uint8_t> Bytes(DevField f) const;
    void SetBytes(DevField f, const uint8_t* data, size_t size);
    DevMode Mode(DevField f) const;

    bool Dirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }

private:
    void Store(int field, std::string canonical);
    std::string m_values[DEV_FIELD_COUNT];
    bool m_dirty = false;
};

struct DevRequest {
    uint32_t code = 0;
    const uint8_t* input = nullptr;
    uint32_t inputSize = 0;
    uint8_t* output = nullptr;
    uint32_t outputSize = 0;
    uint32_t returned = 0;
};

struct DevContext {
    int64_t nowMs;    // device clock, ms since 1970
    uint32_t idleMs;  // ticks since the later of the program's start and its last input
};

// Handles one request; 0 or the error number of the refusal.
typedef uint32_t (*DevHandler)(CHostDeviceState& state, DevRequest& request, const DevContext& context);

struct DevDriver {
    const char16_t* name;   // "BAK1:"
    const char16_t* alias;  // another name that opens it (the bus name), or null
    DevField mode;
    DevHandler handle;
};

// The driver of a name (compared ignoring ASCII case), or null.
const DevDriver* devFindDriver(const char16_t* name);
const DevDriver* devUsbBusDriver();

// The USB function bus's clients, canonical spelling, or null for another name.
const char* devUsbClientName(const std::string& name);

// Brings the state up to date with changes that need no request (a
// calibration that has run its time).
void devAdvance(CHostDeviceState& state, const DevContext& context);

// Power manager and restart hooks for host_power.cpp; error numbers.
uint32_t devSetDevicePower(const char16_t* name, int state);
uint32_t devGetDevicePower(const char16_t* name, int* state);
// The system starts again: the bus takes its default client.
void devSystemRestart();
