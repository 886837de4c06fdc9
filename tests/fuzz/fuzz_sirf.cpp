// One SiRF binary payload as the input loop cuts it out of a frame (at most
// the loop's buffer less the frame's start, length and checksum bytes).

#include <cstring>
#include <memory>

#include "common/platform/gps_protocol.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = size < GPS_SIRF_BUFFER - 8 ? size : GPS_SIRF_BUFFER - 8;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[n ? n : 1]);
    std::memcpy(payload.get(), data, n);

    auto fix = std::make_unique<GpsFix>();
    auto params = std::make_unique<GpsSirfNavParams>();
    auto tracker = std::make_unique<GpsSirfTracker>();
    const int kind = gpsDispatchSirf(static_cast<int>(n), payload.get(), fix.get(), params.get(), tracker.get());
    FUZZ_CHECK(kind >= -1 && kind <= 2);
    if (kind == 2) FUZZ_CHECK(tracker->channelCount <= 12);
    uint8_t sum[2];
    gpsSirfChecksum(static_cast<int>(n), payload.get(), sum);
    FUZZ_CHECK((sum[0] & 0x80) == 0);  // a 15-bit sum
    return 0;
}
