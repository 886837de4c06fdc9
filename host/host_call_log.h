#pragma once
// What the system asked of the stand-in hardware: every driver open, request
// and close, device search, registry operation and power-manager call, in
// order, with the bytes that travelled. Tests read it back to check that an
// export spoke to its driver exactly as the device expects.

#include <cstdint>
#include <string>
#include <vector>

enum HostCallKind {
    HOST_CALL_OPEN,         // code = access, arg = share mode
    HOST_CALL_CONTROL,      // code = control code
    HOST_CALL_CLOSE,
    HOST_CALL_FIND_DEVICE,  // target = the class GUID as text
    HOST_CALL_REGISTRY,     // operation = open, create, query, set, close, flush; code = value type
    HOST_CALL_POWER,        // operation = set-device, get-device, system; code = power state, arg = flags
    HOST_CALL_KERNEL,       // code = kernel control code
};

struct HostCall {
    HostCallKind kind = HOST_CALL_CONTROL;
    std::string target;     // driver or bus name, registry key path, device name
    std::string operation;  // registry and power calls
    std::string value;      // registry value name
    uint32_t code = 0;
    uint32_t arg = 0;
    std::vector<uint8_t> input;   // the input buffer as handed over
    std::vector<uint8_t> output;  // the output buffer as handed over: what a request sends
    uint32_t outputSize = 0;
    std::vector<uint8_t> reply;   // what the driver put into the output buffer
    bool ok = false;
};

// The calls of this process, oldest first. The log keeps the last
// HOST_CALL_LOG_LIMIT calls, so a long run does not grow without end: the
// programs poll their drivers several times a second, and each call kept
// costs some 400 bytes of memory that no one but a test reads.
constexpr size_t HOST_CALL_LOG_LIMIT = 512;
std::vector<HostCall> hostCallLog();
void hostCallLogClear();

// One line of text for a call ("BAK1: control 0x1 out 72 [00000000 ...] reply [1e000000 ...] ok").
// With TQ_DEVICE_LOG=1 every call is also appended as such a line to
// "hardware/calls.log" under the device root.
std::string hostCallText(const HostCall& call);

// Host internal: records one call.
void hostCallLogAdd(HostCall call);
