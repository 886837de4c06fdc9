/*
 * Answers the power manager's and the kernel's calls by noting them and, for switching off or
 * rebooting, ending the process. Device, system and kernel requests go to the call log; system
 * state changes and reboots also go to power.log, which can be read back line by line. On the
 * ending path the order matters: the log entry, the file record and the device restart come first,
 * since nothing runs after the exit.
 */
#include "host/host_power.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_device_internal.h"
#include "host/host_settings.h"

namespace {

std::mutex gRecordMutex;

std::string recordPath() { return hostDeviceRoot() + "/hardware/power.log"; }

// Opens the file anew for each event and appends, so earlier events stay. A folder that cannot be
// made throws nothing here; it shows up as a failed stream.
void record(const std::string& event) {
    HostSystemTime t;
    hostGetLocalTime(&t);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u pid %d ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds, static_cast<int>(getpid()));
    std::lock_guard<std::mutex> lock(gRecordMutex);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(recordPath()).parent_path(), ec);
    std::ofstream out(recordPath(), std::ios::app);
    out << stamp << event << '\n';
    // Pushes the line out now, so that the check below also sees a write that failed.
    out.flush();
    if (!out) hostDebugOutputUtf8("power.log cannot be written\r\n");
}

// The device stops running the program: nothing after this call runs. The
// program has saved what it keeps before it asked; buffered output is
// flushed so that its last words are not lost.
void endProcess() {
    if (hostSettingInt("POWER_NO_EXIT", 0)) return;
    std::fflush(nullptr);
    _exit(0);
}

std::string utf8(const char16_t* text) {
    std::string s;
    if (text && !hostUtf16ToUtf8(text, s)) s.assign(1, '?');
    return s;
}

// Hands the error back so that callers can log and return in one statement. A null device is
// logged as an empty name.
uint32_t logPower(const char* operation, const char16_t* device, uint32_t state, uint32_t flags, uint32_t error) {
    HostCall call;
    call.kind = HOST_CALL_POWER;
    call.operation = operation;
    call.target = utf8(device);
    call.code = state;
    call.arg = flags;
    call.ok = error == HOST_ERROR_SUCCESS;
    hostCallLogAdd(std::move(call));
    return error;
}

}  // namespace

uint32_t hostSetDevicePower(const char16_t* device, uint32_t flags, int state) {
    uint32_t error = (flags & HOST_POWER_NAME) ? devSetDevicePower(device, state) : HOST_ERROR_INVALID_PARAMETER;
    return logPower("set-device", device, static_cast<uint32_t>(state), flags, error);
}

// The caller's state is written only on success. Without HOST_POWER_NAME the device is not asked
// at all, and the log shows HOST_D4.
uint32_t hostGetDevicePower(const char16_t* device, uint32_t flags, int* state) {
    int s = HOST_D4;
    uint32_t error = (flags & HOST_POWER_NAME) ? devGetDevicePower(device, &s) : HOST_ERROR_INVALID_PARAMETER;
    if (!error && state) *state = s;
    return logPower("get-device", device, static_cast<uint32_t>(s), flags, error);
}

uint32_t hostSetSystemPowerState(const char16_t* stateName, uint32_t state, uint32_t options) {
    logPower("system", stateName, state, options, HOST_ERROR_SUCCESS);
    // A bit test, so 0x00021000, which is off together with HOST_POWER_FORCE, switches off too.
    if (state & HOST_POWER_STATE_OFF) {
        char text[64];
        std::snprintf(text, sizeof text, "power-off (options 0x%x)", options);
        record(text);
        hostTerminalLine("device: switched off");
        // At the next start the bus comes up with its default client.
        devSystemRestart();
        // Comes back only when POWER_NO_EXIT is set; the call then goes on to return success.
        endProcess();
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "power-state 0x%08x (options 0x%x)", state, options);
        record(text);
    }
    return HOST_ERROR_SUCCESS;
}

bool hostKernelIoControl(uint32_t code, const void* /*input*/, uint32_t /*inputSize*/, void* /*output*/,
                         uint32_t /*outputSize*/, uint32_t* returned) {
    HostCall call;
    call.kind = HOST_CALL_KERNEL;
    call.target = "kernel";
    call.code = code;
    // Unknown requests are logged too, as failed ones, before they are refused below.
    call.ok = code == HOST_IOCTL_HAL_REBOOT;
    hostCallLogAdd(std::move(call));
    if (returned) *returned = 0;
    if (code != HOST_IOCTL_HAL_REBOOT) {
        hostSetLastError(HOST_ERROR_NOT_SUPPORTED);
        return false;
    }
    record("reboot");
    hostTerminalLine("device: rebooting; the device would now run the start-up program again");
    devSystemRestart();
    endProcess();
    hostSetLastError(HOST_ERROR_SUCCESS);
    return true;
}

// Takes the mutex that record holds while writing, so threads of this process do not read a line
// half written. A missing file gives an empty list.
std::vector<std::string> hostPowerRecord() {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    std::vector<std::string> lines;
    std::ifstream in(recordPath());
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
