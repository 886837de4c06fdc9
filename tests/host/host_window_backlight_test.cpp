// The desktop window shows the display as bright as its simulated backlight:
// dark once the backlight has gone out after its time-out, dimmer at a low
// level, and bright again when an input wakes it. Runs under Xvfb, whose
// screen memory the test entry maps to a file (-fbdir), so the test reads
// back what a person would see.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/host_clock.h"
#include "host/host_device.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tests/support/test_support.h"

namespace {

// One pixel of the X screen from the server's memory-mapped frame buffer
// (an XWD file: a header of 32-bit fields, the colour map, then the rows).
bool screenPixel(const std::string& file, int x, int y, int* r, int* g, int* b) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100) return false;
    const bool bigHeader = bytes[7] == 7;  // file_version 7, read in either order
    auto field = [&](int i, bool big) {
        const unsigned char* p = &bytes[4 * i];
        return big ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                   : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    };
    const uint32_t headerSize = field(0, bigHeader), width = field(4, bigHeader), height = field(5, bigHeader);
    const bool bigPixels = field(7, bigHeader) == 1;  // byte_order MSBFirst
    const uint32_t bitsPerPixel = field(11, bigHeader), bytesPerLine = field(12, bigHeader);
    const uint32_t masks[3] = {field(14, bigHeader), field(15, bigHeader), field(16, bigHeader)};
    const uint32_t colours = field(19, bigHeader);
    if (bitsPerPixel != 32 || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return false;
    const size_t at = headerSize + size_t(colours) * 12 + size_t(y) * bytesPerLine + size_t(x) * 4;
    if (at + 4 > bytes.size()) return false;
    const unsigned char* p = &bytes[at];
    const uint32_t v = bigPixels ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                 : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    int* out[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        uint32_t m = masks[c], shift = 0;
        while (m && !(m & 1)) m >>= 1, ++shift;
        *out[c] = m ? static_cast<int>(((v >> shift) & m) * 255 / m) : 0;
    }
    return true;
}

TEST(SdlWindow, TheDisplayDarkensWithTheBacklight) {
    const char* fbdir = std::getenv("TQ_TEST_XVFB_FBDIR");
    if (!std::getenv("DISPLAY") || !fbdir || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb with its screen in a file and xdotool (run by the Xvfb test entry)";
    TempDeviceRoot root;
    hostSetSetting("PLATFORM", "device");
    hostSetSetting("HEADLESS", "0");
    hostSetSetting("SCALE", "1");
    // A fixed idle time stands for the time since the last input.
    ASSERT_TRUE(hostSetDeviceState("BAK1.record", "30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0"));
    ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", "1000"));

    std::promise<HostWindow*> made;
    std::thread loop([&] {
        HostWindow* own = hostWindowCreate("TqBacklightWindow", 240, 400, nullptr);
        made.set_value(own);
        hostRunMessageLoop(own);
    });
    HostWindow* window = made.get_future().get();
    ASSERT_FALSE(hostWindowIsHeadless(window)) << "the window did not open";
    const std::vector<uint16_t> white(240 * 400, 0xFFFF);
    hostWindowPresent(window, white.data(), 240 * 2, nullptr);
    std::string id = runProcess("xdotool search --sync --name '^TQ880 - ' | head -n 1").said;
    id.erase(id.find_last_not_of("\n") + 1);
    int left = -1, top = -1;
    const std::string where = runProcess("xdotool getwindowgeometry " + id).said;
    const size_t at = where.find("Position:");
    ASSERT_NE(at, std::string::npos) << where;
    ASSERT_EQ(std::sscanf(where.c_str() + at, "Position: %d,%d", &left, &top), 2) << where;
    const std::string screen = std::string(fbdir) + "/Xvfb_screen0";
    // The red channel of the display's middle, once it has settled near the
    // expected value (the window draws again within a tenth of a second).
    auto settlesAt = [&](int expected) {
        int r = -1, g = 0, b = 0;
        for (int i = 0; i < 100; ++i) {
            if (screenPixel(screen, left + HOST_WINDOW_FRAME + 120, top + HOST_WINDOW_FRAME + 200, &r, &g, &b) &&
                std::abs(r - expected) <= 8)
                return r;
            hostSleep(50);
        }
        return r;
    };
    struct Step {
        const char* record;
        const char* idleMs;
        int red;  // of 255 for a white frame
        const char* what;
    } steps[] = {
        {"30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "1000", 255, "lit at the normal level"},
        {"30 0 0 0 0 6 0 0 0 0 0 0 0 0 0 0 0 0", "30000", 20, "out after its time-out"},
        {"30 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0", "0", 117, "woken, at level 1"},
        {"0 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0", "999999", 255, "no time-out: never out"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(hostSetDeviceState("BAK1.record", s.record));
        ASSERT_TRUE(hostSetDeviceState("BAK1.idle_ms", s.idleMs));
        EXPECT_NEAR(settlesAt(s.red), s.red, 8) << s.what;
    }
    hostWindowDestroy(window);
    loop.join();
    hostWindowRelease(window);
    hostSetSetting("HEADLESS", nullptr);
    hostSetSetting("SCALE", nullptr);
    hostSetSetting("PLATFORM", nullptr);
}

}  // namespace
