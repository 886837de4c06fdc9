/*
 * Takes a CCanvas through its life, first without a window and then with one. The fixture writes
 * an archive holding one picture, Init builds the pixel buffer, fonts and picture archive from it,
 * and paint then draws the same scene each time. The results are read back from the buffer, from
 * the window's frame and from saved PNG files. The central rule is that Present lays the busy icon
 * over the displayed frame and leaves the buffer as it was.
 */
#include "common/ui/draw/canvas.h"

#include "common/ui/draw/font_manager.h"
#include "common/ui/draw/image_archive.h"
#include "host/host_png.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "tests/common/ui/image_fixture.h"

namespace {

class Canvas : public ArchiveTest {
protected:
    void SetUp() override {
        hostSetSetting("HEADLESS", "1");
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs without its
        // archive.
        ASSERT_TRUE(toolWriteBitmapArchive(root.hostPath(kArchiveFile),
                                           {{"COMMON", {testImage(UI_IMAGE_RGB565_MASKED, 26, 4)}}}, &error))
            << error;
    }
    // Settings outlive a single case, so all three are reset here, even those that only one case
    // changes.
    void TearDown() override {
        hostSetSetting("HEADLESS", nullptr);
        hostSetSetting("DISPLAY_WIDTH", nullptr);
        hostSetSetting("DISPLAY_HEIGHT", nullptr);
    }
    // Something of every kind: a fill, a picture and a line of text.
    static void paint(CCanvas& canvas) {
        canvas.Clear(0x18E3, 0, -1, -1);
        const ImageSetHandle set = canvas.OpenImageSet("COMMON");
        canvas.DrawImage(20, 30, set, 0);
        const FontHandle font = canvas.OpenFont("VL_GOTHIC_B");
        // 9 is the text length in UTF-16 units: six letters, a space and two ideographs. The first
        // case looks for the text color in rows 60 to 89.
        canvas.DrawTextClipped(10, 60, 200, 30, u"Canvas 画面", 9, font, 0xFFE0);
    }
    // Returns a copy, so it can serve as the reference after later Present calls. Taking Width *
    // Height pixels in one run relies on the stride being equal to the width.
    static std::vector<Rgb565> buffer(const CCanvas& canvas) {
        return std::vector<Rgb565>(canvas.Pixels(), canvas.Pixels() + canvas.Width() * canvas.Height());
    }
};

TEST_F(Canvas, MakesTheBufferFontsAndPicturesAndTakesThemAway) {
    auto canvas = std::make_unique<CCanvas>();
    // Window and icon may both be null; drawing then goes to the buffer alone.
    EXPECT_EQ(canvas->Init(kArchivePath, nullptr, nullptr), 1);
    EXPECT_EQ(canvas->Width(), 240);
    EXPECT_EQ(canvas->Height(), 400);
    EXPECT_EQ(canvas->Stride(), 240);
    EXPECT_FALSE(canvas->IsRotated());
    ASSERT_NE(theFontManager, nullptr);
    ASSERT_NE(theImageArchive, nullptr);
    ASSERT_NE(canvas->DeviceContext(), nullptr);
    paint(*canvas);
    const std::vector<Rgb565> pixels = buffer(*canvas);
    EXPECT_EQ(pixels[0], 0x18E3);
    // The picture's corner is at column 20, row 30, so this is column 1 of its first row.
    EXPECT_EQ(pixels[30 * 240 + 20 + 1], test16(1, 0));
    EXPECT_NE(std::count(pixels.begin() + 60 * 240, pixels.begin() + 90 * 240, 0xFFE0), 0);
    canvas->Present(1, 0, 0);  // no window: nothing, and no harm
    // Both managers are globals that go away with the canvas. The unique_ptr allows that to be
    // checked before the next canvas is made.
    canvas.reset();
    EXPECT_EQ(theFontManager, nullptr);
    EXPECT_EQ(theImageArchive, nullptr);

    // The display size setting, and a second Init that starts over.
    hostSetSetting("DISPLAY_WIDTH", "320");
    // A value that is not a number falls back to the default of 400, while the valid width beside
    // it is still used.
    hostSetSetting("DISPLAY_HEIGHT", "nonsense");
    CCanvas other;
    other.Init(kArchivePath, nullptr, nullptr);
    EXPECT_EQ(other.Width(), 320);
    EXPECT_EQ(other.Height(), 400);
    other.Init("\\missing.arc", nullptr, uiBusyIcon());
    // Without its archive the canvas has no pictures, but fonts still open, so a missing file does
    // not stop text.
    EXPECT_EQ(other.OpenImageSet("COMMON"), -1);
    EXPECT_NE(other.OpenFont("VL_GOTHIC_N"), -1);
}

TEST_F(Canvas, PresentsToTheWindowWithTheBusyIconOnTheDisplayOnly) {
    HostWindow* window = hostWindowCreate("", 240, 400, nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The inner scope destroys the canvas before the window it presents to is released.
        CCanvas canvas;
        canvas.Init(kArchivePath, window, uiBusyIcon());
        paint(canvas);
        const std::vector<Rgb565> pixels = buffer(canvas);
        std::vector<uint16_t> frame;

        // With a first argument of 0 the icon stays off although a position is given.
        canvas.Present(0, 100, 100);
        hostWindowFrame(window, &frame);
        EXPECT_EQ(frame, pixels);

        // The icon over the frame where its mask says, also cut at the edge.
        const UiIcon* icon = uiBusyIcon();
        ASSERT_EQ(icon->width, 32);
        ASSERT_EQ(icon->height, 32);
        // The first place centers the icon: (240 - 32) / 2 = 104 and (400 - 32) / 2 = 184. At the
        // second, only columns 220 to 239 and rows 0 to 21 of the display are covered, so 20 by 22
        // icon pixels remain.
        for (const UiPoint at : {UiPoint{104, 184}, UiPoint{220, -10}}) {
            canvas.Present(1, at.x, at.y);
            hostWindowFrame(window, &frame);
            int drawn = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 240; ++x) {
                    const int ix = x - at.x, iy = y - at.y;
                    // The range tests come before the mask lookup, so the index stays within the
                    // 32 by 32 icon.
                    const bool inIcon = ix >= 0 && iy >= 0 && ix < 32 && iy < 32 && icon->mask[iy * 32 + ix];
                    const size_t i = static_cast<size_t>(y) * 240 + x;
                    ASSERT_EQ(frame[i], inIcon ? icon->pixels[iy * 32 + ix] : pixels[i]) << x << "," << y;
                    drawn += inIcon;
                }
            // Guards against an empty mask or a fully clipped icon, with which every comparison
            // above would pass without testing anything.
            EXPECT_GT(drawn, 100);
            EXPECT_EQ(buffer(canvas), pixels);  // the back buffer never gets the icon
        }

        // The PNG of the canvas, and of the frame on the display.
        const std::string dir = makeTempDir("canvas");
        ASSERT_TRUE(canvas.SavePng(dir + "/canvas.png"));
        std::vector<uint16_t> back;
        int w = 0, h = 0;
        ASSERT_TRUE(hostReadPngRgb565(dir + "/canvas.png", &back, &w, &h));
        EXPECT_EQ(w, 240);
        EXPECT_EQ(h, 400);
        EXPECT_EQ(back, pixels);
        // The window still shows the icon from the last round of the loop; this replaces it with
        // the plain buffer before the frame is saved.
        canvas.Present(0, 0, 0);
        ASSERT_TRUE(hostWindowSaveFrame(window, dir + "/frame.png"));
        ASSERT_TRUE(hostReadPngRgb565(dir + "/frame.png", &back, &w, &h));
        EXPECT_EQ(back, pixels);
        // A folder that does not exist is reported as a failed save.
        EXPECT_FALSE(canvas.SavePng(dir + "/no such folder/x.png"));
        removeTree(dir);
    }
    hostWindowRelease(window);
}

}  // namespace
