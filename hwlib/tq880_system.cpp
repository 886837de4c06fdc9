// The exports that open their driver per call (ANT radio, keys, idle time)
// and the system exports: device power, reboot, power-down, power-off alarm.

#include "host/host_power.h"
#include "host/host_registry.h"
#include "hwlib/tq880_internal.h"
#include "hwlib/tq880api.h"

namespace {

const char16_t kAnt[] = u"ANT1:";
const char16_t kKeys[] = u"KEY1:";
const char16_t kAlarmKey[] = u"ControlPanel\\Alarm";
const char16_t kAlarmValue[] = u"PowerOffAlarm";

int32_t antRequest(uint32_t code, uint8_t* record, uint32_t size) {
    if (!record) return 0;
    return hwPerCall(kAnt, code, record, size).request;
}

// The key driver's enable requests: the request and the close must both
// succeed, so that a refused request is never reported as done.
int32_t enableKey(uint32_t code, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    PerCallResult r = hwPerCall(kKeys, code, &v, sizeof v);
    return r.request && r.close;
}

}  // namespace

int32_t ConfigANTDevAddr(uint8_t* address) { return antRequest(4, address, 2); }
int32_t GetANTStatus(uint8_t* status) { return antRequest(3, status, 8); }
int32_t GetANTCon(uint8_t* config) { return antRequest(1, config, 4); }
int32_t SetANTCon(uint8_t* config) { return antRequest(2, config, 4); }

int32_t GetANTConStatus() {
    uint8_t status = 0;
    return hwPerCall(kAnt, 5, &status, 1).request ? status : 0;
}

uint32_t SetANTPower(int32_t on) { return hostSetDevicePower(kAnt, HOST_POWER_NAME, on ? HOST_D0 : HOST_D4); }

int32_t GetANTPower() {
    int state = HOST_D4;
    return hostGetDevicePower(kAnt, HOST_POWER_NAME, &state) == 0 && state == HOST_D0;
}

int32_t EnableButton(int32_t value) { return enableKey(1, value); }
int32_t EnableMenuButton(int32_t value) { return enableKey(2, value); }
int32_t EnablePowerButton(int32_t value) { return enableKey(3, value); }

uint32_t GetTQ880IdleTime() {
    // Opened beside the backlight family's own handle: drivers are shared.
    uint32_t idle = 0;
    return hwPerCall(u"BAK1:", 7, &idle, sizeof idle).request ? idle : 0;
}

int32_t TQ880Reboot() {
    for (HostRegKey root : {HOST_HKEY_LOCAL_MACHINE, HOST_HKEY_CLASSES_ROOT, HOST_HKEY_CURRENT_USER, HOST_HKEY_USERS})
        hostRegFlushKey(root);
    return hostKernelIoControl(HOST_IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr);
}

uint32_t TQ880PowerDown() { return hostSetSystemPowerState(nullptr, HOST_POWER_STATE_OFF, HOST_POWER_FORCE); }

void EnPowerOffAlarm(uint32_t value) {
    HostRegKey key = 0;
    if (hostRegOpenKey(HOST_HKEY_CURRENT_USER, kAlarmKey, HOST_KEY_ALL_ACCESS, &key) != 0) return;
    hostRegSetValue(key, kAlarmValue, HOST_REG_DWORD, &value, sizeof value);
    hostRegCloseKey(key);
}

uint32_t IsPowerOffAlarm() {
    HostRegKey key = 0;
    if (hostRegOpenKey(HOST_HKEY_CURRENT_USER, kAlarmKey, HOST_KEY_ALL_ACCESS, &key) != 0) return 0;
    uint32_t value = 0, type = 0, size = sizeof value;
    uint32_t error = hostRegQueryValue(key, kAlarmValue, &type, &value, &size);
    hostRegCloseKey(key);
    return error == 0 ? value : 0;
}

CTQ880API& CTQ880API::operator=(const CTQ880API&) { return *this; }
