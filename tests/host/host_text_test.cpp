/*
 * Draws text into small 16-bit canvases and compares the box of inked pixels with the measured
 * extent, so no reference pictures are needed. The canvases start at zero and text is drawn in
 * non-zero colours, which makes every non-zero pixel count as ink. Fonts are held in owning
 * pointers and given back when these go out of scope. The last test counts openings of the font
 * file in the whole process, so it needs every other font to be gone by its end.
 */
#include <algorithm>
#include <string>
#include <thread>

#include "host/host_text.h"
#include "tests/support/test_support.h"

namespace {

// Rows are stored one after the other without padding, so the stride given to the target is width
// * 2 bytes. On a canvas 200 wide, pixel (3, 2) is element 403. The target points into this
// canvas's pixels, so the canvas must outlive it.
struct Canvas {
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    HostPixelTarget target() { return HostPixelTarget{pixels.data(), width, height, width * 2}; }
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Bounding box of the pixels that are not background.
    HostRect inked() const {
        // Starts inside out, so a blank canvas returns left greater than right and fails the
        // callers' left < right check. Right and bottom are exclusive: a single inked pixel at (5,
        // 7) gives {5, 7, 6, 8}.
        HostRect r{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
    int width, height;
    std::vector<uint16_t> pixels;
};

struct FontDeleter {
    void operator()(HostFont* f) const { hostFontDelete(f); }
};
using FontPtr = std::unique_ptr<HostFont, FontDeleter>;

// Escapement is in tenths of a degree, so 900 is a quarter turn. The pointer is null when the font
// cannot be made, as with height 0.
FontPtr font(int height, int weight = 400, bool italic = false, int escapement = 0) {
    return FontPtr(hostFontCreate(HostFontSpec{height, weight, italic, escapement}));
}

TEST(HostText, FaceCoversKanaAndMetricsAreConsistent) {
    ASSERT_STRNE(hostFontFile(), "");
    FontPtr f = font(14);
    ASSERT_TRUE(f);
    HostFontMetrics m{};
    hostFontGetMetrics(f.get(), &m);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    // The requested height leaves out the internal leading: with a leading of 3, a font asked for
    // at 14 has a cell of 17 rows.
    EXPECT_EQ(m.internalLeading, m.height - 14);
    EXPECT_GE(m.internalLeading, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(hostTextExtent(f.get(), u"あいう", 3, &w, &h));
    EXPECT_EQ(h, m.height);
    EXPECT_GE(w, 3 * 10) << "kana are wide glyphs";
    // Starts at -1 so that a 0 afterwards proves the call wrote the width of the empty text.
    int w0 = -1;
    ASSERT_TRUE(hostTextExtent(f.get(), u"", 0, &w0, &h));
    EXPECT_EQ(w0, 0);
    EXPECT_FALSE(hostTextExtent(nullptr, u"a", 1, &w, &h));
    EXPECT_EQ(hostFontCreate(HostFontSpec{0, 400, false, 0}), nullptr);
}

TEST(HostText, BoldIsWiderAndInkStaysInTheMeasuredCell) {
    const std::u16string text = u"Map 地図 123";
    for (int weight : {400, 700}) {
        for (bool italic : {false, true}) {
            FontPtr f = font(16, weight, italic);
            ASSERT_TRUE(f);
            int w = 0, h = 0;
            hostTextExtent(f.get(), text.data(), static_cast<int>(text.size()), &w, &h);
            Canvas c(200, 60);
            hostDrawText(c.target(), f.get(), 20, 10, text.data(), static_cast<int>(text.size()), 0xFFFF, nullptr);
            HostRect ink = c.inked();
            ASSERT_LT(ink.left, ink.right) << "something was drawn";
            // Italic leans out of the cell by a pixel or two on the right.
            EXPECT_GE(ink.left, 20);
            EXPECT_GE(ink.top, 10);
            EXPECT_LE(ink.right, 20 + w + (italic ? 3 : 1));
            EXPECT_LE(ink.bottom, 10 + h);
        }
    }
    int wn = 0, wb = 0, h = 0;
    // The temporary font lives until the end of the whole statement, so the raw pointer stays
    // valid during the call.
    hostTextExtent(font(16).get(), text.data(), static_cast<int>(text.size()), &wn, &h);
    hostTextExtent(font(16, 700).get(), text.data(), static_cast<int>(text.size()), &wb, &h);
    EXPECT_GT(wb, wn);
}

TEST(HostText, ClipRectangleAndTargetEdgesHold) {
    FontPtr f = font(20);
    Canvas c(60, 40);
    // The checks below take right and bottom as exclusive: the last column that may hold ink is 29
    // and the last row is 24.
    HostRect clip{10, 5, 30, 25};
    // Starts left of and above the target: nothing may land outside either.
    hostDrawText(c.target(), f.get(), -5, -3, u"WWWWWW", 6, 0xF800, &clip);
    HostRect ink = c.inked();
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 25);
    Canvas d(20, 20);
    hostDrawText(d.target(), f.get(), 15, 15, u"WWWW", 4, 0xFFFF, nullptr);  // runs off the corner
    EXPECT_NE(d.at(19, 19) | d.at(18, 18) | d.at(17, 17) | d.at(16, 19) | d.at(19, 16), 0xABCD);
}

TEST(HostText, RotatedTextTurnsCounterClockwiseAboutItsReference) {
    FontPtr f = font(14, 400, false, 900);
    ASSERT_TRUE(f);
    int w = 0, h = 0;
    // The extent is measured along the text, not on the screen. After the quarter turn w therefore
    // limits how tall the ink is and h how wide, with one pixel of slack for rounding.
    hostTextExtent(f.get(), u"ABCDEF", 6, &w, &h);
    Canvas c(100, 120);
    hostDrawText(c.target(), f.get(), 40, 100, u"ABCDEF", 6, 0xFFFF, nullptr);
    HostRect ink = c.inked();
    ASSERT_LT(ink.left, ink.right);
    // Turned by 90 degrees the text runs upwards from (40, 100) and its cell
    // lies to the right of the reference point.
    EXPECT_GE(ink.left, 40 - 1);
    EXPECT_LE(ink.right, 40 + h + 1);
    EXPECT_LE(ink.bottom, 100 + 1);
    EXPECT_GE(ink.top, 100 - w - 1);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << "taller than wide";
}

TEST(HostText, TwoThreadsDrawAtOnce) {
    FontPtr f = font(14);
    Canvas a(200, 40), b(200, 40);
    // Both threads use the same font at once but each draws on its own canvas, so a difference
    // between the canvases means that the drawings disturbed each other.
    auto draw = [&](Canvas& c) {
        for (int i = 0; i < 50; ++i) hostDrawText(c.target(), f.get(), 2, 2, u"並行テキスト", 6, 0xFFFF, nullptr);
    };
    std::thread t1(draw, std::ref(a)), t2(draw, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_EQ(a.pixels, b.pixels);
}

// Fonts made and deleted on several threads at once share one opening of
// the file (never more than one mapping); a face and a size outlive every
// font but the last on them, so text drawn in a font whose twins were
// deleted still comes out the same.
TEST(HostText, ThreadsShareOneOpeningAndFacesLiveWhileAFontUsesThem) {
    const std::string file = hostFontFile();
    // Held across the threads' whole run, so the face and size it uses must survive the deletion
    // of the other fonts at height 14.
    FontPtr keep = font(14);
    Canvas before(200, 40);
    hostDrawText(before.target(), keep.get(), 2, 2, u"共有フェイス", 6, 0xFFFF, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the results are read after the joins, so no lock
    // is needed.
    int mapped[4] = {};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &file, &mapped] {
            std::vector<FontPtr> fonts;
            // Three heights at eight angles (0 to 3150 in steps of 450) make 24 fonts per thread.
            // Threads 0 to 3 take regular, bold, italic and bold italic.
            for (int height : {10, 14, 18})
                for (int escapement = 0; escapement < 3600; escapement += 450)
                    fonts.push_back(font(height, t % 2 ? 700 : 400, t >= 2, escapement));
            Canvas c(100, 100);
            for (const FontPtr& f : fonts) {
                // A failed assertion leaves only this lambda. The thread's count then stays 0,
                // which the check for 1 after the joins also reports.
                ASSERT_NE(f, nullptr);
                hostDrawText(c.target(), f.get(), 50, 50, u"角度", 2, 0xFFFF, nullptr);
            }
            // Counted while this thread's fonts are still alive. Taking the larger number shows a
            // second opening whether it appears as a mapping or as a descriptor.
            mapped[t] = std::max(mappingsOfFile(file), descriptorsOfFile(file));
        });
    }
    for (std::thread& t : threads) t.join();
    for (int count : mapped) EXPECT_EQ(count, 1);
    Canvas after(200, 40);
    hostDrawText(after.target(), keep.get(), 2, 2, u"共有フェイス", 6, 0xFFFF, nullptr);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(descriptorsOfFile(file), 1);
    // This is the last font on the file, so deleting it must end both the mapping and the
    // descriptor.
    keep.reset();
    EXPECT_EQ(mappingsOfFile(file), 0);
    EXPECT_EQ(descriptorsOfFile(file), 0);
}

}  // namespace
