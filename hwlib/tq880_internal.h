#pragma once
// Library internal: the kept driver handles, the driver records and the
// request helpers shared by the export families.

#include <atomic>
#include <cstdint>

#include "host/host_device.h"

// One handle per family, invalid (-1) until the family's open and again
// after its close. Atomic, so that an open on one thread and requests on
// another never race; the library takes no locks for them.
struct DeviceHandles {
    std::atomic<HostDevice> backlight{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> barometer{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> buzzer{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> light{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> usb{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> gps{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> temperature{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> battery{HOST_INVALID_DEVICE};
    std::atomic<HostDevice> compass{HOST_INVALID_DEVICE};
};
extern DeviceHandles theDeviceHandles;

// Driver records, little-endian as the drivers lay them out.
struct BacklightSettings {
    int32_t words[18];  // 0 auto-off time-out (s), 5 level, 8 automatic level
};
struct BarometerSample {
    uint8_t unused[4];
    int32_t altitude;  // metres
    float pressure;    // hPa
};
struct BatteryInfo {
    uint8_t bytes[8];  // byte 4: level (request 1) or status (request 2)
};
struct BuzzerSoundRequest {
    int32_t words[4];
};
struct BuzzerVolume {
    uint8_t write;  // 1 when writing
    uint8_t raw;
};
struct CompassCalibrationStatus {
    uint32_t calibrated;  // 1 when calibrated
    uint32_t status;      // the low 3 bits are used
};
struct GSensorSample {
    int32_t x, y, z;
};
struct StepStatus {
    int32_t first, second;
};
constexpr uint32_t GPS_DRIVER_DATA_BYTES = 424;  // `GpsDriverData`, passed through
static_assert(sizeof(BacklightSettings) == 72 && sizeof(BarometerSample) == 12 && sizeof(BatteryInfo) == 8 &&
                  sizeof(BuzzerSoundRequest) == 16 && sizeof(BuzzerVolume) == 2 &&
                  sizeof(CompassCalibrationStatus) == 8 && sizeof(GSensorSample) == 12 && sizeof(StepStatus) == 8,
              "driver record sizes");

// Opens a driver for reading and writing, without sharing, as an existing device.
HostDevice hwOpenDriver(const char16_t* name);
// One request: the record travels in the output buffer, the input is empty.
bool hwRequest(HostDevice device, uint32_t code, void* record, uint32_t size);
// A request with a 4-byte value to send.
bool hwSend32(HostDevice device, uint32_t code, uint32_t value);

// Opens the family's driver and keeps the handle; 1 when opened.
int32_t hwOpenFamily(std::atomic<HostDevice>& handle, const char16_t* name);
// Opens, then sends the start request; 0 when the open fails, else whether
// the start succeeded.
int32_t hwOpenAndStart(std::atomic<HostDevice>& handle, const char16_t* name, uint32_t startCode);
// Closes the kept handle, which becomes invalid; 1 when the close succeeded.
int32_t hwCloseFamily(std::atomic<HostDevice>& handle);
// The stop request, then the close.
int32_t hwStopAndClose(std::atomic<HostDevice>& handle, uint32_t stopCode);

// Drivers opened for one call: open, one request, close.
struct PerCallResult {
    bool opened;
    bool request;
    bool close;
};
PerCallResult hwPerCall(const char16_t* name, uint32_t code, void* record, uint32_t size);
