// The cycling program as its own process, headless, driven by input scripts:
// start-up, the menus, the normal ending, the hand-over to the golf program
// and the start-up's refusals.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "cycling/app/cyc_shell.h"
#include "cycling/map/render/map_region.h"
#include "cycling/app/logs/track_log_reader.h"
#include "common/ui/storage/store_record.h"
#include "cycling/app/records/cyc_last_info.h"
#include "cycling/app/records/cyc_settings.h"
#include "cycling/app/values/trip_values.h"
#include "host/host_clock.h"
#include "host/host_png.h"
#include "host/host_process.h"
#include "tests/common/ui/golden.h"
#include "tests/cycling/app/logs/log_test_support.h"
#include "tests/support/test_support.h"
#include "cycling/map/archive/map_archive.h"
#include "cycling/map/archive/map_cache.h"
#include "cycling/map/archive/map_tiles.h"
#include "tools/cyc_records_writer.h"
#include "tools/device_catalogue.h"
#include "tools/device_data.h"
#include "tools/map_archive_writer.h"
#include "tools/map_search_writers.h"
#include "tools/map_section_writers.h"
#include "tools/map_town.h"
#include "tools/picture_painter.h"
#include "tools/track_generator.h"

namespace {

namespace fs = std::filesystem;

// Every picture and text of the program, drawn once for every test.
class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_data = new std::string(makeTempDir("shell-data"));
        std::vector<CatalogueEntry> all, used;
        std::string error;
        ASSERT_TRUE(toolReadCatalogue("../tools/data/catalogue.tsv", &all, &error)) << error;
        for (const CatalogueEntry& e : all)
            if (e.archive == "cycling") used.push_back(e);
        PicturePainter painter;
        ASSERT_TRUE(painter.Open(PictureFontFiles{}, &error)) << error;
        DeviceArchives archives;
        ASSERT_TRUE(toolBuildDeviceArchives(used, painter, &archives, &error)) << error;
        ASSERT_TRUE(toolWriteDeviceArchives(archives, *s_data + "/cycling", *s_data + "/golf", &error)) << error;
        writeMap(0x1700, *s_data + "/map1700.zfs");
        writeMap(0x1500, *s_data + "/map1500.zfs");
    }
    static void TearDownTestSuite() {
        removeTree(*s_data);
        delete s_data;
        s_data = nullptr;
    }
    static void writeMap(uint16_t nameIndexVersion, const std::string& path) {
        MapDescription map = mapDescribeTown();
        MapSearchDescription search;
        search.nameIndexVersion = nameIndexVersion;
        search.poiVersion = nameIndexVersion;
        mapAddSearchTiles(search, &map);
        CMapArchiveWriter writer;
        writer.SetName("Town");
        MapBuiltRoads roads;
        std::string error;
        ASSERT_TRUE(mapWriteMapSections(map, &writer, &roads, &error)) << error;
        ASSERT_TRUE(mapWriteSearchSections(map, roads, search, &writer, nullptr, &error)) << error;
        ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
    }

    // The data set in the root: both archives in "sd card" and the map.
    void install(uint16_t nameIndexVersion = 0x1700, const std::string& folder = "sd card") {
        fs::create_directories(root.hostPath(folder));
        for (const char* name : {"bitmap.arc", "string.arc"})
            fs::copy_file(*s_data + "/cycling/" + name, root.hostPath(folder + "/" + name),
                          fs::copy_options::overwrite_existing);
        fs::copy_file(*s_data + (nameIndexVersion == 0x1700 ? "/map1700.zfs" : "/map1500.zfs"),
                      root.hostPath(folder + "/navimap.zfs"), fs::copy_options::overwrite_existing);
    }

    // The last info of a start at the town's centre in every mode.
    void writeStartAtTownCentre() {
        const MapPosition savedOrigin = theMapOrigin;
        CMapArchive archive;
        ASSERT_EQ(archive.Open("\\sd card\\navimap.zfs"), 0);
        mapSetOrigin(archive.Header()->originLon / 100000.0, archive.Header()->originLat / 100000.0);
        double lon = 0, lat = 0;
        mapPointToDegrees(MAP_TOWN_CENTRE, &lon, &lat);
        mapSetOrigin(savedOrigin.lon, savedOrigin.lat);
        ToolLastInfo info;
        for (ToolLastInfoMode& mode : info.modes) {
            mode.longitude = static_cast<int32_t>(std::lround(lon * 1e6));
            mode.latitude = static_cast<int32_t>(std::lround(lat * 1e6));
        }
        ASSERT_TRUE(toolWriteLastInfo(root.hostPath("sd card/lastinfo.lxt"), info));
    }

    // A script at a device path that records its arguments.
    void installGolf() {
        root.writeFile("System/brisqual.exe", "#!/bin/sh\necho \"$@\" >> \"$TQ_ROOT/golf-ran.txt\"\n");
        ::chmod(root.hostPath("System/brisqual.exe").c_str(), 0755);
    }

    struct Run {
        int status = -1;
        std::string said;
    };
    // The program started with its script; finish() collects what it said.
    FILE* start(const std::string& script, const std::string& environment = "", const std::string& name = "input") {
        std::string input = root.hostPath(name + ".txt");
        std::ofstream(input) << script;
        std::string cmd = "TQ_HEADLESS=1 TQ_POWER_NO_EXIT= TQ_SERIAL_COM2= TQ_ROOT='" + root.path() + "' TQ_INPUT='" +
                          input + "' " + environment + " '" + TQ_TREVANO_S + "' 2>&1";
        return popen(cmd.c_str(), "r");
    }
    Run finish(FILE* out) {
        Run r;
        if (!out) return r;
        char buf[512];
        while (fgets(buf, sizeof buf, out)) r.said += buf;
        r.status = pclose(out);
        return r;
    }
    Run run(const std::string& script, const std::string& environment = "") { return finish(start(script, environment)); }
    // Waits for a file the program makes (a shot), a minute at most.
    bool waitFor(const std::string& relative) {
        for (int i = 0; i < 6000 && !root.exists(relative); ++i) hostSleep(10);
        return root.exists(relative);
    }
    // Tells a waiting script ("until") to go on.
    void signal(const std::string& relative) { root.writeFile(relative, ""); }
    int powerOffs() {
        std::string log = powerLog();
        int n = 0;
        for (size_t at = log.find("power-off"); at != std::string::npos; at = log.find("power-off", at + 1)) ++n;
        return n;
    }
    std::vector<uint16_t> pixels(const std::string& name) {
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(hostReadPngRgb565(shot(name), &px, &w, &h)) << name;
        return px;
    }
    std::string powerLog() { return root.exists("hardware/power.log") ? root.readFile("hardware/power.log") : ""; }
    std::string shot(const std::string& name) { return root.hostPath(name); }

    void expectGolden(const std::string& png, const std::string& golden) {
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(hostReadPngRgb565(png, &px, &w, &h)) << png;
        expectGoldenPixels(golden, px.data(), w, h, w);
    }
    // How many pixels of a band of rows differ from white.
    int inkInRows(const std::string& png, int top, int bottom) {
        std::vector<uint16_t> px;
        int w = 0, h = 0;
        if (!hostReadPngRgb565(png, &px, &w, &h)) return -1;
        int ink = 0;
        for (int y = top; y < bottom && y < h; ++y)
            for (int x = 0; x < w; ++x) ink += px[static_cast<size_t>(y) * w + x] != 0xFFFF;
        return ink;
    }

    TempDeviceRoot root;
    static std::string* s_data;
};
std::string* Shell::s_data = nullptr;

// The long right press: the window's close holds 'R' long enough.
constexpr char kLongRight[] = "key R press 1500\n";

TEST(ShellRegions, OnlyTheEditionsWithPartialCellsGetTheRegionLookup) {
    EXPECT_EQ(cycRegionLookupFor("K7302MRB2291Q"), &mapLookupRegion);
    EXPECT_EQ(cycRegionLookupFor("K7302MRB2207Q"), &mapLookupRegion);
    for (const char* other : {"K7302MRB2291", "K7302MRB2291QX", "", "OSM-TQ-0001"})
        EXPECT_EQ(cycRegionLookupFor(other), nullptr) << other;
    EXPECT_EQ(cycRegionLookupFor(nullptr), nullptr);
}

TEST_F(Shell, StartsOpensTheMenusAndEndsWithTheLongRightPress) {
    install();
    // Left key: the top menu; its first button: the search menu; back; the
    // second: the main menu; back; then the long press.
    std::string script = "wait 400\nshot " + shot("first.png") +
                         "\nkey L press 50\nwait 800\nshot " + shot("top.png") +
                         "\ntap 120 95\nwait 400\nshot " + shot("search.png") +
                         "\ntap 20 20\nwait 400\ntap 120 170\nwait 400\nshot " + shot("main.png") +
                         "\ntap 20 20\nwait 400\nshot " + shot("back.png") + "\n" + kLongRight;
    Run r = run(script);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_NE(powerLog().find("power-off"), std::string::npos) << r.said;
    // Last info written, in its 64-byte form.
    ASSERT_TRUE(root.exists("sd card/lastinfo.lxt")) << r.said;
    EXPECT_EQ(root.readFile("sd card/lastinfo.lxt").size(), 64u);
    EXPECT_TRUE(root.exists("sd card/bikecfg.ext"));

    expectGolden(shot("top.png"), "cycling_top_menu.png");
    expectGolden(shot("search.png"), "cycling_search_menu.png");
    // Back from the main menu shows the top menu again, as it was.
    std::vector<uint16_t> a, b;
    int w, h;
    ASSERT_TRUE(hostReadPngRgb565(shot("top.png"), &a, &w, &h));
    ASSERT_TRUE(hostReadPngRgb565(shot("back.png"), &b, &w, &h));
    EXPECT_EQ(a, b);
    EXPECT_GT(inkInRows(shot("main.png"), 60, 200), 1000) << "two buttons below the title";
}

TEST_F(Shell, NameIndexVersionDecidesTheSearchMenusFirstButton) {
    // Five buttons of 40 with 22 between them from y 62; four end a row
    // earlier, so the band of the fifth stays white.
    for (uint16_t version : {uint16_t(0x1700), uint16_t(0x1500)}) {
        install(version);
        Run r = run("wait 400\nkey L press 50\nwait 600\ntap 120 95\nwait 600\nshot " + shot("s.png") + "\n" +
                    kLongRight);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
        int fifthRow = inkInRows(shot("s.png"), 40 + 22 + 4 * 62, 40 + 22 + 4 * 62 + 40);
        if (version == 0x1700)
            EXPECT_GT(fifthRow, 500);
        else
            EXPECT_EQ(fifthRow, 0);
    }
}

TEST_F(Shell, HomeInASubScreenClosesEveryMenu) {
    install();
    // Top menu, main menu, its first button (a screen of its own), then
    // that screen's home button: back to the first screen, nothing reopened.
    Run r = run("wait 400\nshot " + shot("first.png") + "\nkey L press 50\nwait 600\ntap 120 170\nwait 400" +
                "\ntap 120 95\nwait 400\ntap 220 20\nwait 800\nshot " + shot("after.png") + "\n" + kLongRight);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    std::vector<uint16_t> a, b;
    int w, h;
    ASSERT_TRUE(hostReadPngRgb565(shot("first.png"), &a, &w, &h));
    ASSERT_TRUE(hostReadPngRgb565(shot("after.png"), &b, &w, &h));
    EXPECT_EQ(a, b) << r.said;
}

// A data screen left open opens again at the next start; the short left
// key closes it without forgetting that, so the start after opens it too.
// (The key's release then reaches the map, which opens the top menu.)
TEST_F(Shell, SavedDataScreenOpensAtStartAndTheLeftKeyKeepsItsFlag) {
    install();
    ToolLastInfo info;
    info.mode = 2;
    info.modes[2].dataScreen = 1;
    ASSERT_TRUE(toolWriteLastInfo(root.hostPath("sd card/lastinfo.lxt"), info));
    Run r = run("wait 600\nshot " + shot("start.png") + "\nkey L press 50\nwait 600\nshot " + shot("after.png") +
                "\n" + kLongRight);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    // The data screen's control band is its own grey; the map has none.
    auto bandPixels = [&](const std::string& name) {
        std::vector<uint16_t> px = pixels(name);
        int n = 0;
        for (size_t i = px.size() - 240 * 50; i < px.size(); ++i) n += px[i] == 42260;
        return n;
    };
    EXPECT_GT(bandPixels("start.png"), 240 * 10) << "the band, around its three controls" << r.said;
    EXPECT_LT(bandPixels("after.png"), 100) << "every screen closed";
    const std::string saved = root.readFile("sd card/lastinfo.lxt");
    ASSERT_EQ(saved.size(), 64u);
    EXPECT_EQ(saved[30], 2);
    EXPECT_EQ(saved[31 + 10 * 2], 1) << "the flag stays set";
}

TEST_F(Shell, ShortRightTogglesTheKeyLockAndItsOverlayCloses) {
    install();
    // Lock; the left key only keeps the overlay; it closes; unlock; the
    // left key opens the top menu again.
    Run r = run("wait 400\nshot " + shot("first.png") + "\nkey R press 50\nwait 400\nshot " + shot("locked.png") +
                "\nkey L press 50\nwait 400\nshot " + shot("held.png") + "\nwait 4500\nshot " + shot("gone.png") +
                "\nkey R press 50\nwait 400\nshot " + shot("unlocked.png") + "\nwait 4500\nkey L press 50\nwait 600" +
                "\nshot " + shot("top.png") + "\n" + kLongRight);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    auto read = [&](const char* name) {
        std::vector<uint16_t> px;
        int w, h;
        EXPECT_TRUE(hostReadPngRgb565(shot(name), &px, &w, &h)) << name;
        return px;
    };
    std::vector<uint16_t> first = read("first.png"), locked = read("locked.png");
    EXPECT_NE(first, locked) << "the overlay shows";
    EXPECT_EQ(read("held.png"), locked) << "the left key reaches nothing while locked";
    EXPECT_EQ(read("gone.png"), first) << "the overlay closes 3 s after its last restart";
    std::vector<uint16_t> unlocked = read("unlocked.png");
    EXPECT_NE(unlocked, first);
    EXPECT_NE(unlocked, locked) << "the unlocked picture";
    expectGolden(shot("top.png"), "cycling_top_menu.png");
}

TEST_F(Shell, HandOverStartsTheGolfProgramAndKeepsWhatWasSaved) {
    install();
    installGolf();
    Run r = run("wait 400\nkey L press 50\nwait 800\ntap 120 240\nwait 2000\n");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    for (int i = 0; i < 200 && !root.exists("golf-ran.txt"); ++i) hostSleep(10);
    EXPECT_EQ(root.readFile("golf-ran.txt"), "RELOAD\n") << r.said;
    EXPECT_EQ(powerLog().find("power-off"), std::string::npos);
    EXPECT_EQ(root.readFile("sd card/lastinfo.lxt").size(), 64u);

    // Without a golf program the switch still ends the program, still
    // without switching off.
    ::unlink(root.hostPath("System/brisqual.exe").c_str());
    r = run("wait 400\nkey L press 50\nwait 800\ntap 120 240\nwait 2000\n");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_EQ(powerLog().find("power-off"), std::string::npos);
    EXPECT_NE(r.said.find("could not be started"), std::string::npos) << r.said;
}

TEST_F(Shell, StartUpRefusals) {
    // No map archive: the storage message, exit code 0, no window.
    install();
    ::unlink(root.hostPath("sd card/navimap.zfs").c_str());
    Run r = run(kLongRight);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.said.find("check storage card"), std::string::npos) << r.said;

    // An unknown platform ends before anything else.
    install();
    r = run(kLongRight, "TQ_PLATFORM=other");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_NE(r.said.find("TQ_PLATFORM=other: not \"device\" or \"emulator\""), std::string::npos) << r.said;
    EXPECT_FALSE(root.exists("sd card/lastinfo.lxt"));

    // The emulator keeps its data in "\Storage Card".
    r = run(kLongRight, "TQ_PLATFORM=emulator");
    EXPECT_NE(r.said.find("check storage card"), std::string::npos) << r.said;
    install(0x1700, "Storage Card");
    fs::create_directories(root.hostPath("Storage Card/log"));
    r = run("wait 300\n" + std::string(kLongRight), "TQ_PLATFORM=emulator");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_TRUE(root.exists("Storage Card/lastinfo.lxt")) << r.said;
}

TEST_F(Shell, GolfButtonHiddenWhileTheGolfWindowExists) {
    install();
    // The class is held only once the top menu is open: the program's own
    // start waits while the golf program's window exists. The watcher
    // checks every 500 ms; the shot after the release leaves 100 ms more
    // for the check and the frame.
    FILE* p = start("wait 400\nkey L press 50\nwait 800\nshot " + shot("top.png") + "\nuntil " +
                    root.hostPath("held") + "\nwait 700\nshot " + shot("hidden.png") + "\nuntil " +
                    root.hostPath("released") + "\nwait 500\nshot " + shot("back.png") + "\n" + kLongRight);
    ASSERT_TRUE(p);
    bool shown = waitFor("top.png");
    EXPECT_TRUE(shown);
    ASSERT_TRUE(hostClaimWindowClass(CYC_GOLF_WINDOW_CLASS));
    signal("held");
    bool hidden = waitFor("hidden.png");
    hostReleaseWindowClass(CYC_GOLF_WINDOW_CLASS);
    signal("released");
    Run r = finish(p);
    ASSERT_TRUE(shown && hidden) << r.said;
    std::vector<uint16_t> top = pixels("top.png");
    EXPECT_NE(pixels("hidden.png"), top) << "the golf button goes while the golf program runs";
    EXPECT_EQ(pixels("back.png"), top) << "and comes back once it has gone";
    EXPECT_EQ(powerOffs(), 1) << r.said;
}

TEST_F(Shell, SecondStartOnlyBringsTheFirstToTheFront) {
    install();
    FILE* first = start("wait 300\nshot " + shot("up.png") + "\nuntil " + root.hostPath("second-done") + "\n" +
                        kLongRight);
    ASSERT_TRUE(first);
    bool up = waitFor("up.png");
    Run second = up ? finish(start(kLongRight, "", "second")) : Run{};
    // The running program's message loop takes the request.
    for (int i = 0; i < 6000 && root.exists(".run/Pelharen_s.front"); ++i) hostSleep(10);
    bool taken = !root.exists(".run/Pelharen_s.front");
    int offsAfterSecond = powerOffs();
    signal("second-done");
    Run r = finish(first);
    ASSERT_TRUE(up) << r.said;
    ASSERT_TRUE(WIFEXITED(second.status)) << second.said;
    EXPECT_EQ(WEXITSTATUS(second.status), 0);
    EXPECT_TRUE(taken) << "the first program answers the front request";
    EXPECT_EQ(offsAfterSecond, 0) << second.said;
    EXPECT_EQ(powerOffs(), 1) << r.said;
}

TEST_F(Shell, IdleQuitOnlyWithTheCableStatusPastTheGrace) {
    // The program sets the backlight time-out from its settings, 5 s by
    // default: the limit is 305000 ms.
    struct Case {
        const char* state;
        bool quits;
    } cases[] = {
        {"UFN1.cable = 1\nUFN1.enabled = 1\nBAK1.idle_ms = 305001\n", true},   // status 5
        {"UFN1.cable = 1\nUFN1.enabled = 0\nBAK1.idle_ms = 305001\n", true},   // status 1
        {"UFN1.cable = 1\nUFN1.enabled = 0\nBAK1.idle_ms = 305000\n", false},  // not past it
        {"UFN1.cable = 0\nBAK1.idle_ms = 900000\n", false},                    // status 4, then 0
    };
    install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        root.writeFile("hardware/devices.txt", c.state);
        ::unlink(root.hostPath("hardware/power.log").c_str());
        ::unlink(shot("late.png").c_str());
        // A program that quits by itself never reaches the shot.
        Run r = run(std::string(c.quits ? "wait 15000" : "wait 2500") + "\nshot " + shot("late.png") + "\n" +
                    kLongRight);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
        EXPECT_EQ(root.exists("late.png"), !c.quits) << r.said;
        EXPECT_EQ(powerOffs(), 1) << "one ending, however often the quit key comes\n" << r.said;
    }
}

TEST_F(Shell, FailingUsbDriverIsSaidAndTheProgramGoesOn) {
    install();
    root.writeFile("hardware/devices.txt", "UFN1.mode = absent\nBAK1.idle_ms = 900000\nUFN1.cable = 1\n");
    Run r = run("wait 600\nshot " + shot("alive.png") + "\n" + kLongRight);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_NE(r.said.find("usbOpenDevice : failed"), std::string::npos) << r.said;
    EXPECT_TRUE(root.exists("alive.png")) << "no watcher, so no idle quit either";
    EXPECT_EQ(powerOffs(), 1) << r.said;
}

TEST_F(Shell, EmulatorReadsGpsOnCom7At9600AndCallsNoDevice) {
    install(0x1700, "Storage Card");
    fs::create_directories(root.hostPath("Storage Card/log"));
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    // The program sets the line up when its receiver opens the port.
    FILE* p = start("until " + root.hostPath("port-seen") + "\n" + kLongRight,
                    "TQ_PLATFORM=emulator TQ_DEVICE_LOG=1 TQ_SERIAL_COM7='" + slave + "'");
    ASSERT_TRUE(p);
    speed_t speed = 0;
    for (int i = 0; i < 6000 && speed != B9600; ++i) {
        int fd = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) speed = ::cfgetispeed(&t);
        if (fd >= 0) ::close(fd);
        if (speed != B9600) hostSleep(10);
    }
    signal("port-seen");
    Run r = finish(p);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_EQ(speed, B9600) << r.said;
    EXPECT_TRUE(root.exists("Storage Card/lastinfo.lxt")) << r.said;
    std::string calls = root.exists("hardware/calls.log") ? root.readFile("hardware/calls.log") : "";
    EXPECT_EQ(calls.find("UFN1"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("BAK1"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("GPS1"), std::string::npos) << calls;
}

// ---- Every menu entry ----------------------------------------------------------------

// What a tap on an entry does, and how the walk comes back from it.
enum class EntryTap {
    Opens,     // a screen of its own; its back button (or the given point) returns
    Toggles,   // the entry's own picture changes; a second tap changes it back
    Nothing,   // nothing at all on this host
    HandsOver  // the golf program starts and this one ends: the walk's last entry
};
struct MenuEntry {
    const char* name;
    int x, y;
    EntryTap tap;
    int backX = 20, backY = 20;
};
struct MenuWalk {
    const char* name;
    std::string reach;  // from the map to the menu
    std::vector<MenuEntry> entries;
};

constexpr char kToTopMenu[] = "key L press 50\nwait 800\n";
const std::string kToMainMenu = std::string(kToTopMenu) + "tap 120 170\nwait 700\n";
const std::string kToSearchMenu = std::string(kToTopMenu) + "tap 120 95\nwait 900\n";
const std::string kToSettings = kToMainMenu + "tap 120 91\nwait 900\n";
// The settings list shows five rows a page; a row's value picture answers.
const std::string kToSettingsPage2 = kToSettings + "tap 225 380\nwait 600\n";
const std::string kToSettingsPage3 = kToSettingsPage2 + "tap 225 380\nwait 600\n";
int settingsValueY(int row) { return 40 + (row % 5) * 72 + 39; }

const std::vector<MenuWalk>& menuWalks() {
    static const std::vector<MenuWalk> walks = {
            {"TopMenu", kToTopMenu,
             {{"search menu", 120, 95, EntryTap::Opens},
              {"main menu", 120, 170, EntryTap::Opens},
              {"golf program", 120, 240, EntryTap::HandsOver}}},
            {"MainMenu", kToMainMenu,
             {{"system settings", 120, 91, EntryTap::Opens}, {"map panels", 120, 163, EntryTap::Opens}}},
            {"SearchMenu", kToSearchMenu,
             {{"name search", 120, 82, EntryTap::Opens},
              {"genre search", 120, 144, EntryTap::Opens},
              {"phone search", 120, 206, EntryTap::Opens},
              {"address search", 120, 268, EntryTap::Opens},
              {"position memos", 120, 330, EntryTap::Opens}}},
            {"SettingsPage1", kToSettings,
             {{"12-hour clock", 40, settingsValueY(0), EntryTap::Toggles},
              {"backlight auto-off", 40, settingsValueY(1), EntryTap::Toggles},
              // The row is selected now: its gauge opens the time-out entry.
              {"backlight time-out", 97, settingsValueY(1) + 2, EntryTap::Opens},
              {"heading-up map", 40, settingsValueY(2), EntryTap::Toggles},
              {"compass heading", 40, settingsValueY(3), EntryTap::Toggles},
              {"snap to road", 40, settingsValueY(4), EntryTap::Toggles}}},
            {"SettingsPage2", kToSettingsPage2,
             {{"key click", 40, settingsValueY(5), EntryTap::Toggles},
              {"GPS satellites", 40, settingsValueY(6), EntryTap::Opens},
              // The device's OS calibrates the touch screen; the host has none.
              {"touch calibration", 40, settingsValueY(7), EntryTap::Nothing},
              {"compass calibration", 40, settingsValueY(8), EntryTap::Opens},
              // The question's "No".
              {"factory reset", 40, settingsValueY(9), EntryTap::Opens, 65, 225}}},
            {"SettingsPage3", kToSettingsPage3,
             {{"version", 40, settingsValueY(10), EntryTap::Opens},
              {"the empty last row", 40, settingsValueY(11), EntryTap::Nothing}}},
    };
    return walks;
}

void PrintTo(const MenuWalk& walk, std::ostream* out) { *out << walk.name; }

class ShellMenus : public Shell, public ::testing::WithParamInterface<MenuWalk> {};

// Each entry of the menu, tapped in turn: a screen of its own opens (its
// title or own picture drawn over the menu) and its back button brings the
// menu back as it was; a switch changes its row and changes back; an entry
// left without its screen fails here.
TEST_P(ShellMenus, EveryEntryDoesItsDutyAndComesBack) {
    const MenuWalk& walk = GetParam();
    install();
    installGolf();
    // One memo, so that the memo list is open to the walk.
    ToolBikeCfg cfg;
    ToolPosMemo memo;
    memo.longitude = 139824320;
    memo.latitude = 35668530;
    memo.name = u"Station";
    cfg.memos.memos.push_back(memo);
    ASSERT_TRUE(toolWriteBikeCfg(root.hostPath("sd card/bikecfg.ext"), cfg));

    std::string script = "wait 600\n" + walk.reach + "shot " + shot("menu.png") + "\n";
    bool handsOver = false;
    for (size_t i = 0; i < walk.entries.size(); ++i) {
        const MenuEntry& e = walk.entries[i];
        const std::string n = std::to_string(i);
        script += "tap " + std::to_string(e.x) + " " + std::to_string(e.y) + "\nwait 900\n";
        if (e.tap == EntryTap::HandsOver) {
            handsOver = true;
            break;
        }
        script += "shot " + shot("open-" + n + ".png") + "\n";
        if (e.tap == EntryTap::Opens)
            script += "tap " + std::to_string(e.backX) + " " + std::to_string(e.backY) + "\nwait 800\n";
        else if (e.tap == EntryTap::Toggles)
            script += "tap " + std::to_string(e.x) + " " + std::to_string(e.y) + "\nwait 600\n";
        script += "shot " + shot("back-" + n + ".png") + "\n";
    }
    if (!handsOver) script += kLongRight;
    Run r = run(script);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;

    const std::vector<uint16_t> menu = pixels("menu.png");
    ASSERT_EQ(menu.size(), 240u * 400u) << r.said;
    // A title picture in the middle of the title band, or a picture of the
    // screen's own below it.
    auto drawsItsOwn = [](const std::vector<uint16_t>& px) {
        int title = 0, body = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 240; ++x) {
                const bool ink = px[static_cast<size_t>(y) * 240 + x] != 0xFFFF;
                if (y < 40 && x >= 50 && x < 190) title += ink;
                if (y >= 40) body += ink;
            }
        return title > 150 || body > 2000;
    };
    for (size_t i = 0; i < walk.entries.size(); ++i) {
        const MenuEntry& e = walk.entries[i];
        SCOPED_TRACE(e.name);
        if (e.tap == EntryTap::HandsOver) {
            for (int k = 0; k < 200 && !root.exists("golf-ran.txt"); ++k) hostSleep(10);
            EXPECT_EQ(root.exists("golf-ran.txt") ? root.readFile("golf-ran.txt") : "", "RELOAD\n") << r.said;
            continue;
        }
        const std::vector<uint16_t> opened = pixels("open-" + std::to_string(i) + ".png");
        const std::vector<uint16_t> back = pixels("back-" + std::to_string(i) + ".png");
        if (e.tap == EntryTap::Nothing) {
            EXPECT_TRUE(opened == menu) << "the tap changed something";
        } else {
            EXPECT_FALSE(opened == menu) << "the tap opened or changed nothing";
            if (e.tap == EntryTap::Opens) {
                EXPECT_TRUE(drawsItsOwn(opened)) << "a blank page";
            }
        }
        EXPECT_TRUE(back == menu) << "the way back does not return to the menu as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Cycling, ShellMenus, ::testing::ValuesIn(menuWalks()),
                         [](const ::testing::TestParamInfo<MenuWalk>& info) { return std::string(info.param.name); });

// The map panels end to end: from the main menu two panels and the heading
// in the right one, left with the home button; the choice is in the file and
// on the map.
TEST_F(Shell, MapPanelsChosenFromTheMainMenuReachTheFileAndTheMap) {
    install();
    writeStartAtTownCentre();
    ToolBikeCfg cfg;
    for (ToolSettingsMode& mode : cfg.settings.modes) {
        mode.display[0] = 0;                       // no panels
        mode.display[1] = CYC_VALUE_SPEED;         // the first panel's kind
        mode.display[2] = CYC_VALUE_DESTINATION_BEARING;
    }
    ASSERT_TRUE(toolWriteBikeCfg(root.hostPath("sd card/bikecfg.ext"), cfg));
    // The scale bar shows the layout buttons; zoom-in twice gives two
    // panels; the right one's kind button, then the heading.
    const std::string script = "wait 800\n" + kToMainMenu + "tap 120 163\nwait 900\nshot " + shot("none.png") +
                               "\ntap 41 374\nwait 500\ntap 50 276\nwait 500\ntap 50 276\nwait 500\nshot " +
                               shot("two.png") + "\ntap 180 93\nwait 700\ntap 120 140\nwait 900\nshot " +
                               shot("chosen.png") + "\ntap 220 20\nwait 1200\nshot " + shot("map.png") + "\n" +
                               kLongRight;
    Run r = run(script);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.said;
    EXPECT_FALSE(pixels("two.png") == pixels("none.png")) << "two panels";
    EXPECT_FALSE(pixels("chosen.png") == pixels("two.png")) << "the right panel's kind";

    CRecordStore store;
    ASSERT_EQ(store.Open("\\sd card\\bikecfg.ext"), 1);
    CRecordStore* const savedStore = theRecordStore;
    theRecordStore = &store;
    CSettings saved;
    const int32_t loaded = saved.Load();
    theRecordStore = savedStore;
    ASSERT_NE(loaded, 0);
    const DisplayConfig& walk = saved.display[CYC_ACTIVITY_WALK];  // the last info's mode
    EXPECT_EQ(walk.mapLayout, 2);
    EXPECT_EQ(walk.mapKinds[0], CYC_VALUE_SPEED);
    EXPECT_EQ(walk.mapKinds[1], CYC_VALUE_HEADING);
    EXPECT_EQ(saved.display[CYC_ACTIVITY_BIKE].mapLayout, 0) << "the other modes keep theirs";
    expectGolden(shot("map.png"), "cycling_main_map_panels_chosen.png");
}

// Files below a folder of the root whose names end in `suffix`.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (entry.is_regular_file() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(name);
    }
    return out;
}

// A ride through the town's streets from its centre, written as the
// receiver sends it, and a start there with automatic start in every mode.
class ShellRide : public Shell {
protected:
    void SetUp() override {
        install();
        fs::create_directories(root.hostPath("sd card/log"));
        const MapPosition savedOrigin = theMapOrigin;
        CMapArchive archive;
        ASSERT_EQ(archive.Open("\\sd card\\navimap.zfs"), 0);
        mapSetOrigin(archive.Header()->originLon / 100000.0, archive.Header()->originLat / 100000.0);
        CMapBlockCache cache;
        CTileIndex index;
        CJunctionTable junctions;
        CLinkTable links;
        ASSERT_EQ(cache.Init(&archive, 1u << 22, archive.SectionCount()), 0);
        ASSERT_EQ(index.Open(&cache), 0);
        ASSERT_EQ(junctions.Open(&cache, &index), 0);
        ASSERT_EQ(links.Open(&cache, &index), 0);
        std::vector<TrackLeg> legs;
        std::string error;
        ASSERT_TRUE(trackRouteFromNetwork(&junctions, &links, MAP_TOWN_CENTRE, 1500, 3, &legs, &error)) << error;
        TrackOptions options;
        options.kmh = 25;
        options.maxSeconds = 200;
        fixes = trackGenerate(legs, options);
        ASSERT_GT(fixes.size(), 100u);
        root.writeFile("ride.nmea", trackToNmea(fixes, true));

        ToolBikeCfg cfg;
        for (ToolSettingsMode& mode : cfg.settings.modes) mode.pauseLap[9] = 1;  // automatic start
        ASSERT_TRUE(toolWriteBikeCfg(root.hostPath("sd card/bikecfg.ext"), cfg));
        mapSetOrigin(savedOrigin.lon, savedOrigin.lat);
        writeStartAtTownCentre();
        m_origin = {archive.Header()->originLon / 100000.0, archive.Header()->originLat / 100000.0};
    }
    std::string replay() const { return "TQ_SERIAL_COM2_TREVANO_S='capture:" + root.hostPath("ride.nmea") + "'"; }
    // The saved position of the current mode, as a map point.
    MapPoint savedPosition() {
        const MapPosition savedOrigin = theMapOrigin;
        mapSetOrigin(m_origin.lon, m_origin.lat);
        CLastInfo info;
        EXPECT_EQ(info.Load("\\sd card\\lastinfo.lxt"), 1);
        mapSetOrigin(savedOrigin.lon, savedOrigin.lat);
        return info.position[info.mode % CYC_ACTIVITY_COUNT];
    }
    // Map units from p to the nearest point of the ride.
    double distanceToRide(MapPoint p) const {
        double best = 1e18;
        for (const TrackFix& f : fixes)
            best = std::min(best, std::hypot(double(f.truePosition.x - p.x), double(f.truePosition.y - p.y)));
        return best;
    }
    std::vector<TrackFix> fixes;
    MapPosition m_origin{};
};

TEST_F(ShellRide, ReplayedRideMovesTheMapAndTheLongRightPressStopsAndExportsTheLog) {
    // The ride comes at its receiver's pace, a fix a second: twenty seconds
    // of it, on a clock twice as fast.
    Run r = run("wait 3000\nshot " + shot("early.png") + "\nwait 17000\nshot " + shot("late.png") + "\n" +
                    kLongRight,
                replay() + " TQ_CLOCK_SPEED=2");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    EXPECT_EQ(powerOffs(), 1) << r.said;
    EXPECT_NE(pixels("early.png"), pixels("late.png")) << "the map moves under the mark";

    // The last shown position lies on the ride, well away from its start.
    const MapPoint end = savedPosition();
    EXPECT_LT(distanceToRide(end), 40.0) << end.x << "," << end.y;
    EXPECT_GT(std::hypot(double(end.x - fixes.front().truePosition.x), double(end.y - fixes.front().truePosition.y)),
              100.0);

    // Automatic start opened a log; the ending stopped and exported it.
    const std::vector<std::string> logs = filesEndingIn(root.hostPath("sd card"), ".blg");
    const std::vector<std::string> gpx = filesEndingIn(root.hostPath("sd card"), ".gpx");
    ASSERT_EQ(logs.size(), 1u) << r.said;
    ASSERT_EQ(gpx.size(), 1u) << r.said;
    std::ifstream in(gpx[0]);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t points = 0;
    for (size_t at = document.find("<trkpt"); at != std::string::npos; at = document.find("<trkpt", at + 1)) ++points;
    EXPECT_GE(points, 10u) << document.substr(0, 2000);
}

TEST_F(ShellRide, HandOverKeepsTheRunningLogsPointsOnDiskWithoutExportingIt) {
    installGolf();
    Run r = run("wait 5000\nkey L press 50\nwait 800\ntap 120 240\nwait 2000\n", replay());
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    for (int i = 0; i < 200 && !root.exists("golf-ran.txt"); ++i) hostSleep(10);
    EXPECT_EQ(root.readFile("golf-ran.txt"), "RELOAD\n") << r.said;
    EXPECT_EQ(powerOffs(), 0) << r.said;
    EXPECT_TRUE(filesEndingIn(root.hostPath("sd card"), ".gpx").empty()) << "the log stays open, unexported";

    const std::vector<std::string> logs = filesEndingIn(root.hostPath("sd card"), ".blg");
    ASSERT_EQ(logs.size(), 1u) << r.said;
    std::string device = logs[0].substr(root.path().size());
    std::replace(device.begin(), device.end(), '/', '\\');
    std::u16string path(device.begin(), device.end());
    CTrackLogReader reader;
    ASSERT_EQ(reader.Open(0, path.c_str(), 1), 1) << device;
    const std::vector<DecodedPoint> points = logDecode(&reader);
    EXPECT_GE(points.size(), 5u) << "the buffered points were written before the hand-over";
}

TEST_F(ShellRide, KestrumStartsItOnTheMapAndTheLeftKeyOpensTheTopMenu) {
    ASSERT_EQ(::symlink(TQ_TREVANO_S, root.hostPath("sd card/TREVANO.exe").c_str()), 0);
    // Kestrum ends once it started the program, which inherits the script
    // and the output: reading to the end waits for both.
    std::string script = "wait 1500\nshot " + shot("map.png") + "\nkey L press 50\nwait 800\nshot " + shot("top.png") +
                         "\n" + kLongRight;
    std::ofstream(root.hostPath("input.txt")) << script;
    const std::string cmd = "TQ_HEADLESS=1 TQ_POWER_NO_EXIT= TQ_SERIAL_COM2= TQ_ROOT='" + root.path() +
                            "' TQ_INPUT='" + root.hostPath("input.txt") + "' '" TQ_KESTRUM "' 2>&1";
    Run r = finish(popen(cmd.c_str(), "r"));
    ASSERT_TRUE(WIFEXITED(r.status)) << r.said;
    for (int i = 0; i < 6000 && powerOffs() == 0; ++i) hostSleep(10);
    EXPECT_EQ(powerOffs(), 1) << r.said;
    ASSERT_TRUE(root.exists("map.png")) << r.said;
    EXPECT_GT(inkInRows(shot("map.png"), 120, 340), 10000) << "the map fills the screen";
    expectGolden(shot("top.png"), "cycling_top_menu.png");
}

// The device as `run demo` starts it: the runner, the start-up program and
// the cycling program it starts, headless. Ctrl-C at the terminal switches
// the device off as holding the right key does.
TEST_F(ShellRide, CtrlCAtTheDeviceRunnerSwitchesTheDeviceOffCleanly) {
    ASSERT_EQ(::symlink(TQ_TREVANO_S, root.hostPath("sd card/TREVANO.exe").c_str()), 0);
    const std::string said = root.hostPath("said.txt"), ride = root.hostPath("ride.nmea");
    // The automatic start opens a log once the ride moves; ten seconds of
    // it go into the log before the person presses Ctrl-C.
    const std::string input = root.hostPath("input.txt");
    std::ofstream(input) << "wait 10000\nshot " << shot("riding.png") << "\n";
    const pid_t runner = ::fork();
    if (runner == 0) {
        // The terminal's foreground job: a process group of its own.
        ::setpgid(0, 0);
        for (const char* name : {"TQ_POWER_NO_EXIT", "TQ_SERIAL_COM2", "TQ_SAID"}) ::unsetenv(name);
        ::setenv("TQ_ROOT", root.path().c_str(), 1);
        ::setenv("TQ_HEADLESS", "1", 1);
        ::setenv("TQ_CLOCK_SPEED", "2", 1);
        ::setenv("TQ_INPUT", input.c_str(), 1);
        ::setenv("TQ_SERIAL_COM2_TREVANO_S", ("capture:" + ride).c_str(), 1);
        if (!std::freopen(said.c_str(), "w", stderr) || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) ::_exit(126);
        ::execl(TQ_DEVICE, TQ_DEVICE, TQ_KESTRUM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(runner, 0);
    ::setpgid(runner, runner);
    if (!waitFor("riding.png")) {
        ::kill(-runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
        FAIL() << "the program did not run\n" << root.readFile("said.txt");
    }
    EXPECT_EQ(powerOffs(), 0);
    ASSERT_EQ(::kill(-runner, SIGINT), 0);

    int status = -1;
    for (int i = 0; i < 6000 && ::waitpid(runner, &status, WNOHANG) == 0; ++i) hostSleep(10);
    if (::waitpid(runner, &status, WNOHANG) == 0) {
        ::kill(-runner, SIGKILL);
        ::waitpid(runner, &status, 0);
        FAIL() << "the device did not switch off\n" << root.readFile("said.txt");
    }
    const std::string words = root.readFile("said.txt");
    ASSERT_TRUE(WIFEXITED(status)) << words;
    EXPECT_EQ(WEXITSTATUS(status), 0) << words;
    EXPECT_NE(words.find("switching off (SIGINT)"), std::string::npos) << words;
    EXPECT_NE(words.find("device: switched off"), std::string::npos) << words;
    EXPECT_EQ(powerOffs(), 1) << words;
    // The running log was stopped and exported on the way out.
    const std::vector<std::string> gpx = filesEndingIn(root.hostPath("sd card"), ".gpx");
    ASSERT_EQ(gpx.size(), 1u) << words;
    std::ifstream in(gpx[0]);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t points = 0;
    for (size_t at = document.find("<trkpt"); at != std::string::npos; at = document.find("<trkpt", at + 1)) ++points;
    EXPECT_GE(points, 5u) << document.substr(0, 2000);
    EXPECT_NE(document.find("</gpx>"), std::string::npos);
}

}  // namespace
