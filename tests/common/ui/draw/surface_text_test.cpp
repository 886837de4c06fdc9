/*
 * Checks how a CSurface measures and draws text by looking at the pixels that end up in a view's
 * buffer. A test opens a font by its key, sets size or angle through the handle, measures or
 * draws, and then reads back the ink, the single pixels or the guard around the buffer. Handles
 * belong to the font manager and not to the surface that opened them, so several tests open a font
 * on a bare surface and draw with it on others. Size and angle stay with the handle, so they have
 * to be set before the text is measured. Where no absolute result is known, two drawings that must
 * agree are compared pixel by pixel.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "tests/common/ui/text_fixture.h"

namespace {

using SurfaceText = TextTest;

// The samples mix descenders, full-width characters, digits, very narrow letters and a single wide
// one, since each strains a different edge of the measured box.
const char16_t* const kTexts[] = {u"Agjy|", u"東京タワーへ", u"Route 66", u"ijl.", u"W"};

// How far synthesised italic leans right beyond the advance: about a fifth
// of the cell.
int italicLean(int cellHeight) { return (cellHeight + 3) / 4; }

// The text starts at (20, 10) rather than in the corner, so that ink straying left of or above the
// box stays visible instead of being cut off by the view's edge.
TEST_F(SurfaceText, TheMeasuredBoxHoldsTheInk) {
    for (int family = 0; family < UI_FONT_FAMILY_COUNT; ++family)
        for (int size : {10, 14, 20, 28})
            for (const char16_t* text : kTexts) {
                SCOPED_TRACE(::testing::Message() << uiFontFamilyKeys[family] << " " << size << " "
                                                  << std::string(text, text + len(text)).size());
                TextView view(260, 70);
                const FontHandle h = view->OpenFont(uiFontFamilyKeys[family]);
                ASSERT_GE(view->SetFontSize(h, size, size), 0);
                int w = 0, cell = 0;
                view->MeasureText(text, len(text), h, &w, &cell);
                HostFontMetrics metrics{};
                hostFontGetMetrics(fonts.Entry(h)->font, &metrics);
                EXPECT_EQ(cell, metrics.height);
                // The requested size is the character height without internal leading, so the cell
                // is taller than the size by exactly that leading.
                EXPECT_EQ(cell - metrics.internalLeading, size);
                // The clip size of 1000 reaches past the view on purpose: the clip must not hide
                // ink that leaves the measured box.
                view->DrawTextClipped(20, 10, 1000, 1000, text, len(text), h, kInk);
                const Ink ink = inkOf(view);
                // Stops here when nothing was drawn, because the edges of an empty ink box would
                // say nothing about placement.
                ASSERT_FALSE(ink.empty());
                const int lean = family >= 2 ? italicLean(cell) : 0;
                EXPECT_GE(ink.left, 20);
                // The edges are inclusive pixel positions, hence the minus one: with w = 30 the
                // box covers columns 20 to 49, and a lean of 5 allows ink up to column 54.
                EXPECT_LE(ink.right, 20 + w - 1 + lean);
                EXPECT_GE(ink.top, 10);
                EXPECT_LE(ink.bottom, 10 + cell - 1);
                // And the box is not much larger than the ink: the last
                // glyph's ink reaches into its last advance.
                EXPECT_GT(ink.right, 20 + w - 1 - size);
                EXPECT_TRUE(view.guardIntact());
            }
}

// A picture of the view after one drawing, to compare placements.
template <class Draw>
std::vector<Rgb565> drawn(int width, int height, Draw draw) {
    // A new view for each call keeps earlier ink out of the picture. Pixels are collected row by
    // row, so two results of the same width and height are equal only if all pixels match.
    TextView view(width, height);
    draw(view.surface());
    std::vector<Rgb565> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(view.at(x, y));
    return out;
}

TEST_F(SurfaceText, PlacementOfTheThreeDrawingsAndTheUtf8Forms) {
    // This surface has no buffer and serves only to open the font; the drawings are made on the
    // views inside drawn().
    CSurface probe;
    const FontHandle h = probe.OpenFont("VL_GOTHIC_B");
    const char16_t* text = u"Kanji 漢字";
    const char* utf8 = "Kanji \xE6\xBC\xA2\xE5\xAD\x97";
    // The two lengths differ: 8 UTF-16 units, but 12 bytes, as each of the two kanji takes three
    // bytes in UTF-8.
    const int n = len(text), bytes = static_cast<int>(std::strlen(utf8));
    const auto clipped = drawn(120, 40, [&](CSurface& s) { s.DrawTextClipped(5, 10, 200, 200, text, n, h, kInk); });
    // DrawText lifts the text by one pixel, the UTF-8 clipped form lowers it by one.
    EXPECT_EQ(drawn(120, 40, [&](CSurface& s) { s.DrawText(5, 11, text, n, h, kInk); }), clipped);
    EXPECT_EQ(drawn(120, 40, [&](CSurface& s) { s.DrawTextA(5, 11, utf8, bytes, h, kInk); }), clipped);
    EXPECT_EQ(drawn(120, 40, [&](CSurface& s) { s.DrawTextClippedA(5, 9, 200, 200, utf8, bytes, h, kInk); }), clipped);
    // The same y as the clipped form must give another picture. This also shows that the equal
    // pictures above are not simply all blank.
    EXPECT_NE(drawn(120, 40, [&](CSurface& s) { s.DrawText(5, 10, text, n, h, kInk); }), clipped);

    TextView view(10, 10);
    int w16 = 0, h16 = 0, w8 = 0, h8 = 0;
    view->MeasureText(text, n, h, &w16, &h16);
    view->MeasureTextA(utf8, bytes, h, &w8, &h8);
    EXPECT_GT(w16, 0);
    EXPECT_EQ(w8, w16);
    EXPECT_EQ(h8, h16);
    // Only the first 256 units of a UTF-8 text count; conversion stops at
    // the first invalid sequence.
    const std::string many(300, 'a');
    const std::u16string first256(256, u'a');
    view->MeasureTextA(many.c_str(), 300, h, &w8, &h8);
    view->MeasureText(first256.c_str(), 256, h, &w16, &h16);
    EXPECT_EQ(w8, w16);
    // 0xFF cannot occur in UTF-8, so only "ab" is measured. The octal escape ends after three
    // digits, whereas a hexadecimal one would swallow the following c, d, e and f as well.
    view->MeasureTextA("ab\377cdef", 7, h, &w8, &h8);
    view->MeasureText(u"ab", 2, h, &w16, &h16);
    EXPECT_EQ(w8, w16);
}

TEST_F(SurfaceText, NothingWithoutTextFontContextOrManager) {
    TextView view(40, 20);
    const FontHandle h = view->OpenFont("VL_GOTHIC_N");
    TestView noContext(40, 20);
    struct Case {
        const char* what;
        CSurface* surface;
        const char16_t* text;
        int length;
        FontHandle handle;
    } cases[] = {
        {"length 0", &view.surface(), u"abc", 0, h},
        {"negative length", &view.surface(), u"abc", -3, h},
        {"no text", &view.surface(), nullptr, 3, h},
        {"no device context", &noContext.surface(), u"abc", 3, h},
        {"no handle", &view.surface(), u"abc", 3, -1},
        {"closed handle", &view.surface(), u"abc", 3, 5},
        {"handle past the table", &view.surface(), u"abc", 3, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 shows that the refused call really writes zeros instead of leaving the
        // outputs alone.
        int w = -1, ht = -1;
        c.surface->MeasureText(c.text, c.length, c.handle, &w, &ht);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(ht, 0);
        // The start point begins at a nonzero value and the corners uninitialised, so the checks
        // need GetTextQuad to fill in both even when it has nothing to measure.
        UiPoint start{7, 7}, corners[4];
        c.surface->GetTextQuad(10, 10, c.text, c.length, c.handle, &start, corners);
        EXPECT_EQ(start.x, 0);
        EXPECT_EQ(corners[2].y, 0);
        c.surface->DrawText(2, 2, c.text, c.length, c.handle, kInk);
        c.surface->DrawTextClipped(2, 2, 30, 30, c.text, c.length, c.handle, kInk);
        c.surface->DrawTextOutlined(2, 2, c.text, c.length, c.handle, kInk, kInk);
    }
    EXPECT_EQ(view.inkCount(), 0);
    EXPECT_EQ(noContext.inkCount(), 0);

    // This has to come after the cases above, which need a manager. From here on even the valid
    // handle h must lead to -1, zero sizes and no ink.
    theFontManager = nullptr;
    int w = -1, ht = -1;
    EXPECT_EQ(view->OpenFont("VL_GOTHIC_N"), -1);
    EXPECT_EQ(view->SetFontSize(h, 20, 20), -1);
    EXPECT_EQ(view->SetFontAngle(h, 20), -1);
    view->GetFontSize(h, &w, &ht);
    EXPECT_EQ(w + ht, 0);
    view->MeasureText(u"abc", 3, h, &w, &ht);
    EXPECT_EQ(w + ht, 0);
    view->DrawText(2, 2, u"abc", 3, h, kInk);
    view->CloseFont(h);
    EXPECT_EQ(view.inkCount(), 0);
}

TEST_F(SurfaceText, ClippedTextStaysInItsRectangle) {
    const char16_t* text = u"A long line of text 東京";
    const int n = len(text);
    struct Rect {
        int x, y, w, h;
    } rects[] = {{10, 8, 40, 12},
                 {-5, -3, 30, 15},
                 {60, 2, 500, 500},
                 {0, 0, 80, 30},
                 {30, 10, 1, 1},
                 {30, 10, 0, 10},
                 {30, 10, 10, -1},
                 {80, 0, 10, 10},
                 {0, 30, 10, 10},
                 {-100, -100, 50, 50},
                 {INT32_MIN, 0, INT32_MAX, 20},
                 {5, 5, INT32_MAX, INT32_MAX}};
    // The rectangles include empty and negative sizes, ones wholly outside the 80x30 view, and
    // ones whose far edge does not fit in 32 bits.
    for (const Rect& r : rects) {
        SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        TextView whole(80, 30), cut(80, 30);
        const FontHandle h = whole->OpenFont("VL_GOTHIC_N");
        whole->SetFontSize(h, 16, 16);
        // Both views draw from the same origin, so the glyphs fall on the same pixels and only the
        // clip size differs.
        whole->DrawTextClipped(r.x, r.y, 1 << 20, 1 << 20, text, n, h, kInk);
        cut->DrawTextClipped(r.x, r.y, r.w, r.h, text, n, h, kInk);
        const int64_t left = std::max(r.x, 0), top = std::max(r.y, 0);
        // The sums are made in 64 bits because 5 + INT32_MAX would overflow an int. For {-5, -3,
        // 30, 15} the visible part is columns 0 to 24 and rows 0 to 11.
        const int64_t right = std::min<int64_t>(int64_t{r.x} + r.w, 80),
                      bottom = std::min<int64_t>(int64_t{r.y} + r.h, 30);
        // Limits the report to three pixels per rectangle, while the loop still goes through the
        // whole view.
        int wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x) {
                // An empty or negative size needs no special case: with y = 10 and h = -1 the
                // bottom is 9, so no row satisfies both conditions.
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                // Inside the rectangle the text is as it is unclipped; outside nothing.
                if (cut.at(x, y) != (inside ? whole.at(x, y) : 0) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_TRUE(cut.guardIntact());
    }
}

TEST_F(SurfaceText, TextNeverLeavesItsView) {
    const char16_t* text = u"Ågjy 東京";
    for (bool outlined : {false, true}) {
        // Positions are relative to the child. Some let the text cross its border, others start
        // beyond it, and the extreme values make adding a text width or an outline pixel exceed 32
        // bits.
        for (const UiPoint at : {UiPoint{-20, -10}, UiPoint{30, 15}, UiPoint{-5, 25}, UiPoint{INT32_MIN, 0},
                                 UiPoint{0, INT32_MAX}, UiPoint{INT32_MAX, INT32_MIN}}) {
            SCOPED_TRACE(::testing::Message() << at.x << "," << at.y << (outlined ? " outlined" : ""));
            TextView parent(60, 30);
            CSurface child;
            // The child draws into the parent's buffer, at columns 10 to 39 and rows 8 to 19. Ink
            // outside that area would therefore damage the parent's other pixels, which is what
            // the loop below looks for.
            parent->MakeSubView(&child, 10, 8, 30, 12);
            const FontHandle h = child.OpenFont("VERA_SANS_B");
            child.SetFontSize(h, 20, 20);
            if (outlined)
                child.DrawTextOutlined(at.x, at.y, text, len(text), h, kInk, 0x1111);
            else
                child.DrawText(at.x, at.y, text, len(text), h, kInk);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 60; ++x)
                    if (x < 10 || x >= 40 || y < 8 || y >= 20) {
                        ASSERT_EQ(parent.at(x, y), 0) << x << "," << y;
                    }
            EXPECT_TRUE(parent.guardIntact());
        }
    }
}

TEST_F(SurfaceText, OutlineIsTheTextAtItsEightNeighboursUnderneath) {
    CSurface probe;
    const FontHandle h = probe.OpenFont("VL_GOTHIC_N");
    const char16_t* text = u"Outline 外";
    const int n = len(text);
    // The outlined form takes y as the clipped form does, without the one-pixel lift of DrawText,
    // so both pictures use y = 7.
    const auto outlined = drawn(90, 30, [&](CSurface& s) { s.DrawTextOutlined(6, 7, text, n, h, kInk, 0x5555); });
    const auto byHand = drawn(90, 30, [&](CSurface& s) {
        for (const auto& d : {UiPoint{1, -1}, UiPoint{1, 0}, UiPoint{1, 1}, UiPoint{0, 1}, UiPoint{-1, -1},
                              UiPoint{-1, 0}, UiPoint{-1, 1}, UiPoint{0, -1}})
            s.DrawTextClipped(6 + d.x, 7 + d.y, 90, 30, text, n, h, 0x5555);
        // The text itself has to come last: the shifted copies overlap its strokes and would
        // otherwise cover them.
        s.DrawTextClipped(6, 7, 90, 30, text, n, h, kInk);
    });
    EXPECT_EQ(outlined, byHand);
    const auto plain = drawn(90, 30, [&](CSurface& s) { s.DrawTextClipped(6, 7, 90, 30, text, n, h, kInk); });
    EXPECT_NE(outlined, plain);
}

TEST_F(SurfaceText, FontSizeThroughTheSurface) {
    CSurface s;
    const FontHandle h = s.OpenFont("VERA_SANS_N");
    int32_t w = 0, ht = 0;
    s.GetFontSize(h, &w, &ht);
    EXPECT_EQ(w, 14);
    EXPECT_EQ(ht, 14);
    // The two numbers end up as one square size: 22 and 18 are read back as 18 and 18.
    EXPECT_EQ(s.SetFontSize(h, 22, 18), 1);
    s.GetFontSize(h, &w, &ht);
    EXPECT_EQ(w, 18);
    EXPECT_EQ(ht, 18);
    // Setting an angle also replaces the size set before, so a caller who needs both cannot rely
    // on the earlier size.
    EXPECT_EQ(s.SetFontAngle(h, 45), 1);
    s.GetFontSize(h, &w, &ht);
    EXPECT_EQ(ht, uiRotatedFontSize);
    s.CloseFont(h);
    s.GetFontSize(h, &w, &ht);
    EXPECT_EQ(w + ht, 0);
}

TEST_F(SurfaceText, QuadEdgeCases) {
    TextView view(10, 10);
    const FontHandle h = view->OpenFont("VL_GOTHIC_N");
    const char16_t* text = u"Label";
    view->SetFontAngle(h, 0);  // the turned fonts all measure alike
    int w = 0, cell = 0;
    view->MeasureText(text, len(text), h, &w, &cell);
    HostFontMetrics metrics{};
    // Halves are whole pixels, so an odd width loses one: w = 31 gives hw = 15 and a quad from 85
    // to 115.
    const int hw = w / 2;
    UiPoint start{}, c[4];
    hostFontGetMetrics(fonts.Entry(h)->font, &metrics);
    // The quad's height leaves out the internal leading: a cell of 20 with a leading of 4 gives hh
    // = 8.
    const int hh = (cell - metrics.internalLeading) / 2;
    view->GetTextQuad(100, 50, text, len(text), h, &start, c);
    // Corners go round from the text's top left: top right, bottom right, bottom left. At angle 0
    // the start point is the first corner.
    EXPECT_EQ(c[0].x, 100 - hw);
    EXPECT_EQ(c[0].y, 50 - hh);
    EXPECT_EQ(c[2].x, 100 + hw);
    EXPECT_EQ(c[2].y, 50 + hh);
    EXPECT_EQ(c[1].x, c[2].x);
    EXPECT_EQ(c[3].y, c[2].y);
    EXPECT_EQ(start.x, c[0].x);
    EXPECT_EQ(start.y, c[0].y);
    // Turned counter-clockwise: the text runs upward, its top to the left.
    view->SetFontAngle(h, 90);
    view->GetTextQuad(100, 50, text, len(text), h, &start, c);
    // A quarter turn swaps the halves: the corner at (-hw, -hh) from the centre moves to (-hh,
    // +hw), as y grows downward.
    EXPECT_EQ(c[0].x, 100 - hh);
    EXPECT_EQ(c[0].y, 50 + hw);
    EXPECT_EQ(c[1].x, 100 - hh);
    EXPECT_EQ(c[1].y, 50 - hw);
    // The angle counts by the 5-degree step of the font.
    UiPoint at92[4];
    // 94 must give the quad of 90, which c still holds. The angle is thus rounded down to the
    // step, as the nearest step would be 95.
    view->SetFontAngle(h, 94);
    view->GetTextQuad(100, 50, text, len(text), h, &start, at92);
    EXPECT_EQ(at92[0].x, c[0].x);
    EXPECT_EQ(at92[3].y, c[3].y);
}

// Draws a turned label at the quad's start point, as the map does, and
// looks at its ink in the text's own frame: along the baseline (u) and
// across it (v, downward), from the quad's centre.
TEST_F(SurfaceText, TurnedTextLandsInItsQuad) {
    // All angles are multiples of 5, because the font turns in such steps while the sine and
    // cosine below use the angle as given.
    for (int angle : {0, 5, 30, 45, 90, 135, 180, 200, 270, 300, 355})
        for (const char16_t* text : {u"Agjy|", u"東京タワーへ", u"Route 66"}) {
            SCOPED_TRACE(::testing::Message() << "angle " << angle << " length " << len(text));
            TextView view(200, 200);
            const FontHandle h = view->OpenFont("VL_GOTHIC_N");
            view->SetFontAngle(h, angle);
            UiPoint start{}, c[4];
            view->GetTextQuad(100, 100, text, len(text), h, &start, c);
            view->DrawText(start.x, start.y, text, len(text), h, kInk);
            // Half lengths of the quad's sides, taken from the corners themselves: the first to
            // the second runs along the baseline, the first to the fourth across it.
            const double hw = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y) / 2;
            const double hh = std::hypot(c[3].x - c[0].x, c[3].y - c[0].y) / 2;
            HostFontMetrics metrics{};
            hostFontGetMetrics(fonts.Entry(h)->font, &metrics);
            const double co = std::cos(angle * M_PI / 180), si = std::sin(angle * M_PI / 180);
            double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9, vSum = 0;
            int count = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (view.at(x, y)) {
                        const double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
                        // Turns the pixel back by the angle, with signs for a y that grows
                        // downward. At 90 degrees u = -dy and v = dx, so the pixel (100, 50) has u
                        // = 49.5 and v = 0.5: far along a text that runs upward, and close to its
                        // middle line.
                        const double u = dx * co - dy * si, v = dx * si + dy * co;
                        uMin = std::min(uMin, u);
                        uMax = std::max(uMax, u);
                        vMin = std::min(vMin, v);
                        vMax = std::max(vMax, v);
                        vSum += v;
                        ++count;
                    }
            // Without ink the limits would keep their start values and the mean below would divide
            // by zero.
            ASSERT_GT(count, 0);
            // The quad is the character box from the cell's top: the ink
            // fills it along the baseline, and across it lies inside, but for
            // descenders in the internal leading below it.
            EXPECT_GT(uMin, -hw - 2);
            EXPECT_LT(uMin, -hw + 3);
            EXPECT_LT(uMax, hw + 3);
            EXPECT_GT(uMax, hw - 4);
            EXPECT_GT(vMin, -hh - 1.5);
            EXPECT_LT(vMax, hh + metrics.internalLeading + 1.5);
            // The mean position across the baseline must lie near the middle, which the outer
            // limits alone do not ensure. With hh = 8 and a leading of 4 it has to be between -4
            // and 7.
            EXPECT_GT(vSum / count, -hh / 2);
            EXPECT_LT(vSum / count, hh / 2 + metrics.internalLeading / 2.0 + 1);
            EXPECT_TRUE(view.guardIntact());
        }
}

TEST_F(SurfaceText, ATurnedViewDoesNotTurnText) {
    const char16_t* text = u"Upright";
    TextView turned(30, 80, true), upright(80, 30);
    const FontHandle h = upright->OpenFont("VL_GOTHIC_N");
    // Text goes by buffer coordinates: the turned view's buffer is 80 wide.
    turned->DrawTextClipped(4, 6, 70, 20, text, len(text), h, kInk);
    upright->DrawTextClipped(4, 6, 70, 20, text, len(text), h, kInk);
    EXPECT_EQ(turned.buffer(), upright.buffer());
    // Two blank buffers would be equal too, so there must be some ink.
    EXPECT_GT(upright.inkCount(), 0);
}

// The application thread and the map renderer draw at once with one font
// manager: each frame comes out as it does alone.
TEST_F(SurfaceText, TwoThreadsDrawTextAtOnce) {
    CSurface probe;
    // Each thread has its own handle, because size and angle belong to the handle and would
    // otherwise change under the other thread's drawing. What they share is the manager.
    const FontHandle widget = probe.OpenFont("VL_GOTHIC_B"), label = probe.OpenFont("VL_GOTHIC_N");
    auto drawWidget = [&](CSurface& s) {
        s.SetFontSize(widget, 18, 18);
        s.DrawTextClipped(3, 3, 200, 40, u"Settings 設定", 11, widget, kInk);
    };
    // Going back to angle 0 makes each run change the font twice, so fonts keep changing while the
    // other thread draws.
    auto drawLabel = [&](CSurface& s) {
        s.SetFontAngle(label, 30);
        UiPoint start{}, c[4];
        s.GetTextQuad(60, 60, u"Main St", 7, label, &start, c);
        s.DrawTextOutlined(start.x, start.y, u"Main St", 7, label, kInk, 0x1111);
        s.SetFontAngle(label, 0);
    };
    // The reference pictures must be made before the second thread starts, while nothing else uses
    // the manager.
    const auto widgetAlone = drawn(120, 120, drawWidget), labelAlone = drawn(120, 120, drawLabel);
    // Both threads count into this, so it has to be atomic.
    std::atomic<int> differences{0};
    auto run = [&](auto draw, const std::vector<Rgb565>& alone) {
        for (int i = 0; i < 40; ++i)
            if (drawn(120, 120, draw) != alone) ++differences;
    };
    std::thread renderer([&] { run(drawLabel, labelAlone); });
    run(drawWidget, widgetAlone);
    // The thread must end before the count is read and before the locals it uses by reference go
    // out of scope.
    renderer.join();
    EXPECT_EQ(differences, 0);
}

}  // namespace

namespace {

TEST_F(SurfaceText, OutlinedUtf8IsCutTo256Units) {
    CSurface probe;
    const FontHandle h = probe.OpenFont("VERA_SANS_N");
    // 300 characters whose last 44 are wide: only the first 256 reach the screen.
    std::string narrow(256, 'i');
    std::string text = narrow + std::string(44, 'W');
    // Copying byte by byte into UTF-16 units is correct only because the text is ASCII.
    std::u16string units(narrow.begin(), narrow.end());
    // The view is this wide so that the trailing W's would show if they were drawn; in a narrow
    // one they would be clipped and the pictures would match anyway.
    const auto fromUtf8 = drawn(2200, 30, [&](CSurface& s) {
        s.DrawTextOutlinedA(0, 5, text.data(), static_cast<int32_t>(text.size()), h, kInk, 0x5555);
    });
    const auto cut = drawn(2200, 30, [&](CSurface& s) {
        s.DrawTextOutlined(0, 5, units.data(), static_cast<int32_t>(units.size()), h, kInk, 0x5555);
    });
    EXPECT_EQ(fromUtf8, cut);
}

}  // namespace
