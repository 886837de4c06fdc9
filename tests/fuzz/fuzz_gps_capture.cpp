// The whole GPS reader over the bytes of a receiver: the input replayed by
// the serial port's capture backend on a fast device clock, through the
// reader thread and the input loop of the protocol the first byte picks,
// until the line has been silent a while; then the receiver is stopped and
// joined as a program's end does it.

#include <cstring>
#include <memory>
#include <string>

#include "common/platform/gps_receiver.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kCapture = "capture.bin";
constexpr uint32_t kBaud = 9600;

// Reads the whole sentence the loop hands over, so an overread shows.
void rawSentence(const char* text, int length) {
    FUZZ_CHECK(length >= 0);
    volatile uint8_t sum = 0;
    for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + text[i]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzDeviceRoot();
    hostClockSetSpeed(1000.0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    fuzzWriteFile(kCapture, in.data, in.size);
    hostSetSetting("SERIAL_COM7", ("capture:" + fuzzDeviceRoot() + "/" + kCapture).c_str());

    theGpsConfig.protocol = choice % 3;
    theGpsConfig.baudRate = kBaud;
    theGpsConfig.tokyoDatum = (choice >> 2) & 1;
    std::memcpy(theGpsConfig.portName, u"COM7:", sizeof u"COM7:");
    theGpsHooks = GpsHooks{};
    theGpsHooks.chipKind = (choice >> 3) & 1;
    theGpsHooks.timeZoneHours = (choice >> 4) & 1 ? 9 : 0;
    theGpsHooks.rawSentence = rawSentence;

    auto receiver = std::make_unique<CGpsReceiver>();
    for (int i = 0; i < 2000 && !receiver->IsRunning(); ++i) hostSleep(1);
    // The replay's own length on the device clock, and a silent stretch.
    const uint32_t replayMs = static_cast<uint32_t>(in.size * 10 * 1000 / kBaud);
    const uint32_t end = hostTickCount() + replayMs + 3000;
    uint32_t sequence = 0;
    GpsFix fix;
    while (static_cast<int32_t>(end - hostTickCount()) > 0) {
        const uint32_t before = sequence;
        if (receiver->WaitNextFixTimeout(0, &fix, &sequence, 500) == 1) FUZZ_CHECK(sequence > before);
    }
    GsaRecord gsa;
    GsvTable gsv;
    receiver->GetGsa(&gsa);
    receiver->GetGsv(&gsv);
    receiver.reset();
    return 0;
}
