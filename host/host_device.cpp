/*
 * Hands out handles for simulated drivers, passes control requests to a driver's handler and keeps
 * the drivers' settings in a text file. Work on the state follows one pattern: take the file lock,
 * call refreshLocked to pick up outside edits, act, then call commitLocked if something may have
 * changed. Handles live in a separate map under handleMutex; where both locks are held, the file
 * lock is taken first. Open, control, close and search calls end in a call log entry, also when
 * they fail.
 */
#include "host/host_device.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "host/host_call_log.h"
#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_device_internal.h"
#include "host/host_settings.h"
#include "host/host_text_file.h"

namespace {

// The USB function bus's device class.
constexpr HostGuid kUsbBusClass = {0xE2BDC372u, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};

struct Simulation {
    CHostTextFile file{"hardware/devices.txt"};
    CHostDeviceState state;  // guarded by the file's lock
    // Guards handles, nextHandle and nextSearch, not the driver state. The mapped pointers refer
    // to entries of the static driver table, so nothing here frees them.
    std::mutex handleMutex;
    std::map<HostDevice, const DevDriver*> handles;
    HostDevice nextHandle = 0x100;
    HostDeviceSearch nextSearch = 1;
    // Idle time counts in ticks (the wall clock moves when the system time
    // is set) from the program's start (tick 0) or its last input.
    std::atomic<uint32_t> lastInputTick{0};
};

Simulation& sim() {
    static Simulation* s = new Simulation;  // lives to the very end: drivers may be closed from static destructors
    return *s;
}

std::string utf8(const char16_t* text) {
    std::string s;
    if (!text || !hostUtf16ToUtf8(text, s)) s.assign(1, '?');
    return s;
}

// Under the file lock: the state as the file now has it. A missing file gets
// the defaults written, so that a person finds every setting there.
void refreshLocked(Simulation& s) {
    // An unchanged file leaves the state alone, including changes that an earlier commit could not
    // write.
    if (!s.file.Changed()) return;
    std::string text;
    if (s.file.Read(&text)) {
        s.state.Parse(text);
        s.state.ClearDirty();
        return;
    }
    struct stat st;
    // Separates a missing file from one that exists but cannot be read: only the missing one gets
    // the defaults written, so an unreadable file is not overwritten here.
    bool exists = stat(s.file.HostPath().c_str(), &st) == 0;
    s.state.Reset();
    if (exists) {
        hostDebugOutputUtf8("devices.txt cannot be read; the drivers use their defaults\r\n");
        s.state.ClearDirty();
    } else if (s.file.Write(s.state.Format())) {
        s.state.ClearDirty();
    }
}

// A failed write keeps the dirty flag, so the next commit tries again unless a refresh has read a
// changed file in between.
void commitLocked(Simulation& s) {
    if (!s.state.Dirty()) return;
    if (s.file.Write(s.state.Format()))
        s.state.ClearDirty();
    else
        hostDebugOutputUtf8("devices.txt cannot be written; the change holds for this program only\r\n");
}

// The unsigned difference stays right when the tick count wraps: input at 0xFFFFFFF0 and a count
// of 0x10 now give 0x20, or 32 ms.
DevContext contextNow(const Simulation& s) { return {hostUnixTimeMs(), hostTickCount() - s.lastInputTick.load()}; }

// Wraps to 0x100 instead of going negative, so a handle never equals HOST_INVALID_DEVICE.
HostDevice advanceHandle(HostDevice h) { return h >= 0x7FFFFFFF ? 0x100 : h + 1; }

bool devicePlatform() { return hostPlatform() == HOST_PLATFORM_DEVICE; }

std::string guidText(const HostGuid& g) {
    char b[40];
    std::snprintf(b, sizeof b, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return b;
}

// Cuts the text at units - 1 and ends it with a NUL, so units must be at least 1. "UFB1:" fills
// the 6-unit legacyName exactly.
void copyText(char16_t* to, size_t units, const char16_t* from) {
    size_t i = 0;
    for (; from[i] && i + 1 < units; ++i) to[i] = from[i];
    to[i] = 0;
}

const DevDriver* driverOf(HostDevice device) {
    Simulation& s = sim();
    std::lock_guard<std::mutex> lock(s.handleMutex);
    auto it = s.handles.find(device);
    // The pointer stays valid after the lock is gone, even if another thread closes the handle,
    // because driver entries are static.
    return it == s.handles.end() ? nullptr : it->second;
}

}  // namespace

// access and share are only logged, and creation is ignored. A driver in failing mode still gets a
// handle; its requests are what fail.
HostDevice hostDeviceOpen(const char16_t* name, uint32_t access, uint32_t share, uint32_t /*creation*/) {
    Simulation& s = sim();
    const DevDriver* driver = devFindDriver(name);
    HostCall call;
    call.kind = HOST_CALL_OPEN;
    call.target = utf8(driver ? driver->name : name);
    call.code = access;
    call.arg = share;
    bool present = false;
    if (driver && devicePlatform()) {
        CHostTextFileLock lock(s.file);
        refreshLocked(s);
        present = s.state.Mode(driver->mode) != DEV_ABSENT;
    }
    HostDevice handle = HOST_INVALID_DEVICE;
    if (present) {
        std::lock_guard<std::mutex> lock(s.handleMutex);
        // Handles are not reused soon, so a stale one fails rather than
        // reaching another driver.
        while (s.handles.count(s.nextHandle)) s.nextHandle = advanceHandle(s.nextHandle);
        handle = s.nextHandle;
        s.nextHandle = advanceHandle(s.nextHandle);
        s.handles[handle] = driver;
        hostSetLastError(HOST_ERROR_SUCCESS);
    } else {
        hostSetLastError(HOST_ERROR_FILE_NOT_FOUND);
    }
    call.ok = present;
    hostCallLogAdd(std::move(call));
    return handle;
}

bool hostDeviceIoControl(HostDevice device, uint32_t code, const void* input, uint32_t inputSize, void* output,
                         uint32_t outputSize, uint32_t* returned) {
    Simulation& s = sim();
    const DevDriver* driver = driverOf(device);
    HostCall call;
    call.kind = HOST_CALL_CONTROL;
    call.target = driver ? utf8(driver->name) : "invalid handle " + std::to_string(device);
    call.code = code;
    call.outputSize = outputSize;
    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    if (in && inputSize) call.input.assign(in, in + inputSize);
    // Copied before the driver runs, because the same buffer carries the data a request sends and
    // may be overwritten by the answer.
    if (out && outputSize) call.output.assign(out, out + outputSize);

    DevRequest r;
    r.code = code;
    r.input = in;
    r.inputSize = in ? inputSize : 0;
    r.output = out;
    r.outputSize = outputSize;
    uint32_t error = HOST_ERROR_INVALID_HANDLE;
    if (driver) {
        // Held from refresh to commit, so the handler's read, change and write-back are one step
        // for others that take this lock.
        CHostTextFileLock lock(s.file);
        refreshLocked(s);
        // A driver made absent after the open no longer answers either.
        if (s.state.Mode(driver->mode) != DEV_PRESENT || !devicePlatform()) {
            error = HOST_ERROR_GEN_FAILURE;
        } else {
            error = driver->handle(s.state, r, contextNow(s));
            // Runs after an error too, since a handler can change state before it refuses: the
            // compass first ends a calibration that is due.
            commitLocked(s);
        }
    }
    if (returned) *returned = error ? 0 : r.returned;
    // The driver's count may exceed the buffer, as the bus takes it from a setting, so the copy is
    // limited to what the caller supplied.
    if (!error && out) call.reply.assign(out, out + std::min(r.returned, outputSize));
    call.ok = error == 0;
    hostSetLastError(error);
    hostCallLogAdd(std::move(call));
    return error == 0;
}

bool hostDeviceClose(HostDevice device) {
    Simulation& s = sim();
    const DevDriver* driver = nullptr;
    {
        // Looked up and erased under one lock, so of two closes racing on a handle only one
        // succeeds.
        std::lock_guard<std::mutex> lock(s.handleMutex);
        auto it = s.handles.find(device);
        if (it != s.handles.end()) {
            driver = it->second;
            s.handles.erase(it);
        }
    }
    HostCall call;
    call.kind = HOST_CALL_CLOSE;
    call.target = driver ? utf8(driver->name) : "invalid handle " + std::to_string(device);
    call.ok = driver != nullptr;
    hostSetLastError(driver ? HOST_ERROR_SUCCESS : HOST_ERROR_INVALID_HANDLE);
    hostCallLogAdd(std::move(call));
    return driver != nullptr;
}

HostDeviceSearch hostDeviceFindFirst(const HostGuid& classGuid, HostDeviceInfo* info) {
    Simulation& s = sim();
    HostCall call;
    call.kind = HOST_CALL_FIND_DEVICE;
    call.target = guidText(classGuid);
    bool found = false;
    // A record of the wrong size is refused before anything is written to it and keeps its own
    // error code; the no-more-files error below is for a valid record without a match.
    if (!info || info->size != sizeof(HostDeviceInfo)) {
        hostSetLastError(HOST_ERROR_INVALID_PARAMETER);
    } else if (std::memcmp(&classGuid, &kUsbBusClass, sizeof(HostGuid)) == 0 && devicePlatform()) {
        CHostTextFileLock lock(s.file);
        refreshLocked(s);
        found = s.state.Mode(DEV_UFB1_MODE) != DEV_ABSENT;
    }
    HostDeviceSearch search = HOST_INVALID_DEVICE_SEARCH;
    if (found) {
        std::memset(info, 0, sizeof *info);
        info->size = sizeof *info;
        info->device = 1;
        copyText(info->legacyName, 6, HOST_USB_BUS_DRIVER);
        copyText(info->deviceKey, 260, u"Drivers\\BuiltIn\\UsbFnBus");
        copyText(info->deviceName, 260, u"$device\\UFB1");
        copyText(info->busName, 260, HOST_USB_BUS_NAME);
        std::lock_guard<std::mutex> lock(s.handleMutex);
        search = s.nextSearch++;
        if (s.nextSearch <= 0) s.nextSearch = 1;
        hostSetLastError(HOST_ERROR_SUCCESS);
    } else if (info && info->size == sizeof(HostDeviceInfo)) {
        hostSetLastError(HOST_ERROR_NO_MORE_FILES);
    }
    call.ok = found;
    hostCallLogAdd(std::move(call));
    return search;
}

void hostDeviceFindClose(HostDeviceSearch) {}

void hostDeviceNoteUserInput() { sim().lastInputTick = hostTickCount(); }

HostBacklight hostDeviceBacklight() {
    Simulation& s = sim();
    HostBacklight b;
    if (!devicePlatform()) return b;
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    if (s.state.Mode(DEV_BAK1_MODE) != DEV_PRESENT) return b;
    const std::vector<int32_t> words = s.state.Words(DEV_BAK1_RECORD);
    const int64_t fixed = s.state.Int(DEV_BAK1_IDLE_MS);
    // A negative setting means the measured idle time; zero or more replaces it, the same rule the
    // driver's own answer follows.
    const uint64_t idleMs = fixed < 0 ? contextNow(s).idleMs : static_cast<uint64_t>(fixed);
    b.simulated = true;
    b.level = words.size() > 5 ? words[5] : 0;
    const int64_t timeout = words.empty() ? 0 : words[0];
    // The time-out is in seconds and the idle time in milliseconds: a time-out of 30 is lit up to
    // 29999 ms and dark from 30000.
    b.lit = timeout <= 0 || static_cast<uint64_t>(timeout) * 1000 > idleMs;
    return b;
}

std::string hostDeviceState(const char* key) {
    Simulation& s = sim();
    int field = CHostDeviceState::FindField(key);
    if (field < 0) return {};
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    // Ends a calibration that is due before the value is read; otherwise the caller could see the
    // status from before its end.
    devAdvance(s.state, contextNow(s));
    commitLocked(s);
    return s.state.Text(field);
}

bool hostSetDeviceState(const char* key, const char* value) {
    Simulation& s = sim();
    int field = CHostDeviceState::FindField(key);
    if (field < 0 || !value) return false;
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    if (!s.state.SetText(field, value)) return false;
    commitLocked(s);
    return true;
}

std::string hostDeviceStatePath() { return sim().file.HostPath(); }

// Only the ANT1 driver has a power state here. The error code is the return value; this function
// does not set the thread's last error.
uint32_t devSetDevicePower(const char16_t* name, int state) {
    Simulation& s = sim();
    const DevDriver* driver = devFindDriver(name);
    if (!driver || driver->mode != DEV_ANT1_MODE || !devicePlatform()) return HOST_ERROR_FILE_NOT_FOUND;
    if (state < 0 || state > 4) return HOST_ERROR_INVALID_PARAMETER;
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    DevMode mode = s.state.Mode(driver->mode);
    if (mode == DEV_ABSENT) return HOST_ERROR_FILE_NOT_FOUND;
    if (mode == DEV_FAIL) return HOST_ERROR_GEN_FAILURE;
    s.state.SetInt(DEV_ANT1_POWER, state);
    commitLocked(s);
    return HOST_ERROR_SUCCESS;
}

uint32_t devGetDevicePower(const char16_t* name, int* state) {
    Simulation& s = sim();
    const DevDriver* driver = devFindDriver(name);
    if (!driver || driver->mode != DEV_ANT1_MODE || !devicePlatform()) return HOST_ERROR_FILE_NOT_FOUND;
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    DevMode mode = s.state.Mode(driver->mode);
    if (mode == DEV_ABSENT) return HOST_ERROR_FILE_NOT_FOUND;
    if (mode == DEV_FAIL) return HOST_ERROR_GEN_FAILURE;
    if (state) *state = static_cast<int>(s.state.Int(DEV_ANT1_POWER));
    return HOST_ERROR_SUCCESS;
}

void devSystemRestart() {
    Simulation& s = sim();
    CHostTextFileLock lock(s.file);
    refreshLocked(s);
    // A client set with HOST_USB_BUS_SET_CLIENT lasts only until this point, while one set as the
    // default comes into use here.
    s.state.SetText(DEV_UFB1_CURRENT, s.state.Text(DEV_UFB1_DEFAULT));
    commitLocked(s);
}
