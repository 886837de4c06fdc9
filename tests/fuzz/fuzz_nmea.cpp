// One NMEA sentence, as the input loop hands it to the parser: at most a
// line buffer's worth of text from its '$', NUL-terminated. The records are
// allocated exactly, so a write past any of them shows.

#include <cstring>
#include <memory>

#include "common/platform/gps_protocol.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = size < GPS_NMEA_LINE - 1 ? size : GPS_NMEA_LINE - 1;
    std::unique_ptr<char[]> text(new char[n + 1]);
    std::memcpy(text.get(), data, n);
    text[n] = 0;

    auto fix = std::make_unique<GpsFix>();
    auto gsa = std::make_unique<GsaRecord>();
    auto gsv = std::make_unique<GsvTable>();
    auto detail = std::make_unique<GpsNmeaDetail>();
    const int kind = gpsParseNmeaDetail(text.get(), fix.get(), gsa.get(), gsv.get(), detail.get());
    FUZZ_CHECK(kind >= GPS_NMEA_BAD && kind <= GPS_NMEA_GGA);
    if (kind == GPS_NMEA_RMC) {
        int sinceStart = 0, once = 0;
        gpsApplyClockRules(*fix, detail->timeGiven && detail->dateGiven, &sinceStart, &once);
    }
    return 0;
}
