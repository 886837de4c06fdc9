#pragma once
// The program's settings: option bytes, body values and one set of display,
// alarm, recording and pause/lap settings per activity mode. Kept in the
// settings block of "bikecfg.ext" (see cyc_records.h), primary and backup.
//
// The device wrappers read the object's own bytes (DEV_OPTION_...): version
// major and minor first, then the seven option bytes from offset 2 on.

#include <cstddef>
#include <cstdint>

#include "common/platform/dev_wrappers.h"
#include "cycling/app/records/cyc_records.h"

constexpr char CYC_SETTINGS_TAG[] = "KOBRIXCFG CONFIGURE";
constexpr uint8_t CYC_SETTINGS_MAJOR = 1;
constexpr uint8_t CYC_SETTINGS_MINOR = 0;
constexpr uint8_t CYC_BACKLIGHT_TIMEOUT_DEFAULT = 5;
constexpr uint8_t CYC_BACKLIGHT_TIMEOUT_MAX = 99;

// Map panels and data-screen cells of a mode. The value kinds are the trip
// computer's (0-20).
struct DisplayConfig {
    uint8_t mapLayout;  // 0 no panels, 1 one wide panel, else two panels
    uint8_t mapKinds[2];
    uint8_t dataLayout;  // 0-8
    uint8_t dataKinds[10];
    uint8_t compassHeading;  // below 10 km/h the heading comes from a calibrated compass
    uint8_t snapToRoad;      // the position and heading follow the road
};
static_assert(sizeof(DisplayConfig) == 16);

// Alarm kinds: 0 off, 1 once, 2 repeat.
struct AlarmConfig {
    uint8_t timeAlarm;
    uint8_t timeHours, timeMinutes, timeSeconds;
    uint8_t distanceAlarm;
    uint16_t distanceStep;  // 10 m
    uint8_t speedAlarm;
    uint16_t speedLow;   // 0.1 km/h
    uint16_t speedHigh;  // 0.1 km/h; 0: no upper bound
};

constexpr uint8_t CYC_RECORD_BY_TIME = 0;
constexpr uint8_t CYC_RECORD_BY_DISTANCE = 1;

// How often the track log takes a point.
struct RecordConfig {
    uint8_t intervalKind;  // CYC_RECORD_BY_...
    uint16_t intervalSeconds;
    uint16_t intervalMetres;
};

constexpr uint8_t CYC_PAUSE_OFF = 0;
constexpr uint8_t CYC_PAUSE_NOT_MOVING = 1;
constexpr uint8_t CYC_PAUSE_BELOW_SPEED = 2;
constexpr uint8_t CYC_LAP_OFF = 0;
constexpr uint8_t CYC_LAP_BY_DISTANCE = 1;
constexpr uint8_t CYC_LAP_BY_TIME = 2;

// Automatic pauses and laps, and the recording's own start.
struct PauseLapConfig {
    uint8_t autoPause;    // CYC_PAUSE_...
    uint16_t pauseSpeed;  // 0.1 km/h
    uint8_t autoLap;      // CYC_LAP_...
    uint16_t lapDistance;  // 10 m
    uint8_t lapHours, lapMinutes, lapSeconds;
    uint8_t autoStart;  // start recording on the first fix
};

// File offsets of the settings block.
constexpr int32_t CYC_SET_OPTIONS = 32;
constexpr int32_t CYC_SET_VALUES = 64;
constexpr int32_t CYC_SET_MODE_AREA = 96;  // + 128 x mode
constexpr int32_t CYC_SET_MODE_STRIDE = 128;
constexpr int32_t CYC_SET_ALARM = 32;       // inside a mode area
constexpr int32_t CYC_SET_RECORD = 64;      // inside a mode area
constexpr int32_t CYC_SET_PAUSE_LAP = 96;   // inside a mode area

class CSettings {
public:
    CSettings();

    // Every default.
    void SetDefaults();
    // From theRecordStore, mending a damaged copy from the valid one. 0 when
    // neither copy is valid: nothing changes (the caller sets defaults).
    int32_t Load();
    // Into both records of theRecordStore; 1, or 0 (memory keeps its values).
    int32_t Save();
    // 1 when record `record` holds a valid settings block; the block's bytes
    // (CYC_SETTINGS_SIZE) and its stored version go out.
    int32_t ReadBlock(int32_t record, uint8_t* block, uint8_t* major, uint8_t* minor);

    // The bytes the device wrappers read.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }

    // The settings block's bytes of this object (sealed).
    void Pack(uint8_t* block) const;
    void Unpack(const uint8_t* block);

    uint8_t versionMajor;
    uint8_t versionMinor;
    // The option bytes, in file order.
    uint8_t clock12h;
    uint8_t headingUp;
    uint8_t backlightAutoOff;
    uint8_t keyClick;
    uint8_t sounds;
    uint8_t option7;  // stored and edited, read by nothing
    uint8_t backlightTimeout;  // seconds, 1-99
    // Stored values that nothing reads, kept as they come.
    uint8_t value64;
    uint16_t value65;
    uint16_t value67;
    uint32_t bodyWeight;  // 0.01 kg
    uint8_t activityMode;  // not stored: the last-info record sets it
    DisplayConfig display[CYC_ACTIVITY_COUNT];
    AlarmConfig alarm[CYC_ACTIVITY_COUNT];
    RecordConfig record[CYC_ACTIVITY_COUNT];
    PauseLapConfig pauseLap[CYC_ACTIVITY_COUNT];
    // Used only while the program runs.
    int32_t runWords[2];
};

static_assert(offsetof(CSettings, backlightAutoOff) == DEV_OPTION_BACKLIGHT_AUTO_OFF);
static_assert(offsetof(CSettings, keyClick) == DEV_OPTION_KEY_CLICK);
static_assert(offsetof(CSettings, sounds) == DEV_OPTION_SOUNDS);
static_assert(offsetof(CSettings, backlightTimeout) == DEV_OPTION_BACKLIGHT_TIMEOUT);

extern CSettings* theSettings;
