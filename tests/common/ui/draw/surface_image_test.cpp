/*
 * Draws archive pictures through CSurface and compares the view, pixel by pixel, with values the
 * fixture's helpers predict. SetUp writes and loads one set per image type, and the tests reach a
 * set through the handle kept under its type. Expected pixels are worked out in logical
 * coordinates, so the same prediction serves upright and turned views. The later tests cover
 * missing pictures, tiling, opening and closing through the surface, and a release that competes
 * with a drawing thread.
 */
#include <atomic>
#include <thread>

#include "common/ui/draw/image_archive.h"
#include "tests/common/ui/image_fixture.h"
#include "tests/common/ui/surface_fixture.h"

namespace {

constexpr Rgb565 kOld = 0x4A69;  // what the view holds before a picture is drawn
constexpr int kPictureWidth = 26;
constexpr int kViewWidth = 30;

const int32_t kTypes[] = {UI_IMAGE_RGB565, UI_IMAGE_ARGB4444, UI_IMAGE_BGRA32, UI_IMAGE_RGB565_MASKED};

// One set per type, the same 26 x 4 picture in each, and a second picture
// for the edge cases of blending.
class SurfaceImage : public ArchiveTest {
protected:
    // Appended, not "T" + text: that trips GCC 12's -Wrestrict in Release.
    static std::string setName(int32_t type) {
        std::string name(1, 'T');
        name += std::to_string(type);
        return name;
    }
    void SetUp() override {
        std::vector<BitmapArcSet> sets;
        for (int32_t type : kTypes) {
            BitmapArcImage bright;  // 1 x 2: full colour, then a channel byte of 8
            bright.type = UI_IMAGE_BGRA32;
            bright.width = 1;
            bright.height = 2;
            // Bytes are in B, G, R, A order. 8 in a 5-bit channel and 4 in the 6-bit one each pack
            // to 1, the smallest value above 0, so losing a single step in a blend turns the pixel
            // black.
            bright.bgra = {255, 255, 255, 255, 8, 4, 8, 255};
            sets.push_back({setName(type), {testImage(type, kPictureWidth, 4), bright}});
        }
        // A fatal failure inside open() only returns from open(), so this check stops SetUp before
        // it uses an archive that may not be there.
        ASSERT_NO_FATAL_FAILURE(open(sets));
        // Loads into an empty table take the lowest free slots, so these four hold 0 to 3. The
        // array is indexed by type, which therefore has to stay below 4.
        for (int32_t type : kTypes) handles[type] = archive->LoadSet(setName(type).c_str());
    }
    ImageSetHandle handles[4] = {};
};

// What a view shows at logical (x, y) after drawing the 26 x 4 picture at
// (px, py) over kOld.
Rgb565 expectedAt(int32_t type, bool blended, int px, int py, int x, int y) {
    // Widened before subtracting: with px at INT32_MIN, x - px is 2147483648 or more, which
    // overflows 32 bits.
    const int64_t ix = int64_t{x} - px, iy = int64_t{y} - py;
    if (ix < 0 || iy < 0 || ix >= kPictureWidth || iy >= 4) return kOld;
    const int cx = static_cast<int>(ix), cy = static_cast<int>(iy);
    // Plain RGB565 carries no mask, so its whole rectangle is drawn; the other types leave the old
    // pixel wherever testDrawn says no.
    if (type != UI_IMAGE_RGB565 && !testDrawn(cx, cy)) return kOld;
    return blended ? expectedBlend(type, cx, cy, kOld) : expectedCopy(type, cx, cy);
}

TEST_F(SurfaceImage, EveryTypeWithAndWithoutBlendAtEdgesAndTurned) {
    // Positions for a 26 x 4 picture on a 30 x 7 view. (2, 1) fits whole, (29, 6) shows one pixel,
    // (-25, 0) shows only the picture's last column and (-26, 0) nothing. The two extreme values
    // catch clipping arithmetic that overflows.
    struct Place {
        int x, y;
    } places[] = {{2, 1},  {-4, 0}, {0, -3},  {9, 5},   {-9, -3},       {29, 6},
                  {30, 0}, {0, 7},  {-26, 0}, {-25, 0}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (bool rotated : {false, true}) {
        for (int32_t type : kTypes) {
            for (bool blended : {false, true}) {
                for (const Place& p : places) {
                    SCOPED_TRACE(::testing::Message() << "type " << type << (blended ? " blended" : " masked")
                                                      << (rotated ? " turned" : "") << " at " << p.x << "," << p.y);
                    TestView view(kViewWidth, 7, rotated);
                    view.Fill(kOld);
                    if (blended)
                        view->DrawImageBlended(p.x, p.y, handles[type], 0);
                    else
                        view->DrawImage(p.x, p.y, handles[type], 0);
                    // Counts mismatches, since the increment is reached only when the pixels
                    // differ, and limits the report to the first three per case.
                    int wrong = 0;
                    for (int y = 0; y < 7; ++y)
                        for (int x = 0; x < kViewWidth; ++x)
                            if (view.at(x, y) != expectedAt(type, blended, p.x, p.y, x, y) && wrong++ < 3)
                                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << view.at(x, y)
                                              << " instead of " << expectedAt(type, blended, p.x, p.y, x, y);
                    EXPECT_TRUE(view.guardIntact());
                }
            }
        }
    }
}

TEST_F(SurfaceImage, AlphaOfTwoHundredFiftyFiveKeepsOnePartOfTheOld) {
    TestView view(1, 2);
    view->DrawImageBlended(0, 0, handles[UI_IMAGE_BGRA32], 1);
    // Over black, 255 / 256 of the colour bytes: 255 gives 254 (packed to
    // the top value still), 8 gives 7, which packs to 0.
    EXPECT_EQ(view.at(0, 0), uiPackRgb565(254, 254, 254));
    EXPECT_EQ(view.at(0, 1), 0);
    // Back to black, so that the value checked next can only come from the unblended copy.
    view.Fill(0);
    view->DrawImage(0, 0, handles[UI_IMAGE_BGRA32], 1);
    // Red 8 >> 3, green 4 >> 2 and blue 8 >> 3 are each 1: 0x0800 + 0x0020 + 0x0001.
    EXPECT_EQ(view.at(0, 1), 0x0821);
}

TEST_F(SurfaceImage, SizesAndPicturesThatAreNotThere) {
    int32_t w = -1, h = -1;
    // A surface with no view attached is enough here, because the size belongs to the picture.
    CSurface().GetImageSize(handles[UI_IMAGE_ARGB4444], 0, &w, &h);
    EXPECT_EQ(w, kPictureWidth);
    EXPECT_EQ(h, 4);
    // The handle value is kept after the release, to serve as the "released set" case below.
    archive->ReleaseSet(handles[UI_IMAGE_RGB565_MASKED]);
    struct Missing {
        const char* what;
        ImageSetHandle handle;
        int32_t index;
    } missing[] = {
        {"index -1", handles[UI_IMAGE_RGB565], -1},
        {"index past the set", handles[UI_IMAGE_RGB565], 2},
        {"index far past the set", handles[UI_IMAGE_BGRA32], INT32_MAX},
        {"no set", -1, 0},
        {"handle past the table", 64, 0},
        {"negative handle", -7, 0},
        {"empty slot", 20, 0},
        {"released set", handles[UI_IMAGE_RGB565_MASKED], 0},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        TestView view(12, 7);
        view->DrawImage(0, 0, m.handle, m.index);
        view->DrawImageBlended(0, 0, m.handle, m.index);
        view->TileImage(m.handle, m.index);
        // Clear must not fall back to its colour when the picture is missing; the ink count below
        // would show it.
        view->Clear(kInk, 5, m.handle, m.index);
        EXPECT_EQ(view.inkCount() + view.rowCount(0), 0);
        // On the first pass w and h still hold 26 and 4, so the zeros show that a failed query
        // writes its outputs rather than leaving them alone.
        CSurface().GetImageSize(m.handle, m.index, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_TRUE(view.guardIntact());
    }
    // Without an archive nothing opens or draws.
    archive.reset();
    TestView view(4, 4);
    EXPECT_EQ(view->OpenImageSet("T0"), -1);
    view->DrawImage(0, 0, 0, 0);
    view->CloseImageSet(0);
    EXPECT_EQ(view.inkCount(), 0);
}

TEST_F(SurfaceImage, TilesCoverTheViewWithoutMask) {
    for (bool rotated : {false, true}) {
        for (int32_t type : kTypes) {
            SCOPED_TRACE(::testing::Message() << "type " << type << (rotated ? " turned" : ""));
            // 61 is two tiles of 26 and 9 columns more, and 9 is two tiles of 4 and one row more,
            // so the last tiles are cut on both axes.
            TestView view(61, 9, rotated);
            view.Fill(kOld);
            view->Clear(kInk, 5, handles[type], 0);
            // The prediction below does not ask testDrawn: pixels the mask would leave out are
            // expected in their own colour, not as kOld or kInk.
            int wrong = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 61; ++x)
                    if (view.at(x, y) != expectedCopy(type, x % kPictureWidth, y % 4) && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
            EXPECT_TRUE(view.guardIntact());
        }
    }
}

TEST_F(SurfaceImage, OpenAndCloseThroughTheSurface) {
    TestView view(12, 7);
    const ImageSetHandle h = view->OpenImageSet("T3");
    // SetUp holds slots 0 to 3, so a second load of T3 gets the next slot, and closing it leaves
    // the first handle alone.
    ASSERT_EQ(h, 4);
    EXPECT_EQ(view->OpenImageSet("t3"), -1);
    view->DrawImage(0, 0, h, 0);
    EXPECT_EQ(view.at(1, 0), test16(1, 0));
    view->CloseImageSet(h);
    EXPECT_EQ(archive->Lock(h), nullptr);
}

// A set closed while another thread draws it: the close waits, and every
// drawing reads a whole, live set (the address checker sees any read of
// freed memory).
TEST_F(SurfaceImage, ClosingASetWhileItIsDrawnWaitsForTheDrawing) {
    const ImageSetHandle h = handles[UI_IMAGE_BGRA32];
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread renderer([&] {
        TestView frame(240, 400);
        while (!stop) {
            for (int i = 0; i < 50; ++i) frame->DrawImageBlended(i, i, h, 0);
            ++drawn;
        }
    });
    while (drawn < 3) std::this_thread::yield();
    // By now the renderer has finished three rounds and is still looping, so the release competes
    // with live drawings.
    archive->ReleaseSet(h);
    EXPECT_EQ(archive->Lock(h), nullptr);
    EXPECT_EQ(archive->UseCount(h), 0);
    // The round under way may have begun before the release. Waiting for three more ensures that
    // at least two ran entirely on the empty slot.
    const int after = drawn;
    while (drawn < after + 3) std::this_thread::yield();  // drawing goes on, and draws nothing
    // Must be set before the join, or the renderer's loop would never end.
    stop = true;
    renderer.join();
}

}  // namespace
