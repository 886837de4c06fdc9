#pragma once
// The power manager and the kernel's reboot, as the stand-in OS gives them.
//
// Powering the system off and rebooting are recorded (the call log and the
// file "hardware/power.log" under the device root, one line per event) and
// then end the calling process at once, as the device would stop running
// it. Tests turn the ending off with TQ_POWER_NO_EXIT=1 (or the in-process
// setting "POWER_NO_EXIT"); the call then returns success.
//
// Results of the power manager are the device OS's error numbers
// (HOST_ERROR_SUCCESS = 0).

#include <cstdint>
#include <string>
#include <vector>

// System power states and options.
constexpr uint32_t HOST_POWER_STATE_ON = 0x00010000u;
constexpr uint32_t HOST_POWER_STATE_OFF = 0x00020000u;
constexpr uint32_t HOST_POWER_STATE_SUSPEND = 0x00200000u;
constexpr uint32_t HOST_POWER_FORCE = 0x00001000u;
// Device power: the device is given by its driver name.
constexpr uint32_t HOST_POWER_NAME = 0x00000001u;
// Device power states D0 (full on) to D4 (off).
constexpr int HOST_D0 = 0;
constexpr int HOST_D4 = 4;
// The kernel's reboot request.
constexpr uint32_t HOST_IOCTL_HAL_REBOOT = 0x0101003Cu;

// Only the ANT radio ("ANT1:") is under the power manager's control; other
// names give HOST_ERROR_FILE_NOT_FOUND.
uint32_t hostSetDevicePower(const char16_t* device, uint32_t flags, int state);
uint32_t hostGetDevicePower(const char16_t* device, uint32_t flags, int* state);

// state HOST_POWER_STATE_OFF switches the device off (recorded, then the
// process ends); other states are recorded only. stateName may be null.
uint32_t hostSetSystemPowerState(const char16_t* stateName, uint32_t state, uint32_t options);

// The kernel's control requests; only HOST_IOCTL_HAL_REBOOT is known (recorded,
// then the process ends). False with HOST_ERROR_NOT_SUPPORTED for others.
bool hostKernelIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                         uint32_t* returned);

// The power events recorded under the current device root, oldest first
// ("power-off", "reboot", "power-state 0x...", each after a time and the pid).
std::vector<std::string> hostPowerRecord();
