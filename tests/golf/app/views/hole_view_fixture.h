#pragma once
// Hole views over a written club: a course session on a club whose holes
// have frames, drawings and green points, picked so that pixels and
// positions are easy to tell apart, and plain-coloured pictures for every
// picture the views draw.
//
// Every drawing is 120 x 114 units: on the 240 x 288 window of a golf screen
// the fit scale is 2, so the drawing fills x 0..240, y 0..228 exactly and a
// window point (x, y) lies at (x / 240, y / 228) of the hole's frame.

#include <cstring>
#include <memory>
#include <vector>

#include "golf/app/golf_globals.h"
#include "golf/app/root/golf_status_bar.h"
#include "golf/app/views/hole_view_core.h"
#include "golf/course/course_session.h"
#include "tests/golf/app/widgets/golf_widget_fixture.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/hole_image_writer.h"

namespace viewpic {
constexpr Rgb565 kRough = 0x2A04, kFairway = 0x4E09, kGreen = 0x07E8, kOtherGreen = 0x05E0;
constexpr Rgb565 kBar = 0x18C3, kCentre = 0xFFE0, kArrow = 0xF81F, kPoint = 0xF800, kShot = 0x001F,
                 kFlag = 0xFD20, kPanel = 0x8410, kGreenPanel = 0x8C51, kHoleDigit = 0xC618, kHoleSign = 0x7BEF,
                 kSideButton = 0x39E7, kTitle = 0x528A, kTitlePressed = 0x94B2, kSmallDigit = 0xFFFF;
constexpr int kWindowW = 240, kWindowH = 288;
}  // namespace viewpic

// Where the frames lie: P0 the north-west corner, u eastwards over 120 m,
// v southwards over 228 m (both about).
struct ViewFrame {
    double north, west, south, east;
    CHoleFrame frame;
    explicit ViewFrame(int index = 0) {
        north = unitsNorth(3000 + 4000 * index);
        south = unitsNorth(900 + 4000 * index);
        west = unitsEast(1000);
        east = unitsEast(1000 + 1300);
        frame.SetCorners(north, west, north, east, south, east, south, west);
    }
    // The position under a window point of the fitted view.
    CLatLon at(double x, double y) const {
        double lat = 0, lon = 0;
        frame.FrameToGeo(x / viewpic::kWindowW, y / (viewpic::kWindowH - GOLF_VIEW_BAR_HEIGHT), &lat, &lon);
        return CLatLon(lat, lon);
    }
};

class HoleViewTest : public GolfWidgetTest {
protected:
    std::vector<BitmapArcSet> golfSets() const override {
        using namespace viewpic;
        std::vector<BitmapArcSet> sets = GolfWidgetTest::golfSets();
        BitmapArcSet& menu4444 = sets[1];
        menu4444.images.resize(200, solidPicture(4, 4, 0x0000));
        auto put = [&](int index, int w, int h, Rgb565 colour) { menu4444.images[index] = solidPicture(w, h, colour); };
        for (int i = 5; i <= 18; ++i) put(i, 80, 60, i % 2 ? kTitle : kTitlePressed);
        put(GOLF_PIC_HOLE_SIGN, 14, 24, kHoleSign);
        for (int i = GOLF_PIC_ARROW_DOWN; i <= GOLF_PIC_ARROW_UP; ++i) put(i, 40, 40, kArrow);
        for (int i = 110; i <= 127; ++i) put(i, 120, 44, kSideButton);
        put(GOLF_PIC_VIEW_BAR, 240, 60, kBar);
        put(GOLF_PIC_CENTRE_MARK, 24, 24, kCentre);
        for (int d = 0; d < 10; ++d) put(GOLF_PIC_SHOT_DIGIT + d, 8, 12, kSmallDigit);
        put(GOLF_PIC_MEASURE_POINT, 16, 16, kPoint);
        for (int d = 0; d < 10; ++d) put(GOLF_PIC_HOLE_DIGIT + d, 22, 36, kHoleDigit);
        put(GOLF_PIC_DISTANCE_PANEL, 90, 50, kPanel);
        put(GOLF_PIC_FLAG, 20, 24, kFlag);
        put(GOLF_PIC_SHOT_MARK, 14, 14, kShot);
        put(GOLF_PIC_GREEN_PANEL, 90, 50, kGreenPanel);
        sets.push_back({"COMMON4444", {solidPicture(32, 32, 0x0000)}});
        return sets;
    }

    void SetUp() override {
        GolfWidgetTest::SetUp();
        theCommon4444Images = canvas->OpenImageSet("COMMON4444");
        keyClicks = 0;
    }

    void TearDown() override {
        GolfWidgetTest::TearDown();
        theCommon4444Images = -1;
        delete theCourseSession;
        theCourseSession = nullptr;
        theNoFixCount = 5;
        CGolfStatusBar::SetHoleNumber(0);
        CGolfStatusBar::SetPar(0);
        CGolfStatusBar::SetDark(0);
    }

    // A 120 x 114 drawing: rough, a fairway down the middle, a green near
    // the top (and a second beside it).
    static std::vector<uint8_t> drawing(bool twoGreens = false) {
        using namespace viewpic;
        HoleImageWriter w(120, 114, 0x28, 0x40, 0x20);
        w.Polygon({{45, 100}, {75, 100}, {70, 20}, {50, 20}}, 0x48, 0xC0, 0x48);
        w.Fill(0x00, 0xFF, 0x40);
        w.Ellipse(twoGreens ? 45 : 60, 12, 10, 7);
        if (twoGreens) {
            w.Fill(0x00, 0xBF, 0x00);
            w.Ellipse(78, 12, 10, 7);
        }
        return w.Finish();
    }

    // A hole with frame, drawing and the first green's points (centre at
    // window (120, 23), edge at (120, 10)).
    static CourseDescHole viewHole(int holeIndex, int par, bool twoGreens = false) {
        CourseDescHole h;
        h.par = par;
        const ViewFrame f(holeIndex);
        h.hasFrame = true;
        const double corners[4][2] = {{f.north, f.west}, {f.north, f.east}, {f.south, f.east}, {f.south, f.west}};
        std::memcpy(h.frame, corners, sizeof corners);
        h.hasImage = true;
        h.imageType = 1;
        h.image = drawing(twoGreens);
        auto point = [&](int type, double x, double y) {
            const CLatLon p = f.at(x, y);
            h.points.push_back({type, p.Lat(), p.Lon()});
        };
        if (twoGreens) {
            point(CRS_POINT_GREEN1_CENTRE, 90, 23), point(CRS_POINT_GREEN1_EDGE, 90, 10);
            point(CRS_POINT_GREEN2_CENTRE, 156, 23), point(CRS_POINT_GREEN2_EDGE, 156, 10);
        } else {
            point(CRS_POINT_GREEN1_CENTRE, 120, 23), point(CRS_POINT_GREEN1_EDGE, 120, 10);
        }
        point(7, 60, 150);  // a hazard
        return h;
    }

    // Course 0 ("Out"): nine holes; hole 3 has no drawing, hole 5 no frame,
    // hole 7 two greens. Course 1 ("Short"): six holes, numbered from 10.
    static CourseDescClub viewClub(int id) {
        CourseDescClub c = fixtureClub(id, 2, 1);
        c.courses[0].holes.clear();
        c.courses[1].holes.clear();
        for (int h = 1; h <= 9; ++h) {
            CourseDescHole hole = viewHole(h, 3 + h % 3, h == 7);
            if (h == 3) hole.hasImage = false, hole.image.clear();
            if (h == 5) hole.hasFrame = false;
            c.courses[0].holes.push_back(hole);
        }
        c.courses[1].name = c.courses[1].nameE = "Short";
        for (int h = 1; h <= 6; ++h) c.courses[1].holes.push_back(viewHole(h, 4));
        return c;
    }

    // Writes the club and loads it into a new course session.
    void loadClub(int id = 31) {
        writeClub(root, viewClub(id));
        theCourseSession = new CCourseSession(kCourseRoot);
        ASSERT_EQ(theCourseSession->LoadClub(static_cast<uint16_t>(id)), 1);
    }

    // The golf screen's window starts 32 pixels down the display.
    void tapView(int x, int y) { tap(x, y + GOLF_STATUS_HEIGHT); }
    void penDownView(int x, int y) { penDown(x, y + GOLF_STATUS_HEIGHT); }
    void penUpView(int x, int y) { penUp(x, y + GOLF_STATUS_HEIGHT); }
    Rgb565 viewPixel(int x, int y) const { return pixel(x, y + GOLF_STATUS_HEIGHT); }
    int countViewColour(int x, int y, int w, int h, Rgb565 colour) const {
        return countColour(x, y + GOLF_STATUS_HEIGHT, w, h, colour);
    }
    // The title buttons' places: 80 pixels wide along the window's bottom.
    static constexpr int kLeftX = 40, kMiddleX = 120, kRightX = 200, kTitleY = viewpic::kWindowH - 30;
};

// The same over the device's own golf pictures and display, for golden
// images: the golf screen is 368 pixels high there.
class HoleViewDeviceTest : public HoleViewTest {
protected:
    int displayHeight() const override { return 400; }
    static constexpr int kTitleY = 400 - GOLF_STATUS_HEIGHT - 30;
    std::vector<BitmapArcSet> golfSets() const override {
        struct Device : GolfDeviceTest {
            static std::vector<BitmapArcSet> sets() { return buildDeviceSets(); }
        };
        static const std::vector<BitmapArcSet> device = Device::sets();
        std::vector<BitmapArcSet> sets = device;
        sets.push_back({"COMMON4444", {solidPicture(32, 32, 0x0000)}});
        return sets;
    }
    // The whole display, status strip included.
    void expectViewGolden(const std::string& name) { expectGolden(name, 0, 0, 240, 400); }
};
