#pragma once
// The device's stream drivers and its USB function bus, simulated in-process.
//
// Drivers are opened by name ("BAK1:" backlight and idle time, "LIT1:" light
// sensor, "BAR1:" barometer, "TMP1:" temperature, "BVL1:" battery, "BUZ1:"
// buzzer, "GPS1:" GPS power, "COM7:" compass, "UFN1:" USB function, "ANT1:"
// ANT radio, "KEY1:" keys) and spoken to with device I/O control requests
// that carry exactly the device's control codes and record sizes; anything
// else is refused with HOST_ERROR_INVALID_PARAMETER. These names are driver
// names only: serial ports ("COM7:" is also the emulator's GPS port) are
// opened through the serial backend, never here.
//
// The drivers' state (backlight record, light level, pressure and altitude,
// temperature, battery, compass, steps, USB status and client, idle time,
// key enables, ...) lives in the text file "hardware/devices.txt" under the
// device root, described in docs/devices.md. Each request re-reads it when
// it changed, so it may be edited between or during runs; a change a
// request makes is written back at once. Per driver, "<name>.mode" makes it
// present, absent (open fails) or failing (open works, requests fail).
// Drivers exist only on the device platform (TQ_PLATFORM=device).
//
// Opens are never exclusive: a driver may be open several times at once.
// Every call is recorded in the call log (host_call_log.h).

#include <cstdint>
#include <string>

typedef int32_t HostDevice;
constexpr HostDevice HOST_INVALID_DEVICE = -1;

// Opens a driver, or the USB function bus by its bus name. Fails (last error
// HOST_ERROR_FILE_NOT_FOUND) for an unknown or absent driver.
HostDevice hostDeviceOpen(const char16_t* name, uint32_t access, uint32_t share, uint32_t creation);
// One request. The driver reads what it takes from the output buffer (as the
// device's drivers do) or, for the bus, from the input buffer; *returned
// receives the byte count the driver reports. False with the last error set
// when the handle, the code or a record size is wrong or the driver fails.
bool hostDeviceIoControl(HostDevice device, uint32_t code, const void* input, uint32_t inputSize, void* output,
                         uint32_t outputSize, uint32_t* returned);
bool hostDeviceClose(HostDevice device);

// Device search by device-class GUID (the system's device manager).
struct HostGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// The device manager's device-information record (1584 bytes); `size` must
// hold sizeof(HostDeviceInfo) when a search is made.
struct HostDeviceInfo {
    uint32_t size;
    uint32_t device;
    uint32_t parent;
    char16_t legacyName[6];
    char16_t deviceKey[260];
    char16_t deviceName[260];
    char16_t busName[260];
};
static_assert(sizeof(HostDeviceInfo) == 1584, "device-information record is 1584 bytes");

typedef int32_t HostDeviceSearch;
constexpr HostDeviceSearch HOST_INVALID_DEVICE_SEARCH = -1;

// The first device of the class. The USB function bus is registered under
// E2BDC372-598F-4619-BC50-54B3F7848D35; its bus name opens it.
HostDeviceSearch hostDeviceFindFirst(const HostGuid& classGuid, HostDeviceInfo* info);
void hostDeviceFindClose(HostDeviceSearch search);

// The USB function bus: its driver name (for "<name>.mode" and the call
// log), its bus name, and the requests it answers. Clients are named by
// NUL-terminated UTF-16 text in a 256-byte input buffer; the current-client
// query fills a 756-byte record: the name in 128 units, the description in 250.
constexpr const char16_t* HOST_USB_BUS_DRIVER = u"UFB1:";
constexpr const char16_t* HOST_USB_BUS_NAME = u"$bus\\UsbFn_1";
constexpr uint32_t HOST_USB_BUS_GET_CLIENT = 0x0022000Cu;
constexpr uint32_t HOST_USB_BUS_SET_CLIENT = 0x00220010u;
constexpr uint32_t HOST_USB_BUS_SET_DEFAULT_CLIENT = 0x00220018u;

// A user input (key or pen) just happened: the idle time that "BAK1:"
// reports starts again. Idle time counts in device-clock ticks from the
// program's start or its last input, whichever is later.
void hostDeviceNoteUserInput();

// The backlight as the display shows it: whether a backlight is simulated
// at all (the device platform with "BAK1:" present), whether it is lit (its
// time-out, word 0 of BAK1.record, has not passed since the last input; a
// time-out of 0 keeps it lit) and its level (word 5).
struct HostBacklight {
    bool simulated = false;
    bool lit = true;
    int level = 0;
};
HostBacklight hostDeviceBacklight();

// Test and tool access to the state file, by key ("BAR1.altitude"); values
// in the file's own text form. Get gives "" for an unknown key; Set returns
// false, changing nothing, for an unknown key or a value of the wrong form.
std::string hostDeviceState(const char* key);
bool hostSetDeviceState(const char* key, const char* value);
// The host path of the state file under the current device root.
std::string hostDeviceStatePath();
