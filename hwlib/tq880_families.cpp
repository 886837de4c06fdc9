// The driver families with a kept handle: backlight, barometer, temperature,
// battery, buzzer, GPS power, light sensor and compass.

#include <cstring>
#include <mutex>

#include "host/host_file.h"
#include "hwlib/tq880_internal.h"
#include "hwlib/tq880api.h"

// Turns calls for the device's sensors, backlight, buzzer and GPS receiver into driver control
// requests. An open stores the driver's handle in the atomic set defined here, the later calls
// send their requests through it, and a close swaps it for the invalid value. Families that need
// it also send a start request after the open and a stop request before the close. Backlight words
// pass through one locked settings record, and the automatic brightness switch opens its own
// short-lived handle instead.
DeviceHandles theDeviceHandles;

namespace {

// Request codes shared by the barometer, temperature and battery drivers; the light sensor and
// compass are started and stopped with codes of their own.
constexpr uint32_t kStart = 100;
constexpr uint32_t kStop = 101;

// The compass's codes: device type 0x1B, buffered method, any access.
constexpr uint32_t compassCode(uint32_t function) { return (0x1Bu << 16) | (function << 2); }
constexpr uint32_t COMP_GET_DIRECTION = compassCode(0x801);  // 0x001B2004
// Worked through: 0x80C << 2 is 0x2030, and with 0x1B in the upper half the code is 0x001B2030.
constexpr uint32_t COMP_RESET_SLOPE = compassCode(0x80C);
constexpr uint32_t COMP_CALIBRATION_STATUS = compassCode(0x80D);
constexpr uint32_t COMP_RESET_CALIBRATION = compassCode(0x80E);
constexpr uint32_t COMP_GSENSOR = compassCode(0x815);
constexpr uint32_t COMP_START = compassCode(0x817);
constexpr uint32_t COMP_STOP = compassCode(0x818);
constexpr uint32_t COMP_STEPS_START = compassCode(0x819);
constexpr uint32_t COMP_STEPS_STOP = compassCode(0x81A);
constexpr uint32_t COMP_STEPS_RESET = compassCode(0x81B);
constexpr uint32_t COMP_STEP_STATUS = compassCode(0x81D);
static_assert(COMP_GET_DIRECTION == 0x001B2004 && COMP_START == 0x001B205C && COMP_STEP_STATUS == 0x001B2074,
              "compass control codes");

// Indexes into the 18 words of BacklightSettings; the accessors below use them unchecked, so they
// must stay below 18.
constexpr int kTimeoutWord = 0;
constexpr int kLevelWord = 5;
constexpr int kAutoLevelWord = 8;

// The process-wide copy of the backlight record. Every get refreshes it
// from the driver and every set writes it back whole; the lock keeps two
// threads' read-modify-writes from crossing.
std::mutex theBacklightLock;
BacklightSettings theBacklightSettings;

// The record as the driver has it now, or false (the copy kept as it was).
bool refreshBacklight() {
    // Both callers already hold theBacklightLock, and std::mutex is not recursive, so locking
    // again here would hang. Reading into a local keeps a failed request from touching the shared
    // copy.
    BacklightSettings fresh{};
    if (!hwRequest(theDeviceHandles.backlight, 1, &fresh, sizeof fresh)) return false;
    theBacklightSettings = fresh;
    return true;
}

int32_t backlightWord(int index) {
    std::lock_guard<std::mutex> lock(theBacklightLock);
    // The word is picked while the lock is still held. A failed read gives 0, not the last known
    // word, so callers cannot tell failure from a stored 0.
    return refreshBacklight() ? theBacklightSettings.words[index] : 0;
}

// A record that could not be read is never written back: its words would
// be stale or never known.
int32_t setBacklightWord(int index, int32_t value) {
    std::lock_guard<std::mutex> lock(theBacklightLock);
    if (!refreshBacklight()) return 0;
    // The shared copy changes before the driver has accepted it. If the write is refused, the new
    // word does not linger, because the next get or set reads the record again before using it.
    theBacklightSettings.words[index] = value;
    return hwRequest(theDeviceHandles.backlight, 2, &theBacklightSettings, sizeof theBacklightSettings);
}

// A 4-byte value read from a kept handle, 0 when the request fails.
uint32_t read32(std::atomic<HostDevice>& handle, uint32_t code) {
    uint32_t v = 0;
    // A reading of 0 and a failed request look the same to the caller.
    return hwRequest(handle, code, &v, sizeof v) ? v : 0;
}

}  // namespace

HostDevice hwOpenDriver(const char16_t* name) {
    return hostDeviceOpen(name, HOST_GENERIC_READ | HOST_GENERIC_WRITE, 0, HOST_OPEN_EXISTING);
}

bool hwRequest(HostDevice device, uint32_t code, void* record, uint32_t size) {
    uint32_t returned = 0;
    // The returned byte count is not passed on; success is the control call's own result.
    return hostDeviceIoControl(device, code, nullptr, 0, record, size, &returned);
}

// The driver is handed the address of this function's own copy, so anything it writes back is
// dropped.
bool hwSend32(HostDevice device, uint32_t code, uint32_t value) { return hwRequest(device, code, &value, sizeof value); }

int32_t hwOpenFamily(std::atomic<HostDevice>& handle, const char16_t* name) {
    HostDevice d = hwOpenDriver(name);
    // Stored even when the open failed, so that later requests meet the invalid handle.
    handle = d;
    return d != HOST_INVALID_DEVICE;
}

int32_t hwOpenAndStart(std::atomic<HostDevice>& handle, const char16_t* name, uint32_t startCode) {
    if (!hwOpenFamily(handle, name)) return 0;
    // A refused start also gives 0 but leaves the driver open and its handle kept, so the family's
    // close still applies.
    return hwRequest(handle, startCode, nullptr, 0);
}

// The exchange takes the handle out in one step: of two closes running at once, only one gets the
// real handle and the other gets the invalid value.
int32_t hwCloseFamily(std::atomic<HostDevice>& handle) { return hostDeviceClose(handle.exchange(HOST_INVALID_DEVICE)); }

int32_t hwStopAndClose(std::atomic<HostDevice>& handle, uint32_t stopCode) {
    // Must come before the close, which invalidates the kept handle. Its result is dropped: the
    // caller learns only whether the close worked.
    hwRequest(handle, stopCode, nullptr, 0);
    return hwCloseFamily(handle);
}

PerCallResult hwPerCall(const char16_t* name, uint32_t code, void* record, uint32_t size) {
    PerCallResult r{false, false, false};
    HostDevice d = hwOpenDriver(name);
    // All three flags are false here, so a caller testing just the request flag also covers a
    // failed open.
    if (d == HOST_INVALID_DEVICE) return r;
    r.opened = true;
    r.request = hwRequest(d, code, record, size);
    r.close = hostDeviceClose(d);
    return r;
}

// Backlight.
int32_t blOpenDevice() { return hwOpenFamily(theDeviceHandles.backlight, u"BAK1:"); }
int32_t blCloseDevice() { return hwCloseFamily(theDeviceHandles.backlight); }
int32_t blGetTimeout() { return backlightWord(kTimeoutWord); }
int32_t blSetTimeout(int32_t seconds) { return setBacklightWord(kTimeoutWord, seconds); }
int32_t blGetLevel() { return backlightWord(kLevelWord); }
int32_t blSetLevel(int32_t level) { return setBacklightWord(kLevelWord, level); }
int32_t blIsAutoLevel() { return backlightWord(kAutoLevelWord) != 0; }

int32_t blEnAutoLevel(int32_t on) {
    // The switch itself failing is a failure, whatever the close says.
    PerCallResult r = hwPerCall(u"LIT1:", on ? 3 : 4, nullptr, 0);
    // This handle is separate from the one litOpenDevice keeps, so the switch does not depend on
    // the light family being open.
    return r.request && r.close;
}

// Barometer.
int32_t barOpenDevice() { return hwOpenAndStart(theDeviceHandles.barometer, u"BAR1:", kStart); }
int32_t barCloseDevice() { return hwStopAndClose(theDeviceHandles.barometer, kStop); }

int32_t barGetAltitude() {
    BarometerSample s{};
    // Altitude and pressure are fetched by separate requests, so a pair read one after the other
    // may come from different samples.
    return hwRequest(theDeviceHandles.barometer, 1, &s, sizeof s) ? s.altitude : 0;
}

float barGetPressure() {
    BarometerSample s{};
    return hwRequest(theDeviceHandles.barometer, 1, &s, sizeof s) ? s.pressure : 0.0f;
}

int32_t barCalibrate(int32_t altitude) {
    // A negative altitude keeps its bit pattern in the cast: -5 is sent as 0xFFFFFFFB.
    hwSend32(theDeviceHandles.barometer, 2, static_cast<uint32_t>(altitude));
    return 0;
}

// Temperature.
int32_t tempOpenDevice() { return hwOpenAndStart(theDeviceHandles.temperature, u"TMP1:", kStart); }
int32_t tempCloseDevice() { return hwStopAndClose(theDeviceHandles.temperature, kStop); }
int32_t tempGetValue() { return static_cast<int32_t>(read32(theDeviceHandles.temperature, 3)); }

// Battery.
int32_t pwrOpenDevice() { return hwOpenAndStart(theDeviceHandles.battery, u"BVL1:", kStart); }
int32_t pwrCloseDevice() { return hwStopAndClose(theDeviceHandles.battery, kStop); }

int32_t pwrGetStatus() {
    BatteryInfo info{};
    // Status and level both sit in byte 4; the request code, 2 here and 1 in pwrGetLevel, decides
    // which one the driver puts there.
    return hwRequest(theDeviceHandles.battery, 2, &info, sizeof info) ? info.bytes[4] : 0;
}

int32_t pwrGetLevel() {
    BatteryInfo info{};
    return hwRequest(theDeviceHandles.battery, 1, &info, sizeof info) ? info.bytes[4] : 0;
}

// Buzzer.
int32_t buzzOpenDevice() { return hwOpenFamily(theDeviceHandles.buzzer, u"BUZ1:"); }
int32_t buzzCloseDevice() { return hwCloseFamily(theDeviceHandles.buzzer); }

int32_t buzzSound(int32_t a, int32_t b, int32_t c, int32_t d) {
    // buzzSound(1, 2, 3, 4) sends 1, 2, 4, 3.
    BuzzerSoundRequest request{{a, b, d, c}};
    return hwRequest(theDeviceHandles.buzzer, 3, &request, sizeof request);
}

int32_t buzzGetMessageVolume() {
    BuzzerVolume v{};
    if (!hwRequest(theDeviceHandles.buzzer, 1, &v, sizeof v)) return 0;
    // Raw 0 to 2 gives 1, 3 and 4 give 2, and 5 upwards gives 3, so the raw values 1, 3 and 5
    // written by the setter read back as 1, 2 and 3.
    return v.raw < 3 ? 1 : v.raw < 5 ? 2 : 3;
}

int32_t buzzSetMessageVolume(int32_t volume) {
    // Out-of-range volumes are clamped: 0 or a negative becomes raw 1, and anything above 2
    // becomes raw 5.
    BuzzerVolume v{1, static_cast<uint8_t>(volume < 2 ? 1 : volume == 2 ? 3 : 5)};
    return hwRequest(theDeviceHandles.buzzer, 2, &v, sizeof v);
}

int32_t buzzIsMessageMute() { return static_cast<int32_t>(read32(theDeviceHandles.buzzer, 4)); }
int32_t buzzMessageMute(int32_t value) { return hwSend32(theDeviceHandles.buzzer, 5, static_cast<uint32_t>(value)); }

// GPS receiver power and start modes.
int32_t gpsOpenDevice() {
    if (!hwOpenFamily(theDeviceHandles.gps, u"GPS1:")) return 0;
    // The result is that of the power-on request; the handle stays kept even when it is refused.
    return hwSend32(theDeviceHandles.gps, 3, 1);
}

int32_t gpsCloseDevice() {
    // Power goes off while the handle is still valid; only the close decides the result.
    hwSend32(theDeviceHandles.gps, 3, 0);
    return hwCloseFamily(theDeviceHandles.gps);
}

int32_t GetGPSData(uint8_t* data) {
    if (!data) return 0;
    // The driver fills the caller's buffer directly, and its length cannot be checked here.
    return hwRequest(theDeviceHandles.gps, 1, data, GPS_DRIVER_DATA_BYTES);
}

// The start modes and the static navigation switch share request 2; the value sent, 1 to 5,
// selects the action.
int32_t GPSColdStart() { return hwSend32(theDeviceHandles.gps, 2, 1); }
int32_t GPSHotStart() { return hwSend32(theDeviceHandles.gps, 2, 2); }
int32_t GPSWarmStart() { return hwSend32(theDeviceHandles.gps, 2, 3); }
int32_t GPSDisStaticNav() { return hwSend32(theDeviceHandles.gps, 2, 4); }
int32_t GPSEnStaticNav() { return hwSend32(theDeviceHandles.gps, 2, 5); }

// Light sensor.
int32_t litOpenDevice() { return hwOpenAndStart(theDeviceHandles.light, u"LIT1:", 5); }
int32_t litCloseDevice() { return hwStopAndClose(theDeviceHandles.light, 6); }
int32_t litGetLevel() { return static_cast<int32_t>(read32(theDeviceHandles.light, 2)); }

// Compass, G-sensor and step counter.
int32_t compOpenDevice() { return hwOpenAndStart(theDeviceHandles.compass, u"COM7:", COMP_START); }
int32_t compCloseDevice() { return hwStopAndClose(theDeviceHandles.compass, COMP_STOP); }

int32_t compResetCalibration() {
    uint32_t buffer = 0;
    return hwRequest(theDeviceHandles.compass, COMP_RESET_CALIBRATION, &buffer, sizeof buffer);
}

int32_t compCalibrateOK() {
    CompassCalibrationStatus s{};
    // The flag is looked at only after a successful request, and only the exact value 1 counts.
    return hwRequest(theDeviceHandles.compass, COMP_CALIBRATION_STATUS, &s, sizeof s) && s.calibrated == 1;
}

uint32_t compGetCalibrateStatus() {
    CompassCalibrationStatus s{};
    if (!hwRequest(theDeviceHandles.compass, COMP_CALIBRATION_STATUS, &s, sizeof s)) return 0;
    // With calibrated 1 and status 0xB the result is 0x80000003: bit 3 of the status is masked off
    // and the flag lands in the top bit.
    return (s.status & 7) | (s.calibrated << 31);
}

int32_t compGetDirection() { return static_cast<int32_t>(read32(theDeviceHandles.compass, COMP_GET_DIRECTION)); }
int32_t compResetSlope() { return hwRequest(theDeviceHandles.compass, COMP_RESET_SLOPE, nullptr, 0); }

int32_t compGetGSensorData(int32_t* x, int32_t* y, int32_t* z) {
    // Checked before the request, so a null pointer costs no driver call and no output is partly
    // filled.
    if (!x || !y || !z) return 0;
    GSensorSample s{};
    if (!hwRequest(theDeviceHandles.compass, COMP_GSENSOR, &s, sizeof s)) return 0;
    *x = s.x;
    *y = s.y;
    *z = s.z;
    return 1;
}

int32_t compStartStepCount() { return hwRequest(theDeviceHandles.compass, COMP_STEPS_START, nullptr, 0); }
int32_t compStopStepCount() { return hwRequest(theDeviceHandles.compass, COMP_STEPS_STOP, nullptr, 0); }
int32_t compResetStepCount() { return hwRequest(theDeviceHandles.compass, COMP_STEPS_RESET, nullptr, 0); }

int32_t compGetStepStatus(int32_t* first, int32_t* second) {
    if (!first || !second) return 0;
    StepStatus s{};
    if (!hwRequest(theDeviceHandles.compass, COMP_STEP_STATUS, &s, sizeof s)) return 0;
    *first = s.first;
    *second = s.second;
    return 1;
}
