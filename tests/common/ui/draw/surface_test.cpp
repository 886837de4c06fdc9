/*
 * Checks the basic surface operations: colour packing, view geometry, pixel primitives, segment
 * clipping, copying, blending, sub-views and circle outlines. Raw operations work in buffer
 * coordinates, while the others take logical coordinates that a rotated view exchanges, so many
 * cases run on an upright and a turned view. Expected results are written as pictures, one
 * character per pixel, or computed pixel by pixel in the test. Inputs near the limits of int
 * appear throughout, because clipping has to happen before such values can overflow.
 */
#include <climits>
#include <functional>

#include "common/ui/draw/surface.h"
#include "tests/common/ui/surface_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Turns column x of the picture into row x, so "ab\ncd\n" becomes "ac\nbd\n". Lines must be
// equally long and each must end with a line break.
std::string transposed(const std::string& picture) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = picture.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(picture.substr(start, end - start));
    std::string out;
    // The empty check comes first because lines[0] does not exist for a picture without lines.
    for (size_t x = 0; !lines.empty() && x < lines[0].size(); ++x) {
        for (const std::string& line : lines) out += line[x];
        out += '\n';
    }
    return out;
}

const std::string kBlank = rows({"........", "........", "........", "........", "........"});

TEST(Rgb565, ChannelsWidenByShiftingOnly) {
    struct Row {
        // Red and blue have 5 bits and are shifted by 3, green has 6 and is shifted by 2. White
        // therefore gives 248, 252, 248 and not 255, since the low bits stay zero.
        Rgb565 colour;
        int red, green, blue;
    } table[] = {
        {0xFFFF, 248, 252, 248}, {0xF800, 248, 0, 0}, {0x07E0, 0, 252, 0}, {0x001F, 0, 0, 248},
        {0x8410, 128, 128, 128}, {0x0821, 8, 4, 8},   {0x0000, 0, 0, 0},
    };
    for (const Row& r : table) {
        EXPECT_EQ(uiRed8(r.colour), r.red) << std::hex << r.colour;
        EXPECT_EQ(uiGreen8(r.colour), r.green) << std::hex << r.colour;
        EXPECT_EQ(uiBlue8(r.colour), r.blue) << std::hex << r.colour;
    }
    // Widening and packing again must give back each of the 65536 values. The counter is 32 bits
    // wide because a 16-bit one would wrap after 0xFFFF and never end the loop.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        Rgb565 colour = static_cast<Rgb565>(c);
        ASSERT_EQ(uiPackRgb565(uiRed8(colour), uiGreen8(colour), uiBlue8(colour)), colour);
    }
}

TEST(SurfaceView, SetStoresBufferGeometryAndRotationExchangesIt) {
    std::vector<Rgb565> buffer(11 * 12);
    CSurface upright;
    // 23 bytes hold 11 whole pixels of two bytes. Pixel (4, 1) with origin (1, 2) is then at row
    // 3, column 5, which is index 38.
    upright.Set(nullptr, buffer.data(), 5, 3, 23, 1, 2);  // an odd stride in bytes rounds down
    EXPECT_EQ(upright.Width(), 5);
    EXPECT_EQ(upright.Height(), 3);
    EXPECT_EQ(upright.Stride(), 11);
    EXPECT_EQ(upright.PixelAddress(4, 1) - buffer.data(), (2 + 1) * 11 + 1 + 4);

    CSurface turned;
    turned.SetRotated(1);
    // Size and origin are given in logical terms and stored exchanged: 5 x 3 at (1, 2) becomes 3 x
    // 5 at (2, 1) in the buffer. The logical size can still be read separately.
    turned.Set(nullptr, buffer.data(), 5, 3, 22, 1, 2);
    EXPECT_EQ(turned.Width(), 3);
    EXPECT_EQ(turned.Height(), 5);
    EXPECT_EQ(turned.LogicalWidth(), 5);
    EXPECT_EQ(turned.LogicalHeight(), 3);
    EXPECT_EQ(turned.OriginX(), 2);
    EXPECT_EQ(turned.OriginY(), 1);
    // Logical (4, 1) is buffer column 1, row 4 of the view.
    EXPECT_EQ(turned.PixelAddress(4, 1) - buffer.data(), (1 + 4) * 11 + 2 + 1);

    // Only the value 1 turns a view.
    CSurface other;
    other.SetRotated(2);
    other.Set(nullptr, buffer.data(), 5, 3, 22, 0, 0);
    EXPECT_EQ(other.Width(), 5);
}

TEST(SurfaceView, DeviceContextIsKeptWhenNoneIsGivenAndPassedToChildren) {
    int token = 0;
    // The address of a local variable stands in for a context. The test just compares the pointer,
    // so its type does not matter.
    UiDeviceContext* context = reinterpret_cast<UiDeviceContext*>(&token);
    std::vector<Rgb565> buffer(64);
    CSurface view, child;
    view.Set(context, buffer.data(), 8, 8, 16, 0, 0);
    // A null context leaves the earlier one in place, while the new size is taken over.
    view.Set(nullptr, buffer.data(), 4, 4, 16, 0, 0);
    EXPECT_EQ(view.DeviceContext(), context);
    view.MakeSubView(&child, 1, 1, 2, 2);
    EXPECT_EQ(child.DeviceContext(), context);
}

// Each primitive at and across the view's edges. Every case is drawn twice:
// on an upright 8 x 5 view, and on a rotated view where logical operations
// must give the same logical picture and buffer (Raw) operations the same
// buffer picture.
struct PrimitiveCase {
    const char* name;
    // Decides both the size of the turned view and whether the expected picture has to be
    // transposed.
    bool raw;
    std::function<void(CSurface&)> draw;
    // The result on the upright 8 x 5 view, one string line per row.
    std::string picture;
};

TEST(SurfacePrimitives, PixelTablesUprightAndRotated) {
    // Lines name both end points and include them, so a span from 2 to 5 inks four pixels.
    // Rectangles take a width and a height, so 3 x 2 at (1, 1) ends at (3, 2). The outline at (-2,
    // -2) of 5 x 4 has its right side at x 2 and its bottom at y 1, and its cut sides are not
    // moved onto the view's edge.
    const PrimitiveCase cases[] = {
        {"span", true, [](CSurface& s) { s.HLineRaw(2, 5, 1, kInk); },
         rows({"........", "..####..", "........", "........", "........"})},
        {"span right to left", true, [](CSurface& s) { s.HLineRaw(5, 2, 1, kInk); },
         rows({"........", "..####..", "........", "........", "........"})},
        {"span across left edge", true, [](CSurface& s) { s.HLineRaw(-3, 2, 4, kInk); },
         rows({"........", "........", "........", "........", "###....."})},
        {"span across right edge", true, [](CSurface& s) { s.HLineRaw(6, 20, 0, kInk); },
         rows({"......##", "........", "........", "........", "........"})},
        {"span over the whole range", true, [](CSurface& s) { s.HLineRaw(INT_MIN, INT_MAX, 2, kInk); },
         rows({"........", "........", "########", "........", "........"})},
        {"spans outside", true,
         [](CSurface& s) {
             // One span beyond each side of the view: left, right, above and below.
             s.HLineRaw(-5, -1, 1, kInk);
             s.HLineRaw(8, 12, 1, kInk);
             s.HLineRaw(0, 7, -1, kInk);
             s.HLineRaw(0, 7, 5, kInk);
         },
         kBlank},
        {"column", true, [](CSurface& s) { s.VLineRaw(2, 0, 4, kInk); },
         rows({"..#.....", "..#.....", "..#.....", "..#.....", "..#....."})},
        {"column bottom to top across top edge", true, [](CSurface& s) { s.VLineRaw(7, 3, -9, kInk); },
         rows({".......#", ".......#", ".......#", ".......#", "........"})},
        {"column across bottom edge", true, [](CSurface& s) { s.VLineRaw(0, 3, 99, kInk); },
         rows({"........", "........", "........", "#.......", "#......."})},
        {"columns outside", true,
         [](CSurface& s) {
             // One column beyond each side, again left, right, above and below.
             s.VLineRaw(-1, 0, 4, kInk);
             s.VLineRaw(8, 0, 4, kInk);
             s.VLineRaw(3, -3, -1, kInk);
             s.VLineRaw(3, 5, 7, kInk);
         },
         kBlank},
        {"rectangle", true, [](CSurface& s) { s.FillRectRaw(1, 1, 3, 2, kInk); },
         rows({"........", ".###....", ".###....", "........", "........"})},
        {"rectangle over top left corner", true, [](CSurface& s) { s.FillRectRaw(-2, -2, 4, 4, kInk); },
         rows({"##......", "##......", "........", "........", "........"})},
        {"rectangle over bottom right corner", true, [](CSurface& s) { s.FillRectRaw(6, 3, 10, 10, kInk); },
         rows({"........", "........", "........", "......##", "......##"})},
        {"rectangle larger than the range", true, [](CSurface& s) { s.FillRectRaw(-5, -5, INT_MAX, INT_MAX, kInk); },
         rows({"########", "########", "########", "########", "########"})},
        {"rectangles without area", true,
         [](CSurface& s) {
             // A width or height of zero or less means no rectangle, not one that extends the
             // other way.
             s.FillRectRaw(1, 1, 0, 3, kInk);
             s.FillRectRaw(1, 1, 3, 0, kInk);
             s.FillRectRaw(1, 1, -2, 3, kInk);
         },
         kBlank},
        {"rectangle of one pixel", true, [](CSurface& s) { s.FillRectRaw(1, 1, 1, 1, kInk); },
         rows({"........", ".#......", "........", "........", "........"})},
        {"line to itself", true, [](CSurface& s) { s.LineRaw(3, 3, 3, 3, kInk); },
         rows({"........", "........", "........", "...#....", "........"})},
        {"diagonal steps in y", true, [](CSurface& s) { s.LineRaw(0, 0, 4, 4, kInk); },
         rows({"#.......", ".#......", "..#.....", "...#....", "....#..."})},
        {"shallow line", true, [](CSurface& s) { s.LineRaw(0, 0, 7, 2, kInk); },
         rows({"##......", "..####..", "......##", "........", "........"})},
        {"shallow line drawn from its other end", true, [](CSurface& s) { s.LineRaw(7, 2, 0, 0, kInk); },
         rows({"##......", "..####..", "......##", "........", "........"})},
        {"steep line", true, [](CSurface& s) { s.LineRaw(1, 0, 3, 4, kInk); },
         rows({".#......", ".#......", "..#.....", "..#.....", "...#...."})},
        {"lines outside one side", true,
         [](CSurface& s) {
             s.LineRaw(-5, -1, -1, -9, kInk);
             s.LineRaw(0, 5, 7, 9, kInk);
             // On this line x + y is -2, so it misses pixel (0, 0), although its ends are not both
             // beyond the same side. Comparing the ends with single edges cannot reject it.
             s.LineRaw(-5, 3, 3, -5, kInk);  // passes outside the corner
         },
         kBlank},
        {"line with far ends", true, [](CSurface& s) { s.LineRaw(-2000000000, 2, 2000000000, 2, kInk); },
         rows({"........", "........", "########", "........", "........"})},
        {"line over the whole range", true, [](CSurface& s) { s.LineRaw(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk); },
         rows({"#.......", ".#......", "..#.....", "...#....", "....#..."})},
        {"logical row", false, [](CSurface& s) { s.DrawHLine(1, 6, 3, kInk); },
         rows({"........", "........", "........", ".######.", "........"})},
        {"logical column", false, [](CSurface& s) { s.DrawVLine(6, 0, 9, kInk); },
         rows({"......#.", "......#.", "......#.", "......#.", "......#."})},
        {"logical rectangle", false, [](CSurface& s) { s.FillRect(-1, 3, 3, 9, kInk); },
         rows({"........", "........", "........", "##......", "##......"})},
        {"outline", false, [](CSurface& s) { s.DrawRect(1, 1, 5, 3, kInk); },
         rows({"........", ".#####..", ".#...#..", ".#####..", "........"})},
        {"outline of one pixel", false, [](CSurface& s) { s.DrawRect(1, 1, 1, 1, kInk); },
         rows({"........", ".#......", "........", "........", "........"})},
        {"outline over the corner", false, [](CSurface& s) { s.DrawRect(-2, -2, 5, 4, kInk); },
         rows({"..#.....", "###.....", "........", "........", "........"})},
        {"outlines without area", false,
         [](CSurface& s) {
             // As with filled rectangles, a zero width or a negative height draws nothing, not
             // even a single side.
             s.DrawRect(1, 1, 0, 2, kInk);
             s.DrawRect(1, 1, 2, -1, kInk);
         },
         kBlank},
        {"circle of radius 0", false, [](CSurface& s) { s.FillCircle(3, 2, 0, kInk); },
         rows({"........", "........", "...#....", "........", "........"})},
        {"circle of radius 1", false, [](CSurface& s) { s.FillCircle(3, 2, 1, kInk); },
         rows({"........", "...#....", "..###...", "...#....", "........"})},
        {"circle of radius 2", false, [](CSurface& s) { s.FillCircle(3, 2, 2, kInk); },
         rows({"..###...", ".#####..", ".#####..", ".#####..", "..###..."})},
        {"circle at the corner", false, [](CSurface& s) { s.FillCircle(0, 0, 2, kInk); },
         rows({"###.....", "###.....", "##......", "........", "........"})},
        {"circles of negative radius or far away", false,
         [](CSurface& s) {
             s.FillCircle(3, 2, -1, kInk);
             // The circle spans x from 0 upward and y only up to INT_MIN + INT_MAX = -1, so it
             // misses the view by one row. Its right end would exceed INT_MAX if it were computed
             // in 32 bits.
             s.FillCircle(INT_MAX, INT_MIN, INT_MAX, kInk);
         },
         kBlank},
        {"clear", false, [](CSurface& s) { s.Clear(kInk, 0, -1, -1); },
         rows({"########", "########", "########", "########", "########"})},
        {"clear with a picture leaves the colour alone", false, [](CSurface& s) { s.Clear(kInk, 5, -1, -1); },
         kBlank},
    };
    for (const PrimitiveCase& c : cases) {
        TestView upright(8, 5);
        c.draw(upright.surface());
        // A picture holds the view's own pixels, so writes beside the view are looked for
        // separately through the guard.
        EXPECT_EQ(upright.picture(), c.picture) << c.name;
        EXPECT_TRUE(upright.guardIntact()) << c.name;

        // A raw operation sees the same buffer on a rotated view of the
        // exchanged logical size, so its logical picture is the transpose.
        TestView turned = c.raw ? TestView(5, 8, true) : TestView(8, 5, true);
        // A raw span from 2 to 5 on row 1 inks the same buffer pixels here, but they read as
        // logical column 1, rows 2 to 5.
        c.draw(turned.surface());
        EXPECT_EQ(turned.picture(), c.raw ? transposed(c.picture) : c.picture) << c.name << " (rotated)";
        EXPECT_TRUE(turned.guardIntact()) << c.name << " (rotated)";
    }
}

// A surface that views nothing (never set, or set to no size) draws nothing
// and touches no memory.
TEST(SurfacePrimitives, EmptyViewsDrawNothing) {
    // The triangle surrounds the origin, so it would leave ink on a view of any real size there.
    const UiPoint points[] = {{-5, -5}, {5, 5}, {-5, 5}};
    const uint16_t counts[] = {3};
    auto width = [](int32_t, int32_t, int32_t, void*) -> int32_t { return 5 * 256; };
    std::vector<Rgb565> guard(16, kGuard);
    // A negative size has to count as empty just like zero.
    for (int size : {-1, 0}) {
        CSurface never, sized;
        // The view starts in the middle of the guard buffer, so stray writes shortly before or
        // after that point would change it.
        sized.Set(nullptr, guard.data() + 8, size, size, 8, 0, 0);
        for (CSurface* s : {&never, &sized}) {
            s->HLineRaw(-9, 9, 0, kInk);
            s->VLineRaw(0, -9, 9, kInk);
            s->FillRect(-9, -9, 20, 20, kInk);
            s->DrawRect(-1, -1, 3, 3, kInk);
            s->LineRaw(-9, -9, 9, 9, kInk);
            s->FillCircle(0, 0, 5, kInk);
            s->BlendRectRaw(-9, -9, 20, 20, kInk, 1, 2);
            s->Blit(0, 0, 0, 0, 2, 2, guard.data(), 4);
            s->Clear(kInk, 0, -1, -1);
            s->DrawPolyline(3, points, kInk, 5, UI_LINE_SOLID);
            s->DrawPolyline(3, points, kInk, 5, UI_LINE_TICKED);
            s->DrawDoubleLine(-5, 0, 5, 0, kInk, 5);
            s->DrawVariableWidthPolyline(3, points, kInk, 0, width, nullptr);
            s->FillPolygon(3, points, kInk);
            s->FillPolyPolygon(1, counts, points, kInk);
        }
    }
    EXPECT_EQ(guard, std::vector<Rgb565>(16, kGuard));
}

TEST(SurfacePrimitives, LineWithFarEndsFollowsTheSameLineAsItsClippedPart) {
    // y = x / 3 through the origin, ends 3e8 pixels away: 32-bit products
    // would overflow in the clipping.
    TestView far(8, 5), near(8, 5);
    far->LineRaw(-300000000, -100000000, 300000000, 100000000, kInk);
    // At x 7 the exact height is 2.33, but the clipped end lies at y 3. The correction from the
    // far end is cut toward zero: 100000000 - 99999997 = 3.
    near->LineRaw(0, 0, 7, 3, kInk);
    EXPECT_EQ(far.picture(), near.picture());
}

TEST(SurfaceClip, SegmentTable) {
    struct Row {
        // The limits are the last valid coordinates, not sizes, so an empty view has xMax -1. The
        // result is 1 if a part remains, and the clipped ends keep the order of the input: a
        // segment from 10 to -10 comes back as 7 to 0.
        int x1, y1, x2, y2, xMax, yMax;
        int result;
        int cx1, cy1, cx2, cy2;
    } table[] = {
        {-10, 5, 10, 5, 7, 7, 1, 0, 5, 7, 5},
        {10, 5, -10, 5, 7, 7, 1, 7, 5, 0, 5},
        {-10, -10, -1, 20, 7, 7, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 7, 7, 1, 1, 2, 3, 4},
        {3, -4, 3, 12, 7, 7, 1, 3, 0, 3, 7},
        {9, 0, 9, 7, 7, 7, 0, 0, 0, 0, 0},
        {0, 9, 5, 9, 7, 7, 0, 0, 0, 0, 0},
        {0, 0, 14, 7, 7, 7, 1, 0, 0, 7, 4},  // -49 / 14 rounds toward zero
        {-4, -2, 12, 6, 7, 7, 1, 0, 0, 7, 4},
        {-2, 3, 3, -2, 7, 7, 1, 0, 1, 1, 0},   // cuts the corner
        {-5, 3, 3, -5, 7, 7, 0, 0, 0, 0, 0},   // passes outside the corner
        {0, 0, 0, 0, -1, 5, 0, 0, 0, 0, 0},    // an empty view keeps nothing
        // Far ends: the products need 64 bits.
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 99, 99, 1, 0, 0, 99, 99},
        {-2000000000, 10, 2000000000, 30, 99, 99, 1, 0, 20, 99, 21},
        {50, -2000000000, 50, 2000000000, 99, 99, 1, 50, 0, 50, 99},
        {5, -2000000000, 6, 2000000000, 99, 99, 1, 5, 0, 6, 99},
        {INT_MAX, 0, INT_MIN, 99, 99, 99, 1, 99, 49, 0, 50},
    };
    for (const Row& r : table) {
        // The function changes the coordinates through the pointers, so it gets copies and the
        // table row stays intact for the messages.
        int x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
        int result = uiClipSegment(&x1, &y1, &x2, &y2, r.xMax, r.yMax);
        std::string what = testing::PrintToString(std::vector<int>{r.x1, r.y1, r.x2, r.y2});
        EXPECT_EQ(result, r.result) << what;
        // The coordinates are compared only if a part of the segment remains; for a rejected one
        // the table makes no claim about them.
        if (result) {
            EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{r.cx1, r.cy1, r.cx2, r.cy2})) << what;
        }
    }
}

TEST(SurfaceMath, IntegerSquareRoot) {
    struct Row {
        // The root is rounded down: 9800 gives 98 because 99 x 99 is 9801. For INT_MAX the answer
        // is 46340, and the square of the next number no longer fits an int. Negative input gives
        // 0.
        int n, root;
    } table[] = {
        {0, 0},      {1, 1},          {2, 1},          {3, 1},          {4, 2},          {15, 3},
        {16, 4},     {17, 4},         {9801, 99},      {9800, 98},      {(1 << 30) - 1, 32767},
        {1 << 30, 32768}, {INT_MAX, 46340}, {-5, 0},
    };
    for (const Row& r : table) EXPECT_EQ(uiIntSqrt(r.n), r.root) << r.n;
}

TEST(SurfaceBlit, BlockLandsClippedAndUprightOnBothViews) {
    // A 6 x 4 source of distinct values; the copies take parts of it.
    std::vector<Rgb565> source(6 * 4);
    // Values start at 100, so a copied pixel cannot be mistaken for a blank one, and each value
    // tells which source pixel it came from.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<Rgb565>(100 + i);
    struct Row {
        // x and y are the target in the view, sx and sy the first source pixel, w and h the size
        // of the block.
        int x, y, sx, sy, w, h;
    } table[] = {
        {2, 1, 0, 0, 4, 3},    {-1, -2, 0, 0, 4, 3}, {5, 3, 1, 1, 5, 3}, {0, 0, 2, 1, 4, 3},
        {-3, 0, 0, 0, 3, 3},   {8, 0, 0, 0, 4, 3},   {0, 5, 0, 0, 4, 3}, {INT_MIN, INT_MIN, 0, 0, 4, 3},
        {1, 1, 0, 0, 0, 3},
    };
    for (bool rotated : {false, true}) {
        for (const Row& r : table) {
            TestView view(8, 5, rotated);
            // The source stride is in bytes: 6 pixels of two bytes.
            view->Blit(r.x, r.y, r.sx, r.sy, r.w, r.h, source.data(), 6 * 2);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Position within the block, taken in 64 bits because 0 - INT_MIN does not fit
                    // an int.
                    int64_t c = int64_t{x} - r.x, l = int64_t{y} - r.y;
                    // A block placed at (-1, -2) shows its column 1, row 2 at view pixel (0, 0),
                    // which is source[13]. Cutting the left or top side must advance the source by
                    // the same amount.
                    Rgb565 expected = c >= 0 && c < r.w && l >= 0 && l < r.h ? source[(r.sy + l) * 6 + r.sx + c] : 0;
                    ASSERT_EQ(view.at(x, y), expected) << "at " << x << "," << y << " copy " << r.x << "," << r.y
                                                       << (rotated ? " rotated" : "");
                }
            EXPECT_TRUE(view.guardIntact());
        }
    }
    // Larger blocks, clipped on every side: the rotated view shows the same
    // logical picture as the upright one.
    std::vector<Rgb565> big(41 * 37);
    // Spreads the values so that a copy shifted by a row or a column would show up.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<Rgb565>(i * 2654435761u >> 16);
    for (const Row& r : {Row{-3, -5, 2, 1, 39, 36}, Row{7, 4, 0, 0, 41, 37}, Row{0, 0, 5, 3, 33, 34}}) {
        TestView upright(44, 30), turned(44, 30, true);
        upright->Blit(r.x, r.y, r.sx, r.sy, r.w, r.h, big.data(), 41 * 2);
        turned->Blit(r.x, r.y, r.sx, r.sy, r.w, r.h, big.data(), 41 * 2);
        // Pixel (10, 10) is covered by all three blocks. Checking it against the source keeps two
        // equally wrong views from passing.
        EXPECT_EQ(upright.at(10, 10), big[(r.sy + 10 - r.y) * 41 + r.sx + 10 - r.x]);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 44; ++x) ASSERT_EQ(turned.at(x, y), upright.at(x, y)) << x << "," << y;
        EXPECT_TRUE(turned.guardIntact());
    }
    // An odd stride in bytes counts as the even one below it; no source, no copy.
    TestView odd(8, 5), none(8, 5);
    // 13 bytes count as 12, so the second row of the copy starts at source[6].
    odd->Blit(0, 0, 0, 0, 6, 4, source.data(), 13);
    EXPECT_EQ(odd.at(0, 1), source[6]);
    none->Blit(0, 0, 0, 0, 6, 4, nullptr, 12);
    EXPECT_EQ(none.picture(), kBlank);
}

TEST(SurfaceBlend, SpanMovesTowardTheColourByTheFraction) {
    struct Row {
        // White has channels 248, 252, 248. Half way to black leaves 124, 126, 124, which packs to
        // 0x7BEF. A divisor of 0 must be caught before the division.
        Rgb565 colour;
        int alpha, divisor;
        Rgb565 result;  // over white
    } table[] = {
        {0x0000, 0, 100, 0xFFFF},    // alpha 0: unchanged
        {0x8410, 100, 100, 0x8410},  // the whole way: the colour itself
        {0x0000, 50, 100, 0x7BEF},   // half way to black
        {0x0000, 1, 300, 0xFFFF},    // -0.8 per channel rounds toward zero
        {0x0000, 90, 0, 0xFFFF},     // no divisor: nothing
    };
    for (const Row& r : table) {
        TestView view(8, 5);
        view.Fill(0xFFFF);
        view->BlendHLineRaw(0, 7, 2, r.colour, r.alpha, r.divisor);
        EXPECT_EQ(view.at(3, 2), r.result) << r.alpha << "/" << r.divisor;
        // The row above the span must keep its white.
        EXPECT_EQ(view.at(3, 1), 0xFFFF);
    }
}

// Every pixel value, blended by the per-channel rule: old + (new - old) x
// alpha / divisor, rounded toward zero, then packed.
TEST(SurfaceBlend, EveryPixelValueFollowsTheChannelRule) {
    // The fraction is not limited to 0 to 1. A negative alpha moves away from the colour, 300 /
    // 100 goes past it, and a negative divisor flips the sign.
    struct Row {
        Rgb565 colour;
        int alpha, divisor;
    } table[] = {{0xFFFF, 90, 100}, {0x0000, 80, 100}, {0x8410, 50, 100}, {0xF81F, 1, 3},
                 {0x07E0, -7, 5},   {0x001F, 300, 100}, {0x1234, 5, -9}};
    for (const Row& r : table) {
        std::vector<Rgb565> pixels(65536);
        for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<Rgb565>(i);
        CSurface view;
        // A 256 x 256 view covers the 65536 pixels without gaps, since 512 bytes are 256 pixels.
        // The index of a pixel is therefore also its old value.
        view.Set(nullptr, pixels.data(), 256, 256, 512, 0, 0);
        view.BlendRectRaw(0, 0, 256, 256, r.colour, r.alpha, r.divisor);
        // The reference multiplies before it divides, and the division cuts toward zero. With old
        // 248, new 0 and 80 / 100 this gives 248 - 198 = 50.
        auto channel = [&](int64_t old8, int64_t new8) {
            return static_cast<int32_t>(old8 + (new8 - old8) * r.alpha / r.divisor);
        };
        for (uint32_t i = 0; i < pixels.size(); ++i) {
            Rgb565 old = static_cast<Rgb565>(i);
            // Channels may leave the range 0 to 255 here. They go through the same packing
            // function, so the blend has to treat such values as that function does.
            Rgb565 expected = uiPackRgb565(channel(uiRed8(old), uiRed8(r.colour)),
                                           channel(uiGreen8(old), uiGreen8(r.colour)),
                                           channel(uiBlue8(old), uiBlue8(r.colour)));
            ASSERT_EQ(pixels[i], expected) << std::hex << "pixel " << i << " colour " << r.colour << std::dec << " "
                                           << r.alpha << "/" << r.divisor;
        }
    }
}

TEST(SurfaceBlend, SpansAndRectanglesClipAtTheEdges) {
    TestView view(8, 5);
    // The fraction 1 / 1 replaces the pixel with the colour itself, so clipping can be checked
    // with an ordinary ink picture.
    view->BlendHLineRaw(-3, 2, 1, kInk, 1, 1);
    view->BlendHLineRaw(9, 2, 0, kInk, 1, 1);  // ends right to left, cut at the right edge
    view->BlendHLineRaw(0, 7, -1, kInk, 1, 1);
    view->BlendRectRaw(6, 3, 5, 5, kInk, 1, 1);
    // Zero width and negative height leave the picture unchanged, as with plain rectangles.
    view->BlendRectRaw(1, 3, 0, 2, kInk, 1, 1);
    view->BlendRectRaw(1, 3, 2, -1, kInk, 1, 1);
    EXPECT_EQ(view.picture(), rows({"..######", "###.....", "........", "......##", "......##"}));
    EXPECT_TRUE(view.guardIntact());
}

TEST(SurfaceBlend, PixelBlends) {
    Rgb565 p = 0x0000;
    // The weight is out of 256, so 256 replaces the pixel. The result 0x041F has 31 in the low
    // five bits and 32 in the green ones: the first argument goes to blue and the third to red.
    uiBlendPixel(255, 128, 0, &p, 256);
    EXPECT_EQ(p, 0x041F);
    p = 0x8410;
    uiBlendPixel(255, 255, 255, &p, 0);
    EXPECT_EQ(p, 0x8410);
    p = 0x0000;
    // Half of 255 is 127 after rounding down, which packs to 15, 31, 15 and so to 0x7BEF. Going
    // from white to black ends at the same value by way of 124 and 126.
    uiBlendPixel(255, 255, 255, &p, 128);
    EXPECT_EQ(p, 0x7BEF);
    p = 0xFFFF;
    uiBlendPixel(0, 0, 0, &p, 128);
    EXPECT_EQ(p, 0x7BEF);

    // ARGB4444: an opaque white keeps 16/256 of black: channels 225 each.
    uint16_t c = 0xFFFF;
    p = 0x0000;
    // Each 4-bit value is multiplied by 16, so both the alpha and the white channels become 240,
    // and 240 x 240 / 256 is 225.
    uiBlendPixel4444(&c, &p);
    EXPECT_EQ(p, uiPackRgb565(225, 225, 225));
    EXPECT_EQ(p, 0xE71C);
    c = 0x0FFF;  // alpha 0
    p = 0x8410;
    uiBlendPixel4444(&c, &p);
    EXPECT_EQ(p, 0x8410);
    c = 0xF00F;  // opaque blue over white
    p = 0xFFFF;
    // The channels are weighted sums divided by 256. Red keeps 248 x 16 / 256 = 15, green 252 x 16
    // / 256 = 15, and blue is (240 x 240 + 248 x 16) / 256 = 240. Packed as 1, 3 and 30 they give
    // 0x087E.
    uiBlendPixel4444(&c, &p);
    EXPECT_EQ(p, 0x087E);
}

TEST(SurfaceSubView, ChildIsTheRectangleCutToTheParent) {
    struct Row {
        int x, y, w, h;
        // 1 if any part of the rectangle lies inside the parent, otherwise 0.
        int result;
        std::string picture;  // the child filled completely
    } table[] = {
        {2, 1, 4, 3, 1, rows({"........", "..####..", "..####..", "..####..", "........"})},
        {-2, 1, 5, 2, 1, rows({"........", "###.....", "###.....", "........", "........"})},
        {6, 3, 10, 10, 1, rows({"........", "........", "........", "......##", "......##"})},
        {-5, 1, 3, 2, 0, kBlank},
        {1, -4, 3, 4, 0, kBlank},
        {8, 0, 2, 2, 0, kBlank},
    };
    for (bool rotated : {false, true}) {
        for (const Row& r : table) {
            TestView view(8, 5, rotated);
            CSurface child;
            // The child has its own rotation setting, which is made to match the parent's before
            // the sub-view is created.
            child.SetRotated(rotated ? 1 : 0);
            EXPECT_EQ(view->MakeSubView(&child, r.x, r.y, r.w, r.h), r.result);
            // Far larger than any of the children, so the inked area shows exactly where the
            // child's own clipping ends.
            child.FillRect(0, 0, 100, 100, kInk);
            EXPECT_EQ(view.picture(), r.picture) << r.x << "," << r.y << (rotated ? " rotated" : "");
            EXPECT_TRUE(view.guardIntact());
            if (!r.result) {
                // A failed call leaves the child with no size, so the fill above drew nothing
                // through it.
                EXPECT_EQ(child.LogicalWidth() + child.LogicalHeight(), 0);
            }
        }
    }
    // The child's pixel (0, 0) is the parent's (x, y).
    TestView view(8, 5, true);
    CSurface child;
    child.SetRotated(1);
    view->MakeSubView(&child, 2, 1, 4, 3);
    // Equal addresses show that the child shares the parent's pixels and that its offset is
    // exchanged along with the rotation.
    EXPECT_EQ(child.PixelAddress(0, 0), view->PixelAddress(2, 1));
    // (3, 2) is the last pixel of the 4 x 3 child, and (2 + 3, 1 + 2) is the same pixel in the
    // parent.
    EXPECT_EQ(child.PixelAddress(3, 2), &view.at(5, 3));
}

}  // namespace

namespace {

TEST(SurfaceCircleOutline, MidpointPixelsClippedAndTurned) {
    // Radius 0: the centre alone.
    TestView dot(5, 5);
    dot->FillCircleByPixels(2, 2, 0, kInk);
    EXPECT_EQ(dot.picture(), ".....\n.....\n..#..\n.....\n.....\n");
    TestView none(5, 5);
    // A negative radius draws nothing, not even the centre.
    none->FillCircleByPixels(2, 2, -1, kInk);
    EXPECT_EQ(none.picture(), ".....\n.....\n.....\n.....\n.....\n");

    // Radius 3 at the corner: only the quarter inside, the guard untouched,
    // nothing inside the ring filled.
    TestView corner(7, 7);
    // The visible pixels are (3, 0), (3, 1), (2, 2), (1, 3) and (0, 3), a list that stays the same
    // when x and y are exchanged. The other three quarters have negative coordinates and must be
    // dropped pixel by pixel.
    corner->FillCircleByPixels(0, 0, 3, kInk);
    EXPECT_EQ(corner.picture(),
              "...#...\n"
              "...#...\n"
              "..#....\n"
              "##.....\n"
              ".......\n"
              ".......\n"
              ".......\n");
    EXPECT_TRUE(corner.guardIntact());

    // A turned view shows the same logical picture.
    TestView upright(9, 7), turned(9, 7, true);
    // The ring spans x 1 to 7 and y 0 to 6, so it touches the top and bottom rows without being
    // cut. The view is wider than it is high, so exchanged coordinates would change the picture.
    upright->FillCircleByPixels(4, 3, 3, kInk);
    turned->FillCircleByPixels(4, 3, 3, kInk);
    EXPECT_EQ(upright.picture(), turned.picture());
    EXPECT_TRUE(turned.guardIntact());
}

}  // namespace
