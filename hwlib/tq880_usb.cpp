// The USB function: the "UFN1:" driver (on/off, status, mass-storage mask)
// and the client of the system's USB function bus.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/host_clock.h"
#include "host/host_debug.h"
#include "host/host_file.h"
#include "hwlib/tq880_internal.h"
#include "hwlib/tq880api.h"

HostDevice usbOpenFunctionBus();

namespace {

// The bus's published device class.
const char kUsbBusClassText[] = "E2BDC372-598F-4619-BC50-54B3F7848D35";

constexpr size_t kClientNameUnits = 128;

// The bus's answer to the current-client query.
struct UsbClientRecord {
    char16_t name[kClientNameUnits];  // NUL-terminated when shorter
    char16_t description[250];
};
static_assert(sizeof(UsbClientRecord) == 756, "bus client record");

// The client name the bus is sent.
struct UsbClientName {
    char16_t name[kClientNameUnits];
};
static_assert(sizeof(UsbClientName) == 256, "client-name buffer");

const char16_t kMassStorageClient[] = u"Mass_Storage_Class";
const char16_t kSerialClient[] = u"Serial_Class";

// Compared within the record's 128 units: a name without its NUL there is
// not the mass-storage client, and nothing past the field is read.
bool isMassStorage(const UsbClientRecord& record) {
    for (size_t i = 0; i < kClientNameUnits; ++i) {
        if (record.name[i] != kMassStorageClient[i]) return false;
        if (!kMassStorageClient[i]) return true;
    }
    return false;
}

constexpr uint32_t USB_STATUS = 3;
constexpr uint32_t USB_ENABLE = 4;
constexpr uint32_t USB_GET_MS_OBJECT = 9;
constexpr uint32_t USB_SET_MS_OBJECT = 10;

constexpr uint32_t kFullyUp = 7;
constexpr uint32_t kSwitchPauseMs = 1000;

}  // namespace

// The bus by its device class, opened for reading with read sharing, or -1.
HostDevice usbOpenFunctionBus() {
    // Each field is scanned at its own width, so nothing is written past it.
    HostGuid guid{};
    int fields = std::sscanf(kUsbBusClassText,
                             "%8" SCNx32 "-%4" SCNx16 "-%4" SCNx16 "-%2" SCNx8 "%2" SCNx8 "-%2" SCNx8 "%2" SCNx8
                             "%2" SCNx8 "%2" SCNx8 "%2" SCNx8 "%2" SCNx8,
                             &guid.data1, &guid.data2, &guid.data3, &guid.data4[0], &guid.data4[1], &guid.data4[2],
                             &guid.data4[3], &guid.data4[4], &guid.data4[5], &guid.data4[6], &guid.data4[7]);
    if (fields != 11) return HOST_INVALID_DEVICE;
    HostDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = sizeof info;
    HostDeviceSearch search = hostDeviceFindFirst(guid, &info);
    if (search == HOST_INVALID_DEVICE_SEARCH) return HOST_INVALID_DEVICE;
    info.busName[259] = 0;
    HostDevice bus = hostDeviceOpen(info.busName, HOST_GENERIC_READ, HOST_FILE_SHARE_READ, HOST_OPEN_EXISTING);
    hostDeviceFindClose(search);
    return bus;
}

int32_t usbOpenDevice() { return hwOpenFamily(theDeviceHandles.usb, u"UFN1:"); }
int32_t usbCloseDevice() { return hwCloseFamily(theDeviceHandles.usb); }

uint32_t usbGetStatus() {
    uint32_t status = 0;
    return hwRequest(theDeviceHandles.usb, USB_STATUS, &status, sizeof status) ? status : 0;
}

int32_t usbEnableFunction() { return hwSend32(theDeviceHandles.usb, USB_ENABLE, 1); }
int32_t usbDisableFunction() { return hwSend32(theDeviceHandles.usb, USB_ENABLE, 0); }

int32_t usbGetMSObject(uint32_t* mask) {
    if (!mask) return 0;
    return hwRequest(theDeviceHandles.usb, USB_GET_MS_OBJECT, mask, sizeof *mask);
}

int32_t usbSetMSObject(uint32_t* mask) {
    if (!mask) return 0;
    return hwRequest(theDeviceHandles.usb, USB_SET_MS_OBJECT, mask, sizeof *mask);
}

int32_t usbGetFunctionMode() {
    HostDevice bus = usbOpenFunctionBus();
    if (bus == HOST_INVALID_DEVICE) {
        char text[64];
        std::snprintf(text, sizeof text, "invalid usb handle, error = %d\r\n", static_cast<int>(hostGetLastError()));
        hostDebugOutputUtf8(text);
        return 0;
    }
    UsbClientRecord record{};
    uint32_t returned = 0;
    bool ok = hostDeviceIoControl(bus, HOST_USB_BUS_GET_CLIENT, nullptr, 0, &record, sizeof record, &returned);
    hostDeviceClose(bus);
    // Only a whole record counts.
    if (!ok || returned != sizeof record) return 0;
    return isMassStorage(record) ? 0 : 1;
}

int32_t usbSetFunctionMode(int32_t mode) {
    uint32_t status = usbGetStatus() & kFullyUp;
    if (status == kFullyUp) {
        usbDisableFunction();
        hostSleep(kSwitchPauseMs);
    }
    UsbClientName client{};
    const char16_t* name = mode ? kSerialClient : kMassStorageClient;
    for (size_t i = 0; name[i]; ++i) client.name[i] = name[i];
    bool switched = false;
    HostDevice bus = usbOpenFunctionBus();
    if (bus != HOST_INVALID_DEVICE) {
        uint32_t returned = 0;
        bool current = hostDeviceIoControl(bus, HOST_USB_BUS_SET_CLIENT, &client, sizeof client, nullptr, 0, &returned);
        bool preferred =
            hostDeviceIoControl(bus, HOST_USB_BUS_SET_DEFAULT_CLIENT, &client, sizeof client, nullptr, 0, &returned);
        switched = current && preferred;
        hostDeviceClose(bus);
    }
    if (status == kFullyUp) {
        hostSleep(kSwitchPauseMs);
        usbEnableFunction();
    }
    return switched;
}
