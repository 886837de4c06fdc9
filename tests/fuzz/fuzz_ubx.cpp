// One UBX message: class and id from the first two bytes, the payload from
// the rest, at most the largest payload the input loop accepts.

#include <cstring>
#include <memory>

#include "common/platform/gps_protocol.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const int cls = in.Byte();
    const int id = in.Byte();
    const size_t n = in.size < GPS_UBX_MAX_PAYLOAD ? in.size : GPS_UBX_MAX_PAYLOAD;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[n ? n : 1]);
    std::memcpy(payload.get(), in.data, n);

    auto nav = std::make_unique<GpsUbxNav>();
    auto rxm = std::make_unique<GpsUbxRxmConfig>();
    auto version = std::make_unique<GpsUbxMonVer>();
    const int r = gpsDispatchUbx(cls, id, static_cast<int>(n), payload.get(), nav.get(), rxm.get(), version.get());
    FUZZ_CHECK(r == 0 || r == -1);
    FUZZ_CHECK(version->extensionCount <= 5);
    uint8_t sum[2];
    gpsUbxChecksum(static_cast<int>(n), payload.get(), sum);
    return 0;
}
