// The hole image: the command parser's faults, the three views and their
// inverse, and the drawing itself (goldens of the demo hole, the bottom-up
// buffer, pixels no path covers). Bytes come from the hole image writer and,
// once, through a club file as the course database reads it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "golf/app/holes/hole_image.h"
#include "golf/course/course_data_file.h"
#include "golf/course/golf_club.h"
#include "tests/common/ui/golden.h"
#include "tests/golf/course/course_fixture.h"
#include "tools/hole_image_writer.h"

namespace {

constexpr int kWidth = 240, kHeight = 368;
constexpr uint16_t kUntouched = 0x8010;  // a purple no path of the demo uses

std::vector<uint8_t> header(size_t size) { return std::vector<uint8_t>(size, 0); }

std::vector<uint8_t> stream(std::initializer_list<uint8_t> commands) {
    std::vector<uint8_t> bytes = header(24);
    bytes.insert(bytes.end(), commands);
    return bytes;
}

TEST(PathCommandParser, FaultsAndTheirMessages) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        const char* message;
    };
    const uint8_t B[] = {'B', 0, 0, 0, 0, 0, 0, 0, 0};
    auto afterB = [&](std::initializer_list<uint8_t> more) {
        std::vector<uint8_t> bytes = header(24);
        bytes.insert(bytes.end(), std::begin(B), std::end(B));
        bytes.insert(bytes.end(), more);
        return bytes;
    };
    const Case cases[] = {
        {"3 bytes", header(3), 0, "error at 0"},
        {"7 bytes", header(7), 0, "error at 4"},
        {"23 bytes", header(23), 0, "error at 8"},
        {"24 bytes: an empty drawing", header(24), 1, ""},
        {"L with 3 operand bytes", afterB({'L', 0, 1, 0}), 0, "error at 34"},
        {"M with none", afterB({'M'}), 0, "error at 34"},
        {"Y with 7", afterB({'Y', 0, 0, 0, 0, 0, 0, 0}), 0, "error at 34"},
        {"C with 11", afterB({'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0, "error at 34"},
        {"Z with 2", afterB({'Z', 1, 2}), 0, "error at 34"},
        {"B with 6: its first value counts as read", stream({'B', 0, 0, 0, 0, 0, 0}), 0, "error at 29"},
        {"B with 3", stream({'B', 0, 0, 0}), 0, "error at 25"},
        {"Z first", stream({'Z', 1, 2, 3}), 0, "end_path : The path was not begun"},
        {"E first", stream({'E'}), 0, "end_path : The path was not begun"},
        {"0x80 is no command", afterB({0x80}), 0, "error at 34"},
        {"0xC3 is no command", afterB({0xC3}), 0, "error at 34"},
        {"lower case is no command", afterB({'m', 0, 0, 0, 0}), 0, "error at 34"},
        {"zeros are skipped", afterB({0, 0, 'M', 0, 1, 0, 2, 0, 'L', 0, 9, 0, 9, 0, 'E', 0}), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHoleImage image;
        EXPECT_EQ(image.Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result);
        EXPECT_STREQ(image.LastError(), c.message);
    }
    CHoleImage image;
    EXPECT_EQ(image.Load(nullptr, 100), 0);
    EXPECT_STREQ(image.LastError(), "error at 0");
}

TEST(PathCommandParser, ReadBigEndianTurnsEachElement) {
    const uint8_t in[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    int16_t shorts[4];
    CPathCommandParser::ReadBigEndian(shorts, 2, 4, in);
    EXPECT_EQ(shorts[0], 0x1234);
    EXPECT_EQ(shorts[3], static_cast<int16_t>(0xDEF0));
    uint32_t words[2];
    CPathCommandParser::ReadBigEndian(words, 4, 2, in);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 0x9ABCDEF0u);
    uint8_t bytes[3];
    CPathCommandParser::ReadBigEndian(bytes, 1, 3, in);
    EXPECT_EQ(bytes[2], 0x56);
}

TEST(HoleImage, LoadKeepsTheBoxOfTheLastGoodDrawing) {
    CHoleImage image;
    const std::vector<uint8_t> demo = holeImageDemo();
    ASSERT_EQ(image.Load(demo.data(), static_cast<uint32_t>(demo.size())), 1);
    EXPECT_EQ(image.MinX(), 0);
    EXPECT_EQ(image.MinY(), 0);
    EXPECT_EQ(image.MaxX(), 600);
    EXPECT_EQ(image.MaxY(), 1200);
    // A broken stream and an empty one leave the box; so does Clear.
    const std::vector<uint8_t> broken = stream({'B', 0, 0, 0, 0, 0, 0, 0, 0, 'Z', 9, 9, 9, 'M', 0x7F, 0, 0x7F, 0, 0x99});
    image.Clear();
    EXPECT_EQ(image.Load(broken.data(), static_cast<uint32_t>(broken.size())), 0);
    EXPECT_EQ(image.MaxX(), 600);
    const std::vector<uint8_t> empty = header(24);
    image.Clear();
    EXPECT_EQ(image.Load(empty.data(), 24), 1);
    EXPECT_EQ(image.MaxY(), 1200);
}

struct View {
    const char* name;
    void (*take)(CHoleImage&);
};
const View kViews[] = {
    {"fit", [](CHoleImage& i) { i.FitToCanvas(); }},
    {"aimed", [](CHoleImage& i) { i.AimView(330, 160, 300, 1130); }},
    {"aimed sideways", [](CHoleImage& i) { i.AimView(100, 200, 550, 300); }},
    {"zoomed", [](CHoleImage& i) { i.Zoom(3, 330, 160); }},
};

CHoleImage* demoImage() {
    auto* image = new CHoleImage;
    const std::vector<uint8_t> demo = holeImageDemo();
    image->Load(demo.data(), static_cast<uint32_t>(demo.size()));
    image->SetCanvasSize(kWidth, kHeight);
    return image;
}

TEST(HoleImage, ScreenToWorldUndoesWorldToScreenInEveryView) {
    std::unique_ptr<CHoleImage> image(demoImage());
    for (const View& view : kViews) {
        SCOPED_TRACE(view.name);
        view.take(*image);
        for (auto [x, y] : {std::pair{0.0, 0.0}, {600.0, 1200.0}, {123.5, -40.0}, {330.0, 160.0}}) {
            double sx, sy, bx, by;
            image->WorldToScreen(x, y, &sx, &sy);
            image->ScreenToWorld(sx, sy, &bx, &by);
            EXPECT_NEAR(bx, x, 1e-9);
            EXPECT_NEAR(by, y, 1e-9);
        }
    }
}

TEST(HoleImage, ViewsPlaceTheirPoints) {
    std::unique_ptr<CHoleImage> image(demoImage());
    double sx, sy;
    // Fit: the whole box, centred over the canvas less its bottom band.
    image->FitToCanvas();
    const double fit = (kHeight - 60) / 1200.0;
    EXPECT_DOUBLE_EQ(image->Scale(), fit);
    image->WorldToScreen(300, 600, &sx, &sy);
    EXPECT_NEAR(sx, kWidth / 2.0, 1e-9);
    EXPECT_NEAR(sy, (kHeight - 60) / 2.0, 1e-9);
    // Zoom: the chosen point lands where the centre was, at the factor's scale.
    image->Zoom(3, 100, 900);
    EXPECT_DOUBLE_EQ(image->Scale(), 3 * fit);
    image->WorldToScreen(100, 900, &sx, &sy);
    EXPECT_NEAR(sx, kWidth / 2.0, 1e-9);
    EXPECT_NEAR(sy, (kHeight - 60) / 2.0, 1e-9);
    // Aimed: the target at the top centre, the player straight below it.
    image->AimView(330, 160, 500, 900);
    const double dist = std::hypot(170, 740);
    EXPECT_DOUBLE_EQ(image->Scale(), (kHeight - 112) / dist);
    image->WorldToScreen(330, 160, &sx, &sy);
    EXPECT_NEAR(sx, kWidth / 2.0, 1e-9);
    EXPECT_NEAR(sy, 32, 1e-9);
    image->WorldToScreen(500, 900, &sx, &sy);
    EXPECT_NEAR(sx, kWidth / 2.0, 1e-9);
    EXPECT_NEAR(sy, kHeight - 80, 1e-9);
    // A player 10 units away is taken as 65.61678 away.
    image->AimView(330, 160, 330, 170);
    EXPECT_DOUBLE_EQ(image->Scale(), (kHeight - 112) / 65.61678);
    image->WorldToScreen(330, 170, &sx, &sy);
    EXPECT_NEAR(sy, 32 + 10 * image->Scale(), 1e-9);
    // On a tall canvas the scale stops at 5.
    image->SetCanvasSize(kWidth, 800);
    image->AimView(330, 160, 330, 170);
    EXPECT_DOUBLE_EQ(image->Scale(), 5.0);
}

TEST(HoleImage, WithoutABoxNoViewDividesByZero) {
    CHoleImage image;
    image.SetCanvasSize(kWidth, kHeight);
    image.FitToCanvas();
    image.Zoom(2, 0, 0);
    double x, y, u, v;
    image.ScreenToWorld(10, 20, &x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    image.WorldToUnit(0, 0, &u, &v);
    EXPECT_FALSE(u >= 0 && u <= 1 && v >= 0 && v <= 1);
    // A canvas with no room below the reserved bands keeps the last view too.
    std::unique_ptr<CHoleImage> demo(demoImage());
    demo->FitToCanvas();
    const double scale = demo->Scale();
    demo->SetCanvasSize(kWidth, 50);
    demo->AimView(0, 0, 0, 500);
    demo->FitToCanvas();
    demo->Zoom(0, 0, 0);
    EXPECT_EQ(demo->Scale(), scale);
    demo->ScreenToWorld(10, 20, &x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    // Nothing to draw: the buffer stays as it was.
    std::vector<uint16_t> pixels(kWidth * kHeight, kUntouched);
    HoleScreenPoint p0, p1, p2;
    image.ViewCorners(&p0, &p1, &p2);
    image.Render(pixels.data(), kWidth, kHeight, kWidth * 2, p0, p1, p2);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kUntouched), kWidth * kHeight);
}

TEST(HoleImage, UnitSquareSpansTheBox) {
    std::unique_ptr<CHoleImage> image(demoImage());
    double x, y, u, v;
    image->UnitToWorld(0.25, 1.0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 150);
    EXPECT_DOUBLE_EQ(y, 1200);
    image->WorldToUnit(x, y, &u, &v);
    EXPECT_DOUBLE_EQ(u, 0.25);
    EXPECT_DOUBLE_EQ(v, 1.0);
}

std::vector<uint16_t> render(CHoleImage& image, bool bottomUp = false) {
    std::vector<uint16_t> pixels(kWidth * kHeight, kUntouched);
    HoleScreenPoint p0, p1, p2;
    image.ViewCorners(&p0, &p1, &p2);
    if (bottomUp)
        image.Render(pixels.data(), kWidth, kHeight, -kWidth * 2, p0, p1, p2);
    else
        image.Render(pixels.data(), kWidth, kHeight, kWidth * 2, p0, p1, p2);
    return pixels;
}

TEST(HoleImage, RendersTheDemoHole) {
    std::unique_ptr<CHoleImage> image(demoImage());
    image->FitToCanvas();
    std::vector<uint16_t> fit = render(*image);
    expectGoldenPixels("hole_image_fit.png", fit.data(), kWidth, kHeight, kWidth);
    // The band below the drawing and the sides beside it are not painted.
    EXPECT_EQ(fit[(kHeight - 1) * kWidth + kWidth / 2], kUntouched);
    EXPECT_EQ(fit[100 * kWidth], kUntouched);
    EXPECT_NE(fit[100 * kWidth + kWidth / 2], kUntouched);
    image->AimView(330, 160, 300, 1130);
    std::vector<uint16_t> aimed = render(*image);
    expectGoldenPixels("hole_image_aimed.png", aimed.data(), kWidth, kHeight, kWidth);

    // Rows stored bottom-up hold the same picture upside down.
    std::vector<uint16_t> flipped = render(*image, true);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += flipped[(kHeight - 1 - y) * kWidth + x] != aimed[y * kWidth + x];
    EXPECT_EQ(differing, 0);
}

TEST(HoleImage, EveryPathIsFilledCounterClockwiseWithTheNonZeroRule) {
    // One path: an outer ring and an inner one the other way round. Once
    // every ring turns the same way, the inner one is filled too; a path
    // drawn after it (the island) is what leaves a hole in a bunker.
    HoleImageWriter w(100, 100, 0, 0, 0);
    w.Fill(255, 0, 0);
    w.MoveTo(10, 10), w.LineTo(90, 10), w.LineTo(90, 90), w.LineTo(10, 90);
    w.MoveTo(30, 30), w.LineTo(30, 70), w.LineTo(70, 70), w.LineTo(70, 30);
    const std::vector<uint8_t> bytes = w.Finish();
    CHoleImage image;
    ASSERT_EQ(image.Load(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    image.SetCanvasSize(100, 160);
    image.FitToCanvas();
    std::vector<uint16_t> pixels(100 * 100, kUntouched);
    HoleScreenPoint p0, p1, p2;
    image.ViewCorners(&p0, &p1, &p2);
    image.Render(pixels.data(), 100, 100, 200, p0, p1, p2);
    EXPECT_EQ(pixels[50 * 100 + 50], 0xF800);
    EXPECT_EQ(pixels[20 * 100 + 50], 0xF800);
    EXPECT_EQ(pixels[5 * 100 + 50], 0x0000);
}

TEST(HoleImage, DrawsWhatTheCourseFileHolds) {
    // The demo picture through a club file and the course database's reader:
    // the y axis of the stored drawing runs up the fitted view.
    TempDeviceRoot root;
    CourseDescClub club = fixtureClub(7, 1, 1);
    CourseDescHole& hole = club.courses[0].holes[0];
    hole.hasImage = true;
    hole.imageType = 1;
    HoleImageWriter w(200, 400, 0, 0, 0);
    w.Polygon({{0, 0}, {200, 0}, {200, 100}, {0, 100}}, 0, 0, 255);  // the top quarter in blue
    hole.image = w.Finish();
    writeClub(root, club);
    CGolfClub loaded;
    ASSERT_EQ(loaded.Load(kCourseRoot, 7), 1);
    const CHole* h = loaded.GetCourse(0)->GetHole(1);
    std::vector<uint8_t> bytes(h->GetImageSize());
    CCourseDataFile file;
    ASSERT_EQ(file.ReadImageBlock(kCourseRoot, 7, h->GetImageOffset(), h->GetImageSize(), bytes.data()), 1);
    CHoleImage image;
    ASSERT_EQ(image.Load(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    image.SetCanvasSize(kWidth, kHeight);
    image.FitToCanvas();
    std::vector<uint16_t> pixels = render(image);
    double sx, sy;
    image.WorldToScreen(100, 50, &sx, &sy);
    EXPECT_EQ(pixels[static_cast<int>(sy) * kWidth + static_cast<int>(sx)], 0x001F);
    image.WorldToScreen(100, 350, &sx, &sy);
    EXPECT_EQ(pixels[static_cast<int>(sy) * kWidth + static_cast<int>(sx)], 0x0000);
}

// A drawing that ends without closing its path, its vertices filling the
// path storage's blocks exactly: orienting the polygons must stay inside.
TEST(HoleImage, OpenPathAtABlockBoundaryLoads) {
    for (int lines : {255, 511}) {
        std::vector<uint8_t> stream(24, 0);
        stream.insert(stream.end(), {'B', 0, 0, 0, 0, 0, 0, 0, 0, 'M', 0, 10, 0, 10});
        for (int k = 0; k < lines; ++k)
            stream.insert(stream.end(), {'L', 0, static_cast<uint8_t>(k % 200), 0, static_cast<uint8_t>(k % 7 * 30)});
        CHoleImage image;
        EXPECT_EQ(image.Load(stream.data(), static_cast<uint32_t>(stream.size())), 1) << lines;
        EXPECT_TRUE(image.HasBox());
    }
}

}  // namespace
