#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/host_clock.h"
#include "host/host_png.h"
#include "host/host_process.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tests/support/test_support.h"

namespace {

class Recorder : public CHostWindowHandler {
public:
    void OnMessage(const HostMessage& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(m);
    }
    std::vector<HostMessage> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    int count(uint32_t type, uint32_t key = 0) {
        int n = 0;
        for (const auto& m : take())
            if (m.type == type && (key == 0 || m.key == key)) ++n;
        return n;
    }
    std::mutex mutex;
    std::vector<HostMessage> messages;
};

struct HeadlessWindow : ::testing::Test {
    void SetUp() override {
        hostSetSetting("HEADLESS", "1");
        window = hostWindowCreate("Test", 240, 400, &recorder);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(hostWindowIsHeadless(window));
        loop = std::thread([this] { hostRunMessageLoop(window); });
    }
    void TearDown() override {
        hostWindowDestroy(window);
        loop.join();
        hostWindowRelease(window);
        hostSetSetting("HEADLESS", nullptr);
        hostClockReset();
    }
    void settle() { hostSleep(100); }
    Recorder recorder;
    HostWindow* window = nullptr;
    std::thread loop;
};

TEST_F(HeadlessWindow, ScriptedPenAndShortKeyPress) {
    std::string error;
    ASSERT_TRUE(hostRunInputScript(window, "# a tap and a short press\ntap 10 20\nkey L press 100\n", &error)) << error;
    settle();
    auto m = recorder.take();
    std::vector<uint32_t> types;
    for (const auto& x : m)
        if (x.type != HOST_MSG_PAINT) types.push_back(x.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{HOST_MSG_PEN_DOWN, HOST_MSG_PEN_UP, HOST_MSG_KEY_DOWN, HOST_MSG_KEY_UP}));
    EXPECT_EQ(m.back().key, static_cast<uint32_t>('L'));
    bool sawTap = false;
    for (const auto& x : m) sawTap |= x.type == HOST_MSG_PEN_DOWN && x.x == 10 && x.y == 20;
    EXPECT_TRUE(sawTap);
}

TEST_F(HeadlessWindow, HeldKeyAutoRepeatsLikeTheDriver) {
    hostClockSetSpeed(10);
    std::string error;
    // The "close" line holds R long enough for ten repeats, like the desktop
    // window's close button.
    ASSERT_TRUE(hostRunInputScript(window, "close\n", &error)) << error;
    settle();
    EXPECT_EQ(recorder.count(HOST_MSG_KEY_DOWN, 'R'), 1);
    EXPECT_GE(recorder.count(HOST_MSG_KEY_REPEAT, 'R'), 10);
    EXPECT_EQ(recorder.count(HOST_MSG_KEY_UP, 'R'), 1);
    auto m = recorder.take();
    EXPECT_EQ(m.back().type, static_cast<uint32_t>(HOST_MSG_KEY_UP)) << "no repeat after the release";
}

// The device runner's switch-off (Ctrl-C) reaches the program as a person
// holding the right key: down, the repeats of a long press, up.
TEST_F(HeadlessWindow, ASwitchOffRequestHoldsTheRightKey) {
    TempDeviceRoot root;
    hostClockSetSpeed(10);
    hostRequestSwitchOff();
    for (int i = 0; i < 300 && recorder.count(HOST_MSG_KEY_UP, 'R') == 0; ++i) hostSleep(100);
    EXPECT_EQ(recorder.count(HOST_MSG_KEY_DOWN, 'R'), 1);
    EXPECT_GE(recorder.count(HOST_MSG_KEY_REPEAT, 'R'), 10);
    EXPECT_EQ(recorder.count(HOST_MSG_KEY_UP, 'R'), 1);
    EXPECT_FALSE(hostSwitchOffRequested()) << "taken once";
}

TEST_F(HeadlessWindow, BadScriptLinesAreReported) {
    std::string error;
    EXPECT_FALSE(hostRunInputScript(window, "wait 1\nkey X down\n", &error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    const struct {
        const char* script;
        const char* error;
    } rows[] = {
        {"fly away\n", "line 1: unknown command 'fly'"},
        {"tap 1\n", "line 1: tap needs x and y"},
        {"# ok\nwait 5000000000\n", "line 2: wait needs milliseconds (0 to 2147483647)"},
        {"wait -1\n", "line 1: wait needs milliseconds (0 to 2147483647)"},
        {"key L press soon\n", "line 1: press needs a hold time of 0 ms or more"},
        {"tap 10 20 30\n", "line 1: unexpected '30' after tap"},
        {"drag 0 0 10 10 0\n", "line 1: drag takes 1 to 1000 steps"},
        {"pen hover 1 2\n", "line 1: unknown pen action 'hover'"},
        {"until\n", "line 1: until needs a file name"},
    };
    for (const auto& r : rows) {
        std::vector<HostInputCommand> commands;
        EXPECT_FALSE(hostParseInputScript(r.script, &commands, &error)) << r.script;
        EXPECT_EQ(error, r.error) << r.script;
    }
}

// The lines before a bad one still run; pen points beyond the display land
// on its edge, as the touch panel reports them.
TEST_F(HeadlessWindow, ScriptRunsUpToItsBadLineWithPenPointsOnTheDisplay) {
    std::string error;
    EXPECT_FALSE(hostRunInputScript(window, "tap -5 900\npen down 100000 3\nkey L sideways\ntap 1 1\n", &error));
    EXPECT_EQ(error, "line 3: unknown key action 'sideways'");
    settle();
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const auto& m : recorder.take())
        if (m.type == HOST_MSG_PEN_DOWN || m.type == HOST_MSG_PEN_UP) points.emplace_back(m.x, m.y);
    EXPECT_EQ(points, (std::vector<std::pair<int32_t, int32_t>>{{0, 399}, {0, 399}, {239, 3}}));
}

TEST_F(HeadlessWindow, PresentKeepsTheFrameWithTheOverlay) {
    std::vector<uint16_t> canvas(240 * 400, 0x1234);
    const uint16_t icon[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    const uint8_t mask[4] = {1, 0, 0, 1};
    HostOverlay overlay{icon, mask, 2, 2, 238, 398};
    hostWindowPresent(window, canvas.data(), 240 * 2, &overlay);
    EXPECT_EQ(hostWindowPresentCount(window), 1u);
    std::vector<uint16_t> frame;
    hostWindowFrame(window, &frame);
    EXPECT_EQ(frame[0], 0x1234);
    EXPECT_EQ(frame[398 * 240 + 238], 0xF800);
    EXPECT_EQ(frame[398 * 240 + 239], 0x1234);
    EXPECT_EQ(frame[399 * 240 + 239], 0xF800);
    std::string dir = makeTempDir("shot");
    ASSERT_TRUE(hostWindowSaveFrame(window, dir + "/f.png"));
    std::vector<uint16_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(hostReadPngRgb565(dir + "/f.png", &back, &w, &h));
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(back, frame);
    removeTree(dir);
}

}  // namespace

// Restores an environment variable the test changes.
struct SavedEnv {
    explicit SavedEnv(const char* n) : name(n), had(std::getenv(n) != nullptr), value(had ? std::getenv(n) : "") {}
    ~SavedEnv() { had ? setenv(name, value.c_str(), 1) : unsetenv(name); }
    const char* name;
    bool had;
    std::string value;
};

// Without a desktop the window must not fall back to SDL's memory drivers
// (an OpenGL stack for nothing seen): it runs headless and says so once,
// with how to give input and get frames.
TEST(DisplayChoice, NoReachableDisplayMeansHeadlessWithOneLine) {
    SavedEnv display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    hostSetSetting("HEADLESS", "0");
    ::testing::internal::CaptureStderr();
    HostWindow* window = hostWindowCreate("", 240, 400, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(hostWindowIsHeadless(window));
    hostWindowRelease(window);
    // A display that does not answer is no better than none, and the line
    // is not repeated for the second window.
    setenv("DISPLAY", ":247", 1);
    window = hostWindowCreate("", 240, 400, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(hostWindowIsHeadless(window));
    hostWindowRelease(window);
    std::string said = ::testing::internal::GetCapturedStderr();
    hostSetSetting("HEADLESS", nullptr);
    EXPECT_NE(said.find("runs headless"), std::string::npos) << said;
    EXPECT_NE(said.find("TQ_INPUT"), std::string::npos) << said;
    EXPECT_NE(said.find("shot"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(DisplayChoice, ScaleFitsTheDesktop) {
    struct Case {
        long long setting;
        int usableW, usableH;
        int scale;
    } cases[] = {
        {0, 1920, 1040, 2},   // 488 x 848 with a title bar fits
        {0, 1024, 740, 1},    // 1024 x 768 less a panel: 800 rows do not
        {0, 1280, 847, 1},    // just short of 808 + a title bar
        {0, 1280, 848, 2},
        {0, 0, 0, 2},         // unknown desktop
        {3, 1024, 740, 3},    // a setting wins, even when it does not fit
        {1, 1920, 1040, 1},
        {9, 1024, 740, 1},    // out of range: as if unset
        {-2, 1920, 1040, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostWindowFitScale(c.setting, c.usableW, c.usableH, 240, 400), c.scale)
            << "setting " << c.setting << " on " << c.usableW << " x " << c.usableH;
}
