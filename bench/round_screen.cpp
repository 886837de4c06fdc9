// A round-screen frame at 240 x 368 over the demo hole: the render thread's
// aimed render into the screen's canvas, and the paint handler's blit with
// the overlays (arrow, rings, markers, flag), displays, bottom bar and title
// buttons. The pictures are the catalogue's golf pictures at their sizes,
// in plain blended colours; the workers sleep on a slowed device clock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/draw/canvas.h"
#include "common/ui/widgets/ui_program_hooks.h"
#include "common/ui/widgets/widget_registry.h"
#include "common/ui/window/ui_api.h"
#include "common/ui/window/window_manager.h"
#include "golf/app/golf_globals.h"
#include "golf/app/holes/hole_image.h"
#include "golf/app/records/golf_settings.h"
#include "golf/app/root/golf_root_screen.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/round/round_screen.h"
#include "golf/course/course_session.h"
#include "golf/course/hole_frame.h"
#include "host/host_clock.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tools/bitmap_arc_writer.h"
#include "tools/course_writer.h"
#include "tools/device_catalogue.h"
#include "tools/hole_image_writer.h"

namespace {

// The first benchmark to call bench() builds a small device directory with pictures and one golf
// course, opens a headless window, loads the course and brings a round screen into mid-play with
// two position fixes. The benchmarks then share that screen and call its render or paint directly
// in their loops, without the event queue. The view they measure is a global that SetView applies
// to the screen, so each sets it before timing.
constexpr int kWidth = 240, kHeight = 400;
constexpr double kBaseLat = 35.5, kBaseLon = 139.5;

// The catalogue's golf sets at their sizes, half-transparent where blended.
std::vector<BitmapArcSet> golfSets() {
    std::vector<CatalogueEntry> entries;
    std::string error;
    // From the source tree, wherever the benchmark is started from inside it.
    bool read = false;
    // The candidates are tried in order until one can be read. The path from __FILE__ may be
    // relative to the build directory, hence the fallbacks from the working directory.
    for (const std::string& at : {(std::filesystem::path(__FILE__).parent_path() / "..").string(), std::string("."),
                                  std::string(".."), std::string("../..")})
        if (!read) read = toolReadCatalogue(at + "/tools/data/catalogue.tsv", &entries, &error);
    if (!read) {
        std::fprintf(stderr, "round-screen benchmark: %s\n", error.c_str());
        std::abort();
    }
    // The order counts: index 0 is MENU565 and index 1 MENU4444, and the loop below picks the set
    // by that index.
    std::vector<BitmapArcSet> sets = {{"MENU565", {}}, {"MENU4444", {}}};
    for (const CatalogueEntry& e : entries) {
        if (e.archive != "golf" || (e.set != "MENU565" && e.set != "MENU4444")) continue;
        BitmapArcSet& set = sets[e.set == "MENU565" ? 0 : 1];
        // Pictures are stored at their catalogue number, so number 7 needs 8 slots. The reference
        // below is taken after the resize, which may move the images.
        if (set.images.size() <= static_cast<size_t>(e.number)) set.images.resize(e.number + 1);
        BitmapArcImage& image = set.images[e.number];
        image.type = e.set == "MENU565" ? UI_IMAGE_RGB565_MASKED : UI_IMAGE_ARGB4444;
        // At least 1, because a width of 0 marks an unused slot in the loop further down.
        image.width = std::max(e.width, 1);
        image.height = std::max(e.height, 1);
        // In ARGB4444 the top four bits are the alpha, here 8 of 15, about half. Adding the number
        // gives pictures different colours, 0x8F89 for number 5, and leaves the alpha at 8 up to
        // number 123.
        image.pixels.assign(static_cast<size_t>(image.width) * image.height,
                            e.set == "MENU565" ? 0x39E7 : static_cast<uint16_t>(0x8F84 + e.number));
        image.drawn.assign(image.pixels.size(), 1);
    }
    // Numbers missing from the catalogue left slots of width 0; they become single pixels so that
    // the later pictures keep their numbers.
    for (BitmapArcSet& set : sets)
        for (BitmapArcImage& image : set.images)
            if (image.width == 0) {
                image.width = image.height = 1;
                image.pixels.assign(1, 0);
            }
    return sets;
}

// One club, one course, hole 1 with the demo drawing over a frame of about
// 300 x 600 m, its greens near the top of the drawing.
CourseDescSet demoClub(CHoleFrame* frame) {
    // Metres to degrees at this latitude: 600 m north is about 0.0054 degrees and 300 m east about
    // 0.0033.
    const double dLat = 600.0 / 111320.0, dLon = 300.0 / 90700.0;
    // Corners go clockwise from the north-west, with the base position as the south-west one. The
    // caller's frame is set here and used again to place the player.
    frame->SetCorners(kBaseLat + dLat, kBaseLon, kBaseLat + dLat, kBaseLon + dLon, kBaseLat, kBaseLon + dLon, kBaseLat,
                      kBaseLon);
    CourseDescHole hole;
    hole.par = 4;
    hole.hasFrame = true;
    // The corners are read back from the frame, so the stored hole and the conversions below use
    // the same geometry.
    for (int i = 0; i < 4; ++i) {
        hole.frame[i][0] = frame->GetCorner(i).Lat();
        hole.frame[i][1] = frame->GetCorner(i).Lon();
    }
    hole.hasImage = true;
    hole.image = holeImageDemo();
    // Fractions of the frame, across and then down from the top, ordered from the green nearest
    // the player to the farthest.
    const double greens[3][2] = {{0.55, 0.16}, {0.55, 0.133}, {0.55, 0.10}};
    for (int k = 0; k < 3; ++k) {
        double lat = 0, lon = 0;
        frame->FrameToGeo(greens[k][0], greens[k][1], &lat, &lon);
        hole.points.push_back({101 + k, lat, lon});
    }
    // A twentieth of 600 m puts the entrance 30 m north of the lower edge, halfway across.
    hole.entrances.push_back({kBaseLat + dLat / 20, kBaseLon + dLon / 2, 30});
    CourseDescCourse course;
    course.id = 1;
    course.name = course.nameE = "Demo";
    // push_back stores a copy, so hole, course and club must each be complete before they are
    // added to the next level.
    course.holes.push_back(hole);
    CourseDescClub club;
    club.id = 1;
    club.name = club.nameE = club.nameI = club.kana = "Demo Golf Club";
    club.baseLat = kBaseLat;
    club.baseLon = kBaseLon;
    // 0.01 degrees each way is wider than the hole's 0.0054 by 0.0033, so the hole lies within the
    // club's bounds.
    club.north = kBaseLat + 0.01, club.south = kBaseLat - 0.01, club.east = kBaseLon + 0.01, club.west = kBaseLon - 0.01;
    club.courses.push_back(course);
    CourseDescSet set;
    set.clubs.push_back(club);
    return set;
}

struct RoundBench {
    RoundBench() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tq-bench-round-XXXXXX";
        // mkdtemp overwrites the X characters in place and needs a writable, terminated buffer, so
        // the pattern is copied and a 0 appended.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        root = mkdtemp(buf.data()) ? buf.data() : "/tmp";
        hostSetDeviceRoot(root);
        hostSetSetting("HEADLESS", "1");
        // At this speed a device second lasts 100000 real seconds, more than a day.
        hostClockSetSpeed(0.00001);  // the workers sleep; the benchmark renders and paints
        std::string error;
        // The pictures and the course are written before the canvas and the session below open
        // them under the device root.
        if (!toolWriteBitmapArchive(root + "/bitmap.arc", golfSets(), &error)) std::abort();
        CHoleFrame frame;
        const CourseDescSet set = demoClub(&frame);
        if (!courseWriteSet(set, root + "/golf/data", &error)) std::abort();

        window = hostWindowCreate("", kWidth, kHeight, nullptr);
        canvas = std::make_unique<CCanvas>();
        canvas->Init("\\bitmap.arc", window, uiBusyIcon());
        manager = std::make_unique<CWindowManager>();
        manager->Init(canvas.get());
        uiSetWindowManager(manager.get());
        registry = std::make_unique<CWidgetRegistry>();
        theScreenWidth = kWidth;
        theScreenHeight = kHeight;
        theMenu565Images = canvas->OpenImageSet("MENU565");
        theMenu4444Images = canvas->OpenImageSet("MENU4444");
        settings = std::make_unique<CGolfSettings>();
        settings->SetDefaults();
        // The globals are plain pointers to objects owned here. They stay valid because bench()
        // doesn't delete this object.
        theGolfSettings = settings.get();
        session = std::make_unique<CCourseSession>("\\golf\\");
        if (session->LoadClub(1) != 1) std::abort();
        theCourseSession = session.get();
        theNoFixCount = 0;

        // The player two thirds of the way down the hole, one shot behind.
        double lat = 0, lon = 0;
        frame.FrameToGeo(0.5, 0.7, &lat, &lon);
        GpsFix fix = {};
        fix.valid = 1;
        fix.latitude = lat;
        fix.longitude = lon;
        fix.year = 2024, fix.month = 6, fix.day = 15, fix.hour = 1;
        // Published before the screen is created, so a position is already there when it starts.
        golfPublishSharedFix(fix);
        screen = new CRoundScreen(nullptr, 1, 0, 1);
        screen->Show();
        pump();
        // The key goes straight to the handler while the first fix, at 0.7 of the hole, is still
        // current. The next fix at 0.6 is 60 m nearer the greens.
        screen->OnKeyDown(UiEvent{UI_MSG_KEY_DOWN, screen->GetHandle(), 0, 1, UI_KEY_HOME, 0, 0});
        frame.FrameToGeo(0.5, 0.6, &fix.latitude, &fix.longitude);
        screen->TakeFix(fix);
        screen->UpdatePosition();
        screen->RenderNow();
        pump();
    }
    // Dispatches until the queue is empty, including events the handlers add. An event for which
    // GetEvent returns -1 is taken but not dispatched.
    void pump() {
        UiEvent event{};
        while (manager->HasPendingEvents())
            if (manager->GetEvent(&event) != -1) registry->Dispatch(event);
    }

    std::string root;
    HostWindow* window = nullptr;
    std::unique_ptr<CCanvas> canvas;
    std::unique_ptr<CWindowManager> manager;
    std::unique_ptr<CWidgetRegistry> registry;
    std::unique_ptr<CGolfSettings> settings;
    std::unique_ptr<CCourseSession> session;
    CRoundScreen* screen = nullptr;
};

RoundBench& bench() {
    static RoundBench* b = new RoundBench;  // kept to the end, as the program keeps its screens
    return *b;
}

void BM_RoundRenderAimed(benchmark::State& state) {
    RoundBench& b = bench();
    theRoundView = 0;
    b.screen->SetView();
    for (auto _ : state) {
        b.screen->RenderNow();
        benchmark::DoNotOptimize(b.screen->Canvas());
    }
}
BENCHMARK(BM_RoundRenderAimed)->Unit(benchmark::kMicrosecond);

void BM_RoundRenderWhole(benchmark::State& state) {
    RoundBench& b = bench();
    theRoundView = 1;
    b.screen->SetView();
    for (auto _ : state) {
        b.screen->RenderNow();
        benchmark::DoNotOptimize(b.screen->Canvas());
    }
    // Puts the aimed view back, so the shared screen isn't left in the whole-hole view.
    theRoundView = 0;
    b.screen->SetView();
}
BENCHMARK(BM_RoundRenderWhole)->Unit(benchmark::kMicrosecond);

// The paint handler alone: blit, overlays, displays, bar and title buttons.
void BM_RoundPaint(benchmark::State& state) {
    RoundBench& b = bench();
    theRoundView = 0;
    b.screen->SetView();
    // Renders once before timing, so the paint has a current picture of this view to blit.
    b.screen->RenderNow();
    const UiEvent paint{UI_MSG_PAINT, b.screen->GetHandle(), 0, 0, 0, 0, 0};
    for (auto _ : state) b.screen->Paint(paint);
    // The counters report what state was painted. Paint times are comparable only between runs
    // where these agree, as the overlays depend on it.
    state.counters["shots"] = b.screen->ShotCount();
    state.counters["offImage"] = b.screen->OffImage();
    state.counters["box"] = b.screen->Image()->HasBox();
}
BENCHMARK(BM_RoundPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
